#pragma once
// Index-value arithmetic: expressions written with C++ operators on a facade.
//
//     CG::IdxRef time(f, timeVar), now(f, nowVar);
//     f.appendExprS(now.assign((time - f.callIdxVal(start, {dk})) / 0.1 + 0.5));
//
// Each operator makes its node at once; a value is used once, as the node it holds.

#include "cg_ir/build/ConstructionFacade.hpp"

namespace CG {

/// A value: an expression not yet placed.
class IdxVal {
public:
    IdxVal(SimpleConstructionFacade const& aFacade, Expr* aExpr)
        : fFacade(&aFacade), fExpr(aExpr) {}
    SimpleConstructionFacade const& facade() const { return *fFacade; }
    Expr* expr() const { return fExpr; }

private:
    SimpleConstructionFacade const* fFacade;
    Expr* fExpr;
};

/// A variable: read where a value belongs, assigned through.
class IdxRef {
public:
    IdxRef(SimpleConstructionFacade const& aFacade, Var* aVar) : fFacade(&aFacade), fVar(aVar) {}
    /// A new read of the variable.
    operator IdxVal() const; // NOLINT(google-explicit-constructor): a reference reads as a value
    /// The assignment of the value to the variable.
    Expr* assign(IdxVal const& aValue) const;

private:
    SimpleConstructionFacade const* fFacade;
    Var* fVar;
};

IdxVal operator-(IdxVal const& aLhs, IdxVal const& aRhs);
/// Arithmetic with a double constant.
IdxVal operator/(IdxVal const& aLhs, double aRhs);
IdxVal operator+(IdxVal const& aLhs, double aRhs);

} // namespace CG
