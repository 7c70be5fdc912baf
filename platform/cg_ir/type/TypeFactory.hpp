#pragma once
// Makes and interns the types of one context. A TypeFactory is a light handle: every factory on a
// context answers the same objects.

#include "cg_ir/type/Type.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace CG {

class Ctx;
class MemPool;
class Scope;
class TypeTable;
class Var;

class TypeFactory {
public:
    explicit TypeFactory(Ctx* aCtx);

    Ctx* ctx() const { return fCtx; }

    Type* boolType() const;
    Type* charType() const;
    Type* doubleType() const;
    Type* singleType() const;
    Type* stringType() const;
    /// The block-diagram string type (kind 3).
    Type* blockStringType() const;
    Type* voidType() const;
    Type* untypedType() const;
    Type* errorType() const;
    /// The unknown type (kind 2) shared by everything that has no known type.
    Type* unknownType() const;
    /// A new unknown type with a name of its own, distinct from every other.
    Type* namedUnknownType(std::string_view aName) const;
    Type* inferredType() const;
    /// A new inferred type carrying a label.
    Type* customInferredType(std::string_view aName) const;

    IntegerType* intType(int aBits, bool aSigned) const;
    IntegerType* sint8Type() const { return intType(8, true); }
    IntegerType* sint16Type() const { return intType(16, true); }
    IntegerType* sint32Type() const { return intType(32, true); }
    IntegerType* sint64Type() const { return intType(64, true); }
    IntegerType* uint8Type() const { return intType(8, false); }
    IntegerType* uint16Type() const { return intType(16, false); }
    IntegerType* uint32Type() const { return intType(32, false); }
    IntegerType* uint64Type() const { return intType(64, false); }
    /// The target's int and unsigned int.
    IntegerType* targetIntType() const;
    IntegerType* targetUintType() const;
    /// The integer type the target uses for subscripts and counters.
    IntegerType* embeddedIntType() const { return targetIntType(); }

    FixptType* fixptType(bool aSigned, int aWordLength, int aExponent) const;
    /// A fixed-point type of any scaling. Types are interned by their value, so the flag and the
    /// name, a label, are not part of the identity; the type keeps its standard name.
    FixptType* fixptType(bool aSigned, int aWordLength, double aSlopeAdjustmentFactor,
                         int aExponent, double aBias, bool aFlag, char const* aName) const;
    /// The fixed-point type of the core's fixed-point data type; the name is a label.
    FixptType* fixptType(FXP::DataType const* aType, char* aName) const;

    ComplexType* complexType(Type* aBase) const;
    ComplexType* customComplexType(Type* aBase) const { return complexType(aBase); }

    StaticMatrixType* matrixType(Type* aBase, std::vector<std::uint64_t> const& aDims,
                                 bool aColumnMajor = true) const;
    StaticMatrixType* vectorType(Type* aBase, std::uint64_t aSize) const {
        return matrixType(aBase, {aSize});
    }
    StaticMatrixType* colMajorVectorType(Type* aBase, std::uint64_t aSize) const {
        return matrixType(aBase, {aSize}, true);
    }
    DynamicMatrixType* dynamicMatrixType(Type* aBase, std::vector<std::uint64_t> const& aBounds,
                                         std::vector<bool> const& aFlags,
                                         bool aColumnMajor = true) const;

    /// The type that holds the stored integers of a fixed-point type: the integer of its sign and
    /// word length, element by element for a matrix or a complex type; any other type itself.
    Type* containerType(Type* aType) const;

    PointerType* pointerType(Type* aPointee) const;
    /// The opaque pointer of that name; one object per name.
    PointerType* opaquePointerType(std::string_view aName) const;
    /// The numeric language's external array type.
    PointerType* pxArrayType() const;

    /// aVariadic: the function takes more inputs than it declares (kind 25).
    FcnType* fcnType(std::vector<Type*> const& aInputs, std::vector<Type*> const& aOutputs,
                     bool aVariadic = false) const;

    /// New declarations, distinct from every other; aScope may be null.
    StructType* structType(std::string_view aName, Scope* aScope) const;
    UnionType* unionType(std::string_view aName, Scope* aScope) const;
    ClassType* classType(std::string_view aName, Scope* aScope) const;
    EnumType* enumType(std::string_view aName, Scope* aScope, Type* aBase) const;

    /// The type with the read-only qualifier added.
    Type* makeReadOnly(Type* aType) const;
    /// The type with the given qualifier bits (0x40, 0x80) in place of its own.
    Type* qualified(Type* aType, std::uint8_t aQualifiers) const;

private:
    TypeTable& table() const;
    Ctx* fCtx;
};

/// Builds the type of a function input by input: the types of the variables added, in order, and
/// no outputs. The type is made in the context of aScope, whose pool aPool must be, since the
/// context interns its types there.
class FcnTypeBuilder {
public:
    FcnTypeBuilder(Scope* aScope, MemPool* aPool);

    void addInput(Var const* aVar);
    FcnType* create() const;

private:
    Scope* fScope;
    std::vector<Type*> fInputs;
};

} // namespace CG
