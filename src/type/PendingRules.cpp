// Scaffold for the rule families that are not built yet; each family removes its section.

#include "type/QuorvelDomainTypeChecker.hpp"

#include "foundation/Assert.hpp"

namespace QV::xform {

// BEGIN Operators (QuorvelDomainTypeCheckerOperators.cpp).
CG::Type* QuorvelDomainTypeChecker::expectedOutputTypeForACheckExpression(CG::CheckExpr*) {
    CG_FAIL("not built yet");
}
CG::Type* QuorvelDomainTypeChecker::expectedOutputTypeForATernaryLogicalConditionalExpression(
    CG::ConditionalExpr*) {
    CG_FAIL("not built yet");
}
CG::Type* QuorvelDomainTypeChecker::expectedOutputTypeForABinaryLogicalExpression(CG::BinaryExpr*) {
    CG_FAIL("not built yet");
}
CG::Type* QuorvelDomainTypeChecker::expectedOutputTypeForAUnaryLogicalExpression(CG::UnaryExpr*) {
    CG_FAIL("not built yet");
}
CG::Type* QuorvelDomainTypeChecker::expectedOutputTypeForAnAdditionExpression(CG::BinaryExpr*) {
    CG_FAIL("not built yet");
}
CG::Type* QuorvelDomainTypeChecker::expectedOutputTypeForAMinusExpression(CG::BinaryExpr*) {
    CG_FAIL("not built yet");
}
CG::Type* QuorvelDomainTypeChecker::expectedOutputTypeForAMultiplyExpression(CG::BinaryExpr*) {
    CG_FAIL("not built yet");
}
CG::Type* QuorvelDomainTypeChecker::expectedOutputTypeForADivideExpression(CG::BinaryExpr*) {
    CG_FAIL("not built yet");
}
CG::Type* QuorvelDomainTypeChecker::expectedOutputTypeForABinaryArithmeticExpression(
    CG::BinaryExpr*, PromotionRuleForFixpointOperation&) {
    CG_FAIL("not built yet");
}
CG::Type*
QuorvelDomainTypeChecker::expectedOutputTypeForAnArithmeticExpressionInvolvingPointerArithmetics(
    CG::Type*, CG::Type*, CG::BinaryExpr*) {
    CG_FAIL("not built yet");
}
CG::Type* QuorvelDomainTypeChecker::expectedOutputTypeForPointerArithmeticsOf(CG::Type*,
                                                                              CG::Expr*) {
    CG_FAIL("not built yet");
}
CG::Type* QuorvelDomainTypeChecker::expectedOutputTypeForABinaryIntegerExpression(CG::BinaryExpr*) {
    CG_FAIL("not built yet");
}
CG::Type* QuorvelDomainTypeChecker::expectedOutputTypeForABitwiseNotExpression(CG::UnaryExpr*) {
    CG_FAIL("not built yet");
}
CG::Type* QuorvelDomainTypeChecker::expectedOutputTypeForAShiftExpression(CG::BinaryExpr*) {
    CG_FAIL("not built yet");
}
CG::Type*
QuorvelDomainTypeChecker::expectedOutputTypeForABinaryRelationalExpression(CG::BinaryExpr*) {
    CG_FAIL("not built yet");
}
CG::Type*
QuorvelDomainTypeChecker::executePromotionRuleForFloatingPointArithmetics(CG::Type*,
                                                                          CG::Type*) const {
    CG_FAIL("not built yet");
}
CG::Type*
QuorvelDomainTypeChecker::propagateTheTypeOfTheOtherOperandIfThereIsAContextSensitiveConstant(
    CG::BinaryExpr*, CG::Type*&, CG::Type*&) const {
    CG_FAIL("not built yet");
}
void QuorvelDomainTypeChecker::reportErrorIfMultiWordAndUnknown(CG::BinaryExpr*) const {
    CG_FAIL("not built yet");
}
void QuorvelDomainTypeChecker::reportErrorIfAnyInputIsDKString(CG::Expr*) const {
    CG_FAIL("not built yet");
}
void QuorvelDomainTypeChecker::reportErrorIfAnyInputIsComplex(CG::Expr*) const {
    CG_FAIL("not built yet");
}
void QuorvelDomainTypeChecker::reportErrorIfAnyInputIsAggregate(CG::Expr*) const {
    CG_FAIL("not built yet");
}
void QuorvelDomainTypeChecker::reportErrorIfAnyInputIsPointerType(CG::BinaryExpr*) const {
    CG_FAIL("not built yet");
}
// END Operators (QuorvelDomainTypeCheckerOperators.cpp).

// BEGIN Assignments and calls (QuorvelDomainTypeCheckerCalls.cpp).
CG::Type* QuorvelDomainTypeChecker::expectedOutputTypeForAnAssignExpression(CG::AssignExpr*) {
    CG_FAIL("not built yet");
}
CG::Type* QuorvelDomainTypeChecker::expectedOutputTypeForAColonAssignExpression(CG::Expr*) {
    CG_FAIL("not built yet");
}
CG::Type* QuorvelDomainTypeChecker::expectedOutputTypeForAnAssignmentOperation(CG::Expr*) {
    CG_FAIL("not built yet");
}
CG::Type* QuorvelDomainTypeChecker::
    expectedOutputTypeForAnAssignmentOperationOrAParameterAssignmentBetweenTypes(CG::Type*,
                                                                                 CG::Type*,
                                                                                 CG::Node*,
                                                                                 CG::Var*) const {
    CG_FAIL("not built yet");
}
void QuorvelDomainTypeChecker::updateCacheVariableTypes(CG::Type*, CG::DerefExpr*) {
    CG_FAIL("not built yet");
}
CG::Type* QuorvelDomainTypeChecker::expectedOutputTypeForACallExpression(CG::CallExpr*) {
    CG_FAIL("not built yet");
}
CG::Type* QuorvelDomainTypeChecker::expectedOutputTypeForAMultiOutputCallExpression(
    CG::MultiOutputCallExpr*) {
    CG_FAIL("not built yet");
}
CG::FcnType*
QuorvelDomainTypeChecker::getQuorvelMathCallFunctionTypeIfItExists(CG::CallExpr*) const {
    CG_FAIL("not built yet");
}
bool QuorvelDomainTypeChecker::areFunctionAndCallDoNotAgreeOnInputsAndOutputs(CG::FcnType*,
                                                                              CG::CallExpr*,
                                                                              bool) const {
    CG_FAIL("not built yet");
}
bool QuorvelDomainTypeChecker::areFunctionAndCallDoNotAgreeOnInputsAndOutputs(
    CG::FcnType*, CG::MultiOutputCallExpr*) const {
    CG_FAIL("not built yet");
}
bool QuorvelDomainTypeChecker::areFunctionAndCallDoNotAgreeOnInputs(CG::FcnType*,
                                                                    CG::AbstractCallExpr*,
                                                                    bool) const {
    CG_FAIL("not built yet");
}
bool QuorvelDomainTypeChecker::areActualParametersOfCallIncorrectlyTyped(CG::FcnType*,
                                                                         CG::AbstractCallExpr*,
                                                                         bool) const {
    CG_FAIL("not built yet");
}
// END Assignments and calls (QuorvelDomainTypeCheckerCalls.cpp).

// BEGIN Complex values, unary minus, casts and statements (QuorvelDomainTypeCheckerComplex.cpp).
CG::Type* QuorvelDomainTypeChecker::expectedOutputTypeForAComplexExpression(CG::ComplexExpr*) {
    CG_FAIL("not built yet");
}
CG::Type*
QuorvelDomainTypeChecker::expectedOutputTypeForAComplexRealOrImaginaryExpression(CG::UnaryExpr*) {
    CG_FAIL("not built yet");
}
CG::Type* QuorvelDomainTypeChecker::expectedOutputTypeForAUnaryMinusExpression(CG::UnaryExpr*) {
    CG_FAIL("not built yet");
}
CG::Type* QuorvelDomainTypeChecker::expectedOutputTypeForACastExpression(CG::CastExpr*) {
    CG_FAIL("not built yet");
}
CG::Type* QuorvelDomainTypeChecker::findUnifyingTypeForAComplexExpression(CG::Type*,
                                                                          CG::Type*) const {
    CG_FAIL("not built yet");
}
CG::Type* QuorvelDomainTypeChecker::getErrorTypeIfTypeConversionHasError(CG::Type*, CG::Type*,
                                                                         CG::Node*) const {
    CG_FAIL("not built yet");
}
bool QuorvelDomainTypeChecker::validateValueForIfStmt(CG::IfStmt*) const {
    CG_FAIL("not built yet");
}
bool QuorvelDomainTypeChecker::validateValueForSwitch(CG::SwitchStmt*) const {
    CG_FAIL("not built yet");
}
// END Complex values, unary minus, casts and statements (QuorvelDomainTypeCheckerComplex.cpp).

} // namespace QV::xform
