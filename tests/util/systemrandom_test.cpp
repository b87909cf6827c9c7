#include "util/systemrandom.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <vector>

namespace {

// The generator must give the C library's numbers draw for draw: a model
// replay recorded with rand() is played against new draws of it. Seeds at
// the edges of the seed's range (0, which the library turns into 1; the
// largest positive one; the first that reads as negative; the largest) and
// a few ordinary ones, over many draws each.
TEST(SystemRandom, DrawsWhatTheLibrarysRandDraws) {
    const unsigned seeds[] = {0u, 1u, 2u, 7u, 20061u, 1700000000u, 2147483647u, 2147483648u, UINT_MAX};
    for (unsigned seed : seeds) {
        std::srand(seed);
        SystemRandom own(seed);
        for (int i = 0; i < 200000; ++i) {
            const int expected = std::rand();
            ASSERT_EQ(expected, own.next()) << "seed " << seed << ", draw " << i;
        }
    }
    EXPECT_EQ(RAND_MAX, SystemRandom::kMax);
}

// Each generator is a stream of its own: two drawn in turn give what each
// gives alone, and the library's own stream is left where it was.
TEST(SystemRandom, GeneratorsSideBySideKeepTheirOwnStreams) {
    std::vector<std::int32_t> aloneA, aloneB;
    SystemRandom soloA(3), soloB(4);
    for (int i = 0; i < 1000; ++i) {
        aloneA.push_back(soloA.next());
        aloneB.push_back(soloB.next());
    }
    std::srand(5);
    const int libraryFirst = std::rand();
    std::srand(5);
    SystemRandom a(3), b(4);
    for (std::size_t i = 0; i < aloneA.size(); ++i) {
        ASSERT_EQ(aloneA[i], a.next()) << i;
        ASSERT_EQ(aloneB[i], b.next()) << i;
    }
    EXPECT_EQ(libraryFirst, std::rand());
}

}  // namespace
