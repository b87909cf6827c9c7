#pragma once
// Direction values shared by the ship, the menus, the replays and the
// computer players. Replays store these bits, so their values are fixed.

#include <string>

namespace MSDL {

// Four bits that combine; opposite bits held together mean no movement.
using Axis = int;

constexpr Axis NONE = 0;
constexpr Axis UP = 1;
constexpr Axis DOWN = 2;
constexpr Axis RIGHT = 4;
constexpr Axis LEFT = 8;
constexpr Axis UPRIGHT = UP | RIGHT;
constexpr Axis DOWNRIGHT = DOWN | RIGHT;
constexpr Axis UPLEFT = UP | LEFT;
constexpr Axis DOWNLEFT = DOWN | LEFT;

// "NONE", "UP", ..., "DOWNLEFT"; "UNKNOWN" for every other value.
const char* axisName(Axis axis);

// Small codes number the nine meaningful directions 0 to 8, still first and
// then clockwise from up; the computer players index their tables by them.
// Every "UNKNOWN" value maps to 0.
int toSmallCode(Axis axis);

// The inverse of toSmallCode; throws MSDL::Error outside 0 to 8.
Axis createFromSmallCode(int code);

}  // namespace MSDL
