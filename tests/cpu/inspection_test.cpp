// The inspector's counts and the five figures of its report.

#include <gtest/gtest.h>

#include <sstream>

#include "cpu/inspectioncpu.h"
#include "fake_view.h"

using namespace testing_support;

namespace {

// Feeds an inspector made-up bullets under a clock the test moves by hand, then compares the
// printed report with figures worked out beforehand. The game here starts at 5000 ms, and its
// constructor adds 20000 once the inspector exists, so reports cover twenty seconds. The clock
// function captures this object, so a copy would still read the original's time.
struct Game20s {
    FakeView view;
    std::uint32_t now = 5000;
    InspectionCpu inspector{view, [this] { return now; }};
    Game20s() { now += 20000; }
    void fire(int count, const BulletState& shot) {
        for (int i = 0; i < count; ++i)
            inspector.onShotCreated(shot);
    }
};

std::string lines(const InspectionReport& r) {
    std::ostringstream out;
    writeInspectionReport(out, r);
    return out.str();
}

TEST(InspectionCpu, ThousandExactlyAimedShotsInTwentySeconds) {
    Game20s g;
    g.fire(1000, aimedShot({100, 100}, g.view.position, 200));
    // Density is 1000 x 1000 / 20000 = 50, speed 200 / 2 - 50 = 50, aim (1000 / 5 + 1000) x 100 /
    // 1000 = 120. The product 50 x 220 x 150 x 100 has fourth root 113.3, less 50 gives 63.
    EXPECT_EQ("difficulty:\t63\ndensity:\t50\nspeed:\t50\naim:\t120\ntricky:\t0\n", lines(g.inspector.report()));
    EXPECT_EQ(0, g.inspector.weight());
    testing::internal::CaptureStdout();
    g.inspector.onGameEnd();
    EXPECT_EQ("difficulty:\t63\ndensity:\t50\nspeed:\t50\naim:\t120\ntricky:\t0\n",
              testing::internal::GetCapturedStdout());
}

TEST(InspectionCpu, FiguresAtTheEdges) {
    struct Case {
        const char* what;
        int exact, rough, wide, scripted;
        std::uint32_t ms;
        InspectionReport expected;  // difficulty, speed, density, aim, tricky
    } cases[] = {
        // p = 10 x 100 x 100 x 200 = 20000000: fourth root 66.87.
        {"only scripted bullets", 0, 0, 0, 200, 20000, {16, 0, 10, 0, 100}},
        // 10 shots within 30 degrees count as 2 exactly aimed ones: aim 20.
        {"roughly aimed", 0, 10, 0, 0, 20000, {-50, 50, 0, 20, 0}},
        {"nothing made", 0, 0, 0, 0, 20000, {-50, 0, 0, 0, 0}},
        {"ended within the millisecond", 100, 0, 0, 0, 0, {-50, 50, 0, 120, 0}},
        {"a wide miss counts only as a shot", 50, 0, 50, 0, 20000, {8, 50, 5, 60, 0}},
        // p = 700 x 220 x 150 x 100 wraps past 2^31: difficulty 0.
        {"a product that wraps", 14000, 0, 0, 0, 20000, {0, 50, 700, 120, 0}},
    };
    for (const auto& c : cases) {
        FakeView view;
        std::uint32_t now = 1000;
        InspectionCpu inspector(view, [&now] { return now; });
        const Vector2 from(100, 100);
        for (int i = 0; i < c.exact; ++i)
            inspector.onShotCreated(aimedShot(from, view.position, 200));
        // The velocity's length is about 200.04, so speed still comes out at 50 and only the aim
        // figure differs.
        for (int i = 0; i < c.rough; ++i)
            inspector.onShotCreated({from.x, from.y, 40, 196});  // about 11.5 degrees off
        for (int i = 0; i < c.wide; ++i)
            inspector.onShotCreated({from.x, from.y, 200, 0});   // 90 degrees off
        for (int i = 0; i < c.scripted; ++i)
            inspector.onEnemyCreated({});
        // The clock moves only after the bullets are counted; a case with 0 ms has no elapsed
        // time, and its density is expected to be 0.
        now += c.ms;
        EXPECT_EQ(lines(c.expected), lines(inspector.report())) << c.what;
    }
}

}  // namespace
