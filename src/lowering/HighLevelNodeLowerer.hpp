#pragma once
// The worker of LowerHighLevelNodes: one operation per group of the chart coder's high-level
// statements. Each takes the statement and its graph, appends the plain IR that replaces it before
// it, and removes it.

#include "cg_ir/build/TypeChecker.hpp"

#include <cstdint>

namespace CG {
class Cfg;
class Node;
class Var;
} // namespace CG

namespace QV {
class ErrorManager;
class LoweringService;
namespace cdr {
class CtxCoder;
}
} // namespace QV

namespace QV::xform {

class HighLevelNodeLowerer {
public:
    HighLevelNodeLowerer(LoweringService* aLoweringService, ErrorManager* aErrorManager,
                         cdr::CtxCoder const* aCtxInfo);

    /// Lowers a statement of the kinds 4000 to 4999 by its group; the kept ones stay.
    void dispatchHighLevelNode(CG::Node* aNode, CG::Cfg* aCfg);

    void lowerDisplayStmt(CG::Node* aNode, CG::Cfg* aCfg);
    void lowerHighLevelAssignment(CG::Node* aNode, CG::Cfg* aCfg);
    void lowerSetFlag(CG::Node* aNode, CG::Cfg* aCfg, std::uint32_t aValue);
    void lowerFcnCall(CG::Node* aNode, CG::Cfg* aCfg);
    void lowerDelegatedNode(CG::Node* aNode, CG::Cfg* aCfg);
    void zeroVarsOfCdrType46(CG::Node* aNode, CG::Cfg* aCfg);
    void initVariableSizeDims(CG::Node* aNode, CG::Cfg* aCfg);

    /// Temporal-logic counters: set to zero, advanced by one event, execution or time step, and
    /// wrapped back to zero at their threshold.
    void lowerTemporalCounterReset(CG::Node* aNode, CG::Cfg* aCfg);
    void lowerTemporalCounterAdvance(CG::Node* aNode, CG::Cfg* aCfg);
    void lowerEventCounterWrap(CG::Node* aNode, CG::Cfg* aCfg);
    /// Brings the chart's time up to date: now, then (mode 0) the time since the previous
    /// execution, then the previous time; mode 1 when the chart is enabled again.
    void lowerInitAndReenableOfTemporalVars(CG::Node* aNode, CG::Cfg* aCfg, int aMode);
    /// Sets an element of the chart's state flags, and in the top state's function of a chart
    /// that executes at initialisation asks the run time to animate it.
    void lowerStateVectorSetAndForceAnimation(CG::Node* aNode, CG::Cfg* aCfg);

    /// The chart asks for the checks of 64-bit initial values: its extra checks are on and its
    /// action language is not the numeric one.
    bool int64ChecksApply() const;
    /// The parameter variable of that name: a matrix parameter, else a parameter; there must be
    /// one.
    CG::Var* getCGVarForMatrixParameterInitialValue(char const* aName) const;

private:
    LoweringService* fLoweringService;
    cdr::CtxCoder const* fCtxInfo;
    CG::CoreDomainTypeChecker fTypeChecker;
    ErrorManager* fErrorManager;
};

} // namespace QV::xform
