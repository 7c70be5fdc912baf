#include "type/InsertVariableSizeMatrixAssertions.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/base/Tag.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/stmt/Stmt.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "host/ChartBuilder.hpp"
#include "host/HostServices.hpp"
#include "support/Evaluator.hpp"
#include "support/IrReader.hpp"
#include "support/Verifier.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace {

using QvTest::Evaluator;
using QvTest::Value;

constexpr QV::cdr::CodingSettings kJitChecks{
    .fSimulation = true, .fJit = true, .fJitRuntimeError = true};

/// Variable-size p, q, s and v, static m and n, a scalar x, and prototypes with static and
/// variable-size inputs, one of them variadic.
constexpr char kDecls[] = "double[:4][:5] p, q, s, r; double[:6] v; double[4][5] m, n; double x; "
                          "fcn takesDyn(double[:4][:5], double[:4][:5]) -> (double); "
                          "fcn takesStatic(double, double[4][5]) -> (double); "
                          "fcn blend(double[:4][:5], double[:4][:5]) -> (double[:4][:5]); "
                          "fcn fromStatic(double[4][5]) -> (double[:4][:5]); "
                          "fcn logAll(double[:4][:5], ...) -> (double); "
                          "fcn split(double[4][5]) -> (double y1, double y2);";

/// A chart with its run-time structure dk, a function read from text and the transform's run.
struct Rig {
    host::HostServices fServices;
    host::ChartBuilder fChart;
    QvTest::IrReader fReader{&fChart.ctx()};
    CG::Fcn* fFcn = nullptr;

    explicit Rig(QV::cdr::CodingSettings aTarget = kJitChecks) : fChart("chart", aTarget) {
        CG::VarFactory vars(&fChart.ctx(), fChart.scope());
        fChart.chartCoder().vars().fDkStruct =
            vars.createVar("dk", fChart.types().opaquePointerType("DkStruct"));
    }

    CG::Fcn* read(std::string const& aBody, QV::CdrFcnTypeEnum aKind = 2) {
        fFcn = fReader.readFcn(kDecls, aBody);
        fChart.coder().registerFcn(fFcn, aKind);
        return fFcn;
    }
    CG::Fcn* global(char const* aName) {
        return static_cast<CG::Fcn*>(fChart.ctx().globalScope()->findByName(aName));
    }
    void flagCallee(char const* aName, bool QV::cdr::FcnInfoSettings::* aFlag,
                    QV::CdrFcnTypeEnum aKind = 2) {
        QV::cdr::FcnInfoSettings settings;
        settings.fType = aKind;
        if (aFlag != nullptr) settings.*aFlag = true;
        fChart.coder().setFcnInfo(global(aName), settings);
    }

    std::string run() {
        QV::xform::InsertVariableSizeMatrixAssertions transform(&fServices, &fChart.coder());
        transform.processFcn(fFcn);
        EXPECT_TRUE(QvTest::verifyFcn(fFcn).empty());
        return QvTest::bodyText(fFcn->cfg());
    }

    /// Each diagnostic as "identifier(arguments)@node kind".
    std::vector<std::string> diagnostics() const {
        std::vector<std::string> result;
        for (host::Diagnostic const& diagnostic : fServices.errors().diagnostics()) {
            EXPECT_EQ(diagnostic.fSeverity, host::Severity::Error);
            EXPECT_EQ(diagnostic.fMessage.component(), "Quorvel:cdr");
            std::string text = diagnostic.fMessage.identifier() + "(";
            for (std::size_t i = 0; i < diagnostic.fMessage.numArgs(); ++i) {
                auto const& arg = diagnostic.fMessage.arg(i);
                if (i != 0) text += ", ";
                text += std::holds_alternative<long>(arg) ? std::to_string(std::get<long>(arg))
                                                          : std::get<std::string>(arg);
            }
            std::string kind = diagnostic.fNode != nullptr ? diagnostic.fNode->className() : "none";
            result.push_back(text + ")@" + kind);
        }
        return result;
    }
};

std::string compare(std::string const& aPos, std::string const& aLater,
                    std::string const& aEarlier) {
    std::string dim = std::to_string(std::stoi(aPos) - 1);
    return "qv_array_size_mismatch_error(dk, 0u, 0u, 0u, " + aPos + "u, \"" + aLater +
           "\", (dimsof(" + aLater + "))[" + dim + "u], \"" + aEarlier + "\", (dimsof(" + aEarlier +
           "))[" + dim + "u]); ";
}

TEST(InsertVariableSizeMatrixAssertions, ComparesConsecutiveVariablesDimensionByDimension) {
    struct Row {
        char const* fBody;
        std::string fAfter;
    };
    Row const rows[] = {
        // The target is written, not read: r takes no part.
        {"r = p + q;", compare("1", "q", "p") + compare("2", "q", "p") + "r = p + q;"},
        // Consecutive pairs only: (p, q) and (q, s), never (p, s).
        {"r = p + q + s;", compare("1", "q", "p") + compare("2", "q", "p") +
                               compare("1", "s", "q") + compare("2", "s", "q") + "r = p + q + s;"},
        // A variable read twice counts once.
        {"r = p + q + p;", compare("1", "q", "p") + compare("2", "q", "p") + "r = p + q + p;"},
        {"r = p + p;", "r = p + p;"},
        {"r = blend(p, q);", compare("1", "q", "p") + compare("2", "q", "p") + "r = blend(p, q);"},
        // Matrix elements and scalar results are no matrix values of the statement.
        {"x = p[0u][1u] + q[1u][2u];", "x = p[0u][1u] + q[1u][2u];"},
        {"x = takesDyn(p, q);", "x = takesDyn(p, q);"},
        {"m = n + m;", "m = n + m;"},
    };
    for (Row const& row : rows) {
        Rig rig;
        rig.read(row.fBody);
        EXPECT_EQ(rig.run(), row.fAfter) << row.fBody;
        EXPECT_TRUE(rig.diagnostics().empty()) << row.fBody;
    }
}

TEST(InsertVariableSizeMatrixAssertions, ADimensionTheLaterVariableLacksCountsAsOne) {
    Rig rig;
    rig.read("r = blend(p, v);");
    EXPECT_EQ(rig.run(),
              "qv_array_size_mismatch_error(dk, 0u, 0u, 0u, 1u, \"v\", (dimsof(v))[0u], \"p\", "
              "(dimsof(p))[0u]); "
              "qv_array_size_mismatch_error(dk, 0u, 0u, 0u, 2u, \"v\", 1, \"p\", (dimsof(p))[1u]); "
              "r = blend(p, v);");
}

TEST(InsertVariableSizeMatrixAssertions, CallsCarryTheStatementsPlaceInTheChart) {
    Rig rig;
    QV::ir::State state = rig.fChart.state("A");
    rig.read("r = p + q;");
    CG::Stmt* stmt = nullptr;
    for (CG::Stmt* each : CG::statements(rig.fFcn->cfg()))
        if (CG::ExprStmt::isa(each)) stmt = each;
    ASSERT_NE(stmt, nullptr);
    rig.fChart.ctx().tags().set(
        stmt, CG::TagSourceLocation::category(),
        std::make_unique<CG::TagSourceLocation>(CG::SourceLocation{state->getTarid(), 12, 9, 0}));
    std::string const place = "(dk, " + std::to_string(state->getTarid()) + "u, 12u, 9u, ";
    std::string const body = rig.run();
    EXPECT_EQ(body.find("(dk, 0u"), std::string::npos) << body;
    EXPECT_NE(body.find(place + "1u"), std::string::npos) << body;
    EXPECT_NE(body.find(place + "2u"), std::string::npos) << body;
}

TEST(InsertVariableSizeMatrixAssertions, NothingIsInsertedWithoutJustInTimeErrorChecksOrAChart) {
    Rig rig({.fSimulation = true, .fJit = true});
    rig.read("r = p + q;");
    EXPECT_EQ(rig.run(), "r = p + q;");
    // The comparisons need the chart's run-time structure.
    Rig noChart;
    noChart.read("r = p + q;");
    noChart.fChart.coder().setChartCoder(nullptr);
    EXPECT_EQ(noChart.run(), "r = p + q;");
}

TEST(InsertVariableSizeMatrixAssertions, FunctionsOfExcludedKindsAreNotExamined) {
    // Kind 32 and the embedded numeric language's kinds; 0 stands for a function without
    // information, which is examined.
    for (QV::CdrFcnTypeEnum kind : {32, 3, 4}) {
        Rig rig;
        rig.read("r = p + q; m = p + n; takesStatic(x, p);", kind);
        EXPECT_EQ(rig.run(), "r = p + q; m = p + n; takesStatic(x, p);") << kind;
        EXPECT_TRUE(rig.diagnostics().empty()) << kind;
    }
    Rig rig;
    rig.fFcn = rig.fReader.readFcn(kDecls, "r = p + q;");
    EXPECT_EQ(rig.run(), compare("1", "q", "p") + compare("2", "q", "p") + "r = p + q;");
}

TEST(InsertVariableSizeMatrixAssertions, MixedStatementsAreReportedAndLeftAsTheyAre) {
    for (char const* body : {"m = p + n;", "r = p + q + n;", "r = blend(p, q) + m;"}) {
        Rig rig;
        rig.read(body);
        EXPECT_EQ(rig.run(), body);
        EXPECT_EQ(rig.diagnostics(),
                  std::vector<std::string>{"MixingDynMatAndNonDynMat()@ExprStmt"})
            << body;
    }
}

TEST(InsertVariableSizeMatrixAssertions,
     CalleesOfTheNumericLanguageOrTheBlockDiagramHideTheirArgs) {
    // Each call's own value is a variable-size matrix: what the statements would compare or mix
    // lies only in the arguments.
    constexpr char kBody[] = "r = blend(p, q) + s; r = fromStatic(m) + p;";
    for (QV::CdrFcnTypeEnum kind : {3, 4}) {
        Rig rig;
        rig.read(kBody);
        rig.flagCallee("blend", nullptr, kind);
        rig.flagCallee("fromStatic", nullptr, kind);
        // Outside the calls only s is left in the first, only p in the second: nothing to
        // compare, nothing mixed.
        EXPECT_EQ(rig.run(), kBody) << kind;
        EXPECT_TRUE(rig.diagnostics().empty()) << kind;
    }
    Rig rig;
    rig.read("r = blend(p, q);");
    rig.flagCallee("blend", &QV::cdr::FcnInfoSettings::fIsDaskernFcn);
    EXPECT_EQ(rig.run(), "r = blend(p, q);");
}

TEST(InsertVariableSizeMatrixAssertions, ArgumentsMustMatchTheKindOfTheirInputs) {
    Rig rig;
    // A call of several outputs is not checked.
    rig.read("x = takesStatic(x, p); x = takesDyn(m, q); x = takesDyn(p, q); [x, x] = split(p);");
    rig.run();
    EXPECT_EQ(rig.diagnostics(),
              (std::vector<std::string>{"FcnExpectsNonDynMatInputData(2, takesStatic)@CallExpr",
                                        "FcnExpectsDynMatInputData(1, takesDyn)@CallExpr"}));
}

TEST(InsertVariableSizeMatrixAssertions, InputsBeyondTheDeclaredOnesExpectNoVariableSizeMatrix) {
    Rig rig;
    rig.read("x = logAll(p, x, m, q); x = logAll(p);");
    rig.run();
    EXPECT_EQ(rig.diagnostics(),
              std::vector<std::string>{"FcnExpectsNonDynMatInputData(4, logAll)@CallExpr"});
}

TEST(InsertVariableSizeMatrixAssertions, FlaggedCalleesAndTheirArgumentsAreNotChecked) {
    using Flag = bool QV::cdr::FcnInfoSettings::*;
    for (Flag flag : {&QV::cdr::FcnInfoSettings::fFlag49, &QV::cdr::FcnInfoSettings::fFlag50}) {
        Rig rig;
        rig.read("x = takesDyn(m, takesStatic(x, p));");
        rig.flagCallee("takesDyn", flag);
        rig.run();
        EXPECT_TRUE(rig.diagnostics().empty());
    }
    // Of the numeric language's kinds, 3 is checked and the others are not.
    for (QV::CdrFcnTypeEnum kind : {3, 4}) {
        Rig rig;
        rig.read("x = takesStatic(x, p);");
        rig.flagCallee("takesStatic", nullptr, kind);
        rig.run();
        EXPECT_EQ(rig.diagnostics().size(), kind == 3 ? 1U : 0U) << kind;
    }
}

TEST(InsertVariableSizeMatrixAssertions, TheComparisonsReceiveTheSizesOfTheRun) {
    Rig rig;
    rig.fReader.readFcn(kDecls, "", "unused");
    CG::Ctx& ctx = rig.fChart.ctx();
    CG::TypeFactory types(&ctx);
    CG::Type* dyn = types.dynamicMatrixType(types.doubleType(), {4, 5}, {false, false}, true);
    CG::Type* vec = types.dynamicMatrixType(types.doubleType(), {6}, {false}, true);
    CG::VarFactory vars(&ctx, ctx.globalScope());
    vars.createVar("gp", dyn);
    vars.createVar("gv", vec);
    rig.fFcn = rig.fReader.readFcn("", "blend(gp, gv);", "instrumented");
    rig.run();

    Evaluator run(&ctx);
    run.global("gp") = Value::variableSize(dyn, {3, 2});
    run.global("gv") = Value::variableSize(vec, {5});
    run.global("dk") = Value::opaque(rig.fChart.chartCoder().getDkStructVar()->type(), 77);
    std::vector<std::vector<std::int64_t>> seen;
    run.handle("qv_array_size_mismatch_error", [&](std::vector<Value> const& aArgs) {
        EXPECT_EQ(aArgs.at(0).handle(), 77U);
        EXPECT_EQ(aArgs.at(5).text(), "gv");
        EXPECT_EQ(aArgs.at(7).text(), "gp");
        seen.push_back({aArgs.at(4).asInt(), aArgs.at(6).asInt(), aArgs.at(8).asInt()});
        return Value();
    });
    run.handle("blend", [&](std::vector<Value> const& aArgs) { return aArgs.at(0); });
    run.call(rig.fFcn);
    // Dimension by dimension: gv's size against gp's; gv has no second dimension.
    EXPECT_EQ(seen, (std::vector<std::vector<std::int64_t>>{{1, 5, 3}, {2, 1, 2}}));
}

} // namespace
