#include "tessiv/InstrumentMathFcns.hpp"

#include "cg_ir/analysis/UseDef.hpp"
#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/CfgExprWalk.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Intrinsic.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeTools.hpp"
#include "coder/CtxCoder.hpp"
#include "framework/Dictionary.hpp"
#include "type/TypeTools.hpp"

#include <cstdint>
#include <string_view>
#include <unordered_set>

QV_XFORM_REGISTER(InstrumentMathFcns)

namespace QV::xform {

namespace {

using CG::cg_type_is_complex_any;

/// The constant links of a guideline check: link 1 holds this number, the links after it zero,
/// and the last link the check's label.
constexpr double kGuidelineCheckLink1 = 34.0;
constexpr int kLabelLink = CG::CheckExpr::kNumConstLinks - 1;

enum class Guideline : std::uint8_t { None, Denominator, SquareRoot, Logarithm };

/// The check that a call of the intrinsic gets under the options; the first that applies wins.
Guideline chooseGuideline(CG::TessivAnalysisOptions const& aOptions, CG::Intrinsic::Id aId) {
    using enum CG::Intrinsic::Id;
    if (aOptions.isHidk_0002Check() && (aId == FMOD || aId == REM)) return Guideline::Denominator;
    if (aOptions.isHidk_0003Check() && aId == SQRT) return Guideline::SquareRoot;
    if (aOptions.isHidk_0004Check() && (aId == LOG || aId == LOG10)) return Guideline::Logarithm;
    return Guideline::None;
}

/// The label that the guideline's check carries; null for none.
char const* labelOf(Guideline aGuideline) {
    switch (aGuideline) {
    case Guideline::Denominator:
        return "Hidk_0002";
    case Guideline::SquareRoot:
        return "Hidk_0003";
    case Guideline::Logarithm:
        return "Hidk_0004";
    case Guideline::None:
        break;
    }
    return nullptr;
}

/// Whether calls of the intrinsic may get a check: the remainders, square root and logarithms.
bool isCandidate(CG::Intrinsic::Id aId) {
    using enum CG::Intrinsic::Id;
    return aId == LOG || aId == LOG10 || aId == SQRT || aId == REM || aId == FMOD;
}

/// The type kinds from double to fixed point: double, single, inferred, the integers and fixed
/// point.
bool isNumericType(CG::Type const* aType) {
    if (aType == nullptr) return false;
    CG::TypeKind const kind = aType->typeKind();
    return kind >= CG::TypeKind::Double && kind <= CG::TypeKind::Fixpt;
}

bool isBooleanType(CG::Type const* aType) {
    return aType != nullptr && aType->typeKind() == CG::TypeKind::Boolean;
}

/// The remainder intrinsic itself, where a chain of wrappers ends.
bool isRemIntrinsic(CG::Fcn const* aFcn) {
    return aFcn->name() != nullptr && std::string_view(aFcn->name()) == "rem" &&
           CG::IntrinsicFcn::isa(aFcn);
}

/// What the guideline's check states of a copy of aValue, whose type without its matrix wrapper
/// is aType: a boolean denominator is true, a numeric one is not zero, the argument of a square
/// root is not negative and that of a logarithm is positive. The zero is of aType.
CG::Expr* conditionOn(CG::CoreConstructionFacade& aFacade, Guideline aGuideline, CG::Expr* aValue,
                      CG::Type* aType) {
    CG::Expr* value = aFacade.cloneE(aValue);
    if (isBooleanType(aType)) return aFacade.equalE(value, aFacade.boolE(true));
    CG::Expr* zero = aFacade.numericConstE(aType, 0.0);
    switch (aGuideline) {
    case Guideline::Denominator:
        return aFacade.notEqualE(value, zero);
    case Guideline::SquareRoot:
        return aFacade.greaterThanEqualE(value, zero);
    default:
        return aFacade.greaterThanE(value, zero);
    }
}

/// A guideline check of the condition with its constant links.
CG::CheckExpr* makeCheck(CG::CoreConstructionFacade& aFacade, CG::Expr* aCondition,
                         char const* aLabel) {
    CG::Ctx* ctx = aFacade.context();
    CG::CheckExpr* check = aFacade.nodeFactory().checkExpr(CG::CHECK_GUIDELINE, aCondition);
    check->setConstLink(1, CG::cg_create_integer_from_double(ctx, kGuidelineCheckLink1));
    // Constants are values, so the five zeros may be one.
    CG::Const* zero = CG::cg_create_integer_from_double(ctx, 0.0);
    for (int link = 2; link < kLabelLink; ++link) check->setConstLink(link, zero);
    check->setConstLink(kLabelLink, CG::cg_const_create_from_char(ctx, aLabel, nullptr));
    return check;
}

} // namespace

InstrumentMathFcns::InstrumentMathFcns(Services const* aServices, cdr::CtxCoder const* aCoder,
                                       std::shared_ptr<AbstractUtilities> aUtilities)
    : FcnTransform(aServices, aCoder), fUtilities(std::move(aUtilities)) {}

void InstrumentMathFcns::processFcn(CG::Fcn* aFcn) const { checkAndInstrumentMathFcns(aFcn); }

void InstrumentMathFcns::checkAndInstrumentMathFcns(CG::Fcn* aFcn) const {
    // Every candidate needs the utilities object to decide and to be told of its check.
    if (!fUtilities || fCtxCoder == nullptr) return;
    CG::Cfg* cfg = aFcn->cfg();
    CG::CoreConstructionFacade facade(aFcn, nullptr, nullptr, false, false);
    // The checks go before the statement being walked, where the walk does not come back.
    for (CG::CallExpr* call : CG::CfgPreOrderCallExprIterator(cfg)) {
        CG::Fcn* callee = call->calleeFcnOrNull();
        if (callee == nullptr || callee->fcnOwnership() == CG::Fcn::kUncheckedOwnership) continue;
        if (callee->name() == nullptr) continue;
        CG::Intrinsic::Id const id = CG::Intrinsic::fromName(callee->name());
        if (!isCandidate(id)) continue;
        Guideline const guideline =
            chooseGuideline(fCtxCoder->getCtx()->tessivAnalysisOptions(), id);
        if (guideline == Guideline::None) continue;

        ir::Object object;
        std::uint32_t number = 0;
        if (!fUtilities->shouldInstrumentCall(call, object, number)) continue;

        CG::Expr* tested = nullptr;
        CG::Type* inputType = nullptr;
        if (guideline == Guideline::Denominator) {
            tested = id == CG::Intrinsic::REM && call->numInputs() == 1
                         ? findDenominatorInputOfRemFcn(callee, call->input(0))
                         : call->input(1);
            inputType = type::cdr_type_strip_off_matrix(tested->type());
            CG_ASSERT(!cg_type_is_complex_any(inputType));
            CG_ASSERT_TEXT(isBooleanType(inputType) || isNumericType(inputType), "Cast failed");
        } else {
            // A call with a complex result is meant for any real argument.
            if (cg_type_is_complex_any(type::cdr_type_strip_off_matrix(call->type()))) continue;
            tested = call->input(0);
            inputType = type::cdr_type_strip_off_matrix(tested->type());
            CG_ASSERT_TEXT(isNumericType(inputType), "Cast failed");
        }

        CG::CheckExpr* check = makeCheck(facade, conditionOn(facade, guideline, tested, inputType),
                                         labelOf(guideline));
        fUtilities->registerCheck(cfg, check, object, number);
        cfg->insertStmt(call->rootStmt()->inPort(0)->firstEdge(), facade.exprS(check));
    }
}

CG::Expr* InstrumentMathFcns::findDenominatorInputOfRemFcn(CG::Fcn* aCallee,
                                                           CG::Expr* aInput) const {
    // Each wrapper's first call leads to the next; a chain that comes back to a function it passed
    // would never reach the remainder.
    std::unordered_set<CG::Fcn const*> visited;
    CG::CallExpr* remCall = nullptr;
    CG::Fcn* wrapper = nullptr;
    for (CG::Fcn* current = aCallee; !isRemIntrinsic(current);) {
        bool const firstVisit = visited.insert(current).second;
        CG_ASSERT(firstVisit);
        CG::CfgPreOrderCallExprIterator callExprIter(current->cfg());
        CG_ASSERT(callExprIter.hasCurrent());
        remCall = callExprIter.current();
        wrapper = current;
        current = remCall->calleeFcn();
    }
    CG_ASSERT(remCall != nullptr);

    auto* deref = CG::Node::asserting_cast<CG::DerefExpr>(remCall->input(1));
    CG::VarExpr* denominatorVarExpr = CG::VarExpr::cast(deref->expr());
    if (wrapper->isInputVar(denominatorVarExpr->var())) return aInput;

    CG::UseDef useDef(wrapper->cfg(),
                      {.fChainsMode = 1, .fMode = 1, .fIgnoreAliases = true, .fInitialMapSize = 0});
    useDef.doit();
    CG::BasicUseDefInterface::NodeIterator defIter = useDef.defs(denominatorVarExpr);
    CG_ASSERT(defIter.size() == 1);
    auto* assign = CG::AssignExpr::cast(defIter.current()->parent());
    CG::Expr* denominatorRHS = assign->rhs();
    CG_ASSERT(CG::ConstExpr::isa(denominatorRHS));
    return denominatorRHS;
}

} // namespace QV::xform
