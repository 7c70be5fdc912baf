#pragma once
// A table from strings to small values, for the IR's large name tables: the context's strings and
// the scopes' name indexes. It probes linearly in one array and keeps each key's hash beside it,
// so that a lookup touches one slot and reads the key's characters only when the hashes agree, and
// it allocates nothing per entry. Its keys are views: their characters must outlive the table.

#include "foundation/Assert.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace CG {

/// A value for a StringMap that is a set of strings.
struct NoValue {};

template <class Value>
class StringMap {
    static_assert(std::is_trivially_copyable_v<Value> && std::is_trivially_destructible_v<Value>);

public:
    class Entry {
    public:
        std::string_view key() const { return {fData, fSize}; }
        Value& value() { return fValue; }
        Value const& value() const { return fValue; }

    private:
        friend class StringMap;
        char const* fData = nullptr;
        std::uint32_t fSize = 0;
        std::uint32_t fHash = 0;
        [[no_unique_address]] Value fValue{};
    };

    std::size_t size() const { return fSize; }
    bool empty() const { return fSize == 0; }

    /// The entry of that key, or null.
    Entry* find(std::string_view aKey) { return lookUp(aKey, hashOf(aKey)); }
    Entry const* find(std::string_view aKey) const {
        return const_cast<StringMap*>(this)->lookUp(aKey, hashOf(aKey));
    }

    /// The entry of that key, and whether it was added now with aValue; an entry already there
    /// keeps its value. The entry stays where it is until the table next grows or loses an entry.
    std::pair<Entry*, bool> tryEmplace(std::string_view aKey, Value aValue) {
        std::uint32_t hash = hashOf(aKey);
        if (Entry* entry = lookUp(aKey, hash)) return {entry, false};
        if (2 * (fSize + 1) > fSlots.size()) rehash(2 * (fSize + 1));
        CG_ASSERT(aKey.size() <= std::numeric_limits<std::uint32_t>::max());
        Entry* entry = &fSlots[freeSlot(hash)];
        // A key without characters still needs an address, since a null one marks a free slot.
        entry->fData = aKey.data() != nullptr ? aKey.data() : "";
        entry->fSize = static_cast<std::uint32_t>(aKey.size());
        entry->fHash = hash;
        entry->fValue = aValue;
        ++fSize;
        return {entry, true};
    }

    /// Takes out the entry of that key; answers whether there was one.
    bool erase(std::string_view aKey) {
        Entry* entry = lookUp(aKey, hashOf(aKey));
        if (entry == nullptr) return false;
        // Later entries of the run move back into the gap unless it lies before their home slot,
        // so that no probe stops short of its key.
        std::size_t mask = fSlots.size() - 1;
        std::size_t gap = static_cast<std::size_t>(entry - fSlots.data());
        for (std::size_t next = (gap + 1) & mask; fSlots[next].fData != nullptr;
             next = (next + 1) & mask) {
            std::size_t home = fSlots[next].fHash & mask;
            if (((next - home) & mask) >= ((next - gap) & mask)) {
                fSlots[gap] = fSlots[next];
                gap = next;
            }
        }
        fSlots[gap] = Entry();
        --fSize;
        return true;
    }

    /// Makes room for that many entries in all, so that adding them does not grow the table.
    void reserve(std::size_t aCount) {
        if (2 * aCount > fSlots.size()) rehash(2 * aCount);
    }

private:
    static std::uint32_t hashOf(std::string_view aKey) {
        std::size_t hash = std::hash<std::string_view>{}(aKey);
        return static_cast<std::uint32_t>(hash ^ (hash >> 32));
    }

    Entry* lookUp(std::string_view aKey, std::uint32_t aHash) {
        if (fSlots.empty()) return nullptr;
        std::size_t mask = fSlots.size() - 1;
        for (std::size_t at = aHash & mask;; at = (at + 1) & mask) {
            Entry& entry = fSlots[at];
            if (entry.fData == nullptr) return nullptr;
            if (entry.fHash == aHash && entry.key() == aKey) return &entry;
        }
    }

    std::size_t freeSlot(std::uint32_t aHash) const {
        std::size_t mask = fSlots.size() - 1;
        std::size_t at = aHash & mask;
        while (fSlots[at].fData != nullptr) at = (at + 1) & mask;
        return at;
    }

    void rehash(std::size_t aMinSlots) {
        std::vector<Entry> old(std::bit_ceil(std::max<std::size_t>(aMinSlots, 8)));
        old.swap(fSlots);
        for (Entry const& entry : old)
            if (entry.fData != nullptr) fSlots[freeSlot(entry.fHash)] = entry;
    }

    /// A power of two in size, at most half full.
    std::vector<Entry> fSlots;
    std::size_t fSize = 0;
};

} // namespace CG
