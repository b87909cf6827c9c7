#pragma once
// Hostile patterns played the way a player meets them: the file named on
// the command line, its boss starting it after the first 60 turns of rest.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "world/enemycommandlua.h"
#include "game/harness.h"
#include "util/error.h"

namespace hostile {

// A file of regressions/: an input that once broke the game.
inline std::string regression(const std::string& name) {
    return testing_support::readFile(std::string(TORVEX_REGRESSIONS_DIR) + "/" + name);
}

// The most resident memory this process has held, in MB.
inline double peakResidentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == "VmHWM:") {
            double kilobytes = 0;
            status >> kilobytes;
            return kilobytes / 1024;
        }
    return 0;
}

inline std::string testName() { return testing::UnitTest::GetInstance()->current_test_info()->name(); }

// How a game with the pattern went: the first error's text, or "" when it
// played all its turns; and the most objects the field held.
struct Outcome {
    std::string error;
    std::size_t mostObjects = 0;
    std::string log;  // standard error
    ScriptMeasures lua;  // of the game's scripts, over both its games
    // What the game's BulletML runners held beyond their objects over its
    // games, and still held once the next game had cleared the pattern's
    // field (its boss rests at first: what is held is left over).
    FieldStacks stacks;
};

// The boss rests 60 turns before the pattern starts.
constexpr int kRest = 61;

inline Outcome play(const std::string& folder, const std::string& file, const std::string& text, int turns,
                    const std::vector<std::pair<std::string, std::string>>& more = {},
                    const std::function<void(PlaySettings&)>& tweak = {}) {
    std::vector<std::pair<std::string, std::string>> files = more;
    files.push_back({file, text});
    Outcome o;
    std::unique_ptr<testing_support::GameHarness> h;
    try {
        h = std::make_unique<testing_support::GameHarness>(folder, std::vector<std::string>{file}, files, tweak);
    } catch (const std::exception& e) {
        testing::internal::GetCapturedStdout();  // the harness's own capture of init
        o.error = e.what();
        return o;
    }
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    try {
        h->newGame();
        for (int i = 0; i < kRest + turns; ++i) {
            h->game->turn();
            o.mostObjects = std::max(o.mostObjects, h->game->objectCount());
        }
        // The field is cleared as the next game starts, which closes every
        // state the pattern left behind.
        h->game->newGame();
        h->game->turn();
    } catch (const std::exception& e) {
        o.error = e.what();
        // The field that failed is cleared too, as the next game would.
        try {
            h->game->newGame();
        } catch (const std::exception&) {
        }
    }
    if (h->game->hasWorld())
        o.lua = h->game->world().scripts().measured();
    o.stacks = h->game->fieldMeter().stacks;
    h.reset();
    o.log = testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    return o;
}

}  // namespace hostile
