#pragma once
// Node kinds and their class records, all derived from NodeKinds.def.

#include <cstdint>

namespace CG {

/// The node kind of every IR node class; the chart coder's own kinds are 4000 to 4151.
enum class Op : std::uint32_t {
#define CG_NODE_KIND(Kind, Enum, Name, Class, Marker, Slots, In, Out) Enum = Kind,
#include "cg_ir/base/NodeKinds.def"
#undef CG_NODE_KIND
    FIRST_IR = 1001,
    LAST_IR = 1174,
    FIRST_CHART = 4000,
    LAST_CHART = 4151,
};

/// The classes, abstract classes and visitor groupings, in the visitor's slot order. `Node` ends
/// every chain; `Custom` and `Generic` are the two dispatch targets of kinds without a class.
enum class NodeClassId : std::uint16_t {
#define CG_NODE_CLASS(Name, Base, Param) Name,
#include "cg_ir/base/NodeKinds.def"
#undef CG_NODE_CLASS
    Node,
    Custom,
    Generic,
};

inline constexpr int kNumNodeClasses = static_cast<int>(NodeClassId::Node);
/// Marks a variable number of operand slots or ports, given when the node is made.
inline constexpr int Variadic = -1;

/// What every node of one kind shares.
struct NodeClass {
    std::uint32_t fKind;
    char const* fName;
    /// Positive for expression kinds, zero for statement kinds.
    std::int32_t fExprMarker;
    /// Operand slots, or Variadic.
    std::int32_t fNumSlots;
    std::int32_t fNumInPorts;
    std::int32_t fNumOutPorts;
    /// The class whose visitor operation the dispatch calls.
    NodeClassId fDispatch;
    /// Bit i is set when the kind belongs to class i or to a class below it.
    std::uint64_t fIsa[2];

    bool isa(NodeClassId aClass) const {
        auto bit = static_cast<unsigned>(aClass);
        return bit < 128 && ((fIsa[bit / 64] >> (bit % 64)) & 1U) != 0;
    }
    bool isExpr() const { return fExprMarker > 0; }
};

/// The record of a kind of 1001 to 1174, or null for any other kind.
NodeClass const* irNodeClass(std::uint32_t aKind);
/// The record of a chart kind of 4000 to 4151 made as an expression or as a statement.
NodeClass const* chartNodeClass(std::uint32_t aKind, bool aIsExpr);
/// Plain, colon-equal and compound assignments: each writes through its operand 0.
bool isAssignmentKind(std::uint32_t aKind);
/// Increments and decrements, prefix and postfix: each writes through its one operand.
bool isIncrementOrDecrementKind(std::uint32_t aKind);
/// Binary operators that combine matrix operands element by element (arithmetic other than the
/// matrix product, bitwise, shifts, comparisons, logical and and or).
bool isElementWiseBinaryKind(std::uint32_t aKind);

/// The chart-language test: the kind lies in 4000 to 4151.
inline bool isChartKind(std::uint32_t aKind) { return aKind - 4000U < 152U; }

/// The base of a class in the visitor's forwarding chain (Node for Expr and Stmt).
NodeClassId baseOf(NodeClassId aClass);
/// The class name as the visitor names it ("BinaryExpr").
char const* classIdName(NodeClassId aClass);

} // namespace CG
