#pragma once
// The escape planner: it collects shots aimed at the ship, picks a direction
// across their stream, works out from their flight times when the ship must
// start and how long it must keep moving for them to pass 20 pixels behind,
// and votes for that direction during exactly that window.

#include <array>
#include <cstddef>
#include <vector>

#include "cpu/cpuinputbase.h"

// 45 degrees clockwise and anticlockwise; NONE stays NONE. Any value that is
// none of the nine directions throws MSDL::Error.
MSDL::Axis getRotatedRight(MSDL::Axis direction);
MSDL::Axis getRotatedLeft(MSDL::Axis direction);
// UP and DOWN swapped, RIGHT and LEFT swapped.
MSDL::Axis getOpposite(MSDL::Axis direction);

class OblivionCpu : public CpuInputBase {
public:
    static constexpr std::size_t planSize = 50;      // shots that force a plan
    static constexpr std::size_t historySize = 100;  // shots the weight looks back on

    explicit OblivionCpu(CpuInfo& view);
    void onShotCreated(const BulletState& shot) override;
    void think() override;
    int weight() override;

    MSDL::Axis getEscapeDirection() const { return escapeDirection; }
    bool isEscaping() const { return escaping; }
    int getStartTurn() const { return startTurn; }
    int getEndTurn() const { return endTurn; }

private:
    void planEscape();
    void scheduleShot(const BulletState& shot);
    bool isAcceptable(MSDL::Axis direction) const;
    bool nearWall() const;
    MSDL::Axis correctForWalls(MSDL::Axis direction) const;
    void stopEscape();

    MSDL::Axis escapeDirection = MSDL::NONE;  // NONE: no plan
    bool escaping = false;
    int firstShotTurn = -1;        // of the first collected shot
    std::vector<BulletState> collected;  // aimed shots waiting for a plan
    int startTurn = -1;
    int endTurn = -1;              // last turn of the escape
    int constraintTurn = -1;       // until then a new plan may not turn back
    MSDL::Axis previousEscape = MSDL::NONE;
    // The last shots' aimed flags, oldest at historyStart.
    std::array<bool, historySize> aimedHistory{};
    std::size_t historyStart = 0;
    std::size_t historyCount = 0;
    std::size_t aimedCount = 0;
};
