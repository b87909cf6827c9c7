// Checks on the shipped boss patterns under gamedata/tree/bosses.d.
//
// The game loads every file that "bosses.d/main.act" (made by the build)
// names when a game starts, so a pattern that is missing from the list is
// never played and a listed file that is missing ends the game at the error
// screen. Beyond the list, each document is linted: loading rejects unknown tags, types and
// misplaced labels, but a reference to an undefined label, or a fire
// without a bullet, only fails when a boss reaches it in the middle of play.

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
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

const std::set<std::string> knownTags = {
    "bullet", "action", "fire", "changeDirection", "changeSpeed", "accel", "wait",
    "repeat", "bulletRef", "actionRef", "fireRef", "vanish", "horizontal",
    "vertical", "term", "times", "direction", "speed", "param", "bulletml"};

const std::set<std::string> knownTypes = {"aim", "absolute", "relative", "sequence"};

// Label group of the definitions and references; other elements have none.
const std::map<std::string, std::string> labelGroup = {
    {"bullet", "bullet"}, {"bulletRef", "bullet"}, {"action", "action"},
    {"actionRef", "action"}, {"fire", "fire"}, {"fireRef", "fire"}};

// Elements whose text is an expression the runner evaluates.
const std::set<std::string> valued = {
    "wait", "direction", "speed", "horizontal", "vertical", "term", "times", "param"};

// Children an element cannot do without: each inner list needs one of its
// names present. A missing one stalls or fails the runner mid-pattern.
const std::map<std::string, std::vector<std::vector<std::string>>> requiredChildren = {
    {"fire", {{"bullet", "bulletRef"}}},
    {"repeat", {{"times"}, {"action", "actionRef"}}},
    {"changeDirection", {{"direction"}, {"term"}}},
    {"changeSpeed", {{"speed"}, {"term"}}},
    {"accel", {{"term"}}}};

bool isReference(const std::string& tag) {
    return tag.size() > 3 && tag.compare(tag.size() - 3, 3, "Ref") == 0;
}

// The tokens of the expression language: numbers, $rand, $rank, $0 to $9,
// the four operators and parentheses. This catches misspelt names such as
// "$rnak", not misplaced operators.
bool expressionTokensValid(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (std::isspace(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) ||
            std::string("+-*/().").find(c) != std::string::npos) {
            ++i;
        } else if (text.compare(i, 5, "$rand") == 0 || text.compare(i, 5, "$rank") == 0) {
            i += 5;
        } else if (c == '$' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1])) &&
                   (i + 2 >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i + 2])))) {
            i += 2;
        } else {
            return false;
        }
    }
    return true;
}

class DocumentLint {
public:
    std::vector<std::string> faults;

    void check(const TiXmlDocument& document) {
        const TiXmlElement* root = document.RootElement();
        if (root == nullptr || root->ValueStr() != "bulletml") {
            faults.push_back("the first element is not bulletml");
            return;
        }
        walk(*root, nullptr);
        for (const auto& [group, label] : references)
            if (definitions.count({group, label}) == 0)
                faults.push_back(group + " label \"" + label + "\" is referred to but never defined");
        for (const auto& [key, parent] : definitions)
            if (parent != root && references.count(key) != 0)
                faults.push_back(key.first + " label \"" + key.second +
                                 "\" is referred to but not defined at the top of the document");
        if (!hasTopAction)
            faults.push_back("no action label begins with \"top\", so the pattern does nothing");
    }

private:
    using Key = std::pair<std::string, std::string>;  // label group, label
    std::map<Key, const TiXmlElement*> definitions;  // the definition's parent, not owned
    std::set<Key> references;
    bool hasTopAction = false;

    void walk(const TiXmlElement& element, const TiXmlElement* parent) {
        const std::string& tag = element.ValueStr();
        if (knownTags.count(tag) == 0) {
            faults.push_back("unknown tag " + tag);
            return;
        }
        if (tag != "bulletml")
            checkAttributes(element, parent);
        if (valued.count(tag) != 0) {
            const char* text = element.GetText();
            if (text == nullptr)
                faults.push_back(tag + " without a value");
            else if (!expressionTokensValid(text))
                faults.push_back(tag + " value \"" + text + "\" has a token outside the expression language");
        }
        checkRequiredChildren(element);
        for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement())
            walk(*child, &element);
    }

    void checkAttributes(const TiXmlElement& element, const TiXmlElement* parent) {
        const std::string& tag = element.ValueStr();
        for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute != nullptr;
             attribute = attribute->Next()) {
            const std::string name = attribute->Name();
            const std::string value = attribute->Value();
            if (name == "type" && knownTypes.count(value) == 0)
                faults.push_back("unknown type " + value + " on " + tag);
            if (name != "label")
                continue;
            const auto group = labelGroup.find(tag);
            if (group == labelGroup.end()) {
                faults.push_back("label on " + tag);
            } else if (isReference(tag)) {
                references.insert({group->second, value});
            } else {
                definitions[{group->second, value}] = parent;
                if (tag == "action" && value.compare(0, 3, "top") == 0)
                    hasTopAction = true;
            }
        }
        if (isReference(tag) && element.Attribute("label") == nullptr)
            faults.push_back(tag + " without a label");
    }

    void checkRequiredChildren(const TiXmlElement& element) {
        const auto rule = requiredChildren.find(element.ValueStr());
        if (rule == requiredChildren.end())
            return;
        for (const auto& oneOf : rule->second) {
            const bool present = std::any_of(oneOf.begin(), oneOf.end(), [&](const std::string& name) {
                return element.FirstChildElement(name) != nullptr;
            });
            if (!present)
                faults.push_back(element.ValueStr() + " without " + oneOf.front());
        }
    }
};

std::vector<std::string> lintText(const std::string& xml) {
    TiXmlDocument document;
    document.Parse(xml.c_str());
    if (document.Error())
        return {std::string("XML error: ") + document.ErrorDesc()};
    DocumentLint lint;
    lint.check(document);
    return lint.faults;
}

std::vector<std::string> lintFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return lintText(text.str());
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

TEST(ShippedPatterns, EveryDocumentHoldsTogether) {
    const std::set<std::string> patterns = shippedPatterns();
    ASSERT_FALSE(patterns.empty());
    for (const std::string& pattern : patterns) {
        SCOPED_TRACE(pattern);
        EXPECT_EQ(lintFile(gameTree / pattern), std::vector<std::string>{});
    }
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

// The lint must really see the faults it is there for, or the check on the
// shipped files above proves nothing.
TEST(PatternLint, ReportsTheFaultsThatWouldStopAPattern) {
    const std::string top = "<action label=\"top\"><wait>1</wait></action>";
    const struct {
        std::string body;
        std::string fault;
    } cases[] = {
        {top + "<action label=\"a\"><actionRef label=\"b\"/></action>",
         "action label \"b\" is referred to but never defined"},
        {top + "<action label=\"a\"><fire><speed>1</speed></fire></action>", "fire without bullet"},
        {top + "<action label=\"a\"><repeat><times>2</times></repeat></action>", "repeat without action"},
        {top + "<action label=\"a\"><wait label=\"w\">2</wait></action>", "label on wait"},
        {top + "<action label=\"a\"><wiat>2</wiat></action>", "unknown tag wiat"},
        {top + "<action label=\"a\"><fire><direction type=\"aimed\">0</direction><bullet/></fire></action>",
         "unknown type aimed on direction"},
        {top + "<action label=\"a\"><wait>10*$rnak</wait></action>",
         "wait value \"10*$rnak\" has a token outside the expression language"},
        {top + "<action label=\"a\"><wait/></action>", "wait without a value"},
        {"<action label=\"main\"><wait>1</wait></action>",
         "no action label begins with \"top\", so the pattern does nothing"},
        {top + "<action label=\"a\"><fire><bullet label=\"inner\"/></fire><fire><bulletRef label=\"inner\"/></fire></action>",
         "bullet label \"inner\" is referred to but not defined at the top of the document"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const std::vector<std::string> faults = lintText("<bulletml>" + c.body + "</bulletml>");
        EXPECT_NE(std::find(faults.begin(), faults.end(), c.fault), faults.end())
            << (faults.empty() ? std::string("no fault reported") : faults.front());
    }
    EXPECT_EQ(lintText("<bullet/>"), std::vector<std::string>{"the first element is not bulletml"});
    EXPECT_EQ(lintText("<bulletml>" + top + "</bulletml>"), std::vector<std::string>{});
}
