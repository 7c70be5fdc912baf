/*
 * Builds expression nodes from C++ operators: each takes the facade of its left operand, has it
 * make the node, and wraps the result with that facade, so a chain of operators stays on one
 * facade.
 */
#include "cg_ir/build/IdxVal.hpp"

#include <vector>

namespace CG {

IdxRef::operator IdxVal() const { return {*fFacade, fFacade->derefE(fVar)}; }

Expr* IdxRef::assign(IdxVal const& aValue) const { return fFacade->assignE(fVar, aValue.expr()); }

IdxVal operator-(IdxVal const& aLhs, IdxVal const& aRhs) {
    return {aLhs.facade(), aLhs.facade().minusE(aLhs.expr(), aRhs.expr())};
}

IdxVal operator/(IdxVal const& aLhs, double aRhs) {
    SimpleConstructionFacade const& facade = aLhs.facade();
    // The double becomes a constant node of its own, made anew at each use.
    return {facade, facade.divisionE(aLhs.expr(), facade.constE(facade.doubleC(aRhs)))};
}

IdxVal operator+(IdxVal const& aLhs, double aRhs) {
    SimpleConstructionFacade const& facade = aLhs.facade();
    return {facade, facade.addE(aLhs.expr(), facade.constE(facade.doubleC(aRhs)))};
}

IdxVal CoreConstructionFacade::callIdxVal(Fcn* aFcn, std::initializer_list<IdxVal> aArgs,
                                          Origin aOrigin) const {
    std::vector<Expr*> inputs;
    inputs.reserve(aArgs.size());
    // Copying an IdxVal copies two pointers; the call takes the very node.
    for (IdxVal const& arg : aArgs) inputs.push_back(arg.expr());
    return {*this, callE(aFcn, std::span<Expr* const>(inputs), aOrigin)};
}

} // namespace CG
