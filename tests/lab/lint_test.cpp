// The lab's lint: each mistake it is there for, found in a small document
// and reported at its line; and silence on every pattern we ship, which is
// what makes it worth running on them.

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include "bulletml/parser.h"
#include "bulletml/xmlload.h"
#include "lab/lint.h"
#include "world/luasandbox.h"
#include "util/error.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

// Turns findings into the lines a user would read, so tests can compare file, line and wording at
// once.
std::vector<std::string> texts(const std::vector<LintFinding>& findings) {
    std::vector<std::string> out;
    for (const LintFinding& f : findings)
        out.push_back(f.text());
    return out;
}

// Used in failure messages, where an empty list would otherwise print as nothing at all.
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines)
        out += l + "\n";
    return out.empty() ? "(nothing)" : out;
}

// Line 1 is "<bulletml>", line 2 the start action; each case's faulty
// element is on line 3 unless it says otherwise.
TEST(Lint, FindsEachMistakeAtItsLine) {
    // A sound start action put before most cases, because without a label beginning with "top" the
    // lint would add a finding of its own. The two cases that test the start action itself leave
    // it out.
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
        {top + "<action label=\"a\"><repeat><times>100000</times><action><fire><bullet/></fire></action></repeat>"
               "</action>",
         "p.xml:3: <repeat> of 100000 rounds that never waits runs more than 100000 commands in one step"},
        {top + "<action label=\"a\"><repeat><times>1000</times><action><repeat><times>1000</times>"
               "<actionRef label=\"f\"/></repeat><wait>0</wait></action></repeat></action>\n"
               "<action label=\"f\"><fire><bullet><action><wait>5</wait></action></bullet></fire></action>",
         "p.xml:3: <repeat> of 1000 rounds that never waits"},
        {top + "<action label=\"a\"><fire><speed type=\"aim\">1</speed><bullet/></fire></action>",
         "p.xml:3: <speed type=\"aim\">: \"aim\" means nothing on <speed>, which reads it as absolute"},
        {top + "<action label=\"a\"><wait type=\"relative\">1</wait></action>",
         "p.xml:3: <wait type=\"relative\">: <wait> has no type, so it is passed over"},
        {top + "<action label=\"a\"><fire><direction>-(-90)</direction><bullet/></fire></action>",
         "p.xml:3: warning: <direction> \"-(-90)\": a minus sets the sign rather than turning it"},
        {top + "<action label=\"a\"><fire><direction>2*--1</direction><bullet/></fire></action>",
         "p.xml:3: warning: <direction> \"2*--1\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const std::vector<std::string> found = texts(lintBulletML("<bulletml>\n" + c.body + "\n</bulletml>\n", "p.xml"));
        // One match among the findings is enough, since a faulty element may well cause others.
        // The exact lists are checked in the tests for silence and below.
        const bool seen = std::any_of(found.begin(), found.end(), [&](const std::string& f) {
            return f.compare(0, c.finding.size(), c.finding) == 0;
        });
        EXPECT_TRUE(seen) << joined(found);
    }
    // A wrong root is a single finding, with no complaint about the missing start action beside
    // it.
    EXPECT_EQ(texts(lintBulletML("<bullet/>", "p.xml")),
              std::vector<std::string>{"p.xml:1: the document begins with <bullet>, not <bulletml>"});
    // Shows that the frame around the cases is without findings, so what they report comes from
    // the faulty element.
    EXPECT_EQ(texts(lintBulletML("<bulletml>\n" + top + "</bulletml>", "p.xml")), std::vector<std::string>{});
}

// What reads like a mistake but plays as meant: no finding.
TEST(Lint, IsSilentOnLoopsThatWaitAndOnTypesThatMeanSomething) {
    // The bodies sit just on the right side of rules tested above: a loop of 100000 rounds with a
    // wait in it, the same with the wait reached through a reference and its parameter, and 9999
    // rounds of one shot without a wait, few enough for one step. In 1-1 and 1--1 the minus
    // subtracts, and the second one in 1--1 signs a plain number, so neither draws the warning
    // that 2*--1 does.
    const std::string top = "<action label=\"top\"><wait>1</wait></action>\n";
    for (const std::string body : {
             "<action label=\"a\"><repeat><times>100000</times><action><fire><bullet/></fire><wait>1</wait>"
             "</action></repeat></action>",
             "<action label=\"a\"><repeat><times>100000</times><actionRef label=\"w\"><param>2</param></actionRef></repeat></action>\n"
             "<action label=\"w\"><wait>$1</wait></action>",
             "<action label=\"a\"><repeat><times>9999</times><action><fire><bullet/></fire></action></repeat></action>",
             "<action label=\"a\"><fire><speed type=\"sequence\">1</speed><direction type=\"aim\">1-1</direction>"
             "<bullet/></fire><accel><horizontal type=\"relative\">1--1</horizontal><term>1</term></accel></action>",
         }) {
        // Compared with an empty list, so a mere warning fails the test too.
        EXPECT_EQ(texts(lintBulletML("<bulletml>\n" + top + body + "\n</bulletml>\n", "p.xml")),
                  std::vector<std::string>{})
            << body;
    }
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
        // The real error, not the missing top it leaves behind.
        {"x = 1\nlocal t = nil\nt.x = 1\nfunction top() end\n",
         {"s.lua:3: the script stops before its end: attempt to index local 't' (a nil value)"}},
        {"function top()\n  fire(0, 1, \"mines\")\nend\nfunction mine() end\n",
         {"s.lua:2: fire to \"mines\": the script has no global function of this name"}},
        {"function top() fire(0, 1, 'mine', 3); fire(0, 1, [[mine]]) end -- fire(0, 1, 'x')\nfunction mine() end\n",
         {}},
        {"function top()\n  local n = 'mine'\n  fire(0, math.max(1, 2), n)\nend\nfunction mine() end\n",
         {"s.lua:3: warning: fire's third argument is no string constant, so the lint cannot check that it names "
          "a function"}},
    };
    // The whole list has to match, so a second finding for the same mistake fails as well.
    for (const auto& c : cases)
        EXPECT_EQ(texts(lintLua(c.script, "s.lua")), c.findings) << c.script;
}

// Lua cuts a long file name in its messages; the finding keeps the line.
TEST(Lint, KeepsLuaLinesOfLongFileNames) {
    // 80 letters and "/s.lua" make 86 characters, more than the 60 bytes that stock Lua reserves
    // for a chunk name in its messages. The finding has to show the full name and still the right
    // line.
    const std::string name = std::string(80, 'd') + "/s.lua";
    EXPECT_EQ(texts(lintLua("x = 1\nlocal t = nil\nt.x = 1\nfunction top() end\n", name)),
              std::vector<std::string>{name + ":3: the script stops before its end: attempt to index local 't' (a nil "
                                              "value)"});
    // A syntax error comes from compiling and not from running, a second path on which the cut
    // name has to be put right.
    EXPECT_EQ(texts(lintLua("function top()\n  x = = 1\nend\n", name)),
              std::vector<std::string>{name + ":2: syntax error: unexpected symbol near '='"});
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
    // An assertion that ends the test, because front() below needs an element.
    ASSERT_EQ(lua.size(), 1u) << joined(lua);
    // 27 is the length of the text compared with; what follows it is Lua's own wording and is left
    // open.
    EXPECT_EQ(lua.front().compare(0, 27, "layout.bml:7: syntax error:"), 0) << lua.front();
    EXPECT_EQ(texts(lintPatternFile("missing.xml")), std::vector<std::string>{"missing.xml:0: cannot be read"});
}

// What the game refuses before it reads a pattern, the lint refuses in the
// same words: a file that is no plain file, or too large for any pattern.
TEST(Lint, RefusesWhatTheGameRefusesBeforeReading) {
    testing_support::ScratchFolder folder("lint_not_a_file");
    const std::string notRegular = "the file is not a regular file (a pipe or a device)";
    // make creates the thing under the case's name, and why is the reason that the lint and the
    // game have to share.
    struct Case {
        const char* name;
        std::function<void(const char*)> make;
        std::string why;
    } cases[] = {
        {"pipe.xml", [](const char* p) { ASSERT_EQ(0, mkfifo(p, 0600)); }, notRegular},
        {"zero.lua", [](const char* p) { ASSERT_EQ(0, symlink("/dev/zero", p)); }, notRegular},
        {"random.bml", [](const char* p) { ASSERT_EQ(0, symlink("/dev/urandom", p)); }, notRegular},
        {"folder.xml", [](const char* p) { ASSERT_TRUE(fs::create_directory(p)); }, "the file is a folder"},
        {"large.xml",
         [](const char* p) {
             // A small sound document stretched to one byte past the limit, so that size is the
             // reason for the refusal, without writing megabytes of text.
             testing_support::writeFile(p, "<bulletml/>");
             fs::resize_file(p, kMaxPatternFileBytes + 1);
         },
         "the file is larger than 4 MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make(c.name);
        EXPECT_EQ(texts(lintPatternFile(c.name)), std::vector<std::string>{std::string(c.name) + ":0: " + c.why});
        try {
            loadXmlFile(c.name);
            // Reached if the game read the file after all; the lint would then be stricter than
            // the game.
            ADD_FAILURE() << "loaded";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(c.name) + ": " + c.why, e.what());
        }
    }
}

// What the game refuses as it loads a script, the lint reports in the same
// words: a script too large to compile at once, a chunk whose compiles run
// out of time.
TEST(Lint, ReportsWhatTheGameRefusesToCompile) {
    testing_support::ScratchFolder folder("lint_compile");
    // Taken from the limit itself, shifted by 10 bits to turn bytes into KB, so the expected text
    // follows if the limit changes.
    const std::string tooLarge = "the script is larger than " + std::to_string(ScriptBounds::kCompiledBytes >> 10) +
                                 " KB, more than the game compiles at once";
    // Grows by four bytes a round until it is just over the limit, and then gets a last operand.
    // The result is valid Lua, x = ""or""or"", so that its size is the one thing to refuse.
    std::string orChain = "x = ";
    while (orChain.size() <= ScriptBounds::kCompiledBytes)
        orChain += "\"\"or";
    orChain += "\"\"\nfunction top() end\n";
    // The same with one long if: each round adds an empty elseif branch, and the closing end makes
    // it a complete statement.
    std::string elseifChain = "if x then ";
    while (elseifChain.size() <= ScriptBounds::kCompiledBytes)
        elseifChain += "elseif\"\"then ";
    elseifChain += "end\nfunction top() end\n";
    // Eight characters doubled twelve times make 8 * 4096 = 32768 bytes, handed to loadstring
    // without end. The script never gets as far as defining top, yet the finding has to be the
    // time limit and not a missing top.
    const std::string compiles =
        "local s = 'x = true' for i = 1, 12 do s = s .. s end\n"
        "while true do loadstring(s) end\nfunction top() end\n";
    const struct {
        const char* file;
        std::string text;
        std::string finding;
    } cases[] = {
        {"or.lua", orChain, "or.lua:1: " + tooLarge},
        {"elseif.lua", elseifChain, "elseif.lua:1: " + tooLarge},
        {"first-line.lua", "#!/usr/bin/lua\n" + orChain, "first-line.lua:1: " + tooLarge},
        {"or.bml", "<?xml version=\"1.0\"?>\n<barrage>\n<lua><![CDATA[" + orChain + "]]></lua></barrage>\n",
         "or.bml:3: " + tooLarge},
        {"compiles.lua", compiles, "compiles.lua:1: script ran too long"},
    };
    for (const auto& c : cases) {
        testing_support::writeFile(c.file, c.text);
        EXPECT_EQ(texts(lintPatternFile(c.file)), std::vector<std::string>{c.finding}) << c.file;
    }
}

TEST(Lint, IsSilentOnEveryShippedPattern) {
    const fs::path folder = fs::path(TORVEX_SOURCE_DIR) / "gamedata" / "tree" / "bosses.d";
    // Counts the files that were really linted, for the check after the loop.
    int linted = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string ext = entry.path().extension().string();
        // Files of another kind in the folder are passed over and not counted.
        if (ext != ".xml" && ext != ".lua")
            continue;
        EXPECT_EQ(texts(lintPatternFile(entry.path().string())), std::vector<std::string>{});
        ++linted;
    }
    // A lower bound, so that new patterns need no change here, while a folder that has been
    // emptied or moved cannot pass by having nothing to complain about.
    EXPECT_GE(linted, 44);
}

// The guide's examples and the hostile files that play to their end.
TEST(Lint, IsSilentOnTheExamplesAndTheRegressionFilesThatPlay) {
    const fs::path source(TORVEX_SOURCE_DIR);
    // Collects both groups first, so that one loop lints them and names the file in a failure.
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(source / "docs" / "examples"))
        files.push_back(entry.path());
    // Checked before the regression files are added, so it counts the examples alone.
    EXPECT_GE(files.size(), 11u);
    // Listed by name, because the same folder also holds files that do have findings, such as
    // refstack-hoard.xml, which another test here expects to be reported.
    for (const char* name : {"busy-bullets.xml", "expr-cost-small.xml", "lua-1-bulletml-equivalent.xml",
                             "lua-2-bulletml-equivalent.xml", "lua-layout-unpack.bml", "random-hoard.lua",
                             "unpack-wrap.lua", "startlist-hoard.xml"})
        files.push_back(source / "tests" / "hostile" / "regressions" / name);
    for (const fs::path& file : files)
        EXPECT_EQ(texts(lintPatternFile(file.string())), std::vector<std::string>{}) << file;
}

// What the game refuses to read as XML, the lint reports in the game's own
// words: a wide encoding, a document hidden in a declaration, a shape too
// costly.
TEST(Lint, SaysWhatTheGameSaysOfDocumentsItDoesNotRead) {
    const fs::path regressions = fs::path(TORVEX_SOURCE_DIR) / "tests" / "hostile" / "regressions";
    // With the root, 1002 elements are open inside one another and none is closed.
    std::string deep = "<bulletml>";
    for (int i = 0; i < 1001; ++i)
        deep += "<action>";
    // The two literals with NUL bytes need their lengths, or they would end at the first NUL. Ten
    // characters of two bytes make 20, a UTF-16 text without a byte order mark; the other is the
    // four-byte UTF-32 mark and one "<". In the DOCTYPE case the quoted name holds a whole
    // <bulletml/>, which must not be taken for the root.
    const std::string documents[] = {
        testing_support::readFile((regressions / "utf16le-bom.xml").string()),
        testing_support::readFile((regressions / "doctype-quote-gt.xml").string()),
        std::string("<\0b\0u\0l\0l\0e\0t\0m\0l\0>\0", 20),
        std::string("\0\0\xFE\xFF\0\0\0<", 8),
        "<?xml version=\"1.0\"?>\n<!DOCTYPE x SYSTEM '><bulletml/>'>\n<bulletml/>",
        deep,
    };
    for (const std::string& text : documents) {
        // Stays empty if the parser accepts the text, and the assertion below then fails, because
        // the prefix is not found in it.
        std::string game;
        try {
            parseXmlText(text, "t.xml");
        } catch (const BulletMLError& e) {
            game = e.what();
        }
        ASSERT_EQ(0u, game.find("t.xml: ")) << game;
        // substr(7) drops the seven characters of "t.xml: ", so that the lint's own form with a
        // line number can go in front of the same words.
        EXPECT_EQ(std::vector<std::string>{"t.xml:1: " + game.substr(7)}, texts(lintBulletML(text, "t.xml")));
    }
    // One more start action than a boss runs, refused at its line.
    std::string tops = "<bulletml>";
    for (std::size_t i = 0; i <= kMaxTopLevelActions; ++i)
        tops += "\n<action label=\"top" + std::to_string(i) + "\"><wait>1</wait></action>";
    EXPECT_EQ(std::vector<std::string>{"t.xml:1002: " + topLevelActionsRefusal()}, texts(lintBulletML(tops + "</bulletml>", "t.xml")));
}

// BulletML has no condition to end a round: a reference that leads back to
// its own action before the action ends nests deeper every round, until the
// game stops at its bound. The lint says so once for each such group of
// actions, with the game's words; a reference that is the last thing its
// action does, or one in a bullet fired, loops flat.
TEST(Lint, FindsReferencesThatNestDeeperEveryRound) {
    const std::string top = "<bulletml><action label=\"top\"><actionRef label=\"a\"/></action>\n";
    // Begins right after the label's closing quote, so each case can put its own label in front.
    // It quotes the two messages with which the game stops and has to change along with them.
    const std::string nests = "> leads back to its own action before that action ends, so every round nests one "
                              "reference deeper until the game stops with \"BulletML runner: references nest deeper "
                              "than 100000 levels.\", or, when many bullets run it, \"BulletML runner: references and "
                              "repeats not yet returned from take more than 64 MB across the field";
    // What decides is whether something is left to do after the reference. A wait after it, or
    // further rounds of an enclosing repeat, has to be kept for later and piles up each round. A
    // reference at the very end leaves nothing, even from within a nested action, and a fired
    // bullet runs its action on its own. Of two actions that call each other, one that does not
    // end on its reference is enough, and the finding names that reference.
    struct Case {
        const char* name;
        std::string text;
        std::string finding;  // "" when the lint is silent
    } cases[] = {
        {"a wait after the reference", top + "<action label=\"a\"><wait>1</wait><actionRef label=\"a\"/><wait>0</wait></action></bulletml>",
         "t.xml:2: <actionRef label=\"a\"" + nests},
        {"the reference in a repeat", top + "<action label=\"a\"><repeat><times>2</times><action><wait>1</wait>"
                                            "<actionRef label=\"a\"/></action></repeat></action></bulletml>",
         "t.xml:2: <actionRef label=\"a\"" + nests},
        {"two actions, the first not ending on it",
         top + "<action label=\"a\"><actionRef label=\"b\"/><wait>1</wait></action>\n"
               "<action label=\"b\"><wait>1</wait><actionRef label=\"a\"/></action></bulletml>",
         "t.xml:2: <actionRef label=\"b\"" + nests},
        {"the last thing its action does", top + "<action label=\"a\"><wait>1</wait><action><actionRef label=\"a\"/></action></action></bulletml>", ""},
        {"two actions, each ending on the other",
         top + "<action label=\"a\"><wait>1</wait><actionRef label=\"b\"/></action>\n"
               "<action label=\"b\"><wait>1</wait><actionRef label=\"a\"/></action></bulletml>", ""},
        {"in a bullet fired", top + "<action label=\"a\"><fire><bullet><action><actionRef label=\"a\"/><wait>1</wait>"
                                    "</action></bullet></fire><wait>9</wait></action></bulletml>", ""},
        {"a chain that ends", top + "<action label=\"a\"><actionRef label=\"b\"/><wait>1</wait></action>\n"
                                    "<action label=\"b\"><wait>1</wait></action></bulletml>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> found = texts(lintBulletML(c.text, "t.xml"));
        if (c.finding.empty()) {
            EXPECT_EQ(std::vector<std::string>{}, found);
        } else {
            // Exactly one finding, also for the circle of two actions: the group is reported once
            // and not at each of its references.
            ASSERT_EQ(1u, found.size()) << joined(found);
            EXPECT_EQ(0u, found[0].find(c.finding)) << found[0];
        }
    }
    // The full path is kept in a string, because the finding repeats the name it was given.
    const std::string hoard = (fs::path(TORVEX_SOURCE_DIR) / "tests" / "hostile" / "regressions" / "refstack-hoard.xml").string();
    const std::vector<std::string> found = texts(lintPatternFile(hoard));
    ASSERT_EQ(1u, found.size()) << joined(found);
    // A file from the regression folder, linted from disk, has to give the same words as the small
    // documents above, at the line of its own reference.
    EXPECT_EQ(0u, found[0].find(hoard + ":8: <actionRef label=\"a1\"" + nests)) << found[0];
}

}  // namespace

