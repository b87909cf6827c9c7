#include "enemy.h"

#include <SDL/SDL.h>

#include <cmath>
#include <iostream>

#include "actionsource.h"
#include "conf.h"
#include "game.h"

Enemy::Enemy(const Vector2& centre, const Vector2& velocity_, Surface* image_, Surface* target_, bool odd)
    : Charactor(centre, image_, target_), oddGeneration(odd) {
    velocity = velocity_;
    vanishAtBorder = true;
    kind = Kind::enemy;
}

void Enemy::collide(Charactor& other) { other.hitByEnemy(*this); }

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

BossEnemy::BossEnemy(const Vector2& centre, Surface* image_, Surface* target_, ActionSource* source)
    : Enemy(centre, Vector2(0, 0), image_, target_, false), actionSource(source), homePosition(position) {
    vanishAtBorder = false;
    actionSource->rewind();
    nextPatternTurn = Singleton<Game>::instance()->currentTurn() + 60;
}

void BossEnemy::patternEnded() {
    Game& game = *Singleton<Game>::instance();
    std::cout << game.currentTurn() << " " << game.getClock().ticks() << " end\n";
    nextPatternTurn = game.currentTurn() + 60;
    velocity = Vector2(0, 0);
}

// Between patterns the boss drifts home at a speed that shrinks with the
// distance but never below 7 pixels a turn, and snaps home within 3 pixels.
void BossEnemy::idle() {
    Game& game = *Singleton<Game>::instance();
    if (game.currentTurn() < nextPatternTurn) {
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
        nextPatternTurn = game.currentTurn() + 60;
        return;
    }
    // A drawn pattern of the catalogue becomes the current one whether or
    // not the game announces it, so its record counts it either way; a game
    // of one pattern keeps the one the menus chose.
    const std::optional<int> entry =
        actionSource->order == PatternOrder::Random ? actionSource->lastChosenEntry() : std::nullopt;
    if (entry)
        game.setCurrentPattern(*entry, Singleton<Conf>::instance()->announcePatterns);
    else
        game.patternBegan();
    std::cout << game.currentTurn() << " " << game.getClock().ticks() << " start\n";
}
