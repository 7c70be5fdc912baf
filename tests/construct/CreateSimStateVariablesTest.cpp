#include "construct/CreateSimStateVariables.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "coder/Services.hpp"
#include "foundation/Assert.hpp"
#include "host/HostServices.hpp"
#include "support/IrReader.hpp"
#include "support/Verifier.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using QV::xform::CreateSimStateVariables;

constexpr QV::CdrFcnTypeEnum kTestFcn = 175;

QV::cdr::CodingSettings const kSimulation{.fSimulation = true};
QV::cdr::CodingSettings const kVoxCode{.fKTQ = true, .fVoxTarget = true};

/// A chart whose functions are read into the global scope, with a scope of its own for the
/// variables, a result enumeration "Result" declared in aEnumScope (the chart's by default) and
/// the test functions check (one input) and pair (two outputs).
struct Chart {
    CG::Ctx fCtx;
    QvTest::IrReader fReader{&fCtx};
    host::HostServices fServices;
    QV::cdr::CtxCoder fCoder;
    QV::cdr::ChartCoder fChartCoder{QV::ir::Chart(new QV::ir::Chart::Impl())};
    CG::Scope* fScope = fCtx.globalScope()->createChild("chart");
    CG::EnumType* fResult;

    explicit Chart(QV::cdr::CodingSettings aSettings, bool aResultInGlobalScope = false)
        : fCoder(&fCtx, aSettings) {
        fCoder.setChartCoder(&fChartCoder);
        fChartCoder.vars().fScope = fScope;
        fChartCoder.setNeedsSimStateVariables(true);
        CG::TypeFactory types(&fCtx);
        fResult = types.enumType("Result", aResultInGlobalScope ? fCtx.globalScope() : fScope,
                                 types.sint32Type());
        fResult->addEnumerator("Pass", 1);
        fResult->addEnumerator("Fail", 2);
        fChartCoder.setSimStateEnumType(fResult);
        fReader.readFcn("fcn check(int32);", "", "unused");
        tests("check");
    }

    /// Gives the prototype of that name the kind of a test function.
    void tests(char const* aName) {
        auto* fcn = static_cast<CG::Fcn*>(fCtx.globalScope()->findByName(aName));
        fCoder.setFcnInfo(fcn, {.fType = kTestFcn});
    }

    CG::Fcn* fcn(char const* aName, QV::CdrFcnTypeEnum aKind, char const* aBody,
                 char const* aDecls = "int32 a;") {
        CG::Fcn* fcn = fReader.readFcn(aDecls, aBody, aName);
        fCoder.setFcnInfo(fcn, {.fType = aKind});
        return fcn;
    }

    void run() { CreateSimStateVariables(&fServices, &fCoder).apply(fCtx.globalScope()); }

    std::vector<CG::Var*> chartVars() const {
        std::vector<CG::Var*> vars;
        for (CG::Symbol* symbol : *fScope)
            if (CG::Var::isa(symbol)) vars.push_back(static_cast<CG::Var*>(symbol));
        return vars;
    }
};

TEST(CreateSimStateVariables, TargetTestsFollowTheTargetQueries) {
    struct Row {
        char const* fWhat;
        QV::cdr::CodingSettings fSettings;
        bool fContinuousTime;
        bool fUnsupportedExtMode;
        bool fOtherUnsupported;
        bool fSupported;
    };
    Row const rows[] = {
        {"simulation, whatever else is set",
         {.fSimulation = true,
          .fKTQ = true,
          .fPLC = true,
          .fExtMode = true,
          .fDkStructTarget = true,
          .fCodingFlag10 = true},
         true,
         false,
         false,
         true},
        {"generated code alone", {.fKTQ = true}, false, false, true, false},
        {"generated code for the vox target", kVoxCode, false, false, false, true},
        {"no target query set", {}, false, false, false, true},
        {"ext mode alone", {.fExtMode = true}, false, true, false, false},
        {"ext mode, sim-state target A",
         {.fExtMode = true, .fSimStateTargetA = true},
         false,
         false,
         false,
         true},
        {"ext mode, sim-state target B",
         {.fKTQ = true, .fExtMode = true, .fSimStateTargetB = true},
         false,
         false,
         false,
         true},
        {"ext mode, dk-struct target",
         {.fExtMode = true, .fDkStructTarget = true},
         false,
         false,
         false,
         false},
        {"continuous-time chart", kVoxCode, true, false, false, false},
        {"PLC", {.fKTQ = true, .fPLC = true, .fVoxTarget = true}, false, false, false, false},
        {"no-sim-state target A",
         {.fKTQ = true, .fVoxTarget = true, .fNoSimStateTargetA = true},
         false,
         false,
         false,
         false},
        {"no-sim-state target B",
         {.fKTQ = true, .fVoxTarget = true, .fNoSimStateTargetB = true},
         false,
         false,
         false,
         false},
        {"no-sim-state target C",
         {.fKTQ = true, .fVoxTarget = true, .fNoSimStateTargetC = true},
         false,
         false,
         false,
         false},
        {"coding flag 10",
         {.fKTQ = true, .fVoxTarget = true, .fCodingFlag10 = true},
         false,
         false,
         false,
         false},
        {"coding flag 33",
         {.fKTQ = true, .fVoxTarget = true, .fCodingFlag33 = true},
         false,
         false,
         false,
         false},
    };
    for (Row const& row : rows) {
        Chart chart(row.fSettings);
        QV::ir::Chart model = chart.fChartCoder.getChart();
        model->isContinuousTime = row.fContinuousTime;
        EXPECT_EQ(CreateSimStateVariables::codingForUnsupportedExtMode(&chart.fCoder),
                  row.fUnsupportedExtMode)
            << row.fWhat;
        EXPECT_EQ(CreateSimStateVariables::codingForOtherUnsupportedTargets(&chart.fCoder),
                  row.fOtherUnsupported)
            << row.fWhat;
        EXPECT_EQ(CreateSimStateVariables::isTargetSupported(&chart.fServices, &chart.fCoder),
                  row.fSupported)
            << row.fWhat;
        EXPECT_EQ(CreateSimStateVariables::skip(&chart.fServices, &chart.fCoder), !row.fSupported)
            << row.fWhat;
    }
}

TEST(CreateSimStateVariables, SkipsAChartWithoutSimulationStateOrWithoutChartCoder) {
    Chart chart(kSimulation);
    chart.fChartCoder.setNeedsSimStateVariables(false);
    EXPECT_TRUE(CreateSimStateVariables::skip(&chart.fServices, &chart.fCoder));

    QV::cdr::CtxCoder alone(&chart.fCtx, kSimulation);
    EXPECT_TRUE(CreateSimStateVariables::skip(&chart.fServices, &alone));
    EXPECT_TRUE(CreateSimStateVariables::isTargetSupported(&chart.fServices, &alone));
    // Without a chart coder a run makes nothing.
    alone.setFcnInfo(chart.fcn("f", 0, "check(a);"), {.fType = 0});
    alone.setFcnInfo(static_cast<CG::Fcn*>(chart.fCtx.globalScope()->findByName("check")),
                     {.fType = kTestFcn});
    CreateSimStateVariables(&chart.fServices, &alone).apply(chart.fCtx.globalScope());
    EXPECT_TRUE(chart.chartVars().empty());
    EXPECT_EQ(chart.fChartCoder.getSimStateVar1(), nullptr);
}

TEST(CreateSimStateVariables, InstrumentsEveryFunctionKindButTheListedOnes) {
    std::vector<QV::CdrFcnTypeEnum> const excluded = {38,  39,  42,  43,  44,  49, 50,  51,
                                                      58,  59,  60,  62,  63,  64, 152, 153,
                                                      154, 155, 156, 157, 175, 182};
    for (QV::CdrFcnTypeEnum kind = 0; kind <= 200; ++kind) {
        QV::cdr::FcnInfo info({.fType = kind});
        bool listed = std::find(excluded.begin(), excluded.end(), kind) != excluded.end();
        EXPECT_EQ(CreateSimStateVariables::doesFunctionNeedInstrumenting(&info), !listed) << kind;
    }
    EXPECT_FALSE(CreateSimStateVariables::doesFunctionNeedInstrumenting(nullptr));
}

TEST(CreateSimStateVariables, GivesEachTestCallOfAnInstrumentedFunctionAnEntry) {
    Chart chart(kSimulation);
    chart.fReader.readFcn("fcn other(int32); pure fcn pair(int32) -> (int32 y1, int32 y2);", "",
                          "unused2");
    chart.tests("pair");
    // Two calls in one statement, one in a branch: three in functions of kind 0.
    CG::Fcn* f = chart.fcn("f", 0, "check(a + 1); if (a > 0) { check(a); } other(a);");
    CG::Fcn* g = chart.fcn("g", 2, "check(2);");
    // Not counted: in a test function, in a function without information, a multi-output call
    // and a call of a function without information.
    chart.fcn("t", kTestFcn, "check(3);");
    chart.fReader.readFcn("int32 a;", "check(4);", "unknown");
    chart.fcn("m", 0, "[y1, y2] = pair(a);", "int32 a, y1, y2;");
    std::string const before = QvTest::bodyText(f->cfg()) + QvTest::bodyText(g->cfg());

    chart.run();

    std::vector<CG::Var*> vars = chart.chartVars();
    ASSERT_EQ(vars.size(), 2U);
    CG::Var* results = vars[0];
    CG::Var* times = vars[1];
    EXPECT_STREQ(results->name(), "dkTestFinalResult");
    EXPECT_STREQ(times->name(), "dkTestLastResultTime");
    CG::TypeFactory types(&chart.fCtx);
    EXPECT_EQ(results->type(), types.vectorType(chart.fResult, 3));
    EXPECT_EQ(times->type(), types.vectorType(types.doubleType(), 3));
    EXPECT_TRUE(results->isStatic());
    EXPECT_TRUE(times->isStatic());
    ASSERT_NE(chart.fCoder.getVarInfo(results), nullptr);
    ASSERT_NE(chart.fCoder.getVarInfo(times), nullptr);
    EXPECT_EQ(chart.fCoder.getVarInfo(results)->getVarType(), 81);
    EXPECT_EQ(chart.fCoder.getVarInfo(times)->getVarType(), 82);
    EXPECT_FALSE(chart.fCoder.getVarInfo(results)->getObject());
    EXPECT_EQ(chart.fChartCoder.getSimStateVar1(), results);
    EXPECT_EQ(chart.fChartCoder.getSimStateVar2(), times);
    // The bodies stay as they were.
    EXPECT_EQ(QvTest::bodyText(f->cfg()) + QvTest::bodyText(g->cfg()), before);
    EXPECT_EQ(QvTest::verifyFcn(f), std::vector<std::string>{});
    EXPECT_EQ(chart.fChartCoder.getSimStateEnumType(), chart.fResult);
}

TEST(CreateSimStateVariables, MakesNothingWithoutATestCallOrWithoutAResultType) {
    for (bool hasResultType : {true, false}) {
        Chart chart(kSimulation);
        if (!hasResultType) chart.fChartCoder.setSimStateEnumType(nullptr);
        chart.fcn("f", 0, hasResultType ? "a = a + 1;" : "check(a);");
        chart.run();
        EXPECT_TRUE(chart.chartVars().empty()) << hasResultType;
        EXPECT_EQ(chart.fChartCoder.getSimStateVar1(), nullptr);
        EXPECT_EQ(chart.fChartCoder.getSimStateVar2(), nullptr);
    }
}

TEST(CreateSimStateVariables, OutsideSimulationDeclaresTheResultTypeInTheGlobalScope) {
    for (bool imported : {true, false}) {
        Chart chart(kVoxCode);
        chart.fResult->setImported(imported);
        chart.fcn("f", 0, "check(a);");
        chart.run();

        CG::Type* copy = chart.fChartCoder.getSimStateEnumType();
        ASSERT_TRUE(CG::EnumType::isa(copy));
        EXPECT_NE(copy, chart.fResult);
        EXPECT_EQ(copy->scope(), chart.fCtx.globalScope());
        EXPECT_STREQ(copy->name(), "Result");
        EXPECT_EQ(copy->isImported(), imported);
        auto* copied = static_cast<CG::EnumType*>(copy);
        ASSERT_EQ(copied->enumerators().size(), 2U);
        EXPECT_STREQ(copied->enumerators()[1].fName, "Fail");
        EXPECT_EQ(copied->enumerators()[1].fValue, 2);
        EXPECT_EQ(copied->getBaseType(), chart.fResult->getBaseType());
        std::vector<CG::Var*> vars = chart.chartVars();
        ASSERT_EQ(vars.size(), 2U);
        EXPECT_EQ(vars[0]->type(), CG::TypeFactory(&chart.fCtx).vectorType(copy, 1));
    }
}

TEST(CreateSimStateVariables, KeepsAResultTypeThatIsWhereItBelongs) {
    struct Row {
        QV::cdr::CodingSettings fSettings;
        bool fInGlobalScope;
    };
    // In simulation the type stays where it is; outside it, one in the global scope stays too.
    for (Row const& row : {Row{kSimulation, false}, Row{kVoxCode, true}}) {
        Chart chart(row.fSettings, row.fInGlobalScope);
        chart.fcn("f", 0, "check(a);");
        chart.run();
        EXPECT_EQ(chart.fChartCoder.getSimStateEnumType(), chart.fResult);
        EXPECT_EQ(chart.chartVars().size(), 2U);
    }
}

TEST(CreateSimStateVariables, OutsideSimulationAResultTypeOfAnotherKindFailsTheTypeCast) {
    Chart chart(kVoxCode);
    CG::StructType* record = CG::TypeFactory(&chart.fCtx).structType("Outcome", chart.fScope);
    chart.fChartCoder.setSimStateEnumType(record);
    chart.fcn("f", 0, "check(a);");
    try {
        chart.run();
        ADD_FAILURE() << "no failure for a result structure";
    } catch (foundation::AssertionFailure const& failure) {
        std::string const what = failure.what();
        EXPECT_NE(what.find("Failed to cast CG::Type"), std::string::npos) << what;
        EXPECT_NE(what.find("EnumType"), std::string::npos) << what;
    }
    EXPECT_EQ(chart.fChartCoder.getSimStateEnumType(), record);
    EXPECT_TRUE(chart.chartVars().empty());
}

/// Services of a caller that offers no lowering service.
struct WithoutLowering : host::HostServices {
    QV::LoweringService* getLoweringService() const override { return nullptr; }
};

TEST(CreateSimStateVariables, WithoutALoweringServiceTheResultTypeStaysWhereItIs) {
    Chart chart(kVoxCode);
    chart.fcn("f", 0, "check(a); check(a);");
    WithoutLowering services;
    CreateSimStateVariables(&services, &chart.fCoder).apply(chart.fCtx.globalScope());

    EXPECT_EQ(chart.fChartCoder.getSimStateEnumType(), chart.fResult);
    EXPECT_EQ(chart.fResult->scope(), chart.fScope);
    std::vector<CG::Var*> vars = chart.chartVars();
    ASSERT_EQ(vars.size(), 2U);
    EXPECT_EQ(vars[0]->type(), CG::TypeFactory(&chart.fCtx).vectorType(chart.fResult, 2));
}

} // namespace
