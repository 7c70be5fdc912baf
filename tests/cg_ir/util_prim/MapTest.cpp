#include "cg_ir/util_prim/map/Map.hpp"
#include "cg_ir/util_prim/map/MapIterator.hpp"

#include "foundation/Assert.hpp"
#include "foundation/MemPool.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace CG {
class Var;
} // namespace CG

namespace {

using VarIntMap = CG::Map<CG::Var*, int, CG::IdComparator<CG::Var*>>;
using SizeSet = CG::IdSet<CG::SymbolicSize*>;
using RelationMap =
    CG::IdMap<CG::SymbolicSize*, SizeSet, CG::MapStorageEntry<CG::SymbolicSize*, SizeSet>>;
using Keys = std::vector<std::uintptr_t>;

constexpr std::int32_t kEmpty = VarIntMap::kEmpty;

// Keys are never dereferenced, so any pointer value serves, and a test can choose it.
CG::Var* var(std::uintptr_t aBits) { return reinterpret_cast<CG::Var*>(aBits); }
CG::SymbolicSize* size(std::uintptr_t aBits) { return reinterpret_cast<CG::SymbolicSize*>(aBits); }

template <class K, class V>
Keys keysInOrder(CG::MapInternal<K, V> const& aMap) {
    Keys keys;
    for (auto const& entry : CG::ConstMapIterator(&aMap))
        keys.push_back(reinterpret_cast<std::uintptr_t>(entry.key));
    return keys;
}

Keys range(std::uintptr_t aFirst, std::uintptr_t aLast) {
    Keys keys;
    for (std::uintptr_t key = aFirst; key <= aLast; ++key) keys.push_back(key);
    return keys;
}

/// Puts keys aFirst to aLast, each with its own number as the value.
void putRange(VarIntMap& aMap, int aFirst, int aLast) {
    for (int key = aFirst; key <= aLast; ++key) EXPECT_TRUE(aMap.put(var(key), key, nullptr));
}

/// The slot that holds a live key, or -1.
int slotOf(VarIntMap const& aMap, std::uintptr_t aKey) {
    for (int slot = 0; slot < aMap.fUsed; ++slot)
        if (aMap.fEntries[slot].next >= 0 && aMap.fEntries[slot].key == var(aKey)) return slot;
    return -1;
}

auto fieldsOf(VarIntMap const& aMap) {
    return std::tuple(aMap.fMask, aMap.fShift, aMap.fBuckets, aMap.fEntries, aMap.fUsed,
                      aMap.fCapacity, aMap.fPool, aMap.fRemainingBeforeGrow, aMap.fFreeHead,
                      aMap.fModCount, aMap.fExponent, aMap.fBucketBlock);
}

SizeSet setOf(CG::MemPool* aPool, std::initializer_list<std::uintptr_t> aElements) {
    SizeSet set(aPool);
    for (std::uintptr_t element : aElements) set.put(size(element), size(element), nullptr);
    return set;
}

/// A clone lies in its source's pool and goes back there.
void dropClone(SizeSet* aClone) {
    std::destroy_at(aClone);
    mempool_recycle_priv(aClone);
}
using ClonePtr = std::unique_ptr<SizeSet, decltype(&dropClone)>;

template <class Object, class Field>
std::ptrdiff_t offsetIn(Object const& aObject, Field const& aField) {
    return reinterpret_cast<char const*>(&aField) - reinterpret_cast<char const*>(&aObject);
}

TEST(Map, FieldsLieWhereTheOtherLibrariesReadThem) {
    if (sizeof(void*) != 8) GTEST_SKIP() << "the offsets below are those of 64-bit targets";
    CG::MemPool pool;
    VarIntMap map(&pool);
    EXPECT_EQ(offsetIn(map, map.fMask), 8);
    EXPECT_EQ(offsetIn(map, map.fShift), 12);
    EXPECT_EQ(offsetIn(map, map.fBuckets), 16);
    EXPECT_EQ(offsetIn(map, map.fEntries), 24);
    EXPECT_EQ(offsetIn(map, map.fUsed), 32);
    EXPECT_EQ(offsetIn(map, map.fCapacity), 36);
    EXPECT_EQ(offsetIn(map, map.fPool), 40);
    EXPECT_EQ(offsetIn(map, map.fRemainingBeforeGrow), 48);
    EXPECT_EQ(offsetIn(map, map.fFreeHead), 52);
    EXPECT_EQ(offsetIn(map, map.fModCount), 56);
    EXPECT_EQ(offsetIn(map, map.fExponent), 60);
    EXPECT_EQ(offsetIn(map, map.fBucketBlock), 64);
    EXPECT_EQ(sizeof(VarIntMap), 72u); // the comparator takes no room
    EXPECT_EQ(sizeof(SizeSet), 72u);
    EXPECT_EQ(sizeof(RelationMap), 72u);

    CG::MapStorageEntry<CG::Var*, int> entry{};
    EXPECT_EQ(offsetIn(entry, entry.value), 8);
    EXPECT_EQ(offsetIn(entry, entry.next), 12);
    CG::ConstMapIterator it(&map);
    EXPECT_EQ(offsetIn(it, it.fExpectedModCount), 8);
    EXPECT_EQ(offsetIn(it, it.fIndex), 12);
}

TEST(Map, PointerKeysHashByTheFinaliserAndTakeTheMiddleBitsOfTheProduct) {
    struct Row {
        std::uintptr_t key;
        std::uint32_t hash;
        std::int32_t exponent;
        std::uint32_t shift, mask, bucket;
    };
    for (Row row : {Row{0x1000, 0x5D06B780, 5, 13, 0x3E000, 2}, // product 0xEAE05F80
                    Row{0x1000, 0x5D06B780, 10, 11, 0x1FF800, 11},
                    Row{0x2000, 0x9060644C, 5, 13, 0x3E000, 10}, // product 0xD661448C
                    Row{0x2000, 0x9060644C, 10, 11, 0x1FF800, 40}}) {
        SCOPED_TRACE(testing::Message()
                     << "key " << std::hex << row.key << std::dec << ", exponent " << row.exponent);
        EXPECT_EQ(CG::IdComparator<CG::Var*>::hashCode(var(row.key)), row.hash);
        EXPECT_EQ(CG::IdComparator<CG::SymbolicSize*>::hashCode(size(row.key)), row.hash);

        CG::MemPool pool;
        VarIntMap map(&pool, row.exponent);
        map.put(var(row.key), 1, nullptr);
        EXPECT_EQ(map.fShift, row.shift);
        EXPECT_EQ(map.fMask, row.mask);
        for (std::uint32_t bucket = 0; bucket < (1u << row.exponent); ++bucket)
            EXPECT_EQ(map.fBuckets[bucket], bucket == row.bucket ? 0 : kEmpty)
                << "bucket " << bucket;
    }
    EXPECT_TRUE(CG::IdComparator<CG::SymbolicSize*>::equal(size(0x40), size(0x40)));
    EXPECT_FALSE(CG::IdComparator<CG::SymbolicSize*>::equal(size(0x40), size(0x48)));
}

TEST(Map, NewMapAllocatesNothingAndFindsNothing) {
    CG::MemPool pool;
    std::size_t before = pool.bytesUsed();
    VarIntMap map(&pool);
    auto fields = fieldsOf(map);
    EXPECT_EQ(fields,
              std::tuple(0u, 0u, const_cast<std::int32_t*>(CG::MapDummyBucket::MAP_DUMMY_BUCKET),
                         nullptr, 0, 0, &pool, 0, 0, 0u, 5, nullptr));
    EXPECT_EQ(map.get(var(0x1000)), nullptr);
    map.removeFromIterator(var(0x1000));
    EXPECT_EQ(fieldsOf(map), fields);
    EXPECT_EQ(pool.bytesUsed(), before);
    EXPECT_EQ(CG::MapDummyBucket::MAP_DUMMY_BUCKET[0], kEmpty);

    EXPECT_THROW({ VarIntMap noBuckets(&pool, 0); }, foundation::AssertionFailure);
    EXPECT_THROW({ VarIntMap overflowing(&pool, 31); }, foundation::AssertionFailure);
}

TEST(Map, RemovingAnAbsentKeyChangesNothing) {
    CG::MemPool pool;
    VarIntMap map(&pool);
    putRange(map, 1, 20);
    map.removeFromIterator(var(5));
    auto fields = fieldsOf(map);
    Keys order = keysInOrder(map);
    // Enough absent keys that some fall into empty buckets and some into occupied chains.
    for (std::uintptr_t key : {std::uintptr_t{5}, std::uintptr_t{0}})
        map.removeFromIterator(var(key));
    for (std::uintptr_t key = 100; key < 140; ++key) map.removeFromIterator(var(key));
    EXPECT_EQ(fieldsOf(map), fields);
    EXPECT_EQ(keysInOrder(map), order);
}

TEST(Map, FirstGrowthComesAtThreeQuartersOfTheBucketsAndKeepsTheOrder) {
    struct Row {
        std::int32_t exponent;
        int keysBeforeGrowth;
    };
    // Two buckets allow no key at all: the first is taken anyway, the second grows.
    for (Row row : {Row{1, 1}, Row{2, 3}, Row{5, 24}, Row{10, 768}}) {
        SCOPED_TRACE(testing::Message() << "exponent " << row.exponent);
        CG::MemPool pool;
        VarIntMap map(&pool, row.exponent);
        putRange(map, 1, row.keysBeforeGrowth);
        EXPECT_EQ(map.fExponent, row.exponent);
        EXPECT_EQ(map.fCapacity, 1 << row.exponent);

        int keys = row.keysBeforeGrowth + 1;
        EXPECT_TRUE(map.put(var(keys), keys, nullptr));
        EXPECT_EQ(map.fExponent, row.exponent + 1);
        EXPECT_EQ(map.fMask >> map.fShift, (2u << row.exponent) - 1);
        EXPECT_EQ(map.fRemainingBeforeGrow, ((2 << row.exponent) >> 2) * 3 - keys);
        EXPECT_EQ(map.fModCount,
                  static_cast<std::uint32_t>(2 * keys - 1)); // the moved keys count again
        EXPECT_EQ(map.fCapacity, 1 << row.exponent) << "growing the buckets leaves the slots alone";
        EXPECT_EQ(keysInOrder(map), range(1, keys));
        for (int key = 1; key <= keys; ++key) EXPECT_EQ(*map.get(var(key)), key);
    }
}

TEST(Map, FullEntryArrayDoublesAndKeepsKeysValuesAndOrder) {
    CG::MemPool pool;
    VarIntMap map(&pool);
    putRange(map, 1, 32); // the buckets grew at the 25th key, the 32 slots are all taken
    EXPECT_EQ(map.fCapacity, 32);
    map.put(var(33), 33, nullptr);
    EXPECT_EQ(map.fCapacity, 64);
    EXPECT_EQ(map.fExponent, 6);
    EXPECT_EQ(keysInOrder(map), range(1, 33));
    for (int key = 1; key <= 33; ++key) EXPECT_EQ(*map.get(var(key)), key);
}

TEST(Map, ReplacingAValueAnswersFalseAndDisturbsNothing) {
    CG::MemPool pool;
    VarIntMap map(&pool);
    putRange(map, 1, 3);
    CG::ConstMapIterator it(&map);
    auto fields = fieldsOf(map);

    int old = 0;
    EXPECT_FALSE(map.put(var(2), 20, &old));
    EXPECT_EQ(old, 2);
    EXPECT_FALSE(map.put(var(2), 30, nullptr));
    EXPECT_EQ(*map.get(var(2)), 30);
    EXPECT_EQ(fieldsOf(map), fields);

    Keys seen;
    for (; !it.isDone(); it.next()) seen.push_back(reinterpret_cast<std::uintptr_t>(it.key()));
    EXPECT_EQ(seen, range(1, 3));
}

TEST(Map, NewKeysTakeTheMostRecentlyFreedSlotFirst) {
    CG::MemPool pool;
    VarIntMap map(&pool);
    putRange(map, 1, 10); // key k in slot k - 1
    auto remaining = map.fRemainingBeforeGrow;
    auto modCount = map.fModCount;
    map.removeFromIterator(var(4));
    map.removeFromIterator(var(8));
    EXPECT_EQ(map.get(var(4)), nullptr);
    EXPECT_EQ(map.get(var(8)), nullptr);
    EXPECT_EQ(map.fFreeHead, 7);
    EXPECT_EQ(map.fEntries[7].next, ~3);
    EXPECT_EQ(map.fEntries[3].next, static_cast<std::int32_t>(0x80000001));
    EXPECT_EQ(map.fRemainingBeforeGrow, remaining + 2);
    EXPECT_EQ(map.fModCount, modCount + 2);
    EXPECT_EQ(keysInOrder(map), (Keys{1, 2, 3, 5, 6, 7, 9, 10}));

    map.put(var(11), 11, nullptr);
    map.put(var(12), 12, nullptr);
    EXPECT_EQ(slotOf(map, 11), 7);
    EXPECT_EQ(slotOf(map, 12), 3);
    EXPECT_EQ(map.fFreeHead, kEmpty);
    EXPECT_EQ(map.fUsed, 10);
    EXPECT_EQ(keysInOrder(map), (Keys{1, 2, 3, 12, 5, 6, 7, 11, 9, 10}));
    EXPECT_EQ(*map.get(var(12)), 12);
}

TEST(Map, GrowthAfterRemovalsCompactsTheLiveSlots) {
    CG::MemPool pool;
    VarIntMap map(&pool);
    putRange(map, 1, 10);
    map.removeFromIterator(var(4));
    map.removeFromIterator(var(8));
    // Insertions fill freed slots before the allowance runs out, so a growth that meets free
    // slots needs the allowance spent by hand.
    map.fRemainingBeforeGrow = 0;
    map.put(var(11), 11, nullptr);
    EXPECT_EQ(map.fExponent, 6);
    EXPECT_EQ(map.fUsed, 9);
    EXPECT_EQ(map.fFreeHead, kEmpty);
    EXPECT_EQ(map.fRemainingBeforeGrow, 48 - 9);
    EXPECT_EQ(keysInOrder(map), (Keys{1, 2, 3, 5, 6, 7, 9, 10, 11}));
    for (int slot = 0; slot < 9; ++slot) EXPECT_GE(map.fEntries[slot].next, 0) << "slot " << slot;
    EXPECT_EQ(map.get(var(4)), nullptr);
    EXPECT_EQ(*map.get(var(9)), 9);
}

TEST(Map, ClearKeepsTheArraysAndRestartsAtSlotZero) {
    CG::MemPool pool;
    VarIntMap map(&pool);
    putRange(map, 1, 30);
    auto* entries = map.fEntries;
    auto modCount = map.fModCount;
    map.clear();
    EXPECT_EQ(map.fModCount, modCount + 1);
    EXPECT_EQ(map.fEntries, entries);
    EXPECT_EQ(map.fUsed, 30);
    EXPECT_EQ(map.fRemainingBeforeGrow, 48);
    EXPECT_EQ(map.fFreeHead, 0);
    EXPECT_EQ(map.fEntries[0].next, ~1);
    EXPECT_EQ(map.fEntries[29].next, ~kEmpty);
    EXPECT_EQ(map.get(var(1)), nullptr);
    EXPECT_TRUE(keysInOrder(map).empty());

    map.put(var(40), 40, nullptr);
    map.put(var(41), 41, nullptr);
    EXPECT_EQ(slotOf(map, 40), 0);
    EXPECT_EQ(slotOf(map, 41), 1);
    EXPECT_EQ(keysInOrder(map), (Keys{40, 41}));

    VarIntMap never(&pool);
    never.clear();
    EXPECT_EQ(never.fModCount, 1u);
    EXPECT_EQ(never.fBucketBlock, nullptr);
}

TEST(ConstMapIterator, StartsAtTheFirstLiveSlotAndEndsAtOnceWhenThereIsNone) {
    CG::MemPool pool;
    CG::ConstMapIterator<CG::Var*, int> null(nullptr);
    EXPECT_TRUE(null.isDone());
    EXPECT_EQ(std::tuple(null.fMap, null.fExpectedModCount, null.fIndex),
              std::tuple(nullptr, 0u, 0));
    for ([[maybe_unused]] auto const& entry : null) ADD_FAILURE() << "a null map has no entries";

    VarIntMap never(&pool);
    EXPECT_TRUE(CG::ConstMapIterator(&never).isDone());

    VarIntMap cleared(&pool);
    putRange(cleared, 1, 3);
    cleared.clear();
    EXPECT_TRUE(CG::ConstMapIterator(&cleared).isDone());
    EXPECT_EQ(CG::ConstMapIterator(&cleared).fIndex, 3);

    VarIntMap emptied(&pool);
    putRange(emptied, 1, 3);
    for (int key = 1; key <= 3; ++key) emptied.removeFromIterator(var(key));
    EXPECT_TRUE(CG::ConstMapIterator(&emptied).isDone());

    VarIntMap headless(&pool);
    putRange(headless, 1, 4);
    headless.removeFromIterator(var(1));
    headless.removeFromIterator(var(2));
    CG::ConstMapIterator it(&headless);
    EXPECT_EQ(it.fIndex, 2);
    EXPECT_EQ(it.key(), var(3));
    EXPECT_EQ(it.value(), 3);
    EXPECT_EQ(it.fExpectedModCount, headless.fModCount);
}

TEST(ConstMapIterator, ModifyingTheMapFailsTheNextAdvance) {
    struct Row {
        char const* what;
        std::function<void(VarIntMap&)> modify;
        bool fails;
    };
    std::vector<Row> rows = {
        {"insert a new key", [](VarIntMap& aMap) { aMap.put(var(9), 9, nullptr); }, true},
        {"remove a present key", [](VarIntMap& aMap) { aMap.removeFromIterator(var(3)); }, true},
        {"clear", [](VarIntMap& aMap) { aMap.clear(); }, true},
        {"replace a value", [](VarIntMap& aMap) { aMap.put(var(3), 30, nullptr); }, false},
        {"remove an absent key", [](VarIntMap& aMap) { aMap.removeFromIterator(var(8)); }, false},
        {"look a key up", [](VarIntMap& aMap) { EXPECT_NE(aMap.get(var(2)), nullptr); }, false},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.what);
        CG::MemPool pool;
        VarIntMap map(&pool);
        putRange(map, 1, 3);
        CG::ConstMapIterator it(&map);
        row.modify(map);
        EXPECT_EQ(it.key(), var(1)) << "reading the current entry makes no check";
        if (!row.fails) {
            it.next();
            it.next();
            it.next();
            EXPECT_TRUE(it.isDone());
            continue;
        }
        try {
            it.next();
            ADD_FAILURE() << "the advance went on";
        } catch (foundation::AssertionFailure const& failure) {
            EXPECT_EQ(failure.message(),
                      "In checkCoModification: Fail-fast: Map modified for MapIterator");
            EXPECT_EQ(failure.file(), "platform/cg_ir/util_prim/map/MapIterator.hpp");
            EXPECT_EQ(failure.line(), 54);
        }
    }
}

TEST(Set, CopiesAndClonesIterateInTheSourceOrder) {
    CG::MemPool pool;
    SizeSet source = setOf(&pool, {1, 2, 3, 4, 5, 6});
    source.removeFromIterator(size(2));
    source.put(size(7), size(7), nullptr); // takes the freed slot 1
    Keys order{1, 7, 3, 4, 5, 6};
    ASSERT_EQ(keysInOrder(source), order);

    SizeSet copy(source);
    EXPECT_EQ(keysInOrder(copy), order);
    EXPECT_EQ(copy.fPool, &pool);
    EXPECT_EQ(*copy.get(size(7)), size(7));
    EXPECT_EQ(copy.get(size(2)), nullptr);

    SizeSet* clone = source.clone();
    EXPECT_EQ(keysInOrder(*clone), order);
    EXPECT_EQ(clone->fExponent, 5);
    dropClone(clone);
    EXPECT_EQ(mempool_alloc_fast(&pool, sizeof(SizeSet)), clone)
        << "the clone lay in the source's pool";

    // A copy takes the source's exponent, but at least 2; a clone always starts at 5.
    for (auto [exponent, copied] : {std::pair{1, 2}, std::pair{2, 2}, std::pair{10, 10}}) {
        SizeSet built(&pool, exponent);
        EXPECT_EQ(SizeSet(built).fExponent, copied) << "built with " << exponent;
        built.put(size(1), size(1), nullptr);
        ClonePtr cloned(built.clone(), &dropClone);
        EXPECT_EQ(cloned->fExponent, 5) << "built with " << exponent;
        EXPECT_EQ(keysInOrder(*cloned), (Keys{1}));
    }

    VarIntMap values(&pool, 1);
    putRange(values, 1, 5);
    values.removeFromIterator(var(2));
    VarIntMap valuesCopy(values);
    EXPECT_EQ(keysInOrder(valuesCopy), (Keys{1, 3, 4, 5}));
    EXPECT_EQ(*valuesCopy.get(var(4)), 4);
}

TEST(Set, AssignmentTakesTheOtherSetsElementsInItsOrder) {
    CG::MemPool pool;
    SizeSet target = setOf(&pool, {8, 9});
    SizeSet other = setOf(&pool, {3, 1, 2});
    target = other;
    EXPECT_EQ(keysInOrder(target), (Keys{3, 1, 2}));
    EXPECT_EQ(target.get(size(8)), nullptr);
    EXPECT_EQ(keysInOrder(other), (Keys{3, 1, 2}));

    SizeSet& alias = target;
    target = alias;
    EXPECT_EQ(keysInOrder(target), (Keys{3, 1, 2}));
}

TEST(IdMap, PuttingASetUnderAPresentKeyAssignsACopy) {
    CG::MemPool pool;
    RelationMap relation(&pool);
    EXPECT_TRUE(relation.put(size(1), setOf(&pool, {1, 2, 3})));

    EXPECT_FALSE(relation.put(size(1), *relation.get(size(1))));
    EXPECT_EQ(keysInOrder(*relation.get(size(1))), (Keys{1, 2, 3}));
    EXPECT_FALSE(relation.put(size(1), setOf(&pool, {1, 2, 3})));
    EXPECT_EQ(keysInOrder(*relation.get(size(1))), (Keys{1, 2, 3}));
    EXPECT_FALSE(relation.put(size(1), setOf(&pool, {3, 1})));
    EXPECT_EQ(keysInOrder(*relation.get(size(1))), (Keys{3, 1}));

    // Every new key gets a copy of key 1's set, read from the entry array that the growths of
    // the buckets (25th key) and of the slots (33rd key) give back.
    for (std::uintptr_t key = 2; key <= 40; ++key)
        EXPECT_TRUE(relation.put(size(key), *relation.get(size(1))));
    relation.get(size(1))->put(size(9), size(9), nullptr);
    EXPECT_EQ(keysInOrder(relation), range(1, 40));
    for (std::uintptr_t key = 2; key <= 40; ++key)
        EXPECT_EQ(keysInOrder(*relation.get(size(key))), (Keys{3, 1})) << "key " << key;
    EXPECT_EQ(keysInOrder(*relation.get(size(1))), (Keys{3, 1, 9}));

    RelationMap copy(relation);
    EXPECT_EQ(keysInOrder(copy), range(1, 40));
    EXPECT_EQ(keysInOrder(*copy.get(size(1))), (Keys{3, 1, 9}));
}

/// A value that counts its live instances.
struct Counted {
    explicit Counted(int* aLive) : fLive(aLive) { ++*fLive; }
    Counted(Counted const& aOther) : fLive(aOther.fLive) { ++*fLive; }
    Counted& operator=(Counted const&) = default;
    ~Counted() { --*fLive; }
    int* fLive;
};

TEST(Map, EveryUsedSlotHoldsOneValueAndDestructionEndsThem) {
    int live = 0;
    CG::MemPool pool;
    {
        CG::IdMap<CG::Var*, Counted> map(&pool);
        for (int key = 1; key <= 40; ++key) map.put(var(key), Counted(&live), nullptr);
        EXPECT_EQ(live, map.fUsed);
        for (int key = 1; key <= 40; key += 3) map.removeFromIterator(var(key));
        EXPECT_EQ(live, map.fUsed) << "removed values stay in their slots";
        map.put(var(50), Counted(&live), nullptr);
        map.put(var(2), Counted(&live), nullptr);
        EXPECT_EQ(live, map.fUsed);
        map.clear();
        for (int key = 60; key <= 70; ++key) map.put(var(key), Counted(&live), nullptr);
        EXPECT_EQ(live, map.fUsed);
        CG::IdMap<CG::Var*, Counted> copy(map);
        EXPECT_EQ(live, map.fUsed + copy.fUsed);
    }
    EXPECT_EQ(live, 0);
}

TEST(Map, DestructionGivesEveryBlockBackToThePool) {
    CG::MemPool pool;
    auto buildAndDrop = [&pool] {
        RelationMap relation(&pool);
        for (std::uintptr_t key = 1; key <= 40; ++key)
            relation.put(size(key), setOf(&pool, {key, key + 1}));
        for (std::uintptr_t key = 1; key <= 40; key += 2) relation.removeFromIterator(size(key));
        dropClone(relation.get(size(2))->clone());
    };
    buildAndDrop();
    std::size_t used = pool.bytesUsed();
    buildAndDrop();
    EXPECT_EQ(pool.bytesUsed(), used) << "the second build took blocks that the first one kept";
}

} // namespace

namespace {

/// Three keys that fall in one bucket of a map with exponent 5, found by the bucket rule.
Keys collidingKeys() {
    constexpr std::uint32_t kShift = (32 - 5) >> 1;
    constexpr std::uint32_t kMask = 31U << kShift;
    auto bucket = [](std::uintptr_t aKey) {
        return ((CG::pointerHashCode(var(aKey)) * 0x9E3779B1U) & kMask) >> kShift;
    };
    Keys keys{0x1000};
    for (std::uintptr_t key = 0x1008; keys.size() < 3; key += 8)
        if (bucket(key) == bucket(keys.front())) keys.push_back(key);
    return keys;
}

/// The keys of a chain, from its bucket along the links.
Keys chainOf(VarIntMap const& aMap, std::uintptr_t aKey) {
    Keys chain;
    std::uint32_t bucket =
        ((CG::pointerHashCode(var(aKey)) * 0x9E3779B1U) & aMap.fMask) >> aMap.fShift;
    for (std::int32_t slot = aMap.fBuckets[bucket]; slot != kEmpty; slot = aMap.fEntries[slot].next)
        chain.push_back(reinterpret_cast<std::uintptr_t>(aMap.fEntries[slot].key));
    return chain;
}

TEST(Map, NewKeysJoinTheEndOfTheirChainAndRemovalRelinksHeadMiddleAndTail) {
    Keys keys = collidingKeys();
    for (std::size_t removed = 0; removed < 3; ++removed) {
        CG::MemPool pool;
        VarIntMap map(&pool, 5);
        for (std::size_t i = 0; i < 3; ++i) map.put(var(keys[i]), static_cast<int>(i), nullptr);
        ASSERT_EQ(chainOf(map, keys[0]), keys);
        map.removeFromIterator(var(keys[removed]));
        Keys rest = keys;
        rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(removed));
        EXPECT_EQ(chainOf(map, keys[0]), rest) << "removed #" << removed;
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(map.get(var(keys[i])) != nullptr, i != removed)
                << "removed #" << removed << ", key #" << i;
    }
}

TEST(Map, AGrowthThatFindsAFreedSlotDropsIt) {
    // Two buckets leave no insertion before they double: the key put after a removal grows the
    // map over the freed slot, which the growth drops.
    CG::MemPool pool;
    VarIntMap map(&pool, 1);
    map.put(var(0x10), 1, nullptr);
    map.removeFromIterator(var(0x10));
    EXPECT_EQ(map.fFreeHead, 0);
    map.put(var(0x20), 2, nullptr);
    EXPECT_EQ(keysInOrder(map), (Keys{0x20}));
    EXPECT_EQ(map.fExponent, 2);
    EXPECT_EQ(map.fUsed, 1);
    EXPECT_EQ(map.fFreeHead, kEmpty);
}

} // namespace
