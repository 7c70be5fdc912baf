/*
 * Answers questions about IR types: how they print, which values they can hold, how many elements
 * they have, and whether two of them are equal under chosen options. Printing, searching and
 * comparing walk from a type to its parts, and each walk has its own way of ending: printing stops
 * at the names of aggregates, searching marks the types it has met, comparing remembers pairs of
 * declarations. Qualified types are the recurring special case: qualifiers are read from the type
 * itself, while fields and default members are read through its unqualified form. Numeric ranges
 * are not computed here but asked of the fixed-point core, after the IR type has been translated
 * into its form.
 */
#include "cg_ir/type/Type.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Symbol.hpp"
#include "cg_ir/symbol/SymbolicSize.hpp"
#include "cg_ir/type/TypeBuilder.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "cg_ir/type/TypeTable.hpp"
#include "fixpt/DataType.hpp"
#include "fixpt/DataValue.hpp"

#include <cstring>
#include <iomanip>
#include <set>
#include <sstream>
#include <string>
#include <typeinfo>
#include <unordered_set>
#include <vector>

namespace CG {

// A new type starts as its own unqualified form and without a scope; fUnqualified and fScope are
// private, so the friends TypeFactory and TypeTable are the ones with access to set them
// otherwise.
Type::Type(Ctx* aCtx, std::uint8_t aKindByte, BuiltinId aBuiltinId, char const* aName)
    : fCtx(aCtx), fName(aName), fUnqualified(this), fKindByte(aKindByte), fBuiltinId(aBuiltinId) {}

// Switches on the kind without its qualifier bits, so a const struct still answers "StructType".
// Several kinds share one answer because they share a class, and kinds without a case, such as
// void, string and unknown, answer plain "Type".
char const* Type::classNameString() const {
    switch (typeKind()) {
    case TypeKind::Untyped:
        return "UntypedType";
    case TypeKind::Complex:
        return "ComplexType";
    case TypeKind::Error:
        return "ErrorType";
    case TypeKind::StaticMatrix:
        return "StaticMatrixType";
    case TypeKind::DynamicMatrix:
        return "DynamicMatrixType";
    case TypeKind::Enum:
        return "EnumType";
    case TypeKind::Pointer:
        return "PointerType";
    case TypeKind::Inferred:
        return "InferredType";
    case TypeKind::SignedInteger:
    case TypeKind::UnsignedInteger:
        return "IntegerType";
    case TypeKind::Fixpt:
        return "FixptType";
    case TypeKind::Fcn:
    case TypeKind::VarargFcn:
        return "FcnType";
    case TypeKind::Union:
        return "UnionType";
    case TypeKind::Class:
        return "ClassType";
    case TypeKind::Struct:
        return "StructType";
    case TypeKind::Boolean:
    case TypeKind::Char:
    case TypeKind::Double:
    case TypeKind::Single:
        return "QuasiNumericType";
    default:
        return "Type";
    }
}

namespace {

// Writes one bracket per dimension. A static size 3 gives "[3]"; a dynamic bound of 4 gives
// "[:4]", or "[<:4]" when its flag is set; an unknown dynamic bound gives "[:?]". The symbol is
// tried before the number because a symbolic dimension has an unknown numeric size and would
// otherwise print as "?".
std::string dimensionsText(MatrixType const* aMatrix) {
    std::string text;
    bool dynamic = DynamicMatrixType::isa(aMatrix);
    for (int i = 0; i < aMatrix->numDimensions(); ++i) {
        std::uint64_t size = aMatrix->dimension(i);
        SymbolicSize const* symbol = aMatrix->dimensionSymbolicSize(i);
        std::string sizeText = symbol != nullptr                  ? symbol->getName()
                               : size == MatrixType::kUnknownSize ? "?"
                                                                  : std::to_string(size);
        if (dynamic) sizeText = (aMatrix->dimensionFlag(i) ? "<:" : ":") + sizeText;
        text += "[" + sizeText + "]";
    }
    return text;
}

} // namespace

// Takes the qualifiers from this type and the rest from its unqualified form. Aggregates print by
// name and their fields are not visited, which is what lets a struct holding a pointer to itself
// print in finite time.
std::string Type::toString() const {
    std::string prefix;
    if ((fKindByte & kReadOnlyQualifier) != 0) prefix += "const ";
    if ((fKindByte & kVolatileQualifier) != 0) prefix += "volatile ";
    Type const* type = fUnqualified;
    switch (type->typeKind()) {
    case TypeKind::Complex:
        return prefix + "complex<" + static_cast<ComplexType const*>(type)->base()->toString() +
               ">";
    case TypeKind::StaticMatrix:
    case TypeKind::DynamicMatrix: {
        auto const* matrix = static_cast<MatrixType const*>(type);
        std::string text = prefix + matrix->base()->toString() + dimensionsText(matrix);
        // Column-major order goes unmarked, so a 2 by 3 matrix prints as "double[2][3]" and its
        // row-major twin as "double[2][3] rowmajor".
        return matrix->isColumnMajor() ? text : text + " rowmajor";
    }
    case TypeKind::Pointer: {
        auto const* pointer = static_cast<PointerType const*>(type);
        if (pointer->isOpaque()) return prefix + "opaque<" + type->name() + ">";
        return prefix + pointer->pointee()->toString() + "*";
    }
    case TypeKind::Enum:
        return prefix + "enum " + type->name();
    case TypeKind::Struct:
        return prefix + "struct " + type->name();
    case TypeKind::Union:
        return prefix + "union " + type->name();
    case TypeKind::Class:
        return prefix + "class " + type->name();
    case TypeKind::Fcn:
    case TypeKind::VarargFcn: {
        auto const* fcn = static_cast<FcnType const*>(type);
        std::string text = prefix + "fcn(";
        // Inputs are separated by commas without spaces: an int32 and a double giving an int32
        // print as "fcn(int32,double)->(int32)". A variadic type with no declared inputs shows
        // "(...)", without a leading comma.
        for (std::size_t i = 0; i < fcn->inputs().size(); ++i)
            text += (i ? "," : "") + fcn->inputs()[i]->toString();
        if (FcnType::IsVariadicT(fcn)) text += fcn->inputs().empty() ? "..." : ",...";
        text += ")->(";
        for (std::size_t i = 0; i < fcn->outputs().size(); ++i)
            text += (i ? "," : "") + fcn->outputs()[i]->toString();
        return text + ")";
    }
    default:
        return prefix + type->name();
    }
}

// The text is built in a local string, so it is copied into the pool together with its terminating
// zero; the result is valid as long as the pool's memory is.
char const* Type::toShortString(MemPool* aPool) const {
    std::string text = toString();
    auto* copy = static_cast<char*>(aPool->allocate(text.size() + 1, 1));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

bool Type::setNameOrRevert(char const* aName) {
    // Names are strings of the context: the name the type has already is the same pointer.
    if (aName == fName) return true;
    // A type without a scope has no neighbours to clash with and takes the name at once. In a
    // scope, whatever symbol holds the name refuses it, a variable as well as another type; the
    // one exception is the declaration of this same type, compared by unqualified form so that a
    // qualified type recognises its own declaration.
    if (fScope != nullptr) {
        Symbol* holder = fScope->findByName(aName);
        if (holder != nullptr &&
            !(TypeDecl::isa(holder) && static_cast<TypeDecl*>(holder)->type() == fUnqualified))
            return false;
    }
    fName = fCtx->cgString(aName);
    return true;
}

Scope* ExistingTypeBuilder::scope() const { return fType != nullptr ? fType->scope() : nullptr; }

// A signed 16-bit type with exponent 0 qualifies; with exponent -4 it does not, nor does a 24-bit
// type at any exponent.
bool FixptType::isStandardInteger() const {
    int bits = wordLength();
    return exponent() == 0 && hasBinaryPointScaling() &&
           (bits == 8 || bits == 16 || bits == 32 || bits == 64);
}

IntegerType* FixptType::base() const { return TypeFactory(ctx()).intType(numBits(), isSigned()); }

// Runs while the constructor is still initialising fStdName, before the exponent, slope and bias
// members are set. It is therefore static and takes every value as a parameter; reading the
// members here would read them uninitialised.
char const* FixptType::stdNameIn(Ctx* aCtx, bool aSigned, int aWordLength, int aExponent,
                                 double aSlope, double aBias) {
    return aCtx->cgString(fixptStdName(aSigned, aWordLength, aExponent, aSlope, aBias));
}

FXP::DataType FixptType::toDataType() const {
    // Chooses the form by the scaling: with factor 1 and bias 0 the exponent says everything,
    // otherwise the factor and bias have to go along.
    if (hasBinaryPointScaling()) return FXP::DataType::fixptT(isSigned(), wordLength(), fExponent);
    return FXP::DataType::scaledT(isSigned(), wordLength(), fSlopeAdjustmentFactor, fExponent,
                                  fBias);
}

namespace {

/// The fixed-point core's form of a quasi-numeric type; false for the inferred type, which has no
/// range until its use settles it.
bool rangeTypeOf(QuasiNumericType const* aType, FXP::DataType& aOut) {
    switch (aType->typeKind()) {
    case TypeKind::Boolean:
        aOut = FXP::DataType::boolT();
        return true;
    case TypeKind::Double:
        aOut = FXP::DataType::doubleT();
        return true;
    case TypeKind::Single:
        aOut = FXP::DataType::singleT();
        return true;
    case TypeKind::Fixpt:
        aOut = static_cast<FixptType const*>(aType)->toDataType();
        return true;
    case TypeKind::Char:
    case TypeKind::SignedInteger:
    case TypeKind::UnsignedInteger:
        // A char counts as an integer of its own width and signedness, so its range follows from
        // those two values.
        aOut = FXP::DataType::intT(aType->isSigned(), aType->numBits());
        return true;
    default:
        return false;
    }
}

} // namespace

// A type without a range answers false here, whereas minToDouble, min and their counterparts for
// the maximum assert that there is one.
bool QuasiNumericType::minIsDouble() const {
    FXP::DataType range;
    return rangeTypeOf(this, range) && range.minValue().fitsIn(FXP::DataType::doubleT());
}

double QuasiNumericType::minToDouble() const {
    FXP::DataType range;
    // The call inside the assertion also fills range, which the next line reads, so it cannot be
    // dropped as a mere check. The same holds for the other range queries below.
    CG_ASSERT(rangeTypeOf(this, range));
    return range.minValue().toDouble();
}

// The two ends of one type can differ: for a signed 64-bit integer the minimum, -2^63, is a power
// of two and exactly a double, while the maximum, 2^63 - 1, needs 63 significant bits and a double
// has 53.
bool QuasiNumericType::maxIsDouble() const {
    FXP::DataType range;
    return rangeTypeOf(this, range) && range.maxValue().fitsIn(FXP::DataType::doubleT());
}

// The result may be rounded: 2^63 - 1 has 2^63 as its nearest double, which is already outside the
// type. maxIsDouble tells whether the value is exact, and max gives it without rounding.
double QuasiNumericType::maxToDouble() const {
    FXP::DataType range;
    CG_ASSERT(rangeTypeOf(this, range));
    return range.maxValue().toDouble();
}

FXP::DataValue QuasiNumericType::min() const {
    FXP::DataType range;
    CG_ASSERT(rangeTypeOf(this, range));
    return range.minValue();
}

FXP::DataValue QuasiNumericType::max() const {
    FXP::DataType range;
    CG_ASSERT(rangeTypeOf(this, range));
    return range.maxValue();
}

std::string fixptStdName(bool aSigned, int aWordLength, int aExponent, double aSlope,
                         double aBias) {
    std::string name = (aSigned ? "sfix" : "ufix") + std::to_string(aWordLength);
    // Exponent 0 adds no part, and a negative one is written as "n" and its magnitude: signed, 16
    // bits and exponent -4 give "sfix16_En4".
    if (aExponent < 0) name += "_En" + std::to_string(-aExponent);
    if (aExponent > 0) name += "_E" + std::to_string(aExponent);
    // A decimal point becomes 'p' and a minus sign 'n', so that the name stays one word.
    auto number = [](double aValue) {
        // Seventeen significant digits are enough to tell any two different finite doubles apart,
        // so different factors do not end up under one name. An unsigned 8-bit type with factor
        // 1.25 and bias -3 becomes "ufix8_S1p25_Bn3".
        std::ostringstream text;
        text << std::setprecision(17) << aValue;
        std::string out;
        for (char c : text.str()) out += c == '.' ? 'p' : c == '-' ? 'n' : c;
        return out;
    };
    if (aSlope != 1.0) name += "_S" + number(aSlope);
    if (aBias != 0.0) name += "_B" + number(aBias);
    return name;
}

MatrixType::MatrixType(Ctx* aCtx, TypeKind aKind, char const* aName, Type* aBase,
                       std::vector<std::uint64_t> aDims, bool aColumnMajor,
                       std::vector<bool> aFlags, std::vector<SymbolicSize*> aSymbols)
    : Type(aCtx, static_cast<std::uint8_t>(aKind), BuiltinId::None, aName), fBase(aBase),
      fDims(std::move(aDims)), fFlags(std::move(aFlags)), fSymbols(std::move(aSymbols)),
      fColumnMajor(aColumnMajor) {
    // Checked before the resizing below, which would silently cut off surplus entries. Afterwards
    // the three vectors have equal length, and the accessors rely on this when they check an index
    // against the number of dimensions alone. The members are read because the parameters have
    // been moved from.
    CG_ASSERT(fFlags.size() <= fDims.size() && fSymbols.size() <= fDims.size());
    fFlags.resize(fDims.size(), false);
    fSymbols.resize(fDims.size(), nullptr);
}

bool MatrixType::dimensionFlag(int aIndex) const {
    CG_ASSERT(aIndex >= 0 && aIndex < numDimensions());
    return fFlags[static_cast<std::size_t>(aIndex)];
}

bool MatrixType::hasSymbolicDimensions() const {
    for (SymbolicSize* symbol : fSymbols)
        if (symbol != nullptr) return true;
    return false;
}

SymbolicSize* MatrixType::dimensionSymbolicSize(int aIndex) const {
    CG_ASSERT(aIndex >= 0 && aIndex < numDimensions());
    return fSymbols[static_cast<std::size_t>(aIndex)];
}

// The symbol comes first because the numeric size of a symbolic dimension is unknown; falling
// through to it would lose the bound.
SymbolicSize* MatrixType::dimensionUpperBoundSymbolicSize(int aIndex) const {
    SymbolicSize* symbol = dimensionSymbolicSize(aIndex);
    return symbol != nullptr ? symbol : ctx()->numericSize(dimensionSize(aIndex));
}

std::vector<SymbolicSize*> MatrixType::upperBoundSymbolicDimensions() const {
    std::vector<SymbolicSize*> bounds;
    bounds.reserve(fDims.size());
    for (int i = 0; i < numDimensions(); ++i) bounds.push_back(dimensionUpperBoundSymbolicSize(i));
    return bounds;
}

// A dimension fails only when it has neither a number nor a symbol, so bounds of 4 and a symbolic
// N count as known.
bool DynamicMatrixType::allUpperBoundsKnown() const {
    for (int i = 0; i < numDimensions(); ++i)
        if (upperBound(i) == kUnknownSize && dimensionSymbolicSize(i) == nullptr) return false;
    return true;
}

bool Type::containsDynammicMatrixUpperBoundUnknown() const {
    // Aggregates may share field types, so each type is looked into once.
    std::vector<Type const*> pending{this};
    // Without this set, a chain of aggregates that each hold two fields of the next would double
    // the work at every level. Starting with this type in it keeps the type from being queued
    // again.
    std::unordered_set<Type const*> seen{this};
    auto follow = [&](Type const* aPart) {
        if (aPart != nullptr && seen.insert(aPart).second) pending.push_back(aPart);
    };
    while (!pending.empty()) {
        Type const* type = pending.back();
        pending.pop_back();
        if (DynamicMatrixType::isa(type) &&
            !static_cast<DynamicMatrixType const*>(type)->allUpperBoundsKnown())
            return true;
        // A dynamic matrix with known bounds still has its element type looked into, since that
        // may be a struct holding an unbounded matrix. Pointers and function types have no branch
        // and end the search there.
        if (MatrixType::isa(type)) {
            follow(static_cast<MatrixType const*>(type)->base());
        } else if (ComplexType::isa(type)) {
            follow(static_cast<ComplexType const*>(type)->base());
        } else if (AggregateType::isa(type)) {
            auto const* aggregate = static_cast<AggregateType const*>(type);
            // Fields can be added after an aggregate is declared, so the answer covers the fields
            // present at the time of the call.
            for (int i = 0; i < aggregate->numFields(); ++i) follow(aggregate->fieldType(i));
        }
    }
    return false;
}

// An unknown size is the largest 64-bit value and not 0, so a matrix with unknown dimensions is
// not reported as empty, nor is one without dimensions.
bool StaticMatrixType::isEmpty() const {
    for (std::uint64_t size : dimensions())
        if (size == 0) return true;
    return false;
}

std::uint64_t MatrixType::dimension(int aIndex) const {
    CG_ASSERT(aIndex >= 0 && aIndex < numDimensions());
    return fDims[static_cast<std::size_t>(aIndex)];
}

std::uint64_t MatrixType::numElements() const {
    std::uint64_t count = 1;
    for (std::uint64_t size : fDims) {
        // The marker must not enter the product, being an ordinary number to the multiplication.
        // One unknown dimension decides the result, even next to a 0; sizes 2 and 3 give 6, and no
        // dimensions give 1.
        if (size == kUnknownSize) return kUnknownSize;
        count *= size;
    }
    return count;
}

// Symbolic dimensions take part through their symbols, so this can express a count where
// numElements answers kUnknownSize.
SymbolicSize* MatrixType::symbolicNumElements() const {
    return SymbolicSizeFactory(ctx()).product(upperBoundSymbolicDimensions());
}

// The kind alone is not enough: the PointerType constructor passes BuiltinId::None, so an ordinary
// pointer answers false until its id is set to PxArray.
bool PointerType::isanPxArrayType(Type const* aType) {
    return aType != nullptr && aType->typeKind() == TypeKind::Pointer &&
           aType->builtinId() == BuiltinId::PxArray;
}

char const* AggregateType::fieldName(int aIndex) const {
    // addField stores into the declaration, so a qualified aggregate's own vector stays empty and
    // has to be bypassed. The -1 that fieldIndex gives for a missing name fails the assertion
    // below.
    auto const& fields = static_cast<AggregateType const*>(unqualified())->fFields;
    CG_ASSERT(aIndex >= 0 && aIndex < static_cast<int>(fields.size()));
    return fields[static_cast<std::size_t>(aIndex)].fName;
}

Type* AggregateType::fieldType(int aIndex) const {
    auto const& fields = static_cast<AggregateType const*>(unqualified())->fFields;
    CG_ASSERT(aIndex >= 0 && aIndex < static_cast<int>(fields.size()));
    return fields[static_cast<std::size_t>(aIndex)].fType;
}

// Compares the characters, not the pointers, so a name from any source works. Of two fields with
// the same name the first is found.
int AggregateType::fieldIndex(char const* aName) const {
    auto const& fields = static_cast<AggregateType const*>(unqualified())->fFields;
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (std::string_view(fields[i].fName) == aName) return static_cast<int>(i);
    return -1;
}

namespace {

/// Compares two types under a set of options; declared types that refer to each other through
/// pointers compare once per pair, so the comparison ends.
class TypeComparison {
public:
    // Keeps a reference to the options, which must outlive the comparison; equals meets this by
    // using the object within a single call.
    explicit TypeComparison(TypeCmpOptions const& aOptions) : fOptions(aOptions) {}

    bool equal(Type const* aLeft, Type const* aRight) {
        if (aLeft == aRight) return true;
        if (aLeft == nullptr || aRight == nullptr) return false;
        // Qualifiers are compared at every level the recursion reaches, so a pointer to const
        // int32 and a pointer to int32 part at the pointee.
        if (fOptions.fQualsCmp == 0 && aLeft->qualifiers() != aRight->qualifiers()) return false;
        aLeft = aLeft->unqualified();
        aRight = aRight->unqualified();
        // Identity is tested again once the qualifiers are gone. With qualifiers ignored, const
        // int32 and int32 meet here; without this test they would reach the default case and count
        // as different.
        if (aLeft == aRight) return true;
        if (fOptions.fEnumCmp != 0) {
            if (EnumType::isa(aLeft)) aLeft = static_cast<EnumType const*>(aLeft)->getBaseType();
            if (EnumType::isa(aRight)) aRight = static_cast<EnumType const*>(aRight)->getBaseType();
            // An enumeration based on int32 equals int32 itself at this point, as both sides are
            // now the same interned object.
            if (aLeft == aRight) return true;
        }
        bool bothMatrices = MatrixType::isa(aLeft) && MatrixType::isa(aRight);
        // From here on both sides have the same kind, which makes the casts of the right side by
        // the left side's kind valid. The exception is a static against a dynamic matrix, and so
        // the matrix case casts to their common base class. This test also separates variadic from
        // plain function types, whose case compares just the lists.
        if (aLeft->kind() != aRight->kind() && !(bothMatrices && fOptions.fContainerTypeCmp != 0))
            return false;
        switch (aLeft->typeKind()) {
        case TypeKind::Complex:
            return equal(static_cast<ComplexType const*>(aLeft)->base(),
                         static_cast<ComplexType const*>(aRight)->base());
        case TypeKind::StaticMatrix:
        case TypeKind::DynamicMatrix:
            return equalMatrices(static_cast<MatrixType const*>(aLeft),
                                 static_cast<MatrixType const*>(aRight));
        case TypeKind::Pointer: {
            auto const* left = static_cast<PointerType const*>(aLeft);
            auto const* right = static_cast<PointerType const*>(aRight);
            if (left->isOpaque() || right->isOpaque()) return false; // one object per name
            return equal(left->pointee(), right->pointee());
        }
        case TypeKind::Fcn:
        case TypeKind::VarargFcn: {
            auto const* left = static_cast<FcnType const*>(aLeft);
            auto const* right = static_cast<FcnType const*>(aRight);
            return equalLists(left->inputs(), right->inputs()) &&
                   equalLists(left->outputs(), right->outputs());
        }
        case TypeKind::Struct:
        case TypeKind::Union:
        case TypeKind::Class:
            return equalAggregates(static_cast<AggregateType const*>(aLeft),
                                   static_cast<AggregateType const*>(aRight));
        default:
            // Scalars and plain kinds are interned, and the remaining declared kinds are distinct
            // by declaration.
            return false;
        }
    }

private:
    bool equalLists(std::vector<Type*> const& aLeft, std::vector<Type*> const& aRight) {
        if (aLeft.size() != aRight.size()) return false;
        for (std::size_t i = 0; i < aLeft.size(); ++i)
            if (!equal(aLeft[i], aRight[i])) return false;
        return true;
    }

    bool equalMatrices(MatrixType const* aLeft, MatrixType const* aRight) {
        // Storage order matters from two dimensions up; a row-major and a column-major vector of 3
        // elements are equal without any option.
        if (fOptions.fMajorityCmp == 0 && aLeft->numDimensions() > 1 &&
            aLeft->isColumnMajor() != aRight->isColumnMajor())
            return false;
        if (fOptions.fShapeCmp == 0) {
            if (aLeft->numDimensions() != aRight->numDimensions()) return false;
            if (fOptions.fDimsCmp == 0 && aLeft->dimensions() != aRight->dimensions()) return false;
            // Comparing the numbers is not enough: dimensions N and M both have the unknown
            // numeric size and differ only in their symbols. The symbols are compared as pointers.
            if (fOptions.fDimsCmp == 0 &&
                (aLeft->dimensionFlags() != aRight->dimensionFlags() ||
                 aLeft->dimensionSymbolicSizes() != aRight->dimensionSymbolicSizes()))
                return false;
        }
        return equal(aLeft->base(), aRight->base());
    }

    bool equalAggregates(AggregateType const* aLeft, AggregateType const* aRight) {
        // With every aspect compared, a declaration equals only itself.
        if (fOptions.fScopeCmp == 0 && fOptions.fNameCmp == 0 && fOptions.fStructTagCmp == 0)
            return false;
        if (fOptions.fScopeCmp == 0 && aLeft->scope() != aRight->scope()) return false;
        // Setting either the name option or the tag option is enough to skip the names. With just
        // the scope option set, two structs named S from different scopes go on to have their
        // fields compared.
        if (fOptions.fNameCmp == 0 && fOptions.fStructTagCmp == 0 &&
            std::string_view(aLeft->name()) != aRight->name())
            return false;
        // The pair is recorded before its fields are compared. For two list nodes that each point
        // to their own kind, comparing the next fields leads back to the same pair, which is taken
        // as equal so that the remaining fields decide. This cannot hide a difference, because a
        // false result anywhere is passed straight up and ends the whole comparison as false.
        if (!fAssumed.insert({aLeft, aRight}).second) return true;
        if (aLeft->numFields() != aRight->numFields()) return false;
        // Fields are matched by position, so the same fields in another order make different
        // aggregates.
        for (int i = 0; i < aLeft->numFields(); ++i) {
            if (std::string_view(aLeft->fieldName(i)) != aRight->fieldName(i)) return false;
            if (!equal(aLeft->fieldType(i), aRight->fieldType(i))) return false;
        }
        return true;
    }

    TypeCmpOptions const& fOptions;
    std::set<std::pair<Type const*, Type const*>> fAssumed;
};

} // namespace

// Each call starts a new comparison with no assumed pairs; pairs assumed under one set of options
// would be wrong under another.
bool Type::equals(Type const* aOther, TypeCmpOptions const& aOptions) const {
    return TypeComparison(aOptions).equal(this, aOther);
}

FixptType* FixptType::cast(Type* aType) { return assertingCast<FixptType>(aType); }

namespace detail {

// The file and line are those of the assertingCast template, where the macros expand, not of its
// caller, so the two type names carry the useful information. A null type is reported as "null".
// The target is the name from typeid, which GCC and Clang give in mangled form, such as
// "N2CG9FixptTypeE".
void failTypeCast(char const* aFile, int aLine, Type const* aType, char const* aTarget) {
    char const* target = aTarget[0] == '*' ? aTarget + 1 : aTarget;
    std::string message = std::string("In assertingCast: Failed to cast CG::Type (") +
                          typeid(Type const*).name() + ") from |" +
                          (aType != nullptr ? aType->classNameString() : "null") + "| to |" +
                          target + "|";
    // This function is declared [[noreturn]], so the handler must not return; assertingCast relies
    // on that to reach its static_cast only with a type of the right class.
    client_assertion_failed(aFile, aLine, message.c_str());
}

} // namespace detail

std::int64_t EnumType::getDefaultElement() const {
    EnumType const* declared = declaration();
    // The optional keeps a default set to 0 apart from none set: with a first member of value 5,
    // the former gives 0 and the latter 5.
    if (declared->fDefault) return *declared->fDefault;
    return declared->fEnumerators.empty() ? 0 : declared->fEnumerators.front().fValue;
}

} // namespace CG
