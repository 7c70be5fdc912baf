#pragma once
// Checks, in just-in-time simulation, every value that a chart datum takes against the datum's
// minimum and maximum, and hands it to signal-range coverage. After every write of a datum, at the
// entry of a function for each of its inputs, and in the gateway function for the block's inputs
// and outputs, it calls a check function generated once per variable:
//
//     x = u + 1;            =>   x = u + 1;
//                                qv_internal_data_range_check(tarid, offset, length);
//
//     void qv_internal_data_range_check(uint32 tarid, uint32 offset, uint32 length) {
//         if (x > 10.0) { qv_data_range_error(dk, tarid, offset, length, number, 1u); }
//         if (x < 0.0) { qv_data_range_error(dk, tarid, offset, length, number, 0u); }
//         tanduSigUpdateFcn(cov, number, x);
//     }
//
// The range tests come with run-time error checking, the coverage call with coverage. Data that
// no check can cover (complex, structures, enumerations) are warned about when they have a
// bound, and so are bounds that the datum's type cannot hold. Expects
// QuorvelContextSensitiveTypeChecking to have run: a write is known only as a plain assignment.

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/util_prim/map/Map.hpp"
#include "coder/CtxCoder.hpp"
#include "framework/AbstractTransform.hpp"
#include "qv_xform_export.hpp"

namespace CG {
class Cfg;
class CoreConstructionFacade;
class Edge;
class Fcn;
class Scope;
class Var;
} // namespace CG

namespace QV::xform {

class QV_XFORM_EXPORT DataRange : public FcnTransform<DataRange> {
public:
    /// Declares "qv_data_range_error" and "tanduSigUpdateFcn" for the run time.
    DataRange(Services const* aServices, cdr::CtxCoder const* aCoder);
    ~DataRange() override;

    /// Left out unless the coder context codes for just-in-time run-time error checking or
    /// just-in-time coverage.
    static bool skip(Services const* aServices, cdr::CtxCoder const* aCoder);

    void processFcn(CG::Fcn* aFcn) const override;

private:
    /// Checks every input on entry, with the function's chart object as the place.
    void insertDataRangeCheckForInputs(CG::Fcn* aFcn) const;
    /// Checks every write of the chart's init function at its end, in the order of the writes.
    void insertDataRangeCheckForInitFcnCFG(CG::Fcn* aFcn) const;
    /// Checks every write right after the statement that makes it.
    void insertDataRangeCheckForNonInitFcnCFG(CG::Fcn* aFcn) const;
    /// Replaces the gateway's placeholder by the checks of the block's inputs (and, for a
    /// numeric-language function block, of its outputs at the end) and, with coverage alone, the
    /// data check of the later stages.
    void insertFurtherCheckForGatewayFcnData(CG::Fcn* aFcn) const;
    /// Inserts the check of the variable on the edge, unless the variable is excluded; validates
    /// the datum's bounds on the way.
    void insertDataRangeCheckFollowingEdge(CG::Cfg* aCfg, CG::Var* aVar, CG::Edge* aEdge,
                                           cdr::SourceLocationInfo const& aLocation) const;
    /// Whether the variable gets no check: no datum, excluded by the coder, or of a type that no
    /// check covers (warned about when the datum has a bound).
    bool isVarExcludedFromDataRangeCheck(CG::Var* aVar) const;
    /// Warns when a bound of the datum lies outside the range of the variable's type.
    void validateBounds(CG::Var* aVar, ir::Data const& aData) const;

    /// Places the call of the variable's check function, with the place in the chart, on the edge.
    void instrumentChecks(CG::Cfg* aCfg, CG::Edge* aEdge, CG::Var* aVar,
                          CG::CoreConstructionFacade const& aFacade,
                          cdr::SourceLocationInfo const& aLocation) const;
    /// The variable's check function, made on first use in aScope.
    CG::Fcn* getOrConstructRangeCheckFcn(CG::Var* aVar, CG::Scope* aScope) const;
    /// The check function's tests of the maximum, then the minimum, each reporting to the run time.
    void insertRangeCheck(CG::Var* aVar, CG::CoreConstructionFacade& aFacade) const;
    /// The check function's call of signal-range coverage with the variable's value.
    void insertCoverage(CG::Var* aVar, CG::CoreConstructionFacade& aFacade) const;

    // The base's coder field stays empty; this transform keeps the coder context here.
    cdr::CtxCoder const* fCtxCoder;
    CG::ScopedPool fPool;
    mutable CG::IdMap<CG::Var*, CG::Fcn*> fRangeCheckFcns;
    CG::Fcn* fRangeErrorFcn = nullptr;
    CG::Fcn* fSigUpdateFcn = nullptr;
};

} // namespace QV::xform
