/*
 * Builds very large IR functions through the construction facade and checks that walking, cloning,
 * printing, removing and compacting them works on a thread with a small stack. Each test runs its
 * body in onSmallStack, builds the IR along with the text expected of it, and compares node counts
 * and printed text. It then removes statements, compacts, and counts what the Cfg still lists. A
 * walk that recursed once per level would overrun the stack and end the whole test program instead
 * of failing one expectation.
 */
#include "cg_ir/IrFixture.hpp"
#include "cg_ir/iterator/CfgExprWalk.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/print/Printer.hpp"

#include <gtest/gtest.h>

#include <pthread.h>

#include <cstddef>
#include <functional>
#include <string>

namespace {

// A recursion as deep as these trees needs more stack than this, even at 26 bytes a level.
constexpr std::size_t kStackBytes = 256 * 1024;
// Depth and stack size belong together: with a smaller depth or a larger stack, a recursive walk
// could pass unnoticed.
constexpr int kDepth = 10000;
constexpr int kStatements = 100000;

/// Runs aWork on a thread with a stack of kStackBytes.
void onSmallStack(std::function<void()> aWork) {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, kStackBytes), 0);
    pthread_t thread;
    // A lambda without captures converts to the plain function pointer that pthread_create takes,
    // so the work itself travels through the void pointer.
    auto run = [](void* aWorkToRun) -> void* {
        (*static_cast<std::function<void()>*>(aWorkToRun))();
        return nullptr;
    };
    // The thread works on the address of aWork, a parameter of this call, so the join has to come
    // before the return.
    ASSERT_EQ(pthread_create(&thread, &attributes, run, &aWork), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

/// Compares long texts without printing them whole.
::testing::AssertionResult sameText(std::string const& aActual, std::string const& aExpected) {
    if (aActual == aExpected) return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < aActual.size() && at < aExpected.size() && aActual[at] == aExpected[at]) ++at;
    // If one text is a prefix of the other, the index equals the shorter length, where substr
    // still gives an empty string instead of throwing.
    return ::testing::AssertionFailure()
           << "lengths " << aActual.size() << " and " << aExpected.size()
           << ", first difference at " << at << ": '" << aActual.substr(at, 40) << "' where '"
           << aExpected.substr(at, 40) << "' was expected";
}

template <class Walk>
std::size_t count(Walk&& aWalk) {
    std::size_t count = 0;
    for ([[maybe_unused]] CG::Node* node : aWalk) ++count;
    return count;
}

// Counts the Cfg's own node list rather than a walk over the statements, so it shows which nodes a
// compaction has dropped.
std::size_t countListed(CG::Cfg* aCfg) {
    std::size_t count = 0;
    for ([[maybe_unused]] CG::Node* node : aCfg->nodes()) ++count;
    return count;
}

TEST(DeepTrees, AnExpressionTenThousandDeepIsWalkedClonedPrintedAndCompacted) {
    onSmallStack([] {
        irtest::Function fn;
        CG::CoreConstructionFacade& f = fn.f;
        // y = x + 1 + 1 + ... + 1, each sum the left operand of the next.
        CG::Expr* deepest = f.varE(fn.local("x"));
        CG::Expr* sum = f.derefE(deepest);
        for (int i = 0; i < kDepth; ++i) sum = f.addE(sum, f.sint32E(1));
        CG::Expr* assign = f.assignE(fn.local("y"), sum);
        CG::Stmt* stmt = f.appendExprS(assign);
        std::string text = "y = x";
        for (int i = 0; i < kDepth; ++i) text += " + 1";

        // Every sum and constant, x with its read, y and the assignment.
        std::size_t const nodes = 2 * kDepth + 4;
        EXPECT_EQ(count(CG::postOrder(stmt)), nodes);
        EXPECT_EQ(count(CG::ExprIterator<CG::Expr>(stmt, true)), nodes);
        // The walk over the Cfg adds the statement itself, the start and the end to the 20,004
        // expression nodes.
        EXPECT_EQ(count(CG::OrderedCfgNodeIterator(fn.cfg())), nodes + 3);
        EXPECT_EQ(count(CG::CfgExprWalk<CG::AddExpr>(fn.cfg())), std::size_t{kDepth});
        EXPECT_EQ(count(CG::CfgPreOrderExprWalk<CG::AddExpr>(fn.cfg())), std::size_t{kDepth});
        // The variable x lies below its read, 10,000 sums and the assignment, so this asks for the
        // statement from the far end of the tree.
        EXPECT_TRUE(deepest->isInGraph());
        EXPECT_EQ(deepest->rootStmt(), stmt);
        EXPECT_TRUE(assign->effectsMemento().fWrites);
        EXPECT_TRUE(sameText(CG::printBody(fn.cfg(), {true}), text + ";"));

        CG::Expr* copy = assign->cloneDeep();
        EXPECT_EQ(count(CG::postOrder(copy)), nodes);
        EXPECT_TRUE(sameText(CG::printExpr(copy), text));

        static_cast<CG::SeseStmt*>(stmt)->remove();
        fn.cfg()->makeCompact();
        // Just the start and the end stay listed; the copy was never part of a statement. Both
        // detached trees must still print in full, so their nodes have to outlive the compaction.
        EXPECT_EQ(countListed(fn.cfg()), 2U);
        EXPECT_TRUE(sameText(CG::printExpr(copy), text));
        EXPECT_TRUE(sameText(CG::printExpr(assign), text));
    });
}

TEST(DeepTrees, AFunctionOfAHundredThousandStatementsIsWalkedPrintedAndCompacted) {
    onSmallStack([] {
        irtest::Function fn;
        CG::CoreConstructionFacade& f = fn.f;
        CG::Var* x = fn.local("x");
        std::string all;
        std::string kept;
        for (int i = 0; i < kStatements; ++i) {
            f.appendExprS(f.assignE(x, f.sint32E(i)));
            std::string text = "x = " + std::to_string(i) + ";";
            all += (i == 0 ? "" : " ") + text;
            // The odd values survive the removal below; the first of them is 1, so the separator
            // depends on whether kept is empty, not on i.
            if (i % 2 == 1) kept += (kept.empty() ? "" : " ") + text;
        }
        CG::Cfg* cfg = fn.cfg();
        EXPECT_EQ(count(CG::statements(cfg)), std::size_t{kStatements} + 2);
        // Four nodes for each statement: the statement, its assignment, the variable and the
        // constant. Start and end bring the total to 400,002.
        EXPECT_EQ(count(CG::OrderedCfgNodeIterator(cfg)), std::size_t{kStatements} * 4 + 2);
        EXPECT_EQ(count(CG::CfgExprWalk<CG::AssignExpr>(cfg)), std::size_t{kStatements});
        EXPECT_TRUE(sameText(CG::printBody(cfg, {true}), all));

        // Every other statement goes, with a compaction after each, during the walk.
        int at = 0;
        for (CG::Stmt* stmt : CG::statements(cfg)) {
            // The walk also yields the start and the end; skipping them keeps the counter in step
            // with the assigned values, so 0, 2, 4 and so on go.
            if (!CG::ExprStmt::isa(stmt)) continue;
            if (at++ % 2 == 0) {
                static_cast<CG::SeseStmt*>(stmt)->remove();
                // The statement just yielded is removed and compacted away while the loop still
                // stands on it, so the iterator must find its successor all the same.
                cfg->makeCompact();
            }
        }
        EXPECT_EQ(countListed(cfg), std::size_t{kStatements} / 2 * 4 + 2);
        EXPECT_TRUE(sameText(CG::printBody(cfg, {true}), kept));
    });
}

TEST(DeepTrees, IfsNestedTenThousandDeepAreWalkedPrintedAndCompacted) {
    onSmallStack([] {
        irtest::Function fn;
        CG::CoreConstructionFacade& f = fn.f;
        CG::Var* c = fn.local("c");
        for (int i = 0; i < kDepth; ++i) f.beginIf(f.derefE(c));
        CG::Stmt* inner = f.appendExprS(f.assignE(fn.local("y"), f.sint32E(1)));
        for (int i = 0; i < kDepth; ++i) f.endIf();
        std::string text;
        for (int i = 0; i < kDepth; ++i) text += "if (c) { ";
        text += "y = 1;";
        for (int i = 0; i < kDepth; ++i) text += " }";

        CG::Cfg* cfg = fn.cfg();
        // Each if with its merge, the assignment, the start and the end.
        EXPECT_EQ(count(CG::statements(cfg)), std::size_t{2 * kDepth + 3});
        EXPECT_EQ(count(CG::CfgExprWalk<CG::VarExpr>(cfg)), std::size_t{kDepth + 1});
        EXPECT_TRUE(sameText(CG::printBody(cfg, {true}), text));

        static_cast<CG::SeseStmt*>(inner)->remove();
        cfg->makeCompact();
        // The empty ifs stay, each with four nodes: the if, its merge, the read and the variable
        // c.
        EXPECT_EQ(countListed(cfg), std::size_t{kDepth} * 4 + 2);
    });
}

} // namespace
