#pragma once
// A view of a made-up game for the computer players: the test places the
// ship and the bullets and moves the turn on itself, and hands the view to
// each player it makes.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "cpu/cpuinfo.h"
#include "cpu/cpuinputbase.h"

namespace testing_support {

class FakeView : public CpuInfo {
public:
    double getPlayerSize() override { return size; }
    Vector2 getPlayerPosition() override { return position; }
    double getPlayerSpeed() override { return speed; }
    Vector2 getFieldSize() override { return field; }
    void getBullets(std::vector<BulletState>& list) override {
        list.insert(list.end(), bullets.begin(), bullets.end());
    }
    double getFps() override { return 60; }
    int getTurn() override { return turn; }

    double size = 2.0;
    Vector2 position{100, 300};
    double speed = 165;
    Vector2 field{293, 393};
    std::vector<BulletState> bullets;
    int turn = 0;
};

// Votes whatever the test says, with the weight it says.
class FixedVoter : public CpuInputBase {
public:
    FixedVoter(CpuInfo& view, std::array<int, 9> fixed, int w = 1)
        : CpuInputBase("fixed", view), fixed(fixed), w(w) {}
    void think() override {
        ++thinks;
        votes = fixed;
    }
    int weight() override { return w; }
    void onShotCreated(const BulletState&) override { log->push_back(tag + "shot"); }
    void onEnemyCreated(const BulletState&) override { log->push_back(tag + "enemy"); }
    void onGameEnd() override { log->push_back(tag + "end"); }

    std::array<int, 9> fixed;
    int w;
    int thinks = 0;
    std::vector<std::string> ownLog;
    std::vector<std::string>* log = &ownLog;  // not owned when a test shares one
    std::string tag;
};

// A shot fired from `from` straight at the view's ship at `speed` px/s.
inline BulletState aimedShot(const Vector2& from, const Vector2& ship, double speed) {
    Vector2 d = ship - from;
    double k = speed / d.length();
    return {from.x, from.y, d.x * k, d.y * k};
}

}  // namespace testing_support
