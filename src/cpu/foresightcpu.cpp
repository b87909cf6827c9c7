#include "cpu/foresightcpu.h"

#include <algorithm>
#include <cmath>

namespace {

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
    followBullets(cpuInfo->bullets());
    const Vector2 p = cpuInfo->getPlayerPosition();
    const Vector2 field = cpuInfo->getFieldSize();
    const double step = cpuInfo->getPlayerSpeed() * cpuInfo->getTurnTime();
    for (std::size_t i = 0; i < 9; ++i)
        for (std::size_t k = 0; k < sampleTurns.size(); ++k) {
            const double s = step * sampleTurns[k];
            const double x = p.x + directionVector[i].x * s;
            const double y = p.y + directionVector[i].y * s;
            shipPath[i][k] = Vector2(std::clamp(x, 0.0, field.x), std::clamp(y, 0.0, field.y));
        }
    dangers.fill(0);
    addBulletDangers();
    addRoomDangers();
    for (std::size_t i = 0; i < 9; ++i)
        votes[i] = -truncToInt(std::min(dangers[i] * kVotesPerDanger, 1e6));
}

// The game keeps its objects in one order, dropping the dead and adding the
// new at the ends of its two lists, so last turn's bullets are met again in
// the same order. A bullet is itself a turn later when its position less one
// turn of its velocity is where it was; a few unmatched ones are skipped as
// dead before a bullet is taken for new.
void ForesightCpu::followBullets(const std::vector<BulletState>& bullets) {
    const int turn = cpuInfo->getTurn();
    const double dt = cpuInfo->getTurnTime();
    const bool consecutive = previousTurn >= 0 && turn == previousTurn + 1;
    previousTurn = turn;
    std::swap(tracks, previous);
    tracks.clear();
    if (!consecutive)
        previous.clear();
    std::size_t next = 0;
    for (const BulletState& b : bullets) {
        Track t{b, 0};
        const double bx = b.x - b.vx * dt;
        const double by = b.y - b.vy * dt;
        for (std::size_t m = next; m < previous.size() && m < next + 8; ++m) {
            const BulletState& o = previous[m].state;
            if (std::fabs(o.x - bx) < 0.01 && std::fabs(o.y - by) < 0.01) {
                const double cross = o.vx * b.vy - o.vy * b.vx;
                const double dot = o.vx * b.vx + o.vy * b.vy;
                if (dot > 0) {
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
        tracks.push_back(t);
    }
}

// Each bullet is flown along its bend, and at each sample turn it adds to
// every move whose ship it comes near: the nearer and the sooner, the more.
// A bullet that cannot reach the ship's reach in time is skipped at once.
void ForesightCpu::addBulletDangers() {
    const Vector2 p = cpuInfo->getPlayerPosition();
    const double dt = cpuInfo->getTurnTime();
    const double step = cpuInfo->getPlayerSpeed() * dt;
    const double r0 = kNearMiss, rGrow = kNearMissGrowth;
    constexpr std::size_t K = sampleTurns.size();
    const int lastTurn = sampleTurns[K - 1];
    std::array<double, K> radius2{}, reach{}, w{};
    for (std::size_t k = 0; k < K; ++k) {
        const double r = r0 + rGrow * sampleTurns[k];
        radius2[k] = r * r;
        reach[k] = step * sampleTurns[k] + r;
        w[k] = 1 / (1 + sampleTurns[k] / kHalfWeightTurns);
    }
    double mostReach = 0;
    for (double r : reach)
        mostReach = std::max(mostReach, std::fabs(r));
    const double lineReach2 = (mostReach + 1) * (mostReach + 1);
    for (const Track& t : tracks) {
        const BulletState& b = t.state;
        const double speed = std::sqrt(b.vx * b.vx + b.vy * b.vy);
        const double dx0 = b.x - p.x, dy0 = b.y - p.y;
        const double far = (speed * dt + step) * lastTurn + r0 + rGrow * lastTurn;
        if (dx0 * dx0 + dy0 * dy0 > far * far)
            continue;
        // A bullet flying straight stays on its line: one whose line passes
        // further from the ship than the furthest reach (and a pixel more,
        // far beyond any rounding of its flight) meets no sample.
        const double ux = b.vx * dt, uy = b.vy * dt;
        const double offLine = dx0 * uy - dy0 * ux;  // distance from the line times the step's length
        if (t.turnRate == 0 && offLine * offLine > lineReach2 * (ux * ux + uy * uy))
            continue;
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
            if (ex * ex + ey * ey > reach[k] * reach[k])
                continue;
            for (std::size_t i = 0; i < 9; ++i) {
                const double qx = shipPath[i][k].x - x, qy = shipPath[i][k].y - y;
                const double d2 = qx * qx + qy * qy;
                if (d2 < radius2[k]) {
                    const double f = 1 - d2 / radius2[k];
                    dangers[i] += w[k] * f * f;
                }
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
        const Vector2& e = shipPath[i][sampleTurns.size() - 1];
        double d = kEdgeDanger * (edge(e.x, field.x) + edge(e.y, field.y));
        if (e.y < topBand)
            d += kTopDanger * (1 - e.y / topBand);
        dangers[i] += d;
    }
}
