// Scaffold for the rule families that are not built yet; each family removes its section.

#include "type/QuorvelDomainTypeChecker.hpp"

#include "foundation/Assert.hpp"

namespace QV::xform {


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
