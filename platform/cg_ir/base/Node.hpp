#pragma once
// The base of every statement and expression. A node refers to the class record of its kind, has
// an ordered list of operand slots (a slot may be empty), and knows its parent and the graph that
// holds it. Nodes live in the context's arena until the context dies, so a detached node stays
// readable; nothing here destroys a node.

#include "cg_ir/base/CG_Obj.hpp"
#include "cg_ir/base/NodeClass.hpp"
#include "foundation/Assert.hpp"

#include <cstdint>
#include <source_location>

namespace CG {

class Cfg;
class Ctx;
class MemPool;
class ScopedReadWriteCache;
struct SourceLocation;
class Expr;
class Stmt;
class Type;

/// Node flags that the IR itself gives a meaning to.
enum NodeFlag : std::uint32_t {
    /// Set on an expression that a rewrite replaced.
    kReplacedFlag = 0x200000,
    /// Set on a cast that the chart's author wrote.
    kExplicitCastFlag = 0x100000,
    /// Bits that only call expressions keep.
    kCallOnlyFlags = 0x00C00000,
};

/// What evaluating a node's tree may do besides computing a value.
struct EffectsMemento {
    bool fWrites = false;
    bool fCallsWithEffects = false;
    bool hasEffects() const { return fWrites || fCallsWithEffects; }
};

/// Overflow and rounding of an operation. Overflow 0 wraps and 1 saturates; rounding 0 is toward
/// zero and 1 to the nearest; other values are carried unchanged.
struct MathModes {
    std::uint8_t fOverflow = 0;
    std::uint8_t fRounding = 0;
    bool operator==(MathModes const&) const = default;
};

/// The annotations that tell the formal verifier how to treat an expression; the generated code
/// carries them to the verifier.
enum class VextralAnnotationKind : std::uint8_t {
    None = 0,
    /// The verifier's integer-overflow analysis leaves the expression out.
    OptOutOfIntOverflowAnalysis = 5,
};

class Node : public CG_Obj {
public:
    Node& operator=(Node const&) = delete;

    NodeClass const& nodeClass() const { return *fClass; }
    std::uint32_t kind() const { return fClass->fKind; }
    Op op() const { return static_cast<Op>(fClass->fKind); }
    char const* className() const { return fClass->fName; }
    bool isExpr() const { return fClass->isExpr(); }
    bool isStmt() const { return !fClass->isExpr(); }
    unsigned id() const { return 10; }

    Cfg* cfg() const { return fCfg; }
    Ctx* ctx() const;
    /// The expression or statement whose operand this is; null for a statement or a detached root.
    Node* parent() const { return fParent; }
    /// The slot of the parent that holds this node.
    std::uint32_t slotInParent() const {
        return fSlotInParent != kManySlots ? fSlotInParent : findSlotInParent();
    }
    /// The statement at the top of this node's tree, or null when it hangs from nothing.
    Stmt* rootStmt() const;
    /// True when the node belongs to a statement that is in its graph.
    bool isInGraph() const;

    std::uint32_t numSlots() const {
        return fNumSlots != kManySlots ? fNumSlots
                                       : static_cast<std::uint32_t>(
                                             reinterpret_cast<std::uintptr_t const*>(fSlots)[-1]);
    }
    /// The operands are the data that flow into the node: as many as its slots.
    std::uint32_t numInData() const { return numSlots(); }
    Expr* slot(std::uint32_t aIndex) const {
        CG_ASSERT(aIndex < numSlots());
        return fSlots[aIndex];
    }
    /// The numSlots() operand slots, for the walks.
    Expr* const* slotArray() const { return fSlots; }
    /// Puts aExpr into a slot. A node that has a parent moves and leaves its old slot empty; the
    /// node that stood in the slot is detached. Counts one modification on the graph.
    void setSlot(std::uint32_t aIndex, Expr* aExpr);

    std::uint32_t flags() const { return fFlags; }
    /// Stores aFlags; every node but a call expression drops the bits 0x00C00000 first.
    void overwriteAllFlags(std::uint32_t aFlags);
    bool breakpointOnOverflow() const { return (fBits & kBreakpointBit) != 0; }
    void setBreakpointOnOverflow(bool aOn) { setBit(kBreakpointBit, aOn); }
    /// The verifier annotation (FixptConstructionFacade::annotateExprForVextral); None when the
    /// node has none. A clone keeps it.
    VextralAnnotationKind vextralAnnotation() const { return fVextralAnnotation; }

    Type* type() const { return fType; }
    void setType(Type* aType) { fType = aType; }
    /// Whether the node has no result type.
    bool isUntyped() const { return fType == nullptr; }
    MathModes mathModes() const { return fModes; }
    void setMathModes(MathModes aModes) { fModes = aModes; }
    std::uint8_t overflowMode() const { return fModes.fOverflow; }
    void setOverflowMode(std::uint8_t aMode) { fModes.fOverflow = aMode; }
    std::uint8_t rndMode() const { return fModes.fRounding; }
    void setRndMode(std::uint8_t aMode) { fModes.fRounding = aMode; }

    /// The effects of the node's tree: writes, and calls of functions that are not pure.
    EffectsMemento effectsMemento() const;
    /// Whether the statement above writes the location that this expression denotes as a whole
    /// (the read-write analysis, cg_ir/analysis/ReadWrite.hpp); false for a statement.
    bool isFullWrite(ScopedReadWriteCache& aCache);

    /// Unique within the context, in order of creation.
    std::uint32_t sequenceId() const { return fSequenceId; }
    /// Where in the library the node was made; nowhere for a node made without a graph.
    std::source_location const& origin() const;
    /// Where the node came from in the chart, or null.
    SourceLocation const* getLocation() const;
    /// The place of the node in its graph's node list; kNotListed once compaction dropped it.
    std::uint32_t listIndex() const { return fListIndex; }
    static constexpr std::uint32_t kNotListed = ~std::uint32_t{0};

    static bool isa(Node const* aNode) { return aNode != nullptr; }

    template <class T>
    static T* asserting_cast(Node* aNode) {
        if (aNode != nullptr) CG_ASSERT(T::isa((Node*)aNode));
        return static_cast<T*>(aNode);
    }

    /// Nodes are made by NodeFactory, in the arena of their graph's context.
    Node(NodeClass const* aClass, Cfg* aCfg, Expr** aSlots, std::uint32_t aNumSlots,
         std::source_location aOrigin)
        : fCfg(aCfg), fOriginId(originIdIn(aCfg, aOrigin)), fNumSlots(shortCount(aNumSlots)),
          fClass(aClass), fSlots(aSlots) {}

    /// Slot counts and places from this one on are kept apart: a count in the word before the
    /// slots (see newSlotArray), a place by looking through the parent's slots.
    static constexpr std::uint16_t kManySlots = 0xFFFF;
    /// Empty slots for aCount operands in aPool, with the count before them when it is large.
    static Expr** newSlotArray(MemPool* aPool, std::uint32_t aCount);

protected:
    /// Copies are made only by NodeFactory::cloneShallow.
    Node(Node const&) = default;

    enum Bits : std::uint8_t {
        kBreakpointBit = 1 << 0,
        /// A statement that is part of its graph.
        kInGraphBit = 1 << 1,
        /// Waiting in the graph's list of nodes whose place may have changed.
        kPendingBit = 1 << 2,
        /// Made and not yet given a place: no parent so far, nor a place in the graph.
        kFreshBit = 1 << 3,
    };
    bool bit(Bits aBit) const { return (fBits & aBit) != 0; }
    /// The context's number for a place that makes nodes (Ctx::originId).
    static std::uint32_t originIdIn(Cfg* aCfg, std::source_location aOrigin);
    static std::uint16_t shortCount(std::uint32_t aCount) {
        return static_cast<std::uint16_t>(aCount < kManySlots ? aCount : kManySlots);
    }
    std::uint32_t findSlotInParent() const;
    void setBit(Bits aBit, bool aOn) {
        fBits = static_cast<std::uint8_t>(aOn ? fBits | aBit : fBits & ~aBit);
    }

private:
    friend class Cfg;
    friend class FixptConstructionFacade;
    friend class NodeFactory;
    friend class Stmt;

    Node* fParent = nullptr;
    Cfg* fCfg;
    Type* fType = nullptr;
    std::uint32_t fOriginId;
    std::uint32_t fFlags = 0;
    std::uint32_t fListIndex = kNotListed;
    std::uint32_t fSequenceId = 0;
    MathModes fModes;
    std::uint16_t fSlotInParent = 0;
    // What a walk reads comes last, next to the slots that follow the node.
    std::uint8_t fBits = 0;
    VextralAnnotationKind fVextralAnnotation = VextralAnnotationKind::None;
    std::uint16_t fNumSlots;
    NodeClass const* fClass;
    Expr** fSlots;
};

/// isa and the checked cast of a node class, from the class ids of NodeKinds.def.
#define CG_NODE_COMMON(Name)                                                                       \
    static bool isa(::CG::Node const* aNode) {                                                     \
        return aNode != nullptr && aNode->nodeClass().isa(::CG::NodeClassId::Name);                \
    }                                                                                              \
    static bool isA(::CG::Node const& aNode) { return isa(&aNode); }                               \
    static Name* cast(::CG::Node* aNode) {                                                         \
        if (aNode != nullptr) CG_ASSERT(isA(*aNode));                                              \
        return static_cast<Name*>(aNode);                                                          \
    }

} // namespace CG
