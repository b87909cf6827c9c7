#pragma once
// Fixed-size blocks for what the game makes and drops by the thousand every
// turn: shots, scripted bullets, their commands and interpreters. Memory the
// pool takes from the heap stays with it and is handed out again, so a field
// in steady state allocates nothing; the pool grows only when more objects
// live at once than ever before (with a quarter to spare). Blocks start on
// cache lines. Each thread has pools of its own: a block is made and
// dropped on the thread whose field holds it, so no pool is ever shared.
//
// Blocks go out in the order they lie in memory, like a ring: the search for
// a free block goes on from where the last one was found. Bullets mostly die
// in the order they were made, so the blocks freed last are the ones ahead,
// and objects made one after the other lie side by side, as the game's lists
// hold them. A walk over a list then reads memory in order, which the
// processor fetches ahead by itself, instead of jumping to wherever a free
// list last pointed.

#include <cstddef>
#include <cstdint>
#include <vector>

class BlockPool {
public:
    explicit BlockPool(std::size_t blockSize);
    ~BlockPool();
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    void* acquire();
    void release(void* block);  // a block acquired from this pool

    std::size_t blockSize() const { return blockSize_; }
    std::size_t blocksHeld() const { return held_; }  // acquired and not released
    std::size_t blocksOwned() const { return chunks_.size() * blocksPerChunk_; }  // taken from the heap

    // A pool of this thread's, made into slot, a thread_local of the
    // caller's; it goes with the thread when none of its blocks is out.
    static BlockPool& makeForThread(std::size_t blockSize, BlockPool*& slot);

private:
    // A chunk's bytes are aligned to their own size, a power of two, so a
    // block finds its chunk by masking its address; the chunk's first cache
    // line holds its place in chunks_.
    struct Chunk {
        unsigned char* bytes;             // within one of regions_
        std::vector<std::uint64_t> used;  // a bit per block, set while acquired
    };
    void grow();
    unsigned char* newChunkBytes();
    std::size_t indexOf(const void* block) const;

    std::size_t blockSize_;
    std::size_t blocksPerChunk_;
    std::size_t chunkBytes_;
    std::vector<Chunk> chunks_;  // in the ring's order
    std::vector<unsigned char*> regions_;  // owned: what chunks are cut from
    std::size_t regionBytes_;
    std::size_t regionUsed_;  // of the last region
    std::size_t cursorChunk_ = 0;
    std::size_t cursorBlock_ = 0;  // where the search for a free block starts
    std::size_t held_ = 0;
};

// Gives a class pooled `new` and `delete`: objects of exactly this class
// come from its own pool; a derived class of another size, which inherits
// these, goes to the heap as usual.
template <class T>
class Pooled {
public:
    static void* operator new(std::size_t size) {
        return size == sizeof(T) ? pool().acquire() : ::operator new(size);
    }
    static void operator delete(void* p, std::size_t size) noexcept {
        if (size == sizeof(T))
            pool().release(p);
        else
            ::operator delete(p);
    }

    // One per thread, since the lab plays games side by side on threads and
    // a pool is no place for two at once. Read on every new and delete: a
    // plain pointer, with no guard to pass. A pool with blocks still out when
    // its thread ends is kept: objects may be released from static
    // destructors that run after the main thread's pools would have gone.
    static BlockPool& pool() {
        static thread_local BlockPool* instance = nullptr;
        return instance != nullptr ? *instance : BlockPool::makeForThread(sizeof(T), instance);
    }
};
