/*
 * Checks how an error message is cut into placed lines, how the program's own, installed and
 * player folders are worked out, and how a player's folder is filled from the shipped data. The
 * first tests feed tables of inputs to one function. The folder tests build small trees under the
 * test temp directory with writeText and look at the results with readText and symlink queries.
 * The seeding test runs preparePlayerFolder repeatedly on one tree, so its steps depend on the
 * state left by the earlier ones.
 */
#include "driver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/platform.h"

namespace {

// The colon stays with the text before it and the space opens the next line. A lone line sits at y
// 125; several start at 90 and go down by 20, so "a: b: c: d" ends at 150.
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
        // A wrong count has to stop the test here, because the loop below indexes c.lines by the
        // size of the other list.
        ASSERT_EQ(c.lines.size(), lines.size()) << c.message;
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(c.lines[i].text, lines[i].text);
            EXPECT_EQ(c.lines[i].y, lines[i].y);
        }
    }
}

// The answer is the program path up to its last backslash, without quotes or arguments. A command
// with no backslash comes back whole, and an empty one stays empty.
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

namespace fs = std::filesystem;

void writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// A file that cannot be opened reads as an empty string, so a comparison with non-empty text also
// proves that the file exists.
std::string readText(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// An installed game: programs in PREFIX/games, data in PREFIX/share/games/torvex.
TEST(Platform, InstalledDataIsFoundBesideTheProgramsFolderOnly) {
    const fs::path root = fs::path(testing::TempDir()) / "installed";
    // The temp directory can outlive a run, and a leftover tree would let stale files satisfy the
    // checks.
    fs::remove_all(root);
    writeText(root / "usr/share/games/torvex/data/bosses.dat", "0\n");
    fs::create_directories(root / "usr/games");
    writeText(root / "portable/data/bosses.dat", "0\n");
    fs::create_directories(root / "bare/games");
    EXPECT_EQ((root / "usr/share/games/torvex").string(), installedDataFolder((root / "usr/games").string()));
    EXPECT_EQ(std::nullopt, installedDataFolder((root / "portable").string()));
    EXPECT_EQ(std::nullopt, installedDataFolder((root / "bare/games").string()));
}

TEST(Platform, PlayerDataFollowsXdgDataHome) {
    struct Case { const char* xdg; const char* home; std::optional<std::string> folder; } cases[] = {
        {"/x/data", "/home/p", "/x/data/torvex"},
        {nullptr, "/home/p", "/home/p/.local/share/torvex"},
        {"relative", "/home/p", "/home/p/.local/share/torvex"},
        {nullptr, nullptr, std::nullopt},
    };
    // Both variables are set or unset on each pass, so no row inherits the environment of the row
    // before it.
    for (const auto& c : cases) {
        c.xdg ? setenv("XDG_DATA_HOME", c.xdg, 1) : unsetenv("XDG_DATA_HOME");
        c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
        EXPECT_EQ(c.folder, playerDataFolder()) << (c.xdg ? c.xdg : "(none)");
    }
}

// The first start seeds the player's folders and links the data; a later
// start after an upgrade adds what is new and keeps what the player changed.
TEST(Platform, PlayersFolderIsSeededAndLinkedWithoutTouchingTheirFiles) {
    const fs::path root = fs::path(testing::TempDir()) / "player";
    fs::remove_all(root);
    const fs::path data = root / "share", player = root / "home/torvex";
    writeText(data / "data/bosses.dat", "0\n");
    writeText(data / "save/conf", "shipped\n");
    writeText(data / "model/a-input.dat", "a");
    // An empty shipped folder must still turn up as a folder on the player's side.
    fs::create_directories(data / "user");
    std::string why;
    ASSERT_TRUE(preparePlayerFolder(data.string(), player.string(), why)) << why;
    EXPECT_EQ("shipped\n", readText(player / "save/conf"));
    EXPECT_EQ("a", readText(player / "model/a-input.dat"));
    EXPECT_TRUE(fs::is_directory(player / "user"));
    EXPECT_EQ(data / "data", fs::read_symlink(player / "data"));

    writeText(player / "save/conf", "mine\n");
    writeText(data / "save/key.conf", "new\n");
    writeText(data / "fonts/f.f1b", "font");
    writeText(player / "shots/mine.bmp", "a real folder of the player's");
    fs::create_directories(data / "shots");
    ASSERT_TRUE(preparePlayerFolder(data.string(), player.string(), why)) << why;
    EXPECT_EQ("mine\n", readText(player / "save/conf"));
    EXPECT_EQ("new\n", readText(player / "save/key.conf"));
    EXPECT_EQ("font", readText(player / "fonts/f.f1b"));
    EXPECT_FALSE(fs::is_symlink(player / "shots"));

    // A link of ours that points elsewhere (the data moved) is renewed.
    fs::remove(player / "data");
    // The target does not exist, so a check that follows the link would report nothing there
    // although the name is taken.
    fs::create_symlink(root / "old", player / "data");
    ASSERT_TRUE(preparePlayerFolder(data.string(), player.string(), why)) << why;
    EXPECT_EQ(data / "data", fs::read_symlink(player / "data"));

    // A plain file in the parent's place makes it impossible to create the folder, which must come
    // back as false with a reason.
    writeText(root / "file", "");
    EXPECT_FALSE(preparePlayerFolder(data.string(), (root / "file/torvex").string(), why));
    EXPECT_FALSE(why.empty());
}

}  // namespace
