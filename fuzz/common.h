#pragma once
// What every harness shares: a private game folder to run in (the built
// game's data linked or copied into a scratch folder, as the tests do), the
// split of one input into several files, and one game made once per process
// for the harnesses that play.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "media/clock.h"
#include "stores/conf.h"
#include "game.h"

namespace fuzzing {

// Several files travel in one input, joined by the byte 0x1E.
inline std::vector<std::string> splitInput(const std::uint8_t* data, std::size_t size, std::size_t most) {
    std::vector<std::string> pieces(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0x1E && pieces.size() < most)
            pieces.emplace_back();
        else
            pieces.back() += static_cast<char>(data[i]);
    }
    return pieces;
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Moves into a fresh scratch folder laid out like the game's own, below
// TORVEX_FUZZ_SCRATCH (tools/fuzz sets it) or /tmp.
inline void enterGameFolder() {
    const char* under = std::getenv("TORVEX_FUZZ_SCRATCH");
    std::string folder = std::string(under != nullptr ? under : "/tmp") + "/torvex-fuzz-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr || chdir(folder.c_str()) != 0)
        std::abort();
    const std::string game = TORVEX_GAME_DIR;
    const std::string layout = "ln -s '" + game + "/fonts' fonts && ln -s '" + game + "/bmp' bmp && cp -r '" + game +
                               "/save' save && cp -r '" + game + "/data' data && mkdir -p bosses.d user replay";
    if (std::system(layout.c_str()) != 0)
        std::abort();
    writeFile("bosses.d/main.act", "# the boss only rests\n");
}

inline Conf& configuration() {
    static std::unique_ptr<Conf> conf;
    if (conf == nullptr) {
        char program[] = "torvex";
        char* argv[] = {program, nullptr};
        conf = std::make_unique<Conf>(1, argv);
    }
    return *conf;
}

// The game, started once on SDL's dummy video driver and a clock that only
// moves when waited on.
inline Game& game() {
    static std::unique_ptr<Game> game;
    static ManualClock clock;
    if (game == nullptr) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        configuration();
        game = std::make_unique<Game>(configuration());
        game->setClock(&clock);
        game->init();
    }
    return *game;
}

// A new game made with play, as the menus start one: its world loads the
// patterns, and what loading throws is the harness's to catch.
inline void startGame(const PlaySettings& play) {
    Game& g = game();
    g.startGame(play);
    g.newGame();
}

}  // namespace fuzzing
