#pragma once
// Five voters of the committee. The veto forbids moves into bullets, the
// reflection player steers away from the stream, the position player keeps
// the ship off the walls and low, the round-trip player sweeps sideways under
// aimed fire, and the human player lets a person push the committee.

#include <array>
#include <cstddef>
#include <utility>
#include <vector>

#include "cpu/cpuinputbase.h"

class HumanCpu : public CpuInputBase {
public:
    // human may be null: then the person has no say.
    HumanCpu(CpuInfo& view, MSDL::InputBase* human, int influence)
        : CpuInputBase("human", view), human(human), influence(influence) {}
    void think() override;
    int weight() override { return held ? influence : 0; }

private:
    MSDL::InputBase* human;  // not owned: the game's input
    int influence;
    bool held = false;       // button 0 at the last think
};

class PositionCpu : public CpuInputBase {
public:
    explicit PositionCpu(CpuInfo& view) : CpuInputBase("position", view) {}
    void think() override;
    int weight() override { return 10; }
};

class RoundtripCpu : public CpuInputBase {
public:
    explicit RoundtripCpu(CpuInfo& view) : CpuInputBase("roundtrip", view) {}
    void onShotCreated(const BulletState& shot) override;
    void think() override;
    int weight() override;

    std::size_t remembered() const { return shotWindow.size() - windowStart; }

private:
    struct Entry {
        bool roughlyAimed;
        int expiry;  // last turn the shot still counts
    };
    void dropExpired(int turn);

    // A queue kept in one vector: the front advances and the dead part is
    // cut off now and then, so a steady stream of shots allocates nothing.
    std::vector<Entry> shotWindow;
    std::size_t windowStart = 0;
    std::size_t roughlyAimedCount = 0;
    bool goingRight = true;
    // The sweep's turning points, learnt from the field at the first think
    // and kept for the game.
    bool limitsKnown = false;
    int rightLimit = 0;  // pixels
    int leftLimit = 0;   // pixels
};

class ReflectionCpu : public CpuInputBase {
public:
    explicit ReflectionCpu(CpuInfo& view) : CpuInputBase("reflection", view) {}
    void think() override;
    int getBestCode() const { return bestCode; }

private:
    void addDangers(const std::vector<BulletState>& bullets, const std::array<Vector2, 9>& points,
                    std::array<double, 9>& dangers) const;

    int bestCode = 0;
};

class VetoCpu : public CpuInputBase {
public:
    explicit VetoCpu(CpuInfo& view) : CpuInputBase("veto", view) {}
    void think() override;
};
