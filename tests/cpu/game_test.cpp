// The committee in the real game: made afresh for every computer-played
// game, told of every shot and scripted bullet, steering the ship, and
// drawing its votes beside the field in the large layout.

#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include "cpu/chairmancpu.h"
#include "cpu/cpuinfo.h"
#include "game/harness.h"
#include "world/player.h"
#include "media/screen.h"
#include "media/surface.h"

using testing_support::GameHarness;

namespace {

// Ten shots aimed at the ship at speed 2 (200 px/s), two turns apart, then
// five bullets with scripts of their own, then a long wait.
const char* const kCountedPattern = R"(<?xml version="1.0" ?>
<bulletml>
<action label="top">
  <repeat><times>10</times><action>
    <fire><direction type="aim">0</direction><speed>2</speed><bullet/></fire>
    <wait>2</wait>
  </action></repeat>
  <repeat><times>5</times><action>
    <fire><direction type="absolute">90</direction><speed>0.5</speed>
      <bullet><action><wait>1000</wait></action></bullet></fire>
  </action></repeat>
  <wait>100000</wait>
</action>
</bulletml>
)";

// Three plain shots and two scripted bullets on the script's first turn.
const char* const kCountedLua = R"(
fired = false
function top()
  if fired then return end
  fired = true
  fire(0, 1)
  fire(0.5, 1)
  fire(-0.5, 1)
  fire(1, 0, "idle")
  fire(-1, 0, "idle")
end
function idle() end
)";

void computerPlays(PlaySettings& conf) {
    conf.computerPlays = true;
    conf.playerSize = 0;  // nothing can hit the ship: the games run to the test's end
}

// The report of a game that the test ends with the cancel button after
// `turns` turns of its own; playGame runs one more.
std::string reportAfter(GameHarness& h, int turns) {
    h.newGame();
    testing::internal::CaptureStdout();
    h.turns(turns);
    h.input->held = {2};
    h.game->playGame();
    return testing::internal::GetCapturedStdout();
}

std::string reportLines(const std::string& out) { return out.substr(out.find("difficulty:")); }

// By hand: 15 objects, 5 of them scripted, 10 shots exactly aimed at
// 200 px/s, in 300 turns of 16 ms. density 15000 / 4800 = 3; aim
// (10 / 5 + 10) x 100 / 10 = 120; speed 2000 / 2 / 10 - 50 = 50; tricky
// 5 x 100 / 15 = 33; p = 3 x 220 x 150 x 133 = 13167000, whose fourth root
// is 60.2: difficulty 10.
TEST(ComputerPlay, InspectorCountsWhatThePatternMakes) {
    GameHarness h("inspect_xml", {"counted.xml"},
                  {{"counted.xml", kCountedPattern}, {"save/cpuconf", "inspection\n"}}, computerPlays);
    EXPECT_EQ("difficulty:\t10\ndensity:\t3\nspeed:\t50\naim:\t120\ntricky:\t33\n", reportLines(reportAfter(h, 299)));
}

TEST(ComputerPlay, InspectorCountsLuaBulletsAsScripted) {
    GameHarness h("inspect_lua", {"counted.lua"}, {{"counted.lua", kCountedLua}, {"save/cpuconf", "inspection\n"}},
                  computerPlays);
    // 5 objects in 100 turns (1600 ms): density 3; tricky 40; the three
    // shots fly at 100, 111.8 and 111.8 px/s: speed 323 / 2 / 3 - 50 = 3.
    std::string report = reportLines(reportAfter(h, 99));
    EXPECT_NE(std::string::npos, report.find("density:\t3\n")) << report;
    EXPECT_NE(std::string::npos, report.find("speed:\t3\n")) << report;
    EXPECT_NE(std::string::npos, report.find("tricky:\t40\n")) << report;
}

TEST(ComputerPlay, EveryGameGetsAFreshCommitteeAndAPersonPlaysWithout) {
    GameHarness h("fresh", {"counted.xml"}, {{"counted.xml", kCountedPattern}, {"save/cpuconf", "veto position\n"}},
                  computerPlays);
    h.newGame();
    ChairmanCpu* first = h.game->getCpuInput();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(2u, first->voterCount());
    EXPECT_EQ(first, h.game->getPlayer()->input);
    CpuInfo* view = h.game->world().cpuView();
    ASSERT_NE(nullptr, view);
    EXPECT_EQ(Vector2(293, 393), view->getFieldSize());
    EXPECT_DOUBLE_EQ(1.0 / 60, view->getTurnTime());
    h.turns(100);
    std::vector<BulletState> bullets;
    view->getBullets(bullets);
    EXPECT_EQ(h.game->enemies().size() + h.game->shots().size(), bullets.size());
    EXPECT_EQ(100, view->getTurn());

    h.newGame();
    EXPECT_NE(nullptr, h.game->getCpuInput());
    h.play.computerPlays = false;
    h.newGame();
    EXPECT_EQ(nullptr, h.game->getCpuInput());
    EXPECT_EQ(h.game->getInput(), h.game->getPlayer()->input);
}

// Standing still, the ship is hit by the aimed shots; the committee moves
// it out of their way.
TEST(ComputerPlay, TheCommitteeSteersTheShip) {
    for (bool cpu : {false, true}) {
        GameHarness h(cpu ? "steer_cpu" : "steer_still", {"counted.xml"},
                      {{"counted.xml", kCountedPattern}, {"save/cpuconf", "veto reflection position oblivion\n"}},
                      [cpu](PlaySettings& conf) { conf.computerPlays = cpu; });
        h.newGame();
        const Vector2 start = h.game->getPlayer()->position;
        testing::internal::CaptureStdout();
        for (int i = 0; i < 400 && !h.game->isGameOver(); ++i)
            h.game->turn();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(!cpu, h.game->isGameOver());
        EXPECT_EQ(cpu, h.game->getPlayer()->position != start);
    }
}

// The large layout: after one turn the lower left panel shows the first
// voter's octagon in red and the second's in orange, and nothing outside
// the panel's inner rectangle. The person holds button 0 and right, so the
// human voter's octagon reaches far to the right, and the committee obeys.
TEST(ComputerPlay, VoteOctagonsInTheLowerLeftPanel) {
    GameHarness h("octagons", {}, {{"save/cpuconf", "human veto\n"}, {"bosses.d/main.act", "# no patterns\n"}},
                  computerPlays);
    h.game->setLayout(true);
    h.newGame();
    h.input->held = {0};
    h.input->axis = MSDL::RIGHT;
    const double x = h.game->getPlayer()->position.x;
    h.turns(1);
    EXPECT_DOUBLE_EQ(x + 165.0 / 60, h.game->getPlayer()->position.x) << "at normal speed: the committee never slows";
    SDL_Surface* s = h.game->getScreen()->sdl();
    ASSERT_EQ(2, s->format->BytesPerPixel);
    const Uint32 red = mapColour(s, Colors::red), orange = mapColour(s, Colors::orange);
    int reds = 0, oranges = 0, outside = 0;
    for (int y = 230; y < 446; ++y)
        for (int x = 318; x < 480; ++x) {
            Uint32 p = static_cast<Uint16*>(s->pixels)[y * s->pitch / 2 + x];
            bool inside = x >= 325 && x < 473 && y >= 238 && y < 438;
            if (p == red && inside)
                ++reds;
            if (p == orange && inside)
                ++oranges;
            if ((p == red || p == orange) && !inside)
                ++outside;
        }
    EXPECT_GT(reds, 50);
    EXPECT_GT(oranges, 50);
    EXPECT_EQ(0, outside);
}

// The committee's moves are recorded like a person's: its game plays back
// exactly, turn by turn, with the computer still set to play (the replay's
// bytes steer; the fresh committee only watches).
TEST(ComputerPlay, ACommitteeGamePlaysBackExactly) {
    const char* spray =
        "<?xml version=\"1.0\" ?>\n<bulletml><action label=\"top\"><repeat><times>100000</times><action>"
        "<fire><direction type=\"aim\">$rand*40-20</direction><speed>1+$rand</speed><bullet/></fire>"
        "<wait>1+$rand*3</wait></action></repeat></action></bulletml>\n";
    GameHarness h("cpu_replay", {"spray.xml"},
                  {{"spray.xml", spray}, {"save/cpuconf", "veto reflection position oblivion oblivion\n"}},
                  [](PlaySettings& conf) { conf.computerPlays = true; });
    h.newGame();
    testing::internal::CaptureStdout();
    std::vector<std::vector<Vector2>> recorded;
    while (!h.game->isGameOver() && recorded.size() < 600) {
        h.game->turn();
        recorded.push_back(testing_support::field(*h.game));
    }
    h.game->saveReplay("cpu");
    auto played = testing_support::playBack(h, "replay/cpu");
    testing::internal::GetCapturedStdout();
    ASSERT_GE(played.size(), recorded.size());
    ASSERT_GT(recorded.size(), 100u);
    for (std::size_t i = 0; i < recorded.size(); ++i)
        ASSERT_EQ(recorded[i], played[i]) << "turn " << i;
}

}  // namespace
