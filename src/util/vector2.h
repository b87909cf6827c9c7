#pragma once
// Positions, velocities and sizes in playfield pixels (velocities in pixels
// per second), and the one angle convention of the game: measured from
// straight up the screen, growing clockwise, pi taken as 3.1415926.

#include <cmath>

struct Vector2 {
    double x = 0.0;
    double y = 0.0;

    Vector2() = default;
    Vector2(double x_, double y_) : x(x_), y(y_) {}

    Vector2 operator+(const Vector2& o) const { return {x + o.x, y + o.y}; }
    Vector2 operator-(const Vector2& o) const { return {x - o.x, y - o.y}; }
    Vector2 operator*(double s) const { return {x * s, y * s}; }
    Vector2& operator+=(const Vector2& o) { x += o.x; y += o.y; return *this; }
    Vector2& operator-=(const Vector2& o) { x -= o.x; y -= o.y; return *this; }
    bool operator==(const Vector2& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Vector2& o) const { return !(*this == o); }
    double length() const { return std::sqrt(x * x + y * y); }
};

constexpr double kPi = 3.1415926;
constexpr double kDegToRad = 0.017453292222222222;
constexpr double kRadToDeg = 57.295780490442965;

// The zero vector answers 4.7123889 (pointing left): callers rely on it.
inline double angleOf(const Vector2& v) {
    if (v.y == 0.0)
        return v.x > 0.0 ? 1.5707963 : 4.7123889;
    if (v.y > 0.0)
        return kPi - std::atan(v.x / v.y);
    return -std::atan(v.x / v.y);
}

// Velocity of length r heading at angle a (radians, clockwise from up).
inline Vector2 polarVector(double r, double a) {
    return {r * std::sin(a), -r * std::cos(a)};
}

inline Vector2 rotateVector(const Vector2& v, double a) {
    return {v.x * std::cos(a) - v.y * std::sin(a), v.x * std::sin(a) + v.y * std::cos(a)};
}
