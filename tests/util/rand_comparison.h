#pragma once
// The game's generator against the C library's rand() on the system a test
// runs on, seed for seed: the native test and the Windows check under Wine
// ask the same question.

#include <climits>
#include <cstdlib>
#include <string>

#include "util/systemrandom.h"

namespace rand_comparison {

// The edges of the seed's range (0, which the library turns into 1; the
// largest positive one; the first that reads as negative; the largest) and
// a few ordinary ones, over many draws each.
inline constexpr unsigned kSeeds[] = {0u, 1u, 2u, 7u, 20061u, 1700000000u, 2147483647u, 2147483648u, UINT_MAX};
constexpr int kDraws = 200000;

// The first draw where the two differ, said; empty when none does.
inline std::string firstDifference() {
    for (unsigned seed : kSeeds) {
        std::srand(seed);
        SystemRandom own(seed);
        for (int i = 0; i < kDraws; ++i) {
            const int expected = std::rand();
            const int got = own.next();
            if (expected != got)
                return "seed " + std::to_string(seed) + ", draw " + std::to_string(i) + ": rand() gave " +
                       std::to_string(expected) + ", the game's generator " + std::to_string(got);
        }
    }
    if (RAND_MAX != SystemRandom::kMax)
        return "RAND_MAX is " + std::to_string(RAND_MAX) + ", the game's generator's maximum " +
               std::to_string(SystemRandom::kMax);
    return "";
}

}  // namespace rand_comparison
