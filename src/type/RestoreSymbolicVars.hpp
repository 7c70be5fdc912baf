#pragma once
// Gives matrix variables with symbolic dimensions their types back. For size propagation the
// caller may make such a variable variable-size (modifySymbolicVarsAndTrackThem), while the
// chart coder's symbolic-variable map keeps the static type that it had. The transform puts the
// kept types back on the scope's variables and on the parameters, locals and uses of the chart's
// single function, propagates sizes in that function again and fits its type to its parameters;
// a size conflict found then is reported, and the run goes on. Afterwards it reports every use,
// in any function of the scope, of a variable that is still variable-size without known upper
// bounds; a function without a body (a prototype) has no uses and is passed over.
//
//     double[N][3] m;  (made double[<:?][<:?])      double[N][3] m;
//     y = m + 1.0;     (double[<:?][<:?])      =>   y = m + 1.0;  (double[N][3])
//
// Expects typed IR (QuorvelTypeChecking) and a chart whose top virtual state holds one container,
// the function that the chart coder generated for it. Without a chart coder there is nothing to
// restore and nothing is reported.

#include "framework/AbstractTransform.hpp"
#include "qv_xform_export.hpp"

namespace CG {
class Type;
class Var;
} // namespace CG

namespace QV::cdr {
class ChartCoder;
} // namespace QV::cdr

namespace QV::xform {

class QV_XFORM_EXPORT RestoreSymbolicVars : public ScopeTransform<RestoreSymbolicVars> {
public:
    /// With both flags set, the uses that stay variable-size are not reported. The schedule makes
    /// the transform with neither.
    RestoreSymbolicVars(Services const* aServices, cdr::CtxCoder const* aCtxCoder,
                        bool aFirstFlag = false, bool aSecondFlag = false);

    void processScope(CG::Scope* aScope) const override;

    /// Makes aVar, a matrix, variable-size with every dimension unknown and starting empty, and
    /// keeps in the chart coder's symbolic-variable map the static type to restore: its own, or
    /// for a variable-size matrix the static matrix of its symbolic upper bounds. A later call for
    /// the same variable replaces the kept type. Answers the new type of aVar.
    static CG::Type* modifySymbolicVarsAndTrackThem(CG::Var* aVar, cdr::CtxCoder const* aCtxCoder);

private:
    // A run reads the services and the coder context from these copies of the base's.
    Services const* fServices;
    cdr::ChartCoder* fChartCoder;
    bool fFirstFlag;
    bool fSecondFlag;
    cdr::CtxCoder const* fCtxCoder;
};

} // namespace QV::xform
