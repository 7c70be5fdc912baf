#pragma once
// Arena memory. Objects made in a pool live until the pool dies; blocks taken with
// mempool_alloc_fast can also be given back one by one and are then reused by the same pool.

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace CG {

class MemPool {
public:
    explicit MemPool(std::size_t aChunkBytes = 64 * 1024);
    MemPool(MemPool const&) = delete;
    MemPool& operator=(MemPool const&) = delete;
    ~MemPool();

    /// Bump allocation; the block is never given back before the pool dies.
    void* allocate(std::size_t aBytes, std::size_t aAlign = alignof(std::max_align_t)) {
        std::uintptr_t at = (reinterpret_cast<std::uintptr_t>(fNext) + aAlign - 1) & ~(aAlign - 1);
        if (at + aBytes > reinterpret_cast<std::uintptr_t>(fEnd))
            return allocateSlow(aBytes, aAlign);
        fNext = reinterpret_cast<char*>(at + aBytes);
        fBytesUsed += aBytes;
        return reinterpret_cast<void*>(at);
    }

    /// Makes an object in the pool; its destructor runs when the pool dies, unless it is trivial.
    template <class T, class... Args>
    T* make(Args&&... aArgs) {
        void* where = allocate(sizeof(T), alignof(T));
        T* object = new (where) T(std::forward<Args>(aArgs)...);
        if constexpr (!std::is_trivially_destructible_v<T>)
            fDestructors.push_back({object, [](void* aObject) { static_cast<T*>(aObject)->~T(); }});
        return object;
    }

    /// An uninitialised array of n elements of a trivially destructible type.
    template <class T>
    T* makeArray(std::size_t aCount) {
        static_assert(std::is_trivially_destructible_v<T>);
        if (aCount == 0) return nullptr;
        return static_cast<T*>(allocate(sizeof(T) * aCount, alignof(T)));
    }

    /// A block that can be given back with recycle; reused by the next request of its size class.
    void* allocFast(std::size_t aBytes);
    /// Gives a block of allocFast back to the pool that made it; null is ignored.
    static void recycle(void const* aBlock);

    /// Bytes handed out by allocate and allocFast, headers included.
    std::size_t bytesUsed() const { return fBytesUsed; }
    /// Bytes the pool holds from the system.
    std::size_t bytesReserved() const { return fBytesReserved; }

private:
    struct Destructor {
        void* fObject;
        void (*fDestroy)(void*);
    };
    struct FreeBlock {
        FreeBlock* fNext;
    };
    struct Chunk {
        char* fBytes;
        std::size_t fSize;
    };
    static constexpr int kSizeClasses = 48;

    void* allocateSlow(std::size_t aBytes, std::size_t aAlign);

    char* fNext = nullptr;
    char* fEnd = nullptr;
    std::size_t fChunkBytes;
    std::size_t fBytesUsed = 0;
    std::size_t fBytesReserved = 0;
    std::vector<Chunk> fChunks;
    std::vector<Destructor> fDestructors;
    FreeBlock* fFree[kSizeClasses] = {};
};

} // namespace CG

/// The IR's block functions: a block of at least aBytes from the pool, and its return.
void* mempool_alloc_fast(CG::MemPool* aPool, std::size_t aBytes);
void mempool_recycle_priv(void const* aBlock);
