#pragma once
// Makes every call use exactly the outputs that its callee declares. A call that uses fewer (a
// multi-output call with fewer destinations, or a plain call of a multi-output function whose
// value is used once or discarded) is redirected to a specialisation: a new function of the same
// name and inputs with only the outputs used, whose body calls the full function and receives the
// other outputs in locals of its own.
//
//     fcn f(x) -> (y1, y2, y3);
//     a = f(x);        =>   a = f'(x);        f'(x) -> (y1) { [y1, y2', y3'] = f(x); }
//     f(x);            =>   f''(x);           f''(x) -> () { [y1', y2', y3'] = f(x); }
//     [a, b] = f(x);   =>   [a, b] = f'''(x); f'''(x) -> (y1, y2) { [y1, y2, y3'] = f(x); }
//
// The primes only tell the new functions apart here: each takes f's name, and the printer shows
// its calls as calls of f.
//
// One specialisation serves every call with the same callee and number of outputs used during one
// step; each is registered with the coder context under its own function kind. A function with one
// output is never specialised. A call that asks for more outputs than its callee declares is
// reported and keeps its callee. Functions that the coder context knows nothing of, and those of
// the kinds in kNeverSpecialized, keep their calls.
//
// Expects the chart coder's raise calls to be lowered first (LowerPartitioningFcns), or the event
// in a raise looks like a call whose value is used; runs before MultiOutputHomogenizer, which
// expects every call to use all outputs, as type checking does.

#include "coder/CtxCoder.hpp"
#include "framework/AbstractTransform.hpp"
#include "qv_xform_export.hpp"

#include <array>
#include <map>
#include <set>
#include <utility>

namespace CG {
class AbstractCallExpr;
class Fcn;
class Scope;
} // namespace CG

namespace QV::xform {

/// The kind under which the coder context knows a specialisation.
inline constexpr CdrFcnTypeEnum CDR_MULTI_OUTPUT_SPECIALIZATION_FCN = 60;

/// Function kinds whose calls keep the callee they were written with.
inline constexpr std::array<CdrFcnTypeEnum, 5> kNeverSpecialized{0, 5, 6, 51, 57};

class QV_XFORM_EXPORT MultiOutputFcnSpecializer : public FcnTransform<MultiOutputFcnSpecializer> {
public:
    MultiOutputFcnSpecializer(Services const* aServices, cdr::CtxCoder const* aCoder);

    /// Skipped without a chart coder.
    static bool skip(Services const* aServices, cdr::CtxCoder const* aCoder);

    void processFcn(CG::Fcn* aFcn) const override;

    /// Redirects the calls of one function to the callees that match the outputs they use.
    void specializeWithinFcn(CG::Fcn* aFcn) const;
    /// The function that aCall, which uses aOutputsUsed outputs of aCallee, is to call: aCallee
    /// itself, or a specialisation, made on first need.
    CG::Fcn* computeSpecializedFcn(CG::Fcn* aCallee, int aOutputsUsed,
                                   CG::AbstractCallExpr* aCall) const;
    /// A new function with aCallee's inputs and its first aOutputsUsed outputs that calls aCallee,
    /// registered with the coder context.
    CG::Fcn* createNewSpecializationCall(CG::Fcn* aCallee, int aOutputsUsed) const;

private:
    /// Where the specialisations made for the function being processed go: the scope that holds
    /// it.
    mutable CG::Scope* fScope = nullptr;
    /// The specialisation of each callee for each number of outputs used.
    mutable std::map<std::pair<CG::Fcn*, int>, CG::Fcn*> fSpecializationCache;
    /// Every function made in this step; the step may meet them as functions of the scope.
    mutable std::set<CG::Fcn*> fSpecializations;
};

} // namespace QV::xform
