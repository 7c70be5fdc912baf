/*
 * Checks the pass that first turns compound assignments and steps into plain assignments, then
 * moves assignments out of conditions and loop heads into statements of their own. Tables of
 * bodies and expected texts go through breakOut, or through lowerCompounds for the first phase
 * alone. Other tests change or inspect single nodes for what the text does not show. The rest read
 * a body twice, rewrite one copy, and compare the globals after running both. The rewrite leaves
 * new nodes untyped, so typeNewNodes has to come before verifying and running.
 */
#include "sanitize/BreakOutAssignments.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/build/TypeChecker.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/symbol/Const.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "foundation/Assert.hpp"
#include "host/HostServices.hpp"
#include "support/Evaluator.hpp"
#include "support/IrReader.hpp"
#include "support/RewriteTable.hpp"
#include "support/Verifier.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using QvTest::expectRewrites;
using QvTest::Typing;
using QvTest::unchanged;

// Shared by the untyped tests. The array v and the structure s are there so that a target can also
// be an element or a field, not just a variable.
constexpr char kDecls[] = "int32 a, b, c, x, y, i; int32[3] v; struct S { int32 f; } s;";

// Runs both phases on one function and changes it in place. It has the form expectRewrites takes
// for a transform.
void breakOut(CG::Fcn* aFcn) {
    host::HostServices services;
    QV::xform::BreakOutAssignments(&services, nullptr).processFcn(aFcn);
}

/// Only the first phase.
void lowerCompounds(CG::Fcn* aFcn) {
    // The facade builds its nodes with this checker, which sets no types. It gets a bare pointer,
    // so the checker has to outlive it.
    std::unique_ptr<CG::NoTypeChecker> untyped = CG::NoTypeChecker::create(aFcn->ctx());
    CG::CoreConstructionFacade facade(aFcn, untyped.get());
    QV::xform::BreakOutAssignments::lowerCompoundAssignments(aFcn->cfg(), facade);
}

// The right side is taken as one operand, hence the brackets in a - (b + 1). The target appears
// twice in the result, once to be written and once to be read, also when it is an element or a
// field.
TEST(BreakOutAssignments, TurnsCompoundAssignmentsAndStepsIntoPlainAssignmentsInPlace) {
    expectRewrites(kDecls,
                   {
                       {"a += b;", "a = a + b;"},
                       {"a -= b + 1;", "a = a - (b + 1);"},
                       {"a *= b;", "a = a * b;"},
                       {"a /= b;", "a = a / b;"},
                       {"a %= b;", "a = a % b;"},
                       {"a &= b;", "a = a & b;"},
                       {"a ^= b;", "a = a ^ b;"},
                       {"a |= b;", "a = a | b;"},
                       {"v[i] += 2;", "v[i] = v[i] + 2;"},
                       {"s.#0 -= 1;", "s.#0 = s.#0 - 1;"},
                       // Both forms of a step become the prefix form.
                       {"a++;", "a = a + 1i8;"},
                       {"++a;", "a = a + 1i8;"},
                       {"a--;", "a = a - 1i8;"},
                       {"--a;", "a = a - 1i8;"},
                       // In place: the value of the assignment stands where the compound stood.
                       {"y = (a += b) * 2;", "y = (a = a + b) * 2;"},
                       {"a += (b -= c);", "a = a + (b = b - c);"},
                       {"a = b;", unchanged},
                       {"a = b + 1; y = a << 2;", unchanged},
                   },
                   breakOut, Typing::None);
}

TEST(BreakOutAssignments, ACompoundAssignmentWithoutATargetBreaksAnInvariant) {
    QvTest::ReadResult read = QvTest::readFcn(kDecls, "a += b;", Typing::None);
    // Slot 0 of the compound is its target. It is emptied by hand, since the body could not be
    // read from text without one.
    for (CG::Stmt* stmt : CG::statements(read.cfg()))
        for (CG::Expr* expr : CG::postOrder(stmt))
            if (expr->op() == CG::Op::ADD_ASSIGN_EXPR) expr->setSlot(0, nullptr);
    // Caught by hand rather than with EXPECT_THROW, so that the message can show that it is the
    // check of the target that failed.
    try {
        breakOut(read.fFcn);
        ADD_FAILURE() << "no assertion";
    } catch (foundation::AssertionFailure const& failure) {
        EXPECT_NE(std::string(failure.what()).find("target != nullptr"), std::string::npos)
            << failure.what();
    }
}

TEST(BreakOutAssignments, StepsByASignedEightBitOneAndKeepsTheCompoundsModes) {
    QvTest::ReadResult read = QvTest::readFcn(kDecls, "a++; b *= c;", Typing::None);
    CG::Stmt* first = nullptr;
    for (CG::Stmt* stmt : CG::statements(read.cfg()))
        for (CG::Expr* expr : CG::postOrder<CG::Expr>(stmt))
            if (expr->op() == CG::Op::MULTIPLY_ASSIGN_EXPR) {
                // Set by hand, since the body's text does not carry the modes. Multiplication gets
                // them, and the product made from it must have them too.
                expr->setOverflowMode(1);
                expr->setRndMode(1);
            } else if (first == nullptr && expr->op() == CG::Op::POST_INCREMENT_EXPR) {
                first = stmt;
            }
    breakOut(read.fFcn);
    // The text must be right before the nodes are examined: it holds one constant and one product,
    // which are those the loops below are meant to find.
    ASSERT_EQ(QvTest::bodyText(read.cfg()), "a = a + 1i8; b = b * c;");
    // Records that the loop has met the nodes in question; without these two flags it would pass
    // when it found neither.
    bool sawOne = false;
    bool sawProduct = false;
    for (CG::Stmt* stmt : CG::statements(read.cfg()))
        for (CG::Expr* expr : CG::postOrder<CG::Expr>(stmt)) {
            if (auto* constant =
                    CG::ConstExpr::isa(expr) ? static_cast<CG::ConstExpr*>(expr) : nullptr) {
                sawOne = true;
                // Looked up in the same context as the function, so the comparison with the
                // constant's type is one between type objects. The step is an int8 even though a
                // is an int32.
                EXPECT_EQ(constant->value()->type(), CG::TypeFactory(read.fCtx.get()).sint8Type());
            }
            if (expr->op() == CG::Op::MULTIPLY_EXPR) {
                sawProduct = true;
                EXPECT_EQ(expr->overflowMode(), 1);
                EXPECT_EQ(expr->rndMode(), 1);
            }
        }
    EXPECT_TRUE(sawOne);
    EXPECT_TRUE(sawProduct);
}

// Moved assignments keep the order in which they were evaluated, so the inner one comes first: a =
// (b = c) gives b = c, then a = b. The place it leaves behind reads the target again.
TEST(BreakOutAssignments, MovesAnAssignmentOutOfAStatementOtherThanAnExpressionStatement) {
    expectRewrites(kDecls,
                   {
                       {"if ((a = (b = c)) > 0) { y = 1; }", "b = c; a = b; if (a > 0) { y = 1; }"},
                       {"if ((a = b) > (x = c)) { y = 1; }", "a = b; x = c; if (a > x) { y = 1; }"},
                       {"if ((v[i] = b) > 0) { y = 1; }", "v[i] = b; if (v[i] > 0) { y = 1; }"},
                       {"if ((a := b) > 0) { y = 1; }", "a := b; if (a > 0) { y = 1; }"},
                       // A compound in a condition is made plain first, then moved.
                       {"if (++a > 0) { y = 1; }", "a = a + 1i8; if (a > 0) { y = 1; }"},
                       {"if ((a -= b) > 0) { y = 1; }", "a = a - b; if (a > 0) { y = 1; }"},
                       // In a loop head it goes where its operand is computed: the start on
                       // entry, the step on the way back, the end on both.
                       {"for (i = (a = b); i < 3; i += 1) { y = 1; }",
                        "a = b; for (i = a; i < 3; i += 1) { y = 1; }"},
                       {"for (i = 0; i < 3; i += (a = b)) { y = 1; }",
                        "for (i = 0; i < 3; i += a) { y = 1; a = b; }"},
                       {"for (i = 0; i < (a = b); i += 1) { y = 1; }",
                        "a = b; for (i = 0; i < a; i += 1) { y = 1; a = b; }"},
                       {"for (i = 0; i < (a = (b = c)); i += 1) {}",
                        "b = c; a = b; for (i = 0; i < a; i += 1) { b = c; a = b; }"},
                       // In an expression statement an assignment stays, however deep.
                       {"y = (a = 2) + 1;", unchanged},
                       {"y = (a = (b = c));", unchanged},
                       {"if (a > 0) { y = (b = c); }", unchanged},
                   },
                   breakOut, Typing::None);
}

// The step is already plain but still inside the condition; taking it out is the work of the
// second phase.
TEST(BreakOutAssignments, TheFirstPhaseAloneLeavesTheAssignmentsWhereTheyAre) {
    expectRewrites(kDecls, {{"if (++a > 0) { y = 1; }", "if ((a = a + 1i8) > 0) { y = 1; }"}},
                   lowerCompounds, Typing::None);
}

/// Types the nodes that the transform left untyped, as type checking would.
void typeNewNodes(CG::Fcn* aFcn) {
    // The checker gives the type an expression ought to have. The walk is in post-order, so
    // operands are typed before the expression above them, and nodes that already have a type are
    // left alone.
    CG::TypeChecker* checker = aFcn->ctx()->defaultTypeChecker();
    for (CG::Stmt* stmt : CG::statements(aFcn->cfg()))
        for (CG::Expr* expr : CG::postOrder<CG::Expr>(stmt))
            if (expr->isUntyped()) expr->setType(checker->expectedType(expr));
}

TEST(BreakOutAssignments, TheRewrittenFunctionComputesWhatTheOriginalDid) {
    // The results are globals so that they can be read after the call, while c comes in as an
    // argument and steers the branches.
    constexpr char kData[] = "global int32 a, b, y; in int32 c;";
    constexpr char kBody[] = "if ((a = (b = c + 1)) > 2) { y = ++a * b; } else { y -= --b; } "
                             "if ((b += a) > 3) { y *= 2; }";
    // Read twice because the rewrite works in place; the first copy is kept as the measure for the
    // second.
    QvTest::ReadResult before = QvTest::readFcn(kData, kBody);
    QvTest::ReadResult after = QvTest::readFcn(kData, kBody);
    breakOut(after.fFcn);
    typeNewNodes(after.fFcn);
    EXPECT_EQ(QvTest::verifyFcn(after.fFcn), std::vector<std::string>{});
    // Both conditions lose their assignments, while those inside the assignments to y stay where
    // they are, as they are in expression statements.
    EXPECT_EQ(
        QvTest::bodyText(after.cfg()),
        "b = c + 1; a = b; if (a > 2) { y = (a = a + 1i8) * b; } else { y = y - (b = b - 1i8); "
        "} b = b + a; if (b > 3) { y = y * 2; }");
    // Each copy lives in its own context, so each needs its own evaluator, and its arguments need
    // types from that context.
    QvTest::Evaluator original(before.fCtx.get());
    QvTest::Evaluator rewritten(after.fCtx.get());
    CG::Type* int32 = CG::TypeFactory(before.fCtx.get()).sint32Type();
    // The values take both ways through each condition. With c = 1, a and b become 2, the else
    // branch makes b 1, and b + a = 3 is not above 3. With c = 2, a and b become 3, y is 4 * 3 =
    // 12, b ends as 7 and y is doubled to 24.
    for (std::int64_t c : {-3, 0, 1, 2, 5}) {
        // The evaluators are kept for all values, so y carries over from call to call, and a
        // difference in one round could also show in later ones.
        original.call(before.fFcn, {QvTest::Value::integer(int32, c)});
        rewritten.call(after.fFcn,
                       {QvTest::Value::integer(CG::TypeFactory(after.fCtx.get()).sint32Type(), c)});
        for (char const* name : {"a", "b", "y"})
            EXPECT_EQ(rewritten.global(name).asInt(), original.global(name).asInt())
                << name << " with c = " << c;
    }
}

TEST(BreakOutAssignments, AnAssignmentInALoopHeadRunsWhenItsOperandIsComputed) {
    constexpr char kData[] = "global int32 a, b, i, y; in int32 c;";
    // Each body moves what the operand reads, so a placement on the wrong way in shows.
    char const* const bodies[] = {
        "b = c; y = 0; for (i = (a = b); i < 3; i += 1) { b = b + 1; y = y + a; }",
        "b = c; for (i = 0; i < (a = b); i += 1) { b = b - 1; }",
        "a = c; for (i = 0; i < 6; i += (a = a + 1)) { y = a; }",
    };
    // With c = 1 the first body sets a to 1 once and ends with y = 2 after two rounds; repeating a
    // = b on the way back would give 1 + 2 = 3. With c = 3 the second body ends with a = 1 and i =
    // 2, which it reaches only if a = b is repeated before each test.
    for (char const* body : bodies) {
        SCOPED_TRACE(body);
        QvTest::ReadResult before = QvTest::readFcn(kData, body);
        QvTest::ReadResult after = QvTest::readFcn(kData, body);
        breakOut(after.fFcn);
        // Has to follow the rewrite and precede the verification, which looks at the finished
        // function with its types.
        typeNewNodes(after.fFcn);
        EXPECT_EQ(QvTest::verifyFcn(after.fFcn), std::vector<std::string>{});
        QvTest::Evaluator original(before.fCtx.get());
        QvTest::Evaluator rewritten(after.fCtx.get());
        // Called twice on the same evaluators; each body sets the variables it reads before it
        // uses them, apart from what the loop itself computes.
        for (std::int64_t c : {1, 3}) {
            original.call(before.fFcn, {QvTest::Value::integer(
                                           CG::TypeFactory(before.fCtx.get()).sint32Type(), c)});
            rewritten.call(after.fFcn, {QvTest::Value::integer(
                                           CG::TypeFactory(after.fCtx.get()).sint32Type(), c)});
            for (char const* name : {"a", "b", "i", "y"})
                EXPECT_EQ(rewritten.global(name).asInt(), original.global(name).asInt())
                    << name << " with c = " << c;
        }
    }
}

} // namespace
