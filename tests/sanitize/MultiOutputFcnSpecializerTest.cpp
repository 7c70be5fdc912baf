#include "sanitize/MultiOutputFcnSpecializer.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "framework/Dictionary.hpp"
#include "host/HostServices.hpp"
#include "support/Evaluator.hpp"
#include "support/IrReader.hpp"
#include "support/Verifier.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace {

using QV::xform::MultiOutputFcnSpecializer;
using QvTest::Value;

/// A kind of functions that hold the user's actions: their calls are specialised.
constexpr QV::CdrFcnTypeEnum kActionKind = 2;

/// The callees, in the context's global scope: f3 with three outputs, f2 with two, g1 with one and
/// g0 with none. Each counts its calls in the global `calls`, so a run shows that a discarded call
/// still happens.
class SpecializerRig {
public:
    SpecializerRig()
        : fTypes(&fCtx), fCoder(&fCtx, {}), fChartCoder(QV::ir::Chart(new QV::ir::Chart::Impl())),
          fReader(&fCtx) {
        fCoder.setChartCoder(&fChartCoder);
        CG::VarFactory(&fCtx, fCtx.globalScope()).createVar("calls", fTypes.sint32Type());
        define("f3", "in int32 x; out int32 y1; out double y2; out int32 y3;",
               "calls = calls + 1; y1 = x + 1; y2 = x * 2.5; y3 = x - 3;");
        define("f2", "in int32 x; out int32 y1; out int32 y2;",
               "calls = calls + 1; y1 = x * 3; y2 = x * 4;");
        define("g1", "in int32 x; out int32 y;", "calls = calls + 1; y = x + 7;");
        define("g0", "in int32 x;", "calls = calls + 1;");
    }

    CG::Fcn* define(std::string_view aName, std::string_view aDecls, std::string_view aBody,
                    QV::CdrFcnTypeEnum aKind = kActionKind) {
        CG::Fcn* fcn = fReader.readFcn(aDecls, aBody, aName);
        fCoder.setFcnInfo(fcn, {.fType = aKind});
        return fcn;
    }
    /// A caller with the input x and the outputs r, q and p.
    CG::Fcn* caller(std::string_view aBody, std::string_view aName = "step",
                    QV::CdrFcnTypeEnum aKind = kActionKind) {
        return define(aName, "in int32 x; out int32 r; out double q; out int32 p;", aBody, aKind);
    }

    int numFcns() {
        int count = 0;
        for (CG::Symbol* symbol : *fCtx.globalScope()) count += CG::Fcn::isa(symbol) ? 1 : 0;
        return count;
    }

    void run() { MultiOutputFcnSpecializer(&fServices, &fCoder).apply(fCtx.globalScope()); }

    /// The caller's outputs for x = 4, and the calls counted.
    std::vector<Value> evaluate(CG::Fcn* aCaller) {
        QvTest::Evaluator run(&fCtx);
        std::vector<Value> results = run.call(aCaller, {Value::integer(fTypes.sint32Type(), 4)});
        results.push_back(run.global("calls"));
        return results;
    }

    CG::Ctx fCtx;
    CG::TypeFactory fTypes;
    QV::cdr::CtxCoder fCoder;
    QV::cdr::ChartCoder fChartCoder;
    host::HostServices fServices;
    QvTest::IrReader fReader;
};

/// The calls of a function in the order that the transform visits them.
std::vector<CG::AbstractCallExpr*> callsOf(CG::Fcn* aFcn) {
    std::vector<CG::AbstractCallExpr*> calls;
    for (CG::Stmt* stmt : CG::statements(aFcn->cfg()))
        for (CG::AbstractCallExpr* call : CG::postOrder<CG::AbstractCallExpr>(stmt))
            calls.push_back(call);
    return calls;
}

CG::Fcn* firstCallee(CG::Fcn* aFcn) {
    std::vector<CG::AbstractCallExpr*> calls = callsOf(aFcn);
    return calls.empty() ? nullptr : calls.front()->calleeFcn();
}

std::vector<std::string> namesOf(std::vector<CG::Var*> const& aVars) {
    std::vector<std::string> names;
    for (CG::Var* var : aVars) names.emplace_back(var->name());
    return names;
}

std::vector<CG::Type*> typesOf(std::vector<CG::Var*> const& aVars) {
    std::vector<CG::Type*> types;
    for (CG::Var* var : aVars) types.push_back(var->type());
    return types;
}

TEST(MultiOutputFcnSpecializer, ACallThatUsesFewerOutputsCallsASpecialisationOfTheFunction) {
    struct Row {
        char const* fBody;
        int fOutputsUsed;
    };
    Row const rows[] = {
        {"f3(x);", 0},
        {"r = f3(x);", 1},
        {"[r, q] = f3(x);", 2},
        // A value that feeds another call is used.
        {"p = g1(f3(x));", 1},
        {"f2(x);", 0},
    };
    for (Row const& row : rows) {
        SpecializerRig rig;
        CG::Fcn* step = rig.caller(row.fBody);
        std::vector<Value> const before = rig.evaluate(step);
        CG::Fcn* callee = firstCallee(step);
        rig.run();

        CG::Fcn* specialization = firstCallee(step);
        ASSERT_NE(specialization, callee) << row.fBody;
        EXPECT_STREQ(specialization->name(), callee->name()) << row.fBody;
        EXPECT_EQ(specialization->scope(), rig.fCtx.globalScope()) << row.fBody;
        EXPECT_EQ(namesOf(specialization->inputs()), namesOf(callee->inputs())) << row.fBody;
        EXPECT_EQ(typesOf(specialization->inputs()), typesOf(callee->inputs())) << row.fBody;
        std::vector<CG::Var*> const used(callee->outputs().begin(),
                                         callee->outputs().begin() + row.fOutputsUsed);
        EXPECT_EQ(namesOf(specialization->outputs()), namesOf(used)) << row.fBody;
        EXPECT_EQ(typesOf(specialization->outputs()), typesOf(used)) << row.fBody;
        // Its body calls the full function with every output: the used ones into its own outputs,
        // the others into locals named and typed like them.
        std::string outputs;
        for (CG::Var* output : callee->outputs())
            outputs += (outputs.empty() ? "" : ", ") + std::string(output->name());
        EXPECT_EQ(QvTest::bodyText(specialization->cfg()),
                  "[" + outputs + "] = " + callee->name() + "(x);")
            << row.fBody;
        std::vector<CG::AbstractCallExpr*> inner = callsOf(specialization);
        ASSERT_EQ(inner.size(), 1U) << row.fBody;
        EXPECT_EQ(inner.front()->calleeFcn(), callee) << row.fBody;
        auto* full = static_cast<CG::MultiOutputCallExpr*>(inner.front());
        for (int i = row.fOutputsUsed; i < callee->numOutputs(); ++i) {
            auto* local = static_cast<CG::VarExpr*>(full->output(static_cast<std::uint32_t>(i)));
            EXPECT_EQ(local->var()->scope(), specialization->localScope()) << row.fBody;
            EXPECT_EQ(local->var()->type(), callee->outputType(i)) << row.fBody;
        }
        QV::cdr::FcnInfo const* info = rig.fCoder.getFcnInfo(specialization);
        ASSERT_NE(info, nullptr) << row.fBody;
        EXPECT_EQ(info->getType(), QV::xform::CDR_MULTI_OUTPUT_SPECIALIZATION_FCN);

        EXPECT_EQ(rig.evaluate(step), before) << row.fBody;
        EXPECT_EQ(rig.fServices.errors().diagnostics().size(), 0U) << row.fBody;
        EXPECT_EQ(QvTest::verifyFcn(step), std::vector<std::string>{}) << row.fBody;
        EXPECT_EQ(QvTest::verifyFcn(specialization), std::vector<std::string>{}) << row.fBody;
    }
}

TEST(MultiOutputFcnSpecializer, CallsThatUseEveryOutputOrOfAFunctionWithOneKeepTheirCallee) {
    for (char const* body : {"[r, q, p] = f3(x);", "[r, p] = f2(x);", "r = g1(x);", "g1(x);",
                             "[r, p] = g1(x);", "g0(x);"}) {
        SpecializerRig rig;
        CG::Fcn* step = rig.caller(body);
        CG::Fcn* callee = firstCallee(step);
        int const fcns = rig.numFcns();
        rig.run();
        EXPECT_EQ(firstCallee(step), callee) << body;
        EXPECT_EQ(rig.numFcns(), fcns) << body;
        EXPECT_EQ(rig.fServices.errors().diagnostics().size(), 0U) << body;
    }
}

TEST(MultiOutputFcnSpecializer, OneSpecialisationServesEveryCallWithTheSameCalleeAndOutputsUsed) {
    SpecializerRig rig;
    CG::Fcn* step = rig.caller("r = f3(x); p = f3(x) + 1; [r, q] = f3(x); f3(x); r = f2(x);");
    CG::Fcn* other = rig.caller("p = f3(x); f3(x);", "other");
    int const fcns = rig.numFcns();
    rig.run();

    std::vector<CG::AbstractCallExpr*> calls = callsOf(step);
    std::vector<CG::AbstractCallExpr*> otherCalls = callsOf(other);
    ASSERT_EQ(calls.size(), 5U);
    ASSERT_EQ(otherCalls.size(), 2U);
    CG::Fcn* one = calls[0]->calleeFcn();
    EXPECT_EQ(calls[1]->calleeFcn(), one);
    EXPECT_EQ(otherCalls[0]->calleeFcn(), one);
    EXPECT_EQ(otherCalls[1]->calleeFcn(), calls[3]->calleeFcn());
    std::vector<CG::Fcn*> const distinct = {one, calls[2]->calleeFcn(), calls[3]->calleeFcn(),
                                            calls[4]->calleeFcn()};
    for (std::size_t i = 0; i < distinct.size(); ++i)
        for (std::size_t j = i + 1; j < distinct.size(); ++j) EXPECT_NE(distinct[i], distinct[j]);
    // (f3, 1), (f3, 2), (f3, 0) and (f2, 1).
    EXPECT_EQ(rig.numFcns(), fcns + 4);
}

TEST(MultiOutputFcnSpecializer, ACallOfMoreOutputsThanDeclaredIsReportedAndKeepsItsCallee) {
    struct Row {
        char const* fBody;
        long fRequested;
        char const* fCallee;
        long fDeclared;
    };
    Row const rows[] = {
        {"r = g0(x);", 1, "g0", 0},
        {"[r, q, p] = f2(x);", 3, "f2", 2},
    };
    for (Row const& row : rows) {
        SpecializerRig rig;
        CG::Fcn* step = rig.caller(row.fBody);
        CG::AbstractCallExpr* call = callsOf(step).front();
        CG::Fcn* callee = call->calleeFcn();
        int const fcns = rig.numFcns();
        rig.run();

        EXPECT_EQ(firstCallee(step), callee) << row.fBody;
        EXPECT_EQ(rig.numFcns(), fcns) << row.fBody;
        std::vector<host::Diagnostic> const& diagnostics = rig.fServices.errors().diagnostics();
        ASSERT_EQ(diagnostics.size(), 1U) << row.fBody;
        host::Diagnostic const& diagnostic = diagnostics.front();
        EXPECT_EQ(diagnostic.fSeverity, host::Severity::Error);
        EXPECT_EQ(diagnostic.fNode, call) << row.fBody;
        EXPECT_EQ(diagnostic.fMessage.component(), "Quorvel:cdr");
        EXPECT_EQ(diagnostic.fMessage.identifier(), "TooManyOutputsMultiOutput");
        using Argument = resource_core::BaseMsgID::Argument;
        EXPECT_EQ(diagnostic.fMessage.args(),
                  (std::vector<Argument>{row.fRequested, std::string(row.fCallee), row.fDeclared}))
            << row.fBody;
        EXPECT_EQ(QvTest::verifyFcn(step), std::vector<std::string>{}) << row.fBody;
    }
}

TEST(MultiOutputFcnSpecializer, FunctionsOfTheExcludedKindsOrWithoutInformationKeepTheirCalls) {
    for (QV::CdrFcnTypeEnum kind : QV::xform::kNeverSpecialized) {
        SpecializerRig rig;
        CG::Fcn* step = rig.caller("r = f3(x); f2(x);", "step", kind);
        std::vector<CG::Fcn*> callees;
        for (CG::AbstractCallExpr* call : callsOf(step)) callees.push_back(call->calleeFcn());
        rig.run();
        std::vector<CG::Fcn*> after;
        for (CG::AbstractCallExpr* call : callsOf(step)) after.push_back(call->calleeFcn());
        EXPECT_EQ(after, callees) << kind;
    }
    SpecializerRig rig;
    CG::Fcn* step = rig.fReader.readFcn("in int32 x; out int32 r;", "r = f3(x);", "unknown");
    CG::Fcn* callee = firstCallee(step);
    rig.run();
    EXPECT_EQ(firstCallee(step), callee);
}

TEST(MultiOutputFcnSpecializer, IsSkippedWithoutAChartCoder) {
    QV::xform::AbstractTransformFactory* factory =
        QV::xform::Dictionary::get().get("MultiOutputFcnSpecializer");
    ASSERT_NE(factory, nullptr);
    SpecializerRig rig;
    EXPECT_FALSE(factory->skip(&rig.fServices, &rig.fCoder));
    rig.fCoder.setChartCoder(nullptr);
    EXPECT_TRUE(factory->skip(&rig.fServices, &rig.fCoder));
}

} // namespace
