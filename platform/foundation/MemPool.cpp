#include "foundation/MemPool.hpp"

#include "foundation/Assert.hpp"

#include <algorithm>
#include <bit>
#include <memory>

#include <sys/mman.h>

namespace CG {

namespace {

/// Precedes every block of allocFast, so that a block can be given back by its address alone.
struct alignas(std::max_align_t) BlockHeader {
    MemPool* fPool;
    std::uint32_t fSizeClass;
};

constexpr std::size_t kSmallestClassBytes = 16;

/// Chunks of this size and more lie on huge pages, where the system has them: the first touch of
/// a large arena then costs a fault per huge page rather than one per page.
constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

std::align_val_t chunkAlignment(std::size_t aBytes) {
    return std::align_val_t{aBytes >= kHugePageBytes ? kHugePageBytes : alignof(std::max_align_t)};
}

char* newChunk(std::size_t aBytes) {
    auto* chunk = static_cast<char*>(::operator new[](aBytes, chunkAlignment(aBytes)));
#ifdef MADV_HUGEPAGE
    // Only a hint: without huge pages the chunk is as good as any other.
    if (aBytes >= kHugePageBytes) madvise(chunk, aBytes, MADV_HUGEPAGE);
#endif
    return chunk;
}

int sizeClassOf(std::size_t aBytes) {
    std::size_t bytes = aBytes < kSmallestClassBytes ? kSmallestClassBytes : aBytes;
    return std::bit_width(bytes - 1) - std::countr_zero(kSmallestClassBytes);
}

} // namespace

MemPool::MemPool(std::size_t aChunkBytes) : fChunkBytes(aChunkBytes) {}

MemPool::~MemPool() {
    for (auto it = fDestructors.rbegin(); it != fDestructors.rend(); ++it)
        it->fDestroy(it->fObject);
    for (Chunk const& chunk : fChunks)
        ::operator delete[](chunk.fBytes, chunkAlignment(chunk.fSize));
}

void* MemPool::allocateSlow(std::size_t aBytes, std::size_t aAlign) {
    std::size_t need = aBytes + aAlign;
    // Chunks grow with the pool, an eighth of it at a time: a large arena needs few of them, and
    // the unused end of the last one stays below a ninth of what the pool holds. Once the pool
    // holds a few huge pages, every chunk is whole huge pages.
    std::size_t bytes = fChunkBytes;
    std::size_t granule = fBytesReserved >= 2 * kHugePageBytes ? kHugePageBytes : fChunkBytes;
    if (fBytesReserved / 8 > bytes || granule == kHugePageBytes)
        bytes = (std::max(fBytesReserved / 8, bytes) + granule - 1) / granule * granule;
    if (need > bytes / 2) {
        // A large block gets a chunk of its own and leaves the current chunk open.
        char* chunk = newChunk(need);
        fChunks.push_back({chunk, need});
        fBytesReserved += need;
        fBytesUsed += aBytes;
        std::uintptr_t at = (reinterpret_cast<std::uintptr_t>(chunk) + aAlign - 1) & ~(aAlign - 1);
        return reinterpret_cast<void*>(at);
    }
    char* chunk = newChunk(bytes);
    fChunks.push_back({chunk, bytes});
    fBytesReserved += bytes;
    fNext = chunk;
    fEnd = chunk + bytes;
    return allocate(aBytes, aAlign);
}

void* MemPool::allocFast(std::size_t aBytes) {
    int sizeClass = sizeClassOf(aBytes);
    CG_ASSERT(sizeClass < kSizeClasses);
    if (FreeBlock* free = fFree[sizeClass]) {
        fFree[sizeClass] = free->fNext;
        return free;
    }
    // The header sits in front of the block and survives while the block is on a free list.
    void* raw = allocate(sizeof(BlockHeader) + (kSmallestClassBytes << sizeClass));
    auto* header = new (raw) BlockHeader{this, static_cast<std::uint32_t>(sizeClass)};
    return header + 1;
}

void MemPool::recycle(void const* aBlock) {
    if (aBlock == nullptr) return;
    auto* header = reinterpret_cast<BlockHeader*>(const_cast<void*>(aBlock)) - 1;
    MemPool* pool = header->fPool;
    auto* free = reinterpret_cast<FreeBlock*>(const_cast<void*>(aBlock));
    free->fNext = pool->fFree[header->fSizeClass];
    pool->fFree[header->fSizeClass] = free;
}

} // namespace CG

void* mempool_alloc_fast(CG::MemPool* aPool, std::size_t aBytes) {
    return aPool->allocFast(aBytes);
}

void mempool_recycle_priv(void const* aBlock) { CG::MemPool::recycle(aBlock); }
