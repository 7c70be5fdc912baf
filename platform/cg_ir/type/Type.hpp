#pragma once
// IR types. Types are interned per context, so equal types are one object and the rules compare
// pointers; structures, enumerations and named unknown types are distinct by declaration, opaque
// pointers by name. A scalar's name is a label and no part of its identity.

#include "cg_ir/base/CG_Obj.hpp"
#include "cg_ir/util_prim/Size64.hpp"
#include "fixpt/DataTypeProp.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace FXP {
class DataType;
class DataValue;
} // namespace FXP

namespace CG {

class Ctx;
class MemPool;
class PointerType;
class Scope;
class SymbolicSize;

/// The type kind: the low six bits of a type's kind byte.
enum class TypeKind : std::uint8_t {
    String = 1,
    Unknown = 2,
    /// Also unknown; serves as the block-diagram string type.
    BlockString = 3,
    Untyped = 4,
    Void = 5,
    Complex = 6,
    Error = 7,
    StaticMatrix = 8,
    DynamicMatrix = 9,
    Enum = 10,
    Pointer = 12,
    Boolean = 14,
    Char = 15,
    Double = 16,
    Single = 17,
    Inferred = 19,
    SignedInteger = 20,
    UnsignedInteger = 21,
    Fixpt = 23,
    Fcn = 24,
    VarargFcn = 25,
    Union = 26,
    Class = 27,
    Struct = 29,
};

/// The two upper bits of the kind byte.
enum TypeQualifier : std::uint8_t {
    kReadOnlyQualifier = 0x40,
    kVolatileQualifier = 0x80,
};
inline constexpr std::uint8_t kTypeKindMask = 0x3F;

/// The builtin numeric id that scalar types carry.
enum class BuiltinId : std::uint8_t {
    None = 0,
    Single = 2,
    Double = 3,
    Int8 = 4,
    Int16 = 5,
    Int32 = 6,
    UInt8 = 8,
    UInt16 = 9,
    UInt32 = 10,
    Boolean = 12,
    Char = 13,
    String = 14,
    PxArray = 23,
};

/// What Type::equals compares: 0 compares the aspect, 1 ignores it.
struct TypeCmpOptions {
    /// 1: an enumeration compares as its base type.
    std::uint8_t fEnumCmp = 0;
    /// 1: declarations in different scopes may be equal.
    std::uint8_t fScopeCmp = 0;
    /// 1: names of declared types are not compared.
    std::uint8_t fNameCmp = 0;
    /// 1: matrix dimensions are not compared (the rank still is).
    std::uint8_t fDimsCmp = 0;
    /// 1: qualifiers are not compared.
    std::uint8_t fQualsCmp = 0;
    /// 1: structure tags are not compared.
    std::uint8_t fStructTagCmp = 0;
    /// 1: matrix shapes (rank and dimensions) are not compared.
    std::uint8_t fShapeCmp = 0;
    /// 1: a static and a dynamic matrix may be equal.
    std::uint8_t fContainerTypeCmp = 0;
    /// 1: row-major and column-major matrices may be equal.
    std::uint8_t fMajorityCmp = 0;
};

class Type : public CG_Obj {
public:
    Type(Type const&) = delete;
    Type& operator=(Type const&) = delete;

    unsigned kind() const { return fKindByte & kTypeKindMask; }
    TypeKind typeKind() const { return static_cast<TypeKind>(kind()); }
    std::uint8_t kindByte() const { return fKindByte; }
    std::uint8_t qualifiers() const {
        return fKindByte & static_cast<std::uint8_t>(~kTypeKindMask);
    }
    bool isReadOnly() const { return (fKindByte & kReadOnlyQualifier) != 0; }
    BuiltinId builtinId() const { return fBuiltinId; }
    /// The label of the type; for declared types their declared name.
    char const* name() const { return fName; }
    Ctx* ctx() const { return fCtx; }
    /// The scope that declares the type; null for types that need no declaration.
    Scope* scope() const { return fScope; }
    /// The type without its qualifiers (itself when it has none).
    Type* unqualified() const { return fUnqualified; }
    /// Whether the type comes from outside the chart, as a type of custom code does: its
    /// declaration is not generated. Qualified types answer for their declaration.
    bool isImported() const { return fUnqualified->fImported; }
    void setImported(bool aImported) { fUnqualified->fImported = aImported; }

    bool equals(Type const* aOther, TypeCmpOptions const& aOptions = {}) const;
    /// Whether the type is, or holds as an element, a complex part or a field, a variable-size
    /// matrix with a dimension whose upper bound is unknown. Pointers are not followed.
    bool containsDynammicMatrixUpperBoundUnknown() const;
    /// The IR class of the type ("StaticMatrixType").
    char const* classNameString() const;
    /// The type as the printer writes it: "int32", "double[3]", "struct S*".
    std::string toString() const;
    /// The type as toString writes it, as a string allocated in aPool.
    char const* toShortString(MemPool* aPool) const;
    /// Gives the type the label aName, unless its scope declares another type of that name: then
    /// the type keeps the name it has. Answers whether the name was taken.
    bool setNameOrRevert(char const* aName);

    static bool isa(Type const* aType) { return aType != nullptr; }

protected:
    Type(Ctx* aCtx, std::uint8_t aKindByte, BuiltinId aBuiltinId, char const* aName);

private:
    friend class TypeFactory;
    friend class TypeTable;

    Ctx* fCtx;
    Scope* fScope = nullptr;
    char const* fName;
    Type* fUnqualified;
    /// The pointer to this type, once made: every variable's address asks for it.
    PointerType* fPointerTo = nullptr;
    bool fImported = false;
    std::uint8_t fKindByte;
    BuiltinId fBuiltinId;
};

/// Kinds 14 to 23: boolean, char, double, single, inferred, integers and fixed point.
class QuasiNumericType : public Type {
public:
    int numBits() const { return fNumBits; }
    bool isSigned() const { return fIsSigned; }
    /// Whether the least value of the type is exactly a double; an inferred type has no range.
    bool minIsDouble() const;
    /// The least value, as the nearest double.
    double minToDouble() const;
    /// Whether the greatest value of the type is exactly a double.
    bool maxIsDouble() const;
    double maxToDouble() const;
    /// The least and the greatest value, exactly; the type must have a range.
    FXP::DataValue min() const;
    FXP::DataValue max() const;
    static bool isa(Type const* aType) { return aType != nullptr && aType->kind() - 14U <= 9U; }

protected:
    QuasiNumericType(Ctx* aCtx, TypeKind aKind, BuiltinId aId, char const* aName, int aBits,
                     bool aSigned)
        : Type(aCtx, static_cast<std::uint8_t>(aKind), aId, aName), fNumBits(aBits),
          fIsSigned(aSigned) {}

private:
    friend class TypeTable;
    int fNumBits;
    bool fIsSigned;
};

/// Boolean, char, double and single.
class ScalarType : public QuasiNumericType {
public:
    ScalarType(Ctx* aCtx, TypeKind aKind, BuiltinId aId, char const* aName, int aBits, bool aSigned)
        : QuasiNumericType(aCtx, aKind, aId, aName, aBits, aSigned) {}
};

/// The type of a context-sensitive constant, settled by its use.
class InferredType : public QuasiNumericType {
public:
    InferredType(Ctx* aCtx, char const* aName)
        : QuasiNumericType(aCtx, TypeKind::Inferred, BuiltinId::None, aName, 0, true) {}
    static bool isa(Type const* aType) {
        return aType != nullptr && aType->typeKind() == TypeKind::Inferred;
    }
};

class IntegerType : public QuasiNumericType {
public:
    IntegerType(Ctx* aCtx, BuiltinId aId, char const* aName, int aBits, bool aSigned)
        : QuasiNumericType(aCtx, aSigned ? TypeKind::SignedInteger : TypeKind::UnsignedInteger, aId,
                           aName, aBits, aSigned) {}
    static bool isa(Type const* aType) { return aType != nullptr && aType->kind() - 20U <= 1U; }
};

/// A scaled integer: value = slope adjustment factor * 2^exponent * stored integer + bias.
class FixptType : public QuasiNumericType {
public:
    FixptType(Ctx* aCtx, char const* aName, bool aSigned, int aWordLength, int aExponent,
              double aSlopeAdjustmentFactor = 1.0, double aBias = 0.0)
        : QuasiNumericType(aCtx, TypeKind::Fixpt, BuiltinId::None, aName, aWordLength, aSigned),
          fStdName(stdNameIn(aCtx, aSigned, aWordLength, aExponent, aSlopeAdjustmentFactor, aBias)),
          fExponent(aExponent), fSlopeAdjustmentFactor(aSlopeAdjustmentFactor), fBias(aBias),
          fFxpType{.isSigned = aSigned ? 1 : 0,
                   .wordLength = aWordLength,
                   .fixedExponent = aExponent,
                   .slopeAdjustmentFactor = aSlopeAdjustmentFactor,
                   .bias = aBias} {}
    int wordLength() const { return numBits(); }
    int exponent() const { return fExponent; }
    double slopeAdjustmentFactor() const { return fSlopeAdjustmentFactor; }
    double bias() const { return fBias; }
    /// Scaled by a power of two alone: factor 1 and bias 0.
    bool hasBinaryPointScaling() const { return fSlopeAdjustmentFactor == 1.0 && fBias == 0.0; }
    /// Every value is an integer: no fraction bits and binary-point scaling.
    bool isIntegral() const { return fExponent >= 0 && hasBinaryPointScaling(); }
    /// The fixed-point form of a standard integer: exponent 0, binary-point scaling and a width
    /// of 8, 16, 32 or 64.
    bool isStandardInteger() const;
    /// The integer type of the stored integer: same signedness and word length.
    IntegerType* base() const;
    /// The standard name: "sfix16_En4", "ufix8", "sfix32_E2", with "_S" and "_B" parts for a
    /// factor other than 1 and a bias other than 0; a string of the context, made once with
    /// the type.
    char const* createStdName() const { return fStdName; }
    /// The fixed-point core's form of the type.
    FXP::DataType toDataType() const;
    /// The data-type properties that the fixed-point core's rules take.
    fxpDataTypeProp const* fxpTypePtr() const { return &fFxpType; }
    fxpDataTypeProp const& fxpType() const { return fFxpType; }
    static bool isa(Type const* aType) {
        return aType != nullptr && aType->typeKind() == TypeKind::Fixpt;
    }
    /// The checked cast: reports a type that is no fixed-point type.
    static FixptType* cast(Type* aType);

private:
    static char const* stdNameIn(Ctx* aCtx, bool aSigned, int aWordLength, int aExponent,
                                 double aSlope, double aBias);

private:
    char const* fStdName;
    int fExponent;
    double fSlopeAdjustmentFactor;
    double fBias;
    fxpDataTypeProp fFxpType;
};

class ComplexType : public Type {
public:
    ComplexType(Ctx* aCtx, char const* aName, Type* aBase)
        : Type(aCtx, static_cast<std::uint8_t>(TypeKind::Complex), BuiltinId::None, aName),
          fBase(aBase) {}
    Type* base() const { return fBase; }
    static bool isa(Type const* aType) {
        return aType != nullptr && aType->typeKind() == TypeKind::Complex;
    }

private:
    Type* fBase;
};

/// A matrix of any element type, function types included. Each dimension has a size (the upper
/// bound for a dynamic matrix), which may be unknown, and a flag; a symbolic dimension is known by
/// a symbolic size, its upper bound, and its numeric size is unknown.
class MatrixType : public Type {
public:
    static constexpr std::uint64_t kUnknownSize = ~std::uint64_t{0};

    Type* base() const { return fBase; }
    int numDimensions() const { return static_cast<int>(fDims.size()); }
    /// The size of dimension i (the upper bound for a dynamic matrix), or kUnknownSize.
    std::uint64_t dimension(int aIndex) const;
    std::vector<std::uint64_t> const& dimensions() const { return fDims; }
    /// The size of dimension i as a size, unknown for a symbolic dimension.
    Size64 dimensionSize(int aIndex) const { return Size64(dimension(aIndex)); }
    /// The flag of dimension i; for a dynamic matrix a set flag makes the dimension start empty.
    bool dimensionFlag(int aIndex) const;
    std::vector<bool> const& dimensionFlags() const { return fFlags; }
    /// Whether any dimension is symbolic.
    bool hasSymbolicDimensions() const;
    /// The symbolic size of dimension i; null for a numeric dimension.
    SymbolicSize* dimensionSymbolicSize(int aIndex) const;
    std::vector<SymbolicSize*> const& dimensionSymbolicSizes() const { return fSymbols; }
    /// The upper bound of dimension i as a size of the context: the symbolic size of a symbolic
    /// dimension, the numeric size (kind 0) of any other.
    SymbolicSize* dimensionUpperBoundSymbolicSize(int aIndex) const;
    /// The upper bounds of all dimensions, in order, as dimensionUpperBoundSymbolicSize gives them.
    std::vector<SymbolicSize*> upperBoundSymbolicDimensions() const;
    /// The number of elements, or kUnknownSize when a dimension is unknown.
    std::uint64_t numElements() const;
    /// The number of elements as a size of the context: the product of the dimensions' upper
    /// bounds, a plain number when all are known numbers.
    SymbolicSize* symbolicNumElements() const;
    bool isColumnMajor() const { return fColumnMajor; }
    static bool isa(Type const* aType) { return aType != nullptr && aType->kind() - 8U <= 1U; }

protected:
    /// Missing flags are false and missing symbolic sizes null.
    MatrixType(Ctx* aCtx, TypeKind aKind, char const* aName, Type* aBase,
               std::vector<std::uint64_t> aDims, bool aColumnMajor, std::vector<bool> aFlags,
               std::vector<SymbolicSize*> aSymbols);

private:
    Type* fBase;
    std::vector<std::uint64_t> fDims;
    std::vector<bool> fFlags;
    std::vector<SymbolicSize*> fSymbols;
    bool fColumnMajor;
};

class StaticMatrixType : public MatrixType {
public:
    StaticMatrixType(Ctx* aCtx, char const* aName, Type* aBase, std::vector<std::uint64_t> aDims,
                     bool aColumnMajor, std::vector<bool> aFlags = {},
                     std::vector<SymbolicSize*> aSymbols = {})
        : MatrixType(aCtx, TypeKind::StaticMatrix, aName, aBase, std::move(aDims), aColumnMajor,
                     std::move(aFlags), std::move(aSymbols)) {}
    /// Whether the matrix has no element: some dimension has the known size 0.
    bool isEmpty() const;
    static bool isa(Type const* aType) {
        return aType != nullptr && aType->typeKind() == TypeKind::StaticMatrix;
    }
};

/// A variable-size matrix: each dimension has an upper bound and a flag.
class DynamicMatrixType : public MatrixType {
public:
    DynamicMatrixType(Ctx* aCtx, char const* aName, Type* aBase, std::vector<std::uint64_t> aBounds,
                      std::vector<bool> aFlags, bool aColumnMajor,
                      std::vector<SymbolicSize*> aSymbols = {})
        : MatrixType(aCtx, TypeKind::DynamicMatrix, aName, aBase, std::move(aBounds), aColumnMajor,
                     std::move(aFlags), std::move(aSymbols)) {}
    std::uint64_t upperBound(int aIndex) const { return dimension(aIndex); }
    /// Whether every dimension has an upper bound: a known number or a symbolic size.
    bool allUpperBoundsKnown() const;
    static bool isa(Type const* aType) {
        return aType != nullptr && aType->typeKind() == TypeKind::DynamicMatrix;
    }
};

struct Enumerator {
    char const* fName;
    std::int64_t fValue;
};

class EnumType : public Type {
public:
    EnumType(Ctx* aCtx, char const* aName, Type* aBase)
        : Type(aCtx, static_cast<std::uint8_t>(TypeKind::Enum), BuiltinId::None, aName),
          fBase(aBase) {}
    Type* getBaseType() const { return fBase; }
    /// A qualified enumeration answers with the enumerators of its declaration.
    std::vector<Enumerator> const& enumerators() const { return declaration()->fEnumerators; }
    void addEnumerator(char const* aName, std::int64_t aValue) {
        declaration()->fEnumerators.push_back({aName, aValue});
    }
    /// The value of the default member: the one set, else the first member's, else 0.
    std::int64_t getDefaultElement() const;
    void setDefaultElement(std::int64_t aValue) { declaration()->fDefault = aValue; }
    static bool isa(Type const* aType) {
        return aType != nullptr && aType->typeKind() == TypeKind::Enum;
    }

private:
    EnumType* declaration() const { return static_cast<EnumType*>(unqualified()); }

    Type* fBase;
    std::vector<Enumerator> fEnumerators;
    std::optional<std::int64_t> fDefault;
};

/// A pointer to a type, or an opaque pointer known only by its name.
class PointerType : public Type {
public:
    PointerType(Ctx* aCtx, char const* aName, Type* aPointee)
        : Type(aCtx, static_cast<std::uint8_t>(TypeKind::Pointer), BuiltinId::None, aName),
          fPointee(aPointee) {}
    /// The pointed-to type; null for an opaque pointer.
    Type* pointee() const { return fPointee; }
    bool isOpaque() const { return fPointee == nullptr; }
    /// The numeric language's external array type.
    static bool isanPxArrayType(Type const* aType);
    static bool isa(Type const* aType) {
        return aType != nullptr && aType->typeKind() == TypeKind::Pointer;
    }

private:
    Type* fPointee;
};

class FcnType : public Type {
public:
    FcnType(Ctx* aCtx, char const* aName, std::vector<Type*> aInputs, std::vector<Type*> aOutputs,
            bool aVariadic = false)
        : Type(aCtx, static_cast<std::uint8_t>(aVariadic ? TypeKind::VarargFcn : TypeKind::Fcn),
               BuiltinId::None, aName),
          fInputs(std::move(aInputs)), fOutputs(std::move(aOutputs)) {}
    std::vector<Type*> const& inputs() const { return fInputs; }
    std::vector<Type*> const& outputs() const { return fOutputs; }
    std::uint32_t numInputs() const { return static_cast<std::uint32_t>(fInputs.size()); }
    std::uint32_t numOutputs() const { return static_cast<std::uint32_t>(fOutputs.size()); }
    static bool isa(Type const* aType) { return aType != nullptr && aType->kind() - 24U <= 1U; }
    /// A function type that takes more inputs than it declares (kind 25).
    static bool IsVariadicT(Type const* aType) {
        return aType != nullptr && aType->typeKind() == TypeKind::VarargFcn;
    }

private:
    std::vector<Type*> fInputs;
    std::vector<Type*> fOutputs;
};

struct Field {
    char const* fName;
    Type* fType;
};

/// Structures, unions and classes: declared by name and filled in later, so that a member may
/// point back to its own aggregate.
class AggregateType : public Type {
public:
    AggregateType(Ctx* aCtx, TypeKind aKind, char const* aName)
        : Type(aCtx, static_cast<std::uint8_t>(aKind), BuiltinId::None, aName) {}
    /// A qualified aggregate answers with the fields of its declaration, which may be filled in
    /// after the qualified form was made.
    int numFields() const { return static_cast<int>(declaration()->fFields.size()); }
    char const* fieldName(int aIndex) const;
    Type* fieldType(int aIndex) const;
    /// The index of the field of that name, or -1.
    int fieldIndex(char const* aName) const;
    void addField(char const* aName, Type* aType) {
        declaration()->fFields.push_back({aName, aType});
    }
    static bool isa(Type const* aType) {
        return aType != nullptr &&
               (aType->kind() == 26 || aType->kind() == 27 || aType->kind() == 29);
    }

private:
    AggregateType* declaration() const { return static_cast<AggregateType*>(unqualified()); }

    std::vector<Field> fFields;
};

class StructType : public AggregateType {
public:
    StructType(Ctx* aCtx, char const* aName) : AggregateType(aCtx, TypeKind::Struct, aName) {}
    static bool isa(Type const* aType) {
        return aType != nullptr && aType->typeKind() == TypeKind::Struct;
    }
};

class UnionType : public AggregateType {
public:
    UnionType(Ctx* aCtx, char const* aName) : AggregateType(aCtx, TypeKind::Union, aName) {}
    static bool isa(Type const* aType) {
        return aType != nullptr && aType->typeKind() == TypeKind::Union;
    }
};

class ClassType : public AggregateType {
public:
    ClassType(Ctx* aCtx, char const* aName) : AggregateType(aCtx, TypeKind::Class, aName) {}
    static bool isa(Type const* aType) {
        return aType != nullptr && aType->typeKind() == TypeKind::Class;
    }
};

/// The kinds without data of their own: string, unknown, untyped, void and error.
class PlainType : public Type {
public:
    PlainType(Ctx* aCtx, TypeKind aKind, BuiltinId aId, char const* aName)
        : Type(aCtx, static_cast<std::uint8_t>(aKind), aId, aName) {}
};

class UntypedType : public PlainType {
public:
    using PlainType::PlainType;
    static bool isa(Type const* aType) {
        return aType != nullptr && aType->typeKind() == TypeKind::Untyped;
    }
};

class ErrorType : public PlainType {
public:
    using PlainType::PlainType;
    static bool isa(Type const* aType) {
        return aType != nullptr && aType->typeKind() == TypeKind::Error;
    }
};

/// The standard name of a fixed-point type of that signedness, word length and scaling.
std::string fixptStdName(bool aSigned, int aWordLength, int aExponent, double aSlope = 1.0,
                         double aBias = 0.0);

/// Checked conversion of a type to one of its classes; reports a type of another class.
template <class T>
T* assertingCast(Type* aType);

} // namespace CG

#include "foundation/Assert.hpp"

#include <typeinfo>

namespace CG {

namespace detail {
[[noreturn]] void failTypeCast(char const* aFile, int aLine, Type const* aType,
                               char const* aTarget);
}

template <class T>
T* assertingCast(Type* aType) {
    if (aType == nullptr || !T::isa(aType))
        detail::failTypeCast(__FILE__, __LINE__, aType, typeid(T).name());
    return static_cast<T*>(aType);
}

} // namespace CG
