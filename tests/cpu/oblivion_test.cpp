// The escape planner: collecting aimed shots, choosing a direction across
// their stream, the window it votes in, walls and the no-turning-back rule.

#include <gtest/gtest.h>

#include "cpu/oblivioncpu.h"
#include "fake_view.h"
#include "util/error.h"

using namespace testing_support;
using namespace MSDL;

namespace {

void thinkAt(OblivionCpu& planner, FakeView& view, int turn) {
    view.turn = turn;
    planner.update();
}

// Fired from straight above the ship at 200 px/s.
BulletState fromAbove(const FakeView& view) { return {view.position.x, view.position.y - 200, 0, 200}; }
// Fired from 100 pixels to the ship's left at 200 px/s.
BulletState fromLeft(const FakeView& view) { return {view.position.x - 100, view.position.y, 200, 0}; }

TEST(Rotations, ByFortyFiveDegreesAndOpposites) {
    struct Case { Axis d, right, left, opposite; } cases[] = {
        {NONE, NONE, NONE, NONE},           {UP, UPRIGHT, UPLEFT, DOWN},
        {UPRIGHT, RIGHT, UP, DOWNLEFT},     {RIGHT, DOWNRIGHT, UPRIGHT, LEFT},
        {DOWNRIGHT, DOWN, RIGHT, UPLEFT},   {DOWN, DOWNLEFT, DOWNRIGHT, UP},
        {DOWNLEFT, LEFT, DOWN, UPRIGHT},    {LEFT, UPLEFT, DOWNLEFT, RIGHT},
        {UPLEFT, UP, LEFT, DOWNRIGHT},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.right, getRotatedRight(c.d)) << axisName(c.d);
        EXPECT_EQ(c.left, getRotatedLeft(c.d)) << axisName(c.d);
        EXPECT_EQ(c.opposite, getOpposite(c.d)) << axisName(c.d);
    }
    for (Axis broken : {UP | DOWN, 16, -1}) {
        EXPECT_THROW(
            try { getRotatedRight(broken); } catch (const Error& e) {
                EXPECT_STREQ("getRotatedRight: broken axis.", e.what());
                throw;
            },
            Error);
        EXPECT_THROW(
            try { getRotatedLeft(broken); } catch (const Error& e) {
                EXPECT_STREQ("getRotatedLeft: broken axis.", e.what());
                throw;
            },
            Error);
    }
}

TEST(OblivionCpu, WeightIsTheAimedShareOfTheLastHundredShots) {
    FakeView view;
    OblivionCpu planner(view);
    EXPECT_EQ(0, planner.weight());
    const BulletState crossing{0, 0, 200, 0};  // passes far from the ship
    for (int i = 0; i < 100; ++i)
        planner.onShotCreated(i < 30 ? fromAbove(view) : crossing);
    EXPECT_EQ(15, planner.weight()) << "30 aimed of 100";
    for (int i = 0; i < 70; ++i)
        planner.onShotCreated(crossing);
    EXPECT_EQ(0, planner.weight()) << "the aimed ones have left the history";
    planner.onShotCreated(fromAbove(view));
    EXPECT_EQ(0, planner.weight()) << "50 x 1 / 100 truncates";
    planner.onShotCreated(fromAbove(view));
    EXPECT_EQ(1, planner.weight());
}

// One shot falling from 200 pixels above: it arrives after 1 s, and 20
// pixels of sideways room take 20 / 165 s = 7 turns. The escape starts when
// two thirds of the 0.88 s of slack have passed: 35 turns after the shot.
TEST(OblivionCpu, PlansElevenTurnsAfterALoneShotAndVotesInItsWindow) {
    FakeView view;
    view.position = {100, 300};
    OblivionCpu planner(view);
    thinkAt(planner, view, 5);
    planner.onShotCreated(fromAbove(view));
    for (int turn = 6; turn <= 15; ++turn) {
        thinkAt(planner, view, turn);
        EXPECT_EQ(NONE, planner.getEscapeDirection()) << turn;
    }
    thinkAt(planner, view, 16);
    EXPECT_EQ(RIGHT, planner.getEscapeDirection());
    EXPECT_EQ(40, planner.getStartTurn());
    EXPECT_EQ(47, planner.getEndTurn());
    thinkAt(planner, view, 39);
    EXPECT_EQ((std::array<int, 9>{}), planner.getVotes());
    EXPECT_EQ(NONE, planner.getAxis());
    for (int turn = 40; turn <= 47; ++turn) {
        thinkAt(planner, view, turn);
        EXPECT_EQ(RIGHT, planner.getAxis()) << turn;
        EXPECT_EQ((std::array<int, 9>{10, 10, 20, 30, 20, 10, 0, 0, 0}), planner.getVotes());
    }
    thinkAt(planner, view, 48);
    EXPECT_FALSE(planner.isEscaping());
    EXPECT_EQ(NONE, planner.getEscapeDirection());
    EXPECT_EQ((std::array<int, 9>{}), planner.getVotes());
}

TEST(OblivionCpu, FiftyAimedShotsPlanAtOnce) {
    FakeView view;
    OblivionCpu planner(view);
    thinkAt(planner, view, 1);
    for (int i = 0; i < 49; ++i)
        planner.onShotCreated(fromLeft(view));
    EXPECT_EQ(NONE, planner.getEscapeDirection());
    planner.onShotCreated(fromLeft(view));
    EXPECT_EQ(UP, planner.getEscapeDirection()) << "from the side, low in the field: up";
}

TEST(OblivionCpu, ChoosesAcrossTheStreamTowardsTheRoom) {
    struct Case { Vector2 ship; bool fromTheLeft; Axis expected; } cases[] = {
        {{100, 300}, false, RIGHT},  // from above, left half
        {{200, 300}, false, LEFT},   // from above, right half
        {{146.5, 300}, false, RIGHT},
        {{150, 300}, true, UP},      // from the side, lower half
        {{150, 150}, true, DOWN},    // from the side, upper half
        {{100, 10}, false, RIGHT},   // from above, at the top: no correction needed
    };
    for (const auto& c : cases) {
        FakeView view;
        view.position = c.ship;
        OblivionCpu planner(view);
        thinkAt(planner, view, 0);
        planner.onShotCreated(c.fromTheLeft ? fromLeft(view) : fromAbove(view));
        thinkAt(planner, view, 11);
        EXPECT_EQ(c.expected, planner.getEscapeDirection()) << c.ship.x << "," << c.ship.y;
    }
}

// Escaping up from shots on the left, then 10 pixels below the top: the
// earlier escape forbids down, so the plan is up, which the wall turns into
// right (the ship is in the left half).
TEST(OblivionCpu, WallCorrectionTurnsAnEscapeIntoTheTopAside) {
    FakeView view;
    view.position = {100, 300};
    OblivionCpu planner(view);
    thinkAt(planner, view, 0);
    planner.onShotCreated(fromLeft(view));
    thinkAt(planner, view, 11);
    ASSERT_EQ(UP, planner.getEscapeDirection());
    thinkAt(planner, view, 15);
    ASSERT_TRUE(planner.isEscaping());
    view.position = {100, 10};
    thinkAt(planner, view, 16);
    EXPECT_FALSE(planner.isEscaping()) << "the wall ends the escape";
    thinkAt(planner, view, 17);
    planner.onShotCreated(fromLeft(view));
    thinkAt(planner, view, 28);
    EXPECT_EQ(RIGHT, planner.getEscapeDirection());
}

// Escaping right from shots from above; while those shots are still in the
// air the ship has reached the right half. A new plan keeps right (left would
// turn back) where an unconstrained one would choose left.
TEST(OblivionCpu, ANewPlanDoesNotReverseAnEscapeStillInForce) {
    FakeView view;
    view.position = {100, 300};
    OblivionCpu planner(view);
    thinkAt(planner, view, 0);
    planner.onShotCreated(fromAbove(view));
    thinkAt(planner, view, 11);
    ASSERT_EQ(RIGHT, planner.getEscapeDirection());
    thinkAt(planner, view, 35);
    view.position = {250, 300};
    thinkAt(planner, view, 43);
    ASSERT_FALSE(planner.isEscaping());
    planner.onShotCreated(fromAbove(view));
    thinkAt(planner, view, 54);
    EXPECT_EQ(RIGHT, planner.getEscapeDirection());
}

TEST(OblivionCpu, ShotsThatCannotBeClearedAreNotScheduled) {
    FakeView view;
    view.position = {100, 300};
    OblivionCpu planner(view);
    thinkAt(planner, view, 0);
    // 10 pixels above, falling fast: 60 ms to go, 121 ms of moving needed.
    planner.onShotCreated({100, 290, 0, 166});
    thinkAt(planner, view, 11);
    EXPECT_EQ(RIGHT, planner.getEscapeDirection());
    EXPECT_EQ(-1, planner.getStartTurn());
    EXPECT_FALSE(planner.isEscaping());
}

}  // namespace
