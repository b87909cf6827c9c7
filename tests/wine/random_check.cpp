// Compares the game's own generator with msvcrt's rand() on the system it
// runs on: a Windows game must draw what rand() drew there. Exit status 0
// when every draw matches, 1 with the first difference otherwise.
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "util/systemrandom.h"

int main() {
    const unsigned seeds[] = {0u, 1u, 2u, 7u, 20061u, 1700000000u, 2147483647u, 2147483648u, UINT_MAX};
    for (unsigned seed : seeds) {
        std::srand(seed);
        SystemRandom own(seed);
        for (int i = 0; i < 200000; ++i) {
            const int expected = std::rand();
            const int got = own.next();
            if (expected != got) {
                std::printf("seed %u, draw %d: rand() gave %d, the game's generator %d\n", seed, i, expected, got);
                return 1;
            }
        }
    }
    if (RAND_MAX != SystemRandom::kMax) {
        std::printf("RAND_MAX is %d, the game's generator's maximum %d\n", RAND_MAX, SystemRandom::kMax);
        return 1;
    }
    std::printf("random: ok\n");
    return 0;
}
