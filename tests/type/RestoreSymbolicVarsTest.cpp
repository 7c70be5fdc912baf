/*
 * Exercises RestoreSymbolicVars, which gives tracked matrix variables back the static types they
 * had before they were made variable-size. Tracking stores the static type in the chart coder's
 * map and changes the variable; a later run over the global scope reads that map, resets the
 * variables and their uses in the chart's function, and lets the sizes of its expressions follow.
 * A variable therefore has to be tracked before the run that restores it. Types are compared as
 * text, in which double[<:?] is a variable-size vector without a known bound and double[<:4] would
 * be one with the bound 4.
 */
#include "type/RestoreSymbolicVars.hpp"

#include "cg_ir/analysis/PropagateSizes.hpp"
#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/CfgExprWalk.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/util_prim/map/MapIterator.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "foundation/Assert.hpp"
#include "framework/Dictionary.hpp"
#include "host/ChartBuilder.hpp"
#include "host/HostServices.hpp"
#include "support/IrReader.hpp"
#include "support/Verifier.hpp"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

namespace {

using QV::xform::RestoreSymbolicVars;

/// A chart in simulation whose variables and functions are read into the global scope, which the
/// transform runs on.
struct Chart {
    // The initializer of fReader takes the address of this builder's context, so fChart has to be
    // declared, and thereby constructed, before it.
    host::ChartBuilder fChart{"chart", QV::cdr::CodingSettings{.fSimulation = true}};
    host::HostServices fServices;
    QvTest::IrReader fReader{&fChart.ctx()};

    CG::Scope* scope() { return fChart.ctx().globalScope(); }
    CG::Type* type(char const* aText) { return fReader.readType(aText); }
    CG::Var* global(char const* aName, char const* aType) {
        return CG::VarFactory(&fChart.ctx(), scope()).createVar(aName, type(aType));
    }
    /// A function of the scope; the chart's single function when aOfChart.
    CG::Fcn* fcn(char const* aDecls, char const* aBody, char const* aName, bool aOfChart) {
        // Calling this twice with aOfChart set gives the chart's top state a second container,
        // which the transform rejects with an assertion.
        CG::Fcn* fcn = fReader.readFcn(aDecls, aBody, aName);
        if (aOfChart) fChart.chartFunction(fcn);
        return fcn;
    }
    // Looks in the local scope first and then among the inputs and outputs, so a test can name
    // either kind of variable; the answer is null when neither scope has the name.
    CG::Var* local(CG::Fcn* aFcn, char const* aName) {
        CG::Var* var = aFcn->localScope()->findVar(aName);
        return var != nullptr ? var : aFcn->ioScope()->findVar(aName);
    }
    void track(CG::Var* aVar) {
        RestoreSymbolicVars::modifySymbolicVarsAndTrackThem(aVar, &fChart.coder());
    }
    QV::cdr::SymbolicVarMap* map() { return fChart.chartCoder().getSymbolicVarMap(); }
    // Builds a new transform for each run, so whatever carries over from one run to the next, such
    // as the map and the diagnostics, is held by the chart and the services.
    void run(bool aFirstFlag = false, bool aSecondFlag = false) {
        RestoreSymbolicVars(&fServices, &fChart.coder(), aFirstFlag, aSecondFlag).apply(scope());
    }
    std::vector<host::Diagnostic> const& diagnostics() const {
        return fServices.errors().diagnostics();
    }
    /// The types of the uses of aVar in aFcn, in walk order.
    static std::vector<std::string> useTypes(CG::Fcn* aFcn, CG::Var* aVar) {
        // A use is typed as a pointer to its variable's type, so a variable of type double[2] is
        // expected to show up here as double[2]*.
        std::vector<std::string> types;
        for (CG::VarExpr* use : CG::CfgExprWalk<CG::VarExpr>(aFcn->cfg()))
            if (use->var() == aVar) types.push_back(use->type()->toString());
        return types;
    }
};

/// A container known only by a proxy, which stands for its target.
class ContainerProxy : public QV::ir::Container::Impl {
public:
    bool isProxy() const override { return true; }
    rq::zero::ModelElement::Impl* resolvedTarget() const override { return fTarget; }
    // A plain pointer that the proxy neither retains nor releases; the test points it at the
    // implementation behind the chart function's handle.
    rq::zero::ModelElement::Impl* fTarget = nullptr;
};

/// The first expression of class T in aFcn.
template <class T>
T* first(CG::Fcn* aFcn) {
    // The loop returns on its first step, so it only serves to start the walk; null means that the
    // function has no expression of this class.
    for (T* expr : CG::CfgExprWalk<T>(aFcn->cfg())) return expr;
    return nullptr;
}

TEST(RestoreSymbolicVars, TrackingKeepsTheStaticTypeAndMakesTheVariableVariableSize) {
    struct Row {
        char const* fType;
        char const* fMadeVariableSize;
        char const* fKept;
    };
    for (Row const& row : {
             Row{"double[2][3]", "double[<:?][<:?]", "double[2][3]"},
             // A variable-size matrix is kept as the static matrix of its upper bounds.
             Row{"double[<:N][:3]", "double[<:?][<:?]", "double[N][3]"},
             Row{"int32[4] rowmajor", "int32[<:?] rowmajor", "int32[4] rowmajor"},
         }) {
        Chart chart;
        // For double[<:N][:3] the variable ends up as double[<:?][<:?] and loses even the bounds
        // it had, while the map keeps double[N][3]. After tracking, the map is what the known
        // sizes have to be read from.
        CG::Var* var = chart.global("m", row.fType);
        CG::Type* result =
            RestoreSymbolicVars::modifySymbolicVarsAndTrackThem(var, &chart.fChart.coder());
        // The returned type is the new variable-size one, not the static type that was put into
        // the map.
        EXPECT_EQ(result, var->type());
        EXPECT_EQ(var->type()->toString(), row.fMadeVariableSize) << row.fType;
        ASSERT_NE(chart.map(), nullptr);
        CG::MatrixType* const* kept = chart.map()->get(var);
        // The lookup answers a pointer to the stored entry, so null means that the variable is
        // absent from the map, not that a null type was kept for it.
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ((*kept)->toString(), row.fKept) << row.fType;
        // The map is made on first use, in the chart coder's pool, with 32 buckets to come.
        EXPECT_EQ(chart.map()->fPool, chart.fChart.chartCoder().chartCoderSlot14());
        // The map records its size as a power of two: an exponent of 5 stands for 2 to the power
        // of 5, which is 32.
        EXPECT_EQ(chart.map()->fExponent, 5);
    }
}

// The second tracking of m starts from the type that the first one left, double[<:?][<:?], so the
// static type derived from it has no sizes and the original double[2][3] is lost. A caller that
// wants the real sizes back must not track a variable twice before restoring it.
TEST(RestoreSymbolicVars, TrackingAVariableAgainReplacesWhatWasKept) {
    Chart chart;
    CG::Var* m = chart.global("m", "double[2][3]");
    CG::Var* v = chart.global("v", "double[4]");
    chart.track(m);
    QV::cdr::SymbolicVarMap* map = chart.map();
    chart.track(v);
    chart.track(m);
    // The later calls add to the map that the first one made instead of installing a new one;
    // otherwise the entries of variables tracked earlier would be gone.
    EXPECT_EQ(chart.map(), map);
    std::vector<std::string> entries;
    for (auto const& entry : CG::ConstMapIterator(map))
        entries.push_back(std::string(entry.key->name()) + ":" + entry.value->toString());
    // m now keeps the static matrix of its unknown bounds, in its old place.
    EXPECT_EQ(entries, (std::vector<std::string>{"m:double[?][?]", "v:double[4]"}));
}

TEST(RestoreSymbolicVars, OnlyAMatrixVariableCanBeTracked) {
    Chart chart;
    CG::Var* scalar = chart.global("s", "double");
    EXPECT_THROW(chart.track(scalar), foundation::AssertionFailure);
    // The assertion comes before the map is made, so a rejected variable leaves the chart coder as
    // it was.
    EXPECT_EQ(chart.map(), nullptr);
}

TEST(RestoreSymbolicVars, TheScopeTheChartFunctionAndItsUsesGetTheirTypesBackAndSizesFollow) {
    Chart chart;
    // g is read by both functions, but only step belongs to the chart. This separates what is done
    // to the variable itself, which is restored for everyone, from what is done to its uses, which
    // are restored in step alone.
    CG::Var* g = chart.global("g", "double[N][3]");
    CG::Fcn* step = chart.fcn("in double[N][3] u; out double[N][3] y; double[N][3] m;",
                              "m = u + g; y = m * 2.0;", "step", true);
    CG::Fcn* other = chart.fcn("double[N][3] z;", "z = g;", "other", false);
    CG::Var* u = chart.local(step, "u");
    CG::Var* m = chart.local(step, "m");
    for (CG::Var* var : {g, u, m}) chart.track(var);
    // As the caller would, with the variables variable-size.
    KTQCG::KTQPropagateSizes(step, {});
    KTQCG::KTQPropagateSizes(other, {});
    // Confirms the starting point: the sum is variable-size after the tracking and the propagation
    // above, so the double[N][3] that is expected of it later can only come from the run.
    ASSERT_EQ(first<CG::AddExpr>(step)->type()->toString(), "double[<:?][<:?]");

    chart.run();
    for (CG::Var* var : {g, u, m}) EXPECT_EQ(var->type()->toString(), "double[N][3]");
    for (CG::Var* var : {g, u, m})
        for (std::string const& use : Chart::useTypes(step, var))
            EXPECT_EQ(use, "double[N][3]*") << var->name();
    EXPECT_EQ(first<CG::AddExpr>(step)->type()->toString(), "double[N][3]");
    EXPECT_EQ(first<CG::MultiplyExpr>(step)->type()->toString(), "double[N][3]");
    // The function's type lists its inputs apart from the variables, so it has to be brought into
    // agreement with the restored type of u.
    EXPECT_EQ(step->fcnType()->inputs()[0]->toString(), "double[N][3]");
    // Uses in other functions keep their types; only the chart's function is propagated.
    EXPECT_EQ(Chart::useTypes(other, g), std::vector<std::string>{"double[<:?][<:?]*"});
    EXPECT_TRUE(chart.diagnostics().empty());
    EXPECT_EQ(QvTest::verifyFcn(step), std::vector<std::string>{});
    // The map stays, so a second run sets the same types again.
    chart.run();
    EXPECT_EQ(m->type()->toString(), "double[N][3]");
    EXPECT_TRUE(chart.diagnostics().empty());
}

TEST(RestoreSymbolicVars, AProxyStandingForTheChartFunctionIsResolvedInPlace) {
    Chart chart;
    // Not registered through the helper, because the test needs the handle that chartFunction
    // returns: its implementation becomes the proxy's target, and the handle itself is compared at
    // the end.
    CG::Fcn* step = chart.fcn("double[2] m; double[2] y;", "y = m;", "step", false);
    QV::ir::Function function = chart.fChart.chartFunction(step);
    QV::ir::State top = chart.fChart.chart()->getTopVirtualState();
    auto* proxy = new ContainerProxy();
    proxy->fTarget = function.impl();
    // The proxy takes the place of the function in the container list before the run. Afterwards
    // the same slot has to hold the function again, and the tracked variable's use in it must have
    // its static type.
    top->getContainers()[0] = QV::ir::Container(proxy);
    chart.track(chart.local(step, "m"));
    chart.run();
    EXPECT_EQ(top->getContainers()[0], function);
    EXPECT_EQ(Chart::useTypes(step, chart.local(step, "m")),
              std::vector<std::string>{"double[2]*"});
}

TEST(RestoreSymbolicVars, WithoutTrackedUsesInTheFunctionSizesStayButItsTypeFollowsItsParameters) {
    Chart chart;
    // Tracking g makes sure that a map exists, although step does not use g.
    chart.track(chart.global("g", "double[2]"));
    CG::Fcn* step =
        chart.fcn("in double[<:?] u; double[<:?] b; double[<:?] y;", "y = b;", "step", true);
    // Changed behind the transform's back: neither is tracked.
    chart.local(step, "b")->setType(chart.type("double[2]"));
    chart.local(step, "u")->setType(chart.type("double[5]"));
    chart.run();
    // The use of b still says double[<:?]* although b itself is now double[2], so the uses were
    // not refreshed from their variables. The function's type, in contrast, picks up the double[5]
    // of u even though no tracked variable is used in the function.
    EXPECT_EQ(Chart::useTypes(step, chart.local(step, "b")),
              std::vector<std::string>{"double[<:?]*"});
    EXPECT_EQ(step->fcnType()->inputs()[0]->toString(), "double[5]");
}

// Covers two ways of having nothing to restore: a chart in which nothing was tracked, so that no
// map was made, and a coder without a chart coder. In the first, d and y have no known bounds and
// still go unreported, so the reports depend on the map being there.
TEST(RestoreSymbolicVars, WithoutAMapOrAChartCoderNothingChangesAndNothingIsReported) {
    Chart chart;
    CG::Fcn* step = chart.fcn("double[<:?] d; double[<:?] y;", "y = d;", "step", true);
    chart.run();
    EXPECT_TRUE(chart.diagnostics().empty());
    EXPECT_EQ(chart.local(step, "d")->type()->toString(), "double[<:?]");

    CG::Ctx ctx;
    QvTest::IrReader reader(&ctx);
    reader.readFcn("double[<:?] d; double[<:?] y;", "y = d;");
    QV::cdr::CtxCoder noChart(&ctx, QV::cdr::CodingSettings{.fSimulation = true});
    host::HostServices services;
    RestoreSymbolicVars(&services, &noChart).apply(ctx.globalScope());
    EXPECT_TRUE(services.errors().diagnostics().empty());
    QV::xform::AbstractTransformFactory const* factory =
        QV::xform::Dictionary::get().get("RestoreSymbolicVars");
    ASSERT_NE(factory, nullptr);
    // The factory does not skip the transform even without a chart coder, so the transform itself
    // has to cope with that case.
    EXPECT_FALSE(factory->skip(&services, &noChart));
}

TEST(RestoreSymbolicVars, UsesOfVariablesWithoutKnownBoundsAreReportedAtTheirRootsUnlessBothFlags) {
    struct Row {
        bool fFirst;
        bool fSecond;
        std::size_t fReports;
    };
    for (Row const& row :
         {Row{false, false, 3}, Row{true, false, 3}, Row{false, true, 3}, Row{true, true, 0}}) {
        Chart chart;
        // An empty map restores nothing, but the uses are still looked at.
        CG::MemPool* pool = chart.fChart.chartCoder().chartCoderSlot14();
        // The map is installed by hand because tracking a variable would also put an entry into
        // it. It is built with placement new in the pool that tracking uses too, so there is no
        // matching delete.
        chart.fChart.chartCoder().setSymbolicVarMap(::new (mempool_alloc_fast(
            pool, sizeof(QV::cdr::SymbolicVarMap))) QV::cdr::SymbolicVarMap(pool));
        CG::Fcn* step = chart.fcn("double[<:?] d; double[:4] e; double[<:?] y;",
                                  "y = d + 1.0; e = e;", "step", true);
        CG::Fcn* other = chart.fcn("double[<:N] k; double[<:?] w;", "w = k;", "other", false);
        chart.run(row.fFirst, row.fSecond);
        std::vector<host::Diagnostic> const& reports = chart.diagnostics();
        ASSERT_EQ(reports.size(), row.fReports) << row.fFirst << row.fSecond;
        if (row.fReports == 0) continue;
        // y and d in the first statement, w in the other function; e and k have bounds.
        std::vector<CG::Node*> const roots{first<CG::AssignExpr>(step), first<CG::AssignExpr>(step),
                                           first<CG::AssignExpr>(other)};
        // A report names the root of the statement instead of the variable use, so the uses of y
        // and d in y = d + 1.0 give the same assignment twice, followed by the assignment in the
        // other function.
        for (std::size_t i = 0; i < reports.size(); ++i) {
            EXPECT_EQ(reports[i].fMessage.component(), "Quorvel:TypeChecking");
            EXPECT_EQ(reports[i].fMessage.identifier(), "ErrorsDuringTypeProp");
            EXPECT_EQ(reports[i].fMessage.numArgs(), 0U);
            EXPECT_FALSE(reports[i].fLogged);
            EXPECT_EQ(reports[i].fNode, roots[i]) << i;
        }
    }
}

TEST(RestoreSymbolicVars, APrototypeHasNoUsesToReportAndIsPassedOver) {
    Chart chart;
    // Brings the map into being; without one the run would report nothing at all, and the missing
    // report for the prototype would prove nothing.
    chart.track(chart.global("g", "double[2]"));
    CG::FcnBuilder prototype(chart.scope(), "ext");
    prototype.createInput("x", chart.type("double[<:?]"));
    prototype.setIsPrototype(true);
    // A prototype has no graph, so the search for uses has to test for null before it walks a
    // function of the scope.
    ASSERT_EQ(prototype.create()->cfg(), nullptr);
    CG::Fcn* step = chart.fcn("double[<:?] w;", "w = w;", "step", true);
    chart.run();
    std::vector<host::Diagnostic> const& reports = chart.diagnostics();
    // Both reports belong to w = w, where the written and the read w count as one use each. The
    // prototype's input has no known bounds either but adds no report, since a parameter alone is
    // not a use.
    ASSERT_EQ(reports.size(), 2U);
    for (host::Diagnostic const& report : reports)
        EXPECT_EQ(report.fNode, first<CG::AssignExpr>(step));
}

TEST(RestoreSymbolicVars, AShapeConflictIsReportedAtItsNodeAndTheRunGoesOn) {
    Chart chart;
    // u is 3 by 2 and a is 2 by 3, so the assignment a = u cannot be given a size once u has its
    // static type back.
    CG::Fcn* step = chart.fcn("in double[3][2] u; double[2][3] a; double[<:?] w;", "a = u; w = w;",
                              "step", true);
    chart.track(chart.local(step, "u"));
    chart.run();
    std::vector<host::Diagnostic> const& reports = chart.diagnostics();
    // The conflict, then the use of w, which has no known bounds.
    ASSERT_EQ(reports.size(), 3U);
    // The three reports are one for the conflict and two for w = w, one for each side. The
    // conflict comes first because it is found during propagation, before the uses are checked for
    // bounds.
    EXPECT_EQ(reports[0].fMessage.identifier(), "ErrorsDuringTypeProp");
    EXPECT_EQ(reports[0].fNode, first<CG::AssignExpr>(step));
    // The function's type still receives the restored type of u, so the conflict does not keep the
    // later steps from being done.
    EXPECT_EQ(step->fcnType()->inputs()[0]->toString(), "double[3][2]");
    EXPECT_EQ(QvTest::verifyFcn(step), std::vector<std::string>{});
}

TEST(RestoreSymbolicVars, AFailedAssertionDuringPropagationIsNotTakenForAConflict) {
    Chart chart;
    CG::Fcn* step = chart.fcn("double[2] m; double[2] y;", "m = m; y = y;", "step", true);
    chart.track(chart.local(step, "m"));
    // m stays tracked and in use, so that propagation takes place at all; the uses of y lose their
    // variable, which makes propagation fail on an assertion.
    for (CG::VarExpr* use : CG::CfgExprWalk<CG::VarExpr>(step->cfg()))
        if (use->var() == chart.local(step, "y")) use->setVar(nullptr);
    // A shape conflict becomes a diagnostic and the run goes on, but a failed assertion has to
    // leave the transform as an exception, without a diagnostic that would present it as an error
    // in the chart.
    EXPECT_THROW(chart.run(), foundation::AssertionFailure);
    EXPECT_TRUE(chart.diagnostics().empty());
}

TEST(RestoreSymbolicVars, BrokenInvariantsOfTheChartAndTheMapAreAssertions) {
    struct Row {
        char const* fCondition;
        // Called once the chart has its function and g is tracked, so that each row spoils a
        // single condition of a chart that is otherwise in order.
        void (*fBreak)(Chart&, CG::Var*);
    };
    for (Row const &row : {
             Row{"fChartCoder->getChart()->getTopVirtualState()->getContainers().size() == 1",
                 [](Chart& aChart, CG::Var*) { aChart.fcn("", "", "second", true); }},
             Row{"destType != nullptr",
                 [](Chart& aChart, CG::Var* aVar) {
                     aChart.map()->put(aVar, static_cast<CG::MatrixType*>(aVar->type()), nullptr);
                 }},
         }) {
        Chart chart;
        chart.fcn("", "", "step", true);
        CG::Var* g = chart.global("g", "double[2]");
        chart.track(g);
        row.fBreak(chart, g);
        try {
            chart.run();
            ADD_FAILURE() << "no assertion: " << row.fCondition;
        } catch (foundation::AssertionFailure const& failure) {
            // The text of the condition is searched for in the message, so an assertion raised
            // elsewhere does not pass for the expected one. Rewording the condition in the
            // transform means changing the row as well.
            EXPECT_NE(failure.message().find(std::string("Assertion failed: ") + row.fCondition),
                      std::string::npos)
                << failure.message();
        }
    }
}

} // namespace
