// Whole turns of the real game with a crowded field, each against a floor:
// the same number of bare points moved, drawn and erased in the same
// surface with the same drawing as the game's (the image's spans). The game
// runs on SDL's dummy driver with a clock that only moves when the frame
// timer waits, so every turn is drawn and none is slept through.
//
// Two kinds of field: a still one (BM_GameTurn, objects drifting far from
// the ship and never firing) and a living one (BM_RealisticTurn): emitters
// fire every turn through references with parameters, shots and scripted
// bullets stream down past the ship and leave at the bottom, so objects are
// made and removed every turn at a steady population. The living field is
// also timed flown by the committee (BM_RealisticTurnCpu) and as whole
// frames presented into a real X window (BM_Frame, beside
// BM_PresentEmptyFrame, the presenting alone).

#include <SDL/SDL.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "allocation_count.h"
#include "bulletml/parser_tinyxml.h"
#include "stores/conf.h"
#include "world/enemy.h"
#include "world/enemycommand.h"
#include "world/enemycommandlua.h"
#include "game.h"
#include "input/input.h"
#include "world/replay.h"
#include "media/screen.h"
#include "select/select.h"
#include "world/shot.h"
#include "media/surface.h"

namespace {

// Turns between two rebuilds of the field. At no more than 5 pixels per
// second nothing drifts further than 25 pixels in that time, so with a 30
// pixel margin nobody leaves and the count stays exact.
constexpr int kTurnsPerBuild = 300;
constexpr int kWarmUpTurns = 10;
constexpr double kTurnSeconds = 1.0 / 60;

// Swallows what the game writes to std::cout while the field is built (one
// line per scripted enemy), so the benchmark's table stays readable.
class QuietCout {
public:
    QuietCout() : saved(std::cout.rdbuf(&sink)) {}
    ~QuietCout() { std::cout.rdbuf(saved); }
    QuietCout(const QuietCout&) = delete;
    QuietCout& operator=(const QuietCout&) = delete;

private:
    struct Sink : std::streambuf {
        int overflow(int c) override { return c; }
    } sink;
    std::streambuf* saved;  // not owned
};

// Wanders slowly: turns one way and then the other, between 2 and 5 pixels
// per second, never firing, so the number of objects stays put.
const char* const kDriftPattern = R"(<?xml version="1.0" ?>
<bulletml>
<action label="top">
  <repeat><times>999999</times><action>
    <changeDirection><direction type="relative">40</direction><term>30</term></changeDirection>
    <changeSpeed><speed>0.05</speed><term>20</term></changeSpeed>
    <wait>30</wait>
    <changeDirection><direction type="relative">-25</direction><term>30</term></changeDirection>
    <changeSpeed><speed>0.02</speed><term>20</term></changeSpeed>
    <wait>30</wait>
  </action></repeat>
</action>
</bulletml>
)";

// An emitter of the living field: every turn one plain shot and one
// scripted bullet, both reached through three levels of references that
// carry parameters. Everything flies down and leaves at the bottom, the
// scripted bullets swaying on the way; a share passes the ship.
const char* const kStreamPattern = R"(<?xml version="1.0" ?>
<bulletml>
<action label="top">
  <repeat><times>999999</times><action>
    <actionRef label="volley"><param>$rand*16-8</param><param>1.4+$rank*0.4</param></actionRef>
    <wait>1</wait>
  </action></repeat>
</action>
<action label="volley">
  <fireRef label="needle"><param>$1</param><param>$2</param></fireRef>
  <fireRef label="curl"><param>$1*0.5</param><param>$2*0.9</param></fireRef>
</action>
<fire label="needle">
  <direction type="absolute">180+$1</direction><speed>$2</speed><bullet/>
</fire>
<fire label="curl">
  <direction type="absolute">180-$1</direction><speed>$2</speed>
  <bulletRef label="curler"><param>$1</param><param>30</param></bulletRef>
</fire>
<bullet label="curler"><action>
  <changeDirection><direction type="relative">$1</direction><term>$2</term></changeDirection>
  <wait>$2</wait>
  <changeDirection><direction type="relative">0-$1</direction><term>$2</term></changeDirection>
  <wait>9999</wait>
</action></bullet>
</bulletml>
)";

// Where the living field's emitters stand: a staggered row across the top.
// One emitter keeps about kObjectsPerEmitter objects alive (its stream of
// shots and scripted bullets on their way down, and itself).
constexpr int kObjectsPerEmitter = 290;
constexpr int kStreamWarmUpTurns = 200;  // longer than the slowest bullet's flight

std::vector<Vector2> emitterSpots(int objects) {
    int count = std::max(1, (objects + kObjectsPerEmitter / 2) / kObjectsPerEmitter);
    std::vector<Vector2> spots;
    for (int i = 0; i < count; ++i)
        spots.emplace_back(15 + 270.0 * (i + 0.5) / count, 20 + 30.0 * ((i * 7) % 11) / 10);
    return spots;
}

// Where an object starts: centre and velocity in pixels and pixels per
// second, kept 30 pixels inside the field and 50 above the ship at (150, 350).
struct Spot {
    Vector2 centre;
    Vector2 velocity;
};

std::vector<Spot> spreadOut(int count) {
    unsigned seed = 12345;
    auto uniform = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<double>(seed >> 8) / 16777216.0;
    };
    std::vector<Spot> spots;
    spots.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Vector2 centre(30 + uniform() * 240, 30 + uniform() * 270);
        spots.push_back({centre, polarVector(2 + uniform() * 3, uniform() * 6.2831853)});
    }
    return spots;
}

// An X display to present frames to: the one DISPLAY names, or else a
// private 16-bit Xvfb started on first use and ended with the program.
class FrameDisplay {
public:
    FrameDisplay() = default;
    FrameDisplay(const FrameDisplay&) = delete;
    FrameDisplay& operator=(const FrameDisplay&) = delete;
    ~FrameDisplay() {
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
    }

    // Empty when there is a display, else why there is none.
    const std::string& open() {
        if (!tried) {
            tried = true;
            const char* named = std::getenv("DISPLAY");
            if (named == nullptr || *named == '\0')
                failure = startServer();
        }
        return failure;
    }

private:
    // Xvfb writes its display number to the descriptor it is given once it
    // takes clients. A missing Xvfb is no failure of the benchmark: the
    // frames are then not measured, and the table says why.
    std::string startServer() {
        int ends[2];
        if (pipe(ends) != 0)
            return "skipped: no pipe for Xvfb";
        fcntl(ends[0], F_SETFD, FD_CLOEXEC);
        const std::string fd = std::to_string(ends[1]);
        std::string words[] = {"Xvfb", "-displayfd", fd, "-screen", "0", "1280x1024x16", "-noreset", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawnp(&server, "Xvfb", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(ends[1]);
        if (spawned != 0) {
            server = 0;
            close(ends[0]);
            return "skipped: no DISPLAY, and Xvfb is missing";
        }
        // A loaded machine can take Xvfb several seconds to start.
        std::string number;
        pollfd wait{ends[0], POLLIN, 0};
        char c = 0;
        while (poll(&wait, 1, 20000) == 1 && read(ends[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(ends[0]);
        if (number.empty())
            return "skipped: no DISPLAY, and Xvfb did not start";
        setenv("DISPLAY", (":" + number).c_str(), 1);
        return {};
    }

    bool tried = false;
    std::string failure;
    pid_t server = 0;
};

// The one game of the program, in a scratch folder that links the built
// game's data; removed again when the program ends. The build's game folder
// keeps whatever settings and committee its player left in save/ (a build
// never renews them), so the benchmark plays with the ones the game ships.
class BenchGame {
public:
    BenchGame() {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        std::string pattern = (std::filesystem::temp_directory_path() / "torvex-game-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0)
            throw std::runtime_error("cannot make a scratch folder");
        folder = pattern;
        std::string gameDir = TORVEX_GAME_DIR;
        for (const char* data : {"fonts", "bmp", "data", "shots", "inspection"})
            std::filesystem::create_directory_symlink(gameDir + "/" + data, data);
        std::filesystem::copy(TORVEX_SHIPPED_SAVE_DIR, "save");
        std::filesystem::create_directory("bosses.d");
        // A boss with nothing to play only rests: the field is ours.
        std::ofstream("bosses.d/main.act") << "# no patterns\n";
        std::ofstream("drift.xml") << kDriftPattern;

        char program[] = "torvex";
        char* argv[] = {program, nullptr};
        conf = std::make_unique<Conf>(1, argv);
        game = std::make_unique<Game>(*conf);
        game->setClock(&clock);
        {
            QuietCout quiet;
            game->init();
        }
        game->setInputForTesting(std::make_unique<MSDL::NoInput>());
        drift = std::make_unique<BulletMLParserTinyXML>("drift.xml");
        drift->load();
        std::ofstream("stream.xml") << kStreamPattern;
        stream = std::make_unique<BulletMLParserTinyXML>("stream.xml");
        stream->load();
    }
    ~BenchGame() {
        stream.reset();
        drift.reset();
        game.reset();
        conf.reset();
        // Before the display server goes, or SDL's exit would find it gone.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        std::error_code ignored;
        std::filesystem::current_path(folder.parent_path(), ignored);
        std::filesystem::remove_all(folder, ignored);
    }

    // A new game with `count` objects besides the ship and the resting
    // boss: every fourth a scripted enemy, the others shots.
    void build(int count) {
        QuietCout quiet;
        game->newGame();
        game->setPlaying(true);
        Surface* field = &game->drawingSurface();
        std::vector<Spot> spots = spreadOut(count);
        for (int i = 0; i < count; ++i) {
            const Spot& s = spots[static_cast<std::size_t>(i)];
            if (i % 4 == 0) {
                auto enemy = std::make_unique<Enemy>(s.centre, s.velocity, &game->ballImage(3), field, false);
                enemy->setCommand(game->world(), std::make_unique<EnemyCommandBulletML>(game->world(), *drift, *enemy));
                game->addEnemy(std::move(enemy));
            } else {
                game->addShot(std::make_unique<Shot>(s.centre, s.velocity, &game->ballImage(4), field));
            }
        }
        // The first steps set up the interpreters and let the lists settle.
        for (int i = 0; i < kWarmUpTurns; ++i)
            game->turn();
    }

    // A new game whose emitters keep about `objects` alive, run until the
    // population is steady. The same game goes on for every later run of the
    // same size, so the warm-up is paid once.
    void buildStream(int objects) {
        if (streamSize == objects)
            return;
        QuietCout quiet;
        game->setSeed(1);  // the recorder's generator: the same field every time
        game->newGame();
        game->setPlaying(true);
        Surface* field = &game->drawingSurface();
        for (const Vector2& spot : emitterSpots(objects)) {
            auto enemy = std::make_unique<Enemy>(spot, Vector2(0, 0), &game->ballImage(2), field, false);
            enemy->setCommand(game->world(), std::make_unique<EnemyCommandBulletML>(game->world(), *stream, *enemy));
            game->addEnemy(std::move(enemy));
        }
        std::size_t drawsBefore = game->getRecorder().recordedRandoms().size();
        for (int i = 0; i < kStreamWarmUpTurns; ++i)
            game->turn();
        drawsPerTurn = (game->getRecorder().recordedRandoms().size() - drawsBefore) / kStreamWarmUpTurns + 1;
        streamSize = objects;
    }

    // The record of a game grows with every turn by doubling, which is no
    // cost per turn but would show as a stray allocation now and then in a
    // short run; it is sized for the coming turns beforehand instead.
    void reserveRecord(std::size_t turns) { game->getRecorder().reserve(turns, 2 * turns * drawsPerTurn); }

    // The game as the player sees it, in a window of this size on the
    // frame display: the large layout for a wide window (with its status
    // bar and panels, the first pattern's shown), the small one otherwise,
    // stretched unless the size is the layout's own. Empty when it is
    // shown, else why not.
    std::string showInWindow(int width, int height) {
        const std::string& missing = frameDisplay.open();
        if (!missing.empty())
            return missing;
        const bool large = width > height;
        (large ? conf->largeDisplaySize : conf->smallDisplaySize) = Vector2(width, height);
        if (!switchVideo("x11", large))
            return std::string("skipped: no window: ") + SDL_GetError();
        if (large) {
            auto menus = std::make_unique<Select>(*game->getScreen(), *conf, *game, game->getInput());
            menus->drawPanels();
            const Rect& field = playfieldRect;
            menus->drawGlowFrame(field.x - 2, field.y - 2, field.w + 4, field.h + 4, Colors::white);
            menus->showPatternInfoAt(0);
            menus->drawPreview(0);
            game->setSelectForTesting(std::move(menus));
        }
        game->getScreen()->flip();
        return {};
    }
    // Back to the dummy driver's small layout that every other benchmark
    // measures.
    void showOnDummy() {
        conf->smallDisplaySize = Vector2(300, 400);
        switchVideo("dummy", false);
    }

    // The committee flies the ship from the next game on.
    void playByComputer(bool computer) {
        PlaySettings play = game->playSettings();
        play.computerPlays = computer;
        game->startGame(play);
        streamSize = 0;
    }

    std::filesystem::path folder;
    int streamSize = 0;  // emitters' target of the running living field; 0 when none runs
    std::size_t drawsPerTurn = 0;  // random numbers the living field draws in a turn
private:
    // SDL 1.2 takes its driver when video starts, so video starts again;
    // the next game's objects are made for the new surfaces.
    bool switchVideo(const char* driver, bool large) {
        QuietCout quiet;
        streamSize = 0;
        game->setSelectForTesting(nullptr);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        setenv("SDL_VIDEODRIVER", driver, 1);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) < 0)
            return false;
        game->setLayout(large);
        game->newGame();
        return true;
    }

public:
    FrameDisplay frameDisplay;  // outlives the game, whose window it shows
    ManualClock clock;
    std::unique_ptr<Conf> conf;
    std::unique_ptr<Game> game;
    std::unique_ptr<BulletMLParserTinyXML> drift;
    std::unique_ptr<BulletMLParserTinyXML> stream;
};

std::unique_ptr<BenchGame> g_bench;  // made in main, before any benchmark runs

// Runs `turn` once per iteration and `rebuild` (untimed) every
// kTurnsPerBuild turns; reports heap allocations per timed turn.
template <class Turn, class Rebuild>
void runTurns(benchmark::State& state, Turn turn, Rebuild rebuild) {
    rebuild();
    unsigned long long untimed = 0;
    unsigned long long start = allocationCount();
    int sinceBuild = 0;
    for (auto _ : state) {
        if (sinceBuild == kTurnsPerBuild) {
            state.PauseTiming();
            unsigned long long before = allocationCount();
            rebuild();
            untimed += allocationCount() - before;
            sinceBuild = 0;
            state.ResumeTiming();
        }
        turn();
        ++sinceBuild;
    }
    double timed = static_cast<double>(allocationCount() - start - untimed);
    state.counters["allocs_per_turn"] = timed / static_cast<double>(state.iterations());
    state.counters["objects"] = static_cast<double>(state.range(0));
}

void BM_GameTurn(benchmark::State& state) {
    Game& game = *g_bench->game;
    const int count = static_cast<int>(state.range(0));
    const std::size_t expected = static_cast<std::size_t>(count) + 2;  // and the ship and the boss
    bool steady = true;
    bool built = false;
    runTurns(state, [&game] { game.turn(); },
             [&] {
                 g_bench->streamSize = 0;
                 if (built)
                     steady = steady && game.objectCount() == expected && !game.isGameOver();
                 g_bench->build(count);
                 built = true;
             });
    if (!steady || game.objectCount() != expected || game.isGameOver())
        state.SkipWithError("objects left the field or hit the ship");
}

// The same work with nothing around it: bare points in one array, moved,
// drawn with the game's shot image, one flip, then erased as the game does.
// `draw` and `erase` put one point's image at its corner and take it away.
template <class Draw, class Erase>
void floorTurns(benchmark::State& state, Draw draw, Erase erase) {
    struct Point {
        double x, y, vx, vy;
    };
    Game& game = *g_bench->game;
    SDL_Surface* display = game.getScreen()->display();
    const double half = game.ballImage(4).getSize().x * 0.5;
    std::vector<Point> start;
    for (const Spot& s : spreadOut(static_cast<int>(state.range(0))))
        start.push_back({s.centre.x - half, s.centre.y - half, s.velocity.x, s.velocity.y});
    std::vector<Point> points;
    runTurns(state,
             [&] {
                 for (Point& p : points) {
                     p.x += p.vx * kTurnSeconds;
                     p.y += p.vy * kTurnSeconds;
                     draw(p.x, p.y);
                 }
                 SDL_Flip(display);
                 for (const Point& p : points)
                     erase(p.x, p.y);
             },
             [&] { points = start; });
}

// The same points drawn with SDL's colour-key blit and erased with its
// fill, called straight: what the game's moving objects would cost on the
// drawing it no longer uses for them (menus and panels still blit).
void BM_BlitFloorTurn(benchmark::State& state) {
    Game& game = *g_bench->game;
    SDL_Surface* target = game.drawingSurface().sdl();
    SDL_Surface* image = game.ballImage(4).sdl();
    const Uint32 black = SDL_MapRGB(target->format, 0, 0, 0);
    floorTurns(
        state,
        [&](double x, double y) {
            SDL_Rect to{static_cast<Sint16>(x), static_cast<Sint16>(y), 0, 0};
            SDL_BlitSurface(image, nullptr, target, &to);
        },
        [&](double x, double y) {
            SDL_Rect area{static_cast<Sint16>(x), static_cast<Sint16>(y), static_cast<Uint16>(image->w),
                          static_cast<Uint16>(image->h)};
            SDL_FillRect(target, &area, black);
        });
}

// The game's own drawing of moving objects: the image's spans, clipped,
// and the image's box erased. The floor of BM_GameTurn and BM_LuaTurn.
void BM_SpanFloorTurn(benchmark::State& state) {
    Game& game = *g_bench->game;
    Surface& field = game.drawingSurface();
    Surface& image = game.ballImage(4);
    if (image.spriteSpans() == nullptr || !image.spriteSpans()->canDrawOn(field.sdl()))
        state.SkipWithError("the shot image has no spans for this screen");
    floorTurns(
        state, [&](double x, double y) { field.drawSprite(image, Vector2(x, y)); },
        [&](double x, double y) { field.eraseSprite(image, Vector2(x, y)); });
}

// Every pixel of each point's box read and written back through the
// image's mask, in one inline loop with no call, clipping or colour look-up
// (every point is well inside the field). No bound on drawing: the spans
// beat it, since they skip the transparent corners and copy each run whole.
void BM_MaskedBoxFloorTurn(benchmark::State& state) {
    Game& game = *g_bench->game;
    SDL_Surface* target = game.drawingSurface().sdl();
    SDL_Surface* image = game.ballImage(4).sdl();
    constexpr int kMaxSide = 16;
    const int w = std::min(image->w, kMaxSide), h = std::min(image->h, kMaxSide);
    Uint16 pixels[kMaxSide][kMaxSide];
    bool opaque[kMaxSide][kMaxSide];
    SDL_LockSurface(image);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            pixels[y][x] = reinterpret_cast<const Uint16*>(static_cast<const Uint8*>(image->pixels) + y * image->pitch)[x];
            opaque[y][x] = pixels[y][x] != image->format->colorkey;
        }
    SDL_UnlockSurface(image);
    auto rowAt = [target](int x, int y) {
        return reinterpret_cast<Uint16*>(static_cast<Uint8*>(target->pixels) + y * target->pitch) + x;
    };
    floorTurns(
        state,
        [&](double px, double py) {
            for (int y = 0; y < h; ++y) {
                Uint16* row = rowAt(static_cast<int>(px), static_cast<int>(py) + y);
                for (int x = 0; x < w; ++x)
                    row[x] = opaque[y][x] ? pixels[y][x] : row[x];
            }
        },
        [&](double px, double py) {
            for (int y = 0; y < h; ++y) {
                Uint16* row = rowAt(static_cast<int>(px), static_cast<int>(py) + y);
                for (int x = 0; x < w; ++x)
                    row[x] = 0;
            }
        });
}

// A pattern that fills the field to its cap (World::kMaxObjects, 50,000) must still leave
// the game its frame rate, a turn well inside 16 ms.
BENCHMARK(BM_GameTurn)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpanFloorTurn)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlitFloorTurn)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MaskedBoxFloorTurn)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);

// Bullets of one Lua script's state, each calling its function every turn
// (about 150 Lua instructions: a sway and a small loop): what a script's
// guards, the instruction count and the clock, cost a field of them.
const char* const kLuaSway = R"(
function top() end
function sway(n)
  local t = getTurn()
  setSpeed(math.sin(t * 0.05 + n) * 0.04, math.cos(t * 0.03 + n) * 0.04)
  local s = 0
  for i = 1, 40 do s = s + i * 0.5 end
  last = s
end
)";

void BM_LuaTurn(benchmark::State& state) {
    Game& game = *g_bench->game;
    const int count = static_cast<int>(state.range(0));
    runTurns(state, [&game] { game.turn(); },
             [&] {
                 QuietCout quiet;
                 g_bench->streamSize = 0;
                 game.newGame();
                 game.setPlaying(true);
                 Surface* field = &game.drawingSurface();
                 auto holder = std::make_unique<Enemy>(Vector2(150, 20), Vector2(0, 0), &game.ballImage(2), field, false);
                 holder->setCommand(game.world(), std::make_unique<EnemyCommandLua>(game.world(), "sway.lua", std::string(kLuaSway), *holder));
                 lua_State* L = static_cast<EnemyCommandLua&>(*holder->command).luaState();
                 game.addEnemy(std::move(holder));
                 std::vector<Spot> spots = spreadOut(count);
                 for (int i = 0; i < count; ++i) {
                     const Spot& s = spots[static_cast<std::size_t>(i)];
                     auto enemy = std::make_unique<Enemy>(s.centre, Vector2(0, 0), &game.ballImage(3), field, false);
                     enemy->setCommand(game.world(), std::make_unique<EnemyCommandLua>(game.world(), ScriptName::of(L, "sway"), *enemy, i % 7));
                     game.addEnemy(std::move(enemy));
                 }
                 for (int i = 0; i < kWarmUpTurns; ++i)
                     game.turn();
             });
    if (game.isGameOver() || game.objectCount() < static_cast<std::size_t>(count))
        state.SkipWithError("objects left the field or hit the ship");
}
BENCHMARK(BM_LuaTurn)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

// Mean live objects and time per object of the timed turns.
void reportPopulation(benchmark::State& state, double objectTurns) {
    double turns = static_cast<double>(state.iterations());
    state.counters["objects"] = objectTurns / turns;
    state.counters["ns_per_object"] = benchmark::Counter(
        objectTurns / turns, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The living field, in steady state: every turn made and removed objects,
// fired references, scripted bullets running, the exact hit test for those
// passing the ship. Whether the ship is hit does not matter here.
void BM_RealisticTurn(benchmark::State& state) {
    // Play caps the field at World::kMaxObjects; the cap is lifted here so
    // that a larger size times the field its name says.
    Game& game = *g_bench->game;
    game.setMaxObjects(std::max<std::size_t>(World::kMaxObjects, 2 * static_cast<std::size_t>(state.range(0))));
    g_bench->buildStream(static_cast<int>(state.range(0)));
    g_bench->reserveRecord(static_cast<std::size_t>(state.max_iterations));
    double objectTurns = 0;
    unsigned long long start = allocationCount();
    for (auto _ : state) {
        game.turn();
        objectTurns += static_cast<double>(game.objectCount());
    }
    state.counters["allocs_per_turn"] =
        static_cast<double>(allocationCount() - start) / static_cast<double>(state.iterations());
    reportPopulation(state, objectTurns);
    game.setMaxObjects(World::kMaxObjects);
}

// The living field's work with nothing around it: the emitters' streams as
// bare points in one array, made at the same rate with the same speeds and
// directions, moved, drawn and erased the way the game draws its objects,
// and dropped once their centre leaves the field.
void BM_RealisticFloor(benchmark::State& state) {
    struct Point {
        double x, y, vx, vy;  // top-left corner, pixels; pixels per second
        Surface* image;       // not owned: the game's
    };
    Game& game = *g_bench->game;
    g_bench->streamSize = 0;  // the field is ours now
    Surface& field = game.drawingSurface();
    Screen& screen = *game.getScreen();
    const Vector2 size = field.getSize();
    Surface* emitterImage = &game.ballImage(2);
    Surface* shotImage = &game.ballImage(4);
    Surface* bulletImage = &game.ballImage(3);
    const std::vector<Vector2> emitters = emitterSpots(static_cast<int>(state.range(0)));
    const int half = static_cast<int>(shotImage->getSize().x) / 2;
    std::vector<Point> points;
    points.reserve(static_cast<std::size_t>(state.range(0)) * 2);
    unsigned seed = 1;
    auto uniform = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<double>(seed >> 8) / 16777216.0;
    };
    auto launch = [&](const Vector2& from, double speed, double degrees, Surface* image) {
        Vector2 v = polarVector(speed * 100.0, degrees * kDegToRad);
        points.push_back({from.x - 3.5, from.y - 3.5, v.x, v.y, image});
    };
    auto turn = [&] {
        for (const Vector2& e : emitters) {
            double spread = uniform() * 16 - 8;
            launch(e, 1.6, 180 + spread, shotImage);
            launch(e, 1.44, 180 - spread * 0.5, bulletImage);
        }
        for (Point& p : points) {
            p.x += p.vx * kTurnSeconds;
            p.y += p.vy * kTurnSeconds;
        }
        for (const Vector2& e : emitters)
            field.drawSprite(*emitterImage, e - Vector2(3.5, 3.5));
        for (const Point& p : points)
            field.drawSprite(*p.image, Vector2(p.x, p.y));
        screen.flip();
        for (const Vector2& e : emitters)
            field.eraseSprite(*emitterImage, e - Vector2(3.5, 3.5));
        for (const Point& p : points)
            field.eraseSprite(*p.image, Vector2(p.x, p.y));
        points.erase(std::remove_if(points.begin(), points.end(),
                                    [&](const Point& p) {
                                        double cx = p.x + half, cy = p.y + half;
                                        return cx < 0 || cx > size.x || cy < 0 || cy > size.y;
                                    }),
                     points.end());
    };
    for (int i = 0; i < kStreamWarmUpTurns; ++i)
        turn();
    double objectTurns = 0;
    unsigned long long start = allocationCount();
    for (auto _ : state) {
        turn();
        objectTurns += static_cast<double>(points.size() + emitters.size());
    }
    state.counters["allocs_per_turn"] =
        static_cast<double>(allocationCount() - start) / static_cast<double>(state.iterations());
    reportPopulation(state, objectTurns);
}

// The sizes of the living field.
constexpr int kLivingFieldSizes[] = {1000, 5000, 20000, 50000};

// Each size's game turn beside its floor (their repetitions take turns, see
// main), so the two see the machine in the same mood. With a count of turns
// (--turns=N) each runs exactly that many: this library's own flag takes
// seconds only, and an instruction count under callgrind is compared only
// over the same turns.
void livingFieldSizes(long fixedTurns) {
    for (int size : kLivingFieldSizes) {
        for (auto* run : {benchmark::RegisterBenchmark("BM_RealisticTurn", BM_RealisticTurn),
                          benchmark::RegisterBenchmark("BM_RealisticFloor", BM_RealisticFloor)}) {
            run->Arg(size)->Unit(benchmark::kMicrosecond);
            if (fixedTurns > 0)
                run->Iterations(fixedTurns);
        }
    }
}

// The living field flown by the committee the game ships (save/cpuconf),
// through the game's own view of the field, as a computer-played game.
void BM_RealisticTurnCpu(benchmark::State& state) {
    g_bench->playByComputer(true);
    BM_RealisticTurn(state);
    g_bench->playByComputer(false);
}

// The living field as the player sees it: every turn drawn into the
// window's frame buffer and presented into a real X window (stretched when
// the window is not the layout's size), the status bar and panels of the
// large layout beside it. Arguments: objects, window width and height.
void BM_Frame(benchmark::State& state) {
    const std::string missing =
        g_bench->showInWindow(static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    if (missing.empty())
        BM_RealisticTurn(state);
    else
        state.SkipWithError(missing.c_str());
    g_bench->showOnDummy();
}

// What presenting alone costs in the same window, presented the game's
// way: turns of an empty field (the ship and a resting boss), the status bar
// and panels as BM_Frame has them.
void BM_PresentEmptyFrame(benchmark::State& state) {
    const std::string missing =
        g_bench->showInWindow(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (missing.empty()) {
        Game& game = *g_bench->game;
        game.setPlaying(true);
        for (auto _ : state)
            game.turn();
    } else {
        state.SkipWithError(missing.c_str());
    }
    g_bench->showOnDummy();
}

// The window sizes of BM_Frame: each layout's own size and the large one
// stretched to 1024 x 768.
constexpr std::pair<int, int> kWindows[] = {{300, 400}, {600, 450}, {1024, 768}};

void committeeAndFrameSizes() {
    for (int size : kLivingFieldSizes)
        benchmark::RegisterBenchmark("BM_RealisticTurnCpu", BM_RealisticTurnCpu)
            ->Arg(size)
            ->Unit(benchmark::kMicrosecond);
    for (const auto& [width, height] : kWindows) {
        benchmark::RegisterBenchmark("BM_PresentEmptyFrame", BM_PresentEmptyFrame)
            ->Args({width, height})
            ->Unit(benchmark::kMicrosecond);
        for (int size : kLivingFieldSizes)
            benchmark::RegisterBenchmark("BM_Frame", BM_Frame)
                ->Args({size, width, height})
                ->Unit(benchmark::kMicrosecond);
    }
}

// The usual table, then each size's game turn over its floor and the living
// field's time per object against that at 5,000 (the medians when the runs
// are repeated).
// Where a ratio reads a run from: the medians when the runs are repeated,
// else the runs themselves; none for a failed run or another aggregate.
template <class Times>
Times* timesFor(const benchmark::BenchmarkReporter::Run& run, Times& times, Times& medians) {
    using Run = benchmark::BenchmarkReporter::Run;
    if (run.error_occurred)
        return nullptr;
    if (run.run_type == Run::RT_Iteration)
        return &times;
    return run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" ? &medians : nullptr;
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(OutputOptions options) : ConsoleReporter(options) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            auto* kept = timesFor(run, times, medians);
            if (kept == nullptr)
                continue;
            long size = std::stol(run.run_name.args);
            const std::string& name = run.run_name.function_name;
            (*kept)[size][name] = run.GetAdjustedRealTime();
            auto perObject = run.counters.find("ns_per_object");
            if (perObject != run.counters.end())
                (*kept)[size][name + " per object"] = perObject->second.value;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (auto& [size, byName] : medians)
            times[size] = byName;
        std::ostream& out = GetOutputStream();
        out << std::fixed << std::setprecision(2);
        for (const auto& [size, byName] : times)
            for (const auto& [turnName, floorName] : kPairs) {
                auto turn = byName.find(turnName);
                auto floor = byName.find(floorName);
                if (turn != byName.end() && floor != byName.end() && floor->second > 0)
                    out << "objects " << size << ": " << turnName << " / " << floorName << " = "
                        << turn->second / floor->second << "\n";
            }
        const std::string perObject = "BM_RealisticTurn per object";
        auto base = times.find(5000);
        if (base != times.end() && base->second.count(perObject) != 0)
            for (const auto& [size, byName] : times)
                if (size > 5000 && byName.count(perObject) != 0)
                    out << "objects " << size << ": BM_RealisticTurn time per object / at 5000 = "
                        << byName.at(perObject) / base->second.at(perObject) << "\n";
    }

private:
    using Table = std::map<long, std::map<std::string, double>>;  // size -> benchmark -> time
    static inline const std::pair<const char*, const char*> kPairs[] = {
        // Each game turn over the floor that draws as it does.
        {"BM_GameTurn", "BM_SpanFloorTurn"},
        {"BM_LuaTurn", "BM_SpanFloorTurn"},
        {"BM_RealisticTurn", "BM_RealisticFloor"},
        {"BM_RealisticTurnCpu", "BM_RealisticFloor"},
        // The other drawings over the game's.
        {"BM_BlitFloorTurn", "BM_SpanFloorTurn"},
        {"BM_MaskedBoxFloorTurn", "BM_SpanFloorTurn"},
    };
    Table times;
    Table medians;
};

// And each frame's cost past an empty frame presented in the same window,
// over the living field's floor of the same size.
class FrameReporter : public RatioReporter {
public:
    using RatioReporter::RatioReporter;

    void ReportRuns(const std::vector<Run>& runs) override {
        RatioReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (auto* kept = timesFor(run, times, medians))
                (*kept)[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedRealTime();
    }
    void Finalize() override {
        RatioReporter::Finalize();
        for (auto& [name, time] : medians)
            times[name] = time;
        std::ostream& out = GetOutputStream();
        const std::string frame = "BM_Frame/";
        for (const auto& [name, time] : times) {
            if (name.compare(0, frame.size(), frame) != 0)
                continue;
            const std::string args = name.substr(frame.size());
            const std::string size = args.substr(0, args.find('/'));
            const std::string window = args.substr(args.find('/') + 1);
            auto floor = times.find("BM_RealisticFloor/" + size);
            auto empty = times.find("BM_PresentEmptyFrame/" + window);
            if (floor != times.end() && empty != times.end() && floor->second > 0)
                out << "objects " << size << ", window " << window << ": (BM_Frame - BM_PresentEmptyFrame) / "
                    << "BM_RealisticFloor = " << (time - empty->second) / floor->second << "\n";
        }
    }

private:
    std::map<std::string, double> times;  // benchmark with its arguments -> time
    std::map<std::string, double> medians;
};

}  // namespace

int main(int argc, char** argv) {
    // The game plays in a scratch folder that goes at exit: a relative
    // output file is named from where the benchmark was started instead.
    const std::string outFlag = "--benchmark_out=";
    std::vector<std::string> absolute;
    absolute.reserve(static_cast<std::size_t>(argc));
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.compare(0, outFlag.size(), outFlag) == 0 && argument.size() > outFlag.size()) {
            absolute.push_back(outFlag + std::filesystem::absolute(argument.substr(outFlag.size())).string());
            argv[i] = absolute.back().data();
        }
    }
    // Each game benchmark is read against its floor: with repetitions, the
    // two take turns, so that a busy moment of a shared machine falls on
    // both alike instead of on one of them (unless the flag says otherwise).
    const std::string interleaveFlag = "--benchmark_enable_random_interleaving";
    std::vector<char*> arguments(argv, argv + argc);
    const std::string turnsFlag = "--turns=";
    long fixedTurns = 0;
    for (auto it = arguments.begin() + 1; it != arguments.end();) {
        const std::string argument = *it;
        if (argument.compare(0, turnsFlag.size(), turnsFlag) != 0) {
            ++it;
            continue;
        }
        fixedTurns = std::stol(argument.substr(turnsFlag.size()));
        it = arguments.erase(it);
    }
    std::string interleave = interleaveFlag + "=true";
    if (std::none_of(arguments.begin(), arguments.end(), [&](const char* argument) {
            return std::string(argument).compare(0, interleaveFlag.size(), interleaveFlag) == 0;
        }))
        arguments.insert(arguments.begin() + 1, interleave.data());
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        return 1;
    g_bench = std::make_unique<BenchGame>();
    livingFieldSizes(fixedTurns);
    committeeAndFrameSizes();
    FrameReporter reporter(isatty(STDOUT_FILENO) ? RatioReporter::OO_ColorTabular : RatioReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    g_bench.reset();
    benchmark::Shutdown();
    return 0;
}
