#pragma once
// The look-ahead voter: for each of the nine moves it flies the ship that
// way for half a second and every bullet along its own path, and counts how
// close they come and how soon. A bullet's path is read from its last
// positions: its velocity and how fast its heading turns, so a homing or
// curling bullet is followed round its bend rather than along a tangent.
// The ends of the nine runs are weighed by the room they leave, so the ship
// is not herded against an edge or into a corner, where no move is left.

#include <array>
#include <cstddef>
#include <vector>

#include "cpu/cpuinputbase.h"

class ForesightCpu : public CpuInputBase {
public:
    // Turns ahead at which the ship and the bullets are compared: close
    // together at first, where a miss decides a life, then further apart.
    static constexpr std::array<int, 14> sampleTurns = {1, 2, 3, 4, 5, 6, 8, 10, 12, 15, 18, 22, 26, 30};

    ForesightCpu() : CpuInputBase("foresight") {}
    void think() override;
    int weight() override { return 10; }

    // The danger of each move at the last think, bullets and walls together.
    const std::array<double, 9>& getDangers() const { return dangers; }

private:
    // A bullet as followed from one turn to the next.
    struct Track {
        BulletState state;
        double turnRate = 0;  // radians per turn the heading turned last turn
    };
    void followBullets(const std::vector<BulletState>& bullets);
    void addBulletDangers();
    void addRoomDangers();

    std::vector<Track> tracks;         // this turn's bullets with their turn rates
    std::vector<Track> previous;       // last turn's
    int previousTurn = -1;
    std::array<std::array<Vector2, sampleTurns.size()>, 9> shipPath{};  // per move, per sample
    std::array<double, 9> dangers{};
};
