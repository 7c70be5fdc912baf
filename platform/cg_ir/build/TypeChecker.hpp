#pragma once
// Type checkers give the nodes that factories make their types. CoreDomainTypeChecker computes
// the IR's own result types and never rejects anything: lowerings assign a uint8 constant to any
// counter and a scalar to a whole matrix. Only NoTypeChecker leaves nodes untyped.

#include <memory>

namespace CG {

class Ctx;
class Expr;
class Type;

class TypeChecker {
public:
    virtual ~TypeChecker() = default;
    /// The expected type, which must exist.
    virtual Type* expectedTypeAssert(Expr* aExpr);
    /// The type the expression gets from its operands, or null for none.
    virtual Type* expectedType(Expr* aExpr) = 0;
};

class NoTypeChecker : public TypeChecker {
public:
    static std::unique_ptr<NoTypeChecker> create(Ctx* aCtx);
    Type* expectedType(Expr* aExpr) override;
};

class CoreDomainTypeChecker : public TypeChecker {
public:
    explicit CoreDomainTypeChecker(Ctx* aCtx) : fCtx(aCtx) {}
    Type* expectedType(Expr* aExpr) override;
    Ctx* ctx() const { return fCtx; }

private:
    Ctx* fCtx;
};

} // namespace CG
