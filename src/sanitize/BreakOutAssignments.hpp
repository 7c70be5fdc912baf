#pragma once
// Leaves only plain assignments, each standing as a statement of its own where a statement other
// than an expression statement held it. A compound assignment, an increment or a decrement first
// becomes a plain assignment of the value it computes, in place; then an assignment nested in an
// if's condition, a switch's selector or any statement other than an expression statement moves
// to an expression statement just before it, and a read of the assigned target stays behind. In a
// loop's head "before" follows when the operand is computed: an assignment in the start goes before
// the loop, one in the step at the end of the body, and one in the end (tested on entry and after
// every round) in both places.
//
//     a -= b + 1;                 =>   a = a - (b + 1);
//     x++;                        =>   x = x + 1;
//     if ((a = (b = c)) > 0) {}   =>   b = c; a = b; if (a > 0) {}
//     for (i = 0; i < (a = b); i += 1) {}
//                                 =>   a = b; for (i = 0; i < a; i += 1) { a = b; }
//     y = (x = 2) + 1;            =>   unchanged
//
// Limits, kept as the action language has them: x++ counts like ++x, so an expression that uses
// its value sees the new one; the target of a compound assignment is evaluated twice, so x[i++] +=
// 1 steps i twice; and an assignment in the right operand of && or || or in a branch of ?: moves
// before the statement, and so runs whether or not the operand would have been evaluated. No
// other kind is rewritten. The new
// nodes are untyped. Must run before IdentifyVanillaCalls, since it copies expressions that may
// hold a call recorded by address, and so before QuorvelTypeChecking, which types what it builds.

#include "framework/AbstractTransform.hpp"
#include "qv_xform_export.hpp"

namespace CG {
class Cfg;
class CoreConstructionFacade;
} // namespace CG

namespace QV::xform {

class QV_XFORM_EXPORT BreakOutAssignments : public FcnTransform<BreakOutAssignments> {
public:
    BreakOutAssignments(Services const* aServices, cdr::CtxCoder const* aCoder)
        : FcnTransform(aServices, nullptr) {
        static_cast<void>(aCoder);
    }

    void processFcn(CG::Fcn* aFcn) const override;

    /// Turns every compound assignment, increment and decrement of the graph into a plain
    /// assignment of the computed value, in place. Nothing for a null graph.
    static void lowerCompoundAssignments(CG::Cfg* aCfg, CG::CoreConstructionFacade const& aFacade);
    /// Moves every assignment whose statement is no expression statement into one of its own
    /// just before that statement, leaving a read of its target. Nothing for a null graph.
    static void breakOutAssignments(CG::Cfg* aCfg, CG::CoreConstructionFacade const& aFacade);
};

} // namespace QV::xform
