#include <gtest/gtest.h>

#include "world/enemy.h"
#include "harness.h"
#include "world/player.h"
#include "world/replay.h"
#include "world/shot.h"
#include "media/surface.h"

using testing_support::GameHarness;

namespace {

const std::pair<std::string, std::string> kRestingBoss{"bosses.d/main.act", "# no patterns\n"};

struct RecordingShot : Shot {
    using Shot::Shot;
    void collide(Charactor& other) override {
        ++collisions;
        Shot::collide(other);
    }
    int collisions = 0;
};

TEST(MovingObjects, CentreOfAnOddImageLiesHalfAPixelUpLeft) {
    GameHarness h("centre", {}, {kRestingBoss});
    h.newGame();
    Player& ship = *h.game->getPlayer();  // the 7 x 7 ship image
    ASSERT_EQ(Vector2(7, 7), ship.imageSize());
    EXPECT_EQ(Vector2(146.5, 346.5), ship.position);
    EXPECT_EQ(Vector2(149.5, 349.5), ship.center());
}

TEST(MovingObjects, ShipSpeedsAndRecordedBytes) {
    const double g = 165.0 * 0.7071067811865475 / 60;
    struct Case { MSDL::Axis axis; bool slow; Vector2 step; int byte; } cases[] = {
        {MSDL::UP, false, {0, -2.75}, 0x01},        {MSDL::RIGHT, false, {2.75, 0}, 0x04},
        {MSDL::DOWN, true, {0, 1.375}, 0x12},       {MSDL::LEFT, true, {-1.375, 0}, 0x18},
        {MSDL::UPRIGHT, false, {g, -g}, 0x05},      {MSDL::DOWNLEFT, false, {-g, g}, 0x0A},
        {MSDL::UP | MSDL::DOWN, false, {0, 0}, 0x03}, {MSDL::NONE, true, {0, 0}, 0x10},
    };
    GameHarness h("speeds", {}, {kRestingBoss});
    for (const auto& c : cases) {
        h.newGame();
        h.input->axis = c.axis;
        h.input->held = c.slow ? std::set<int>{0} : std::set<int>{};
        Vector2 before = h.game->getPlayer()->position;
        h.game->turn();
        Vector2 moved = h.game->getPlayer()->position - before;
        EXPECT_NEAR(c.step.x, moved.x, 1e-9) << c.axis;
        EXPECT_NEAR(c.step.y, moved.y, 1e-9) << c.axis;
        EXPECT_EQ(std::vector<std::uint8_t>{static_cast<std::uint8_t>(c.byte)},
                  h.game->getRecorder().recordedInputs());
    }
}

TEST(MovingObjects, CollisionBoxThenExactTest) {
    GameHarness h("collide", {}, {kRestingBoss});
    struct Case { Vector2 offset; bool tested; bool hit; } cases[] = {
        {{20, 20}, true, false}, {{-20, 20}, true, false}, {{21, 0}, false, false},
        {{0, -21}, false, false}, {{1.9, 0}, true, true},  {{0, 2.0}, true, false},
        {{0, -1.9}, true, true},
    };
    for (const auto& c : cases) {
        h.newGame();
        Player& ship = *h.game->getPlayer();
        auto& shot = static_cast<RecordingShot&>(h.game->addShot(std::make_unique<RecordingShot>(
            ship.center() + c.offset, Vector2(0, 0), &h.game->ballImage(4), &h.game->drawingSurface())));
        // The shot's centre must sit exactly at the offset, whatever the image's halves.
        shot.setCenter(ship.center() + c.offset);
        h.game->turn();
        EXPECT_EQ(c.tested ? 1 : 0, shot.collisions) << c.offset.x << "," << c.offset.y;
        EXPECT_EQ(c.hit, h.game->isGameOver()) << c.offset.x << "," << c.offset.y;
    }
}

TEST(MovingObjects, ShotsVanishJustBeyondTheBorder) {
    GameHarness h("border", {}, {kRestingBoss});
    h.newGame();
    struct Case { Vector2 centre; bool stays; } cases[] = {
        {{0, 200}, true}, {{300, 200}, true}, {{150, 0}, true}, {{150, 400}, true},
        {{-1, 200}, false}, {{301, 200}, false}, {{150, -1}, false}, {{150, 401}, false},
    };
    std::vector<Shot*> shots;
    for (const auto& c : cases) {
        Shot& shot = h.game->addShot(std::make_unique<Shot>(c.centre, Vector2(0, 0), &h.game->ballImage(4),
                                                            &h.game->drawingSurface()));
        shot.setPosition(c.centre - Vector2(3, 3));  // centre exactly on the mark for the 7 x 7 image
        shots.push_back(&shot);
    }
    h.game->turn();
    for (size_t i = 0; i < shots.size(); ++i) {
        bool present = false;
        for (Shot* s : h.game->shots())
            present = present || s == shots[i];
        EXPECT_EQ(cases[i].stays, present) << cases[i].centre.x << "," << cases[i].centre.y;
    }
}

TEST(MovingObjects, ShipIsHeldInsideTheField) {
    GameHarness h("clamp", {}, {kRestingBoss});
    h.newGame();
    h.input->axis = MSDL::DOWNRIGHT;
    h.turns(200);
    EXPECT_EQ(Vector2(293, 393), h.game->getPlayer()->position);
    h.input->axis = MSDL::UPLEFT;
    h.turns(400);
    EXPECT_EQ(Vector2(0, 0), h.game->getPlayer()->position);
}

TEST(MovingObjects, BossDriftsHomeBetweenPatterns) {
    GameHarness h("drift", {}, {kRestingBoss});
    h.newGame();
    auto* boss = static_cast<BossEnemy*>(h.game->enemies().at(0));
    Vector2 home = boss->homePosition;
    boss->setPosition(home + Vector2(100, 0));
    std::vector<double> gaps;
    for (int i = 0; i < 16; ++i) {
        h.game->turn();
        gaps.push_back(boss->position.x - home.x);
    }
    // 7 pixels a turn while dist * 0.05 <= 7, then put exactly home within 3.
    std::vector<double> expected;
    for (double gap = 93; gap > 0; gap -= 7)
        expected.push_back(gap);
    expected.push_back(0);
    expected.resize(16, 0.0);
    EXPECT_EQ(expected, gaps);
}

}  // namespace
