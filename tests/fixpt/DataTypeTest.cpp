/*
 * Checks the type descriptions that the fixed-point values rest on: what the factories report
 * back, when two types count as equal, where their ranges end and which arguments are refused. A
 * fixed-point type maps a stored integer to a real value as stored * slope * 2^exponent + bias,
 * and the expected numbers follow from that formula. Range ends are compared as decimal text,
 * because a double could not tell the 64-bit and 128-bit limits from their neighbours.
 */
#include "fixpt/DataType.hpp"
#include "fixpt/DataValue.hpp"
#include "foundation/Assert.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using FXP::DataType;

TEST(DataType, QueriesFollowTheFactories) {
    struct Row {
        char const* name;
        DataType type;
        bool isSigned;
        int wordLength;
        int exponent;
        bool isFloating;
        bool isInteger;
    };
    // Floating and boolean types report exponent 0 as well, so a zero exponent alone does not mark
    // an integer. The last row has exponent 0 and slope 1, yet its bias of 2 stops it from being
    // one.
    std::vector<Row> const rows = {
        {"double", DataType::doubleT(), true, 64, 0, true, false},
        {"single", DataType::singleT(), true, 32, 0, true, false},
        {"boolean", DataType::boolT(), false, 1, 0, false, false},
        {"int8", DataType::intT(true, 8), true, 8, 0, false, true},
        {"uint256", DataType::intT(false, 256), false, 256, 0, false, true},
        {"sfix16_En4", DataType::fixptT(true, 16, -4), true, 16, -4, false, false},
        {"ufix8_E3", DataType::fixptT(false, 8, 3), false, 8, 3, false, false},
        {"int8 with bias", DataType::scaledT(true, 8, 1.0, 0, 2.0), true, 8, 0, false, false},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.type.isSigned(), row.isSigned);
        EXPECT_EQ(row.type.wordLength(), row.wordLength);
        EXPECT_EQ(row.type.exponent(), row.exponent);
        EXPECT_EQ(row.type.isFloating(), row.isFloating);
        EXPECT_EQ(row.type.isInteger(), row.isInteger);
    }
}

TEST(DataType, EqualTypesAgreeInKindSignednessWordLengthAndScaling) {
    EXPECT_EQ(DataType::intT(true, 8), DataType::fixptT(true, 8, 0));
    // The bias -0.0 compares equal to 0.0, so equality must go by value and not by bit pattern.
    EXPECT_EQ(DataType::fixptT(true, 8, 0), DataType::scaledT(true, 8, 1.0, 0, -0.0));
    EXPECT_EQ(DataType(), DataType::doubleT());
    EXPECT_NE(DataType::intT(true, 8), DataType::intT(false, 8));
    EXPECT_NE(DataType::intT(true, 8), DataType::intT(true, 16));
    EXPECT_NE(DataType::intT(true, 8), DataType::fixptT(true, 8, -1));
    EXPECT_NE(DataType::intT(true, 8), DataType::scaledT(true, 8, 1.5, 0, 0.0));
    EXPECT_NE(DataType::intT(true, 8), DataType::scaledT(true, 8, 1.0, 0, 0.5));
    EXPECT_NE(DataType::doubleT(), DataType::singleT());
    // Both are unsigned and one bit wide; only the kind tells them apart.
    EXPECT_NE(DataType::boolT(), DataType::intT(false, 1));
}

TEST(DataType, RangeEndsAreExact) {
    struct Row {
        DataType type;
        char const* min;
        char const* max;
    };
    // The ends come from the extreme stored integers. With exponent -2, -128 / 4 is -32 and 127 /
    // 4 is 31.75; with slope 0.5 and bias 10, 0 gives 10 and 255 * 0.5 + 10 gives 137.5.
    std::vector<Row> const rows = {
        {DataType::intT(true, 8), "-128", "127"},
        {DataType::intT(false, 8), "0", "255"},
        {DataType::intT(true, 1), "-1", "0"},
        {DataType::intT(true, 64), "-9223372036854775808", "9223372036854775807"},
        {DataType::intT(false, 64), "0", "18446744073709551615"},
        {DataType::intT(true, 128), "-170141183460469231731687303715884105728",
         "170141183460469231731687303715884105727"},
        {DataType::fixptT(true, 8, -2), "-32", "31.75"},
        {DataType::fixptT(false, 4, 3), "0", "120"},
        {DataType::scaledT(false, 8, 0.5, 0, 10.0), "10", "137.5"},
        {DataType::boolT(), "0", "1"},
        {DataType::singleT(), "-3.4028235e+38", "3.4028235e+38"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.max);
        EXPECT_EQ(row.type.minValue().toString(), row.min);
        EXPECT_EQ(row.type.maxValue().toString(), row.max);
        // The limit is a value of the type itself, not a widened one.
        EXPECT_EQ(row.type.minValue().type(), row.type);
    }
}

TEST(DataType, RejectsWordLengthsOutsideTheCoreAndInvalidScaling) {
    EXPECT_THROW(DataType::intT(true, 0), foundation::AssertionFailure);
    EXPECT_THROW(DataType::intT(true, DataType::kMaxWordLength + 1), foundation::AssertionFailure);
    // With a zero slope each stored integer would mean the same real value, the bias.
    EXPECT_THROW(DataType::scaledT(true, 8, 0.0, 0, 0.0), foundation::AssertionFailure);
    double const inf = std::numeric_limits<double>::infinity();
    EXPECT_THROW(DataType::scaledT(true, 8, 1.0, 0, inf), foundation::AssertionFailure);
}

} // namespace
