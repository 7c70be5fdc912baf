#pragma once
// Stateless questions and constructions on IR types and expressions that type checking, constant
// settling, cast insertion and the lowerings share. None of them reports a diagnostic; the
// functions on expressions throw a TypeException where they cannot go on. New types and strings
// belong to the context of the type at hand.

#include "qv_xform_export.hpp"

namespace CG {
class AbstractCallExpr;
class BinaryExpr;
class CallExpr;
class Ctx;
class Expr;
class Fcn;
class FcnType;
class MatrixType;
class Type;
class TypeFactory;
class Var;
} // namespace CG

namespace QV::cdr {
class CtxCoder;
}

namespace QV::xform::type {

/// The shape that a matrix expression takes (null for a scalar) and whether it is complex.
struct ShapeAndComplexityInfo {
    CG::Type* shape = nullptr;
    bool isComplex = false;
};

// Kind tests. Only the kind counts, never a qualifier; a null type passes none.

QV_XFORM_EXPORT bool isPxArray(CG::Type* aType);
QV_XFORM_EXPORT bool isQVPellamVar(CG::Var* aVar);
QV_XFORM_EXPORT bool isaNonPxArrayPointerType(CG::Type* aType);
QV_XFORM_EXPORT bool isTypeComplexScalarOrMatrix(CG::Type* aType);
bool isStringTypeOrMatrixOfStrings(CG::Type* aType);
QV_XFORM_EXPORT bool is_dk_string_type(CG::Type const* aType);
bool isStrippedOffTypeNumeric(CG::Type* aType);
QV_XFORM_EXPORT bool isStrippedOffTypeAStruct(CG::Type* aType);
bool isStrippedOffTypeAnEnum(CG::Type* aType);
QV_XFORM_EXPORT bool isStrippedOffTypeCIntegral(CG::Type* aType);
QV_XFORM_EXPORT bool isStrippedOffTypeIntegral(CG::Type* aType);
QV_XFORM_EXPORT bool isStrippedOffTypeAReal(CG::Type* aType);
QV_XFORM_EXPORT bool isStrippedOffTypeANonIntegerFixpoint(CG::Type* aType);
QV_XFORM_EXPORT bool isStrippedOffTypeArithmetic(CG::Type* aType);
bool isIntegerTypeOfTargetIntSize(CG::Type* aType);
QV_XFORM_EXPORT bool areComplexitiesCompatibleForAssignment(CG::Type* aLhs, CG::Type* aRhs);

// The matrix, complex and fixed-point wrappers. Null in, null out.

QV_XFORM_EXPORT CG::Type* cdr_type_strip_off_matrix(CG::Type* aType);
QV_XFORM_EXPORT CG::Type* cdr_type_strip_off_complex_and_matrix(CG::Type* aType);
QV_XFORM_EXPORT CG::Type* cdr_type_strip_off_fixpt(CG::Type* aType);

// Building types.

QV_XFORM_EXPORT CG::Type* cdr_expand_type_to_matrix(CG::Type* aType, CG::Type* aShape);
QV_XFORM_EXPORT CG::Type* expandWithShapeAndComplexity(CG::Type* aType,
                                                       ShapeAndComplexityInfo aInfo);
QV_XFORM_EXPORT CG::Type* expandWithShapeAndComplexity(CG::Type* aType, CG::Type* aLike);
QV_XFORM_EXPORT bool convertStrippedOffTypeToFixpointTypeIfItIsAnIntegerType(CG::Type** aType);
CG::Type* createStandardIntegerFixptType(bool aIsSigned, int aBits, CG::Ctx* aCtx);
QV_XFORM_EXPORT bool normalizeType(CG::Type** aType);
QV_XFORM_EXPORT CG::Type* simplifyType(CG::Type* aType);
QV_XFORM_EXPORT CG::Type* getBehaviorTypeAccountingForWeakTyping(CG::Expr* aExpr,
                                                                 CG::TypeFactory* aFactory,
                                                                 QV::cdr::CtxCoder const* aCoder);

// Shapes.

QV_XFORM_EXPORT bool areShapesEqual(CG::Type const* aA, CG::Type const* aB, bool aSameRank);
unsigned skipSingletonDimensions(CG::MatrixType const* aMatrix, unsigned aFrom, unsigned aCount);
QV_XFORM_EXPORT bool areShapesCastablyEqual(CG::MatrixType const* aA, CG::MatrixType const* aB,
                                            bool aLeadingUnknownMatchesAny);
QV_XFORM_EXPORT bool cdr_type_is_empty(CG::Type* aType);
QV_XFORM_EXPORT bool areStructTypesRowMajorCompatible(CG::Type* aA, CG::Type* aB);

// Names, as strings of the type's context.

QV_XFORM_EXPORT int cdr_cg_type_to_qvir_type_enum(CG::Type* aType);
char const* cdr_data_type_to_name(int aTypeEnum, CG::Ctx* aCtx);
QV_XFORM_EXPORT char const* cdr_cg_type_to_qv_type_name(CG::Type* aType);
QV_XFORM_EXPORT char const* cdr_string_from_shape(CG::Type* aType);
QV_XFORM_EXPORT char const* stringFromType(CG::Type* aType);

// Calls and functions.

char const* getCalleeName(CG::AbstractCallExpr* aCall);
QV_XFORM_EXPORT bool isMathFunction(QV::cdr::CtxCoder const* aCoder, char const* aName);
QV_XFORM_EXPORT CG::Fcn* getMathFunctionIfItExists(QV::cdr::CtxCoder const* aCoder,
                                                   CG::CallExpr* aCall, CG::TypeFactory* aFactory);
QV_XFORM_EXPORT CG::Fcn* getMathFunction(QV::cdr::CtxCoder const* aCoder, CG::CallExpr* aCall,
                                         char const* aName, CG::TypeFactory* aFactory);
QV_XFORM_EXPORT bool isReinterpCastE(CG::Expr const* aExpr);
bool isSizeofCall(CG::CallExpr* aCall);

// Matrix expressions.

QV_XFORM_EXPORT CG::Expr* getCallToCustomCodeFunctionInSubtree(CG::Expr* aRoot);
void validateOperandOfAMatrixExpression(CG::Expr* aOperand);
QV_XFORM_EXPORT ShapeAndComplexityInfo getCombinedShapeAndComplexity(CG::BinaryExpr* aExpr);
bool isStaticExpandCandidateType(CG::Type* aType);
QV_XFORM_EXPORT CG::Type*
getMatrixTypeIfCallRepresentsAStaticExpand(CG::AbstractCallExpr* aCall, CG::FcnType* aFcnType,
                                           QV::cdr::CtxCoder const* aCoder);

// Constants.

QV_XFORM_EXPORT CG::Expr* getInferredConstantExpressionIfItExistsIn(CG::BinaryExpr* aExpr);
QV_XFORM_EXPORT double extractValueAsDoubleFromConstantExpression(CG::Expr* aExpr);

} // namespace QV::xform::type
