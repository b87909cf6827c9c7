#pragma once
// Everything that moves on the playfield. The game owns every object through
// its object list; images and the target surface belong to the game.

#include <cmath>

#include "surface.h"
#include "util/vector2.h"

class Player;
class Enemy;
class Shot;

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

    // The field is walked every turn by tens of thousands: these two are
    // inline. Vanish at the border or be clamped into the field, whose size
    // the walk looks up once for all objects.
    inline void keepInField(const Vector2& field);
    void move(double timeStep) {  // seconds
        position += velocity * timeStep;
        updateCenter();
    }
    Vector2 imageSize() const;
    // Onto the target, outside the walk (which notes its boxes and draws
    // them in one pass): the field as it stopped.
    void draw();
    void setCenter(const Vector2& point);
    void setPosition(const Vector2& p) { position = p; updateCenter(); }

    // Tests play several "runs" in one process; the clamp limits of a run
    // are learnt once, from the first object clamped.
    static void forgetFieldLimits() { limitsKnown = false; }

    // Every phase of a turn walks all objects, and most read only these: they
    // come first, to share the object's first cache line (pooled objects
    // start on one).
    Vector2 position;          // top-left corner of the image
    Vector2 center;
    Surface* image;            // not owned
    Surface* target;           // not owned: the game's drawing surface
    bool alive = true;
    bool vanishAtBorder = false;
    Vector2 velocity;          // pixels per second

protected:
    void updateCenter() { center = Vector2(position.x + imageWidth / 2, position.y + imageHeight / 2); }

private:
    void clampIntoField(const Vector2& field);

    int imageWidth;
    int imageHeight;
    static inline bool limitsKnown = false;
    static inline double maxX = 0;
    static inline double maxY = 0;
};

// Objects that vanish die once their centre leaves the field, bounds
// included; the others are held inside. A script can make a position or
// speed that is not a number (0/0) or is infinite: such an object would
// never leave, so it goes at once.
void Charactor::keepInField(const Vector2& field) {
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(velocity.x) ||
        !std::isfinite(velocity.y)) {
        alive = false;
        return;
    }
    if (!vanishAtBorder) {
        clampIntoField(field);
        return;
    }
    if (center.x < 0 || center.x > field.x || center.y < 0 || center.y > field.y)
        alive = false;
}
