/*
 * Places ships, shots and enemies by hand in a real game, runs turns and checks movement, borders,
 * collisions and which objects the lists keep. The tests set a centre or position again after
 * construction where the exact spot matters, because an odd image has no whole-pixel middle.
 * Game::turn then does the moving, testing and dropping, and the outcome is read from the game's
 * lists and isGameOver. Objects that a turn may have dropped are looked up by address alone.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "world/enemy.h"
#include "harness.h"
#include "world/player.h"
#include "world/replay.h"
#include "world/shot.h"
#include "media/surface.h"

using testing_support::GameHarness;

namespace {

// With no patterns the boss adds no bullets, so the shots in play are those a test puts there and
// only they can end its game.
const std::pair<std::string, std::string> kRestingBoss{"bosses.d/main.act", "# no patterns\n"};

// Counts the calls and passes them on, which separates the two stages of a collision: the count
// shows that the box let the pair through, while the base class still decides whether the ship is
// hit.
struct RecordingShot : Shot {
    using Shot::Shot;
    void collide(Charactor& other) override {
        ++collisions;
        Shot::collide(other);
    }
    int collisions = 0;
};

// The true middle of the ship is 146.5 + 3.5 = 150, but center() adds the whole-pixel half 3 and
// gives 149.5.
TEST(MovingObjects, CentreOfAnOddImageLiesHalfAPixelUpLeft) {
    GameHarness h("centre", {}, {kRestingBoss});
    h.newGame();
    Player& ship = *h.game->getPlayer();  // the 7 x 7 ship image
    ASSERT_EQ(Vector2(7, 7), ship.imageSize());
    EXPECT_EQ(Vector2(146.5, 346.5), ship.position);
    EXPECT_EQ(Vector2(149.5, 349.5), ship.center());
}

// Full speed is 165 pixels a second, or 165 / 60 = 2.75 a turn, and slow is half that. In the
// recorded byte up is 1, down 2, right 4, left 8 and slow 0x10, so slow left is 0x18. Up with down
// cancels in movement, yet both bits are recorded as 0x03.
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
        // A new game for each case empties the recorder, so the single turn below must leave
        // exactly one byte.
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

// The box reaches 20 pixels on each axis, edge included, so (20, 20) is tested and (21, 0) is not.
// The exact test then needs a distance below 2: 1.9 hits and 2.0 misses.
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

// The walk tests the objects near the ship only once all have moved, and
// drops the dead after that: an enemy a script made vanish this turn still
// meets the ship first, whatever comes after it in the field.
TEST(MovingObjects, WhatVanishesThisTurnIsStillTestedAgainstTheShip) {
    GameHarness h("vanished", {}, {kRestingBoss});
    struct Case { Vector2 offset; bool vanished; bool hit; } cases[] = {
        {{1.9, 0}, true, true}, {{1.9, 0}, false, true}, {{0, 2.0}, true, false}, {{30, 0}, true, false},
    };
    for (const auto& c : cases) {
        h.newGame();
        Player& ship = *h.game->getPlayer();
        Enemy& enemy = h.game->addEnemy(std::make_unique<Enemy>(ship.center() + c.offset, Vector2(0, 0),
                                                                &h.game->ballImage(3), &h.game->drawingSurface(), false));
        enemy.setCenter(ship.center() + c.offset);
        // Objects after it in the walk, dropped in the same turn.
        for (int i = 0; i < 3; ++i)
            h.game->addShot(std::make_unique<Shot>(Vector2(-50, 200), Vector2(0, 0), &h.game->ballImage(4),
                                                   &h.game->drawingSurface()));
        if (c.vanished)
            enemy.vanishByScript();
        h.game->turn();
        EXPECT_EQ(c.hit, h.game->isGameOver()) << c.offset.x << "," << c.offset.y << " " << c.vanished;
        const auto& enemies = h.game->enemies();
        // The enemy may be gone by now, so its address is compared but not followed. One that did
        // not vanish stays in the list even when it hit the ship.
        EXPECT_EQ(!c.vanished, std::find(enemies.begin(), enemies.end(), &enemy) != enemies.end());
        EXPECT_TRUE(h.game->shots().empty());
        // The ship is the 1, and no shots are left, so the total shows that dropped objects are no
        // longer counted.
        EXPECT_EQ(1u + enemies.size(), h.game->objectCount());
    }
}

// An object made for another surface than the field is held by that
// surface's bounds and stays in the game's lists in the walk's order.
TEST(MovingObjects, ObjectsOnAnotherSurfaceKeepToItsBounds) {
    GameHarness h("elsewhere", {}, {kRestingBoss});
    h.newGame();
    // The small surface takes its colour masks from the field's surface, so both share one pixel
    // layout.
    const SDL_PixelFormat& f = *h.game->drawingSurface().sdl()->format;
    Surface small(Vector2(20, 20), 16, 0, f.Rmask, f.Gmask, f.Bmask, f.Amask);
    struct Case { Vector2 centre; bool stays; } cases[] = {
        {{10, 10}, true}, {{20, 10}, true}, {{21, 10}, false}, {{100, 100}, false},
    };
    std::vector<Shot*> made;
    for (const auto& c : cases) {
        Shot& shot = h.game->addShot(std::make_unique<Shot>(c.centre, Vector2(0, 0), &h.game->ballImage(4), &small));
        // For a 7 x 7 image center() adds 3, so a position of 7 puts the centre on 10.
        shot.setPosition(c.centre - Vector2(3, 3));
        made.push_back(&shot);
        // One on the field between each, which always stays.
        made.push_back(&h.game->addShot(std::make_unique<Shot>(Vector2(100, 100), Vector2(0, 0),
                                                               &h.game->ballImage(4), &h.game->drawingSurface())));
    }
    h.game->turn();
    std::vector<Shot*> expected;
    // Even places hold the cases, at index i / 2, and odd places the shots on the field. The cases
    // at 10 and 20 stay and those at 21 and 100 go, leaving places 0, 1, 2, 3, 5 and 7.
    for (std::size_t i = 0; i < made.size(); ++i)
        if (i % 2 == 1 || cases[i / 2].stays)
            expected.push_back(made[i]);
    EXPECT_EQ(expected, h.game->shots());
}

// The field is 300 by 400 and its edges count as inside: a centre at 300 stays and one at 301
// goes.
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

// The whole image stays inside, so the largest position is 300 - 7 = 293 across and 400 - 7 = 393
// down. A diagonal turn moves about 1.94 pixels on each axis, so the way back up takes some 203
// turns and 400 are ample.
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
    // From 100 pixels away, 14 turns of 7 bring the gap to 2, the 15th puts the boss home and the
    // 16th shows that it stays there.
    for (int i = 0; i < 16; ++i) {
        h.game->turn();
        gaps.push_back(boss->position.x - home.x);
    }
    // 7 pixels a turn while dist * 0.05 <= 7, then put exactly home within 3.
    std::vector<double> expected;
    // Gives 93, 86 and so on down to 2. The zero for the jump home is added after the loop, and
    // the resize fills in the turn at rest.
    for (double gap = 93; gap > 0; gap -= 7)
        expected.push_back(gap);
    expected.push_back(0);
    expected.resize(16, 0.0);
    EXPECT_EQ(expected, gaps);
}

}  // namespace
