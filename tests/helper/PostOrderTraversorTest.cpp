/*
 * Builds small functions and scopes, walks them with the traversor and checks in which order a
 * visitor is shown the nodes. Operands come before the node that uses them, which one test relies
 * on to fold nested sums in a single pass. What the walk covers depends on the starting point: a
 * statement gives its operands, a function adds the statements themselves, and a scope gives the
 * functions with a body in its subtree. Traversal also compacts the statement list of each
 * function it walks, and the last test checks this.
 */
#include "helper/PostOrderTraversor.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/print/Printer.hpp"
#include "cg_ir/symbol/Const.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/visitor/NodeVisitor.hpp"
#include "foundation/Assert.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using QV::xform::helper::PostOrderTraversor;
using testing::ElementsAre;
using testing::IsEmpty;

/// A variable reference reads as the variable's name, a constant as its value, any other node as
/// its class.
std::string label(CG::Node const* aNode) {
    // Tested before the general case, since a class name alone would not tell x from y in the
    // expected lists.
    if (CG::VarExpr::isa(aNode)) return static_cast<CG::VarExpr const*>(aNode)->var()->name();
    if (CG::ConstExpr::isa(aNode)) {
        CG::Const* value = static_cast<CG::ConstExpr const*>(aNode)->value();
        // A constant of another kind falls through to the class name.
        if (CG::QuasiNumericConst::isa(value))
            return static_cast<CG::QuasiNumericConst*>(value)->toString();
    }
    return aNode->className();
}

/// Writes down every node it is shown.
class Recorder : public CG::NodeVisitor<void> {
public:
    // Overriding just this method is enough, because the visits for the individual node classes
    // end up here by default.
    void visitNode(CG::Node* aNode) override { fSeen.push_back(label(aNode)); }
    std::vector<std::string> fSeen;
};

TEST(PostOrderTraversor, AStatementGivesItsOperandTreesInOrderAndAFunctionAddsEachStatementLast) {
    CG::Ctx ctx;
    CG::Fcn* fcn = CG::FcnBuilder(ctx.globalScope(), "f").create();
    CG::CoreConstructionFacade f(fcn, nullptr);
    CG::Var* x = f.localV("x", f.sint32T());
    CG::Var* y = f.localV("y", f.sint32T());
    CG::Var* i = f.localV("i", f.sint32T());
    // The left side of an assignment is a bare variable reference, while a read wraps it in a
    // DerefExpr. That is why y stands alone in the lists below and x is followed by "DerefExpr".
    f.beginIf(f.greaterThanE(f.derefE(x), f.sint32E(0)));
    f.appendExprS(f.assignE(y, f.addE(f.derefE(x), f.sint32E(1))));
    f.beginElse();
    f.appendExprS(f.assignE(y, f.sint32E(2)));
    f.endIf();
    CG::ForEntryStmt* loop =
        f.beginFor(f.varE(i), f.sint32E(0), f.addE(f.derefE(y), f.sint32E(1)), f.sint32E(1));
    f.endFor();

    Recorder recorder;
    PostOrderTraversor traversor(&recorder);
    traversor.traverse(loop);
    // The loop's operands come as index, start, end and step, here i, 0, y + 1 and 1. ForEntryStmt
    // itself is absent, because a traversal that starts at a statement shows only its operand
    // trees.
    EXPECT_THAT(recorder.fSeen, ElementsAre("i", "0", "y", "DerefExpr", "1", "AddExpr", "1"));

    // The traversor keeps pointing at the same recorder, so the old entries must go before the
    // second walk.
    recorder.fSeen.clear();
    traversor.traverse(fcn);
    std::vector<std::string> const expected = {
        "StartStmt",
        // if (x > 0)
        "x", "DerefExpr", "0", "GreaterExpr", "IfStmt",
        // y = x + 1;
        "y", "x", "DerefExpr", "1", "AddExpr", "AssignExpr", "ExprStmt",
        // else y = 2;
        "y", "2", "AssignExpr", "ExprStmt",
        // the end of the if
        "MergeStmt",
        // for (i = 0; i < y + 1; i += 1) {}
        "i", "0", "y", "DerefExpr", "1", "AddExpr", "1", "ForEntryStmt", "ForExitStmt",
        // the end of the body
        "EndStmt"};
    // Each statement follows its own operands: IfStmt comes after the condition but before both
    // branches. Statements without operands, such as MergeStmt, appear alone.
    EXPECT_EQ(recorder.fSeen, expected);
}

TEST(PostOrderTraversor, AnExpressionComesAfterItsOperandsAndNullVisitsNothing) {
    CG::Ctx ctx;
    CG::Fcn* fcn = CG::FcnBuilder(ctx.globalScope(), "f").create();
    CG::CoreConstructionFacade f(fcn, nullptr);
    CG::Var* a = f.localV("a", f.sint32T());
    CG::Var* b = f.localV("b", f.sint32T());
    CG::Expr* sum = f.addE(f.derefE(a), f.multiplyE(f.derefE(b), f.sint32E(3)));

    Recorder recorder;
    PostOrderTraversor traversor(&recorder);
    traversor.traverse(sum);
    // For a + b * 3 the product is finished before the sum. Unlike a statement, an expression used
    // as the starting point is itself shown, as the last entry.
    EXPECT_THAT(recorder.fSeen,
                ElementsAre("a", "DerefExpr", "b", "DerefExpr", "3", "MultiplyExpr", "AddExpr"));

    recorder.fSeen.clear();
    // The casts choose the overload; a bare nullptr would fit several of them.
    traversor.traverse(static_cast<CG::Expr*>(nullptr));
    traversor.traverse(static_cast<CG::Stmt*>(nullptr));
    traversor.traverse(static_cast<CG::Scope*>(nullptr));
    EXPECT_THAT(recorder.fSeen, IsEmpty());
}

/// Replaces a sum of two constants by its value.
class SumFolder : public CG::NodeVisitor<void> {
public:
    explicit SumFolder(CG::CoreConstructionFacade& aFacade) : fFacade(aFacade) {}
    void visitAddExpr(CG::AddExpr* aSum) override {
        // Yields the numeric constant behind an operand, or null when the operand is not a
        // constant or not a numeric one.
        auto value = [](CG::Expr* aOperand) -> CG::QuasiNumericConst* {
            if (!CG::ConstExpr::isa(aOperand)) return nullptr;
            CG::Const* constant = static_cast<CG::ConstExpr*>(aOperand)->value();
            return CG::QuasiNumericConst::isa(constant)
                       ? static_cast<CG::QuasiNumericConst*>(constant)
                       : nullptr;
        };
        // Slots 0 and 1 are the two summands. They are read at visit time, so a summand folded
        // earlier in the same walk is already seen as a constant.
        CG::QuasiNumericConst* lhs = value(aSum->slot(0));
        CG::QuasiNumericConst* rhs = value(aSum->slot(1));
        if (lhs != nullptr && rhs != nullptr)
            aSum->replaceWith(fFacade.sint32E(lhs->toInt() + rhs->toInt()));
    }

private:
    // Held by reference, so the facade must outlive the folder.
    CG::CoreConstructionFacade& fFacade;
};

TEST(PostOrderTraversor, AVisitorThatRewritesANodeFindsItsOperandsRewrittenAlready) {
    CG::Ctx ctx;
    CG::Fcn* fcn = CG::FcnBuilder(ctx.globalScope(), "f").create();
    CG::CoreConstructionFacade f(fcn, nullptr);
    CG::Var* y = f.localV("y", f.sint32T());
    // Folds to 10 in one walk: 1 + 2 becomes 3, 3 + 4 becomes 7, and the outer sum then finds two
    // constants. With the outer sum visited first, it would find two sums and stay.
    f.appendExprS(f.assignE(
        y, f.addE(f.addE(f.sint32E(1), f.sint32E(2)), f.addE(f.sint32E(3), f.sint32E(4)))));
    // Only 5 + 6 can be folded. The outer sum keeps its read of y, so y + 11 remains.
    f.appendExprS(f.assignE(y, f.addE(f.derefE(y), f.addE(f.sint32E(5), f.sint32E(6)))));

    SumFolder folder(f);
    PostOrderTraversor(&folder).traverse(fcn);
    EXPECT_EQ(CG::printBody(fcn->cfg(), {true}), "y = 10; y = y + 11;");
}

TEST(PostOrderTraversor, AScopeGivesItsFunctionsWithABodyInPreOrderWithinItsOwnSubtree) {
    CG::Ctx ctx;
    CG::Scope* root = ctx.globalScope()->createChild("root");
    CG::FcnBuilder(root, "f1").create();
    CG::Scope* outer = root->createChild("outer");
    CG::Scope* inner = outer->createChild("inner");
    CG::FcnBuilder(inner, "f3").create();
    CG::Scope* empty = outer->createChild("empty");
    CG::Scope* side = outer->createChild("side");
    CG::FcnBuilder(side, "f4").create();
    // Created after the child scopes, yet expected right after f1: a scope's own functions come
    // before those of its children.
    CG::FcnBuilder(root, "f2").create();
    CG::Scope* last = root->createChild("last");
    // A prototype inside a scope is passed over without an error, whereas traversing one directly
    // is refused, as the next test shows.
    CG::FcnBuilderEz(last, "prototype").kind(2).create();
    CG::FcnBuilder(last, "f5").create();
    // Sits beside root, not below it, so g must not turn up in any row.
    CG::FcnBuilder(ctx.globalScope()->createChild("elsewhere"), "g").create();

    // Each function's start statement names the function.
    class StartRecorder : public CG::NodeVisitor<void> {
    public:
        void visitStartStmt(CG::StartStmt* aStart) override {
            fSeen.push_back(aStart->cfg()->fcn()->name());
        }
        std::vector<std::string> fSeen;
    };
    struct Row {
        CG::Scope* fScope;
        std::vector<std::string> fVisited;
    };
    // From root the order is its own f1 and f2, then f3 from inner and f4 from side below outer,
    // then f5 from last. Starting at outer leaves out its parent and its sibling last.
    for (Row const& row :
         {Row{root, {"f1", "f2", "f3", "f4", "f5"}}, Row{outer, {"f3", "f4"}}, Row{inner, {"f3"}},
          Row{side, {"f4"}}, Row{empty, {}}, Row{last, {"f5"}}}) {
        StartRecorder recorder;
        PostOrderTraversor(&recorder).traverse(row.fScope);
        EXPECT_EQ(recorder.fSeen, row.fVisited) << row.fScope->name();
    }
}

TEST(PostOrderTraversor, EveryTraversedFunctionIsCompactedAndAPrototypeIsRefused) {
    CG::Ctx ctx;
    CG::Scope* scope = ctx.globalScope()->createChild("s");
    std::vector<CG::Stmt*> removed;
    // Two functions, so that compacting just the first one would be noticed.
    for (char const* name : {"f", "g"}) {
        CG::Fcn* fcn = CG::FcnBuilder(scope->createChild("nested"), name).create();
        CG::CoreConstructionFacade f(fcn, nullptr);
        CG::Var* y = f.localV("y", f.sint32T());
        f.appendExprS(f.assignE(y, f.sint32E(1)));
        auto* stmt = static_cast<CG::SeseStmt*>(f.appendExprS(f.assignE(y, f.sint32E(2))));
        fcn->cfg()->removeStmt(stmt);
        // Removal alone leaves the statement with its old list index. Without this check, the
        // expectation after the walk could hold even if nothing had been compacted.
        ASSERT_NE(stmt->listIndex(), CG::Node::kNotListed);
        removed.push_back(stmt);
    }

    Recorder recorder;
    PostOrderTraversor traversor(&recorder);
    traversor.traverse(scope);
    // The removed statements can still be read after compaction; what changes is that they no
    // longer have a place in the list.
    for (CG::Stmt* stmt : removed)
        EXPECT_EQ(stmt->listIndex(), CG::Node::kNotListed) << stmt->cfg()->fcn()->name();

    CG::Fcn* prototype = CG::FcnBuilderEz(scope, "p").kind(2).create();
    // With no body there is nothing to walk, and the traversor asserts instead of silently
    // visiting nothing as it does for null.
    EXPECT_THROW(traversor.traverse(prototype), foundation::AssertionFailure);
}

} // namespace
