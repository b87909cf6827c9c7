// The five voters of the committee, each against a made-up view.

#include <gtest/gtest.h>

#include "cpu/strategies.h"
#include "fake_view.h"
#include "input/input.h"

using namespace testing_support;

namespace {

constexpr double kStep = 165.0 / 60;  // one turn of the ship at normal speed

std::array<int, 9> votesOf(CpuInputBase& voter) {
    voter.update();
    return voter.getVotes();
}

TEST(PositionCpu, KeepsOffTheWallsAndOutOfTheUpperHalf) {
    FakeView view;
    view.field = {290, 380};
    struct Case { Vector2 at; std::array<int, 9> votes; } cases[] = {
        // At the left wall: left -10, right +1, diagonals averaged, still the mean.
        {{0, 200}, {-2, 0, 0, 1, 0, 0, -5, -10, -5}},
        // High up: up loses push(50) = 0 and then 140 / 10; down gains 1 + 1.
        {{150, 50}, {-3, -14, -7, 0, 1, 2, 1, 0, -7}},
        // In the open lower half nothing matters.
        {{150, 200}, {}},
        // The bottom band pushes up by one and the floor itself by ten more.
        {{150, 380}, {-2, 1, 0, 0, -5, -10, -5, 0, 0}},
    };
    for (const auto& c : cases) {
        PositionCpu voter(view);
        view.position = c.at;
        EXPECT_EQ(c.votes, votesOf(voter)) << c.at.x << "," << c.at.y;
        EXPECT_EQ(10, voter.weight());
    }
}

TEST(RoundtripCpu, SweepsOnlyUnderFiftyRememberedShots) {
    FakeView view;
    view.position = {100, 300};
    RoundtripCpu voter(view);
    const BulletState exact = aimedShot({100, 100}, view.position, 200);
    const BulletState rough{100, 100, 40, 200};  // about 11 degrees off
    for (int i = 0; i < 49; ++i)
        voter.onShotCreated(i % 2 == 0 ? rough : exact);
    EXPECT_EQ((std::array<int, 9>{}), votesOf(voter));
    EXPECT_EQ(0, voter.weight());
    voter.onShotCreated(exact);
    view.turn = 1;
    EXPECT_EQ((std::array<int, 9>{0, 0, 10, 20, 10, 0, 0, 0, 0}), votesOf(voter));
    EXPECT_EQ(10, voter.weight()) << "25 of 50 roughly aimed; exactly aimed shots do not count";
    // 120 turns later the first shots have expired.
    view.turn = 120;
    voter.update();
    EXPECT_EQ(50u, voter.remembered());
    view.turn = 121;
    voter.update();
    EXPECT_EQ(0u, voter.remembered());
    EXPECT_EQ(0, voter.weight());
}

TEST(RoundtripCpu, TurnsBackAtTheLimits) {
    FakeView view;
    view.field = {293, 393};  // limits 234 and 78 (from the height)
    RoundtripCpu voter(view);
    for (int i = 0; i < 60; ++i)
        voter.onShotCreated({0, 0, 1, 1});
    struct Step { double x; int rightVote; int leftVote; } steps[] = {
        {234, 20, 0}, {235, 0, 20}, {100, 0, 20}, {78, 0, 20}, {77, 20, 0}, {150, 20, 0},
    };
    for (const auto& s : steps) {
        ++view.turn;
        view.position = {s.x, 300};
        auto v = votesOf(voter);
        EXPECT_EQ(s.rightVote, v[3]) << s.x;
        EXPECT_EQ(s.leftVote, v[7]) << s.x;
    }
}

TEST(ReflectionCpu, VotesAgainstTheDangerousMove) {
    FakeView view;
    view.position = {100, 100};
    ReflectionCpu voter(view);
    EXPECT_EQ((std::array<int, 9>{}), votesOf(voter)) << "no bullets, no danger, no votes";
    // Falling at 20 px/s, 9.9 pixels above where moving up would take the
    // ship: within half a second of that spot only, and heading right at it.
    view.bullets = {{100, 100 - kStep - 9.9, 0, 20}};
    ++view.turn;
    EXPECT_EQ((std::array<int, 9>{5, -95, 5, 5, 5, 5, 5, 5, 5}), votesOf(voter));
    EXPECT_EQ(0, voter.getBestCode());
    // Moving away from that spot it is no danger at all.
    view.bullets = {{100, 100 - kStep - 9.9, 0, -20}};
    ++view.turn;
    EXPECT_EQ((std::array<int, 9>{}), votesOf(voter));
}

TEST(VetoCpu, ForbidsMovesIntoBullets) {
    FakeView view;
    view.position = {100, 100};
    VetoCpu voter(view);
    view.bullets = {{100 + kStep, 100, 0, 0}};  // resting where moving right would go
    EXPECT_EQ((std::array<int, 9>{0, 0, 0, -10000, 0, 0, 0, 0, 0}), votesOf(voter));
    // Where moving left goes now, but leaving fast: half the veto.
    view.bullets = {{100 - kStep, 100, 0, -600}};
    ++view.turn;
    EXPECT_EQ((std::array<int, 9>{0, 0, 0, 0, 0, 0, 0, -5000, 0}), votesOf(voter));
    // Arriving next turn where standing still leaves the ship.
    view.bullets = {{100, 90, 0, 600}};
    ++view.turn;
    EXPECT_EQ(-10000, votesOf(voter)[0]);
    view.bullets.clear();
    ++view.turn;
    EXPECT_EQ((std::array<int, 9>{}), votesOf(voter));
    // For one move the first bullet in the list decides, whichever veto the
    // later ones would give.
    const BulletState leaving{100 + kStep, 100, 600, 0}, staying{100 + kStep, 100, 0, 0};
    view.bullets = {leaving, staying};
    ++view.turn;
    EXPECT_EQ(-5000, votesOf(voter)[3]);
    view.bullets = {staying, leaving};
    ++view.turn;
    EXPECT_EQ(-10000, votesOf(voter)[3]);
}

class HeldInput : public MSDL::InputBase {
public:
    MSDL::Axis getAxis() override { return axis; }
    bool isPressed(int button) override { return button == 0 && slow; }
    MSDL::Axis axis = MSDL::NONE;
    bool slow = false;
};

TEST(HumanCpu, HasASayOnlyWhileButtonZeroIsHeld) {
    FakeView view;
    HeldInput person;
    HumanCpu voter(view, &person, 1000);
    person.axis = MSDL::DOWNLEFT;
    EXPECT_EQ(10, votesOf(voter)[6]);
    EXPECT_EQ(0, voter.weight());
    person.slow = true;
    ++view.turn;
    voter.update();
    EXPECT_EQ(1000, voter.weight());
    person.axis = MSDL::LEFT | MSDL::RIGHT;
    ++view.turn;
    EXPECT_EQ(10, votesOf(voter)[0]) << "an impossible combination counts as standing still";
    HumanCpu nobody(view, nullptr, 100);
    EXPECT_EQ((std::array<int, 9>{}), votesOf(nobody));
    EXPECT_EQ(0, nobody.weight());
}

}  // namespace
