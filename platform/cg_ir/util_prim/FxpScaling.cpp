/*
 * Converts real values to stored integers in two separate steps, scaling and then rounding with
 * saturation, staying in doubles throughout.
 */
#include "cg_ir/util_prim/FxpScaling.hpp"

#include <cmath>

namespace CG {

double cg_scale_double(double aValue, double aSlopeAdjustmentFactor, int aFixedExponent,
                       double aBias) {
    // With bias 1, slope 1 and exponent -2, the value 3 gives (3 - 1) * 4 = 8.
    return std::ldexp((aValue - aBias) / aSlopeAdjustmentFactor, -aFixedExponent);
}

double cg_round_and_sat_double(double aValue, int aWordLength, int aIsSigned) {
    if (std::isnan(aValue) || aWordLength < 1) return 0.0;
    // Beyond 2^1023 the bounds are infinite, which still saturates the infinities correctly.
    double least = aIsSigned != 0 ? -std::ldexp(1.0, aWordLength - 1) : 0.0;
    double greatest = aIsSigned != 0 ? std::ldexp(1.0, aWordLength - 1) - 1.0
                                     : std::ldexp(1.0, aWordLength) - 1.0;
    // Rounding precedes the range check: for signed 8 bits, 127.5 becomes 128 and then saturates
    // to 127.
    double rounded = std::round(aValue);
    if (rounded < least) return least;
    if (rounded > greatest) return greatest;
    // Turns a negative zero, as from -0.3, into plain zero.
    return rounded == 0.0 ? 0.0 : rounded;
}

} // namespace CG
