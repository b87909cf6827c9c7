// The look-ahead voter: which moves it fears for bullets coming straight and
// for bullets that curl, how it follows a bullet from one turn to the next,
// and the room it wants around the ship.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "cpu/chairmancpu.h"
#include "cpu/foresightcpu.h"
#include "fake_view.h"

using namespace testing_support;

namespace {

enum Code { kStill, kUp, kUpRight, kRight, kDownRight, kDown, kDownLeft, kLeft, kUpLeft };

// One think of a voter on the view as it stands, the turn moved on first.
const std::array<int, 9>& thinkOnce(ForesightCpu& voter, FakeView& view) {
    ++view.turn;
    voter.update();
    return voter.getVotes();
}

// Where a bullet that turns its heading by `rate` every turn is `turns`
// turns on, flown the way the game flies it: turn, then move.
BulletState curled(BulletState b, double rate, int turns) {
    for (int i = 0; i < turns; ++i) {
        const double vx = b.vx * std::cos(rate) - b.vy * std::sin(rate);
        b.vy = b.vx * std::sin(rate) + b.vy * std::cos(rate);
        b.vx = vx;
        b.x += b.vx / 60;
        b.y += b.vy / 60;
    }
    return b;
}

// A bullet falling straight onto the ship from 40 pixels above: staying and
// moving up meet it, a sideways move leaves its path. Far from every wall
// the room costs nothing, so the votes are the bullet's alone.
TEST(Foresight, AvoidsTheMovesThatMeetABulletComingStraight) {
    FakeView view;
    view.position = {146, 250};
    view.bullets = {{146, 210, 0, 240}};
    ForesightCpu voter(view);
    const std::array<int, 9> v = thinkOnce(voter, view);
    EXPECT_LT(v[kStill], v[kLeft]);
    EXPECT_LT(v[kStill], v[kRight]);
    EXPECT_LT(v[kUp], v[kStill]);
    EXPECT_EQ(v[kLeft], v[kRight]);
    EXPECT_GT(v[kLeft], v[kStill] / 4);
    for (int code = 0; code < 9; ++code)
        EXPECT_LE(v[static_cast<std::size_t>(code)], 0) << code;
}

// The bullet one turn before `now`, when its heading was `rate` short of
// the present one: the game turns a bullet first and then moves it.
BulletState oneTurnBefore(const BulletState& now, double rate) {
    return {now.x - now.vx / 60, now.y - now.vy / 60, now.vx * std::cos(-rate) - now.vy * std::sin(-rate),
            now.vx * std::sin(-rate) + now.vy * std::cos(-rate)};
}

// A bullet that has turned by a small angle in the last turn is expected to
// go on turning. The ship waits where the bend brings it 26 turns on, 29
// pixels off the tangent: a voter that saw the bullet last turn fears
// staying; one that meets it for the first time, or after a sharp turn that
// was a new aim and not a curl, takes it for straight and fears nothing there.
TEST(Foresight, FollowsACurlingBulletRoundItsBend) {
    const double rate = 0.05;  // radians per turn: a circle of 40 pixels at 120 px/s
    const BulletState seen = curled({100, 200, 120, 0}, rate, 1);
    const BulletState ahead = curled(seen, rate, 26);
    struct Case {
        const char* what;
        bool sawLastTurn;
        double lastTurn;  // radians the heading turned in it
        bool fearsStaying;
    } cases[] = {
        {"followed from the last turn", true, rate, true},
        {"met for the first time", false, rate, false},
        {"aimed anew, half a radian in a turn", true, 0.5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeView view;
        view.position = {ahead.x, ahead.y};
        ForesightCpu voter(view);
        if (c.sawLastTurn) {
            view.bullets = {oneTurnBefore(seen, c.lastTurn)};
            thinkOnce(voter, view);
        }
        view.bullets = {seen};
        thinkOnce(voter, view);
        if (c.fearsStaying)
            EXPECT_GT(voter.getDangers()[kStill], 0.05);
        else
            EXPECT_EQ(voter.getDangers()[kStill], 0);
    }
}

// With nothing on the field the voter only wants room: out of the top left
// corner the way down and to the right is best, further into it the worst.
TEST(Foresight, LeadsTheShipOutOfACorner) {
    FakeView view;
    view.position = {5, 5};
    ForesightCpu voter(view);
    const std::array<int, 9> v = thinkOnce(voter, view);
    EXPECT_EQ(kDownRight, std::max_element(v.begin(), v.end()) - v.begin());
    EXPECT_LT(v[kUpLeft], v[kDownRight]);
    // Below the upper band, and half a second's move from every edge, there
    // is room every way.
    view.position = {146, 240};
    const std::array<int, 9> open = thinkOnce(voter, view);
    for (int code = 0; code < 9; ++code)
        EXPECT_EQ(0, open[static_cast<std::size_t>(code)]) << code;
}

// The committee the game ships names only voters the chairman knows.
TEST(Foresight, TheShippedListNamesOnlyKnownVoters) {
    FakeView view;
    std::ifstream list(TORVEX_SOURCE_DIR "/gamedata/tree/save/cpuconf");
    ASSERT_TRUE(list);
    std::ostringstream words;
    words << list.rdbuf();
    std::istringstream in(words.str());
    testing::internal::CaptureStderr();
    ChairmanCpu chairman(view, in, "save/cpuconf", CpuSetup{});
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    ASSERT_NE(nullptr, chairman.findVoter("foresight"));
    EXPECT_NE(nullptr, chairman.findVoter("veto"));
}

}  // namespace
