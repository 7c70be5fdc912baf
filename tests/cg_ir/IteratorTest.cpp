/*
 * Checks the walks over expressions and statements: which nodes they yield, in which order, and
 * how they go on when the graph is rewritten under them. Expected orders are lists of labels,
 * where irtest::label names a variable, constant, comment or call by its text and other nodes by
 * their class, so a read of a shows up as "a" and "DerefExpr". The first tests walk single
 * expressions, the next the stack beneath the walks, and the last whole bodies, many of them the
 * one that Body builds. The rewriting tests compare both the labels met on the way and the graph
 * left behind.
 */
#include "cg_ir/IrFixture.hpp"
#include "cg_ir/iterator/CfgExprWalk.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/IterStack.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using Labels = std::vector<std::string>;
using irtest::labels;

// Expression walks.

TEST(ExprPostOrderIterator, YieldsOperandsFirstToLastBeforeTheirNodeAndSkipsEmptySlots) {
    irtest::Function fn;
    CG::CoreConstructionFacade& f = fn.f;
    // a ? <empty> : b + c
    CG::Expr* select = fn.nodes().conditionalExpr(
        f.derefE(fn.local("a")), nullptr, f.addE(f.derefE(fn.local("b")), f.derefE(fn.local("c"))),
        fn.types.sint32Type());
    // Each read gives its variable first and then the DerefExpr around it. The empty middle slot
    // yields nothing, and the conditional itself comes last, after all its operands.
    EXPECT_EQ(labels(CG::postOrder(select)), (Labels{"a", "DerefExpr", "b", "DerefExpr", "c",
                                                     "DerefExpr", "AddExpr", "ConditionalExpr"}));

    // for (i = 0; i < <empty>; i += n): the statement's operands, never the statement.
    CG::Stmt* loop = fn.nodes().forEntryStmt(f.varE(fn.local("i")), f.sint32E(0), nullptr,
                                             f.derefE(fn.local("n")));
    EXPECT_EQ(labels(CG::postOrder(loop)), (Labels{"i", "0", "n", "DerefExpr"}));

    // A statement without operands and a null statement both give an empty walk, so callers need
    // no check of their own before starting one.
    EXPECT_EQ(labels(CG::postOrder(fn.cfg()->start())), Labels{});
    EXPECT_EQ(labels(CG::postOrder(static_cast<CG::Stmt*>(nullptr))), Labels{});
    // A walk over a null expression is at its end from the outset: current() is null before any
    // advance.
    EXPECT_EQ(CG::ExprPostOrderIterator<CG::Expr>(static_cast<CG::Expr*>(nullptr)).current(),
              nullptr);
}

TEST(ExprPostOrderIterator, ACallWalkFindsCallsInsideAnyExpression) {
    irtest::Function fn;
    CG::CoreConstructionFacade& f = fn.f;
    CG::Fcn* g = fn.prototype("g");
    CG::Fcn* h = fn.prototype("h");
    CG::Expr* nested = f.callE(g, {f.callE(h, {f.derefE(fn.local("x"))})});
    // The call of h is an operand of the call of g, so post-order yields it first. The read of x
    // is passed over without a trace.
    EXPECT_EQ(labels(CG::postOrder<CG::CallExpr>(nested)), (Labels{"h()", "g()"}));
    CG::Expr* sum = f.addE(f.derefE(fn.local("y")), f.callE(h));
    // The class filters what is yielded, not what is entered: the sum is no call, yet the call
    // below it is found.
    EXPECT_EQ(labels(CG::postOrder<CG::CallExpr>(sum)), Labels{"h()"});
}

TEST(ExprPostOrderIterator, EachInstanceYieldsOnlyItsClass) {
    irtest::Function fn;
    CG::CoreConstructionFacade& f = fn.f;
    CG::Fcn* g = fn.prototype("g");
    CG::Fcn* m = fn.prototype("m");
    CG::Expr* outputs[] = {f.varE(fn.local("o"))};
    // concat(y = x, g(), [o] = m(), z)
    CG::Expr* parts[] = {f.assignE(fn.local("y"), f.derefE(fn.local("x"))), f.callE(g),
                         f.multiOutputCallE(m, {}, outputs), f.derefE(fn.local("z"))};
    // One statement that holds an assignment, a plain call, a call with an output and a read, so
    // that every filter below has something to pick and something to leave out.
    CG::Stmt* stmt = f.exprS(fn.nodes().expr(CG::Op::CONCAT_EXPR, parts, fn.types.sint32Type()));

    // The plain g and m are the callees, which are operands of their calls. They are missing from
    // the VarExpr walk below, so they are not variables; label prints them as constants.
    EXPECT_EQ(labels(CG::postOrder<CG::Expr>(stmt)),
              (Labels{"y", "x", "DerefExpr", "AssignExpr", "g", "g()", "m", "o", "m()", "z",
                      "DerefExpr", "ConcatExpr"}));
    // CallExpr leaves out the call with several outputs; AbstractCallExpr, on the next line, takes
    // both kinds.
    EXPECT_EQ(labels(CG::postOrder<CG::CallExpr>(stmt)), Labels{"g()"});
    EXPECT_EQ(labels(CG::postOrder<CG::AbstractCallExpr>(stmt)), (Labels{"g()", "m()"}));
    EXPECT_EQ(labels(CG::postOrder<CG::MultiOutputCallExpr>(stmt)), Labels{"m()"});
    EXPECT_EQ(labels(CG::postOrder<CG::AssignExpr>(stmt)), Labels{"AssignExpr"});
    EXPECT_EQ(labels(CG::postOrder<CG::VarExpr>(stmt)), (Labels{"y", "x", "o", "z"}));

    // The pre-order walks: each node before its operands.
    EXPECT_EQ(labels(CG::ExprIterator<CG::Expr>(stmt, true)),
              (Labels{"ConcatExpr", "AssignExpr", "y", "DerefExpr", "x", "g()", "g", "m()", "m",
                      "o", "DerefExpr", "z"}));
    // Started at the expression instead of the statement. A variable has no operands, so pre-order
    // and post-order give the variables in the same sequence.
    EXPECT_EQ(labels(CG::ExprIterator<CG::VarExpr>(stmt->slot(0), true)),
              (Labels{"y", "x", "o", "z"}));
    EXPECT_EQ(labels(CG::ExprIterator<CG::DerefExpr>(stmt->slot(0), false)),
              (Labels{"DerefExpr", "DerefExpr"}));
}

TEST(ExprPostOrderIterator, ReplacingTheCurrentNodeGoesOnWithItsParentsNextOperand) {
    irtest::Function fn;
    CG::CoreConstructionFacade& f = fn.f;
    // s = (a + b) * c; the read of a gets a cast around it as the walk passes it.
    CG::Stmt* stmt = f.exprS(f.assignE(
        fn.local("s"), f.multiplyE(f.addE(f.derefE(fn.local("a")), f.derefE(fn.local("b"))),
                                   f.derefE(fn.local("c")))));
    Labels seen;
    for (CG::Expr* expr : CG::postOrder(stmt)) {
        seen.push_back(irtest::label(expr));
        // The third node met is the DerefExpr that reads a, after s and a. It is replaced and then
        // hung below its replacement while the walk stands on it.
        if (seen.size() == 3) {
            CG::Expr* cast = f.castE(fn.types.doubleType(), nullptr);
            expr->replaceWith(cast);
            cast->setSlot(0, expr);
        }
    }
    // The new cast is not in the list, and neither a nor its read comes twice: the walk goes
    // straight on to b, the next operand of the sum.
    EXPECT_EQ(seen, (Labels{"s", "a", "DerefExpr", "b", "DerefExpr", "AddExpr", "c", "DerefExpr",
                            "MultiplyExpr", "AssignExpr"}));
    // The cast did go into the tree, although the walk never yielded it.
    EXPECT_EQ(CG::printStmt(stmt), "s = ((double)a + b) * c;");
}

TEST(ExprPreOrderIterator, DoesNotEnterWhatAReplacedNodeDropped) {
    irtest::Function fn;
    CG::CoreConstructionFacade& f = fn.f;
    // Every row gets a statement of its own, because the rewrites change the one they run on.
    auto build = [&] {
        // s = (a + b) * c
        return f.exprS(f.assignE(
            fn.local("s"), f.multiplyE(f.addE(f.derefE(fn.local("a")), f.derefE(fn.local("b"))),
                                       f.derefE(fn.local("c")))));
    };
    // fAtSum runs when the walk stands on a + b. fNotEntered lists the variables that must not be
    // met afterwards, and fAfter is the statement as it prints in the end.
    struct Row {
        char const* fWhat;
        std::function<void(CG::ExprPreOrderIterator&)> fAtSum;
        Labels fNotEntered;
        char const* fAfter;
    };
    Row rows[] = {
        {"replaced by a new node",
         [&](CG::ExprPreOrderIterator& aWalk) {
             aWalk.current()->replaceWith(f.derefE(fn.local("d")));
         },
         {"a", "b"},
         "s = d * c;"},
        {"replaced by its own operand",
         [&](CG::ExprPreOrderIterator& aWalk) {
             aWalk.current()->replaceWith(aWalk.current()->slot(0));
         },
         {"b"},
         "s = a * c;"},
        {"abandoned",
         [](CG::ExprPreOrderIterator& aWalk) { aWalk.abandonSubtree(); },
         {"a", "b"},
         "s = (a + b) * c;"},
    };
    for (Row const& row : rows) {
        CG::Stmt* stmt = build();
        Labels seen;
        // A plain loop over a named walk, since the rows need the iterator itself to call
        // current() and abandonSubtree().
        for (CG::ExprPreOrderIterator walk(stmt, true); walk.current() != nullptr; walk.advance()) {
            seen.push_back(irtest::label(walk.current()));
            if (CG::AddExpr::isa(walk.current())) row.fAtSum(walk);
        }
        for (std::string const& name : row.fNotEntered)
            EXPECT_EQ(std::count(seen.begin(), seen.end(), name), 0) << row.fWhat << ": " << name;
        // Whatever happened at the sum, the walk must go on with its right neighbour; c is the
        // last variable of the statement and so the last label.
        EXPECT_EQ(seen.back(), "c") << row.fWhat;
        EXPECT_EQ(CG::printStmt(stmt), row.fAfter) << row.fWhat;
    }
}

TEST(ExprPreOrderIterator, EntersANodeThatWasWrappedInItsReplacement) {
    irtest::Function fn;
    CG::CoreConstructionFacade& f = fn.f;
    // s = (a + b) + c; every sum met gets a cast around it, as cast insertion does.
    CG::Stmt* stmt = f.exprS(
        f.assignE(fn.local("s"), f.addE(f.addE(f.derefE(fn.local("a")), f.derefE(fn.local("b"))),
                                        f.derefE(fn.local("c")))));
    Labels seen;
    for (CG::ExprPreOrderIterator walk(stmt, true); walk.current() != nullptr; walk.advance()) {
        CG::Expr* expr = walk.current();
        seen.push_back(irtest::label(expr));
        if (!CG::AddExpr::isa(expr)) continue;
        CG::Expr* cast = f.castE(fn.types.doubleType(), nullptr);
        // When the walk advances, the sum hangs below the cast and still belongs to the tree, so
        // its operands are entered. In the test above, the replaced sum was cut off and its
        // operands were left out.
        expr->replaceWith(cast);
        cast->setSlot(0, expr);
    }
    // Both sums are met once each, the inner one although its parent was wrapped before it was
    // reached. The casts are not yielded, so the walk does not wrap its own work again.
    EXPECT_EQ(seen, (Labels{"AssignExpr", "s", "AddExpr", "AddExpr", "DerefExpr", "a", "DerefExpr",
                            "b", "DerefExpr", "c"}));
    EXPECT_EQ(CG::printStmt(stmt), "s = (double)((double)(a + b) + c);");
}

// The stack of the walks.

// Entries that tell their number, to see that growing keeps them in order.
CG::Stmt* entry(std::size_t aNumber, CG::Stmt*) { return reinterpret_cast<CG::Stmt*>(aNumber); }
// Turns the pointer back into its number. The pointers that entry makes point at nothing and must
// never be followed.
std::size_t number(CG::Stmt* aEntry) { return reinterpret_cast<std::uintptr_t>(aEntry); }
// The unnamed second parameter only selects the overload for the entry type; a frame carries its
// number in fNext.
CG::ExprFrame entry(std::size_t aNumber, CG::ExprFrame) {
    return {nullptr, static_cast<std::int32_t>(aNumber), 0};
}
std::size_t number(CG::ExprFrame aEntry) { return static_cast<std::size_t>(aEntry.fNext); }
std::uint32_t entry(std::size_t aNumber, std::uint32_t) {
    return static_cast<std::uint32_t>(aNumber);
}
std::size_t number(std::uint32_t aEntry) { return aEntry; }

/// The bytes of one entry; of a pointer for the statement stacks.
template <class T>
constexpr std::size_t kEntryBytes = sizeof(T); // NOLINT(bugprone-sizeof-expression)

/// The capacities in bytes that a stack passes through while it takes aPushes entries.
template <class T, std::size_t N>
std::vector<std::size_t> capacitiesInBytes(std::size_t aPushes) {
    CG::IterStack<T, N> stack;
    // The first capacity is that of the N entries held inside the stack, before any heap block
    // exists.
    std::vector<std::size_t> capacities{stack.capacity() * kEntryBytes<T>};
    for (std::size_t i = 0; i < aPushes; ++i) {
        stack.push(entry(i, T{}));
        // Notes a capacity only when a push has changed it, so the result lists each step of
        // growth once.
        if (stack.capacity() * kEntryBytes<T> != capacities.back())
            capacities.push_back(stack.capacity() * kEntryBytes<T>);
    }
    // Counts down from aPushes - 1 to 0 and pops after each check, so every entry is compared
    // after all the growing is done. An entry lost or shuffled by a move to a bigger block shows
    // up under its number.
    for (std::size_t i = aPushes; i-- > 0; stack.pop())
        if (number(stack.top()) != i) ADD_FAILURE() << "entry " << i << " moved";
    return capacities;
}

TEST(IterStack, FirstHeapBlockIs4064BytesThenTwiceTheUsedBytesPlus32) {
    using Sizes = std::vector<std::size_t>;
    // Blocks of 4,064, 8,160 and 16,352 bytes, whatever the entry size.
    EXPECT_EQ((capacitiesInBytes<CG::Stmt*, 128>(1100)), (Sizes{1024, 4064, 8160, 16352}));
    // A frame takes 16 bytes, so 128 of them fill 2048. 600 frames need 9600 bytes, more than the
    // block of 2 * 4064 + 32 = 8160, which forces the one of 2 * 8160 + 32 = 16352.
    EXPECT_EQ((capacitiesInBytes<CG::ExprFrame, 128>(600)), (Sizes{2048, 4064, 8160, 16352}));
    // With 253 frames inside the stack, 4048 bytes, the first heap block has room for just one
    // more, yet its size stays 4064.
    EXPECT_EQ((capacitiesInBytes<CG::ExprFrame, 253>(600)), (Sizes{4048, 4064, 8160, 16352}));
    // 2000 entries of 4 bytes need 8000 bytes and still fit into 8160, so the third block is never
    // taken.
    EXPECT_EQ((capacitiesInBytes<std::uint32_t, 128>(2000)), (Sizes{512, 4064, 8160}));
    // In entries: 508, 1,020 and 2,044 statement pointers; 254, 510 and 1,022 frames.
    CG::IterStack<CG::ExprFrame, 128> frames;
    // The 129th push is the first that does not fit inside the stack; 4064 / 16 gives the 254
    // frames checked next.
    for (int i = 0; i < 129; ++i) frames.push({nullptr, i, 0});
    EXPECT_EQ(frames.capacity(), 254U);
}

// Statement walks.

/// s1; if (a > 0) { t1; t2; } else { e1; } s2; for (i = 0; i < 3; i += 1) { b1; } s3;
struct Body : irtest::Function {
    // The base class has already made the function and its facade when this body runs. Each begin
    // call needs its matching end call, and what is appended in between goes into the open branch
    // or loop.
    Body() {
        f.appendCommentS("s1");
        f.beginIf(f.greaterThanE(f.derefE(local("a")), f.sint32E(0)));
        f.appendCommentS("t1");
        f.appendCommentS("t2");
        f.beginElse();
        f.appendCommentS("e1");
        f.endIf();
        f.appendCommentS("s2");
        f.beginFor(f.varE(local("i")), f.sint32E(0), f.sint32E(3), f.sint32E(1));
        f.appendCommentS("b1");
        f.endFor();
        f.appendCommentS("s3");
    }

    // Gives the first statement with that label, or null. Pass only the text of a comment: the
    // cast is unchecked, and a label such as "IfStmt" would match a statement that is no SeseStmt.
    CG::SeseStmt* comment(std::string const& aText) {
        for (CG::Stmt* stmt : CG::statements(cfg()))
            if (irtest::label(stmt) == aText) return static_cast<CG::SeseStmt*>(stmt);
        return nullptr;
    }
    // The new comment belongs to no place in the body until it is inserted or replaces something.
    CG::SeseStmt* newComment(char const* aText) { return nodes().commentStmt(aText); }

    // Starts a fresh walk on each call, so it shows the body as it is now, whatever another walk
    // has seen.
    Labels walk() { return labels(CG::statements(cfg())); }
};

// The exit of the loop comes directly after its entry and before the body statement b1, although
// the body runs first.
Labels const kOrder = {"StartStmt", "s1",        "IfStmt", "t1",           "t2",
                       "e1",        "MergeStmt", "s2",     "ForEntryStmt", "ForExitStmt",
                       "b1",        "s3",        "EndStmt"};

TEST(OrderedWalk, ThenBeforeElseMergeAfterBothLoopBodyBeforeWhatFollows) {
    Body body;
    EXPECT_EQ(body.walk(), kOrder);
    CG::OrderedCfgNodeIterator nodes(body.cfg());
    EXPECT_TRUE(nodes.current()->isStmt());
    // Each statement is followed by its own operands in post-order before the next statement
    // comes. For the if these are a, DerefExpr, 0 and GreaterExpr; for the loop i, 0, 3 and 1.
    // Having read current() beforehand does not cost the walk its first node.
    EXPECT_EQ(labels(nodes),
              (Labels{"StartStmt",    "s1", "IfStmt", "a",  "DerefExpr", "0",
                      "GreaterExpr",  "t1", "t2",     "e1", "MergeStmt", "s2",
                      "ForEntryStmt", "i",  "0",      "3",  "1",         "ForExitStmt",
                      "b1",           "s3", "EndStmt"}));
    EXPECT_EQ(labels(CG::OrderedCfgNodeIterator(nullptr)), Labels{});
}

TEST(OrderedWalk, SurvivesRewritesAroundTheCurrentStatement) {
    // fRewrite runs when the walk stands on the statement labelled fAt. fWalked is what that same
    // walk yields in total, fAfter what a fresh walk yields later; an empty fAfter stands for the
    // same list as fWalked.
    struct Row {
        char const* fWhat;
        char const* fAt;
        std::function<void(Body&, CG::SeseStmt*)> fRewrite;
        Labels fWalked;
        Labels fAfter;
    };
    Row rows[] = {
        {"statements inserted before it, then it removed",
         "s2",
         [](Body& aBody, CG::SeseStmt* aAt) {
             // Both insertions use the edge into s2, so n1 and n2 land before it in that order.
             // They lie behind the walk, which therefore misses them, while the fresh walk finds
             // them.
             CG::Edge* in = aAt->inPort()->firstEdge();
             aBody.cfg()->insertStmt(in, aBody.newComment("n1"));
             aBody.cfg()->insertStmt(in, aBody.newComment("n2"));
             aAt->remove();
         },
         kOrder,
         {"StartStmt", "s1", "IfStmt", "t1", "t2", "e1", "MergeStmt", "n1", "n2", "ForEntryStmt",
          "ForExitStmt", "b1", "s3", "EndStmt"}},
        {"a statement inserted after it",
         "s1",
         [](Body& aBody, CG::SeseStmt* aAt) {
             // Inserted on the edge that the walk has yet to follow, so the new statement is
             // yielded right after s1.
             aBody.cfg()->insertStmt(aAt->outPort()->edge(), aBody.newComment("n"));
         },
         {"StartStmt", "s1", "n", "IfStmt", "t1", "t2", "e1", "MergeStmt", "s2", "ForEntryStmt",
          "ForExitStmt", "b1", "s3", "EndStmt"},
         {}},
        {"the last of a branch removed",
         "t2",
         [](Body&, CG::SeseStmt* aAt) { aAt->remove(); },
         kOrder,
         {"StartStmt", "s1", "IfStmt", "t1", "e1", "MergeStmt", "s2", "ForEntryStmt", "ForExitStmt",
          "b1", "s3", "EndStmt"}},
        {"a statement ahead removed and the graph compacted",
         "s1",
         [](Body& aBody, CG::SeseStmt*) {
             // The walk stands before the if and has not reached t1, so the removed statement must
             // not be yielded, even though the walk began while it was still in the graph.
             aBody.comment("t1")->remove();
             aBody.cfg()->makeCompact();
         },
         {"StartStmt", "s1", "IfStmt", "t2", "e1", "MergeStmt", "s2", "ForEntryStmt", "ForExitStmt",
          "b1", "s3", "EndStmt"},
         {}},
        {"the loop body replaced",
         "b1",
         [](Body& aBody, CG::SeseStmt* aAt) { aAt->replaceWith(aBody.newComment("b2")); },
         kOrder,
         {"StartStmt", "s1", "IfStmt", "t1", "t2", "e1", "MergeStmt", "s2", "ForEntryStmt",
          "ForExitStmt", "b2", "s3", "EndStmt"}},
    };
    for (Row const& row : rows) {
        Body body;
        Labels walked;
        for (CG::Stmt* stmt : CG::statements(body.cfg())) {
            walked.push_back(irtest::label(stmt));
            // The cast holds because each row names a comment in fAt. The label is recorded before
            // the rewrite, which may take the statement out of the graph.
            if (walked.back() == row.fAt) row.fRewrite(body, static_cast<CG::SeseStmt*>(stmt));
        }
        EXPECT_EQ(walked, row.fWalked) << row.fWhat;
        EXPECT_EQ(body.walk(), row.fAfter.empty() ? row.fWalked : row.fAfter) << row.fWhat;
    }
}

TEST(OrderedWalk, SurvivesRemovalAndCompactionAtEveryStatement) {
    Body body;
    Labels walked;
    for (CG::Stmt* stmt : CG::statements(body.cfg())) {
        walked.push_back(irtest::label(stmt));
        // The statement under the walk is removed and the graph compacted before the walk
        // advances, so it must find its way on from a node that is no longer listed.
        if (CG::CommentStmt::isa(stmt)) static_cast<CG::SeseStmt*>(stmt)->remove();
        body.cfg()->makeCompact();
    }
    // All thirteen statements were still met, although each comment was gone by the time the walk
    // left it.
    EXPECT_EQ(walked, kOrder);
    EXPECT_EQ(body.walk(), (Labels{"StartStmt", "IfStmt", "MergeStmt", "ForEntryStmt",
                                   "ForExitStmt", "EndStmt"}));
    // Taking out the comments leaves the if and the loop in place with empty bodies.
    EXPECT_EQ(CG::printBody(body.cfg(), {true}), "if (a > 0) {} for (i = 0; i < 3; i += 1) {}");
}

TEST(OrderedWalk, ASecondWalkOfTheSameGraphInsideIt) {
    Body body;
    Labels outer;
    CG::OrderedCfgNodeIterator nodes(body.cfg());
    for (CG::Node* node : nodes) {
        // This iterator yields expressions as well, and only the statements are compared with
        // kOrder. The inner walk below runs at every node, expressions included.
        if (node->isStmt()) outer.push_back(irtest::label(node));
        EXPECT_EQ(body.walk(), kOrder);
    }
    // The inner walks ran to their end each time and did not disturb the progress of the outer
    // one.
    EXPECT_EQ(outer, kOrder);
}

TEST(CfgExprWalk, WalksAStatementThatTwoBranchesLeadToOnce) {
    irtest::Function fn;
    CG::CoreConstructionFacade& f = fn.f;
    // if (a > 0) { f1(); } else { f2(); } f3(); for (i = 0; i < 3; i += 1) { f4(); }
    f.beginIf(f.greaterThanE(f.derefE(fn.local("a")), f.sint32E(0)));
    f.appendExprS(f.callE(fn.prototype("f1")));
    f.beginElse();
    f.appendExprS(f.callE(fn.prototype("f2")));
    f.endIf();
    f.appendExprS(f.callE(fn.prototype("f3")));
    f.beginFor(f.varE(fn.local("i")), f.sint32E(0), f.sint32E(3), f.sint32E(1));
    f.appendExprS(f.callE(fn.prototype("f4")));
    f.endFor();
    // Depth first from the start: at a branch the last port's target comes first, a chain is
    // followed directly, and what was walked is not walked again.
    EXPECT_EQ(labels(CG::CfgCallExprIterator(fn.cfg())), (Labels{"f2()", "f3()", "f4()", "f1()"}));
    // The same walk with another class: one variable from the condition and one from the loop. The
    // callees are not variables and do not appear.
    EXPECT_EQ(labels(CG::CfgExprWalk<CG::VarExpr>(fn.cfg())), (Labels{"a", "i"}));
}

TEST(CfgPreOrderExprWalk, YieldsACallBeforeTheCallsInItsOperandsOnTheSameStatementWalk) {
    irtest::Function fn;
    CG::CoreConstructionFacade& f = fn.f;
    // if (a > 0) { f1(f2()); } else { f3(f4(), f5()); } f6(f7());
    f.beginIf(f.greaterThanE(f.derefE(fn.local("a")), f.sint32E(0)));
    f.appendExprS(f.callE(fn.prototype("f1"), {f.callE(fn.prototype("f2"))}));
    f.beginElse();
    // Two calls side by side as operands, to show that siblings keep their order in both kinds of
    // walk.
    f.appendExprS(
        f.callE(fn.prototype("f3"), {f.callE(fn.prototype("f4")), f.callE(fn.prototype("f5"))}));
    f.endIf();
    f.appendExprS(f.callE(fn.prototype("f6"), {f.callE(fn.prototype("f7"))}));
    // Statements in the order of the post-order walk; within each, parents first.
    EXPECT_EQ(labels(CG::CfgPreOrderCallExprIterator(fn.cfg())),
              (Labels{"f3()", "f4()", "f5()", "f6()", "f7()", "f1()", "f2()"}));
    // The statements come in the same order as above: the else branch, what follows the if, then
    // the then branch. Only the order within a statement differs, so f4 and f5 now come before f3.
    EXPECT_EQ(labels(CG::CfgCallExprIterator(fn.cfg())),
              (Labels{"f4()", "f5()", "f3()", "f7()", "f6()", "f2()", "f1()"}));
}

TEST(CfgPreOrderExprWalk, LeavesOutTheOperandsOfAnAbandonedOrReplacedCall) {
    irtest::Function fn;
    CG::CoreConstructionFacade& f = fn.f;
    // f1(f2(f3())); f4(f5()); f6(f7());
    f.appendExprS(
        f.callE(fn.prototype("f1"), {f.callE(fn.prototype("f2"), {f.callE(fn.prototype("f3"))})}));
    f.appendExprS(f.callE(fn.prototype("f4"), {f.callE(fn.prototype("f5"))}));
    f.appendExprS(f.callE(fn.prototype("f6"), {f.callE(fn.prototype("f7"))}));
    CG::Fcn* g = fn.prototype("g");
    Labels walked;
    // The iterator has a name because abandonSubtree() is called on it from inside the loop.
    CG::CfgPreOrderCallExprIterator calls(fn.cfg());
    for (CG::CallExpr* call : calls) {
        // Recorded before the rewrite, so f4 is in the list even though it is replaced while the
        // walk stands on it.
        walked.push_back(irtest::label(call));
        std::string callee = call->calleeFcn()->name();
        // Leaves out only what lies below f2, which is f3; the walk then goes on with the next
        // statement.
        if (callee == "f2") calls.abandonSubtree();
        // Replaced by a call that holds its operand: neither is walked.
        if (callee == "f4") call->replaceWith(f.callE(g, {call->input(0)}));
    }
    // f5 moved below the new call of g, and neither of them is yielded. f6 and f7 come as usual,
    // so leaving out operands in one statement has no effect on the next.
    EXPECT_EQ(walked, (Labels{"f1()", "f2()", "f4()", "f6()", "f7()"}));
}

} // namespace
