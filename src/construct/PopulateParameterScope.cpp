#include "construct/PopulateParameterScope.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeTools.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "foundation/Utf.hpp"
#include "framework/Dictionary.hpp"
#include "helper/SymbolVisitor.hpp"

#include <string>

QV_XFORM_REGISTER(PopulateParameterScope)

namespace QV::xform {

namespace {

using ParameterVisitor = helper::SymbolVisitor<cdr::CtxCoder const, void>;

void declareParameter(cdr::CtxCoder const* aCoder, ir::Symbol const& aSymbol) {
    ir::Variable model = aSymbol->getVariable();
    if (!model || !model->variableParameterFlag) return;
    cdr::VariableInfo const* info = aCoder->getVariableInfo(model);
    CG::Var* var = info != nullptr ? info->getCGVar() : nullptr;
    if (var == nullptr) return;
    cdr::ChartCoder const* chartCoder = aCoder->getChartCoder();
    CG::Ctx* ctx = aCoder->getCtx();
    CG::Type* type = var->type();
    // The factories keep the name in the context's strings.
    std::string const name = foundation::utf16ToUtf8(aSymbol->getName());
    bool isMatrix = CG::MatrixType::isa(type);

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
    CG::cg_type_matrix_create_add_symbolic_dimension(creation, false,
                                                     matrix->symbolicNumElements());
    CG::Type* flatType = CG::cg_type_matrix_create_end(creation, nullptr, nullptr);
    CG::Var* flat = CG::VarFactory(ctx, matrices).createVarKernel(flatType, name);
    aCoder->registerVar(flat, cdr::CDR_VAR_PARAMETER, aSymbol);
}

} // namespace

bool PopulateParameterScope::skip(Services const*, cdr::CtxCoder const* aCoder) {
    return aCoder == nullptr || !aCoder->isCodingKTQ();
}

void PopulateParameterScope::visitData(cdr::CtxCoder const* aCoder, ir::Data const& aData) {
    declareParameter(aCoder, aData);
}

void PopulateParameterScope::visitMessage(cdr::CtxCoder const* aCoder,
                                          ir::Message const& aMessage) {
    declareParameter(aCoder, aMessage);
}

void PopulateParameterScope::processScope(CG::Scope*) const {
    cdr::ChartCoder const* chartCoder = fCtxCoder != nullptr ? fCtxCoder->getChartCoder() : nullptr;
    if (chartCoder == nullptr) return;
    ir::Chart chart = chartCoder->getChart();
    if (!chart || !chart->getTopVirtualState()) return;
    ParameterVisitor visitor(fCtxCoder, nullptr);
    visitor.addHandler(ir::Data::metaClass(), [&visitor](rq::zero::ModelElement const& aElement) {
        visitData(visitor.state(), ir::Data(aElement));
    });
    visitor.addHandler(ir::Message::metaClass(),
                       [&visitor](rq::zero::ModelElement const& aElement) {
                           visitMessage(visitor.state(), ir::Message(aElement));
                       });
    visitor.visit(chart->getTopVirtualState());
}

} // namespace QV::xform
