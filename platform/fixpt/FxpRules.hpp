#pragma once
// Rules of the fixed-point core that choose types for values and for the results of operators.
//
// An operator's result type is decided for the stored integers and for the scaling apart. The
// stored integers follow C on the hardware's word lengths: each operand first undergoes the
// integer promotions (narrower than int: signed int), then both the usual arithmetic conversions
// (same signedness: the wider; else the unsigned one when it is at least as wide as the signed
// one; else the signed one). Standard integers, whose exponent is 0, therefore get exactly C's
// result types. The scaling is the textbook one:
//
// | rule            | stored integer      | exponent   | slope adj. factor  | bias               |
// |-----------------|---------------------|------------|--------------------|--------------------|
// | UnaryOp, minus  | operand promoted    | operand's  | operand's          | operand's, negated |
// | UnaryOp, other  | operand promoted    | operand's  | operand's          | operand's          |
// | AddSub          | usual conversions   | the finer  | common one, else 1 | sum or difference  |
// | BinaryBitOp     | usual conversions   | the finer  | common one, else 1 | common one, else 0 |
// | Mul             | usual conversions   | sum        | product, normal.   | refused unless 0   |
// | Div             | usual conversions   | difference | quotient, normal.  | refused unless 0   |
// | LogCond         | least holding both  | the finer  | common one, else 1 | common one, else 0 |
// | BinaryPromotion | usual conversions   | the finer  | common one, else 1 | 0                  |
//
// "Normal." keeps the factor in [1, 2), moving powers of two into the exponent. The rules
// answer false when they refuse the inputs; word lengths never exceed DataType::kMaxWordLength.

#include "fixpt/DataTypeProp.hpp"

/// The smallest exponent (the finest precision) at which a type of that signedness and word
/// length holds aValue, rounded to nearest, within its range. 0 for zero, infinities and NaN. A
/// value that no exponent can hold (a negative one for an unsigned type, a positive one for a
/// signed type of one bit) gets the exponent at which its magnitude fills the whole word.
int fxpBestPrecisionExponent(double aValue, bool aIsSigned, int aWordLength);
/// The same for the signedness and word length of the properties.
int fxpBestPrecisionExponent(double aValue, fxpDataTypeProp const* aProp);

/// Negation (aIsUnaryMinus), bitwise not and shifts.
bool fxpDataTypeRuleUnaryOpQv(fxpProdHardware const* aHardware, fxpDataTypeProp const* aIn,
                              fxpDataTypeProp* aOut, bool aIsUnaryMinus);
/// Bitwise and, or, exclusive or, and modulo.
bool fxpDataTypeRuleBinaryBitOpQv(fxpProdHardware const* aHardware, fxpDataTypeProp const* aLeft,
                                  fxpDataTypeProp const* aRight, fxpDataTypeProp* aOut);
/// The two branches of a conditional.
bool fxpDataTypeRuleLogCondQv(fxpProdHardware const* aHardware, fxpDataTypeProp const* aLeft,
                              fxpDataTypeProp const* aRight, fxpDataTypeProp* aOut);
bool fxpDataTypeRuleAddSubQv(fxpProdHardware const* aHardware, fxpDataTypeProp const* aLeft,
                             fxpDataTypeProp const* aRight, bool aIsAddition,
                             fxpDataTypeProp* aOut);
bool fxpDataTypeRuleMulQv(fxpBlockProperties* aBlock, fxpDataTypeProp const* aLeft,
                          fxpDataTypeProp const* aRight, fxpDataTypeProp* aOut);
bool fxpDataTypeRuleDivQv(fxpBlockProperties* aBlock, fxpDataTypeProp const* aLeft,
                          fxpDataTypeProp const* aRight, fxpDataTypeProp* aOut);
/// The type both operands are brought to before a binary operation.
fxpDataTypeProp fxpBinaryPromotionRulesQv(fxpProdHardware const* aHardware,
                                          fxpDataTypeProp const* aLeft,
                                          fxpDataTypeProp const* aRight);
