#include "cpu/oblivioncpu.h"

#include "util/error.h"

using namespace MSDL;

namespace {

constexpr double kDegree = 0.017453292222222222;
constexpr double kWall = 15;  // pixels: closer than this the escape turns aside

// Turn counts from flight times: a shot crawling along the escape line gives
// an absurd time, which is cut to about three weeks of play so that adding
// two of them to a turn number stays within int.
int turnsOf(double turns) {
    constexpr int kLimit = 100000000;
    const int n = truncToInt(turns);
    return n > kLimit ? kLimit : (n < -kLimit ? -kLimit : n);
}

}  // namespace

Axis getRotatedRight(Axis d) {
    switch (d) {
    case NONE: return NONE;
    case UP: return UPRIGHT;
    case UPRIGHT: return RIGHT;
    case RIGHT: return DOWNRIGHT;
    case DOWNRIGHT: return DOWN;
    case DOWN: return DOWNLEFT;
    case DOWNLEFT: return LEFT;
    case LEFT: return UPLEFT;
    case UPLEFT: return UP;
    default: throw Error("getRotatedRight: broken axis.");
    }
}

Axis getRotatedLeft(Axis d) {
    switch (d) {
    case NONE: return NONE;
    case UP: return UPLEFT;
    case UPRIGHT: return UP;
    case RIGHT: return UPRIGHT;
    case DOWNRIGHT: return RIGHT;
    case DOWN: return DOWNRIGHT;
    case DOWNLEFT: return DOWN;
    case LEFT: return DOWNLEFT;
    case UPLEFT: return LEFT;
    default: throw Error("getRotatedLeft: broken axis.");
    }
}

Axis getOpposite(Axis d) {
    Axis o = NONE;
    if (d & UP)
        o |= DOWN;
    if (d & DOWN)
        o |= UP;
    if (d & RIGHT)
        o |= LEFT;
    if (d & LEFT)
        o |= RIGHT;
    return o;
}

OblivionCpu::OblivionCpu(CpuInfo& view) : CpuInputBase("oblivion", view) { collected.reserve(planSize); }

void OblivionCpu::onShotCreated(const BulletState& shot) {
    if (historyCount == historySize) {
        aimedCount -= aimedHistory[historyStart] ? 1 : 0;
        historyStart = (historyStart + 1) % historySize;
        --historyCount;
    }
    const bool aimed = !(aimError(view, shot) > 5 * kDegree);
    aimedHistory[(historyStart + historyCount) % historySize] = aimed;
    ++historyCount;
    if (!aimed)
        return;
    ++aimedCount;
    if (escapeDirection != NONE) {
        scheduleShot(shot);
        return;
    }
    if (firstShotTurn == -1)
        firstShotTurn = lastTurn;
    collected.push_back(shot);
    if (collected.size() == planSize)
        planEscape();
}

void OblivionCpu::stopEscape() {
    endTurn = startTurn = firstShotTurn = -1;
    escapeDirection = decision = NONE;
    escaping = false;
}

void OblivionCpu::think() {
    const int turn = lastTurn;
    if (escaping) {
        if (turn > endTurn || nearWall())
            stopEscape();
    } else if (escapeDirection != NONE) {
        if (startTurn != -1 && turn >= startTurn) {
            decision = escapeDirection;
            escaping = true;
        }
    } else if (firstShotTurn != -1 && firstShotTurn + 10 < turn) {
        planEscape();
    }
    if (decision == NONE)
        return;
    auto at = [this](Axis d) -> int& { return votes[static_cast<std::size_t>(toSmallCode(d))]; };
    at(decision) = 30;
    at(getRotatedLeft(decision)) = 20;
    at(getRotatedRight(decision)) = 20;
    at(getRotatedLeft(getRotatedLeft(decision))) = 10;
    at(getRotatedRight(getRotatedRight(decision))) = 10;
    at(NONE) = 10;
}

int OblivionCpu::weight() {
    if (historyCount == 0)
        return 0;
    return static_cast<int>(50u * static_cast<unsigned>(aimedCount) / static_cast<unsigned>(historyCount));
}

bool OblivionCpu::nearWall() const {
    const Vector2 p = view.getPlayerPosition();
    const Vector2 field = view.getFieldSize();
    return ((escapeDirection & UP) && p.y < kWall) || ((escapeDirection & DOWN) && p.y > field.y - kWall) ||
           ((escapeDirection & RIGHT) && p.x > field.x - kWall) || ((escapeDirection & LEFT) && p.x < kWall);
}

// A new plan may not reverse the last escape while its shots are still in
// the air: turning back would run into them.
bool OblivionCpu::isAcceptable(Axis d) const {
    if (previousEscape == NONE)
        return true;
    const Axis o = getOpposite(d);
    return previousEscape != o && previousEscape != getRotatedRight(o) && previousEscape != getRotatedLeft(o);
}

// Near a wall a diagonal keeps its free component and a straight move turns
// sideways, towards the side with more room.
Axis OblivionCpu::correctForWalls(Axis d) const {
    const Vector2 p = view.getPlayerPosition();
    const Vector2 field = view.getFieldSize();
    const double W = field.x, H = field.y;
    switch (d) {
    case UPRIGHT:
        if (p.y < kWall)
            return RIGHT;
        if (p.x > W - kWall)
            return UP;
        return d;
    case UPLEFT:
        if (p.y < kWall)
            return LEFT;
        if (p.x < kWall)
            return UP;
        return d;
    case DOWNRIGHT:
        if (p.y > H - kWall)
            return RIGHT;
        if (p.x > W - kWall)
            return DOWN;
        return d;
    case DOWNLEFT:
        if (p.y > H - kWall)
            return LEFT;
        if (p.x < kWall)
            return DOWN;
        return d;
    case UP:
    case DOWN:
        if ((d == UP && p.y < kWall) || (d == DOWN && p.y > H - kWall))
            return p.x <= W * 0.5 ? RIGHT : LEFT;
        return d;
    case LEFT:
    case RIGHT:
        if ((d == LEFT && p.x < kWall) || (d == RIGHT && p.x > W - kWall))
            return p.y <= H * 0.5 ? DOWN : UP;
        return d;
    default:
        return d;
    }
}

// The escape runs across the mean approach of the collected shots; of the
// two ways across, an earlier escape still in force rules out turning back,
// and otherwise the side with more room wins.
void OblivionCpu::planEscape() {
    const Vector2 p = view.getPlayerPosition();
    const Vector2 field = view.getFieldSize();
    const double W = field.x, H = field.y;
    const int turn = lastTurn;
    Vector2 m;
    for (const BulletState& s : collected)
        m += Vector2(p.x - s.x, p.y - s.y);
    if (!collected.empty())
        m = m * (1.0 / static_cast<double>(collected.size()));
    if (m.y < 0)
        m = m * -1.0;
    const double a = angleOf(m);

    Axis x, y, fallback;
    auto minTrunc = [](double u, double v) { return truncToInt(u < v ? u : v); };
    if (a > 4.319689825 || a < 1.963495375) {
        x = UP;
        y = DOWN;
        fallback = p.y > H * 0.5 ? UP : DOWN;
    } else if (a > 3.534291675) {
        x = UPLEFT;
        y = DOWNRIGHT;
        fallback = minTrunc(p.x, p.y) > minTrunc(W - p.x, H - p.y) ? UPLEFT : DOWNRIGHT;
    } else if (a > 2.748893525) {
        x = RIGHT;
        y = LEFT;
        fallback = p.x <= W * 0.5 ? RIGHT : LEFT;
    } else {
        x = UPRIGHT;
        y = DOWNLEFT;
        fallback = minTrunc(p.x, H - p.y) > minTrunc(p.y, W - p.x) ? DOWNLEFT : UPRIGHT;
    }

    if (constraintTurn > turn) {
        if (!isAcceptable(x))
            escapeDirection = y;
        else if (!isAcceptable(y))
            escapeDirection = x;
    }
    if (escapeDirection == NONE)
        escapeDirection = fallback;
    escapeDirection = correctForWalls(escapeDirection);

    startTurn = -1;
    endTurn = -1;
    previousEscape = escapeDirection;
    for (const BulletState& s : collected)
        scheduleShot(s);
    collected.clear();
    firstShotTurn = -1;
}

// In a frame turned so that the escape points up, a shot crosses the ship's
// line after t = rel.x / vel.x seconds; the ship must by then have moved far
// enough for the shot to pass 20 pixels behind it. Starting when two thirds
// of the slack are gone keeps the ship where it was as long as possible.
void OblivionCpu::scheduleShot(const BulletState& shot) {
    const int turn = lastTurn;
    const int base = firstShotTurn != -1 ? firstShotTurn : turn;
    const Vector2 p = view.getPlayerPosition();
    const double angle = -(toSmallCode(escapeDirection) - 1) * 0.78539815;
    const Vector2 rel = rotateVector(Vector2(p.x - shot.x, p.y - shot.y), angle);
    const Vector2 vel = rotateVector(Vector2(shot.vx, shot.vy), angle);
    if (vel.x == 0)
        return;
    const double t = rel.x / vel.x;
    const double dt = view.getTurnTime();
    const double need = rel.y - t * vel.y + 20;
    const double moveTime = need / view.getPlayerSpeed();
    const int moveTurns = turnsOf(moveTime / dt);
    if (t < 0 || t < moveTime)
        return;
    if (escaping) {
        if (endTurn == -1 || endTurn < base + moveTurns)
            endTurn = base + moveTurns;
    } else {
        const int s = base + turnsOf((t - moveTime) * 0.6666666666666666 / dt);
        if (startTurn == -1 || startTurn > s) {
            if (endTurn != -1)
                endTurn += s - startTurn;
            startTurn = s;
        }
        if (endTurn == -1 || endTurn < startTurn + moveTurns)
            endTurn = startTurn + moveTurns;
    }
    const int crossing = turnsOf(t / dt) + turn;
    if (constraintTurn == -1 || constraintTurn < crossing)
        constraintTurn = crossing;
}
