/*
 * Collects which symbolic matrix sizes have to be equal and which have to exceed a constant
 * subscript, and hands both relation maps to the chart coder in finalize. processFcn walks the
 * expressions of each statement, operands first; addConstraintsForExpr gathers the operands'
 * matrix types, pairs their dimensions as the kind of expression demands and may record a type in
 * fExprTypeMap, which the enclosing expression then reads. The relation maps grow over all
 * functions, while the type records last for one statement. convertVarExprsToSymbolicSizes stands
 * apart from that walk and rewrites reads of size variables in an expression tree.
 */
#include "construct/SymbolicDimensionsConstraintsRegistrator.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/base/NodeClass.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/symbol/Const.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/SymbolicSize.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "cg_ir/util_prim/map/Map.hpp"
#include "chart/Model.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "fixpt/DataValue.hpp"
#include "foundation/Assert.hpp"
#include "foundation/Features.hpp"
#include "foundation/MemPool.hpp"
#include "framework/Dictionary.hpp"
#include "type/TypeMessages.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

QV_XFORM_REGISTER(SymbolicDimensionsConstraintsRegistrator)

namespace Quorvel::cdr {

DisallowedSymbolicDimensionsInPXLFcns::DisallowedSymbolicDimensionsInPXLFcns(
    std::string const& aFcnName)
    : BaseMsgID(
          detail::makeMessage(detail::kCdr, "DisallowedSymbolicDimensionsInPXLFcns", aFcnName)) {}

} // namespace Quorvel::cdr

namespace QV::xform {

namespace {

using CG::Op;

/// The function kind of the numeric language's functions, processed only where the environment
/// allows symbolic dimensions in them.
constexpr CdrFcnTypeEnum kNumericLanguageFcn = 3;

/// Function kinds whose functions never have their relations collected.
constexpr CdrFcnTypeEnum kNeverProcessed[] = {0, 4, 5};

/// Function kinds of callees that symbolic dimensions must not reach while the environment does
/// not allow them in the numeric language.
constexpr CdrFcnTypeEnum kNumericLanguageCallees[] = {kNumericLanguageFcn, 4};

/// The variable role of a size variable, whose reads become symbolic sizes.
constexpr int kSizeVarRole = 8;

/// Statements of more expressions than this give their type records back to the system.
constexpr std::size_t kKeptRecords = 64;

bool symbolicDimensionsAllowedInNumericLanguage() {
    return dkGetFeatureValue(DKFEAT_SymbolicDimensionsInPELLAMFunctionBlock) != 0;
}

/// Entry aIndex of a list of operand types; null past its end, for a kind of a variable number of
/// operands that has fewer.
CG::StaticMatrixType* entry(std::vector<CG::StaticMatrixType*> const& aTypes, std::size_t aIndex) {
    return aIndex < aTypes.size() ? aTypes[aIndex] : nullptr;
}

// Null means that there is no static matrix type. It keeps that meaning in the operand lists and
// in the type records, where it says that the operand takes part in no relation.
CG::StaticMatrixType* asStaticMatrix(CG::Type* aType) {
    return CG::StaticMatrixType::isa(aType) ? static_cast<CG::StaticMatrixType*>(aType) : nullptr;
}

/// Operations of two operands whose result has the shape of their operands: the element-wise
/// ones, the assignment and kinds 1080 to 1083.
bool preservesSymbolicDimensions(std::uint32_t aKind) {
    switch (static_cast<Op>(aKind)) {
    case Op::ASSIGN_EXPR:
    case Op::EXPR_1080:
    case Op::EXPR_1081:
    case Op::EXPR_1082:
    case Op::EXPR_1083:
        return true;
    default:
        return CG::isElementWiseBinaryKind(aKind);
    }
}

/// A new empty relation map in aPool, with room for 32 entries at its first insertion.
cdr::SymbolicSizeRelationMap* newRelationMap(CG::MemPool* aPool) {
    return aPool->make<cdr::SymbolicSizeRelationMap>(aPool);
}

} // namespace

// The initialisers of both maps test fMemPool, so the class has to declare it before them: members
// are initialised in the order of their declaration. Without a coder the maps stay null, and
// processFcn returns before anything could use them.
SymbolicDimensionsConstraintsRegistrator::SymbolicDimensionsConstraintsRegistrator(
    Services const* aServices, cdr::CtxCoder const* aCtxCoder)
    : FcnTransform(aServices, aCtxCoder), fCtxCoder(aCtxCoder),
      fMemPool(aCtxCoder != nullptr ? aCtxCoder->getCtx()->pool() : nullptr),
      fEqualRelationMap(fMemPool != nullptr ? newRelationMap(fMemPool) : nullptr),
      fGreaterThanRelationMap(fMemPool != nullptr ? newRelationMap(fMemPool) : nullptr) {}

// The relation maps belong to the pool; the chart coder holds them after the step.
SymbolicDimensionsConstraintsRegistrator::~SymbolicDimensionsConstraintsRegistrator() = default;

bool SymbolicDimensionsConstraintsRegistrator::skip(Services const*,
                                                    cdr::CtxCoder const* aCtxCoder) {
    // A null coder gives a null chart coder and so ends in the return below, which is why the last
    // line may call aCtxCoder untested.
    cdr::ChartCoder* chartCoder = aCtxCoder != nullptr ? aCtxCoder->getChartCoder() : nullptr;
    if (chartCoder == nullptr) return true;
    ir::Chart chart = chartCoder->getChart();
    bool const symbolicDims = chart && chart->chartSymbolicDimsFlag;
    bool const pfb = chart && chart->chartPfbFlag;
    return !(symbolicDims && aCtxCoder->isCodingKTQ() && !pfb);
}

// Functions are filtered by the kind that the coder recorded for them; one without a record is
// passed over. Their relations are added to the maps that earlier functions filled.
void SymbolicDimensionsConstraintsRegistrator::processFcn(CG::Fcn* aFcn) const {
    cdr::FcnInfo const* fcnInfo = fCtxCoder != nullptr ? fCtxCoder->getFcnInfo(aFcn) : nullptr;
    if (fcnInfo == nullptr) return;
    CdrFcnTypeEnum const kind = fcnInfo->getType();
    if (kind == kNumericLanguageFcn && !symbolicDimensionsAllowedInNumericLanguage()) return;
    for (CdrFcnTypeEnum never : kNeverProcessed)
        if (kind == never) return;
    if (fcnInfo->isDaskernFcn()) return;
    CG::Cfg* cfg = aFcn->cfg();
    if (cfg == nullptr) return;

    // Post-order matters: in x = a + b the sum is visited first and leaves its record, which the
    // assignment then finds through getSymbolicSizes. In another order the assignment would fall
    // back on the sum's own type.
    for (CG::Stmt* stmt : CG::statements(cfg)) {
        for (CG::Expr* expr : CG::postOrder<CG::Expr>(stmt)) addConstraintsForExpr(expr);
        // The records of one statement are never looked up from another, and keeping them would
        // make every lookup of a long function dearer.
        if (fExprTypeMap.size() > kKeptRecords)
            std::unordered_map<CG::Expr*, CG::StaticMatrixType*>().swap(fExprTypeMap);
        else if (!fExprTypeMap.empty())
            fExprTypeMap.clear();
    }
}

void SymbolicDimensionsConstraintsRegistrator::finalize() const {
    // The skip rule guarantees a chart coder; a transform made without one keeps its maps.
    cdr::ChartCoder* chartCoder = fCtxCoder != nullptr ? fCtxCoder->getChartCoder() : nullptr;
    if (chartCoder == nullptr) return;
    // Empty maps are handed over like full ones.
    chartCoder->setEqualRelationMap(fEqualRelationMap);
    chartCoder->setGreaterThanRelationMap(fGreaterThanRelationMap);
}

// These kinds may have a matrix operand but give neither a relation nor a type record, so an
// enclosing expression sees their own type and not that of their operand. A new kind of expression
// with a static matrix operand needs a place here or in addConstraintsForExpr, or it can reach the
// assertion there.
bool SymbolicDimensionsConstraintsRegistrator::skipExpr(CG::Expr* aExpr) const {
    switch (static_cast<Op>(aExpr->kind())) {
    case Op::MATRIX_EXPAND_EXPR:
    case Op::MEMBER_REF_EXPR:
    case Op::MEMBER_VAL_EXPR:
    case Op::MATRIX_RESHAPE_VAL_EXPR:
    case Op::MATRIX_RESHAPE_REF_EXPR:
    case Op::CAST_EXPR:
    case Op::VEK_EXPR_1136:
        return true;
    default:
        return false;
    }
}

void SymbolicDimensionsConstraintsRegistrator::addConstraintsForExpr(CG::Expr* aExpr) const {
    auto [inputs, outputs] = getIOSymbolicSizes(aExpr);
    if (inputs.empty() && outputs.empty()) return;
    // Reset for each expression, since a callee noted for an earlier call would turn later,
    // unrelated relations into errors. The return above may leave an old one behind, but then
    // nothing is inserted that could read it.
    fPXLFcn = nullptr;
    if (preservesSymbolicDimensions(aExpr->kind())) {
        addConstraintsForBinaryPreservingSymbolicDimensions(aExpr, entry(inputs, 0),
                                                            entry(inputs, 1));
        return;
    }
    switch (static_cast<Op>(aExpr->kind())) {
    case Op::BITWISE_NOT_EXPR:
    case Op::COMPLEX_REAL_EXPR:
    case Op::COMPLEX_IMAGINARY_EXPR:
    case Op::DEREF_EXPR:
    case Op::LOGICAL_NOT_EXPR:
    case Op::MATRIX_ALL_EXPR:
    case Op::MATRIX_ANY_EXPR:
    case Op::MATRIX_STATIC_EXPAND_EXPR:
    case Op::UNARY_MINUS_EXPR:
        // The operand's type is passed on unchanged: in -a + b the record of -a is that of a, so
        // the sum relates the sizes of a to those of b.
        fExprTypeMap[aExpr] = entry(inputs, 0);
        return;
    case Op::CALL_EXPR:
        // The callee has to be noted before the arguments are paired, because
        // insertIntoEqualRelationMap reads fPXLFcn to decide whether a relation is reported.
        registerPXLFcn(static_cast<CG::CallExpr*>(aExpr)->calleeFcnOrNull());
        addConstraintsForFcnCall(static_cast<CG::CallExpr*>(aExpr), inputs);
        return;
    case Op::MULTI_OUTPUT_CALL_EXPR:
        registerPXLFcn(static_cast<CG::MultiOutputCallExpr*>(aExpr)->calleeFcnOrNull());
        addConstraintsForMultiOutputFcnCall(static_cast<CG::MultiOutputCallExpr*>(aExpr), inputs,
                                            outputs);
        return;
    case Op::CONDITIONAL_EXPR:
        addConstraintsForConditional(static_cast<CG::ConditionalExpr*>(aExpr), inputs);
        return;
    case Op::MATRIX_VAL_EXPR:
    case Op::MATRIX_REF_EXPR:
        addSymbolicConstraintsForMatrixIndices(static_cast<CG::MatrixSubExpr*>(aExpr),
                                               entry(inputs, 0));
        return;
    default:
        // Where the environment allows symbolic dimensions in the numeric language, its other
        // operations reach here too and give nothing.
        if (!(skipExpr(aExpr) ||
              dkGetFeatureValue(DKFEAT_SymbolicDimensionsInPELLAMFunctionBlock) == 1))
            foundation::assertionFailed(
                __FILE__, __LINE__, __func__,
                "skipExpr(aExpr) || dkGetFeatureValue(SymbolicDimensionsInPELLAMFunctionBlock) == "
                "1");
        return;
    }
}

// Gives one entry for each operand that is not skipped, null where it has no static matrix type,
// so that an entry's place tells which operand it belongs to. Two empty lists mean that no operand
// has such a type.
std::pair<SymbolicDimensionsConstraintsRegistrator::MatrixTypes,
          SymbolicDimensionsConstraintsRegistrator::MatrixTypes>
SymbolicDimensionsConstraintsRegistrator::getIOSymbolicSizes(CG::Expr* aExpr) const {
    auto const op = static_cast<Op>(aExpr->kind());
    bool const isCall = op == Op::CALL_EXPR || op == Op::MULTI_OUTPUT_CALL_EXPR;
    bool const isSubscript = op == Op::MATRIX_VAL_EXPR || op == Op::MATRIX_REF_EXPR;
    auto const* multiOutput =
        op == Op::MULTI_OUTPUT_CALL_EXPR ? static_cast<CG::MultiOutputCallExpr*>(aExpr) : nullptr;
    MatrixTypes inputs;
    MatrixTypes outputs;
    // Most expressions have no operand of a static matrix type: the lists are only filled, with
    // the entries before, from the first operand that has one.
    bool any = false;
    // Counts the null entries still owed to each list. For f(u, a) with a scalar u and a matrix a,
    // slot 0 is the callee and is skipped, u raises leadingInputs to 1, and a then makes the list
    // {null, type of a}.
    std::size_t leadingInputs = 0;
    std::size_t leadingOutputs = 0;
    for (std::uint32_t i = 0; i < aExpr->numSlots(); ++i) {
        CG::Expr* operand = aExpr->slot(i);
        if (i == 0 && isCall) continue;
        if (i == 0 && isSubscript && operand != nullptr &&
            operand->kind() == static_cast<std::uint32_t>(Op::MEMBER_REF_EXPR))
            continue;
        CG::StaticMatrixType* type = getSymbolicSizes(operand);
        // isOutputIndex is asked with the slot number, which still counts the callee's slot, and
        // not with a place in either list.
        bool const isOutput = multiOutput != nullptr && multiOutput->isOutputIndex(i);
        if (!any) {
            if (type == nullptr) {
                ++(isOutput ? leadingOutputs : leadingInputs);
                continue;
            }
            any = true;
            inputs.assign(leadingInputs, nullptr);
            outputs.assign(leadingOutputs, nullptr);
        }
        (isOutput ? outputs : inputs).push_back(type);
    }
    if (!any) return {};
    return {std::move(inputs), std::move(outputs)};
}

// Looks for the type in a fixed order: the record of this statement, then the type kept in the
// chart coder's symbolic variable map for a variable or a callee's output, then the expression's
// own type. A record is final even when it holds null.
CG::StaticMatrixType*
SymbolicDimensionsConstraintsRegistrator::getSymbolicSizes(CG::Expr* aExpr) const {
    if (aExpr == nullptr) return nullptr;
    if (auto recorded = fExprTypeMap.find(aExpr); recorded != fExprTypeMap.end())
        return recorded->second;
    CG::Type* type = aExpr->type();
    // One pointer level is taken off, so that a reference to a matrix, such as the destination of
    // an assignment, pairs with a matrix value.
    if (CG::PointerType::isa(type)) type = static_cast<CG::PointerType*>(type)->pointee();

    cdr::ChartCoder* chartCoder = fCtxCoder != nullptr ? fCtxCoder->getChartCoder() : nullptr;
    cdr::SymbolicVarMap* symbolicVars =
        chartCoder != nullptr ? chartCoder->getSymbolicVarMap() : nullptr;
    switch (static_cast<Op>(aExpr->kind())) {
    case Op::VAR_EXPR:
        // A kept type settles the matter: if it is not a static matrix the answer is null, and the
        // expression's own type is not tried.
        if (symbolicVars != nullptr) {
            if (CG::MatrixType* const* kept =
                    symbolicVars->get(static_cast<CG::VarExpr*>(aExpr)->var()))
                return asStaticMatrix(*kept);
        }
        break;
    case Op::MATRIX_STATIC_EXPAND_EXPR: {
        // A static expansion takes its sizes from the expression it is expanded into.
        CG::Node* parent = aExpr->parent();
        // An expansion that stands directly below a statement has no expression to take sizes from
        // and gives null.
        return parent != nullptr && parent->isExpr() ? asStaticMatrix(parent->type()) : nullptr;
    }
    case Op::CALL_EXPR:
    case Op::MULTI_OUTPUT_CALL_EXPR:
        // An indirect call has no callee to look up: its own type is all there is.
        if (CG::Fcn* callee = static_cast<CG::AbstractCallExpr*>(aExpr)->calleeFcnOrNull();
            symbolicVars != nullptr && callee != nullptr) {
            // The first output with a kept type stands for the whole call; the outputs after it
            // are not looked at.
            for (CG::Var* output : callee->outputs())
                if (CG::MatrixType* const* kept = symbolicVars->get(output))
                    return asStaticMatrix(*kept);
        }
        break;
    default:
        break;
    }
    return asStaticMatrix(type);
}

// An operand without a matrix type, such as the 1 in a + 1, sets no condition, and the result
// takes the type of the other one. With both null, as in a conditional whose condition alone is a
// matrix, null is recorded, and getSymbolicSizes then returns it without trying the expression's
// own type.
void SymbolicDimensionsConstraintsRegistrator::addConstraintsForBinaryPreservingSymbolicDimensions(
    CG::Expr* aExpr, CG::StaticMatrixType* aLeft, CG::StaticMatrixType* aRight) const {
    if (aLeft == nullptr)
        fExprTypeMap[aExpr] = aRight;
    else if (aRight == nullptr)
        fExprTypeMap[aExpr] = aLeft;
    else
        addConstraintForSymbolicSizes(aExpr, aLeft, aRight, true);
}

// Either branch may give the result, so the two are held to the same sizes, just like the operands
// of an element-wise operation.
void SymbolicDimensionsConstraintsRegistrator::addConstraintsForConditional(
    CG::ConditionalExpr* aExpr, MatrixTypes& aInputs) const {
    // The condition's entry does not take part.
    addConstraintsForBinaryPreservingSymbolicDimensions(aExpr, entry(aInputs, 1),
                                                        entry(aInputs, 2));
}

// Relates the two types dimension by dimension. aFirst must not be null; a null aSecond, such as a
// scalar argument, leaves both the maps and the records untouched.
void SymbolicDimensionsConstraintsRegistrator::addConstraintForSymbolicSizes(
    CG::Expr* aExpr, CG::StaticMatrixType* aFirst, CG::StaticMatrixType* aSecond,
    bool aRecord) const {
    if (aSecond == nullptr) return;
    int const length1 = aFirst->numDimensions();
    int const length2 = aSecond->numDimensions();
    int count = length1;
    // A vector may meet a type of more dimensions. For [n] beside [p][q] the count is 2, and the
    // pairs are n with p and 1 with q. Otherwise the numbers of dimensions must agree: 2 against 3
    // fails the assertion.
    if (length1 == 1 || length2 == 1)
        count = length1 > length2 ? length1 : length2;
    else
        CG_ASSERT(length1 == length2);
    for (int i = 0; i < count; ++i) {
        auto [first, second] = createSymbolicSizes(length1, length2, i, aFirst, aSecond);
        insertIntoEqualRelationMap(first, second);
    }
    // A later record replaces an earlier one, so when several parameters are paired for one
    // expression the last pair made stands. Single-output calls pass false, which leaves
    // getSymbolicSizes free to find the type of the callee's output instead of a parameter's.
    if (aRecord) fExprTypeMap[aExpr] = aFirst;
}

std::pair<CG::SymbolicSize*, CG::SymbolicSize*>
SymbolicDimensionsConstraintsRegistrator::createSymbolicSizes(int aLength1, int aLength2,
                                                              int aIndex,
                                                              CG::StaticMatrixType* aFirst,
                                                              CG::StaticMatrixType* aSecond) const {
    CG::SymbolicSizeFactory sizes(fCtxCoder->getCtx());
    // A vector of n elements stands beside a matrix as n by 1.
    auto sizeOf = [&](int aLength, CG::StaticMatrixType* aType) -> CG::SymbolicSize* {
        // A vector has no dimension at these indexes, so its type must not be asked for one.
        if (aLength == 1 && aIndex > 0) return sizes.size64(CG::Size64(1));
        return aType->dimensionUpperBoundSymbolicSize(aIndex);
    };
    return {sizeOf(aLength1, aFirst), sizeOf(aLength2, aSecond)};
}

// Files one equality. Two plain numbers are dropped first, even when they differ, so they give
// neither an entry nor a report.
void SymbolicDimensionsConstraintsRegistrator::insertIntoEqualRelationMap(
    CG::SymbolicSize* aFirst, CG::SymbolicSize* aSecond) const {
    if (aFirst->symbolicSizeKind() == CG::kNumericSize &&
        aSecond->symbolicSizeKind() == CG::kNumericSize)
        return;
    // This comes before the identity test below, so a symbolic size that reaches a noted callee is
    // reported even when both sides are the same size. The relation is still stored afterwards.
    // There is one report for each pair of dimensions, not one for each call.
    if (fPXLFcn != nullptr) {
        cdr::ChartCoder* chartCoder = fCtxCoder->getChartCoder();
        Quorvel::cdr::DisallowedSymbolicDimensionsInPXLFcns const message(fPXLFcn->name());
        ErrorManager* errors = fServices->getErrorManager();
        // Without a chart the report goes on the compilation's context.
        ir::Chart chart = chartCoder != nullptr ? chartCoder->getChart() : ir::Chart();
        if (chart)
            errors->reportErrorOnChart(chart, message);
        else
            errors->reportErrorOnContext(fCtxCoder->getContext(), message);
    }
    // Compares the objects, not the names: a size needs no relation to itself.
    if (aFirst == aSecond) return;
    if (aFirst->symbolicSizeKind() != CG::kNumericSize &&
        aSecond->symbolicSizeKind() != CG::kNumericSize) {
        // The name that sorts first becomes the key, so m = n and n = m both land under m with n
        // in its set, and the relation is not stored in both directions.
        bool const firstIsKey = std::strcmp(aFirst->getName(), aSecond->getName()) < 0;
        if (firstIsKey)
            put(fEqualRelationMap, aFirst, aSecond);
        else
            put(fEqualRelationMap, aSecond, aFirst);
        return;
    }
    // With one number in the pair the names cannot decide, and the second size is the key: first n
    // and second 4 put n into the set of 4, while first 4 and second n put 4 into the set of n. A
    // reader of the map has to expect numbers on either side.
    put(fEqualRelationMap, aSecond, aFirst);
}

// The greater size is the key and its set holds what it must exceed. Here the direction carries
// the meaning, so the two are never swapped as they may be for equalities.
void SymbolicDimensionsConstraintsRegistrator::insertIntoGreaterThanRelationMap(
    CG::SymbolicSize* aGreater, CG::SymbolicSize* aSmaller) const {
    if (aGreater->symbolicSizeKind() == CG::kNumericSize &&
        aSmaller->symbolicSizeKind() == CG::kNumericSize)
        return;
    put(fGreaterThanRelationMap, aGreater, aSmaller);
}

void SymbolicDimensionsConstraintsRegistrator::put(RelationMap* aMap, CG::SymbolicSize* aKey,
                                                   CG::SymbolicSize* aValue) const {
    // The value joins the stored set in place: copying the set for every relation would make
    // each one cost as much as all before it.
    CG::IdSet<CG::SymbolicSize*>* set = aMap->get(aKey);
    if (set == nullptr) {
        // An empty set is entered and then fetched again, because the value has to go into the set
        // that the map holds and not into the temporary one.
        aMap->put(aKey, CG::IdSet<CG::SymbolicSize*>(fMemPool));
        set = aMap->get(aKey);
    }
    CG_ASSERT(set != nullptr);
    set->put(aValue, aValue, nullptr);
}

// Each constant subscript asks its dimension to be larger than itself. For a[5][2] with a of n by
// 4, n > 5 is stored, while 4 > 2 joins two numbers and is dropped. Subscripts that are not
// integer constants say nothing and are passed over.
void SymbolicDimensionsConstraintsRegistrator::addSymbolicConstraintsForMatrixIndices(
    CG::MatrixSubExpr* aExpr, CG::StaticMatrixType const* aType) const {
    if (aType == nullptr) return;
    CG::SymbolicSizeFactory sizes(fCtxCoder->getCtx());
    // Limits the constants that are taken: the value is cast to int below, which could change a
    // wider one.
    CG::IntegerType* int32 = CG::TypeFactory(fCtxCoder->getCtx()).sint32Type();
    for (std::uint32_t i = 0; i < aExpr->numDimensions(); ++i) {
        CG::Expr* subscript = aExpr->subscript(i);
        if (subscript == nullptr || subscript->kind() != static_cast<std::uint32_t>(Op::CONST_EXPR))
            continue;
        CG::Const* value = static_cast<CG::ConstExpr*>(subscript)->value();
        if (!CG::QuasiNumericConst::isa(value) || !CG::IntegerType::isa(value->type())) continue;
        auto const* integer = static_cast<CG::QuasiNumericConst*>(value);
        // A size cannot be negative.
        if (!integer->fitsIn(int32) || integer->fxpValue().isNegative()) continue;
        // A subscript beyond the dimensions of the type has no bound to be compared with.
        if (static_cast<int>(i) >= aType->numDimensions()) continue;
        insertIntoGreaterThanRelationMap(
            aType->dimensionUpperBoundSymbolicSize(static_cast<int>(i)),
            sizes.size64(CG::Size64(static_cast<int>(integer->toInt()))));
    }
}

// Pairs the declared types of the callee's parameters with the argument types by position. Nothing
// is recorded for the call itself.
void SymbolicDimensionsConstraintsRegistrator::addConstraintsForFcnCall(
    CG::CallExpr* aCall, MatrixTypes const& aInputs) const {
    // An indirect call has no parameters to pair the arguments with.
    CG::Fcn* callee = aCall->calleeFcnOrNull();
    if (callee == nullptr) return;
    // k advances for scalar parameters too, or the later ones would meet the wrong argument. For a
    // callee (u, b) with b of p by q, called with a scalar and a matrix of n by 4, the list is
    // {null, n by 4}: u is passed, then k = 1 pairs p with n and q with 4. The loop ends early
    // when there are fewer arguments than parameters.
    unsigned k = 0;
    for (CG::Var* parameter : callee->inputs()) {
        if (k >= aInputs.size()) return;
        if (CG::StaticMatrixType* declared = asStaticMatrix(parameter->type()))
            addConstraintForSymbolicSizes(aCall, declared, aInputs[k], false);
        ++k;
    }
}

void SymbolicDimensionsConstraintsRegistrator::addConstraintsForMultiOutputFcnCall(
    CG::MultiOutputCallExpr* aCall, MatrixTypes const& aInputs, MatrixTypes const& aOutputs) const {
    CG::Fcn* callee = aCall->calleeFcnOrNull();
    if (callee == nullptr) return;
    unsigned k = 0;
    for (CG::Var* parameter : callee->inputs()) {
        if (k >= aInputs.size()) break;
        addConstraintsForVar(aInputs, aCall, parameter, k);
    }
    // Outputs are numbered in a list of their own, so the count starts again.
    k = 0;
    for (CG::Var* parameter : callee->outputs()) {
        if (k >= aOutputs.size()) break;
        addConstraintsForVar(aOutputs, aCall, parameter, k);
    }
}

// The caller has to check that aIndex lies within aTypes. The index moves on for every variable,
// matrix or not, which keeps the caller's loop in step with the list.
void SymbolicDimensionsConstraintsRegistrator::addConstraintsForVar(MatrixTypes const& aTypes,
                                                                    CG::Expr* aExpr, CG::Var* aVar,
                                                                    unsigned& aIndex) const {
    if (CG::StaticMatrixType* declared = asStaticMatrix(aVar->type()))
        addConstraintForSymbolicSizes(aExpr, declared, aTypes[aIndex], true);
    ++aIndex;
}

// Only notes the callee. The error follows when a relation with at least one symbolic size is
// inserted for the call, so a call whose sizes are all numbers goes unreported.
void SymbolicDimensionsConstraintsRegistrator::registerPXLFcn(CG::Fcn* aCallee) const {
    if (aCallee == nullptr || symbolicDimensionsAllowedInNumericLanguage()) return;
    cdr::FcnInfo const* fcnInfo = fCtxCoder->getFcnInfo(aCallee);
    if (fcnInfo == nullptr) return;
    for (CdrFcnTypeEnum kind : kNumericLanguageCallees)
        if (fcnInfo->getType() == kind) fPXLFcn = aCallee;
}

// Returns the names of the size variables whose reads were replaced. An empty set means either
// that there were none or that a read of some other variable ended the walk; replacements made
// before that point stay in the tree.
std::set<std::string> SymbolicDimensionsConstraintsRegistrator::convertVarExprsToSymbolicSizes(
    CG::SymbolicSizeFactory& aFactory, CG::Expr* aRoot) const {
    std::set<std::string> names;
    // Follows the root when the root itself is a read that gets replaced, since later replacements
    // take their graph from it.
    CG::Expr* root = aRoot;
    for (CG::ExprPreOrderIterator walk(aRoot, Op::DEREF_EXPR); walk.current() != nullptr;
         walk.advance()) {
        auto* deref = static_cast<CG::DerefExpr*>(walk.current());
        if (!swapDerefWithVarExprIfNeeded(aFactory, deref, root, names)) return {};
    }
    return names;
}

// Returns false only for a read of a variable that is not known as a size variable. A dereference
// of anything but a plain variable is left alone and gives true, so the walk goes on.
bool SymbolicDimensionsConstraintsRegistrator::swapDerefWithVarExprIfNeeded(
    CG::SymbolicSizeFactory& aFactory, CG::DerefExpr* aDeref, CG::Expr*& aRoot,
    std::set<std::string>& aNames) const {
    CG::Expr* operand = aDeref->expr();
    if (operand == nullptr || operand->kind() != static_cast<std::uint32_t>(Op::VAR_EXPR))
        return true;
    CG::Var* var = static_cast<CG::VarExpr*>(operand)->var();
    cdr::VarInfo const* varInfo =
        fCtxCoder != nullptr && var != nullptr ? fCtxCoder->getVarInfo(var) : nullptr;
    if (varInfo == nullptr || varInfo->getVarType() != kSizeVarRole) return false;
    aNames.insert(var->name());
    CG::SymbolicSize* size = aFactory.idSize(var->name());
    // The new expression gets the type of the read it replaces, so the expression around it still
    // sees an operand of the same type.
    CG::Expr* replacement = size->toExpr(aRoot->cfg(), aDeref->type());
    aDeref->replaceWith(replacement);
    if (aDeref == aRoot) aRoot = replacement;
    return true;
}

} // namespace QV::xform
