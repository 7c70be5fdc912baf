#pragma once
// Symbolic sizes: matrix dimensions known by name until code is generated, and operations on them.
// Sizes are interned per context, so equal sizes are one object.

#include <cstdint>
#include <string_view>
#include <vector>

namespace CG {

class Ctx;

class SymbolicSize {
public:
    SymbolicSize(Ctx* aCtx, char const* aName) : fCtx(aCtx), fName(aName) {}
    SymbolicSize(SymbolicSize const&) = delete;
    SymbolicSize& operator=(SymbolicSize const&) = delete;
    virtual ~SymbolicSize() = default;

    Ctx* ctx() const { return fCtx; }
    /// The name of the size; for an operation, the text of it.
    char const* getName() const { return fName; }

private:
    Ctx* fCtx;
    char const* fName;
};

/// An operation on sizes, such as their product.
class SymbolicSizeOperator : public SymbolicSize {
public:
    SymbolicSizeOperator(Ctx* aCtx, char const* aName, std::uint32_t aKind,
                         std::vector<SymbolicSize*> aOperands)
        : SymbolicSize(aCtx, aName), fKind(aKind), fOperands(std::move(aOperands)) {}
    std::uint32_t symbolicSizeKind() const { return fKind; }
    std::vector<SymbolicSize*> const& operands() const { return fOperands; }

private:
    std::uint32_t fKind;
    std::vector<SymbolicSize*> fOperands;
};

class SymbolicSizeFactory {
public:
    explicit SymbolicSizeFactory(Ctx* aCtx) : fCtx(aCtx) {}
    /// The size of that name; one object per name and context.
    SymbolicSize* size(std::string_view aName) const;

private:
    Ctx* fCtx;
};

} // namespace CG
