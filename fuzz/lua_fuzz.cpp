// A Lua pattern played for a few turns in the real game: its chunk, its
// top function and whatever bullets it fires, then the state's close.
#include <cstdint>
#include <memory>
#include <string>

#include "common.h"
#include "enemy.h"
#include "enemycommandlua.h"
#include "util/error.h"

// A script whose bullets fire themselves fills the field within two turns;
// under the sanitizers a full field of scripted bullets takes seconds a
// turn, so the harness's field is smaller than the game's.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::enterGameFolder();
    fuzzing::game().setMaxObjects(2000);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Game& game = fuzzing::game();
    const std::string script(reinterpret_cast<const char*>(data), size);
    try {
        game.newGame();
        game.setPlaying(true);
        auto enemy = std::make_unique<Enemy>(Vector2(150, 50), Vector2(0, 0), &game.ballImage(3),
                                             &game.drawingSurface(), false);
        enemy->setCommand(std::make_unique<EnemyCommandLua>("fuzz.lua", script, *enemy));
        game.addEnemy(std::move(enemy));
        // Each turn's scripts may use half a second of CPU time before the
        // game stops them; four turns keep an input inside the harness's
        // time limit however it spends them.
        for (int turn = 0; turn < 4; ++turn)
            game.turn();
        game.newGame();  // closes the script's state
        game.turn();
    } catch (const std::runtime_error&) {
        try {
            game.newGame();
            EnemyCommandLua::raiseClosingFailure();
        } catch (const std::runtime_error&) {
        }
    }
    return 0;
}
