/*
 * Carries out what a running BulletML script asks of its enemy and answers what it wants to know.
 * The runner's callbacks work in degrees and document units, and are converted here to and from
 * the radians and pixel velocities of the game. Heading and speed are not stored apart: both are
 * read back from the enemy's velocity, so changing one must preserve the other.
 */
#include "world/enemycommand.h"

#include <iostream>

#include "bulletml/parser.h"
#include "world/enemy.h"
#include "world/player.h"
#include "world/replay.h"
#include "world/world.h"

namespace {

Vector2 velocityOf(double degrees, double speed) { return polarVector(speed * 100.0, degrees * kDegToRad); }

}  // namespace

bool densityAllowsBullet(World& world) {
    int density = world.settings().bulletDensity;
    if (density == 100)
        return true;
    // At a density of 30 a draw of 29 passes and one of 30 does not. Scripts draw from the same
    // recorder, so an added or dropped draw shifts their later numbers.
    return world.getRecorder().randomInt(100) < density;
}

EnemyCommandBulletML::EnemyCommandBulletML(World& world_, const BulletMLParser& parser, Enemy& enemy_)
    : BulletMLRunner(parser, world_.fieldMeter()), world(world_), enemy(enemy_) {
    std::cout << parser.sourceName() << " is next\n";
}

EnemyCommandBulletML::EnemyCommandBulletML(World& world_, std::unique_ptr<BulletMLState> state, Enemy& enemy_)
    : BulletMLRunner(std::move(state), world_.fieldMeter()), world(world_), enemy(enemy_) {}

double EnemyCommandBulletML::headingDegrees() { return angleOf(enemy.velocity) * kRadToDeg; }

double EnemyCommandBulletML::bearingToPlayer() {
    return angleOf(world.getPlayer()->center() - enemy.center()) * kRadToDeg;
}

double EnemyCommandBulletML::speedNow() { return enemy.velocity.length() * 0.01; }

double EnemyCommandBulletML::rankValue() { return world.getRank(); }

void EnemyCommandBulletML::spawnPlainBullet(double direction, double speed) {
    if (densityAllowsBullet(world))
        world.spawnShot(enemy.center(), velocityOf(direction, speed), enemy);
}

void EnemyCommandBulletML::spawnScriptedBullet(std::unique_ptr<BulletMLState> state, double direction,
                                               double speed) {
    // When the spawn is refused, the state is destroyed with the parameter, and the bullet's
    // actions never run.
    if (densityAllowsBullet(world))
        world.spawnEnemy(enemy.center(), velocityOf(direction, speed), std::move(state), enemy);
}

int EnemyCommandBulletML::turnNow() { return world.currentTurn(); }

// This only sets a flag, so the command is not destroyed while its own step is still running.
void EnemyCommandBulletML::vanishSelf() { enemy.vanishByScript(); }

// A resting enemy keeps a tiny speed so the new heading survives until a
// later speed change.
void EnemyCommandBulletML::setHeading(double direction) {
    double r = enemy.velocity.length();
    enemy.velocity = polarVector(r == 0.0 ? 0.00001 : r, direction * kDegToRad);
}

void EnemyCommandBulletML::applySpeed(double speed) {
    enemy.velocity = polarVector(speed * 100.0, angleOf(enemy.velocity));
}

// The other component stays, so speed and heading both change: (300, 400) with value 0 becomes (0,
// 400), and speedNow falls from 5 to 4.
void EnemyCommandBulletML::applyVelocityX(double value) { enemy.velocity.x = value * 100.0; }
void EnemyCommandBulletML::applyVelocityY(double value) { enemy.velocity.y = value * 100.0; }
double EnemyCommandBulletML::velocityX() { return enemy.velocity.x * 0.01; }
double EnemyCommandBulletML::velocityY() { return enemy.velocity.y * 0.01; }

double EnemyCommandBulletML::random01() { return world.getRecorder().nextRandom(); }
