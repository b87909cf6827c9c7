// The lab's reports: the README's pattern table from Shift-JIS catalogue
// texts.

#include <gtest/gtest.h>

#include <string>

#include "lab/report.h"
#include "lab/session.h"
#include "lab/sheet.h"

namespace {

// The catalogue's texts are Shift-JIS and the README is UTF-8; a title may
// hold any byte, so the table cell must not let it break the table.
TEST(PatternTable, ConvertsTitlesAndKeepsOneRowPerPattern) {
    // The expected texts are u8 literals: the others are compiled to Shift-JIS.
    EXPECT_EQ(utf8FromShiftJis("\x83\x5c\x83\x74\x83\x67 (SOFT)"), u8"ソフト (SOFT)");
    EXPECT_EQ(utf8FromShiftJis("a\x80z"), "a?z");
    LabResult measured;
    measured.survived = 1800;
    measured.turns = 3600;
    measured.inspected = true;
    measured.figures.difficulty = 63;
    measured.figures.density = 50;
    LabResult unmeasured;
    unmeasured.survived = 12;
    unmeasured.turns = 3600;
    const std::string table = markdownTable({{"a|b", "\x8e\xa9\x8b\x40", &measured}, {"c\nd", "g", &unmeasured}});
    EXPECT_EQ(table,
              "| title | group | difficulty | density | survived (turns) |\n"
              "| --- | --- | ---: | ---: | ---: |\n"
              u8"| a b | 自機 | 63 | 50 | 1800 of 3600 |\n"
              "| c d | g | - | - | 12 of 3600 |\n");
}

}  // namespace
