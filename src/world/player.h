#pragma once
// The player's ship: steered by an input (a person or the computer players),
// or by the recorded bytes while a replay plays. It decides when it is hit.

#include <cstdint>

#include "world/charactor.h"

namespace MSDL {
class InputBase;
}
class World;

class Player : public Charactor {
public:
    Player(World& world, const Vector2& centre, Surface* image, Surface* target, MSDL::InputBase* input);
    void collide(Charactor& other) override;
    void hitByEnemy(Enemy& enemy) override;
    void hitByShot(Shot& shot) override;

    // Sets the velocity for this turn and records the input byte.
    void readInput();

    // The velocity a direction byte (bits UP 1, DOWN 2, RIGHT 4, LEFT 8) and
    // the slow flag ask for at the world's speeds; opposite directions
    // together mean standing still.
    Vector2 velocityFor(int direction, bool slow) const;

    World& world;            // not owned: owns the ship
    MSDL::InputBase* input;  // not owned
    bool hit = false;        // something reached the ship's centre: the game ends

private:
    void hitTest(const Charactor& other);
};
