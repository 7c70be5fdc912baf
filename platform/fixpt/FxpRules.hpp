#pragma once
// Rules of the fixed-point core that choose types for values.

/// The smallest exponent (the finest precision) at which a type of that signedness and word
/// length holds aValue, rounded to nearest, within its range. 0 for zero, infinities and NaN. A
/// value that no exponent can hold (a negative one for an unsigned type, a positive one for a
/// signed type of one bit) gets the exponent at which its magnitude fills the whole word.
int fxpBestPrecisionExponent(double aValue, bool aIsSigned, int aWordLength);
