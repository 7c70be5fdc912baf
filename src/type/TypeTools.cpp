/*
 * Answers questions about the types of chart expressions and derives new types from them. Most
 * tests first strip matrix and complex wrappers and then look at the element, while the builders
 * work the other way round: complexity goes on the element, then the shape goes around it. For
 * binary expressions and calls the shape comparisons decide whether matrix operands fit together,
 * and a misfit leaves as a TypeException that carries the offending node. The functions keep no
 * state between calls; new types come from the context of their inputs or from the factory passed
 * in.
 */
#include "type/TypeTools.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/symbol/Const.hpp"
#include "cg_ir/symbol/Intrinsic.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/transform/MajorityLoweringTools.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "cg_ir/type/TypeTools.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "fixpt/DataValue.hpp"
#include "foundation/Assert.hpp"
#include "type/TypeException.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace QV::xform::type {

namespace {

// A block string counts as unknown here, so callers that care about the difference must test for
// strings as well. A null type is not unknown.
bool isUnknown(CG::Type const* aType) {
    return aType != nullptr && (aType->typeKind() == CG::TypeKind::Unknown ||
                                aType->typeKind() == CG::TypeKind::BlockString);
}

bool isMatrix(CG::Type const* aType) { return CG::MatrixType::isa(aType); }

// Unchecked cast: call it only after isMatrix has accepted the type.
CG::MatrixType const* asMatrix(CG::Type const* aType) {
    return static_cast<CG::MatrixType const*>(aType);
}

bool isSingle(CG::Type const* aType) {
    return aType != nullptr && aType->typeKind() == CG::TypeKind::Single;
}

CG::Type* typeOf(CG::Expr const* aExpr) { return aExpr != nullptr ? aExpr->type() : nullptr; }

} // namespace

// ---------------------------------------------------------------------------------------------
// Kind tests

bool isPxArray(CG::Type* aType) {
    return aType != nullptr && aType->builtinId() == CG::BuiltinId::PxArray;
}

bool isQVPellamVar(CG::Var* aVar) { return aVar != nullptr && isPxArray(aVar->type()); }

bool isaNonPxArrayPointerType(CG::Type* aType) {
    return CG::PointerType::isa(aType) && !CG::PointerType::isanPxArrayType(aType);
}

bool isTypeComplexScalarOrMatrix(CG::Type* aType) {
    return CG::cg_type_is_complex_any(aType) ||
           (isMatrix(aType) && CG::cg_type_is_complex_any(CG::TypeTools::stripMatrix(aType)));
}

bool isStringTypeOrMatrixOfStrings(CG::Type* aType) {
    CG::Type* element = CG::TypeTools::stripMatrix(aType);
    return element != nullptr && (element->typeKind() == CG::TypeKind::String ||
                                  element->typeKind() == CG::TypeKind::BlockString);
}

// Follows pointers of any depth, so a pointer to a pointer to a block string passes too. Unlike
// isStringTypeOrMatrixOfStrings it does not look inside matrices and does not accept the plain
// string kind.
bool is_dk_string_type(CG::Type const* aType) {
    // Pointer types are interned by their pointee, so the chain ends.
    while (CG::PointerType::isa(aType))
        aType = static_cast<CG::PointerType const*>(aType->unqualified())->pointee();
    return aType != nullptr && aType->typeKind() == CG::TypeKind::BlockString;
}

bool isStrippedOffTypeNumeric(CG::Type* aType) {
    CG::Type* element = CG::TypeTools::stripMatrixAndComplex(aType);
    return element != nullptr && element->kind() >= 16 && element->kind() <= 23;
}

bool isStrippedOffTypeAStruct(CG::Type* aType) {
    return CG::StructType::isa(cdr_type_strip_off_matrix(aType));
}

bool isStrippedOffTypeAnEnum(CG::Type* aType) {
    return CG::EnumType::isa(cdr_type_strip_off_matrix(aType));
}

// Fixed-point types fail this test even when their values are whole numbers;
// isStrippedOffTypeIntegral is the one that admits those.
bool isStrippedOffTypeCIntegral(CG::Type* aType) {
    CG::Type* element = CG::TypeTools::stripMatrixAndComplex(aType);
    return CG::EnumType::isa(element) || CG::IntegerType::isa(element) ||
           (element != nullptr && element->typeKind() == CG::TypeKind::Boolean);
}

bool isStrippedOffTypeIntegral(CG::Type* aType) {
    CG::Type* element = CG::TypeTools::stripMatrixAndComplex(aType);
    if (CG::FixptType::isa(element)) return static_cast<CG::FixptType*>(element)->isIntegral();
    return isStrippedOffTypeCIntegral(aType);
}

// A PxArray pointer counts as a real, in line with normalizeType and getMathFunction, which put
// double in its place.
bool isStrippedOffTypeAReal(CG::Type* aType) {
    CG::Type* element = cdr_type_strip_off_complex_and_matrix(aType);
    return CG::TypeTools::isFloatType(element) || CG::PointerType::isanPxArrayType(element);
}

bool isStrippedOffTypeANonIntegerFixpoint(CG::Type* aType) {
    CG::Type* element = cdr_type_strip_off_complex_and_matrix(aType);
    return CG::FixptType::isa(element) && !static_cast<CG::FixptType*>(element)->isIntegral();
}

bool isStrippedOffTypeArithmetic(CG::Type* aType) {
    // The first two tests cover whole numbers and floating types. The last one is needed for
    // fixed-point types with a fractional part, which neither of them accepts.
    return isStrippedOffTypeIntegral(aType) || isStrippedOffTypeAReal(aType) ||
           CG::FixptType::isa(cdr_type_strip_off_complex_and_matrix(aType));
}

bool isIntegerTypeOfTargetIntSize(CG::Type* aType) {
    return CG::IntegerType::isa(aType) &&
           static_cast<CG::IntegerType*>(aType)->numBits() == aType->ctx()->target().fInt;
}

bool areComplexitiesCompatibleForAssignment(CG::Type* aLhs, CG::Type* aRhs) {
    // Only a complex value going into a real target is refused. Real into complex passes, and a
    // PxArray target takes either.
    return !isTypeComplexScalarOrMatrix(aRhs) || isTypeComplexScalarOrMatrix(aLhs) ||
           CG::PointerType::isanPxArrayType(aLhs);
}

// ---------------------------------------------------------------------------------------------
// Wrappers

CG::Type* cdr_type_strip_off_matrix(CG::Type* aType) {
    CG::Type* plain = CG::cg_type_plain_type(aType);
    // The plain type serves only the matrix test. A type that is not a matrix comes back exactly
    // as it was given, not in its plain form.
    return isMatrix(plain) ? static_cast<CG::MatrixType*>(plain)->base() : aType;
}

CG::Type* cdr_type_strip_off_complex_and_matrix(CG::Type* aType) {
    // The matrix has to go first: in a matrix of complex numbers the complex type is the matrix's
    // element and is not visible until the matrix is removed.
    CG::Type* element = cdr_type_strip_off_matrix(aType);
    return CG::cg_type_is_complex_any(element) ? CG::cg_type_complex_base_any(element) : element;
}

CG::Type* cdr_type_strip_off_fixpt(CG::Type* aType) {
    CG::Type* element = cdr_type_strip_off_complex_and_matrix(aType);
    return CG::FixptType::isa(element) ? static_cast<CG::FixptType*>(element)->base() : element;
}

// ---------------------------------------------------------------------------------------------
// Building types

CG::Type* cdr_expand_type_to_matrix(CG::Type* aType, CG::Type* aShape) {
    // A type that is already a matrix keeps its own shape, even where aShape differs. Null, a
    // PxArray and a shape that is no matrix also leave the type as it is, so callers can pass any
    // pair without testing first.
    if (aType == nullptr || isMatrix(aType) || !isMatrix(aShape) ||
        CG::PointerType::isanPxArrayType(aType))
        return aType;
    auto const* shape = asMatrix(aShape);
    // The creation is filled in steps: start with the element and the static or dynamic choice,
    // set the majority, add the dimensions in the order of the shape, then end it to obtain the
    // type.
    CG::MatrixTypeCreation creation =
        CG::cg_type_matrix_create_start(aType, CG::DynamicMatrixType::isa(shape));
    CG::cg_type_matrix_create_set_col_maj(creation, shape->isColumnMajor());
    for (int i = 0; i < shape->numDimensions(); ++i) {
        CG::Size64 size = shape->dimensionSize(i);
        // A dimension without a known size is carried over by its symbolic upper bound, so the new
        // matrix keeps the same bound as the shape it copies.
        if (size.isKnown())
            CG::cg_type_matrix_create_add_dimension(creation, shape->dimensionFlag(i), size);
        else
            CG::cg_type_matrix_create_add_symbolic_dimension(
                creation, shape->dimensionFlag(i), shape->dimensionUpperBoundSymbolicSize(i));
    }
    return CG::cg_type_matrix_create_end(creation, nullptr, nullptr);
}

CG::Type* expandWithShapeAndComplexity(CG::Type* aType, ShapeAndComplexityInfo aInfo) {
    if (aType == nullptr) return nullptr;
    // Complexity is applied before the shape, because the matrix is built around a complex
    // element. A double with a 2x3 shape and isComplex set becomes a 2x3 matrix of complex
    // doubles.
    if (aInfo.isComplex) aType = CG::TypeFactory(aType->ctx()).customComplexType(aType);
    return aInfo.shape != nullptr ? cdr_expand_type_to_matrix(aType, aInfo.shape) : aType;
}

// Takes over from aLike what aType lacks. A double with a complex 2x3 aLike becomes a complex 2x3
// matrix; if aLike is real, or aType is complex already, only the shape is added.
CG::Type* expandWithShapeAndComplexity(CG::Type* aType, CG::Type* aLike) {
    if (aType != nullptr && isTypeComplexScalarOrMatrix(aLike) &&
        !isTypeComplexScalarOrMatrix(aType)) {
        CG::Type* element = CG::TypeTools::stripMatrix(aType);
        CG::Type* complex = CG::TypeFactory(element->ctx()).customComplexType(element);
        return cdr_expand_type_to_matrix(complex, aLike);
    }
    return cdr_expand_type_to_matrix(aType, aLike);
}

CG::Type* createStandardIntegerFixptType(bool aIsSigned, int aBits, CG::Ctx* aCtx) {
    CG::FixptType* fixpt =
        CG::TypeFactory(aCtx).fixptType(aIsSigned, aBits, 1.0, 0, 0.0, false, nullptr);
    // The standard name is computed by the type itself, so the type has to exist before it can be
    // named.
    fixpt->setNameOrRevert(fixpt->createStdName());
    return fixpt;
}

// Writes through aType in every case: the matrix and complex wrappers are gone afterwards even
// when the result is false. A matrix of int16 becomes a signed 16-bit fixed-point type and gives
// true; a matrix of double becomes plain double and gives false. A caller that still needs the
// shape must keep the original type.
bool convertStrippedOffTypeToFixpointTypeIfItIsAnIntegerType(CG::Type** aType) {
    CG_ASSERT(aType != nullptr);
    *aType = cdr_type_strip_off_complex_and_matrix(*aType);
    CG::Type* element = *aType;
    // A type that is fixed point already needs no conversion, so false does not mean that the
    // result is not fixed point.
    if (element == nullptr || CG::FixptType::isa(element)) return false;
    CG::Ctx* ctx = element->ctx();
    // An enumeration is treated as a signed integer of the target's nominal width, whatever its
    // values are.
    if (CG::EnumType::isa(element)) {
        *aType =
            createStandardIntegerFixptType(true, CG::getEmbeddedTargetNominalInteger(ctx), ctx);
        return true;
    }
    // A boolean becomes an unsigned 8-bit type.
    if (element->typeKind() == CG::TypeKind::Boolean) {
        *aType = createStandardIntegerFixptType(false, 8, ctx);
        return true;
    }
    if (CG::IntegerType::isa(element)) {
        auto* integer = static_cast<CG::IntegerType*>(element);
        *aType = createStandardIntegerFixptType(integer->isSigned(), integer->numBits(), ctx);
        return true;
    }
    return false;
}

bool normalizeType(CG::Type** aType) {
    CG_ASSERT(aType != nullptr);
    // The PxArray is replaced before the conversion, which would not turn it into a number. The
    // result only reports a conversion from integer to fixed point, so this replacement by double
    // still returns false.
    if (CG::PointerType::isanPxArrayType(*aType))
        *aType = CG::TypeFactory((*aType)->ctx()).doubleType();
    return convertStrippedOffTypeToFixpointTypeIfItIsAnIntegerType(aType);
}

// Replaces a fixed-point type that is a standard integer by its base type and leaves every other
// type untouched, wrappers included. The wrappers stripped for the test are put back around the
// base: first complexity, then the shape of aType.
CG::Type* simplifyType(CG::Type* aType) {
    CG::Type* element = cdr_type_strip_off_complex_and_matrix(aType);
    if (!CG::FixptType::isa(element) || !static_cast<CG::FixptType*>(element)->isStandardInteger())
        return aType;
    CG::Type* base = static_cast<CG::FixptType*>(element)->base();
    // Complexity is read from the element, after the matrix is removed and before the complex base
    // is taken; the stripped element above no longer shows it.
    if (CG::cg_type_is_complex_any(cdr_type_strip_off_matrix(aType)))
        base = CG::TypeFactory(base->ctx()).customComplexType(base);
    return cdr_expand_type_to_matrix(base, aType);
}

namespace {

/// Variable roles that a weakly typed chart reads and writes through their behaviour type.
constexpr int kWeaklyTypedVarRoles[] = {9, 10};

} // namespace

// Yields a type based on the behaviour type of the variable only if all of these hold: the
// expression is a variable or an element reference to one, the variable has one of the listed
// roles, the chart enables weak typing, and a behaviour type exists. As soon as one fails, the
// expression's own type is returned, which is null for a null expression.
CG::Type* getBehaviorTypeAccountingForWeakTyping(CG::Expr* aExpr, CG::TypeFactory* aFactory,
                                                 QV::cdr::CtxCoder const* aCoder) {
    CG::Type* fallback = typeOf(aExpr);
    CG::Expr* examined = aExpr;
    bool element = false;
    // For an element reference the information hangs on the variable that holds the matrix. Only
    // one level is looked through: if the matrix is itself a computed expression, the fallback
    // applies.
    if (CG::MatrixRefExpr::isa(aExpr)) {
        examined = static_cast<CG::MatrixSubExpr*>(aExpr)->matrix();
        element = true;
    }
    if (!CG::VarExpr::isa(examined) || aCoder == nullptr) return fallback;
    CG::Var* var = static_cast<CG::VarExpr*>(examined)->var();
    QV::cdr::VarInfo const* info = var != nullptr ? aCoder->getVarInfo(var) : nullptr;
    if (info == nullptr || std::ranges::find(kWeaklyTypedVarRoles, info->getVarType()) ==
                               std::end(kWeaklyTypedVarRoles))
        return fallback;
    // Without a chart, weak typing is off.
    QV::cdr::ChartCoder const* chartCoder = aCoder->getChartCoder();
    if (chartCoder == nullptr) return fallback;
    {
        QV::ir::Chart chart = chartCoder->getChart();
        if (!chart || !chart->weakTypingEnabled) return fallback;
    }
    CG::Type* behavior = info->getBehaviorType(examined->ctx());
    if (behavior == nullptr) return fallback;
    // The behaviour type describes the whole variable, while the expression names one element, so
    // its base is taken. The cast asserts that an indexed variable has a matrix as its behaviour
    // type.
    if (element) behavior = CG::assertingCast<CG::MatrixType>(behavior)->base();
    return aFactory->pointerType(behavior);
}

// ---------------------------------------------------------------------------------------------
// Shapes

bool areShapesEqual(CG::Type const* aA, CG::Type const* aB, bool aSameRank) {
    // A PxArray on either side matches everything, scalars included, so this test has to come
    // before the matrix tests.
    if (CG::PointerType::isanPxArrayType(aA) || CG::PointerType::isanPxArrayType(aB)) return true;
    // Two types that are not matrices have equal shapes. A scalar and a 1x1 matrix do not, because
    // one of them is a matrix and the other is not.
    if (!isMatrix(aA)) return !isMatrix(aB);
    if (!isMatrix(aB)) return false;
    auto const* a = asMatrix(aA);
    auto const* b = asMatrix(aB);
    int countA = a->numDimensions();
    int countB = b->numDimensions();
    if (aSameRank && countA != countB) return false;
    int common = std::min(countA, countB);
    for (int i = 0; i < common; ++i)
        if (a->dimensionSize(i) != b->dimensionSize(i)) return false;
    // Dimensions beyond the common ones must all be 1. Without aSameRank, 3x4 equals 3x4x1 but not
    // 3x4x2. With equal ranks the loop has nothing to do.
    auto const* longer = countA > countB ? a : b;
    for (int i = common; i < longer->numDimensions(); ++i)
        if (longer->dimensionSize(i) != CG::Size64(1)) return false;
    return true;
}

// Returns the first index from aFrom on whose size is not 1, or aCount if there is none, so
// callers can compare the result with the count to detect the end.
unsigned skipSingletonDimensions(CG::MatrixType const* aMatrix, unsigned aFrom, unsigned aCount) {
    unsigned index = aFrom;
    while (index < aCount && aMatrix->dimensionSize(static_cast<int>(index)) == CG::Size64(1))
        ++index;
    return index;
}

// Compares the dimensions that are not 1, in order, and ignores where the ones stand. 1x3 and 3x1
// match, since both reduce to a single 3; 2x3 and 3x2 do not, since 2 meets 3 first.
bool areShapesCastablyEqual(CG::MatrixType const* aA, CG::MatrixType const* aB,
                            bool aLeadingUnknownMatchesAny) {
    auto const* a = CG::assertingCast<CG::MatrixType>(const_cast<CG::MatrixType*>(aA));
    auto const* b = CG::assertingCast<CG::MatrixType>(const_cast<CG::MatrixType*>(aB));
    if (a->equals(b, CG::TypeCmpOptions{}) || areShapesEqual(a, b, false)) return true;
    // Two dynamic matrices have to pass one of the strict tests above; dropping singleton
    // dimensions is allowed only if at least one side is not dynamic.
    if (CG::DynamicMatrixType::isa(a) && CG::DynamicMatrixType::isa(b)) return false;
    auto countA = static_cast<unsigned>(a->numDimensions());
    auto countB = static_cast<unsigned>(b->numDimensions());
    // One symbolic dimension on either side switches off the comparison of sizes for the whole
    // pair. What remains is that both must have the same number of dimensions other than 1.
    bool symbolic = a->hasSymbolicDimensions() || b->hasSymbolicDimensions();
    unsigned indexA = skipSingletonDimensions(a, 0, countA);
    unsigned indexB = skipSingletonDimensions(b, 0, countB);
    while (indexA < countA && indexB < countB) {
        // The exemption covers only the very first dimension of aA, and only while its size is
        // unknown. It does not look at aB, so swapping the arguments can change the answer.
        bool anyLeading =
            aLeadingUnknownMatchesAny && indexA == 0 && !a->dimensionSize(0).isKnown();
        if (!symbolic && !anyLeading &&
            a->dimensionSize(static_cast<int>(indexA)) !=
                b->dimensionSize(static_cast<int>(indexB)))
            return false;
        indexA = skipSingletonDimensions(a, indexA + 1, countA);
        indexB = skipSingletonDimensions(b, indexB + 1, countB);
    }
    // Both sides must run out together. For 3x4 against 3x4x2 the first is used up after two steps
    // while the 2 is left over, so they do not match.
    return indexA == countA && indexB == countB;
}

namespace {

/// aInProgress holds the structures whose fields are being examined: one met again points to
/// itself, and a structure that holds itself is not empty.
bool isEmptyType(CG::Type* aType, std::set<CG::Type*>& aInProgress) {
    aType = CG::TypeTools::stripPointerRecursively(aType);
    if (aType == nullptr || CG::PointerType::isa(aType)) return false;
    // Of the matrices only a static one can be empty. A dynamic matrix falls through to the
    // structure test and counts as not empty.
    if (CG::StaticMatrixType::isa(aType))
        return static_cast<CG::StaticMatrixType*>(aType)->isEmpty();
    if (!CG::StructType::isa(aType)) return false;
    auto* structure = static_cast<CG::StructType*>(aType);
    if (!aInProgress.insert(structure->unqualified()).second) return false;
    // A structure is empty when all its fields are, which includes a structure without fields. The
    // loop stops at the first field that is not empty.
    bool empty = true;
    for (int i = 0; empty && i < structure->numFields(); ++i)
        empty = isEmptyType(structure->fieldType(i), aInProgress);
    // The entry marks only the current path. If it stayed, a second field of the same empty
    // structure would be taken for a recursion, and the enclosing structure would wrongly count as
    // not empty.
    aInProgress.erase(structure->unqualified());
    return empty;
}

} // namespace

bool cdr_type_is_empty(CG::Type* aType) {
    std::set<CG::Type*> inProgress;
    return isEmptyType(aType, inProgress);
}

// Compares the raised forms of both structures, so that a difference which raising removes does
// not count. If either type is not a structure the answer is false.
bool areStructTypesRowMajorCompatible(CG::Type* aA, CG::Type* aB) {
    if (!CG::StructType::isa(aA) || !CG::StructType::isa(aB)) return false;
    CG::Ctx* ctx = aB->ctx();
    // What the tools remember lives as long as this comparison.
    CG::ScopedPool scratch(ctx);
    // The tools allocate from the scratch pool and are declared after it, so they are destroyed
    // before the pool is.
    CG::transform::MajorityLoweringTools tools(ctx, scratch.pool());
    // A structure raises to a structure, never to nothing.
    CG::Type* raisedB = CG::assertingCast<CG::StructType>(tools.raiseMajorityType(aB));
    CG::Type* raisedA = CG::assertingCast<CG::StructType>(tools.raiseMajorityType(aA));
    CG::TypeCmpOptions scopesOnly;
    scopesOnly.fScopeCmp = 1;
    return raisedB->equals(raisedA, scopesOnly);
}

// ---------------------------------------------------------------------------------------------
// Names

namespace {

struct TypeName {
    // Repeats the row's own position in the table, which lets cdr_data_type_to_name assert that no
    // row was moved or left out.
    int typeEnum;
    std::u16string_view name;
};

/// The chart's data types, indexed by their enumeration.
constexpr TypeName sTypeNames[] = {
    {0, u"unknown"},     {1, u"boolean"},     {2, u"state"},           {3, u"uint8"},
    {4, u"int8"},        {5, u"uint16"},      {6, u"int16"},           {7, u"uint32"},
    {8, u"int32"},       {9, u"single"},      {10, u"double"},         {11, u"fixpt"},
    {12, u"pl"},         {13, u"structure"},  {14, u"enumerated"},     {15, u"inherited"},
    {16, u"expression"}, {17, u"bus object"}, {18, u"custom integer"}, {19, u"string"},
    {20, u"void"},       {21, u"nonvoid"},    {22, u"anyinteger"},     {23, u"cgtype"},
};

/// The chart data types that need no name of their own.
enum ChartDataType : int {
    // The values are positions in sTypeNames, so a change here needs the same change in the table:
    // 7, for instance, must stay the row of uint32.
    kBooleanData = 1,
    kUint8Data = 3,
    kInt8Data = 4,
    kUint16Data = 5,
    kInt16Data = 6,
    kUint32Data = 7,
    kInt32Data = 8,
    kSingleData = 9,
    kDoubleData = 10,
    kPxArrayData = 12,
    kStringData = 19,
    kNonvoidData = 21,
    kCgTypeData = 23,
};

// Maps one builtin id to one chart data type. Char shares int8, and a type without a builtin id
// gives nonvoid. Wider integers are handled by the caller before it gets here.
int cdr_cg_type_enum_to_qv_type_enum(CG::BuiltinId aId) {
    switch (aId) {
    case CG::BuiltinId::None:
        return kNonvoidData;
    case CG::BuiltinId::Single:
        return kSingleData;
    case CG::BuiltinId::Double:
        return kDoubleData;
    case CG::BuiltinId::Int8:
    case CG::BuiltinId::Char:
        return kInt8Data;
    case CG::BuiltinId::Int16:
        return kInt16Data;
    case CG::BuiltinId::Int32:
        return kInt32Data;
    case CG::BuiltinId::UInt8:
        return kUint8Data;
    case CG::BuiltinId::UInt16:
        return kUint16Data;
    case CG::BuiltinId::UInt32:
        return kUint32Data;
    case CG::BuiltinId::Boolean:
        return kBooleanData;
    case CG::BuiltinId::String:
        return kStringData;
    case CG::BuiltinId::PxArray:
        return kPxArrayData;
    }
    CG_ASSERT(false);
    return kNonvoidData;
}

} // namespace

// Classifies the element, not the whole: matrix, complex and fixed-point wrappers are removed
// first, so a complex matrix with an int16 base gives 6. The special cases must precede the lookup
// by builtin id, which knows neither enumerations nor 64-bit integers.
int cdr_cg_type_to_qvir_type_enum(CG::Type* aType) {
    CG::Type* cgType = aType;
    CG_ASSERT(cgType != nullptr);
    CG::Type* element = cdr_type_strip_off_fixpt(cgType);
    if (CG::EnumType::isa(element)) return static_cast<int>(QV::ir::DataType::QV_ENUM_TYPE);
    if (is_dk_string_type(element)) return kStringData;
    // The table of chart types ends at 32-bit integers. A 64-bit one is therefore reported as 23,
    // and cdr_cg_type_to_qv_type_name then prints the IR's own text for it.
    if (element->kind() == 18 ||
        (CG::IntegerType::isa(element) && static_cast<CG::IntegerType*>(element)->numBits() == 64))
        return kCgTypeData;
    return cdr_cg_type_enum_to_qv_type_enum(element->builtinId());
}

char const* cdr_data_type_to_name(int aTypeEnum, CG::Ctx* aCtx) {
    int typeEnum = aTypeEnum;
    CG_ASSERT(typeEnum >= 0 && typeEnum < static_cast<int>(std::size(sTypeNames)));
    auto index = static_cast<std::size_t>(typeEnum);
    CG_ASSERT(typeEnum == sTypeNames[index].typeEnum);
    return aCtx->cgString(sTypeNames[index].name);
}

char const* cdr_cg_type_to_qv_type_name(CG::Type* aType) {
    // A fixed-point type is named before it is classified, because classification reduces it to
    // its base and the scaling would be missing from the name.
    if (CG::FixptType::isa(aType)) return static_cast<CG::FixptType*>(aType)->createStdName();
    int typeEnum = cdr_cg_type_to_qvir_type_enum(aType);
    if (typeEnum == kCgTypeData) {
        CG::Type* element = cdr_type_strip_off_fixpt(aType);
        return aType->ctx()->cgString(element->toShortString(element->ctx()->pool()));
    }
    return cdr_data_type_to_name(typeEnum, aType->ctx());
}

// Writes the sizes separated by blanks: a 2x3 matrix gives "[2 3]", and with an unknown second
// size "[2 -1]". Anything that is not a matrix gives "scalar".
char const* cdr_string_from_shape(CG::Type* aType) {
    if (!isMatrix(aType)) return "scalar";
    auto const* matrix = asMatrix(aType);
    std::string text = "[";
    for (int i = 0; i < matrix->numDimensions(); ++i) {
        if (i > 0) text += ' ';
        CG::Size64 size = matrix->dimensionSize(i);
        text += size.isKnown() ? std::to_string(size.toType<int>()) : std::string("-1");
    }
    text += ']';
    return aType->ctx()->cgString(text);
}

char const* stringFromType(CG::Type* aType) {
    CG_ASSERT(aType != nullptr);
    if (CG::StructType::isa(aType)) {
        // A structure declared inside a function is shown as the IR writes it, so that it is not
        // taken for a global one of the same name.
        CG::Scope* scope = aType->scope();
        if (scope != nullptr && scope->owner() != nullptr)
            return aType->toShortString(aType->ctx()->pool());
        return aType->name();
    }
    // Enumerations are shown by their own name; classified as below, they would all get the same
    // general word.
    if (CG::EnumType::isa(aType)) return aType->name();
    char const* name = cdr_cg_type_to_qv_type_name(aType);
    if (CG::FixptType::isa(aType))
        return aType->ctx()->cgString(std::string("pellam.fxo (") + name + ")");
    return name;
}

// ---------------------------------------------------------------------------------------------
// Calls and functions

char const* getCalleeName(CG::AbstractCallExpr* aCall) {
    // The callee has to be a constant expression; a call through a computed callee stops at the
    // assertion. The name can still be null, and callers must check for that.
    CG::ConstExpr* calleeExpr = CG::ConstExpr::cast(aCall->callee());
    CG_ASSERT(calleeExpr != nullptr);
    CG::Const* callee = calleeExpr->value();
    return callee != nullptr ? callee->name() : nullptr;
}

namespace {

/// Intrinsics that replace a math call of their name.
constexpr int kMathIntrinsics[] = {0,  2,  4,  6,  7,  8,  9,  10, 11, 13, 14,
                                   15, 16, 17, 18, 22, 23, 24, 25, 27, 43};

/// Intrinsics of one floating operand, computed in single for a single operand.
constexpr int kUnaryFloatIntrinsics[] = {0, 2, 4, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17, 22};

/// Intrinsics of two floating operands.
constexpr int kBinaryFloatIntrinsics[] = {23, 24, 25};

bool contains(auto const& aIds, int aId) { return std::ranges::find(aIds, aId) != std::end(aIds); }

/// Integer overflow wraps unless the chart saturates; rounding mode 4 is carried for the binding.
CG::MathModes mathModesFor(QV::cdr::CtxCoder const* aCoder) {
    CG::MathModes modes{0, 4};
    QV::cdr::ChartCoder const* chartCoder = aCoder != nullptr ? aCoder->getChartCoder() : nullptr;
    if (chartCoder != nullptr) {
        QV::ir::Chart chart = chartCoder->getChart();
        if (chart && chart->saturateOnIntegerOverflow) modes.fOverflow = 1;
    }
    return modes;
}

// The first operand's type also serves as the result type and supplies the context. The list must
// therefore not be empty, and its order matters: {single, int} asks for a function that returns
// single.
CG::Fcn* lookupIntrinsicFunction(QV::cdr::CtxCoder const* aCoder, CG::Intrinsic::Id aId,
                                 std::vector<CG::Type*> const& aOperands) {
    return CG::IntrinsicFcn::lookup(aOperands.front()->ctx(), aId, aOperands, {aOperands.front()},
                                    mathModesFor(aCoder));
}

} // namespace

bool isMathFunction(QV::cdr::CtxCoder const*, char const* aName) {
    if (aName == nullptr) return false;
    std::string_view name(aName);
    // These two are listed by name because getMathFunction resolves them by name as well: rand to
    // a library function, and fabs to the absolute value intrinsic.
    if (name == "rand" || name == "fabs") return true;
    return contains(kMathIntrinsics, CG::Intrinsic::fromName(name));
}

CG::Fcn* getMathFunctionIfItExists(QV::cdr::CtxCoder const* aCoder, CG::CallExpr* aCall,
                                   CG::TypeFactory* aFactory) {
    char const* name = getCalleeName(aCall);
    // Only a call whose type is still unknown is resolved. One that already has a type keeps it
    // and gives null here.
    if (name == nullptr || !isUnknown(aCall->type())) return nullptr;
    return getMathFunction(aCoder, aCall, name, aFactory);
}

// Chooses the overload by the element types of the arguments, so a call on a matrix finds the
// scalar function of its element. Null means that no math function of this name is offered. aName
// must not be null, as a string view is built from it at once.
CG::Fcn* getMathFunction(QV::cdr::CtxCoder const* aCoder, CG::CallExpr* aCall, char const* aName,
                         CG::TypeFactory* aFactory) {
    std::string_view name(aName);
    if (name == "rand")
        return CG::LibraryFcn::lookup(aCall->ctx(), CG::AlgorithmIntrinsic::RAND,
                                      aFactory->embeddedIntType());

    CG::Intrinsic::Id id = CG::Intrinsic::fromName(name);
    // A missing argument gives null instead of reading past the inputs. The choices below treat
    // such a null as not single.
    auto strippedInput = [&](std::uint32_t aIndex) -> CG::Type* {
        if (aIndex >= aCall->numInputs()) return nullptr;
        return cdr_type_strip_off_complex_and_matrix(typeOf(aCall->input(aIndex)));
    };
    CG::Type* first = strippedInput(0);
    CG::Type* second = strippedInput(1);
    // Forcing the operand to double makes fabs compute in double for every argument, so fabs of a
    // single or of an int16 yields double, whereas the absolute value intrinsic called by its own
    // name keeps those types.
    if (id == CG::Intrinsic::OTHER && name == "fabs") {
        id = CG::Intrinsic::ABS;
        first = aFactory->doubleType();
    }
    if (CG::PointerType::isanPxArrayType(first)) first = aFactory->doubleType();
    if (CG::PointerType::isanPxArrayType(second)) second = aFactory->doubleType();

    CG::Type* single = aFactory->singleType();
    // Single is used only for a single argument. Integers, fixed-point types and a missing
    // argument all lead to double.
    CG::Type* floating = isSingle(first) ? single : aFactory->doubleType();
    if (contains(kUnaryFloatIntrinsics, id)) return lookupIntrinsicFunction(aCoder, id, {floating});
    if (contains(kBinaryFloatIntrinsics, id)) {
        // Both operands must be single for a single result; one single and one double compute in
        // double. A missing second operand does not prevent single.
        if (isSingle(first) && (second == nullptr || isSingle(second)))
            return lookupIntrinsicFunction(aCoder, id, {single, single});
        return lookupIntrinsicFunction(aCoder, id,
                                       {aFactory->doubleType(), aFactory->doubleType()});
    }
    switch (id) {
    case CG::Intrinsic::ABS:
        // The absolute value works in the operand's own type if that is arithmetic, so int16 stays
        // int16. Anything else is computed in double.
        return lookupIntrinsicFunction(
            aCoder, id, {isStrippedOffTypeArithmetic(first) ? first : aFactory->doubleType()});
    case CG::Intrinsic::LDEXP:
        // The second operand is the target's int, whatever type the call passes; the result
        // follows the first.
        return lookupIntrinsicFunction(aCoder, id, {floating, aFactory->targetIntType()});
    case CG::Intrinsic::LABS:
        return lookupIntrinsicFunction(
            aCoder, id, {CG::IntegerType::isa(first) ? first : aFactory->embeddedIntType()});
    default:
        return nullptr;
    }
}

// Recognizes the cast by the library function behind the call, not by a name. A call without a
// known callee is simply not one.
bool isReinterpCastE(CG::Expr const* aExpr) {
    if (!CG::CallExpr::isa(aExpr)) return false;
    CG::Fcn* callee = static_cast<CG::CallExpr const*>(aExpr)->calleeFcnOrNull();
    return CG::LibraryFcn::isa(callee) &&
           static_cast<CG::LibraryFcn*>(callee)->algorithmIntrinsic() ==
               CG::AlgorithmIntrinsic::REINTERPRET_CAST;
}

bool isSizeofCall(CG::CallExpr* aCall) {
    CG::Fcn* callee = aCall->calleeFcn();
    if (callee->name() == nullptr || std::strcmp(callee->name(), "sizeof") != 0 ||
        aCall->numInputs() != 1)
        return false;
    CG::Type* inputType = typeOf(aCall->input(0));
    // An argument without a type is accepted, but one whose type is unknown or untyped is not, and
    // the call then does not count as sizeof.
    return inputType == nullptr ||
           (!isUnknown(inputType) && inputType->typeKind() != CG::TypeKind::Untyped);
}

// ---------------------------------------------------------------------------------------------
// Matrix expressions

CG::Expr* getCallToCustomCodeFunctionInSubtree(CG::Expr* aRoot) {
    if (aRoot == nullptr) return nullptr;
    for (CG::ExprPreOrderIterator walk(aRoot, true); walk.current() != nullptr; walk.advance()) {
        CG::Expr* expr = walk.current();
        // Subtrees of matrix type are left out with everything beneath them. If the root itself is
        // a matrix, nothing is searched and the result is null.
        if (isMatrix(expr->type())) {
            walk.abandonSubtree();
            continue;
        }
        // A call to custom code is one whose result type is not known.
        if (CG::CallExpr::isa(expr) && isUnknown(expr->type()) &&
            !isStringTypeOrMatrixOfStrings(expr->type()))
            return expr;
    }
    return nullptr;
}

void validateOperandOfAMatrixExpression(CG::Expr* aOperand) {
    if (aOperand == nullptr) return;
    // The search for a custom code call comes first. Such a call has an unknown type itself, so
    // the test below would otherwise report it with the more general message.
    if (CG::Expr* call = getCallToCustomCodeFunctionInSubtree(aOperand))
        throw TypeException<Quorvel::TypeChecking::CustomCodeFcnUsedInMatrixContext>(
            call, Quorvel::TypeChecking::CustomCodeFcnUsedInMatrixContext());
    if (isUnknown(aOperand->type()))
        throw TypeException<Quorvel::TypeChecking::UnknownTypeInMatrixExpression>(
            aOperand, Quorvel::TypeChecking::UnknownTypeInMatrixExpression());
}

ShapeAndComplexityInfo getCombinedShapeAndComplexity(CG::BinaryExpr* aExpr) {
    CG::Expr* lhs = aExpr->lhs();
    CG::Expr* rhs = aExpr->rhs();
    CG::Type* lhsType = typeOf(lhs);
    CG_ASSERT(lhsType != nullptr);
    CG::Type* rhsType = typeOf(rhs);
    // Shapes are compared before the operands are validated, so for two matrices that do not fit
    // together the mismatch is what gets reported.
    if (isMatrix(lhsType) && isMatrix(rhsType) &&
        !areShapesCastablyEqual(asMatrix(lhsType), asMatrix(rhsType), false))
        throw TypeException<Quorvel::TypeChecking::IncompatibleMatrixShapes>(
            aExpr, Quorvel::TypeChecking::IncompatibleMatrixShapes());
    ShapeAndComplexityInfo info;
    // The operands are validated only if a matrix takes part. A purely scalar expression may
    // contain custom code calls and unknown types.
    if (isMatrix(lhsType) || isMatrix(rhsType)) {
        validateOperandOfAMatrixExpression(lhs);
        validateOperandOfAMatrixExpression(rhs);
        // The left shape wins if both sides are matrices. They may differ in their ones: for 1x3
        // with 3x1 the result is 1x3.
        info.shape = isMatrix(lhsType) ? lhsType : rhsType;
    }
    info.isComplex = isTypeComplexScalarOrMatrix(lhsType) || isTypeComplexScalarOrMatrix(rhsType);
    return info;
}

// Accepts scalars that are not structures, and pointers other than PxArray pointers and pointers
// to char. A pointer whose pointee is null is accepted as well.
bool isStaticExpandCandidateType(CG::Type* aType) {
    if (CG::cg_type_is_scalar(aType)) return !CG::StructType::isa(aType);
    if (!isaNonPxArrayPointerType(aType)) return false;
    CG::Type* pointee = static_cast<CG::PointerType*>(aType->unqualified())->pointee();
    return pointee == nullptr || pointee->typeKind() != CG::TypeKind::Char;
}

// A static expand applies a function of scalars to matrices element by element. The result is the
// matrix type to expand over, and null covers two cases: the function does not qualify, or none of
// the arguments is a matrix.
CG::Type* getMatrixTypeIfCallRepresentsAStaticExpand(CG::AbstractCallExpr* aCall,
                                                     CG::FcnType* aFcnType,
                                                     QV::cdr::CtxCoder const* aCoder) {
    CG::FcnType* fcnType = CG::assertingCast<CG::FcnType>(aFcnType);
    for (auto const* list : {&fcnType->inputs(), &fcnType->outputs()})
        if (!std::ranges::all_of(*list, isStaticExpandCandidateType)) return nullptr;
    CG::Fcn* callee = aCall->calleeFcnOrNull();
    // The flag is read only once the coder is known to have information about the function; the
    // order of the tests ensures that.
    if (aCoder != nullptr && callee != nullptr && aCoder->getFcnInfo(callee) != nullptr &&
        aCoder->fcnFlag58(callee))
        return nullptr;
    CG::Type* last = nullptr;
    std::int64_t lastIndex = -1;
    for (std::uint32_t i = 0; i < aCall->numInputs(); ++i) {
        CG::Type* inputType = typeOf(aCall->input(i));
        if (!isMatrix(inputType)) continue;
        // Each matrix is compared with the one before it, and scalars in between are skipped. For
        // the arguments 2x3, scalar, 3x2 the exception names the zero-based positions 0 and 2.
        // lastIndex is set together with last, so its starting value of -1 is never reported.
        if (last != nullptr && !areShapesCastablyEqual(asMatrix(last), asMatrix(inputType), false))
            throw TypeException<Quorvel::TypeChecking::IncompatibleMatrixShapesToStaticExpand>(
                aCall, Quorvel::TypeChecking::IncompatibleMatrixShapesToStaticExpand(
                           lastIndex, static_cast<std::int64_t>(i)));
        last = inputType;
        lastIndex = i;
    }
    return last;
}

// ---------------------------------------------------------------------------------------------
// Constants

CG::Expr* getInferredConstantExpressionIfItExistsIn(CG::BinaryExpr* aExpr) {
    CG::Expr* lhs = aExpr->lhs();
    CG::Expr* rhs = aExpr->rhs();
    bool lhsInferred = CG::InferredType::isa(typeOf(lhs));
    bool rhsInferred = CG::InferredType::isa(typeOf(rhs));
    // An inferred constant takes its type from the other operand. If both sides are inferred there
    // is nothing to take it from, so the expression is rejected.
    if (lhsInferred && rhsInferred)
        throw TypeException<Quorvel::cdr::BothInputTypesToAnArithmeticOperatorCannotBeInferred>(
            aExpr, Quorvel::cdr::BothInputTypesToAnArithmeticOperatorCannotBeInferred());
    if (lhsInferred) return lhs;
    if (rhsInferred) return rhs;
    return nullptr;
}

// Accepts a numeric constant under any number of minus signs. Each sign flips the result, so two
// of them around 5 give 5 and three give -5. Every failure is reported at aExpr, the whole
// expression with its signs, not at the constant inside.
double extractValueAsDoubleFromConstantExpression(CG::Expr* aExpr) {
    using DoubleOnly =
        Quorvel::TypeChecking::ContextSensitiveConstantsCanOnlyBeUsedToRepresentDoubleValues;
    using NumericOnly = Quorvel::TypeChecking::ContextSensitiveConstantsMustBeNumericalConstants;
    bool negate = false;
    CG::Expr* operand = aExpr;
    while (CG::UnaryMinusExpr::isa(operand)) {
        negate = !negate;
        operand = static_cast<CG::UnaryMinusExpr*>(operand)->expr();
    }
    if (!CG::ConstExpr::isa(operand)) throw TypeException<DoubleOnly>(aExpr, DoubleOnly());
    CG::Const* constant = static_cast<CG::ConstExpr*>(operand)->value();
    // The type and the class of the constant are both checked, because the cast below is
    // unchecked. A constant expression without a value fails here too.
    if (constant == nullptr || !CG::QuasiNumericType::isa(constant->type()) ||
        !CG::QuasiNumericConst::isa(constant))
        throw TypeException<NumericOnly>(aExpr, NumericOnly());
    auto* numeric = static_cast<CG::QuasiNumericConst*>(constant);
    // Whether the number fits is asked before the conversion, so a constant that double cannot
    // hold is reported instead of being changed.
    if (!numeric->fitsInDouble()) throw TypeException<DoubleOnly>(aExpr, DoubleOnly());
    double value = numeric->fxpValue().toDouble();
    return negate ? -value : value;
}

} // namespace QV::xform::type
