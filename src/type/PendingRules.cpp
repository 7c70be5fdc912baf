// Scaffold for the rule families that are not built yet; each family removes its section.

#include "type/QuorvelDomainTypeChecker.hpp"

#include "foundation/Assert.hpp"

namespace QV::xform {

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
