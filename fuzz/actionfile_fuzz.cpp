// An action file and the pattern files it may name: the first piece is
// bosses.d/main.act, the next ones are "a.xml", "b.bml" and "c.lua".
#include <cstdint>
#include <string>

#include "game.h"
#include "common.h"
#include "util/error.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::enterGameFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto pieces = fuzzing::splitInput(data, size, 4);
    const char* const names[] = {"bosses.d/main.act", "a.xml", "b.bml", "c.lua"};
    for (std::size_t i = 0; i < 4; ++i)
        fuzzing::writeFile(names[i], i < pieces.size() ? pieces[i] : "");
    try {
        fuzzing::startGame(PlaySettings{});
    } catch (const std::runtime_error&) {
    }
    return 0;
}
