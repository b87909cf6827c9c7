// The lists the guide (docs/patterns.md) and the README give of what the
// code offers: the functions a Lua script may call and the computer
// players' voters; and the layers and the two seams between the menus and
// the game that docs/architecture.md draws. A function, a voter or an operation added
// without its line in the documents fails here, and so does a documented
// one that is gone.

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cpu/chairmancpu.h"
#include "world/enemycommandlua.h"
#include "support.h"

namespace {

std::string sourceFile(const std::string& path) {
    return testing_support::readFile(std::string(TORVEX_SOURCE_DIR) + "/" + path);
}

// The text from the heading line to the next heading of the same level.
std::string section(const std::string& text, const std::string& heading) {
    const std::size_t at = text.find("\n" + heading + "\n");
    if (at == std::string::npos)
        return std::string();
    const std::string level = heading.substr(0, heading.find(' ') + 1);
    const std::size_t end = text.find("\n" + level, at + heading.size() + 2);
    return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// First cells of a table's rows, each a run of backticked names; those that
// are calls, "name(", give the name.
std::set<std::string> calledInFirstCells(const std::string& text) {
    std::set<std::string> names;
    const std::regex row("\n\\| ([^|]*) \\|");
    const std::regex call("`([A-Za-z_][A-Za-z0-9_]*)\\(");
    for (auto r = std::sregex_iterator(text.begin(), text.end(), row); r != std::sregex_iterator(); ++r) {
        const std::string cell = (*r)[1];
        for (auto c = std::sregex_iterator(cell.begin(), cell.end(), call); c != std::sregex_iterator(); ++c)
            names.insert((*c)[1]);
    }
    return names;
}

TEST(Drift, TheGuidesLuaTableListsEveryFunctionTheGameGivesAScript) {
    const std::vector<std::string> code = EnemyCommandLua::functionNames();
    const std::set<std::string> ours(code.begin(), code.end());
    const std::string lua = section(sourceFile("docs/patterns.md"), "## Lua");
    ASSERT_NE("", lua);
    EXPECT_EQ(ours, calledInFirstCells(lua));
    // The README names each one too, in its paragraph on scripts.
    const std::string readme = sourceFile("README.md");
    for (const std::string& name : code)
        EXPECT_NE(std::string::npos, readme.find("`" + name)) << name;
}

TEST(Drift, TheReadmesVoterTableListsEveryVoterTheCommitteeKnows) {
    // The committee makes a voter from each word it knows.
    const std::vector<std::string> known = voterNames();
    const std::set<std::string> code(known.begin(), known.end());
    ASSERT_GE(code.size(), 5u);

    const std::string readme = sourceFile("README.md");
    const std::size_t table = readme.find("| word | voter |");
    ASSERT_NE(std::string::npos, table);
    const std::size_t end = readme.find("\n\n", table);
    const std::string rows = readme.substr(table, end - table);
    std::set<std::string> documented;
    const std::regex word("\n\\| `([a-z]+)` \\|");
    for (auto w = std::sregex_iterator(rows.begin(), rows.end(), word); w != std::sregex_iterator(); ++w)
        documented.insert((*w)[1]);
    EXPECT_EQ(code, documented);
}

// The operations an interface header declares, each as "virtual ... name(...) ... = 0;".
std::set<std::string> pureVirtuals(const std::string& header) {
    std::set<std::string> names;
    const std::regex declared("virtual [^;(]*?([A-Za-z_][A-Za-z0-9_]*)\\([^;]*\\)[^;(]*= 0;");
    for (auto d = std::sregex_iterator(header.begin(), header.end(), declared); d != std::sregex_iterator(); ++d)
        names.insert((*d)[1]);
    return names;
}

TEST(Drift, TheArchitecturesDrawingOfTheSeamsNamesEveryOperationOfBoth) {
    std::set<std::string> code = pureVirtuals(sourceFile("src/select/gamecontrol.h"));
    const std::set<std::string> menus = pureVirtuals(sourceFile("src/select/menus.h"));
    ASSERT_GE(code.size(), 10u);
    ASSERT_GE(menus.size(), 10u);
    code.insert(menus.begin(), menus.end());

    const std::string seams = section(sourceFile("docs/architecture.md"), "## The two seams between the menus and the game");
    const std::size_t open = seams.find("```\n");
    ASSERT_NE(std::string::npos, open);
    const std::string drawing = seams.substr(open, seams.find("```", open + 4) - open);
    // Each operation stands in the drawing as a word; and every name of
    // the form someOperation there is one of them.
    for (const std::string& name : code)
        EXPECT_TRUE(std::regex_search(drawing, std::regex("\\b" + name + "\\b"))) << name;
    const std::regex camel("\\b[a-z]+[A-Z][A-Za-z0-9]*\\b");
    for (auto w = std::sregex_iterator(drawing.begin(), drawing.end(), camel); w != std::sregex_iterator(); ++w)
        EXPECT_EQ(1u, code.count(w->str())) << w->str() << " is drawn but neither header declares it";
}

// A layer as a row says it: the layers it sees and the outside libraries it uses.
struct LayerRow {
    std::set<std::string> sees;
    std::set<std::string> uses;
    bool operator==(const LayerRow& other) const { return sees == other.sees && uses == other.uses; }
};

std::ostream& operator<<(std::ostream& out, const LayerRow& row) {
    out << "sees";
    for (const std::string& name : row.sees)
        out << " " << name;
    out << "; uses";
    for (const std::string& name : row.uses)
        out << " " << name;
    return out;
}

std::set<std::string> words(const std::string& text, const std::regex& word) {
    std::set<std::string> found;
    for (auto w = std::sregex_iterator(text.begin(), text.end(), word); w != std::sregex_iterator(); ++w)
        found.insert((*w)[1]);
    return found;
}

TEST(Drift, TheArchitecturesTableOfLayersIsTheOneTheBuildMakes) {
    // The build's table: one torvex_layer(...) call per line.
    std::map<std::string, LayerRow> build;
    std::istringstream cmake(sourceFile("src/layers.cmake"));
    const std::regex call("^torvex_layer\\(\\s*([a-z]+)((?:\\s+SEES(?:\\s+[a-z]+)+)?)((?:\\s+USES(?:\\s+[A-Za-z0-9_:]+)+)?)\\s*\\)");
    const std::regex name("\\s([A-Za-z0-9_:]+)");
    std::string line;
    while (std::getline(cmake, line)) {
        std::smatch m;
        if (line.rfind("torvex_layer(", 0) != 0)
            continue;
        ASSERT_TRUE(std::regex_search(line, m, call)) << "a row the test cannot read: " << line;
        const std::string sees = m[2], uses = m[3];
        LayerRow row{words(sees, name), words(uses, name)};
        row.sees.erase("SEES");
        row.uses.erase("USES");
        build[m[1]] = row;
    }
    ASSERT_GE(build.size(), 4u);

    const std::string architecture = sourceFile("docs/architecture.md");
    std::string drawn = section(architecture, "### What each layer sees");
    ASSERT_NE("", drawn);
    drawn = drawn.substr(0, drawn.find("\n## "));
    std::map<std::string, LayerRow> documented;
    const std::regex row("\n\\| `([a-z]+)` \\|([^|\n]*)\\|([^|\n]*)\\|");
    const std::regex ticked("`([^`]+)`");
    for (auto r = std::sregex_iterator(drawn.begin(), drawn.end(), row); r != std::sregex_iterator(); ++r)
        documented[(*r)[1]] = LayerRow{words((*r)[2], ticked), words((*r)[3], ticked)};
    EXPECT_EQ(build, documented);

    // And each layer has its row among the folders, with its library.
    for (const auto& [layer, unused] : build)
        EXPECT_TRUE(std::regex_search(architecture,
                                      std::regex("\n\\| `src/" + layer + "/` \\|[^\n]*\\| `torvex_" + layer + "` \\|")))
            << layer;

    // And the first picture under "## Layers" draws each layer as its
    // folder, "name/"; none is drawn that the build does not make.
    std::string picture = section(architecture, "## Layers");
    ASSERT_NE(std::string::npos, picture.find("```"));
    picture = picture.substr(picture.find("```") + 3);
    picture = picture.substr(0, picture.find("```"));
    std::set<std::string> pictured;
    const std::regex box("\\s([a-z]+)/\\s");
    for (auto b = std::sregex_iterator(picture.begin(), picture.end(), box); b != std::sregex_iterator(); ++b)
        pictured.insert((*b)[1]);
    std::set<std::string> layers;
    for (const auto& [layer, unused] : build)
        layers.insert(layer);
    EXPECT_EQ(layers, pictured);
}

}  // namespace
