// Scaffold for the rule families that are not built yet; each family removes its section.

#include "type/QuorvelDomainTypeChecker.hpp"

#include "foundation/Assert.hpp"

namespace QV::xform {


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
CG::Type* QuorvelDomainTypeChecker::expectedOutputTypeForAUnaryMinusExpression(CG::UnaryExpr*) {
    CG_FAIL("not built yet");
}
CG::Type* QuorvelDomainTypeChecker::findUnifyingTypeForAComplexExpression(CG::Type*,
                                                                          CG::Type*) const {
    CG_FAIL("not built yet");
}
// END Complex values, unary minus, casts and statements (QuorvelDomainTypeCheckerComplex.cpp).

} // namespace QV::xform
