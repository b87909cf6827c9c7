// A saved replay plays the game back exactly: every turn's input byte and
// every object's position, whatever the bosses play.

#include <gtest/gtest.h>

#include <cstdlib>

#include "game/harness.h"
#include "world/replay.h"
#include "results/patterns.h"

using testing_support::field;
using testing_support::GameHarness;
using testing_support::playBack;

namespace {

void untouchable(PlaySettings& conf) { conf.playerSize = 0; }

// Records turns with a steering pattern that never stops, saves them under
// "replay/" + name and plays them back; the two runs must agree turn by turn.
void recordAndReplay(GameHarness& h, const std::string& name, int turns) {
    h.newGame();
    const MSDL::Axis moves[] = {MSDL::LEFT, MSDL::UP, MSDL::UPRIGHT, MSDL::DOWN, MSDL::NONE, MSDL::DOWNLEFT};
    std::vector<std::vector<Vector2>> recorded;
    for (int i = 0; i < turns; ++i) {
        h.input->axis = moves[(i / 9) % 6];
        h.input->held = i % 13 < 5 ? std::set<int>{0} : std::set<int>{};
        h.game->turn();
        recorded.push_back(field(*h.game));
    }
    const auto inputs = h.game->getRecorder().recordedInputs();
    ASSERT_TRUE(h.game->saveReplay(name));

    const auto played = playBack(h, "replay/" + name);
    ASSERT_EQ(recorded.size() + 1, played.size());
    for (std::size_t i = 0; i < recorded.size(); ++i)
        ASSERT_EQ(recorded[i], played[i]) << "turn " << i;
    const auto replayed = h.game->getRecorder().recordedInputs();
    ASSERT_EQ(inputs.size() + 1, replayed.size());
    EXPECT_TRUE(std::equal(inputs.begin(), inputs.end(), replayed.begin()));
}

// Normal play draws from the built-in action file, a replay from the
// catalogue size it recorded; long enough for several patterns to start.
TEST(ReplayPromise, BuiltInActionFile) {
    GameHarness h("promise_builtin", {}, {}, untouchable);
    const std::string copy = std::string("cp '") + TORVEX_GAME_DIR + "'/bosses.d/* bosses.d/";
    ASSERT_EQ(0, std::system(copy.c_str()));
    h.play.bulletDensity = 30;
    h.play.enemyCount = 3;
    testing::internal::CaptureStdout();
    recordAndReplay(h, "0", 2400);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_GE(std::count(out.begin(), out.end(), '\n'), 8) << out;  // many pattern starts
}

// math.random in its three forms; the C library's generator behind Lua's own
// would be in no replay.
TEST(ReplayPromise, LuaPatternUsingMathRandom) {
    GameHarness h("promise_lua", {"dice.lua"},
                  {{"dice.lua", testing_support::kDiceScript}},
                  untouchable);
    recordAndReplay(h, "1", 600);
    // The live count depends on the time-seeded stream; a handful proves bullets flew.
    EXPECT_GT(h.game->enemies().size(), 5u);
}

}  // namespace
