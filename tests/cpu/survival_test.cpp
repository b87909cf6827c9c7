// Is the shipped committee any good? Whole games at rank 0.5 on every
// shipped pattern and on the homing and curling patterns of homing/, on the
// manual clock and from one fixed random seed, so the figures are the same
// on every machine: the committee must outlive a ship that stands still five
// times over, and last 3,000 turns (50 s) on at least half of the patterns.
// A game that has shown both stops there. The lab's survival table
// (torvex-lab --survival) holds the committee to the same rule over five
// seeds and 20,000 turns; that is too long a run for every test.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "game/harness.h"

using testing_support::GameHarness;
using testing_support::readFile;

namespace {

const std::filesystem::path kTree = std::filesystem::path(TORVEX_SOURCE_DIR) / "gamedata/tree";
const std::filesystem::path kHoming = std::filesystem::path(TORVEX_SOURCE_DIR) / "tests/cpu/homing";

int turnsSurvived(const std::filesystem::path& pattern, bool computer, int cap) {
    const std::string file = pattern.filename().string();
    GameHarness h("survive_" + file + (computer ? "_cpu" : "_still"), {"bosses.d/" + file},
                  {{"bosses.d/" + file, readFile(pattern.string())},
                   {"save/cpuconf", readFile((kTree / "save/cpuconf").string())}},
                  [computer](PlaySettings& conf) {
                      conf.level = 50;
                      conf.computerPlays = computer;
                  });
    h.game->setSeed(1);
    h.newGame();
    testing::internal::CaptureStdout();
    int turns = 0;
    while (!h.game->isGameOver() && turns < cap) {
        h.game->turn();
        ++turns;
    }
    testing::internal::GetCapturedStdout();
    return turns;
}

TEST(Survival, ShippedCommitteeOutlivesAStillShip) {
#ifdef __SANITIZE_ADDRESS__
    // How well the committee plays does not depend on the build; how long the
    // games take does, ten times over. The committee's memory use is watched
    // by the shorter computer-play games.
    GTEST_SKIP() << "long games: left to the plain build";
#endif
    std::vector<std::filesystem::path> patterns;
    for (const auto& folder : {kTree / "bosses.d", kHoming})
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().extension() == ".xml" || entry.path().extension() == ".lua")
                patterns.push_back(entry.path());
    std::sort(patterns.begin(), patterns.end());
    ASSERT_GE(patterns.size(), 51u);
    int longGames = 0;
    for (const auto& file : patterns) {
        const int still = turnsSurvived(file, false, 3000);
        const int committee = turnsSurvived(file, true, std::max(3000, 5 * still));
        std::cout << file.filename().string() << "\tstill " << still << "\tcommittee " << committee << std::endl;
        EXPECT_GE(committee, 5 * still) << file;
        if (committee >= 3000)
            ++longGames;
    }
    EXPECT_GE(2 * longGames, static_cast<int>(patterns.size()));
}

}  // namespace
