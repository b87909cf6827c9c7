#include "util/pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <atomic>
#include <set>
#include <thread>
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

// Bullets die mostly in the order they were made: the next object goes
// after the last one made, not into the block freed last, so objects made
// one after the other lie side by side.
TEST(BlockPool, BlocksGoOutInTheOrderTheyLie) {
    BlockPool pool(100);
    std::vector<unsigned char*> blocks;
    for (int i = 0; i < 300; ++i)
        blocks.push_back(static_cast<unsigned char*>(pool.acquire()));
    for (std::size_t i = 1; i < blocks.size(); ++i)
        EXPECT_EQ(blocks[i - 1] + pool.blockSize(), blocks[i]) << i;
    // The oldest freed in the order they were made: a stack of freed blocks
    // would hand out the last of them next.
    for (std::size_t i = 0; i < 50; ++i)
        pool.release(blocks[i]);
    for (std::size_t i = 0; i < 20; ++i) {
        blocks.push_back(static_cast<unsigned char*>(pool.acquire()));
        EXPECT_EQ(blocks[blocks.size() - 2] + pool.blockSize(), blocks.back()) << i;
    }
    for (std::size_t i = 50; i < blocks.size(); ++i)
        pool.release(blocks[i]);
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

// Games on threads side by side make and drop their objects at once: each
// thread's objects come from a pool of its own, which counts only them.
TEST(Pooled, EachThreadHasAPoolOfItsOwn) {
    const BlockPool* mainPool = &Small::pool();
    const std::size_t mainHeld = mainPool->blocksHeld();
    auto kept = std::make_unique<Small>();
    constexpr int kThreads = 4;
    std::vector<const BlockPool*> pools(kThreads);
    std::vector<std::size_t> heldAtPeak(kThreads), heldAtEnd(kThreads);
    // Every thread waits here for the others, so that all pools live at once
    // when they are compared (a pool that went may leave its address to the
    // next).
    std::atomic<int> arrived{0};
    auto waitForAll = [&] {
        ++arrived;
        while (arrived < kThreads)
            std::this_thread::yield();
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            std::vector<std::unique_ptr<Small>> live;
            for (int round = 0; round < 50; ++round) {
                for (int i = 0; i < 200; ++i)
                    live.push_back(std::make_unique<Small>());
                live.erase(live.begin(), live.begin() + 150);
            }
            waitForAll();
            pools[static_cast<std::size_t>(t)] = &Small::pool();
            heldAtPeak[static_cast<std::size_t>(t)] = Small::pool().blocksHeld();
            live.clear();
            heldAtEnd[static_cast<std::size_t>(t)] = Small::pool().blocksHeld();
        });
    for (std::thread& thread : threads)
        thread.join();
    for (std::size_t t = 0; t < kThreads; ++t) {
        EXPECT_NE(mainPool, pools[t]) << t;
        for (std::size_t u = 0; u < t; ++u)
            EXPECT_NE(pools[u], pools[t]) << u << " " << t;
        EXPECT_EQ(50u * 50u, heldAtPeak[t]) << t;
        EXPECT_EQ(0u, heldAtEnd[t]) << t;
    }
    EXPECT_EQ(mainPool, &Small::pool());
    EXPECT_EQ(mainHeld + 1, mainPool->blocksHeld());
    kept.reset();
    EXPECT_EQ(mainHeld, mainPool->blocksHeld());
}

}  // namespace
