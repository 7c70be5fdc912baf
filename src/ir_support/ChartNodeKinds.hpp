#pragma once
// The chart coder's own node kinds, 4000 and above, under the names by which the transforms test
// them, and the groups in which the high-level lowering treats them.

#include <cstdint>

namespace QV::xform {

enum CdrNodeKind : std::uint32_t {
    /// The first and the last kind of the chart coder's own nodes.
    CDR_FIRST_NODE_KIND = 4000,
    CDR_LAST_NODE_KIND = 4999,
    /// The placeholder of the gateway data checks, and the check that the caller keeps.
    CDR_GATEWAY_DATA_CHECK_POINT = 4071,
    CDR_DATA_CHECK = 4099,
    /// A chart datum receives its initial value; its operand 0 is the datum's variable.
    CDR_DATA_INITIALIZATION_NODE = 4084,
    /// The coverage of a transition's condition; its operand 1 is the condition.
    CDR_DEBUG_TRANSITION_CONDITION_COVERAGE = 4103,
    /// The definition of an assignment's condition coverage; its operand 1 is the value.
    CDR_DEBUG_ASSIGNMENT_CONDITION_COVERAGE_DEF = 4104,
    /// The coverage of a state's evaluation (two kinds lowered alike), and of the chart's.
    CDR_DEBUG_STATE_EVAL_COVERAGE = 4113,
    CDR_DEBUG_CHART_EVAL_COVERAGE = 4114,
    CDR_DEBUG_STATE_EVAL_COVERAGE_2 = 4115,
    /// The coverage of a transition's evaluation, and of a test objective.
    CDR_DEBUG_TRANSITION_COVERAGE = 4116,
    CDR_DEBUG_TESTOBJECTIVE_COVERAGE = 4117,
    /// The coverage of an assignment; its operand 1 is the covered value, a condition once casts
    /// are in.
    CDR_DEBUG_ASSIGNMENT_COVERAGE = 4118,
    /// Change detection: every step, at chart initialisation, deferred, and deferred once.
    CDR_CHANGE_DETECTION_UPDATE = 4119,
    CDR_CHANGE_DETECTION_CHART_INIT = 4120,
    CDR_CHANGE_DETECTION_DEFERRED_INIT = 4121,
    CDR_CHANGE_DETECTION_GUARDED_INIT = 4122,
};

/// What the high-level lowering does with a statement of the chart coder's kinds.
enum class CdrNodeGroup : std::uint8_t {
    /// Left in place, for other transforms or later stages.
    CDR_KEPT,
    CDR_REMOVED_MARKER,
    CDR_HIGH_LEVEL_ASSIGN,
    CDR_SET_FLAG,
    CDR_CLEAR_FLAG,
    CDR_FCN_CALL_STMT,
    CDR_DELEGATED_LOWERING,
    CDR_DATA_INITIALIZATION,
    CDR_TEMPORAL_COUNTER_RESET,
    CDR_TEMPORAL_COUNTER_ADVANCE,
    CDR_EVENT_COUNTER_WRAP,
    CDR_ZERO_INIT_VARS,
    CDR_INIT_VARIABLE_SIZE_DIMS,
    CDR_INIT_TEMPORAL_VARS,
    CDR_REENABLE_TEMPORAL_VARS,
    CDR_STATE_VECTOR_SET,
};

/// The group of a kind; every kind outside 4005 to 4130 is kept.
constexpr CdrNodeGroup cdrNodeGroupOf(std::uint32_t aKind) {
    using enum CdrNodeGroup;
    switch (aKind) {
    case 4005:
    case 4006:
    case 4007:
    case 4040:
    case 4041:
    case 4050:
    case 4051:
    case 4066:
    case 4067:
    case 4068:
    case 4073:
    case 4075:
    case 4077:
    case 4079:
    case 4081:
    case 4129:
        return CDR_REMOVED_MARKER;
    case 4012:
    case 4013:
    case 4014:
    case 4015:
    case 4016:
    case 4044:
    case 4045:
    case 4046:
    case 4047:
    case 4048:
    case 4049:
    case 4052:
    case 4053:
    case 4054:
    case 4055:
    case 4056:
    case 4057:
    case 4058:
    case 4059:
    case 4060:
        return CDR_HIGH_LEVEL_ASSIGN;
    case 4017:
    case 4019:
        return CDR_SET_FLAG;
    case 4018:
    case 4020:
        return CDR_CLEAR_FLAG;
    case 4021:
    case 4022:
    case 4033:
    case 4034:
    case 4038:
    case 4039:
        return CDR_FCN_CALL_STMT;
    case 4070:
    case 4072:
    case 4074:
    case 4076:
    case 4078:
    case 4080:
    case 4082:
    case 4083:
    case 4125:
    case 4126:
        return CDR_DELEGATED_LOWERING;
    case 4084:
        return CDR_DATA_INITIALIZATION;
    case 4110:
        return CDR_TEMPORAL_COUNTER_RESET;
    case 4111:
        return CDR_TEMPORAL_COUNTER_ADVANCE;
    case 4112:
        return CDR_EVENT_COUNTER_WRAP;
    case 4123:
        return CDR_ZERO_INIT_VARS;
    case 4124:
        return CDR_INIT_VARIABLE_SIZE_DIMS;
    case 4127:
        return CDR_INIT_TEMPORAL_VARS;
    case 4128:
        return CDR_REENABLE_TEMPORAL_VARS;
    case 4130:
        return CDR_STATE_VECTOR_SET;
    default:
        return CDR_KEPT;
    }
}

} // namespace QV::xform
