#pragma once
// Stored integers of real-world values, in doubles.

namespace CG {

/// The unrounded stored integer of aValue in a type of that scaling: (value - bias) divided by
/// slopeAdjustmentFactor * 2^fixedExponent. Infinities and NaN stay what they are.
double cg_scale_double(double aValue, double aSlopeAdjustmentFactor, int aFixedExponent,
                       double aBias);
/// aValue rounded to the nearest integer, ties away from zero, and saturated to the stored
/// integers of that word length and signedness; NaN and word lengths below 1 give 0.
double cg_round_and_sat_double(double aValue, int aWordLength, int aIsSigned);

} // namespace CG
