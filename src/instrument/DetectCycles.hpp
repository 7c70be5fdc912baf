#pragma once
// Guards recursion in simulation code. Every cycle of the scope's call graph gets one counter of
// the activations of its functions that are open at run time. Each member function checks the
// counter against the compile settings' cycle-depth limit L on entry, calling the run time when
// more than L activations are already open, then counts itself in, and counts itself out at its
// exit; the chart's init function resets the counter.
//
//     f() { g(); }           =>   f() { if (cycle_counter > L) {
//     g() { f(); }                          qv_cycle_depth_limit_error(dkS, <id of f>, L);
//                                       }
//                                       cycle_counter = cycle_counter + 1;
//                                       g();
//                                       cycle_counter = cycle_counter - 1; }
//                                 (g likewise), and init() starts with cycle_counter = 0;
//
// Runs only when simulating a chart. Expects the chart coder's init function and run-time
// structure variable; a member without function information is left alone. Expects
// LowerHighLevelNodes to have run: the chart coder's function-call statements name their callee
// without calling it, so the cycles through them would not be seen.

#include "cg_ir/build/TypeChecker.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "framework/AbstractTransform.hpp"
#include "qv_xform_export.hpp"

namespace CG {
class Fcn;
class Scope;
class Var;
} // namespace CG

namespace QV::xform {

class QV_XFORM_EXPORT DetectCycles : public ScopeTransform<DetectCycles> {
public:
    DetectCycles(Services const* aServices, cdr::CtxCoder const* aCoder);
    ~DetectCycles() override;

    /// Skipped without a chart, and unless the target is simulation.
    static bool skip(Services const* aServices, cdr::CtxCoder const* aCoder);

    void processScope(CG::Scope* aScope) const override;

    /// Makes aFcn, a member of the cycle that aCounter counts, check the limit and count itself in
    /// at its entry and out at its exit. A function without information is left alone.
    void createCounterManagement(CG::Fcn* aFcn, CG::Var* aCounter) const;

private:
    CG::TypeFactory fTypeFactory;
    // The facades take the checker as a mutable object; checking types changes nothing here.
    mutable CG::CoreDomainTypeChecker fTypeChecker;
};

} // namespace QV::xform
