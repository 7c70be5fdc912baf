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

// BEGIN Members and matrices (QuorvelDomainTypeCheckerMatrices.cpp).
CG::Type* QuorvelDomainTypeChecker::expectedOutputTypeForAMemberValue(CG::MemberValExpr*) {
    CG_FAIL("not built yet");
}
CG::Type* QuorvelDomainTypeChecker::expectedOutputTypeForAMemberReference(CG::MemberRefExpr*) {
    CG_FAIL("not built yet");
}
CG::Type* QuorvelDomainTypeChecker::getFieldTypeOf(CG::Type*, int, CG::Node*) const {
    CG_FAIL("not built yet");
}
CG::Type*
QuorvelDomainTypeChecker::expectedOutputTypeForAMatrixValueExpression(CG::MatrixValExpr*) {
    CG_FAIL("not built yet");
}
CG::Type*
QuorvelDomainTypeChecker::expectedOutputTypeForAMatrixReferenceExpression(CG::MatrixRefExpr*) {
    CG_FAIL("not built yet");
}
CG::Type* QuorvelDomainTypeChecker::expectedOutputTypeForAMatrixExpansionExpression(CG::Expr*) {
    CG_FAIL("not built yet");
}
CG::Type* QuorvelDomainTypeChecker::expectedOutputTypeForAMatrixAllOrAnyExpression(CG::UnaryExpr*) {
    CG_FAIL("not built yet");
}
CG::Type*
QuorvelDomainTypeChecker::expectedOutputTypeForAMatrixDimsValExpression(CG::MatrixDimsValExpr*) {
    CG_FAIL("not built yet");
}
CG::Type*
QuorvelDomainTypeChecker::expectedOutputTypeForAMatrixDimsRefExpression(CG::MatrixDimsRefExpr*) {
    CG_FAIL("not built yet");
}
// END Members and matrices (QuorvelDomainTypeCheckerMatrices.cpp).

} // namespace QV::xform
