// The survival table: the rule a committee is held to, the table it is
// shown in, the same games whatever the number of workers; and the lab
// flying exactly the committee the game folder's list names.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "lab/session.h"
#include "lab/survival.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

// One shot straight down at 60 pixels a second from the boss, 250 pixels
// above the ship: a still ship is hit 60 + 249 turns in, and one step aside
// is enough.
const char* const kDrop =
    "<?xml version=\"1.0\" ?>\n<bulletml>\n<action label=\"top\"><fire><direction type=\"absolute\">180</direction>"
    "<speed>0.6</speed><bullet/></fire><wait>999</wait></action>\n</bulletml>\n";

TEST(SurvivalTable, HoldsEachGameToFiveTimesTheStillShipOrEveryTurn) {
    SurvivalPlan plan;
    plan.patterns = {{"a.xml", "/a.xml"}, {"b.xml", "/b.xml"}};
    plan.seeds = {1, 2};
    plan.turns = 2000;
    struct Case { int still, committee; const char* error; bool passes; } cases[] = {
        {100, 500, "", true},
        {100, 499, "", false},
        {2000, 2000, "", true},   // a still ship that is never hit: the committee must not be either
        {1000, 1999, "", false},
    };
    std::vector<SurvivalGame> games;
    for (std::size_t i = 0; i < 4; ++i) {
        SurvivalGame g;
        g.pattern = i / 2;
        g.seed = plan.seeds[i % 2];
        g.still = cases[i].still;
        g.committee = cases[i].committee;
        g.error = cases[i].error;
        EXPECT_EQ(cases[i].passes, committeePasses(g, plan.turns)) << i;
        games.push_back(g);
    }
    SurvivalGame broken = games[0];
    broken.error = "a.xml:3: unknown tag oops";
    EXPECT_FALSE(committeePasses(broken, plan.turns));

    EXPECT_EQ("pattern         seed 1         seed 2    worst\n"
              "a.xml         100/500        100/499*     5.0x\n"
              "b.xml       2000/2000      1000/1999*     2.0x\n"
              "\n"
              "cells: turns still/committee, * where the committee fails (it must last 5x the still ship or all "
              "2000 turns)\n"
              "2 of 4 games fail the rule\n"
              "  a.xml seed 2: still 100, committee 499\n"
              "  b.xml seed 2: still 1000, committee 1999\n",
              survivalTable(plan, games));
}

// The games of two workers are the games of one, in the plan's order.
TEST(SurvivalTable, WorkersPlayTheSameGamesAsOne) {
    testing_support::ScratchFolder folder("survival_workers");
    testing_support::writeFile("drop.xml", kDrop);
    LabSession session(TORVEX_GAME_DIR, false, nullptr, TORVEX_SOURCE_DIR "/gamedata/tree/save/cpuconf");
    SurvivalPlan plan;
    plan.patterns = {{"drop.xml", folder.path + "/drop.xml"}, {"drop-again.xml", folder.path + "/drop.xml"}};
    plan.seeds = {1, 2};
    plan.turns = 400;
    const std::vector<SurvivalGame> alone = playSurvival(session, plan);
    plan.jobs = 2;
    const std::vector<SurvivalGame> shared = playSurvival(session, plan);
    ASSERT_EQ(4u, alone.size());
    ASSERT_EQ(4u, shared.size());
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(i / 2, shared[i].pattern);
        EXPECT_EQ(plan.seeds[i % 2], shared[i].seed);
        EXPECT_EQ(alone[i].still, shared[i].still);
        EXPECT_EQ(alone[i].committee, shared[i].committee);
        EXPECT_EQ("", shared[i].error);
        EXPECT_EQ(60 + 249, shared[i].still);
        EXPECT_EQ(400, shared[i].committee);
    }
}

// Threads share the games as processes did: whatever the number of workers,
// the same table, and a game that fails on a worker keeps its error in its
// row while the others play on. A BulletML and a Lua pattern that draw on
// their game's random numbers, one whose script fails after a while, and a
// file that does not load.
TEST(SurvivalTable, ThreadsMakeTheSameTableAsOneWorker) {
    testing_support::ScratchFolder folder("survival_threads");
    testing_support::writeFile("drop.xml", kDrop);
    testing_support::writeFile(
        "spray.xml",
        "<?xml version=\"1.0\" ?>\n<bulletml>\n<action label=\"top\"><repeat><times>99</times><action>"
        "<fire><direction type=\"aim\">$rand * 40 - 20</direction><speed>1 + $rand</speed><bullet/></fire>"
        "<wait>6</wait></action></repeat></action>\n</bulletml>\n");
    testing_support::writeFile("rain.lua",
                               "function top()\n"
                               "  if getTurn() % 5 == 0 then fire(math.random() * 2 - 1, 1.5, 'drop', 0) end\n"
                               "end\n"
                               "function drop(n) end\n");
    testing_support::writeFile("tired.lua",
                               "function top()\n"
                               "  if getTurn() == 200 then error('tired', 0) end\n"
                               "  if getTurn() % 7 == 0 then fire(0, 1, 'drop', 0) end\n"
                               "end\n"
                               "function drop(n) end\n");
    testing_support::writeFile("broken.xml", "<bulletml><action label=\"top\"><oops/></action></bulletml>\n");
    LabSession session(TORVEX_GAME_DIR, false, nullptr, TORVEX_SOURCE_DIR "/gamedata/tree/save/cpuconf");
    SurvivalPlan plan;
    for (const char* name : {"drop.xml", "spray.xml", "rain.lua", "tired.lua", "broken.xml"})
        plan.patterns.push_back({name, folder.path + "/" + name});
    plan.seeds = {1, 2, 3};
    plan.turns = 600;
    const std::vector<SurvivalGame> alone = playSurvival(session, plan);
    const std::string table = survivalTable(plan, alone);
    for (int jobs : {2, 3, 4}) {
        SCOPED_TRACE(jobs);
        plan.jobs = jobs;
        EXPECT_EQ(table, survivalTable(plan, playSurvival(session, plan)));
    }
    ASSERT_EQ(15u, alone.size());
    for (std::size_t seed = 0; seed < 3; ++seed) {
        SCOPED_TRACE(seed);
        EXPECT_EQ("", alone[seed].error);
        EXPECT_EQ("", alone[3 + seed].error);
        EXPECT_EQ("", alone[6 + seed].error);
        EXPECT_NE(std::string::npos, alone[9 + seed].error.find("tired.lua: top: function errored: tired"))
            << alone[9 + seed].error;
        EXPECT_NE(std::string::npos, alone[12 + seed].error.find("broken.xml")) << alone[12 + seed].error;
    }
}

// A game folder whose list names no voter, only a misspelt one and the
// person's: the lab says both, and flies nobody, as the game would.
TEST(LabVoters, AListWithoutVotersFliesNobodyAndSaysSo) {
    testing_support::ScratchFolder folder("lab_no_voters");
    fs::create_directory("game");
    for (const char* data : {"fonts", "bmp", "data", "bosses.d"})
        fs::create_directory_symlink(fs::path(TORVEX_GAME_DIR) / data, fs::path("game") / data);
    fs::create_directory("game/save");
    testing_support::writeFile("game/save/cpuconf", "vetto\nhuman\n");
    testing_support::writeFile("drop.xml", kDrop);
    std::ostringstream notes;
    LabSession session(folder.path + "/game", false, &notes);
    const std::string list = folder.path + "/game/save/cpuconf";
    EXPECT_EQ("warn: " + list + ": \"vetto\" names no voter; it is ignored.\n"
              "torvex-lab: " + list + " names no voter but the person's: the ship stands still\n",
              notes.str());
    LabOptions options;
    options.turns = 400;
    EXPECT_EQ(60 + 249, session.play(folder.path + "/drop.xml", options).survived);
}

}  // namespace
