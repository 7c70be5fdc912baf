/*
 * Checks the expression helpers of CG::ExprTools in two ways. The fixture tests build small
 * expressions by hand and look at the node, type or printed text that comes back. The hoisting and
 * placing tests read a body from text, change it at its first sum, and compare the new text, the
 * verifier's findings and the result of running the function. Running it matters because a loop's
 * start, end and step are evaluated on different ways into the same statement, and some results
 * have no printed form. The last test tabulates which values count as reads of a variable.
 */
#include "cg_ir/build/ExprTools.hpp"
#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/print/Printer.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "foundation/Assert.hpp"
#include "support/Evaluator.hpp"
#include "support/IrReader.hpp"
#include "support/Verifier.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace {

/// A function with a local s of struct S { double a; double m[2][3]; }, a local v of double[4]
/// and a local index i.
class ExprToolsTest : public testing::Test {
protected:
    ExprToolsTest() {
        CG::FcnBuilder builder(ctx.globalScope(), "f");
        fcn = builder.create();
        facade = std::make_unique<CG::CoreConstructionFacade>(fcn, nullptr);
        matrix = types.matrixType(types.doubleType(), {2, 3});
        record = types.structType("S", nullptr);
        // The order of these calls fixes the member indices that the tests use: 0 is a and 1 is m.
        record->addField("a", types.doubleType());
        record->addField("m", matrix);
        s = facade->localV("s", record);
        v = facade->localV("v", types.matrixType(types.doubleType(), {4}));
        i = facade->localV("i", types.sint32Type());
    }

    CG::Expr* takeAddress(CG::Expr* aValue) {
        return CG::ExprTools::takeAddress(facade->nodeFactory(), types, aValue, false);
    }

    // Declaration order matters: the type factory holds the context's address, and the facade,
    // declared after both, is destroyed before them.
    CG::Ctx ctx;
    CG::TypeFactory types{&ctx};
    CG::Fcn* fcn = nullptr;
    std::unique_ptr<CG::CoreConstructionFacade> facade;
    CG::Type* matrix = nullptr;
    CG::StructType* record = nullptr;
    CG::Var* s = nullptr;
    CG::Var* v = nullptr;
    CG::Var* i = nullptr;
};

TEST_F(ExprToolsTest, TakeAddressTurnsEveryValueFormIntoItsReferenceOnTheReadAddress) {
    CG::SimpleConstructionFacade& f = *facade;
    // Each row builds its value in a function, since the nodes have to be made by the facade of
    // the running test.
    struct Row {
        std::function<CG::Expr*()> fValue;
        char const* fAddress;
        CG::Type* fPointee;
    };
    Row const rows[] = {
        {[&] { return f.derefE(s); }, "&s", record},
        {[&] { return f.structMemberE(f.derefE(s), 0); }, "&s.a", types.doubleType()},
        {[&] { return f.structMemberE(f.derefE(s), 1); }, "&s.m", matrix},
        {[&] {
             CG::Expr* at[] = {f.derefE(i), f.sint32E(2)};
             return f.matrixElementE(f.structMemberE(f.derefE(s), 1), at);
         },
         "&s.m[i, 2]", types.doubleType()},
        {[&] { return f.matrixDimsValE(f.derefE(v)); }, "&dims(v)",
         types.vectorType(types.targetUintType(), 1)},
    };
    for (Row const& row : rows) {
        CG::Expr* value = row.fValue();
        // Saved before the call, so that a failure names the value as it was built, whatever the
        // call does with the tree.
        std::string const valueText = CG::printExpr(value);
        CG::Expr* address = takeAddress(value);
        EXPECT_EQ(CG::printExpr(address), row.fAddress) << valueText;
        // Types are compared by address, which works because the factory returns the same pointer
        // type whenever it is asked for the same pointee.
        EXPECT_EQ(address->type(), types.pointerType(row.fPointee)) << valueText;
        // The result hangs below no other node, so a caller can put it into a tree of its own.
        EXPECT_EQ(address->parent(), nullptr) << valueText;
    }
}

TEST_F(ExprToolsTest, TakeAddressOfAValueThatIsReadFromNoAddressFails) {
    CG::SimpleConstructionFacade& f = *facade;
    // A constant has no address, and neither has a member of a call's result. The helper must
    // refuse both rather than return null.
    EXPECT_THROW(takeAddress(f.sint32E(1)), foundation::AssertionFailure);
    EXPECT_THROW(takeAddress(f.structMemberE(f.callE(fcn), 0)), foundation::AssertionFailure);
}

TEST_F(ExprToolsTest, GetRootMemoryExprSeesThroughReferencesIntoWhatTheyReferTo) {
    CG::SimpleConstructionFacade& f = *facade;
    using CG::ExprTools::getRootMemoryExpr;
    CG::Expr* var = f.varE(s);
    // One subscript reads i, so the search has to follow the base operand; going into the
    // subscripts would end at i instead of s.
    std::vector<CG::Expr*> subscripts{f.derefE(i), f.targetIntE(0)};
    CG::Expr* element = f.matrixElementRefE(f.structMemberRefE(var, 1), subscripts);
    // The very node that was passed in has to come back, not an equal one, so these expectations
    // compare pointers.
    EXPECT_EQ(getRootMemoryExpr(element), var);
    EXPECT_EQ(getRootMemoryExpr(var), var);
    // What the address is read from is the root, not the variable that holds the pointer.
    CG::Expr* pointerRead = f.derefE(i);
    std::vector<CG::Expr*> first{f.targetIntE(0)};
    EXPECT_EQ(getRootMemoryExpr(f.matrixElementRefE(pointerRead, first)), pointerRead);
    EXPECT_EQ(getRootMemoryExpr(nullptr), nullptr);
}

TEST_F(ExprToolsTest, GetVarSkipRhsNoOpNamesTheVariableOfAnAddress) {
    CG::SimpleConstructionFacade& f = *facade;
    using CG::ExprTools::getVarSkipRhsNoOp;
    EXPECT_EQ(getVarSkipRhsNoOp(f.varE(i), CG::ExprTools::kVarItself), i);
    // A cast to the operand's own type leaves the address as it is; one to another type does not.
    CG::Type* pointerToI = types.pointerType(types.sint32Type());
    // The address of i already has the type int32*, so the cast changes nothing and is skipped.
    // With double* as the target the same address no longer counts as plain i.
    EXPECT_EQ(getVarSkipRhsNoOp(f.castE(pointerToI, f.varE(i)), CG::ExprTools::kVarItself), i);
    EXPECT_EQ(getVarSkipRhsNoOp(f.castE(types.pointerType(types.doubleType()), f.varE(i)),
                                CG::ExprTools::kVarItself),
              nullptr);
    // A member is a part of s, named as s only when asked for.
    CG::Expr* member = f.structMemberRefE(f.varE(s), 0);
    EXPECT_EQ(getVarSkipRhsNoOp(member, CG::ExprTools::kVarItself), nullptr);
    // The same member expression gives null or s depending on the mode alone, so a caller that
    // must know the whole variable is meant has to pass kVarItself.
    EXPECT_EQ(getVarSkipRhsNoOp(member, CG::ExprTools::kThroughMembersAndElements), s);
    // Through a pointer read the address is no variable's.
    EXPECT_EQ(getVarSkipRhsNoOp(f.derefE(i), CG::ExprTools::kThroughMembersAndElements), nullptr);
    EXPECT_EQ(getVarSkipRhsNoOp(nullptr, CG::ExprTools::kVarItself), nullptr);
}

/// The first sum of a read body.
CG::Expr* firstSum(CG::Cfg* aCfg) {
    // Post-order visits operands before their parent, so of nested sums the innermost comes first:
    // a + b + c would give a + b. The result is null if the body has no sum.
    for (CG::Stmt* stmt : CG::statements(aCfg))
        for (CG::Expr* expr : CG::postOrder<CG::Expr>(stmt))
            if (expr->op() == CG::Op::ADD_EXPR) return expr;
    return nullptr;
}

// The order matters to the tests that run the function: arguments are passed as u, c and results
// come back as x at index 0 and y at index 1. The variable i is a plain local.
constexpr char kHoistDecls[] = "in int32 u; in boolean c; out int32 x; out int32 y; int32 i;";

TEST(HoistExpr, ComputesTheExpressionBeforeEveryWayIntoItsStatement) {
    struct Row {
        char const* fBefore;
        char const* fAfter;
    };
    // The last row needs two computations, since a loop's end is tested on entry and again after
    // each round. A single one before the loop would miss the changes that the body makes to its
    // operands.
    Row const rows[] = {
        {"x = 1; y = u + u;", "x = 1; temp = u + u; y = temp;"},
        {"if (u + u > 0) { x = 1; }", "temp = u + u; if (temp > 0) { x = 1; }"},
        // A loop computes its start on entry only, its step on every way back only.
        {"for (i = u + u; i < 3; i += 1) { x = 1; }",
         "temp = u + u; for (i = temp; i < 3; i += 1) { x = 1; }"},
        {"for (i = 0; i < 3; i += u + u) { x = 1; }",
         "for (i = 0; i < 3; i += temp) { x = 1; temp = u + u; }"},
        {"for (i = 0; i < u + u; i += 1) { x = 1; }",
         "temp = u + u; for (i = 0; i < temp; i += 1) { x = 1; temp = u + u; }"},
    };
    for (Row const& row : rows) {
        QvTest::ReadResult read = QvTest::readFcn(kHoistDecls, row.fBefore);
        CG::NodeFactory nodes(read.cfg(), nullptr);
        CG::ExprStmt* assignment = nullptr;
        CG::Expr* sum = firstSum(read.cfg());
        // With a null edge the helper itself finds the ways into the statement. It returns the
        // read of the new variable that took the sum's place, and hands out the first assignment
        // through the last argument.
        CG::Expr* left = CG::ExprTools::hoistExpr(sum, &nodes, nullptr, &assignment);
        EXPECT_EQ(QvTest::bodyText(read.cfg()), row.fAfter) << row.fBefore;
        EXPECT_EQ(QvTest::verifyFcn(read.fFcn), std::vector<std::string>{}) << row.fBefore;
        EXPECT_TRUE(CG::DerefExpr::isa(left));
        ASSERT_NE(assignment, nullptr);
        // Slot 1 is the right side of the assignment. The original node moves there, so pointers
        // to the sum stay valid; in the loop-end row the assignment on the way back holds another
        // copy.
        EXPECT_EQ(assignment->expr()->slot(1), sum) << "the first assignment computes the original";
    }
}

TEST(HoistExpr, OnAGivenEdgeAndBeforeAStatementThatSeveralEdgesEnter) {
    QvTest::ReadResult onEdge = QvTest::readFcn(kHoistDecls, "x = 1; y = u + u;");
    CG::NodeFactory nodes(onEdge.cfg(), nullptr);
    // An explicit edge overrides the default place: the sum is computed at the very start, ahead
    // of x = 1, although its statement comes second.
    CG::ExprTools::hoistExpr(firstSum(onEdge.cfg()), &nodes, onEdge.cfg()->startEdge(), nullptr);
    EXPECT_EQ(QvTest::bodyText(onEdge.cfg()), "temp = u + u; x = 1; y = temp;");

    // The then-branch jumps straight to the sum's statement, past the merge: two edges enter it.
    QvTest::ReadResult read =
        QvTest::readFcn(kHoistDecls, "if (c) { x = 1; } else { x = 2; } y = u + u;");
    CG::Stmt* sumStmt = firstSum(read.cfg())->rootStmt();
    CG::Stmt* thenStmt = nullptr;
    for (CG::Stmt* stmt : CG::statements(read.cfg()))
        if (thenStmt == nullptr && CG::ExprStmt::isa(stmt)) thenStmt = stmt;
    ASSERT_NE(thenStmt, nullptr);
    // Moves the then-branch's exit from the merge to the sum's statement, which the merge still
    // enters for the else-branch.
    thenStmt->outPort(0)->connect(sumStmt->inPort(0));
    ASSERT_EQ(sumStmt->numInEdges(), 2U);

    CG::NodeFactory branchNodes(read.cfg(), nullptr);
    CG::ExprStmt* assignment = nullptr;
    CG::ExprTools::hoistExpr(firstSum(read.cfg()), &branchNodes, nullptr, &assignment);
    ASSERT_NE(assignment, nullptr);
    // Both edges now lead into the new assignment, and one edge goes from there to the sum's
    // statement, so no path reaches the read of temp without setting it.
    EXPECT_EQ(assignment->numInEdges(), 2U);
    EXPECT_EQ(sumStmt->numInEdges(), 1U);
    EXPECT_EQ(sumStmt->inPort(0)->firstEdge()->srcStmt(), assignment);
    // True takes the direct jump and false goes through the merge. With u = 3, y must be 6 both
    // times.
    for (bool c : {true, false}) {
        QvTest::Evaluator run(read.fCtx.get());
        CG::Type* int32 = QvTest::IrReader(read.fCtx.get()).readType("int32");
        CG::Type* boolean = QvTest::IrReader(read.fCtx.get()).readType("boolean");
        std::vector<QvTest::Value> outputs = run.call(
            read.fFcn, {QvTest::Value::integer(int32, 3), QvTest::Value::integer(boolean, c)});
        EXPECT_EQ(outputs.at(1).asInt(), 6) << "with c " << c;
    }
}

TEST(PlaceAfterEvaluation, FollowsEveryEvaluationOnEveryWayOn) {
    struct Row {
        char const* fBefore;
        /// Null where the printer has no notation: statements between a loop's head and test.
        char const* fAfter;
        /// y after a run with u = 1: the placed y = y + temp runs once per evaluation.
        std::int64_t fY;
    };
    // With u = 1 the sum is 2, and y starts at 0. The first row sets y to 2 and then adds 2,
    // giving 4; the loop over the end tests three times, at i = 0, 1 and 2, giving 3 * 2 = 6.
    Row const rows[] = {
        {"y = u + u;", "temp = u + u; y = temp; y = y + temp;", 4},
        {"if (u + u > 0) { x = 1; }",
         "temp = u + u; if (temp > 0) { y = y + temp; x = 1; } else { y = y + temp; }", 2},
        // The end is tested on entry and after each of the two rounds.
        {"for (i = 0; i < u + u; i += 1) { x = 1; }",
         "temp = u + u; for (i = 0; i < temp; i += 1) { y = y + temp; x = 1; temp = u + u; } y = "
         "y + temp;",
         6},
        // After the head, on both ways in: on the way back the start is computed afresh, and so is
        // the step on entry.
        {"for (i = u + u; i < 3; i += 1) { u = 5; }", nullptr, 12},
        {"for (i = 0; i < 3; i += u + u) { x = 1; }", nullptr, 6},
    };
    for (Row const& row : rows) {
        QvTest::ReadResult read = QvTest::readFcn(kHoistDecls, row.fBefore);
        CG::NodeFactory nodes(read.cfg(), nullptr);
        CG::ExprStmt* assignment = nullptr;
        CG::Expr* temp =
            CG::ExprTools::hoistExpr(firstSum(read.cfg()), &nodes, nullptr, &assignment);
        CG::CoreConstructionFacade f(read.fFcn, nullptr);
        CG::Var* y = read.fFcn->ioScope()->findVar("y");
        // The statement comes from a function because one evaluation can be followed by several
        // places, such as both arms of an if, and each needs a statement of its own. The read of
        // temp is cloned for the same reason: the original already sits in the body.
        CG::ExprTools::placeAfterEvaluation(
            temp, std::span<CG::ExprStmt* const>(&assignment, 1),
            [&] { return f.exprS(f.assignE(y, f.addE(f.derefE(y), temp->cloneDeep()))); });
        if (row.fAfter != nullptr) {
            EXPECT_EQ(QvTest::bodyText(read.cfg()), row.fAfter) << row.fBefore;
        }
        EXPECT_EQ(QvTest::verifyFcn(read.fFcn), std::vector<std::string>{}) << row.fBefore;
        QvTest::Evaluator run(read.fCtx.get());
        QvTest::IrReader types(read.fCtx.get());
        std::vector<QvTest::Value> outputs =
            run.call(read.fFcn, {QvTest::Value::integer(types.readType("int32"), 1),
                                 QvTest::Value::integer(types.readType("boolean"), 0)});
        // For the rows without a printed form, this run and the verifier are the whole check.
        EXPECT_EQ(outputs.at(1).asInt(), row.fY) << row.fBefore;
    }
}

TEST(PlaceBeforeEvaluation, PrecedesEveryEvaluationOnEveryWayIn) {
    struct Row {
        char const* fBefore;
        char const* fAfter;
        /// y after a run with u = 1: the placed y = y + 1 counts the sum's evaluations.
        std::int64_t fY;
    };
    // The second row counts 1 because a loop's start is evaluated on entry alone. In the third,
    // with u = 1, i goes 0, 2, 4, which makes two steps; in the last, the tests at i = 0, 1 and 2
    // make three.
    Row const rows[] = {
        {"y = 0; x = u + u;", "y = 0; y = y + 1; x = u + u;", 1},
        {"y = 0; for (i = u + u; i < 3; i += 1) { x = 1; }",
         "y = 0; y = y + 1; for (i = u + u; i < 3; i += 1) { x = 1; }", 1},
        // The step is computed after each of the two rounds, the end before each of three tests.
        {"y = 0; for (i = 0; i < 3; i += u + u) { x = 1; }",
         "y = 0; for (i = 0; i < 3; i += u + u) { x = 1; y = y + 1; }", 2},
        {"y = 0; for (i = 0; i < u + u; i += 1) { x = 1; }",
         "y = 0; y = y + 1; for (i = 0; i < u + u; i += 1) { x = 1; y = y + 1; }", 3},
    };
    for (Row const& row : rows) {
        QvTest::ReadResult read = QvTest::readFcn(kHoistDecls, row.fBefore);
        CG::CoreConstructionFacade f(read.fFcn, nullptr);
        CG::Var* y = read.fFcn->ioScope()->findVar("y");
        // The new statement holds a sum too, but exprS leaves it outside the body, so firstSum
        // still finds u + u. One statement is passed in, yet the last row shows it in two places,
        // so the helper has to make the second itself.
        CG::ExprTools::placeBeforeEvaluation(
            firstSum(read.cfg()), f.exprS(f.assignE(y, f.addE(f.derefE(y), f.sint32E(1)))));
        EXPECT_EQ(QvTest::bodyText(read.cfg()), row.fAfter) << row.fBefore;
        EXPECT_EQ(QvTest::verifyFcn(read.fFcn), std::vector<std::string>{}) << row.fBefore;
        QvTest::Evaluator run(read.fCtx.get());
        QvTest::IrReader types(read.fCtx.get());
        std::vector<QvTest::Value> outputs =
            run.call(read.fFcn, {QvTest::Value::integer(types.readType("int32"), 1),
                                 QvTest::Value::integer(types.readType("boolean"), 0)});
        EXPECT_EQ(outputs.at(1).asInt(), row.fY) << row.fBefore;
    }

    // The then-branch jumps straight to the sum's statement, past the merge: both edges that
    // enter it pass through the placed statement.
    QvTest::ReadResult read =
        QvTest::readFcn(kHoistDecls, "if (c) { x = 1; } else { x = 2; } y = u + u;");
    CG::Stmt* sumStmt = firstSum(read.cfg())->rootStmt();
    CG::Stmt* thenStmt = nullptr;
    for (CG::Stmt* stmt : CG::statements(read.cfg()))
        if (thenStmt == nullptr && CG::ExprStmt::isa(stmt)) thenStmt = stmt;
    ASSERT_NE(thenStmt, nullptr);
    thenStmt->outPort(0)->connect(sumStmt->inPort(0));
    CG::CoreConstructionFacade f(read.fFcn, nullptr);
    CG::Var* x = read.fFcn->ioScope()->findVar("x");
    // Adding to x rather than setting it shows that the branch ran first and that the placed
    // statement ran exactly once.
    CG::ExprStmt* placed = f.exprS(f.assignE(x, f.addE(f.derefE(x), f.sint32E(10))));
    CG::ExprTools::placeBeforeEvaluation(firstSum(read.cfg()), placed);
    EXPECT_EQ(placed->numInEdges(), 2U);
    EXPECT_EQ(sumStmt->numInEdges(), 1U);
    for (bool c : {true, false}) {
        QvTest::Evaluator run(read.fCtx.get());
        QvTest::IrReader types(read.fCtx.get());
        std::vector<QvTest::Value> outputs =
            run.call(read.fFcn, {QvTest::Value::integer(types.readType("int32"), 3),
                                 QvTest::Value::integer(types.readType("boolean"), c)});
        // The branch leaves 1 or 2 in x and the placed statement adds 10. An edge that went past
        // it would leave the bare 1 or 2.
        EXPECT_EQ(outputs.at(0).asInt(), c ? 11 : 12) << "with c " << c;
    }
}

TEST(CanBeFcnInput, AcceptsReadsOfAVariableAndWithPartsOfOne) {
    struct Row {
        char const* fValue;
        bool fWhole;
        bool fWithParts;
        /// The variable read, when the read is accepted.
        char const* fVar;
    };
    // A member or an element counts only when parts are allowed, and the variable named is then
    // the whole one, s or m. A sum, a call and a constant are no reads, and *p reads through a
    // pointer, so none of them names a variable either way.
    Row const rows[] = {
        {"m", true, true, "m"},     {"s.v", false, true, "s"},    {"(s).v", false, true, "s"},
        {"m[1]", false, true, "m"}, {"(m)[1]", false, true, "m"}, {"m + m", false, false, ""},
        {"*p", false, false, ""},   {"h(m)", false, false, ""},   {"1.0", false, false, ""},
    };
    QvTest::ReadResult read = QvTest::readFcn(
        "double[3] m; struct S { double[3] v; } s; double[3]* p; fcn h(double[3]) -> (double[3]);",
        "");
    for (Row const& row : rows)
        for (bool parts : {false, true}) {
            // Reset for each case, so that a refused value shows whether the helper left the
            // output null.
            CG::Var* var = nullptr;
            // Read afresh for both settings, so neither call sees a tree that the other has
            // handled.
            CG::Expr* value = QvTest::IrReader(read.fCtx.get()).readExpr(read.fFcn, row.fValue);
            bool expected = parts ? row.fWithParts : row.fWhole;
            EXPECT_EQ(CG::ExprTools::canBeFcnInput(value, var, parts), expected)
                << row.fValue << (parts ? " with parts" : " whole");
            EXPECT_STREQ(var != nullptr ? var->name() : "", expected ? row.fVar : "") << row.fValue;
        }
}

} // namespace
