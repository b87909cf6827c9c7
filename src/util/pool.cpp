#include "util/pool.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

// Under AddressSanitizer a free block is poisoned: a use of an object after
// its release is reported as it would be for the heap.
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
constexpr std::size_t kHeader = kAlignment;  // the chunk's place in the ring
constexpr std::size_t kBits = 64;
// Chunks are cut from regions of one huge page: a crowded field spreads over
// tens of megabytes, and with small pages every object would cost the
// processor a look-up of its address as well.
constexpr std::size_t kRegionBytes = 2 * 1024 * 1024;

std::size_t roundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

std::size_t powerOfTwoAtLeast(std::size_t n) {
    std::size_t p = 1;
    while (p < n)
        p *= 2;
    return p;
}

// The pools a thread made, and the slots that name them. When the thread
// ends, an empty pool goes and its slot is cleared; one with blocks out is
// kept, reachable, for whoever releases them later.
class ThreadPools {
public:
    ~ThreadPools() {
        gone = true;
        for (auto& [pool, slot] : pools) {
            if (pool->blocksHeld() == 0) {
                *slot = nullptr;
                pool.reset();
            } else {
                keep(std::move(pool));
            }
        }
    }
    static void add(std::unique_ptr<BlockPool> pool, BlockPool** slot);

private:
    static void keep(std::unique_ptr<BlockPool> pool) {
        static std::mutex guard;
        static auto* const kept = new std::vector<std::unique_ptr<BlockPool>>;  // never destroyed
        const std::lock_guard<std::mutex> lock(guard);
        kept->push_back(std::move(pool));
    }

    std::vector<std::pair<std::unique_ptr<BlockPool>, BlockPool**>> pools;
    static thread_local bool gone;  // the thread's list is destroyed: a static destructor asks
};

thread_local bool ThreadPools::gone = false;
thread_local ThreadPools threadPools;

void ThreadPools::add(std::unique_ptr<BlockPool> pool, BlockPool** slot) {
    if (gone)
        keep(std::move(pool));
    else
        threadPools.pools.emplace_back(std::move(pool), slot);
}

}  // namespace

BlockPool& BlockPool::makeForThread(std::size_t blockSize, BlockPool*& slot) {
    auto pool = std::make_unique<BlockPool>(blockSize);
    slot = pool.get();
    ThreadPools::add(std::move(pool), &slot);
    return *slot;
}

BlockPool::BlockPool(std::size_t blockSize)
    : blockSize_(roundUp(std::max(blockSize, std::size_t{1}), kAlignment)),
      blocksPerChunk_(std::max<std::size_t>(16, (kChunkBytes - kHeader) / blockSize_)),
      chunkBytes_(powerOfTwoAtLeast(kHeader + blocksPerChunk_ * blockSize_)),
      regionBytes_(std::max(kRegionBytes, chunkBytes_)), regionUsed_(regionBytes_) {}

BlockPool::~BlockPool() {
    for (unsigned char* region : regions_)
        ::operator delete(region, std::align_val_t(regionBytes_));
}

// The memory of a region is only reserved until it is used; where the system
// can, it backs the region with huge pages.
unsigned char* BlockPool::newChunkBytes() {
    if (regionUsed_ + chunkBytes_ > regionBytes_) {
        auto* region = static_cast<unsigned char*>(::operator new(regionBytes_, std::align_val_t(regionBytes_)));
#if defined(__linux__) && defined(MADV_HUGEPAGE)
        madvise(region, regionBytes_, MADV_HUGEPAGE);
#endif
        regions_.push_back(region);
        regionUsed_ = 0;
    }
    unsigned char* bytes = regions_.back() + regionUsed_;
    regionUsed_ += chunkBytes_;
    return bytes;
}

// The new chunk goes into the ring right after the one being searched, so
// the search goes on into it and what is made next lies in order there.
void BlockPool::grow() {
    Chunk chunk{newChunkBytes(), std::vector<std::uint64_t>((blocksPerChunk_ + kBits - 1) / kBits, 0)};
    const std::size_t at = chunks_.empty() ? 0 : cursorChunk_ + 1;
    chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(at), std::move(chunk));
    for (std::size_t i = at; i < chunks_.size(); ++i)
        *reinterpret_cast<std::size_t*>(chunks_[i].bytes) = i;
    TORVEX_POISON(chunks_[at].bytes + kHeader, blocksPerChunk_ * blockSize_);
    cursorChunk_ = at;
    cursorBlock_ = 0;
}

std::size_t BlockPool::indexOf(const void* block) const {
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    return *reinterpret_cast<const std::size_t*>(address & ~(static_cast<std::uintptr_t>(chunkBytes_) - 1));
}

// From the cursor to the first clear bit, a word of bits at a time; past the
// last chunk the search wraps to the first. A pool three quarters full grows
// instead: bullets do not die exactly in the order they were made, and with
// room to spare the blocks ahead of the cursor are mostly free again when it
// comes round, so what is made next lies in a row instead of in the gaps
// between survivors. There is always a clear bit to find.
void* BlockPool::acquire() {
    if (4 * held_ >= 3 * chunks_.size() * blocksPerChunk_)
        grow();
    std::size_t c = cursorChunk_, b = cursorBlock_;
    for (;;) {
        Chunk& chunk = chunks_[c];
        while (b < blocksPerChunk_) {
            const std::size_t word = b / kBits;
            // The clear bits of this word at or after b (the bits past the
            // chunk's last block read as clear, and are refused below).
            std::uint64_t clear = ~chunk.used[word] & (~std::uint64_t{0} << (b % kBits));
            if (clear == 0) {
                b = (word + 1) * kBits;
                continue;
            }
            b = word * kBits + static_cast<std::size_t>(__builtin_ctzll(clear));
            if (b >= blocksPerChunk_)
                break;
            chunk.used[word] |= std::uint64_t{1} << (b % kBits);
            cursorChunk_ = c;
            cursorBlock_ = b + 1;
            ++held_;
            unsigned char* block = chunk.bytes + kHeader + b * blockSize_;
            TORVEX_UNPOISON(block, blockSize_);
            return block;
        }
        c = c + 1 == chunks_.size() ? 0 : c + 1;
        b = 0;
    }
}

void BlockPool::release(void* p) {
    if (p == nullptr)
        return;
    Chunk& chunk = chunks_[indexOf(p)];
    const std::size_t b = static_cast<std::size_t>(static_cast<unsigned char*>(p) - chunk.bytes - kHeader) / blockSize_;
    chunk.used[b / kBits] &= ~(std::uint64_t{1} << (b % kBits));
    --held_;
    TORVEX_POISON(p, blockSize_);
}
