/*
 * Checks which expressions the read-write analysis counts as writing the whole of the location
 * they address. Bodies are parsed from text into a graph, and a cache taken from that graph goes
 * with each query. The table test gathers the answers over whole bodies as printed text. The other
 * two edit the graph by hand and query single nodes: one puts casts above assignment targets, the
 * other moves a node after the cache has already answered.
 */
#include "cg_ir/analysis/ReadWrite.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/NodeFactory.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/print/Printer.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "support/IrReader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// h returns two values so that one call can assign to two targets; g takes an address and returns
// nothing, so its row has a call but no assignment.
constexpr char kDecls[] = "int32 a, b, i; int32[3] m, r; struct T { int32 y; } t0; "
                          "struct S { int32 x; int32[2] v; struct T t; } s; struct S* p; "
                          "fcn h(int32) -> (int32 y1, int32 y2); fcn g(int32*) -> ();";

using Texts = std::vector<std::string>;

/// The expressions of the body that its statements write in full, each statement's top down.
Texts fullWrites(CG::Cfg* aCfg) {
    Texts written;
    for (CG::Stmt* stmt : CG::statements(aCfg)) {
        CG::ScopedReadWriteCache cache = aCfg->scopedReadWriteCache();
        CG::ReadWriteFunctor writesInFull(cache, &CG::Node::isFullWrite);
        EXPECT_FALSE(writesInFull(stmt));
        for (CG::Expr* expr : CG::ExprIterator<CG::Expr>(stmt, false))
            if (writesInFull(expr)) written.push_back(CG::printExpr(expr));
    }
    return written;
}

TEST(ReadWrite, WritesInFullOnlyTheLocationThatAWriteNamesAsAWhole) {
    struct Row {
        char const* fBody;
        Texts fWritten;
    };
    // Expected texts are addresses, since the target of a write is an address expression: a = b
    // gives &a. Order and repeats count, so a += b; a++; --a; gives &a three times, while the for
    // row lists &i once although its head both starts and steps i.
    Row const rows[] = {
        {"a = b + m[i];", {"&a"}},
        {"a += b; a++; --a;", {"&a", "&a", "&a"}},
        // An element, not its matrix; a member, not its structure; the subscript is read.
        {"m[i] = b;", {"&m[i]"}},
        {"s.x = 1; s.t.y = 2; s.v[1] = 3;", {"&s.x", "&s.t.y", "&s.v[1]"}},
        {"p.x = 1;", {"&p.x"}},
        {"[a, s.x] = h(m[b]);", {"&a", "&s.x"}},
        {"g(&a);", {}},
        {"for (i = 0; i < 3; i += 1) { b = i; }", {"&i", "&b"}},
        // A reshape of the matrix names all of it.
        {"reshaperef(r, dimsof(m)) = 0;", {"reshaperef(r, dimsof(m))", "&r"}},
        {"a = s.x; b = (m)[1];", {"&a", "&b"}},
    };
    for (Row const& row : rows) {
        QvTest::ReadResult read = QvTest::readFcn(kDecls, row.fBody);
        EXPECT_EQ(fullWrites(read.cfg()), row.fWritten) << row.fBody;
    }
}

TEST(ReadWrite, SeesThroughACastToTheAddresssOwnTypeButNoOther) {
    QvTest::ReadResult read = QvTest::readFcn(kDecls, "a = 1; b = 2;");
    CG::NodeFactory nodes(read.cfg(), nullptr);
    CG::TypeFactory types(read.fCtx.get());
    std::vector<CG::Expr*> targets;
    for (CG::Node* node : read.cfg()->nodes())
        if (node->op() == CG::Op::ASSIGN_EXPR) targets.push_back(node->slot(0));
    ASSERT_EQ(targets.size(), 2U);
    CG::Expr* same = targets[0];
    CG::Expr* other = targets[1];
    CG::Expr* sameCast = nodes.castExpr(same->type());
    // The cast has to take the target's place first: setting the slot moves same under the cast,
    // and the assignment would then no longer hold it to be replaced.
    same->replaceWith(sameCast);
    sameCast->setSlot(0, same);
    CG::Expr* otherCast = nodes.castExpr(types.pointerType(types.uint32Type()));
    other->replaceWith(otherCast);
    otherCast->setSlot(0, other);
    CG::ScopedReadWriteCache cache = read.cfg()->scopedReadWriteCache();
    EXPECT_TRUE(sameCast->isFullWrite(cache));
    EXPECT_TRUE(same->isFullWrite(cache));
    // This write goes out through a uint32 address, so the cast is the full write and the int32
    // address below it is not.
    EXPECT_TRUE(otherCast->isFullWrite(cache));
    EXPECT_FALSE(other->isFullWrite(cache));
}

TEST(ReadWrite, ACacheForgetsItsAnswersWhenTheGraphChanges) {
    QvTest::ReadResult read = QvTest::readFcn(kDecls, "reshaperef(r, dimsof(m)) = 0; a = b;");
    CG::Expr* reshape = nullptr;
    CG::Expr* read_b = nullptr;
    for (CG::Node* node : read.cfg()->nodes()) {
        if (node->op() == CG::Op::MATRIX_RESHAPE_REF_EXPR) reshape = static_cast<CG::Expr*>(node);
        if (node->op() == CG::Op::ASSIGN_EXPR) read_b = node->slot(1);
    }
    ASSERT_NE(reshape, nullptr);
    ASSERT_NE(read_b, nullptr);
    CG::Expr* r = reshape->slot(0);
    CG::ScopedReadWriteCache cache = read.cfg()->scopedReadWriteCache();
    // Asking before the move gives the cache an answer to remember; a stale yes would fail the
    // checks after it.
    ASSERT_TRUE(r->isFullWrite(cache));
    // The reshape moves to where a value is read: below it, r is no longer written.
    read_b->replaceWith(reshape);
    EXPECT_FALSE(r->isFullWrite(cache));
    EXPECT_FALSE(reshape->isFullWrite(cache));
}

} // namespace
