// Checks on the shipped boss patterns under gamedata/tree/bosses.d.
//
// The game loads every file that "bosses.d/main.act" (made by the build)
// names when a game starts, so a pattern that is missing from the list is
// never played and a listed file that is missing ends the game at the error
// screen. Beyond the list, the lab's lint checks every document (tests/lab).

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path gameTree = fs::path(TORVEX_SOURCE_DIR) / "gamedata" / "tree";
const fs::path builtTree = fs::path(TORVEX_GAME_DIR);  // with what the build makes

struct ActionFile {
    std::vector<std::string> patterns;  // paths relative to the program folder
    std::vector<std::string> orderWords;  // second word of every "Commands" line
};

// Reads an action file the way the game does: only the first word of a line
// counts, a "#" in it starts a comment, and "Commands" takes the second word.
ActionFile readActionFile(const fs::path& path) {
    ActionFile result;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        word = word.substr(0, word.find('#'));
        if (word.empty())
            continue;
        if (word == "Commands") {
            std::string order;
            words >> order;
            result.orderWords.push_back(order);
        } else {
            result.patterns.push_back(word);
        }
    }
    return result;
}

// Every "bosses.d/*.xml" (or other extensions) of the shipped tree, as the
// action file names them.
std::set<std::string> shippedPatterns(const std::set<std::string>& extensions = {".xml"}) {
    std::set<std::string> result;
    for (const auto& entry : fs::directory_iterator(gameTree / "bosses.d"))
        if (entry.is_regular_file() && extensions.count(entry.path().extension().string()) != 0)
            result.insert("bosses.d/" + entry.path().filename().string());
    return result;
}

}  // namespace

// The build makes the action file from the catalogue records, so this
// catches a shipped pattern without a record as much as a record without one.
TEST(BuiltInActionFile, NamesEveryShippedPatternOnceAndNothingElse) {
    const ActionFile actions = readActionFile(builtTree / "bosses.d" / "main.act");
    const std::set<std::string> listed(actions.patterns.begin(), actions.patterns.end());
    EXPECT_EQ(listed.size(), actions.patterns.size()) << "a pattern is listed twice";
    for (const std::string& pattern : shippedPatterns({".xml", ".lua"}))
        EXPECT_EQ(listed.count(pattern), 1u) << pattern << " is not in main.act, so it is never played";
    for (const std::string& pattern : actions.patterns)
        EXPECT_TRUE(fs::is_regular_file(gameTree / pattern)) << "main.act names " << pattern << ", which does not exist";
    EXPECT_GE(actions.patterns.size(), 7u);
}

TEST(BuiltInActionFile, OrdersBossesAtRandom) {
    const ActionFile actions = readActionFile(builtTree / "bosses.d" / "main.act");
    ASSERT_FALSE(actions.orderWords.empty());
    for (const std::string& order : actions.orderWords)
        EXPECT_TRUE(order == "List" || order == "Random") << "bad Commands argument \"" << order << "\"";
    EXPECT_EQ(actions.orderWords.back(), "Random");
}

TEST(ShippedPatterns, OneDocumentPlaysSideways) {
    int horizontal = 0;
    for (const std::string& pattern : shippedPatterns()) {
        TiXmlDocument document((gameTree / pattern).string());
        ASSERT_TRUE(document.LoadFile()) << pattern;
        const char* type = document.RootElement()->Attribute("type");
        horizontal += type != nullptr && std::string(type) == "horizontal";
    }
    EXPECT_GE(horizontal, 1);
}
