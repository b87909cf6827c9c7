#pragma once
// The measuring voter: it never votes, but counts every object the enemies
// make and how fast and how well aimed the plain shots are, and at the end of
// the game reports five figures that rate the pattern.

#include <cstdint>
#include <functional>
#include <iosfwd>

#include "cpu/cpuinputbase.h"

struct InspectionReport {
    int difficulty = 0;
    int speed = 0;
    int density = 0;
    int aim = 0;
    int tricky = 0;
};

// Five lines "difficulty:\t", "density:\t", "speed:\t", "aim:\t", "tricky:\t",
// each with its number: the layout of an inspection file.
void writeInspectionReport(std::ostream& out, const InspectionReport& report);

class InspectionCpu : public CpuInputBase {
public:
    // ticks gives milliseconds; the game passes its own clock, so that a game
    // on a manual clock measures density in game time. Without one, SDL's.
    explicit InspectionCpu(CpuInfo& view, std::function<std::uint32_t()> ticks = {});

    void onShotCreated(const BulletState& shot) override;
    void onEnemyCreated(const BulletState& enemy) override;
    int weight() override { return 0; }
    // Writes the report to standard output.
    void onGameEnd() override;
    void think() override {}

    // The figures as of `now` (milliseconds of the same clock).
    InspectionReport report(std::uint32_t now) const;
    InspectionReport report() const { return report(ticks()); }

private:
    std::function<std::uint32_t()> ticks;
    std::uint32_t startTicks;
    int created = 0;        // plain shots and scripted objects
    int aimedClose = 0;     // shots within 1 degree of the ship
    int aimedRoughly = 0;   // shots within 30 degrees
    // The speeds summed in firing order: the same total a list of them would
    // give, without a list that grows all game.
    double shotSpeedSum = 0;
    int scripted = 0;       // scripted enemies and bullets
};
