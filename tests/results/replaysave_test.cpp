// Saving the replay of a game under a name: the folders a pattern's file key
// holds, names that would lead outside "replay/", and a folder that cannot
// be written.

#include <gtest/gtest.h>

#include <filesystem>

#include "game/harness.h"
#include "world/replay.h"

using testing_support::GameHarness;
using testing_support::kSpray;
using testing_support::fileExists;
using testing_support::readFile;

namespace {


const char* const kSuffixes[] = {"-input.dat", "-rnd.dat", "-rndmax.dat", "-bullets.dat", "-name.dat"};

void playSome(GameHarness& h) {
    h.newGame();
    for (int i = 0; i < 50; ++i) {
        h.input->axis = i % 9 < 4 ? MSDL::LEFT : MSDL::UP;
        h.game->turn();
    }
}

TEST(ReplaySaving, UnderAFileKeyMakesItsFoldersAndLoadsBack) {
    GameHarness h("save_filekey", {"spray.xml"}, {kSpray});
    std::filesystem::remove_all("replay");  // even the top folder is made
    playSome(h);
    const auto inputs = h.game->getRecorder().recordedInputs();
    const auto randoms = h.game->getRecorder().recordedRandoms();
    ASSERT_TRUE(h.game->saveReplay("user/deep/x.bml"));
    for (const char* suffix : kSuffixes)
        EXPECT_TRUE(fileExists(std::string("replay/user/deep/x.bml") + suffix)) << suffix;
    // Saving again replaces the files whole and leaves nothing beside them.
    ASSERT_TRUE(h.game->saveReplay("user/deep/x.bml"));
    for (const auto& entry : std::filesystem::directory_iterator("replay/user/deep"))
        EXPECT_EQ(std::string::npos, entry.path().string().find(".tmp")) << entry.path();

    ReplayRecord loaded(0);
    loaded.load("replay/user/deep/x.bml-input.dat", "replay/user/deep/x.bml-rnd.dat",
                "replay/user/deep/x.bml-rndmax.dat", "replay/user/deep/x.bml-bullets.dat");
    h.play.replayPlayback = true;
    for (std::uint8_t byte : inputs)
        EXPECT_EQ(byte, loaded.nextInput());
    for (std::int32_t raw : randoms)
        EXPECT_DOUBLE_EQ(static_cast<double>(raw) / RAND_MAX, loaded.nextRandom());
}

TEST(ReplaySaving, NamesLeadingOutsideTheFolderAreRefused) {
    GameHarness h("save_refused", {"spray.xml"}, {kSpray});
    playSome(h);
    for (const char* name : {"../out", "a/../../out", "/tmp/out", "", "a//b", "a/", "a\\b", "c:x", "./x", "a/./b"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(h.game->saveReplay(name));
    }
    EXPECT_FALSE(fileExists("out-input.dat"));
    EXPECT_EQ(std::filesystem::directory_iterator("replay"), std::filesystem::directory_iterator());
}

TEST(ReplaySaving, AFolderThatCannotBeWrittenIsReported) {
    GameHarness h("save_unwritable", {"spray.xml"}, {kSpray});
    playSome(h);
    ASSERT_TRUE(h.game->saveReplay("3"));
    // A file where a folder should be cannot be written into, even by root.
    testing_support::writeFile("replay/user", "a file, not a folder");
    EXPECT_FALSE(h.game->saveReplay("user/x.bml"));
    std::filesystem::remove_all("replay");
    testing_support::writeFile("replay", "a file, not a folder");
    EXPECT_FALSE(h.game->saveReplay("3"));
}

}  // namespace
