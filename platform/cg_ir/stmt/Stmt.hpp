#pragma once
// Statements and the ports and edges that join them into a control-flow graph. A statement has
// input ports and output ports; an output port has at most one edge, an input port any number.

#include "cg_ir/base/Node.hpp"

namespace CG {

class Edge;
class InPort;
class OutPort;
class Stmt;

class Edge {
public:
    OutPort* src() const { return fSrc; }
    InPort* dst() const { return fDst; }
    Stmt* srcStmt() const;
    Stmt* dstStmt() const;
    Edge* nextIn() const { return fNextIn; }

private:
    friend class Cfg;
    friend class InPort;
    friend class OutPort;

    OutPort* fSrc = nullptr;
    InPort* fDst = nullptr;
    Edge* fPrevIn = nullptr;
    Edge* fNextIn = nullptr;
};

class InPort {
public:
    Stmt* owner() const { return fOwner; }
    std::uint32_t index() const { return fIndex; }
    /// The first of the edges that enter this port, in the order they were connected.
    Edge* firstEdge() const { return fFirst; }
    std::uint32_t numEdges() const;
    /// Whether at most one edge enters the port.
    bool hasAtMostOneEdge() const { return fFirst == fLast; }

private:
    friend class Cfg;
    friend class NodeFactory;
    friend class OutPort;
    friend class Stmt;
    void link(Edge* aEdge);
    void unlink(Edge* aEdge);

    Stmt* fOwner = nullptr;
    Edge* fFirst = nullptr;
    Edge* fLast = nullptr;
    std::uint32_t fIndex = 0;
};

class OutPort {
public:
    Stmt* owner() const { return fOwner; }
    std::uint32_t index() const { return fIndex; }
    /// The edge that leaves this port, or null. A removed statement keeps its edges, which lead to
    /// where it led.
    Edge* edge() const { return fEdge; }
    /// The statement the edge leads to, or null.
    Stmt* target() const;
    /// Leads this port to aTarget, moving its edge when it has one.
    void connect(InPort* aTarget);

private:
    friend class Cfg;
    friend class NodeFactory;
    friend class Stmt;

    Stmt* fOwner = nullptr;
    Edge* fEdge = nullptr;
    std::uint32_t fIndex = 0;
};

class Stmt : public Node {
public:
    CG_NODE_COMMON(Stmt)
    Stmt(NodeClass const* aClass, Cfg* aCfg, Expr** aSlots, std::uint32_t aNumSlots,
         std::source_location aOrigin)
        : Node(aClass, aCfg, aSlots, aNumSlots, aOrigin) {}

    std::uint32_t numInPorts() const { return fNumIn; }
    std::uint32_t numOutPorts() const { return fNumOut; }
    InPort* inPort(std::uint32_t aIndex) const {
        CG_ASSERT(aIndex < fNumIn);
        return &fIn[aIndex];
    }
    OutPort* outPort(std::uint32_t aIndex) const {
        CG_ASSERT(aIndex < fNumOut);
        return &fOut[aIndex];
    }
    /// The number of edges that enter the statement, over all its input ports.
    std::uint32_t numInEdges() const;
    /// The number of output ports that have an edge.
    std::uint32_t numOutEdges() const;
    /// Whether at most one edge enters the statement: a walk can reach it only once.
    bool hasAtMostOneInEdge() const {
        return fNumIn == 0 || (fNumIn == 1 && fIn[0].hasAtMostOneEdge());
    }
    /// The statement the output port leads to, or null.
    Stmt* successor(std::uint32_t aIndex) const { return outPort(aIndex)->target(); }
    /// Whether the statement is part of its graph: removed statements are not.
    bool isAttached() const { return bit(kInGraphBit); }

private:
    friend class Cfg;
    friend class NodeFactory;

    InPort* fIn = nullptr;
    OutPort* fOut = nullptr;
    std::uint32_t fNumIn = 0;
    std::uint32_t fNumOut = 0;
};

/// Single entry, single exit.
class SeseStmt : public Stmt {
public:
    CG_NODE_COMMON(SeseStmt)
    using Stmt::Stmt;
    InPort* inPort() const { return Stmt::inPort(0); }
    OutPort* outPort() const { return Stmt::outPort(0); }
    /// The out-port of the statement before this one (the source of the first edge in).
    OutPort* predOutPort() const;
    /// The in-port of the statement after this one.
    InPort* succInPort() const;
    /// aNew takes this statement's place in the graph, and this one is removed.
    void replaceWith(SeseStmt* aNew);
    /// Removes the statement from the graph, joining its neighbours.
    void remove();
};

class ExprStmt : public SeseStmt {
public:
    CG_NODE_COMMON(ExprStmt)
    using SeseStmt::SeseStmt;
    Expr* expr() const { return slot(0); }
    void setExpr(Expr* aExpr) { setSlot(0, aExpr); }
};

/// Comments and literal text carry a text of their own.
class TextStmt : public SeseStmt {
public:
    using SeseStmt::SeseStmt;
    char const* text() const { return fText; }
    void setText(char const* aText) { fText = aText; }

private:
    char const* fText = nullptr;
};

class CommentStmt : public TextStmt {
public:
    CG_NODE_COMMON(CommentStmt)
    using TextStmt::TextStmt;
};

class LiteralTextStmt : public TextStmt {
public:
    CG_NODE_COMMON(LiteralTextStmt)
    using TextStmt::TextStmt;
};

class StartStmt : public Stmt {
public:
    CG_NODE_COMMON(StartStmt)
    using Stmt::Stmt;
};

class EndStmt : public Stmt {
public:
    CG_NODE_COMMON(EndStmt)
    using Stmt::Stmt;
    /// The first edge that enters the end.
    Edge* inEdge() const { return inPort(0)->firstEdge(); }
};

/// Joins branches: one input port per branch.
class MergeStmt : public Stmt {
public:
    CG_NODE_COMMON(MergeStmt)
    using Stmt::Stmt;
};

/// Splits control: output port 0 is the first branch.
class SplitStmt : public Stmt {
public:
    CG_NODE_COMMON(SplitStmt)
    using Stmt::Stmt;
    /// The merge that joins the branches again.
    MergeStmt* merge() const { return fMerge; }
    void setMerge(MergeStmt* aMerge) { fMerge = aMerge; }

private:
    MergeStmt* fMerge = nullptr;
};

/// Output port 0 is the then-branch, output port 1 the else-branch.
class IfStmt : public SplitStmt {
public:
    CG_NODE_COMMON(IfStmt)
    using SplitStmt::SplitStmt;
    Expr* condition() const { return slot(0); }
};

/// Output port i is taken for case value i; the last output port is the default.
class SwitchStmt : public SplitStmt {
public:
    CG_NODE_COMMON(SwitchStmt)
    using SplitStmt::SplitStmt;
    Expr* value() const { return slot(0); }
    std::int64_t caseValue(std::uint32_t aIndex) const {
        CG_ASSERT(aIndex + 1 < numOutPorts());
        return fCaseValues[aIndex];
    }
    void setCaseValues(std::int64_t* aValues) { fCaseValues = aValues; }

private:
    std::int64_t* fCaseValues = nullptr;
};

/// The head of a counted loop: for (index = start; index < end; index += step). Input port 0
/// enters the loop, input port 1 is the back edge. Operands: index (an address), start, end, step.
class AbstractForEntryStmt : public MergeStmt {
public:
    CG_NODE_COMMON(AbstractForEntryStmt)
    using MergeStmt::MergeStmt;
    Expr* index() const { return slot(0); }
    Expr* start() const { return slot(1); }
    Expr* end() const { return slot(2); }
    Expr* step() const { return slot(3); }
};

/// The test of a counted loop: output port 0 is the body, output port 1 leaves the loop.
class AbstractForExitStmt : public SplitStmt {
public:
    CG_NODE_COMMON(AbstractForExitStmt)
    using SplitStmt::SplitStmt;
    AbstractForEntryStmt* entry() const { return fEntry; }
    void setEntry(AbstractForEntryStmt* aEntry) { fEntry = aEntry; }

private:
    AbstractForEntryStmt* fEntry = nullptr;
};

#define CG_PLAIN_STMT(Name, Base)                                                                  \
    class Name : public Base {                                                                     \
    public:                                                                                        \
        CG_NODE_COMMON(Name)                                                                       \
        using Base::Base;                                                                          \
    };

CG_PLAIN_STMT(ForEntryStmt, AbstractForEntryStmt)
CG_PLAIN_STMT(ParallelForEntryStmt, AbstractForEntryStmt)
CG_PLAIN_STMT(ForExitStmt, AbstractForExitStmt)
CG_PLAIN_STMT(ParallelForExitStmt, AbstractForExitStmt)
CG_PLAIN_STMT(DivideByZeroStmt, SeseStmt)
CG_PLAIN_STMT(InitStmt, SeseStmt)
CG_PLAIN_STMT(IntegerOverflowStmt, SeseStmt)
CG_PLAIN_STMT(ParallelVarClassifierStmt, SeseStmt)
CG_PLAIN_STMT(UnsafeEnumStmt, SeseStmt)
CG_PLAIN_STMT(DisplayStmt, SeseStmt)
CG_PLAIN_STMT(VekWrapperStmt, Stmt)

#undef CG_PLAIN_STMT

inline Stmt* Edge::srcStmt() const { return fSrc != nullptr ? fSrc->owner() : nullptr; }
inline Stmt* Edge::dstStmt() const { return fDst != nullptr ? fDst->owner() : nullptr; }
inline Stmt* OutPort::target() const { return fEdge != nullptr ? fEdge->dstStmt() : nullptr; }

} // namespace CG
