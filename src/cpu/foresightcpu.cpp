#include "cpu/foresightcpu.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "util/room.h"

namespace {

// What a unit of danger is worth in votes: a bullet on the ship's path a
// turn ahead costs a move about 160.
constexpr double kVotesPerDanger = 200;
// A heading that turned more than this in one turn was aimed anew, not
// curled: the bullet flies straight from there.
constexpr double kMostTurnPerTurn = 0.1;
// How close, pixels, a bullet's place less one turn of its velocity must be
// to where a bullet of last turn was, both ways, for the two to be one.
constexpr double kSamePlace = 0.01;
// Near miss distance at the first sample and how it widens per turn
// ahead, pixels: the further ahead, the less sure the paths are.
constexpr double kNearMiss = 6;
constexpr double kNearMissGrowth = 0.5;
// Turns ahead at which a sample counts half as much as one right now.
constexpr double kHalfWeightTurns = 4;
// The room a move leaves: edges are felt from this far, pixels ...
constexpr double kEdgeMargin = 50;
constexpr double kEdgeDanger = 0.5;
// ... and the upper part of the field, the share of its height.
constexpr double kTopBand = 0.4;
constexpr double kTopDanger = 0.5;

}  // namespace

void ForesightCpu::think() {
    const Vector2 p = view.getPlayerPosition();
    const Reach r = reachFrom(p);
    followBullets(view.bullets(), r);
    const Vector2 field = view.getFieldSize();
    const double step = r.step;
    for (std::size_t i = 0; i < 9; ++i)
        for (std::size_t k = 0; k < sampleTurns.size(); ++k) {
            const double s = step * sampleTurns[k];
            const double x = p.x + directionVector[i].x * s;
            const double y = p.y + directionVector[i].y * s;
            shipPath[k].x[i] = std::clamp(x, 0.0, field.x);
            shipPath[k].y[i] = std::clamp(y, 0.0, field.y);
        }
    for (MovesAt& at : shipPath)
        at.x[9] = at.y[9] = std::numeric_limits<double>::quiet_NaN();
    dangers.fill(0);
    addBulletDangers(r);
    addRoomDangers();
    for (std::size_t i = 0; i < 9; ++i)
        votes[i] = -truncToInt(std::min(dangers[i] * kVotesPerDanger, 1e6));
}

ForesightCpu::Reach ForesightCpu::reachFrom(const Vector2& ship) const {
    Reach r;
    r.ship = ship;
    r.dt = view.getTurnTime();
    r.step = view.getPlayerSpeed() * r.dt;
    for (std::size_t k = 0; k < sampleTurns.size(); ++k) {
        const double near = kNearMiss + kNearMissGrowth * sampleTurns[k];
        r.radius2[k] = near * near;
        r.reach[k] = r.step * sampleTurns[k] + near;
        r.reach2[k] = r.reach[k] * r.reach[k];
        r.weight[k] = 1 / (1 + sampleTurns[k] / kHalfWeightTurns);
    }
    double mostReach = 0;
    for (double reach : r.reach)
        mostReach = std::max(mostReach, std::fabs(reach));
    r.lineReach2 = (mostReach + 1) * (mostReach + 1);
    return r;
}

// Whether a place less one turn of velocity is where a bullet of last turn
// was: within 0.01 pixels both ways, x and y tested at once.
inline bool ForesightCpu::LastTurn::same(const Vector2& was, const Pair& before) {
    const Pair off = _mm_andnot_pd(Pair{-0.0, -0.0}, Pair{was.x, was.y} - before);
    return _mm_movemask_pd(_mm_cmplt_pd(off, Pair{kSamePlace, kSamePlace})) == 3;
}

// The next bullet of last turn is nearly always the one, so that test is
// made in the loop over the bullets; the rest of the window is looked at
// apart. Last turn's places are read in order, some way ahead, so that they
// are at hand when their bullets come.
inline std::size_t ForesightCpu::LastTurn::match(const Pair& before) {
    if (next >= count)
        return kNone;
    if (next + kReadAhead < count)
        __builtin_prefetch(places + next + kReadAhead);
    if (same(places[next], before))
        return next++;
    return matchFurther(before);
}

// The game keeps its objects in one order, dropping the dead and adding the
// new at the ends of its two lists, so last turn's bullets are met again in
// the same order. A bullet is itself a turn later when its position less one
// turn of its velocity is where it was; a few unmatched ones are skipped as
// dead before a bullet is taken for new. Every bullet is followed, but only
// those that can come near are kept for the look-ahead: in a crowded field
// they are a small part, and the rest need not be written out and read again.
void ForesightCpu::followBullets(const std::vector<BulletState>& bullets, const Reach& r) {
    const int turn = view.getTurn();
    const bool consecutive = previousTurn >= 0 && turn == previousTurn + 1;
    previousTurn = turn;
    if (!consecutive) {
        previous.places.clear();
        previous.velocities.clear();
    }
    nearTracks.clear();
    // Room for every bullet, as the field's own lists have: how many come
    // near changes from turn to turn, and a new most would take the heap.
    const std::size_t n = bullets.size();
    makeRoom(nearTracks, n);
    for (std::vector<Vector2>* list : {&current.places, &current.velocities}) {
        makeRoom(*list, n);
        list->resize(n);
    }
    const Pair dt = {r.dt, r.dt};
    LastTurn last(previous.places);
    Reachable reachable;
    for (std::size_t i = 0; i < n; ++i) {
        const BulletState& b = bullets[i];
        current.places[i] = Vector2(b.x, b.y);
        current.velocities[i] = Vector2(b.vx, b.vy);
        if (i % Reachable::kBullets == 0)
            reachable = sortOut(&b, std::min(Reachable::kBullets, n - i), r);
        const std::size_t o = last.match(Pair{b.x, b.y} - Pair{b.vx, b.vy} * dt);
        // A bullet too far to come near is still matched, so that those
        // after it are, but its turn is not worked out.
        const bool close = reachable.close & 1, offLine = reachable.offLine & 1;
        reachable.close >>= 1;
        reachable.offLine >>= 1;
        if (!close)
            continue;
        Track t{b, 0};
        if (o != LastTurn::kNone) {
            const Vector2& was = previous.velocities[o];
            const double cross = was.x * b.vy - was.y * b.vx;
            const double dot = was.x * b.vx + was.y * b.vy;
            if (dot > 0) {
                // Most bullets fly straight: no turn, and atan2 would
                // only give the same zero, sign and all.
                const double rate = cross == 0 ? cross : std::atan2(cross, dot);
                if (std::fabs(rate) <= kMostTurnPerTurn)
                    t.turnRate = rate;
            }
        }
        // A bullet flying straight stays on its line.
        if (t.turnRate != 0 || !offLine)
            nearTracks.push_back(t);
    }
    std::swap(previous, current);
}

// When the next is not the one, the seven after it are tested together.
// While bullets go unmatched the window stays where it is, so it is laid out
// (x and y apart, two at a time) once for all of them.
std::size_t ForesightCpu::LastTurn::matchFurther(const Pair& before) {
    if (windowAt != next) {
        windowAt = next;
        // A NaN never matches: the pad, and the window's part past the end.
        for (std::size_t j = 0; j < kWindow; ++j) {
            const std::size_t m = next + 1 + j;
            const bool there = j + 1 < kWindow && m < count;
            windowX[j] = there ? places[m].x : std::numeric_limits<double>::quiet_NaN();
            windowY[j] = there ? places[m].y : std::numeric_limits<double>::quiet_NaN();
        }
    }
    const Pair bx = {before[0], before[0]}, by = {before[1], before[1]};
    const Pair sign = {-0.0, -0.0}, within = {kSamePlace, kSamePlace};
    unsigned found = 0;
    for (std::size_t j = 0; j < kWindow; j += 2) {
        const Pair offX = _mm_andnot_pd(sign, _mm_load_pd(&windowX[j]) - bx);
        const Pair offY = _mm_andnot_pd(sign, _mm_load_pd(&windowY[j]) - by);
        const Pair both = _mm_and_pd(_mm_cmplt_pd(offX, within), _mm_cmplt_pd(offY, within));
        found |= static_cast<unsigned>(_mm_movemask_pd(both)) << j;
    }
    if (found == 0)
        return kNone;
    const std::size_t m = next + 1 + static_cast<std::size_t>(__builtin_ctz(found));
    next = m + 1;
    return m;
}

// Which of a run of bullets can reach the ship's reach in time, and which
// fly on a line that passes further from the ship than the furthest reach
// (and a pixel more, far beyond any rounding of their flight), so that
// flying straight they meet no sample. Two at a time, each lane by the same
// steps as one bullet alone; an odd last bullet is paired with itself, and
// the bit past the run is never read.
ForesightCpu::Reachable ForesightCpu::sortOut(const BulletState* b, std::size_t count, const Reach& r) {
    const double lastTurn = sampleTurns[kSamples - 1];
    const Pair dt = {r.dt, r.dt}, step = {r.step, r.step}, turns = {lastTurn, lastTurn};
    const Pair nearMiss = {kNearMiss, kNearMiss};
    const Pair growth = {kNearMissGrowth * lastTurn, kNearMissGrowth * lastTurn};
    const Pair shipX = {r.ship.x, r.ship.x}, shipY = {r.ship.y, r.ship.y};
    const Pair lineReach2 = {r.lineReach2, r.lineReach2};
    Reachable sorted;
    for (std::size_t i = 0; i < count; i += 2) {
        const BulletState& p = b[i];
        const BulletState& q = b[i + 1 < count ? i + 1 : i];
        const Pair vx = {p.vx, q.vx}, vy = {p.vy, q.vy};
        const Pair speed = _mm_sqrt_pd(vx * vx + vy * vy);
        const Pair dx0 = Pair{p.x, q.x} - shipX, dy0 = Pair{p.y, q.y} - shipY;
        const Pair far = (speed * dt + step) * turns + nearMiss + growth;
        const auto close = static_cast<unsigned>(_mm_movemask_pd(_mm_cmpngt_pd(dx0 * dx0 + dy0 * dy0, far * far)));
        sorted.close |= static_cast<std::uint64_t>(close) << i;
        const Pair ux = vx * dt, uy = vy * dt;
        const Pair offLine = dx0 * uy - dy0 * ux;  // distance from the line times the step's length
        const Pair beyond = _mm_cmpgt_pd(offLine * offLine, lineReach2 * (ux * ux + uy * uy));
        const auto off = static_cast<unsigned>(_mm_movemask_pd(beyond));
        sorted.offLine |= static_cast<std::uint64_t>(off) << i;
    }
    return sorted;
}

// What a bullet at (x, y) at sample k adds to each move whose ship it comes
// near, two moves at a time. A move it does not come near gets plus zero
// added, so that no branch waits on which: a danger is a sum of terms no
// less than zero, started at plus zero, which plus zero leaves exactly as
// it was. Inlined into the flight, so that the sums stay in registers.
__attribute__((always_inline)) inline void ForesightCpu::addNearMoves(std::size_t k, double x, double y, const Reach& r,
                                                                      std::array<Pair, 5>& sums) const {
    const MovesAt& at = shipPath[k];
    const Pair bx = {x, x}, by = {y, y}, near2 = {r.radius2[k], r.radius2[k]};
    const Pair weight = {r.weight[k], r.weight[k]}, one = {1, 1};
#pragma GCC unroll 5
    for (std::size_t j = 0; j < 5; ++j) {
        const Pair qx = _mm_load_pd(&at.x[2 * j]) - bx, qy = _mm_load_pd(&at.y[2 * j]) - by;
        const Pair d2 = qx * qx + qy * qy;
        const Pair f = one - d2 / near2;
        sums[j] += _mm_and_pd(weight * f * f, _mm_cmplt_pd(d2, near2));
    }
}

// Each bullet that can come near is flown along its bend, and at each sample
// turn it adds to every move whose ship it comes near: the nearer and the
// sooner, the more. Four bullets are flown at a time, two side by side in
// each of two lanes, each by its own additions, so that their flights
// overlap instead of waiting on each other; then their samples within reach
// are visited bullet by bullet, in the same order as ever, so that every
// danger adds up in the same order.
void ForesightCpu::addBulletDangers(const Reach& r) {
    constexpr std::size_t kTogether = 4;
    const Pair shipX = {r.ship.x, r.ship.x}, shipY = {r.ship.y, r.ship.y};
    const Pair dt = {r.dt, r.dt};
    std::array<Pair, 5> sums{};  // the nine moves' dangers, two at a time
    std::array<PairPath, kTogether / 2> paths;
    for (std::size_t first = 0; first < nearTracks.size(); first += kTogether) {
        const std::size_t count = std::min(kTogether, nearTracks.size() - first);
        const Track* tracks = nearTracks.data() + first;
        // Straight on. A missing fourth flies as the last one, and is not read.
        std::array<Pair, kTogether / 2> x, y, vx, vy;
        for (std::size_t p = 0; p < kTogether / 2; ++p) {
            const BulletState& a = tracks[std::min(2 * p, count - 1)].state;
            const BulletState& b = tracks[std::min(2 * p + 1, count - 1)].state;
            x[p] = Pair{a.x, b.x};
            y[p] = Pair{a.y, b.y};
            vx[p] = Pair{a.vx, b.vx} * dt;
            vy[p] = Pair{a.vy, b.vy} * dt;
        }
        std::array<unsigned, kTogether / 2> reached{};  // bit 2k + lane: sample k within reach
        std::size_t k = 0;
#pragma GCC unroll 30
        for (int turn = 1; turn <= sampleTurns[kSamples - 1]; ++turn) {
#pragma GCC unroll 2
            for (std::size_t p = 0; p < kTogether / 2; ++p) {
                x[p] += vx[p];
                y[p] += vy[p];
            }
            if (turn == sampleTurns[k]) {
                const Pair reach2 = {r.reach2[k], r.reach2[k]};
#pragma GCC unroll 2
                for (std::size_t p = 0; p < kTogether / 2; ++p) {
                    paths[p].x[k] = x[p];
                    paths[p].y[k] = y[p];
                    const Pair ex = x[p] - shipX, ey = y[p] - shipY;
                    const Pair within = _mm_cmpngt_pd(ex * ex + ey * ey, reach2);
                    reached[p] |= static_cast<unsigned>(_mm_movemask_pd(within)) << (2 * k);
                }
                ++k;
            }
        }
        for (std::size_t j = 0; j < count; ++j) {
            const Track& t = tracks[j];
            PairPath& path = paths[j / 2];
            const std::size_t lane = j % 2;
            unsigned samples = reached[j / 2] & (0x55555555u << lane);
            if (t.turnRate != 0)
                samples = flyBend(t, r, path, lane);
            while (samples != 0) {
                const auto s = static_cast<std::size_t>(__builtin_ctz(samples)) / 2;
                samples &= samples - 1;
                addNearMoves(s, path.x[s][lane], path.y[s][lane], r, sums);
            }
        }
    }
    for (std::size_t i = 0; i < 9; ++i)
        dangers[i] += sums[i / 2][i % 2];
}

// A bullet that turns, flown round its bend into its lane of the path;
// gives its samples within reach as the straight flight marks them.
unsigned ForesightCpu::flyBend(const Track& t, const Reach& r, PairPath& path, std::size_t lane) {
    const double c = std::cos(t.turnRate), s = std::sin(t.turnRate);
    const BulletState& b = t.state;
    double x = b.x, y = b.y, vx = b.vx * r.dt, vy = b.vy * r.dt;
    int flown = 0;
    unsigned reached = 0;
    for (std::size_t k = 0; k < kSamples; ++k) {
        for (; flown < sampleTurns[k]; ++flown) {
            const double nvx = vx * c - vy * s;
            vy = vx * s + vy * c;
            vx = nvx;
            x += vx;
            y += vy;
        }
        path.x[k][lane] = x;
        path.y[k][lane] = y;
        const double ex = x - r.ship.x, ey = y - r.ship.y;
        reached |= static_cast<unsigned>(!(ex * ex + ey * ey > r.reach2[k])) << (2 * k + lane);
    }
    return reached;
}

// Where each move ends after the look-ahead: close to an edge, and worse in
// a corner, a bullet that comes has only half the moves left to meet it; and
// high up in the field the ship meets the bullets with no time to spare.
void ForesightCpu::addRoomDangers() {
    const Vector2 field = view.getFieldSize();
    const double topBand = field.y * kTopBand;
    auto edge = [](double v, double size) {
        const double room = std::min(v, size - v);
        const double f = std::max(0.0, 1 - room / kEdgeMargin);
        return f * f;
    };
    for (std::size_t i = 0; i < 9; ++i) {
        const MovesAt& last = shipPath[sampleTurns.size() - 1];
        const Vector2 e(last.x[i], last.y[i]);
        double d = kEdgeDanger * (edge(e.x, field.x) + edge(e.y, field.y));
        if (e.y < topBand)
            d += kTopDanger * (1 - e.y / topBand);
        dangers[i] += d;
    }
}
