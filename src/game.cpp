#include "game.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <ctime>
#include <iostream>

#include "actionsource.h"
#include "bulletinfo.h"
#include "conf.h"
#include "cpu/chairmancpu.h"
#include "cpuinfotorvex.h"
#include "bulletml/document.h"
#include "bulletml/workmeter.h"
#include "enemy.h"
#include "enemycommand.h"
#include "enemycommandlua.h"
#include "font.h"
#include "input/buttons.h"
#include "input/input.h"
#include "input/joystick.h"
#include "input/keyconf.h"
#include "menus.h"
#include "player.h"
#include "replay.h"
#include "replayslot.h"
#include "screen.h"
#include "shot.h"
#include "surface.h"
#include "util/error.h"
#include "util/filename.h"
#include "util/folders.h"

namespace {

const char* const kBallImageNames[6] = {
    "/ball_r.bmp", "/ball_g.bmp", "/ball_wg.bmp", "/ball_wr.bmp", "/ball_w.bmp", "/ball_wb.bmp",
};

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

Game::Game() = default;

// The view points into the screen's frame buffer and the images and font are
// drawn with SDL, so they go before the screen and the joysticks.
Game::~Game() {
    cpuInput.reset();
    if (cpuInfo == cpuView.get())
        cpuInfo = nullptr;
    cpuView.reset();
    selectScreen.reset();  // draws on the screen and holds its logo
    enemyList.clear();
    enemyQuietUntil.clear();
    shotList.clear();
    objectList.clear();
    actionSource.reset();
    playfieldView.reset();
    for (auto& image : ballImages)
        image.reset();
    catalogue.reset();  // its preloaded screenshots are SDL surfaces
    Surface::setTextFont(nullptr);
    font.reset();
    screen.reset();
    input.reset();
    joystickManager.reset();
}

void Game::init() {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE) < 0)
        raiseError("cannot init video\n", "game", __LINE__);
    if (SDL_InitSubSystem(SDL_INIT_TIMER) < 0)
        raiseError("cannot init timer\n", "game", __LINE__);
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) < 0)
        raiseError("cannot init joystick\n", "game", __LINE__);
    std::atexit(SDL_Quit);
    SDL_WM_SetCaption("mirelune", "torvex");
    // Seeds only the generator the replay recorder draws from and records.
    std::srand(static_cast<unsigned>(std::time(nullptr)));

    joystickManager = std::make_unique<MSDL::JoystickMgr>();
    input = MSDL::loadKeyConfiguration("save/key.conf");
    screen = std::make_unique<Screen>();
    // The saved settings reach Conf (and choose the layout) before anything
    // is drawn.
    applySavedSettings(*screen, *this);
    screen->printInfo(std::cout);

    font = loadFont("fonts/K12-1_6x12.f1b", 12);
    if (font == nullptr)
        raiseError("cannot load font fonts/K12-1_6x12.f1b", "game", __LINE__);
    setEncoding(*font, FontEncoding::SHIFT_JIS);
    Surface::setTextFont(font.get());

    loadImages();
    catalogue = std::make_unique<PatternCatalogue>(*Singleton<Conf>::instance());

    gameOver = false;
    quitProgram = false;
    std::cout << "init done." << std::endl;
}

std::optional<std::string> Game::skinProblem(const std::string& skin) const {
    const std::string folder = "bmp/" + skin;
    std::vector<std::string> files(std::begin(kBallImageNames), std::end(kBallImageNames));
    files.push_back("/logo.bmp");
    for (const std::string& file : files)
        if (const auto why = imageProblem(folder + file))
            return folder + file + ": " + *why;
    return std::nullopt;
}

void Game::loadImages() {
    const std::string folder = "bmp/" + Singleton<Conf>::instance()->skin;
    for (int i = 0; i < 6; ++i)
        ballImages[i] = std::make_unique<Surface>(folder + kBallImageNames[i]);
    for (auto& image : ballImages) {
        image->convertToDisplayFormat();
        image->setColorKey(Colors::magenta);
        image->prepareSprite();
    }
    if (selectScreen != nullptr)
        selectScreen->skinChanged();
}

void Game::setLayout(bool large) {
    cpuInput.reset();  // its vote display is a view of the frame buffer about to go
    playfieldView.reset();
    wholeFrameDue = true;
    const Conf& conf = *Singleton<Conf>::instance();
    Uint32 flags = conf.fullScreen ? SDL_FULLSCREEN : 0;
    if (large && !conf.fromCommandLine) {
        screen->setVideoMode(static_cast<int>(conf.largeDisplaySize.x), static_cast<int>(conf.largeDisplaySize.y), flags);
        playfieldView = std::make_unique<Surface>(*screen, playfieldRect);
    } else {
        screen->setVideoMode(static_cast<int>(conf.smallDisplaySize.x), static_cast<int>(conf.smallDisplaySize.y), flags);
    }
}

Surface& Game::drawingSurface() {
    if (playfieldView != nullptr)
        return *playfieldView;
    return *screen;
}

void Game::setInputForTesting(std::unique_ptr<MSDL::InputBase> replacement) { input = std::move(replacement); }
void Game::setSelectForTesting(std::unique_ptr<Menus> menus) { selectScreen = std::move(menus); }

// Failed saves not yet said on the screen are said by the new menus.
void Game::renewSelect() {
    UnsaidFailures unsaid;
    if (selectScreen != nullptr)
        unsaid = selectScreen->takeUnsaid();
    selectScreen.reset();
    selectScreen = makeMenus(*screen, *this, input.get(), std::move(unsaid));
}

bool Game::selectGame() {
    if (Singleton<Conf>::instance()->fromCommandLine) {
        renewSelect();
        selectScreen->prepareCommandLinePlay();
    } else {
        for (;;) {
            renewSelect();
            const int result = selectScreen->run();
            if (result == -1)
                return true;
            if (result == 0)
                break;
        }
    }
    newGame();
    return false;
}

void Game::newGame() {
    const Conf& conf = *Singleton<Conf>::instance();
    // A settings file can only say fps 0 by damage; the default serves then.
    timer.fps = conf.fps > 0 ? conf.fps : 60;
    timer.interval = 1000 / timer.fps;
    timer.restart(clock->ticks());
    timeStep = 1.0 / timer.fps;
    if (conf.speedChanged)
        timeStep *= conf.speed;

    gameOver = false;
    quitProgram = false;
    messageUntil = 0;
    score = 0;
    bossCount = 1;
    lastCountedStart = -1;
    lastCountedPattern = nullptr;
    lastScriptTurn = -1;
    warnedFieldFull = false;
    if (conf.mode != 2)  // in mode 2 the menus have chosen it
        currentPattern = nullptr;
    rank = conf.level * 0.01;

    enemyList.clear();
    enemyQuietUntil.clear();
    shotList.clear();
    objectList.clear();
    player = nullptr;

    startComputerPlayers();
    MSDL::InputBase* steering = cpuInput != nullptr ? static_cast<MSDL::InputBase*>(cpuInput.get()) : input.get();
    auto ship = std::make_unique<Player>(Vector2(150, 350), ballImages[0].get(), &drawingSurface(), steering);
    player = ship.get();
    adopt(std::move(ship));

    actionSource.reset();
    actionSource = std::make_unique<ActionSource>();
    for (int i = 0; i < conf.enemyCount; ++i)
        addBoss(Vector2(150, 100 + 10 * i));

    if (!conf.replayPlayback || recorder == nullptr) {
        recorder = std::make_unique<ReplayRecord>(builtInCount());
        // A record grown by doubling would take the heap every few turns of
        // a game's first minutes; their room is taken at once instead.
        recorder->reserve(kReservedTurns, kReservedTurns * kReservedDrawsPerTurn);
    }

    drawingSurface().fillRect(Colors::black);
    screen->flip();
    // The menus may draw beside the field before the first turn.
    wholeFrameDue = true;
}

// Each computer-played game gets a fresh view and committee: voters keep
// state (shot windows, plans) that must not leak into the next game.
void Game::startComputerPlayers() {
    cpuInput.reset();
    if (!Singleton<Conf>::instance()->computerPlays)
        return;
    cpuView = std::make_unique<CpuInfoTorvex>();
    cpuInfo = cpuView.get();
    cpuInput = makeChairman(*this, cpuConfPath);
}

bool Game::playGame() {
    timer.restart(clock->ticks());
    playing = true;
    gameOver = false;
    while (!gameOver)
        turn();
    if (cpuInput != nullptr)
        cpuInput->onGameEnd();
    finishGame();
    if (quitProgram)
        return true;
    showStop();
    playing = false;
    waitForRelease();
    if (waitForButton() == -1)
        return true;
    drawingSurface().fillRect(Colors::black);
    if (selectScreen != nullptr && showsRanking())
        selectScreen->showRanking();
    waitForRelease();
    return selectScreen != nullptr && selectScreen->afterGame() != 0;
}

namespace {

// A ring of short chords around a point, clipped by the surface.
void drawRing(Surface& on, const Vector2& centre, double radius, const SDL_Color& colour) {
    constexpr int kChords = 24;
    auto at = [&](int k) {
        const double a = k * 2 * 3.1415926 / kChords;
        return Vector2(centre.x + radius * std::sin(a), centre.y - radius * std::cos(a));
    };
    for (int k = 0; k < kChords; ++k) {
        Vector2 from = at(k), to = at(k + 1);
        if (from.x > to.x)
            std::swap(from, to);
        on.drawLine(static_cast<Sint16>(std::lround(from.x)), static_cast<Sint16>(std::lround(from.y)),
                    static_cast<Sint16>(std::lround(to.x)), static_cast<Sint16>(std::lround(to.y)), colour);
    }
}

}  // namespace

// The last frame was shown and then erased from the frame buffer, so the
// field is drawn again as it stopped. A hit ship goes on top of the bullet
// that hit it, inside two rings: a frozen field must not pass for a hang.
void Game::showStop() {
    for (const auto& object : objectList)
        if (object.get() != player)
            object->draw();
    if (player != nullptr) {
        player->draw();
        if (player->hit) {
            drawRing(*player->target, player->center(), 9, Colors::yellow);
            drawRing(*player->target, player->center(), 10, Colors::yellow);
        }
    }
    if (selectScreen != nullptr)
        selectScreen->showWhatNext(player != nullptr ? player->center().y : 0);
    screen->flip();
}

void Game::finishGame() {
    const Conf& conf = *Singleton<Conf>::instance();
    if (conf.special)
        score = static_cast<int>((bossCount + rank - 1.0) * 100);
    else
        score = static_cast<int>((timer.next - timer.start) / 1000);

    // A playback or the computer's game shows a result but is nobody's
    // record: the ranking and the pattern records stay as they are.
    if (!personPlays())
        return;
    if (currentPattern != nullptr) {
        ++currentPattern->timesEnded;
        if (conf.special) {
            if (conf.actionKind == 0 && !catalogue->entriesById().empty())
                currentPattern = catalogue->entriesById().front();
            currentPattern->bestScore = std::max(currentPattern->bestScore, score);
        }
    }
    if (catalogue != nullptr) {
        const std::vector<std::string> unsaved = catalogue->saveStatistics();
        if (!unsaved.empty() && selectScreen != nullptr)
            selectScreen->statisticsNotSaved(unsaved);
    }
    // Only the list whose page follows the game takes its result: a result
    // entered where the player never sees it would push theirs out unseen.
    if (selectScreen != nullptr && showsRanking())
        selectScreen->recordScore(score, conf.special);
}

bool Game::showsRanking() const {
    const Conf& conf = *Singleton<Conf>::instance();
    return conf.mode == 0 || conf.mode == 1 || (conf.special && conf.actionKind == 0);
}

bool Game::personPlays() const {
    const Conf& conf = *Singleton<Conf>::instance();
    return !conf.replayPlayback && !conf.computerPlays;
}

int Game::builtInCount() const { return catalogue != nullptr ? catalogue->builtInCount() : 0; }

Charactor& Game::adopt(std::unique_ptr<Charactor> object) {
    objectList.push_back(std::move(object));
    return *objectList.back();
}

Shot& Game::addShot(std::unique_ptr<Shot> shot) {
    shotList.push_back(shot.get());
    return static_cast<Shot&>(adopt(std::move(shot)));
}

Enemy& Game::addEnemy(std::unique_ptr<Enemy> enemy) {
    enemyList.push_back(enemy.get());
    enemyQuietUntil.push_back(LLONG_MIN);
    return static_cast<Enemy&>(adopt(std::move(enemy)));
}

void Game::addBoss(const Vector2& centre) {
    addEnemy(std::make_unique<BossEnemy>(centre, ballImages[1].get(), &drawingSurface(), actionSource.get()));
}

bool Game::roomForBullet() {
    if (objectList.size() < maxObjects)
        return true;
    if (!warnedFieldFull) {
        warnedFieldFull = true;
        std::cerr << "warn: " << maxObjects << " objects in the field; no more bullets are made\n" << std::flush;
    }
    return false;
}

// Enemies that can fire get the white-green image, the others white-red.
void Game::spawnEnemy(const Vector2& point, const Vector2& velocity, std::unique_ptr<BulletMLState> state,
                      const Enemy& parent) {
    if (!roomForBullet())
        return;
    const StartList& starts = state->getNode();
    const bool fires = starts.containsKind(NodeKind::fire) || starts.containsKind(NodeKind::fireRef) ||
                       starts.containsKind(NodeKind::actionRef);
    auto enemy = std::make_unique<Enemy>(point, velocity, ballImages[fires ? 2 : 3].get(), &drawingSurface(),
                                         !parent.oddGeneration);
    enemy->setCommand(std::make_unique<EnemyCommandBulletML>(std::move(state), *enemy));
    Enemy& made = addEnemy(std::move(enemy));
    if (cpuInput != nullptr)
        cpuInput->onEnemyCreated({made.position.x, made.position.y, made.velocity.x, made.velocity.y});
}

void Game::spawnShot(const Vector2& point, const Vector2& velocity, const Enemy& parent) {
    if (!roomForBullet())
        return;
    Shot& made = addShot(std::make_unique<Shot>(point, velocity, ballImages[parent.oddGeneration ? 5 : 4].get(),
                                                &drawingSurface()));
    if (cpuInput != nullptr)
        cpuInput->onShotCreated({made.position.x, made.position.y, made.velocity.x, made.velocity.y});
}

void Game::spawnLuaEnemy(const Vector2& point, const Vector2& velocity, ScriptName&& functionName,
                         const Enemy& parent, int argument) {
    if (!roomForBullet())
        return;
    auto enemy = std::make_unique<Enemy>(point, velocity, ballImages[2].get(), &drawingSurface(), !parent.oddGeneration);
    enemy->setCommand(std::make_unique<EnemyCommandLua>(std::move(functionName), *enemy, argument));
    Enemy& made = addEnemy(std::move(enemy));
    if (cpuInput != nullptr)
        cpuInput->onEnemyCreated({made.position.x, made.position.y, made.velocity.x, made.velocity.y});
}

void Game::turn() {
    recorder->startTurn();
    readPlayerInput();
    runScripts();
    const bool draw = !timer.skip;
    walkField(draw);
    if (draw)
        eraseDrawn();
    frameStep();
    EnemyCommandLua::raiseClosingFailure();
    handleEvents();
    specialModeStep();
    checkReplayEnd();
}

void Game::readPlayerInput() { player->readInput(); }

namespace {

// One turn's scripts, however the pass ends: the whole field may do a
// turn's allowance of work, and past the pass nothing is bounded by it.
class FieldTurn {
public:
    FieldTurn() : commands(fieldWork.commands), nodes(fieldWork.nodes) {
        beginFieldTurn();
        EnemyCommandLua::beginTurn();
    }
    ~FieldTurn() {
        endFieldTurn();
        fieldWork.mostCommandsInATurn = std::max(fieldWork.mostCommandsInATurn, fieldWork.commands - commands);
        fieldWork.mostNodesInATurn = std::max(fieldWork.mostNodesInATurn, fieldWork.nodes - nodes);
        EnemyCommandLua::endTurn();
    }
    FieldTurn(const FieldTurn&) = delete;
    FieldTurn& operator=(const FieldTurn&) = delete;

private:
    long long commands, nodes;  // the field's counts as the turn began
};

}  // namespace

// Enemies spawned during the pass are appended and get their first step
// later in the same pass, so the loop re-reads the size every time, up to
// the budget of first steps.
void Game::runScripts() {
    int now = currentTurn();
    if (now == lastScriptTurn)
        return;
    FieldTurn fieldTurn;
    // A command given outside a pass: nothing learnt before it holds.
    if (Enemy::commandsSet != commandsSetSeen)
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
    commandsSetSeen = Enemy::commandsSet;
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
void Game::walkField(bool draw) {
    assert(!objectList.empty() && objectList.front().get() == player);
    // Every object of a game is made for the one drawing surface.
    const Surface* const field = &drawingSurface();
    const Vector2 fieldSize = field->getSize();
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
        const bool onField = object.target == field;
        const Vector2 centre = object.moveInField(step, onField ? fieldSize : object.target->getSize());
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
    Surface& target = drawingSurface();
    for (std::size_t i = 0; i < drawn; ++i)
        target.drawSpriteAt(*boxes[i].image, boxes[i].x, boxes[i].y);
    for (const DrawnBox& other : otherBoxes)
        other.target->drawSpriteAt(*other.box.image, other.box.x, other.box.y);
    presentFrame();
}

// In the large layout the field changes every frame, and what is beside it
// (the message bar, the panels) a few times a game: only the field is
// presented unless something beside it was drawn since the last whole
// frame. The committee draws its votes beside the field every turn.
void Game::presentFrame() {
    if (playfieldView == nullptr || wholeFrameDue || cpuInput != nullptr) {
        screen->flip();
        wholeFrameDue = false;
        return;
    }
    screen->flipArea(playfieldRect);
}

// The frame is presented: only what was just drawn is cleared, which is far
// cheaper than clearing the field. Every box goes black, so the order is free.
void Game::eraseDrawn() {
    Surface& field = drawingSurface();
    for (std::size_t i = 0; i < drawnCount; ++i)
        field.eraseSpriteAt(*fieldBoxes[i].image, fieldBoxes[i].x, fieldBoxes[i].y);
    for (const DrawnBox& other : otherBoxes)
        other.target->eraseSpriteAt(*other.box.image, other.box.x, other.box.y);
}

void FrameTimer::step(Clock& clock) {
    ++count;
    next += interval;
    skip = false;
    std::int64_t now = clock.ticks();
    if (next >= now) {
        lastDraw = now;
        clock.delay(static_cast<Uint32>(next - now));
    } else if (lastDraw > now - 100) {
        skip = true;
        ++skipped;
    } else {
        lastDraw = now;
    }
}

void Game::frameStep() {
    timer.step(*clock);
    statusLine();
}

// A pattern's name stays in the message bar until messageUntil; then the bar
// shows the seconds survived, or the rank in special play, redrawn only when
// the number changes. Only the large layout has a message bar.
void Game::statusLine() {
    const std::int64_t elapsed = timer.next - timer.start;
    if (messageUntil < elapsed)
        messageUntil = 0;
    if (messageUntil != 0 || !hasPlayfieldView() || selectScreen == nullptr)
        return;
    const bool special = Singleton<Conf>::instance()->special;
    const int value = special ? static_cast<int>((bossCount + rank - 1.0) * 100) : static_cast<int>(elapsed / 1000);
    if (value == score)
        return;
    score = value;
    selectScreen->showMessage(std::to_string(value) + (special ? "rank. " : "sec. "));
    wholeFrameDue = true;
}

int Game::currentTurn() const {
    double elapsed = static_cast<double>(timer.next - timer.start);
    const Conf& conf = *Singleton<Conf>::instance();
    if (conf.speedChanged)
        elapsed *= conf.speed;
    return static_cast<int>(elapsed * 0.0625);
}

// An index the catalogue does not have leaves no pattern to count for.
void Game::setCurrentPattern(int index, bool announce) {
    const auto& byId = catalogue->entriesById();
    currentPattern = index >= 0 && static_cast<std::size_t>(index) < byId.size() ? byId[static_cast<std::size_t>(index)] : nullptr;
    if (announce) {
        // The panels are there only in the large layout.
        if (currentPattern != nullptr && selectScreen != nullptr && hasPlayfieldView()) {
            selectScreen->showPatternInfo(*currentPattern);
            // While the computer plays, the panel shows its votes instead.
            if (cpuInput == nullptr)
                selectScreen->drawPreview(index);
            wholeFrameDue = true;
        }
        messageUntil = static_cast<int>(timer.next - timer.start) + 3000;
    }
    patternBegan();
}

// A pattern's start and a game's end during it give its evasion rate, in
// whatever mode it came up: several bosses beginning one pattern at once are
// one start, since the game can end during it only once.
void Game::patternBegan() {
    if (currentPattern == nullptr || !personPlays())
        return;
    const int now = currentTurn();
    if (now == lastCountedStart && currentPattern == lastCountedPattern)
        return;
    lastCountedStart = now;
    lastCountedPattern = currentPattern;
    ++currentPattern->timesStarted;
}

void Game::specialModeStep() {
    if (!Singleton<Conf>::instance()->special || currentTurn() % 30 != 29)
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

void Game::checkReplayEnd() {
    if (Singleton<Conf>::instance()->replayPlayback && recorder->playbackUsedUp())
        gameOver = true;
}

namespace {

// A replay saved under a pattern's file key ("user/x.bml") needs folders
// below "replay/". Only plain names separated by "/" are taken, so a name can
// never lead outside the folder.
bool makeReplayFolders(const std::string& name) {
    const std::string::size_type last = name.rfind('/') + 1;
    if (name.find_first_of("\\:") != std::string::npos || name.compare(last, std::string::npos, ".") == 0 ||
        name.compare(last, std::string::npos, "..") == 0)
        return false;
    std::error_code error;
    std::filesystem::create_directory(pathOfName("replay"), error);
    return makeFoldersBelow("replay", "replay/" + name);
}

}  // namespace

bool Game::saveReplay(const std::string& name, const ConfMap& settings) {
    if (!makeReplayFolders(name))
        return false;
    const Conf& conf = *Singleton<Conf>::instance();
    const auto record = recorder->fileContents();
    const std::string line = conf.title + "\n" + std::to_string(score) + (conf.special ? "Rank" : "Sec");
    return writeReplaySlot("replay/" + name, {record[0], record[1], record[2], record[3], line, confMapText(settings)},
                           playedWith(conf, actionSource != nullptr ? actionSource->patternFiles()
                                                                    : std::vector<std::string>{}));
}

void Game::loadReplay(const std::string& prefix) {
    recorder = std::make_unique<ReplayRecord>(builtInCount());
    recorder->load(prefix + "-input.dat", prefix + "-rnd.dat", prefix + "-rndmax.dat", prefix + "-bullets.dat");
}

void Game::wait(Uint32 ms) { clock->delay(ms); }

void Game::handleEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event))
        if (event.type == SDL_QUIT)
            endProgram();
    if (input != nullptr && input->isPressed(MSDL::CANCEL))
        gameOver = true;
}

void Game::endProgram() {
    gameOver = true;
    quitProgram = true;
}

// The key state is only as fresh as the last event pump: without the first
// pump, a key held since before a long draw (the error screen) would read as
// released here and end the wait that follows.
void Game::waitForRelease() {
    SDL_PumpEvents();
    while (input != nullptr && input->isAnyButtonPressed()) {
        wait(50);
        SDL_PumpEvents();
    }
}

int Game::pollButtons() {
    SDL_PumpEvents();
    handleEvents();
    if (quitProgram || (input != nullptr && input->isPressed(MSDL::CANCEL)))
        return -1;
    if (input != nullptr && (input->isPressed(MSDL::CONFIRM) || input->isPressed(MSDL::BACK)))
        return 1;
    return 0;
}

int Game::waitForButton() {
    for (;;) {
        wait(50);
        int result = pollButtons();
        if (result == -1)
            return -1;
        if (result == 1)
            return 0;
    }
}
