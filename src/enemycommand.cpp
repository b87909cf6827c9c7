/*
 * Lets a BulletML runner steer its enemy: during a step the runner calls back here to read motion,
 * aim, rank and turn, to change the velocity and to spawn bullets. Heading and speed are not
 * stored apart but worked out from the enemy's velocity, so changing one must carry the other
 * over. Degrees and document units are converted on the way in and out.
 */
#include "enemycommand.h"

#include <iostream>

#include "bulletml/parser.h"
#include "conf.h"
#include "enemy.h"
#include "game.h"
#include "player.h"
#include "replay.h"

namespace {

Game& game() { return *Singleton<Game>::instance(); }

// A speed of 1.5 becomes a vector 150 long.
Vector2 velocityOf(double degrees, double speed) { return polarVector(speed * 100.0, degrees * kDegToRad); }

}  // namespace

bool densityAllowsBullet() {
    int density = Singleton<Conf>::instance()->bulletDensity;
    if (density == 100)
        return true;
    // With a density of 30, draws below 30 pass. At 100 the return above comes first, so nothing
    // is drawn.
    return game().getRecorder().randomInt(100) < density;
}

EnemyCommandBulletML::EnemyCommandBulletML(const BulletMLParser& parser, Enemy& enemy_)
    : BulletMLRunner(parser), enemy(enemy_) {
    std::cout << parser.sourceName() << " is next\n";
}

EnemyCommandBulletML::EnemyCommandBulletML(std::unique_ptr<BulletMLState> state, Enemy& enemy_)
    : BulletMLRunner(std::move(state)), enemy(enemy_) {}

double EnemyCommandBulletML::headingDegrees() { return angleOf(enemy.velocity) * kRadToDeg; }

double EnemyCommandBulletML::bearingToPlayer() {
    return angleOf(game().getPlayer()->center() - enemy.center()) * kRadToDeg;
}

double EnemyCommandBulletML::speedNow() { return enemy.velocity.length() * 0.01; }

double EnemyCommandBulletML::rankValue() { return game().getRank(); }

void EnemyCommandBulletML::spawnPlainBullet(double direction, double speed) {
    if (densityAllowsBullet())
        game().spawnShot(enemy.center(), velocityOf(direction, speed), enemy);
}

void EnemyCommandBulletML::spawnScriptedBullet(std::unique_ptr<BulletMLState> state, double direction,
                                               double speed) {
    // When the density check refuses, the state is still owned here and is freed on return.
    if (densityAllowsBullet())
        game().spawnEnemy(enemy.center(), velocityOf(direction, speed), std::move(state), enemy);
}

int EnemyCommandBulletML::turnNow() { return game().currentTurn(); }

// Virtual: a plain enemy is marked dead, while a boss only cuts its pattern short.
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

// The other component stays, so this can change both heading and speed.
void EnemyCommandBulletML::applyVelocityX(double value) { enemy.velocity.x = value * 100.0; }
void EnemyCommandBulletML::applyVelocityY(double value) { enemy.velocity.y = value * 100.0; }
double EnemyCommandBulletML::velocityX() { return enemy.velocity.x * 0.01; }
double EnemyCommandBulletML::velocityY() { return enemy.velocity.y * 0.01; }

double EnemyCommandBulletML::random01() { return game().getRecorder().nextRandom(); }
