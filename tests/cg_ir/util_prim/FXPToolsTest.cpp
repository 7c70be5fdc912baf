/*
 * Checks the helpers that ask whether a fixed-point or floating value fits a type and that convert
 * it to a native unsigned integer. A conversion gives a number only when the value is represented
 * exactly, and an empty optional otherwise. The tables therefore sit close to the limits of 32 and
 * 64 bits and include fractions, negative values, scalings and NaN.
 */
#include "cg_ir/util_prim/FXPTools.hpp"
#include "cg_ir/build/SymbolFactories.hpp"

#include "fixpt/StoredInteger.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace {

using FXP::DataType;
using FXP::DataValue;

TEST(FXPTools, DefaultMathModeWrapsAndRoundsTowardZero) {
    // Under this mode a conversion of -2.5 to an integer gives -2, and 300 put into an unsigned
    // 8-bit type wraps to 300 - 256 = 44.
    EXPECT_EQ(CG::ConstFactory::defaultMathMode(),
              (FXP::MathMode{FXP::OverflowMode::Wrap, FXP::RoundingMode::TowardZero}));
}

TEST(FXPTools, FitsInTypeAsksWhetherTheTypeHoldsTheValue) {
    // 4294967295 is 2^32 - 1, the largest unsigned 32-bit value; the next one is out of range, and
    // 0.5 is within the range but not an integer.
    EXPECT_TRUE(CG::FXPTools::fitsInType(DataValue(4294967295.0), DataType::intT(false, 32)));
    EXPECT_FALSE(CG::FXPTools::fitsInType(DataValue(4294967296.0), DataType::intT(false, 32)));
    EXPECT_FALSE(CG::FXPTools::fitsInType(DataValue(0.5), DataType::intT(false, 32)));
}

TEST(FXPTools, UnsignedIntHoldsWhatFitsInThirtyTwoUnsignedBits) {
    struct Row {
        char const* name;
        DataValue value;
        std::optional<unsigned int> expected;
    };
    // The real value counts, not the stored integer: 8 stored in halves is 8 * 2^-1 = 4, 5 stored
    // in eights is 5 * 2^3 = 40, and 5 with slope 1 and bias 2 is 7.
    std::vector<Row> const rows = {
        {"uint8 255", DataValue::fromStored(DataType::intT(false, 8), 255), 255u},
        {"int16 1000", DataValue::fromStored(DataType::intT(true, 16), 1000), 1000u},
        {"uint64 2^32 - 1", DataValue::ofUnsigned(4294967295u), 4294967295u},
        {"uint64 2^32 needs 33 bits", DataValue::ofUnsigned(4294967296u), std::nullopt},
        {"int8 -1 is outside the unsigned range",
         DataValue::fromStored(DataType::intT(true, 8), -1), std::nullopt},
        {"double 3", DataValue(3.0), 3u},
        {"double 2.5 has a fraction", DataValue(2.5), std::nullopt},
        {"4 in halves", DataValue::fromStored(DataType::fixptT(false, 16, -1), 8), 4u},
        {"40 in eighths of 8", DataValue::fromStored(DataType::fixptT(false, 4, 3), 5), 40u},
        {"7 above a bias of 2", DataValue::fromStored(DataType::scaledT(false, 8, 1.0, 0, 2.0), 5),
         7u},
        {"true", DataValue::ofBool(true), 1u},
        {"NaN", DataValue(std::nan("")), std::nullopt},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CG::FXPTools::dataValueToOptionalNative<unsigned int>(row.value), row.expected);
    }
}

TEST(FXPTools, UnsignedLongHoldsWhatFitsInSixtyFourUnsignedBits) {
    struct Row {
        char const* name;
        DataValue value;
        std::optional<unsigned long> expected;
    };
    // Built by shifting a wide integer, because 2^64 itself needs 65 bits.
    FXP::StoredInteger const twoTo64 = FXP::StoredInteger(1) << 64;
    // 2^64 - 1 has no exact double, so the largest value comes from integer types. The doubles are
    // powers of two and exact: 2^63 still fits although it exceeds the signed range, and 2^64 is
    // the first value that does not.
    std::vector<Row> const rows = {
        {"uint64 max", DataType::intT(false, 64).maxValue(), 18446744073709551615ul},
        {"uint128 2^64 - 1", FXP::fromStoredInteger(DataType::intT(false, 128), twoTo64 - 1),
         18446744073709551615ul},
        {"uint128 2^64 needs 65 bits", FXP::fromStoredInteger(DataType::intT(false, 128), twoTo64),
         std::nullopt},
        {"double 2^63", DataValue(std::ldexp(1.0, 63)), 9223372036854775808ul},
        {"double 2^64", DataValue(std::ldexp(1.0, 64)), std::nullopt},
        {"int128 -1", FXP::fromStoredInteger(DataType::intT(true, 128), -1), std::nullopt},
        {"int32 2^31 - 1", DataType::intT(true, 32).maxValue(), 2147483647ul},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CG::FXPTools::dataValueToOptionalNative<unsigned long>(row.value), row.expected);
    }
}

} // namespace
