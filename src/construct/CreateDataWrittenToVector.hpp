#pragma once
// Prepares run-time error checking in simulation: numbers every chart datum that gets run-time
// instrumentation and declares one boolean per numbered datum, the vector "dataWrittenToVector"
// in the chart's scope, registered with the coder context (role 63). The numbering goes to the
// caller in a CreateDataWrittenToVectorMemento, stored in the coder context when the transform
// is destroyed; nothing in this library reads it. No function changes.
//
//     data x, y (instrumented), k (constant)   =>   boolean dataWrittenToVector[2];  x -> 0, y -> 1
//
// Data are numbered depth first from the chart's top virtual state, each state's data before
// those of the states nested in it, in the model's order. Runs only for just-in-time simulation
// with run-time error checking of a chart in the numeric action language that keeps track of the
// data written; the caller's options may turn it off.

#include "cg_ir/util_prim/array/GrowableArray.hpp"
#include "cg_ir/util_prim/map/Map.hpp"
#include "coder/Memento.hpp"
#include "framework/AbstractTransform.hpp"
#include "qv_xform_export.hpp"

#include <memory>

namespace CG {
class Var;
} // namespace CG

namespace QV::xform {

/// The numbers of the instrumented data. It lives in the IR context's memory pool.
struct QV_XFORM_EXPORT DataWrittenToVectorInfo {
    explicit DataWrittenToVectorInfo(CG::MemPool* aPool);

    /// The number of each numbered variable; a variable met twice keeps its later number.
    CG::Map<CG::Var*, int, CG::IdComparator<CG::Var*>>* fVarToIndex;
    /// The numbered variables in the order of numbering: number = fBaseIndex + position.
    CG::GrowableArray<CG::Var*>* fVars;
    int fBaseIndex = 0;
};

class QV_XFORM_EXPORT CreateDataWrittenToVectorMemento : public Memento {
public:
    /// The numbering, in the IR context's pool; null until the transform has run.
    DataWrittenToVectorInfo* fInfo = nullptr;
    /// The vector; null when no datum was numbered.
    CG::Var* fDataWrittenToVector = nullptr;
};

class QV_XFORM_EXPORT CreateDataWrittenToVector : public ScopeTransform<CreateDataWrittenToVector> {
public:
    CreateDataWrittenToVector(Services const* aServices, cdr::CtxCoder const* aCoder);
    CreateDataWrittenToVector(CreateDataWrittenToVector const&) = delete;
    CreateDataWrittenToVector& operator=(CreateDataWrittenToVector const&) = delete;
    /// Hands the memento to the coder context, also when processScope did not run or failed.
    ~CreateDataWrittenToVector() override;

    /// Skipped when the options disable the vector, outside just-in-time simulation with run-time
    /// error checking, for a chart in the other action language, for a chart that does not
    /// track the data written or that implements a numeric-language function block, and without
    /// a chart.
    static bool skip(Services const* aServices, cdr::CtxCoder const* aCoder);

    void processScope(CG::Scope* aScope) const override;

    /// Numbers one datum when it needs run-time instrumentation.
    void visitData(ir::Data const& aData, DataWrittenToVectorInfo& aInfo) const;

private:
    // Filled by the const processScope, handed over by the destructor.
    std::unique_ptr<CreateDataWrittenToVectorMemento> mutable fMemento;
};

} // namespace QV::xform
