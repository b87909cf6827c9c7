#pragma once
// What a computer player may know of the game: the ship, the field and the
// bullets, through one read-only view, plus the geometry every voter shares.
// Each world makes a view of its own for its committee and every voter is
// handed it when made; tests hand one of their own, so no voter needs a
// window and two committees never read each other's field.

#include <array>
#include <vector>

#include "input/axis.h"
#include "util/vector2.h"

// A moving object as the players see it: its top-left corner and velocity
// (pixels, pixels per second of game time).
struct BulletState {
    double x = 0;
    double y = 0;
    double vx = 0;
    double vy = 0;
};

class CpuInfo {
public:
    virtual ~CpuInfo();
    virtual double getPlayerSize() = 0;       // hit radius, pixels
    virtual Vector2 getPlayerPosition() = 0;  // top-left corner of the ship
    virtual double getPlayerSpeed() = 0;      // pixels per second
    virtual Vector2 getFieldSize() = 0;       // range of ship positions
    // Appends (never clears) one entry per enemy object, then per shot.
    virtual void getBullets(std::vector<BulletState>& list) = 0;
    // The same entries as one list the view keeps, good until it is asked
    // again: what a voter reads without a copy of its own.
    virtual const std::vector<BulletState>& bullets();
    virtual double getFps() = 0;
    virtual int getTurn() = 0;
    virtual double getTurnTime() { return 1.0 / getFps(); }  // seconds

    // The field's size as the first prediction through this view read it:
    // the predictions keep to it for the rest of the game, whatever the
    // view answers later.
    const Vector2& predictionFieldSize();

private:
    std::vector<BulletState> bulletList;  // what bullets() gave last; capacity kept
    bool fieldSizeKnown = false;
    Vector2 fieldSize;  // valid once fieldSizeKnown
};

// A unit vector of the direction table; a plain pair so that the table is
// made by the compiler, not at start-up.
struct Direction {
    double x, y;
};

// Each coordinate of a diagonal unit vector.
inline constexpr double kDiagonal = 0.7071067811865475;

// Unit vectors by small code, screen y downward.
inline constexpr std::array<Direction, 9> directionVector = {{
    {0, 0},
    {0, -1},
    {kDiagonal, -kDiagonal},
    {1, 0},
    {kDiagonal, kDiagonal},
    {0, 1},
    {-kDiagonal, kDiagonal},
    {-1, 0},
    {-kDiagonal, -kDiagonal},
}};

// How far a shot's heading is from the line to the view's ship, in radians:
// the difference of the absolute angles (so it is symmetric about straight
// up).
double aimError(CpuInfo& view, const BulletState& shot);

// Where one turn in `direction` takes the view's ship, clamped into the
// field (a NaN coordinate becomes 0); the field is the view's
// predictionFieldSize. Throws std::runtime_error "unknow axis" for a value
// that is none of the nine directions.
Vector2 predictPosition(CpuInfo& view, const Vector2& position, MSDL::Axis direction);

// Where each of the nine moves (small codes 0 to 8) takes the ship this turn.
std::array<Vector2, 9> predictAllMoves(CpuInfo& view, const Vector2& position);

// Truncation toward zero that cannot overflow: NaN gives 0, values beyond
// int's range give its end. Turn and vote arithmetic on hostile bullet data
// must not turn into undefined behaviour.
int truncToInt(double value);
