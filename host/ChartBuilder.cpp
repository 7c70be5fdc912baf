/*
 * Builds a chart model and its IR side by side. Model objects pass through addObject, which
 * numbers and names them and points them back at the chart; data and messages then also get an IR
 * variable in the chart's scope. The coder context holds the link between the two sides: addSymbol
 * writes it, and modelVariable follows it back. IR functions are made on their own by function,
 * and chartFunction later gives one a place in the model.
 */
#include "host/ChartBuilder.hpp"

#include "cg_ir/symbol/Scope.hpp"
#include "foundation/Assert.hpp"
#include "foundation/Utf.hpp"

namespace host {

std::optional<QV::cdr::CodingSettings> targetSettings(std::string_view aTarget) {
    QV::cdr::CodingSettings settings;
    if (aTarget == "sim") {
        settings.fSimulation = true;
    } else if (aTarget == "jit") {
        // "jit" is simulation with two more flags, so a test of fSimulation alone holds for both
        // "sim" and "jit".
        settings.fSimulation = settings.fJit = settings.fJitRuntimeError = true;
    } else if (aTarget == "codegen" || aTarget == "plc") {
        // "codegen" and "plc" share these two flags; fPLC tells them apart.
        settings.fKTQ = settings.fVoxTarget = true;
        settings.fPLC = aTarget == "plc";
    } else {
        return std::nullopt;
    }
    return settings;
}

// The coder context is handed the addresses of fChartCoder and fCoverage, and those of fCtx and
// fCoder go to other members, so the builder has to stay where it was made. The initializers rely
// on the declaration order in the class: fCtx comes before what points to it, and fChart before
// fChartCoder.
ChartBuilder::ChartBuilder(std::string const& aName, QV::cdr::CodingSettings aSettings)
    : fTypes(&fCtx), fCoder(&fCtx, aSettings), fChart(new QV::ir::Chart::Impl()),
      fChartCoder(fChart), fScope(fCtx.globalScope()->createChild(aName)) {
    fCoder.setChartCoder(&fChartCoder);
    fCoder.setCoverageRuntime(&fCoverage);
    // The chart is numbered before any other object, so its number is 1.
    addObject(fChart, aName);
    fChart->fIsTop = true;
    fChartCoder.vars().fScope = fScope;
    fChartCoder.vars().fParameterScope = fScope->createChild("parameters");
    fChartCoder.vars().fMatrixParameterScope = fScope->createChild("matrixParameters");
}

void ChartBuilder::addObject(QV::ir::Object const& aObject, std::string const& aName) {
    // The number is the key in the chart's object map, so it has to be set before the emplace
    // below.
    aObject->fTarid = nextTarid();
    aObject->fName = foundation::utf8ToUtf16(aName);
    aObject->fChart = fChart.impl();
    // The chart holds its objects; it does not hold itself, or it would never be released.
    if (aObject.impl() != fChart.impl()) fChart->fObjectMap.emplace(aObject->fTarid, aObject);
}

QV::ir::State ChartBuilder::state(std::string const& aName, QV::ir::Container aParent) {
    QV::ir::State state(new QV::ir::State::Impl());
    addObject(state, aName);
    QV::ir::Container parent = aParent ? aParent : QV::ir::Container(fChart);
    state->fParent = parent.impl();
    parent->getContainers().add(state);
    return state;
}

// Takes two numbers, the symbol's and then its variable's: the first datum of a new chart is 2 and
// its variable 3. The container decides the symbol's place in the model, while the IR variable
// goes into the chart's scope even for a datum of a state.
CG::Var* ChartBuilder::addSymbol(QV::ir::Symbol const& aSymbol, std::string const& aName,
                                 CG::Type* aType, QV::ir::Container aContainer) {
    addObject(aSymbol, aName);
    QV::ir::Variable variable(new QV::ir::Variable::Impl());
    addObject(variable, aName);
    variable->fSymbol = aSymbol.impl();
    aSymbol->fVariable = variable;
    QV::ir::Container parent = aContainer ? aContainer : QV::ir::Container(fChart);
    aSymbol->fParent = parent.impl();
    parent->getSymbols().add(aSymbol);
    CG::Var* var = CG::VarFactory(&fCtx, fScope).createVar(aName, aType);
    // The variable answers its symbol, and the symbol's variable its IR variable.
    QV::cdr::VarInfoSettings info;
    info.fObject = aSymbol;
    fCoder.setVarInfo(var, info);
    fCoder.setVariableInfo(variable, {var, nullptr});
    return var;
}

CG::Var* ChartBuilder::data(std::string const& aName, CG::Type* aType, DataScope aScope,
                            QV::ir::Container aContainer) {
    QV::ir::Data datum(new QV::ir::Data::Impl());
    datum->dataScope = aScope;
    return addSymbol(datum, aName, aType, std::move(aContainer));
}

CG::Var* ChartBuilder::message(std::string const& aName, CG::Type* aType, DataScope aScope,
                               QV::ir::Container aContainer) {
    QV::ir::Message message(new QV::ir::Message::Impl());
    message->dataScope = aScope;
    return addSymbol(message, aName, aType, std::move(aContainer));
}

// Works for variables made by data or message. One that has no info, or whose info names no
// object, fails the assertion.
QV::ir::Variable ChartBuilder::modelVariable(CG::Var* aVar) const {
    QV::cdr::VarInfo const* info = fCoder.getVarInfo(aVar);
    CG_ASSERT(info != nullptr && info->getObject());
    return info->getObject()->getVariable();
}

void ChartBuilder::makeVariableParameter(CG::Var* aVar) {
    QV::ir::Variable variable = modelVariable(aVar);
    variable->variableParameterFlag = true;
}

CG::Fcn* ChartBuilder::function(std::string const& aName, QV::CdrFcnTypeEnum aKind,
                                std::function<void(CG::CoreConstructionFacade&)> const& aBody,
                                CG::TypeChecker* aTypeChecker) {
    CG::Fcn* fcn = CG::FcnBuilder(fScope, aName).create();
    // The info is set before aBody runs, and aBody runs before this method returns, so what it
    // captures by reference need not outlive the call.
    fCoder.setFcnInfo(fcn, {aKind, true});
    CG::CoreConstructionFacade facade(fcn, aTypeChecker);
    aBody(facade);
    return fcn;
}

QV::ir::State ChartBuilder::topVirtualState() {
    // The top virtual state stands above the chart's own states and is none of them.
    if (!fChart->fTopVirtualState) {
        // The state gets its number on first use, so the time of that call shifts the numbers of
        // later objects.
        QV::ir::State top(new QV::ir::State::Impl());
        addObject(top, "top");
        fChart->fTopVirtualState = top;
    }
    return fChart->fTopVirtualState;
}

// Links a function that already exists and leaves its body alone. The top state comes first
// because it is the parent.
QV::ir::Function ChartBuilder::chartFunction(CG::Fcn* aFcn, std::string const& aName) {
    QV::ir::State top = topVirtualState();
    QV::ir::Function function(new QV::ir::Function::Impl());
    addObject(function, aName);
    function->fParent = top.impl();
    top->getContainers().add(function);
    fChartCoder.setFunctionOfContainer(function, aFcn);
    return function;
}

CG::TypeChecker* ChartBuilder::untyped() {
    // One checker serves all callers and belongs to the builder, so the pointer is good for the
    // builder's lifetime.
    if (fUntyped == nullptr) fUntyped = CG::NoTypeChecker::create(&fCtx);
    return fUntyped.get();
}

} // namespace host
