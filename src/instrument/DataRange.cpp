/*
 * Adds calls to generated check functions wherever a chart function receives or writes a variable
 * backed by chart data. processFcn filters by function kind, then has the inputs, the body's
 * writes and, for the gateway, further chart data instrumented; all of these go through
 * insertDataRangeCheckFollowingEdge, which drops uncovered variables and warns about bounds that
 * the type cannot hold. One check function per variable is built on first demand and kept in
 * fRangeCheckFcns, and each call hands it the source location. Its body compares the value with
 * the bounds, reports the value to coverage, or does both, as the coder's two JIT settings ask.
 */
#include "instrument/DataRange.hpp"

#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/build/TypeChecker.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "cg_ir/type/TypeTools.hpp"
#include "cg_ir/util_prim/PxValues.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/Services.hpp"
#include "framework/Dictionary.hpp"
#include "instrument/InstrumentMessages.hpp"
#include "ir_support/ChartNodeKinds.hpp"
#include "px/PxArray.hpp"
#include "type/TypeTools.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

QV_XFORM_REGISTER(DataRange)

namespace QV::xform {

namespace {

/// Function kinds of the chart coder that this transform tells apart.
enum DataRangeFcnKind : CdrFcnTypeEnum {
    /// The chart's init function: its checks all stand at its end.
    CDR_CHART_INIT_FCN = 32,
    /// The check functions that this transform generates.
    CDR_RANGE_CHECK_FCN = 133,
};

/// Function kinds whose writes are never checked.
constexpr std::array<CdrFcnTypeEnum, 15> kNeverRangeChecked{0,  1,  4,  5,  6,   34,  38, 39,
                                                            40, 42, 43, 44, 133, 185, 186};
/// Function kinds whose writes are checked only when the function asks for it.
constexpr std::array<CdrFcnTypeEnum, 4> kRangeCheckedOnRequest{3, 96, 98, 99};

bool contains(auto const& aList, auto aValue) {
    return std::find(aList.begin(), aList.end(), aValue) != aList.end();
}

/// Data scopes that this transform tells apart.
enum DataRangeScope : std::uint32_t {
    /// Checked after the gateway's placeholder.
    SCOPE_GATEWAY_INPUT = 2,
    /// Checked at the end of the gateway of a numeric-language function block.
    SCOPE_GATEWAY_OUTPUT = 3,
    /// Never checked.
    SCOPE_NOT_RANGE_CHECKED = 12,
};

/// Data scopes whose bounds are not validated against the type.
constexpr std::array<std::uint32_t, 2> kUnvalidatedScopes{8, 11};

/// An assignment that the chart coder made and that writes nothing the user sees.
constexpr std::uint32_t kNotRangeCheckedAssignFlag = 0x2;

/// Attribute bits of the two run-time prototypes.
constexpr std::uint32_t kRuntimeFcnAttributes = 0x1 | 0x2;

/// The argument of qv_data_range_error that says which bound was crossed.
enum BoundCrossed : std::uint64_t { BELOW_MINIMUM = 0, ABOVE_MAXIMUM = 1 };

bool isEmptyPxArray(pxArray const* aArray) { return aArray == nullptr || pxIsEmpty(aArray); }

/// The exact value of a bound.
CG::Ref<CG::Value> getValueFromPxArray(CG::Ctx* aCtx, pxArray const* aArray) {
    CG::Type* cgTypeOfPxArray = CG::TypeFactoryPx(aCtx).createType(aArray);
    CG_ASSERT(cgTypeOfPxArray != nullptr);
    return CG::ValueFactoryPx::createValue(CG::ValueFactory(aCtx->pool()), cgTypeOfPxArray, aArray);
}

/// The bound as a constant of the array's own type.
CG::Expr* createConstExprFromPxArray(CG::Ctx* aCtx, CG::SimpleConstructionFacade const& aFacade,
                                     pxArray const* pa) {
    // Callers test for an empty bound first; an absent minimum or maximum has no constant to stand
    // for it.
    CG_ASSERT(!isEmptyPxArray(pa));
    // The local Ref holds the value while dataValue is read from it below.
    CG::Ref<CG::Value> value = getValueFromPxArray(aCtx, pa);
    CG::Value* val = value.get();
    CG_ASSERT(val != nullptr);
    CG::Type* type = CG::TypeFactoryPx(aCtx).createType(pa);
    // The constant takes the type of the bound's array, not that of the checked variable, so the
    // bound is not narrowed to the variable's type before the comparison.
    return aFacade.constE(aFacade.constFactory().valueConst(type, val->dataValue()));
}

/// Whether the bound's value lies within the range of the type.
bool checkValueInTypeDomain(CG::Value const* val, CG::QuasiNumericType const* aType) {
    CG_ASSERT(val != nullptr);
    FXP::DataValue const& bound = val->dataValue();
    // Both ends belong to the range: for an 8-bit signed type, -128 and 127 pass while 128 does
    // not.
    return !bound.isLessThan(aType->min()) && !bound.isGreaterThan(aType->max());
}

/// A number as the messages write it.
std::string valueText(FXP::DataValue const& aValue) {
    constexpr int bufSize = 128;
    std::array<char, bufSize> buffer{};
    int const numWritten = aValue.toString(buffer.data(), buffer.size(), false);
    // A count of 128 or more would mean that the text did not fit the buffer, and the string below
    // is built from exactly that count.
    CG_ASSERT(numWritten > 0 && numWritten < bufSize);
    return std::string(buffer.data(), static_cast<std::size_t>(numWritten));
}

/// The tarid of a place's chart object; 0 without one.
std::uint32_t taridOf(cdr::SourceLocationInfo const& aLocation) {
    return aLocation.fObject ? aLocation.fObject->getTarid() : 0;
}

/// The value of the variable; a pointer is read through, so that its target is what is checked.
CG::Expr* valueOf(CG::Var* aVar, CG::SimpleConstructionFacade const& aFacade) {
    CG::Expr* value = aFacade.derefE(aVar);
    CG::Type* type = aVar->type() != nullptr ? aVar->type()->unqualified() : nullptr;
    // For a variable of type double the result reads the variable itself; for a pointer to double
    // it reads the variable and then what it points to.
    if (CG::PointerType::isa(type)) value = aFacade.derefE(value);
    return value;
}

} // namespace

// Declares the two run-time functions that the generated checks call, once per transform object,
// in the coder's scope for external prototypes. Without a coder nothing is declared, and
// processFcn returns before it would need either of them.
DataRange::DataRange(Services const* aServices, cdr::CtxCoder const* aCoder)
    : FcnTransform(aServices, nullptr), fCtxCoder(aCoder),
      fPool(aCoder != nullptr ? aCoder->getCtx() : nullptr), fRangeCheckFcns(fPool.pool()) {
    if (aCoder == nullptr) return;
    CG::Scope* scope = aCoder->getScopeForExternalPrototypes();
    CG::Ctx* ctx = scope->root()->ctx();
    CG::TypeFactory types(ctx);
    auto declare = [&](CG::FcnBuilderEz& aBuilder) {
        CG::Fcn* fcn = aBuilder.create();
        fcn->setIsImported(true);
        fcn->addAttributes(kRuntimeFcnAttributes);
        return fcn;
    };

    // The order of these six inputs is the order of the arguments that insertRangeCheck passes;
    // change both together.
    CG::FcnBuilderEz rangeError(scope, "qv_data_range_error");
    rangeError.kind(static_cast<int>(CG::FcnKind::ExternalPrototype))
        .input("S", CG::cg_type_opaque_ptr_create(ctx, scope, "DkStruct"))
        .input("tarid", types.targetUintType())
        .input("offset", types.targetUintType())
        .input("length", types.targetUintType())
        .input("number", types.targetUintType())
        .input("aboveMaximum", types.targetUintType());
    fRangeErrorFcn = declare(rangeError);

    // insertCoverage passes its three arguments in this order and drops the status, as it makes
    // the call a statement of its own.
    CG::FcnBuilderEz sigUpdate(scope, "tanduSigUpdateFcn");
    sigUpdate.kind(static_cast<int>(CG::FcnKind::ExternalPrototype))
        .input("instance", CG::cg_type_opaque_ptr_create(ctx, scope, "TanduQuorvelInstance"))
        .input("number", types.targetUintType())
        .input("value", types.doubleType())
        .output("status", types.targetUintType());
    fSigUpdateFcn = declare(sigUpdate);
}

DataRange::~DataRange() = default;

// Either setting alone is enough to run: isCodingJitRuntimeError asks for the comparison with the
// bounds, isCodingJit for the coverage update.
bool DataRange::skip(Services const*, cdr::CtxCoder const* aCoder) {
    return aCoder == nullptr || (!aCoder->isCodingJitRuntimeError() && !aCoder->isCodingJit());
}

void DataRange::processFcn(CG::Fcn* aFcn) const {
    if (fCtxCoder == nullptr) return;
    // Functions without information are the transforms' own, and none of them writes chart data.
    cdr::FcnInfo const* fcnInfo = fCtxCoder->getFcnInfo(aFcn);
    if (fcnInfo == nullptr) return;
    CdrFcnTypeEnum const kind = fcnInfo->getType();
    // The list includes kind 133, under which getOrConstructRangeCheckFcn registers its functions,
    // so a check function does not get checks of its own.
    if (contains(kNeverRangeChecked, kind)) return;
    // The two groups have opposite defaults. A function of kind 96 is left alone unless it is
    // marked as a candidate, while one of kind 32 is instrumented unless it is marked as excluded.
    if (contains(kRangeCheckedOnRequest, kind) ? !fcnInfo->isDataRangeCandidate()
                                               : fcnInfo->isExcludedFromDataRange())
        return;

    // Inputs are checked on entry in the init function too; only the checks for writes in its body
    // move to the end.
    insertDataRangeCheckForInputs(aFcn);
    if (fCtxCoder->getFcnInfo(aFcn)->getType() == CDR_CHART_INIT_FCN)
        insertDataRangeCheckForInitFcnCFG(aFcn);
    else
        insertDataRangeCheckForNonInitFcnCFG(aFcn);
    cdr::ChartCoder const* chartCoder = fCtxCoder->getChartCoder();
    if (chartCoder != nullptr && chartCoder->getGatewayFcn() == aFcn)
        insertFurtherCheckForGatewayFcnData(aFcn);
}

void DataRange::insertDataRangeCheckForInputs(CG::Fcn* aFcn) const {
    CG::Cfg* cfg = aFcn->cfg();
    CG::Edge* startEdge = cfg->startEdge();
    CG_ASSERT(startEdge != nullptr);
    // An input has no write to point at, so the location names the function's own object with
    // offset and length 0.
    cdr::SourceLocationInfo const location{fCtxCoder->getFcnInfo(aFcn)->getObject(), 0, 0};
    for (CG::Var* input : aFcn->inputs())
        insertDataRangeCheckFollowingEdge(cfg, input, startEdge, location);
}

void DataRange::insertDataRangeCheckForInitFcnCFG(CG::Fcn* aFcn) const {
    CG::Cfg* cfg = aFcn->cfg();
    // The writes are gathered first and the checks inserted afterwards, so that each check sees
    // the value a variable has when initialisation is over, not an intermediate one. A variable
    // written twice is listed twice and gets two calls of the same check function, each with the
    // location of its own write.
    std::vector<CG::VarExpr*> written;
    for (CG::Stmt* stmt : CG::statements(cfg))
        for (CG::AssignExpr* assign : CG::postOrder<CG::AssignExpr>(stmt)) {
            if ((assign->flags() & kNotRangeCheckedAssignFlag) != 0) continue;
            if (CG::VarExpr* target = assign->getPartiallyAssignedVar()) written.push_back(target);
        }
    // Every check of the init function comes at its end, in the order of the writes.
    for (CG::VarExpr* target : written)
        insertDataRangeCheckFollowingEdge(cfg, target->var(), cfg->end()->inEdge(),
                                          fCtxCoder->getSourceLocation(target));
    cfg->makeCompact();
}

// Places each check directly behind the statement that holds the write, so a bad value is seen
// before the next statement uses it. The graph grows while it is being walked, but an inserted
// statement holds just a call with constant arguments, so the walk finds no assignment in it and
// adds no check for a check.
void DataRange::insertDataRangeCheckForNonInitFcnCFG(CG::Fcn* aFcn) const {
    CG::Cfg* cfg = aFcn->cfg();
    for (CG::Stmt* stmt : CG::statements(cfg))
        for (CG::AssignExpr* assign : CG::postOrder<CG::AssignExpr>(stmt)) {
            if ((assign->flags() & kNotRangeCheckedAssignFlag) != 0) continue;
            CG::VarExpr* target = assign->getPartiallyAssignedVar();
            // The assignment has no variable as its target that could be looked up, so there is
            // nothing to check.
            if (target == nullptr) continue;
            CG::Stmt* rootStmt = assign->rootStmt();
            // The check needs a single way out to stand on. An assignment inside a branching
            // statement, such as a condition, breaks this precondition.
            CG_ASSERT(CG::SeseStmt::isa(rootStmt));
            CG::Edge* outEdge = static_cast<CG::SeseStmt*>(rootStmt)->outPort()->edge();
            CG_ASSERT(outEdge != nullptr);
            insertDataRangeCheckFollowingEdge(cfg, target->var(), outEdge,
                                              fCtxCoder->getSourceLocation(target));
        }
    cfg->makeCompact();
}

// Checks data that the gateway does not itself assign: it goes through the symbols of the chart's
// top state and picks them by scope. Input data is checked at the placeholder statement, output
// data at the end of the function. The first placeholder found is used, and without one neither
// group is checked.
void DataRange::insertFurtherCheckForGatewayFcnData(CG::Fcn* aFcn) const {
    CG::Cfg* cfg = aFcn->cfg();
    CG::Stmt* gatewayNode = nullptr;
    for (CG::Stmt* stmt : CG::statements(cfg))
        if (stmt->kind() == CDR_GATEWAY_DATA_CHECK_POINT) {
            gatewayNode = stmt;
            break;
        }
    if (gatewayNode == nullptr) return;
    CG_ASSERT(gatewayNode->numOutEdges() == 1);
    auto* placeholder = static_cast<CG::SeseStmt*>(gatewayNode);

    cdr::ChartCoder const* chartCoder = fCtxCoder->getChartCoder();
    ir::Chart chart = chartCoder->getChart();
    ir::State top = chart ? chart->getTopVirtualState() : ir::State();
    if (top) {
        rq::zero::ReferenceCollection const& symbols = top->getSymbols();
        for (rq::zero::ModelElement const& entry : symbols) {
            // An entry of the collection may be a proxy, which has to be resolved before it can be
            // taken as a datum; entries that are no data come out null and are passed over.
            ir::Data datum(entry && entry.impl()->isProxy() ? symbols.resolveProxy(entry) : entry);
            if (!datum) continue;
            CG::Edge* edge = nullptr;
            if (datum->getDataScope() == SCOPE_GATEWAY_INPUT)
                edge = placeholder->outPort()->edge();
            else if (datum->getDataScope() == SCOPE_GATEWAY_OUTPUT && chart->chartPfbFlag)
                edge = cfg->endEdge();
            else
                continue;
            cdr::VariableInfo const* variableInfo =
                fCtxCoder->getVariableInfo(datum->getVariable());
            CG_ASSERT(variableInfo != nullptr);
            CG::Var* var = variableInfo->getCGVar();
            CG_ASSERT(edge != nullptr);
            CG_ASSERT(var != nullptr);
            // No source text belongs to these checks, so they carry an empty location, whose tarid
            // is 0.
            insertDataRangeCheckFollowingEdge(cfg, var, edge, cdr::SourceLocationInfo{});
        }
    }

    // Reached with coverage alone, since skip requires at least one of the two settings. The
    // statement takes the data check variable and the number of the top state, or 0 when the chart
    // has none.
    if (!fCtxCoder->isCodingJitRuntimeError()) {
        CG::CoreConstructionFacade facade(aFcn, nullptr);
        CG::Var* dataCheckVar = chartCoder->getDataCheckVar();
        CG_ASSERT(dataCheckVar != nullptr);
        CG::Expr* operands[] = {facade.varE(dataCheckVar),
                                facade.constE(facade.uint32C(top ? top->getNumber() : 0))};
        cfg->insertStmt(placeholder->outPort()->edge(),
                        facade.nodeFactory().chartStmt(CDR_DATA_CHECK, operands));
    }
    // The placeholder goes last, because the insertions above take their edge from its out port.
    placeholder->remove();
    cfg->makeCompact();
}

// The common way in for all checks. The exclusion test must come first: it also establishes that
// the variable has information and a datum, which the next lines read without asking again.
void DataRange::insertDataRangeCheckFollowingEdge(CG::Cfg* aCfg, CG::Var* aVar, CG::Edge* aEdge,
                                                  cdr::SourceLocationInfo const& aLocation) const {
    if (isVarExcludedFromDataRangeCheck(aVar)) return;
    ir::Data data = fCtxCoder->getVarInfo(aVar)->getData();
    CG_ASSERT(data);
    ir::Variable variable = data->getVariable();
    if (!contains(kUnvalidatedScopes, data->getDataScope())) validateBounds(aVar, data);

    bool const hasBound = variable && (!isEmptyPxArray(variable->getMinimum()) ||
                                       !isEmptyPxArray(variable->getMaximum()));
    // With bounds checking alone, a variable without bounds would get a check function with an
    // empty body, so no call is made. With coverage on, the call is needed even without bounds,
    // because the value is recorded regardless.
    if (fCtxCoder->isCodingJitRuntimeError() && !fCtxCoder->isCodingJit() && !hasBound) return;

    CG::CoreDomainTypeChecker checker(aCfg->scope()->ctx());
    CG::CoreConstructionFacade facade(aCfg->fcn(), &checker);
    instrumentChecks(aCfg, aEdge, aVar, facade, aLocation);
}

// Besides answering, this reports a warning when a variable has bounds but its type cannot be
// compared with them. Exclusion drops the coverage update together with the range check, as both
// live in the same function.
bool DataRange::isVarExcludedFromDataRangeCheck(CG::Var* aVar) const {
    cdr::VarInfo const* varInfo = fCtxCoder->getVarInfo(aVar);
    if (varInfo == nullptr || varInfo->isDataRangeExcluded()) return true;
    if (varInfo->getVarType() == cdr::CDR_VAR_ZERO_RESET) return true;
    ir::Data data = varInfo->getData();
    if (!data) return true;
    CG::Type* type = aVar->type();
    if (CG::PointerType::isanPxArrayType(type)) return true;
    CG_ASSERT(!varInfo->getMessage());
    if (data->getDataScope() == SCOPE_NOT_RANGE_CHECKED) return true;
    if (ir::DaskernFunction(data->getParent())) return true;
    if (type::is_dk_string_type(type)) return true;

    // One level of pointer or matrix is taken off, so that a matrix of an enumeration or a pointer
    // to a structure is judged by its element. The qualifiers are removed before the step and
    // again after it.
    CG::Type* element = type != nullptr ? type->unqualified() : nullptr;
    if (CG::PointerType::isa(element))
        element = static_cast<CG::PointerType*>(element)->pointee();
    else if (CG::MatrixType::isa(element))
        element = static_cast<CG::MatrixType*>(element)->base();
    element = element != nullptr ? element->unqualified() : nullptr;
    enum class Uncovered : std::uint8_t { Complex, Bus, Enum };
    Uncovered uncovered{};
    if (CG::cg_type_is_complex_any(element))
        uncovered = Uncovered::Complex;
    else if (CG::StructType::isa(element))
        uncovered = Uncovered::Bus;
    else if (CG::EnumType::isa(element))
        uncovered = Uncovered::Enum;
    else
        return false;

    ir::Variable variable = data->getVariable();
    // Without bounds the user asked for no check, so the variable is left out silently.
    if (!variable ||
        (isEmptyPxArray(variable->getMinimum()) && isEmptyPxArray(variable->getMaximum())))
        return true;
    ErrorManager* errors = fServices->getErrorManager();
    std::u16string const name = errors->getObjectFullName(data);
    switch (uncovered) {
    case Uncovered::Complex:
        errors->reportWarningOnObject(data, Quorvel::cdr::DataRangeNotCheckedForComplex(name));
        break;
    case Uncovered::Bus:
        errors->reportWarningOnObject(data, Quorvel::cdr::DataRangeNotCheckedForBus(name));
        break;
    case Uncovered::Enum:
        errors->reportWarningOnObject(data, Quorvel::cdr::DataRangeNotCheckedForEnum(name));
        break;
    }
    // Bounds or not, these types are never instrumented; the warning only tells the user that the
    // bounds have no effect.
    return true;
}

// Warns when the minimum or maximum lies outside the range of the variable's type. For an 8-bit
// signed integer with a maximum of 200, 200 is greater than 127, so the message carries 200, the
// name of the datum, -128, 127 and the type's name. It is a warning only: the check is still
// generated with the bound as given.
void DataRange::validateBounds(CG::Var* aVar, ir::Data const& aData) const {
    ir::Variable variable = aData->getVariable();
    CG::Type* type = aVar->type() != nullptr ? aVar->type()->unqualified() : nullptr;
    // An inferred type has no range until its use settles it.
    if (!variable || !CG::QuasiNumericType::isa(type) || CG::InferredType::isa(type)) return;
    auto* numeric = static_cast<CG::QuasiNumericType*>(type);
    ErrorManager* errors = fServices->getErrorManager();
    auto validate = [&](pxArray const* aBound, bool aIsMinimum) {
        if (isEmptyPxArray(aBound)) return;
        CG::Ref<CG::Value> value = getValueFromPxArray(fCtxCoder->getCtx(), aBound);
        if (checkValueInTypeDomain(value.get(), numeric)) return;
        std::string const boundText = valueText(value->dataValue());
        std::u16string const name = errors->getObjectFullName(aData);
        std::string const minText = valueText(numeric->min());
        std::string const maxText = valueText(numeric->max());
        char const* typeName = type::stringFromType(type);
        if (aIsMinimum)
            errors->reportWarningOnObject(aData, Quorvel::cdr::DataMinimumValueOutOfRange(
                                                     boundText, name, minText, maxText, typeName));
        else
            errors->reportWarningOnObject(aData, Quorvel::cdr::DataMaximumValueOutOfRange(
                                                     boundText, name, minText, maxText, typeName));
    };
    validate(variable->getMinimum(), true);
    validate(variable->getMaximum(), false);
}

void DataRange::instrumentChecks(CG::Cfg* aCfg, CG::Edge* aEdge, CG::Var* aVar,
                                 CG::CoreConstructionFacade const& aFacade,
                                 cdr::SourceLocationInfo const& aLocation) const {
    CG::Fcn* check = getOrConstructRangeCheckFcn(aVar, aCfg->scope());
    // The check function is shared by all places that write the variable, so the place travels as
    // three constants, in the order in which the function declares its inputs.
    CG::Expr* call = aFacade.callE(check, {aFacade.constE(aFacade.uint32C(taridOf(aLocation))),
                                           aFacade.constE(aFacade.uint32C(aLocation.offset)),
                                           aFacade.constE(aFacade.uint32C(aLocation.length))});
    aCfg->insertStmt(aEdge, aFacade.exprS(call));
}

CG::Fcn* DataRange::getOrConstructRangeCheckFcn(CG::Var* aVar, CG::Scope* aScope) const {
    // Found by variable and not by name, since every check function is created under the same
    // name. A later request gets the function made for the first one, whichever scope it passes.
    if (CG::Fcn** known = fRangeCheckFcns.get(aVar)) return *known;
    CG::TypeFactory types(fCtxCoder->getCtx());
    CG::FcnBuilder builder(aScope, "qv_internal_data_range_check");
    builder.createInput("tarid", types.uint32Type());
    builder.createInput("offset", types.uint32Type());
    builder.createInput("length", types.uint32Type());
    CG::Fcn* fcn = builder.create();
    // Registration ties the function to the datum and gives it the kind that processFcn refuses.
    fCtxCoder->registerFcn(fcn, CDR_RANGE_CHECK_FCN, false, true,
                           fCtxCoder->getVarInfo(aVar)->getData());

    CG::CoreDomainTypeChecker checker(aScope->ctx());
    CG::CoreConstructionFacade facade(fcn, &checker);
    // The two parts are independent and may both be present; the comparison then comes before the
    // coverage update.
    if (fCtxCoder->isCodingJitRuntimeError()) insertRangeCheck(aVar, facade);
    if (fCtxCoder->isCodingJit()) insertCoverage(aVar, facade);
    fcn->cfg()->makeCompact();
    fRangeCheckFcns.put(aVar, fcn, nullptr);
    return fcn;
}

// Appends one conditional error call per bound that is set. With minimum 0 and maximum 10, a value
// of 11 passes the first test and calls the error function with aboveMaximum 1, and -1 does so
// with 0 through the second. The comparisons are strict, so 0 and 10 themselves raise nothing.
void DataRange::insertRangeCheck(CG::Var* aVar, CG::CoreConstructionFacade& aFacade) const {
    CG_ASSERT(this->fCtxCoder->isCodingJitRuntimeError());
    ir::Data data = fCtxCoder->getVarInfo(aVar)->getData();
    CG_ASSERT(data);
    ir::Variable variable = data->getVariable();
    pxArray const* minimum = variable ? variable->getMinimum() : nullptr;
    pxArray const* maximum = variable ? variable->getMaximum() : nullptr;
    if (isEmptyPxArray(minimum) && isEmptyPxArray(maximum)) return;

    cdr::ChartCoder const* chartCoder = fCtxCoder->getChartCoder();
    CG_ASSERT(chartCoder != nullptr);
    CG::Var* dkStruct = chartCoder->getDkStructVar();
    CG_ASSERT(dkStruct != nullptr);
    std::vector<CG::Var*> const& location = aFacade.fcn()->inputs();
    CG::Ctx* ctx = fCtxCoder->getCtx();
    // Each test makes its own operands: no node is shared between the two calls.
    auto test = [&](pxArray const* aBound, bool aAbove) {
        if (isEmptyPxArray(aBound)) return;
        CG::Expr* value = valueOf(aVar, aFacade);
        CG::Type* valueType = value->type() != nullptr ? value->type()->unqualified() : nullptr;
        CG::Expr* bound = createConstExprFromPxArray(ctx, aFacade, aBound);
        CG::Expr* condition =
            aAbove ? aFacade.greaterThanE(value, bound) : aFacade.lessThanE(value, bound);
        // Comparing a matrix gives one result per element; the branch needs a single one, true as
        // soon as one element crosses the bound.
        if (CG::MatrixType::isa(valueType))
            condition = aFacade.nodeFactory().matrixAnyExpr(condition);
        aFacade.beginIf(condition);
        aFacade.appendExprS(aFacade.callE(
            fRangeErrorFcn,
            {aFacade.derefE(dkStruct), aFacade.derefE(location[0]), aFacade.derefE(location[1]),
             aFacade.derefE(location[2]), aFacade.constE(aFacade.uint32C(data->getNumber())),
             aFacade.constE(aFacade.uint32C(aAbove ? ABOVE_MAXIMUM : BELOW_MINIMUM))}));
        aFacade.endIf();
    };
    test(maximum, true);
    test(minimum, false);
}

void DataRange::insertCoverage(CG::Var* aVar, CG::CoreConstructionFacade& aFacade) const {
    ir::Data data = fCtxCoder->getVarInfo(aVar)->getData();
    CG_ASSERT(data);
    cdr::ChartCoder const* chartCoder = fCtxCoder->getChartCoder();
    CG_ASSERT(chartCoder != nullptr);
    CG::Var* instance = chartCoder->getCoverageInstanceVar();
    CG_ASSERT(instance != nullptr);
    CG::Expr* value = valueOf(aVar, aFacade);
    // Coverage records the stored integer of fixed point, not its real-world value.
    CG::Type* valueType = value->type();
    // A fixed-point number with slope 0.5 and value 3 is stored as 6, and 6 is what is recorded.
    // The matrix is stripped for the test only; the container type is derived from the full type.
    if (CG::FixptType::isa(CG::TypeTools::stripMatrix(valueType)))
        value =
            aFacade.nodeFactory().stripExpr(aFacade.typeFactory().containerType(valueType), value);
    aFacade.appendExprS(
        aFacade.callE(fSigUpdateFcn, {aFacade.derefE(instance),
                                      aFacade.constE(aFacade.uint32C(data->getNumber())), value}));
}

} // namespace QV::xform
