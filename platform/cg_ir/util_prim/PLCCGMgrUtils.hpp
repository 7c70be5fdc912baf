#pragma once
// Settings of code generation for PLC targets that the transforms consult. They hold for the
// process; the caller sets them before a run.

namespace CG {

class PLCCGMgrUtils {
public:
    /// Temporal logic on PLC targets is generated as plain arithmetic instead of the target's
    /// timer blocks.
    static bool targetIndependentTemporal();
    static void setTargetIndependentTemporal(bool aIndependent);
};

} // namespace CG
