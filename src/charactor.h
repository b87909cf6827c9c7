#pragma once
// Everything that moves on the playfield. The game owns every object through
// its object list; images and the target surface belong to the game.

#include <cmath>
#include <cstdint>
#include <vector>

#include "surface.h"
#include "util/vector2.h"

class Player;
class Enemy;
class Shot;

// What the walk over the field reads and writes of every object every
// turn, in one record: the field keeps the records of its objects side by
// side in the walk's order (FieldState), so that a crowded field is read
// as one array instead of object by object. An object not yet in a field
// keeps its own.
struct HotState {
    // What the game's lists hold an object as, so that the walk over the
    // field tells the kind from the record it reads anyway.
    // gone: the record of an object dropped from the field, a hole until
    // the records are closed up.
    enum class Kind : std::uint8_t { other, shot, enemy, gone };

    Vector2 position;  // top-left corner of the image
    Vector2 velocity;  // pixels per second
    Surface* image;    // not owned
    Surface* target;   // not owned: the game's drawing surface
    // Half the image's size, rounded down: the centre pixel's offset from
    // the corner (images are at most 4096 pixels a side).
    std::int16_t halfWidth;
    std::int16_t halfHeight;
    bool alive = true;
    bool vanishAtBorder = false;
    Kind kind = Kind::other;
    // A script placed the object by its centre since it last moved (see
    // Charactor::holdCentre).
    bool centreHeld = false;

    Vector2 cornerCentre() const { return Vector2(position.x + halfWidth, position.y + halfHeight); }
    inline Vector2 moveInField(double timeStep, const Vector2& field);
    void clampIntoField(const Vector2& field);

    // The clamp limits of a run (see Charactor::forgetFieldLimits).
    static inline bool limitsKnown = false;
    static inline double maxX = 0;
    static inline double maxY = 0;
};

// The walk reads one record per object: a cache line.
static_assert(sizeof(HotState) <= 64);

// The records of a field's objects in the walk's order. An object keeps the
// index of its record. A dropped object leaves its record behind as a hole
// (Kind::gone), so that the walk moves no record and writes to no object;
// once the holes are an eighth of the records, they are closed up in order
// and every object moved is told its new index.
class FieldState {
public:
    std::vector<HotState> records;  // in the walk's order, holes among them
    std::size_t holes = 0;          // records of Kind::gone

    std::size_t live() const { return records.size() - holes; }
    void clear() {
        records.clear();
        holes = 0;
    }
    bool dueForClosing() const { return holes * 8 > records.size(); }
};

class Charactor {
public:
    using Kind = HotState::Kind;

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

    // The image's centre pixel, at whole pixels from the corner; or, until
    // it next moves, the very point a script placed the object at.
    Vector2 center() const {
        const HotState& h = hot();
        if (h.centreHeld)
            return heldCentre();
        return h.cornerCentre();
    }
    Vector2 imageSize() const;
    // Onto the target, outside the walk (which notes its boxes and draws
    // them in one pass): the field as it stopped.
    void draw();
    void setCenter(const Vector2& point);
    void setPosition(const Vector2& p) {
        HotState& h = hot();
        h.position = p;
        h.centreHeld = false;
    }
    void setVelocity(const Vector2& v) { hot().velocity = v; }
    void setVanishAtBorder(bool vanish) { hot().vanishAtBorder = vanish; }

    // By value: a record may move when the field grows or closes up.
    Vector2 position() const { return hot().position; }
    Vector2 velocity() const { return hot().velocity; }
    Surface* image() const { return hot().image; }
    Surface* target() const { return hot().target; }
    bool alive() const { return hot().alive; }
    bool vanishAtBorder() const { return hot().vanishAtBorder; }
    Kind kind() const { return hot().kind; }

    // The object's record goes into the field's records, last in the walk's
    // order; from here on the field's record is the object's state.
    void joinField(FieldState& field);
    // Where its record is in the field's records.
    std::uint32_t fieldIndex() const { return index; }
    // The records were closed up and its record moved to `to`.
    void movedInField(std::uint32_t to) { index = to; }

    // Tests play several "runs" in one process; the clamp limits of a run
    // are learnt once, from the first object clamped.
    static void forgetFieldLimits();

protected:
    HotState& hot() { return field != nullptr ? field->records[index] : own; }
    const HotState& hot() const { return field != nullptr ? field->records[index] : own; }

private:
    // The centre of the image is never stored: it follows from the corner.
    // Only a script places an object by its centre, and the corner it gets
    // may not give that point back to the last bit, so an object that can
    // be scripted keeps the point until its next move (false: it cannot).
    virtual bool holdCentre(const Vector2&) { return false; }
    virtual Vector2 heldCentre() const { return hot().cornerCentre(); }

    // Its own record first: once it joins a field nothing reads it, and
    // what a script step reads (where the record is) then shares the cache
    // line that follows with what a derived class declares first.
    HotState own;                 // until the object joins a field
    FieldState* field = nullptr;  // not owned: the game's, once joined
    std::uint32_t index = 0;      // of its record in field
};

inline void Charactor::forgetFieldLimits() { HotState::limitsKnown = false; }

// Objects that vanish die once their centre leaves the field, bounds
// included; the others are held inside. A script can make a position or
// speed that is not a number (0/0) or is infinite: such an object would
// never leave, so it goes at once. Every object asks this every turn, so
// each question is one branch: x - x is 0 for every finite x and not a
// number otherwise, and the four bounds are taken together.
Vector2 HotState::moveInField(double timeStep, const Vector2& field) {
    position += velocity * timeStep;
    centreHeld = false;
    const Vector2 zeros = (position - position) + (velocity - velocity);
    if (!(zeros.x + zeros.y == 0)) {
        alive = false;
        return cornerCentre();
    }
    if (!vanishAtBorder) {
        clampIntoField(field);
        return cornerCentre();
    }
    const Vector2 c = cornerCentre();
    if (!((c.x >= 0) & (c.x <= field.x) & (c.y >= 0) & (c.y <= field.y)))
        alive = false;
    return c;
}

