#include "construct/CreateDataWrittenToVector.hpp"

#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "chart/Model.hpp"
#include "coder/CtxCoder.hpp"
#include "framework/Dictionary.hpp"
#include "host/ChartBuilder.hpp"
#include "host/HostServices.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

QV::cdr::CodingSettings const kRuntimeErrors{.fSimulation = true, .fJitRuntimeError = true};

/// A chart of the numeric action language under a top virtual state, and its run.
struct Rig {
    host::HostServices fServices;
    host::ChartBuilder fChart;
    QV::ir::State fTop;

    explicit Rig(QV::cdr::CodingSettings aTarget = kRuntimeErrors,
                 QV::TransformOptionSettings aOptions = {})
        : fServices(aOptions), fChart("chart", aTarget) {
        fTop = fChart.state("top");
        fChart.chart()->fTopVirtualState = fTop;
    }

    /// A local datum of the container, instrumented or not.
    CG::Var* datum(std::string const& aName, QV::ir::Container aIn, bool aInstrumented = true) {
        CG::Var* var = fChart.data(aName, fChart.types().doubleType(), host::kLocalData, aIn);
        fChart.coder().getVarInfo(var)->getData()->getVariable()->variableFlagA = aInstrumented;
        return var;
    }

    bool skipped() {
        return QV::xform::Dictionary::get()
            .get("CreateDataWrittenToVector")
            ->skip(&fServices, &fChart.coder());
    }

    /// Runs the transform as a schedule does and takes the memento that it left.
    std::unique_ptr<QV::xform::CreateDataWrittenToVectorMemento> run() {
        QV::xform::Dictionary::get()
            .get("CreateDataWrittenToVector")
            ->create(&fServices, &fChart.coder())
            ->apply(fChart.scope());
        return fChart.coder().fetchMemento<QV::xform::CreateDataWrittenToVectorMemento>();
    }

    /// The numbered variables in the order of numbering, as names.
    static std::vector<std::string> numbered(QV::xform::DataWrittenToVectorInfo const& aInfo) {
        std::vector<std::string> names;
        for (CG::Var* var : *aInfo.fVars) names.emplace_back(var->name());
        return names;
    }
};

TEST(CreateDataWrittenToVector, NumbersInstrumentedDataParentStateFirstAndDeclaresOneFlagEach) {
    Rig rig;
    QV::ir::State child = rig.fChart.state("child", rig.fTop);
    CG::Var* c = rig.datum("c", child);
    CG::Var* a = rig.datum("a", rig.fTop);
    rig.datum("skipped", rig.fTop, false);
    CG::Var* b = rig.datum("b", rig.fTop);

    auto memento = rig.run();
    ASSERT_NE(memento, nullptr);
    ASSERT_NE(memento->fInfo, nullptr);
    QV::xform::DataWrittenToVectorInfo const& info = *memento->fInfo;
    EXPECT_EQ(Rig::numbered(info), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(*info.fVarToIndex->get(a), 0);
    EXPECT_EQ(*info.fVarToIndex->get(b), 1);
    EXPECT_EQ(*info.fVarToIndex->get(c), 2);

    CG::Var* vector = memento->fDataWrittenToVector;
    ASSERT_NE(vector, nullptr);
    EXPECT_EQ(std::string(vector->name()), "dataWrittenToVector");
    EXPECT_EQ(vector->scope(), rig.fChart.scope());
    auto const* type = static_cast<CG::StaticMatrixType const*>(vector->type());
    ASSERT_EQ(type->typeKind(), CG::TypeKind::StaticMatrix);
    EXPECT_EQ(type->numDimensions(), 1);
    EXPECT_EQ(type->dimension(0), 3U);
    EXPECT_EQ(type->base(), rig.fChart.types().boolType());
    EXPECT_EQ(rig.fChart.coder().getVarInfo(vector)->getVarType(), 63);
}

TEST(CreateDataWrittenToVector, AVariableMetTwiceTakesTwoPlacesAndKeepsItsLaterNumber) {
    Rig rig;
    CG::Var* a = rig.datum("a", rig.fTop);
    // A second datum that the coder maps to the same variable.
    CG::Var* alias = rig.datum("alias", rig.fTop);
    QV::ir::Variable aliasVariable = rig.fChart.coder().getVarInfo(alias)->getData()->getVariable();
    rig.fChart.coder().setVariableInfo(aliasVariable, {a, nullptr});

    auto memento = rig.run();
    ASSERT_NE(memento->fInfo, nullptr);
    EXPECT_EQ(Rig::numbered(*memento->fInfo), (std::vector<std::string>{"a", "a"}));
    EXPECT_EQ(*memento->fInfo->fVarToIndex->get(a), 1);
    auto const* type =
        static_cast<CG::StaticMatrixType const*>(memento->fDataWrittenToVector->type());
    EXPECT_EQ(type->dimension(0), 2U);
}

TEST(CreateDataWrittenToVector, WithoutInstrumentedDataTheMementoArrivesEmptyAndNothingIsDeclared) {
    for (bool withTop : {true, false}) {
        Rig rig;
        rig.datum("plain", rig.fTop, false);
        if (!withTop) {
            rig.datum("unreachable", rig.fTop);
            rig.fChart.chart()->fTopVirtualState = QV::ir::State();
        }
        std::size_t members = rig.fChart.scope()->size();
        auto memento = rig.run();
        ASSERT_NE(memento, nullptr);
        ASSERT_NE(memento->fInfo, nullptr);
        EXPECT_TRUE(memento->fInfo->fVars->empty());
        EXPECT_EQ(memento->fDataWrittenToVector, nullptr);
        EXPECT_EQ(rig.fChart.scope()->size(), members);
    }
}

TEST(CreateDataWrittenToVector, TheMementoIsHandedOverAlsoWhenTheScopeWasNotProcessed) {
    Rig rig;
    rig.datum("a", rig.fTop);
    QV::xform::Dictionary::get()
        .get("CreateDataWrittenToVector")
        ->create(&rig.fServices, &rig.fChart.coder())
        .reset();
    auto memento = rig.fChart.coder().fetchMemento<QV::xform::CreateDataWrittenToVectorMemento>();
    ASSERT_NE(memento, nullptr);
    EXPECT_EQ(memento->fInfo, nullptr);
    EXPECT_EQ(memento->fDataWrittenToVector, nullptr);
}

TEST(CreateDataWrittenToVector, RunsOnlyForRuntimeErrorCheckingOfANumericLanguageChart) {
    struct Case {
        char const* fWhat;
        QV::cdr::CodingSettings fTarget;
        bool fDisabled;
        int fActionLanguage;
        bool fNoDataWritten;
        bool fPfb;
        bool fSkipped;
    };
    QV::cdr::CodingSettings const jitOnly{.fSimulation = true, .fJit = true};
    QV::cdr::CodingSettings const codegen{.fJitRuntimeError = true, .fKTQ = true};
    Case const cases[] = {
        {"runs", kRuntimeErrors, false, 1, false, false, false},
        {"disabled by the options", kRuntimeErrors, true, 1, false, false, true},
        {"not simulating", codegen, false, 1, false, false, true},
        {"no run-time errors", jitOnly, false, 1, false, false, true},
        {"other action language", kRuntimeErrors, false, 0, false, false, true},
        {"data written not tracked", kRuntimeErrors, false, 1, true, false, true},
        {"function block", kRuntimeErrors, false, 1, false, true, true},
    };
    for (Case const& c : cases) {
        QV::TransformOptionSettings options;
        options.fDisablesDataWrittenVector = c.fDisabled;
        Rig rig(c.fTarget, options);
        QV::ir::Chart chart = rig.fChart.chart();
        chart->fActionLanguage = c.fActionLanguage;
        chart->chartNoDataWrittenFlag = c.fNoDataWritten;
        chart->chartPfbFlag = c.fPfb;
        EXPECT_EQ(rig.skipped(), c.fSkipped) << c.fWhat;
    }
    // Without services the options are not asked.
    Rig rig;
    EXPECT_FALSE(QV::xform::CreateDataWrittenToVector::skip(nullptr, &rig.fChart.coder()));
}

} // namespace
