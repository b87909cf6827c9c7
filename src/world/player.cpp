/*
 * Turns one input byte a turn, live or replayed, into the ship's velocity, and ends the game when
 * another object's centre comes within the hit radius. The world calls readInput before the ship
 * moves; its collisions arrive afterwards by double dispatch, through hitByEnemy and hitByShot.
 */
#include "world/player.h"

#include <SDL/SDL.h>

#include "input/buttons.h"
#include "input/input.h"
#include "world/enemy.h"
#include "world/replay.h"
#include "world/shot.h"
#include "world/world.h"

Player::Player(World& world_, const Vector2& centre, Surface* image_, Surface* target_, MSDL::InputBase* input_)
    : Charactor(centre, image_, target_), world(world_), input(input_) {
    vanishAtBorder = false;
}

void Player::collide(Charactor& other) { other.hitByPlayer(*this); }
void Player::hitByEnemy(Enemy& enemy) { hitTest(enemy); }
void Player::hitByShot(Shot& shot) { hitTest(shot); }

void Player::hitTest(const Charactor& other) {
    Vector2 d = center() - other.center();
    // Strictly nearer than the radius: at 2.0, a centre exactly 2 pixels away misses.
    if (d.length() < world.settings().playerSize) {
        hit = true;
        world.endGame();
    }
}

Vector2 Player::velocityFor(int direction, bool slow) const {
    const PlaySettings& settings = world.settings();
    double s = slow ? settings.playerSpeedSlow : settings.playerSpeed;
    // Keeps a diagonal as fast as a straight move: 165 becomes about 116.7 on each axis.
    double g = s * 0.7071067811865475;
    switch (direction) {
    case 1: return {0, -s};
    case 2: return {0, s};
    case 4: return {s, 0};
    case 8: return {-s, 0};
    case 5: return {g, -g};
    case 6: return {g, g};
    case 9: return {-g, -g};
    case 10: return {-g, g};
    default: return {0, 0};
    }
}

void Player::readInput() {
    velocity = Vector2(0, 0);
    SDL_PumpEvents();
    int direction;
    bool slow;
    if (world.settings().replayPlayback) {
        std::uint8_t byte = world.getRecorder().nextInput();
        direction = byte & 0x0F;
        slow = (byte & 0x10) != 0;
    } else {
        slow = input->isPressed(MSDL::SLOW);
        direction = input->getAxis();
    }
    velocity = velocityFor(direction, slow);
    // Recorded during playback too; up and right with slow held gives 5 + 16 = 21.
    auto byte = static_cast<std::uint8_t>((direction & 0xFF) | (slow ? 0x10 : 0));
    world.getRecorder().recordInput(byte);
}
