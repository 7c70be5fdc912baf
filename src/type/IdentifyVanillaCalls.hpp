#pragma once
// Records the calls of plain math functions while their types are still unknown, for
// ReplaceVanillaCalls to bind after type checking. A call is recorded when its callee is a
// function constant whose name has a math-library function or intrinsic for the call's operands
// ("fabs", "rand", "sqrt", ...), and the call's type is unknown. Nothing in the IR changes.
//
//     y = sqrt(x); z = fabs(sin(x));   =>   unchanged; recorded: sqrt(x), sin(x), fabs(sin(x))
//
// The recorded calls go, in the order met (function by function, statement by statement, inner
// calls before the calls that hold them), into a VanillaCallsMemento that the transform stores in
// the coder context when it is destroyed, also when it holds none. Expects the lowerings that
// copy expressions to have run (LowerHighLevelNodes, BreakOutAssignments), since a call is
// recorded by its address, and must run before QuorvelTypeChecking, which gives the calls types.

#include "coder/Memento.hpp"
#include "framework/AbstractTransform.hpp"
#include "qv_xform_export.hpp"

#include <list>
#include <memory>

namespace CG {
class CallExpr;
} // namespace CG

namespace QV::xform {

/// The math calls that IdentifyVanillaCalls recorded, in the order of recording. The calls
/// belong to the IR.
class QV_XFORM_EXPORT VanillaCallsMemento : public Memento {
public:
    std::list<CG::CallExpr*> fCalls;
};

class QV_XFORM_EXPORT IdentifyVanillaCalls : public FcnTransform<IdentifyVanillaCalls> {
public:
    IdentifyVanillaCalls(Services const* aServices, cdr::CtxCoder const* aCoder);
    IdentifyVanillaCalls(IdentifyVanillaCalls const&) = delete;
    IdentifyVanillaCalls& operator=(IdentifyVanillaCalls const&) = delete;
    /// Stores the memento in the coder context.
    ~IdentifyVanillaCalls() override;

    /// Records the math calls of an eligible function.
    void processFcn(CG::Fcn* aFcn) const override;

private:
    // Filled by the const processFcn of each function, handed over once at the end.
    std::unique_ptr<VanillaCallsMemento> mutable fMemento;
};

} // namespace QV::xform
