// Links planted in the game folder, as an unpacked settings or replay pack
// can carry them, at the names the game writes: its temporary files, its
// final names and the folders between. Whatever they point to outside the
// folder must come through a whole session of the game unchanged.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "catalogue/bulletinfo.h"
#include "game/harness.h"
#include "stores/conf.h"
#include "stores/playernames.h"
#include "stores/ranking.h"
#include "util/confmap.h"
#include "util/replacefile.h"

namespace fs = std::filesystem;
using testing_support::GameHarness;
using testing_support::readFile;
using testing_support::ScratchFolder;
using testing_support::writeFile;

namespace {

// Every file and link below root, not followed, by its path from root:
// a file by its bytes, a link by where it points, a folder by "/".
std::map<std::string, std::string> snapshot(const fs::path& root) {
    std::map<std::string, std::string> found;
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        const std::string name = fs::relative(it->path(), root).string();
        if (it->is_symlink())
            found[name] = "-> " + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            found[name] = "/";
        else
            found[name] = readFile(it->path().string());
    }
    return found;
}

// What a player does in one session that writes: the command-line ".bml"
// is copied into user/ and renamed after its declared name at the start,
// then a game is played, and its statistics, two replays (a numbered slot
// and one by the pattern's name), the settings, the ranking and the name
// are saved.
void playSession(GameHarness& h) {
    h.game->getCatalogue()->setPlayer("ABC");
    h.newGame();
    h.turns(120);
    h.game->getCatalogue()->saveStatistics();
    h.game->saveReplay("3", {{"mode", "2"}});
    h.game->saveReplay(h.play.actionFile, {{"mode", "2"}});
    saveConfMap(nullptr, "save/conf", {{"name", "ABC"}});
    Rankings ranking;
    ranking.load();
    ranking.record(100, false, "ABC");
    addPlayerName("ABC");
}

std::string hostileRegression() {
    return readFile(std::string(TORVEX_REGRESSIONS_DIR) + "/symlink-escape.bml");
}

std::string outsideFolder() { return fs::current_path().string() + "-outside"; }

// The pattern lies outside the game folder, as a downloaded one does.
void putPatternOutside() {
    const std::string outside = outsideFolder();
    fs::remove_all(outside);
    fs::create_directories(outside);
    writeFile(outside + "/symlink-escape.bml", hostileRegression());
}

}  // namespace

// A first session in a clean folder shows every name the game writes; the
// second plants a link at each of them, at its temporary, and at each folder
// the first one made, and must leave everything outside as it was.
TEST(PlantedLinks, NothingTheGameWritesLandsOutsideItsFolder) {
    std::set<std::string> written, madeFolders;
    {
        std::map<std::string, std::string> before;
        GameHarness h("links_clean", {"../links_clean-outside/symlink-escape.bml"}, {}, {}, [&] {
            putPatternOutside();
            before = snapshot(".");
        });
        playSession(h);
        for (const auto& [name, content] : snapshot(".")) {
            const auto old = before.find(name);
            if (old != before.end() && old->second == content)
                continue;
            (content == "/" ? madeFolders : written).insert(name);
        }
    }
    ASSERT_TRUE(written.count("save/conf") && written.count("user/tmp.bml") && written.count("replay/3-input.dat"))
        << written.size();

    std::map<std::string, std::string> outsideBefore;
    {
        GameHarness h("links_planted", {"../links_planted-outside/symlink-escape.bml"}, {}, {}, [&] {
            putPatternOutside();
            const std::string outside = outsideFolder();
            int n = 0;
            auto plant = [&](const std::string& name, bool folder) {
                const std::string target = outside + "/victim" + std::to_string(++n);
                if (folder) {
                    fs::create_directories(target);
                    for (const char* part : {"input.dat", "manifest.dat", "inside"})
                        writeFile(target + "/" + part, "precious " + name + "\n");
                } else {
                    writeFile(target, "precious " + name + "\n");
                }
                fs::create_directories(fs::path(name).parent_path().empty() ? "." : fs::path(name).parent_path());
                fs::remove_all(name);
                fs::create_symlink(target, name);
            };
            auto underMadeFolder = [&](const std::string& name) {
                for (const std::string& folder : madeFolders)
                    if (name.compare(0, folder.size() + 1, folder + "/") == 0)
                        return true;
                return false;
            };
            for (const std::string& folder : madeFolders)
                if (!underMadeFolder(folder))
                    plant(folder, true);
            for (const std::string& name : written)
                if (!underMadeFolder(name)) {
                    plant(name, false);
                    plant(name + ".tmp", false);
                }
            plant("tmp.bml.tmp", false);
            for (const char* step : {"replay/3.saving", "replay/3.commit"})
                plant(step, true);
            outsideBefore = snapshot(outside);
        });
        playSession(h);
    }
    const auto outsideAfter = snapshot(fs::current_path().string() + "/links_planted-outside");
    EXPECT_EQ(outsideBefore, outsideAfter);
    EXPECT_GT(outsideBefore.size(), written.size());
}

// The writer itself, one planted name at a time: the write goes on where a
// link at a name of its own can only be removed, and is refused where a
// folder on the way leads elsewhere. The file outside never changes.
TEST(PlantedLinks, TheWriterNeverFollowsALink) {
    ScratchFolder folder("links_writer");
    const std::string outside = folder.path + "/outside";
    struct Case {
        const char* link;    // planted in the game folder
        const char* target;  // in outside/, made before the write
        bool written;
    } cases[] = {
        {"save/x.dat.tmp", "file", true},    // the temporary, to a file
        {"save/x.dat.tmp", "missing", true}, // to no file: open would make it
        {"save/x.dat.tmp", "dir", true},     // to a folder
        {"save/x.dat", "file", true},        // the final name
        {"save/sub", "dir", false},          // a folder on the way
        {"save", "dir", false},              // the player's folder itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.link) + " -> " + c.target);
        fs::remove_all("save");
        fs::remove_all(outside);
        fs::create_directories(outside + "/dir");
        writeFile(outside + "/file", "precious\n");
        writeFile(outside + "/dir/x.dat", "precious\n");
        writeFile(outside + "/dir/x.dat.tmp", "precious\n");
        fs::create_directories(fs::path(c.link).parent_path().empty() ? "." : fs::path(c.link).parent_path());
        fs::create_symlink(outside + "/" + c.target, c.link);
        const auto before = snapshot(outside);
        const std::string path = std::string(c.link) == "save/sub" ? "save/sub/x.dat" : "save/x.dat";
        std::string why;
        EXPECT_EQ(c.written, writeFileAtomically(path, "new\n", &why)) << why;
        EXPECT_EQ(before, snapshot(outside));
        if (c.written) {
            EXPECT_EQ("new\n", readFile(path));
            EXPECT_FALSE(fs::is_symlink(fs::symlink_status(path)));
            EXPECT_FALSE(fs::exists(fs::symlink_status(path + ".tmp")));
        } else {
            EXPECT_EQ("a folder on its way is a link", why);
        }
    }
}
