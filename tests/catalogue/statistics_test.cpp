// Per-player statistics and the atomic writes that keep them.

#include <gtest/gtest.h>

#include "fixture.h"
#include "util/replacefile.h"

using testing_support::CatalogueFolder;
using testing_support::fileExists;
using testing_support::readFile;
using testing_support::record;
using testing_support::writeFile;

namespace {

const std::string kBuiltIns = record("0", "basic", "main") + record("1", "basic", "b1");

TEST(Statistics, RoundTripPerPlayer) {
    CatalogueFolder f("round_trip", {{"data/bosses.dat", kBuiltIns}, {"user/u.xml", "<bulletml/>"}});
    (void)!std::system("mkdir -p save/Pauser");  // a user entry's key has a folder in it
    auto catalogue = f.build();
    catalogue->setPlayer("Pa");
    EXPECT_EQ("Pa", catalogue->getPlayerName());
    const auto& byId = catalogue->entriesById();
    ASSERT_EQ(3u, byId.size());
    for (int i = 0; i < 3; ++i) {
        byId[i]->timesStarted = 10 + i;
        byId[i]->timesEnded = 5 + i;
        byId[i]->bestScore = 100 * i;
    }
    catalogue->saveStatistics();
    EXPECT_EQ("11\n6\n100\n", readFile("save/Pab1.dat"));
    EXPECT_EQ("10\n5\n0\n", readFile("save/Pamain.dat"));
    EXPECT_EQ("12\n7\n200\n", readFile("save/Pauser/u.xml.dat"));
    EXPECT_FALSE(fileExists("save/Pab1.dat.tmp"));

    auto reread = f.build();
    reread->setPlayer("Pa");
    for (int i = 0; i < 3; ++i) {
        const BulletDescription& entry = *reread->entriesById()[i];
        EXPECT_EQ(10 + i, entry.timesStarted);
        EXPECT_EQ(5 + i, entry.timesEnded);
        EXPECT_EQ(100 * i, entry.bestScore);
    }

    // Another player has no files yet: every figure is 0, even after the
    // first player's were loaded.
    reread->setPlayer("Pb");
    for (const BulletDescription* entry : reread->entriesById())
        EXPECT_EQ((std::vector<int>{0, 0, 0}),
                  (std::vector<int>{entry->timesStarted, entry->timesEnded, entry->bestScore}));
}

// Nothing makes "save/" + player + "user/" beforehand; saving does.
TEST(Statistics, UserEntriesAreSavedIntoFoldersMadeForThem) {
    CatalogueFolder f("user_folders", {{"data/bosses.dat", kBuiltIns}, {"user/u.xml", "<bulletml/>"}});
    for (const char* player : {"Pe", ""}) {
        SCOPED_TRACE(player);
        auto catalogue = f.build();
        catalogue->setPlayer(player);
        catalogue->entriesById()[2]->timesStarted = 3;
        catalogue->saveStatistics();
        EXPECT_EQ("3\n0\n0\n", readFile("save/" + std::string(player) + "user/u.xml.dat"));
        auto reread = f.build();
        reread->setPlayer(player);
        EXPECT_EQ(3, reread->entriesById()[2]->timesStarted);
    }
}

TEST(Statistics, AShortOrDamagedFileGivesZerosForWhatIsMissing) {
    CatalogueFolder f("damaged", {{"data/bosses.dat", kBuiltIns}, {"save/Pcb1.dat", "4\nx\n9\n"},
                                  {"save/Pcmain.dat", "7\n"}});
    auto catalogue = f.build();
    catalogue->setPlayer("Pc");
    EXPECT_EQ(7, catalogue->entriesById()[0]->timesStarted);
    EXPECT_EQ(0, catalogue->entriesById()[0]->timesEnded);
    EXPECT_EQ(4, catalogue->entriesById()[1]->timesStarted);
    EXPECT_EQ(0, catalogue->entriesById()[1]->timesEnded);
    EXPECT_EQ(0, catalogue->entriesById()[1]->bestScore);
}

TEST(AtomicWrite, ReplacesTheFileOrLeavesTheOldOneWhole) {
    testing_support::ScratchFolder folder("atomic");
    EXPECT_TRUE(writeFileAtomically("plain.dat", "first\n"));
    EXPECT_TRUE(writeFileAtomically("plain.dat", "second\n"));
    EXPECT_EQ("second\n", readFile("plain.dat"));
    EXPECT_FALSE(fileExists("plain.dat.tmp"));

    // The temporary file cannot be made: the old file stays.
    (void)!std::system("mkdir blocked.dat.tmp");
    writeFile("blocked.dat", "old\n");
    EXPECT_FALSE(writeFileAtomically("blocked.dat", "new\n"));
    EXPECT_EQ("old\n", readFile("blocked.dat"));

    // The rename fails (a folder with a file in it holds the name): the old
    // content stays and no temporary file is left behind.
    (void)!std::system("mkdir -p held.dat && echo old > held.dat/inside");
    EXPECT_FALSE(writeFileAtomically("held.dat", "new\n"));
    EXPECT_EQ("old\n", readFile("held.dat/inside"));
    EXPECT_FALSE(fileExists("held.dat.tmp"));

    // No folder to write into: nothing is made, nothing is reported.
    EXPECT_FALSE(writeFileAtomically("missing/x.dat", "new\n"));
}

TEST(AtomicWrite, SavingSkipsFilesThatCannotBeMade) {
    CatalogueFolder f("skip", {{"data/bosses.dat", kBuiltIns}, {"user/u.xml", "<bulletml/>"}});
    auto catalogue = f.build();
    catalogue->setPlayer("Pd");
    (void)!std::system("mkdir save/Pdmain.dat.tmp");
    writeFile("save/Pdmain.dat", "1\n2\n3\n");
    catalogue->entriesById()[1]->timesStarted = 8;
    catalogue->saveStatistics();  // no folder for the user entry, the main file blocked
    EXPECT_EQ("1\n2\n3\n", readFile("save/Pdmain.dat"));
    EXPECT_EQ("8\n0\n0\n", readFile("save/Pdb1.dat"));
}

}  // namespace
