/*
 * Derives the result type of fixed-point operations from the types of their operands, and picks
 * the binary exponent that stores a given number most precisely in a given word. Apart from the
 * conditional rule, which computes its own width, the operator rules take signedness and word
 * length from C's integer conversions for the target hardware, then combine exponent, slope factor
 * and bias separately. A rule reports success by its return value; only the product and quotient
 * rules can refuse, and they do so before touching the output.
 */
#include "fixpt/FxpRules.hpp"

#include "fixpt/DataType.hpp"
#include "fixpt/StoredInteger.hpp"
#include "foundation/Assert.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace {

using FXP::StoredInteger;

/// round(aMantissa * 2^aShift), ties away from zero.
StoredInteger roundedScaled(std::int64_t aMantissa, std::int64_t aShift) {
    // Widening before the negation keeps the most negative int64 representable. Working on the
    // magnitude makes both signs round alike.
    StoredInteger magnitude = aMantissa < 0 ? -StoredInteger(aMantissa) : StoredInteger(aMantissa);
    if (aShift >= 0) {
        magnitude <<= static_cast<unsigned>(aShift);
    } else {
        auto dropped = static_cast<unsigned>(-aShift);
        // The highest dropped bit is worth one half, so it alone decides: 11 * 2^-2 = 2.75 becomes
        // 3, and -5 * 2^-1 = -2.5 becomes -3.
        bool roundsUp = boost::multiprecision::bit_test(magnitude, dropped - 1);
        magnitude >>= dropped;
        if (roundsUp) ++magnitude;
    }
    return aMantissa < 0 ? StoredInteger(-magnitude) : magnitude;
}

} // namespace

// Finds the smallest exponent at which aValue, rounded to a stored integer, still lies in the
// word's range. Zero, infinities and NaN have no such exponent and answer 0.
int fxpBestPrecisionExponent(double aValue, bool aIsSigned, int aWordLength) {
    CG_ASSERT(aWordLength >= 1 && aWordLength <= FXP::DataType::kMaxWordLength);
    if (aValue == 0.0 || !std::isfinite(aValue)) return 0;
    bool holdable = aIsSigned ? (aValue < 0.0 || aWordLength > 1) : aValue > 0.0;
    // A negative number in an unsigned word, or a positive one in a single signed bit, has no
    // usable exponent. The search then runs for the magnitude in an unsigned word of the same
    // length, so -5 unsigned gets the exponent of 5.
    if (!holdable) {
        aValue = std::fabs(aValue);
        aIsSigned = false;
    }
    FXP::DataType type = FXP::DataType::intT(aIsSigned, aWordLength);
    StoredInteger least = FXP::minStoredInteger(type);
    StoredInteger greatest = FXP::maxStoredInteger(type);

    int binaryExponent = 0;
    double fraction = std::frexp(aValue, &binaryExponent);
    // The 53-bit scaling is exact, so the trial values below are rounded once, from the true
    // number.
    auto mantissa = static_cast<std::int64_t>(std::ldexp(fraction, 53));
    int valueExponent = binaryExponent - 53;

    // |aValue| < 2^(candidate + magnitude bits), so the candidate holds it before rounding. One
    // finer may still hold a negative value (the range reaches one further below zero), and
    // rounding up may push it one coarser.
    int candidate = binaryExponent - (aWordLength - (aIsSigned ? 1 : 0));
    // The finer exponent is tried first and the first fit wins. In a signed 8-bit word, 3 has
    // candidate -5: at -6 it would need 192, at -5 it needs 96. For -4 the candidate is -4, but -5
    // already works with -128.
    for (int exponent = candidate - 1; exponent <= candidate; ++exponent) {
        StoredInteger stored =
            roundedScaled(mantissa, static_cast<std::int64_t>(valueExponent) - exponent);
        if (stored >= least && stored <= greatest) return exponent;
    }
    // Reached when rounding up overflows the word: 0.999 in 8 unsigned bits rounds to 256 at
    // exponent -8, so -7 is returned, where it is stored as 128.
    return candidate + 1;
}

int fxpBestPrecisionExponent(double aValue, fxpDataTypeProp const* aProp) {
    CG_ASSERT(aProp != nullptr);
    return fxpBestPrecisionExponent(aValue, aProp->isSigned != 0, aProp->wordLength);
}

namespace {

/// Signedness and word length of a stored integer.
struct StoredShape {
    bool isSigned;
    int wordLength;
};

StoredShape shapeOf(fxpDataTypeProp const& aProp) {
    return {aProp.isSigned != 0, aProp.wordLength};
}

/// C's integer promotions: anything narrower than int becomes int.
StoredShape promoted(fxpProdHardware const& aHardware, StoredShape aShape) {
    int intBits = aHardware.wordLengths().intBits();
    // The sign changes too: an unsigned 8-bit operand becomes a signed int. Operands as wide as
    // int or wider keep both their width and their signedness.
    if (aShape.wordLength < intBits) return {true, intBits};
    return aShape;
}

/// C's usual arithmetic conversions, promotions included.
StoredShape usualConversions(fxpProdHardware const& aHardware, fxpDataTypeProp const& aLeft,
                             fxpDataTypeProp const& aRight) {
    StoredShape left = promoted(aHardware, shapeOf(aLeft));
    StoredShape right = promoted(aHardware, shapeOf(aRight));
    if (left.isSigned == right.isSigned)
        return {left.isSigned, std::max(left.wordLength, right.wordLength)};
    StoredShape const& unsignedOne = left.isSigned ? right : left;
    StoredShape const& signedOne = left.isSigned ? left : right;
    // On equal widths the unsigned operand wins, while a strictly wider signed one keeps the sign.
    // With 32-bit int, unsigned 32 with signed 32 gives unsigned 32, but with signed 64 it gives
    // signed 64.
    return unsignedOne.wordLength >= signedOne.wordLength ? unsignedOne : signedOne;
}

// Exponents are combined in 64 bits and brought back to int here, so extreme inputs end at the
// limits of int and do not overflow.
int clampedExponent(std::int64_t aExponent) {
    return static_cast<int>(std::clamp<std::int64_t>(aExponent, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

/// Keeps the factor in [1, 2), moving powers of two into the exponent.
void normalizeFactor(double& aFactor, std::int64_t& aExponent) {
    // A product or quotient of factors can overflow, underflow to 0 or become NaN; such a factor
    // is replaced by 1 and the exponent stays as it was.
    if (!std::isfinite(aFactor) || aFactor <= 0.0) {
        aFactor = 1.0;
        return;
    }
    int shift = 0;
    double fraction =
        std::frexp(aFactor, &shift); // aFactor = fraction * 2^shift, fraction in [0.5, 1)
    // `frexp` returns a fraction in [0.5, 1), so doubling it and taking one off the shift reaches
    // [1, 2): 3 is 0.75 * 2^2 and becomes 1.5 with the exponent raised by 1.
    aFactor = fraction * 2.0;
    aExponent += shift - 1;
}

void setStored(fxpDataTypeProp& aOut, StoredShape aShape) {
    aOut.isSigned = aShape.isSigned ? 1 : 0;
    // Keeps the result a constructible type whatever width comes in.
    aOut.wordLength = std::clamp(aShape.wordLength, 1, FXP::DataType::kMaxWordLength);
}

/// The scaling of a sum: the finer exponent, the common factor or else 1.
void setAlignedScaling(fxpDataTypeProp& aOut, fxpDataTypeProp const& aLeft,
                       fxpDataTypeProp const& aRight) {
    aOut.fixedExponent = std::min(aLeft.fixedExponent, aRight.fixedExponent);
    // The factors are compared exactly, so even a tiny difference selects 1.
    aOut.slopeAdjustmentFactor = aLeft.slopeAdjustmentFactor == aRight.slopeAdjustmentFactor
                                     ? aLeft.slopeAdjustmentFactor
                                     : 1.0;
}

double commonBias(fxpDataTypeProp const& aLeft, fxpDataTypeProp const& aRight) {
    // A bias survives only when both sides share it, since one type cannot carry two.
    return aLeft.bias == aRight.bias ? aLeft.bias : 0.0;
}

} // namespace

bool fxpDataTypeRuleUnaryOpQv(fxpProdHardware const* aHardware, fxpDataTypeProp const* aIn,
                              fxpDataTypeProp* aOut, bool aIsUnaryMinus) {
    CG_ASSERT(aHardware != nullptr && aIn != nullptr && aOut != nullptr);
    setStored(*aOut, promoted(*aHardware, shapeOf(*aIn)));
    aOut->fixedExponent = aIn->fixedExponent;
    aOut->slopeAdjustmentFactor = aIn->slopeAdjustmentFactor;
    // Negating stored * slope + bias negates the bias as well. The zero test keeps a bias of 0
    // from turning into minus zero.
    aOut->bias = aIsUnaryMinus && aIn->bias != 0.0 ? -aIn->bias : aIn->bias;
    return true;
}

bool fxpDataTypeRuleBinaryBitOpQv(fxpProdHardware const* aHardware, fxpDataTypeProp const* aLeft,
                                  fxpDataTypeProp const* aRight, fxpDataTypeProp* aOut) {
    CG_ASSERT(aHardware != nullptr && aLeft != nullptr && aRight != nullptr && aOut != nullptr);
    setStored(*aOut, usualConversions(*aHardware, *aLeft, *aRight));
    setAlignedScaling(*aOut, *aLeft, *aRight);
    aOut->bias = commonBias(*aLeft, *aRight);
    return true;
}

bool fxpDataTypeRuleLogCondQv(fxpProdHardware const* aHardware, fxpDataTypeProp const* aLeft,
                              fxpDataTypeProp const* aRight, fxpDataTypeProp* aOut) {
    CG_ASSERT(aHardware != nullptr && aLeft != nullptr && aRight != nullptr && aOut != nullptr);
    // The output exponent is written before the operand ranges are read below, so aOut must not be
    // the same object as either operand.
    setAlignedScaling(*aOut, *aLeft, *aRight);
    bool isSigned = aLeft->isSigned != 0 || aRight->isSigned != 0;
    // Each branch's magnitude lies below 2^(exponent + word length - sign bit); the result must
    // reach the larger of the two from the finer exponent, plus its own sign bit.
    auto rangeExponent = [](fxpDataTypeProp const& aProp) {
        // The sum is formed in 64 bits, so a large exponent plus the word length cannot overflow
        // int.
        return std::int64_t{aProp.fixedExponent} + aProp.wordLength - (aProp.isSigned != 0 ? 1 : 0);
    };
    std::int64_t range = std::max(rangeExponent(*aLeft), rangeExponent(*aRight));
    // No promotion to int takes place here. Signed 16 bits at exponent -8 reaches 2^7 and unsigned
    // 8 bits at exponent 0 reaches 2^8, so the result at exponent -8 needs 8 + 8 + 1 = 17 signed
    // bits.
    std::int64_t wordLength = range - aOut->fixedExponent + (isSigned ? 1 : 0);
    // The clamp must happen in 64 bits before the cast, as the width can be very large when the
    // exponents lie far apart.
    setStored(*aOut, {isSigned, static_cast<int>(std::clamp<std::int64_t>(
                                    wordLength, 1, FXP::DataType::kMaxWordLength))});
    aOut->bias = commonBias(*aLeft, *aRight);
    return true;
}

bool fxpDataTypeRuleAddSubQv(fxpProdHardware const* aHardware, fxpDataTypeProp const* aLeft,
                             fxpDataTypeProp const* aRight, bool aIsAddition,
                             fxpDataTypeProp* aOut) {
    CG_ASSERT(aHardware != nullptr && aLeft != nullptr && aRight != nullptr && aOut != nullptr);
    setStored(*aOut, usualConversions(*aHardware, *aLeft, *aRight));
    setAlignedScaling(*aOut, *aLeft, *aRight);
    // Biases add or subtract along with the values, so unlike in the bitwise rule they need not
    // agree.
    double bias = aIsAddition ? aLeft->bias + aRight->bias : aLeft->bias - aRight->bias;
    // A sum that overflows to infinity falls back to 0, and minus zero becomes plain 0.
    aOut->bias = std::isfinite(bias) && bias != 0.0 ? bias : 0.0;
    return true;
}

namespace {

/// Product and quotient: stored integers by the usual conversions, scaling combined by aCombine.
template <class Combine>
bool multiplicativeRule(fxpBlockProperties* aBlock, fxpDataTypeProp const* aLeft,
                        fxpDataTypeProp const* aRight, fxpDataTypeProp* aOut, Combine aCombine) {
    CG_ASSERT(aBlock != nullptr && aLeft != nullptr && aRight != nullptr && aOut != nullptr);
    // Multiplying out two biased values leaves terms that depend on each operand alone, which a
    // single slope and bias cannot describe. Returning here leaves aOut unchanged.
    if (aLeft->bias != 0.0 || aRight->bias != 0.0) return false;
    setStored(*aOut, usualConversions(aBlock->getProductionHardware(), *aLeft, *aRight));
    auto [factor, exponent] = aCombine(*aLeft, *aRight);
    // The combined factor may leave [1, 2): factors 1.5 and 1.5 with exponents -3 and -4 multiply
    // to 2.25 and -7, which becomes 1.125 and -6.
    normalizeFactor(factor, exponent);
    aOut->fixedExponent = clampedExponent(exponent);
    aOut->slopeAdjustmentFactor = factor;
    aOut->bias = 0.0;
    return true;
}

} // namespace

bool fxpDataTypeRuleMulQv(fxpBlockProperties* aBlock, fxpDataTypeProp const* aLeft,
                          fxpDataTypeProp const* aRight, fxpDataTypeProp* aOut) {
    return multiplicativeRule(
        aBlock, aLeft, aRight, aOut, [](fxpDataTypeProp const& aA, fxpDataTypeProp const& aB) {
            // Slopes multiply, so the factors multiply and the exponents add; the first exponent
            // is widened so that the addition is done in 64 bits.
            return std::pair{aA.slopeAdjustmentFactor * aB.slopeAdjustmentFactor,
                             std::int64_t{aA.fixedExponent} + aB.fixedExponent};
        });
}

bool fxpDataTypeRuleDivQv(fxpBlockProperties* aBlock, fxpDataTypeProp const* aLeft,
                          fxpDataTypeProp const* aRight, fxpDataTypeProp* aOut) {
    return multiplicativeRule(
        aBlock, aLeft, aRight, aOut, [](fxpDataTypeProp const& aA, fxpDataTypeProp const& aB) {
            // The factor can drop below 1, which normalization repairs: 1.0 / 1.5 is about 0.667
            // and becomes about 1.333 with the exponent lowered by 1.
            return std::pair{aA.slopeAdjustmentFactor / aB.slopeAdjustmentFactor,
                             std::int64_t{aA.fixedExponent} - aB.fixedExponent};
        });
}

fxpDataTypeProp fxpBinaryPromotionRulesQv(fxpProdHardware const* aHardware,
                                          fxpDataTypeProp const* aLeft,
                                          fxpDataTypeProp const* aRight) {
    CG_ASSERT(aHardware != nullptr && aLeft != nullptr && aRight != nullptr);
    fxpDataTypeProp result;
    setStored(result, usualConversions(*aHardware, *aLeft, *aRight));
    setAlignedScaling(result, *aLeft, *aRight);
    // The operand biases are ignored even when they are equal, unlike in the bitwise and
    // conditional rules.
    result.bias = 0.0;
    return result;
}
