#include "util/systemrandom.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "rand_comparison.h"

namespace {

// The generator must give the C library's numbers draw for draw: a model
// replay recorded with rand() is played against new draws of it.
TEST(SystemRandom, DrawsWhatTheLibrarysRandDraws) { EXPECT_EQ("", rand_comparison::firstDifference()); }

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
