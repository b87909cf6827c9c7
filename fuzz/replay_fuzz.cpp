// A saved replay's four files (input, randoms, random maximum, catalogue
// size) joined by 0x1E, loaded and drawn from to their end as playback does.
#include <cstdint>
#include <string>

#include "common.h"
#include "world/replay.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::enterGameFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto pieces = fuzzing::splitInput(data, size, 4);
    const char* const names[] = {"r-input.dat", "r-rnd.dat", "r-rndmax.dat", "r-bullets.dat"};
    for (std::size_t i = 0; i < 4; ++i)
        fuzzing::writeFile(names[i], i < pieces.size() ? pieces[i] : "");
    ReplayRecord record(3);
    record.load(names[0], names[1], names[2], names[3]);
    for (int draw = 0; draw < 64 && !record.playbackUsedUp(); ++draw) {
        (void)record.nextInput();
        (void)record.randomInt(100);
        (void)record.randomInt(record.getCatalogueSize());
    }
    return 0;
}
