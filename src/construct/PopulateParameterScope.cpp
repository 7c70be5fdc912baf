/*
 * Declares kernel variables for the chart's variable parameters in two passes. processScope walks
 * the chart and at first only collects the data and messages that parameterVar accepts; then
 * reserveFor makes room, and declareParameter creates and registers the variables. The static
 * visitData and visitMessage apply the same test to one symbol and declare it at once, with
 * nothing reserved. No state is kept here between calls: the results go into the chart coder's
 * scopes and the coder's variable information.
 */
#include "construct/PopulateParameterScope.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeTools.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "foundation/Utf.hpp"
#include "framework/Dictionary.hpp"
#include "helper/SymbolVisitor.hpp"

#include <cstddef>
#include <string>
#include <vector>

QV_XFORM_REGISTER(PopulateParameterScope)

namespace QV::xform {

namespace {

/// The variable parameters of the chart, in the order of the walk, each with its IR variable.
struct Parameter {
    ir::Symbol fSymbol;
    // Set in each entry, since collectIfParameter adds a symbol only when parameterVar found its
    // variable.
    CG::Var* fVar;
};
using ParameterVisitor = helper::SymbolVisitor<cdr::CtxCoder const, std::vector<Parameter>>;

/// The IR variable of a symbol that is a variable parameter; null for any other symbol.
CG::Var* parameterVar(cdr::CtxCoder const* aCoder, ir::Symbol const& aSymbol) {
    ir::Variable model = aSymbol->getVariable();
    // A symbol may have no chart-model variable, so that test has to come before the flag is read.
    if (!model || !model->variableParameterFlag) return nullptr;
    cdr::VariableInfo const* info = aCoder->getVariableInfo(model);
    return info != nullptr ? info->getCGVar() : nullptr;
}

// aVar only lends its type; the variables made here are new ones. The two scopes are tested apart,
// so a missing parameter scope does not keep a matrix from getting its flattened variable.
void declareParameter(cdr::CtxCoder const* aCoder, ir::Symbol const& aSymbol, CG::Var* aVar) {
    cdr::ChartCoder const* chartCoder = aCoder->getChartCoder();
    CG::Ctx* ctx = aCoder->getCtx();
    CG::Type* type = aVar->type();
    // The factories keep the name in the context's strings.
    std::string const name = foundation::utf16ToUtf8(aSymbol->getName());
    bool isMatrix = CG::MatrixType::isa(type);

    // The cast relies on the isMatrix test of the same type; a scalar serves as its own element
    // type.
    CG::Type* elementType = isMatrix ? static_cast<CG::MatrixType*>(type)->base() : type;
    if (CG::Scope* parameters = chartCoder->getParameterScope()) {
        CG::Var* element = CG::VarFactory(ctx, parameters).createVarKernel(elementType, name);
        aCoder->registerVar(element, cdr::CDR_VAR_PARAMETER, aSymbol);
    }
    if (!isMatrix) return;
    CG::Scope* matrices = chartCoder->getMatrixParameterScope();
    if (matrices == nullptr) return;
    auto* matrix = static_cast<CG::MatrixType*>(type);
    CG::MatrixTypeCreation creation = CG::cg_type_matrix_create_start(elementType, false);
    CG::cg_type_matrix_create_set_col_maj(creation, matrix->isColumnMajor());
    // The element count goes in as a symbolic size, so the flat type does not need it as a plain
    // number.
    CG::cg_type_matrix_create_add_symbolic_dimension(creation, false,
                                                     matrix->symbolicNumElements());
    CG::Type* flatType = CG::cg_type_matrix_create_end(creation, nullptr, nullptr);
    CG::Var* flat = CG::VarFactory(ctx, matrices).createVarKernel(flatType, name);
    aCoder->registerVar(flat, cdr::CDR_VAR_PARAMETER, aSymbol);
}

void declareIfParameter(cdr::CtxCoder const* aCoder, ir::Symbol const& aSymbol) {
    if (CG::Var* var = parameterVar(aCoder, aSymbol)) declareParameter(aCoder, aSymbol, var);
}

void collectIfParameter(ParameterVisitor const& aVisitor, ir::Symbol const& aSymbol) {
    if (CG::Var* var = parameterVar(aVisitor.state(), aSymbol))
        aVisitor.result()->push_back({aSymbol, var});
}

/// Room for the variables of all the parameters at once, so that the scopes' indexes and the
/// coder's variable information are not rebuilt while they grow.
void reserveFor(cdr::CtxCoder const* aCoder, std::vector<Parameter> const& aParameters) {
    // With three parameters, one of them a matrix, and both scopes present, this reserves 3 places
    // in the parameter scope, 1 in the matrix scope and 4 variable infos; without the matrix scope
    // it reserves 3 infos. The counts follow the same conditions as declareParameter and have to
    // change with them.
    std::size_t matrices = 0;
    for (Parameter const& parameter : aParameters)
        if (CG::MatrixType::isa(parameter.fVar->type())) ++matrices;
    cdr::ChartCoder const* chartCoder = aCoder->getChartCoder();
    std::size_t registered = 0;
    if (CG::Scope* parameters = chartCoder->getParameterScope()) {
        parameters->reserve(aParameters.size());
        registered += aParameters.size();
    }
    if (CG::Scope* flattened = chartCoder->getMatrixParameterScope()) {
        flattened->reserve(matrices);
        registered += matrices;
    }
    aCoder->reserveVarInfos(registered);
}

} // namespace

bool PopulateParameterScope::skip(Services const*, cdr::CtxCoder const* aCoder) {
    return aCoder == nullptr || !aCoder->isCodingKTQ();
}

void PopulateParameterScope::visitData(cdr::CtxCoder const* aCoder, ir::Data const& aData) {
    declareIfParameter(aCoder, aData);
}

void PopulateParameterScope::visitMessage(cdr::CtxCoder const* aCoder,
                                          ir::Message const& aMessage) {
    declareIfParameter(aCoder, aMessage);
}

void PopulateParameterScope::processScope(CG::Scope*) const {
    // skip already turns a null coder away; the test here makes a call without skip do nothing.
    cdr::ChartCoder const* chartCoder = fCtxCoder != nullptr ? fCtxCoder->getChartCoder() : nullptr;
    if (chartCoder == nullptr) return;
    ir::Chart chart = chartCoder->getChart();
    if (!chart || !chart->getTopVirtualState()) return;
    // The walk only selects, so that the count is known before the declarations; they come in
    // the order of the walk all the same.
    std::vector<Parameter> found;
    // The visitor writes into found and its handlers refer back to the visitor, so both have to
    // outlive the visit call below.
    ParameterVisitor visitor(fCtxCoder, &found);
    visitor.addHandler(ir::Data::metaClass(), [&visitor](rq::zero::ModelElement const& aElement) {
        collectIfParameter(visitor, ir::Data(aElement));
    });
    visitor.addHandler(ir::Message::metaClass(),
                       [&visitor](rq::zero::ModelElement const& aElement) {
                           collectIfParameter(visitor, ir::Message(aElement));
                       });
    visitor.visit(chart->getTopVirtualState());
    reserveFor(fCtxCoder, found);
    for (Parameter const& parameter : found)
        declareParameter(fCtxCoder, parameter.fSymbol, parameter.fVar);
}

} // namespace QV::xform
