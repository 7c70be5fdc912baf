#pragma once
// Gives every multi-output call one shape: each output is written into a fresh local of the
// calling function, named and typed like the callee's output variable, and copied from there into
// the destination that the call named, by an assignment right after the statement that holds the
// call, in output order. Later stages then meet only multi-output calls whose outputs are plain
// locals, whatever the destinations were, but for the calls that their statement may skip.
//
//     [m[2], s.x] = f();   =>   [y1, y2] = f(); m[2] = y1; s.x = y2;
//
// A statement that branches gets the copies on every way out of it:
//
//     if (ok([a, b] = f())) { ... }   =>   if (ok([y1, y2] = f())) { a = y1; b = y2; ... }
//                                          else { a = y1; b = y2; }
//
// In a loop head the copies follow each evaluation: after the head for its start or step, after
// the loop's test for its end; on the way into the head that does not compute that operand, each
// local first receives its destination's value, so that the copies leave the destination as it
// was. A call that its statement may skip (below the right operand of && or ||, or in a branch of
// ?:) is left as it is: a copy after the statement would store a local that was never written,
// and one taken before it would read a destination that only the skipped part may make valid.
//
// The copies follow the statement, so a read of a destination later in the same statement still
// sees the value from before the call: d = ok([a, b] = f(), a) passes the old a.
//
// An output that the call discards, an empty slot, is written into its local alone. Functions
// that are not eligible for transforms are left untouched; the others are compacted.
// Expects every call to name a destination for each output of its callee, as
// MultiOutputFcnSpecializer leaves them; a call with fewer fails an assertion before it is
// changed. Runs before type checking, which types the copies.

#include "coder/CtxCoder.hpp"
#include "framework/AbstractTransform.hpp"
#include "qv_xform_export.hpp"

namespace QV::xform {

class QV_XFORM_EXPORT MultiOutputHomogenizer : public FcnTransform<MultiOutputHomogenizer> {
public:
    MultiOutputHomogenizer(Services const* aServices, cdr::CtxCoder const* aCoder);

    /// Skipped without a chart coder.
    static bool skip(Services const* aServices, cdr::CtxCoder const* aCoder);

    void processFcn(CG::Fcn* aFcn) const override;

private:
    // The base's coder field stays empty; this transform keeps the coder context here.
    cdr::CtxCoder const* fCtxCoder;
};

} // namespace QV::xform
