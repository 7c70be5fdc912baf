/*
 * Checks what edits do to a function's IR: expressions moving between parents, statements and
 * regions going onto edges, statements being removed, and the node list being compacted. Each test
 * builds a small body through the facade of irtest::Function, edits it and compares the one-line
 * printout, then looks at links that the printout cannot show. Two rules run through the tests: a
 * node sits in at most one operand slot, so attaching it elsewhere takes it out of the old one,
 * and a detached node stays in the node list until makeCompact() runs.
 */
#include "cg_ir/IrFixture.hpp"
#include "cg_ir/analysis/Region.hpp"
#include "cg_ir/print/Printer.hpp"
#include "support/Verifier.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Null entries of the list are skipped, so this is not the same measure as nodeListSize().
std::size_t countNodes(CG::Cfg* aCfg) {
    std::size_t count = 0;
    for (CG::Node* node : aCfg->nodes()) count += node != nullptr ? 1 : 0;
    return count;
}

// Compares addresses and never reads through aNode, so it can be asked about a node that
// compaction has already dropped.
bool isListed(CG::Cfg* aCfg, CG::Node const* aNode) {
    for (CG::Node* node : aCfg->nodes())
        if (node == aNode) return true;
    return false;
}

std::string body(irtest::Function const& aFn) { return CG::printBody(aFn.cfg(), {true}); }

// Rewriting expressions.

TEST(Graph, AttachingANodeThatHasAParentMovesItAndEmptiesItsOldSlot) {
    irtest::Function fn;
    CG::CoreConstructionFacade& f = fn.f;
    CG::Expr* a = f.derefE(fn.local("a"));
    auto* sum = static_cast<CG::BinaryExpr*>(f.addE(a, f.derefE(fn.local("b"))));
    f.appendExprS(f.assignE(fn.local("y"), sum));

    // The node already fills the left slot of sum. Wrapping it moves it, so sum is left with a
    // null left operand, printed as <empty>, and the node is never shared by two parents.
    CG::Expr* negated = f.unaryMinusE(a);
    EXPECT_EQ(a->parent(), negated);
    EXPECT_EQ(sum->lhs(), nullptr);
    EXPECT_EQ(body(fn), "y = <empty> + b;");

    // Within one node: the right operand moves to the left slot.
    sum->setLhs(sum->rhs());
    EXPECT_EQ(sum->rhs(), nullptr);
    EXPECT_EQ(sum->lhs()->slotInParent(), 0U);
    EXPECT_EQ(body(fn), "y = b + <empty>;");
}

TEST(Graph, ANodeReplacedByItsOwnOperandStaysReadableAfterCompaction) {
    irtest::Function fn;
    CG::CoreConstructionFacade& f = fn.f;
    CG::Expr* a = f.derefE(fn.local("a"));
    CG::Expr* negated = f.unaryMinusE(a);
    f.appendExprS(f.assignE(fn.local("y"), negated));

    // Here the replacement is an operand of the very node it replaces. It moves up into the
    // assignment's slot, and negated ends up with neither a parent nor an operand.
    negated->replaceWith(a);
    EXPECT_EQ(body(fn), "y = a;");
    EXPECT_EQ(negated->parent(), nullptr);
    EXPECT_EQ(negated->slot(0), nullptr);
    EXPECT_TRUE(a->isInGraph());

    fn.cfg()->makeCompact();
    EXPECT_FALSE(isListed(fn.cfg(), negated));
    EXPECT_TRUE(isListed(fn.cfg(), a));
    // Compaction takes negated off the list, but the object itself can still be read: it answers
    // its class name, and its list index says that it is not listed.
    EXPECT_STREQ(negated->className(), "UnaryMinusExpr");
    EXPECT_EQ(negated->listIndex(), CG::Node::kNotListed);
    EXPECT_EQ(body(fn), "y = a;");
}

TEST(Graph, AReplacedNodeMayHangBelowItsReplacement) {
    irtest::Function fn;
    CG::CoreConstructionFacade& f = fn.f;
    CG::Expr* sum = f.addE(f.derefE(fn.local("a")), f.derefE(fn.local("b")));
    f.appendExprS(f.assignE(fn.local("y"), sum));

    // The cast starts with an empty operand so that it can first take the place of sum and then
    // receive it. Handing sum to castE would already pull it out of the assignment, and
    // replaceWith would then act on the slot inside the cast.
    CG::Expr* cast = f.castE(fn.types.doubleType(), nullptr);
    sum->replaceWith(cast);
    cast->setSlot(0, sum);
    fn.cfg()->makeCompact();
    EXPECT_EQ(body(fn), "y = (double)(a + b);");
    // Between replaceWith and setSlot the sum hangs nowhere. Compaction runs only after it is
    // attached again, so the sum and its operand both stay listed.
    EXPECT_TRUE(isListed(fn.cfg(), sum));
    EXPECT_TRUE(isListed(fn.cfg(), sum->slot(0)));
}

// Edges.

TEST(Graph, InsertionsOnOneEdgeObjectComeInInsertionOrder) {
    irtest::Function fn;
    CG::CoreConstructionFacade& f = fn.f;
    CG::Stmt* x = f.appendCommentS("x");
    f.appendCommentS("y");
    CG::Cfg* cfg = fn.cfg();
    auto comment = [&](char const* aText) { return fn.nodes().commentStmt(aText); };

    // The edge is read once and used for both insertions. After x1 goes in, the same edge object
    // leads from x1 to y, so x2 lands behind x1.
    CG::Edge* afterX = x->outPort(0)->edge();
    cfg->insertStmt(afterX, comment("x1"));
    cfg->insertStmt(afterX, comment("x2"));
    EXPECT_EQ(body(fn), "/* x */ /* x1 */ /* x2 */ /* y */");

    // A freshly read start edge: directly after the start, before everything else.
    CG::Edge* first = cfg->startEdge();
    cfg->insertStmt(first, comment("s1"));
    cfg->insertStmt(first, comment("s2"));
    // Reading startEdge() again gives the edge that leaves the start now, ahead of s1, while the
    // older object has moved on behind s2.
    cfg->insertStmt(cfg->startEdge(), comment("s0"));
    EXPECT_EQ(body(fn), "/* s0 */ /* s1 */ /* s2 */ /* x */ /* x1 */ /* x2 */ /* y */");

    // A facade opened on the function without a position appends at the end.
    CG::CoreConstructionFacade(fn.fcn, nullptr).appendCommentS("z");
    EXPECT_EQ(body(fn), "/* s0 */ /* s1 */ /* s2 */ /* x */ /* x1 */ /* x2 */ /* y */ /* z */");
}

TEST(Graph, ARegionGoesOnAnEdgeWholeWithEachBranchFilledByItsOwnRegion) {
    irtest::Function fn;
    CG::CoreConstructionFacade& f = fn.f;
    CG::Var* a = fn.local("a");
    f.appendCommentS("end");
    auto comment = [&](char const* aText) { return fn.nodes().commentStmt(aText); };
    // The null region is the then branch and prints as an empty {}. The whole region becomes the
    // else branch of outer, so the two ifs nest.
    CG::Region* inner =
        f.ifR(f.greaterThanE(f.derefE(a), f.sint32E(1)), nullptr, f.basicBlockR({comment("z")}));
    CG::Region* outer = f.ifR(f.greaterThanE(f.derefE(a), f.sint32E(0)),
                              f.basicBlockR({comment("x"), comment("y")}), inner);

    // As with a statement, the edge then leaves the region, so what follows on it comes after.
    CG::Edge* first = fn.cfg()->startEdge();
    fn.cfg()->insertRegion(first, outer);
    fn.cfg()->insertStmt(first, comment("after"));
    EXPECT_EQ(body(fn), "if (a > 0) { /* x */ /* y */ } else { if (a > 1) {} else { /* z */ } } "
                        "/* after */ /* end */");
    // The verifier checks the graph beyond what the printout shows; an empty list means that it
    // has nothing to report.
    EXPECT_EQ(QvTest::verifyCfg(fn.cfg()), std::vector<std::string>{});
}

TEST(Graph, ARemovedStatementKeepsAnOutEdgeThatLeadsOn) {
    irtest::Function fn;
    CG::CoreConstructionFacade& f = fn.f;
    CG::Stmt* a = f.appendCommentS("a");
    auto* b = static_cast<CG::SeseStmt*>(f.appendCommentS("b"));
    CG::Stmt* c = f.appendCommentS("c");

    b->remove();
    EXPECT_FALSE(b->isAttached());
    // The removed statement still leads to c, so a walk standing on it can go on. That leftover
    // edge is not among the in-edges of c, which has just the one from a.
    EXPECT_EQ(b->successor(0), c);
    EXPECT_EQ(a->successor(0), c);
    EXPECT_EQ(c->numInEdges(), 1U);
    EXPECT_EQ(body(fn), "/* a */ /* c */");
}

// Compaction.

TEST(Graph, CompactionDropsExactlyTheDetachedNodes) {
    irtest::Function fn;
    CG::CoreConstructionFacade& f = fn.f;
    CG::Expr* b = f.derefE(fn.local("b"));
    f.appendExprS(f.assignE(fn.local("y"), f.addE(f.derefE(fn.local("a")), b)));
    auto* gone = static_cast<CG::SeseStmt*>(
        f.appendExprS(f.assignE(fn.local("z"), f.derefE(fn.local("c")))));
    f.appendExprS(f.assignE(fn.local("w"), f.derefE(fn.local("d"))));
    CG::Cfg* cfg = fn.cfg();
    // Made before a compaction and attached after it.
    CG::Expr* early = f.sint32E(8);
    // Nothing holds early yet, so this compaction drops it. The constant made next is still on the
    // list when before is taken; early is not.
    cfg->makeCompact();
    EXPECT_FALSE(isListed(cfg, early));
    CG::Expr* never = f.sint32E(9);
    std::size_t before = countNodes(cfg);

    // Detached: the statement with its four expressions, the read of b with its address, and
    // the constant that was never attached.
    gone->remove();
    b->replaceWith(early);
    std::vector<CG::Node*> detached = {gone, gone->slot(0), never, b, b->slot(0)};
    cfg->makeCompact();
    // Five nodes go with the statement, two with the read of b and one is the unattached constant:
    // 5 + 2 + 1 = 8. The 1 added back is early, which is listed again once it is attached.
    EXPECT_EQ(countNodes(cfg), before - 8 + 1);
    for (CG::Node* node : detached) EXPECT_FALSE(isListed(cfg, node)) << node->className();
    for (CG::Node* node : cfg->nodes()) EXPECT_TRUE(node->isInGraph()) << node->className();
    EXPECT_TRUE(isListed(cfg, early));
    EXPECT_EQ(body(fn), "y = a + 8; w = d;");

    // Nothing changed since: a second compaction changes nothing.
    std::size_t entries = cfg->nodeListSize();
    std::uint64_t changes = cfg->modCount();
    cfg->makeCompact();
    EXPECT_EQ(countNodes(cfg), before - 8 + 1);
    EXPECT_EQ(cfg->nodeListSize(), entries);
    // Compacting a graph that is already compact does not count as a change.
    EXPECT_EQ(cfg->modCount(), changes);
}

TEST(Graph, CompactionIsSafeDuringAWalkOfTheNodeList) {
    irtest::Function fn;
    CG::CoreConstructionFacade& f = fn.f;
    constexpr int kStatements = 3000;
    CG::Var* x = fn.local("x");
    for (int i = 0; i < kStatements; ++i) f.appendExprS(f.assignE(x, f.sint32E(i)));
    CG::Cfg* cfg = fn.cfg();
    std::size_t entries = cfg->nodeListSize();

    int statements = 0;
    int comments = 0;
    for (CG::Node* node : cfg->nodes()) {
        if (CG::CommentStmt::isa(node)) ++comments;
        if (!CG::ExprStmt::isa(node)) continue;
        // Nodes made during the walk are walked too.
        if (statements++ == 0) f.appendCommentS("made during the walk");
        static_cast<CG::SeseStmt*>(node)->remove();
        cfg->makeCompact();
        // Each turn drops the nodes of a statement, yet the list must not get shorter than it was
        // before the loop, because the open walk still stands in it.
        EXPECT_GE(cfg->nodeListSize(), entries);
    }
    EXPECT_EQ(statements, kStatements);
    EXPECT_EQ(comments, 1);
    EXPECT_EQ(body(fn), "/* made during the walk */");
    // With the walk closed, the list gives the room of the dropped nodes back.
    cfg->makeCompact();
    // What is left is the start statement, the end statement and the comment.
    EXPECT_EQ(cfg->nodeListSize(), 3U);
    EXPECT_EQ(countNodes(cfg), 3U);
}

} // namespace
