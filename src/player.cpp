/*
 * Steers the ship each turn and ends the game when something comes too near its centre. The
 * direction and slow flag come from the live input or the replay's bytes, become a velocity, and
 * are recorded again either way.
 */
#include "player.h"

#include <SDL/SDL.h>

#include "conf.h"
#include "enemy.h"
#include "shot.h"
#include "game.h"
#include "input/buttons.h"
#include "input/input.h"
#include "replay.h"

Player::Player(const Vector2& centre, Surface* image_, Surface* target_, MSDL::InputBase* input_)
    : Charactor(centre, image_, target_), input(input_) {
    vanishAtBorder = false;
}

void Player::collide(Charactor& other) { other.hitByPlayer(*this); }
void Player::hitByEnemy(Enemy& enemy) { hitTest(enemy); }
void Player::hitByShot(Shot& shot) { hitTest(shot); }

// Only the distance between the two centres counts, not the other's size; a distance of exactly
// playerSize is no hit.
void Player::hitTest(const Charactor& other) {
    Vector2 d = center() - other.center();
    if (d.length() < Singleton<Conf>::instance()->playerSize) {
        hit = true;
        Singleton<Game>::instance()->endGame();
    }
}

Vector2 Player::velocityFor(int direction, bool slow) {
    const Conf& conf = *Singleton<Conf>::instance();
    double s = slow ? conf.playerSpeedSlow : conf.playerSpeed;
    // A diagonal has s / sqrt(2) on each axis, so it is no faster than a straight move.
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
    Game& game = *Singleton<Game>::instance();
    int direction;
    bool slow;
    if (Singleton<Conf>::instance()->replayPlayback) {
        std::uint8_t byte = game.getRecorder().nextInput();
        direction = byte & 0x0F;
        slow = (byte & 0x10) != 0;
    } else {
        slow = input->isPressed(MSDL::SLOW);
        direction = input->getAxis();
    }
    velocity = velocityFor(direction, slow);
    // The slow flag sits above the four direction bits: up and right with slow is 5 | 0x10 = 0x15.
    auto byte = static_cast<std::uint8_t>((direction & 0xFF) | (slow ? 0x10 : 0));
    game.getRecorder().recordInput(byte);
}
