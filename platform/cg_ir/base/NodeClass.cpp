/*
 * Builds the class records that nodes point to, one per kind, and classifies kinds for the rest of
 * the IR. IR records are computed at compile time from NodeKinds.def, which is included several
 * times with different macros; chart records are built at run time on first use. Both carry a bit
 * mask of the classes they belong to, so that an isa question needs no climb through base classes.
 * The lookups turn a kind into an array index by subtraction, which relies on the kinds being
 * consecutive.
 */
#include "cg_ir/base/NodeClass.hpp"

#include <array>
#include <string>

namespace CG {

namespace {

// Indexed by class id, so the rows of NodeKinds.def must stand in the order of the ids;
// kClassNames depends on the same order.
constexpr NodeClassId kBase[] = {
#define CG_NODE_CLASS(Name, Base, Param) NodeClassId::Base,
#include "cg_ir/base/NodeKinds.def"
#undef CG_NODE_CLASS
};

constexpr char const* kClassNames[] = {
#define CG_NODE_CLASS(Name, Base, Param) #Name,
#include "cg_ir/base/NodeKinds.def"
#undef CG_NODE_CLASS
};

// One bit per class id over two words: id 70 is bit 6 of word 1. Ids must stay below 128.
struct Mask {
    std::uint64_t fBits[2] = {0, 0};
    constexpr void set(NodeClassId aClass) {
        auto bit = static_cast<unsigned>(aClass);
        fBits[bit / 64] |= std::uint64_t{1} << (bit % 64);
    }
};

/// A class and every class above it in the forwarding chain.
constexpr Mask chainOf(NodeClassId aClass) {
    Mask mask;
    // Stops at the first id outside the class table, so a root such as Node gets no bit of its
    // own.
    while (static_cast<int>(aClass) < kNumNodeClasses) {
        mask.set(aClass);
        aClass = kBase[static_cast<int>(aClass)];
    }
    return mask;
}

/// Kinds without a class still answer isa for the broad classes that their shape implies.
constexpr Mask classlessMask(bool aIsExpr, int aIn, int aOut) {
    if (aIsExpr) return chainOf(NodeClassId::Expr);
    if (aIn == 1 && aOut == 1) return chainOf(NodeClassId::SeseStmt);
    return chainOf(NodeClassId::Stmt);
}

// Custom and Generic have no row in kBase, so chainOf would give them an empty mask; their mask
// comes from the shape of the kind instead.
constexpr Mask maskOf(NodeClassId aClass, bool aIsExpr, int aIn, int aOut) {
    if (aClass == NodeClassId::Custom || aClass == NodeClassId::Generic)
        return classlessMask(aIsExpr, aIn, aOut);
    return chainOf(aClass);
}

// Kinds 1001 to 1174. A further row in NodeKinds.def needs a larger count here, or makeIrClasses
// writes past the array and fails to compile.
constexpr int kNumIrKinds = 174;

// Rows are stored in the order they are listed, whatever their Kind says; the assertion below ties
// position and kind together.
constexpr std::array<NodeClass, kNumIrKinds> makeIrClasses() {
    std::array<NodeClass, kNumIrKinds> classes{};
    int index = 0;
#define CG_NODE_KIND(Kind, Enum, Name, Class, Marker, Slots, In, Out)                              \
    {                                                                                              \
        Mask mask = maskOf(NodeClassId::Class, Marker > 0, In, Out);                               \
        classes[static_cast<std::size_t>(index++)] = NodeClass{Kind,                               \
                                                               Name,                               \
                                                               Marker,                             \
                                                               Slots,                              \
                                                               In,                                 \
                                                               Out,                                \
                                                               NodeClassId::Class,                 \
                                                               {mask.fBits[0], mask.fBits[1]}};    \
    }
#include "cg_ir/base/NodeKinds.def"
#undef CG_NODE_KIND
    return classes;
}

constexpr std::array<NodeClass, kNumIrKinds> kIrClasses = makeIrClasses();

// irNodeClass depends on this: it finds a record by position alone and does not compare fKind.
static_assert(
    [] {
        for (std::size_t i = 0; i < kIrClasses.size(); ++i)
            if (kIrClasses[i].fKind != 1001 + i) return false;
        return true;
    }(),
    "NodeKinds.def must list every kind of 1001 to 1174 once, in order");

constexpr std::uint32_t kNumChartKinds = 152;

struct ChartName {
    std::uint32_t fKind;
    char const* fName;
};
constexpr ChartName kChartNames[] = {
#define CG_CHART_KIND(Kind, Name) {Kind, Name},
#include "cg_ir/base/ChartNodeKinds.def"
#undef CG_CHART_KIND
};

/// Chart records are made once, with their names, on first use.
struct ChartClasses {
    // The records in fClasses point into these strings, so the struct must stay where it was
    // built; a copy would still point at the names of the first.
    std::array<std::string, kNumChartKinds * 2> fNames;
    std::array<NodeClass, kNumChartKinds * 2> fClasses;

    ChartClasses() {
        for (std::uint32_t i = 0; i < kNumChartKinds; ++i) {
            std::uint32_t kind = 4000 + i;
            std::string base;
            // Kinds without an entry in kChartNames keep an empty base and get a made-up name,
            // such as "ChartExpr4003".
            for (ChartName const& named : kChartNames)
                if (named.fKind == kind) base = named.fName;
            for (int isExpr = 0; isExpr < 2; ++isExpr) {
                // Each kind has two neighbouring records, statement first: kind 4003 as an
                // expression is at 3 * 2 + 1 = 7. chartNodeClass repeats this formula, so the two
                // must change together.
                std::size_t at = i * 2 + static_cast<std::size_t>(isExpr);
                fNames[at] = base.empty()
                                 ? (isExpr ? "ChartExpr" : "ChartStmt") + std::to_string(kind)
                                 : base;
                // One way in and one way out makes every chart statement a SeseStmt; for an
                // expression the two numbers are ignored.
                Mask mask = classlessMask(isExpr != 0, 1, 1);
                fClasses[at] = NodeClass{kind,
                                         fNames[at].c_str(),
                                         isExpr,
                                         Variadic,
                                         isExpr ? 0 : 1,
                                         isExpr ? 0 : 1,
                                         NodeClassId::Custom,
                                         {mask.fBits[0], mask.fBits[1]}};
            }
        }
    }
};

} // namespace

NodeClass const* irNodeClass(std::uint32_t aKind) {
    // A kind below 1001 wraps to a huge unsigned index, so the single comparison rejects both
    // ends: 1174 gives 173 and passes, 1175 gives 174 and yields null.
    std::uint32_t index = aKind - 1001U;
    return index < kIrClasses.size() ? &kIrClasses[index] : nullptr;
}

NodeClass const* chartNodeClass(std::uint32_t aKind, bool aIsExpr) {
    if (!isChartKind(aKind)) return nullptr;
    // Built once, on the first valid request, and kept for the rest of the program, so nodes can
    // hold pointers to the records.
    static ChartClasses const sClasses;
    return &sClasses.fClasses[(aKind - 4000U) * 2 + (aIsExpr ? 1 : 0)];
}

// Increments and decrements also write but are not included; effectsMemento asks for both groups.
bool isAssignmentKind(std::uint32_t aKind) {
    switch (static_cast<Op>(aKind)) {
    case Op::ASSIGN_EXPR:
    case Op::COLON_EQUAL_EXPR:
    case Op::ADD_ASSIGN_EXPR:
    case Op::MINUS_ASSIGN_EXPR:
    case Op::MULTIPLY_ASSIGN_EXPR:
    case Op::DIVIDE_ASSIGN_EXPR:
    case Op::MODULO_ASSIGN_EXPR:
    case Op::BITWISE_AND_ASSIGN_EXPR:
    case Op::BITWISE_XOR_ASSIGN_EXPR:
    case Op::BITWISE_OR_ASSIGN_EXPR:
        return true;
    default:
        return false;
    }
}

// A range test: the increment and decrement kinds must stay consecutive in Op, with
// PRE_INCREMENT_EXPR first, POST_DECREMENT_EXPR last and nothing else between.
bool isIncrementOrDecrementKind(std::uint32_t aKind) {
    return aKind >= static_cast<std::uint32_t>(Op::PRE_INCREMENT_EXPR) &&
           aKind <= static_cast<std::uint32_t>(Op::POST_DECREMENT_EXPR);
}

// Comparisons and the logical operators count too; the compound assignments do not.
bool isElementWiseBinaryKind(std::uint32_t aKind) {
    switch (static_cast<Op>(aKind)) {
    case Op::ADD_EXPR:
    case Op::MINUS_EXPR:
    case Op::MULTIPLY_EXPR:
    case Op::DIVISION_EXPR:
    case Op::MODULO_EXPR:
    case Op::BITWISE_AND_EXPR:
    case Op::BITWISE_OR_EXPR:
    case Op::BITWISE_XOR_EXPR:
    case Op::SHIFT_LEFT_EXPR:
    case Op::SHIFT_RIGHT_EXPR:
    case Op::SHIFT_RIGHT_LOGICAL_EXPR:
    case Op::SHIFT_RIGHT_ARITHMETIC_EXPR:
    case Op::EQUAL_EXPR:
    case Op::NOT_EQUAL_EXPR:
    case Op::LESS_EXPR:
    case Op::LESS_OR_EQUAL_EXPR:
    case Op::GREATER_EXPR:
    case Op::GREATER_OR_EQUAL_EXPR:
    case Op::LOGICAL_AND_EXPR:
    case Op::LOGICAL_OR_EXPR:
        return true;
    default:
        return false;
    }
}

// Ids outside the table, Node among them, answer Node, so a climb must stop there itself.
NodeClassId baseOf(NodeClassId aClass) {
    auto index = static_cast<int>(aClass);
    return index < kNumNodeClasses ? kBase[index] : NodeClassId::Node;
}

char const* classIdName(NodeClassId aClass) {
    auto index = static_cast<int>(aClass);
    if (index < kNumNodeClasses) return kClassNames[index];
    return aClass == NodeClassId::Node     ? "Node"
           : aClass == NodeClassId::Custom ? "Custom"
                                           : "Generic";
}

} // namespace CG
