/*
 * Supplies the parts shared by every CpuInfo view and the geometry worked out from one.
 * Predictions ask the view for speed and turn time on each call, but keep the field size cached on
 * first use.
 */
#include "cpu/cpuinfo.h"

#include <climits>
#include <cmath>
#include <stdexcept>

CpuInfo::~CpuInfo() = default;

const std::vector<BulletState>& CpuInfo::bullets() {
    bulletList.clear();
    getBullets(bulletList);
    return bulletList;
}

const Vector2& CpuInfo::predictionFieldSize() {
    if (!fieldSizeKnown) {
        fieldSize = getFieldSize();
        fieldSizeKnown = true;
    }
    return fieldSize;
}

namespace {

// NaN is tested first because it fails both comparisons and would be returned unchanged.
double clampInto(double value, double limit) {
    if (std::isnan(value))
        return 0;
    if (value < 0)
        return 0;
    return value > limit ? limit : value;
}
}  // namespace

double aimError(CpuInfo& view, const BulletState& shot) {
    Vector2 toPlayer = view.getPlayerPosition() - Vector2(shot.x, shot.y);
    // With absolute angles, headings of 0.5 and -0.5 count as equal.
    return std::fabs(std::fabs(angleOf(Vector2(shot.vx, shot.vy))) - std::fabs(angleOf(toPlayer)));
}

Vector2 predictPosition(CpuInfo& view, const Vector2& position, MSDL::Axis direction) {
    const Vector2 field = view.predictionFieldSize();
    // At 165 pixels per second and 1/60 second a turn, step is 2.75 and each diagonal part about
    // 1.94.
    const double step = view.getPlayerSpeed() * view.getTurnTime();
    const double diagonal = step * kDiagonal;
    Vector2 p = position;
    switch (direction) {
    case MSDL::NONE: break;
    case MSDL::UP: p.y -= step; break;
    case MSDL::DOWN: p.y += step; break;
    case MSDL::RIGHT: p.x += step; break;
    case MSDL::LEFT: p.x -= step; break;
    case MSDL::UPRIGHT: p.x += diagonal; p.y -= diagonal; break;
    case MSDL::DOWNRIGHT: p.x += diagonal; p.y += diagonal; break;
    case MSDL::UPLEFT: p.x -= diagonal; p.y -= diagonal; break;
    case MSDL::DOWNLEFT: p.x -= diagonal; p.y += diagonal; break;
    default: throw std::runtime_error("unknow axis");
    }
    return Vector2(clampInto(p.x, field.x), clampInto(p.y, field.y));
}

// Entry i belongs to small code i. Clamping can make entries equal: at x 0, LEFT and NONE give the
// same point.
std::array<Vector2, 9> predictAllMoves(CpuInfo& view, const Vector2& position) {
    std::array<Vector2, 9> points;
    for (int i = 0; i < 9; ++i)
        points[static_cast<std::size_t>(i)] = predictPosition(view, position, MSDL::createFromSmallCode(i));
    return points;
}

int truncToInt(double value) {
    if (std::isnan(value))
        return 0;
    // Casting a double beyond int's range is undefined, so both ends are caught before the cast.
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}
