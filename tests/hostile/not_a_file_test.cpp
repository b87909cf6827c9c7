// Names that lead to no plain file: a pipe (whose open waits for a writer),
// a link to a device that never ends, a folder, or a file far larger than
// its kind. Each reader of the game's files, in turn, meets each of them:
// a player's own file reads as an empty one with one warning, a pattern or
// the game's data ends with a message naming the file and what it is.
// Nothing here may block: a read that waits would hang the test program.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bulletml/xmlload.h"
#include "stores/conf.h"
#include "game/harness.h"
#include "stores/playernames.h"
#include "stores/ranking.h"
#include "media/surface.h"
#include "util/confmap.h"
#include "util/error.h"
#include "util/regularfile.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ScratchFolder;
using testing_support::writeFile;

// What a name is made to lead to, and the words a reader gives for it.
struct Kind {
    const char* what;
    std::function<void(const std::string&)> make;
    // The reason, for a reader whose bound is the argument.
    std::function<std::string(std::uintmax_t)> why;
    bool plain = false;  // a plain file, refused only for its size
    bool outside = false;  // a link leading out of the game folder
};

const std::string kNotRegular = "the file is not a regular file (a pipe or a device)";
const std::string kFolder = "the file is a folder";

std::vector<Kind> kinds() {
    auto notRegular = [](std::uintmax_t) { return kNotRegular; };
    return {
        {"a pipe", [](const std::string& p) { ASSERT_EQ(0, mkfifo(p.c_str(), 0600)) << p; }, notRegular},
        {"a link to /dev/zero", [](const std::string& p) { ASSERT_EQ(0, symlink("/dev/zero", p.c_str())) << p; },
         notRegular, false, true},
        {"a link to /dev/urandom",
         [](const std::string& p) { ASSERT_EQ(0, symlink("/dev/urandom", p.c_str())) << p; }, notRegular, false,
         true},
        {"a folder", [](const std::string& p) { ASSERT_TRUE(fs::create_directory(p)) << p; },
         [](std::uintmax_t) { return kFolder; }},
        // Sparse: it costs the disk nothing, and a reader that read it would
        // hold three gigabytes.
        {"a sparse 3 GB file",
         [](const std::string& p) {
             writeFile(p, "");
             fs::resize_file(p, std::uintmax_t{3} << 30);
         },
         [](std::uintmax_t bound) { return fileTooLargeText(bound); }, true},
    };
}

void clear(const std::string& path) {
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

TEST(NotAFile, TheReaderRefusesWhatIsNoPlainFileWithinItsBound) {
    ScratchFolder folder("not_a_file_reader");
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.what);
        kind.make("odd");
        const FileRead read = readRegularFile("odd", std::uintmax_t{1} << 20);
        EXPECT_TRUE(read.check.refused());
        EXPECT_EQ(kind.why(std::uintmax_t{1} << 20), read.check.why);
        EXPECT_EQ("", read.bytes);
        EXPECT_EQ(kind.plain, opensAsRegularFile("odd"));
        clear("odd");
    }
    writeFile("plain", "abc");
    EXPECT_EQ("abc", readRegularFile("plain", 3).bytes);
    EXPECT_EQ(fileTooLargeText(2), readRegularFile("plain", 2).check.why);
    const FileRead missing = readRegularFile("gone", 10);
    EXPECT_EQ(FileOpen::missing, missing.check.result);
    EXPECT_FALSE(missing.check.refused());
    EXPECT_EQ("the file is larger than 4 MB", fileTooLargeText(std::uintmax_t{4} << 20));
    EXPECT_EQ("the file is larger than 64 KB", fileTooLargeText(64 << 10));
    EXPECT_EQ("the file is larger than 1000 bytes", fileTooLargeText(1000));
}

// A player's file that is no plain file reads as an empty one, as a damaged
// one does, and says so once; missing, it says nothing new.
TEST(NotAFile, APlayersFileThatIsNoneReadsAsEmptyWithOneWarning) {
    ScratchFolder folder("not_a_file_player");
    ASSERT_TRUE(fs::create_directory("save"));
    struct Reader {
        const char* file;
        std::function<std::string()> read;  // what it read, as a test can see it
        std::string warning;                // after "warn: " + file + ": " + why
    } readers[] = {
        {"save/conf",
         [] {
             ConfMap map{{"fps", "60"}};
             std::ostringstream log;
             generateConfMap(&log, "save/conf", map);
             return map.size() == 1 && map["fps"] == "60" ? log.str() : "changed: " + log.str();
         },
         "; its settings are not read\n"},
        {"save/score.dat",
         [] {
             testing::internal::CaptureStderr();
             Rankings rankings;
             rankings.normalRanking[0].score = 5;
             rankings.load("save/score.dat");
             const std::string log = testing::internal::GetCapturedStderr();
             return rankings.normalRanking[0].score == 0 ? log : "kept: " + log;
         },
         "; it is read as empty\n"},
    };
    for (const Reader& reader : readers) {
        for (const Kind& kind : kinds()) {
            SCOPED_TRACE(std::string(reader.file) + " as " + kind.what);
            kind.make(reader.file);
            const std::string why = kind.why(kMaxSettingsFileBytes);
            EXPECT_EQ("warn: " + std::string(reader.file) + ": " + why + reader.warning, reader.read());
            clear(reader.file);
        }
    }
    // The names file is appended to: one that is no plain file is left as
    // it is, neither waited on nor written through.
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(std::string("save/names as ") + kind.what);
        kind.make("save/names");
        const fs::file_status before = fs::symlink_status("save/names");
        testing::internal::CaptureStderr();
        addPlayerName("ANNA", "save/names");
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(before.type(), fs::symlink_status("save/names").type());
        if (before.type() == fs::file_type::regular) {
            EXPECT_EQ(std::uintmax_t{3} << 30, fs::file_size("save/names"));
        }
        clear("save/names");
    }
}

// Images and the command-line ".bml" are read before any game: each names
// the file and what it is.
TEST(NotAFile, AnImageOrACopiedPatternSaysWhatTheFileIs) {
    ScratchFolder folder("not_a_file_image");
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.what);
        kind.make("ball.bmp");
        const auto problem = imageProblem("ball.bmp");
        ASSERT_TRUE(problem.has_value());
        // The bound of an image: its pixels, four bytes each, and a header.
        if (kind.plain) {
            EXPECT_EQ(0u, problem->find("the file is larger than ")) << *problem;
        } else {
            EXPECT_EQ(kind.why(0), *problem);
        }
        clear("ball.bmp");

        kind.make("p.bml");
        try {
            copyIntoUserFolder(folder.path + "/p.bml");
            ADD_FAILURE() << "copied";
        } catch (const UserError& e) {
            EXPECT_EQ(folder.path + "/p.bml: cannot read the pattern file: " + kind.why(kMaxPatternFileBytes),
                      e.what());
        }
        EXPECT_FALSE(fs::exists("user/p.bml"));
        clear("p.bml");
    }
}

// The game started as a player starts it, with the odd file in place
// before the game reads anything: the first error's text, or "" and what
// the start wrote to standard error.
constexpr int kRestTurns = 70;

const std::string kPattern =
    "<?xml version=\"1.0\" ?>\n<bulletml>\n<action label=\"top\">\n"
    "<fire><bullet/></fire>\n</action>\n</bulletml>\n";

struct Start {
    std::string error;
    std::string log;
};

Start startWith(const std::string& folderName, const std::vector<std::string>& args,
                const std::vector<std::pair<std::string, std::string>>& files, const Kind& kind,
                const std::string& odd) {
    Start s;
    testing::internal::CaptureStderr();
    std::unique_ptr<testing_support::GameHarness> h;
    // Made once, before the game reads anything, over what the harness
    // copied in.
    bool made = false;
    std::vector<std::pair<std::string, std::string>> all = files;
    all.push_back({"bosses.d/main.act", "bosses.d/p0.xml\n"});
    all.push_back({"bosses.d/p0.xml", kPattern});
    try {
        h = std::make_unique<testing_support::GameHarness>(folderName, args, all, nullptr, nullptr, [&](Conf&) {
            if (!made)
                clear(odd), kind.make(odd);
            made = true;
        });
        testing::internal::CaptureStdout();
        h->newGame();
        h->turns(kRestTurns);
        testing::internal::GetCapturedStdout();
    } catch (const std::exception& e) {
        s.error = e.what();
        testing::internal::GetCapturedStdout();
    }
    h.reset();
    s.log = testing::internal::GetCapturedStderr();
    return s;
}

TEST(NotAFile, TheGameStartsWithDefaultsOrEndsNamingTheFile) {
    struct Case {
        const char* odd;  // the name made odd
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::string>> files;
        std::uintmax_t bound;
        // The error's text, or, when empty, the warning the start writes.
        std::function<std::string(const std::string& why)> error, warning;
        // A file the game finds by a list (user/, an action file) that is a
        // link leading out of the folder is refused for where it leads,
        // before anything asks what it is: the error's text then, or the
        // warning's when there is no error.
        std::string outsideError = "", outsideWarning = "";
    };
    const std::string skipped = ": a link to a file outside the game folder; the file is skipped\n";
    const std::string unlisted = " lies outside the game folder; an action file lists patterns of the game folder only";
    const std::vector<Case> cases = {
        {"save/conf", {}, {}, kMaxSettingsFileBytes, nullptr,
         [](const std::string& why) { return "warn: save/conf: " + why + "; its settings are not read\n"; }},
        {"save/key.conf", {}, {}, kMaxSettingsFileBytes, nullptr,
         [](const std::string& why) {
             return "warn: save/key.conf: cannot be read (" + why + "); the shipped keys are used\n";
         }},
        {"user/x.bml", {}, {}, kMaxPatternFileBytes, nullptr,
         [](const std::string& why) { return "warn: user/x.bml: " + why + "; the file is skipped\n"; }, "",
         "warn: user/x.bml" + skipped},
        {"user/x.xml", {}, {}, kMaxPatternFileBytes, nullptr,
         [](const std::string& why) { return "warn: user/x.xml: " + why + "; the file is skipped\n"; }, "",
         "warn: user/x.xml" + skipped},
        {"p.xml", {"p.xml"}, {}, kMaxPatternFileBytes,
         [](const std::string& why) { return "p.xml: " + why; }, nullptr},
        {"p.lua", {"p.lua"}, {}, kMaxPatternFileBytes,
         [](const std::string& why) { return "p.lua: " + why; }, nullptr},
        {"a.act", {"a.act"}, {}, kMaxPatternFileBytes,
         [](const std::string& why) { return "a.act: " + why; }, nullptr},
        {"listed.xml", {"a.act"}, {{"a.act", "listed.xml\n"}}, kMaxPatternFileBytes,
         [](const std::string& why) { return "listed.xml: " + why; }, nullptr, "a.act: listed.xml" + unlisted},
        {"listed.lua", {"a.act"}, {{"a.act", "Commands List\nlisted.lua\n"}}, kMaxPatternFileBytes,
         [](const std::string& why) { return "listed.lua: " + why; }, nullptr, "a.act: listed.lua" + unlisted},
    };
    for (const Case& c : cases) {
        for (const Kind& kind : kinds()) {
            SCOPED_TRACE(std::string(c.odd) + " as " + kind.what);
            const Start s = startWith("not_a_file_game", c.args, c.files, kind, c.odd);
            const std::string why = kind.why(c.bound);
            const bool outside = kind.outside && (!c.outsideError.empty() || !c.outsideWarning.empty());
            if (outside && !c.outsideError.empty()) {
                EXPECT_NE(std::string::npos, s.error.find(c.outsideError)) << s.error;
            } else if (outside) {
                EXPECT_EQ("", s.error);
                EXPECT_NE(std::string::npos, s.log.find(c.outsideWarning)) << s.log;
            } else if (c.error) {
                EXPECT_NE(std::string::npos, s.error.find(c.error(why))) << s.error;
            } else {
                EXPECT_EQ("", s.error);
                EXPECT_NE(std::string::npos, s.log.find(c.warning(why))) << s.log;
            }
        }
    }
}

}  // namespace
