#include "stores/conf.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "support.h"

using testing_support::ScratchFolder;
using testing_support::fileExists;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

// A Conf as the driver makes it from a command line.
std::unique_ptr<Conf> makeConf(std::vector<std::string> args) {
    args.insert(args.begin(), "torvex");
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    return std::make_unique<Conf>(static_cast<int>(argv.size()), argv.data());
}

TEST(Conf, DefaultsWithoutArgument) {
    for (auto args : {std::vector<std::string>{}, std::vector<std::string>{""}}) {
        auto conf = makeConf(args);
        EXPECT_EQ(ActionKind::BuiltIns, conf->commandLineKind);
        EXPECT_FALSE(conf->fromCommandLine);
        EXPECT_EQ("", conf->commandLinePattern);
        EXPECT_EQ(Vector2(300, 400), conf->smallDisplaySize);
        EXPECT_EQ(Vector2(600, 450), conf->largeDisplaySize);
        EXPECT_TRUE(conf->stringDimmed);
        EXPECT_EQ("default", conf->skin);
    }
}

// What a game is made with unless the menus say otherwise: NORMAL's own.
TEST(PlaySettings, DefaultsAreANormalGamesOwn) {
    const PlaySettings play;
    EXPECT_EQ(GameMode::Normal, play.mode);
    EXPECT_EQ(ActionKind::BuiltIns, play.actionKind);
    EXPECT_EQ("bosses.act", play.actionFile);
    EXPECT_EQ(60, play.fps);
    EXPECT_EQ(50, play.level);
    EXPECT_EQ(1, play.enemyCount);
    EXPECT_FALSE(play.speedChanged);
    EXPECT_EQ(100, play.bulletDensity);
    EXPECT_DOUBLE_EQ(2.0, play.playerSize);
    EXPECT_DOUBLE_EQ(110 * kPlayerSpeedPerStep, play.playerSpeed);
    EXPECT_DOUBLE_EQ(55 * kPlayerSpeedPerStep, play.playerSpeedSlow);
    EXPECT_FALSE(play.computerPlays);
    EXPECT_FALSE(play.special);
    EXPECT_FALSE(play.replayPlayback);
    EXPECT_EQ(100, play.cpuInfluence);
}

TEST(Conf, ArgumentKinds) {
    struct Case { const char* argument; int kind; } cases[] = {
        {"bosses.d/main.act", 1}, {"a.xml", 2}, {"a.XML", 2}, {"a.lua", 2}, {"a.LUA", 2},
        {"dir.with.dots/p.xml", 2},
    };
    for (const auto& c : cases) {
        auto conf = makeConf({c.argument, "--help"});  // only the first argument counts
        EXPECT_EQ(c.kind, static_cast<int>(conf->commandLineKind)) << c.argument;
        EXPECT_EQ(c.argument, conf->commandLinePattern);
        EXPECT_TRUE(conf->fromCommandLine);
    }
}

// Two runs' settings live side by side, as two games in one process need:
// neither sees the other's command line, nor a change made to the other.
TEST(Conf, TwoLiveSideBySide) {
    auto first = makeConf({"a.xml"});
    auto second = makeConf({});
    second->skin = "other";
    EXPECT_TRUE(first->fromCommandLine);
    EXPECT_EQ("a.xml", first->commandLinePattern);
    EXPECT_EQ("default", first->skin);
    EXPECT_FALSE(second->fromCommandLine);
    EXPECT_EQ("", second->commandLinePattern);
}

// Refused once the error screen can say so, with the extensions known; a
// name with no dot at all is one more unknown kind.
TEST(Conf, UnknownExtensionsAreRefused) {
    for (const char* argument : {"x.Bml", "x.ACT", "pattern.txt", "my.dir\\pattern", "pattern", "dir.d/x", ""}) {
        SCOPED_TRACE(argument);
        if (*argument == '\0')
            continue;  // no argument at all is the menus' game
        auto conf = makeConf({argument});
        EXPECT_EQ(std::string(argument) + ": can't understand: a file to play ends in .xml, .lua, .bml or .act",
                  conf->commandLineError);
        EXPECT_EQ(0, static_cast<int>(conf->commandLineKind));
        EXPECT_FALSE(conf->fromCommandLine);
    }
}

TEST(Conf, HelpAndVersionEndTheProcess) {
    // EXPECT_EXIT runs the statement in a child process, so the exit does not take the test
    // program with it. The usage text is matched against stderr.
    EXPECT_EXIT(makeConf({"--version"}), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(makeConf({"--help"}), testing::ExitedWithCode(1), "torvex \\[OPTION\\] \\[CONFFILE\\]");
}

TEST(Conf, PackedPatternIsCopiedIntoUserFolder) {
    ScratchFolder folder("bml_copy");
    (void)!system("mkdir -p user sub");
    writeFile("pattern.BML", "new pattern");
    writeFile("user/pattern.BML", "old pattern");
    testing::internal::CaptureStdout();
    auto conf = makeConf({"pattern.BML"});
    EXPECT_EQ("copy from 'pattern.BML' to 'user/pattern.BML'\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ("user/pattern.BML", conf->commandLinePattern);
    EXPECT_EQ(2, static_cast<int>(conf->commandLineKind));
    EXPECT_EQ("new pattern", readFile("user/pattern.BML"));
    EXPECT_FALSE(fileExists("tmp.bml.tmp"));

    writeFile("sub/x.bml", "from sub");
    testing::internal::CaptureStdout();
    conf = makeConf({"sub\\x.bml"});
    EXPECT_EQ("copy from 'sub/x.bml' to 'user/x.bml'\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ("from sub", readFile("user/x.bml"));

    testing::internal::CaptureStdout();
    conf = makeConf({"user/x.bml"});
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_EQ("user/x.bml", conf->commandLinePattern);
}

// These names hold characters whose second byte is 0x5C, the byte of "\".
TEST(Conf, ShiftJisNamesKeepTheirCharacters) {
    ScratchFolder folder("bml_sjis");
    (void)!system("mkdir -p user 表");
    struct Case { std::string argument, shown, copy; } cases[] = {
        {"ソ-so.bml", "ソ-so.bml", "user/ソ-so.bml"},
        {"表\\能十予.bml", "表/能十予.bml", "user/能十予.bml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.copy);
        writeFile(c.shown, "pattern " + c.copy);
        testing::internal::CaptureStdout();
        auto conf = makeConf({c.argument});
        EXPECT_EQ("copy from '" + c.shown + "' to '" + c.copy + "'\n", testing::internal::GetCapturedStdout());
        EXPECT_EQ(c.copy, conf->commandLinePattern);
        EXPECT_EQ("pattern " + c.copy, readFile(c.copy));
    }
}

// An argument that cannot be read is reported at once, by name and reason;
// an older copy of the same name in user/ is neither played nor replaced.
TEST(Conf, UnreadableSourceIsReportedAndLeavesTheUserFolderAlone) {
    ScratchFolder folder("bml_unreadable");
    (void)!system("mkdir -p user folder.bml && echo secret > locked.bml && chmod 000 locked.bml");
    std::FILE* opened = std::fopen("locked.bml", "rb");  // root reads it anyway
    const bool lockWorks = opened == nullptr;
    if (opened != nullptr)
        std::fclose(opened);
    struct Case { std::string argument, shown, reason; } cases[] = {
        {"C:\\dir\\gone.bml", "C:/dir/gone.bml", "No such file or directory"},
        {"folder.bml", "folder.bml", "the file is a folder"},
        {"locked.bml", "locked.bml", "Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        if (c.argument == "locked.bml" && !lockWorks)
            continue;
        const std::string copy = "user/" + c.shown.substr(c.shown.rfind('/') + 1);
        writeFile(copy, "kept");
        testing::internal::CaptureStdout();
        auto conf = makeConf({c.argument});
        EXPECT_EQ("copy from '" + c.shown + "' to '" + copy + "'\n", testing::internal::GetCapturedStdout());
        EXPECT_EQ(c.argument + ": cannot read the pattern file: " + c.reason, conf->commandLineError);
        EXPECT_EQ(c.argument, conf->commandLinePattern) << "the old copy must not play";
        EXPECT_EQ(2, static_cast<int>(conf->commandLineKind));
        EXPECT_EQ("kept", readFile(copy));
        EXPECT_FALSE(fileExists("tmp.bml.tmp"));
    }
}

// Without user/ the copy still lands, and no temporary file stays in any case.
TEST(Conf, CopyMakesAMissingUserFolderAndLeavesNoTemporaryFile) {
    ScratchFolder folder("bml_no_user");
    writeFile("p.bml", "pattern");
    testing::internal::CaptureStdout();
    auto conf = makeConf({"p.bml"});
    // The text is dropped on purpose; the call is needed to end this capture before the next one
    // starts.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ("", conf->commandLineError);
    EXPECT_EQ("pattern", readFile("user/p.bml"));
    EXPECT_FALSE(fileExists("tmp.bml.tmp"));

    // A folder holds the copy's name: the copy fails, and says so.
    (void)!system("mkdir -p user/q.bml/inside");
    // The inner folder keeps user/q.bml from being empty, so a plain remove cannot clear the way
    // for the copy either.
    writeFile("q.bml", "pattern");
    testing::internal::CaptureStdout();
    conf = makeConf({"q.bml"});
    testing::internal::GetCapturedStdout();
    // Only the start of the error is fixed here; the reason after it is left open.
    EXPECT_EQ(0u, conf->commandLineError.find("user/q.bml: cannot write the copy: ")) << conf->commandLineError;
    EXPECT_FALSE(fileExists("tmp.bml.tmp"));
}

}  // namespace
