// The member and matrix rules of the domain type checker: the type of each access, the diagnostic
// and the node it blames, and the subscript counts that a chart message and a structure member
// must match.

#include "support/CheckerRig.hpp"

#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "chart/Model.hpp"
#include "coder/ChartCoder.hpp"
#include "foundation/Assert.hpp"
#include "type/QuorvelDomainTypeChecker.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace {

using QvTest::Blame;
using QvTest::CheckerRig;
using enum QvTest::Delivery;

/// Declarations that every case may use.
constexpr char kDecls[] = "struct S { int16 b; const int16 cb; double[2][3] m; int32 k; } s;"
                          "struct CC { int32 cair_cgir_dummy; } cc;"
                          "int16[3][4] m; int16[2][3][4] m3; double[2][3] msg;"
                          "int32 i; double x, d; complex<double> c; int32[1][2] v; unknown u;"
                          "int32* q; opaque<pxArray> px; enum E { A, B } e;";

// One expression with the printed type and the diagnostics it must give. A leading & asks for the
// address of the access, and a parenthesized base such as (s).b for its value.
struct Row {
    char const* fExpr;
    char const* fType;
    // Compared as a whole list, so order and number matter, and an empty list demands silence.
    std::vector<Blame> fBlames;
};

/// Types each row in a rig of its own, with the detailed reports or without.
void expectRows(std::vector<Row> const& aRows, bool aDetailed) {
    // Diagnostics collect in the rig, so sharing one would let a row see the blames of the rows
    // before it.
    for (Row const& row : aRows) {
        SCOPED_TRACE(row.fExpr);
        CheckerRig rig(QvTest::target32(), {.fOption9 = aDetailed});
        rig.types().pxArrayType();
        EXPECT_EQ(CheckerRig::text(rig.typeExpr(kDecls, row.fExpr)), row.fType);
        EXPECT_EQ(rig.blames(), row.fBlames);
    }
}

/// Typing aExpr stops at the invariant of that condition text.
void expectInvariant(CheckerRig& aRig, char const* aExpr, std::string const& aCondition) {
    SCOPED_TRACE(aExpr);
    try {
        aRig.typeExpr(kDecls, aExpr);
        // Reached when no assertion fired. The failure is recorded without ending the test, so
        // further expressions are still tried.
        ADD_FAILURE() << "typed without stopping";
    } catch (foundation::AssertionFailure const& failure) {
        // The message holds more than the condition, hence the substring search. An exception of
        // another type is not caught here and fails the test.
        EXPECT_NE(failure.message().find("Assertion failed: " + aCondition), std::string::npos)
            << failure.message();
    }
}

// Must match the asserted condition letter for letter, because the assertion message quotes it as
// text.
constexpr char kRank[] = "numSubscripts == matrixType->numDimensions()";

// Const survives in the address form, const int16*, but is dropped from a value that is read.
// @MemberRefExpr builds an access without a valid field, printed as #-1, to reach the checks on
// the base: an unknown base passes silently, while a constant or a structure value is no pointer
// and is blamed itself.
TEST(MemberRules, FieldTypesAndTheirDiagnostics) {
    expectRows(
        {
            {"&s.b", "int16*", {}},
            {"(s).cb", "int16", {}},
            {"&s.cb", "const int16*", {}},
            {"(s).m", "double[2][3]", {}},
            {"&d.#0", "error", {{"IllegalStructureMemberAccessFromNonStructureType", "&d.#0"}}},
            {"(d).#0", "error", {{"IllegalStructureMemberAccessFromNonStructureType", "(d).#0"}}},
            {"@MemberRefExpr(s)",
             "error",
             {{"IllegalStructureMemberAccessNonExistentMember", "&s.#-1", Logged}}},
            {"@MemberRefExpr(d)",
             "error",
             {{"IllegalStructureMemberAccessNonExistentMember", "&d.#-1", Logged}}},
            {"@MemberRefExpr(cc)",
             "error",
             {{"UnsupportedMemberAccessWithImportCustomCode", "&cc.#-1"}}},
            {"@MemberRefExpr(u)", "unknown", {}},
            {"@MemberRefExpr(3)", "error", {{"ReferenceToAStructureMustBeAPointer", "3"}}},
            {"@MemberRefExpr((s))", "error", {{"ReferenceToAStructureMustBeAPointer", "s"}}},
        },
        false);
}

// The same accesses as with short reports, but now the delivery differs and some give two
// diagnostics. For d and m a Reported one comes first and a Logged one follows, and for m the
// first blames the base &m rather than the access.
TEST(MemberRules, DetailedReportsOfMissingMembers) {
    expectRows(
        {
            // A missing member of a structure is only reported, yet the access is ill-typed.
            {"@MemberRefExpr(s)",
             "error",
             {{"IllegalStructureMemberAccessNonExistentMember", "&s.#-1", Reported}}},
            {"@MemberRefExpr(d)",
             "error",
             {{"IllegalStructureMemberAccessFromNonStructureType", "&d.#-1", Reported},
              {"IllegalStructureMemberAccessFromNonStructureType", "&d.#-1", Logged}}},
            {"@MemberRefExpr(m)",
             "error",
             {{"IllegalMemberDimensionMismatch", "&m", Reported},
              {"IllegalStructureMemberAccessFromNonStructureType", "&m.#-1", Logged}}},
            {"@MemberRefExpr(cc)",
             "error",
             {{"UnsupportedMemberAccessWithImportCustomCode", "&cc.#-1", Logged}}},
        },
        true);
}

TEST(MemberRules, MemberDimensionReportNamesTheRank) {
    CheckerRig rig(QvTest::target32(), {.fOption9 = true});
    rig.typeExpr(kDecls, "@MemberRefExpr(m3)");
    auto const& diagnostics = rig.services().errors().diagnostics();
    // Fatal on purpose: the lines below index the list.
    ASSERT_EQ(diagnostics.size(), 2U);
    EXPECT_EQ(diagnostics[0].fMessage.component(), "Quorvel:cdr");
    // m3 is int16[2][3][4], so its rank of 3 is the argument, passed as text.
    EXPECT_EQ(std::get<std::string>(diagnostics[0].fMessage.arg(0)), "3");
}

// A real subscript such as x is accepted, a pointer is indexed like an array, and an unknown base
// stays unknown. Indexing the constant 3 is ill-typed but draws no diagnostic.
TEST(MatrixRules, ElementTypesOfEachForm) {
    expectRows(
        {
            {"&m[1, 2]", "int16*", {}},
            {"(m)[1, 2]", "int16", {}},
            {"m[i, x]", "int16", {}},
            {"&q[2]", "int32*", {}},
            {"(q)[2]", "int32", {}},
            {"(px)[0]", "double", {}},
            {"&px[0]", "double*", {}},
            {"&u[1]", "unknown", {}},
            {"(u)[1]", "unknown", {}},
            {"(3)[1]", "error", {}},
            {"dims(m)[1]", "int32", {}},
        },
        false);
}

// In &m[v, c] both subscripts are bad and just v is blamed, so checking stops at the first one.
TEST(MatrixRules, SubscriptsAndDereferences) {
    expectRows(
        {
            {"&m[c, 2]", "error", {{"UnexpectedTypeInMatrixIndex", "c"}}},
            {"(m)[1, c]", "error", {{"UnexpectedTypeInMatrixIndex", "c"}}},
            {"&m[v, c]", "error", {{"UnexpectedTypeInMatrixIndex", "v"}}},
            // Indexing a scalar variable is reported, and its address stays the result.
            {"&i[0]", "int32*", {{"CannotBeDereferenced", "&i[0]"}}},
            {"&e[1]", "enum E*", {{"CannotBeDereferenced", "&e[1]"}}},
            {"@MatrixRefExpr(3, 0)", "error", {{"CannotBeDereferenced", "&3[0]"}}},
            {"@MatrixRefExpr(dimsof(m), 0)", "error", {}},
        },
        false);
}

// m has two dimensions, so one subscript and three subscripts both break the condition. The blames
// stay empty because the mismatch stops the typing instead of being reported.
TEST(MatrixRules, SubscriptCountIsAnInvariantOfPlainMatrices) {
    CheckerRig rig;
    expectInvariant(rig, "&m[1]", kRank);
    expectInvariant(rig, "(m)[1, 2, 3]", kRank);
    EXPECT_TRUE(rig.blames().empty());
}

TEST(MatrixRules, AValueSubscriptOfADereferenceReadsAVariable) {
    // The dereference of a member's address is no read of a variable: the cast below it fails.
    CheckerRig rig;
    try {
        // Two subscripts fit the double[2][3] member, so the rank cannot be what stops the typing
        // here.
        rig.typeExpr(kDecls, "(@DerefExpr(&s.m))[1, 2]");
        ADD_FAILURE() << "typed without stopping";
    } catch (foundation::AssertionFailure const& failure) {
        std::string const wanted = "In asserting_cast: Assertion failed: T::isa((Node*)aNode)";
        EXPECT_NE(failure.message().find(wanted), std::string::npos) << failure.message();
    }
}

// A dimensions query gives one int32 per dimension: three for m3, as a vector or a pointer to it.
// When an operand is already ill-typed, as in any(&d.#0), the error passes up without a second
// blame.
TEST(MatrixRules, DimensionsQueriesGiveVectorsOfSizes) {
    expectRows(
        {
            {"&dims(m3)", "int32[3]*", {}},
            {"dimsof(m3)", "int32[3]", {}},
            {"expand<double[3]>(x)", "double[3]", {}},
            {"all(m)", "boolean", {}},
            {"any(c)", "boolean", {}},
            {"any(&d.#0)",
             "error",
             {{"IllegalStructureMemberAccessFromNonStructureType", "&d.#0"}}},
        },
        false);
    // One rig serves three failing expressions, since a stopped typing leaves it usable. The
    // scalar x trips a different condition in dimsof than in dims, so the two texts are not
    // interchangeable.
    CheckerRig rig;
    expectInvariant(rig, "expand<double>(x)", "CG::MatrixType::isa(outType)");
    expectInvariant(rig, "dimsof(x)", "matrixType != nullptr");
    expectInvariant(rig, "&dims(x)", "CG::MatrixType::isa(matrixType)");
}

/// A rig whose coder context knows a chart of the given action language.
class ChartRig {
public:
    explicit ChartRig(int aActionLanguage, bool aDetailed = true)
        : fRig(QvTest::target32(), {.fOption9 = aDetailed}), fChart(makeChart(aActionLanguage)),
          fChartCoder(fChart) {
        fRig.coder().setChartCoder(&fChartCoder);
    }
    // fChartCoder is declared after fRig and so is destroyed before it. Clearing the pointer keeps
    // the rig's coder from holding a dangling one while it is torn down.
    ~ChartRig() { fRig.coder().setChartCoder(nullptr); }

    CheckerRig& rig() { return fRig; }

    /// Reads aExpr, makes the variable of that name a chart message, and types the expression.
    std::string typeAsMessage(char const* aName, char const* aExpr) {
        // Read untyped, because the checker has to see the variable as a message and that is
        // registered further down.
        QvTest::IrReader reader(&fRig.ctx(), QvTest::Typing::None);
        // A new function per call gives the variable a new identity, so info set by an earlier
        // call does not carry over. The counter keeps the names unique.
        CG::Fcn* fcn = reader.readFcn(kDecls, "", "message" + std::to_string(++fCount));
        CG::Expr* root = reader.readExpr(fcn, aExpr);
        CG::Var* var = fcn->localScope()->findVar(aName);
        fRig.coder().setVarInfo(var, {.fMessage = QV::ir::Message(new QV::ir::Message::Impl())});
        // Drops what earlier calls left, so blames() afterwards covers this expression alone.
        fRig.services().errors().clear();
        // Operands come before their parents in post-order, so their types are set by the time the
        // parent is asked for its own. The root is typed last.
        for (CG::Expr* expr : CG::postOrder<CG::Expr>(root))
            expr->setType(fRig.checker().expectedType(expr));
        return CheckerRig::text(root->type());
    }

private:
    static QV::ir::Chart makeChart(int aActionLanguage) {
        QV::ir::Chart chart(new QV::ir::Chart::Impl());
        chart->fActionLanguage = aActionLanguage;
        return chart;
    }

    // Declaration order is construction order: fChartCoder is built from fChart, and the
    // constructor body then links it into fRig.
    CheckerRig fRig;
    QV::ir::Chart fChart;
    QV::cdr::ChartCoder fChartCoder;
    int fCount = 0;
};

// msg is double[2][3], so one subscript and three are both wrong. For a plain matrix that would be
// an invariant, but for a message it is reported and the element type double still results.
TEST(MatrixRules, MessagePayloadIndexedWithAnotherRank) {
    ChartRig chart(1, false);
    EXPECT_EQ(chart.typeAsMessage("msg", "&msg[1]"), "double*");
    EXPECT_EQ(chart.rig().blames(),
              (std::vector<Blame>{{"MatrixDimensionsMismatchForMessagePayload", "&msg[1]"}}));
    // A reference into the rig's list, which the next typeAsMessage() clears, so it is read before
    // that.
    auto const& diagnostics = chart.rig().services().errors().diagnostics();
    // The message name arrives as UTF-16 text, unlike the rank and component texts elsewhere, and
    // std::get throws if asked for the wrong alternative.
    EXPECT_EQ(std::get<std::u16string>(diagnostics[0].fMessage.arg(0)), u"msg");

    EXPECT_EQ(chart.typeAsMessage("msg", "(msg)[1, 2, 0]"), "double");
    EXPECT_EQ(
        chart.rig().blames(),
        (std::vector<Blame>{{"MatrixDimensionsMismatchForMessagePayload", "(msg)[1, 2, 0]"}}));

    // The right rank needs no report.
    EXPECT_EQ(chart.typeAsMessage("msg", "&msg[1, 2]"), "double*");
    EXPECT_TRUE(chart.rig().blames().empty());
}

// The three accesses share a rig and their blames add up to two: the wrong rank of s.m and the
// scalar s.k. The third access has the right rank and adds none. The first argument is the
// member's rank, 2.
TEST(MatrixRules, MemberIndexingInChartsOfActionLanguageZero) {
    ChartRig chart(0);
    CheckerRig& rig = chart.rig();
    EXPECT_EQ(CheckerRig::text(rig.typeExpr(kDecls, "&s.m[1]")), "double*");
    EXPECT_EQ(CheckerRig::text(rig.typeExpr(kDecls, "&s.k[1]")), "int32*");
    EXPECT_EQ(CheckerRig::text(rig.typeExpr(kDecls, "&s.m[1, 2]")), "double*");
    EXPECT_EQ(rig.blames(), (std::vector<Blame>{{"IllegalMemberDimensionMismatch", "&s.m"},
                                                {"IllegalScalarMemberAccess", "&s.k"}}));
    auto const& diagnostics = rig.services().errors().diagnostics();
    EXPECT_EQ(std::get<std::string>(diagnostics[0].fMessage.arg(0)), "2");
    EXPECT_EQ(diagnostics[1].fMessage.component(), "Quorvel:cdr");
}

// A report needs a chart, action language 0 and the detailed reports together. Each block takes
// away one of the three and falls back to the rank invariant, while indexing the scalar s.k passes
// silently.
TEST(MatrixRules, MemberIndexingElsewhereIsNotReported) {
    // Action language 1, no chart at all, or the short reports: a wrong rank is an invariant.
    ChartRig other(1);
    expectInvariant(other.rig(), "&s.m[1]", kRank);
    EXPECT_EQ(CheckerRig::text(other.rig().typeExpr(kDecls, "&s.k[1]")), "int32*");
    EXPECT_TRUE(other.rig().blames().empty());

    CheckerRig noChart(QvTest::target32(), {.fOption9 = true});
    expectInvariant(noChart, "&s.m[1]", kRank);

    ChartRig brief(0, false);
    expectInvariant(brief.rig(), "&s.m[1]", kRank);
}

} // namespace
