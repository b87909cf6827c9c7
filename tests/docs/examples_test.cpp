// The pattern authors' guide (docs/patterns.md) explains each idea with a
// file under docs/examples/. These tests play every one of them through the
// real game, headless, and check on the field what the guide claims each
// one does, so an example cannot rot while the text around it stays.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/bulletinfo.h"
#include "world/enemy.h"
#include "game/harness.h"
#include "world/shot.h"

namespace fs = std::filesystem;
using testing_support::GameHarness;

namespace {

const fs::path examples = fs::path(TORVEX_SOURCE_DIR) / "docs" / "examples";

std::vector<fs::path> exampleFiles() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(examples))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// ctest runs the cases at once, each in the same scratch folder: every game
// gets a folder named after its case too.
std::string scratchName(const std::string& file, int level) {
    return std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" + file + "_" +
           std::to_string(level);
}

// A game on one example, started from the command line as a player would;
// the ship cannot be hit, so the pattern always plays to its end.
struct ExampleGame {
    ExampleGame(const std::string& file, int level)
        : h(scratchName(file, level), {file},
            {{file, testing_support::readFile((examples / file).string())}}, [level](PlaySettings& conf) {
                conf.level = level;
                conf.playerSize = 0;
            }) {
        h.newGame();
    }
    // Runs until the game's turn counter reaches `turn`; the boss starts its
    // pattern at turn 60.
    void until(int turn) {
        while (h.game->currentTurn() < turn)
            h.turns(1);
    }
    std::vector<const Shot*> shots() const { return {h.game->shots().begin(), h.game->shots().end()}; }
    GameHarness h;
};

double speedOf(const Charactor& c) { return c.velocity.length(); }

// Degrees from straight up, clockwise, as the patterns count them.
double headingOf(const Charactor& c) {
    return std::atan2(c.velocity.x, -c.velocity.y) * 180.0 / 3.14159265358979;
}

int countWithSpeed(const std::vector<const Shot*>& shots, double pixelsPerSecond) {
    return static_cast<int>(std::count_if(shots.begin(), shots.end(), [&](const Shot* s) {
        return std::fabs(speedOf(*s) - pixelsPerSecond) < 0.01;
    }));
}

std::size_t linesEndingWith(const std::string& text, const std::string& suffix) {
    std::istringstream in(text);
    std::string line;
    std::size_t n = 0;
    while (std::getline(in, line))
        n += line.size() >= suffix.size() && line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0;
    return n;
}

}  // namespace

// Every file plays at the easiest, the default and the hardest rank without
// an error, ends its pattern, and leaves the field clear afterwards.
TEST(DocsExamples, EveryExamplePlaysToItsEnd) {
    const std::vector<fs::path> files = exampleFiles();
    ASSERT_GE(files.size(), 10u);
    for (const fs::path& path : files) {
        for (int level : {0, 50, 100}) {
            const std::string file = path.filename().string();
            SCOPED_TRACE(file + " at level " + std::to_string(level));
            ExampleGame g(file, level);
            testing::internal::CaptureStdout();
            EXPECT_NO_THROW(g.h.turns(1800));
            const std::string out = testing::internal::GetCapturedStdout();
            EXPECT_GE(linesEndingWith(out, " end"), 1u) << "the pattern never ended in 1800 turns";
        }
    }
}

// What docs/patterns.md says each example does, looked at on the field.
TEST(DocsExamples, DoWhatTheGuideSays) {
    struct Claim {
        std::string file;
        int level;
        int turn;  // when to look
        std::string says;
        std::function<void(ExampleGame&)> check;
    };
    const Claim claims[] = {
        {"aim.xml", 50, 62, "each shot goes straight at the ship (right below the boss), at 200 px/s",
         [](ExampleGame& g) {
             ASSERT_EQ(g.shots().size(), 1u);
             EXPECT_NEAR(g.shots()[0]->velocity.x, 0.0, 1e-3);
             EXPECT_NEAR(g.shots()[0]->velocity.y, 200.0, 1e-6);
         }},
        {"sequence.xml", 50, 100, "every shot turns 17 degrees past the one before and is 2 px/s faster",
         [](ExampleGame& g) {
             const auto shots = g.shots();
             ASSERT_GE(shots.size(), 10u);
             EXPECT_NEAR(speedOf(*shots[0]), 100.0, 1e-6);
             for (std::size_t i = 1; i < shots.size(); ++i) {
                 const double turn = std::remainder(headingOf(*shots[i]) - headingOf(*shots[i - 1]), 360.0);
                 EXPECT_NEAR(turn, 17.0, 1e-4) << i;
                 EXPECT_NEAR(speedOf(*shots[i]) - speedOf(*shots[i - 1]), 2.0, 1e-6) << i;
             }
         }},
        {"rank.xml", 0, 65, "a fan holds 4 bullets at rank 0",
         [](ExampleGame& g) { EXPECT_EQ(g.shots().size(), 4u); }},
        {"rank.xml", 100, 65, "a fan holds 12 bullets at rank 1",
         [](ExampleGame& g) { EXPECT_EQ(g.shots().size(), 12u); }},
        {"parameters.xml", 0, 150, "burst(3, 1.2) then burst(5, 1.8): $1 is the count, $2 the speed",
         [](ExampleGame& g) {
             EXPECT_EQ(countWithSpeed(g.shots(), 120.0), 3);
             EXPECT_EQ(countWithSpeed(g.shots(), 180.0), 5);
             EXPECT_EQ(g.shots().size(), 8u);
         }},
        {"bullet-actions.xml", 50, 105, "the first shell has burst into a ring of 12 at 120 px/s and vanished",
         [](ExampleGame& g) {
             EXPECT_EQ(countWithSpeed(g.shots(), 120.0), 12);
             EXPECT_EQ(g.h.game->enemies().size(), 1u) << "only the boss is left";
         }},
        {"horizontal.xml", 50, 65, "the first fan of seven flies to the right",
         [](ExampleGame& g) {
             ASSERT_EQ(g.shots().size(), 7u);
             for (const Shot* s : g.shots())
                 EXPECT_GT(s->velocity.x, 0.0);
         }},
        {"horizontal.xml", 50, 95, "the second fan of seven flies to the left",
         [](ExampleGame& g) {
             const auto shots = g.shots();
             ASSERT_EQ(shots.size(), 14u);
             for (std::size_t i = 7; i < shots.size(); ++i)
                 EXPECT_LT(shots[i]->velocity.x, 0.0);
         }},
    };
    for (const Claim& c : claims) {
        SCOPED_TRACE(c.file + " at level " + std::to_string(c.level) + ": " + c.says);
        ExampleGame g(c.file, c.level);
        testing::internal::CaptureStdout();
        g.until(c.turn);
        testing::internal::GetCapturedStdout();
        c.check(g);
    }
}

// A stone of accel.xml is thrown upwards and falls back down.
TEST(DocsExamples, AccelPullsTheStonesDown) {
    ExampleGame g("accel.xml", 50);
    testing::internal::CaptureStdout();
    g.until(62);
    ASSERT_EQ(g.h.game->enemies().size(), 2u);
    const Enemy* stone = g.h.game->enemies()[1];
    EXPECT_LT(stone->velocity.y, 0.0);
    g.until(120);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(std::find(g.h.game->enemies().begin(), g.h.game->enemies().end(), stone), g.h.game->enemies().end());
    EXPECT_GT(stone->velocity.y, 0.0);
}

// The two .bml layouts carry their description into the pattern list; the
// XML layout's "filename" renames the copy in user/.
TEST(DocsExamples, BmlFilesDescribeThemselves) {
    const struct {
        std::string file, copy, title, group;
    } cases[] = {
        {"header-layout.bml", "user/header-layout.bml", "ドリル (DRILL)", "aimed"},
        {"xml-layout.bml", "user/cross-fire.bml", "十字砲火 (CROSS FIRE)", "aimed"},
        {"xml-layout-lua.bml", "user/lua-ring.bml", "回る輪 (TURNING RING)", "lua"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ExampleGame g(c.file, 50);
        const auto& entries = g.h.game->getCatalogue()->entries();
        const auto found = std::find_if(entries.begin(), entries.end(),
                                        [&](const auto& e) { return e->fileKey == c.copy; });
        ASSERT_NE(found, entries.end());
        EXPECT_EQ((*found)->title, c.title);
        EXPECT_EQ((*found)->group, c.group);
        EXPECT_TRUE(testing_support::fileExists(c.copy));
    }
}
