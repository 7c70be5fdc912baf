#include "compat/RowMajorPellamFcnCompatibility.hpp"

#include "cg_ir/transform/MajorityLoweringTools.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "framework/Dictionary.hpp"
#include "type/TypeMessages.hpp"

QV_XFORM_REGISTER(RowMajorPellamFcnCompatibility)

namespace QV::xform {

bool RowMajorPellamFcnCompatibility::skip(Services const* aServices, cdr::CtxCoder const* aCoder) {
    TransformOptions const* options = aServices->getOptions();
    if (!options->enablesRowMajorPfbCheck() || options->disablesRowMajorPfbCheck()) return true;
    cdr::ChartCoder* chartCoder = aCoder->getChartCoder();
    if (chartCoder == nullptr) return true;
    ir::Chart chart = chartCoder->getChart();
    if (!chart || !chart->chartPfbFlag) return true;
    if (!aCoder->isCodingAlternateTarget() && aCoder->isCodingKTQ())
        return options->disablesRowMajorPfbCheckForKtq();
    if (aCoder->isCodingDkStructTarget()) return options->disablesRowMajorPfbCheckForDkStruct();
    return !aCoder->isCodingVoxTarget();
}

void RowMajorPellamFcnCompatibility::processScope(CG::Scope* aScope) const {
    if (!CG::transform::MajorityLoweringTools::scopeHasRowMajorTypes(aScope, true)) return;
    ErrorManager* errors = fServices->getErrorManager();
    if (cdr::ChartCoder* chartCoder = fCtxCoder->getChartCoder()) {
        ir::Chart chart = chartCoder->getChart();
        errors->reportErrorOnChart(
            chart, Quorvel::cdr::RowMajorIncompatibleInPFB(errors->getChartFullName(chart)));
    }
    ir::Context context = fCtxCoder->getContext();
    errors->reportErrorOnContext(
        context, Quorvel::cdr::RowMajorIncompatibleInPFB(errors->getContextFullName(context)));
}

} // namespace QV::xform
