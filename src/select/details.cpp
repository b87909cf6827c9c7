// The pattern details page and the side panels that describe a pattern.
#include "catalogue/bulletinfo.h"
#include "media/screen.h"
#include "select/gamecontrol.h"
#include "select/select.h"
#include "stores/conf.h"

void Select::showMessage(const std::string& text) {
    const Rect& bar = messageBarRect;
    screen.fillRect(Rect(bar.x + 2, bar.y + 2, bar.x + bar.w - 3, bar.y + bar.h - 3, false), Colors::black);
    drawGlowText(text, Vector2(bar.x + 7, bar.y + 5), Colors::white);
}

void Select::showPatternInfoAt(int index) {
    const auto& byId = game.getCatalogue()->entriesById();
    if (index >= 0 && static_cast<std::size_t>(index) < byId.size())
        showPatternInfo(*byId[static_cast<std::size_t>(index)]);
}

void Select::showPatternInfo(const BulletDescription& entry) {
    drawTextBox(upperPanelRect, entry.description, 40);
    drawTextBox(middlePanelRect, entry.capture, 40);
    // The title carries its own gloss, shown with English on; a file key
    // ("breathing-ring") reads as neither language.
    showMessage(entry.title);
    const Rect& r = lowerRightPanelRect;
    screen.fillRect(Rect(r.x + 9, r.y + 9, r.x + r.w - 10, r.y + r.h - 10, false), Colors::black);
    drawLines(patternRecordLines(entry, conf.english), Vector2(r.x + 12, r.y + 12), 20, 99,
              0);
}

// The panel is 14 characters wide: no room for a gloss beside a label, so
// with English on the labels are English instead.
std::vector<std::string> patternRecordLines(const BulletDescription& entry, bool english) {
    const int rate =
        entry.timesStarted == 0 ? 0 : (entry.timesStarted - entry.timesEnded) * 100 / entry.timesStarted;
    auto label = [english](const char* japanese, const char* inEnglish) { return english ? inEnglish : japanese; };
    std::vector<std::string> lines = {label("回避率  : ", "EVADED  : ") + std::to_string(rate),
                                      label("最高Rank: ", "BEST RANK: ") + std::to_string(entry.bestScore)};
    if (entry.inspected) {
        lines.push_back("");
        lines.push_back(label("難易度: ", "DIFFICULTY: ") + std::to_string(entry.difficulty));
        lines.push_back(label("弾幕密度: ", "DENSITY: ") + std::to_string(entry.density));
        lines.push_back(label("弾速: ", "SPEED: ") + std::to_string(entry.speed));
        lines.push_back(label("自機狙い: ", "AIM: ") + std::to_string(entry.aim));
        lines.push_back(label("特殊度: ", "TRICKY: ") + std::to_string(entry.tricky));
    }
    return lines;
}

// Every screen starts on a cleared frame buffer, so the panels are drawn
// again for the chosen pattern; the game that follows keeps them.
void Select::patternDetails() {
    screen.fillRect(playfieldRect, Colors::black);
    framePlayfield();
    drawPanels();
    const unsigned chosen = readUnsigned("bullet");
    showPatternInfoAt(static_cast<int>(chosen));
    drawPreview(static_cast<int>(chosen));
    const Vector2 labelPos(playfieldRect.x + 12, playfieldRect.y + 12);
    const int r = settingsPage("data/BulletDetail.dat", labelPos, Vector2(labelPos.x + 200, labelPos.y),
                               Vector2(labelPos.x, labelPos.y + 300), 20);
    if (r == kPageCancelled)
        state = previousState;
    else if (r == kItemConfirmed)
        state = StartGame;
}
