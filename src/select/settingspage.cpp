// Settings pages drawn from item files, and the CONFIG screen.
#include <algorithm>

#include "media/screen.h"
#include "select/select.h"
#include "stores/conf.h"
#include "util/error.h"

namespace {

const char* const kResetRow = "デフォルトに戻す (to default)";

// The choice LEFT or RIGHT moves from when the stored value is none of the
// item's choices (a hand-edited or older file): its default, or its first
// choice when even the default is not offered.
std::size_t startingChoice(const std::vector<std::string>& choices, const std::string& value,
                           const std::string& fallback, bool& found) {
    auto at = std::find(choices.begin(), choices.end(), value);
    found = at != choices.end();
    if (!found)
        at = std::find(choices.begin(), choices.end(), fallback);
    return at == choices.end() ? 0 : static_cast<std::size_t>(at - choices.begin());
}

// A row the special mode overrides is drawn dimmed while SPECIAL is on, and
// its description says why instead of what it would do.
const char* const kUnusedInSpecial = "スペシャル中は使われない (unused in SPECIAL)";

// The look settings show at once: the player sees what the setting does
// without leaving the page.
bool changesTheLook(const std::string& key) { return key == "english" || key == "string_dimmed" || key == "sp"; }

}  // namespace

// Values go straight into the settings map; a key the map lacks gets its
// default as soon as the page is shown, so it is saved after the screen.
int Select::settingsPage(const std::string& itemFile, const Vector2& labelPos, const Vector2& valuePos,
                         const Vector2& descriptionPos, int spacing, const std::vector<std::string>& extraRows) {
    const ItemTable table = readItemFile(itemFile);
    const std::size_t n = table.keys.size();
    std::vector<std::string> values(n);
    for (std::size_t i = 0; i < n; ++i) {
        auto inserted = settings.emplace(table.keys[i], table.defaults[i]);
        values[i] = inserted.first->second;
    }
    std::vector<std::string> rows = table.labels;
    rows.insert(rows.end(), extraRows.begin(), extraRows.end());
    rows.push_back(kResetRow);

    const bool hasSpecialRow = std::find(table.keys.begin(), table.keys.end(), "sp") != table.keys.end();
    std::vector<bool> dimmed(rows.size(), false);
    auto markDimmed = [&] {
        const bool special = hasSpecialRow && readFlag("sp");
        for (std::size_t i = 0; i < n; ++i)
            dimmed[i] = special && specialOverrides(table.keys[i]);
    };
    markDimmed();
    auto colourOf = [&](std::size_t row) { return dimmed[row] ? Colors::grey : Colors::white; };
    auto descriptionOf = [&](std::size_t row) {
        return dimmed[row] ? std::string(kUnusedInSpecial) : table.descriptions[row];
    };
    std::vector<std::string> allDescriptions = table.descriptions;
    allDescriptions.push_back(kUnusedInSpecial);
    const int descriptionWidth = linesWidth(allDescriptions);
    int cursor = 0;

    auto drawValue = [&](std::size_t row) {
        drawGlowText(values[row], Vector2(valuePos.x, valuePos.y + spacing * static_cast<int>(row)), colourOf(row));
    };
    auto drawDescription = [&] {
        const int x = static_cast<int>(descriptionPos.x), y = static_cast<int>(descriptionPos.y);
        screen.fillRect(Rect(x - 4, y - 4, x + descriptionWidth + 3, y + screen.charHeight() + 3, false),
                        Colors::black);
        const auto row = static_cast<std::size_t>(cursor);
        if (row < n)
            drawGlowText(descriptionOf(row), descriptionPos, Colors::white);
    };
    // Everything the page draws, from a black page: at the start and after a
    // setting that changes how it looks.
    auto drawPage = [&] {
        std::size_t widestChoice = 0;
        for (const auto& choices : table.choices)
            for (const auto& c : choices)
                widestChoice = std::max(widestChoice, c.size());
        for (const auto& v : values)
            widestChoice = std::max(widestChoice, v.size());
        const int x = static_cast<int>(labelPos.x), y = static_cast<int>(labelPos.y);
        const int right = std::max(x + linesWidth(rows), static_cast<int>(valuePos.x) +
                                                             static_cast<int>(widestChoice) * screen.charWidth());
        const int bottom = y + linesHeight(spacing, static_cast<int>(rows.size())) + 3;
        screen.fillRect(Rect(x - 4, y - 4, right + 3, bottom, false), Colors::black);
        for (std::size_t row = 0; row < rows.size(); ++row) {
            if (static_cast<int>(row) == cursor)
                continue;  // the list widget draws the cursor row
            drawGlowText(rows[row], Vector2(labelPos.x, labelPos.y + spacing * static_cast<int>(row)), colourOf(row));
        }
        for (std::size_t row = 0; row < n; ++row)
            drawValue(row);
        drawDescription();
    };
    auto applyLook = [&] {
        conf.english = readFlag("english");
        conf.stringDimmed = readFlag("string_dimmed");
        markDimmed();
        drawPage();
    };
    drawPage();
    for (;;) {
        const ListResult r = listMenu(rows, labelPos, spacing, cursor, menuScrollRow, 99, &dimmed);
        const auto row = static_cast<std::size_t>(cursor);
        switch (r) {
        case Cancel: return kPageCancelled;
        case Abort: return kPageAborted;
        case Right:
        case Left: {
            if (row >= n)
                break;
            const std::vector<std::string>& choices = table.choices[row];
            if (choices.empty())
                break;  // nothing to step through (an unreadable FILE list)
            const std::string old = settings[table.keys[row]];
            bool found = false;
            std::size_t at = startingChoice(choices, old, table.defaults[row], found);
            if (found) {
                if (r == Right && at + 1 < choices.size())
                    ++at;
                else if (r == Left && at > 0)
                    --at;
            }
            settings[table.keys[row]] = choices[at];
            values[row] = choices[at];
            if (changesTheLook(table.keys[row]) && choices[at] != old) {
                applyLook();
                break;
            }
            const int x = static_cast<int>(valuePos.x);
            const int y = static_cast<int>(valuePos.y) + spacing * cursor;
            const int w = static_cast<int>(old.size()) * screen.charWidth();
            screen.fillRect(Rect(x - 4, y - 4, x + w + 3, y + screen.charHeight() + 3, false), Colors::black);
            drawValue(row);
            break;
        }
        case Up:
        case Down: drawDescription(); break;
        case Confirm:
            if (row + 1 == rows.size()) {
                for (std::size_t i = 0; i < n; ++i) {
                    settings[table.keys[i]] = table.defaults[i];
                    values[i] = table.defaults[i];
                }
                applyLook();
                break;
            }
            if (row < n)
                return kItemConfirmed;
            return kExtraRowConfirmed + static_cast<int>(row - n);
        }
    }
}

void Select::configMenu() {
    const int r = settingsPage("data/Config.dat", Vector2(20, 30), Vector2(220, 30), Vector2(20, 350), 20);
    if (r == kItemConfirmed || r == kPageCancelled)
        state = ModeMenu;
}
