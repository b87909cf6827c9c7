#pragma once
// Everything that moves on the playfield. The game owns every object through
// its object list; images and the target surface belong to the game.

#include "util/vector2.h"

class Surface;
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

    void keepInField();
    Vector2 imageSize() const;
    void move(double timeStep);  // seconds
    void draw();
    void erase();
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
    void updateCenter();

private:
    int imageWidth;
    int imageHeight;
    static inline bool limitsKnown = false;
    static inline double maxX = 0;
    static inline double maxY = 0;
};
