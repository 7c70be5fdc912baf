// Scaffold for the type tools that are not built yet.

#include "type/TypeTools.hpp"

#include "foundation/Assert.hpp"

namespace QV::xform::type {

bool isPxArray(CG::Type*) { CG_FAIL("not built yet"); }
bool isQVPellamVar(CG::Var*) { CG_FAIL("not built yet"); }
bool isaNonPxArrayPointerType(CG::Type*) { CG_FAIL("not built yet"); }
bool isTypeComplexScalarOrMatrix(CG::Type*) { CG_FAIL("not built yet"); }
bool isStringTypeOrMatrixOfStrings(CG::Type*) { CG_FAIL("not built yet"); }
bool is_dk_string_type(CG::Type const*) { CG_FAIL("not built yet"); }
bool isStrippedOffTypeNumeric(CG::Type*) { CG_FAIL("not built yet"); }
bool isStrippedOffTypeAStruct(CG::Type*) { CG_FAIL("not built yet"); }
bool isStrippedOffTypeAnEnum(CG::Type*) { CG_FAIL("not built yet"); }
bool isStrippedOffTypeCIntegral(CG::Type*) { CG_FAIL("not built yet"); }
// Settles the constant in bitwise and modulo expressions: true lets it take the other operand's
// element type, false sends it to the target's int.
bool isStrippedOffTypeIntegral(CG::Type*) { CG_FAIL("not built yet"); }
// Reached with null during the second pass, where no assignment supplies a target type. One true
// answer, for the target or for the other operand, makes the constant floating.
bool isStrippedOffTypeAReal(CG::Type*) { CG_FAIL("not built yet"); }
bool isStrippedOffTypeANonIntegerFixpoint(CG::Type*) { CG_FAIL("not built yet"); }
// Gates the conversions in the colon-equal lowering: on false the right side keeps its types and
// the expression is still turned into a plain assignment.
bool isStrippedOffTypeArithmetic(CG::Type*) { CG_FAIL("not built yet"); }
bool isIntegerTypeOfTargetIntSize(CG::Type*) { CG_FAIL("not built yet"); }
bool areComplexitiesCompatibleForAssignment(CG::Type*, CG::Type*) { CG_FAIL("not built yet"); }
CG::Type* cdr_type_strip_off_matrix(CG::Type*) { CG_FAIL("not built yet"); }
// Can be reached with null, for instance from a call whose callee has no function type. A null
// result is passed on by elementTypeOf and ends as an unsettled constant.
CG::Type* cdr_type_strip_off_complex_and_matrix(CG::Type*) { CG_FAIL("not built yet"); }
CG::Type* cdr_type_strip_off_fixpt(CG::Type*) { CG_FAIL("not built yet"); }
CG::Type* cdr_expand_type_to_matrix(CG::Type*, CG::Type*) { CG_FAIL("not built yet"); }
CG::Type* expandWithShapeAndComplexity(CG::Type*, ShapeAndComplexityInfo) {
    CG_FAIL("not built yet");
}
// The first argument supplies the element type and the second the shape and complexity, so
// swapping them would compile and give the wrong type.
CG::Type* expandWithShapeAndComplexity(CG::Type*, CG::Type*) { CG_FAIL("not built yet"); }
// Works in place through the pointer. The callers pass the address of a local copy, ignore the
// returned bool and test the outcome with FixptType::isa, so a type without a fixed-point form
// must fail that test.
bool convertStrippedOffTypeToFixpointTypeIfItIsAnIntegerType(CG::Type**) {
    CG_FAIL("not built yet");
}
CG::Type* createStandardIntegerFixptType(bool, int, CG::Ctx*) { CG_FAIL("not built yet"); }
bool normalizeType(CG::Type**) { CG_FAIL("not built yet"); }
CG::Type* simplifyType(CG::Type*) { CG_FAIL("not built yet"); }
CG::Type* getBehaviorTypeAccountingForWeakTyping(CG::Expr*, CG::TypeFactory*,
                                                 QV::cdr::CtxCoder const*) {
    CG_FAIL("not built yet");
}
bool areShapesEqual(CG::Type const*, CG::Type const*, bool) { CG_FAIL("not built yet"); }
unsigned skipSingletonDimensions(CG::MatrixType const*, unsigned, unsigned) {
    CG_FAIL("not built yet");
}
bool areShapesCastablyEqual(CG::MatrixType const*, CG::MatrixType const*, bool) {
    CG_FAIL("not built yet");
}
bool cdr_type_is_empty(CG::Type*) { CG_FAIL("not built yet"); }
bool areStructTypesRowMajorCompatible(CG::Type*, CG::Type*) { CG_FAIL("not built yet"); }
int cdr_cg_type_to_qvir_type_enum(CG::Type*) { CG_FAIL("not built yet"); }
char const* cdr_data_type_to_name(int, CG::Ctx*) { CG_FAIL("not built yet"); }
char const* cdr_cg_type_to_qv_type_name(CG::Type*) { CG_FAIL("not built yet"); }
char const* cdr_string_from_shape(CG::Type*) { CG_FAIL("not built yet"); }
// Feeds the type name into the converter's range warning, which puts an empty string in place of
// null.
char const* stringFromType(CG::Type*) { CG_FAIL("not built yet"); }
char const* getCalleeName(CG::AbstractCallExpr*) { CG_FAIL("not built yet"); }
bool isMathFunction(QV::cdr::CtxCoder const*, char const*) { CG_FAIL("not built yet"); }
CG::Fcn* getMathFunctionIfItExists(QV::cdr::CtxCoder const*, CG::CallExpr*, CG::TypeFactory*) {
    CG_FAIL("not built yet");
}
CG::Fcn* getMathFunction(QV::cdr::CtxCoder const*, CG::CallExpr*, char const*, CG::TypeFactory*) {
    CG_FAIL("not built yet");
}
bool isReinterpCastE(CG::Expr const*) { CG_FAIL("not built yet"); }
bool isSizeofCall(CG::CallExpr*) { CG_FAIL("not built yet"); }
CG::Expr* getCallToCustomCodeFunctionInSubtree(CG::Expr*) { CG_FAIL("not built yet"); }
void validateOperandOfAMatrixExpression(CG::Expr*) { CG_FAIL("not built yet"); }
ShapeAndComplexityInfo getCombinedShapeAndComplexity(CG::BinaryExpr*) { CG_FAIL("not built yet"); }
bool isStaticExpandCandidateType(CG::Type*) { CG_FAIL("not built yet"); }
CG::Type* getMatrixTypeIfCallRepresentsAStaticExpand(CG::AbstractCallExpr*, CG::FcnType*,
                                                     QV::cdr::CtxCoder const*) {
    CG_FAIL("not built yet");
}
// Null means that the expression holds no constant to convert, and the add, multiply and divide
// handlers then return quietly. A result must be a direct operand, since otherOperandOf compares
// it with lhs().
CG::Expr* getInferredConstantExpressionIfItExistsIn(CG::BinaryExpr*) { CG_FAIL("not built yet"); }
// Runs in the initializer list of the converter's constructor, so an exception from here leaves no
// converter behind and the tree untouched. Its result already has the signs folded in: 3 for - -
// 3.
double extractValueAsDoubleFromConstantExpression(CG::Expr*) { CG_FAIL("not built yet"); }

} // namespace QV::xform::type
