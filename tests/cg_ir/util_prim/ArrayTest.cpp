/*
 * Checks two arrays that take their storage from a memory pool: one of fixed size and one that
 * grows by appending. The tests watch the pool's byte count and block addresses to see when
 * storage is taken and reused, and read elements back after construction, moves and growth. Bad
 * indices are caught as assertion failures through reportOf, bad sizes as exceptions.
 */
#include "cg_ir/util_prim/array/Array.hpp"
#include "cg_ir/util_prim/array/GrowableArray.hpp"

#include "cg_ir/util_prim/Size64.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>

namespace CG {
// Left incomplete on purpose: an array of pointers needs no definition of what they point to.
class Expr;
}

namespace {

using CG::Array;
using CG::Size64;

struct Report {
    std::string message;
    std::string file;
};

// Turns an assertion failure into values that can be compared. Other exceptions pass through, and
// an action that raises nothing gives the message "no report".
template <class F>
Report reportOf(F aAction) {
    try {
        aAction();
    } catch (foundation::AssertionFailure const& failure) {
        return {failure.message(), failure.file()};
    }
    return {"no report", ""};
}

TEST(Array, NoElementsTakeNothingFromThePool) {
    CG::MemPool pool;
    std::size_t before = pool.bytesUsed();
    Array<Size64> sizes(&pool, 0);
    Array<CG::Expr*> exprs(&pool, 0);
    EXPECT_EQ(pool.bytesUsed(), before);
    EXPECT_EQ(sizes.size(), 0);
    EXPECT_TRUE(sizes.empty());
    EXPECT_EQ(sizes.begin(), sizes.end());
    EXPECT_EQ(exprs.pool(), &pool);
}

TEST(Array, SizeElementsStartAtZeroEvenInReusedStorage) {
    CG::MemPool pool;
    Size64* first = nullptr;
    {
        Array<Size64> sizes(&pool, 4);
        for (Size64 const& size : sizes) EXPECT_EQ(size, Size64(0));
        // Fills the block with set bits before it is released, so an array that failed to clear
        // its storage would show them.
        std::memset(static_cast<void*>(sizes.begin()), 0xFF, 4 * sizeof(Size64));
        first = sizes.begin();
    }
    // The block went back to the pool, and the next array of its size class takes it again.
    Array<Size64> again(&pool, 3);
    // Proves that the dirty block really was reused; on a fresh block the check for zeros would
    // say little.
    EXPECT_EQ(again.begin(), first);
    EXPECT_EQ(again.size(), 3);
    for (Size64 const& size : again) EXPECT_EQ(size, Size64(0));
    again[2] = Size64(9);
    EXPECT_EQ(again[2].toUint64(), 9u);
}

TEST(Array, PointerElementsHoldWhatIsStored) {
    CG::MemPool pool;
    Array<CG::Expr*> exprs(&pool, 2);
    // The address serves only as a recognisable non-null value and is not dereferenced.
    auto* marker = reinterpret_cast<CG::Expr*>(&pool);
    exprs[0] = marker;
    exprs[1] = nullptr;
    Array<CG::Expr*> moved(std::move(exprs));
    EXPECT_EQ(moved[0], marker);
    EXPECT_EQ(moved[1], nullptr);
    EXPECT_EQ(exprs.size(), 0); // NOLINT(bugprone-use-after-move): a moved-from array is empty
}

TEST(Array, IndexOutsideTheArrayIsReportedFromItsPrivateHeader) {
    CG::MemPool pool;
    Array<Size64> sizes(&pool, 3);
    Array<Size64> const& view = sizes;
    // 3 is the first index past the end and -1 the first below the start, so both halves of the
    // condition are tried.
    for (std::int64_t index : {std::int64_t{3}, std::int64_t{-1}}) {
        SCOPED_TRACE(index);
        Report report = reportOf([&] { sizes[index]; });
        EXPECT_EQ(report.message, "In operator[]: Assertion failed: aIndex >= 0 && aIndex < fSize");
        EXPECT_EQ(report.file, "platform/cg_ir/util_prim/array/details/ArrayPriv.hpp");
        EXPECT_EQ(reportOf([&] { view[index]; }).message, report.message);
    }
    Array<Size64> none(&pool, 0);
    EXPECT_NE(reportOf([&] { none[0]; }).message, "no report");
}

TEST(Array, SizesBeyondTheLimitThrowBadArrayNewLength) {
    CG::MemPool pool;
    EXPECT_THROW((Array<Size64>(&pool, std::int64_t{1} << 60)), std::bad_array_new_length);
    EXPECT_THROW((Array<CG::Expr*>(&pool, -1)), std::bad_array_new_length);
    EXPECT_EQ(pool.bytesUsed(), 0u);
}

TEST(GrowableArray, KeepsEveryElementInOrderAcrossGrowthAndTakesNothingBeforeTheFirst) {
    CG::MemPool pool;
    CG::GrowableArray<int> array(&pool, 2);
    std::size_t const before = pool.bytesUsed();
    EXPECT_TRUE(array.empty());
    EXPECT_EQ(pool.bytesUsed(), before);
    for (int i = 0; i < 1000; ++i) array.append(i * 3);
    ASSERT_EQ(array.size(), 1000);
    // 1024 is the smallest power of two that holds 1000 elements.
    EXPECT_EQ(array.capacity(), 1024);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(array[i], i * 3) << i;
    int sum = 0;
    for (int value : array) sum += value;
    EXPECT_EQ(sum, 3 * 999 * 1000 / 2);
}

} // namespace
