#pragma once
// The expected-type oracle of the chart action language. Asked about one expression at a time,
// after its operands have been typed, it answers with the type that the expression must carry: a
// type computed by the rule of its node kind, the unknown type when the rule cannot decide yet, or
// the error type after a diagnostic when the expression is ill-typed. It also checks the values
// that if and switch statements branch on, and records calls from a chart into block-diagram
// functions whose actual and formal argument types differ.
//
// The rules live in one source file per family: the frame and the leaf rules here, the operators,
// the assignments and calls, the members and matrices, and complex values with unary minus, casts
// and the statement checks.

#include "cg_ir/build/TypeChecker.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "coder/Memento.hpp"
#include "qv_xform_export.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace CG {
class AbstractCallExpr;
class AssignExpr;
class BinaryExpr;
class CallExpr;
class CastExpr;
class CheckExpr;
class ComplexExpr;
class ConditionalExpr;
class DerefExpr;
class Expr;
class FcnType;
class IfStmt;
class MatrixDimsRefExpr;
class MatrixDimsValExpr;
class MatrixRefExpr;
class MatrixType;
class MatrixValExpr;
class MemberRefExpr;
class MemberValExpr;
class MultiOutputCallExpr;
class Node;
class NumericConst;
class PointerType;
class Stmt;
class StripExpr;
class SwitchStmt;
class UnaryExpr;
class Var;
class VarExpr;
} // namespace CG

class HWIntegerWordLengths;

namespace QV {
class Services;
namespace cdr {
class CtxCoder;
}
} // namespace QV

namespace resource_core {
class BaseMsgID;
}

namespace QV::xform {

class PromotionRuleForFixpointOperation;

/// One argument of a call into a block-diagram function whose type differs from the parameter's.
struct InportTypeMismatchRecord {
    std::int32_t inportMismatchValue14;
    std::uint64_t inportMismatchValue15;
    std::uint32_t fcnObjectId;
    std::uint32_t inportObjectId;
    bool isNumericInport;
};

/// The mismatches of a run, newest checker first; the caller takes it out of the coder context.
class QV_XFORM_EXPORT DaskernFcnInportTypeMismatchMemento : public Memento {
public:
    std::vector<InportTypeMismatchRecord> fRecords;
};

class QV_XFORM_EXPORT QuorvelDomainTypeChecker : public CG::TypeChecker {
public:
    QuorvelDomainTypeChecker(CG::Ctx* aCtx, cdr::CtxCoder const* aCoder, Services const* aServices,
                             bool aIgnoreUnusedFcnOutput);
    QuorvelDomainTypeChecker(QuorvelDomainTypeChecker const&) = delete;
    QuorvelDomainTypeChecker& operator=(QuorvelDomainTypeChecker const&) = delete;
    /// Hands the recorded mismatches to the coder context; lets no exception out.
    ~QuorvelDomainTypeChecker() override;

    CG::Type* expectedType(CG::Expr* aExpr) override;

    CG::Type* intType() const { return fIntType; }
    /// Logs the message on the node and answers the error type.
    CG::Type* logErrorAndGetErrorType(CG::Node* aNode, resource_core::BaseMsgID const& aMsg) const;
    /// The checks of if and switch statements; true when the statement is well typed.
    bool doExtraTypeCheckingForStatement(CG::Stmt* aStmt);
    /// May a value of the type index a matrix.
    bool isAllowedSubscriptType(CG::Type* aType) const;
    /// The chart's own node kinds, 4000 to 4151.
    static bool isExpressionSpecificToQuorvel(CG::Expr* aExpr);
    /// Records the argument when a chart calls a block-diagram function with another type.
    void checkDaskernFcnInportTypeMismatchInCalChart(CG::FcnType* aFcnType,
                                                     CG::AbstractCallExpr* aCall, CG::Var* aFormal,
                                                     CG::Expr* aActual,
                                                     CG::Type* aFormalType) const;

    // Dispatch and the rules of the leaves and pass-through nodes.
    CG::Type* expectedOutputTypeForAQuorvelSpecificExpression(CG::Expr* aExpr);
    CG::Type* expectedOutputTypeForACoreExpression(CG::Expr* aExpr);
    CG::Type* expectedOutputTypeForADebugTransitionConditionCoverageExpression(CG::Expr* aExpr);
    CG::Type* expectedOutputTypeForADebugAssignmentCoverageExpression(CG::Expr* aExpr);
    CG::Type* expectedOutputTypeForAVarExpression(CG::VarExpr* aExpr);
    CG::Type* expectedOutputTypeForAConstExpression(CG::Expr* aExpr);
    CG::Type* expectedOutputTypeForASymbolicSizeExpression(CG::Expr* aExpr);
    CG::Type* expectedOutputTypeForADereferenceExpression(CG::DerefExpr* aExpr);
    CG::Type* expectedOutputTypeForAFixptStripExpression(CG::StripExpr* aStripExpr);

    // Shared predicates; every one takes null types.
    bool canBeUsedInABooleanCondition(CG::Type* aType) const;
    bool isANonComplexNumericType(CG::Type* aType) const;
    bool isMultiWordType(CG::Type* aType, HWIntegerWordLengths const& aWordLengths) const;
    bool isHardwareImplementationUsesLogicalShiftOperations() const;
    CG::Type* getPlainBaseTypeOf(CG::PointerType* aPointer) const;
    bool areTypesCompatible(CG::Type* aA, CG::Type* aB) const;
    bool arePointersCompatible(CG::PointerType* aLhs, CG::PointerType* aRhs) const;
    bool isInt8PointerPassedToPointerOfChar(CG::PointerType* aLhs, CG::PointerType* aRhs) const;
    bool isCompatibleInt8MatrixPassedToCharMatrix(CG::MatrixType* aLhs, CG::MatrixType* aRhs) const;
    bool areTypesCompatibleStructsOrCompatibleUnions(CG::Type* aA, CG::Type* aB) const;
    bool areBothTypesEitherAPointerTypeOrAnArithmeticType(CG::Type* aA, CG::Type* aB) const;
    bool isNotAnAllowedTypeConversionWithAStructType(CG::Type* aFrom, CG::Type* aTo) const;
    bool isStringOrPointerToChar(CG::Type* aType) const;
    bool isAForwardReferencedFunctionCall(CG::AbstractCallExpr* aCall) const;
    bool isExpressionRepresentsANullConstant(CG::Expr* aExpr) const;
    CG::NumericConst* extractNumericConstFromIfPossible(CG::Expr* aExpr) const;
    bool hasANegativeConstantValue(CG::Expr* aExpr) const;

    // Operators (QuorvelDomainTypeCheckerOperators.cpp).
    CG::Type* expectedOutputTypeForACheckExpression(CG::CheckExpr* aExpr);
    /// The branches' common type, shaped as the matrix branch and complex when either branch is;
    /// two matrix branches of different shapes throw IncompatibleMatrixShapes, as the operands of a
    /// binary operator do.
    CG::Type* expectedOutputTypeForATernaryLogicalConditionalExpression(CG::ConditionalExpr* aExpr);
    CG::Type* expectedOutputTypeForABinaryLogicalExpression(CG::BinaryExpr* aExpr);
    CG::Type* expectedOutputTypeForAUnaryLogicalExpression(CG::UnaryExpr* aExpr);
    CG::Type* expectedOutputTypeForAnAdditionExpression(CG::BinaryExpr* aExpr);
    CG::Type* expectedOutputTypeForAMinusExpression(CG::BinaryExpr* aExpr);
    CG::Type* expectedOutputTypeForAMultiplyExpression(CG::BinaryExpr* aExpr);
    CG::Type* expectedOutputTypeForADivideExpression(CG::BinaryExpr* aExpr);
    CG::Type*
    expectedOutputTypeForABinaryArithmeticExpression(CG::BinaryExpr* aExpr,
                                                     PromotionRuleForFixpointOperation& aRule);
    CG::Type* expectedOutputTypeForAnArithmeticExpressionInvolvingPointerArithmetics(
        CG::Type* aLhsType, CG::Type* aRhsType, CG::BinaryExpr* aExpr);
    CG::Type* expectedOutputTypeForPointerArithmeticsOf(CG::Type* aPointerType,
                                                        CG::Expr* aOtherOperand);
    CG::Type* expectedOutputTypeForABinaryIntegerExpression(CG::BinaryExpr* aExpr);
    CG::Type* expectedOutputTypeForABitwiseNotExpression(CG::UnaryExpr* aExpr);
    CG::Type* expectedOutputTypeForAShiftExpression(CG::BinaryExpr* aExpr);
    CG::Type* expectedOutputTypeForABinaryRelationalExpression(CG::BinaryExpr* aExpr);
    CG::Type* executePromotionRuleForFloatingPointArithmetics(CG::Type* aA, CG::Type* aB) const;
    CG::Type* propagateTheTypeOfTheOtherOperandIfThereIsAContextSensitiveConstant(
        CG::BinaryExpr* aExpr, CG::Type*& aLhsType, CG::Type*& aRhsType) const;
    void reportErrorIfMultiWordAndUnknown(CG::BinaryExpr* aExpr) const;
    void reportErrorIfAnyInputIsDKString(CG::Expr* aExpr) const;
    void reportErrorIfAnyInputIsComplex(CG::Expr* aExpr) const;
    void reportErrorIfAnyInputIsAggregate(CG::Expr* aExpr) const;
    void reportErrorIfAnyInputIsPointerType(CG::BinaryExpr* aExpr) const;

    // Assignments and calls (QuorvelDomainTypeCheckerCalls.cpp).
    CG::Type* expectedOutputTypeForAnAssignExpression(CG::AssignExpr* aExpr);
    CG::Type* expectedOutputTypeForAColonAssignExpression(CG::Expr* aExpr);
    CG::Type* expectedOutputTypeForAnAssignmentOperation(CG::Expr* aExpr);
    CG::Type* expectedOutputTypeForAnAssignmentOperationOrAParameterAssignmentBetweenTypes(
        CG::Type* aLhsBaseType, CG::Type* aRhsType, CG::Node* aNode, CG::Var* aVar) const;
    void updateCacheVariableTypes(CG::Type* aType, CG::DerefExpr* aDeref);
    CG::Type* expectedOutputTypeForACallExpression(CG::CallExpr* aCall);
    CG::Type* expectedOutputTypeForAMultiOutputCallExpression(CG::MultiOutputCallExpr* aCall);
    CG::FcnType* getQuorvelMathCallFunctionTypeIfItExists(CG::CallExpr* aCall) const;
    bool areFunctionAndCallDoNotAgreeOnInputsAndOutputs(CG::FcnType* aFcnType, CG::CallExpr* aCall,
                                                        bool aStaticExpand) const;
    bool areFunctionAndCallDoNotAgreeOnInputsAndOutputs(CG::FcnType* aFcnType,
                                                        CG::MultiOutputCallExpr* aCall) const;
    bool areFunctionAndCallDoNotAgreeOnInputs(CG::FcnType* aFcnType, CG::AbstractCallExpr* aCall,
                                              bool aStaticExpand) const;
    bool areActualParametersOfCallIncorrectlyTyped(CG::FcnType* aFcnType,
                                                   CG::AbstractCallExpr* aCall,
                                                   bool aStaticExpand) const;

    // Members and matrices (QuorvelDomainTypeCheckerMatrices.cpp).
    CG::Type* expectedOutputTypeForAMemberValue(CG::MemberValExpr* aExpr);
    CG::Type* expectedOutputTypeForAMemberReference(CG::MemberRefExpr* aExpr);
    CG::Type* getFieldTypeOf(CG::Type* aType, int aFieldIndex, CG::Node* aNode) const;
    CG::Type* expectedOutputTypeForAMatrixValueExpression(CG::MatrixValExpr* aExpr);
    CG::Type* expectedOutputTypeForAMatrixReferenceExpression(CG::MatrixRefExpr* aExpr);
    CG::Type* expectedOutputTypeForAMatrixExpansionExpression(CG::Expr* aExpr);
    CG::Type* expectedOutputTypeForAMatrixAllOrAnyExpression(CG::UnaryExpr* aExpr);
    CG::Type* expectedOutputTypeForAMatrixDimsValExpression(CG::MatrixDimsValExpr* aExpr);
    CG::Type* expectedOutputTypeForAMatrixDimsRefExpression(CG::MatrixDimsRefExpr* aExpr);

    // Complex values, unary minus, casts and statements (QuorvelDomainTypeCheckerComplex.cpp).
    CG::Type* expectedOutputTypeForAComplexExpression(CG::ComplexExpr* aExpr);
    CG::Type* expectedOutputTypeForAComplexRealOrImaginaryExpression(CG::UnaryExpr* aExpr);
    CG::Type* expectedOutputTypeForAUnaryMinusExpression(CG::UnaryExpr* aExpr);
    CG::Type* expectedOutputTypeForACastExpression(CG::CastExpr* aExpr);
    CG::Type* findUnifyingTypeForAComplexExpression(CG::Type* aRealType,
                                                    CG::Type* aImaginaryType) const;
    CG::Type* getErrorTypeIfTypeConversionHasError(CG::Type* aFrom, CG::Type* aTo,
                                                   CG::Node* aNode) const;
    bool validateValueForIfStmt(CG::IfStmt* aStmt) const;
    bool validateValueForSwitch(CG::SwitchStmt* aStmt) const;

protected:
    /// A binary operator on two scalar numeric operands, typed without a diagnostic: the rules
    /// give such a node a type that depends on the operator and the two operand types alone.
    struct BinaryMemoEntry {
        CG::Type* fLhs = nullptr;
        CG::Type* fRhs = nullptr;
        CG::Type* fResult = nullptr;
        std::uint32_t fKind = 0;
    };
    static constexpr std::size_t kBinaryMemoEntries = 64;
    /// The entry of the memo that the expression would use, or null when its type may depend on
    /// more than its operator and operand types.
    BinaryMemoEntry* binaryMemoEntry(CG::Expr* aExpr);

    CG::Ctx* fCtx;
    cdr::CtxCoder const* fCtxCoder;
    Services const* fServices;
    CG::TypeFactory fTypeFactory;
    CG::Type* fIntType;
    bool fIgnoreUnusedFcnOutput;
    std::unique_ptr<DaskernFcnInportTypeMismatchMemento> fInportMismatchMemento;
    std::array<BinaryMemoEntry, kBinaryMemoEntries> fBinaryMemo{};
};

} // namespace QV::xform
