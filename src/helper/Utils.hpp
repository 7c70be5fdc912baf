#pragma once
// Small decisions that transforms of several families share.

#include "qv_xform_export.hpp"

#include <cmath>

namespace CG {
class Scope;
class Type;
class Var;
} // namespace CG

#include "coder/CtxCoder.hpp"

namespace QV {
namespace ir {
class Chart;
class Data;
} // namespace ir
} // namespace QV

namespace QV::xform {

/// The first variable of the scope itself (not of nested scopes) with that name and, when a type
/// is given, an equal type; null when there is none or the scope is null.
QV_XFORM_EXPORT CG::Var* findVarInScope(CG::Scope* aScope, char const* aName, CG::Type* aType);
/// Whether a chart datum gets run-time instrumentation, by its scope and flags.
QV_XFORM_EXPORT bool dataNeedsRuntimeInstrumentation(ir::Data const& aData, ir::Chart const& aChart,
                                                     cdr::CtxCoder const* aCoder);
/// Whether a variable holds state of the chart between steps, by its role.
QV_XFORM_EXPORT bool isStateVar(CG::Var const* aVar, cdr::VarInfo const* aVarInfo);
/// Whether functions of that kind are instrumentation of the chart.
QV_XFORM_EXPORT bool isInstrumentation(CdrFcnTypeEnum aKind);
/// Whether functions of that kind run inside the chart's execution loop.
QV_XFORM_EXPORT bool isInExecutionLoop(CdrFcnTypeEnum aKind);

namespace helper {

/// Equal within the machine epsilon near zero, within 42 units in the last place beyond 1; NaN
/// equals only NaN and an infinity only the same infinity.
template <class T>
QV_XFORM_EXPORT bool areRelativelyEqual(T aLeft, T aRight);

extern template QV_XFORM_EXPORT bool areRelativelyEqual<double>(double, double);
extern template QV_XFORM_EXPORT bool areRelativelyEqual<float>(float, float);

} // namespace helper

} // namespace QV::xform
