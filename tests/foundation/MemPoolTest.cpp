#include "foundation/MemPool.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

TEST(MemPool, RecycledBlocksAreReusedBySizeClassAndNullIsIgnored) {
    CG::MemPool pool;
    void* a = mempool_alloc_fast(&pool, 100);
    void* b = mempool_alloc_fast(&pool, 100);
    EXPECT_NE(a, b);
    std::memset(a, 0xAB, 100);
    mempool_recycle_priv(a);
    mempool_recycle_priv(nullptr);
    EXPECT_EQ(mempool_alloc_fast(&pool, 120), a); // same class of 128 bytes
    EXPECT_NE(mempool_alloc_fast(&pool, 100), a);
    void* big = mempool_alloc_fast(&pool, 1 << 20);
    std::memset(big, 0, 1 << 20);
    mempool_recycle_priv(big);
    EXPECT_EQ(mempool_alloc_fast(&pool, 1 << 20), big);
}

TEST(MemPool, ObjectsWithDestructorsDieWithThePoolInReverseOrder) {
    std::string order;
    struct Noisy {
        std::string* fOrder;
        char fName;
        ~Noisy() { fOrder->push_back(fName); }
    };
    {
        CG::MemPool pool(256);
        pool.make<Noisy>(&order, 'a');
        for (int i = 0; i < 100; ++i) pool.make<int>(i); // crosses several chunks
        pool.make<Noisy>(&order, 'b');
        EXPECT_EQ(order, "");
    }
    EXPECT_EQ(order, "ba");
}

TEST(MemPool, AllocationsAreAlignedAndDisjoint) {
    CG::MemPool pool(128);
    char* previous = nullptr;
    for (int i = 1; i < 200; ++i) {
        auto* block = static_cast<char*>(pool.allocate(static_cast<std::size_t>(i), 8));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 8, 0u);
        std::memset(block, i, static_cast<std::size_t>(i));
        if (previous != nullptr) {
            EXPECT_EQ(previous[0], static_cast<char>(i - 1));
        }
        previous = block;
    }
    EXPECT_GE(pool.bytesReserved(), pool.bytesUsed());
}

TEST(MemPool, LargeChunksAndBlocksOfTheirOwnHoldWhatIsWrittenToThem) {
    CG::MemPool pool;
    std::vector<unsigned char*> blocks;
    // Enough small blocks that the chunks grow past the size of a huge page.
    for (int i = 0; i < 12000; ++i) {
        auto* block = static_cast<unsigned char*>(pool.allocate(1000, 8));
        std::memset(block, i & 0xFF, 1000);
        blocks.push_back(block);
    }
    auto* large = static_cast<unsigned char*>(pool.allocate(5 << 20, 64));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(large) % 64, 0u);
    std::memset(large, 0x5A, 5 << 20);
    for (int i = 0; i < 12000; ++i) {
        auto expected = static_cast<unsigned char>(i & 0xFF);
        ASSERT_EQ(blocks[static_cast<std::size_t>(i)][0], expected);
        ASSERT_EQ(blocks[static_cast<std::size_t>(i)][999], expected);
    }
    EXPECT_EQ(large[(5 << 20) - 1], 0x5A);
    EXPECT_GE(pool.bytesReserved(), pool.bytesUsed());
}

} // namespace
