/*
 * Converts direction bits to names and to the small codes and back; both code conversions read one
 * table, which keeps them inverse for its nine directions.
 */
#include "input/axis.h"

#include "util/error.h"

#include <array>

namespace MSDL {

namespace {

// The position is the code: DOWNRIGHT, bits 2 | 4 = 6, stands at index 4.
constexpr std::array<Axis, 9> bySmallCode = {NONE, UP, UPRIGHT, RIGHT, DOWNRIGHT,
                                             DOWN, DOWNLEFT, LEFT, UPLEFT};

}  // namespace

const char* axisName(Axis axis) {
    switch (axis) {
    case NONE: return "NONE";
    case UP: return "UP";
    case DOWN: return "DOWN";
    case RIGHT: return "RIGHT";
    case UPRIGHT: return "UPRIGHT";
    case DOWNRIGHT: return "DOWNRIGHT";
    case LEFT: return "LEFT";
    case UPLEFT: return "UPLEFT";
    case DOWNLEFT: return "DOWNLEFT";
    default: return "UNKNOWN";
    }
}

int toSmallCode(Axis axis) {
    for (std::size_t code = 0; code < bySmallCode.size(); ++code)
        if (bySmallCode[code] == axis)
            return static_cast<int>(code);
    // Opposite bits such as UP | DOWN = 3 are not in the table and share NONE's code.
    return 0;
}

Axis createFromSmallCode(int code) {
    if (code < 0 || code >= static_cast<int>(bySmallCode.size()))
        throw Error("createFromSmallCode: unknown code.");
    return bySmallCode[static_cast<std::size_t>(code)];
}

}  // namespace MSDL
