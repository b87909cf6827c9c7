#include "util/pool.h"

#include <algorithm>
#include <new>

// Under AddressSanitizer a block on the free list is poisoned: a use of an
// object after its release is reported as it would be for the heap.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define TORVEX_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define TORVEX_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define TORVEX_POISON(p, n) ((void)(p), (void)(n))
#define TORVEX_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

// Blocks start on cache lines: an object's first line then holds its first
// fields, which is what a class that orders its fields for it counts on.
constexpr std::size_t kAlignment = 64;
constexpr std::size_t kChunkBytes = 64 * 1024;

std::size_t roundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

}  // namespace

BlockPool::BlockPool(std::size_t blockSize)
    : blockSize_(roundUp(std::max(blockSize, sizeof(FreeBlock)), kAlignment)),
      blocksPerChunk_(std::max<std::size_t>(16, kChunkBytes / blockSize_)) {}

BlockPool::~BlockPool() {
    while (chunks_ != nullptr) {
        Chunk* next = chunks_->next;
        ::operator delete(chunks_, std::align_val_t(kAlignment));
        chunks_ = next;
    }
}

// One heap allocation per chunk; the chunk's header takes the first block's
// worth of room so the blocks keep their alignment.
void BlockPool::grow() {
    const std::size_t header = roundUp(sizeof(Chunk), kAlignment);
    auto* bytes = static_cast<unsigned char*>(
        ::operator new(header + blocksPerChunk_ * blockSize_, std::align_val_t(kAlignment)));
    auto* chunk = reinterpret_cast<Chunk*>(bytes);
    chunk->next = chunks_;
    chunks_ = chunk;
    // Linked back to front, so blocks go out in address order.
    for (std::size_t i = blocksPerChunk_; i-- > 0;) {
        auto* block = reinterpret_cast<FreeBlock*>(bytes + header + i * blockSize_);
        block->next = free_;
        free_ = block;
        TORVEX_POISON(block, blockSize_);
    }
}

void* BlockPool::acquire() {
    if (free_ == nullptr)
        grow();
    FreeBlock* block = free_;
    TORVEX_UNPOISON(block, blockSize_);
    free_ = block->next;
    ++held_;
    return block;
}

void BlockPool::release(void* p) {
    if (p == nullptr)
        return;
    auto* block = static_cast<FreeBlock*>(p);
    block->next = free_;
    free_ = block;
    --held_;
    TORVEX_POISON(block, blockSize_);
}
