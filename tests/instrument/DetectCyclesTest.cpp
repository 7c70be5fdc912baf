#include "instrument/DetectCycles.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/CfgExprWalk.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "framework/Dictionary.hpp"
#include "host/HostServices.hpp"
#include "support/Evaluator.hpp"
#include "support/IrReader.hpp"
#include "support/Verifier.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

QV::cdr::CodingSettings const kSimulation{.fSimulation = true};

/// A chart in simulation: its run-time structure dkS, an empty init function, and functions read
/// from text in the global scope, which the transform instruments.
struct Chart {
    CG::Ctx fCtx;
    QvTest::IrReader fReader{&fCtx};
    host::HostServices fServices;
    QV::cdr::CtxCoder fCoder{&fCtx, kSimulation};
    QV::cdr::ChartCoder fChartCoder{QV::ir::Chart(new QV::ir::Chart::Impl())};
    CG::Var* fDkStruct;
    CG::Fcn* fInit;

    explicit Chart(std::uint32_t aLimit = 2) {
        fCoder.setChartCoder(&fChartCoder);
        fCoder.setCompileSettings(QV::cdr::CompileSettings({.fCycleDepthLimit = aLimit}));
        fDkStruct = CG::VarFactory(&fCtx, fCtx.globalScope())
                        .createVar("dkS", types().opaquePointerType("DkStruct"));
        fChartCoder.setDkStructVar(fDkStruct);
        fInit = fReader.readFcn("", "", "init");
        fChartCoder.fcns().fInit = fInit;
    }

    CG::TypeFactory types() { return CG::TypeFactory(&fCtx); }

    /// A function of the chart whose chart-model object is aObjectId; its body comes with body(),
    /// once every function that it calls exists.
    CG::Fcn* fcn(char const* aName, std::uint32_t aObjectId, char const* aDecls = "") {
        CG::Fcn* fcn = fReader.readFcn(aDecls, "", aName);
        fCoder.setFcnInfo(fcn, {.fObjectId = aObjectId});
        return fcn;
    }
    void body(CG::Fcn* aFcn, char const* aBody) { fReader.readBody(aFcn, aBody); }

    void run() {
        ASSERT_FALSE(QV::xform::DetectCycles::skip(&fServices, &fCoder));
        QV::xform::DetectCycles(&fServices, &fCoder).apply(fCtx.globalScope());
    }

    /// The body on one line, once the graph is found sound.
    std::string text(CG::Fcn* aFcn) {
        EXPECT_EQ(QvTest::verifyFcn(aFcn), std::vector<std::string>{}) << aFcn->name();
        return QvTest::bodyText(aFcn->cfg());
    }

    /// The variables named "cycle_counter" of the scope, in member order.
    std::vector<CG::Var*> counters() {
        std::vector<CG::Var*> result;
        for (CG::Symbol* symbol : *fCtx.globalScope())
            if (CG::Var::isa(symbol) && std::string(symbol->name()) == "cycle_counter")
                result.push_back(static_cast<CG::Var*>(symbol));
        return result;
    }

    /// The counters that a function's body reads or writes.
    std::set<CG::Var*> countersUsedBy(CG::Fcn* aFcn) const {
        std::set<CG::Var*> used;
        for (CG::VarExpr* use : CG::CfgExprWalk<CG::VarExpr>(aFcn->cfg()))
            if (use->var()->flags() & CG::kCycleCounterVarFlag) used.insert(use->var());
        return used;
    }

    std::vector<CG::Fcn*> prototypes() const {
        std::vector<CG::Fcn*> result;
        for (CG::Symbol* symbol : *fCoder.getScopeForExternalPrototypes())
            result.push_back(static_cast<CG::Fcn*>(symbol));
        return result;
    }
};

TEST(DetectCycles, RunsOnlyWhenSimulatingAChart) {
    struct Row {
        QV::cdr::CodingSettings fTarget;
        bool fWithChart;
        bool fSkipped;
    };
    for (Row const& row : {Row{kSimulation, true, false}, Row{kSimulation, false, true},
                           Row{{.fKTQ = true}, true, true}}) {
        CG::Ctx ctx;
        host::HostServices services;
        QV::cdr::CtxCoder coder(&ctx, row.fTarget);
        QV::cdr::ChartCoder chartCoder{QV::ir::Chart(new QV::ir::Chart::Impl())};
        if (row.fWithChart) coder.setChartCoder(&chartCoder);
        EXPECT_EQ(QV::xform::DetectCycles::skip(&services, &coder), row.fSkipped)
            << row.fTarget.fSimulation << row.fWithChart;
        EXPECT_EQ(QV::xform::Dictionary::get().get("DetectCycles")->skip(&services, &coder),
                  row.fSkipped);
    }
    host::HostServices services;
    EXPECT_TRUE(QV::xform::DetectCycles::skip(&services, nullptr));
}

TEST(DetectCycles, LeavesAScopeWithoutCyclesAlone) {
    Chart chart;
    CG::Fcn* f = chart.fcn("f", 1);
    CG::Fcn* g = chart.fcn("g", 2);
    chart.body(f, "g(); g();");
    chart.body(g, "dkS = dkS;");
    chart.run();
    EXPECT_EQ(chart.text(f), "g(); g();");
    EXPECT_EQ(chart.text(g), "dkS = dkS;");
    EXPECT_EQ(chart.text(chart.fInit), "");
    EXPECT_TRUE(chart.counters().empty());
    EXPECT_TRUE(chart.prototypes().empty());
}

TEST(DetectCycles, EveryMemberChecksTheLimitThenCountsItselfInAndOutAndInitResetsTheCounter) {
    Chart chart(2);
    CG::Fcn* f = chart.fcn("f", 7);
    CG::Fcn* g = chart.fcn("g", 8);
    CG::Fcn* h = chart.fcn("h", 9);
    chart.body(f, "g();");
    chart.body(g, "if (dkS == dkS) { f(); }");
    chart.body(h, "h();"); // calls itself: a cycle of its own
    chart.body(chart.fInit, "f();");
    chart.run();

    EXPECT_EQ(chart.text(f), "if (cycle_counter > 2u) { qv_cycle_depth_limit_error(dkS, 7u, 2u); } "
                             "cycle_counter = cycle_counter + 1u; g(); "
                             "cycle_counter = cycle_counter - 1u;");
    EXPECT_EQ(chart.text(g), "if (cycle_counter > 2u) { qv_cycle_depth_limit_error(dkS, 8u, 2u); } "
                             "cycle_counter = cycle_counter + 1u; if (dkS == dkS) { f(); } "
                             "cycle_counter = cycle_counter - 1u;");
    EXPECT_EQ(chart.text(h), "if (cycle_counter > 2u) { qv_cycle_depth_limit_error(dkS, 9u, 2u); } "
                             "cycle_counter = cycle_counter + 1u; h(); "
                             "cycle_counter = cycle_counter - 1u;");
    // Each reset lands at the very start, so the second cycle's comes first.
    EXPECT_EQ(chart.text(chart.fInit), "cycle_counter = 0u; cycle_counter = 0u; f();");

    // One counter per cycle, in the order of the cycles' first members; a kernel variable that
    // the coder knows by its role.
    std::vector<CG::Var*> counters = chart.counters();
    ASSERT_EQ(counters.size(), 2U);
    for (CG::Var* counter : counters) {
        EXPECT_EQ(counter->type(), chart.types().uint32Type());
        EXPECT_TRUE(counter->isStatic());
        EXPECT_EQ(counter->flags(), std::uint32_t{CG::kCycleCounterVarFlag});
        QV::cdr::VarInfo const* info = chart.fCoder.getVarInfo(counter);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->getVarType(), 69);
        EXPECT_FALSE(info->getObject());
    }
    EXPECT_EQ(chart.countersUsedBy(f), std::set<CG::Var*>{counters[0]});
    EXPECT_EQ(chart.countersUsedBy(g), std::set<CG::Var*>{counters[0]});
    EXPECT_EQ(chart.countersUsedBy(h), std::set<CG::Var*>{counters[1]});
    EXPECT_EQ(chart.countersUsedBy(chart.fInit), (std::set<CG::Var*>{counters[0], counters[1]}));

    // The run time's function, declared once for each member: imported, without a result.
    std::vector<CG::Fcn*> prototypes = chart.prototypes();
    ASSERT_EQ(prototypes.size(), 3U);
    CG::Type* targetUint = chart.types().targetUintType();
    for (CG::Fcn* prototype : prototypes) {
        EXPECT_STREQ(prototype->name(), "qv_cycle_depth_limit_error");
        EXPECT_EQ(prototype->fcnKind(), CG::FcnKind::ExternalPrototype);
        EXPECT_TRUE(prototype->isImported());
        EXPECT_EQ(prototype->cfg(), nullptr);
        EXPECT_EQ(prototype->numOutputs(), 0);
        ASSERT_EQ(prototype->numInputs(), 3);
        EXPECT_EQ(prototype->inputType(0), chart.fDkStruct->type());
        EXPECT_EQ(prototype->inputType(1), targetUint);
        EXPECT_EQ(prototype->inputType(2), targetUint);
        EXPECT_FALSE(prototype->isPure());
        for (CG::Var* input : prototype->inputs()) EXPECT_FALSE(input->isReadOnlyAndConstInC());
    }
}

TEST(DetectCycles, AMemberWithoutFunctionInformationIsLeftAlone) {
    Chart chart(2);
    CG::Fcn* f = chart.fcn("f", 7);
    CG::Fcn* g = chart.fReader.readFcn("", "", "g"); // made by a transform: no information
    chart.body(f, "g();");
    chart.body(g, "f();");
    chart.run();
    EXPECT_EQ(chart.text(f), "if (cycle_counter > 2u) { qv_cycle_depth_limit_error(dkS, 7u, 2u); } "
                             "cycle_counter = cycle_counter + 1u; g(); "
                             "cycle_counter = cycle_counter - 1u;");
    EXPECT_EQ(chart.text(g), "f();");
}

/// What the run time is told when a cycle runs too deep: the identifier of the function entered,
/// the limit, and how many activations of the cycle were open.
struct Report {
    std::int64_t fObjectId;
    std::int64_t fLimit;
    std::int64_t fOpen;
    bool operator==(Report const&) const = default;
};
std::ostream& operator<<(std::ostream& aOut, Report const& aReport) {
    return aOut << "{id " << aReport.fObjectId << ", limit " << aReport.fLimit << ", open "
                << aReport.fOpen << "}";
}

/// Runs init, then aEntry on aInput, reporting each call of the run time's function.
std::vector<Report> runInstrumented(Chart& aChart, CG::Fcn* aEntry, std::int64_t aInput) {
    QvTest::Evaluator run(&aChart.fCtx);
    std::vector<Report> reports;
    CG::Var* counter = aChart.counters().at(0);
    run.handle("qv_cycle_depth_limit_error", [&](std::vector<QvTest::Value> const& aArgs) {
        EXPECT_EQ(aArgs.size(), 3U);
        EXPECT_FALSE(aArgs.at(0).isTrue()); // dkS, passed on as it is
        reports.push_back({aArgs.at(1).asInt(), aArgs.at(2).asInt(), run.global(counter).asInt()});
        return QvTest::Value();
    });
    run.global(counter) = QvTest::Value::integer(counter->type(), 5); // left from an earlier run
    run.call(aChart.fInit);
    EXPECT_EQ(run.global(counter).asInt(), 0);
    run.call(aEntry, {QvTest::Value::integer(aChart.types().uint32Type(), aInput)});
    // Every activation counted itself out again.
    EXPECT_EQ(run.global(counter).asInt(), 0);
    return reports;
}

TEST(DetectCycles, ReportsEachActivationThatFindsMoreThanTheLimitOpen) {
    struct Row {
        std::uint32_t fLimit;
        std::int64_t fActivations;
        std::vector<Report> fReports;
    };
    for (Row const& row : std::vector<Row>{
             {2, 3, {}},
             {2, 4, {{7, 2, 3}}},
             {2, 6, {{7, 2, 3}, {7, 2, 4}, {7, 2, 5}}},
             {0, 1, {}},
             {0, 2, {{7, 0, 1}}},
         }) {
        Chart chart(row.fLimit);
        CG::Fcn* f = chart.fcn("f", 7, "in uint32 n;");
        chart.body(f, "if (n > 1u) { f(n - 1u); }");
        chart.run();
        EXPECT_EQ(runInstrumented(chart, f, row.fActivations), row.fReports)
            << "limit " << row.fLimit << ", " << row.fActivations << " activations";
    }
}

TEST(DetectCycles, TheMembersOfACycleShareOneCount) {
    Chart chart(2);
    CG::Fcn* f = chart.fcn("f", 7, "in uint32 n;");
    CG::Fcn* g = chart.fcn("g", 8, "in uint32 n;");
    chart.body(f, "g(n);");
    chart.body(g, "if (n > 1u) { f(n - 1u); }");
    chart.run();
    // f, g, f, g: the fourth activation, of g, finds three open.
    EXPECT_EQ(runInstrumented(chart, f, 2), (std::vector<Report>{{8, 2, 3}}));
}

} // namespace
