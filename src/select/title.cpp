// The title screen and the mode menu.
#include "media/screen.h"
#include "select/gamecontrol.h"
#include "select/select.h"
#include "stores/conf.h"

void Select::titleScreen() {
    if (readFlag("fix_large"))
        ensureLargeLayout();
    else
        game.setLayout(false);
    screen.blitFile("bmp/" + conf.skin + "/logo.bmp", Vector2(75, 100));
    // The first key a newcomer needs, readable without Japanese.
    drawGlowText("z でスタート (z: start)", Vector2(84, 250), Colors::white);
    screen.flip();
    showSaveFailures();
    game.waitForRelease();
    if (game.waitForButton() == ButtonAnswer::GoOn) {
        clearScreen();
        screen.flip();
        state = ModeMenu;
    } else {
        state = Quit;
    }
}

namespace {

const std::vector<std::string> kModeItems = {
    "ノーマル (NORMAL)", "シンプル (SIMPLE)",   "セレクト (SELECT)", "グループ (GROUP)",
    "コンフィグ (CONFIG)", "ランキング (RANKING)", "リプレイ (REPLAY)",
};
constexpr int kRankingItem = 5;

}  // namespace

// The ranking item leaves the menu where it is; every other item is stored
// as the mode, which is why "mode" reads 4 after CONFIG and 6 after REPLAY.
void Select::modeMenu() {
    const Vector2 position(150, 180);
    // An index the menu does not have (a hand-edited file) starts at the top.
    unsigned stored = readUnsigned("mode");
    int cursor = stored < kModeItems.size() ? static_cast<int>(stored) : 0;
    drawLines(kModeItems, position, 30, 99, menuScrollRow);
    for (;;) {
        switch (listMenu(kModeItems, position, 30, cursor, menuScrollRow, 99)) {
        case Cancel: state = Restart; return;
        case Abort: return;
        case Confirm:
            if (cursor == kRankingItem) {
                clearScreen();
                rankings.lastRankIndex = -1;  // no result to show from here
                showRanking();
                game.waitForRelease();
                game.waitForButton();
                game.waitForRelease();
                clearScreen();
                drawLines(kModeItems, position, 30, 99, menuScrollRow);
                continue;
            }
            settings["mode"] = std::to_string(cursor);
            switch (cursor) {
            case 0:
            case 1: state = StartGame; break;
            case 2: state = PatternMenu; break;
            case 3: state = GroupMenu; break;
            case 4: state = ConfigMenu; break;
            default: state = ReplayMenu; break;
            }
            return;
        default: break;
        }
    }
}
