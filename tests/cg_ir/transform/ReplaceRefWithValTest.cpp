/*
 * Checks the conversion of reads through references into value forms, where a variable is read as
 * a whole and a field, element or dimension is then taken from that value. Tables of printed
 * bodies fix which reads change and which references stay, with and without types in the IR.
 * Another test evaluates a function before and after the conversion, and the last two look at the
 * new nodes: their types, tags and operands. The conversion works in place, so old nodes needed
 * for comparison are picked up before it runs.
 */
#include "cg_ir/transform/ReplaceRefWithVal.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/base/Tag.hpp"
#include "cg_ir/build/ExprTools.hpp"
#include "cg_ir/build/NodeFactory.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/print/Printer.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "support/Evaluator.hpp"
#include "support/IrReader.hpp"
#include "support/RewriteTable.hpp"
#include "support/Verifier.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using QvTest::expectRewrites;
using QvTest::unchanged;

// Some tests append further declarations to this text. s reaches a struct T both directly through
// t and through the pointer pt, and h returns two values for the multiple assignments.
constexpr char kDecls[] = "int32 a, b, i; int32* q; int32[3] m; int32[2][2] m2; "
                          "struct T { int32 y; } t0; "
                          "struct S { int32 x; int32[2] v; struct T t; struct T* pt; } s; "
                          "struct S* p; fcn h(int32) -> (int32 y1, int32 y2);";

void convert(CG::Fcn* aFcn) { CG::cg_classic2core_replaceRefWithVal(aFcn); }

TEST(ReplaceRefWithVal, ReadsThroughMemberElementAndDimensionsReferencesBecomeValueForms) {
    // The parentheses in the printed text tell the forms apart: s.x reads through a reference to
    // the field, (s).x takes the field out of the value of s. Reads of a plain variable or of *q
    // have no part to take and stay as they are.
    expectRewrites(kDecls,
                   {
                       {"a = s.x;", "a = (s).x;"},
                       {"a = m[i] + m2[0, 1];", "a = (m)[i] + (m2)[0, 1];"},
                       {"a = dims(m)[0];", "a = (dimsof(m))[0];"},
                       // A chain reads its variable once, at the bottom.
                       {"a = s.v[1] + s.t.y;", "a = ((s).v)[1] + ((s).t).y;"},
                       // Through a pointer, and through a pointer held in a field.
                       {"a = p.x;", "a = (*p).x;"},
                       {"a = s.pt.y;", "a = (*(s).pt).y;"},
                       {"a = a + b; a = *q;", unchanged},
                   },
                   convert);
}

TEST(ReplaceRefWithVal, WritesAndAddressesTakenKeepTheirReferences) {
    // A target needs a location to store to, so its outermost reference stays. Updates such as s.x
    // += 1 and m[1]++ read and write through one reference and count as targets too. In s.pt.y = 1
    // only the pointer is read, hence (s).pt.y.
    expectRewrites(kDecls,
                   {
                       {"s.x = a; m[i] = b; s.v[1] = 2; dims(m)[0] = 3;", unchanged},
                       {"[a, s.x] = h(b); q = &s.x; s.x += 1; m[1]++;", unchanged},
                       // What a write reads is converted: its subscripts, its value, the
                       // pointer it writes through.
                       {"m[s.x] = s.v[a];", "m[(s).x] = ((s).v)[a];"},
                       {"s.x += m[1];", "s.x += (m)[1];"},
                       {"s.pt.y = 1;", "(s).pt.y = 1;"},
                       {"[a, m[s.x]] = h(m[0]);", "[a, m[(s).x]] = h((m)[0]);"},
                   },
                   convert);
}

TEST(ReplaceRefWithVal, OnlyPartsOfMatricesAndStructuresHaveValueForms) {
    constexpr char kMoreDecls[] = " int32[:4] dm; struct U { int32* pq; int32[:2] dv; } u;";
    std::string const decls = std::string(kDecls) + kMoreDecls;
    // The value of a matrix holds its elements, while q holds only an address. In u.pq[i] both
    // cases meet: pq is taken from the value of u, but the subscript on it stays a reference.
    expectRewrites(decls,
                   {
                       // A subscript of a pointer to a scalar is pointer arithmetic: only the
                       // read of the pointer itself changes.
                       {"a = q[i];", unchanged},
                       {"a = u.pq[i];", "a = (u).pq[i];"},
                       {"a = dm[i] + dims(dm)[0];", "a = (dm)[i] + (dimsof(dm))[0];"},
                       {"a = u.dv[1];", "a = ((u).dv)[1];"},
                   },
                   convert);
    // Untyped, what a reference designates comes from its variable; the printer names the fields
    // of an untyped structure by their index.
    expectRewrites(decls,
                   {
                       {"a = q[i];", unchanged},
                       {"a = u.pq[i];", "a = (u).#0[i];"},
                       {"a = dm[i] + dims(dm)[0];", "a = (dm)[i] + (dimsof(dm))[0];"},
                       {"a = u.dv[1];", "a = ((u).#1)[1];"},
                   },
                   convert, QvTest::Typing::None);
}

TEST(ReplaceRefWithVal, TheFunctionComputesTheSameAfterwards) {
    // The first statements give each location that the last one reads a known value. t0.y is set
    // after s.pt takes its address, so s.pt.y must find the 4 through the pointer.
    constexpr char kBody[] =
        "s.x = k; s.v[0] = k + 1; s.v[1] = 7; s.t.y = 3; "
        "m[0] = 2; m[1] = k; m[2] = 5; m2[1, 0] = 11; s.pt = &t0; t0.y = 4; q = &m[0]; "
        "y = s.x + s.v[k] * m[k + 1] + dims(m)[0] + s.t.y + m2[1, 0] + s.pt.y + q[k];";
    std::string const decls = std::string(kDecls) + " in int32 k; out int32 y;";
    // k is both a value and an index, and only 0 and 1 stay inside s.v[k] and m[k + 1]. The sum is
    // 23 for k = 0 and 1 + 35 + 3 + 3 + 11 + 4 + 1 = 58 for k = 1.
    for (std::int64_t k : {0, 1}) {
        QvTest::ReadResult before = QvTest::readFcn(decls, kBody);
        QvTest::ReadResult after = QvTest::readFcn(decls, kBody);
        convert(after.fFcn);
        // Equal texts would mean that nothing was converted, and then equal results would prove
        // nothing.
        ASSERT_NE(QvTest::bodyText(before.cfg()), QvTest::bodyText(after.cfg()));
        EXPECT_TRUE(QvTest::verifyFcn(after.fFcn).empty());
        CG::Type* int32 = CG::TypeFactory(before.fCtx.get()).sint32Type();
        QvTest::Evaluator runBefore(before.fCtx.get());
        QvTest::Evaluator runAfter(after.fCtx.get());
        std::int64_t expected =
            runBefore.run(before.fFcn, {QvTest::Value::integer(int32, k)}).asInt();
        EXPECT_EQ(runAfter.run(after.fFcn, {QvTest::Value::integer(int32, k)}).asInt(), expected)
            << "k = " << k;
        // s.x + s.v[k] * m[k + 1], then the three elements of m, s.t.y, m2[1, 0], t0.y and m[k]
        // through the pointer.
        EXPECT_EQ(expected, (k == 0 ? 0 + 1 * 0 : 1 + 7 * 5) + 3 + 3 + 11 + 4 + (k == 0 ? 2 : 1));
    }
}

TEST(ReplaceRefWithVal, ValueFormsTakeTheTypesAndTagsOfWhatTheyReplaceAndTakeAddressUndoesThem) {
    QvTest::ReadResult read = QvTest::readFcn(kDecls, "a = s.v[1];");
    CG::Expr* theRead = nullptr;
    CG::Expr* element = nullptr;
    for (CG::Node* node : read.cfg()->nodes()) {
        // A read is a dereference node over the reference it reads. Only the read of s.v[1] has a
        // matrix reference directly below it, so the match is unique.
        if (node->op() == CG::Op::DEREF_EXPR && node->slot(0)->op() == CG::Op::MATRIX_REF_EXPR) {
            theRead = static_cast<CG::Expr*>(node);
            element = node->slot(0);
        }
    }
    ASSERT_NE(theRead, nullptr);
    read.fCtx->tags().set(theRead, CG::TagSourceLocation::category(),
                          std::make_unique<CG::TagSourceLocation>(CG::SourceLocation{5, 1, 2, 0}));
    // Taken now, because after the conversion the old read is no longer the operand of the
    // assignment.
    CG::Node* assignment = theRead->parent();
    convert(read.fFcn);
    // The old node can still be inspected after the conversion and is marked as replaced; the new
    // value sits in the slot it had.
    EXPECT_NE(theRead->flags() & CG::kReplacedFlag, 0U);
    CG::Expr* value = assignment->slot(1);
    ASSERT_EQ(value->op(), CG::Op::MATRIX_VAL_EXPR);
    EXPECT_EQ(value->type()->toString(), "int32");
    // Each step down the chain has its own type: int32 for the element, int32[2] for the field v,
    // struct S for the variable read at the bottom.
    EXPECT_EQ(value->slot(0)->type()->toString(), "int32[2]");
    EXPECT_EQ(value->slot(0)->slot(0)->type()->toString(), "struct S");
    ASSERT_NE(value->getLocation(), nullptr);
    EXPECT_EQ(value->getLocation()->fObjectId, 5U);
    // Taking the address of the value form again gives the reference that was read.
    CG::NodeFactory nodes(read.cfg(), nullptr);
    CG::Expr* address =
        CG::ExprTools::takeAddress(nodes, CG::TypeFactory(read.fCtx.get()), value, false);
    EXPECT_EQ(CG::printExpr(address), "&s.v[1]");
    EXPECT_EQ(address->type(), element->type());
}

TEST(ReplaceRefWithVal, UntypedReadsGiveUntypedValueForms) {
    QvTest::ReadResult read = QvTest::readFcn(kDecls, "a = s.x;", QvTest::Typing::None);
    convert(read.fFcn);
    CG::Expr* value = nullptr;
    // The list is searched for a node that the function really uses, so the match must also be in
    // the graph.
    for (CG::Node* node : read.cfg()->nodes())
        if (node->op() == CG::Op::MEMBER_VAL_EXPR && node->isInGraph())
            value = static_cast<CG::Expr*>(node);
    ASSERT_NE(value, nullptr);
    // The conversion must not invent types: neither the new node nor the variable read below it
    // may have one.
    EXPECT_TRUE(value->isUntyped());
    EXPECT_TRUE(value->slot(0)->isUntyped());
}

} // namespace
