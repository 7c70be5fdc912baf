#pragma once
// Runs a schedule. The driver compiles it once, drops the transforms whose factory says they have
// nothing to do, and then runs the rest on an IR scope in dependency order: a transform runs after
// every transform that the text places before it; among independent ones, the depth-first walk
// over predecessors decides, roots in vertex order. A skipped transform's predecessors are linked
// to its successors; a link that exists already is not added again, which leaves the run order as
// it is and keeps layers of skipped transforms from multiplying the edges. Nothing is caught: an
// exception ends the run and reaches the caller, and the transforms applied before it stay
// applied.

#include "driver/CompiledSchedule.hpp"
#include "driver/ReadableSchedule.hpp"
#include "qv_xform_export.hpp"

namespace CG {
class Scope;
}

namespace QV {
class Services;
namespace cdr {
class CtxCoder;
}
} // namespace QV

namespace QV::xform::driver {

class QV_XFORM_EXPORT Driver {
public:
    /// Compiles and prunes; the services and the coder context must outlive the driver.
    Driver(Services const* aServices, cdr::CtxCoder const* aCoder,
           ReadableSchedule const& aSchedule);
    /// A driver of the empty schedule, whose run does nothing.
    Driver();
    Driver(Driver const& aOther) = default;
    Driver& operator=(Driver const& aOther) = default;
    /// Moving copies: the source stays as it was.
    Driver(Driver&& aOther) : Driver(static_cast<Driver const&>(aOther)) {}
    Driver& operator=(Driver&& aOther) { return *this = static_cast<Driver const&>(aOther); }

    /// Every remaining transform, each with a fresh object; throws boost::not_a_dag on a cycle.
    void run(CG::Scope* aScope) const;
    /// The pruned schedule, its occurrences numbered per transform.
    ReadableSchedule dumpSchedule() const;

private:
    void prune();

    Services const* fServices;
    cdr::CtxCoder const* fCtxCoder;
    CompiledSchedule fSchedule;
};

} // namespace QV::xform::driver
