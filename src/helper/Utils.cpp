/*
 * Answers small questions about variables, chart data and function kinds, so that transforms
 * decide them alike. Roles and kinds are looked up in the constant tables below, while the
 * decision on a datum goes through its scope, its flags, the coder and its variable in turn. No
 * state is kept between calls.
 */
#include "helper/Utils.hpp"

#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "chart/Model.hpp"
#include "coder/CtxCoder.hpp"
#include "foundation/Assert.hpp"

#include <boost/math/special_functions/next.hpp>

#include <algorithm>
#include <limits>

namespace QV::xform {

namespace {

/// Roles of variables that carry the chart's state from one step to the next.
constexpr int kStateVarRoles[] = {6, 10, 11, 13, 14, 15, 16, 20, 31, 32, 39, 45, 51, 54, 93, 94};

/// Function kinds of instrumentation code.
constexpr QV::CdrFcnTypeEnum kInstrumentationKinds[] = {
    33, 38, 39, 42, 43, 44, 49, 50, 51, 54, 61, 129, 130, 131, 132, 180, 181, 182, 183};

/// Function kinds that run outside the execution loop.
constexpr QV::CdrFcnTypeEnum kOutsideExecutionLoopKinds[] = {13, 14, 15, 16, 32, 34, 42, 43, 44};

/// Data scope codes of the chart model that the decision below tells apart.
enum DataScopeCode : std::uint32_t { kScope1 = 1, kScope3 = 3, kScope7 = 7, kScope10 = 10 };

template <class List, class Value>
bool contains(List const& aList, Value aValue) {
    return std::find(std::begin(aList), std::end(aList), aValue) != std::end(aList);
}

} // namespace

CG::Var* findVarInScope(CG::Scope* aScope, char const* aName, CG::Type* aType) {
    CG_ASSERT(aName != nullptr);
    if (aScope == nullptr) return nullptr;
    // The members of that name, in member order, from the scope's index.
    for (CG::Symbol* symbol = aScope->findByName(aName); symbol != nullptr;
         symbol = symbol->nextSameName()) {
        if (symbol->symbolKind() != CG::SymbolKind::Var) continue;
        auto* var = static_cast<CG::Var*>(symbol);
        if (aType == nullptr || (var->type() != nullptr && var->type()->equals(aType))) return var;
    }
    return nullptr;
}

bool dataNeedsRuntimeInstrumentation(ir::Data const& aData, ir::Chart const& aChart,
                                     cdr::CtxCoder const* aCoder) {
    if (!aData || !aChart || aChart->getActionLanguage() == 0) return false;
    ir::Data::Impl const& data = *aData.impl();
    switch (data.dataScope) {
    case kScope7:
    case kScope10:
        // For these two scopes the answer is true only when both flags are clear; neither the
        // coder nor the variable is consulted.
        return data.dataFlagB ? false : !data.dataFlagA;
    case kScope3:
        if (aChart->chartFlagA) return false;
        break;
    case kScope1:
        break;
    default:
        return false;
    }
    // One set flag of the four is enough to refuse. aCoder is read from here on, so callers must
    // pass one for scopes 1 and 3.
    if (data.dataFlagB || data.dataFlagC || data.dataFlagA || data.dataFlagD) return false;
    if (aCoder->codingFlag10()) return false;
    // A datum without a variable has nothing to instrument.
    ir::Variable variable = data.getVariable();
    if (!variable) return false;
    if (variable->variableFlagA) return true;
    return data.getVariable()->variableFlagB;
}

bool isStateVar(CG::Var const* aVar, cdr::VarInfo const* aVarInfo) {
    CG::Type const* type = aVar->type();
    // The type can only rule a variable out; one without a type is still judged by its role.
    if (type != nullptr) {
        switch (type->typeKind()) {
        case CG::TypeKind::Pointer:
        case CG::TypeKind::Unknown:
        case CG::TypeKind::BlockString:
        case CG::TypeKind::Untyped:
            return false;
        default:
            break;
        }
    }
    if (aVarInfo == nullptr) return false;
    return contains(kStateVarRoles, aVarInfo->getVarType());
}

bool isInstrumentation(CdrFcnTypeEnum aKind) { return contains(kInstrumentationKinds, aKind); }

// A kind missing from the table counts as inside the loop. This is independent of
// isInstrumentation: kind 33 is instrumentation inside the loop, kind 42 instrumentation outside
// it.
bool isInExecutionLoop(CdrFcnTypeEnum aKind) {
    return !contains(kOutsideExecutionLoopKinds, aKind);
}

namespace helper {

template <class T>
bool areRelativelyEqual(T aLeft, T aRight) {
    constexpr int kMaxDistance = 42;
    if (std::isnan(aLeft)) return std::isnan(aRight);
    if (std::isnan(aRight)) return false;
    if (std::fabs(aLeft - aRight) < std::numeric_limits<T>::epsilon()) return true;
    if (aLeft != 0 && aRight != 0 && std::signbit(aLeft) != std::signbit(aRight)) return false;
    T const largest = std::numeric_limits<T>::max();
    // Infinities must be settled before float_distance, which needs finite arguments. Two that get
    // here have the same sign, since the test above refused opposite ones, so they are equal.
    if (std::fabs(aLeft) > largest || std::fabs(aRight) > largest)
        return std::fabs(aLeft) > largest && std::fabs(aRight) > largest;
    // Up to magnitude 1 the epsilon test has already decided. Beyond it, values 42 representable
    // steps apart are equal and values 43 apart are not.
    if (std::max(std::fabs(aLeft), std::fabs(aRight)) <= 1) return false;
    return std::fabs(boost::math::float_distance(aLeft, aRight)) <= kMaxDistance;
}

// The template's body is visible only here, so another type needs its own instantiation beside
// these two.
template QV_XFORM_EXPORT bool areRelativelyEqual<double>(double, double);
template QV_XFORM_EXPORT bool areRelativelyEqual<float>(float, float);

} // namespace helper

} // namespace QV::xform
