#pragma once
// The chart coder's own node kinds, 4000 and above, under the names by which the transforms test
// them.

#include <cstdint>

namespace QV::xform {

enum CdrNodeKind : std::uint32_t {
    /// The coverage of a transition's condition; its operand 1 is the condition.
    CDR_DEBUG_TRANSITION_CONDITION_COVERAGE = 4103,
    /// The definition of an assignment's condition coverage; its operand 1 is the value.
    CDR_DEBUG_ASSIGNMENT_CONDITION_COVERAGE_DEF = 4104,
    /// The coverage of an assignment; its operand 1 is a condition.
    CDR_DEBUG_ASSIGNMENT_COVERAGE = 4118,
    /// Shifts the start value of every observed datum into its previous value and takes a new one.
    CDR_CHANGE_DETECTION_UPDATE = 4119,
    /// Takes the first copies of the observed data that chart initialisation can read.
    CDR_CHANGE_DETECTION_CHART_INIT = 4120,
    /// Takes the first copies of the observed data that chart initialisation cannot read.
    CDR_CHANGE_DETECTION_DEFERRED_INIT = 4121,
    /// The same, once: only while the deferred-initialisation flag is still 0.
    CDR_CHANGE_DETECTION_GUARDED_INIT = 4122,
};

} // namespace QV::xform
