/*
 * Computes the result types of fixed-point operators, with one rule class per operator on top of a
 * shared sequence. execute prepares the integer sizes, turns the input types into property
 * records, lets the derived applyRule fill in the result and builds a type from it, or answers the
 * error type when the rule refuses. Products and quotients with a context-sensitive constant run
 * two further rules inside applyRule: the first infers a type for the constant, the second
 * combines it with the other operand's type. The second needs the first one's count of stripped
 * zeros, so the first has to be executed before it.
 */
#include "type/FixptPromotionRules.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "cg_ir/util_prim/FxpScaling.hpp"
#include "coder/Services.hpp"
#include "fixpt/DataType.hpp"
#include "fixpt/FxpRules.hpp"
#include "foundation/Assert.hpp"
#include "foundation/BaseMsgID.hpp"
#include "helper/Utils.hpp"
#include "type/TypeTools.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>

namespace QV::xform {

namespace {

/// Magnitudes of the type's values lie below 2^rangeExponentOf.
std::int64_t rangeExponentOf(fxpDataTypeProp const& aProp) {
    // One bit of a signed type goes to the sign: 16 signed bits with exponent -8 give -8 + 16 - 1
    // = 7, a range of 128. Slope adjustment and bias are left out. The sum is taken in 64 bits so
    // that an extreme exponent cannot overflow it.
    return std::int64_t{aProp.fixedExponent} + aProp.wordLength - (aProp.isSigned != 0 ? 1 : 0);
}

int clampedExponent(std::int64_t aExponent) {
    // Exponent sums are worked out in 64 bits and stored as int. Saturating keeps an extreme sum
    // at the end of the int range, where a plain cast could change even its sign.
    return static_cast<int>(std::clamp<std::int64_t>(aExponent, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

/// Brings the factor into [1, 2), moving powers of two into the exponent. A factor that is not
/// finite and positive (a quotient by a zero constant) becomes 1, so that the result stays a type.
void normalizeSlopeAdjustmentFactor(double& aFactor, int& aExponent) {
    // Such a factor leaves the exponent as it is, and frexp below sees only finite, positive
    // values.
    if (!std::isfinite(aFactor) || aFactor <= 0.0) {
        aFactor = 1.0;
        return;
    }
    int shift = 0;
    // frexp gives a fraction in [0.5, 1), so doubling it costs one in the exponent, hence shift -
    // 1. A factor of 3 splits into 0.75 and 2^2, which becomes 1.5 with the exponent raised by 1.
    double fraction = std::frexp(aFactor, &shift);
    aFactor = fraction * 2.0;
    aExponent = clampedExponent(std::int64_t{aExponent} + shift - 1);
}

/// 2^aExponent times aValue, for exponents of any size.
double scaledByPowerOfTwo(double aValue, std::int64_t aExponent) {
    // ldexp takes an int exponent. At either end of the int range a finite, non-zero value has
    // already become infinite or zero, so clamping does not alter the result.
    return std::ldexp(aValue, clampedExponent(aExponent));
}

class FixedPointMultiplicationDoesNotSupportNonZeroBiases : public resource_core::BaseMsgID {
public:
    FixedPointMultiplicationDoesNotSupportNonZeroBiases()
        : BaseMsgID("Quorvel:TypeChecking", "FixedPointMultiplicationDoesNotSupportNonZeroBiases",
                    0) {}
};

class FixedPointDivisionDoesNotSupportNonZeroBiases : public resource_core::BaseMsgID {
public:
    FixedPointDivisionDoesNotSupportNonZeroBiases()
        : BaseMsgID("Quorvel:TypeChecking", "FixedPointDivisionDoesNotSupportNonZeroBiases", 0) {}
};

/// The operand to blame for a biased input of a product or quotient. With a constant operand
/// the only input is the other operand's type, so the other operand carries the bias.
CG::Expr* biasedOperand(CG::BinaryExpr* aExpr, CG::Expr* aConstant, bool aFirstInputIsBiased) {
    // Without an expression there is no operand to name, and the error is logged with a null node.
    if (aExpr == nullptr) return nullptr;
    if (aConstant != nullptr) return aConstant == aExpr->lhs() ? aExpr->rhs() : aExpr->lhs();
    // When both inputs are biased, the left operand is the one named.
    return aFirstInputIsBiased ? aExpr->lhs() : aExpr->rhs();
}

} // namespace

// The base.

PromotionRuleForFixpointOperation::PromotionRuleForFixpointOperation(CG::TypeFactory* aTypeFactory,
                                                                     ErrorManager* aErrorManager,
                                                                     CG::FixptType* aFirstInput,
                                                                     CG::FixptType* aSecondInput)
    : fTypeFactory(aTypeFactory), fFirstInput(aFirstInput), fSecondInput(aSecondInput),
      fErrorManager(aErrorManager) {}

PromotionRuleForFixpointOperation::~PromotionRuleForFixpointOperation() = default;

CG::Type* PromotionRuleForFixpointOperation::execute() {
    // The order of the steps matters: applyRule reads the hardware and both input records, and
    // converting the inputs overwrites whatever those records held. A refusing rule ends in the
    // error type, which the product and quotient rules recognize in a nested result by testing for
    // FixptType.
    setupFixpointProductionHardware();
    convertInputsToDataTypeProperties();
    fxpDataTypeProp result;
    if (!applyRule(result)) return fTypeFactory->errorType();
    return convertToFixpointType(result);
}

// Inputs can be set or replaced after construction, which the addition and minus rules rely on, as
// their constructors pass none. Returning the rule lets the calls be chained ahead of execute.
PromotionRuleForFixpointOperation&
PromotionRuleForFixpointOperation::withFirstInput(CG::FixptType* aType) {
    fFirstInput = aType;
    return *this;
}

PromotionRuleForFixpointOperation&
PromotionRuleForFixpointOperation::withSecondInput(CG::FixptType* aType) {
    fSecondInput = aType;
    return *this;
}

PromotionRuleForFixpointOperation&
PromotionRuleForFixpointOperation::withContextSensitiveConstantInput(CG::Expr* /*aExpr*/) {
    // Addition, minus, multiplication and division override this; the other operators have no way
    // to type such a constant.
    CG_FAIL("This function should not be called. You should override it in the derived class.");
}

PromotionRuleForFixpointOperation&
PromotionRuleForFixpointOperation::withOtherOperandInput(CG::FixptType* aType) {
    // The typed operand becomes the first input whichever side it stands on, because the rules for
    // constants read it from there. The quotient rule finds the side again by comparing the
    // constant with the operands of its expression.
    fFirstInput = aType;
    return *this;
}

boost::shared_ptr<HWIntegerWordLengths> const&
PromotionRuleForFixpointOperation::contextWordLengths() const {
    CG_ASSERT(fTypeFactory != nullptr);
    return fTypeFactory->ctx()->hwIntegerWordLengths();
}

void PromotionRuleForFixpointOperation::setupFixpointProductionHardware() {
    fProdHardware.setHWDeviceType(kProdHWUnspecifiedDevice);
    fProdHardware.setProdHW(contextWordLengths());
}

void PromotionRuleForFixpointOperation::convertInputsToDataTypeProperties() {
    // The first input has to be set by now. A missing second one becomes a default record, so
    // nothing of an earlier input stays behind; rules with a constant either overwrite that record
    // or do not use it.
    CG_ASSERT(fFirstInput != nullptr);
    fFirstInputProperties = *fFirstInput->fxpTypePtr();
    fSecondInputProperties =
        fSecondInput != nullptr ? *fSecondInput->fxpTypePtr() : fxpDataTypeProp();
}

CG::FixptType*
PromotionRuleForFixpointOperation::convertToFixpointType(fxpDataTypeProp const& aResult) {
    FXP::DataType type = fxpDataTypeOf(aResult);
    return fTypeFactory->fixptType(&type, nullptr);
}

void PromotionRuleForFixpointOperation::logError(resource_core::BaseMsgID const& aMessage,
                                                 CG::Node* aNode) {
    // The error manager matters only once a rule has something to report, so it is tested here and
    // not at construction.
    CG_ASSERT(fErrorManager != nullptr);
    fErrorManager->logError(aNode, aMessage);
}

// The operator rules.

PromotionRuleForFixpointUnaryMinusOperation::PromotionRuleForFixpointUnaryMinusOperation(
    CG::TypeFactory* aTypeFactory, ErrorManager* aErrorManager, CG::FixptType* aOperand)
    : PromotionRuleForFixpointOperation(aTypeFactory, aErrorManager, aOperand, nullptr) {}

bool PromotionRuleForFixpointUnaryMinusOperation::applyRule(fxpDataTypeProp& aResult) {
    // The closing true is all that separates this call from those of the bitwise and shift rules,
    // which pass false.
    return fxpDataTypeRuleUnaryOpQv(&fProdHardware, &fFirstInputProperties, &aResult, true);
}

PromotionRuleForFixpointUnaryBitwiseOperation::PromotionRuleForFixpointUnaryBitwiseOperation(
    CG::TypeFactory* aTypeFactory, ErrorManager* aErrorManager, CG::FixptType* aOperand)
    : PromotionRuleForFixpointOperation(aTypeFactory, aErrorManager, aOperand, nullptr) {}

bool PromotionRuleForFixpointUnaryBitwiseOperation::applyRule(fxpDataTypeProp& aResult) {
    return fxpDataTypeRuleUnaryOpQv(&fProdHardware, &fFirstInputProperties, &aResult, false);
}

PromotionRuleForFixpointUnaryShiftOperation::PromotionRuleForFixpointUnaryShiftOperation(
    CG::TypeFactory* aTypeFactory, ErrorManager* aErrorManager, CG::FixptType* aShiftedOperand)
    : PromotionRuleForFixpointOperation(aTypeFactory, aErrorManager, aShiftedOperand, nullptr) {}

bool PromotionRuleForFixpointUnaryShiftOperation::applyRule(fxpDataTypeProp& aResult) {
    // Only the shifted operand shapes the result; the shift amount is not an input of this rule.
    return fxpDataTypeRuleUnaryOpQv(&fProdHardware, &fFirstInputProperties, &aResult, false);
}

PromotionRuleForFixpointBinaryIntegerOperation::PromotionRuleForFixpointBinaryIntegerOperation(
    CG::TypeFactory* aTypeFactory, ErrorManager* aErrorManager, CG::FixptType* aLeft,
    CG::FixptType* aRight)
    : PromotionRuleForFixpointOperation(aTypeFactory, aErrorManager, aLeft, aRight) {}

bool PromotionRuleForFixpointBinaryIntegerOperation::applyRule(fxpDataTypeProp& aResult) {
    return fxpDataTypeRuleBinaryBitOpQv(&fProdHardware, &fFirstInputProperties,
                                        &fSecondInputProperties, &aResult);
}

PromotionRuleForFixpointLogicalConditionalOperation::
    PromotionRuleForFixpointLogicalConditionalOperation(CG::TypeFactory* aTypeFactory,
                                                        ErrorManager* aErrorManager,
                                                        CG::FixptType* aTrueBranch,
                                                        CG::FixptType* aFalseBranch)
    : PromotionRuleForFixpointOperation(aTypeFactory, aErrorManager, aTrueBranch, aFalseBranch) {}

CG::Type* PromotionRuleForFixpointLogicalConditionalOperation::execute() {
    // Tried ahead of the shared sequence, so branches with a common type need neither hardware nor
    // property records. A null answer leads on to the general rule.
    if (CG::FixptType* common = findCommonStandardIntegerType(fFirstInput, fSecondInput))
        return common;
    return PromotionRuleForFixpointOperation::execute();
}

bool PromotionRuleForFixpointLogicalConditionalOperation::applyRule(fxpDataTypeProp& aResult) {
    return fxpDataTypeRuleLogCondQv(&fProdHardware, &fFirstInputProperties, &fSecondInputProperties,
                                    &aResult);
}

PromotionRuleForFixpointAdditionOperation::PromotionRuleForFixpointAdditionOperation(
    CG::TypeFactory* aTypeFactory, ErrorManager* aErrorManager)
    : PromotionRuleForFixpointOperation(aTypeFactory, aErrorManager, nullptr, nullptr) {}

PromotionRuleForFixpointOperation&
PromotionRuleForFixpointAdditionOperation::withContextSensitiveConstantInput(CG::Expr* /*aExpr*/) {
    // The expression is not kept: in a sum the constant adopts the other operand's type, whatever
    // its value.
    fHasContextSensitiveConstantInput = true;
    return *this;
}

bool PromotionRuleForFixpointAdditionOperation::applyRule(fxpDataTypeProp& aResult) {
    // Done here and not in the setter, because converting the inputs runs between the two and
    // would overwrite the record. A signed 16-bit operand with exponent -4 plus a constant is thus
    // typed as the sum of two such operands.
    if (fHasContextSensitiveConstantInput) fSecondInputProperties = fFirstInputProperties;
    return fxpDataTypeRuleAddSubQv(&fProdHardware, &fFirstInputProperties, &fSecondInputProperties,
                                   true, &aResult);
}

PromotionRuleForFixpointMinusOperation::PromotionRuleForFixpointMinusOperation(
    CG::TypeFactory* aTypeFactory, ErrorManager* aErrorManager)
    : PromotionRuleForFixpointOperation(aTypeFactory, aErrorManager, nullptr, nullptr) {}

PromotionRuleForFixpointOperation&
PromotionRuleForFixpointMinusOperation::withContextSensitiveConstantInput(CG::Expr* /*aExpr*/) {
    fHasContextSensitiveConstantInput = true;
    return *this;
}

bool PromotionRuleForFixpointMinusOperation::applyRule(fxpDataTypeProp& aResult) {
    // The constant's side does not matter here: for x - c and c - x alike, both records equal that
    // of x.
    if (fHasContextSensitiveConstantInput) fSecondInputProperties = fFirstInputProperties;
    return fxpDataTypeRuleAddSubQv(&fProdHardware, &fFirstInputProperties, &fSecondInputProperties,
                                   false, &aResult);
}

PromotionRuleForFixpointComplexOperation::PromotionRuleForFixpointComplexOperation(
    CG::TypeFactory* aTypeFactory, ErrorManager* aErrorManager, CG::FixptType* aReal,
    CG::FixptType* aImaginary)
    : PromotionRuleForFixpointOperation(aTypeFactory, aErrorManager, aReal, aImaginary) {}

bool PromotionRuleForFixpointComplexOperation::applyRule(fxpDataTypeProp& aResult) {
    // The real and imaginary parts are typed as if they were added, so that one type comes out of
    // both.
    return fxpDataTypeRuleAddSubQv(&fProdHardware, &fFirstInputProperties, &fSecondInputProperties,
                                   true, &aResult);
}

// Context-sensitive constants.

PromotionRuleForFixpointOperationInvolvingAContextSensitiveConstant::
    PromotionRuleForFixpointOperationInvolvingAContextSensitiveConstant(
        CG::TypeFactory* aTypeFactory, ErrorManager* aErrorManager, CG::FixptType* aFirstInput,
        CG::FixptType* aSecondInput)
    : PromotionRuleForFixpointOperation(aTypeFactory, aErrorManager, aFirstInput, aSecondInput) {}

PromotionRuleForFixpointOperationInvolvingAContextSensitiveConstant::
    PromotionRuleForFixpointOperationInvolvingAContextSensitiveConstant(
        CG::TypeFactory* aTypeFactory, ErrorManager* aErrorManager, CG::FixptType* aFirstInput)
    : PromotionRuleForFixpointOperation(aTypeFactory, aErrorManager, aFirstInput, nullptr) {}

bool PromotionRuleForFixpointOperationInvolvingAContextSensitiveConstant::hasATrailingZero(
    double aValue) {
    constexpr double kIntegralMagnitude = 4503599627370496.0; // 2^52
    double half = aValue / 2.0;
    // Rounding the half down and doubling it gives the even number at or below the value: 6 gives
    // 3 and then 6, which matches, while 5 gives 2.5 and then 4, which does not. A half of 2^52 or
    // more has no fraction bits, so the value is even already and is compared with itself.
    double even = std::fabs(half) < kIntegralMagnitude ? 2.0 * std::floor(half) : aValue;
    return helper::areRelativelyEqual<double>(aValue, even);
}

void PromotionRuleForFixpointOperationInvolvingAContextSensitiveConstant::combineFixpoints(
    fxpDataTypeProp& aResult) {
    aResult =
        fxpBinaryPromotionRulesQv(&fProdHardware, &fFirstInputProperties, &fSecondInputProperties);
    // One signed input is enough for a signed result, whatever sign the promotion chose. The
    // exponent and slope of the promotion do not last: both callers replace them.
    aResult.isSigned =
        fFirstInputProperties.isSigned != 0 || fSecondInputProperties.isSigned != 0 ? 1 : 0;
}

void PromotionRuleForFixpointOperationInvolvingAContextSensitiveConstant::
    findAndSetBestExponentForFixedPointTypeFor(fxpDataTypeProp& aProp, double aValue) {
    // The exponent is looked for with the record as the caller left it, so word length and sign
    // have to be in place before the call. Resetting bias and slope afterwards leaves a pure
    // power-of-two scaling.
    aProp.fixedExponent = fxpBestPrecisionExponent(aValue, &aProp);
    aProp.bias = 0.0;
    aProp.slopeAdjustmentFactor = 1.0;
}

unsigned PromotionRuleForFixpointOperationInvolvingAContextSensitiveConstant::
    stripTrailingZeroesInFixedPointType(fxpDataTypeProp& aProp, double aValue) {
    // The constant as a stored integer, rounded and saturated to its word. A value of 6 in 8
    // unsigned bits with exponent -5 is stored as 192; six halvings leave 3 and raise the exponent
    // to 1, and 3 * 2^1 is still 6.
    double stored = CG::cg_round_and_sat_double(
        CG::cg_scale_double(aValue, aProp.slopeAdjustmentFactor, aProp.fixedExponent, aProp.bias),
        aProp.wordLength, aProp.isSigned);
    // A length of zero or less has no bits to strip, and a negative one cast to unsigned would
    // become a huge limit.
    if (aProp.wordLength <= 0) return 0;
    auto const limit = static_cast<unsigned>(aProp.wordLength);
    unsigned halvings = 0;
    // The limit is what bounds the loop for a stored zero, which stays zero however often it is
    // halved.
    while (halvings < limit && hasATrailingZero(stored)) {
        stored *= 0.5;
        aProp.fixedExponent = clampedExponent(std::int64_t{aProp.fixedExponent} + 1);
        ++halvings;
    }
    return halvings;
}

PromotionRuleForTypeInferenceOfAContextSensitiveConstantInAFixpointOperation::
    PromotionRuleForTypeInferenceOfAContextSensitiveConstantInAFixpointOperation(
        CG::TypeFactory* aTypeFactory, ErrorManager* aErrorManager,
        CG::FixptType* aOtherOperandType, double aValue)
    : PromotionRuleForFixpointOperationInvolvingAContextSensitiveConstant(
          aTypeFactory, aErrorManager, aOtherOperandType),
      fConstantValue(aValue) {}

bool PromotionRuleForTypeInferenceOfAContextSensitiveConstantInAFixpointOperation::applyRule(
    fxpDataTypeProp& aResult) {
    // The other operand's record supplies the word length, and a negative constant forces the
    // sign: -3 beside an unsigned 8-bit operand gets 8 signed bits. Both are settled before the
    // exponent is picked, which then depends on the constant and not on the other operand's
    // scaling.
    aResult = fFirstInputProperties;
    aResult.isSigned = fFirstInputProperties.isSigned != 0 || fConstantValue < 0.0 ? 1 : 0;
    aResult.bias = 0.0;
    aResult.fixedExponent = 0;
    aResult.slopeAdjustmentFactor = 1.0;
    findAndSetBestExponentForFixedPointTypeFor(aResult, fConstantValue);
    return true;
}

bool PromotionRuleForTypeInferenceOfAContextSensitiveConstantInAFixpointMultiplicationOperation::
    applyRule(fxpDataTypeProp& aResult) {
    bool applied =
        PromotionRuleForTypeInferenceOfAContextSensitiveConstantInAFixpointOperation::applyRule(
            aResult);
    // Has to follow the inference, whose exponent it raises. The count is kept because the
    // resulting type does not show how far the exponent has moved; it can be read once execute has
    // run.
    fNumberOfZeroesStripped = stripTrailingZeroesInFixedPointType(aResult, fConstantValue);
    return applied;
}

PromotionRuleForTypeInferenceOfAContextSensitiveConstantInAFixpointDivisionOperation::
    PromotionRuleForTypeInferenceOfAContextSensitiveConstantInAFixpointDivisionOperation(
        CG::TypeFactory* aTypeFactory, ErrorManager* aErrorManager,
        CG::FixptType* aOtherOperandType, double aValue, bool aConstantIsTheDivisor)
    : PromotionRuleForTypeInferenceOfAContextSensitiveConstantInAFixpointOperation(
          aTypeFactory, aErrorManager, aOtherOperandType, aValue),
      fConstantIsTheDivisor(aConstantIsTheDivisor) {}

bool PromotionRuleForTypeInferenceOfAContextSensitiveConstantInAFixpointDivisionOperation::
    applyRule(fxpDataTypeProp& aResult) {
    bool applied =
        PromotionRuleForTypeInferenceOfAContextSensitiveConstantInAFixpointOperation::applyRule(
            aResult);
    // A dividend keeps every bit: its low zeros still shape the quotient's precision.
    fNumberOfZeroesStripped =
        fConstantIsTheDivisor ? stripTrailingZeroesInFixedPointType(aResult, fConstantValue) : 0;
    return applied;
}

PromotionRuleForFixpointOperationInvolvingAnInferredContextSensitiveConstant::
    PromotionRuleForFixpointOperationInvolvingAnInferredContextSensitiveConstant(
        CG::TypeFactory* aTypeFactory, ErrorManager* aErrorManager, CG::FixptType* aConstantType,
        CG::FixptType* aOtherType, unsigned aZeroesStripped)
    : PromotionRuleForFixpointOperationInvolvingAContextSensitiveConstant(
          aTypeFactory, aErrorManager, aConstantType, aOtherType),
      fNumberOfZeroesStripped(aZeroesStripped) {}

bool PromotionRuleForFixpointMultiplicationOperationInvolvingAnInferredContextSensitiveConstant::
    applyRule(fxpDataTypeProp& aResult) {
    fxpDataTypeProp const& constant = fFirstInputProperties;
    fxpDataTypeProp const& other = fSecondInputProperties;
    // Settles the word length and sign that the range of aResult is computed from below, so it has
    // to come before the exponent is worked out.
    combineFixpoints(aResult);
    aResult.slopeAdjustmentFactor = other.slopeAdjustmentFactor;
    // The product needs the range of both factors, the constant's without its stripped zeros;
    // the exponent is the coarser of what that range leaves and the sum of the exponents.
    std::int64_t byRange = (rangeExponentOf(constant) - fNumberOfZeroesStripped) +
                           rangeExponentOf(other) - rangeExponentOf(aResult);
    // Take a constant of 8 unsigned bits with exponent 1 after 7 stripped zeros, an operand of 8
    // unsigned bits with exponent -4, and a combined type of 8 unsigned bits with exponent 0. The
    // range gives (9 - 7) + 4 - 8 = -2, the sum gives 1 - 4 = -3, and the coarser -2 is taken.
    std::int64_t bySum = std::int64_t{constant.fixedExponent} + other.fixedExponent;
    aResult.fixedExponent = clampedExponent(std::max(byRange, bySum));
    return true;
}

PromotionRuleForFixpointDivisionOperationInvolvingAnInferredContextSensitiveConstant::
    PromotionRuleForFixpointDivisionOperationInvolvingAnInferredContextSensitiveConstant(
        CG::TypeFactory* aTypeFactory, ErrorManager* aErrorManager, CG::FixptType* aConstantType,
        CG::FixptType* aOtherType, unsigned aZeroesStripped, int aConstantIsTheDividend,
        double aValue)
    : PromotionRuleForFixpointOperationInvolvingAnInferredContextSensitiveConstant(
          aTypeFactory, aErrorManager, aConstantType, aOtherType, aZeroesStripped),
      fConstantIsTheDividend(aConstantIsTheDividend), fConstantValue(aValue) {}

bool PromotionRuleForFixpointDivisionOperationInvolvingAnInferredContextSensitiveConstant::
    applyRule(fxpDataTypeProp& aResult) {
    fxpDataTypeProp const& constant = fFirstInputProperties;
    fxpDataTypeProp const& other = fSecondInputProperties;
    combineFixpoints(aResult);
    // Stripping raised the exponent by one for each zero, so subtracting the count restores the
    // exponent from before. An exponent of 1 after 7 stripped zeros goes back to -6, where a
    // constant of 2 is stored as 128.
    std::int64_t strippedExponent = std::int64_t{constant.fixedExponent} - fNumberOfZeroesStripped;
    double storedConstant = CG::cg_scale_double(fConstantValue, constant.slopeAdjustmentFactor,
                                                clampedExponent(strippedExponent), constant.bias);
    int exponent = 0;
    double factor = 1.0;
    if (fConstantIsTheDividend == 0) {
        // The largest quotient: the other operand's largest stored integer into the constant.
        double largest = scaledByPowerOfTwo(std::ldexp(1.0, other.wordLength) - 1.0,
                                            other.fixedExponent - strippedExponent) /
                         storedConstant;
        // For that constant and an operand of 8 unsigned bits with exponent 0, the largest
        // quotient is 255 * 2^6 / 128 = 127.5, which is 255 / 2. The operand's slope adjustment is
        // not part of this number; it becomes the factor of the result.
        findAndSetBestExponentForFixedPointTypeFor(aResult, largest);
        exponent = aResult.fixedExponent;
        factor = other.slopeAdjustmentFactor;
        normalizeSlopeAdjustmentFactor(factor, exponent);
    } else {
        // The constant over the operand's smallest step, which is the largest quotient that a
        // non-zero divisor gives. The constant's own exponent cancels out: 3 over an operand with
        // exponent -4 gives 3 * 2^4 = 48. The operand's slope adjustment is not included.
        double dividend =
            scaledByPowerOfTwo(storedConstant, strippedExponent - other.fixedExponent);
        findAndSetBestExponentForFixedPointTypeFor(aResult, dividend);
        exponent = aResult.fixedExponent;
        if (aResult.isSigned == 0) {
            // Dividing by a slope puts its reciprocal into the result: 1.5 gives about 0.667,
            // which is normalized to about 1.333 with the exponent lowered by 1.
            factor = 1.0 / other.slopeAdjustmentFactor;
            normalizeSlopeAdjustmentFactor(factor, exponent);
        } else {
            // A signed result has to hold the quotient with either sign, so the exponent is looked
            // for twice and the larger, coarser one is kept. The second search overwrites the
            // record, which is why the first exponent was saved.
            findAndSetBestExponentForFixedPointTypeFor(aResult, -dividend);
            exponent = std::max(exponent, aResult.fixedExponent);
            factor = aResult.slopeAdjustmentFactor;
        }
    }
    // Written last, because the searches above use aResult as their working record and leave their
    // own exponent and slope in it.
    aResult.fixedExponent = exponent;
    aResult.slopeAdjustmentFactor = factor;
    return true;
}

// Products and quotients.

void PromotionRuleForFixpointOperationNeedingBlockProperties::setupFixpointProductionHardware() {
    // The library rules for products and quotients take block properties where the others take the
    // bare hardware. Both are filled, and the bare one is read back from the block so that the two
    // agree.
    setupBlockProperties(fBlockProperties, contextWordLengths());
    fProdHardware = fBlockProperties.clientProp().getProductionHardware();
}

void PromotionRuleForFixpointOperationNeedingBlockProperties::setupBlockProperties(
    fxpBlockProperties& aProperties, boost::shared_ptr<HWIntegerWordLengths> const& aWordLengths) {
    fxpSetBlockPropertiesDefault(&aProperties);
    fxpClientPropBase& client = aProperties.clientProp();
    // This is a copy, so the changes made to it count only once it is set back into the client.
    fxpProdHardware hardware = client.getProductionHardware();
    hardware.setHWDeviceType(kProdHWUnspecifiedDevice);
    hardware.setProdHW(aWordLengths);
    client.setProductionHardware(hardware);
}

bool PromotionRuleForFixpointOperationNeedingBlockProperties::refusesBiasedInputs(
    resource_core::BaseMsgID const& aRefusal, CG::BinaryExpr* aExpr, CG::Expr* aConstant) {
    // The first input is known to be set, since execute converts the inputs before it applies the
    // rule. A null second input, as with a constant operand, counts as unbiased.
    bool firstIsBiased = fFirstInput->bias() != 0.0;
    if (!firstIsBiased && (fSecondInput == nullptr || fSecondInput->bias() == 0.0)) return false;
    logError(aRefusal, biasedOperand(aExpr, aConstant, firstIsBiased));
    return true;
}

PromotionRuleForFixpointMultiplicationOperation::PromotionRuleForFixpointMultiplicationOperation(
    CG::TypeFactory* aTypeFactory, ErrorManager* aErrorManager, CG::MultiplyExpr* aExpr,
    CG::FixptType* aFirstInput, CG::FixptType* aSecondInput)
    : PromotionRuleForFixpointOperationNeedingBlockProperties(aTypeFactory, aErrorManager,
                                                              aFirstInput, aSecondInput),
      fExpr(aExpr) {}

PromotionRuleForFixpointOperation&
PromotionRuleForFixpointMultiplicationOperation::withContextSensitiveConstantInput(
    CG::Expr* aExpr) {
    fContextSensitiveConstantInput = aExpr;
    return *this;
}

bool PromotionRuleForFixpointMultiplicationOperation::applyRule(fxpDataTypeProp& aResult) {
    // The refusal comes ahead of the choice of path, so a biased operand is reported the same way
    // whether its partner is typed or a constant.
    if (refusesBiasedInputs(FixedPointMultiplicationDoesNotSupportNonZeroBiases(), fExpr,
                            fContextSensitiveConstantInput))
        return false;
    if (fContextSensitiveConstantInput != nullptr) return inferTheTypeForTheMultExpr(aResult);
    return fxpDataTypeRuleMulQv(&fBlockProperties, &fFirstInputProperties, &fSecondInputProperties,
                                &aResult);
}

bool PromotionRuleForFixpointMultiplicationOperation::inferTheTypeForTheMultExpr(
    fxpDataTypeProp& aResult) {
    double value = 0.0;
    // A constant whose value cannot be extracted makes the rule fail, and execute then answers the
    // error type; nothing is logged here.
    try {
        value = type::extractValueAsDoubleFromConstantExpression(fContextSensitiveConstantInput);
    } catch (std::exception const&) {
        return false;
    }
    PromotionRuleForTypeInferenceOfAContextSensitiveConstantInAFixpointMultiplicationOperation
        inference(fTypeFactory, fErrorManager, fFirstInput, value);
    CG::Type* inferredTypeForConstant = inference.execute();
    // The inference rule accepts every value, so its execute does not end in the error type.
    CG_ASSERT(CG::FixptType::isa(inferredTypeForConstant));
    // The constant's type goes in first and the operand's second, whichever way round they stand
    // in the expression, because the rule reads them by position. The count of zeros is valid here
    // only because the inference has been executed above.
    PromotionRuleForFixpointMultiplicationOperationInvolvingAnInferredContextSensitiveConstant
        product(fTypeFactory, fErrorManager, static_cast<CG::FixptType*>(inferredTypeForConstant),
                fFirstInput,
                inference.getNumberOfZeroesStrippedWhenInferringTheContextSensitiveConstantType());
    CG::Type* result = product.execute();
    if (!CG::FixptType::isa(result)) return false;
    // The outcome goes back as a property record, so that the outer execute can finish as it does
    // for any other rule.
    aResult = static_cast<CG::FixptType*>(result)->fxpType();
    return true;
}

PromotionRuleForFixpointDivisionOperation::PromotionRuleForFixpointDivisionOperation(
    CG::TypeFactory* aTypeFactory, ErrorManager* aErrorManager, CG::DivideExpr* aExpr,
    CG::FixptType* aFirstInput, CG::FixptType* aSecondInput)
    : PromotionRuleForFixpointOperationNeedingBlockProperties(aTypeFactory, aErrorManager,
                                                              aFirstInput, aSecondInput),
      fExpr(aExpr) {}

PromotionRuleForFixpointOperation&
PromotionRuleForFixpointDivisionOperation::withContextSensitiveConstantInput(CG::Expr* aExpr) {
    fContextSensitiveConstantInput = aExpr;
    return *this;
}

bool PromotionRuleForFixpointDivisionOperation::applyRule(fxpDataTypeProp& aResult) {
    if (refusesBiasedInputs(FixedPointDivisionDoesNotSupportNonZeroBiases(), fExpr,
                            fContextSensitiveConstantInput))
        return false;
    if (fContextSensitiveConstantInput != nullptr) return inferTheTypeForTheDivideExpr(aResult);
    return fxpDataTypeRuleDivQv(&fBlockProperties, &fFirstInputProperties, &fSecondInputProperties,
                                &aResult);
}

bool PromotionRuleForFixpointDivisionOperation::inferTheTypeForTheDivideExpr(
    fxpDataTypeProp& aResult) {
    double value = 0.0;
    try {
        value = type::extractValueAsDoubleFromConstantExpression(fContextSensitiveConstantInput);
    } catch (std::exception const&) {
        return false;
    }
    // The first input does not tell which side the constant is on, so the side is found by
    // identity with the operands. Without an expression both answers are false: no zeros are
    // stripped, and the quotient rule, which is told only about the dividend, treats the constant
    // as the divisor.
    bool constantIsTheDivisor = fExpr != nullptr && fContextSensitiveConstantInput == fExpr->rhs();
    bool constantIsTheDividend = fExpr != nullptr && fContextSensitiveConstantInput == fExpr->lhs();
    PromotionRuleForTypeInferenceOfAContextSensitiveConstantInAFixpointDivisionOperation inference(
        fTypeFactory, fErrorManager, fFirstInput, value, constantIsTheDivisor);
    CG::Type* inferredTypeForConstant = inference.execute();
    CG_ASSERT(CG::FixptType::isa(inferredTypeForConstant));
    // Zeros are stripped from a divisor only, so the branch for a constant dividend works with a
    // count of 0.
    PromotionRuleForFixpointDivisionOperationInvolvingAnInferredContextSensitiveConstant quotient(
        fTypeFactory, fErrorManager, static_cast<CG::FixptType*>(inferredTypeForConstant),
        fFirstInput,
        inference.getNumberOfZeroesStrippedWhenInferringTheContextSensitiveConstantType(),
        constantIsTheDividend ? 1 : 0, value);
    CG::Type* result = quotient.execute();
    if (!CG::FixptType::isa(result)) return false;
    aResult = static_cast<CG::FixptType*>(result)->fxpType();
    return true;
}

// Standard integers.

bool isUnsignedAndAtLeastTargetIntWide(CG::FixptType* aType) {
    // On a target with a 32-bit int, uint32 and uint64 pass, while uint16 and int32 do not. Null
    // answers false.
    return aType != nullptr && !aType->isSigned() &&
           aType->numBits() >= CG::getEmbeddedTargetNominalInteger(aType->ctx());
}

CG::FixptType* findCommonStandardIntegerType(CG::FixptType* aA, CG::FixptType* aB) {
    if (aA == nullptr || aB == nullptr) return nullptr;
    // Identical types match even when they are not standard integers, so this comes before the
    // test for those.
    if (aA == aB) return aA;
    if (!aA->isStandardInteger() || !aB->isStandardInteger()) return nullptr;
    int bits = std::max(aA->numBits(), aB->numBits());
    int targetInt = CG::getEmbeddedTargetNominalInteger(aA->ctx());
    bool isSigned = aA->isSigned() || aB->isSigned();
    if (bits < targetInt) {
        // Below int the pair may widen, so that one type holds every value of both.
        if (aA->isSigned() != aB->isSigned()) {
            CG::FixptType* signedOne = aA->isSigned() ? aA : aB;
            CG::FixptType* unsignedOne = aA->isSigned() ? aB : aA;
            // A signed type no wider than the unsigned one cannot hold the upper part of its
            // range. With a 32-bit int, int8 and uint8 go to int16 and int8 and uint16 to int32,
            // while int16 and uint8 stay at int16.
            if (signedOne->numBits() <= unsignedOne->numBits()) bits *= 2;
        }
    } else {
        // From int on, C's usual conversions: an unsigned operand wins only when it is at least
        // as wide as the other one, so int64 with uint32 stays signed.
        auto unsignedWins = [](CG::FixptType* aUnsigned, CG::FixptType* aOther) {
            return isUnsignedAndAtLeastTargetIntWide(aUnsigned) &&
                   aUnsigned->numBits() >= aOther->numBits();
        };
        // Replaces the sign worked out above, which holds only below int. With a 32-bit int, int32
        // and uint32 give uint32, int32 and uint16 give int32, and two signed operands stay signed
        // because neither can win.
        isSigned = !(unsignedWins(aA, aB) || unsignedWins(aB, aA));
    }
    return CG::TypeFactory(aA->ctx()).fixptType(isSigned, bits, 1.0, 0, 0.0, false, nullptr);
}

} // namespace QV::xform
