#include "fixpt/FxpRules.hpp"

#include "fixpt/DataType.hpp"
#include "fixpt/StoredInteger.hpp"
#include "foundation/Assert.hpp"

#include <cmath>
#include <cstdint>

namespace {

using FXP::StoredInteger;

/// round(aMantissa * 2^aShift), ties away from zero.
StoredInteger roundedScaled(std::int64_t aMantissa, std::int64_t aShift) {
    StoredInteger magnitude = aMantissa < 0 ? -StoredInteger(aMantissa) : StoredInteger(aMantissa);
    if (aShift >= 0) {
        magnitude <<= static_cast<unsigned>(aShift);
    } else {
        auto dropped = static_cast<unsigned>(-aShift);
        bool roundsUp = boost::multiprecision::bit_test(magnitude, dropped - 1);
        magnitude >>= dropped;
        if (roundsUp) ++magnitude;
    }
    return aMantissa < 0 ? StoredInteger(-magnitude) : magnitude;
}

} // namespace

int fxpBestPrecisionExponent(double aValue, bool aIsSigned, int aWordLength) {
    CG_ASSERT(aWordLength >= 1 && aWordLength <= FXP::DataType::kMaxWordLength);
    if (aValue == 0.0 || !std::isfinite(aValue)) return 0;
    bool holdable = aIsSigned ? (aValue < 0.0 || aWordLength > 1) : aValue > 0.0;
    if (!holdable) {
        aValue = std::fabs(aValue);
        aIsSigned = false;
    }
    FXP::DataType type = FXP::DataType::intT(aIsSigned, aWordLength);
    StoredInteger least = FXP::minStoredInteger(type);
    StoredInteger greatest = FXP::maxStoredInteger(type);

    int binaryExponent = 0;
    double fraction = std::frexp(aValue, &binaryExponent);
    auto mantissa = static_cast<std::int64_t>(std::ldexp(fraction, 53));
    int valueExponent = binaryExponent - 53;

    // |aValue| < 2^(candidate + magnitude bits), so the candidate holds it before rounding. One
    // finer may still hold a negative value (the range reaches one further below zero), and
    // rounding up may push it one coarser.
    int candidate = binaryExponent - (aWordLength - (aIsSigned ? 1 : 0));
    for (int exponent = candidate - 1; exponent <= candidate; ++exponent) {
        StoredInteger stored =
            roundedScaled(mantissa, static_cast<std::int64_t>(valueExponent) - exponent);
        if (stored >= least && stored <= greatest) return exponent;
    }
    return candidate + 1;
}
