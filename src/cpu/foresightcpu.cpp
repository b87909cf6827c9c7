#include "cpu/foresightcpu.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Two doubles side by side, added and compared lane by lane as two.
typedef double Pair __attribute__((vector_size(16)));

// What a unit of danger is worth in votes: a bullet on the ship's path a
// turn ahead costs a move about 160.
constexpr double kVotesPerDanger = 200;
// A heading that turned more than this in one turn was aimed anew, not
// curled: the bullet flies straight from there.
constexpr double kMostTurnPerTurn = 0.1;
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
    const Vector2 p = cpuInfo->getPlayerPosition();
    const Reach r = reachFrom(p);
    followBullets(cpuInfo->bullets(), r);
    const Vector2 field = cpuInfo->getFieldSize();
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
    r.dt = cpuInfo->getTurnTime();
    r.step = cpuInfo->getPlayerSpeed() * r.dt;
    for (std::size_t k = 0; k < sampleTurns.size(); ++k) {
        const double near = kNearMiss + kNearMissGrowth * sampleTurns[k];
        r.radius2[k] = near * near;
        r.reach[k] = r.step * sampleTurns[k] + near;
        r.weight[k] = 1 / (1 + sampleTurns[k] / kHalfWeightTurns);
    }
    double mostReach = 0;
    for (double reach : r.reach)
        mostReach = std::max(mostReach, std::fabs(reach));
    r.lineReach2 = (mostReach + 1) * (mostReach + 1);
    return r;
}

// The game keeps its objects in one order, dropping the dead and adding the
// new at the ends of its two lists, so last turn's bullets are met again in
// the same order. A bullet is itself a turn later when its position less one
// turn of its velocity is where it was; a few unmatched ones are skipped as
// dead before a bullet is taken for new. Every bullet is followed, but only
// those that can come near are kept for the look-ahead: in a crowded field
// they are a small part, and the rest need not be written out and read again.
void ForesightCpu::followBullets(const std::vector<BulletState>& bullets, const Reach& r) {
    const int turn = cpuInfo->getTurn();
    const double dt = r.dt;
    const bool consecutive = previousTurn >= 0 && turn == previousTurn + 1;
    previousTurn = turn;
    if (!consecutive)
        previous.clear();
    current.clear();
    nearTracks.clear();
    // Room for every bullet, as the field's own lists have: how many come
    // near changes from turn to turn, and a new most would take the heap.
    if (nearTracks.capacity() < bullets.size())
        nearTracks.reserve(std::max(bullets.size(), 2 * nearTracks.capacity()));
    std::size_t next = 0;
    for (const BulletState& b : bullets) {
        current.push_back(b);
        // A bullet too far to come near is still matched, so that those
        // after it are, but its turn is not worked out.
        const bool close = canComeClose(b, r);
        Track t{b, 0};
        const double bx = b.x - b.vx * dt;
        const double by = b.y - b.vy * dt;
        for (std::size_t m = next; m < previous.size() && m < next + 8; ++m) {
            const BulletState& o = previous[m];
            if (std::fabs(o.x - bx) < 0.01 && std::fabs(o.y - by) < 0.01) {
                const double cross = o.vx * b.vy - o.vy * b.vx;
                const double dot = o.vx * b.vx + o.vy * b.vy;
                if (close && dot > 0) {
                    // Most bullets fly straight: no turn, and atan2 would
                    // only give the same zero, sign and all.
                    const double rate = cross == 0 ? cross : std::atan2(cross, dot);
                    if (std::fabs(rate) <= kMostTurnPerTurn)
                        t.turnRate = rate;
                }
                next = m + 1;
                break;
            }
        }
        if (close && staysNearLine(t, r))
            nearTracks.push_back(t);
    }
    std::swap(previous, current);
}

// Whether a bullet can reach the ship's reach in time.
bool ForesightCpu::canComeClose(const BulletState& b, const Reach& r) {
    const int lastTurn = sampleTurns[sampleTurns.size() - 1];
    const double speed = std::sqrt(b.vx * b.vx + b.vy * b.vy);
    const double dx0 = b.x - r.ship.x, dy0 = b.y - r.ship.y;
    const double far = (speed * r.dt + r.step) * lastTurn + kNearMiss + kNearMissGrowth * lastTurn;
    return !(dx0 * dx0 + dy0 * dy0 > far * far);
}

// A bullet flying straight stays on its line: one whose line passes further
// from the ship than the furthest reach (and a pixel more, far beyond any
// rounding of its flight) meets no sample.
bool ForesightCpu::staysNearLine(const Track& t, const Reach& r) {
    const BulletState& b = t.state;
    const double dx0 = b.x - r.ship.x, dy0 = b.y - r.ship.y;
    const double ux = b.vx * r.dt, uy = b.vy * r.dt;
    const double offLine = dx0 * uy - dy0 * ux;  // distance from the line times the step's length
    return !(t.turnRate == 0 && offLine * offLine > r.lineReach2 * (ux * ux + uy * uy));
}

// Each bullet that can come near is flown along its bend, and at each sample
// turn it adds to every move whose ship it comes near: the nearer and the
// sooner, the more.
void ForesightCpu::addBulletDangers(const Reach& r) {
    const Vector2 p = r.ship;
    const double dt = r.dt;
    constexpr std::size_t K = sampleTurns.size();
    for (const Track& t : nearTracks) {
        const BulletState& b = t.state;
        // The bend is only flown for a bullet that turns.
        double c = 1, s = 0;
        if (t.turnRate != 0) {
            c = std::cos(t.turnRate);
            s = std::sin(t.turnRate);
        }
        double x = b.x, y = b.y, vx = b.vx * dt, vy = b.vy * dt;
        int flown = 0;
        for (std::size_t k = 0; k < K; ++k) {
            while (flown < sampleTurns[k]) {
                if (t.turnRate != 0) {
                    const double nvx = vx * c - vy * s;
                    vy = vx * s + vy * c;
                    vx = nvx;
                }
                x += vx;
                y += vy;
                ++flown;
            }
            const double ex = x - p.x, ey = y - p.y;
            if (ex * ex + ey * ey > r.reach[k] * r.reach[k])
                continue;
            // Which moves it comes near, found two at a time with the very
            // sums the danger is then taken from, move by move.
            const MovesAt& at = shipPath[k];
            const Pair bx = {x, x}, by = {y, y}, near2 = {r.radius2[k], r.radius2[k]};
            unsigned hits = 0;
            for (std::size_t j = 0; j < 10; j += 2) {
                const Pair qx = Pair{at.x[j], at.x[j + 1]} - bx, qy = Pair{at.y[j], at.y[j + 1]} - by;
                const auto inside = qx * qx + qy * qy < near2;
                hits |= static_cast<unsigned>(inside[0] & 1) << j | static_cast<unsigned>(inside[1] & 1) << (j + 1);
            }
            while (hits != 0) {
                const auto i = static_cast<std::size_t>(__builtin_ctz(hits));
                hits &= hits - 1;
                const double qx = at.x[i] - x, qy = at.y[i] - y;
                const double d2 = qx * qx + qy * qy;
                const double f = 1 - d2 / r.radius2[k];
                dangers[i] += r.weight[k] * f * f;
            }
        }
    }
}

// Where each move ends after the look-ahead: close to an edge, and worse in
// a corner, a bullet that comes has only half the moves left to meet it; and
// high up in the field the ship meets the bullets with no time to spare.
void ForesightCpu::addRoomDangers() {
    const Vector2 field = cpuInfo->getFieldSize();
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
