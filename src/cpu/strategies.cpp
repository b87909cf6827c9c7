#include "cpu/strategies.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "input/buttons.h"

namespace {

constexpr double kDegree = 0.017453292222222222;

enum Code { kStill, kUp, kUpRight, kRight, kDownRight, kDown, kDownLeft, kLeft, kUpLeft };

// The wall push: 10 right at the wall, nothing from 10 pixels off.
int push(double d) { return truncToInt(100 / (d * d + 10)); }

// The smallest box holding the nine points of the moves: its low and high
// corners.
std::pair<Vector2, Vector2> boxOf(const std::array<Vector2, 9>& points) {
    Vector2 low = points[0], high = points[0];
    for (const Vector2& q : points) {
        low = Vector2(std::min(low.x, q.x), std::min(low.y, q.y));
        high = Vector2(std::max(high.x, q.x), std::max(high.y, q.y));
    }
    return {low, high};
}

}  // namespace

void HumanCpu::think() {
    if (human == nullptr) {
        held = false;
        return;
    }
    held = human->isPressed(MSDL::SLOW);
    votes[static_cast<std::size_t>(MSDL::toSmallCode(human->getAxis()))] = 10;
}

// Keeps off the walls and out of the upper half. The +1 for the opposite
// direction acts in the whole band, the push only right at the wall.
void PositionCpu::think() {
    const Vector2 p = view.getPlayerPosition();
    const Vector2 field = view.getFieldSize();
    auto& v = votes;
    if (p.x < 30) {
        v[kLeft] -= push(p.x);
        v[kRight] += 1;
    }
    if (p.y < 100) {
        v[kUp] -= push(p.y);
        v[kDown] += 1;
    }
    if (field.x - p.x < 30) {
        v[kRight] -= push(field.x - p.x);
        v[kLeft] += 1;
    }
    if (field.y - p.y < 100) {
        v[kDown] -= push(field.y - p.y);
        v[kUp] += 1;
    }
    if (p.y < field.y * 0.5) {
        int k = truncToInt(field.y * 0.5 - p.y);
        v[kDown] += 1;
        v[kUp] -= k / 10;
    }
    v[kUpRight] = (v[kUp] + v[kRight]) / 2;
    v[kDownRight] = (v[kRight] + v[kDown]) / 2;
    v[kDownLeft] = (v[kDown] + v[kLeft]) / 2;
    v[kUpLeft] = (v[kLeft] + v[kUp]) / 2;
    int sum = 0;
    for (int code = kUp; code <= kUpLeft; ++code)
        sum += v[static_cast<std::size_t>(code)];
    v[kStill] = sum / 8;
}

// Exactly aimed shots do not count: against those the planner does better,
// and sweeping only helps against a spread that leads the ship.
void RoundtripCpu::onShotCreated(const BulletState& shot) {
    const double e = aimError(view, shot);
    const bool rough = e >= 1 * kDegree && e <= 60 * kDegree;
    shotWindow.push_back({rough, view.getTurn() + 120});
    if (rough)
        ++roughlyAimedCount;
}

void RoundtripCpu::dropExpired(int turn) {
    while (windowStart < shotWindow.size() && shotWindow[windowStart].expiry < turn) {
        if (shotWindow[windowStart].roughlyAimed)
            --roughlyAimedCount;
        ++windowStart;
    }
    if (windowStart > 64 && windowStart * 2 > shotWindow.size()) {
        shotWindow.erase(shotWindow.begin(), shotWindow.begin() + static_cast<std::ptrdiff_t>(windowStart));
        windowStart = 0;
    }
}

// The left limit comes from the field's height on purpose: in the usual
// field the sweep turns back 76 pixels from the left wall, the right turn
// 58 pixels from the right one.
void RoundtripCpu::think() {
    if (!limitsKnown) {
        const Vector2 field = view.getFieldSize();
        rightLimit = truncToInt(0.8 * field.x);
        leftLimit = truncToInt(0.2 * field.y);
        limitsKnown = true;
    }
    dropExpired(view.getTurn());
    const double px = view.getPlayerPosition().x;
    if (goingRight && px > rightLimit)
        goingRight = false;
    if (!goingRight && px < leftLimit)
        goingRight = true;
    if (remembered() <= 49)
        return;
    if (goingRight) {
        votes[kUpRight] = 10;
        votes[kRight] = 20;
        votes[kDownRight] = 10;
    } else {
        votes[kDownLeft] = 10;
        votes[kLeft] = 20;
        votes[kUpLeft] = 10;
    }
}

int RoundtripCpu::weight() {
    const std::size_t n = remembered();
    if (n < 50)
        return 0;
    return static_cast<int>(20u * static_cast<unsigned>(roughlyAimedCount) / static_cast<unsigned>(n));
}

// Danger at each of the nine points the ship can reach: bullets that would
// get there within half a second and head within 45 degrees of it, the
// faster and the straighter the worse. One pass over the bullets serves all
// nine points (each sum still adds its bullets in list order), so a crowded
// field is read once per turn rather than nine times.
//
// Most bullets are too far from all nine to reach any in half a second: a
// bullet whose squared speed is below four times its squared distance from
// the points' box (less a billionth, far more than the rounding of either
// side) reaches none, and is passed by without the nine divisions. Near
// zero the rounding argument fails, so a bullet that close takes the nine.
void ReflectionCpu::addDangers(const std::vector<BulletState>& bullets, const std::array<Vector2, 9>& points,
                               std::array<double, 9>& dangers) const {
    const auto [low, high] = boxOf(points);
    for (const BulletState& b : bullets) {
        const double speed2 = b.vx * b.vx + b.vy * b.vy;
        const double gapX = std::max({0.0, low.x - b.x, b.x - high.x});
        const double gapY = std::max({0.0, low.y - b.y, b.y - high.y});
        const double gap2 = gapX * gapX + gapY * gapY;
        if (gap2 > 1e-100 && speed2 < 4 * gap2 * (1 - 1e-9))
            continue;
        double heading = -1;  // |angle| of the velocity, once some point needs it
        for (std::size_t i = 0; i < 9; ++i) {
            const double dx = points[i].x - b.x;
            const double dy = points[i].y - b.y;
            const double f = speed2 / (dx * dx + dy * dy);
            if (!(f > 4))
                continue;
            if (heading < 0)
                heading = std::fabs(angleOf(Vector2(b.vx, b.vy)));
            const double m = 0.7853981633974483 - std::fabs(heading - std::fabs(angleOf(Vector2(dx, dy))));
            if (m > 0)
                dangers[i] += f * m * m;
        }
    }
}

void ReflectionCpu::think() {
    const Vector2 p = view.getPlayerPosition();
    const std::array<Vector2, 9> points = predictAllMoves(view, p);
    std::array<double, 9> dangers{};
    addDangers(view.bullets(), points, dangers);
    if (dangers[0] != 0)
        dangers[0] *= 0.95;
    double total = 0;
    for (double d : dangers)
        total += d;
    bestCode = 0;
    for (int i = 1; i < 9; ++i)
        if (dangers[static_cast<std::size_t>(i)] < dangers[static_cast<std::size_t>(bestCode)])
            bestCode = i;
    decision = MSDL::createFromSmallCode(bestCode);
    if (total == 0)
        return;
    for (std::size_t i = 0; i < 9; ++i)
        votes[i] = 5 - truncToInt(dangers[i] / total * 100);
}

// A bullet where the ship would be after this turn's move vetoes the move
// hard; one where the ship would be but that moves away, half as hard. For
// each move the first such bullet in list order decides; one pass over the
// bullets settles all nine moves.
void VetoCpu::think() {
    const double r = view.getPlayerSize();
    const double r2 = r * r;
    const double dt = view.getTurnTime();
    const Vector2 p = view.getPlayerPosition();
    const std::vector<BulletState>& bullets = view.bullets();
    const std::array<Vector2, 9> points = predictAllMoves(view, p);
    // The nine points lie in a small box; a bullet that is further than the
    // radius and a pixel from it, now and after the turn, can veto none of
    // them and is passed by without the nine tests.
    const auto [low, high] = boxOf(points);
    const double margin = std::fabs(r) + 1;
    const double left = low.x - margin, right = high.x + margin, top = low.y - margin, bottom = high.y + margin;
    auto outside = [&](double x, double y) { return x < left || x > right || y < top || y > bottom; };
    std::array<bool, 9> decided{};
    int open = 9;
    for (const BulletState& b : bullets) {
        const double nextX = b.x + b.vx * dt;
        const double nextY = b.y + b.vy * dt;
        if (outside(b.x, b.y) && outside(nextX, nextY))
            continue;
        for (std::size_t i = 0; i < 9; ++i) {
            if (decided[i])
                continue;
            const double nx = points[i].x - nextX;
            const double ny = points[i].y - nextY;
            const double cx = points[i].x - b.x;
            const double cy = points[i].y - b.y;
            if (nx * nx + ny * ny < r2)
                votes[i] = -10000;
            else if (cx * cx + cy * cy < r2)
                votes[i] = -5000;
            else
                continue;
            decided[i] = true;
            --open;
        }
        if (open == 0)
            break;
    }
}
