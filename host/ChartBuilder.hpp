#pragma once
// Makes a chart to compile in a few lines: its model (data, states), the IR context and scope
// that hold its variables and functions, and the coder context that tells the transforms what is
// being generated.
//
//     host::ChartBuilder chart("thermostat", host::targetSettings("sim"));
//     CG::Var* temperature = chart.data("temperature", chart.types().doubleType(),
//     host::kInputData); chart.function("chart_step", 1, [&](CG::CoreConstructionFacade& f) {
//         f.appendExprS(f.assignE(heater, f.lessThanE(f.derefE(temperature), f.doubleC(...))));
//     });

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/build/TypeChecker.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "chart/Model.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "host/CoverageRuntime.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace host {

/// Data scope codes of the chart model as the builder uses them.
enum DataScope : std::uint32_t {
    kLocalData = 1,
    kInputData = 2,
    kOutputData = 3,
    kConstantData = 7,
    kParameterData = 10,
};

/// The target settings of a target name: "sim", "jit", "codegen" or "plc"; none for another name.
std::optional<QV::cdr::CodingSettings> targetSettings(std::string_view aTarget);

class ChartBuilder {
public:
    ChartBuilder(std::string const& aName, QV::cdr::CodingSettings aSettings);
    ChartBuilder(ChartBuilder const&) = delete;
    ChartBuilder& operator=(ChartBuilder const&) = delete;

    CG::Ctx& ctx() { return fCtx; }
    QV::cdr::CtxCoder& coder() { return fCoder; }
    QV::cdr::ChartCoder& chartCoder() { return fChartCoder; }
    QV::ir::Chart chart() const { return fChart; }
    /// The IR scope of the chart: its variables and functions.
    CG::Scope* scope() const { return fScope; }
    CG::TypeFactory const& types() const { return fTypes; }

    /// A state of the chart, or of another state.
    QV::ir::State state(std::string const& aName, QV::ir::Container aParent = {});
    /// The top virtual state, which stands above the chart's own states (made on first use).
    QV::ir::State topVirtualState();
    /// A chart datum: its model object in the container (the chart by default) and its variable in
    /// the chart's scope.
    CG::Var* data(std::string const& aName, CG::Type* aType, DataScope aScope = kLocalData,
                  QV::ir::Container aContainer = {});
    /// A chart message, made like a datum.
    CG::Var* message(std::string const& aName, CG::Type* aType, DataScope aScope = kLocalData,
                     QV::ir::Container aContainer = {});
    /// The chart-model variable behind a datum's or a message's IR variable.
    QV::ir::Variable modelVariable(CG::Var* aVar) const;
    /// Makes a datum or a message a tunable parameter of generated code (variableParameterFlag).
    void makeVariableParameter(CG::Var* aVar);
    /// A function of the chart with a body built by aBody and the chart coder's function kind.
    CG::Fcn* function(std::string const& aName, QV::CdrFcnTypeEnum aKind,
                      std::function<void(CG::CoreConstructionFacade&)> const& aBody,
                      CG::TypeChecker* aTypeChecker = nullptr);
    /// Makes aFcn a function of the chart as the chart coder knows it: a function container in
    /// the chart's top virtual state (made on first use), whose generated function is aFcn. A
    /// chart given one such function has its single function.
    QV::ir::Function chartFunction(CG::Fcn* aFcn, std::string const& aName = "chart_function");
    /// The type checker that leaves the nodes of a function untyped, as a chart's actions
    /// arrive before type checking.
    CG::TypeChecker* untyped();

private:
    std::uint32_t nextTarid() { return ++fLastTarid; }
    void addObject(QV::ir::Object const& aObject, std::string const& aName);
    /// Declares the symbol in the container (the chart by default), with a chart-model variable
    /// and an IR variable in the chart's scope.
    CG::Var* addSymbol(QV::ir::Symbol const& aSymbol, std::string const& aName, CG::Type* aType,
                       QV::ir::Container aContainer);

    CG::Ctx fCtx;
    CG::TypeFactory fTypes;
    QV::cdr::CtxCoder fCoder;
    QV::ir::Chart fChart;
    QV::cdr::ChartCoder fChartCoder;
    HostCoverageRuntime fCoverage{&fCoder};
    CG::Scope* fScope;
    std::uint32_t fLastTarid = 0;
    std::unique_ptr<CG::NoTypeChecker> fUntyped;
};

} // namespace host
