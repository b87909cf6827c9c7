#include "world/enemy.h"

#include <SDL/SDL.h>

#include <cmath>
#include <iostream>

#include "media/clock.h"
#include "world/actionsource.h"
#include "world/world.h"

Enemy::Enemy(const Vector2& centre, const Vector2& velocity_, Surface* image_, Surface* target_, bool odd)
    : Charactor(centre, image_, target_), oddGeneration(odd) {
    velocity = velocity_;
    vanishAtBorder = true;
    kind = Kind::enemy;
}

void Enemy::collide(Charactor& other) { other.hitByEnemy(*this); }

void Enemy::setCommand(World& world, std::unique_ptr<EnemyCommand> c) {
    command = std::move(c);
    learntFrom = nullptr;
    world.commandGiven();
}

void Enemy::scriptStep() {
    if (command == nullptr) {
        idle();
        return;
    }
    command->runTurn();
    if (learntFrom != command.get()) {
        learntFrom = command.get();
        commandHotData = command->hotData();
    }
    if (command->isFinished() || patternCutShort) {
        patternCutShort = false;
        command.reset();
        learntFrom = nullptr;  // a new command may come at the same address
        patternEnded();
    }
}

BossEnemy::BossEnemy(World& world_, const Vector2& centre, Surface* image_, Surface* target_, ActionSource* source)
    : Enemy(centre, Vector2(0, 0), image_, target_, false), world(world_), actionSource(source),
      homePosition(position) {
    vanishAtBorder = false;
    actionSource->rewind();
    nextPatternTurn = world.currentTurn() + 60;
}

void BossEnemy::patternEnded() {
    std::cout << world.currentTurn() << " " << world.getClock().ticks() << " end\n";
    nextPatternTurn = world.currentTurn() + 60;
    velocity = Vector2(0, 0);
}

// Between patterns the boss drifts home at a speed that shrinks with the
// distance but never below 7 pixels a turn, and snaps home within 3 pixels.
void BossEnemy::idle() {
    if (world.currentTurn() < nextPatternTurn) {
        Vector2 d = homePosition - position;
        double dist = d.length();
        if (dist > 3.0) {
            double squared = d.x * d.x + d.y * d.y;
            Vector2 u(d.x * std::fabs(d.x) / squared, d.y * std::fabs(d.y) / squared);
            position += u * std::max(dist * 0.05, 7.0);
        } else {
            position = homePosition;
        }
        return;
    }
    if (actionSource->order == PatternOrder::List) {
        command = actionSource->nextInList(*this);
    } else {
        command = actionSource->drawRandom(*this);
    }
    if (command == nullptr) {
        // Nothing to play: rest another while instead of asking every turn.
        nextPatternTurn = world.currentTurn() + 60;
        return;
    }
    // A drawn pattern of the catalogue becomes the current one whether or
    // not the game announces it, so its record counts it either way; a game
    // of one pattern keeps the one the menus chose.
    const std::optional<int> entry =
        actionSource->order == PatternOrder::Random ? actionSource->lastChosenEntry() : std::nullopt;
    if (entry)
        world.setCurrentPattern(*entry, world.settings().announcePatterns);
    else
        world.patternBegan();
    std::cout << world.currentTurn() << " " << world.getClock().ticks() << " start\n";
}
