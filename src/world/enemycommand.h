#pragma once
// What drives one enemy: advanced once per turn by its enemy, which owns it
// and drops it as soon as it reports that it has finished. The BulletML
// command is at the same time the runner whose callbacks steer the enemy.

#include <climits>
#include <memory>

#include "bulletml/runner.h"

class Enemy;
class World;

class EnemyCommand {
public:
    virtual ~EnemyCommand() = default;
    virtual void runTurn() = 0;
    virtual bool isFinished() = 0;
    // Where the next runTurn reads first, when that lies apart from the
    // command (two cache lines from there); none when nothing does.
    virtual const void* hotData() const { return nullptr; }

    // The first turn number at which runTurn may change anything; before
    // it, a script only waits, as most bullets do most of the time. The game
    // then leaves the step out; a command that cannot tell is never quiet.
    long long quietUntilTurn() const { return quietUntil_; }

protected:
    long long quietUntil_ = LLONG_MIN;  // learnt by the command at its last step
};

// Speeds are document units: one unit is a velocity of 100 pixels per second.
// Every scripted bullet has one, so they are pooled.
class EnemyCommandBulletML : public BulletMLRunner, public EnemyCommand, public Pooled<EnemyCommandBulletML> {
public:
    // A boss starting a pattern: writes the pattern's name and " is next".
    EnemyCommandBulletML(World& world, const BulletMLParser& parser, Enemy& enemy);
    // A bullet with actions of its own.
    EnemyCommandBulletML(World& world, std::unique_ptr<BulletMLState> state, Enemy& enemy);

    void runTurn() override {
        step();
        quietUntil_ = quietUntil();
    }
    bool isFinished() override { return finished(); }
    const void* hotData() const override { return firstInterpreter(); }

    double headingDegrees() override;
    double bearingToPlayer() override;
    double speedNow() override;
    double fallbackSpeed() override { return 1.0; }
    double rankValue() override;
    void spawnPlainBullet(double direction, double speed) override;
    void spawnScriptedBullet(std::unique_ptr<BulletMLState> state, double direction, double speed) override;
    int turnNow() override;
    void vanishSelf() override;
    void setHeading(double direction) override;
    void applySpeed(double speed) override;
    void applyVelocityX(double value) override;
    void applyVelocityY(double value) override;
    double velocityX() override;
    double velocityY() override;
    double random01() override;

private:
    World& world;  // not owned: owns the enemy
    Enemy& enemy;  // not owned: the enemy outlives its command
};

// Whether the world's bullet-density setting lets this spawn go ahead; below
// 100 % every attempt draws one number from the recorded stream.
bool densityAllowsBullet(World& world);
