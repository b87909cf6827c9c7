#pragma once
// Scripted objects: an Enemy runs one command (a BulletML runner or a Lua
// script) and owns it; a BossEnemy plays one pattern after the other from
// the game's action source, resting 60 turns in between. Scripted bullets
// are Enemies made and dropped by the thousand, so Enemies are pooled (a
// BossEnemy, of another size, is not).

#include <climits>
#include <memory>

#include "util/pool.h"
#include "world/charactor.h"
#include "world/enemycommand.h"

class ActionSource;
class World;

class Enemy : public Charactor, public Pooled<Enemy> {
public:
    Enemy(const Vector2& centre, const Vector2& velocity, Surface* image, Surface* target, bool oddGeneration);
    void collide(Charactor& other) override;

    // One script step: run the command, or idle while there is none.
    void scriptStep();
    virtual void patternEnded() {}
    virtual void idle() {}

    // A script's vanish: the enemy is removed at the end of the turn.
    virtual void vanishByScript() { alive = false; }

    // world: the one the enemy plays in, which learns that what it knew of
    // the enemy's quiet turns may be out of date.
    void setCommand(World& world, std::unique_ptr<EnemyCommand> c);
    bool hasCommand() const { return command != nullptr; }
    // Before which turn the command's step would change nothing
    // (EnemyCommand::quietUntilTurn), as it said at its last step; the smallest
    // number when it has none. A crowded field asks this of every enemy
    // every turn: the game keeps the answers beside its list of enemies.
    long long quietUntilTurn() const { return command != nullptr ? command->quietUntilTurn() : LLONG_MIN; }
    std::unique_ptr<EnemyCommand> command;
    // Where the command's next step reads first, as learnt at its last step
    // (only a hint for the cache: it may be out of date, never dereferenced).
    const void* commandHotData = nullptr;
    const EnemyCommand* learntFrom = nullptr;  // the command the hint was learnt from
    bool oddGeneration;

protected:
    bool patternCutShort = false;  // the command ends after its current step

private:
    bool holdCentre(const Vector2& point) override {
        placedCentre = point;
        return true;
    }
    Vector2 heldCentre() const override { return placedCentre; }

    Vector2 placedCentre;  // where the script put it, until it next moves
};

class BossEnemy : public Enemy {
public:
    BossEnemy(World& world, const Vector2& centre, Surface* image, Surface* target, ActionSource* source);
    void patternEnded() override;
    void idle() override;
    // A boss stays for the whole game: its vanish ends the pattern it plays,
    // and it rests and takes the next one as after any other end.
    void vanishByScript() override { patternCutShort = true; }

    World& world;                // not owned: owns the boss
    ActionSource* actionSource;  // not owned: the world's
    Vector2 homePosition;
    int nextPatternTurn;
};
