#include "compat/RowMajorQuorvelCompatibility.hpp"

#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeTools.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "framework/Dictionary.hpp"
#include "type/TypeMessages.hpp"

#include <unordered_set>
#include <vector>

QV_XFORM_REGISTER(RowMajorQuorvelCompatibility)

namespace QV::xform {

namespace {

/// The numeric language's own action language, whose charts need no check.
constexpr int kNumericActionLanguage = 1;

} // namespace

bool RowMajorQuorvelCompatibility::skip(Services const* aServices, cdr::CtxCoder const* aCoder) {
    if (aServices->getOptions()->disablesRowMajorChartCheck()) return true;
    if (!aCoder->getCompileSettings().isRowMajorArrayLayout()) return true;
    cdr::ChartCoder* chartCoder = aCoder->getChartCoder();
    if (chartCoder == nullptr) return true;
    ir::Chart chart = chartCoder->getChart();
    bool const runs = chart && chart->chartExtraChecksFlag &&
                      chart->getActionLanguage() != kNumericActionLanguage &&
                      chartCoder->needsRowMajorChartCheck();
    return !runs;
}

bool RowMajorQuorvelCompatibility::typeContainsNd(CG::Type* aType) {
    // A work list rather than recursion: structures may point to themselves, through pointer
    // fields, and nest deeply.
    std::vector<CG::Type*> pending{aType};
    std::unordered_set<CG::Type*> seenStructs;
    while (!pending.empty()) {
        CG::Type* type = pending.back();
        pending.pop_back();
        if (type == nullptr) continue;
        if (CG::PointerType::isa(type)) {
            type = CG::TypeTools::stripPointerRecursively(type);
            // An opaque pointer leads nowhere.
            if (type == nullptr || CG::PointerType::isa(type)) continue;
        }
        if (CG::MatrixType::isa(type)) {
            if (static_cast<CG::MatrixType*>(type->unqualified())->numDimensions() > 1) return true;
        } else if (type->typeKind() == CG::TypeKind::Struct) {
            auto* structure = static_cast<CG::StructType*>(type->unqualified());
            if (!seenStructs.insert(structure).second) continue;
            // Last field first, so that the fields are looked at in their order.
            for (int i = structure->numFields(); i-- > 0;)
                pending.push_back(structure->fieldType(i));
        }
    }
    return false;
}

void RowMajorQuorvelCompatibility::processFcn(CG::Fcn* aFcn) const {
    if (aFcn->cfg() == nullptr) return;
    ErrorManager* errors = fServices->getErrorManager();
    for (CG::Stmt* stmt : CG::statements(aFcn->cfg()))
        for (CG::CallExpr* call : CG::postOrder<CG::CallExpr>(stmt)) {
            CG::Fcn* callee = call->calleeFcnOrNull();
            if (callee == nullptr || !fCtxCoder->isCustomCodeFcn(callee) || callee->isCevalCall())
                continue;
            for (CG::VarExpr* ref : CG::ExprIterator<CG::VarExpr>(call, true)) {
                CG::Type* type = CG::TypeTools::stripPointerRecursively(ref->var()->type());
                if (typeContainsNd(type))
                    errors->reportError(ref,
                                        Quorvel::cdr::RowMajorNotSupportedForCustomCodeFcnWithND());
            }
        }
}

} // namespace QV::xform
