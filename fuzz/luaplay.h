#pragma once
// A Lua pattern played for a few turns in the real game: its chunk, its
// top function and whatever bullets it fires, then the state's close.

#include <memory>
#include <stdexcept>
#include <string>

#include "common.h"
#include "world/enemy.h"
#include "world/enemycommandlua.h"

namespace fuzzing {

// A script whose bullets fire themselves fills the field within two turns;
// under the sanitizers a full field of scripted bullets takes seconds a
// turn, so the harness's field is smaller than the game's.
inline void prepareLuaGame() {
    enterGameFolder();
    game().setMaxObjects(2000);
}

inline void playLuaScript(const std::string& script) {
    Game& played = game();
    try {
        played.newGame();
        played.setPlaying(true);
        auto enemy = std::make_unique<Enemy>(Vector2(150, 50), Vector2(0, 0), &played.ballImage(3),
                                             &played.drawingSurface(), false);
        enemy->setCommand(played.world(), std::make_unique<EnemyCommandLua>(played.world(), "fuzz.lua", script, *enemy));
        played.addEnemy(std::move(enemy));
        // Each turn's scripts may use half a second of CPU time before the
        // game stops them; four turns keep an input inside the harness's
        // time limit however it spends them.
        for (int turn = 0; turn < 4; ++turn)
            played.turn();
        played.newGame();  // closes the script's state
        played.turn();
    } catch (const std::runtime_error&) {
        try {
            played.newGame();
            played.world().scripts().raiseClosingFailure();
        } catch (const std::runtime_error&) {
        }
    }
}

}  // namespace fuzzing
