#include "compat/RowMajorPellamFcnCompatibility.hpp"
#include "compat/RowMajorQuorvelCompatibility.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "cg_ir/type/TypeTools.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "framework/Dictionary.hpp"
#include "host/ChartBuilder.hpp"
#include "host/HostServices.hpp"
#include "support/IrReader.hpp"
#include "support/Verifier.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace {

using QV::xform::RowMajorPellamFcnCompatibility;
using QV::xform::RowMajorQuorvelCompatibility;

TEST(RowMajorQuorvelCompatibility, TypeContainsNdLooksThroughPointersAndIntoStructures) {
    CG::Ctx ctx;
    CG::TypeFactory types(&ctx);
    CG::Type* real = types.doubleType();
    CG::Type* matrix23 = types.matrixType(real, {2, 3});
    CG::Type* vector3 = types.matrixType(real, {3});
    CG::StructType* inner = types.structType("Inner", ctx.globalScope());
    inner->addField("m", matrix23);
    CG::StructType* outer = types.structType("Outer", ctx.globalScope());
    outer->addField("k", real);
    outer->addField("in", inner);
    CG::StructType* byPointer = types.structType("ByPointer", ctx.globalScope());
    byPointer->addField("p", types.pointerType(inner));
    // A list node that points to itself, and two structures that point to each other.
    CG::StructType* node = types.structType("Node", ctx.globalScope());
    node->addField("next", types.pointerType(node));
    node->addField("v", vector3);
    CG::StructType* left = types.structType("Left", ctx.globalScope());
    CG::StructType* right = types.structType("Right", ctx.globalScope());
    left->addField("r", types.pointerType(right));
    right->addField("l", types.pointerType(left));
    right->addField("m", matrix23);
    struct Row {
        char const* fWhat;
        CG::Type* fType;
        bool fContains;
    };
    Row const rows[] = {
        {"null", nullptr, false},
        {"double", real, false},
        {"double[3]", vector3, false},
        {"double[2][3]", matrix23, true},
        {"double[2][3]**", types.pointerType(types.pointerType(matrix23)), true},
        {"double[1][1]", types.matrixType(real, {1, 1}), true},
        {"double[2][3][4]", types.matrixType(real, {2, 3, 4}), true},
        {"a nested structure field", outer, true},
        {"a field that points to one", byPointer, true},
        {"Inner[3]: the elements are not examined", types.matrixType(inner, {3}), false},
        {"an opaque pointer", types.opaquePointerType("Handle"), false},
        {"a structure that points to itself", node, false},
        {"structures that point to each other", left, true},
    };
    for (Row const& row : rows)
        EXPECT_EQ(RowMajorQuorvelCompatibility::typeContainsNd(row.fType), row.fContains)
            << row.fWhat;
}

TEST(RowMajorQuorvelCompatibility, TypeContainsNdDoesNotRecurseIntoNestedStructures) {
    // Deep enough that one stack frame per level would overflow the stack.
    constexpr int kDepth = 200000;
    CG::Ctx ctx;
    CG::TypeFactory types(&ctx);
    CG::StructType* innermost = types.structType("S0", ctx.globalScope());
    innermost->addField("m", types.matrixType(types.doubleType(), {2, 2}));
    CG::StructType* current = innermost;
    for (int i = 1; i < kDepth; ++i) {
        CG::StructType* next = types.structType("S" + std::to_string(i), ctx.globalScope());
        next->addField("in", current);
        current = next;
    }
    EXPECT_TRUE(RowMajorQuorvelCompatibility::typeContainsNd(current));
}

/// A function whose calls of cc and ceval are calls of custom code, ceval's through its
/// evaluation wrapper; g is no custom code.
struct CustomCodeRig {
    explicit CustomCodeRig(char const* aBody) {
        fRead = QvTest::readFcn(
            "double[2][3] m; double[3] v; double[2][3]* p; double x; struct B { double[2][2] q; "
            "} b; fcn cc(double[2][3], double[2][3]) -> (double); fcn cc1(double[3]) -> "
            "(double); fcn ccp(double[2][3]*) -> (double); fcn ccb(struct B) -> (double); "
            "fcn ceval(double[2][3]) -> (double); fcn g(double[2][3]) -> (double);",
            aBody);
        fCoder = std::make_unique<QV::cdr::CtxCoder>(fRead.fCtx.get(), QV::cdr::CodingSettings{});
        for (char const* name : {"cc", "cc1", "ccp", "ccb", "ceval"}) {
            CG::Fcn* fcn = callee(name);
            fCoder->setFcnInfo(fcn, {.fIsCustomCodeFcn = true});
        }
        callee("ceval")->setIsCevalCall(true);
    }

    CG::Fcn* callee(char const* aName) const {
        CG::Symbol* symbol = fRead.fCtx->globalScope()->findByName(aName, CG::SymbolKind::Const);
        return CG::Fcn::cast(static_cast<CG::Const*>(symbol));
    }

    /// The variables of the references reported, in order.
    std::vector<std::string> run() {
        RowMajorQuorvelCompatibility(&fServices, fCoder.get()).processFcn(fRead.fFcn);
        std::vector<std::string> names;
        for (host::Diagnostic const& diagnostic : fServices.errors().diagnostics()) {
            EXPECT_EQ(diagnostic.fMessage.component(), "Quorvel:cdr");
            EXPECT_EQ(diagnostic.fMessage.identifier(),
                      "RowMajorNotSupportedForCustomCodeFcnWithND");
            EXPECT_EQ(diagnostic.fMessage.numArgs(), 0U);
            EXPECT_TRUE(CG::VarExpr::isa(diagnostic.fNode));
            if (CG::VarExpr::isa(diagnostic.fNode))
                names.emplace_back(static_cast<CG::VarExpr*>(diagnostic.fNode)->var()->name());
        }
        return names;
    }

    QvTest::ReadResult fRead;
    std::unique_ptr<QV::cdr::CtxCoder> fCoder;
    host::HostServices fServices;
};

TEST(RowMajorQuorvelCompatibility, ReportsEachReferenceToNDimensionalDataInACustomCodeCall) {
    using Names = std::vector<std::string>;
    struct Row {
        char const* fBody;
        Names fReported;
    };
    Row const rows[] = {
        {"x = cc(m, m);", {"m", "m"}},
        {"x = cc1(v);", {}},
        {"x = ccp(p) + ccp(&m);", {"p", "m"}},
        {"x = ccb(b);", {"b"}},
        // Through the evaluation wrapper, or not custom code at all.
        {"x = ceval(m) + g(m);", {}},
        // The whole tree of the call counts, calls nested in it too; x is a scalar.
        {"x = cc(m, m) + x;", {"m", "m"}},
        {"x = cc1(v) + ccp(&m);", {"m"}},
    };
    for (Row const& row : rows) {
        CustomCodeRig rig(row.fBody);
        std::string before = QvTest::bodyText(rig.fRead.cfg());
        EXPECT_EQ(rig.run(), row.fReported) << row.fBody;
        EXPECT_EQ(QvTest::bodyText(rig.fRead.cfg()), before) << row.fBody;
        EXPECT_EQ(QvTest::verifyFcn(rig.fRead.fFcn), std::vector<std::string>{}) << row.fBody;
    }
}

TEST(RowMajorQuorvelCompatibility, RunsForARowMajorLayoutWhenTheChartAsksForTheCheck) {
    struct Row {
        char const* fWhat;
        bool fDisabled;
        bool fRowMajor;
        bool fExtraChecks;
        int fActionLanguage;
        bool fNeedsCheck;
        bool fSkip;
    };
    Row const rows[] = {
        {"runs", false, true, true, 2, true, false},
        {"disabled", true, true, true, 2, true, true},
        {"column-major", false, false, true, 2, true, true},
        {"no extra checks", false, true, false, 2, true, true},
        {"numeric action language", false, true, true, 1, true, true},
        {"the coder does not ask", false, true, true, 2, false, true},
    };
    for (Row const& row : rows) {
        host::ChartBuilder chart("chart", {});
        QV::ir::Chart model = chart.chart();
        model->chartExtraChecksFlag = row.fExtraChecks;
        model->fActionLanguage = row.fActionLanguage;
        chart.chartCoder().setNeedsRowMajorChartCheck(row.fNeedsCheck);
        chart.coder().setCompileSettings(
            QV::cdr::CompileSettings({.fRowMajorArrayLayout = row.fRowMajor}));
        host::HostServices services({.fDisablesRowMajorChartCheck = row.fDisabled});
        EXPECT_EQ(RowMajorQuorvelCompatibility::skip(&services, &chart.coder()), row.fSkip)
            << row.fWhat;
    }
    CG::Ctx ctx;
    QV::cdr::CtxCoder noChart(&ctx, {});
    noChart.setCompileSettings(QV::cdr::CompileSettings({.fRowMajorArrayLayout = true}));
    host::HostServices services;
    EXPECT_TRUE(RowMajorQuorvelCompatibility::skip(&services, &noChart));
}

TEST(RowMajorPellamFcnCompatibility, RunsOnRequestForAFunctionBlockByTarget) {
    struct Row {
        char const* fWhat;
        QV::TransformOptionSettings fOptions;
        QV::cdr::CodingSettings fTarget;
        bool fSkip;
    };
    QV::TransformOptionSettings const on{.fEnablesRowMajorPfbCheck = true};
    Row const rows[] = {
        {"not enabled", {}, {.fVoxTarget = true}, true},
        {"disabled",
         {.fEnablesRowMajorPfbCheck = true, .fDisablesRowMajorPfbCheck = true},
         {.fVoxTarget = true},
         true},
        {"vox", on, {.fVoxTarget = true}, false},
        {"no target named", on, {}, true},
        {"ktq", on, {.fKTQ = true}, false},
        {"ktq, disabled for it",
         {.fEnablesRowMajorPfbCheck = true, .fDisablesRowMajorPfbCheckForKtq = true},
         {.fKTQ = true, .fVoxTarget = true},
         true},
        // The alternate target is no KTQ target: the structure target's option decides.
        {"alternate ktq, disabled for ktq",
         {.fEnablesRowMajorPfbCheck = true, .fDisablesRowMajorPfbCheckForKtq = true},
         {.fKTQ = true, .fDkStructTarget = true, .fAlternateTarget = true},
         false},
        {"dk struct", on, {.fDkStructTarget = true}, false},
        {"dk struct, disabled for it",
         {.fEnablesRowMajorPfbCheck = true, .fDisablesRowMajorPfbCheckForDkStruct = true},
         {.fDkStructTarget = true, .fVoxTarget = true},
         true},
    };
    for (Row const& row : rows) {
        host::ChartBuilder chart("chart", row.fTarget);
        QV::ir::Chart model = chart.chart();
        model->chartPfbFlag = true;
        host::HostServices services(row.fOptions);
        EXPECT_EQ(RowMajorPellamFcnCompatibility::skip(&services, &chart.coder()), row.fSkip)
            << row.fWhat;
        model->chartPfbFlag = false;
        EXPECT_TRUE(RowMajorPellamFcnCompatibility::skip(&services, &chart.coder())) << row.fWhat;
    }
    CG::Ctx ctx;
    QV::cdr::CtxCoder noChart(&ctx, {.fVoxTarget = true});
    host::HostServices services(on);
    EXPECT_TRUE(RowMajorPellamFcnCompatibility::skip(&services, &noChart));
}

TEST(RowMajorPellamFcnCompatibility, ReportsRowMajorTypesOnTheChartThenOnTheContext) {
    for (bool const rowMajor : {true, false}) {
        host::ChartBuilder chart("pfb", {.fVoxTarget = true});
        QvTest::IrReader reader(&chart.ctx());
        chart.data("m", reader.readType(rowMajor ? "double[2][2] rowmajor" : "double[2][2]"));
        host::HostServices services;
        QV::xform::RowMajorPellamFcnCompatibility(&services, &chart.coder())
            .processScope(chart.ctx().globalScope());
        auto const& diagnostics = services.errors().diagnostics();
        if (!rowMajor) {
            EXPECT_TRUE(diagnostics.empty());
            continue;
        }
        ASSERT_EQ(diagnostics.size(), 2U);
        EXPECT_EQ(diagnostics[0].fPlace, "chart \"pfb\"");
        EXPECT_EQ(diagnostics[1].fPlace, "context");
        for (host::Diagnostic const& diagnostic : diagnostics) {
            EXPECT_EQ(diagnostic.fMessage.component(), "Quorvel:cdr");
            EXPECT_EQ(diagnostic.fMessage.identifier(), "RowMajorIncompatibleInPFB");
            ASSERT_EQ(diagnostic.fMessage.numArgs(), 1U);
        }
        EXPECT_EQ(std::get<std::u16string>(diagnostics[0].fMessage.arg(0)), u"pfb");
    }
    // Without a chart, the context alone.
    QvTest::ReadResult read = QvTest::readFcn("double[2][2] rowmajor m;", "");
    QV::cdr::CtxCoder coder(read.fCtx.get(), {});
    host::HostServices services;
    RowMajorPellamFcnCompatibility(&services, &coder).processScope(read.fCtx->globalScope());
    ASSERT_EQ(services.errors().diagnostics().size(), 1U);
    EXPECT_EQ(services.errors().diagnostics()[0].fPlace, "context");
}

TEST(RowMajorCompatibility, BothChecksAreRegistered) {
    for (char const* name : {"RowMajorPellamFcnCompatibility", "RowMajorQuorvelCompatibility"})
        EXPECT_TRUE(QV::xform::Dictionary::get().contains(name)) << name;
}

} // namespace
