// Saves that a full disk refuses: the ranking, the statistics and the
// settings each say so on the screen, where a replay's save does, and name
// the file on standard error. The disk is made full for this process only,
// by a file size limit of zero bytes: every write into a file fails, as it
// does on a full disk, while the pipes of the test keep working.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include "catalogue/bulletinfo.h"
#include "game.h"
#include "select/fixture.h"
#include "stores/conf.h"

using testing_support::MenuHarness;
using testing_support::readFile;

namespace {

std::string testName() { return testing::UnitTest::GetInstance()->current_test_info()->name(); }

// While it lives no file can grow, and standard error goes into a pipe.
class FullDisk {
public:
    FullDisk() {
        signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit none = saved;
        none.rlim_cur = 0;
        std::fflush(stderr);
        savedError = dup(2);
        if (pipe(errorPipe) != 0 || dup2(errorPipe[1], 2) < 0 || setrlimit(RLIMIT_FSIZE, &none) != 0)
            ADD_FAILURE() << "cannot make the disk full";
        fcntl(errorPipe[0], F_SETFL, O_NONBLOCK);
    }
    ~FullDisk() { end(); }
    // The lines written to standard error meanwhile.
    std::string end() {
        if (savedError >= 0) {
            setrlimit(RLIMIT_FSIZE, &saved);
            std::fflush(stderr);
            dup2(savedError, 2);
            close(savedError);
            savedError = -1;
            close(errorPipe[1]);
            char buffer[4096];
            for (ssize_t n; (n = read(errorPipe[0], buffer, sizeof buffer)) > 0;)
                written.append(buffer, static_cast<std::size_t>(n));
            close(errorPipe[0]);
        }
        return written;
    }

private:
    rlimit saved{};
    int savedError = -1;
    int errorPipe[2] = {-1, -1};
    std::string written;
};

// The note line holds exactly this text. Its left end is left out: the
// field's frame, drawn again over the note's band, runs down there.
bool noteReads(MenuHarness& h, const std::string& text) {
    const int all = 283 * 26;
    const int shown = all - h.count(Colors::black, 12, 365, 283, 26);
    h.select->drawGlowText(text, Vector2(10, 370), Colors::black);
    return shown > 0 && h.count(Colors::black, 12, 365, 283, 26) == all;
}

const std::pair<std::string, std::string> kRestingBoss{"bosses.d/main.act", "# no patterns\n"};

// A normal game ended with Escape on a full disk: its result is shown but
// the ranking and the records were not written, and the after-game screen
// says both in the replay message's place.
TEST(FailedSaves, RankingAndRecordsAfterAGame) {
    for (bool english : {false, true}) {
        SCOPED_TRACE(english);
        MenuHarness h(testName(), {kRestingBoss, {"save/score.dat", "OLD\t5\n"},
                                   {"save/conf", std::string("mode = 0\nname = ABC\nstring_dimmed = off\n") +
                                                     (english ? "english = on\n" : "english = off\n")}});
        h.script->add("z z");  // the title, NORMAL
        ASSERT_FALSE(h.game.game->selectGame());
        h.game.game->choosePattern(h.game.game->getCatalogue()->entriesById()[1]);
        h.script->pause(70);
        h.script->add("esc z z");
        FullDisk full;
        EXPECT_FALSE(h.game.game->playGame());
        const std::string log = full.end();
        EXPECT_EQ("OLD\t5\n", readFile("save/score.dat"));
        EXPECT_NE(std::string::npos, log.find("warn: save/score.dat could not be written\n")) << log;
        EXPECT_NE(std::string::npos, log.find("warn: save/ABC")) << log;
        EXPECT_TRUE(noteReads(h, english ? "成績・順位を保存できませんでした (not saved)" : "成績・順位を保存できませんでした"));
    }
}

// The settings are saved after every screen; the next screen with room for
// the line says so.
TEST(FailedSaves, SettingsAfterAScreen) {
    MenuHarness h(testName(), {{"save/conf", "name = ABC\nenglish = on\nstring_dimmed = off\n"}});
    const std::string before = readFile("save/conf");
    std::string log;
    {
        FullDisk full;
        EXPECT_EQ(std::nullopt, h.screen(Title, "z"));
        log = full.end();
    }
    EXPECT_EQ(before, readFile("save/conf"));
    EXPECT_EQ("warn: save/conf could not be written\n", log);
    h.select->state = Title;
    h.script->add("esc");
    h.select->runScreen();
    EXPECT_TRUE(noteReads(h, "設定を保存できませんでした (settings not saved)"));
}

}  // namespace
