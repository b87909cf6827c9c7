// The files a replay's manifest may make the game read: those of the game
// folder (and, in an installed game, the shipped data its links lead to),
// and the file the player started this run with. A stranger's manifest
// naming anything else is refused before a byte of it is read.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/bulletinfo.h"
#include "platform/platform.h"
#include "stores/replayslot.h"
#include "select/fixture.h"
#include "util/folders.h"

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::ScratchFolder;
using testing_support::writeFile;

namespace {

std::string testName() { return testing::UnitTest::GetInstance()->current_test_info()->name(); }

ReplayPlayedWith naming(const std::string& pattern, const std::vector<std::string>& listed = {}) {
    ReplayPlayedWith played;
    played.patternFile = pattern;
    for (const std::string& file : listed)
        played.listed.push_back({file, 1, 0});
    return played;
}

}  // namespace

// A game folder beside a folder of shipped data and a stranger's folder:
// "game/bosses.d" is a link into the shipped data, as an installed game
// has it, "game/user/link.xml" leads outside, and "game-old" is a folder
// whose name merely begins like the game folder's.
TEST(ManifestFiles, OnlyTheGameFolderAndTheRunsOwnFile) {
    ScratchFolder folder("manifest_files");
    for (const char* made : {"game/user", "game/data", "shipped/bosses.d", "outside", "game-old"})
        fs::create_directories(made);
    for (const char* file : {"game/user/mine.xml", "game/data/own.xml", "shipped/bosses.d/ship.xml",
                             "outside/x.xml", "outside/list.act", "game-old/x.xml"})
        writeFile(file, "<bulletml/>\n");
    fs::create_symlink(folder.path + "/shipped/bosses.d", "game/bosses.d");
    fs::create_symlink(folder.path + "/outside/x.xml", "game/user/link.xml");
    ASSERT_EQ(0, chdir("game"));
    const std::vector<std::string> installed{folder.path + "/game", folder.path + "/shipped"};
    const std::vector<std::string> portable{folder.path + "/game"};
    const std::string outside = folder.path + "/outside/x.xml";
    struct Case {
        const char* what;
        ReplayPlayedWith played;
        const std::vector<std::string>* folders;
        std::string commandLine;
        std::optional<std::string> refused;
    } cases[] = {
        {"a pattern of user/", naming("user/mine.xml"), &portable, "", std::nullopt},
        {"by its absolute name", naming(folder.path + "/game/data/own.xml"), &portable, "", std::nullopt},
        {"the built-in list", naming(""), &portable, "", std::nullopt},
        {"a system file", naming("/etc/passwd"), &installed, "", "/etc/passwd"},
        {"up and out", naming("../outside/x.xml"), &installed, "", "../outside/x.xml"},
        {"a link in user/", naming("user/link.xml"), &installed, "", "user/link.xml"},
        {"a name that begins alike", naming("../game-old/x.xml"), &installed, "", "../game-old/x.xml"},
        {"shipped data through its link", naming("bosses.d/ship.xml"), &installed, "", std::nullopt},
        {"the same, not installed", naming("bosses.d/ship.xml"), &portable, "", "bosses.d/ship.xml"},
        {"the run's own file", naming(outside), &installed, outside, std::nullopt},
        {"the run's own file, named otherwise", naming("../outside/x.xml"), &installed, outside, std::nullopt},
        {"a run of no file", naming(outside), &installed, "", outside},
        {"a run of another file", naming(outside), &installed, "user/mine.xml", outside},
        {"listed outside", naming("user/mine.xml", {"data/own.xml", "/etc/passwd"}), &installed, "",
         "/etc/passwd"},
        {"listed by the run's own action file", naming("../outside/list.act", {"../outside/x.xml"}), &installed,
         "../outside/list.act", std::nullopt},
        {"listed, the run of no file", naming("../outside/list.act", {"../outside/x.xml"}), &installed, "",
         "../outside/list.act"},
        {"listed, shipped", naming("", {"bosses.d/ship.xml", "user/mine.xml"}), &installed, "", std::nullopt},
        {"listed, a link in user/", naming("", {"user/link.xml"}), &installed, "", "user/link.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.refused, fileOutside(c.played, *c.folders, c.commandLine));
    }
    ASSERT_EQ(0, chdir(folder.path.c_str()));
}

// The stranger's slot of the reproducer, its pattern line naming a file
// outside the folder by its true size and sum: the replay list refuses it
// with a line that names the file and quotes none of it, and no game starts.
TEST(ManifestFiles, AStrangersReplayOfASystemFileIsNotPlayed) {
    const std::string secret = "root:x:0:0:secret line\n";
    const std::string parts = std::string(TORVEX_REGRESSIONS_DIR) + "/replay-manifest-passwd/";
    std::array<std::string, kReplayPartCount> contents;
    for (std::size_t i = 0; i < kReplayPartCount; ++i)
        contents[i] = readFile(parts + "0-" + kReplayParts[i]);
    const std::string outsideFile = fs::current_path().string() + "/" + testName() + "-passwd";
    writeFile(outsideFile, secret);
    for (const std::string& named : {outsideFile, std::string("../") + testName() + "-passwd"}) {
        SCOPED_TRACE(named);
        testing_support::MenuHarness h(testName());
        ReplayPlayedWith played;
        played.values.emplace_back("kind", "2");
        played.patternFile = named;
        played.patternSize = secret.size();
        played.patternSum = checksumOf(secret);
        ASSERT_TRUE(writeReplaySlot("replay/0", contents, played));
        ASSERT_NE(std::string::npos, readFile("replay/0-manifest.dat").find(" " + named + "\n"));
        testing::internal::CaptureStderr();
        EXPECT_FALSE(h.select->startReplay("replay/0"));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ("warn: " + named + " lies outside the game folder; the replay is not played\n", log);
        EXPECT_FALSE(h.select->nextGame().replayPlayback);
    }
}

// A link in user/ that leads outside is passed over at the start with a
// line naming it, never read: nothing of the file it leads to is shown.
TEST(ManifestFiles, ALinkInUserLeadingOutsideIsSkippedUnread) {
    const std::string secret = fs::current_path().string() + "/" + testName() + "-secret";
    writeFile(secret, "the first secret line\n<?xml version=\"1.0\"?>\n");
    for (const char* link : {"user/x.bml", "user/x.xml", "user/x.lua"}) {
        SCOPED_TRACE(link);
        std::string log;
        {
            testing::internal::CaptureStderr();
            testing_support::GameHarness h(testName(), {}, {}, {}, [&] { fs::create_symlink(secret, link); });
            log = testing::internal::GetCapturedStderr();
            for (const BulletDescription* entry : h.game->getCatalogue()->entriesById())
                EXPECT_NE(link, entry->fileKey);
        }
        EXPECT_NE(std::string::npos,
                  log.find(std::string("warn: ") + link +
                           ": a link to a file outside the game folder; the file is skipped\n"))
            << log;
        EXPECT_EQ(std::string::npos, log.find("secret")) << log;
    }
}
