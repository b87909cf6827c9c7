#pragma once
// Fixed-size blocks handed out from a free list, for what the game makes and
// drops by the thousand every turn: shots, scripted bullets, their commands
// and interpreters. Memory the pool takes from the heap stays with it and is
// handed out again, so a field in steady state allocates nothing; the pool
// grows only when more objects live at once than ever before. Blocks start on
// cache lines. Single thread.

#include <cstddef>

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

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    struct Chunk {
        Chunk* next;
    };
    void grow();

    std::size_t blockSize_;
    std::size_t blocksPerChunk_;
    FreeBlock* free_ = nullptr;
    Chunk* chunks_ = nullptr;  // owned: every chunk ever taken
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

    // Never destroyed: objects may be released from static destructors that
    // run after any pool destructor would have.
    static BlockPool& pool() {
        static BlockPool* const instance = new BlockPool(sizeof(T));
        return *instance;
    }
};
