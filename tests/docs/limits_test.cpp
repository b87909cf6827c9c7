// The guide's table of limits against the code's own numbers: a bound
// changed in the code and not in the guide fails here.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "bulletml/expression.h"
#include "bulletml/interpreter.h"
#include "bulletml/parser.h"
#include "bulletml/workmeter.h"
#include "bulletml/xmlload.h"
#include "world/enemycommandlua.h"
#include "game.h"
#include "world/replay.h"
#include "util/regularfile.h"

namespace {

// 1234567 as the guide writes it: "1,234,567".
std::string grouped(long long n) {
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three. For 1234567 that
        // is before index 1 (six left) and index 4 (three left). The test for i > 0 stops 123456
        // from starting with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

// Returns the section from the newline before its heading up to the newline before the next
// heading of the same level, or an empty string when the heading is not found.
std::string limitsSection() {
    std::ifstream in(std::string(TORVEX_SOURCE_DIR) + "/docs/patterns.md");
    std::stringstream text;
    // A file that did not open adds nothing here, so the text stays empty and the search below
    // ends in the empty return.
    text << in.rdbuf();
    const std::string all = text.str();
    // The newlines on both sides make this match the whole heading line only, not a longer heading
    // that starts the same way.
    const std::size_t start = all.find("\n## Limits\n");
    if (start == std::string::npos)
        return std::string();
    // Searching from start + 1 keeps the section's own heading from being found as its end. "### "
    // headings do not match, so subsections stay inside. For the last section of the guide find
    // gives npos, and substr cuts the huge length at the end of the text.
    return all.substr(start, all.find("\n## ", start + 1) - start);
}

// The table row whose first cell starts with the label.
std::string row(const std::string& section, const std::string& label) {
    // The label need only begin the cell and the first such row wins, so a label must not also
    // begin an earlier row.
    const std::size_t at = section.find("\n| " + label);
    if (at == std::string::npos)
        return std::string();
    // Leaves out the newlines at both ends: with at = 10 and the next newline at 50, the row is
    // the 39 characters from 11 to 49.
    return section.substr(at + 1, section.find('\n', at + 1) - at - 1);
}

// The expected texts are built from the constants, so changing a bound changes what the guide must
// say. The loop goes through the cases and not through the guide's rows, so a new limit is checked
// only once it has a case here.
TEST(DocsLimits, EveryBoundOfTheGuideIsTheCodes) {
    const std::string section = limitsSection();
    ASSERT_NE("", section);
    struct Case {
        const char* label;
        // Byte bounds are shifted down to MB or KB, which drops any remainder: 1572864 >> 20 gives
        // 1.
        std::string number;   // as the number column shows it
        // Where this is a fixed phrase without a number, only the number column ties the row to
        // the constant.
        std::string message;  // the code's number as the message shows it
    } cases[] = {
        {"size of a pattern file", std::to_string(kMaxPatternFileBytes >> 20) + " MB",
         std::to_string(kMaxPatternFileBytes >> 20)},
        {"nesting of XML elements", grouped(kMaxXmlDepth), std::to_string(kMaxXmlDepth)},
        {"attributes of one XML element", grouped(kMaxXmlAttributes), std::to_string(kMaxXmlAttributes)},
        {"XML elements in one document", grouped(kMaxXmlElements), std::to_string(kMaxXmlElements)},
        {"XML attributes in one document", grouped(kMaxXmlAttributesInAll), std::to_string(kMaxXmlAttributesInAll)},
        {"start actions of one document", grouped(static_cast<long long>(kMaxTopLevelActions)),
         std::to_string(kMaxTopLevelActions)},
        {"nodes of one expression", grouped(kMaxExpressionNodes), std::to_string(kMaxExpressionNodes)},
        {"binary operators nested", grouped(kMaxExpressionDepth), "nested too deeply"},
        {"commands one bullet runs", grouped(kMaxCommandsPerStep), std::to_string(kMaxCommandsPerStep)},
        {"expression nodes evaluated and elements read by one bullet", grouped(kMaxNodesPerStep),
         std::to_string(kMaxNodesPerStep)},
        {"commands of the whole field", grouped(kFieldCommandsPerTurn), std::to_string(kFieldCommandsPerTurn)},
        {"expression nodes and elements of the whole field", grouped(kFieldNodesPerTurn),
         std::to_string(kFieldNodesPerTurn)},
        {"references followed", grouped(static_cast<long long>(kMaxReferenceDepth)),
         std::to_string(kMaxReferenceDepth)},
        {"repeats entered", grouped(static_cast<long long>(kMaxRepeatDepth)), std::to_string(kMaxRepeatDepth)},
        {"memory of the reference and repeat stacks", std::to_string(kMaxFieldStackBytes >> 20) + " MB",
         "more than " + std::to_string(kMaxFieldStackBytes >> 20) + " MB across the field"},
        {"Lua instructions of one entry", grouped(ScriptBounds::kInstructionBudget), "script ran too long"},
        {"Lua instructions of all entries", grouped(ScriptBounds::kTurnInstructionBudget),
         std::to_string(ScriptBounds::kTurnInstructionBudget)},
        {"CPU time of one entry", [] {
             std::ostringstream s;
             // A stream prints a floating-point 2.0 as "2", where std::to_string would give
             // "2.000000".
             s << ScriptBounds::kCpuSecondsLimit << " s";
             return s.str();
         }(), "script ran too long"},
        {"Lua source compiled at once", std::to_string(ScriptBounds::kCompiledBytes >> 10) + " KB",
         "larger than " + std::to_string(ScriptBounds::kCompiledBytes >> 10) + " KB"},
        {"memory of one script", std::to_string(ScriptBounds::kMemoryCap >> 20) + " MB", "not enough memory"},
        {"memory of all Lua states", std::to_string(ScriptBounds::kAllStatesCap >> 20) + " MB", "not enough memory"},
        {"one block of a Lua state", std::to_string(ScriptBounds::kLargestBlock >> 20) + " MB",
         "not enough memory"},
        {"lines a script's `print` writes", grouped(ScriptBounds::kPrintedLines) + ", each cut after " +
                                                 grouped(static_cast<long long>(ScriptBounds::kPrintedLineBytes)),
         "further output dropped"},
        {"random numbers drawn in one turn", grouped(static_cast<long long>(ReplayRecord::kMaxDrawsPerTurn)),
         std::to_string(ReplayRecord::kMaxDrawsPerTurn)},
        {"random numbers drawn in one game", grouped(static_cast<long long>(ReplayRecord::kMaxDraws)),
         std::to_string(ReplayRecord::kMaxDraws)},
        {"a pattern file that is no plain file", "not read at all", "the file is not a regular file (a pipe or a device)"},
        {"turns of one game", grouped(static_cast<long long>(ReplayRecord::kMaxTurns)),
         std::to_string(ReplayRecord::kMaxTurns)},
        {"size of a player's own file", std::to_string(kMaxSettingsFileBytes >> 20) + " MB",
         fileTooLargeText(kMaxSettingsFileBytes)},
        {"objects in the field", grouped(static_cast<long long>(World::kMaxObjects)), "warning"},
        {"bullets that take their first step", grouped(static_cast<long long>(World::kFirstStepsPerPass)), "next turn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string line = row(section, c.label);
        // A missing row ends the whole test here, while the EXPECT checks below let the remaining
        // cases run.
        ASSERT_NE("", line);
        // The row opens with "| " and no space before it, so the first " | " is the border between
        // the first and second cells. In "| a | 5 | x |" second is 3, the number starts at 6 and
        // third is 7.
        const std::size_t second = line.find(" | ");
        const std::size_t third = line.find(" | ", second + 3);
        // This also covers a row with no border at all: npos + 3 wraps round to 2, and the search
        // from there finds nothing either.
        ASSERT_NE(std::string::npos, third) << line;
        // Only as many characters as the number has are compared, so the cell may go on with a
        // unit or other words.
        EXPECT_EQ(0u, line.compare(second + 3, c.number.size(), c.number)) << line;
        // The search starts at the third cell, so the number in the second cell cannot stand in
        // for the one in the message.
        EXPECT_NE(std::string::npos, line.find(c.message, third)) << line;
    }
}

}  // namespace
