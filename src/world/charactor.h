#pragma once
// Everything that moves on the playfield. The game owns every object through
// its object list; images and the target surface belong to the game.

#include <cmath>
#include <cstdint>

#include "media/surface.h"
#include "util/vector2.h"

class Player;
class Enemy;
class Shot;

// Where the objects that are held inside the field stop: learnt once per
// world from the first object clamped (its ship), and every later object is
// held by the same limits.
struct ClampLimits {
    bool known = false;
    double maxX = 0;
    double maxY = 0;
};

class Charactor {
public:
    // Centred at `centre`: position is centre minus half the image, exactly.
    Charactor(const Vector2& centre, Surface* image, Surface* target);
    virtual ~Charactor() = default;
    Charactor(const Charactor&) = delete;
    Charactor& operator=(const Charactor&) = delete;

    // The two halves of the collision double dispatch.
    virtual void collide(Charactor& other) = 0;
    virtual void hitByPlayer(Player&) {}
    virtual void hitByEnemy(Enemy&) {}
    virtual void hitByShot(Shot&) {}

    // The field is walked every turn by tens of thousands: inline. One
    // turn's move, then vanish at the border or be clamped into the field
    // (whose size the walk looks up once for all objects); gives the centre
    // the object ends at.
    inline Vector2 moveInField(double timeStep, const Vector2& field, ClampLimits& limits);
    // The image's centre pixel, at whole pixels from the corner; or, until
    // it next moves, the very point a script placed the object at.
    Vector2 center() const {
        if (centreHeld)
            return heldCentre();
        return cornerCentre();
    }
    Vector2 imageSize() const;
    // Onto the target, outside the walk (which notes its boxes and draws
    // them in one pass): the field as it stopped.
    void draw();
    void setCenter(const Vector2& point);
    void setPosition(const Vector2& p) {
        position = p;
        centreHeld = false;
    }

    // Every phase of a turn walks all objects, and the walk reads all of
    // these: they make up the object's first cache line (pooled objects
    // start on one), and a plain bullet is nothing more.
    Vector2 position;  // top-left corner of the image
    Vector2 velocity;  // pixels per second
    Surface* image;    // not owned
    Surface* target;   // not owned: the game's drawing surface

private:
    // The centre of the image is never stored: it follows from the corner.
    // Only a script places an object by its centre, and the corner it gets
    // may not give that point back to the last bit, so an object that can
    // be scripted keeps the point until its next move (false: it cannot).
    virtual bool holdCentre(const Vector2&) { return false; }
    virtual Vector2 heldCentre() const { return cornerCentre(); }
    void clampIntoField(const Vector2& field, ClampLimits& limits);
    Vector2 cornerCentre() const { return Vector2(position.x + halfWidth, position.y + halfHeight); }

    // Half the image's size, rounded down: the centre pixel's offset from
    // the corner (images are at most 4096 pixels a side).
    std::int16_t halfWidth;
    std::int16_t halfHeight;

public:
    bool alive = true;
    bool vanishAtBorder = false;
    // What the game's lists hold it as, so that the walk over the field
    // tells the kind from the line it reads anyway.
    enum class Kind : std::uint8_t { other, shot, enemy };
    Kind kind = Kind::other;

private:
    bool centreHeld = false;
};

// Objects that vanish die once their centre leaves the field, bounds
// included; the others are held inside. A script can make a position or
// speed that is not a number (0/0) or is infinite: such an object would
// never leave, so it goes at once. Every object asks this every turn, so
// each question is one branch: x - x is 0 for every finite x and not a
// number otherwise, and the four bounds are taken together. A vanishing
// object needs no test of its own for that: a speed that is not finite
// makes the position after the move not finite (the turn is never
// negative), and a centre that is not finite fails the bounds.
Vector2 Charactor::moveInField(double timeStep, const Vector2& field, ClampLimits& limits) {
    position += velocity * timeStep;
    centreHeld = false;
    if (!vanishAtBorder) {
        const Vector2 zeros = (position - position) + (velocity - velocity);
        if (!(zeros.x + zeros.y == 0)) {
            alive = false;
            return cornerCentre();
        }
        clampIntoField(field, limits);
        return cornerCentre();
    }
    const Vector2 c = cornerCentre();
    if (!((c.x >= 0) & (c.x <= field.x) & (c.y >= 0) & (c.y <= field.y)))
        alive = false;
    return c;
}

// A plain bullet is one cache line.
static_assert(sizeof(Charactor) <= 64);
