// Start-up to the first drawn title screen: SDL, the key configuration, the
// screen, the saved settings, the font, the images, the shipped catalogue,
// then the menus' title drawn and presented. Runs on SDL's dummy driver in a
// scratch copy of the built game folder; the menus' waits run on a clock
// that only moves when waited on, so no real time is slept.

#include <SDL/SDL.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

#include "game.h"
#include "input/input.h"
#include "media/screen.h"
#include "select/select.h"
#include "stores/conf.h"

namespace {

// Button 0 goes down once the title screen has waited for it.
class PressAfterFirstWait : public MSDL::InputBase {
public:
    explicit PressAfterFirstWait(const ManualClock& clock) : clock(clock), start(clock.now) {}
    MSDL::Axis getAxis() override { return 0; }
    bool isPressed(int button) override { return button == 0 && clock.now > start; }

private:
    const ManualClock& clock;  // not owned
    Uint32 start;
};

class QuietStreams {
public:
    QuietStreams() : out(std::cout.rdbuf(&sink)), err(std::cerr.rdbuf(&sink)) {}
    ~QuietStreams() {
        std::cout.rdbuf(out);
        std::cerr.rdbuf(err);
    }
    QuietStreams(const QuietStreams&) = delete;
    QuietStreams& operator=(const QuietStreams&) = delete;

private:
    struct Sink : std::streambuf {
        int overflow(int c) override { return c; }
    } sink;
    std::streambuf* out;  // not owned
    std::streambuf* err;  // not owned
};

void BM_StartupToTitle(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "torvex-startup-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a scratch folder");
    const fs::path folder = pattern, previous = fs::current_path();
    fs::copy(TORVEX_GAME_DIR, folder, fs::copy_options::recursive);
    fs::current_path(folder);
    // A freshly built game folder has no player yet, and the title would
    // then wait for a name that nobody types.
    std::ofstream("save/conf", std::ios::app) << "name = BEN\n";
    for (auto _ : state) {
        QuietStreams quiet;
        char program[] = "torvex";
        char* argv[] = {program, nullptr};
        auto conf = std::make_unique<Conf>(1, argv);
        auto game = std::make_unique<Game>(*conf);
        ManualClock clock;
        game->setClock(&clock);
        game->init();
        game->setInputForTesting(std::make_unique<PressAfterFirstWait>(clock));
        Select menus(*game->getScreen(), *conf, *game, game->getInput());
        menus.runScreen();
        if (menus.state != ModeMenu)
            state.SkipWithError("the title screen did not lead to the mode menu");
        state.PauseTiming();
        game.reset();
        conf.reset();
        SDL_Quit();
        state.ResumeTiming();
    }
    fs::current_path(previous);
    fs::remove_all(folder);
}

}  // namespace

BENCHMARK(BM_StartupToTitle)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
