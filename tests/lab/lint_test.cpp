// The lab's lint: each mistake it is there for, found in a small document
// and reported at its line; and silence on every pattern we ship, which is
// what makes it worth running on them.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "lab/lint.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> texts(const std::vector<LintFinding>& findings) {
    std::vector<std::string> out;
    for (const LintFinding& f : findings)
        out.push_back(f.text());
    return out;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines)
        out += l + "\n";
    return out.empty() ? "(nothing)" : out;
}

// Line 1 is "<bulletml>", line 2 the start action; each case's faulty
// element is on line 3 unless it says otherwise.
TEST(Lint, FindsEachMistakeAtItsLine) {
    const std::string top = "<action label=\"top\"><wait>1</wait></action>\n";
    const struct {
        std::string body;
        std::string finding;
    } cases[] = {
        {top + "<action label=\"a\"><wiat>2</wiat></action>", "p.xml:3: unknown element <wiat>"},
        {top + "<action label=\"a\"><fire><direction type=\"aimed\">0</direction><bullet/></fire></action>",
         "p.xml:3: unknown type \"aimed\" on <direction>"},
        {top + "<action label=\"a\"><actionRef label=\"b\"/></action>",
         "p.xml:3: <actionRef label=\"b\">: no action has this label"},
        {top + "<action label=\"a\"><fire><bulletRef label=\"x\"/></fire></action>",
         "p.xml:3: <bulletRef label=\"x\">: no bullet has this label"},
        {top + "<action label=\"a\">\n<wait>10*$rnak</wait></action>",
         "p.xml:4: <wait>: \"10*$rnak\" does not parse: syntax error, unexpected character '$'"},
        {top + "<action label=\"a\"><wait>(1+2</wait></action>",
         "p.xml:3: <wait>: \"(1+2\" does not parse: syntax error, the expression ends too early"},
        {top + "<action label=\"a\"><actionRef label=\"b\"><param>1</param></actionRef></action>\n"
               "<action label=\"b\"><wait>$1+$2</wait></action>",
         "p.xml:3: <actionRef label=\"b\"> passes 1 parameter, but the action uses $2"},
        {"<action label=\"top\"><wait>$1</wait></action>",
         "p.xml:2: <wait> \"$1\" uses $1, but a start action has no parameters"},
        {"<action label=\"main\"><wait>1</wait></action>",
         "p.xml:1: no action label begins with \"top\", so the pattern does nothing"},
        {top + "<action label=\"a\"><repeat><action/></repeat></action>", "p.xml:3: <repeat> without <times>"},
        {top + "<action label=\"a\"><repeat><times>2</times></repeat></action>",
         "p.xml:3: <repeat> without <action>"},
        {top + "<action label=\"a\"><changeSpeed><speed>1</speed></changeSpeed></action>",
         "p.xml:3: <changeSpeed> without <term>"},
        {top + "<action label=\"a\"><changeDirection><direction>1</direction></changeDirection></action>",
         "p.xml:3: <changeDirection> without <term>"},
        {top + "<action label=\"a\"><accel><horizontal>1</horizontal></accel></action>",
         "p.xml:3: <accel> without <term>"},
        {top + "<action label=\"a\"><fire><speed>1</speed></fire></action>", "p.xml:3: <fire> without <bullet>"},
        {top + "<action label=\"a\"><wait label=\"w\">2</wait></action>", "p.xml:3: <wait> cannot have a label"},
        {top + "<action label=\"a\"><wait/></action>", "p.xml:3: <wait> has no value"},
        {top + "<action label=\"a\"><fire><bullet label=\"in\"/></fire><fire><bulletRef label=\"in\"/></fire></action>",
         "p.xml:3: <bulletRef label=\"in\">: the bullet it names is not defined at the top of the document"},
        {top + "<action label=\"a\"><wait>1</wait></actio>", "p.xml:3: XML: Error reading end tag."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const std::vector<std::string> found = texts(lintBulletML("<bulletml>\n" + c.body + "\n</bulletml>\n", "p.xml"));
        const bool seen = std::any_of(found.begin(), found.end(), [&](const std::string& f) {
            return f.compare(0, c.finding.size(), c.finding) == 0;
        });
        EXPECT_TRUE(seen) << joined(found);
    }
    EXPECT_EQ(texts(lintBulletML("<bullet/>", "p.xml")),
              std::vector<std::string>{"p.xml:1: the document begins with <bullet>, not <bulletml>"});
    EXPECT_EQ(texts(lintBulletML("<bulletml>\n" + top + "</bulletml>", "p.xml")), std::vector<std::string>{});
}

TEST(Lint, FindsLuaSyntaxErrorsAndAMissingTop) {
    const struct {
        std::string script;
        std::vector<std::string> findings;
    } cases[] = {
        {"function top()\n  fire(0, 1\nend\n", {"s.lua:3: syntax error: ')' expected (to close '(' at line 2) near 'end'"}},
        {"x = 1\n", {"s.lua:1: no global function top, so the pattern does nothing"}},
        {"local function top() end\n", {"s.lua:1: no global function top, so the pattern does nothing"}},
        {"function top() fire(0, 1) end\n", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(texts(lintLua(c.script, "s.lua")), c.findings) << c.script;
}

// Both layouts of a packed pattern: lines count from the top of the file.
TEST(Lint, CountsLinesOfPackedFilesFromTheirFirstLine) {
    testing_support::ScratchFolder folder("lint_packed");
    testing_support::writeFile("header.bml",
                               "aimed\ntitle\ndescription\ncapture\n<bulletml>\n<action label=\"top\">\n"
                               "<wiat/>\n</action>\n</bulletml>\n");
    testing_support::writeFile("layout.bml",
                               "<?xml version=\"1.0\" ?>\n<barrage>\n<barrageInfo/>\n<lua><![CDATA[\n"
                               "x = 1\nfunction top(\nend\n]]></lua>\n</barrage>\n");
    EXPECT_EQ(texts(lintPatternFile("header.bml")), std::vector<std::string>{"header.bml:7: unknown element <wiat>"});
    const std::vector<std::string> lua = texts(lintPatternFile("layout.bml"));
    ASSERT_EQ(lua.size(), 1u) << joined(lua);
    EXPECT_EQ(lua.front().compare(0, 27, "layout.bml:7: syntax error:"), 0) << lua.front();
    EXPECT_EQ(texts(lintPatternFile("missing.xml")), std::vector<std::string>{"missing.xml:0: cannot be read"});
}

TEST(Lint, IsSilentOnEveryShippedPattern) {
    const fs::path folder = fs::path(TORVEX_SOURCE_DIR) / "gamedata" / "tree" / "bosses.d";
    int linted = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".xml" && ext != ".lua")
            continue;
        EXPECT_EQ(texts(lintPatternFile(entry.path().string())), std::vector<std::string>{});
        ++linted;
    }
    EXPECT_GE(linted, 44);
}

}  // namespace

