#pragma once
// The pattern author's lint: the mistakes that make a pattern fail silently
// (a stray "yyerror" line, a bullet that never fires) or late (an undefined
// label met in the middle of play). One lint serves the lab's --lint and the
// check on the shipped patterns.

#include <string>
#include <vector>

struct LintFinding {
    std::string file;
    int line = 0;          // 1-based; 0 when the fault has no place in the file
    std::string message;

    // "file:line: message", as compilers write it.
    std::string text() const;
};

// Lints one pattern file: ".xml", ".lua" or ".bml" (either layout). A file
// that cannot be read is one finding.
std::vector<LintFinding> lintPatternFile(const std::string& path);

// Lints a BulletML document held in memory; name stands for the file and
// lineOffset is added to every line (the rows above the document in its file).
std::vector<LintFinding> lintBulletML(const std::string& text, const std::string& name, int lineOffset = 0);

// Lints a Lua pattern script held in memory, the same way.
std::vector<LintFinding> lintLua(const std::string& text, const std::string& name, int lineOffset = 0);
