// The "filename" a ".bml" declares, refused or taken the same way by the
// game opening it and by the lab's lint: every character Windows keeps out
// of a name and its console names, on every system.

#include <gtest/gtest.h>

#include <string>

#include "fixture.h"
#include "lab/lint.h"

using testing_support::writeFile;

namespace {

std::string layoutDeclaring(const std::string& name) {
    return "<?xml version=\"1.0\"?>\n<barrage><barrageInfo><filename>" + name +
           "</filename><group>aimed</group><title>T</title><description>D</description><capture>C</capture>"
           "</barrageInfo>\n<bulletml><action label=\"top\"><fire><bullet/></fire><wait>10</wait></action>"
           "</bulletml>\n</barrage>\n";
}

// What the game says when the file is opened from the command line: the
// error's text after the copy's name, or "" when it starts.
std::string gameSays(const std::string& text) {
    const hostile::Outcome o = hostile::play(hostile::testName() + "-game", "x.bml", text, 1);
    const std::string prefix = "user/x.bml: ";
    if (o.error.compare(0, prefix.size(), prefix) != 0)
        return o.error;
    std::string said = o.error.substr(prefix.size());
    while (!said.empty() && said.back() == '\n')
        said.pop_back();
    return said;
}

std::string lintSays(const std::string& text) {
    testing_support::ScratchFolder folder(hostile::testName() + "-lint");
    writeFile("x.bml", text);
    const std::vector<LintFinding> findings = lintPatternFile("x.bml");
    return findings.empty() ? std::string() : findings.front().message;
}

}  // namespace

TEST(DeclaredNames, TheGameAndTheLintRefuseTheSameNamesInTheSameWords) {
    const std::string refusal = "\" is refused: it must name a file directly in user/";
    struct Case {
        const char* what;
        std::string text;
        std::string refused;  // the name the message quotes; empty when taken
    } cases[] = {
        {"lt.bml", hostile::regression("lt.bml"), "a<b"},
        {"conin.bml", hostile::regression("conin.bml"), "CONIN$"},
        {"greater", layoutDeclaring("a&gt;b"), "a>b"},
        {"colon", layoutDeclaring("a:b"), "a:b"},
        {"quote", layoutDeclaring("a&quot;b"), "a\"b"},
        {"bar", layoutDeclaring("a|b"), "a|b"},
        {"question mark", layoutDeclaring("what?"), "what?"},
        {"star", layoutDeclaring("*"), "*"},
        {"console out", layoutDeclaring("CONOUT$"), "CONOUT$"},
        {"lower case", layoutDeclaring("conin$"), "conin$"},
        {"mixed case, an extension", layoutDeclaring("ConOut$.txt"), "ConOut$.txt"},
        {"blank before the extension", layoutDeclaring("CONIN$ .bml"), "CONIN$ .bml"},
        {"a dollar elsewhere", layoutDeclaring("CONIN$X"), ""},
        {"a plain name", layoutDeclaring("plain-name"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string expected = c.refused.empty() ? "" : "filename \"" + c.refused + refusal;
        EXPECT_EQ(expected, gameSays(c.text));
        EXPECT_EQ(expected, lintSays(c.text));
    }
    // The refusals of the earlier rounds: a name leading up, one too long
    // for the folders around it, the console.
    for (const char* file : {"dotdot.bml", "long.bml", "declares-con.bml"}) {
        SCOPED_TRACE(file);
        const std::string said = gameSays(hostile::regression(file));
        EXPECT_NE(std::string::npos, said.find(refusal)) << said;
        EXPECT_EQ(said, lintSays(hostile::regression(file)));
    }
}
