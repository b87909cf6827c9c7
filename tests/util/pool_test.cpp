#include "util/pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace {

TEST(BlockPool, ReleasedBlocksAreHandedOutAgain) {
    BlockPool pool(24);
    EXPECT_EQ(0u, pool.blockSize() % 64);
    // More than one chunk's worth, so growing is part of it.
    std::vector<void*> blocks;
    for (int i = 0; i < 5000; ++i)
        blocks.push_back(pool.acquire());
    EXPECT_EQ(5000u, pool.blocksHeld());
    std::set<void*> distinct(blocks.begin(), blocks.end());
    EXPECT_EQ(blocks.size(), distinct.size());
    for (void* block : blocks)
        EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(block) % 64);  // a cache line

    for (void* block : blocks)
        pool.release(block);
    EXPECT_EQ(0u, pool.blocksHeld());
    // Steady use stays within the blocks the pool already has.
    for (int i = 0; i < 5000; ++i)
        EXPECT_EQ(1u, distinct.count(pool.acquire()));
}

struct Small : Pooled<Small> {
    virtual ~Small() = default;
    int value = 0;
};
struct Larger : Small {
    double more[8] = {};
};

TEST(Pooled, OnlyObjectsOfTheClassItselfComeFromItsPool) {
    std::size_t before = Small::pool().blocksHeld();
    auto small = std::make_unique<Small>();
    EXPECT_EQ(before + 1, Small::pool().blocksHeld());
    // A derived class of another size inherits new and delete but not the pool.
    std::unique_ptr<Small> larger = std::make_unique<Larger>();
    EXPECT_EQ(before + 1, Small::pool().blocksHeld());
    larger.reset();
    small.reset();
    EXPECT_EQ(before, Small::pool().blocksHeld());
}

}  // namespace
