/*
 * Writes small texts to real files, loads them into a ConfMap with generateConfMap and checks the
 * entries and the log; the later tests go the other way through saveConfMap and compare the bytes
 * on disk. The fixture serves both ways: write and contents work by default on the file conf in
 * the test's folder, and read turns a text into a fresh map. The log stream is shared by the calls
 * of one test and keeps growing until the test clears it. The writer is held to what the loader
 * can read back.
 */
#include "util/confmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// Each test works on real files in its own folder of the scratch directory.
class ConfMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::string("confmap_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Files left by an earlier run would otherwise show up in the tests that list the folder
        // or expect a file to be absent.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
    }

    std::string path(const std::string& name) const { return folder + "/" + name; }

    std::string write(const std::string& text, const std::string& name = "conf") {
        std::ofstream(path(name), std::ios::binary) << text;
        return path(name);
    }

    std::string contents(const std::string& name = "conf") const {
        std::ifstream in(path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Overwrites conf on each call, so a loop may call it again and again; a warning is added to
    // log, which is not cleared here.
    ConfMap read(const std::string& text) {
        ConfMap map;
        generateConfMap(&log, write(text), map);
        return map;
    }

    std::string folder;
    std::ostringstream log;
};

TEST_F(ConfMapTest, LinesReadAsKeyAndValue) {
    // The key ends at the first blank, so "fps=60" is all key with an empty value, while "a b = c"
    // has the value "b = c". One lone = after the key is dropped, which leaves "= b" from "a = =
    // b". Runs of blanks within a value shrink to one, and bytes above 0x7F pass unchanged.
    const struct {
        const char* line;
        const char* key;
        const char* value;
    } cases[] = {
        {"  level = 50   # default", "level", "50"},
        {"skin = my  skin name", "skin", "my skin name"},
        {"fps 60", "fps", "60"},
        {"fps=60", "fps=60", ""},
        {"\tname\t=\tA  B\t", "name", "A B"},
        {"speed = ", "speed", ""},
        {"speed", "speed", ""},
        {"a = = b", "a", "= b"},
        {"a b = c", "a", "b = c"},
        {"key = value#comment", "key", "value"},
        {"mode = 2\r", "mode", "2"},
        {"player_input = \x83\x5C\x83\x74\x83\x67", "player_input", "\x83\x5C\x83\x74\x83\x67"},
    };
    for (const auto& c : cases) {
        const ConfMap map = read(std::string(c.line) + "\n");
        EXPECT_EQ((ConfMap{{c.key, c.value}}), map) << c.line;
    }
}

TEST_F(ConfMapTest, BlankAndCommentLinesGiveNoEntry) {
    EXPECT_EQ((ConfMap{{"a", "1"}, {"b", "2"}}),
              read("# settings\n\n   \n\t# indented comment\n#a = 9\na = 1\n\nb = 2"));
}

TEST_F(ConfMapTest, WindowsLineEndsReadLikeUnixOnes) {
    EXPECT_EQ(read("mode = 1\nskin = dark  blue\n\nfps 60\n"),
              read("mode = 1\r\nskin = dark  blue\r\n\r\nfps 60\r\n"));
    EXPECT_EQ((ConfMap{{"fps", "60"}, {"mode", "1"}, {"skin", "dark blue"}}),
              read("mode = 1\r\nskin = dark  blue\r\n\r\nfps 60\r\n"));
}

TEST_F(ConfMapTest, FileEntriesReplaceThoseOfTheMapAndTheRestStay) {
    ConfMap map{{"fps", "30"}, {"name", "ABC"}};
    // level stands twice and the later line wins, giving 7; name is not in the file and keeps its
    // old value.
    generateConfMap(&log, write("fps = 60\nlevel = 5\nlevel = 7\n"), map);
    EXPECT_EQ((ConfMap{{"fps", "60"}, {"level", "7"}, {"name", "ABC"}}), map);
    EXPECT_EQ("", log.str());
}

// A line that is no text (too long, or holding a control byte) is skipped
// and named; the lines around it still read, so noise in the middle of a
// file loses nothing else.
TEST_F(ConfMapTest, LinesThatDoNotReadAreSkippedAndNamed) {
    // 255 characters is the longest line that still reads; without a blank in it, the whole line
    // is the key.
    const std::string longest(255, 'v');
    EXPECT_EQ((ConfMap{{"a", "1"}, {longest, ""}, {"b", "2"}}), read("a = 1\n" + longest + "\nb = 2\n"));
    EXPECT_EQ((ConfMap{{"a", "1"}, {longest, ""}, {"b", "2"}}), read("a = 1\r\n" + longest + "\r\nb = 2\r\n"))
        << "the CR of a Windows line end does not count";
    EXPECT_EQ("", log.str());

    // The four characters of "c = " and 252 more make 256, one past the limit.
    const std::string tooLong = "c = " + std::string(252, 'x');
    // In the last case twenty empty lines put the first bad line at 21, and seven more put the six
    // short ones at 29 to 34. That is seven bad lines: five are named and the other two only
    // counted. The text with a NUL gives its length, 27, because a string built from the bare
    // literal would end at the NUL.
    const struct {
        std::string text;
        ConfMap entries;
        const char* warning;
    } cases[] = {
        {"a = 1\n" + tooLong + "\nb = 2\n", {{"a", "1"}, {"b", "2"}}, ": line 2 skipped"},
        {"a = 1\n" + std::string(100000, 'y') + "\nb = 2\n", {{"a", "1"}, {"b", "2"}}, ": line 2 skipped"},
        {"a = 1\n" + tooLong, {{"a", "1"}}, ": line 2 skipped"},
        {std::string("a = 1\nb = KEY_z\0junk\nc = 3\n", 27), {{"a", "1"}, {"c", "3"}}, ": line 2 skipped"},
        {"x\x01y = 1\nb = 2\x7f\nc = 3", {{"c", "3"}}, ": lines 1, 2 skipped"},
        {std::string(20, '\n') + std::string(3000, '\x02') + "\n" + std::string(7, '\n') +
             std::string("\x03\n\x03\n\x03\n\x03\n\x03\n\x03\nname = A"),
         {{"name", "A"}}, ": lines 21, 29, 30, 31, 32 and 2 more skipped"},
    };
    for (const auto& c : cases) {
        // Without this the warning of the case before would still stand at the front, where the
        // check below looks.
        log.str("");
        EXPECT_EQ(c.entries, read(c.text));
        const std::string warning = log.str();
        EXPECT_EQ(0u, warning.find("warn: " + path("conf") + c.warning)) << warning;
        // However many lines are skipped, the file gets one line in the log.
        EXPECT_EQ(1, std::count(warning.begin(), warning.end(), '\n')) << warning;
    }
}

TEST_F(ConfMapTest, MissingFileLeavesTheMapAndLogsWhenAsked) {
    ConfMap map{{"a", "1"}};
    generateConfMap(&log, path("absent"), map);
    EXPECT_EQ(path("absent") + ": file not found in generateConfMap\n", log.str());
    EXPECT_EQ((ConfMap{{"a", "1"}}), map);
    // A null log silences the message and changes nothing else.
    generateConfMap(nullptr, path("absent"), map);
    EXPECT_EQ((ConfMap{{"a", "1"}}), map);
}

TEST_F(ConfMapTest, WriterEmitsKeysInByteOrder) {
    // Bytes compare as unsigned values: B (0x42) comes before a (0x61), and the key starting with
    // 0x83 comes last.
    const ConfMap map{{"b", "2"}, {"a", "1"}, {"\x83\x41", "x"}, {"B", "3"}, {"empty", ""}};
    saveConfMap(&log, path("conf"), map);
    EXPECT_EQ("B = 3\na = 1\nb = 2\nempty = \n\x83\x41 = x\n", contents());
    EXPECT_EQ("", log.str());
}

TEST_F(ConfMapTest, SaveThenLoadGivesTheSameMapAndTheSameBytes) {
    const ConfMap map{{"skin", "my skin name"}, {"mode", "2"}, {"name", "A C"}, {"empty", ""}};
    saveConfMap(nullptr, path("conf"), map);
    const std::string first = contents();
    ConfMap back;
    generateConfMap(nullptr, path("conf"), back);
    EXPECT_EQ(map, back);
    saveConfMap(nullptr, path("conf"), back);
    EXPECT_EQ(first, contents());
}

TEST_F(ConfMapTest, SavingReplacesTheWholeFileAndLeavesNoTemporary) {
    write("old = 1\nstale = 2\n");
    saveConfMap(&log, path("conf"), ConfMap{{"new", "3"}});
    EXPECT_EQ("new = 3\n", contents());
    // The whole folder is listed, so a temporary file under whatever name would fail the
    // comparison.
    EXPECT_EQ(std::vector<std::string>{"conf"}, [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        return names;
    }());
}

TEST_F(ConfMapTest, UnwritableFileIsReportedAndTheOldOneKept) {
    saveConfMap(&log, path("no_such_folder/conf"), ConfMap{{"a", "1"}});
    EXPECT_EQ(path("no_such_folder/conf") + ": file cannot opne in saveConfMap\n", log.str());
    saveConfMap(nullptr, path("no_such_folder/conf"), ConfMap{{"a", "1"}});

    // A folder where the file should be cannot be replaced by the rename.
    std::filesystem::create_directory(path("taken"));
    // The file inside lets the test see that the folder and its contents outlived the failed save.
    write("kept", "taken/inside");
    log.str("");
    saveConfMap(&log, path("taken"), ConfMap{{"a", "1"}});
    EXPECT_EQ(path("taken") + ": file cannot opne in saveConfMap\n", log.str());
    EXPECT_EQ("kept", contents("taken/inside"));
    // The new text was not moved into place, so its temporary file must be gone as well.
    EXPECT_FALSE(std::filesystem::exists(path("taken.tmp")));
}

// One entry per line, whatever the texts hold: a line break must not become a
// second entry, and an entry too long to read back must not hide the
// entries written after it.
TEST_F(ConfMapTest, WriterKeepsTheFileReadable) {
    // The line break in a turns into a blank. The 300 characters of b are over the 255 a line may
    // have, so that entry is left out and c still follows.
    const ConfMap map{{"a", "x\ninjected = 1"}, {"b", std::string(300, 'l')}, {"c", "3"}};
    saveConfMap(nullptr, path("conf"), map);
    EXPECT_EQ("a = x injected = 1\nc = 3\n", contents());
    ConfMap back;
    generateConfMap(nullptr, path("conf"), back);
    EXPECT_EQ((ConfMap{{"a", "x injected = 1"}, {"c", "3"}}), back);
}

}  // namespace
