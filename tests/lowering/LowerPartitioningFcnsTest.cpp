#include "lowering/LowerPartitioningFcns.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/base/Tag.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/CfgExprWalk.hpp"
#include "cg_ir/print/Printer.hpp"
#include "cg_ir/symbol/Const.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "framework/Dictionary.hpp"
#include "host/HostServices.hpp"
#include "support/IrReader.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

namespace {

// raise takes a call of an imported event function; disable and enable take a name as text.
constexpr char kDecls[] = "fcn raise(unknown); fcn disable(unknown); fcn enable(unknown); "
                          "fcn ev(); fcn ev2(); fcn note(); fcn plain(int32); fcn anon(); int32 a;";

QV::cdr::CodingSettings const kSimulation{.fSimulation = true};
QV::cdr::CodingSettings const kDks{.fKTQ = true, .fDkStructTarget = true};
QV::cdr::CodingSettings const kVox{.fVoxTarget = true};
QV::cdr::CodingSettings const kDksWithVox{
    .fKTQ = true, .fDkStructTarget = true, .fVoxTarget = true};
QV::cdr::CodingSettings const kKtqWithVox{.fKTQ = true, .fVoxTarget = true};
/// Code generation for a target that supports none of the macro families.
QV::cdr::CodingSettings const kUnsupportedCodeGen{.fKTQ = true};

/// A diagnostic as a row writes it: the identifier with its arguments, and the node it blames.
struct Blame {
    std::string fMessage;
    std::string fNode;
    bool operator==(Blame const&) const = default;
};
std::ostream& operator<<(std::ostream& aOut, Blame const& aBlame) {
    return aOut << aBlame.fMessage << " at " << aBlame.fNode;
}

std::string messageText(resource_core::BaseMsgID const& aMessage) {
    std::string text = aMessage.identifier();
    if (aMessage.numArgs() == 0) return text;
    text += "(";
    for (std::size_t i = 0; i < aMessage.numArgs(); ++i) {
        if (i != 0) text += ", ";
        text += "\"" + std::get<std::string>(aMessage.arg(i)) + "\"";
    }
    return text + ")";
}

/// One function read from text, with a coder context for the target, a chart whose run-time
/// structure is the variable dkS, and the chart coder's kinds for the functions of kDecls.
struct Lowering {
    QvTest::ReadResult fRead;
    host::HostServices fServices;
    std::unique_ptr<QV::cdr::CtxCoder> fCoder;
    QV::cdr::ChartCoder fChart{QV::ir::Chart(new QV::ir::Chart::Impl())};

    Lowering(char const* aBody, QV::cdr::CodingSettings aTarget, bool aWithChart = true)
        : fRead(QvTest::readFcn(kDecls, aBody)),
          fCoder(std::make_unique<QV::cdr::CtxCoder>(fRead.fCtx.get(), aTarget)) {
        using namespace QV::xform;
        for (auto [name, kind] : {std::pair{"raise", CDR_RAISE_EVENT_FCN},
                                  {"disable", CDR_DISABLE_PARTITION_FCN},
                                  {"enable", CDR_ENABLE_PARTITION_FCN},
                                  {"ev", CDR_DASKERN_EVENT_FCN},
                                  {"ev2", CDR_DASKERN_EVENT_FCN},
                                  {"note", CDR_PARTITION_FLAG_FCN},
                                  {"plain", PartitioningFcnKind{2}}})
            fCoder->setFcnInfo(fcn(name), {.fType = kind});
        if (!aWithChart) return;
        fCoder->setChartCoder(&fChart);
        CG::Type* dkStruct = CG::TypeFactory(fRead.fCtx.get()).opaquePointerType("DkStruct");
        fChart.setDkStructVar(
            CG::VarFactory(fRead.fCtx.get(), fRead.fCtx->globalScope()).createVar("dkS", dkStruct));
    }

    CG::Fcn* fcn(char const* aName) const {
        return static_cast<CG::Fcn*>(fRead.fCtx->globalScope()->findByName(aName));
    }
    /// The first call of the body, before the lowering replaces it.
    CG::CallExpr* firstCall() const {
        return *CG::CfgPreOrderCallExprIterator(fRead.cfg()).begin();
    }
    Lowering& run() {
        QV::xform::LowerPartitioningFcns(&fServices, fCoder.get()).processFcn(fRead.fFcn);
        return *this;
    }
    std::string body() const { return QvTest::bodyText(fRead.cfg()); }
    std::vector<Blame> blames() const {
        std::vector<Blame> result;
        for (host::Diagnostic const& diagnostic : fServices.errors().diagnostics()) {
            EXPECT_EQ(diagnostic.fMessage.component(), "Quorvel:cdr");
            EXPECT_EQ(diagnostic.fSeverity, host::Severity::Error);
            result.push_back({messageText(diagnostic.fMessage),
                              CG::printExpr(static_cast<CG::Expr*>(diagnostic.fNode))});
        }
        return result;
    }
    /// The prototypes declared for the run time, each as "name(input: type, ...)".
    std::vector<std::string> prototypes() const {
        std::vector<std::string> result;
        for (CG::Symbol* symbol : *fCoder->getScopeForExternalPrototypes()) {
            auto* prototype = static_cast<CG::Fcn*>(symbol);
            EXPECT_EQ(prototype->fcnKind(), CG::FcnKind::ExternalPrototype);
            EXPECT_EQ(prototype->numOutputs(), 0);
            std::string text = std::string(prototype->name()) + "(";
            for (CG::Var* input : prototype->inputs())
                text += std::string(text.back() == '(' ? "" : ", ") + input->name() + ": " +
                        input->type()->toString();
            result.push_back(text + (prototype->isVek() ? ") vek" : ")"));
        }
        return result;
    }
};

struct Row {
    char const* fBody;
    char const* fAfter;
};

void expectLowered(QV::cdr::CodingSettings aTarget, std::initializer_list<Row> aRows) {
    for (Row const& row : aRows) {
        Lowering lowering(row.fBody, aTarget);
        EXPECT_EQ(lowering.run().body(), row.fAfter) << row.fBody;
        EXPECT_EQ(lowering.blames(), std::vector<Blame>{}) << row.fBody;
    }
}

TEST(LowerPartitioningFcns, InSimulationCallsTheChartRunTimeWithItsStructureAndTheName) {
    expectLowered(kSimulation, {
                                   {"disable(\"P1\");", "qv_disable_partition(dkS, \"P1\");"},
                                   {"enable(\"P1\");", "qv_enable_partition(dkS, \"P1\");"},
                                   {"raise(ev());", "qv_raise_event(dkS, \"ev\");"},
                                   {"if (a > 0) { raise(ev2()); } else { disable(\"P2\"); }",
                                    "if (a > 0) { qv_raise_event(dkS, \"ev2\"); } else { "
                                    "qv_disable_partition(dkS, \"P2\"); }"},
                                   // Calls of no special kind, and those without information, stay.
                                   {"plain(a); anon(); a = 1;", "plain(a); anon(); a = 1;"},
                               });
    Lowering lowering("disable(\"P1\"); raise(ev());", kSimulation);
    lowering.run();
    // Declared again for every call, with named inputs and no result.
    EXPECT_EQ(lowering.prototypes(),
              (std::vector<std::string>{"qv_disable_partition(S: opaque<DkStruct>, name: string)",
                                        "qv_raise_event(S: opaque<DkStruct>, name: string)"}));
}

TEST(LowerPartitioningFcns, InGeneratedCodeCallsAMacroWithTheRunTimeIndexOfTheName) {
    // The chart coder numbers events and partitions from 0, each in order of first request.
    expectLowered(kDks, {
                            {"disable(\"P1\"); enable(\"P2\"); disable(\"P1\"); raise(ev());",
                             "dksDisableTaskUsingRateIndex(dkS, 0); dksEnableTaskUsingRateIndex("
                             "dkS, 1); dksDisableTaskUsingRateIndex(dkS, 0); dksRaiseEvent(dkS, "
                             "0u);"},
                        });
    for (QV::cdr::CodingSettings target : {kVox, kDksWithVox, kKtqWithVox})
        expectLowered(target, {
                                  {"raise(ev()); raise(ev2()); raise(ev()); enable(\"P1\");",
                                   "VOXRaiseEvent(0u); VOXRaiseEvent(1u); VOXRaiseEvent(0u); "
                                   "VOXEnableTaskUsingRateIndex(0);"},
                              });

    Lowering dks("raise(ev()); disable(\"P1\");", kDks);
    dks.run();
    EXPECT_EQ(dks.prototypes(),
              (std::vector<std::string>{"dksRaiseEvent(S: opaque<DkStruct>, runtimeIndex: uint32)",
                                        "dksDisableTaskUsingRateIndex(S: opaque<DkStruct>, "
                                        "runtimeIndex: int32)"}));
    Lowering vox("raise(ev()); disable(\"P1\");", kVox);
    vox.run();
    EXPECT_EQ(vox.prototypes(),
              (std::vector<std::string>{"VOXRaiseEvent(runtimeIndex: uint32) vek",
                                        "VOXDisableTaskUsingRateIndex(runtimeIndex: int32) vek"}));
}

TEST(LowerPartitioningFcns, ReportsWhatTheTargetDoesNotSupportAndStillLowers) {
    Lowering codeGen("raise(ev()); disable(\"P1\"); enable(\"P2\");", kUnsupportedCodeGen);
    EXPECT_EQ(codeGen.run().body(), "VOXRaiseEvent(0u); VOXDisableTaskUsingRateIndex(0); "
                                    "VOXEnableTaskUsingRateIndex(1);");
    EXPECT_EQ(codeGen.blames(),
              (std::vector<Blame>{
                  {"PartitioningFcnsNotSupportedInCodeGen(\"raise\")", "raise(ev())"},
                  {"PartitioningFcnsNotSupportedInCodeGen(\"disable\")", "disable(\"P1\")"},
                  {"PartitioningFcnsNotSupportedInCodeGen(\"enable\")", "enable(\"P2\")"},
              }));

    struct ModelRefRow {
        QV::cdr::CodingSettings fTarget;
        char const* fAfter;
        std::vector<Blame> fBlames;
    };
    Blame const modelRef{"PartitioningFcnsNotSupportedInModelRef(\"disable\")", "disable(\"P1\")"};
    Blame const codeGenToo{"PartitioningFcnsNotSupportedInCodeGen(\"disable\")", "disable(\"P1\")"};
    for (ModelRefRow const& row :
         {ModelRefRow{kSimulation, "qv_disable_partition(dkS, \"P1\");", {modelRef}},
          ModelRefRow{kDks, "dksDisableTaskUsingRateIndex(dkS, 0);", {modelRef}},
          ModelRefRow{
              kUnsupportedCodeGen, "VOXDisableTaskUsingRateIndex(0);", {modelRef, codeGenToo}}}) {
        Lowering lowering("disable(\"P1\");", row.fTarget);
        lowering.fChart.setModelReferenceTarget(true);
        EXPECT_EQ(lowering.run().body(), row.fAfter);
        EXPECT_EQ(lowering.blames(), row.fBlames);
    }

    // A call with a bad argument in such a chart: the target's two reports come before the
    // argument's, and the call stays.
    Lowering all("disable(a);", kUnsupportedCodeGen);
    all.fChart.setModelReferenceTarget(true);
    EXPECT_EQ(all.run().body(), "disable(a);");
    EXPECT_EQ(all.blames(),
              (std::vector<Blame>{
                  {"PartitioningFcnsNotSupportedInModelRef(\"disable\")", "disable(a)"},
                  {"PartitioningFcnsNotSupportedInCodeGen(\"disable\")", "disable(a)"},
                  {"InvalidArgumentToDisableFcn", "disable(a)"},
              }));
}

TEST(LowerPartitioningFcns, AnEventInARaiseIsNoSendAndADirectCallOfOneIs) {
    struct DiagRow {
        char const* fBody;
        char const* fAfter;
        std::vector<Blame> fBlames;
    };
    for (DiagRow const& row : {
             DiagRow{"raise(ev());", "qv_raise_event(dkS, \"ev\");", {}},
             DiagRow{"ev(); raise(ev2());",
                     "ev(); qv_raise_event(dkS, \"ev2\");",
                     {{"InvalidSendForImportedEvent(\"ev\")", "ev()"}}},
             // The walk enters the operands of a call that stays.
             DiagRow{"plain(ev2());",
                     "plain(ev2());",
                     {{"InvalidSendForImportedEvent(\"ev2\")", "ev2()"}}},
             // So it does for a disable or enable that stays, but never for a raise's event.
             DiagRow{"disable(ev());",
                     "disable(ev());",
                     {{"InvalidArgumentToDisableFcn", "disable(ev())"},
                      {"InvalidSendForImportedEvent(\"ev\")", "ev()"}}},
         }) {
        Lowering lowering(row.fBody, kSimulation);
        EXPECT_EQ(lowering.run().body(), row.fAfter) << row.fBody;
        EXPECT_EQ(lowering.blames(), row.fBlames) << row.fBody;
    }
}

TEST(LowerPartitioningFcns, AnArgumentThatNamesNothingIsReportedAndTheCallStays) {
    struct DiagRow {
        char const* fBody;
        Blame fBlame;
    };
    for (DiagRow const& row : {
             DiagRow{"raise(plain(1));", {"InvalidArgumentToRaiseFcn", "raise(plain(1))"}},
             DiagRow{"raise(\"ev\");", {"InvalidArgumentToRaiseFcn", "raise(\"ev\")"}},
             DiagRow{"raise(anon());", {"InvalidArgumentToRaiseFcn", "raise(anon())"}},
             DiagRow{"raise();", {"InvalidArgumentToRaiseFcn", "raise()"}},
             DiagRow{"disable(a);", {"InvalidArgumentToDisableFcn", "disable(a)"}},
             DiagRow{"disable(3);", {"InvalidArgumentToDisableFcn", "disable(3)"}},
             DiagRow{"enable(2.5);", {"InvalidArgumentToEnableFcn", "enable(2.5)"}},
             DiagRow{"enable();", {"InvalidArgumentToEnableFcn", "enable()"}},
         }) {
        for (QV::cdr::CodingSettings target : {kSimulation, kDks}) {
            // The walk goes on to the next call.
            std::string body = std::string(row.fBody) + " enable(\"P1\");";
            Lowering lowering(body.c_str(), target);
            std::string after =
                std::string(row.fBody) + (target.fKTQ ? " dksEnableTaskUsingRateIndex(dkS, 0);"
                                                      : " qv_enable_partition(dkS, \"P1\");");
            EXPECT_EQ(lowering.run().body(), after);
            EXPECT_EQ(lowering.blames(), std::vector<Blame>{row.fBlame}) << row.fBody;
            EXPECT_EQ(lowering.fChart.raisedEventNames().size(), 0U) << row.fBody;
            EXPECT_EQ(lowering.fChart.disabledPartitionNames().size(), 0U) << row.fBody;
        }
    }
}

TEST(LowerPartitioningFcns, SimulationRegistersEachNameAsUtf16AndRaisingClearsThePartitionFlag) {
    Lowering sim("disable(\"P1\"); enable(\"Prüfung\"); disable(\"P1\"); note();", kSimulation);
    sim.run();
    EXPECT_EQ(sim.fChart.disabledPartitionNames(), (std::vector<std::u16string>{u"P1", u"P1"}));
    EXPECT_EQ(sim.fChart.enabledPartitionNames(), std::vector<std::u16string>{u"Prüfung"});
    EXPECT_EQ(sim.fChart.raisedEventNames(), std::vector<std::u16string>{});
    // The kind that only informs the chart coder clears the flag and stays.
    EXPECT_FALSE(sim.fChart.getPartitionFlag());
    EXPECT_EQ(sim.body(), "qv_disable_partition(dkS, \"P1\"); qv_enable_partition(dkS, "
                          "\"Prüfung\"); qv_disable_partition(dkS, \"P1\"); note();");

    Lowering raise("raise(ev());", kSimulation);
    raise.run();
    EXPECT_EQ(raise.fChart.raisedEventNames(), std::vector<std::u16string>{u"ev"});
    EXPECT_FALSE(raise.fChart.getPartitionFlag());

    Lowering switchOnly("disable(\"P1\"); enable(\"P2\");", kSimulation);
    switchOnly.run();
    EXPECT_TRUE(switchOnly.fChart.getPartitionFlag());

    // Generated code registers nothing; it asks for run-time indexes instead.
    Lowering codeGen("raise(ev()); disable(\"P1\");", kDks);
    codeGen.run();
    EXPECT_TRUE(codeGen.fChart.raisedEventNames().empty());
    EXPECT_TRUE(codeGen.fChart.disabledPartitionNames().empty());
    EXPECT_FALSE(codeGen.fChart.getPartitionFlag());
}

TEST(LowerPartitioningFcns, TheTextOfACharacterMatrixIsTheName) {
    auto matrixArgument = [](Lowering& aLowering, CG::Type* aElement,
                             std::vector<CG::Const*> const& aElements) {
        CG::Ctx* ctx = aLowering.fRead.fCtx.get();
        CG::Type* matrix = CG::TypeFactory(ctx).vectorType(aElement, aElements.size());
        CG::Const* constant = CG::ConstFactory(ctx, nullptr).staticMatrixConst(matrix, aElements);
        aLowering.firstCall()->setInput(
            0, CG::NodeFactory(aLowering.fRead.cfg(), nullptr).constExpr(constant));
    };
    for (QV::cdr::CodingSettings target : {kSimulation, kDks}) {
        Lowering lowering("enable(0);", target);
        CG::Ctx* ctx = lowering.fRead.fCtx.get();
        CG::ConstFactory consts(ctx, nullptr);
        // Padded with a NUL, as a matrix wider than its text is.
        matrixArgument(lowering, CG::TypeFactory(ctx).charType(),
                       {consts.charConst('P'), consts.charConst('2'), consts.charConst('\0')});
        lowering.run();
        EXPECT_EQ(lowering.blames(), std::vector<Blame>{});
        if (target.fKTQ) {
            EXPECT_EQ(lowering.body(), "dksEnableTaskUsingRateIndex(dkS, 0);");
            EXPECT_EQ(lowering.fChart.getPartitionRuntimeIndex(u"P2"), 0);
        } else {
            EXPECT_EQ(lowering.body(), "qv_enable_partition(dkS, \"P2\");");
            EXPECT_EQ(lowering.fChart.enabledPartitionNames(), std::vector<std::u16string>{u"P2"});
        }
    }

    // A matrix of numbers holds no text.
    Lowering numbers("enable(0);", kSimulation);
    CG::ConstFactory consts(numbers.fRead.fCtx.get(), nullptr);
    matrixArgument(numbers, CG::TypeFactory(numbers.fRead.fCtx.get()).sint32Type(),
                   {consts.signedInt32Const(80), consts.signedInt32Const(50)});
    CG::CallExpr* call = numbers.firstCall();
    numbers.run();
    EXPECT_EQ(numbers.blames(),
              (std::vector<Blame>{{"InvalidArgumentToEnableFcn", CG::printExpr(call)}}));
    EXPECT_TRUE(call->isInGraph());
}

TEST(LowerPartitioningFcns, TheNewCallTakesTheLocationOfTheOneItReplaces) {
    // Simulation and dks calls have two arguments, a VOX macro only the index.
    for (QV::cdr::CodingSettings target : {kSimulation, kDks, kVox}) {
        Lowering lowering("a = 1; disable(\"P1\");", target);
        CG::CallExpr* call = lowering.firstCall();
        lowering.fRead.fCtx->tags().set(
            call, CG::TagSourceLocation::category(),
            std::make_unique<CG::TagSourceLocation>(CG::SourceLocation{7, 3, 4, 0}));
        lowering.run();
        ASSERT_FALSE(call->isInGraph());
        EXPECT_NE(call->flags() & CG::kReplacedFlag, 0U);
        CG::CallExpr* lowered = lowering.firstCall();
        ASSERT_NE(lowered, call);
        std::vector<CG::Node const*> nodes{lowered};
        for (std::uint32_t i = 0; i < lowered->numInputs(); ++i) nodes.push_back(lowered->input(i));
        EXPECT_EQ(nodes.size(), target.fVoxTarget ? 2U : 3U) << lowering.body();
        for (CG::Node const* node : nodes) {
            ASSERT_NE(node->getLocation(), nullptr) << node->className() << " " << lowering.body();
            EXPECT_EQ(node->getLocation()->fObjectId, 7U) << lowering.body();
        }
    }
}

TEST(LowerPartitioningFcns, WithoutAChartCallsStayAndDirectSendsAreStillReported) {
    for (QV::cdr::CodingSettings target : {kSimulation, kDks, kVox}) {
        Lowering lowering("raise(ev()); disable(\"P1\"); note(); ev();", target, false);
        EXPECT_EQ(lowering.run().body(), "raise(ev()); disable(\"P1\"); note(); ev();");
        EXPECT_EQ(lowering.blames(),
                  (std::vector<Blame>{{"InvalidSendForImportedEvent(\"ev\")", "ev()"}}));
    }
}

TEST(LowerPartitioningFcns, WithoutARunTimeStructureOnlyTheVoxMacrosAreCalled) {
    char const* body = "raise(ev()); disable(\"P1\"); enable(\"P2\");";
    struct StructRow {
        QV::cdr::CodingSettings fTarget;
        char const* fAfter;
    };
    for (StructRow const& row : {
             StructRow{kSimulation, body},
             StructRow{kDks, body},
             // The macros take no structure.
             StructRow{kVox, "VOXRaiseEvent(0u); VOXDisableTaskUsingRateIndex(0); "
                             "VOXEnableTaskUsingRateIndex(1);"},
             StructRow{kDksWithVox, "VOXRaiseEvent(0u); VOXDisableTaskUsingRateIndex(0); "
                                    "VOXEnableTaskUsingRateIndex(1);"},
         }) {
        Lowering lowering(body, row.fTarget);
        lowering.fChart.setDkStructVar(nullptr);
        EXPECT_EQ(lowering.run().body(), row.fAfter);
        EXPECT_EQ(lowering.blames(), std::vector<Blame>{});
    }
}

TEST(LowerPartitioningFcns, RecognisesOnlyTheSimulationRunTimeFunctionsOfThePrototypeScope) {
    Lowering sim("raise(ev()); disable(\"P1\"); enable(\"P2\");", kSimulation);
    sim.run();
    std::vector<std::string> recognised;
    for (CG::Symbol* symbol : *sim.fCoder->getScopeForExternalPrototypes())
        if (QV::xform::isLoweredPartitionFcn(sim.fCoder.get(), static_cast<CG::Fcn*>(symbol)))
            recognised.push_back(symbol->name());
    EXPECT_EQ(recognised, (std::vector<std::string>{"qv_raise_event", "qv_disable_partition",
                                                    "qv_enable_partition"}));

    Lowering vox("raise(ev());", kVox);
    vox.run();
    CG::Fcn* macro = static_cast<CG::Fcn*>(vox.fCoder->getScopeForExternalPrototypes()->first());
    ASSERT_NE(macro, nullptr);
    EXPECT_FALSE(QV::xform::isLoweredPartitionFcn(vox.fCoder.get(), macro));
    // The right name in another scope.
    CG::Fcn* elsewhere =
        CG::FcnBuilderEz(sim.fRead.fCtx->globalScope(), "qv_raise_event").kind(2).create();
    EXPECT_FALSE(QV::xform::isLoweredPartitionFcn(sim.fCoder.get(), elsewhere));
    EXPECT_FALSE(QV::xform::isLoweredPartitionFcn(sim.fCoder.get(), nullptr));
}

TEST(LowerPartitioningFcns, IsRegisteredUnderItsNameNeverSkippedAndRunsOnEveryFunction) {
    auto* factory = QV::xform::Dictionary::get().get("LowerPartitioningFcns");
    Lowering lowering("disable(\"P1\");", kSimulation);
    EXPECT_FALSE(factory->skip(&lowering.fServices, lowering.fCoder.get()));
    std::unique_ptr<QV::xform::AbstractTransform> transform =
        factory->create(&lowering.fServices, lowering.fCoder.get());
    EXPECT_EQ(transform->name(), "LowerPartitioningFcns");
    transform->apply(lowering.fRead.fCtx->globalScope());
    EXPECT_EQ(lowering.body(), "qv_disable_partition(dkS, \"P1\");");
}

} // namespace
