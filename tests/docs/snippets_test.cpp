// The snippets of the pattern authors' guide (docs/patterns.md): every one
// that is a whole pattern is taken out of the guide, linted and played by
// the lab, so a snippet cannot stop working while the text around it stays.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <cmath>
#include <functional>

#include "game.h"
#include "lab/lint.h"
#include "lab/session.h"
#include "world/shot.h"
#include "support.h"

namespace {

struct Snippet {
    std::string language;  // the word after the opening fence
    std::string text;
    int line;  // of the opening fence, for messages
    bool inTraps;
    std::string heading;  // the nearest heading above it
};

std::vector<Snippet> guideSnippets() {
    const std::string guide = testing_support::readFile(std::string(TORVEX_SOURCE_DIR) + "/docs/patterns.md");
    std::vector<Snippet> snippets;
    std::size_t at = 0;
    int line = 1;
    bool inTraps = false;
    std::string heading;
    Snippet* open = nullptr;
    while (at < guide.size()) {
        std::size_t end = guide.find('\n', at);
        if (end == std::string::npos)
            end = guide.size();
        const std::string text = guide.substr(at, end - at);
        if (open == nullptr && text.compare(0, 3, "## ") == 0)
            inTraps = text == "## Traps";
        if (open == nullptr && text.compare(0, 1, "#") == 0)
            heading = text;
        if (text.compare(0, 3, "```") == 0) {
            if (open == nullptr) {
                snippets.push_back({text.substr(3), "", line, inTraps, heading});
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
    if (s.language == "xml" && s.text.find("<barrage>") != std::string::npos)
        return "snippet.bml";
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
        // Every pattern snippet is a whole one, which an author can copy
        // and play; the other fences are command lines.
        if (s.inTraps || s.language == "xml" || s.language == "lua" || s.language == "bml") {
            EXPECT_NE("", name) << s.text;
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
    EXPECT_GE(played, 16);
}

// Degrees from straight up, clockwise, as the patterns count them.
double headingOf(const Shot& s) { return std::atan2(s.velocity.x, -s.velocity.y) * 180.0 / 3.14159265358979; }

// What the traps say, looked at on the field: each snippet is found by a
// text only it holds, and played until a few turns after the boss starts.
TEST(GuideSnippets, TheTrapsDoWhatTheGuideSays) {
    struct Claim {
        std::string holds;
        std::string says;
        std::function<void(const std::vector<Shot*>&)> check;
    } claims[] = {
        {"-(-90)", "all three shots fly left, at 270 degrees",
         [](const std::vector<Shot*>& shots) {
             ASSERT_EQ(3u, shots.size());
             for (const Shot* s : shots)
                 EXPECT_NEAR(-90.0, headingOf(*s), 1e-3);
         }},
        {"type=\"relative\">0</direction>", "the relative shot of a boss at rest flies left, the other down",
         [](const std::vector<Shot*>& shots) {
             ASSERT_EQ(2u, shots.size());
             EXPECT_NEAR(-90.0, headingOf(*shots[0]), 1e-3);
             EXPECT_NEAR(180.0, std::fabs(headingOf(*shots[1])), 1e-3);
         }},
        {"<bullet label=\"shot\"><speed>3</speed>", "the later definition, the fast bullet, is fired",
         [](const std::vector<Shot*>& shots) {
             ASSERT_EQ(1u, shots.size());
             EXPECT_NEAR(300.0, shots[0]->velocity.length(), 1e-6);
         }},
    };
    testing_support::ScratchFolder folder("guide_traps");
    LabSession session(TORVEX_GAME_DIR);
    const std::vector<Snippet> snippets = guideSnippets();
    for (const Claim& c : claims) {
        SCOPED_TRACE(c.says);
        const auto found = std::find_if(snippets.begin(), snippets.end(), [&](const Snippet& s) {
            return s.inTraps && s.text.find(c.holds) != std::string::npos;
        });
        ASSERT_NE(snippets.end(), found);
        const std::string path = folder.path + "/trap.xml";
        testing_support::writeFile(path, found->text);
        session.start(path, 0.5, true, LabSession::Pilot::Still);
        while (session.game().currentTurn() < 63 && session.turn()) {
        }
        c.check(session.game().shots());
    }
}

// A section named after an example shows the example whole, less the
// comment at its top, so the two cannot drift apart.
TEST(GuideSnippets, AnExamplesSectionShowsTheExampleFile) {
    int compared = 0;
    for (const Snippet& s : guideSnippets()) {
        const std::size_t tick = s.heading.find(": `");
        if (s.heading.compare(0, 4, "### ") != 0 || tick == std::string::npos || s.language != "xml")
            continue;
        const std::string file = s.heading.substr(tick + 3, s.heading.find('`', tick + 3) - tick - 3);
        SCOPED_TRACE(file);
        std::string example = testing_support::readFile(std::string(TORVEX_SOURCE_DIR) + "/docs/examples/" + file);
        const std::size_t comment = example.find("<!--");
        if (comment != std::string::npos && comment < example.find("<bulletml"))
            example.erase(comment, example.find("-->", comment) + 4 - comment);
        EXPECT_EQ(example, s.text);
        ++compared;
    }
    EXPECT_GE(compared, 6);
}

}  // namespace
