#include "world/world.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iostream>

#include "bulletml/document.h"
#include "bulletml/workmeter.h"
#include "catalogue/bulletinfo.h"
#include "cpu/chairmancpu.h"
#include "media/clock.h"
#include "media/surface.h"
#include "util/error.h"
#include "world/actionsource.h"
#include "world/cpuinfotorvex.h"
#include "world/enemy.h"
#include "world/enemycommand.h"
#include "world/enemycommandlua.h"
#include "world/player.h"
#include "world/replay.h"
#include "world/shot.h"

namespace {

// The room a new game's record takes at once: ten minutes of turns at 60 a
// second, and random draws for a pattern that draws a few every turn.
// Untouched room costs address space only, not memory.
constexpr std::size_t kReservedTurns = 10 * 60 * 60;
constexpr std::size_t kReservedDrawsPerTurn = 8;

// A crowded field does not fit the cache, and every walk over it asks for
// the object a few places ahead before it works on the current one, so it
// does not wait on every object in turn. Each walk asks only for the lines
// it reads: with tens of thousands of objects, the memory system's few
// outstanding requests are what a turn waits on.
constexpr std::size_t kAhead = 16;

// Forced inline: GCC takes a function that only prefetches for one without
// effect and drops every call to it, and with it the prefetch.
#define TORVEX_PREFETCH_HELPER inline __attribute__((always_inline))

// What the walk over the field reads of an object: its Charactor, one
// cache line.
TORVEX_PREFETCH_HELPER void prefetchCharactor(const Charactor* object) { __builtin_prefetch(object); }

// What a script step reads of its enemy beyond the line the walk reads: the
// line with the command.
TORVEX_PREFETCH_HELPER void prefetchCommandLine(const Enemy* enemy) { __builtin_prefetch(&enemy->command); }

// What the command's step reads first, as the enemy learnt it at its last
// step.
TORVEX_PREFETCH_HELPER void prefetchHotData(const Enemy* enemy) {
    if (const auto* hot = static_cast<const char*>(enemy->commandHotData)) {
        __builtin_prefetch(hot);
        __builtin_prefetch(hot + 64);
    }
}

// A cheap integer box first; only objects within 20 pixels on both axes get
// the exact test, which the ship does in its half of the double dispatch.
// An object that died this turn can still be far outside the field (or at
// NaN): truncating such a centre, or subtracting two, would overflow.
// Truncation moves each value by less than 1, so two values more than 22
// apart (or not numbers) are never within 20 once truncated.
bool within20(double a, double b) {
    if (!(std::fabs(a) < 1e9 && std::fabs(b) < 1e9))
        return false;
    return std::abs(static_cast<long long>(a) - static_cast<long long>(b)) <= 20;
}

// Nearly every object is turned away by the first test, made on both axes
// at once: one branch the processor predicts well, where a test of one
// axis alone passes every object of the ship's column.
bool nearShip(const Vector2& ship, const Vector2& c) {
    if (!((std::fabs(ship.x - c.x) < 22.0) & (std::fabs(ship.y - c.y) < 22.0)))
        return false;
    return within20(ship.x, c.x) && within20(ship.y, c.y);
}

}  // namespace

World::World(PlaySettings settings, WorldSetup setup)
    : settings_(std::move(settings)), field(setup.field), images(setup.images), catalogue(setup.catalogue),
      clock(setup.clock), shell(setup.shell),
      ownScripts(setup.scripts == nullptr ? std::make_unique<ScriptRoom>() : nullptr),
      scriptRoom(setup.scripts != nullptr ? setup.scripts : ownScripts.get()),
      ownMeter(setup.meter == nullptr ? std::make_unique<FieldMeter>() : nullptr),
      meter(setup.meter != nullptr ? setup.meter : ownMeter.get()) {
    // A settings file can only say fps 0 by damage; the default serves then.
    fps = settings_.fps > 0 ? settings_.fps : 60;
    interval = 1000 / fps;
    timeStep = 1.0 / fps;
    if (settings_.speedChanged)
        timeStep *= settings_.speed;
    if (setup.maxObjects != 0)
        maxObjects = setup.maxObjects;
    rank = settings_.level * 0.01;
    // Made first: a boss's script may draw a number as soon as it loads.
    if (settings_.replayPlayback && setup.record != nullptr) {
        recorder = std::move(setup.record);
    } else {
        recorder = std::make_unique<ReplayRecord>(builtInCount(), setup.seed);
        // A record grown by doubling would take the heap every few turns of
        // a game's first minutes; their room is taken at once instead.
        recorder->reserve(kReservedTurns, kReservedTurns * kReservedDrawsPerTurn);
    }

    startComputerPlayers(setup.cpuConfPath, setup.voteScreen, setup.input);
    MSDL::InputBase* steering = cpuInput != nullptr ? static_cast<MSDL::InputBase*>(cpuInput.get()) : setup.input;
    auto ship = std::make_unique<Player>(*this, Vector2(150, 350), images[0], field, steering);
    player = ship.get();
    adopt(std::move(ship));

    actionSource = std::make_unique<ActionSource>(*this);
    for (int i = 0; i < settings_.enemyCount; ++i)
        addBoss(Vector2(150, 100 + 10 * i));
}

// The committee reads the view and the objects; the objects' commands may
// hold Lua states that close as they go.
World::~World() {
    cpuInput.reset();
    view.reset();
    enemyList.clear();
    enemyQuietUntil.clear();
    shotList.clear();
    objectList.clear();
    actionSource.reset();
}

// Each computer-played game gets a fresh view and committee: voters keep
// state (shot windows, plans) that must not leak into the next game.
void World::startComputerPlayers(const std::string& confPath, Surface* voteScreen, MSDL::InputBase* human) {
    if (!settings_.computerPlays)
        return;
    view = std::make_unique<CpuInfoTorvex>(*this);
    cpuInput = makeChairman(*this, *view, confPath, human, voteScreen);
}

// What the walk drew on the old surface lies in a frame buffer that is
// gone: it is forgotten rather than erased.
void World::drawOn(Surface& surface) {
    Surface* const old = field;
    field = &surface;
    for (const auto& object : objectList)
        if (object->target == old)
            object->target = field;
    drawnCount = 0;
    otherBoxes.erase(std::remove_if(otherBoxes.begin(), otherBoxes.end(),
                                    [old](const DrawnBox& drawn) { return drawn.target == old; }),
                     otherBoxes.end());
}

void World::stopComputerPlayers() { cpuInput.reset(); }

int World::builtInCount() const { return catalogue != nullptr ? catalogue->builtInCount() : 0; }

Charactor& World::adopt(std::unique_ptr<Charactor> object) {
    objectList.push_back(std::move(object));
    return *objectList.back();
}

Shot& World::addShot(std::unique_ptr<Shot> shot) {
    shotList.push_back(shot.get());
    return static_cast<Shot&>(adopt(std::move(shot)));
}

Enemy& World::addEnemy(std::unique_ptr<Enemy> enemy) {
    enemyList.push_back(enemy.get());
    enemyQuietUntil.push_back(LLONG_MIN);
    return static_cast<Enemy&>(adopt(std::move(enemy)));
}

void World::addBoss(const Vector2& centre) {
    addEnemy(std::make_unique<BossEnemy>(*this, centre, images[1], field, actionSource.get()));
}

bool World::roomForBullet() {
    if (objectList.size() < maxObjects)
        return true;
    if (!warnedFieldFull) {
        warnedFieldFull = true;
        std::cerr << "warn: " << maxObjects << " objects in the field; no more bullets are made\n" << std::flush;
    }
    return false;
}

// Enemies that can fire get the white-green image, the others white-red.
void World::spawnEnemy(const Vector2& point, const Vector2& velocity, std::unique_ptr<BulletMLState> state,
                      const Enemy& parent) {
    if (!roomForBullet())
        return;
    const StartList& starts = state->getNode();
    const bool fires = starts.containsKind(NodeKind::fire) || starts.containsKind(NodeKind::fireRef) ||
                       starts.containsKind(NodeKind::actionRef);
    auto enemy = std::make_unique<Enemy>(point, velocity, images[fires ? 2 : 3], field,
                                         !parent.oddGeneration);
    enemy->setCommand(*this, std::make_unique<EnemyCommandBulletML>(*this, std::move(state), *enemy));
    Enemy& made = addEnemy(std::move(enemy));
    if (cpuInput != nullptr)
        cpuInput->onEnemyCreated({made.position.x, made.position.y, made.velocity.x, made.velocity.y});
}

void World::spawnShot(const Vector2& point, const Vector2& velocity, const Enemy& parent) {
    if (!roomForBullet())
        return;
    Shot& made = addShot(std::make_unique<Shot>(point, velocity, images[parent.oddGeneration ? 5 : 4], field));
    if (cpuInput != nullptr)
        cpuInput->onShotCreated({made.position.x, made.position.y, made.velocity.x, made.velocity.y});
}

void World::spawnLuaEnemy(const Vector2& point, const Vector2& velocity, ScriptName&& functionName,
                         const Enemy& parent, int argument) {
    if (!roomForBullet())
        return;
    auto enemy = std::make_unique<Enemy>(point, velocity, images[2], field, !parent.oddGeneration);
    enemy->setCommand(*this, std::make_unique<EnemyCommandLua>(*this, std::move(functionName), *enemy, argument));
    Enemy& made = addEnemy(std::move(enemy));
    if (cpuInput != nullptr)
        cpuInput->onEnemyCreated({made.position.x, made.position.y, made.velocity.x, made.velocity.y});
}

void World::startTurn() {
    recorder->startTurn();
    readPlayerInput();
    runScripts();
}

void World::afterFrame() {
    elapsed += interval;
    ++frames;
    scriptRoom->raiseClosingFailure();
}

void World::finishTurn() {
    specialModeStep();
    checkReplayEnd();
}

void World::turn() {
    startTurn();
    walkField(true);
    eraseDrawn();
    afterFrame();
    finishTurn();
}

void World::readPlayerInput() { player->readInput(); }

namespace {

// One turn's scripts, however the pass ends: the whole field may do a
// turn's allowance of work, and past the pass nothing is bounded by it.
class FieldTurn {
public:
    FieldTurn(ScriptRoom& room, FieldWork& meter)
        : scripts(room), work(meter), commands(meter.commands), nodes(meter.nodes) {
        beginFieldTurn(work);
        scripts.beginTurn();
    }
    ~FieldTurn() {
        endFieldTurn(work);
        work.mostCommandsInATurn = std::max(work.mostCommandsInATurn, work.commands - commands);
        work.mostNodesInATurn = std::max(work.mostNodesInATurn, work.nodes - nodes);
        scripts.endTurn();
    }
    FieldTurn(const FieldTurn&) = delete;
    FieldTurn& operator=(const FieldTurn&) = delete;

private:
    ScriptRoom& scripts;        // not owned: the world's
    FieldWork& work;            // not owned: the world's
    long long commands, nodes;  // the field's counts as the turn began
};

}  // namespace

// Enemies spawned during the pass are appended and get their first step
// later in the same pass, so the loop re-reads the size every time, up to
// the budget of first steps.
void World::runScripts() {
    int now = currentTurn();
    if (now == lastScriptTurn)
        return;
    FieldTurn fieldTurn(*scriptRoom, meter->work);
    // A command given outside a pass: nothing learnt before it holds.
    if (commandsSet != commandsSetSeen)
        std::fill(enemyQuietUntil.begin(), enemyQuietUntil.end(), LLONG_MIN);
    const std::size_t steps = enemyList.size() + kFirstStepsPerPass;
    // Read again at every step: spawns append to both lists.
    auto quiet = [&](std::size_t i) { return now < enemyQuietUntil[i]; };
    for (std::size_t i = 0; i < enemyList.size() && i < steps; ++i) {
        // What a step reads lives in three places (the enemy, its command
        // and the command's interpreter): each is asked for once what leads
        // to it has had time to arrive, and only when it will step.
        if (i + kAhead < enemyList.size() && !quiet(i + kAhead))
            prefetchCommandLine(enemyList[i + kAhead]);
        if (i + 8 < enemyList.size() && !quiet(i + 8))
            __builtin_prefetch(enemyList[i + 8]->command.get());
        if (i + 4 < enemyList.size() && !quiet(i + 4))
            prefetchHotData(enemyList[i + 4]);
        // A script that only waits would change nothing this turn: its step
        // is left out.
        if (quiet(i))
            continue;
        Enemy& enemy = *enemyList[i];
        enemy.scriptStep();
        enemyQuietUntil[i] = enemy.quietUntilTurn();
    }
    commandsSetSeen = commandsSet;
    lastScriptTurn = now;
    // A script may catch the refusal of a draw and go on; the game does not.
    if (!recorder->refusal().empty())
        throw UserError(recorder->refusal());
}

// A crowded field is larger than the cache, so it is walked once a turn
// rather than once per phase: each object, in list order, moves, is kept in
// the field (or vanishes at its border), is tested against the ship, and is
// dropped when dead; the box of each living one is noted, in one small
// array. Nothing of one object depends on another and the ship, moved
// first, decides alone whether it is hit, so this is the same as moving
// all, keeping all in the field, testing all shots and then all enemies,
// and dropping the dead. The noted boxes are then drawn in list order, the
// frame is shown, and the same boxes are erased. What vanished is not
// drawn: it may lie far outside the field, or nowhere at all.
//
// The loop itself calls nothing, so that what it keeps in registers stays
// there: the few objects near the ship are noted and tested after it, in
// list order (a test reads only the ship and the object, both moved by
// then), and the dead stay until then, gathered behind those kept.
//
// shotList and enemyList hold their objects in objectList's order (both are
// filled together), so each is rebuilt on the way from the objects kept.
void World::walkField(bool draw) {
    assert(!objectList.empty() && objectList.front().get() == player);
    // Every object of a game is made for the one drawing surface.
    const Surface* const surface = field;
    const Vector2 fieldSize = surface->getSize();
    assert(fieldSize.x < 32767 && fieldSize.y < 32767);
    const double step = timeStep;
    // Room for a box per object, kept from turn to turn: the walk writes
    // them in place, with no test of the vector's capacity per object.
    const std::size_t count = objectList.size();
    if (fieldBoxes.size() < count) {
        fieldBoxes.resize(count);
        nearObjects.resize(count);
        elsewhereObjects.resize(count);
    }
    otherBoxes.clear();
    // Read once: every store through an object could otherwise change them,
    // for all the compiler knows. Each list is written through one pointer
    // that moves on, not a start and a count: the loop has few registers
    // to spare.
    std::unique_ptr<Charactor>* const objects = objectList.data();
    FieldBox* const boxes = fieldBoxes.data();
    FieldBox* box = boxes;
    Shot** const shots = shotList.data();
    Shot** nextShot = shots;
    Enemy** const enemies = enemyList.data();
    Enemy** nextEnemy = enemies;
    long long* const quietUntil = enemyQuietUntil.data();
    long long* nextQuiet = quietUntil;
    Charactor** const near = nearObjects.data();
    Charactor** const elsewhere = elsewhereObjects.data();
    std::size_t kept = 0, nearCount = 0, elsewhereCount = 0;
    std::size_t enemiesSeen = 0;  // enemyList's index of the next enemy met
    Vector2 ship;
    for (std::size_t i = 0; i < count; ++i) {
        if (i + kAhead < count)
            prefetchCharactor(objects[i + kAhead].get());
        Charactor& object = *objects[i];
        const bool onField = object.target == surface;
        const Vector2 centre = object.moveInField(step, onField ? fieldSize : object.target->getSize(), clampLimits);
        const Charactor::Kind kind = object.kind;
        if (kind == Charactor::Kind::other)
            ship = centre;
        else if (nearShip(ship, centre))
            near[nearCount++] = &object;
        if (!object.alive) {
            enemiesSeen += kind == Charactor::Kind::enemy;
            continue;  // left behind, where the swaps of those kept carry it
        }
        if (draw) {
            if (onField & object.vanishAtBorder) {
                // Its centre is inside the field, so its corner is whole
                // pixels without a clamp: less than the field's size, and
                // more than minus half the image.
                *box++ = {object.image, static_cast<Sint16>(object.position.x),
                          static_cast<Sint16>(object.position.y)};
            } else if (onField) {
                *box++ = {object.image, pixelCoordinate(object.position.x), pixelCoordinate(object.position.y)};
            } else {
                elsewhere[elsewhereCount++] = &object;
            }
        }
        if (kind == Charactor::Kind::shot) {
            *nextShot++ = static_cast<Shot*>(&object);
        } else if (kind == Charactor::Kind::enemy) {
            *nextQuiet++ = quietUntil[enemiesSeen++];
            *nextEnemy++ = static_cast<Enemy*>(&object);
        }
        objects[kept++].swap(objects[i]);
    }
    // Every enemy was met once, in enemyList's order.
    assert(enemiesSeen == enemyList.size() && enemiesSeen == enemyQuietUntil.size());
    // The dead too were tested, in the walk's order, before they go.
    for (std::size_t i = 0; i < nearCount; ++i) {
        near[i]->collide(*player);
        player->collide(*near[i]);
    }
    for (std::size_t i = 0; i < elsewhereCount; ++i) {
        const Charactor& object = *elsewhere[i];
        otherBoxes.push_back({object.target,
                              {object.image, pixelCoordinate(object.position.x), pixelCoordinate(object.position.y)}});
    }
    const std::size_t drawn = static_cast<std::size_t>(box - boxes);
    const auto enemy = static_cast<std::size_t>(nextEnemy - enemies);
    drawnCount = drawn;
    shotList.resize(static_cast<std::size_t>(nextShot - shots));
    enemyList.resize(enemy);
    enemyQuietUntil.resize(enemy);
    objectList.resize(kept);  // the dead, all behind those kept
    if (!draw)
        return;
    Surface& target = *field;
    for (std::size_t i = 0; i < drawn; ++i)
        target.drawSpriteAt(*boxes[i].image, boxes[i].x, boxes[i].y);
    for (const DrawnBox& other : otherBoxes)
        other.target->drawSpriteAt(*other.box.image, other.box.x, other.box.y);
}


int World::currentTurn() const {
    double e = static_cast<double>(elapsed);
    if (settings_.speedChanged)
        e *= settings_.speed;
    return static_cast<int>(e * 0.0625);
}

// An index the catalogue does not have leaves no pattern to count for.
void World::setCurrentPattern(int index, bool announce) {
    if (catalogue != nullptr) {
        const auto& byId = catalogue->entriesById();
        currentPattern =
            index >= 0 && static_cast<std::size_t>(index) < byId.size() ? byId[static_cast<std::size_t>(index)] : nullptr;
    } else {
        currentPattern = nullptr;
    }
    if (announce && shell != nullptr)
        shell->patternAnnounced(currentPattern, index);
    patternBegan();
}

// A pattern's start and a game's end during it give its evasion rate, in
// whatever mode it came up: several bosses beginning one pattern at once are
// one start, since the game can end during it only once.
void World::patternBegan() {
    if (currentPattern == nullptr || !personPlays())
        return;
    const int now = currentTurn();
    if (now == lastCountedStart && currentPattern == lastCountedPattern)
        return;
    lastCountedStart = now;
    lastCountedPattern = currentPattern;
    ++currentPattern->timesStarted;
}

void World::specialModeStep() {
    if (!settings_.special || currentTurn() % 30 != 29)
        return;
    if (rank >= 1.0) {
        ++bossCount;
        rank = 0;
        int x = recorder->randomInt(100) + 100;
        int y = recorder->randomInt(100) + 50;
        addBoss(Vector2(x, y));
    }
    rank += 0.01;
}

void World::checkReplayEnd() {
    if (settings_.replayPlayback && recorder->playbackUsedUp())
        gameOver = true;
}

// The frame is presented: only what was just drawn is cleared, which is far
// cheaper than clearing the field. Every box goes black, so the order is free.
void World::eraseDrawn() {
    for (std::size_t i = 0; i < drawnCount; ++i)
        field->eraseSpriteAt(*fieldBoxes[i].image, fieldBoxes[i].x, fieldBoxes[i].y);
    for (const DrawnBox& other : otherBoxes)
        other.target->eraseSpriteAt(*other.box.image, other.box.x, other.box.y);
}
