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
#include <cstdint>
#include <vector>

#include "cpu/cpuinputbase.h"

class ForesightCpu : public CpuInputBase {
public:
    // Turns ahead at which the ship and the bullets are compared: close
    // together at first, where a miss decides a life, then further apart.
    static constexpr std::array<int, 14> sampleTurns = {1, 2, 3, 4, 5, 6, 8, 10, 12, 15, 18, 22, 26, 30};
    static constexpr std::size_t kSamples = sampleTurns.size();

    explicit ForesightCpu(CpuInfo& view) : CpuInputBase("foresight", view) {}
    void think() override;
    int weight() override { return 10; }

    // The danger of each move at the last think, bullets and walls together.
    const std::array<double, 9>& getDangers() const { return dangers; }

private:
    // Two doubles side by side, added and compared lane by lane as two.
    typedef double Pair __attribute__((vector_size(16)));
    // A bullet as followed from one turn to the next.
    struct Track {
        BulletState state;
        double turnRate = 0;  // radians per turn the heading turned last turn
    };
    // What the look-ahead reaches this turn, from the ship's place and speed.
    struct Reach {
        Vector2 ship;
        double dt = 0, step = 0;
        std::array<double, sampleTurns.size()> radius2{}, reach{}, reach2{}, weight{};
        double lineReach2 = 0;
    };
    Reach reachFrom(const Vector2& ship) const;
    void followBullets(const std::vector<BulletState>& bullets, const Reach& r);
    // Of a run of bullets, bit i for the i-th: which can come near in time,
    // and which fly on a line that never comes near.
    struct Reachable {
        static constexpr std::size_t kBullets = 64;
        std::uint64_t close = 0, offLine = 0;
    };
    static Reachable sortOut(const BulletState* b, std::size_t count, const Reach& r);
    // Last turn's bullets, as this turn's are matched to them in order.
    class LastTurn {
    public:
        static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
        explicit LastTurn(const std::vector<Vector2>& places) : places(places.data()), count(places.size()) {}
        // The bullet that was at `before` (x, y), if any; the search goes on
        // after it.
        std::size_t match(const Pair& before);

    private:
        static constexpr std::size_t kWindow = 8;  // seven after the next, and a pad
        static constexpr std::size_t kReadAhead = 32;  // places
        static bool same(const Vector2& was, const Pair& before);
        std::size_t matchFurther(const Pair& before);
        const Vector2* places;  // not owned
        std::size_t count;
        std::size_t next = 0;
        std::size_t windowAt = kNone;
        alignas(16) std::array<double, kWindow> windowX, windowY;
    };
    // Two bullets' places at each sample, side by side, x and y apart.
    struct PairPath {
        std::array<Pair, kSamples> x, y;
    };
    void addBulletDangers(const Reach& r);
    static unsigned flyBend(const Track& t, const Reach& r, PairPath& path, std::size_t lane);
    void addNearMoves(std::size_t k, double x, double y, const Reach& r, std::array<Pair, 5>& sums) const;
    void addRoomDangers();

    std::vector<Track> nearTracks;     // this turn's bullets that can come near, with their turn rates
    // Every bullet of a turn, in the game's order: places and velocities
    // apart, since all places are read to match the next turn's bullets
    // and only a few velocities.
    struct Seen {
        std::vector<Vector2> places, velocities;
    };
    Seen previous;  // last turn's
    Seen current;   // this turn's, kept for the next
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
