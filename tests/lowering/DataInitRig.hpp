#pragma once
// A chart with data to initialise: each datum's variable in the model, its initial value, and a
// function whose body initialises the data in order, lowered by LowerHighLevelNodes.

#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/print/Printer.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "coder/CtxCoder.hpp"
#include "foundation/Utf.hpp"
#include "host/ChartBuilder.hpp"
#include "host/HostServices.hpp"
#include "lowering/LowerHighLevelNodes.hpp"
#include "px/PxArray.hpp"
#include "support/Verifier.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace QvTest {

/// A double array of those dimensions, its elements given column by column.
inline std::shared_ptr<pxArray> pxValue(std::vector<std::size_t> aDims,
                                        std::vector<double> aColumnMajor) {
    std::shared_ptr<pxArray> value = pxCreateNumericArray(std::move(aDims), pxDOUBLE_CLASS, pxREAL);
    std::copy(aColumnMajor.begin(), aColumnMajor.end(), pxGetPr(value.get()));
    return value;
}

/// The settings of a target that the builder knows.
inline QV::cdr::CodingSettings settingsOf(char const* aTarget) {
    std::optional<QV::cdr::CodingSettings> settings = host::targetSettings(aTarget);
    if (!settings) throw std::invalid_argument(aTarget);
    return *settings;
}

class DataInitRig {
public:
    explicit DataInitRig(char const* aTarget = "sim")
        : fChart(std::make_unique<host::ChartBuilder>("chart", settingsOf(aTarget))) {}
    explicit DataInitRig(QV::cdr::CodingSettings aSettings)
        : fChart(std::make_unique<host::ChartBuilder>("chart", aSettings)) {}

    host::ChartBuilder& chart() { return *fChart; }
    CG::TypeFactory const& types() { return fChart->types(); }
    host::HostServices& services() { return fServices; }
    std::vector<host::Diagnostic> const& diagnostics() { return fServices.errors().diagnostics(); }

    /// A datum of the chart and the chart-model variable behind it.
    CG::Var* datum(std::string const& aName, CG::Type* aType,
                   host::DataScope aScope = host::kLocalData, QV::ir::Container aParent = {}) {
        return fChart->data(aName, aType, aScope, aParent);
    }
    QV::ir::Variable variable(CG::Var* aVar) {
        return fChart->coder().getVarInfo(aVar)->getObject()->getVariable();
    }
    /// Gives the datum a literal initial value and its declared size.
    void literal(CG::Var* aVar, std::shared_ptr<pxArray> aValue,
                 std::vector<std::uint64_t> aSize = {}, std::u16string aText = u"v") {
        QV::ir::Variable var = variable(aVar);
        var->fInitialValue = std::move(aValue);
        var->fSizeInfo = std::move(aSize);
        var->fInitialValueText = std::move(aText);
    }

    /// A function that initialises the data in order, lowered; its body as text.
    std::string lower(std::vector<CG::Var*> const& aData) {
        fFcn = fChart->function(
            "init", 1,
            [&](CG::CoreConstructionFacade& aFacade) {
                for (CG::Var* var : aData) {
                    CG::Expr* operands[] = {aFacade.varE(var)};
                    aFacade.append(aFacade.nodeFactory().chartStmt(4084, operands));
                }
            },
            fChart->untyped());
        QV::xform::LowerHighLevelNodes(&fServices, &fChart->coder()).apply(fChart->scope());
        EXPECT_EQ(verifyFcn(fFcn), std::vector<std::string>{});
        return CG::printBody(fFcn->cfg(), {true});
    }
    CG::Fcn* fcn() const { return fFcn; }

private:
    std::unique_ptr<host::ChartBuilder> fChart;
    host::HostServices fServices;
    CG::Fcn* fFcn = nullptr;
};

/// The identifier and arguments of a diagnostic, as "Id(arg, arg)" with text in quotes.
inline std::string summary(host::Diagnostic const& aDiagnostic) {
    std::string text = aDiagnostic.fMessage.identifier() + "(";
    bool first = true;
    for (auto const& argument : aDiagnostic.fMessage.args()) {
        if (!first) text += ", ";
        first = false;
        if (auto const* number = std::get_if<long>(&argument))
            text += std::to_string(*number);
        else if (auto const* narrow = std::get_if<std::string>(&argument))
            text += "'" + *narrow + "'";
        else
            text += "\"" + foundation::utf16ToUtf8(std::get<std::u16string>(argument)) + "\"";
    }
    return text + ")";
}

inline std::vector<std::string> summaries(std::vector<host::Diagnostic> const& aDiagnostics) {
    std::vector<std::string> texts;
    for (host::Diagnostic const& diagnostic : aDiagnostics) texts.push_back(summary(diagnostic));
    return texts;
}

} // namespace QvTest
