/*
 * Checks angles where zero points up the screen (negative y) and a quarter turn points right.
 */
#include "util/vector2.h"

#include <gtest/gtest.h>

TEST(Vector2, AngleOfFollowsTheScreenConvention) {
    // The zero vector reads like left, and up-left comes out negative: results are not brought
    // into 0 to 2 pi.
    struct Case { Vector2 v; double angle; } cases[] = {
        {{0, -1}, 0.0},       {{1, 0}, 1.5707963}, {{0, 1}, 3.1415926},
        {{-1, 0}, 4.7123889}, {{0, 0}, 4.7123889}, {{-1, -1}, -0.7853981633974483},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.angle, angleOf(c.v), 1e-12) << c.v.x << "," << c.v.y;
}

TEST(Vector2, PolarAndRotate) {
    Vector2 right = polarVector(2.0, 1.5707963);
    EXPECT_NEAR(2.0, right.x, 1e-6);
    EXPECT_NEAR(0.0, right.y, 1e-6);
    Vector2 r = rotateVector({1, 0}, 1.5707963);
    EXPECT_NEAR(0.0, r.x, 1e-6);
    EXPECT_NEAR(1.0, r.y, 1e-6);
}
