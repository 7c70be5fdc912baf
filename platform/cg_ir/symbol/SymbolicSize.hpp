#pragma once
// Symbolic sizes: matrix dimensions known by name until code is generated, and operations on them.
// Sizes are interned per context, so equal sizes are one object.

#include "cg_ir/util_prim/Size64.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace CG {

class Cfg;
class Ctx;
class SymbolicSizeExpr;
class Type;

/// The kinds of sizes; an operation on sizes carries a kind of its own, above these.
enum SymbolicSizeKind : std::uint32_t {
    /// A plain number, which is never symbolic.
    kNumericSize = 0,
    /// A size known by its name.
    kIdentifierSize = 1,
    /// The product of its operands, as a matrix's element count.
    kProductSize = 2,
};

class SymbolicSize {
public:
    SymbolicSize(Ctx* aCtx, char const* aName, std::uint32_t aKind = kIdentifierSize)
        : fCtx(aCtx), fName(aName), fKind(aKind) {}
    SymbolicSize(SymbolicSize const&) = delete;
    SymbolicSize& operator=(SymbolicSize const&) = delete;
    virtual ~SymbolicSize() = default;

    Ctx* ctx() const { return fCtx; }
    /// The name of the size; for an operation, the text of it.
    char const* getName() const { return fName; }
    /// Numeric sizes are of kind 0; every other kind is symbolic.
    std::uint32_t symbolicSizeKind() const { return fKind; }
    bool isSymbolic() const { return fKind != kNumericSize; }
    /// The size as an expression of aCfg, detached, of type aType (the target's int when null).
    SymbolicSizeExpr* toExpr(Cfg* aCfg, Type* aType = nullptr);

private:
    Ctx* fCtx;
    char const* fName;
    std::uint32_t fKind;
};

/// A size that is a plain number, possibly the unknown size; named by its decimal text ("?" for
/// unknown).
class NumericSize : public SymbolicSize {
public:
    NumericSize(Ctx* aCtx, char const* aName, Size64 aValue)
        : SymbolicSize(aCtx, aName, kNumericSize), fValue(aValue) {}
    Size64 value() const { return fValue; }

private:
    Size64 fValue;
};

/// An operation on sizes, such as their product.
class SymbolicSizeOperator : public SymbolicSize {
public:
    SymbolicSizeOperator(Ctx* aCtx, char const* aName, std::uint32_t aKind,
                         std::vector<SymbolicSize*> aOperands)
        : SymbolicSize(aCtx, aName, aKind), fOperands(std::move(aOperands)) {}
    std::vector<SymbolicSize*> const& operands() const { return fOperands; }

private:
    std::vector<SymbolicSize*> fOperands;
};

class SymbolicSizeFactory {
public:
    explicit SymbolicSizeFactory(Ctx* aCtx) : fCtx(aCtx) {}
    /// The identifier size of that name; one object per name and context.
    SymbolicSize* idSize(std::string_view aName) const;
    /// The numeric size of that value; one object per value and context.
    NumericSize* size64(Size64 aValue) const;
    /// The product of the sizes: the numeric size of the product when all are known numbers, else
    /// the symbolic factors in order times the product of the numeric ones (left out when 1); a
    /// single remaining factor is itself. Unknown when a numeric factor is unknown or the numeric
    /// ones multiply past the largest known size, 0 when one of them is 0; 1 for none.
    SymbolicSize* product(std::vector<SymbolicSize*> const& aFactors) const;

private:
    Ctx* fCtx;
};

} // namespace CG
