#pragma once
// Walks the live entries of a map in slot order. Replacing the value of a present key does not
// disturb a walk; inserting a key, removing one or clearing the map makes the next advance fail.
// The check is made on advancing only, so that reading the current entry never reports.
//
//     for (CG::ConstMapIterator it(&map); !it.isDone(); it.next()) use(it.key(), it.value());
//     for (auto const& entry : CG::ConstMapIterator(&map)) use(entry.key, entry.value);

#include "cg_ir/util_prim/map/Map.hpp"

#include "foundation/Assert.hpp"

#include <cstdint>
#include <iterator>

namespace CG {

template <class K, class V>
class ConstMapIterator {
public:
    /// At the first live slot of aMap; a null map is walked as an empty one.
    explicit ConstMapIterator(MapInternal<K, V> const* aMap)
        : fMap(aMap), fExpectedModCount(aMap != nullptr ? aMap->fModCount : 0), fIndex(0) {
        if (fMap != nullptr) skipFreeSlots();
    }

    /// True once every live entry has been seen.
    bool isDone() const { return fMap == nullptr || fIndex >= fMap->fUsed; }

    K const& key() const { return entry().key; }
    V const& value() const { return entry().value; }

    /// Moves to the next live slot; fails when the map was modified since the walk began.
    void next() {
        CG_ASSERT(fMap != nullptr);
        checkCoModification();
        ++fIndex;
        skipFreeSlots();
    }

    // What a range-for needs: the iterator is its own range.
    ConstMapIterator begin() const { return *this; }
    std::default_sentinel_t end() const { return {}; }
    MapStorageEntry<K, V> const& operator*() const { return entry(); }
    ConstMapIterator& operator++() {
        next();
        return *this;
    }
    bool operator==(std::default_sentinel_t) const { return isDone(); }

    /// Raises the fail-fast assertion when the map's modification count moved.
    void checkCoModification() const {
        if (fMap->fModCount != fExpectedModCount) {
            CG_FAIL("Fail-fast: Map modified for MapIterator");
        }
    }

    MapInternal<K, V> const* fMap;
    std::uint32_t fExpectedModCount;
    /// The current slot.
    std::int32_t fIndex;

private:
    MapStorageEntry<K, V> const& entry() const {
        CG_ASSERT(!isDone());
        return fMap->fEntries[fIndex];
    }

    void skipFreeSlots() {
        while (fIndex < fMap->fUsed && fMap->fEntries[fIndex].next < 0) ++fIndex;
    }
};

} // namespace CG
