/*
 * Replaces the global allocation functions so that one counter follows the live blocks: allocation
 * adds a block's usable size in counted, and deallocation subtracts it in release.
 */
#include "HeapBytes.hpp"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Constant-initialized, so it is ready for allocations made by other files' static initializers.
std::atomic<std::size_t> gBytesInUse{0};

void* counted(void* aBlock) {
    if (aBlock == nullptr) throw std::bad_alloc();
    gBytesInUse.fetch_add(malloc_usable_size(aBlock), std::memory_order_relaxed);
    return aBlock;
}

void release(void* aBlock) noexcept {
    if (aBlock == nullptr) return;
    // The size must be read before free, while the block is still valid.
    gBytesInUse.fetch_sub(malloc_usable_size(aBlock), std::memory_order_relaxed);
    std::free(aBlock);
}

void* alignedBlock(std::size_t aBytes, std::align_val_t aAlign) {
    auto align = static_cast<std::size_t>(aAlign);
    // posix_memalign rejects alignments below a pointer's size: with 8-byte pointers, 4 becomes 8.
    if (align < sizeof(void*)) align = sizeof(void*);
    void* block = nullptr;
    if (posix_memalign(&block, align, aBytes == 0 ? 1 : aBytes) != 0) block = nullptr;
    return counted(block);
}

} // namespace

namespace QvBench {

std::size_t heapBytesInUse() { return gBytesInUse.load(std::memory_order_relaxed); }

} // namespace QvBench

// The array, nothrow and sized forms of the standard library forward to these.
void* operator new(std::size_t aBytes) { return counted(std::malloc(aBytes == 0 ? 1 : aBytes)); }
void* operator new(std::size_t aBytes, std::align_val_t aAlign) {
    return alignedBlock(aBytes, aAlign);
}
void operator delete(void* aBlock) noexcept { release(aBlock); }
void operator delete(void* aBlock, std::size_t) noexcept { release(aBlock); }
// free also accepts posix_memalign blocks, so the alignment is not needed here.
void operator delete(void* aBlock, std::align_val_t) noexcept { release(aBlock); }
void operator delete(void* aBlock, std::size_t, std::align_val_t) noexcept { release(aBlock); }
