/*
 * Tests the graph verifier from both sides. Sound graphs are read from text and changed through
 * the IR's own operations, and the verifier must then report nothing. Broken graphs are made by
 * writing an operand slot directly or by connecting ports wrongly, and the list of problems must
 * then contain the expected sentences. Statements are picked by their index in the walk's order,
 * so the indices in a test depend on the body text that it reads. A last test runs the verifier
 * over a very long graph and a very deep expression.
 */
#include "support/Verifier.hpp"
#include "support/IrReader.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using testing::Contains;
using testing::HasSubstr;
using testing::IsEmpty;

using SlotsMember = CG::Expr** CG::Node::*;

/// The operand slots of a node, written behind the IR's back as a broken rewrite would: the
/// address of the private member is taken where access is not checked, in an explicit
/// instantiation.
struct Slots {
    // Null is a constant initializer, so it is in place before any dynamic initialization runs and
    // cannot overwrite the pointer that ExposeSlots stores here.
    static inline SlotsMember sMember = nullptr;
};
template <SlotsMember Member>
struct ExposeSlots {
    // The comma expression stores the member pointer as a side effect and yields true. The value
    // itself is of no interest; what counts is that the initializer runs at program start.
    static inline bool const sExposed = (Slots::sMember = Member, true);
};
// Naming the class in an explicit instantiation also defines its static member, so the initializer
// runs although nothing reads sExposed.
template struct ExposeSlots<&CG::Node::fSlots>;

// Only the slot changes. The planted expression still names its old parent and place, and the
// operand that was in the slot still names this node, which is the disagreement the verifier has
// to find. The slot index is not checked against the node's slot count.
void plantSlot(CG::Node* aNode, std::uint32_t aSlot, CG::Expr* aExpr) {
    (aNode->*Slots::sMember)[aSlot] = aExpr;
}

/// The n-th single-entry single-exit statement in the walk's order.
CG::SeseStmt* seseStmt(CG::Cfg* aCfg, int aIndex) {
    // The index drops only at matching statements, because && skips the decrement for the others.
    // With aIndex 1 on "a = 1; b = 2; c = 3;" the first match lowers it to 0 and the second, b =
    // 2, is returned.
    for (CG::Stmt* stmt : CG::statements(aCfg))
        if (CG::SeseStmt::isa(stmt) && aIndex-- == 0) return static_cast<CG::SeseStmt*>(stmt);
    // Too large an index gives null, which the callers here do not test for, so an index has to
    // fit its body text.
    return nullptr;
}

constexpr char const* kDecls = "int32 a, b, c, i; boolean f;";

TEST(Verifier, FindsNothingWrongAfterTheGraphOperationsOfTheIr) {
    struct Row {
        char const* fBefore;
        std::function<void(QvTest::IrReader&, CG::Fcn*)> fOperation;
        char const* fAfter;
    };
    // Builds a statement for the function's graph from expression text. It stays out of the flow
    // of control until an insertStmt or replaceWith links it in.
    auto stmt = [](QvTest::IrReader& aReader, CG::Fcn* aFcn, char const* aText) {
        return CG::NodeFactory(aFcn->cfg(), nullptr).exprStmt(aReader.readExpr(aFcn, aText));
    };
    Row const rows[] = {
        {"a = 1;",
         [&](QvTest::IrReader& aReader, CG::Fcn* aFcn) {
             // Both inserts use the same edge. After the first one it leads from b = 2 to a = 1,
             // so the second statement lands behind the first.
             CG::Edge* edge = aFcn->cfg()->startEdge();
             aFcn->cfg()->insertStmt(edge, stmt(aReader, aFcn, "b = 2"));
             aFcn->cfg()->insertStmt(edge, stmt(aReader, aFcn, "c = 3"));
         },
         "b = 2; c = 3; a = 1;"},
        {"for (i = 0; i < 3; i += 1) { a = 1; } if (f) {} else { b = 2; }",
         [&](QvTest::IrReader& aReader, CG::Fcn* aFcn) {
             CG::Cfg* cfg = aFcn->cfg();
             // The loop's own initialization and increment do not count here: index 0 is a = 1 in
             // the loop body and index 1 is b = 2 in the else branch.
             CG::SeseStmt* body = seseStmt(cfg, 0);
             CG::SeseStmt* otherwise = seseStmt(cfg, 1);
             // The edge into a statement puts the new one before it; the edge out of its out-port,
             // used next, puts it behind.
             cfg->insertStmt(body->inPort()->firstEdge(), stmt(aReader, aFcn, "c = 0"));
             cfg->insertStmt(otherwise->outPort()->edge(), stmt(aReader, aFcn, "c = 2"));
         },
         "for (i = 0; i < 3; i += 1) { c = 0; a = 1; } if (f) {} else { b = 2; c = 2; }"},
        {"a = 1; b = 2; c = 3;",
         [](QvTest::IrReader&, CG::Fcn* aFcn) { seseStmt(aFcn->cfg(), 1)->remove(); },
         "a = 1; c = 3;"},
        {"if (f) { a = 1; } b = 2;",
         [](QvTest::IrReader&, CG::Fcn* aFcn) { seseStmt(aFcn->cfg(), 0)->remove(); },
         "if (f) {} b = 2;"},
        {"a = 1; b = 2;",
         [&](QvTest::IrReader& aReader, CG::Fcn* aFcn) {
             seseStmt(aFcn->cfg(), 0)->replaceWith(stmt(aReader, aFcn, "c = 3"));
         },
         "c = 3; b = 2;"},
        {"a = b + 0;",
         [](QvTest::IrReader&, CG::Fcn* aFcn) {
             // Slot 0 of the expression statement holds the whole assignment. The sum is replaced
             // by its own left operand, so b must end up naming the assignment as its parent.
             auto* assign = static_cast<CG::BinaryExpr*>(seseStmt(aFcn->cfg(), 0)->slot(0));
             auto* sum = static_cast<CG::BinaryExpr*>(assign->rhs());
             sum->replaceWith(sum->lhs());
         },
         "a = b;"},
    };
    for (Row const& row : rows) {
        CG::Ctx ctx;
        QvTest::IrReader reader(&ctx);
        CG::Fcn* fcn = reader.readFcn(kDecls, row.fBefore);
        row.fOperation(reader, fcn);
        // Checked before and after compaction, since makeCompact rewrites the node list whose
        // places must match the indices. The text comparison then catches an operation that leaves
        // a sound graph with the wrong content.
        EXPECT_THAT(QvTest::verifyFcn(fcn), IsEmpty()) << row.fBefore;
        fcn->cfg()->makeCompact();
        EXPECT_THAT(QvTest::verifyFcn(fcn), IsEmpty()) << row.fBefore << ", compacted";
        EXPECT_EQ(QvTest::bodyText(fcn->cfg()), row.fAfter);
    }
}

TEST(Verifier, FindsAnOperandPlacedInASecondSlot) {
    QvTest::ReadResult read = QvTest::readFcn(kDecls, "a = b + c;");
    auto* assign = static_cast<CG::BinaryExpr*>(seseStmt(read.cfg(), 0)->slot(0));
    CG::Expr* sum = assign->rhs();
    // Slot 1 held c and now holds b as well. The walk meets b in slots 0 and 1, while b itself
    // still names slot 0.
    plantSlot(sum, 1, sum->slot(0));
    std::vector<std::string> problems = QvTest::verifyCfg(read.cfg());
    EXPECT_THAT(problems, Contains(HasSubstr("is reachable twice")));
    EXPECT_THAT(problems, Contains(HasSubstr("in slot 1 of AddExpr")));
    EXPECT_THAT(problems, Contains(HasSubstr("names slot 0 of AddExpr")));
}

TEST(Verifier, FindsARemovedStatementThatIsReachableAgain) {
    QvTest::ReadResult read = QvTest::readFcn(kDecls, "a = 1; b = 2;");
    CG::Cfg* cfg = read.cfg();
    CG::SeseStmt* first = seseStmt(cfg, 0);
    first->remove();
    // Compaction takes the removed statement out of the node list; connecting the start to it then
    // makes it reachable while it is neither attached nor listed.
    cfg->makeCompact();
    cfg->start()->outPort(0)->connect(first->inPort());
    std::vector<std::string> problems = QvTest::verifyCfg(cfg);
    EXPECT_THAT(problems, Contains(HasSubstr("is reachable but removed")));
    EXPECT_THAT(problems, Contains(HasSubstr("is not in the node list")));
    EXPECT_THAT(problems, Contains(HasSubstr("out-port 0 is in the in-list of ExprStmt")));
}

TEST(Verifier, FindsStatementsThatNeverReachTheEnd) {
    QvTest::ReadResult read = QvTest::readFcn(kDecls, "a = 1; b = 2;");
    CG::SeseStmt* first = seseStmt(read.cfg(), 0);
    // a = 1 now leads back to itself, so b = 2 and the end are cut off from the start.
    first->outPort()->connect(first->inPort());
    std::vector<std::string> problems = QvTest::verifyCfg(read.cfg());
    EXPECT_THAT(problems, Contains("the end is not reachable from the start"));
    EXPECT_THAT(problems, Contains(HasSubstr("do not reach the end")));
}

TEST(Verifier, WalksLongGraphsAndDeepExpressionsWithoutRecursion) {
    QvTest::ReadResult read = QvTest::readFcn(kDecls, "");
    CG::CoreConstructionFacade facade(read.fFcn, nullptr);
    CG::Var* a = read.fFcn->localScope()->findVar("a");
    for (int i = 0; i < 100000; ++i) facade.appendExprS(facade.assignE(a, facade.sint32E(i)));
    CG::Expr* deepest = facade.addE(facade.derefE(a), facade.sint32E(1));
    CG::Expr* sum = deepest;
    // Starts at 1 because deepest is already one addition, which gives 10000 nested additions,
    // each the left operand of the next.
    for (int i = 1; i < 10000; ++i) sum = facade.addE(sum, facade.sint32E(1));
    facade.appendExprS(facade.assignE(a, sum));
    EXPECT_THAT(QvTest::verifyCfg(read.cfg()), IsEmpty());
    // Breaking the innermost addition shows that the walk really gets to the bottom: an early stop
    // would report nothing here.
    plantSlot(deepest, 1, deepest->slot(0));
    EXPECT_THAT(QvTest::verifyCfg(read.cfg()), Contains(HasSubstr("is reachable twice")));
}

} // namespace
