#pragma once
// Hash maps and sets keyed by IR objects, in pool memory.
//
// Maps are handed across library boundaries, so the representation is a contract: the field
// order, the hash, the bucket choice, the slot that a new key takes, the growth rule and the
// iteration order are fixed:
//
// - one bucket array of 32-bit slot indices and one flat entry array, both from the map's pool;
//   chains run by slot index, a removed slot joins a free list and nothing is ever moved by it;
// - the bucket of a key is taken from the middle bits of hashCode(key) * 0x9E3779B1;
// - the bucket array doubles when a new key finds the live entries at three quarters of the
//   buckets, and then compacts the live entries into slots 0 to L - 1; the entry array
//   doubles when it is full; neither shrinks;
// - iteration follows slot order: insertion order, except that a key inserted after removals
//   takes the most recently freed slot, and a cleared map starts again at slot 0.

#include "foundation/Assert.hpp"
#include "foundation/MemPool.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace CG {

class SymbolicSize;

/// One slot of a map. A live slot's `next` is the next slot of its bucket chain or the empty
/// marker, never negative; a free slot's `next` is the complement of the next free slot, always
/// negative.
template <class K, class V>
struct MapStorageEntry {
    K key;
    V value;
    std::int32_t next;
};

/// The bits of a pointer mixed by the SplitMix64 finaliser; the hash of every pointer key.
inline std::uint32_t pointerHashCode(void const* aKey) {
    std::uint64_t x = reinterpret_cast<std::uintptr_t>(aKey);
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x = x ^ (x >> 31);
    return static_cast<std::uint32_t>(x);
}

/// Keys are the same when they are the same object.
template <class K>
struct IdComparator {
    static_assert(std::is_pointer_v<K>, "IR maps are keyed by pointers to IR objects");

    static std::uint32_t hashCode(K aKey) { return pointerHashCode(aKey); }
    static bool equal(K aLeft, K aRight) { return aLeft == aRight; }
};

/// Equal sizes are one object, so identity serves here too; the two are calls, not inline.
template <>
struct IdComparator<SymbolicSize*> {
    static std::uint32_t hashCode(SymbolicSize* aKey);
    static bool equal(SymbolicSize* aLeft, SymbolicSize* aRight);
};

struct MapDummyBucket {
    /// The bucket array of every map that has not allocated one: one empty bucket, never written.
    static std::int32_t const MAP_DUMMY_BUCKET[1];
};

/// The storage of a map. The fields are the layout that every user of a map reads.
template <class K, class V>
class MapInternal {
public:
    using Entry = MapStorageEntry<K, V>;

    /// An empty bucket, the end of a chain, an empty free list.
    static constexpr std::int32_t kEmpty = 0x7FFFFFFE;
    /// log2 of the bucket count of a map built without one.
    static constexpr std::int32_t kDefaultExponent = 5;

    MapInternal(MapInternal const&) = delete;
    MapInternal& operator=(MapInternal const&) = delete;

    /// Removes aKey if it is present; an absent key changes nothing.
    virtual void removeFromIterator(K aKey) = 0;
    virtual ~MapInternal() = default;

    /// (bucket count - 1) << fShift; 0 while the map has no bucket array.
    std::uint32_t fMask;
    /// (32 - fExponent) >> 1: where the bucket bits start in the hash product.
    std::uint32_t fShift;
    /// Per bucket, the first slot of its chain or kEmpty; the shared dummy until the first
    /// insertion.
    std::int32_t* fBuckets;
    /// The entry array; null until the first insertion.
    Entry* fEntries;
    /// Slots handed out, live and free; a new slot is appended here.
    std::int32_t fUsed;
    /// Slots allocated.
    std::int32_t fCapacity;
    /// The pool that holds both arrays.
    MemPool* fPool;
    /// Insertions left before the bucket array doubles.
    std::int32_t fRemainingBeforeGrow;
    /// The first free slot, or kEmpty.
    std::int32_t fFreeHead;
    /// Raised by every insertion of a new key, every removal and every clear.
    std::uint32_t fModCount;
    /// log2 of the bucket count, or of the count that the first insertion allocates.
    std::int32_t fExponent;
    /// The allocated bucket array, null while fBuckets is the dummy; what goes back to the pool.
    std::int32_t* fBucketBlock;

protected:
    /// Allocates nothing: the first insertion makes 2^aExponent buckets and as many slots.
    MapInternal(MemPool* aPool, std::int32_t aExponent)
        : fMask(0), fShift(0),
          fBuckets(const_cast<std::int32_t*>(MapDummyBucket::MAP_DUMMY_BUCKET)), fEntries(nullptr),
          fUsed(0), fCapacity(0), fPool(aPool), fRemainingBeforeGrow(0), fFreeHead(0), fModCount(0),
          fExponent(aExponent), fBucketBlock(nullptr) {
        // With 0 the mask stays 0 and no bucket array is ever usable; from 31 the counts overflow.
        CG_ASSERT(aExponent >= 1 && aExponent < 31);
    }
};

/// A hash map from K to V. It owns its arrays and the values in them, not what keys point to.
template <class K, class V, class Cmp>
class Map : public MapInternal<K, V> {
public:
    using Entry = MapStorageEntry<K, V>;
    using MapInternal<K, V>::kEmpty;

    explicit Map(MemPool* aPool, std::int32_t aExponent = MapInternal<K, V>::kDefaultExponent)
        : MapInternal<K, V>(aPool, aExponent) {}

    /// Same pool, exponent at least 2, the entries put in the source's iteration order.
    Map(Map const& aOther) : MapInternal<K, V>(aOther.fPool, std::max(2, aOther.fExponent)) {
        for (std::int32_t slot = 0; slot < aOther.fUsed; ++slot) {
            Entry const& entry = aOther.fEntries[slot];
            if (entry.next >= 0) insertAbsent(entry.key, entry.value, findSlot(entry.key).fLast);
        }
    }
    Map& operator=(Map const&) = delete;

    ~Map() override {
        destroySlots(this->fEntries, this->fUsed);
        if (this->fBucketBlock != nullptr) {
            mempool_recycle_priv(this->fBucketBlock);
            this->fBucketBlock = nullptr;
            this->fBuckets = nullptr;
        }
        mempool_recycle_priv(this->fEntries);
        this->fEntries = nullptr;
    }

    /// Inserts a new key and answers true; for a present key replaces the value, stores the
    /// previous one where aOldValue points unless it is null, and answers false.
    bool put(K aKey, V aValue, V* aOldValue) {
        Found found = findSlot(aKey);
        if (found.fSlot != kEmpty) {
            CG_ASSERT(this->fEntries != nullptr);
            V& stored = this->fEntries[found.fSlot].value;
            if (aOldValue != nullptr) *aOldValue = stored;
            stored = std::move(aValue);
            return false;
        }
        insertAbsent(aKey, aValue, found.fLast);
        return true;
    }

    /// The value stored under aKey, or null when the key is absent.
    V* get(K aKey) {
        std::int32_t slot = findSlot(aKey).fSlot;
        return slot == kEmpty ? nullptr : &this->fEntries[slot].value;
    }
    /// The value stored under aKey, or null when the key is absent.
    V const* get(K aKey) const { return const_cast<Map*>(this)->get(aKey); }

    /// Removes aKey if present. Key and value stay in the slot, which is the first to be reused.
    void removeFromIterator(K aKey) override {
        std::uint32_t bucket = bucketOf(aKey);
        std::int32_t previous = kEmpty;
        std::int32_t slot = this->fBuckets[bucket];
        while (slot != kEmpty && !fComparator.equal(this->fEntries[slot].key, aKey)) {
            previous = slot;
            slot = this->fEntries[slot].next;
        }
        if (slot == kEmpty) return;
        Entry& entry = this->fEntries[slot];
        (previous == kEmpty ? this->fBuckets[bucket] : this->fEntries[previous].next) = entry.next;
        entry.next = ~this->fFreeHead;
        this->fFreeHead = slot;
        ++this->fRemainingBeforeGrow;
        ++this->fModCount;
    }

    /// Removes every key. The arrays stay, and new keys take slots 0, 1, 2 and so on again.
    void clear() {
        ++this->fModCount;
        if (this->fMask == 0) return;
        std::int32_t buckets = std::int32_t{1} << this->fExponent;
        std::fill_n(this->fBuckets, buckets, kEmpty);
        this->fRemainingBeforeGrow = (buckets >> 2) * 3;
        if (this->fUsed == 0) {
            this->fFreeHead = kEmpty;
            return;
        }
        this->fFreeHead = 0;
        for (std::int32_t slot = 0; slot + 1 < this->fUsed; ++slot)
            this->fEntries[slot].next = ~(slot + 1);
        this->fEntries[this->fUsed - 1].next = ~kEmpty;
    }

protected:
    struct Found {
        /// The slot whose key is equal, or kEmpty.
        std::int32_t fSlot;
        /// The last slot of the chain when no key is equal, kEmpty when the bucket is empty.
        std::int32_t fLast;
    };

    Found findSlot(K aKey) const {
        // Before the first insertion every key falls on the shared dummy bucket, which is empty.
        if (this->fEntries == nullptr) return {kEmpty, kEmpty};
        std::int32_t last = kEmpty;
        for (std::int32_t slot = this->fBuckets[bucketOf(aKey)]; slot != kEmpty;
             slot = this->fEntries[slot].next) {
            if (fComparator.equal(this->fEntries[slot].key, aKey)) return {slot, kEmpty};
            last = slot;
        }
        return {kEmpty, last};
    }

    /// Inserts a key known to be absent, whose chain ends in aLast. aValue must not lie in this
    /// map's entry array, which a growth gives back.
    void insertAbsent(K aKey, V const& aValue, std::int32_t aLast) {
        std::uint32_t bucket = bucketOf(aKey);
        if (this->fRemainingBeforeGrow <= 0) {
            if (this->fMask == 0)
                allocateFirst();
            else
                growBuckets();
            bucket = bucketOf(aKey);
            aLast = lastOfChain(bucket);
        }
        link(aKey, aValue, bucket, aLast);
    }

private:
    std::uint32_t bucketOf(K aKey) const {
        std::uint32_t product = fComparator.hashCode(aKey) * 0x9E3779B1u;
        return (product & this->fMask) >> this->fShift;
    }

    std::int32_t lastOfChain(std::uint32_t aBucket) const {
        std::int32_t last = kEmpty;
        for (std::int32_t slot = this->fBuckets[aBucket]; slot != kEmpty;
             slot = this->fEntries[slot].next)
            last = slot;
        return last;
    }

    /// Takes a slot, writes the entry into it and appends it to the chain of aBucket.
    void link(K aKey, V const& aValue, std::uint32_t aBucket, std::int32_t aLast) {
        ++this->fModCount;
        std::int32_t slot;
        if (this->fFreeHead != kEmpty) {
            slot = this->fFreeHead;
            this->fFreeHead = ~this->fEntries[slot].next;
            // A freed slot still holds the key and value that it had.
            std::destroy_at(&this->fEntries[slot]);
        } else {
            if (this->fUsed >= this->fCapacity) growEntries();
            slot = this->fUsed++;
        }
        ::new (static_cast<void*>(&this->fEntries[slot])) Entry{aKey, aValue, kEmpty};
        (aLast == kEmpty ? this->fBuckets[aBucket] : this->fEntries[aLast].next) = slot;
        --this->fRemainingBeforeGrow;
    }

    void setBucketArray() {
        std::int32_t buckets = std::int32_t{1} << this->fExponent;
        this->fShift = static_cast<std::uint32_t>(32 - this->fExponent) >> 1;
        this->fMask = static_cast<std::uint32_t>(buckets - 1) << this->fShift;
        auto* block = static_cast<std::int32_t*>(mempool_alloc_fast(
            this->fPool, sizeof(std::int32_t) * static_cast<std::size_t>(buckets)));
        std::fill_n(block, buckets, kEmpty);
        this->fBuckets = block;
        this->fBucketBlock = block;
        this->fRemainingBeforeGrow = (buckets >> 2) * 3;
    }

    Entry* allocateEntries(std::int32_t aCount) {
        return static_cast<Entry*>(
            mempool_alloc_fast(this->fPool, sizeof(Entry) * static_cast<std::size_t>(aCount)));
    }

    static void destroySlots(Entry* aEntries, std::int32_t aUsed) {
        if constexpr (!std::is_trivially_destructible_v<Entry>)
            if (aEntries != nullptr) std::destroy_n(aEntries, aUsed);
    }

    void allocateFirst() {
        setBucketArray();
        this->fCapacity = std::int32_t{1} << this->fExponent;
        this->fEntries = allocateEntries(this->fCapacity);
        this->fFreeHead = kEmpty;
    }

    /// Doubles the buckets and puts the live entries again in slot order, which compacts them.
    void growBuckets() {
        mempool_recycle_priv(this->fBucketBlock);
        ++this->fExponent;
        setBucketArray();
        Entry* old = this->fEntries;
        std::int32_t oldUsed = this->fUsed;
        this->fEntries = allocateEntries(this->fCapacity);
        this->fUsed = 0;
        this->fFreeHead = kEmpty;
        for (std::int32_t slot = 0; slot < oldUsed; ++slot) {
            Entry const& entry = old[slot];
            if (entry.next < 0) continue;
            std::uint32_t bucket = bucketOf(entry.key);
            link(entry.key, entry.value, bucket, lastOfChain(bucket));
        }
        destroySlots(old, oldUsed);
        mempool_recycle_priv(old);
    }

    /// Doubles the entry array; free slots are copied too, so that the free list survives.
    void growEntries() {
        Entry* old = this->fEntries;
        this->fEntries = allocateEntries(2 * this->fCapacity);
        std::uninitialized_copy_n(old, this->fUsed, this->fEntries);
        destroySlots(old, this->fUsed);
        mempool_recycle_priv(old);
        this->fCapacity *= 2;
    }

    [[no_unique_address]] Cmp fComparator;
};

/// A set: each element is stored as both key and value. Adding x is put(x, x, nullptr);
/// membership is get(x) != nullptr.
template <class K, class Cmp>
class Set : public Map<K, K, Cmp> {
public:
    explicit Set(MemPool* aPool, std::int32_t aExponent = MapInternal<K, K>::kDefaultExponent)
        : Map<K, K, Cmp>(aPool, aExponent) {}
    Set(Set const&) = default;

    /// Takes the elements of aOther in its iteration order; aOther may be this set.
    Set& operator=(Set const& aOther) {
        Set copy(aOther);
        this->clear();
        for (std::int32_t slot = 0; slot < copy.fUsed; ++slot)
            if (copy.fEntries[slot].next >= 0)
                this->put(copy.fEntries[slot].key, copy.fEntries[slot].key, nullptr);
        return *this;
    }
};

template <class K>
class IdSet : public Set<K, IdComparator<K>> {
public:
    explicit IdSet(MemPool* aPool, std::int32_t aExponent = MapInternal<K, K>::kDefaultExponent)
        : Set<K, IdComparator<K>>(aPool, aExponent) {}
    IdSet(IdSet const&) = default;
    IdSet& operator=(IdSet const&) = default;

    /// A new set with the default exponent in this set's pool, holding its elements in its order.
    virtual IdSet* clone() const {
        IdSet* copy = ::new (mempool_alloc_fast(this->fPool, sizeof(IdSet))) IdSet(this->fPool);
        for (std::int32_t slot = 0; slot < this->fUsed; ++slot)
            if (this->fEntries[slot].next >= 0)
                copy->put(this->fEntries[slot].key, this->fEntries[slot].key, nullptr);
        return copy;
    }
};

/// A map keyed by the identity of IR objects.
template <class K, class V, class Entry = MapStorageEntry<K, V>>
class IdMap : public Map<K, V, IdComparator<K>> {
    static_assert(std::is_same_v<Entry, MapStorageEntry<K, V>>, "the entry layout is fixed");

public:
    explicit IdMap(MemPool* aPool, std::int32_t aExponent = MapInternal<K, V>::kDefaultExponent)
        : Map<K, V, IdComparator<K>>(aPool, aExponent) {}
    IdMap(IdMap const&) = default;

    using Map<K, V, IdComparator<K>>::put;

    /// Stores a copy of aValue under aKey: answers true for a new key; for a present one assigns
    /// the copy to the stored set and answers false. aValue may be a set stored in this map.
    bool put(K aKey, IdSet<K> const& aValue)
        requires std::is_same_v<V, IdSet<K>>
    {
        IdSet<K> copy(aValue);
        auto found = this->findSlot(aKey);
        if (found.fSlot != MapInternal<K, V>::kEmpty) {
            CG_ASSERT(this->fEntries != nullptr);
            this->fEntries[found.fSlot].value = copy;
            return false;
        }
        this->insertAbsent(aKey, copy, found.fLast);
        return true;
    }
};

/// Keys with any number of values each, in no particular order.
template <class K, class V, class Hash = std::hash<K>, class Equal = std::equal_to<K>>
using MultiMap = std::unordered_multimap<K, V, Hash, Equal>;

} // namespace CG
