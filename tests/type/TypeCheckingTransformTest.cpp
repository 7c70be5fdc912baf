/*
 * Applies the whole type checking transform to a chart's global scope and reads back its effects:
 * the types on expressions, the diagnostics and the printed body. Functions are read without types
 * and registered with the chart's coder before the transform runs, since it looks there for
 * eligibility and for marks on variables. A derived fixture switches custom code on through the
 * chart's settings, and a table of settings builds a new chart for each row to see when transition
 * conditions are checked.
 */
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/print/Printer.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/type/Type.hpp"
#include "foundation/Assert.hpp"
#include "framework/Dictionary.hpp"
#include "host/ChartBuilder.hpp"
#include "host/HostServices.hpp"
#include "support/IrReader.hpp"
#include "type/QuorvelDomainTypeChecker.hpp"
#include "type/QuorvelTypeChecking.hpp"
#include "type/TypeTools.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

struct TypeChecking : ::testing::Test {
    // The settings are consumed while the chart is built, so a derived fixture has to pass them up
    // through this constructor; the default argument serves the plain tests.
    explicit TypeChecking(QV::cdr::CodingSettings aSettings = {}) : chart("c", aSettings) {}

    // Must stay ahead of the reader, which takes the address of the chart's context when it is
    // initialized.
    host::ChartBuilder chart;
    host::HostServices services;
    QvTest::IrReader reader{&chart.ctx(), QvTest::Typing::None};

    /// An untyped function that the coder knows, eligible unless told otherwise.
    CG::Fcn* fcn(std::string const& aDecls, std::string const& aBody, bool aEligible = true) {
        // The counter gives each function its own name, f1, f2 and so on, so that one test can
        // hold several.
        CG::Fcn* fcn = reader.readFcn(aDecls, aBody, "f" + std::to_string(++fCount));
        QV::cdr::FcnInfoSettings info;
        info.fType = 2;
        info.fEligibleForTransforms = aEligible;
        chart.coder().setFcnInfo(fcn, info);
        return fcn;
    }
    // An assertion failure inside the transform becomes a test failure with its text. It does not
    // leave the test, so the expectations after the run are still evaluated.
    void run() {
        try {
            QV::xform::QuorvelTypeChecking(&services, &chart.coder())
                .apply(chart.ctx().globalScope());
        } catch (foundation::AssertionFailure const& failure) {
            ADD_FAILURE() << failure.what();
        }
    }

    std::vector<std::string> identifiers() const {
        std::vector<std::string> out;
        for (host::Diagnostic const& diagnostic : services.errors().diagnostics())
            out.push_back(diagnostic.fMessage.identifier());
        return out;
    }

    /// The types of the first statement's expressions in post order.
    static std::vector<std::string> types(CG::Fcn* aFcn) {
        std::vector<std::string> out;
        // Operands come before the expression that uses them, and an expression without a type
        // appears as "null", so a node that was missed shows up in the comparison.
        for (CG::Stmt* stmt : CG::statements(aFcn->cfg()))
            for (CG::Expr* expr : CG::postOrder<CG::Expr>(stmt))
                out.push_back(expr->type() != nullptr ? CG::printType(expr->type()) : "null");
        return out;
    }

    int fCount = 0;
};

TEST_F(TypeChecking, EveryExpressionGetsItsExpectedTypeBottomUp) {
    CG::Fcn* f = fcn("int16 a; int32 b; double d;", "d = a + b;");
    run();
    // A variable is read through its address, which gives two entries per operand: the address of
    // d is double*, then a gives int16* and int16, and b gives int32* and int32. The sum is int32
    // and the assignment takes the type of its target, double.
    EXPECT_EQ(types(f), (std::vector<std::string>{"double*", "int16*", "int16", "int32*", "int32",
                                                  "int32", "double"}));
    EXPECT_TRUE(identifiers().empty());
}

TEST_F(TypeChecking, AFunctionWithIllTypedNodesIsReportedOnceOnTheChart) {
    // Two ill-typed statements give two operator reports but one summary for the function. The
    // second function is well typed and adds neither.
    fcn("struct S { int32 x; } s; int32 a;", "a = s + 1; a = s - 2;");
    fcn("int32 a;", "a = a + 1;");
    run();
    std::vector<std::string> seen = identifiers();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "ErrorsDuringTypeProp"), 1);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "ArithmeticOperatorAppliedToNonArithmeticType"),
              2);
    // The summary is the last diagnostic, after those for the single nodes.
    EXPECT_EQ(services.errors().diagnostics().back().fPlace, "chart \"c\"");
}

TEST_F(TypeChecking, WithoutAChartTheSummaryGoesOnTheContext) {
    fcn("struct S { int32 x; } s; int32 a;", "a = s + 1;");
    // Has to happen before the run, because the place of the summary depends on whether the coder
    // has a chart at that time.
    chart.coder().setChartCoder(nullptr);
    run();
    // Stops the test here when nothing was reported, since back() on an empty list is undefined.
    ASSERT_FALSE(services.errors().diagnostics().empty());
    host::Diagnostic const& summary = services.errors().diagnostics().back();
    EXPECT_EQ(summary.fMessage.identifier(), "ErrorsDuringTypeProp");
    EXPECT_EQ(summary.fPlace, "context");
}

TEST_F(TypeChecking, AFailedStatementCheckCountsAsAnError) {
    // No operator is applied to s here; it is the if statement that does not accept a structure as
    // its condition.
    fcn("struct S { int32 x; } s; int32 a;", "if (s) { a = 1; }");
    run();
    std::vector<std::string> seen = identifiers();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "ErrorsDuringTypeProp"), 1);
}

TEST_F(TypeChecking, FunctionsWithoutInformationOrNotEligibleAreLeftUntyped) {
    // Read without registering, so the coder knows nothing of it, while the other function is
    // known but marked ineligible.
    CG::Fcn* unknown = reader.readFcn("int32 a;", "a = a + 1;", "unknown");
    CG::Fcn* ineligible = fcn("int32 a;", "a = a + 1;", false);
    run();
    for (CG::Fcn* f : {unknown, ineligible})
        for (std::string const& type : types(f)) EXPECT_EQ(type, "null");
}

TEST_F(TypeChecking, SetUntypedExprTypesOnlyAnExpressionOfTheUntypedType) {
    CG::Fcn* f = fcn("int32 a; struct S { int32 x; } s;", "");
    QV::xform::QuorvelDomainTypeChecker checker(&chart.ctx(), &chart.coder(), &services, false);
    CG::Expr* typed = reader.readExpr(f, "a + 1");
    // Double is not what a + 1 would be given, which is int32, so a retyping would show.
    typed->setType(chart.types().doubleType());
    // The result tells whether an error was found and not whether a type was set: it is false for
    // an expression left alone, for one typed successfully and for null.
    EXPECT_FALSE(QV::xform::setUntypedExpr(typed, checker));
    EXPECT_EQ(typed->type(), chart.types().doubleType());

    CG::Expr* untyped = reader.readExpr(f, "a + 1");
    // The untyped type is a type object of its own, distinct from a null type pointer.
    untyped->setType(chart.types().untypedType());
    EXPECT_FALSE(QV::xform::setUntypedExpr(untyped, checker));
    EXPECT_EQ(CG::printType(untyped->type()), "int32");

    CG::Expr* wrong = reader.readExpr(f, "s + 1");
    wrong->setType(chart.types().untypedType());
    // An ill-typed expression does not stay untyped: it ends with the error type, and true is
    // returned.
    EXPECT_TRUE(QV::xform::setUntypedExpr(wrong, checker));
    EXPECT_TRUE(CG::ErrorType::isa(wrong->type()));

    EXPECT_FALSE(QV::xform::setUntypedExpr(nullptr, checker));
}

struct CustomCodeTypeChecking : TypeChecking {
    // Static because it is called for the argument of the base constructor, when neither the base
    // nor any member exists yet.
    static QV::cdr::CodingSettings withCustomCode() {
        QV::cdr::CodingSettings settings;
        settings.fHasCustomCode = true;
        return settings;
    }
    CustomCodeTypeChecking() : TypeChecking(withCustomCode()) {}

    /// Marks the variables of that name in the function's scopes as custom code's own.
    void markCustom(CG::Fcn* aFcn, char const* aName) {
        CG::Var* var = aFcn->localScope()->findVar(aName);
        QV::cdr::VarInfoSettings info;
        info.fFlag52 = true;
        chart.coder().setVarInfo(var, info);
    }
};

TEST_F(CustomCodeTypeChecking, ReadsOfMatricesOfTwoOrMoreDimensionsGoThroughAReinterpretCast) {
    // Of the marked variables, m has two dimensions and v only one. The unmarked n is the target
    // of the assignment, and m is read a second time inside an if condition.
    CG::Fcn* f = fcn("double[2][3] m; double[3] v; double[2][3] n; double d;",
                     "n = m; d = v[0]; if (m[0, 0] > 0) { d = 1; }");
    markCustom(f, "m");
    markCustom(f, "v");
    run();
    std::string body = CG::printBody(f->cfg(), {true});
    // One cast, in the expression statement; the vector and the if condition stay as they are.
    // Custom code holds m row-major, so the value read through the cast is flipped back to the
    // column-major layout of n.
    EXPECT_EQ(body.find("reinterpret_cast"), body.rfind("reinterpret_cast")) << body;
    // Also rules out that no cast was printed at all, in which case the two searches above would
    // agree on npos.
    EXPECT_NE(body.find("n = flip_majority(*reinterpret_cast(&m));"), std::string::npos) << body;
}

TEST_F(TypeChecking, WithoutCustomCodeNothingIsWrapped) {
    CG::Fcn* f = fcn("double[2][3] m; double[2][3] n;", "n = m;");
    CG::Var* m = f->localScope()->findVar("m");
    QV::cdr::VarInfoSettings info;
    // The mark is the same as in the custom code tests; only the chart's setting is missing, and
    // that alone prevents the cast.
    info.fFlag52 = true;
    chart.coder().setVarInfo(m, info);
    run();
    EXPECT_EQ(CG::printBody(f->cfg(), {true}).find("reinterpret_cast"), std::string::npos);
}

} // namespace

namespace {

// One combination of chart settings and function eligibility, with whether the condition must be
// reported. The rows show that language 1, flag 7 set and flag 11 clear are needed together.
struct TransitionCase {
    int fActionLanguage;
    bool fFlag7;
    bool fFlag11;
    // Does not decide the report: the first two rows differ only here and both expect one.
    // Eligibility governs the typing of expressions, not this check.
    bool fEligible;
    bool fReported;
};

/// Transition code whose condition is a matrix, under the chart's settings.
TEST(TypeCheckingOfTransitions, OnlyChartsThatAskForItHaveTheirConditionsChecked) {
    for (TransitionCase const& row :
         {TransitionCase{1, true, false, true, true}, TransitionCase{1, true, false, false, true},
          TransitionCase{0, true, false, true, false}, TransitionCase{1, false, false, true, false},
          TransitionCase{1, true, true, true, false}}) {
        QV::cdr::CodingSettings settings;
        settings.fCodingFlag7 = row.fFlag7;
        settings.fCodingFlag11 = row.fFlag11;
        // Chart and services are created anew for each row, so a report from one row cannot be
        // counted in the next.
        host::ChartBuilder chart("c", settings);
        chart.chart()->fActionLanguage = row.fActionLanguage;
        host::HostServices services;
        QvTest::IrReader reader(&chart.ctx(), QvTest::Typing::None);
        CG::Fcn* fcn = reader.readFcn("int32 x, y; fcn ifWhileCond(int32) -> (boolean);",
                                      "if (@CheckExpr(ifWhileCond(x))) { y = 1; }");
        QV::cdr::FcnInfoSettings info;
        // A transition, source 5 and location kind 4 below form the combination for which the
        // condition checker reports, so only the row's settings can suppress the diagnostic.
        info.fObject = QV::ir::Transition(new QV::ir::Transition::Impl());
        info.fSource = 5;
        info.fEligibleForTransforms = row.fEligible;
        chart.coder().setFcnInfo(fcn, info);
        for (CG::Stmt* stmt : CG::statements(fcn->cfg()))
            for (CG::CallExpr* call : CG::postOrder<CG::CallExpr>(stmt))
                chart.ctx().tags().set(
                    call, CG::TagSourceLocation::category(),
                    std::make_unique<CG::TagSourceLocation>(CG::SourceLocation{1, 0, 4, 4}));
        try {
            QV::xform::QuorvelTypeChecking(&services, &chart.coder())
                .apply(chart.ctx().globalScope());
        } catch (foundation::AssertionFailure const& failure) {
            ADD_FAILURE() << failure.what();
        }
        bool reported = false;
        // Other diagnostics are passed over; one with this identifier is enough.
        for (host::Diagnostic const& diagnostic : services.errors().diagnostics())
            reported |= diagnostic.fMessage.identifier() == "InvalidMatrixTypeInAssignment";
        EXPECT_EQ(reported, row.fReported)
            << row.fActionLanguage << row.fFlag7 << row.fFlag11 << row.fEligible;
    }
}

TEST(TypeCheckingOfTransitions, TheTransformIsRegisteredAndNeverSkipped) {
    // Asserted first, so that the lookup on the next line is not attempted for a missing name.
    ASSERT_TRUE(QV::xform::Dictionary::get().contains("QuorvelTypeChecking"));
    EXPECT_FALSE(QV::xform::Dictionary::get().get("QuorvelTypeChecking")->skip(nullptr, nullptr));
}

} // namespace
