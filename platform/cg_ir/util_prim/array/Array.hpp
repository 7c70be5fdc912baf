#pragma once
// Fixed-size arrays whose storage comes from an IR memory pool.

#include "foundation/MemPool.hpp"

#include <cstddef>
#include <cstdint>

namespace CG {

template <class K>
struct IdComparator;

/// A fixed number of elements in one block of a pool, which the array gives back when it dies.
/// Elements of a class type are default-constructed (a Size64 is 0); pointers are left
/// uninitialised. The comparator and the flag are part of the IR's declaration of the array and
/// change nothing in how it stores its elements.
template <class T, class Cmp = IdComparator<T>, bool B = true>
class Array {
public:
    /// The largest number of elements an array may have.
    static constexpr std::int64_t kMaxSize = (std::int64_t{1} << 60) - 1;

    /// aSize elements from aPool; nothing is taken for 0. A size below 0 or above kMaxSize throws
    /// std::bad_array_new_length.
    Array(MemPool* aPool, std::int64_t aSize);
    Array(Array const&) = delete;
    Array& operator=(Array const&) = delete;
    Array(Array&& aOther) noexcept;
    Array& operator=(Array&& aOther) noexcept;
    ~Array();

    MemPool* pool() const { return fPool; }
    std::int64_t size() const { return fSize; }
    bool empty() const { return fSize == 0; }

    /// Element aIndex, which must lie in [0, size()).
    T& operator[](std::int64_t aIndex);
    T const& operator[](std::int64_t aIndex) const;

    T* begin() { return fElements; }
    T* end() { return fElements + fSize; }
    T const* begin() const { return fElements; }
    T const* end() const { return fElements + fSize; }

private:
    void release() noexcept;

    MemPool* fPool;
    std::int64_t fSize;
    T* fElements;
    /// The block taken from the pool, given back by the destructor.
    T* fStorage;
};

/// A pool array of untyped pointers, as analyses hand out lists of IR objects (the members of a
/// call cycle, for one); the user casts each element back to what it holds.
using ptr_xarray = Array<void*>;

/// The number of elements.
inline std::int64_t ptr_xarray_size(ptr_xarray const* aArray) { return aArray->size(); }
/// Element aIndex, which must lie in [0, size).
inline void* ptr_xarray_get(ptr_xarray const* aArray, std::int64_t aIndex) {
    return (*aArray)[aIndex];
}

} // namespace CG

#include "cg_ir/util_prim/array/details/ArrayPriv.hpp"
