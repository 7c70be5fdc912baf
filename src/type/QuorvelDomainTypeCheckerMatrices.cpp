// The rules of structure members, matrix subscripts, expansions, all/any reductions and dimension
// queries. A value form (MemberVal, MatrixVal) gives the member or element itself; a reference form
// (MemberRef, MatrixRef) gives its address and takes the address of the structure or matrix.
//
//     s.b      with struct S { int16 b; } s     MemberRef(s, b)     : int16*
//     (s).b                                     MemberVal(s, b)     : int16
//     m[i, j]  with int16[3x4] m                MatrixRef(m, i, j)  : int16*
//     dims(m)                                   MatrixDimsRef(m)    : int32[2]*
//
// Besides the types, the rules check that a chart message and a structure member are indexed with
// as many subscripts as their matrices have dimensions.

#include "type/QuorvelDomainTypeChecker.hpp"

#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeTools.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "coder/Services.hpp"
#include "foundation/Assert.hpp"
#include "type/TypeMessages.hpp"
#include "type/TypeTools.hpp"

#include <cstring>
#include <string>

namespace QV::xform {

namespace {

#define QV_MATRIX_MESSAGE(Name, Component)                                                         \
    class Name : public resource_core::BaseMsgID {                                                 \
    public:                                                                                        \
        Name() : BaseMsgID(Component, #Name, 0) {}                                                 \
    }

QV_MATRIX_MESSAGE(IllegalStructureMemberAccessFromNonStructureType, "Quorvel:TypeChecking");
QV_MATRIX_MESSAGE(IllegalStructureMemberAccessNonExistentMember, "Quorvel:TypeChecking");
QV_MATRIX_MESSAGE(UnsupportedMemberAccessWithImportCustomCode, "Quorvel:TypeChecking");
QV_MATRIX_MESSAGE(ReferenceToAStructureMustBeAPointer, "Quorvel:TypeChecking");
QV_MATRIX_MESSAGE(UnexpectedTypeInMatrixIndex, "Quorvel:TypeChecking");
QV_MATRIX_MESSAGE(IllegalScalarMemberAccess, "Quorvel:cdr");

#undef QV_MATRIX_MESSAGE

/// The field that stands in for the members of a structure imported from custom code.
constexpr char kCustomCodePlaceholderField[] = "cair_cgir_dummy";

CG::Type* typeOf(CG::Expr* aExpr) { return aExpr != nullptr ? aExpr->type() : nullptr; }

bool isUnknown(CG::Type* aType) {
    return aType != nullptr && (aType->kind() == 2 || aType->kind() == 3);
}

CG::MatrixType* asMatrix(CG::Type* aType) {
    return CG::MatrixType::isa(aType) ? static_cast<CG::MatrixType*>(aType) : nullptr;
}

CG::PointerType* asPointer(CG::Type* aType) {
    return CG::PointerType::isa(aType) ? static_cast<CG::PointerType*>(aType) : nullptr;
}

/// Enumerations, booleans, char, the numeric types, inferred and fixed point.
bool isScalarKind(CG::Type* aType) {
    return CG::EnumType::isa(aType) || CG::QuasiNumericType::isa(aType);
}

bool isMemberExpr(CG::Expr* aExpr) {
    return CG::MemberRefExpr::isa(aExpr) || CG::MemberValExpr::isa(aExpr);
}

/// The placeholder of an imported custom-code structure: one integer field of a reserved name.
bool isCustomCodePlaceholder(CG::Type* aType) {
    if (!CG::StructType::isa(aType)) return false;
    auto* structure = static_cast<CG::StructType*>(aType);
    return structure->numFields() == 1 &&
           std::strcmp(structure->fieldName(0), kCustomCodePlaceholderField) == 0 &&
           CG::IntegerType::isa(structure->fieldType(0));
}

bool isOption9(Services const* aServices) {
    TransformOptions const* options = aServices->getOptions();
    return options != nullptr && options->option9();
}

/// The chart's action language is 0; false without a chart coder or a chart.
bool isActionLanguageZero(cdr::CtxCoder const* aCoder) {
    cdr::ChartCoder* chartCoder = aCoder != nullptr ? aCoder->getChartCoder() : nullptr;
    if (chartCoder == nullptr) return false;
    ir::Chart chart = chartCoder->getChart();
    return chart && chart->getActionLanguage() == 0;
}

/// The decimal text of a matrix's number of dimensions, as the member-dimension report shows it.
std::string dimensionText(CG::MatrixType const* aMatrix) {
    return std::to_string(aMatrix->numDimensions());
}

/// The variable that a value subscript reads: the operand of the dereference, or the first input
/// of a reinterpreting cast below it.
CG::Var* varReadBy(CG::DerefExpr* aDeref) {
    CG::Expr* read = aDeref->expr();
    if (type::isReinterpCastE(read)) read = CG::Node::asserting_cast<CG::CallExpr>(read)->input(0);
    return CG::Node::asserting_cast<CG::VarExpr>(read)->var();
}

} // namespace

// Structure members.

CG::Type* QuorvelDomainTypeChecker::getFieldTypeOf(CG::Type* aType, int aFieldIndex,
                                                   CG::Node* aNode) const {
    if (aFieldIndex >= 0) {
        if (CG::StructType::isa(aType))
            return static_cast<CG::StructType*>(aType)->fieldType(aFieldIndex);
        return logErrorAndGetErrorType(aNode, IllegalStructureMemberAccessFromNonStructureType());
    }
    if (isCustomCodePlaceholder(aType))
        return logErrorAndGetErrorType(aNode, UnsupportedMemberAccessWithImportCustomCode());
    if (!isOption9(fServices))
        return logErrorAndGetErrorType(aNode, IllegalStructureMemberAccessNonExistentMember());

    ErrorManager* errors = fServices->getErrorManager();
    if (CG::StaticMatrixType::isa(aType)) {
        CG::Expr* structure = CG::StructMemberExpr::cast(aNode)->structure();
        errors->reportError(structure, Quorvel::cdr::IllegalMemberDimensionMismatch(
                                           dimensionText(static_cast<CG::MatrixType*>(aType))));
        return logErrorAndGetErrorType(aNode, IllegalStructureMemberAccessFromNonStructureType());
    }
    if (CG::StructType::isa(aType)) {
        errors->reportError(aNode, IllegalStructureMemberAccessNonExistentMember());
        return fTypeFactory.errorType();
    }
    errors->reportError(aNode, IllegalStructureMemberAccessFromNonStructureType());
    return logErrorAndGetErrorType(aNode, IllegalStructureMemberAccessFromNonStructureType());
}

CG::Type* QuorvelDomainTypeChecker::expectedOutputTypeForAMemberValue(CG::MemberValExpr* aExpr) {
    CG::Type* field = getFieldTypeOf(typeOf(aExpr->structure()), aExpr->fieldIndex(), aExpr);
    return CG::cg_type_plain_type(field);
}

CG::Type*
QuorvelDomainTypeChecker::expectedOutputTypeForAMemberReference(CG::MemberRefExpr* aExpr) {
    CG::Type* structure = typeOf(aExpr->structure());
    if (isUnknown(structure)) return fTypeFactory.unknownType();
    CG::PointerType* pointer = asPointer(structure);
    if (pointer == nullptr)
        return logErrorAndGetErrorType(aExpr->structure(), ReferenceToAStructureMustBeAPointer());
    if (isUnknown(pointer->pointee())) return fTypeFactory.unknownType();
    CG::Type* field = getFieldTypeOf(pointer->pointee(), aExpr->fieldIndex(), aExpr);
    if (CG::ErrorType::isa(field)) return field;
    return fTypeFactory.pointerType(field);
}

// Matrix subscripts. Each rule first checks the subscripts in order and logs the first that may
// not index a matrix.

namespace {

CG::Expr* firstBadSubscript(QuorvelDomainTypeChecker const& aChecker, CG::MatrixSubExpr* aExpr) {
    for (std::uint32_t i = 0; i < aExpr->numDimensions(); ++i) {
        CG::Expr* subscript = aExpr->subscript(i);
        if (!aChecker.isAllowedSubscriptType(typeOf(subscript))) return subscript;
    }
    return nullptr;
}

/// Reports a chart message indexed with another number of subscripts than its payload has
/// dimensions; true when it did.
bool reportMessagePayloadMismatch(cdr::CtxCoder const* aCoder, Services const* aServices,
                                  CG::Var* aVar, CG::MatrixSubExpr* aExpr,
                                  CG::MatrixType const* aMatrix) {
    cdr::VarInfo const* info = aCoder != nullptr ? aCoder->getVarInfo(aVar) : nullptr;
    if (info == nullptr) return false;
    if (!info->getMessage()) return false;
    if (static_cast<int>(aExpr->numDimensions()) == aMatrix->numDimensions()) return false;
    ErrorManager* errors = aServices->getErrorManager();
    errors->reportError(aExpr, Quorvel::TypeChecking::MatrixDimensionsMismatchForMessagePayload(
                                   errors->getVarName(aVar)));
    return true;
}

} // namespace

CG::Type*
QuorvelDomainTypeChecker::expectedOutputTypeForAMatrixValueExpression(CG::MatrixValExpr* aExpr) {
    if (CG::Expr* bad = firstBadSubscript(*this, aExpr))
        return logErrorAndGetErrorType(bad, UnexpectedTypeInMatrixIndex());

    CG::Type* matrix = typeOf(aExpr->matrix());
    if (matrix == nullptr) return fTypeFactory.errorType();
    if (CG::MatrixType* matrixType = asMatrix(matrix)) {
        bool reported = false;
        if (CG::DerefExpr::isa(aExpr->matrix()))
            reported = reportMessagePayloadMismatch(
                fCtxCoder, fServices, varReadBy(static_cast<CG::DerefExpr*>(aExpr->matrix())),
                aExpr, matrixType);
        if (!reported) {
            int numSubscripts = static_cast<int>(aExpr->numDimensions());
            CG_ASSERT(numSubscripts == matrixType->numDimensions());
        }
        return CG::cg_type_plain_type(matrixType->base());
    }
    if (CG::PointerType::isanPxArrayType(matrix)) return fTypeFactory.doubleType();
    if (CG::PointerType* pointer = asPointer(matrix))
        return CG::cg_type_plain_type(pointer->pointee());
    if (isUnknown(matrix)) return fTypeFactory.unknownType();
    return fTypeFactory.errorType();
}

CG::Type* QuorvelDomainTypeChecker::expectedOutputTypeForAMatrixReferenceExpression(
    CG::MatrixRefExpr* aExpr) {
    if (CG::Expr* bad = firstBadSubscript(*this, aExpr))
        return logErrorAndGetErrorType(bad, UnexpectedTypeInMatrixIndex());

    CG::Expr* operand = aExpr->matrix();
    ErrorManager* errors = fServices->getErrorManager();
    if (CG::VarExpr::isa(operand)) {
        CG::Var* var = static_cast<CG::VarExpr*>(operand)->var();
        if (var != nullptr && isScalarKind(var->type()))
            errors->reportError(aExpr, Quorvel::TypeChecking::CannotBeDereferenced());
    }

    CG::Type* matrix = typeOf(operand);
    CG::PointerType* pointer = asPointer(matrix);
    if (pointer == nullptr && !isUnknown(matrix)) {
        // A dimensions query already names its matrix: indexing its sizes needs no report.
        if (CG::MatrixDimsValExpr::isa(operand) || CG::MatrixDimsRefExpr::isa(operand))
            return fTypeFactory.errorType();
        return logErrorAndGetErrorType(aExpr, Quorvel::TypeChecking::CannotBeDereferenced());
    }
    if (pointer == nullptr) return fTypeFactory.unknownType();

    bool memberChecks =
        isMemberExpr(operand) && isOption9(fServices) && isActionLanguageZero(fCtxCoder);
    CG::Type* base = getPlainBaseTypeOf(pointer);
    CG::MatrixType* matrixType = asMatrix(base);
    if (matrixType == nullptr) {
        if (CG::PointerType::isanPxArrayType(base))
            return fTypeFactory.pointerType(fTypeFactory.doubleType());
        if (memberChecks) errors->reportError(operand, IllegalScalarMemberAccess());
        // Indexing a pointer to a scalar keeps the pointer.
        return isUnknown(CG::TypeTools::stripPointerRecursively(base)) ? base : pointer;
    }

    int numSubscripts = static_cast<int>(aExpr->numDimensions());
    bool reported = false;
    if (CG::VarExpr::isa(operand))
        reported = reportMessagePayloadMismatch(
            fCtxCoder, fServices, static_cast<CG::VarExpr*>(operand)->var(), aExpr, matrixType);
    if (memberChecks && numSubscripts != matrixType->numDimensions()) {
        errors->reportError(
            operand, Quorvel::cdr::IllegalMemberDimensionMismatch(dimensionText(matrixType)));
        reported = true;
    }
    if (!reported) CG_ASSERT(numSubscripts == matrixType->numDimensions());
    return fTypeFactory.pointerType(matrixType->base());
}

// Other matrix expressions.

CG::Type*
QuorvelDomainTypeChecker::expectedOutputTypeForAMatrixExpansionExpression(CG::Expr* aExpr) {
    CG::Type* outType = aExpr->type();
    CG_ASSERT(CG::MatrixType::isa(outType));
    return outType;
}

CG::Type*
QuorvelDomainTypeChecker::expectedOutputTypeForAMatrixAllOrAnyExpression(CG::UnaryExpr* aExpr) {
    if (CG::ErrorType::isa(typeOf(aExpr->expr()))) return fTypeFactory.errorType();
    return fTypeFactory.boolType();
}

namespace {

/// The vector of a matrix's dimension sizes, one signed 32-bit integer per dimension.
CG::Type* dimensionsVectorOf(CG::TypeFactory const& aTypes, CG::MatrixType const* aMatrix) {
    auto numDimensions = static_cast<std::uint64_t>(aMatrix->numDimensions());
    return aTypes.matrixType(aTypes.sint32Type(), {numDimensions}, true);
}

} // namespace

CG::Type* QuorvelDomainTypeChecker::expectedOutputTypeForAMatrixDimsValExpression(
    CG::MatrixDimsValExpr* aExpr) {
    CG::MatrixType* matrixType = asMatrix(typeOf(aExpr->matrix()));
    CG_ASSERT(matrixType != nullptr);
    return dimensionsVectorOf(fTypeFactory, matrixType);
}

CG::Type* QuorvelDomainTypeChecker::expectedOutputTypeForAMatrixDimsRefExpression(
    CG::MatrixDimsRefExpr* aExpr) {
    CG::Type* pointerToMatrixType = typeOf(aExpr->matrix());
    CG_ASSERT(CG::PointerType::isa(pointerToMatrixType));
    CG::Type* matrixType = static_cast<CG::PointerType*>(pointerToMatrixType)->pointee();
    CG_ASSERT(CG::MatrixType::isa(matrixType));
    return fTypeFactory.pointerType(
        dimensionsVectorOf(fTypeFactory, static_cast<CG::MatrixType*>(matrixType)));
}

} // namespace QV::xform
