// The rankings after a game and from the mode menu.
#include "media/screen.h"
#include "select/gamecontrol.h"
#include "select/select.h"
#include "stores/conf.h"

void Select::recordScore(std::int32_t score, bool special) {
    if (!rankings.record(score, special, playerName()))
        saveFailed(Rankings::kFile, "順位", "ranking");
}

namespace {

const char* const kPlaceLabels[Rankings::kPlaces] = {" 1ST  ", " 2ND  ", " 3RD  ", " 4TH  ", " 5TH  ",
                                                     " 6TH  ", " 7TH  ", " 8TH  ", " 9TH  ", "10TH  "};

}  // namespace

// Both lists side by side; the place of the last result in red, or the
// result on the OUT line when it did not make its list.
void Select::showRanking() {
    drawGlowText("ノーマル/シンプルモード", Vector2(10, 50), Colors::white);
    drawGlowText("スペシャルモード", Vector2(160, 50), Colors::white);
    // The columns are too narrow for a gloss beside the heading: it goes on
    // a line of its own, all gloss, so nothing is drawn there with English off.
    drawGlowText("(NORMAL/SIMPLE)", Vector2(10, 66), Colors::white);
    drawGlowText("(SPECIAL)", Vector2(160, 66), Colors::white);
    for (int i = 0; i < Rankings::kPlaces; ++i) {
        const int y = 100 + 20 * i;
        const RankingEntry& normal = rankings.normalRanking[static_cast<std::size_t>(i)];
        const RankingEntry& special = rankings.specialRanking[static_cast<std::size_t>(i)];
        const SDL_Color& normalColour = rankings.lastRankIndex == i ? Colors::red : Colors::white;
        const SDL_Color& specialColour = rankings.lastRankIndex - 10 == i ? Colors::red : Colors::white;
        drawGlowText(kPlaceLabels[i] + normal.name, Vector2(10, y), normalColour);
        drawGlowText(std::to_string(normal.score), Vector2(80, y), normalColour);
        drawGlowText(kPlaceLabels[i] + special.name, Vector2(160, y), specialColour);
        drawGlowText(std::to_string(special.score), Vector2(230, y), specialColour);
    }
    if (rankings.lastRankIndex == -2 || rankings.lastRankIndex == -3) {
        const int x = rankings.lastRankIndex == -2 ? 10 : 160;
        drawGlowText(" OUT  " + playerName(), Vector2(x, 300), Colors::red);
        drawGlowText(std::to_string(rankings.lastScore), Vector2(x + 70, 300), Colors::red);
    }
    drawGlowText("何かボタンを押して下さい (push any key)", Vector2(30, 330), Colors::white);
    screen.flip();
}
