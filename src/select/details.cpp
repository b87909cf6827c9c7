// The pattern details page and the side panels that describe a pattern.
#include "bulletinfo.h"
#include "conf.h"
#include "game.h"
#include "screen.h"
#include "select/select.h"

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
    showMessage(Singleton<Conf>::instance()->english ? entry.fileKey : entry.title);
    const Rect& r = lowerRightPanelRect;
    screen.fillRect(Rect(r.x + 9, r.y + 9, r.x + r.w - 10, r.y + r.h - 10, false), Colors::black);
    drawLines(patternRecordLines(entry), Vector2(r.x + 12, r.y + 12), 20, 99, 0);
}

std::vector<std::string> patternRecordLines(const BulletDescription& entry) {
    const int rate =
        entry.timesStarted == 0 ? 0 : (entry.timesStarted - entry.timesEnded) * 100 / entry.timesStarted;
    std::vector<std::string> lines = {"回避率  : " + std::to_string(rate),
                                      "最高Rank: " + std::to_string(entry.bestScore)};
    if (entry.inspected) {
        lines.push_back("");
        lines.push_back("難易度: " + std::to_string(entry.difficulty));
        lines.push_back("弾幕密度: " + std::to_string(entry.density));
        lines.push_back("弾速: " + std::to_string(entry.speed));
        lines.push_back("自機狙い: " + std::to_string(entry.aim));
        lines.push_back("特殊度: " + std::to_string(entry.tricky));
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
    if (r == 5)
        state = previousState;
    else if (r == 4)
        state = StartGame;
}
