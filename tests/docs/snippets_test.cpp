// The snippets of the pattern authors' guide (docs/patterns.md): every one
// that is a whole pattern is taken out of the guide, linted and played by
// the lab, so a snippet cannot stop working while the text around it stays.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lab/lint.h"
#include "lab/session.h"
#include "support.h"

namespace {

struct Snippet {
    std::string language;  // the word after the opening fence
    std::string text;
    int line;  // of the opening fence, for messages
    bool inTraps;
};

std::vector<Snippet> guideSnippets() {
    const std::string guide = testing_support::readFile(std::string(TORVEX_SOURCE_DIR) + "/docs/patterns.md");
    std::vector<Snippet> snippets;
    std::size_t at = 0;
    int line = 1;
    bool inTraps = false;
    Snippet* open = nullptr;
    while (at < guide.size()) {
        std::size_t end = guide.find('\n', at);
        if (end == std::string::npos)
            end = guide.size();
        const std::string text = guide.substr(at, end - at);
        if (open == nullptr && text.compare(0, 3, "## ") == 0)
            inTraps = text == "## Traps";
        if (text.compare(0, 3, "```") == 0) {
            if (open == nullptr) {
                snippets.push_back({text.substr(3), "", line, inTraps});
                open = &snippets.back();
            } else {
                open = nullptr;
            }
        } else if (open != nullptr) {
            open->text += text + "\n";
        }
        at = end + 1;
        ++line;
    }
    return snippets;
}

// A whole pattern, as a file of its kind; empty when the snippet is a piece.
std::string fileNameFor(const Snippet& s) {
    if (s.language == "lua" && s.text.find("function top(") != std::string::npos)
        return "snippet.lua";
    if (s.language == "xml" && (s.text.compare(0, 5, "<?xml") == 0 || s.text.compare(0, 9, "<bulletml") == 0))
        return "snippet.xml";
    if (s.language == "bml")
        return "snippet.bml";
    return "";
}

TEST(GuideSnippets, EveryWholePatternLintsCleanAndPlaysWithoutError) {
    testing_support::ScratchFolder folder("guide_snippets");
    LabSession session(TORVEX_GAME_DIR);
    LabOptions options;
    options.turns = 400;
    options.untouchable = true;
    int played = 0, traps = 0, luaSnippets = 0;
    for (const Snippet& s : guideSnippets()) {
        const std::string name = fileNameFor(s);
        SCOPED_TRACE("docs/patterns.md:" + std::to_string(s.line));
        // Every snippet of the traps is a whole pattern: it is the proof.
        if (s.inTraps) {
            EXPECT_NE("", name);
        }
        if (name.empty())
            continue;
        const std::string path = folder.path + "/" + std::to_string(s.line) + "-" + name;
        testing_support::writeFile(path, s.text);
        // Warnings are what a trap shows; an error would be a broken snippet.
        for (const LintFinding& f : lintPatternFile(path))
            EXPECT_EQ(0u, f.message.find("warning: ")) << f.text();
        const LabResult r = session.play(path, options);
        EXPECT_EQ("", r.error);
        EXPECT_GT(r.peakObjects, 1u) << "the snippet fires nothing";
        ++played;
        traps += s.inTraps ? 1 : 0;
        luaSnippets += name == "snippet.lua" ? 1 : 0;
    }
    RecordProperty("played", played);
    EXPECT_GE(traps, 7);
    EXPECT_GE(luaSnippets, 2);
    EXPECT_GE(played, 8);
}

}  // namespace
