/*
 * Checks how a value of one numeric type becomes a value, a comparison result, bytes or text
 * without losing more than the target demands. Conversions start from a real value, take away the
 * target's bias, divide by its slope, round, and only then wrap or saturate. The tests read the
 * outcome through the stored integer for fixed-point targets and through a double for floating
 * ones. Comparisons, fit checks and fixed-point text have to work on exact real values, since
 * doubles merge neighbours beyond 2^53.
 */
#include "fixpt/DataValue.hpp"
#include "fixpt/StoredInteger.hpp"
#include "foundation/Assert.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using FXP::DataType;
using FXP::DataValue;
using FXP::MathMode;
using FXP::OverflowMode;
using FXP::RoundingMode;

// Each name joins one overflow rule with one rounding rule, so a row that changes only one half
// shows the effect of that half alone.
constexpr MathMode kWrapToZero{OverflowMode::Wrap, RoundingMode::TowardZero};
constexpr MathMode kWrapNearest{OverflowMode::Wrap, RoundingMode::Nearest};
constexpr MathMode kSatToZero{OverflowMode::Saturate, RoundingMode::TowardZero};
constexpr MathMode kSatNearest{OverflowMode::Saturate, RoundingMode::Nearest};

double const kInf = std::numeric_limits<double>::infinity();
double const kNaN = std::numeric_limits<double>::quiet_NaN();

DataType const int8 = DataType::intT(true, 8);
DataType const uint8 = DataType::intT(false, 8);
DataType const int64 = DataType::intT(true, 64);
DataType const uint64 = DataType::intT(false, 64);
// The stored integer counts quarters: 10 stands for 2.5, and the range is -32 to 31.75.
DataType const quarters8 = DataType::fixptT(true, 8, -2);

// The shift is done on a StoredInteger because 2^64 does not fit a built-in 64-bit integer.
FXP::StoredInteger pow2(unsigned aExponent) { return FXP::StoredInteger(1) << aExponent; }

TEST(DataValue, ConversionToFixedPointRoundsAndOverflowsByTheMode) {
    struct Row {
        char const* name;
        DataValue from;
        DataType to;
        MathMode mode;
        // Being signed, this field cannot state a uint64 result above INT64_MAX; such a row would
        // need a StoredInteger here.
        std::int64_t stored;
    };
    // The real value is the stored integer plus 10, so the type covers 10 to 265.
    DataType const plusTen = DataType::scaledT(false, 8, 1.0, 0, 10.0);
    // The real value is 1.5 times the stored integer, a slope that is no power of two, so a
    // conversion has to divide and cannot just shift.
    DataType const threeHalves = DataType::scaledT(true, 8, 1.5, 0, 0.0);
    // Rounding comes before the overflow check: 127.5 to nearest becomes 128, which no longer fits
    // int8 and turns into -128 or 127 by the mode. Scaling comes before both: -0.375 is -1.5
    // quarters, giving -1 toward zero and -2 to nearest, and 40 is 160 quarters, which wraps to
    // 160 - 256 = -96. NaN is treated as the real value 0, so under a bias of 10 it becomes -10
    // and wraps to 246. Infinities have no low bits to keep and saturate in either mode. A boolean
    // target tests for nonzero instead of rounding, so -0.5 is true.
    std::vector<Row> const rows = {
        {"300 wraps to 300 - 256", DataValue(300.0), int8, kWrapToZero, 44},
        {"300 saturates", DataValue(300.0), int8, kSatToZero, 127},
        {"-129 wraps to -129 + 256", DataValue::ofInteger(-129), int8, kWrapToZero, 127},
        {"-129 saturates", DataValue::ofInteger(-129), int8, kSatToZero, -128},
        {"-1 wraps into uint8", DataValue::ofInteger(-1), uint8, kWrapToZero, 255},
        {"-1 saturates into uint8", DataValue::ofInteger(-1), uint8, kSatToZero, 0},
        {"-2.4 toward zero", DataValue(-2.4), int8, kWrapToZero, -2},
        {"-2.4 nearest", DataValue(-2.4), int8, kWrapNearest, -2},
        {"-2.5 toward zero", DataValue(-2.5), int8, kWrapToZero, -2},
        {"-2.5 nearest, tie away from zero", DataValue(-2.5), int8, kWrapNearest, -3},
        {"-2.6 toward zero", DataValue(-2.6), int8, kWrapToZero, -2},
        {"-2.6 nearest", DataValue(-2.6), int8, kWrapNearest, -3},
        {"2.5 nearest", DataValue(2.5), int8, kWrapNearest, 3},
        {"-0.3 in quarters toward zero", DataValue(-0.3), quarters8, kWrapToZero, -1},
        {"-0.375 in quarters toward zero", DataValue(-0.375), quarters8, kWrapToZero, -1},
        {"-0.375 in quarters nearest", DataValue(-0.375), quarters8, kWrapNearest, -2},
        {"40 in quarters wraps 160", DataValue(40.0), quarters8, kWrapToZero, -96},
        {"40 in quarters saturates", DataValue(40.0), quarters8, kSatToZero, 127},
        {"-2.3125 to int8 toward zero", DataValue::fromStored(DataType::fixptT(true, 16, -4), -37),
         int8, kWrapToZero, -2},
        {"127.5 nearest overflows and wraps", DataValue(127.5), int8, kWrapNearest, -128},
        {"127.5 nearest overflows and saturates", DataValue(127.5), int8, kSatNearest, 127},
        {"2^64 wraps to 0 in uint64", DataValue(std::ldexp(1.0, 64)), uint64, kWrapToZero, 0},
        {"-2^63 fits int64", DataValue(-std::ldexp(1.0, 63)), int64, kWrapToZero, INT64_MIN},
        {"2^63 wraps to int64 min", DataValue(std::ldexp(1.0, 63)), int64, kWrapToZero, INT64_MIN},
        {"2^63 saturates to int64 max", DataValue(std::ldexp(1.0, 63)), int64, kSatToZero,
         INT64_MAX},
        {"a tiny value rounds to 0", DataValue(std::ldexp(1.0, -1070)), int8, kWrapNearest, 0},
        {"huge value wraps to 0", DataValue(std::ldexp(1.0, 1000)), int8, kWrapToZero, 0},
        {"huge value saturates", DataValue(-std::ldexp(1.0, 1000)), int8, kSatToZero, -128},
        {"+inf saturates even when wrapping", DataValue(kInf), int8, kWrapToZero, 127},
        {"-inf saturates even when wrapping", DataValue(-kInf), int8, kWrapToZero, -128},
        {"+inf into uint8", DataValue(kInf), uint8, kWrapToZero, 255},
        {"NaN gives 0", DataValue(kNaN), int8, kSatNearest, 0},
        {"13 is 3 above a bias of 10", DataValue(13.0), plusTen, kWrapToZero, 3},
        {"5 below a bias of 10 saturates", DataValue(5.0), plusTen, kSatToZero, 0},
        {"5 below a bias of 10 wraps from -5", DataValue(5.0), plusTen, kWrapToZero, 251},
        {"NaN converts as 0 does: -10 wraps", DataValue(kNaN), plusTen, kWrapToZero, 246},
        {"4.5 is three slopes of 1.5", DataValue(4.5), threeHalves, kWrapToZero, 3},
        {"4 is 2.67 slopes toward zero", DataValue(4.0), threeHalves, kWrapToZero, 2},
        {"4 is 2.67 slopes nearest", DataValue(4.0), threeHalves, kWrapNearest, 3},
        {"-0.5 is true", DataValue(-0.5), DataType::boolT(), kWrapToZero, 1},
        {"0 is false", DataValue(0.0), DataType::boolT(), kWrapToZero, 0},
        {"NaN is false", DataValue(kNaN), DataType::boolT(), kWrapToZero, 0},
        {"true is 1", DataValue::ofBool(true), int8, kWrapToZero, 1},
        {"mode values beyond the named ones wrap toward zero", DataValue(-300.75), int8,
         MathMode{static_cast<OverflowMode>(7), static_cast<RoundingMode>(5)}, -44},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        DataValue converted = row.from.convert(row.to, row.mode);
        // The type is checked beside the stored integer because the same integer means different
        // real values under different scalings.
        EXPECT_EQ(converted.type(), row.to);
        EXPECT_EQ(FXP::storedInteger(converted), row.stored);
    }
}

TEST(DataValue, FromDoubleIsConversionOfTheDouble) {
    // -1.6 is -6.4 quarters, and the nearest integer is -6.
    EXPECT_EQ(FXP::storedInteger(DataValue::fromDouble(quarters8, -1.6, kSatNearest)), -6);
    EXPECT_EQ(FXP::storedInteger(DataValue::fromDouble(quarters8, kInf, kWrapToZero)), 127);
    EXPECT_EQ(FXP::storedInteger(DataValue::fromDouble(int8, kNaN, kWrapToZero)), 0);
    // A floating target keeps NaN, unlike a fixed-point one. It takes isnan to see this, since NaN
    // does not equal itself.
    EXPECT_TRUE(
        std::isnan(DataValue::fromDouble(DataType::doubleT(), kNaN, kWrapToZero).toDouble()));
    EXPECT_EQ(DataValue::fromDouble(DataType::singleT(), -kInf, kWrapToZero).toDouble(), -kInf);
}

// Building from a stored integer takes no mode: bits above the word length are dropped and the
// rest is read by the type's signedness. So 200 in int8 is 200 - 256 = -56, and -1 in uint8 is
// 255.
TEST(DataValue, FromStoredKeepsTheLowWordLengthBits) {
    EXPECT_EQ(FXP::storedInteger(DataValue::fromStored(int8, 200)), -56);
    EXPECT_EQ(FXP::storedInteger(DataValue::fromStored(uint8, -1)), 255);
    // Modulo 2^65, -2^64 is 2^64, the top bit of a 65-bit unsigned word. This carries the rule
    // past the width of a built-in integer.
    EXPECT_EQ(FXP::storedInteger(FXP::fromStoredInteger(DataType::intT(false, 65), -pow2(64))),
              pow2(64));
    // A floating type has no stored integer to set, so the call asserts instead of converting 1 to
    // 1.0.
    EXPECT_THROW(DataValue::fromStored(DataType::doubleT(), 1), foundation::AssertionFailure);
}

TEST(DataValue, ConversionToFloatingRoundsToNearestEven) {
    struct Row {
        char const* name;
        DataValue from;
        DataType to;
        double expected;
    };
    DataValue const uint64Max = DataValue::ofUnsigned(UINT64_MAX);
    // 2^53 + 1 lies midway between the doubles 2^53 and 2^53 + 2, and the tie goes to the even
    // significand, 2^53. 2^53 + 3 lies midway between 2^53 + 2 and 2^53 + 4, and there the even
    // one is above. Single does the same at 2^24. Subnormals round by the same rule: 2^-150 is
    // half the smallest single and ties to 0, while 1.5 * 2^-150 is three quarters of it and
    // rounds up. The stored -1 in 1024 unsigned bits is 2^1024 - 1, which rounds beyond the
    // largest finite double to infinity.
    std::vector<Row> const rows = {
        {"uint64 max to double is 2^64", uint64Max, DataType::doubleT(), std::ldexp(1.0, 64)},
        {"2^53 + 1 ties to 2^53", DataValue::ofInteger((1LL << 53) + 1), DataType::doubleT(),
         std::ldexp(1.0, 53)},
        {"2^53 + 3 ties to 2^53 + 4", DataValue::ofInteger((1LL << 53) + 3), DataType::doubleT(),
         std::ldexp(1.0, 53) + 4},
        {"2^24 + 1 ties to 2^24 in single", DataValue::ofInteger((1 << 24) + 1),
         DataType::singleT(), std::ldexp(1.0, 24)},
        {"2^24 + 3 ties up in single", DataValue::ofInteger((1 << 24) + 3), DataType::singleT(),
         std::ldexp(1.0, 24) + 4},
        {"1e300 overflows single", DataValue(1e300), DataType::singleT(), kInf},
        {"2^1024 - 1 rounds up past double",
         FXP::fromStoredInteger(DataType::intT(false, 1024), -1), DataType::doubleT(), kInf},
        {"-37/16 is exact", DataValue::fromStored(DataType::fixptT(true, 16, -4), -37),
         DataType::doubleT(), -2.3125},
        {"smallest subnormal single", DataValue(std::ldexp(1.0, -149)), DataType::singleT(),
         std::ldexp(1.0, -149)},
        {"half of it ties to zero", DataValue(std::ldexp(1.0, -150)), DataType::singleT(), 0.0},
        {"above half rounds up", DataValue(std::ldexp(1.5, -150)), DataType::singleT(),
         std::ldexp(1.0, -149)},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        DataValue converted = row.from.convert(row.to, kWrapToZero);
        EXPECT_EQ(converted.type(), row.to);
        EXPECT_EQ(converted.toDouble(), row.expected);
        // The mode governs fixed-point targets only. Saturation must not turn an infinite result
        // into the largest finite number, and the opposite mode must give the same answer.
        EXPECT_EQ(row.from.convert(row.to, kSatNearest).toDouble(), row.expected);
    }
    EXPECT_EQ(uint64Max.toDouble(), std::ldexp(1.0, 64));
}

TEST(DataValue, WideBoundsCompareExactly) {
    DataValue const twoTo63(std::ldexp(1.0, 63));
    DataValue const twoTo64(std::ldexp(1.0, 64));
    DataValue const int64Max = int64.maxValue();
    DataValue const uint64Max = uint64.maxValue();
    // In doubles both sides of these are 2^63 or 2^64.
    EXPECT_TRUE(twoTo63 > int64Max);
    // The named comparisons must agree with the operators, so the same pair is tried through both.
    EXPECT_TRUE(int64Max.isLessThan(twoTo63));
    EXPECT_FALSE(int64Max == twoTo63);
    EXPECT_TRUE(uint64Max.isLessThan(twoTo64));
    EXPECT_TRUE(twoTo64.isGreaterThan(uint64Max));
    // -2^63 is a power of two and therefore exact in both types, so here equality is right.
    EXPECT_TRUE(int64.minValue() == DataValue(-std::ldexp(1.0, 63)));
    EXPECT_TRUE(uint64Max > int64Max);
    EXPECT_TRUE(DataType::intT(true, 128).minValue() < int64.minValue());
    // The value 2^256 - 1 lies strictly between two neighbouring doubles, 2^256 - 2^203 and 2^256.
    // Rounding it to a double before comparing would make the first check below fail.
    DataValue const uint256Max = DataType::intT(false, 256).maxValue();
    EXPECT_TRUE(uint256Max < DataValue(std::ldexp(1.0, 256)));
    EXPECT_TRUE(uint256Max > DataValue(std::nextafter(std::ldexp(1.0, 256), 0.0)));
    // The same real value in different scalings is equal.
    EXPECT_TRUE(DataValue::fromStored(quarters8, 10) == DataValue(2.5));
    // Stored 3 plus the bias 10 is 13, so the comparison has to use real values and not stored
    // integers.
    DataType const plusTen = DataType::scaledT(false, 8, 1.0, 0, 10.0);
    EXPECT_TRUE(DataValue::fromStored(plusTen, 3) == DataValue::ofInteger(13));
    EXPECT_TRUE(DataValue::ofBool(true) == DataValue::ofUnsigned(1));
    // Infinities order beyond the fixed-point limits, even those of a 256-bit type.
    EXPECT_TRUE(DataValue(-kInf) < int64.minValue());
    EXPECT_TRUE(DataValue(kInf) > uint256Max);
}

TEST(DataValue, NaNIsUnorderedAndSignsIgnoreIt) {
    DataValue const nan(kNaN);
    // Comparing an object with itself must still give false, so a shortcut on identity or on equal
    // bits would be wrong.
    EXPECT_FALSE(nan == nan);
    EXPECT_FALSE(nan.isLessThan(DataValue(1.0)));
    EXPECT_FALSE(nan.isGreaterThan(DataValue(1.0)));
    EXPECT_EQ(nan <=> DataValue(0.0), std::partial_ordering::unordered);
    // For NaN the three sign queries are all false, so code that finds a value neither negative
    // nor zero may not conclude that it is positive.
    EXPECT_FALSE(nan.isNegative());
    EXPECT_FALSE(nan.isLargeThanZero());
    EXPECT_FALSE(nan.isZero());
    EXPECT_TRUE(DataValue(-0.0) == DataValue(0.0));
    // Negative zero has its sign bit set but is not below zero, so the answer comes from a
    // comparison and not from the bit.
    EXPECT_FALSE(DataValue(-0.0).isNegative());
    EXPECT_TRUE(DataValue(-0.0).isZero());
    // The sign is the real value's, not the stored integer's.
    DataValue const minusFive = DataValue::fromStored(DataType::scaledT(false, 8, 1.0, 0, -5.0), 0);
    // The stored integer is 0, but with the bias the real value is 0 - 5 = -5.
    EXPECT_TRUE(minusFive.isNegative());
    EXPECT_FALSE(minusFive.isLargeThanZero());
    // Stored -1 and 255 share the bits 0xFF in eight bits; the signedness of the type decides
    // which of them is negative.
    EXPECT_TRUE(DataValue::fromStored(int8, -1).isNegative());
    EXPECT_TRUE(DataValue::fromStored(uint8, 255).isLargeThanZero());
}

TEST(DataValue, FitsInWhenTheTypeHoldsTheValueExactly) {
    struct Row {
        char const* name;
        DataValue value;
        DataType type;
        bool fits;
    };
    // A value fits if some stored integer gives it with no rounding and no overflow. 2.5 is 5
    // halves and fits, while 32 is 128 quarters, one above the int8 maximum. 9 under a bias of 10
    // would need the stored integer -1, which an unsigned type lacks. The uint64 maximum needs 64
    // significant bits where a double has 53, yet 2^64 needs just one. NaN and infinity fit
    // floating types only.
    std::vector<Row> const rows = {
        {"2^63 in uint64", DataValue(std::ldexp(1.0, 63)), uint64, true},
        {"2^63 in int64", DataValue(std::ldexp(1.0, 63)), int64, false},
        {"-2^63 in int64", DataValue(-std::ldexp(1.0, 63)), int64, true},
        {"-1 in int8", DataValue::ofInteger(-1), int8, true},
        {"-1 in uint8", DataValue::ofInteger(-1), uint8, false},
        {"2.5 in halves", DataValue(2.5), DataType::fixptT(true, 8, -1), true},
        {"2.5 in int8", DataValue(2.5), int8, false},
        {"32 in quarters8", DataValue(32.0), quarters8, false},
        {"uint64 max in double", uint64.maxValue(), DataType::doubleT(), false},
        {"2^64 in double", DataValue(std::ldexp(1.0, 64)), DataType::doubleT(), true},
        {"0.1 in single", DataValue(0.1), DataType::singleT(), false},
        {"0.5 in single", DataValue(0.5), DataType::singleT(), true},
        {"1e300 in single", DataValue(1e300), DataType::singleT(), false},
        {"1 in boolean", DataValue::ofInteger(1), DataType::boolT(), true},
        {"2 in boolean", DataValue::ofInteger(2), DataType::boolT(), false},
        {"13 above a bias of 10", DataValue(13.0), DataType::scaledT(false, 8, 1.0, 0, 10.0), true},
        {"9 below a bias of 10", DataValue(9.0), DataType::scaledT(false, 8, 1.0, 0, 10.0), false},
        {"NaN in double", DataValue(kNaN), DataType::doubleT(), true},
        {"NaN in int32", DataValue(kNaN), DataType::intT(true, 32), false},
        {"inf in single", DataValue(kInf), DataType::singleT(), true},
        {"inf in int32", DataValue(kInf), DataType::intT(true, 32), false},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.value.fitsIn(row.type), row.fits);
    }
}

TEST(DataValue, CompactFormIsTwosComplementLeastSignificantByteFirst) {
    struct Row {
        char const* name;
        DataValue value;
        // The length of this list is also the byte count requested from toCompact.
        std::vector<unsigned> bytes;
    };
    // The requested count need not match the word length. A longer one is filled with the sign for
    // signed types and with zeros for unsigned ones; a shorter one keeps the low bytes, as for
    // int32 -2 in two. Scaling plays no part in the bytes: -1.5 in sixteenths is the stored
    // integer -24, or 0xFFE8 in 16 bits, written low byte first.
    std::vector<Row> const rows = {
        {"int8 -1 sign-extended", DataValue::fromStored(int8, -1), {0xFF, 0xFF, 0xFF, 0xFF}},
        {"int16 0x1234", DataValue::fromStored(DataType::intT(true, 16), 0x1234), {0x34, 0x12}},
        {"int32 -2 cut to two bytes",
         DataValue::fromStored(DataType::intT(true, 32), -2),
         {0xFE, 0xFF}},
        {"uint8 200 zero-extended", DataValue::fromStored(uint8, 200), {0xC8, 0x00}},
        {"-1.5 in sixteenths is -24",
         DataValue(-1.5).convert(DataType::fixptT(true, 16, -4), kWrapToZero),
         {0xE8, 0xFF}},
        {"uint128 2^64 + 1",
         FXP::fromStoredInteger(DataType::intT(false, 128), pow2(64) + 1),
         {0x01, 0, 0, 0, 0, 0, 0, 0, 0x01}},
        {"int64 min", int64.minValue(), {0, 0, 0, 0, 0, 0, 0, 0x80}},
        {"true", DataValue::ofBool(true), {0x01, 0x00}},
        {"double 1.0", DataValue(1.0), {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {"single -2.0", DataValue::ofSingle(-2.0f), {0, 0, 0, 0xC0}},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        // One extra byte, preset to 0xAA, stands behind the requested count to reveal an overrun.
        std::vector<unsigned char> bytes(row.bytes.size() + 1, 0xAA);
        row.value.toCompact(bytes.data(), row.bytes.size());
        // The end is moved back by one to leave the guard byte out of the comparison.
        EXPECT_EQ(std::vector<unsigned>(bytes.begin(), bytes.end() - 1), row.bytes);
        EXPECT_EQ(bytes.back(), 0xAA) << "wrote past the count";
    }
    // Cutting is for stored integers only. Half of a double's eight bytes would be no number at
    // all, so a count of 4 asserts.
    unsigned char four[4];
    EXPECT_THROW(DataValue(1.0).toCompact(four, 4), foundation::AssertionFailure);
}

TEST(DataValue, TextIsExactDecimalForFixedPointAndShortestForFloating) {
    struct Row {
        DataValue value;
        char const* text;
    };
    // Fixed-point text is the exact real value without trailing zeros: 3 * 0.5 + 0.25 prints as
    // 1.75, and 5 * 2^3 as 40 with no exponent. Floating text is the shortest that reads back in
    // its own precision, so the single 0.1 prints as 0.1 and not as the longer digits it would
    // have once widened to double.
    std::vector<Row> const rows = {
        {DataValue::fromStored(int8, -3), "-3"},
        {DataValue::fromStored(DataType::fixptT(false, 8, -1), 5), "2.5"},
        {DataValue::fromStored(DataType::fixptT(true, 8, -4), 1), "0.0625"},
        {DataValue::fromStored(quarters8, -1), "-0.25"},
        {DataValue::fromStored(DataType::fixptT(false, 4, 3), 5), "40"},
        {DataValue::fromStored(DataType::scaledT(false, 8, 1.0, -1, 0.25), 3), "1.75"},
        {DataValue::fromStored(DataType::intT(true, 16), 0), "0"},
        {DataValue::ofBool(true), "1"},
        {DataValue(0.1), "0.1"},
        {DataValue(-2.5), "-2.5"},
        {DataValue(1e300), "1e+300"},
        {DataValue::ofSingle(0.1f), "0.1"},
        {DataValue(kInf), "inf"},
        {DataValue(-kInf), "-inf"},
        {DataValue(kNaN), "nan"},
    };
    for (Row const& row : rows) EXPECT_EQ(row.value.toString(), row.text);
}

// The return value counts the characters of the whole text without the terminator, whatever the
// buffer holds, so a caller can detect a cut by comparing it with the buffer size.
TEST(DataValue, BufferTextIsCutAndAnswersTheWholeLength) {
    char buffer[128];
    EXPECT_EQ(DataValue(-3.25).toString(buffer, sizeof buffer, false), 5);
    EXPECT_STREQ(buffer, "-3.25");
    // Four bytes hold three characters and the terminator. The result stays 5, and 5 >= 4 tells
    // the caller that text was lost.
    EXPECT_EQ(DataValue(-3.25).toString(buffer, 4, false), 5);
    EXPECT_STREQ(buffer, "-3.");
    // The double nearest to 0.1 is 3602879701896397 / 2^55.
    std::string const exact = "0.1000000000000000055511151231257827021181583404541015625";
    // The last argument asks for the exact decimal expansion instead of the shortest text. A
    // fraction over 2^55 with an odd numerator has 55 decimals, so with the leading "0." the
    // length is 57.
    EXPECT_EQ(DataValue(0.1).toString(buffer, sizeof buffer, true), static_cast<int>(exact.size()));
    EXPECT_EQ(std::string(buffer), exact);
    // Infinity has no decimal expansion and prints the same with the exact form requested.
    EXPECT_EQ(DataValue(kInf).toString(buffer, sizeof buffer, true), 3);
    EXPECT_STREQ(buffer, "inf");
}

TEST(DataValue, CopiesAreIndependent) {
    DataValue original = DataValue::fromStored(int8, 5);
    DataValue copy = original;
    // If the copy shared its storage with the original, this assignment would change the copy's
    // text to -7 too.
    original = DataValue::fromStored(int8, -7);
    EXPECT_EQ(copy.toString(), "5");
    EXPECT_EQ(original.toString(), "-7");
}

} // namespace
