#pragma once
// The coverage run time of the host's targets: one prototype per coverage function number, declared
// on first request in the coder context's scope for external prototypes.
//
//     number  just-in-time simulation                     other targets
//     5       qv_jit_cov_chart_eval(instance, 1, a, b, c)  qv_cov_chart_eval(a, b, c)
//     6       qv_jit_cov_state_eval(instance, 4, a, b, c)  qv_cov_state_eval(a, b, c)
//     17      qv_jit_cov_transition(instance, a, b, 0, t)  -
//     20      qv_jit_cov_testobjective(instance, a, b, c, t)
//     21      qv_jit_cov_assignment(instance, a, b, c, t)  qv_cov_assignment(a, b, c, t)
//     49      qv_jit_cov_condition(instance, a, b, c, t)   qv_cov_condition(a, b, c, t, e)
//
// instance is the chart's coverage instance, t a condition's truth (for an assignment, its covered
// value), e the chart event; the other arguments are unsigned numbers. A function that takes t
// answers a bool, so that its call can stand where the covered value stood.

#include "coder/CtxCoder.hpp"

#include <map>

namespace host {

class HostCoverageRuntime : public QV::cdr::CoverageRuntime {
public:
    explicit HostCoverageRuntime(QV::cdr::CtxCoder const* aCoder) : fCoder(aCoder) {}

    /// Null for a number that the table does not hold.
    CG::Fcn* getJitCoverageFcn(int aNumber) const override;
    CG::Fcn* getCoverageFcn(int aNumber) const override;

    /// The name of the run time's opaque instance type.
    static constexpr char const* kInstanceTypeName = "TanduQuorvelInstance";

private:
    CG::Fcn* declare(int aNumber, bool aJit) const;

    QV::cdr::CtxCoder const* fCoder;
    mutable std::map<std::pair<int, bool>, CG::Fcn*> fDeclared;
};

} // namespace host
