#pragma once
// The members of CG::Array; included by "cg_ir/util_prim/array/Array.hpp" only.

#include "cg_ir/util_prim/array/Array.hpp"
#include "foundation/Assert.hpp"

#include <memory>
#include <new>
#include <utility>

namespace CG {

template <class T, class Cmp, bool B>
Array<T, Cmp, B>::Array(MemPool* aPool, std::int64_t aSize)
    : fPool(aPool), fSize(aSize), fElements(nullptr), fStorage(nullptr) {
    static_assert(alignof(T) <= alignof(std::max_align_t));
    if (aSize < 0 || aSize > kMaxSize) throw std::bad_array_new_length();
    if (aSize == 0) return;
    CG_ASSERT(aPool != nullptr);
    void* block = mempool_alloc_fast(aPool, sizeof(T) * static_cast<std::size_t>(aSize));
    fStorage = static_cast<T*>(block);
    fElements = fStorage;
    std::uninitialized_default_construct_n(fElements, aSize);
}

template <class T, class Cmp, bool B>
Array<T, Cmp, B>::Array(Array&& aOther) noexcept
    : fPool(aOther.fPool), fSize(std::exchange(aOther.fSize, 0)),
      fElements(std::exchange(aOther.fElements, nullptr)),
      fStorage(std::exchange(aOther.fStorage, nullptr)) {}

template <class T, class Cmp, bool B>
Array<T, Cmp, B>& Array<T, Cmp, B>::operator=(Array&& aOther) noexcept {
    if (this != &aOther) {
        release();
        fPool = aOther.fPool;
        fSize = std::exchange(aOther.fSize, 0);
        fElements = std::exchange(aOther.fElements, nullptr);
        fStorage = std::exchange(aOther.fStorage, nullptr);
    }
    return *this;
}

template <class T, class Cmp, bool B>
Array<T, Cmp, B>::~Array() {
    release();
}

template <class T, class Cmp, bool B>
void Array<T, Cmp, B>::release() noexcept {
    if (fStorage == nullptr) return;
    std::destroy_n(fElements, fSize);
    mempool_recycle_priv(fStorage);
    fStorage = nullptr;
    fElements = nullptr;
    fSize = 0;
}

template <class T, class Cmp, bool B>
T& Array<T, Cmp, B>::operator[](std::int64_t aIndex) {
    CG_ASSERT(aIndex >= 0 && aIndex < fSize);
    return fElements[aIndex];
}

template <class T, class Cmp, bool B>
T const& Array<T, Cmp, B>::operator[](std::int64_t aIndex) const {
    CG_ASSERT(aIndex >= 0 && aIndex < fSize);
    return fElements[aIndex];
}

} // namespace CG
