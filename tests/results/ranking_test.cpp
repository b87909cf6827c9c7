#include "stores/ranking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support.h"

using testing_support::readFile;
using testing_support::ScratchFolder;
using testing_support::writeFile;

namespace {

std::vector<std::int32_t> scores(const std::array<RankingEntry, Rankings::kPlaces>& list) {
    std::vector<std::int32_t> out;
    for (const auto& e : list)
        out.push_back(e.score);
    return out;
}

std::string file(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines)
        text += l + "\n";
    return text;
}

std::size_t lineCount(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

// Ten normal places 100, 80, 60, 50, ... and ten special ones 900 ... 0.
std::string fullFile() {
    std::vector<std::string> lines;
    const int normal[] = {100, 80, 60, 50, 40, 30, 20, 10, 5, 1};
    for (int i = 0; i < 10; ++i)
        lines.push_back("N" + std::to_string(i) + "\t" + std::to_string(normal[i]));
    for (int i = 0; i < 10; ++i)
        lines.push_back("S" + std::to_string(i) + "\t" + std::to_string(900 - 100 * i));
    return file(lines);
}

TEST(Rankings, PlaceRules) {
    struct Case {
        const char* name;
        std::int32_t score;
        bool special;
        int index;
        std::vector<std::int32_t> normal;
        std::vector<std::int32_t> special_;
    } cases[] = {
        // Above the older equal score; the old tenth place drops out.
        {"tie_goes_above", 60, false, 2, {100, 80, 60, 60, 50, 40, 30, 20, 10, 5}, {900, 800, 700, 600, 500, 400, 300, 200, 100, 0}},
        {"below_all_ten", 0, false, -2, {100, 80, 60, 50, 40, 30, 20, 10, 5, 1}, {900, 800, 700, 600, 500, 400, 300, 200, 100, 0}},
        {"special_first", 1000, true, 10, {100, 80, 60, 50, 40, 30, 20, 10, 5, 1}, {1000, 900, 800, 700, 600, 500, 400, 300, 200, 100}},
        {"special_tenth", 0, true, 19, {100, 80, 60, 50, 40, 30, 20, 10, 5, 1}, {900, 800, 700, 600, 500, 400, 300, 200, 100, 0}},
        {"special_out", -1, true, -3, {100, 80, 60, 50, 40, 30, 20, 10, 5, 1}, {900, 800, 700, 600, 500, 400, 300, 200, 100, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder(std::string("ranking_") + c.name);
        writeFile("score.dat", fullFile());
        Rankings r;
        r.load("score.dat");
        EXPECT_TRUE(r.record(c.score, c.special, "NEW", "score.dat"));
        EXPECT_EQ(c.index, r.lastRankIndex);
        EXPECT_EQ(c.score, r.lastScore);
        EXPECT_EQ(c.normal, scores(r.normalRanking));
        EXPECT_EQ(c.special_, scores(r.specialRanking));
        if (c.index >= 0) {
            EXPECT_EQ("NEW", (c.index < 10 ? r.normalRanking[c.index] : r.specialRanking[c.index - 10]).name);
        }
        const std::string written = readFile("score.dat");
        EXPECT_EQ(20u, lineCount(written));
        EXPECT_EQ(r.text(), written);
        if (c.index < 0) {
            EXPECT_EQ(fullFile(), written);  // rewritten, unchanged in content
        }
    }
}

// Places the file does not give are empty and sort below every real score;
// a damaged line spoils only its own place, and what is written reads back.
TEST(Rankings, MissingShortAndDamagedFiles) {
    ScratchFolder folder("ranking_damaged");
    Rankings fresh;
    fresh.load("missing.dat");
    for (const auto& e : fresh.normalRanking)
        EXPECT_EQ("", e.name);
    EXPECT_TRUE(fresh.record(0, false, "ABC", "missing.dat"));
    EXPECT_EQ(0, fresh.lastRankIndex);  // a first game hit at once still places
    EXPECT_EQ(20u, lineCount(readFile("missing.dat")));

    writeFile("short.dat", file({"AAA\t50", "two words here", "\t7", "B C\t9", "Z\t12x"}));
    Rankings r;
    r.load("short.dat");
    EXPECT_EQ("AAA", r.normalRanking[0].name);
    EXPECT_EQ(50, r.normalRanking[0].score);
    EXPECT_EQ("", r.normalRanking[1].name);
    EXPECT_EQ(0, r.normalRanking[1].score);
    EXPECT_EQ("", r.normalRanking[2].name);
    EXPECT_EQ(7, r.normalRanking[2].score);
    EXPECT_EQ("", r.normalRanking[3].name);  // "B" then "C": no score
    EXPECT_EQ(0, r.normalRanking[4].score);
    EXPECT_EQ(0, r.specialRanking[9].score);

    // A name with a blank (from a hand-edited settings file) is written so
    // that its line still reads as one place.
    r.record(30, false, "A C", "short.dat");
    EXPECT_EQ(1, r.lastRankIndex);
    Rankings back;
    back.load("short.dat");
    EXPECT_EQ("AC", back.normalRanking[1].name);
    EXPECT_EQ(r.text(), back.text());
    EXPECT_EQ(20u, lineCount(readFile("short.dat")));

    // A file that cannot be written is not reported to the player; the
    // lists still change.
    EXPECT_FALSE(r.record(99, false, "X", "no/such/folder/score.dat"));
    EXPECT_EQ(0, r.lastRankIndex);
    EXPECT_EQ("X", r.normalRanking[0].name);
}

}  // namespace
