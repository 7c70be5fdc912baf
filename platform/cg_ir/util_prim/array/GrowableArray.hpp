#pragma once
// An array that grows at its end, with its storage in an IR memory pool.

#include "foundation/Assert.hpp"
#include "foundation/MemPool.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace CG {

/// Elements of a trivially copyable type appended one by one. The storage is taken from the pool
/// at the first append, with room for the capacity given at construction, and is replaced by one
/// twice as large whenever it is full; the array gives its block back when it dies.
template <class T>
class GrowableArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    GrowableArray(MemPool* aPool, std::int64_t aCapacity)
        : fPool(aPool), fCapacity(std::max<std::int64_t>(aCapacity, 1)) {}
    GrowableArray(GrowableArray const&) = delete;
    GrowableArray& operator=(GrowableArray const&) = delete;
    ~GrowableArray() { mempool_recycle_priv(fElements); }

    std::int64_t size() const { return fSize; }
    bool empty() const { return fSize == 0; }
    /// The room that the storage has, or will have at the first append.
    std::int64_t capacity() const { return fCapacity; }

    T& operator[](std::int64_t aIndex) {
        CG_ASSERT(aIndex >= 0 && aIndex < fSize);
        return fElements[aIndex];
    }
    T const& operator[](std::int64_t aIndex) const {
        CG_ASSERT(aIndex >= 0 && aIndex < fSize);
        return fElements[aIndex];
    }
    T const* begin() const { return fElements; }
    T const* end() const { return fElements + fSize; }

    void append(T aElement) {
        if (fElements == nullptr || fSize == fCapacity) grow();
        fElements[fSize++] = aElement;
    }

private:
    void grow() {
        std::int64_t capacity = fElements == nullptr ? fCapacity : 2 * fCapacity;
        auto* elements = static_cast<T*>(
            mempool_alloc_fast(fPool, sizeof(T) * static_cast<std::size_t>(capacity)));
        if (fSize > 0)
            std::memcpy(elements, fElements, sizeof(T) * static_cast<std::size_t>(fSize));
        mempool_recycle_priv(fElements);
        fElements = elements;
        fCapacity = capacity;
    }

    MemPool* fPool;
    T* fElements = nullptr;
    std::int64_t fSize = 0;
    std::int64_t fCapacity;
};

} // namespace CG
