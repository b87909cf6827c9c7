// The committee: thinking once per turn, weighing and adding votes, the tie
// rule, the word list, the notifications, the vote octagons, and the shared
// geometry every voter relies on.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "cpu/chairmancpu.h"
#include "cpu/cpuinfo.h"
#include "cpu/strategies.h"
#include "fake_view.h"
#include "support.h"
#include "util/error.h"

using namespace testing_support;

namespace {

// The words come from the stream; the path is there to be named in warnings. The stream ends with
// this function, so the constructor has to read the whole list.
std::unique_ptr<ChairmanCpu> committeeOf(CpuInfo& view, const std::string& words) {
    std::istringstream in(words);
    return std::make_unique<ChairmanCpu>(view, in, "save/cpuconf", CpuSetup{});
}

// Votes are indexed by direction code: 0 is standing still, 1 is up, and the rest go clockwise to
// 8, up-left. Moving the pointer does not move the voter, so the returned reference stays good for
// as long as the chairman owns it.
FixedVoter& addFixed(ChairmanCpu& chairman, std::array<int, 9> votes, int weight = 1) {
    auto voter = std::make_unique<FixedVoter>(chairman.votersView(), votes, weight);
    FixedVoter& v = *voter;
    EXPECT_TRUE(chairman.addVoter(std::move(voter)));
    return v;
}

// Angles run clockwise from straight up, with y growing downwards. Up-left is negative, not seven
// quarters of pi, and the zero vector counts as pointing left. The tolerance of 1e-9 is tighter
// than the gap between 1.5707963 and half of pi (about 2.7e-8), so the shortened constants are
// themselves part of what is checked.
TEST(CpuGeometry, AngleOfTheListedVectors) {
    struct Case { Vector2 v; double angle; } cases[] = {
        {{0, -1}, 0.0}, {{1, 0}, 1.5707963}, {{0, 1}, 3.1415926}, {{-1, 0}, 4.7123889}, {{-1, -1}, -0.7853981633974483},
        {{0, 0}, 4.7123889},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.angle, angleOf(c.v), 1e-9) << c.v.x << "," << c.v.y;
}

TEST(CpuGeometry, PredictionMovesOneTurnAndStaysInTheField) {
    FakeView view;
    // The field has to be set before the first prediction, since later changes are not seen.
    view.field = {290, 380};
    // One turn covers 165 / 60 = 2.75 units. A diagonal step has the same length, which leaves
    // about 1.94 on each axis.
    const double step = 165.0 / 60, diag = step * 0.7071067811865475;
    const Vector2 p(100, 200);
    struct Case { MSDL::Axis d; Vector2 expected; } cases[] = {
        {MSDL::NONE, p}, {MSDL::UP, {100, 200 - step}}, {MSDL::DOWN, {100, 200 + step}},
        {MSDL::RIGHT, {100 + step, 200}}, {MSDL::LEFT, {100 - step, 200}}, {MSDL::UPRIGHT, {100 + diag, 200 - diag}},
        {MSDL::DOWNLEFT, {100 - diag, 200 + diag}}, {MSDL::UPLEFT, {100 - diag, 200 - diag}},
        {MSDL::DOWNRIGHT, {100 + diag, 200 + diag}},
    };
    for (const auto& c : cases) {
        Vector2 q = predictPosition(view, p, c.d);
        EXPECT_DOUBLE_EQ(c.expected.x, q.x) << MSDL::axisName(c.d);
        EXPECT_DOUBLE_EQ(c.expected.y, q.y) << MSDL::axisName(c.d);
    }
    // Each coordinate is held in the field by itself: (1, 379) moved down-left would be about
    // (-0.94, 380.94) and becomes (0, 380).
    EXPECT_EQ(Vector2(0, 380), predictPosition(view, {1, 379}, MSDL::DOWNLEFT));
    EXPECT_EQ(Vector2(290, 0), predictPosition(view, {289, 1}, MSDL::UPRIGHT));
    // NaN fails every ordered comparison, so a plain range check would let it through; here it
    // must end up as 0.
    EXPECT_EQ(Vector2(0, 10), predictPosition(view, {std::nan(""), 10}, MSDL::NONE));
    try {
        // Opposite directions together are an error here, whereas a voter's vote() reads them as
        // standing still. The message is compared letter for letter.
        predictPosition(view, p, MSDL::UP | MSDL::DOWN);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("unknow axis", e.what());
    }
    // The field is learnt once: a view that later answers otherwise is not asked again.
    view.field = {10, 10};
    // Had the new field been read, this position would have been cut to (10, 10).
    EXPECT_EQ(Vector2(200, 200), predictPosition(view, {200, 200}, MSDL::NONE));
}

TEST(CpuGeometry, AimErrorComparesAbsoluteAngles) {
    FakeView view;
    view.position = {100, 300};
    EXPECT_NEAR(0, aimError(view, aimedShot({100, 100}, view.position, 200)), 1e-9);
    EXPECT_NEAR(0, aimError(view, aimedShot({10, 50}, view.position, 80)), 1e-9);
    // Straight down while the ship lies 45 degrees down-right.
    EXPECT_NEAR(0.7853981, aimError(view, {0, 200, 0, 100}), 1e-6);
    // Up-left and up-right have the same absolute angle: the error is 0.
    view.position = {0, 0};
    // The flight angle is about 0.785 and the ship's is about -0.785; dropping the sign makes them
    // equal.
    EXPECT_NEAR(0, aimError(view, {10, 10, 1, -1}), 1e-9);
}

TEST(Chairman, ThinksOncePerTurnHoweverOftenAsked) {
    FakeView view;
    auto chairman = committeeOf(view, "");
    FixedVoter& voter = addFixed(*chairman, {0, 0, 0, 7, 0, 0, 0, 0, 0});
    EXPECT_EQ(MSDL::RIGHT, chairman->getAxis());
    EXPECT_EQ(MSDL::RIGHT, chairman->getAxis());
    EXPECT_FALSE(chairman->isPressed(0));
    EXPECT_FALSE(chairman->isPressed(1));
    EXPECT_EQ(1, voter.thinks);
    // The votes change while the turn number does not, so a second round of thinking would show up
    // as LEFT.
    voter.fixed = {0, 0, 0, 0, 0, 0, 0, 9, 0};
    EXPECT_EQ(MSDL::RIGHT, chairman->getAxis()) << "the same turn keeps its decision";
    view.turn = 1;
    EXPECT_EQ(MSDL::LEFT, chairman->getAxis());
    EXPECT_EQ(2, voter.thinks);
}

// Array entries left out are zero, so {} is a voter without a preference. When several directions
// share the highest sum the lowest code wins, which is why nine equal votes of -1 still mean
// standing still.
TEST(Chairman, WeighsAddsAndBreaksTiesTowardsTheLowerCode) {
    FakeView view;
    struct Case { std::array<int, 9> a, b; int weightB; MSDL::Axis expected; } cases[] = {
        {{0, 5, 5, 0, 0, 0, 0, 0, 0}, {}, 1, MSDL::UP},           // 0, 5, 5: up, not up-right
        {{}, {}, 1, MSDL::NONE},                                  // nobody cares: stand still
        {{-1, -1, -1, -1, -1, -1, -1, -1, -1}, {}, 1, MSDL::NONE},
        {{0, 0, 0, 3, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 1, 0}, 4, MSDL::LEFT},  // weight 4 beats 3
        {{0, 0, 0, 5, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 1, 0}, 4, MSDL::RIGHT},
    };
    for (const auto& c : cases) {
        auto chairman = committeeOf(view, "");
        addFixed(*chairman, c.a);
        addFixed(*chairman, c.b, c.weightB);
        EXPECT_EQ(c.expected, chairman->getAxis()) << MSDL::axisName(c.expected);
        // Weighting is done per voter before the sum: a vote of 1 at weight 4 counts 4, which
        // beats the other voter's 3 but loses to 5.
        EXPECT_EQ(c.b[7] * c.weightB, chairman->weightedVotesOf(1)[7]);
    }
}

TEST(Chairman, TheVetoOutweighsEveryOtherVote) {
    FakeView view;
    view.position = {100, 100};
    const double step = 165.0 / 60;
    view.bullets = {{100, 100 - step, 0, 0}};  // right where moving up would go
    auto chairman = committeeOf(view, "veto");
    // The strongest a person can push: 10 x 1000, for up.
    addFixed(*chairman, {0, 10, 0, 0, 0, 0, 0, 0, 0}, 1000);
    // The other directions are left open, because this test is about the blocked one alone.
    EXPECT_NE(MSDL::UP, chairman->getAxis());
    // The veto gives -10000 at weight 100 and the fixed voter 10 at weight 1000, so up totals
    // -1000000 + 10000 = -990000.
    EXPECT_EQ(-10000 * 100 + 10 * 1000, chairman->getVotes()[1]);
}

TEST(Chairman, WordListBuildsVotersInOrder) {
    FakeView view;
    view.position = {0, 200};
    view.field = {290, 380};
    // Spaces, tabs and line breaks all separate words, in runs as well. The unknown word leaves no
    // gap in the order, and a repeated name builds a second voter.
    auto chairman = committeeOf(view, "position oblivion bogus\nposition\t veto  reflection roundtrip inspection human");
    std::vector<std::string> names;
    for (std::size_t i = 0; i < chairman->voterCount(); ++i)
        names.push_back(chairman->voter(i).getName());
    EXPECT_EQ((std::vector<std::string>{"position", "oblivion", "position", "veto", "reflection", "roundtrip",
                                        "inspection", "human"}),
              names);
    // Asking for the axis makes the committee think, so the votes read below belong to this
    // position at the left edge.
    chairman->getAxis();
    // Two position voters add: left is -10 each, at weight 10.
    EXPECT_EQ(-200, chairman->getVotes()[7]);
    // Voters 0 and 2 are the two position voters, each with its own entry.
    EXPECT_EQ(chairman->weightedVotesOf(0), chairman->weightedVotesOf(2));
}

TEST(Chairman, WordListFromWindowsAndJunk) {
    FakeView view;
    ScratchFolder folder("odd_cpuconf");
    // A word has to match a name completely, including case. The row with the NUL passes its
    // length of 17, since a plain C string would end at "veto" and yield that voter, while the
    // full bytes must yield just "position". The count would be 1 either way.
    struct Case { const char* what; std::string bytes; std::size_t voters; } cases[] = {
        {"CR LF lines", "veto\r\nreflection\r\n", 2},
        {"no line break at the end", "veto reflection", 2},
        {"case matters", "Veto VETO veto", 1},
        {"a name inside a longer word", "vetoes preposition veto,", 0},
        {"NUL and high bytes glued to a name", std::string("veto\0\xff\x83\x5c position", 17), 1},
        {"a megabyte-long word", std::string(1 << 20, 'v') + " human", 1},
        {"empty", "", 0},
    };
    for (const auto& c : cases) {
        writeFile("cpuconf", c.bytes);
        EXPECT_EQ(c.voters, ChairmanCpu(view, "cpuconf", CpuSetup{}).voterCount()) << c.what;
    }
}

// A list that is no plain file (a pipe would make the start wait for a
// writer, /dev/zero would be read forever) names no voter, and says why.
TEST(Chairman, AListThatIsNoPlainFileNamesNoVoter) {
    FakeView view;
    ScratchFolder folder("cpuconf_not_a_file");
    const std::vector<std::pair<std::string, std::function<void()>>> cases = {
        {"the file is not a regular file (a pipe or a device)", [] { ASSERT_EQ(0, mkfifo("cpuconf", 0600)); }},
        {"the file is not a regular file (a pipe or a device)", [] { ASSERT_EQ(0, symlink("/dev/zero", "cpuconf")); }},
        {"the file is a folder", [] { ASSERT_TRUE(std::filesystem::create_directory("cpuconf")); }},
    };
    for (const auto& [why, make] : cases) {
        SCOPED_TRACE(why);
        // A failed ASSERT inside make leaves the lambda alone, so the checks below still run for
        // that case.
        make();
        testing::internal::CaptureStderr();
        EXPECT_EQ(0u, ChairmanCpu(view, "cpuconf", CpuSetup{}).voterCount());
        EXPECT_EQ("warn: cpuconf: " + why + "; it is read as empty\n", testing::internal::GetCapturedStderr());
        // The next case creates its entry under the same name. For the symlink this removes the
        // link and leaves its target alone.
        std::filesystem::remove_all("cpuconf");
    }
}

// A misspelt voter would leave the ship without it and nobody the wiser: each
// word that names no voter gets one line naming it and the file.
TEST(Chairman, AWordThatNamesNoVoterIsNamedInAWarning) {
    FakeView view;
    // Warnings follow the order of the words. A control byte is written as an escape while the
    // byte 0xff passes through unchanged, and a word of 50 letters is cut to 40 and marked with
    // dots.
    struct Case { std::string words; std::string err; std::size_t voters; } cases[] = {
        {"vetto reflection", "warn: save/cpuconf: \"vetto\" names no voter; it is ignored.\n", 1},
        {"veto Veto x", "warn: save/cpuconf: \"Veto\" names no voter; it is ignored.\n"
                        "warn: save/cpuconf: \"x\" names no voter; it is ignored.\n", 1},
        {std::string("a\001b\xff", 4), "warn: save/cpuconf: \"a\\x01b\xff\" names no voter; it is ignored.\n", 0},
        {std::string(50, 'v'), "warn: save/cpuconf: \"" + std::string(40, 'v') + "...\" names no voter; it is ignored.\n", 0},
        {"veto position human", "", 3},
    };
    for (const auto& c : cases) {
        // The list is read and reported on during construction, so capturing has to begin before
        // the committee is built.
        testing::internal::CaptureStderr();
        auto chairman = committeeOf(view, c.words);
        EXPECT_EQ(c.err, testing::internal::GetCapturedStderr()) << c.words;
        EXPECT_EQ(c.voters, chairman->voterCount()) << c.words;
    }
}

TEST(Chairman, MissingListGivesAShipThatStandsStill) {
    FakeView view;
    ScratchFolder folder("missing_cpuconf");
    ChairmanCpu chairman(view, "save/cpuconf", CpuSetup{});
    EXPECT_EQ(0u, chairman.voterCount());
    // With no voters the sums are all zero, and the tie rule settles on code 0.
    EXPECT_EQ(MSDL::NONE, chairman.getAxis());
    writeFile("cpuconf", "veto\nreflection\n");
    EXPECT_EQ(2u, ChairmanCpu(view, "cpuconf", CpuSetup{}).voterCount());
}

TEST(Chairman, TheEleventhVoterAndLaterAreIgnoredWithOneWarning) {
    FakeView view;
    testing::internal::CaptureStderr();
    // Thirteen words fill the ten places with "veto"; the eleventh "veto" and the two names after
    // it share a single warning.
    auto chairman = committeeOf(view, "veto veto veto veto veto veto veto veto veto veto veto position human");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(10u, chairman->voterCount());
    EXPECT_EQ("veto", chairman->voter(9).getName());
    EXPECT_EQ("warn: save/cpuconf names more than 10 voters; the rest are ignored.\n", err);
    // The limit also holds for voters added by hand, and a full committee is reported by returning
    // false.
    EXPECT_FALSE(chairman->addVoter(std::make_unique<VetoCpu>(view)));
}

TEST(Chairman, PassesEveryNotificationToEveryVoterInOrder) {
    FakeView view;
    auto chairman = committeeOf(view, "");
    std::vector<std::string> log;
    // Both voters write to one log, so the order of the entries shows that an event reaches all
    // voters before the next event is passed on.
    for (const char* tag : {"a-", "b-"}) {
        FixedVoter& v = addFixed(*chairman, {});
        v.log = &log;
        v.tag = tag;
    }
    chairman->onShotCreated({});
    chairman->onEnemyCreated({});
    chairman->onGameEnd();
    EXPECT_EQ((std::vector<std::string>{"a-shot", "b-shot", "a-enemy", "b-enemy", "a-end", "b-end"}), log);
}

// Records what the chairman draws.
class RecordingDisplay : public VoteDisplay {
public:
    struct Line { int x1, y1, x2, y2; VoteColour c; };
    // A panel of 148 by 200 puts the centre at (74, 100), from which the expected coordinates
    // below are worked out.
    int width() const override { return 148; }
    int height() const override { return 200; }
    // Clearing here means that lines holds just the latest frame, while frames keeps counting.
    void begin() override { lines.clear(); ++frames; }
    void line(int x1, int y1, int x2, int y2, const VoteColour& c) override { lines.push_back({x1, y1, x2, y2, c}); }
    void end() override {}
    std::vector<Line> lines;
    int frames = 0;
};

TEST(Chairman, DrawsOneOctagonPerVoterInItsColour) {
    FakeView view;
    auto display = std::make_unique<RecordingDisplay>();
    // The reference is taken before the display is moved into the setup, and stays usable because
    // the chairman that ends up owning it lives to the end of the test.
    RecordingDisplay& shown = *display;
    CpuSetup setup;
    setup.display = std::move(display);
    std::istringstream none("");
    ChairmanCpu chairman(view, none, "cpuconf", std::move(setup));
    // Weighted votes 0 give radius 20; -400 gives 0; 2000 would reach past the
    // panel and is held at cx - 1 = 73. Still is never drawn.
    addFixed(chairman, {999, 0, 2000, 0, -400, 0, 0, 0, 0});
    // Nine more voters make ten, one beyond the nine colours.
    for (int i = 1; i < 10; ++i)
        addFixed(chairman, {});
    chairman.getAxis();
    ASSERT_EQ(1, shown.frames);
    ASSERT_EQ(9u * 8, shown.lines.size()) << "the tenth voter has no colour and is not drawn";
    const auto& l = shown.lines;
    // P8 to P1 first: up-left at radius 20, then up at radius 20.
    EXPECT_EQ(74 + static_cast<int>(20 * -0.7071067811865475), l[0].x1);
    EXPECT_EQ(100 + static_cast<int>(-0.7071067811865475 * 20), l[0].y1);
    EXPECT_EQ(74, l[0].x2);
    EXPECT_EQ(80, l[0].y2);
    EXPECT_EQ(74 + static_cast<int>(73 * 0.7071067811865475), l[1].x2);  // P2 held at 73
    EXPECT_EQ(74 + 20, l[2].x2);                                          // P3
    EXPECT_EQ(74, l[3].x2);                                               // P4 at radius 0
    EXPECT_EQ(100, l[3].y2);
    EXPECT_EQ(255, l[0].c.r);
    EXPECT_EQ(0, l[0].c.g);
    EXPECT_EQ(127, l[8].c.g) << "the second voter is orange";
    // Eight lines per voter make index 64 the first line of the ninth voter.
    EXPECT_EQ(255, l[8 * 8].c.b) << "the ninth is sky blue";
    EXPECT_EQ(127, l[8 * 8].c.g);
}

TEST(CpuInputBase, VoteAndButtonsByDirection) {
    FakeView view;
    FixedVoter voter(view, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    voter.update();
    const MSDL::Axis byCode[] = {MSDL::NONE, MSDL::UP, MSDL::UPRIGHT, MSDL::RIGHT, MSDL::DOWNRIGHT,
                                 MSDL::DOWN, MSDL::DOWNLEFT, MSDL::LEFT, MSDL::UPLEFT};
    // The position of a direction in the table is its code, and the fixed vote at that code is one
    // higher, so a mix-up of two directions changes the answer.
    for (int code = 0; code < 9; ++code)
        EXPECT_EQ(code + 1, voter.vote(byCode[code]));
    EXPECT_EQ(1, voter.vote(MSDL::UP | MSDL::DOWN)) << "an impossible combination reads as standing still";
    EXPECT_TRUE(voter.getButtons().empty());
    EXPECT_EQ(100, VetoCpu(view).weight()) << "the default weight";
}

}  // namespace

namespace {

// Scripts can fire bullets with NaN, infinite or absurd velocities, and a
// bullet can sit exactly where the ship would move. The whole committee must
// go on voting with ordinary integers and never take a wrong turn number.
TEST(Chairman, HostileBulletsLeaveTheCommitteeSane) {
    FakeView view;
    view.position = {100, 300};
    const double nan = std::nan(""), inf = HUGE_VAL;
    const double step = 165.0 / 60;
    // The finite extremes matter too: squaring 1e300 overflows to infinity, and squaring 1e-300
    // gives zero, so a speed that is not zero can still have a computed length of zero. Two
    // bullets sit exactly on the spots reached by moving right and up.
    view.bullets = {{nan, nan, nan, nan},       {100, 200, inf, -inf}, {100, 200, 1e300, 1e300},
                    {100 + step, 300, 0, 0},    {100, 300 - step, 0, 50}, {100, 290, 0, 1e-300}};
    std::uint32_t now = 0;
    CpuSetup setup;
    // The clock reads a local variable by reference, which makes time advance by 16 ticks a turn
    // however fast the test runs. The variable is declared before the chairman and so outlives it.
    setup.ticks = [&now] { return now; };
    std::istringstream words("veto reflection position roundtrip oblivion inspection");
    ChairmanCpu chairman(view, words, "cpuconf", std::move(setup));
    for (int turn = 0; turn < 200; ++turn) {
        view.turn = turn;
        for (const BulletState& b : view.bullets)
            chairman.onShotCreated(b);
        const MSDL::Axis d = chairman.getAxis();
        // Converting to a code and back gives the same value for a real direction, so a corrupt
        // combination would be caught here.
        EXPECT_EQ(d, MSDL::createFromSmallCode(MSDL::toSmallCode(d)));
        // The bound is six voters at weight 100 with votes of up to 10000, which is 6000000.
        // Widening to long long first keeps abs defined even for the smallest int.
        for (int v : chairman.getVotes())
            EXPECT_LE(std::abs(static_cast<long long>(v)), 100LL * 10000 * 6) << "turn " << turn;
        now += 16;
    }
    testing::internal::CaptureStdout();
    chairman.onGameEnd();
    const std::string report = testing::internal::GetCapturedStdout();
    // Position 0 means that the report opens with this label, not merely that it contains it.
    EXPECT_EQ(0u, report.find("difficulty:\t")) << report;
}

}  // namespace
