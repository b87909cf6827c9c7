#include "driver.h"

#include <gtest/gtest.h>

#include "platform.h"

namespace {

TEST(ErrorScreen, MessageBreaksAfterEveryColonSpace) {
    struct Case {
        std::string message;
        std::vector<ErrorScreenLine> lines;
    } cases[] = {
        {"plain message", {{"plain message", 125}}},
        {"", {{"", 125}}},
        // Line ends are not drawn: the font would show two as one kanji.
        {"game:42: cannot init video\n\n", {{"game:42:", 90}, {" cannot init video", 110}}},
        {"user/x.bml: bml File not Found!\n", {{"user/x.bml:", 90}, {" bml File not Found!", 110}}},
        {"no colon\r\n", {{"no colon", 125}}},
        {"p.xml: Failed to open file", {{"p.xml:", 90}, {" Failed to open file", 110}}},
        {"a: b: c: d", {{"a:", 90}, {" b:", 110}, {" c:", 130}, {" d", 150}}},
        {"no:space", {{"no:space", 125}}},
    };
    for (const auto& c : cases) {
        auto lines = errorMessageLines(c.message);
        ASSERT_EQ(c.lines.size(), lines.size()) << c.message;
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(c.lines[i].text, lines[i].text);
            EXPECT_EQ(c.lines[i].y, lines[i].y);
        }
    }
}

TEST(Platform, FolderOfRegisteredCommand) {
    struct Case { const char* command; const char* folder; } cases[] = {
        {"\"C:\\Games\\x\\torvex.exe\" \"%1\"", "C:\\Games\\x"},
        {"C:\\Games\\x\\torvex.exe \"%1\"", "C:\\Games\\x"},
        {"torvex.exe", "torvex.exe"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.folder, folderOfCommand(c.command)) << c.command;
    EXPECT_FALSE(readAssociationCommand().has_value());
}

}  // namespace
