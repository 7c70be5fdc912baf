/*
 * Checks the rules that choose a result type for fixed-point arithmetic: the finest exponent for a
 * constant, and the sign, width and scaling that an operator gives its result. Widths and signs
 * follow C's integer promotions on a described target hardware, while exponents, slope factors and
 * biases follow the algebra of the real values. The operator tests send a one-character rule
 * through a dispatcher that calls the matching function, then compare the properties as text. The
 * last test ties these property records to the core data type.
 */
#include "fixpt/FxpRules.hpp"

#include "fixpt/DataType.hpp"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

TEST(FxpBestPrecisionExponent, IsTheFinestExponentThatHoldsTheRoundedValue) {
    struct Row {
        char const* name;
        double value;
        bool isSigned;
        int wordLength;
        int exponent;
    };
    double const inf = std::numeric_limits<double>::infinity();
    // The result is the smallest exponent e for which value / 2^e, once rounded, fits the word.
    // For 0.1 in uint8, 2^11 gives 204.8 and fits as 205, while 2^12 gives 409.6 and does not.
    // Rounding can cost a bit: 255.9 becomes 256 and needs exponent 1. In int8, -1 can use -128 at
    // exponent -7, but -1.5 would need -192 there and moves to -6. A negative value in an unsigned
    // word is measured by its magnitude, so -3 is treated as 3 * 2^6 = 192. Zero, infinities and
    // NaN give exponent 0.
    std::vector<Row> const rows = {
        {"zero", 0.0, true, 16, 0},
        {"+inf", inf, true, 16, 0},
        {"-inf", -inf, false, 8, 0},
        {"NaN", std::numeric_limits<double>::quiet_NaN(), true, 16, 0},
        {"1 as 2^14 in int16", 1.0, true, 16, -14},
        {"8 as 2^14 in int16", 8.0, true, 16, -11},
        {"-1 reaches the bottom of int8", -1.0, true, 8, -7},
        {"-1.5 does not", -1.5, true, 8, -6},
        {"255 fills uint8", 255.0, false, 8, 0},
        {"256 needs one more", 256.0, false, 8, 1},
        {"255.9 rounds up to 256", 255.9, false, 8, 1},
        {"0.1 as 204.8 in uint8", 0.1, false, 8, -11},
        {"-128.3 rounds to -128", -128.3, true, 8, 0},
        {"-3 in uint8 by its magnitude", -3.0, false, 8, -6},
        {"1 in a signed bit by its magnitude", 1.0, true, 1, 0},
        {"-1 in a signed bit", -1.0, true, 1, 0},
        {"2^200 in uint256", std::ldexp(1.0, 200), false, 256, -55},
        {"smallest subnormal in int16", std::ldexp(1.0, -1074), true, 16, -1088},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(fxpBestPrecisionExponent(row.value, row.isSigned, row.wordLength), row.exponent);
    }
}

// The exponent comes before the factor here, whereas DataType::scaledT takes the factor first;
// swapping them would still compile.
fxpDataTypeProp prop(bool aIsSigned, int aWordLength, int aExponent, double aFactor = 1.0,
                     double aBias = 0.0) {
    fxpDataTypeProp p;
    p.isSigned = aIsSigned ? 1 : 0;
    p.wordLength = aWordLength;
    p.fixedExponent = aExponent;
    p.slopeAdjustmentFactor = aFactor;
    p.bias = aBias;
    return p;
}

// Gives one line for a whole property record, so a failed comparison shows every part at once.
// std::to_string prints doubles with six decimals, so finer differences in factor or bias do not
// show.
std::string text(fxpDataTypeProp const& aProp) {
    return (aProp.isSigned != 0 ? "s" : "u") + std::to_string(aProp.wordLength) + " E" +
           std::to_string(aProp.fixedExponent) + " S" +
           std::to_string(aProp.slopeAdjustmentFactor) + " B" + std::to_string(aProp.bias);
}

// Only the int width varies, because that is what decides how far narrow operands are promoted.
fxpProdHardware hardwareWithInt(int aIntBits) {
    fxpProdHardware hardware;
    hardware.setProdHW(boost::make_shared<HWIntegerWordLengths>(8, 16, aIntBits, 32, 64));
    return hardware;
}

using BinaryRule =
    std::function<bool(fxpDataTypeProp const&, fxpDataTypeProp const&, fxpDataTypeProp&)>;

// The returned function holds its own copy of the hardware, so the caller may pass a temporary, as
// the table test does.
BinaryRule onHardware(fxpProdHardware const& aHardware, char aRule) {
    return [aHardware, aRule](fxpDataTypeProp const& aA, fxpDataTypeProp const& aB,
                              fxpDataTypeProp& aOut) {
        // The product and quotient rules take block properties instead of bare hardware, so the
        // hardware is wrapped here for them.
        fxpBlockProperties block;
        block.setProductionHardware(aHardware);
        switch (aRule) {
        case '+':
            return fxpDataTypeRuleAddSubQv(&aHardware, &aA, &aB, true, &aOut);
        case '-':
            return fxpDataTypeRuleAddSubQv(&aHardware, &aA, &aB, false, &aOut);
        case '*':
            return fxpDataTypeRuleMulQv(&block, &aA, &aB, &aOut);
        case '/':
            return fxpDataTypeRuleDivQv(&block, &aA, &aB, &aOut);
        case '&':
            return fxpDataTypeRuleBinaryBitOpQv(&aHardware, &aA, &aB, &aOut);
        case '?':
            return fxpDataTypeRuleLogCondQv(&aHardware, &aA, &aB, &aOut);
        case 'p':
            // This rule returns its result directly and has no way to refuse, hence the fixed
            // true.
            aOut = fxpBinaryPromotionRulesQv(&aHardware, &aA, &aB);
            return true;
        default:
            // A mistyped rule character ends up here and fails the caller's ASSERT_TRUE.
            return false;
        }
    };
}

TEST(FxpDataTypeRules, StoredIntegersFollowCAndScalingTheTextbook) {
    struct Row {
        char const* name;
        char rule;
        int intBits;
        fxpDataTypeProp left, right, result;
    };
    // Factors are kept in [1, 2) and the excess moves to the exponent: 1.5 * 1.5 = 2.25 is 1.125 *
    // 2, so the product's exponent is -4 + 2 + 1 = -1. Likewise 1.25 / 1.5 is below 1, so it is
    // doubled and the exponent drops to -1. The conditional is not bound to C's widths: at
    // exponent -4 the unsigned 16-bit operand with exponent -2 needs 18 bits, and a sign bit makes
    // 19.
    std::vector<Row> const rows = {
        {"int8 + int8 is int", '+', 32, prop(true, 8, 0), prop(true, 8, 0), prop(true, 32, 0)},
        {"on a 16-bit int", '+', 16, prop(true, 8, 0), prop(true, 8, 0), prop(true, 16, 0)},
        {"uint16 + uint16 is int", '+', 32, prop(false, 16, 0), prop(false, 16, 0),
         prop(true, 32, 0)},
        {"int32 - uint32 is uint32", '-', 32, prop(true, 32, 0), prop(false, 32, 0),
         prop(false, 32, 0)},
        {"int64 + uint32 is int64", '+', 32, prop(true, 64, 0), prop(false, 32, 0),
         prop(true, 64, 0)},
        {"uint64 & int64 is uint64", '&', 32, prop(false, 64, 0), prop(true, 64, 0),
         prop(false, 64, 0)},
        {"a sum keeps the finer exponent", '+', 32, prop(true, 16, -4), prop(false, 8, 2),
         prop(true, 32, -4)},
        {"and a common factor", '+', 32, prop(true, 16, -4, 1.5), prop(true, 16, -2, 1.5),
         prop(true, 32, -4, 1.5)},
        {"but not two different ones", '+', 32, prop(true, 16, -4, 1.5), prop(true, 16, -4, 1.25),
         prop(true, 32, -4)},
        {"biases add", '+', 32, prop(true, 16, -4, 1.0, 0.5), prop(true, 16, -4, 1.0, 0.25),
         prop(true, 32, -4, 1.0, 0.75)},
        {"and subtract", '-', 32, prop(true, 16, -4, 1.0, 0.5), prop(true, 16, -4, 1.0, 0.25),
         prop(true, 32, -4, 1.0, 0.25)},
        {"a product adds exponents", '*', 32, prop(true, 16, -4), prop(false, 32, -8),
         prop(false, 32, -12)},
        {"and multiplies factors into [1, 2)", '*', 32, prop(true, 16, -4, 1.5),
         prop(true, 16, 2, 1.5), prop(true, 32, -1, 1.125)},
        {"a quotient subtracts exponents", '/', 32, prop(true, 16, -4), prop(true, 8, -8),
         prop(true, 32, 4)},
        {"and divides factors into [1, 2)", '/', 32, prop(true, 16, 0, 1.25),
         prop(true, 16, 0, 1.5), prop(true, 32, -1, 2.5 / 1.5)},
        {"a bit operation keeps only a common bias", '&', 32, prop(true, 8, 1, 1.0, 2.0),
         prop(true, 8, 0, 1.0, 3.0), prop(true, 32, 0)},
        {"a conditional needs one bit more for a mixed sign", '?', 32, prop(true, 16, -4),
         prop(false, 16, -2), prop(true, 19, -4)},
        {"and holds both exactly", '?', 32, prop(false, 8, 0), prop(false, 12, -4),
         prop(false, 12, -4)},
        {"the binary promotion drops the bias", 'p', 32, prop(true, 8, -2, 1.0, 0.5),
         prop(true, 8, -3, 1.0, 0.5), prop(true, 32, -3)},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        fxpDataTypeProp out;
        ASSERT_TRUE(onHardware(hardwareWithInt(row.intBits), row.rule)(row.left, row.right, out));
        EXPECT_EQ(text(out), text(row.result));
        // The text shows just six decimals of the factor, too few for 2.5 / 1.5, so the factor is
        // compared again at double precision.
        EXPECT_DOUBLE_EQ(out.slopeAdjustmentFactor, row.result.slopeAdjustmentFactor);
    }
}

// A product of biased operands contains cross terms, each bias times the other operand, which no
// single slope and bias on the stored product can express. The rules therefore return false,
// whichever side has the bias and whatever its sign.
TEST(FxpDataTypeRules, ProductsAndQuotientsRefuseBiases) {
    fxpProdHardware const hardware = hardwareWithInt(32);
    fxpDataTypeProp out;
    for (char rule : {'*', '/'}) {
        SCOPED_TRACE(rule);
        EXPECT_FALSE(
            onHardware(hardware, rule)(prop(true, 16, 0, 1.0, 0.5), prop(true, 16, 0), out));
        EXPECT_FALSE(
            onHardware(hardware, rule)(prop(true, 16, 0), prop(true, 16, 0, 1.0, -1.0), out));
    }
}

TEST(FxpDataTypeRules, UnaryOperatorsPromoteTheOperandAndMinusNegatesTheBias) {
    fxpProdHardware const hardware = hardwareWithInt(32);
    fxpDataTypeProp out;
    // Eight unsigned bits fit in a 32-bit int, so the promoted type is signed. Exponent and factor
    // stay, and only the last argument, true for minus, flips the bias from 0.5 to -0.5.
    fxpDataTypeProp const biased = prop(false, 8, -2, 1.5, 0.5);
    ASSERT_TRUE(fxpDataTypeRuleUnaryOpQv(&hardware, &biased, &out, true));
    EXPECT_EQ(text(out), text(prop(true, 32, -2, 1.5, -0.5)));
    ASSERT_TRUE(fxpDataTypeRuleUnaryOpQv(&hardware, &biased, &out, false));
    EXPECT_EQ(text(out), text(prop(true, 32, -2, 1.5, 0.5)));
    // Negating an unsigned int stays unsigned, as in C.
    fxpDataTypeProp const uint32 = prop(false, 32, 0);
    ASSERT_TRUE(fxpDataTypeRuleUnaryOpQv(&hardware, &uint32, &out, true));
    EXPECT_EQ(text(out), text(uint32));
}

TEST(FxpDataTypeRules, HardwareWithoutWordLengthsHasA32BitInt) {
    // No setProdHW call is made here, so the word lengths must come from a default and not from a
    // null pointer.
    fxpProdHardware const unspecified;
    EXPECT_EQ(unspecified.wordLengths().intBits(), 32);
}

TEST(FxpDataTypeProp, ConvertsToTheCoresDataType) {
    // Both sides state factor 1.25 and exponent -3, but in opposite argument order.
    EXPECT_EQ(fxpDataTypeOf(prop(false, 12, -3, 1.25, -2.0)),
              FXP::DataType::scaledT(false, 12, 1.25, -3, -2.0));
    // With the default factor 1 and bias 0 the result must equal a plain binary-point type.
    EXPECT_EQ(fxpDataTypeOf(prop(true, 8, 2)), FXP::DataType::fixptT(true, 8, 2));
}

} // namespace
