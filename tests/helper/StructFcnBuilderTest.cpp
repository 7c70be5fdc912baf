/*
 * Builds structure comparisons and assignments from pairs of operand types and holds the printed
 * code against exact text. A comparison becomes a function of its own in the global scope, while
 * an assignment is appended to the current caller through its facade. The helpers that build them
 * also run the verifier over the result, and the last two tests run the built code on real values.
 * One context, type factory and error manager serve a whole test, so diagnostics pile up until a
 * test clears them.
 */
#include "helper/StructFcnBuilder.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/iterator/StmtIter.hpp"
#include "cg_ir/print/Printer.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "foundation/Assert.hpp"
#include "host/HostServices.hpp"
#include "support/Evaluator.hpp"
#include "support/Verifier.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using QV::xform::CompMode;

/// Types of every shape the builders meet, and a function "caller" whose facade appends the
/// assignments and makes the node on which a comparison reports.
class StructFcnBuilderTest : public testing::Test {
protected:
    // Needs the context and the type factory, which are members and so exist before this body
    // runs. Pair has to come before Cells, which uses it as the element type.
    StructFcnBuilderTest() {
        newCaller();
        pair = record("Pair", {{"a", types.doubleType()}, {"b", types.sint32Type()}});
        triple = record(
            "Triple",
            {{"a", types.doubleType()}, {"b", types.sint32Type()}, {"c", types.doubleType()}});
        grid = types.matrixType(types.doubleType(), {2, 3});
        // Five values in all: n, and then a and b of two elements. It brings a plain member, a
        // loop and fields inside that loop together in one type.
        cells = record("Cells", {{"n", types.sint32Type()}, {"cell", matrix(pair, {2})}});
    }

    // Fields are added in list order, and that is the order in which the expected texts name them.
    CG::StructType* record(char const* aName,
                           std::initializer_list<std::pair<char const*, CG::Type*>> aFields) {
        CG::StructType* type = types.structType(aName, nullptr);
        for (auto const& [name, fieldType] : aFields) type->addField(name, fieldType);
        return type;
    }
    CG::Type* matrix(CG::Type* aBase, std::vector<std::uint64_t> const& aDims) {
        return types.matrixType(aBase, aDims);
    }

    /// The body of the comparison of two values of those types, on one line.
    std::string compare(CG::Type* aLhs, CG::Type* aRhs, CompMode aMode = CompMode::Equal) {
        // The function stays in the fixture, so a test can walk its graph after the text has been
        // returned. The operands come as bare types, so a mismatch needs a node from elsewhere to
        // report on, and where() supplies it.
        fcn = QV::xform::buildStructCompareFcn(ctx.globalScope(), aLhs, aRhs, aMode, &errors,
                                               where());
        // Runs before the printing and does not stop it: a malformed graph fails the test even if
        // its text matches.
        expectSound(fcn);
        return CG::printBody(fcn->cfg(), {true});
    }

    // Caller and facade are replaced together, because the facade writes into the function it was
    // made for. The node cached by where() is kept, so it stays the one made through the facade in
    // use at its first call.
    void newCaller() {
        caller = CG::FcnBuilder(ctx.globalScope(), "caller").create();
        facade = std::make_unique<CG::CoreConstructionFacade>(caller, nullptr);
    }

    /// What assigning t to s appends in a new caller, with locals s and t of those types,
    /// followed by the caller's own next statement.
    std::string assign(CG::Type* aLhs, CG::Type* aRhs) {
        // With an empty function to start from, the printed body holds this one assignment and
        // nothing of earlier rows.
        newCaller();
        CG::CoreConstructionFacade& f = *facade;
        // Kept in the fixture because a mismatch in an assignment is reported on this very
        // expression.
        lhs = f.derefE(f.localV("s", aLhs));
        QV::xform::buildStructAssignmentExpr(f, lhs, f.derefE(f.localV("t", aRhs)), &errors);
        // Shows where the facade stands after the build. If a loop were left open, this comment
        // would print inside its braces instead of after them.
        f.appendCommentS("next");
        expectSound(caller);
        return CG::printBody(caller->cfg(), {true});
    }

    static void expectSound(CG::Fcn* aFcn) {
        // Each problem becomes a failure of its own that does not end the test, so the difference
        // in the text still gets shown.
        for (std::string const& problem : QvTest::verifyFcn(aFcn)) ADD_FAILURE() << problem;
    }

    CG::Expr* where() {
        // Made once and then reused, since expectOneMismatchOn compares sequence numbers: the node
        // handed to the builder and the node asked for afterwards must be the same one.
        if (fWhere == nullptr) fWhere = facade->derefE(facade->localV("w", types.sint32Type()));
        return fWhere;
    }

    /// Exactly one report, the shape mismatch, on aNode.
    void expectOneMismatchOn(CG::Node const* aNode) {
        // Guards front(), which must not be called on an empty list. The assertion leaves just
        // this helper; the calling test goes on with its next row.
        ASSERT_EQ(errors.diagnostics().size(), 1U);
        host::Diagnostic const& diagnostic = errors.diagnostics().front();
        EXPECT_EQ(diagnostic.fSeverity, host::Severity::Error);
        EXPECT_EQ(diagnostic.fMessage,
                  resource_core::BaseMsgID("Quorvel:cdr", "changeDetectionCompareFailure", 0));
        // The collecting manager names the node by its class and sequence number.
        EXPECT_EQ(diagnostic.fPlace, std::string("node ") + aNode->className() + " #" +
                                         std::to_string(aNode->sequenceId()));
    }

    // Declared first, so it is built before the factory and the facade that refer to it and
    // destroyed after them.
    CG::Ctx ctx;
    CG::TypeFactory types{&ctx};
    host::CollectingErrorManager errors;
    CG::Fcn* caller = nullptr;
    // The one object the fixture holds by owning pointer. Functions, types and expressions are raw
    // pointers that it never deletes.
    std::unique_ptr<CG::CoreConstructionFacade> facade;
    CG::Fcn* fcn = nullptr;
    CG::Expr* lhs = nullptr;
    CG::StructType* pair = nullptr;
    CG::StructType* triple = nullptr;
    CG::Type* grid = nullptr;
    CG::StructType* cells = nullptr;

private:
    // Null until where() is first called.
    CG::Expr* fWhere = nullptr;
};

// Equality starts from true and joins the tests with &&; inequality starts from false and joins
// them with ||. Each start is the value that leaves the first test's answer unchanged.
TEST_F(StructFcnBuilderTest, EqualFunctionTakesBothValuesAndStartsFromTrue) {
    CG::Expr* s = facade->derefE(facade->localV("s", pair));
    CG::Expr* t = facade->derefE(facade->localV("t", pair));
    // The expressions give the operand types and the place for a report. Their names s and t do
    // not reach the function, whose parameters print as lLHS and lRHS.
    CG::Fcn* equal = QV::xform::buildStructEqualFcn(ctx.globalScope(), s, t, &errors);
    EXPECT_EQ(CG::printFcn(equal, {true}),
              "fcn hasChangedComparison(struct Pair lLHS, struct Pair lRHS) -> (boolean toReturn) "
              "{ toReturn = true; toReturn = toReturn && (lLHS).a == (lRHS).a; "
              "toReturn = toReturn && (lLHS).b == (lRHS).b; }");
    // Asked before the second function is built, while this is the one comparison in the scope.
    EXPECT_EQ(ctx.globalScope()->findByName("hasChangedComparison"), equal);
    CG::Fcn* differs = QV::xform::buildStructNotEqualFcn(ctx.globalScope(), s, t, &errors);
    EXPECT_EQ(CG::printBody(differs->cfg(), {true}),
              "toReturn = false; toReturn = toReturn || (lLHS).a != (lRHS).a; "
              "toReturn = toReturn || (lLHS).b != (lRHS).b;");
    EXPECT_TRUE(errors.diagnostics().empty());
}

TEST_F(StructFcnBuilderTest, ComparesAndAssignsNestedStructuresAndMatricesElementByElement) {
    // One type, used for both operands, with the text expected from the comparison and from the
    // assignment.
    struct Row {
        CG::Type* fType;
        char const* fCompare;
        char const* fAssign;
    };
    // A structure inside a structure is flattened: p adds one statement for each of its two fields
    // to the same body, with the longer access path, and no call to another function.
    CG::Type* nested = record("Nested", {{"x", types.sint32Type()}, {"p", pair}});
    // Three things to know when reading the texts. The loop bounds are taken from the left operand
    // alone. A left side that is stored to prints as s.p.a, while a read prints as ((t).p).a.
    // Nested loops have different index variables that share the name i, so [i, i] does not show
    // which loop a subscript belongs to; the next test settles that on the tree.
    Row const rows[] = {
        {types.sint32Type(), "toReturn = true; toReturn = toReturn && lLHS == lRHS;",
         "s = t; /* next */"},
        {nested,
         "toReturn = true; toReturn = toReturn && (lLHS).x == (lRHS).x; "
         "toReturn = toReturn && ((lLHS).p).a == ((lRHS).p).a; "
         "toReturn = toReturn && ((lLHS).p).b == ((lRHS).p).b;",
         "s.x = (t).x; s.p.a = ((t).p).a; s.p.b = ((t).p).b; /* next */"},
        {grid,
         "toReturn = true; for (i = 0; i < (dimsof(lLHS))[0u]; i += 1) { "
         "for (i = 0; i < (dimsof(lLHS))[1u]; i += 1) { "
         "toReturn = toReturn && (lLHS)[i, i] == (lRHS)[i, i]; } }",
         "for (i = 0; i < (dimsof(s))[0u]; i += 1) { for (i = 0; i < (dimsof(s))[1u]; i += 1) { "
         "s[i, i] = (t)[i, i]; } } /* next */"},
        // The member's loop encloses the fields of its elements, in field order.
        {cells,
         "toReturn = true; toReturn = toReturn && (lLHS).n == (lRHS).n; "
         "for (i = 0; i < (dimsof((lLHS).cell))[0u]; i += 1) { "
         "toReturn = toReturn && (((lLHS).cell)[i]).a == (((lRHS).cell)[i]).a; "
         "toReturn = toReturn && (((lLHS).cell)[i]).b == (((lRHS).cell)[i]).b; }",
         "s.n = (t).n; for (i = 0; i < (dimsof((s).cell))[0u]; i += 1) { "
         "s.cell[i].a = (((t).cell)[i]).a; s.cell[i].b = (((t).cell)[i]).b; } /* next */"},
        // A matrix in a structure in a matrix: a loop of its own inside the outer one.
        {matrix(record("Samples", {{"v", matrix(types.doubleType(), {3})}}), {4}),
         "toReturn = true; for (i = 0; i < (dimsof(lLHS))[0u]; i += 1) { "
         "for (i = 0; i < (dimsof(((lLHS)[i]).v))[0u]; i += 1) { "
         "toReturn = toReturn && (((lLHS)[i]).v)[i] == (((lRHS)[i]).v)[i]; } }",
         "for (i = 0; i < (dimsof(s))[0u]; i += 1) { "
         "for (i = 0; i < (dimsof(((s)[i]).v))[0u]; i += 1) { "
         "s[i].v[i] = (((t)[i]).v)[i]; } } /* next */"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(CG::printType(row.fType));
        EXPECT_EQ(compare(row.fType, row.fType), row.fCompare);
        EXPECT_EQ(assign(row.fType, row.fType), row.fAssign);
    }
    // Nothing is cleared between the rows, so this one check covers both builds of all of them.
    EXPECT_TRUE(errors.diagnostics().empty());
}

// Looks at the variables themselves, since the printed text gives both indices the same name.
TEST_F(StructFcnBuilderTest, EachMatrixDimensionHasAnIndexOfItsOwnAndTheElementReadsThemInOrder) {
    // Yields two nested loops, with the statements for a and b in the inner one.
    compare(matrix(pair, {2, 3}), matrix(pair, {2, 3}));
    std::vector<CG::ForEntryStmt*> loops;
    std::vector<CG::ExprStmt*> elements;
    // Positions carry the meaning below, so the walk has to yield program order: loops[0] is the
    // loop over the first dimension, elements[0] the initial assignment and elements[2] the
    // statement for b.
    for (CG::Stmt* stmt :
         CG::OrderedStmtIter(fcn->cfg(), fcn->cfg()->start(), fcn->cfg()->end(), 0))
        if (CG::ForEntryStmt::isa(stmt))
            loops.push_back(static_cast<CG::ForEntryStmt*>(stmt));
        else if (CG::ExprStmt::isa(stmt))
            elements.push_back(static_cast<CG::ExprStmt*>(stmt));
    // Both counts are asserted, not just expected, because the code below indexes into the two
    // vectors.
    ASSERT_EQ(loops.size(), 2U);
    ASSERT_EQ(elements.size(), 3U); // toReturn = true, then a and b
    std::vector<CG::Var*> indices;
    for (CG::ForEntryStmt* loop : loops) {
        // The casts from here on follow the tree the builder emits. If the form of a loop or of an
        // element statement changes, they have to change with it.
        CG::Var* index = static_cast<CG::VarExpr*>(loop->index())->var();
        EXPECT_STREQ(index->name(), "i");
        EXPECT_EQ(index->type(), types.sint32Type());
        EXPECT_EQ(index->scope(), fcn->localScope());
        indices.push_back(index);
    }
    // With one shared variable the inner loop would overwrite the counter of the outer one.
    EXPECT_NE(indices[0], indices[1]);
    // toReturn = toReturn && (lLHS[i0, i1]).b == (lRHS[i0, i1]).b
    auto* answer = static_cast<CG::BinaryExpr*>(elements[2]->expr());
    // Peels the statement from the outside: the right side of the assignment is the &&, and the
    // right side of that is the ==.
    auto* test = static_cast<CG::BinaryExpr*>(static_cast<CG::BinaryExpr*>(answer->rhs())->rhs());
    for (CG::Expr* side : {test->lhs(), test->rhs()}) {
        // Each side reads field b, so its slot 0 is the matrix element that the field is taken
        // from.
        auto* element = static_cast<CG::MatrixSubExpr*>(side->slot(0));
        ASSERT_EQ(element->numDimensions(), 2U);
        for (std::uint32_t d = 0; d < 2; ++d) {
            auto* read = static_cast<CG::VarExpr*>(element->subscript(d)->slot(0));
            // Subscript d must read the variable of loop d, on both sides. Were they swapped on
            // this 2 by 3 matrix, the second index would reach 2 in the first dimension, which has
            // just 0 and 1.
            EXPECT_EQ(read->var(), indices[d]) << CG::printExpr(side);
        }
    }
}

TEST_F(StructFcnBuilderTest, PointerOperandsAreReadThroughAndAssignedThroughTheirValue) {
    CG::Type* toPair = types.pointerType(pair);
    // The two sides need not have the same depth: the left is a pointer to a pointer and is read
    // through twice, the right once, and both arrive at a Pair.
    EXPECT_EQ(compare(types.pointerType(toPair), toPair),
              "toReturn = true; toReturn = toReturn && (**lLHS).a == (*lRHS).a; "
              "toReturn = toReturn && (**lLHS).b == (*lRHS).b;");
    // A store into a plain structure variable prints as s.a too, so this text does not tell
    // whether the pointer was followed. The tree is checked for that.
    EXPECT_EQ(assign(toPair, toPair), "s.a = (*t).a; s.b = (*t).b; /* next */");
    // The stores go through the value of s, not into s itself.
    auto const* first = static_cast<CG::ExprStmt const*>(caller->cfg()->start()->successor(0));
    auto const* store = static_cast<CG::BinaryExpr const*>(first->expr());
    EXPECT_EQ(CG::printExpr(store->lhs()->slot(0)), "s");
    EXPECT_TRUE(errors.diagnostics().empty());
}

// Pointers met inside a structure or matrix are compared and copied as they are, unlike pointers
// given as the operands themselves, which are read through. Unions and class objects also count as
// one value, although they have fields.
TEST_F(StructFcnBuilderTest, MembersAndElementsThatAreNoStructureOrMatrixAreOneValue) {
    // Built by hand rather than through record(), because the type must exist before one of its
    // own fields can point to it.
    CG::StructType* node = types.structType("Node", nullptr);
    node->addField("v", types.sint32Type());
    node->addField("next", types.pointerType(node));
    CG::UnionType* either = types.unionType("Either", nullptr);
    either->addField("d", types.doubleType());
    either->addField("n", types.sint32Type());
    CG::ClassType* object = types.classType("Object", nullptr);
    object->addField("x", types.doubleType());
    struct Row {
        CG::Type* fType;
        char const* fCompare;
        char const* fAssign;
    };
    Row const rows[] = {
        {record("Links", {{"pair", types.pointerType(pair)}, {"grid", types.pointerType(grid)}}),
         "toReturn = true; toReturn = toReturn && (lLHS).pair == (lRHS).pair; "
         "toReturn = toReturn && (lLHS).grid == (lRHS).grid;",
         "s.pair = (t).pair; s.grid = (t).grid; /* next */"},
        // The structure points to itself: its pointer is compared, not followed, and the walk ends.
        {node,
         "toReturn = true; toReturn = toReturn && (lLHS).v == (lRHS).v; "
         "toReturn = toReturn && (lLHS).next == (lRHS).next;",
         "s.v = (t).v; s.next = (t).next; /* next */"},
        {matrix(types.pointerType(pair), {2}),
         "toReturn = true; for (i = 0; i < (dimsof(lLHS))[0u]; i += 1) { "
         "toReturn = toReturn && (lLHS)[i] == (lRHS)[i]; }",
         "for (i = 0; i < (dimsof(s))[0u]; i += 1) { s[i] = (t)[i]; } /* next */"},
        {record("Variant", {{"u", either}, {"o", object}}),
         "toReturn = true; toReturn = toReturn && (lLHS).u == (lRHS).u; "
         "toReturn = toReturn && (lLHS).o == (lRHS).o;",
         "s.u = (t).u; s.o = (t).o; /* next */"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(CG::printType(row.fType));
        EXPECT_EQ(compare(row.fType, row.fType), row.fCompare);
        EXPECT_EQ(assign(row.fType, row.fType), row.fAssign);
    }
    EXPECT_TRUE(errors.diagnostics().empty());
}

/// Each row: operands of different shapes, and what is emitted before the mismatch.
struct MismatchRow {
    // Names the row in a failure, where the types alone would say little.
    char const* fCase;
    CG::Type* fLhs;
    CG::Type* fRhs;
    char const* fCompare;
    char const* fAssign;
};

// A mismatch ends the walk. What was emitted before it stays, open loops are closed and the
// caller's next statement follows them. Further differences add no second report.
TEST_F(StructFcnBuilderTest, ShapeMismatchIsReportedOnceAndLeavesTheCodeWellFormed) {
    CG::Type* real = types.doubleType();
    // In the first row a is paired with the whole right operand, giving one statement, and the
    // report comes when b finds no partner. Matrices that do not fit are found out before a loop
    // is opened, so nothing is emitted for them. Equal element counts do not help: 6 against 2 by
    // 3, and 2 by 3 against 3 by 2, are both mismatches with six elements on each side.
    MismatchRow const rows[] = {
        {"a member against a scalar", pair, real,
         "toReturn = true; toReturn = toReturn && (lLHS).a == lRHS;", "s.a = t; /* next */"},
        {"a member more on the right", pair, triple,
         "toReturn = true; toReturn = toReturn && (lLHS).a == (lRHS).a; "
         "toReturn = toReturn && (lLHS).b == (lRHS).b;",
         "s.a = (t).a; s.b = (t).b; /* next */"},
        // The right tree is left as c is entered: c meets the right operand as a whole.
        {"a member more on the left", triple, pair,
         "toReturn = true; toReturn = toReturn && (lLHS).a == (lRHS).a; "
         "toReturn = toReturn && (lLHS).b == (lRHS).b; toReturn = toReturn && (lLHS).c == lRHS;",
         "s.a = (t).a; s.b = (t).b; s.c = t; /* next */"},
        {"a matrix against a scalar", grid, real, "toReturn = true;", "/* next */"},
        {"a scalar against a matrix", real, grid, "toReturn = true;", "/* next */"},
        {"a matrix against a structure", grid, pair, "toReturn = true;", "/* next */"},
        {"a matrix member against a scalar member",
         record("M", {{"a", real}, {"m", matrix(real, {2})}}),
         record("N", {{"a", real}, {"m", real}}),
         "toReturn = true; toReturn = toReturn && (lLHS).a == (lRHS).a;",
         "s.a = (t).a; /* next */"},
        {"a different number of dimensions", matrix(real, {6}), grid, "toReturn = true;",
         "/* next */"},
        {"a different fixed size", grid, matrix(real, {3, 2}), "toReturn = true;", "/* next */"},
        {"a dynamic matrix of a different number of dimensions", grid,
         types.dynamicMatrixType(real, {4}, {false}), "toReturn = true;", "/* next */"},
        // Inside both loops: the elements run out on the right while the left is in its first
        // field; the loops that are open are closed.
        {"structures against scalars, inside the loops", matrix(pair, {2, 2}),
         matrix(types.sint32Type(), {2, 2}),
         "toReturn = true; for (i = 0; i < (dimsof(lLHS))[0u]; i += 1) { "
         "for (i = 0; i < (dimsof(lLHS))[1u]; i += 1) { "
         "toReturn = toReturn && ((lLHS)[i, i]).a == (lRHS)[i, i]; } }",
         "for (i = 0; i < (dimsof(s))[0u]; i += 1) { for (i = 0; i < (dimsof(s))[1u]; i += 1) { "
         "s[i, i].a = (t)[i, i]; } } /* next */"},
    };
    for (MismatchRow const& row : rows) {
        SCOPED_TRACE(row.fCase);
        // Cleared before each of the two builds, so that the count of exactly one applies to that
        // build alone.
        errors.clear();
        EXPECT_EQ(compare(row.fLhs, row.fRhs), row.fCompare);
        // The comparison reports on the node it was given; the assignment below reports on its
        // left operand.
        expectOneMismatchOn(where());
        errors.clear();
        EXPECT_EQ(assign(row.fLhs, row.fRhs), row.fAssign);
        expectOneMismatchOn(lhs);
    }
}

TEST_F(StructFcnBuilderTest, MatricesOfOneShapeUpToUnknownAndDynamicSizesAreWalkedTogether) {
    CG::Type* real = types.doubleType();
    // The first dimension is 4 here and 2 in grid, yet no report comes. Between two fixed sizes
    // such a difference is a mismatch.
    CG::Type* dynamic = types.dynamicMatrixType(real, {4, 3}, {false, false});
    EXPECT_EQ(compare(grid, dynamic),
              "toReturn = true; for (i = 0; i < (dimsof(lLHS))[0u]; i += 1) { "
              "for (i = 0; i < (dimsof(lLHS))[1u]; i += 1) { "
              "toReturn = toReturn && (lLHS)[i, i] == (lRHS)[i, i]; } }");
    // An unknown size fits the 2 on the other side. The text is not compared here; just the
    // verifier and the absence of a report count.
    compare(matrix(real, {CG::MatrixType::kUnknownSize, 3}), grid);
    EXPECT_TRUE(errors.diagnostics().empty());
}

TEST_F(StructFcnBuilderTest, ComparisonOfTwoValuesReportsAMismatchOnTheLeftValue) {
    // Both builders have the same signature, so one loop covers them. They take no separate node
    // for reports, and the left expression serves instead.
    for (auto* build : {&QV::xform::buildStructEqualFcn, &QV::xform::buildStructNotEqualFcn}) {
        errors.clear();
        CG::Expr* s = facade->derefE(facade->localV("s", pair));
        CG::Expr* t = facade->derefE(facade->localV("t", types.doubleType()));
        build(ctx.globalScope(), s, t, &errors);
        expectOneMismatchOn(s);
    }
}

TEST_F(StructFcnBuilderTest, UntypedOperandFailsAnAssertion) {
    try {
        // The assertion arrives as an exception out of the builder, so the verifying and printing
        // in compare are never reached.
        compare(types.untypedType(), types.sint32Type());
        FAIL() << "no assertion";
    } catch (foundation::AssertionFailure const& failure) {
        // The whole message is compared, including the class name and the condition as written in
        // the source, so renaming either one changes this text.
        EXPECT_EQ(failure.message(), "In AggregateTypeExprTreeNode: Assertion failed: "
                                     "!CG::UntypedType::isa(cExpr->type())");
    }
}

} // namespace

namespace {

/// A value of Cells: n, then cell[0].a, cell[0].b, cell[1].a, cell[1].b.
void fillCells(QvTest::Value& aValue, CG::TypeFactory const& aTypes, std::vector<double> aParts) {
    // Needs five parts. They are doubles throughout, and the integer fields cut off any fraction.
    aValue.field("n") = QvTest::Value::integer(aTypes.sint32Type(), static_cast<int>(aParts[0]));
    for (std::size_t k = 0; k < 2; ++k) {
        QvTest::Value& cell = aValue.field("cell").elements()[k];
        // For k = 0 the parts are 1 and 2, for k = 1 they are 3 and 4.
        cell.field("a") = QvTest::Value::floating(aTypes.doubleType(), aParts[1 + 2 * k]);
        cell.field("b") =
            QvTest::Value::integer(aTypes.sint32Type(), static_cast<int>(aParts[2 + 2 * k]));
    }
}

// Changes one of the five values at a time. A difference in n comes first and must survive the
// equal elements after it; one in cell[1].b is found last, in the final pass of the loop.
TEST_F(StructFcnBuilderTest, RunComparisonAnswersWhetherEveryNestedElementIsEqual) {
    // Both functions are built once and run for all rows.
    CG::Fcn* equal = QV::xform::buildStructCompareFcn(ctx.globalScope(), cells, cells,
                                                      CompMode::Equal, &errors, where());
    CG::Fcn* differs = QV::xform::buildStructCompareFcn(ctx.globalScope(), cells, cells,
                                                        CompMode::NotEqual, &errors, where());
    std::vector<double> const base = {3, 1.5, 7, 2.5, 9};
    struct Row {
        char const* fWhat;
        // Index of the part to change. 99 lies past the five parts and stands for no change.
        std::size_t fChanged;
    } const rows[] = {{"the same", 99}, {"n", 0},         {"cell[0].a", 1},
                      {"cell[0].b", 2}, {"cell[1].a", 3}, {"cell[1].b, the last", 4}};
    for (Row const& row : rows) {
        std::vector<double> other = base;
        // For the row of n, 3 becomes 4; for the last row, 9 becomes 10.
        if (row.fChanged < other.size()) other[row.fChanged] += 1;
        QvTest::Value left = QvTest::Value::zero(cells);
        QvTest::Value right = QvTest::Value::zero(cells);
        fillCells(left, types, base);
        fillCells(right, types, other);
        // A new evaluator for each row, so no row sees what an earlier one left behind.
        QvTest::Evaluator run(&ctx);
        bool same = row.fChanged >= base.size();
        // The two functions must give opposite answers on the same pair of values.
        EXPECT_EQ(run.run(equal, {left, right}).isTrue(), same) << row.fWhat;
        EXPECT_EQ(run.run(differs, {left, right}).isTrue(), !same) << row.fWhat;
    }
    EXPECT_TRUE(errors.diagnostics().empty());
}

TEST_F(StructFcnBuilderTest, RunAssignmentCopiesEveryNestedElement) {
    // Globals, because the test sets t before the run and reads s after it, both through the
    // evaluator.
    CG::VarFactory globals(&ctx, ctx.globalScope());
    CG::Var* s = globals.createVar("s", cells);
    CG::Var* t = globals.createVar("t", cells);
    QV::xform::buildStructAssignmentExpr(*facade, facade->derefE(s), facade->derefE(t), &errors);
    expectSound(caller);
    QvTest::Evaluator run(&ctx);
    fillCells(run.global(t), types, {3, 1.5, 7, 2.5, 9});
    // Taken before the call, so that the last comparison can tell whether the assignment changed
    // its source.
    QvTest::Value const source = run.global(t);
    run.call(caller);
    EXPECT_EQ(run.global(s), source);
    EXPECT_EQ(run.global(t), source);
    EXPECT_TRUE(errors.diagnostics().empty());
}

} // namespace
