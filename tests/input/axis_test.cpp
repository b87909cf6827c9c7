/*
 * Pins the two numberings of a direction against each other: the bit value, 0 to 15, and the small
 * code, 0 to 8. A table takes all sixteen bit values through axisName and toSmallCode and the
 * named ones back through createFromSmallCode. The tests after it fix the order of the codes and
 * the error for a code out of range.
 */
#include "input/axis.h"
#include "util/error.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct AxisCase {
    MSDL::Axis axis;
    const char* name;
    int smallCode;
};

// Replays store the bits and the computer players index by small code, so
// both numberings are pinned here value by value.
const AxisCase axisCases[] = {
    {0, "NONE", 0},      {1, "UP", 1},         {2, "DOWN", 5},      {3, "UNKNOWN", 0},
    {4, "RIGHT", 3},     {5, "UPRIGHT", 2},    {6, "DOWNRIGHT", 4}, {7, "UNKNOWN", 0},
    {8, "LEFT", 7},      {9, "UPLEFT", 8},     {10, "DOWNLEFT", 6}, {11, "UNKNOWN", 0},
    {12, "UNKNOWN", 0},  {13, "UNKNOWN", 0},   {14, "UNKNOWN", 0},  {15, "UNKNOWN", 0},
};

TEST(Axis, NamesAndSmallCodesOfEveryValue) {
    for (const AxisCase& c : axisCases) {
        EXPECT_STREQ(c.name, MSDL::axisName(c.axis)) << c.axis;
        EXPECT_EQ(c.smallCode, MSDL::toSmallCode(c.axis)) << c.axis;
        // The seven values named UNKNOWN share code 0 with NONE, so going back from 0 gives NONE
        // and cannot give them.
        if (std::string(c.name) != "UNKNOWN") {
            EXPECT_EQ(c.axis, MSDL::createFromSmallCode(MSDL::toSmallCode(c.axis)));
        }
    }
}

TEST(Axis, SmallCodesRunClockwiseFromUp) {
    const MSDL::Axis clockwise[] = {MSDL::NONE,  MSDL::UP,       MSDL::UPRIGHT,
                                    MSDL::RIGHT, MSDL::DOWNRIGHT, MSDL::DOWN,
                                    MSDL::DOWNLEFT, MSDL::LEFT,  MSDL::UPLEFT};
    for (int code = 0; code < 9; ++code)
        EXPECT_EQ(clockwise[code], MSDL::createFromSmallCode(code)) << code;
}

TEST(Axis, SmallCodeOutsideTheTableThrows) {
    // 9 is the first code past the last valid one, 8.
    for (int code : {9, -1, 100}) {
        try {
            MSDL::createFromSmallCode(code);
            ADD_FAILURE() << code << " gave no error";
        } catch (const MSDL::Error& e) {
            EXPECT_STREQ("createFromSmallCode: unknown code.", e.what());
        }
    }
}

}  // namespace
