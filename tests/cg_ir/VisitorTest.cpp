#include "cg_ir/IrFixture.hpp"
#include "cg_ir/NodeKindTable.hpp"
#include "cg_ir/visitor/NodeVisitor.hpp"

#include <gtest/gtest.h>

#include <source_location>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

/// Overrides every operation; each records its name and then runs the default, so one visit
/// records the whole forwarding chain.
class ChainRecorder : public CG::NodeVisitor<void> {
public:
    Calls fCalls;

    void visitNode(CG::Node*) override { fCalls.emplace_back("Node"); }
    void customNode(CG::Node*) override { fCalls.emplace_back("custom"); }
#define CG_NODE_CLASS(Name, Base, Param)                                                           \
    void visit##Name(CG::Param* aNode) override {                                                  \
        fCalls.emplace_back(#Name);                                                                \
        NodeVisitor::visit##Name(aNode);                                                           \
    }
#include "cg_ir/base/NodeKinds.def"
#undef CG_NODE_CLASS

    Calls visitOnce(CG::Node* aNode) {
        fCalls.clear();
        visit(aNode);
        return fCalls;
    }
};

/// Where a node lands in a visitor that overrides only a few operations.
class Landing : public CG::NodeVisitor<void> {
public:
    std::string fWhere;
    void visitNode(CG::Node*) override { fWhere = "Node"; }
    void customNode(CG::Node*) override { fWhere = "custom"; }

    std::string land(CG::Node* aNode) {
        fWhere = "nowhere";
        visit(aNode);
        return fWhere;
    }
};

class BinaryOnly : public Landing {
public:
    void visitBinaryExpr(CG::BinaryExpr*) override { fWhere = "BinaryExpr"; }
};

class ExprAndStmt : public Landing {
public:
    void visitExpr(CG::Expr*) override { fWhere = "Expr"; }
    void visitStmt(CG::Stmt*) override { fWhere = "Stmt"; }
};

class DefaultCustom : public CG::NodeVisitor<void> {
public:
    void visitNode(CG::Node*) override {}
};

/// The chain a node of the kind goes through when every operation forwards to its default.
Calls expectedChain(std::uint32_t aKind) {
    if (irtest::isIncrementOrDecrement(aKind)) return {"Node"};
    std::string_view owner = irtest::classOfKind(aKind);
    if (owner.empty()) return {"custom"};
    return irtest::chainOf(owner);
}

TEST(NodeVisitor, EveryKindRunsTheDefaultChainOfItsClass) {
    irtest::Function fn;
    ChainRecorder recorder;
    for (std::uint32_t kind = 1001; kind <= 1174; ++kind)
        EXPECT_EQ(recorder.visitOnce(fn.nodeOfKind(kind)), expectedChain(kind)) << kind;
    for (std::uint32_t kind : {4000U, 4099U, 4118U, 4151U}) {
        EXPECT_EQ(recorder.visitOnce(fn.nodeOfKind(kind, true)), Calls{"custom"}) << kind;
        EXPECT_EQ(recorder.visitOnce(fn.nodeOfKind(kind, false)), Calls{"custom"}) << kind;
    }
    EXPECT_EQ(
        recorder.visitOnce(fn.nodeOfKind(1092)),
        (Calls{"ShiftLeftExpr", "ShiftExpr", "BitwiseBinaryExpr", "BinaryExpr", "Expr", "Node"}));
    EXPECT_EQ(recorder.visitOnce(fn.nodeOfKind(1009)),
              (Calls{"ForEntryStmt", "AbstractForEntryStmt", "MergeStmt", "Stmt", "Node"}));
    EXPECT_EQ(recorder.visitOnce(fn.nodeOfKind(1066)),
              (Calls{"MultiplyExpr", "ArithmeticBinaryExpr", "BinaryExpr", "Expr", "Node"}));
}

TEST(NodeVisitor, KindsOutsideTheIrRangeGoToCustomNode) {
    // Records of kinds that the IR never makes, to see what the dispatch does with them.
    for (std::uint32_t kind : {0U, 1000U, 1175U, 3999U, 4152U}) {
        CG::NodeClass record = *CG::irNodeClass(1029);
        record.fKind = kind;
        CG::Node node(&record, nullptr, nullptr, 0, std::source_location::current());
        ChainRecorder recorder;
        EXPECT_EQ(recorder.visitOnce(&node), Calls{"custom"}) << kind;
    }
}

TEST(NodeVisitor, OverridingOnlyBinaryExprReceivesEveryBinaryKind) {
    irtest::Function fn;
    BinaryOnly visitor;
    for (std::uint32_t kind = 1001; kind <= 1174; ++kind) {
        bool binary = (kind >= 1054 && kind <= 1071) || (kind >= 1084 && kind <= 1097);
        std::string expected =
            binary ? "BinaryExpr"
            : irtest::classOfKind(kind).empty() && !irtest::isIncrementOrDecrement(kind) ? "custom"
                                                                                         : "Node";
        EXPECT_EQ(visitor.land(fn.nodeOfKind(kind)), expected) << kind;
    }
}

TEST(NodeVisitor, OverridingExprAndStmtSeesEveryClassButIncrementsOnlyInVisitNode) {
    irtest::Function fn;
    ExprAndStmt visitor;
    for (std::uint32_t kind = 1001; kind <= 1174; ++kind) {
        CG::Node* node = fn.nodeOfKind(kind);
        std::string expected = irtest::isIncrementOrDecrement(kind) ? "Node"
                               : irtest::classOfKind(kind).empty()  ? "custom"
                               : node->nodeClass().fExprMarker > 0  ? "Expr"
                                                                    : "Stmt";
        EXPECT_EQ(visitor.land(node), expected) << kind;
    }
}

TEST(NodeVisitor, CompoundAssignmentAndChartNodesGoToCustomNode) {
    irtest::Function fn;
    ExprAndStmt visitor;
    EXPECT_EQ(visitor.land(fn.nodeOfKind(1072)), "custom");
    EXPECT_EQ(visitor.land(fn.nodeOfKind(4118)), "custom");

    DefaultCustom plain;
    struct Row {
        CG::Node* fNode;
        char const* fClassName;
    };
    for (Row row :
         {Row{fn.nodeOfKind(4118), "AssignmentCoverage"},
          Row{fn.nodeOfKind(4099, false), "DataCheck"}, Row{fn.nodeOfKind(1072), "AddAssignExpr"},
          Row{fn.nodeOfKind(1150), "ColonEqualExpr"}}) {
        try {
            plain.visit(row.fNode);
            ADD_FAILURE() << row.fClassName << " was handled";
        } catch (foundation::AssertionFailure const& failure) {
            EXPECT_EQ(failure.message(),
                      std::string("In customNode: Encountered a node that is not handled: '") +
                          row.fClassName + "'\n");
            EXPECT_NE(failure.file().find("cg_ir/visitor/NodeVisitor"), std::string::npos)
                << failure.file();
        }
    }
}

} // namespace
