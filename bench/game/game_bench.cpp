// Whole turns of the real game with a crowded field, against a floor of the
// same number of bare points moved, blitted and erased in the same surface.
// The game runs on SDL's dummy driver with a clock that only moves when the
// frame timer waits, so every turn is drawn and none is slept through.

#include <SDL/SDL.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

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
#include "conf.h"
#include "enemy.h"
#include "enemycommand.h"
#include "game.h"
#include "input/input.h"
#include "screen.h"
#include "shot.h"
#include "surface.h"

namespace {

// Turns between two rebuilds of the field. At no more than 5 pixels per
// second nothing drifts further than 25 pixels in that time, so with a 30
// pixel margin nobody leaves and the count stays exact.
constexpr int kTurnsPerBuild = 300;
constexpr int kWarmUpTurns = 10;
constexpr double kTurnSeconds = 1.0 / 60;

class IdleInput : public MSDL::InputBase {
public:
    MSDL::Axis getAxis() override { return 0; }
    bool isPressed(int) override { return false; }
};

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

// The one game of the program, in a scratch folder that links the built
// game's data; removed again when the program ends.
class BenchGame {
public:
    BenchGame() {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        std::string pattern = (std::filesystem::temp_directory_path() / "torvex-game-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0)
            throw std::runtime_error("cannot make a scratch folder");
        folder = pattern;
        std::string gameDir = TORVEX_GAME_DIR;
        for (const char* data : {"fonts", "bmp", "save", "data"})
            std::filesystem::create_directory_symlink(gameDir + "/" + data, data);
        std::filesystem::create_directory("bosses.d");
        // A boss with nothing to play only rests: the field is ours.
        std::ofstream("bosses.d/main.act") << "# no patterns\n";
        std::ofstream("drift.xml") << kDriftPattern;

        char program[] = "torvex";
        char* argv[] = {program, nullptr};
        conf = std::make_unique<Conf>(1, argv);
        game = std::make_unique<Game>();
        game->setClock(&clock);
        {
            QuietCout quiet;
            game->init();
        }
        game->setInputForTesting(std::make_unique<IdleInput>());
        drift = std::make_unique<BulletMLParserTinyXML>("drift.xml");
        drift->load();
    }
    ~BenchGame() {
        drift.reset();
        game.reset();
        conf.reset();
        std::error_code ignored;
        std::filesystem::current_path(folder.parent_path(), ignored);
        std::filesystem::remove_all(folder, ignored);
    }

    // A new game with `count` objects besides the ship and the resting
    // boss: every fourth a scripted enemy, the others shots.
    void build(int count) {
        QuietCout quiet;
        game->newGame();
        game->playing = true;
        Surface* field = &game->drawingSurface();
        std::vector<Spot> spots = spreadOut(count);
        for (int i = 0; i < count; ++i) {
            const Spot& s = spots[static_cast<std::size_t>(i)];
            if (i % 4 == 0) {
                auto enemy = std::make_unique<Enemy>(s.centre, s.velocity, &game->ballImage(3), field, false);
                enemy->setCommand(std::make_unique<EnemyCommandBulletML>(*drift, *enemy));
                game->addEnemy(std::move(enemy));
            } else {
                game->addShot(std::make_unique<Shot>(s.centre, s.velocity, &game->ballImage(4), field));
            }
        }
        // The first steps set up the interpreters and let the lists settle.
        for (int i = 0; i < kWarmUpTurns; ++i)
            game->turn();
    }

    std::filesystem::path folder;
    ManualClock clock;
    std::unique_ptr<Conf> conf;
    std::unique_ptr<Game> game;
    std::unique_ptr<BulletMLParserTinyXML> drift;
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
                 if (built)
                     steady = steady && game.objectCount() == expected && !game.gameOver;
                 g_bench->build(count);
                 built = true;
             });
    if (!steady || game.objectCount() != expected || game.gameOver)
        state.SkipWithError("objects left the field or hit the ship");
}

// The same work with nothing around it: bare points in one array, moved,
// blitted with the game's shot image, one flip, then erased as the game does.
void BM_FloorTurn(benchmark::State& state) {
    struct Point {
        double x, y, vx, vy;
    };
    Game& game = *g_bench->game;
    SDL_Surface* target = game.drawingSurface().sdl();
    SDL_Surface* display = game.getScreen()->display();
    SDL_Surface* image = game.ballImage(4).sdl();
    const Uint32 black = SDL_MapRGB(target->format, 0, 0, 0);
    const double half = image->w * 0.5;
    std::vector<Point> start;
    for (const Spot& s : spreadOut(static_cast<int>(state.range(0))))
        start.push_back({s.centre.x - half, s.centre.y - half, s.velocity.x, s.velocity.y});
    std::vector<Point> points;
    runTurns(state,
             [&] {
                 for (Point& p : points) {
                     p.x += p.vx * kTurnSeconds;
                     p.y += p.vy * kTurnSeconds;
                     SDL_Rect to{static_cast<Sint16>(p.x), static_cast<Sint16>(p.y), 0, 0};
                     SDL_BlitSurface(image, nullptr, target, &to);
                 }
                 SDL_Flip(display);
                 for (const Point& p : points) {
                     SDL_Rect area{static_cast<Sint16>(p.x), static_cast<Sint16>(p.y),
                                   static_cast<Uint16>(image->w), static_cast<Uint16>(image->h)};
                     SDL_FillRect(target, &area, black);
                 }
             },
             [&] { points = start; });
}

// 20,000 is the field's cap (Game::kMaxObjects): a pattern that fills it must still leave
// the game its frame rate, a turn well inside 16 ms.
BENCHMARK(BM_GameTurn)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloorTurn)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);

// The usual table, then each size's game turn over its floor (the medians
// when the runs are repeated).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(OutputOptions options) : ConsoleReporter(options) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Iteration || median)
                (median ? medians : times)[std::stol(run.run_name.args)][run.run_name.function_name] =
                    run.GetAdjustedRealTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (auto& [size, byName] : medians)
            times[size] = byName;
        for (const auto& [size, byName] : times) {
            auto turn = byName.find("BM_GameTurn");
            auto floor = byName.find("BM_FloorTurn");
            if (turn != byName.end() && floor != byName.end() && floor->second > 0)
                GetOutputStream() << "objects " << size << ": game turn / floor = " << std::fixed
                                  << std::setprecision(2) << turn->second / floor->second << "\n";
        }
    }

private:
    using Table = std::map<long, std::map<std::string, double>>;  // size -> benchmark -> time
    Table times;
    Table medians;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    g_bench = std::make_unique<BenchGame>();
    RatioReporter reporter(isatty(STDOUT_FILENO) ? RatioReporter::OO_ColorTabular : RatioReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    g_bench.reset();
    benchmark::Shutdown();
    return 0;
}
