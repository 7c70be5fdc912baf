#pragma once
// The stack of the IR's walks: room for N entries inside the object, so that typical walks take no
// heap memory, then blocks of 4,064 bytes and more, each twice the size in use plus 32 bytes.

#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>

namespace CG {

template <class T, std::size_t N>
class IterStack {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    static constexpr std::size_t kFirstHeapBlockBytes = 4064;

    IterStack() : fBegin(inlineStorage()), fEnd(fBegin), fCapacityEnd(fBegin + N) {}
    IterStack(IterStack const&) = delete;
    IterStack& operator=(IterStack const&) = delete;

    bool empty() const { return fEnd == fBegin; }
    std::size_t size() const { return static_cast<std::size_t>(fEnd - fBegin); }
    std::size_t capacity() const { return static_cast<std::size_t>(fCapacityEnd - fBegin); }
    T& top() { return fEnd[-1]; }
    T const& top() const { return fEnd[-1]; }
    T& operator[](std::size_t aIndex) { return fBegin[aIndex]; }
    void push(T const& aValue) {
        if (fEnd == fCapacityEnd) fEnd = reallocate();
        *fEnd++ = aValue;
    }
    void pop() { --fEnd; }
    void clear() { fEnd = fBegin; }

    /// Grows the storage and answers the new position past the last entry.
    T* reallocate() {
        std::size_t used = size() * sizeof(T);
        std::size_t bytes = used < kFirstHeapBlockBytes ? kFirstHeapBlockBytes : 2 * used + 32;
        std::size_t count = bytes / sizeof(T);
        auto block = std::make_unique_for_overwrite<T[]>(count);
        if (used != 0) std::memcpy(static_cast<void*>(block.get()), fBegin, used);
        fBegin = block.get();
        fCapacityEnd = fBegin + count;
        fHeap = std::move(block); // the previous block, if any, goes with it
        return fBegin + used / sizeof(T);
    }

private:
    T* inlineStorage() { return reinterpret_cast<T*>(fInline); }

    T* fBegin;
    T* fEnd;
    T* fCapacityEnd;
    alignas(T) unsigned char fInline[N * sizeof(T)];
    std::unique_ptr<T[]> fHeap;
};

} // namespace CG
