// The catalogue inside a running game: built at start, counted and saved.

#include <gtest/gtest.h>

#include <set>

#include "catalogue/bulletinfo.h"
#include "catalogue/dir_ite.h"
#include "fixture.h"
#include "game/harness.h"
#include "world/replay.h"

using testing_support::GameHarness;
using testing_support::readFile;
using testing_support::record;

namespace {

const std::pair<std::string, std::string> kRestingBoss{"bosses.d/main.act", "# no patterns: the boss only rests\n"};
const std::pair<std::string, std::string> kGroups{"data/groups.dat", testing_support::kGroups};
const std::pair<std::string, std::string> kBosses{
    "data/bosses.dat", record("0", "basic", "main") + record("1", "basic", "b1") + record("2", "lua:lua", "b2")};

TEST(GameCatalogue, BuiltAtStartAndCountedInReplays) {
    GameHarness h("start", {}, {kRestingBoss, kGroups, kBosses});
    ASSERT_NE(nullptr, h.game->getCatalogue());
    EXPECT_EQ(2, h.game->builtInCount());
    const std::string& out = h.initOutput;
    EXPECT_LT(out.find("registered 2 bullets.\n"), out.find("init done.\n"));
    h.newGame();
    EXPECT_EQ(2, h.game->getRecorder().getCatalogueSize());
}

TEST(GameCatalogue, AGameCountsForItsPatternAndSavesTheStatistics) {
    GameHarness h("counts", {}, {kRestingBoss, kGroups, kBosses});
    h.newGame();
    h.game->setCurrentPattern(2);
    BulletDescription* b2 = h.game->getCatalogue()->entriesById()[2];
    EXPECT_EQ(b2, h.game->getCurrentPattern());
    EXPECT_EQ(1, b2->timesStarted);
    EXPECT_EQ(3000, h.game->getMessageUntil());
    h.input->held = {2};
    h.input->afterGameButton = 2;
    h.game->playGame();
    EXPECT_EQ(1, b2->timesEnded);
    EXPECT_EQ("1\n1\n0\n", readFile("save/b2.dat"));
    EXPECT_EQ("0\n0\n0\n", readFile("save/main.dat"));

    // Outside the catalogue there is nothing to count for.
    h.game->setCurrentPattern(7);
    EXPECT_EQ(nullptr, h.game->getCurrentPattern());
}

TEST(GameCatalogue, SpecialModeKeepsTheBestRankOnTheAllPatternsEntry) {
    GameHarness h("special", {}, {kRestingBoss, kGroups, kBosses}, [](PlaySettings& conf) {
        conf.special = true;
        conf.level = 0;
    });
    h.newGame();
    h.game->setCurrentPattern(1);
    h.turns(30);  // the rank climbs once, on turn 29
    h.input->held = {2};
    h.input->afterGameButton = 2;
    h.game->playGame();
    const auto& byId = h.game->getCatalogue()->entriesById();
    EXPECT_EQ(1, h.game->getScore());
    EXPECT_EQ(byId[0], h.game->getCurrentPattern());
    EXPECT_EQ(1, byId[0]->bestScore);
    EXPECT_EQ((std::vector<int>{1, 1, 0}), (std::vector<int>{byId[1]->timesStarted, byId[1]->timesEnded, byId[1]->bestScore}));
    EXPECT_EQ("0\n0\n1\n", readFile("save/main.dat"));
}

// A game from the command line counts for its pattern as any other does,
// and its statistics are saved.
TEST(GameCatalogue, AGameFromTheCommandLineSavesItsStatistics) {
    GameHarness h("command_line", {}, {kRestingBoss, kGroups, kBosses}, {}, {},
                  [](Conf& conf) { conf.fromCommandLine = true; });
    h.newGame();
    h.game->setCurrentPattern(1);
    h.input->held = {2};
    h.input->afterGameButton = 2;
    h.game->playGame();
    EXPECT_EQ("1\n1\n0\n", readFile("save/b1.dat"));
}

// The file given on the command line is copied into user/, so the catalogue
// lists it at once, renamed after its declared name, and the game plays it
// under that name.
TEST(GameCatalogue, ACommandLineBmlIsListedAndFollowedThroughItsRename) {
    const std::string xml = "<?xml version=\"1.0\" ?>\n<barrage><barrageInfo><filename>wave</filename>"
                            "<title>Wave</title></barrageInfo><bulletml/></barrage>\n";
    GameHarness h("command_bml", {"user/dl.bml"}, {kRestingBoss, kGroups, kBosses, {"user/dl.bml", xml}});
    EXPECT_EQ("user/wave.bml", h.play.actionFile);
    const auto& byId = h.game->getCatalogue()->entriesById();
    ASSERT_EQ(4u, byId.size());
    EXPECT_EQ("user/wave.bml", byId[3]->fileKey);
    EXPECT_EQ("Wave", byId[3]->title);
    h.newGame();  // the action source opens the renamed file
}

// A boss that draws a pattern from the action file announces the catalogue
// entry whose key the pattern's path holds, and its start is counted.
TEST(GameCatalogue, ADrawnPatternBecomesTheCurrentEntry) {
    const std::string fountain = readFile(std::string(TORVEX_GAME_DIR) + "/bosses.d/fountain.xml");
    ASSERT_FALSE(fountain.empty());
    GameHarness h("announce", {},
                  {{"bosses.d/main.act", "Commands Random\nbosses.d/fountain.xml\n"}, {"bosses.d/fountain.xml", fountain}},
                  [](PlaySettings& conf) { conf.announcePatterns = true; });
    h.newGame();
    testing::internal::CaptureStdout();
    for (int i = 0; i < 600 && h.game->getCurrentPattern() == nullptr; ++i)
        h.game->turn();
    testing::internal::GetCapturedStdout();
    ASSERT_NE(nullptr, h.game->getCurrentPattern());
    EXPECT_EQ("fountain", h.game->getCurrentPattern()->fileKey);
    EXPECT_EQ(1, h.game->getCurrentPattern()->timesStarted);
}

// Every pattern file shipped under bosses.d/ has its record and every
// record names a shipped file (checked once the patterns are in the tree).
TEST(GameCatalogue, TheShippedCatalogueListsEveryShippedPattern) {
    GameHarness h("shipped", {}, {kRestingBoss});  // the harness copies the shipped data/
    const PatternCatalogue& catalogue = *h.game->getCatalogue();
    ASSERT_FALSE(catalogue.entriesById().empty());
    EXPECT_EQ("main", catalogue.entriesById()[0]->fileKey);
    EXPECT_NE(std::string::npos,
              h.initOutput.find("registered " + std::to_string(catalogue.builtInCount()) + " bullets.\n"));
    for (const std::string& key : catalogue.groupKeys())
        EXPECT_NO_THROW(catalogue.groupTitle(key));

    std::set<std::string> described;
    for (const BulletDescription* entry : catalogue.entriesById()) {
        SCOPED_TRACE(entry->fileKey);
        EXPECT_NO_THROW(catalogue.groupTitle(entry->group));
        EXPECT_FALSE(entry->title.empty());
        EXPECT_FALSE(entry->description.empty());
        if (entry->id != 0)
            described.insert(entry->patternPath());
    }
    std::set<std::string> shipped;
    for (const std::string& name : DirListing(std::string(TORVEX_SOURCE_DIR) + "/gamedata/tree/bosses.d"))
        if (name.size() > 4 && (name.substr(name.size() - 4) == ".xml" || name.substr(name.size() - 4) == ".lua"))
            shipped.insert("bosses.d/" + name);
    if (!shipped.empty()) {
        EXPECT_EQ(shipped, described);
    }
}

}  // namespace
