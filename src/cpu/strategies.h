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
    HumanCpu(MSDL::InputBase* human, int influence) : CpuInputBase("human"), human(human), influence(influence) {}
    void think() override;
    int weight() override { return held ? influence : 0; }

private:
    MSDL::InputBase* human;  // not owned: the game's input
    int influence;
    bool held = false;       // button 0 at the last think
};

class PositionCpu : public CpuInputBase {
public:
    PositionCpu() : CpuInputBase("position") {}
    void think() override;
    int weight() override { return 10; }
};

class RoundtripCpu : public CpuInputBase {
public:
    RoundtripCpu() : CpuInputBase("roundtrip") {}
    void onShotCreated(const BulletState& shot) override;
    void think() override;
    int weight() override;

    std::size_t remembered() const { return shotWindow.size() - windowStart; }

    // The sweep limits are learnt from the field once per run.
    static void forgetLimits() { limitsKnown = false; }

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

    static inline bool limitsKnown = false;
    static inline int rightLimit = 0;
    static inline int leftLimit = 0;
};

class ReflectionCpu : public CpuInputBase {
public:
    ReflectionCpu() : CpuInputBase("reflection") {}
    void think() override;
    int getBestCode() const { return bestCode; }

private:
    void addDangers(const std::vector<BulletState>& bullets, const std::array<Vector2, 9>& points,
                    std::array<double, 9>& dangers) const;

    int bestCode = 0;
};

class VetoCpu : public CpuInputBase {
public:
    VetoCpu() : CpuInputBase("veto") {}
    void think() override;
};
