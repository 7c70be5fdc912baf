#pragma once
// Puts the inputs of each function that the caller converted into one without outputs, whose
// outputs it takes by reference as further inputs, into a fixed order: the pure inputs in the
// order of the old function's inputs, then the outputs and in-out parameters in the order of the
// old function's outputs. The new function's parameters and type follow that order, and so do the
// arguments of every call of it in the functions of the scope.
//
//     old(a, b) -> (y);   new(y, a, b) { *y = a - b; }   =>   new(a, b, y) { *y = a - b; }
//     new(&r, p, q);                                     =>   new(p, q, &r);
//
//     old(a, b, c) -> (y, b);   new(y, a, b, c)          =>   new(a, c, y, b)
//
// The pairs of old and new functions come from the ReferenceParamsMemento that the caller stores
// in the coder context; without one nothing changes. The pairs are taken in order, each against
// the orders that the pairs before it give: when a pair's old function is an earlier pair's new
// function, its new function follows the old one's new order. A new function already in that
// order, and its calls, stay as they are; so do multi-output calls. Every order and every call is
// checked before anything changes: an input of a new function that the old one does not have, or
// one without a name, throws std::out_of_range ("map::at"), and two inputs of one name, a new
// function with outputs, a second pair that would reorder a new function again, or a call of a
// reordered function with another number of arguments than it has inputs fail an assertion. A
// parameter of an old function without a name matches no input. Each graph is compacted after
// each call rewritten in it.
//
// Runs only for KTQ code of a chart (see skip). Expects nothing of earlier transforms: the memento
// is the caller's, and it names each new function once.

#include "coder/Memento.hpp"
#include "framework/AbstractTransform.hpp"
#include "qv_xform_export.hpp"

#include <memory>
#include <utility>
#include <vector>

namespace CG {
class Fcn;
class Scope;
} // namespace CG

namespace QV::xform {

/// The functions that the caller converted, as it hands them over: in each pair the old function
/// (with inputs and outputs) first, the new function (inputs only) second. The functions belong
/// to the IR.
class QV_XFORM_EXPORT ReferenceParamsMemento : public Memento {
public:
    std::vector<std::pair<CG::Fcn*, CG::Fcn*>> fFcnPairs;
};

class QV_XFORM_EXPORT ReorderDaskernFunctionIO : public ScopeTransform<ReorderDaskernFunctionIO> {
public:
    /// Takes the caller's memento out of the coder context.
    ReorderDaskernFunctionIO(Services const* aServices, cdr::CtxCoder const* aCoder);
    ReorderDaskernFunctionIO(ReorderDaskernFunctionIO const&) = delete;
    ReorderDaskernFunctionIO& operator=(ReorderDaskernFunctionIO const&) = delete;
    ~ReorderDaskernFunctionIO() override;

    /// Runs for KTQ code of a chart, unless the target has a run-time structure, is PLC code or
    /// sets coding flag 33; the services are not read.
    static bool skip(Services const* aServices, cdr::CtxCoder const* aCoder);

    /// Reorders the new functions of the memento, then rewrites the calls of those that changed
    /// in the functions of aScope (none when it is null).
    void processScope(CG::Scope* aScope) const override;

private:
    // Null when the caller stored none.
    std::unique_ptr<ReferenceParamsMemento> fMemento;
};

} // namespace QV::xform
