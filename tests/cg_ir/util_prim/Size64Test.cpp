#include "cg_ir/util_prim/Size64.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using CG::Size64;

template <class F>
std::string reportOf(F aAction) {
    try {
        aAction();
    } catch (foundation::AssertionFailure const& failure) {
        return failure.message();
    }
    return "no report";
}

TEST(Size64, HoldsNonNegativeIntegersOfEveryWidth) {
    EXPECT_TRUE(Size64(0).isKnown());
    EXPECT_EQ(Size64(0).toUint64(), 0u);
    EXPECT_EQ(Size64(Size64()).toUint64(), 0u);
    EXPECT_EQ(Size64(static_cast<short>(7)).toUint64(), 7u);
    EXPECT_EQ(Size64(INT64_MAX).toUint64(), static_cast<std::uint64_t>(INT64_MAX));
    EXPECT_EQ(Size64(Size64::UnknownSizeValue - 1).toUint64(), Size64::UnknownSizeValue - 1);
}

TEST(Size64, NegativeSizesAndReadingAnUnknownSizeAreReported) {
    std::string const negative = "In Size64: Assertion failed: !isLessThanZero(aSize)";
    EXPECT_EQ(reportOf([] { Size64 size(-1); }), negative);
    EXPECT_EQ(reportOf([] { Size64 size(INT64_MIN); }), negative);
    EXPECT_EQ(reportOf([] { Size64::unknown().toUint64(); }),
              "In toUint64: Assertion failed: isKnown()");
}

TEST(Size64, SizesAreEqualWhenTheyHoldTheSameValue) {
    EXPECT_FALSE(Size64::unknown().isKnown());
    EXPECT_EQ(Size64::unknown(), Size64(Size64::UnknownSizeValue));
    EXPECT_EQ(Size64(5), Size64(5u));
    EXPECT_EQ(Size64(5), Size64(5L));
    EXPECT_NE(Size64(5), Size64(6));
    EXPECT_NE(Size64(0), Size64::unknown());
    EXPECT_LT(Size64(5), Size64(6));
    EXPECT_LT(Size64(Size64::UnknownSizeValue - 1), Size64::unknown());
}

} // namespace
