#pragma once
// What the IR records of a function's effects, set by those who declare functions.

#include "cg_ir/symbol/Fcn.hpp"
#include "foundation/Assert.hpp"

namespace CG::EffectTools {

/// Declares the function free of effects: a call of it neither writes nor counts as a call with
/// effects, so an expression that only reads and calls it may be dropped or repeated.
inline void markPure(Fcn* aFcn) {
    CG_ASSERT(aFcn != nullptr);
    aFcn->setPure(true);
}

} // namespace CG::EffectTools
