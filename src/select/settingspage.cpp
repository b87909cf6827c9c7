// Settings pages drawn from item files, and the CONFIG screen.
#include <algorithm>

#include "screen.h"
#include "select/select.h"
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

    drawLines(rows, labelPos, spacing, 99, 0);
    drawLines(values, valuePos, spacing, 99, 0);
    if (n > 0)
        drawGlowText(table.descriptions[0], descriptionPos, Colors::white);
    const int descriptionWidth = linesWidth(table.descriptions);
    int cursor = 0;
    for (;;) {
        const ListResult r = listMenu(rows, labelPos, spacing, cursor, menuScrollRow, 99);
        const auto row = static_cast<std::size_t>(cursor);
        switch (r) {
        case Cancel: return 5;
        case Abort: return 6;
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
            const int x = static_cast<int>(valuePos.x);
            const int y = static_cast<int>(valuePos.y) + spacing * cursor;
            const int w = static_cast<int>(old.size()) * Surface::charWidth();
            screen.fillRect(Rect(x - 4, y - 4, x + w + 3, y + Surface::charHeight() + 3, false), Colors::black);
            drawGlowText(values[row], Vector2(x, y), Colors::white);
            break;
        }
        case Up:
        case Down: {
            const int x = static_cast<int>(descriptionPos.x), y = static_cast<int>(descriptionPos.y);
            screen.fillRect(Rect(x - 4, y - 4, x + descriptionWidth + 3, y + Surface::charHeight() + 3, false),
                            Colors::black);
            if (row < n)
                drawGlowText(table.descriptions[row], descriptionPos, Colors::white);
            break;
        }
        case Confirm:
            if (row + 1 == rows.size()) {
                const int x = static_cast<int>(valuePos.x), y = static_cast<int>(valuePos.y);
                screen.fillRect(Rect(x - 4, y - 4, x + linesWidth(values) + 3,
                                     y + linesHeight(spacing, static_cast<int>(n)) + 3, false),
                                Colors::black);
                for (std::size_t i = 0; i < n; ++i) {
                    settings[table.keys[i]] = table.defaults[i];
                    values[i] = table.defaults[i];
                }
                drawLines(values, valuePos, spacing, 99, 0);
                break;
            }
            if (row < n)
                return 4;
            return 7 + static_cast<int>(row - n);
        }
    }
}

void Select::configMenu() {
    const int r = settingsPage("data/Config.dat", Vector2(20, 30), Vector2(220, 30), Vector2(20, 350), 20);
    if (r == 4 || r == 5)
        state = ModeMenu;
}
