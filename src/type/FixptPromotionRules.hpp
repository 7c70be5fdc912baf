#pragma once
// Result types of the operators of the chart action language on fixed-point operands. A rule
// takes the operand types, hands their data-type properties to the fixed-point core's result-type
// rule for its operator, on the production hardware of the IR context, and turns the answer back
// into an IR fixed-point type, or into the error type when the core refused. Each rule is a stack
// object: built with its inputs, executed once and destroyed.
//
// Products and quotients also take a context-sensitive constant operand (a literal whose type
// follows from the other operand): the constant gets the best-precision type for its value, its
// trailing zero bits are stripped, and the result follows from that stripped constant type.

#include "fixpt/DataTypeProp.hpp"
#include "qv_xform_export.hpp"

#include <boost/shared_ptr.hpp>

namespace CG {
class BinaryExpr;
class DivideExpr;
class Expr;
class FixptType;
class MultiplyExpr;
class Node;
class Type;
class TypeFactory;
} // namespace CG

namespace QV {
class ErrorManager;
}

namespace resource_core {
class BaseMsgID;
}

namespace QV::xform {

/// The base of the rules: inputs, hardware, and the conversions to and from the core's properties.
class QV_XFORM_EXPORT PromotionRuleForFixpointOperation {
public:
    PromotionRuleForFixpointOperation(CG::TypeFactory* aTypeFactory, ErrorManager* aErrorManager,
                                      CG::FixptType* aFirstInput, CG::FixptType* aSecondInput);
    PromotionRuleForFixpointOperation(PromotionRuleForFixpointOperation const&) = delete;
    PromotionRuleForFixpointOperation& operator=(PromotionRuleForFixpointOperation const&) = delete;
    virtual ~PromotionRuleForFixpointOperation();

    /// The result: a fixed-point type, or the error type when the rule refused its inputs.
    virtual CG::Type* execute();
    virtual PromotionRuleForFixpointOperation& withFirstInput(CG::FixptType* aType);
    virtual PromotionRuleForFixpointOperation& withSecondInput(CG::FixptType* aType);
    /// Only the additive, product and quotient rules take a constant operand.
    virtual PromotionRuleForFixpointOperation& withContextSensitiveConstantInput(CG::Expr* aExpr);
    /// The type of the operand beside the constant; it becomes the first input.
    virtual PromotionRuleForFixpointOperation& withOtherOperandInput(CG::FixptType* aType);

protected:
    /// Computes the result properties; false when the inputs are refused.
    virtual bool applyRule(fxpDataTypeProp& aResult) = 0;
    virtual void setupFixpointProductionHardware();
    virtual void convertInputsToDataTypeProperties();
    virtual CG::FixptType* convertToFixpointType(fxpDataTypeProp const& aResult);
    virtual void logError(resource_core::BaseMsgID const& aMessage, CG::Node* aNode);

    /// The hardware word lengths of the IR context.
    boost::shared_ptr<HWIntegerWordLengths> const& contextWordLengths() const;

    CG::TypeFactory* fTypeFactory;
    CG::FixptType* fFirstInput;
    CG::FixptType* fSecondInput;
    fxpProdHardware fProdHardware;
    fxpDataTypeProp fFirstInputProperties;
    fxpDataTypeProp fSecondInputProperties;
    ErrorManager* fErrorManager;
};

class QV_XFORM_EXPORT PromotionRuleForFixpointUnaryMinusOperation
    : public PromotionRuleForFixpointOperation {
public:
    PromotionRuleForFixpointUnaryMinusOperation(CG::TypeFactory* aTypeFactory,
                                                ErrorManager* aErrorManager,
                                                CG::FixptType* aOperand);

protected:
    bool applyRule(fxpDataTypeProp& aResult) override;
};

/// Bitwise not.
class QV_XFORM_EXPORT PromotionRuleForFixpointUnaryBitwiseOperation
    : public PromotionRuleForFixpointOperation {
public:
    PromotionRuleForFixpointUnaryBitwiseOperation(CG::TypeFactory* aTypeFactory,
                                                  ErrorManager* aErrorManager,
                                                  CG::FixptType* aOperand);

protected:
    bool applyRule(fxpDataTypeProp& aResult) override;
};

/// Shifts, typed by the shifted operand alone.
class QV_XFORM_EXPORT PromotionRuleForFixpointUnaryShiftOperation
    : public PromotionRuleForFixpointOperation {
public:
    PromotionRuleForFixpointUnaryShiftOperation(CG::TypeFactory* aTypeFactory,
                                                ErrorManager* aErrorManager,
                                                CG::FixptType* aShiftedOperand);

protected:
    bool applyRule(fxpDataTypeProp& aResult) override;
};

/// Bitwise and, or, exclusive or, and modulo.
class QV_XFORM_EXPORT PromotionRuleForFixpointBinaryIntegerOperation
    : public PromotionRuleForFixpointOperation {
public:
    PromotionRuleForFixpointBinaryIntegerOperation(CG::TypeFactory* aTypeFactory,
                                                   ErrorManager* aErrorManager,
                                                   CG::FixptType* aLeft, CG::FixptType* aRight);

protected:
    bool applyRule(fxpDataTypeProp& aResult) override;
};

/// The two branches of a conditional; two standard integers get their common standard integer.
class QV_XFORM_EXPORT PromotionRuleForFixpointLogicalConditionalOperation
    : public PromotionRuleForFixpointOperation {
public:
    PromotionRuleForFixpointLogicalConditionalOperation(CG::TypeFactory* aTypeFactory,
                                                        ErrorManager* aErrorManager,
                                                        CG::FixptType* aTrueBranch,
                                                        CG::FixptType* aFalseBranch);
    CG::Type* execute() override;

protected:
    bool applyRule(fxpDataTypeProp& aResult) override;
};

/// Addition; a constant operand takes exactly the other operand's type.
class QV_XFORM_EXPORT PromotionRuleForFixpointAdditionOperation
    : public PromotionRuleForFixpointOperation {
public:
    PromotionRuleForFixpointAdditionOperation(CG::TypeFactory* aTypeFactory,
                                              ErrorManager* aErrorManager);
    PromotionRuleForFixpointOperation& withContextSensitiveConstantInput(CG::Expr* aExpr) override;

protected:
    bool applyRule(fxpDataTypeProp& aResult) override;
    bool fHasContextSensitiveConstantInput = false;
};

/// Subtraction; a constant operand takes exactly the other operand's type.
class QV_XFORM_EXPORT PromotionRuleForFixpointMinusOperation
    : public PromotionRuleForFixpointOperation {
public:
    PromotionRuleForFixpointMinusOperation(CG::TypeFactory* aTypeFactory,
                                           ErrorManager* aErrorManager);
    PromotionRuleForFixpointOperation& withContextSensitiveConstantInput(CG::Expr* aExpr) override;

protected:
    bool applyRule(fxpDataTypeProp& aResult) override;
    bool fHasContextSensitiveConstantInput = false;
};

/// The common type of the real and the imaginary part of a complex value.
class QV_XFORM_EXPORT PromotionRuleForFixpointComplexOperation
    : public PromotionRuleForFixpointOperation {
public:
    PromotionRuleForFixpointComplexOperation(CG::TypeFactory* aTypeFactory,
                                             ErrorManager* aErrorManager, CG::FixptType* aReal,
                                             CG::FixptType* aImaginary);

protected:
    bool applyRule(fxpDataTypeProp& aResult) override;
};

/// What the rules around a context-sensitive constant share.
class QV_XFORM_EXPORT PromotionRuleForFixpointOperationInvolvingAContextSensitiveConstant
    : public PromotionRuleForFixpointOperation {
public:
    PromotionRuleForFixpointOperationInvolvingAContextSensitiveConstant(
        CG::TypeFactory* aTypeFactory, ErrorManager* aErrorManager, CG::FixptType* aFirstInput,
        CG::FixptType* aSecondInput);
    PromotionRuleForFixpointOperationInvolvingAContextSensitiveConstant(
        CG::TypeFactory* aTypeFactory, ErrorManager* aErrorManager, CG::FixptType* aFirstInput);

    /// Whether the value is an even integer, up to the relative precision of a double.
    static bool hasATrailingZero(double aValue);

protected:
    /// The binary promotion of the two inputs, signed when either is.
    void combineFixpoints(fxpDataTypeProp& aResult);
    /// The best-precision exponent for the value, with factor 1 and bias 0.
    void findAndSetBestExponentForFixedPointTypeFor(fxpDataTypeProp& aProp, double aValue);
    /// Halves the value's stored integer in the type while it is even, at most word-length
    /// times, raising the exponent each time; answers the number of halvings.
    unsigned stripTrailingZeroesInFixedPointType(fxpDataTypeProp& aProp, double aValue);
};

/// The type of a constant beside an operand of the given type: the operand's word length, signed
/// when the operand or the value is, at the best precision for the value.
class QV_XFORM_EXPORT PromotionRuleForTypeInferenceOfAContextSensitiveConstantInAFixpointOperation
    : public PromotionRuleForFixpointOperationInvolvingAContextSensitiveConstant {
public:
    PromotionRuleForTypeInferenceOfAContextSensitiveConstantInAFixpointOperation(
        CG::TypeFactory* aTypeFactory, ErrorManager* aErrorManager,
        CG::FixptType* aOtherOperandType, double aValue);

    unsigned getNumberOfZeroesStrippedWhenInferringTheContextSensitiveConstantType() const {
        return fNumberOfZeroesStripped;
    }

protected:
    bool applyRule(fxpDataTypeProp& aResult) override;

    double fConstantValue;
    unsigned fNumberOfZeroesStripped = 0;
};

/// A constant factor; its trailing zero bits are always stripped.
class QV_XFORM_EXPORT
    PromotionRuleForTypeInferenceOfAContextSensitiveConstantInAFixpointMultiplicationOperation
    : public PromotionRuleForTypeInferenceOfAContextSensitiveConstantInAFixpointOperation {
public:
    using PromotionRuleForTypeInferenceOfAContextSensitiveConstantInAFixpointOperation::
        PromotionRuleForTypeInferenceOfAContextSensitiveConstantInAFixpointOperation;

protected:
    bool applyRule(fxpDataTypeProp& aResult) override;
};

/// A constant dividend or divisor; only a divisor's trailing zero bits are stripped.
class QV_XFORM_EXPORT
    PromotionRuleForTypeInferenceOfAContextSensitiveConstantInAFixpointDivisionOperation
    : public PromotionRuleForTypeInferenceOfAContextSensitiveConstantInAFixpointOperation {
public:
    PromotionRuleForTypeInferenceOfAContextSensitiveConstantInAFixpointDivisionOperation(
        CG::TypeFactory* aTypeFactory, ErrorManager* aErrorManager,
        CG::FixptType* aOtherOperandType, double aValue, bool aConstantIsTheDivisor);

protected:
    bool applyRule(fxpDataTypeProp& aResult) override;

    bool fConstantIsTheDivisor;
};

/// A result from an inferred, stripped constant type (first input) and the other operand's type.
class QV_XFORM_EXPORT PromotionRuleForFixpointOperationInvolvingAnInferredContextSensitiveConstant
    : public PromotionRuleForFixpointOperationInvolvingAContextSensitiveConstant {
public:
    PromotionRuleForFixpointOperationInvolvingAnInferredContextSensitiveConstant(
        CG::TypeFactory* aTypeFactory, ErrorManager* aErrorManager, CG::FixptType* aConstantType,
        CG::FixptType* aOtherType, unsigned aZeroesStripped);

protected:
    unsigned fNumberOfZeroesStripped;
};

class QV_XFORM_EXPORT
    PromotionRuleForFixpointMultiplicationOperationInvolvingAnInferredContextSensitiveConstant
    : public PromotionRuleForFixpointOperationInvolvingAnInferredContextSensitiveConstant {
public:
    using PromotionRuleForFixpointOperationInvolvingAnInferredContextSensitiveConstant::
        PromotionRuleForFixpointOperationInvolvingAnInferredContextSensitiveConstant;

protected:
    bool applyRule(fxpDataTypeProp& aResult) override;
};

class QV_XFORM_EXPORT
    PromotionRuleForFixpointDivisionOperationInvolvingAnInferredContextSensitiveConstant
    : public PromotionRuleForFixpointOperationInvolvingAnInferredContextSensitiveConstant {
public:
    PromotionRuleForFixpointDivisionOperationInvolvingAnInferredContextSensitiveConstant(
        CG::TypeFactory* aTypeFactory, ErrorManager* aErrorManager, CG::FixptType* aConstantType,
        CG::FixptType* aOtherType, unsigned aZeroesStripped, int aConstantIsTheDividend,
        double aValue);

protected:
    bool applyRule(fxpDataTypeProp& aResult) override;

    int fConstantIsTheDividend;
    double fConstantValue;
};

/// Rules whose core rule runs on block properties.
class QV_XFORM_EXPORT PromotionRuleForFixpointOperationNeedingBlockProperties
    : public PromotionRuleForFixpointOperation {
public:
    using PromotionRuleForFixpointOperation::PromotionRuleForFixpointOperation;

protected:
    void setupFixpointProductionHardware() override;
    /// The core's defaults, on the given hardware word lengths.
    void setupBlockProperties(fxpBlockProperties& aProperties,
                              boost::shared_ptr<HWIntegerWordLengths> const& aWordLengths);
    /// Logs aRefusal at the biased operand of aExpr when an input carries a bias; true then.
    /// aConstant is the context-sensitive operand, whose neighbour is the one blamed.
    bool refusesBiasedInputs(resource_core::BaseMsgID const& aRefusal, CG::BinaryExpr* aExpr,
                             CG::Expr* aConstant);

    fxpBlockProperties fBlockProperties;
};

/// Multiplication; refuses non-zero biases.
class QV_XFORM_EXPORT PromotionRuleForFixpointMultiplicationOperation
    : public PromotionRuleForFixpointOperationNeedingBlockProperties {
public:
    PromotionRuleForFixpointMultiplicationOperation(CG::TypeFactory* aTypeFactory,
                                                    ErrorManager* aErrorManager,
                                                    CG::MultiplyExpr* aExpr,
                                                    CG::FixptType* aFirstInput,
                                                    CG::FixptType* aSecondInput);
    PromotionRuleForFixpointOperation& withContextSensitiveConstantInput(CG::Expr* aExpr) override;

protected:
    bool applyRule(fxpDataTypeProp& aResult) override;
    bool inferTheTypeForTheMultExpr(fxpDataTypeProp& aResult);

    CG::MultiplyExpr* fExpr;
    CG::Expr* fContextSensitiveConstantInput = nullptr;
};

/// Division; refuses non-zero biases.
class QV_XFORM_EXPORT PromotionRuleForFixpointDivisionOperation
    : public PromotionRuleForFixpointOperationNeedingBlockProperties {
public:
    PromotionRuleForFixpointDivisionOperation(CG::TypeFactory* aTypeFactory,
                                              ErrorManager* aErrorManager, CG::DivideExpr* aExpr,
                                              CG::FixptType* aFirstInput,
                                              CG::FixptType* aSecondInput);
    PromotionRuleForFixpointOperation& withContextSensitiveConstantInput(CG::Expr* aExpr) override;

protected:
    bool applyRule(fxpDataTypeProp& aResult) override;
    bool inferTheTypeForTheDivideExpr(fxpDataTypeProp& aResult);

    CG::DivideExpr* fExpr;
    CG::Expr* fContextSensitiveConstantInput = nullptr;
};

/// The standard integer that two standard integers share; null when either is not one. Narrower
/// than the target's int it is the least that holds both (int8 with uint8: int16); from int on
/// it is what C's usual conversions give (int32 with uint32: uint32, int64 with uint32: int64).
QV_XFORM_EXPORT CG::FixptType* findCommonStandardIntegerType(CG::FixptType* aA, CG::FixptType* aB);
/// Unsigned and at least as wide as the target's int.
QV_XFORM_EXPORT bool isUnsignedAndAtLeastTargetIntWide(CG::FixptType* aType);

} // namespace QV::xform
