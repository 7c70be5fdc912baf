#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/print/Printer.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "driver/Driver.hpp"
#include "framework/AbstractTransform.hpp"
#include "framework/Dictionary.hpp"
#include "framework/Exceptions.hpp"
#include "host/HostServices.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

namespace {

using testing::ElementsAre;

QV::xform::driver::ReadableSchedule schedule(std::string const& aText) {
    QV::xform::driver::ReadableSchedule readable;
    std::istringstream in(aText);
    in >> readable;
    return readable;
}

TEST(Registry, TheFrameworkTransformsAreRegisteredWhenTheLibraryLoads) {
    auto const& dictionary = QV::xform::Dictionary::get();
    for (char const* name : {"Fallback", "FixCustomCodeCevalScope"}) {
        ASSERT_TRUE(dictionary.contains(name)) << name;
        host::HostServices services;
        QV::xform::AbstractTransformFactory* factory = dictionary.get(name);
        EXPECT_EQ(factory->getName(), name);
        CG::Ctx ctx;
        QV::cdr::CtxCoder coder(&ctx, {});
        EXPECT_EQ(&factory->create(&services, &coder)->name(), &factory->getName());
    }
}

TEST(Fallback, RunsOnlyForAChartInSimulation) {
    CG::Ctx ctx;
    host::HostServices services;
    QV::cdr::ChartCoder chart(QV::ir::Chart(new QV::ir::Chart::Impl()));
    auto* factory = QV::xform::Dictionary::get().get("Fallback");
    struct Row {
        bool fChart;
        bool fSimulation;
        bool fSkipped;
    };
    for (Row row : {Row{true, true, false}, Row{false, true, true}, Row{true, false, true},
                    Row{false, false, true}}) {
        QV::cdr::CtxCoder coder(&ctx, {.fSimulation = row.fSimulation});
        if (row.fChart) coder.setChartCoder(&chart);
        EXPECT_EQ(factory->skip(&services, &coder), row.fSkipped) << row.fChart << row.fSimulation;
    }
}

TEST(Fallback, EndsTheRunWhenTheLoweringServiceAsksAndAnnouncesTheEnd) {
    CG::Ctx ctx;
    host::HostServices services;
    QV::cdr::ChartCoder chart(QV::ir::Chart(new QV::ir::Chart::Impl()));
    QV::cdr::CtxCoder coder(&ctx, {.fSimulation = true});
    coder.setChartCoder(&chart);
    std::vector<std::string> seen;
    services.observer().setCallback([&seen](bool aBegin, std::string const& aName) {
        seen.push_back((aBegin ? "begin " : "end ") + aName);
    });
    QV::xform::driver::Driver driver(&services, &coder,
                                     schedule("digraph { START -> Fallback_1 -> END; }"));
    EXPECT_NO_THROW(driver.run(ctx.globalScope()));
    services.lowering().setNeedsFallback(true);
    EXPECT_THROW(driver.run(ctx.globalScope()), FallbackException);
    EXPECT_THAT(seen,
                ElementsAre("begin Fallback", "end Fallback", "begin Fallback", "end Fallback"));
}

TEST(FixCustomCodeCevalScope, RunsWithOptionThreeAndCustomCodeForSimulationOrTheTwoFlags) {
    CG::Ctx ctx;
    auto* factory = QV::xform::Dictionary::get().get("FixCustomCodeCevalScope");
    struct Row {
        bool fOption3, fCustomCode, fSimulation, fFlag28, fFlag33, fSkipped;
    };
    for (Row row :
         {Row{true, true, true, false, false, false}, Row{true, true, false, true, false, false},
          Row{true, true, false, false, true, false}, Row{true, true, false, false, false, true},
          Row{false, true, true, true, true, true}, Row{true, false, true, true, true, true}}) {
        host::HostServices services({.fOption3 = row.fOption3});
        QV::cdr::CtxCoder coder(&ctx, {.fSimulation = row.fSimulation,
                                       .fHasCustomCode = row.fCustomCode,
                                       .fCodingFlag28 = row.fFlag28,
                                       .fCodingFlag33 = row.fFlag33});
        EXPECT_EQ(factory->skip(&services, &coder), row.fSkipped)
            << row.fOption3 << row.fCustomCode << row.fSimulation << row.fFlag28 << row.fFlag33;
    }
}

TEST(FixCustomCodeCevalScope, BindsCevalCallsAndReportsWhatItCannotBind) {
    CG::Ctx ctx;
    CG::TypeFactory types(&ctx);
    host::HostServices services({.fOption3 = true});
    QV::cdr::CtxCoder coder(&ctx, {.fSimulation = true, .fHasCustomCode = true});
    auto wrapper = [&](char const* aName, int aInputs) {
        CG::FcnBuilderEz builder(ctx.globalScope(), aName);
        builder.kind(2);
        for (int i = 0; i < aInputs; ++i) builder.input("u", types.doubleType());
        CG::Fcn* fcn = builder.output("y", types.doubleType()).create();
        fcn->setIsCevalCall(true);
        return fcn;
    };
    CG::Fcn* filter = wrapper("cc_filter", 1);
    CG::Fcn* missing = wrapper("cc_missing", 0);
    CG::Fcn* wrongArity = wrapper("cc_gain", 1);
    // A declaration of the name for the other layout comes first; the lookup passes it over.
    CG::FcnBuilderEz(coder.getScopeForExternalPrototypes(), "cc_filter")
        .kind(2)
        .input("u", types.doubleType())
        .output("y", types.doubleType())
        .create()
        ->setMajorityMode(CG::FcnFlags::ExternalFcnMajorityModes::RowMajor);
    CG::Fcn* real = CG::FcnBuilderEz(coder.getScopeForExternalPrototypes(), "cc_filter")
                        .kind(2)
                        .input("u", types.doubleType())
                        .output("y", types.doubleType())
                        .create();
    CG::FcnBuilderEz(coder.getScopeForExternalPrototypes(), "cc_gain")
        .kind(2)
        .output("y", types.doubleType())
        .create();

    CG::FcnBuilder chart(ctx.globalScope(), "step");
    CG::Fcn* step = chart.create();
    CG::CoreConstructionFacade f(step, nullptr);
    CG::Var* y = f.localV("y", types.doubleType());
    f.appendExprS(f.assignE(y, f.callE(filter, {f.derefE(y)})));
    f.appendExprS(f.assignE(y, f.callE(missing)));
    f.appendExprS(f.assignE(y, f.callE(wrongArity, {f.derefE(y)})));

    QV::xform::driver::Driver driver(&services, &coder,
                                     schedule("digraph { FixCustomCodeCevalScope_1; }"));
    driver.run(ctx.globalScope());
    auto* first = static_cast<CG::ExprStmt*>(step->cfg()->start()->successor(0));
    auto* call = static_cast<CG::CallExpr*>(static_cast<CG::AssignExpr*>(first->expr())->rhs());
    EXPECT_EQ(call->calleeFcn(), real);
    ASSERT_EQ(services.errors().diagnostics().size(), 2u);
    auto const& diagnostics = services.errors().diagnostics();
    EXPECT_EQ(diagnostics[0].fSeverity, host::Severity::Error);
    EXPECT_EQ(diagnostics[0].fMessage.identifier(), "CustomCodeFunctionNotFound");
    EXPECT_EQ(std::get<std::string>(diagnostics[0].fMessage.arg(0)), "cc_missing");
    EXPECT_THAT(diagnostics[0].fPlace, testing::StartsWith("node CallExpr"));
    EXPECT_EQ(diagnostics[1].fSeverity, host::Severity::Warning);
    EXPECT_EQ(host::CollectingErrorManager::format(diagnostics[1]).substr(0, 74),
              "warning Torvik:CustomCode:CustomCodeFunctionArgumentCount(\"cc_gain\", 1, 0)");
}

} // namespace
