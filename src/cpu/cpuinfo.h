#pragma once
// What a computer player may know of the game: the ship, the field and the
// bullets, through one read-only view, plus the geometry every voter shares.
// The game sets the view once per computer-played game; tests set one of
// their own, so no voter needs a window.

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

private:
    std::vector<BulletState> bulletList;  // what bullets() gave last; capacity kept
};

// The view of the game being played; not owned (the game's, or a test's).
extern CpuInfo* cpuInfo;

// Unit vectors by small code, screen y downward.
extern const std::array<Vector2, 9> directionVector;

// How far a shot's heading is from the line to the ship, in radians: the
// difference of the absolute angles (so it is symmetric about straight up).
double aimError(const BulletState& shot);

// Where one turn in `direction` takes the ship, clamped into the field (a NaN
// coordinate becomes 0). The field size is learnt at the first prediction of
// the run. Throws std::runtime_error "unknow axis" for a value that is none
// of the nine directions.
Vector2 predictPosition(const Vector2& position, MSDL::Axis direction);

// Where each of the nine moves (small codes 0 to 8) takes the ship this turn.
std::array<Vector2, 9> predictAllMoves(const Vector2& position);

// Several runs in one process (tests, the pattern lab) may use other fields.
void forgetPredictionFieldSize();

// Truncation toward zero that cannot overflow: NaN gives 0, values beyond
// int's range give its end. Turn and vote arithmetic on hostile bullet data
// must not turn into undefined behaviour.
int truncToInt(double value);
