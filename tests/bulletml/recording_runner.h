#pragma once
// A runner whose world is a handful of fields and whose every action is
// written to a log, one line per callback, stamped with the turn.

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bulletml/parser.h"
#include "bulletml/runner.h"
#include "bulletml/workmeter.h"

// Each recording runner is a field of its own, with its own meter.
struct OwnFieldMeter {
    FieldMeter meter;
};

class RecordingRunner : private OwnFieldMeter, public BulletMLRunner {
public:
    explicit RecordingRunner(const BulletMLParser& parser) : BulletMLRunner(parser, meter) {}
    explicit RecordingRunner(std::unique_ptr<BulletMLState> state) : BulletMLRunner(std::move(state), meter) {}

    double heading = 0.0;
    double bearing = 0.0;
    double speed = 0.0;
    double vx = 0.0;
    double vy = 0.0;
    double rank = 0.5;
    double fallback = 1.0;
    int turn = 0;
    std::vector<double> randoms;  // handed out in order, then 0.5
    std::size_t randomsDrawn = 0;
    std::vector<std::string> log;
    std::vector<std::unique_ptr<BulletMLState>> spawnedStates;

    double headingDegrees() override { return heading; }
    double bearingToPlayer() override { return bearing; }
    double speedNow() override { return speed; }
    double fallbackSpeed() override { return fallback; }
    double rankValue() override { return rank; }
    void spawnPlainBullet(double d, double s) override { record("fire", d, s); }
    void spawnScriptedBullet(std::unique_ptr<BulletMLState> state, double d, double s) override {
        record("fire-scripted", d, s);
        spawnedStates.push_back(std::move(state));
    }
    int turnNow() override { return turn; }
    void vanishSelf() override { record("vanish"); }
    void setHeading(double d) override { heading = d; record("heading", d); }
    void applySpeed(double s) override { speed = s; record("speed", s); }
    void applyVelocityX(double v) override { vx = v; record("vx", v); }
    void applyVelocityY(double v) override { vy = v; record("vy", v); }
    double velocityX() override { return vx; }
    double velocityY() override { return vy; }
    double random01() override { return randomsDrawn < randoms.size() ? randoms[randomsDrawn++] : 0.5; }

    // Steps once per turn from the current turn on, `turns` times.
    void run(int turns) {
        for (int i = 0; i < turns; ++i, ++turn)
            step();
    }
    // Steps until finished (at most limit turns); returns the turns taken.
    int runToEnd(int limit = 10000) {
        int taken = 0;
        while (!finished() && taken < limit) {
            step();
            ++turn;
            ++taken;
        }
        return taken;
    }

private:
    template <typename... Values>
    void record(const char* what, Values... values) {
        std::ostringstream line;
        line << "t" << turn << " " << what;
        ((line << " " << values), ...);
        log.push_back(line.str());
    }
};
