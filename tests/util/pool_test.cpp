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

    const std::size_t owned = pool.blocksOwned();
    EXPECT_LE(5000u, owned);

    for (void* block : blocks)
        pool.release(block);
    EXPECT_EQ(0u, pool.blocksHeld());
    // Steady use stays within the blocks the pool already has.
    std::set<void*> again;
    for (int i = 0; i < 5000; ++i)
        again.insert(pool.acquire());
    EXPECT_EQ(5000u, again.size());
    EXPECT_EQ(owned, pool.blocksOwned());
}

// Bullets die mostly in the order they were made: the blocks freed first
// are taken again first, in the order they lie, and the next objects made
// lie side by side instead of wherever a block was freed last.
TEST(BlockPool, BlocksGoOutInTheOrderTheyLie) {
    BlockPool pool(100);
    std::vector<unsigned char*> blocks;
    for (int i = 0; i < 300; ++i)
        blocks.push_back(static_cast<unsigned char*>(pool.acquire()));
    for (std::size_t i = 1; i < blocks.size(); ++i)
        EXPECT_EQ(blocks[i - 1] + pool.blockSize(), blocks[i]) << i;
    // Every block taken, then the oldest freed in the order they were made:
    // they are handed out again in that order, where a stack of freed blocks
    // would give the last freed first.
    const std::size_t owned = pool.blocksOwned();
    while (pool.blocksHeld() < owned)
        blocks.push_back(static_cast<unsigned char*>(pool.acquire()));
    for (std::size_t i = 0; i < 50; ++i)
        pool.release(blocks[i]);
    for (std::size_t i = 0; i < 50; ++i)
        EXPECT_EQ(blocks[i], pool.acquire()) << i;
    EXPECT_EQ(owned, pool.blocksOwned());
    for (unsigned char* block : blocks)
        pool.release(block);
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
