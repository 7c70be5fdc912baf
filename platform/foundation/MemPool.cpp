#include "foundation/MemPool.hpp"

#include "foundation/Assert.hpp"

#include <bit>
#include <memory>

namespace CG {

namespace {

/// Precedes every block of allocFast, so that a block can be given back by its address alone.
struct alignas(std::max_align_t) BlockHeader {
    MemPool* fPool;
    std::uint32_t fSizeClass;
};

constexpr std::size_t kSmallestClassBytes = 16;

int sizeClassOf(std::size_t aBytes) {
    std::size_t bytes = aBytes < kSmallestClassBytes ? kSmallestClassBytes : aBytes;
    return std::bit_width(bytes - 1) - std::countr_zero(kSmallestClassBytes);
}

} // namespace

MemPool::MemPool(std::size_t aChunkBytes) : fChunkBytes(aChunkBytes) {}

MemPool::~MemPool() {
    for (auto it = fDestructors.rbegin(); it != fDestructors.rend(); ++it)
        it->fDestroy(it->fObject);
    for (char* chunk : fChunks)
        ::operator delete[](chunk, std::align_val_t{alignof(std::max_align_t)});
}

void* MemPool::allocateSlow(std::size_t aBytes, std::size_t aAlign) {
    std::size_t need = aBytes + aAlign;
    // Chunks grow with the pool, so that a large arena needs few of them.
    std::size_t bytes = fChunkBytes;
    if (fBytesReserved / 4 > bytes) bytes = std::bit_ceil(fBytesReserved / 4);
    if (need > bytes / 2) {
        // A large block gets a chunk of its own and leaves the current chunk open.
        char* chunk =
            static_cast<char*>(::operator new[](need, std::align_val_t{alignof(std::max_align_t)}));
        fChunks.push_back(chunk);
        fBytesReserved += need;
        fBytesUsed += aBytes;
        std::uintptr_t at = (reinterpret_cast<std::uintptr_t>(chunk) + aAlign - 1) & ~(aAlign - 1);
        return reinterpret_cast<void*>(at);
    }
    char* chunk =
        static_cast<char*>(::operator new[](bytes, std::align_val_t{alignof(std::max_align_t)}));
    fChunks.push_back(chunk);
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
