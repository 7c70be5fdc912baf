/*
 * Holds the lookups that give a context one object per structural type: each family has its own
 * container, keyed by the parts that tell its members apart. Composite keys contain Type pointers,
 * so two equal composites meet in one entry only if their component types are unique too. Declared
 * types go through declare instead and have no container here.
 */
#pragma once
// The interned types of one context, behind TypeFactory.

#include "cg_ir/type/Type.hpp"

#include <array>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace CG {

class Ctx;
class Scope;
class SymbolicSize;

class TypeTable {
public:
    explicit TypeTable(Ctx* aCtx);

    Type* plain(TypeKind aKind) const;
    IntegerType* integer(int aBits, bool aSigned);
    FixptType* fixpt(bool aSigned, int aWordLength, int aExponent, double aSlope, double aBias);
    ComplexType* complex(Type* aBase);
    /// Missing flags are false and missing symbolic sizes null.
    StaticMatrixType* staticMatrix(Type* aBase, std::vector<std::uint64_t> const& aDims,
                                   bool aColumnMajor, std::vector<bool> aFlags = {},
                                   std::vector<SymbolicSize*> aSymbols = {});
    // The flags come before the layout here but after it in staticMatrix.
    DynamicMatrixType* dynamicMatrix(Type* aBase, std::vector<std::uint64_t> const& aBounds,
                                     std::vector<bool> aFlags, bool aColumnMajor,
                                     std::vector<SymbolicSize*> aSymbols = {});
    PointerType* pointer(Type* aPointee);
    PointerType* opaquePointer(char const* aName);
    FcnType* fcn(std::vector<Type*> const& aInputs, std::vector<Type*> const& aOutputs,
                 bool aVariadic);
    Type* qualified(Type* aType, std::uint8_t aQualifiers);
    /// Declared types are never shared.
    template <class T, class... Args>
    T* declare(Args&&... aArgs);
    static void setScope(Type* aType, Scope* aScope) { aType->fScope = aScope; }

private:
    template <class T, class... Args>
    T* make(Args&&... aArgs);

    Ctx* fCtx;
    std::unordered_map<unsigned, Type*> fPlain;
    IntegerType* fStandardInts[2][4] = {};
    std::map<std::pair<int, bool>, IntegerType*> fInts;
    // The key follows the parameter order of fixpt. Slope and bias are compared as doubles, so a
    // NaN in either would break the ordering the map relies on.
    std::map<std::tuple<bool, int, int, double, double>, FixptType*> fFixpts;
    /// The fixed-point forms of integers of up to 64 bits, by signedness and width.
    static constexpr std::size_t kIntegerFixpts = 65;
    // With 65 slots a width of 64 is itself a valid subscript; slots start out null.
    std::array<std::array<FixptType*, kIntegerFixpts>, 2> fIntegerFixpts{};
    std::unordered_map<Type*, ComplexType*> fComplex;
    using MatrixKey = std::tuple<Type*, std::vector<std::uint64_t>, std::vector<bool>,
                                 std::vector<SymbolicSize*>, bool>;
    // Symbolic sizes enter the key by address, so matrices with symbolic bounds match only when
    // they name the same SymbolicSize objects.
    std::map<MatrixKey, StaticMatrixType*> fStaticMatrices;
    std::map<MatrixKey, DynamicMatrixType*> fDynamicMatrices;
    // The transparent comparison allows a lookup by character pointer without building a
    // std::string first.
    std::map<std::string, PointerType*, std::less<>> fOpaquePointers;
    std::map<std::tuple<std::vector<Type*>, std::vector<Type*>, bool>, FcnType*> fFcns;
    std::map<std::pair<Type*, std::uint8_t>, Type*> fQualified;
};

} // namespace CG
