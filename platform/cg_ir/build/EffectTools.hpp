#pragma once
// What the IR records of a function's effects, set by those who declare functions.

#include "cg_ir/symbol/Fcn.hpp"
#include "foundation/Assert.hpp"

#include <cstdint>

namespace CG::Effect {

/// The debugger-effect status of a function. The IR only carries it; the later stages read it.
enum StatusEnum : std::uint8_t {
    /// What every function has until someone sets another.
    kDefaultStatus = 0,
    /// The status that the coverage placeholders are declared with.
    kCoveragePlaceholderStatus = 4,
};

} // namespace CG::Effect

namespace CG::EffectTools {

/// Declares the function free of effects: a call of it neither writes nor counts as a call with
/// effects, so an expression that only reads and calls it may be dropped or repeated.
inline void markPure(Fcn* aFcn) {
    CG_ASSERT(aFcn != nullptr);
    aFcn->setPure(true);
}

/// Gives the function its debugger-effect status; it changes nothing else of the function.
inline void setDebuggerEffect(Fcn* aFcn, Effect::StatusEnum aStatus) {
    CG_ASSERT(aFcn != nullptr);
    aFcn->setDebuggerEffect(aStatus);
}

} // namespace CG::EffectTools
