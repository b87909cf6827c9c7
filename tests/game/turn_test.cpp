#include <gtest/gtest.h>

#include <climits>

#include "world/enemy.h"
#include "harness.h"
#include "world/player.h"
#include "world/replay.h"
#include "world/shot.h"

using testing_support::GameHarness;

namespace {

const std::pair<std::string, std::string> kRestingBoss{"bosses.d/main.act", "# no patterns: the boss only rests\n"};

// Never finishes, so it goes on counting for as long as the game steps it. The counters are locals
// declared after the harness and are gone before it is destroyed, so a destructor here must not
// touch them.
struct CountingCommand : EnemyCommand {
    explicit CountingCommand(int* counter) : steps(counter) {}
    void runTurn() override { ++*steps; }
    bool isFinished() override { return false; }
    int* steps;  // not owned
};

TEST(TurnLoop, TurnNumbersFollowScheduledTime) {
    struct Case {
        const char* name;
        int fps;
        double speed;
        double timeStep;
        std::vector<int> firstTurns;
    } cases[] = {
        {"60fps", 60, 1.0, 1.0 / 60, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}},
        // interval 33: +2 on most frames, +3 on every sixteenth
        {"30fps", 30, 1.0, 1.0 / 30, {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 33, 35}},
        {"speed200", 60, 2.0, 2.0 / 60, {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34}},
    };
    for (const auto& c : cases) {
        GameHarness h(c.name, {}, {kRestingBoss}, [&](PlaySettings& conf) {
            conf.fps = c.fps;
            conf.speed = c.speed;
            conf.speedChanged = c.speed != 1.0;
        });
        h.newGame();
        EXPECT_DOUBLE_EQ(c.timeStep, h.game->getTimeStep()) << c.name;
        int steps = 0;
        auto enemy = std::make_unique<Enemy>(Vector2(150, 50), Vector2(0, 0), &h.game->ballImage(2),
                                             &h.game->drawingSurface(), false);
        enemy->setCommand(h.game->world(), std::make_unique<CountingCommand>(&steps));
        h.game->addEnemy(std::move(enemy));
        std::vector<int> seen;
        for (size_t i = 0; i < c.firstTurns.size(); ++i) {
            h.game->turn();
            seen.push_back(h.game->currentTurn());
        }
        EXPECT_EQ(c.firstTurns, seen) << c.name;
        // Scripts ran once per frame, since every frame here has a new turn number.
        EXPECT_EQ(static_cast<int>(c.firstTurns.size()), steps) << c.name;
    }
}

TEST(TurnLoop, LateFramesThinDrawingButNeverTheSchedule) {
    struct SlowClock : Clock {
        Uint32 ticks() override { return now += 40; }  // every frame costs 40 ms
        void delay(Uint32 ms) override { now += ms; }
        Uint32 now = 0;
    } clock;
    FrameTimer timer;
    timer.restart(clock.ticks());
    std::vector<bool> skips;
    for (int i = 0; i < 12; ++i) {
        timer.step(clock);
        skips.push_back(timer.skip);
    }
    EXPECT_EQ(12, timer.count);
    // Twelve frames move the deadline by 12 * 16 = 192 ms, however far the clock has run ahead.
    EXPECT_EQ(timer.start + 12 * 16, timer.next);
    // Drawn at least once per 100 ms of real time.
    EXPECT_EQ((std::vector<bool>{true, false, true, true, false, true, true, false, true, true, false, true}), skips);
    EXPECT_EQ(8, timer.skipped);
}

TEST(TurnLoop, ScriptsRunOncePerTurnNumberEvenWhenFramesAreFaster) {
    GameHarness h("fast", {}, {kRestingBoss}, [](PlaySettings& conf) { conf.fps = 120; });  // 8 ms frames
    h.newGame();
    int steps = 0;
    auto enemy = std::make_unique<Enemy>(Vector2(150, 50), Vector2(0, 0), &h.game->ballImage(2),
                                         &h.game->drawingSurface(), false);
    enemy->setCommand(h.game->world(), std::make_unique<CountingCommand>(&steps));
    h.game->addEnemy(std::move(enemy));
    h.turns(20);
    EXPECT_EQ(10, h.game->currentTurn());
    EXPECT_EQ(10, steps);
}

// Goes quiet for good at every step it takes.
struct SleepingCommand : CountingCommand {
    using CountingCommand::CountingCommand;
    void runTurn() override {
        ++*steps;
        quietUntil_ = LLONG_MAX;
    }
};

// What the game keeps of each enemy's quiet turns follows the enemy: when
// another enemy before it leaves the field, and when it is given a new
// command between turns.
TEST(TurnLoop, QuietEnemiesArePassedByUntilTheyAreGivenAnotherCommand) {
    GameHarness h("quiet", {}, {kRestingBoss});
    h.newGame();
    int sleeper = 0, leaver = 0, counter = 0;
    auto add = [&](const Vector2& at, const Vector2& velocity, std::unique_ptr<EnemyCommand> command) -> Enemy& {
        auto enemy = std::make_unique<Enemy>(at, velocity, &h.game->ballImage(2), &h.game->drawingSurface(), false);
        enemy->setCommand(h.game->world(), std::move(command));
        return h.game->addEnemy(std::move(enemy));
    };
    Enemy& sleeping = add({150, 50}, {0, 0}, std::make_unique<SleepingCommand>(&sleeper));
    add({150, 2}, {0, -600}, std::make_unique<SleepingCommand>(&leaver));  // gone at its first move
    add({150, 80}, {0, 0}, std::make_unique<CountingCommand>(&counter));
    for (int turn = 0; turn < 5; ++turn)
        h.game->turn();
    EXPECT_EQ(1, sleeper);
    EXPECT_EQ(1, leaver);
    EXPECT_EQ(5, counter);
    EXPECT_EQ(3u, h.game->enemies().size());  // the boss, the sleeper and the counter
    sleeping.setCommand(h.game->world(), std::make_unique<CountingCommand>(&sleeper));
    for (int turn = 0; turn < 3; ++turn)
        h.game->turn();
    EXPECT_EQ(4, sleeper);
    EXPECT_EQ(8, counter);
}

// A command given in one world tells that world alone: the quiet enemies
// of a world beside it stay passed by.
TEST(TurnLoop, ACommandGivenInAnotherWorldWakesNoEnemyHere) {
    GameHarness h("quiet_beside", {}, {kRestingBoss});
    h.newGame();
    WorldSetup setup;
    setup.field = &h.game->drawingSurface();
    for (int i = 0; i < 6; ++i)
        setup.images[static_cast<std::size_t>(i)] = &h.game->ballImage(i);
    setup.catalogue = h.game->getCatalogue();
    setup.input = h.game->getInput();
    setup.clock = &h.clock;
    World beside(h.game->world().settings(), std::move(setup));
    auto enemyOf = [&](World& world, std::unique_ptr<EnemyCommand> command) -> Enemy& {
        auto enemy = std::make_unique<Enemy>(Vector2(150, 50), Vector2(0, 0), &h.game->ballImage(2),
                                             &h.game->drawingSurface(), false);
        enemy->setCommand(world, std::move(command));
        return world.addEnemy(std::move(enemy));
    };
    int here = 0, there = 0;
    enemyOf(h.game->world(), std::make_unique<SleepingCommand>(&here));
    Enemy& other = enemyOf(beside, std::make_unique<SleepingCommand>(&there));
    for (int turn = 0; turn < 3; ++turn) {
        h.game->turn();
        beside.turn();
    }
    ASSERT_EQ(1, here);
    ASSERT_EQ(1, there);
    other.setCommand(beside, std::make_unique<CountingCommand>(&there));
    for (int turn = 0; turn < 3; ++turn) {
        h.game->turn();
        beside.turn();
    }
    EXPECT_EQ(1, here);
    EXPECT_EQ(4, there);
}

// A change of layout drops the view of the frame buffer that the last
// game's world drew on, while the world is kept until the next game: the
// world and every object in it draw on the new drawing surface from then on.
TEST(TurnLoop, AWorldKeptOverAChangeOfLayoutDrawsOnTheNewSurface) {
    GameHarness h("layout_kept", {}, {kRestingBoss});
    h.game->setLayout(true);
    ASSERT_TRUE(h.game->hasPlayfieldView());
    h.newGame();
    for (int i = 0; i < 10; ++i)
        h.game->addShot(std::make_unique<Shot>(Vector2(30 + 20 * i, 200), Vector2(0, 30), &h.game->ballImage(4),
                                               &h.game->drawingSurface()));
    h.turns(2);
    for (bool large : {false, true}) {
        h.game->setLayout(large);
        Surface* const now = &h.game->drawingSurface();
        World& world = h.game->world();
        EXPECT_EQ(now, &world.drawingSurface()) << large;
        for (const auto& object : world.objects())
            ASSERT_EQ(now, object->target) << large;
        // What the walk drew on the old view is not erased there.
        world.eraseDrawn();
        for (const auto& object : world.objects())
            object->draw();
    }
    h.turns(2);
}

TEST(TurnLoop, SpecialModeAddsABossWhenTheRankComesRound) {
    GameHarness h("special", {}, {kRestingBoss}, [](PlaySettings& conf) {
        conf.special = true;
        conf.level = 0;
    });
    h.newGame();
    size_t randomsBefore = 0;
    for (int turn = 1; turn <= 3029; ++turn) {
        h.game->turn();
        ASSERT_EQ(turn, h.game->currentTurn());
        if (turn == 3028) {
            EXPECT_EQ(1, h.game->getBossCount());
            EXPECT_NEAR(1.0, h.game->getRank(), 1e-9);
            randomsBefore = h.game->getRecorder().recordedRandoms().size();
        }
    }
    EXPECT_EQ(2, h.game->getBossCount());
    EXPECT_NEAR(0.01, h.game->getRank(), 1e-12);
    EXPECT_EQ(2u, h.game->getRecorder().recordedRandoms().size() - randomsBefore);
    EXPECT_EQ(2u, h.game->enemies().size());
}

TEST(TurnLoop, HitOnTheFirstTurnScoresZero) {
    GameHarness h("first_hit", {}, {kRestingBoss});
    h.newGame();
    Player& ship = *h.game->getPlayer();
    // Placed on the ship's centre without speed, so the first turn already hits. It has to follow
    // newGame, since starting a game clears the field.
    h.game->addShot(std::make_unique<Shot>(ship.center(), Vector2(0, 0), &h.game->ballImage(4), &h.game->drawingSurface()));
    EXPECT_FALSE(h.game->playGame());
    EXPECT_EQ(0, h.game->getScore());
    EXPECT_EQ(1u, h.game->getRecorder().recordedInputs().size());
}

TEST(TurnLoop, CancelButtonEndsTheGameAndTheAfterGameWaitQuitsOnIt) {
    GameHarness h("cancel", {}, {kRestingBoss});
    h.newGame();
    h.input->held = {2};
    h.input->afterGameButton = 2;
    EXPECT_TRUE(h.game->playGame());  // button 2 in the after-game wait ends the program
    // The turn that sees the button is still recorded, hence one input and not none.
    EXPECT_EQ(1u, h.game->getRecorder().recordedInputs().size());
}

}  // namespace
