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
    // What the look-ahead reaches this turn, from the ship's place and speed.
    struct Reach {
        Vector2 ship;
        double dt = 0, step = 0;
        std::array<double, sampleTurns.size()> radius2{}, reach{}, weight{};
        double lineReach2 = 0;
    };
    Reach reachFrom(const Vector2& ship) const;
    void followBullets(const std::vector<BulletState>& bullets, const Reach& r);
    static bool canComeClose(const BulletState& b, const Reach& r);
    static bool staysNearLine(const Track& t, const Reach& r);
    void addBulletDangers(const Reach& r);
    void addRoomDangers();

    std::vector<Track> nearTracks;     // this turn's bullets that can come near, with their turn rates
    std::vector<BulletState> previous; // every bullet of last turn, in the game's order
    std::vector<BulletState> current;  // this turn's, kept for the next
    int previousTurn = -1;
    // Where the ship of each move is at each sample, x and y apart so that
    // the nine moves are compared with a bullet two at a time; a tenth,
    // never near (NaN), pads them to five pairs.
    struct alignas(16) MovesAt {
        std::array<double, 10> x, y;
    };
    std::array<MovesAt, sampleTurns.size()> shipPath{};  // per sample
    std::array<double, 9> dangers{};
};
