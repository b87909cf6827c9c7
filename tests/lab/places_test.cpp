// An author's slips, each in a small file: the lint names the file and the
// line, and the same mistake met at play (the text the error screen shows,
// which the lab reports) names the same place.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lab/lint.h"
#include "lab/session.h"
#include "support.h"

namespace {

// Writes each faulty pattern to a scratch folder, lints the file, then plays the same file in a
// lab session and compares both texts with what the case expects. The scratch folder's path is cut
// out of both first, so the expectations can begin with the bare file name. Some slips show only
// at play, and for those the lint must stay silent.
std::string withoutFolder(std::string text, const std::string& folder) {
    // The slash goes too, so that "<folder>/ref.xml:4" becomes "ref.xml:4".
    const std::string prefix = folder + "/";
    // A message may hold the path more than once, so the search starts over after each cut. It
    // ends because every cut shortens the text and the prefix has at least its slash.
    for (std::size_t at; (at = text.find(prefix)) != std::string::npos;)
        text.erase(at, prefix.size());
    return text;
}

// Cases wrap this in std::string before adding to it, since two plain character pointers cannot be
// joined with +.
const char* const kXmlHead = "<?xml version=\"1.0\" ?>\n<bulletml>\n";  // lines 1 and 2

TEST(Places, EveryMistakeNamesItsFileAndLineInTheLintAndAtPlay) {
    struct Case {
        std::string file;
        std::string text;
        std::string lint;  // the start of one finding; empty: the lint has nothing to say
        std::string play;  // the start of the error at play; empty: it plays
    } cases[] = {
        {"ref.xml",
         std::string(kXmlHead) + "<action label=\"top\"><wait>1</wait>\n<bulletRef label=\"spliter\"/></action>\n"
                                 "</bulletml>\n",
         "ref.xml:4: <bulletRef label=\"spliter\">: no bullet has this label",
         "ref.xml:4: <bulletRef label=\"spliter\">: bulletRef key doesn't exist."},
        {"caret.xml", std::string(kXmlHead) + "<action label=\"top\"><wait>2^3</wait></action>\n</bulletml>\n",
         "caret.xml:3: <wait>: \"2^3\" does not parse: syntax error, unexpected '^'",
         "caret.xml:3: <wait>: \"2^3\" does not parse: syntax error, unexpected '^'"},
        {"short.xml",
         std::string(kXmlHead) + "<action label=\"top\">\n<fire><speed>$rand *</speed><bullet/></fire></action>\n"
                                 "</bulletml>\n",
         "short.xml:4: <speed>: \"$rand *\" does not parse: syntax error, the expression ends too early",
         "short.xml:4: <speed>: \"$rand *\" does not parse: syntax error, the expression ends too early"},
        {"label.xml", std::string(kXmlHead) + "<action label=\"top\"><wait label=\"w\">1</wait></action>\n</bulletml>\n",
         "label.xml:3: <wait> cannot have a label", "label.xml:3: <wait> can't have attribute \"label\"."},
        {"tag.xml", std::string(kXmlHead) + "<action label=\"top\"><wiat>1</wiat></action>\n</bulletml>\n",
         "tag.xml:3: unknown element <wiat>", "tag.xml:3: BulletML parser: unknown tag wiat."},
        {"header.bml",
         "g\nt\nd\nc\n<bulletml>\n<action label=\"top\"><wait>1</wait>\n<fireRef label=\"f\"/></action>\n</bulletml>\n",
         "header.bml:7: <fireRef label=\"f\">: no fire has this label",
         "header.bml:7: <fireRef label=\"f\">: fireRef key doesn't exist."},
        {"crlf.bml",
         "g\r\nt\r\nd\r\nc\r\n<bulletml>\r\n<action label=\"top\"><wait>1</wait>\r\n<fireRef label=\"f\"/>"
         "</action>\r\n</bulletml>\r\n",
         "crlf.bml:7: <fireRef label=\"f\">: no fire has this label",
         "crlf.bml:7: <fireRef label=\"f\">: fireRef key doesn't exist."},
        {"args.lua", "function top()\n  fire(1)\nend\n", "", "args.lua:2: fire must have 2 or 3 or 4 arguments"},
        {"index.lua", "function top()\n  local t = nil\n  t.x = 1\nend\n", "",
         "index.lua:3: top: function errored: attempt to index local 't' (a nil value)"},
        {"layout.bml",
         "<?xml version=\"1.0\" ?>\n<barrage>\n<barrageInfo/>\n<lua><![CDATA[\nfunction top()\n  fire(1)\nend\n"
         "]]></lua>\n</barrage>\n",
         "", "layout.bml:6: fire must have 2 or 3 or 4 arguments"},
        {"notop.lua", "function other() end\n", "notop.lua:1: no global function top",
         "notop.lua: top: function not found"},
        {"loop.xml",
         std::string(kXmlHead) + "<action label=\"top\">\n<repeat><times>100000</times><action><fire><bullet/>"
                                 "</fire></action></repeat></action>\n</bulletml>\n",
         "loop.xml:4: <repeat> of 100000 rounds that never waits",
         "loop.xml:4: <bullet>: BulletML runner: more than 100000 commands in one step"},
        {"chunk.lua", "x = 1\nlocal t = nil\nt.x = 1\nfunction top() end\n",
         "chunk.lua:3: the script stops before its end: attempt to index local 't'",
         "chunk.lua:3: attempt to index local 't' (a nil value)"},
        {"mines.lua", "function top()\n  fire(0, 1, \"mines\")\nend\n", "mines.lua:2: fire to \"mines\"",
         "mines.lua: mines: function not found"},
    };
    // Declared before the session and so destroyed after it.
    testing_support::ScratchFolder folder("places");
    // One session plays all the cases in turn, so an error in one must leave it able to play the
    // next.
    LabSession session(TORVEX_GAME_DIR);
    LabOptions options;
    // That leaves 30 turns for a mistake to show. With 60 or fewer, errors that arise only when
    // top runs could be missed.
    options.turns = 90;  // the boss starts its pattern 60 turns in
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = folder.path + "/" + c.file;
        testing_support::writeFile(path, c.text);
        std::string findings;
        // All findings go into one text, one to a line, so a single search covers them and a
        // failure prints the lot.
        for (const LintFinding& f : lintPatternFile(path))
            findings += withoutFolder(f.text(), folder.path) + "\n";
        // Silence needs its own check: searching for an empty text succeeds in any string, so the
        // other branch would pass whatever the lint said.
        if (c.lint.empty())
            EXPECT_EQ("", findings);
        else
            EXPECT_NE(std::string::npos, findings.find(c.lint)) << findings;
        // Play gives one error text, where the lint gives a list, so the expected text must stand
        // at its very start and not just somewhere in it.
        const std::string error = withoutFolder(session.play(path, options).error, folder.path);
        if (c.play.empty())
            EXPECT_EQ("", error);
        else
            EXPECT_EQ(0u, error.find(c.play)) << error;
    }
}

}  // namespace
