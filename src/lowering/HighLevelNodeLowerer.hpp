#pragma once
// The worker of LowerHighLevelNodes: one operation per group of the chart coder's high-level
// statements. Each takes the statement and its graph, appends the plain IR that replaces it before
// it, and removes it.

#include "cg_ir/build/TypeChecker.hpp"
#include "qv_xform_export.hpp"

#include <cstdint>

namespace CG {
class Cfg;
class CoreConstructionFacade;
class Node;
class Type;
class Var;
} // namespace CG

namespace QV {
class ErrorManager;
class LoweringService;
namespace cdr {
class CtxCoder;
}
namespace ir {
class Container;
class Variable;
} // namespace ir
} // namespace QV

namespace QV::xform {

class QV_XFORM_EXPORT HighLevelNodeLowerer {
public:
    HighLevelNodeLowerer(LoweringService* aLoweringService, ErrorManager* aErrorManager,
                         cdr::CtxCoder const* aCtxInfo);

    /// Lowers a statement of the kinds 4000 to 4999 by its group; the kept ones stay.
    void dispatchHighLevelNode(CG::Node* aNode, CG::Cfg* aCfg);

    /// Keeps a display statement only in a simulation that does not drop them.
    void lowerDisplayStmt(CG::Node* aNode, CG::Cfg* aCfg);
    /// Operand 0 (a variable) := operand 1, read when it is a variable.
    void lowerHighLevelAssignment(CG::Node* aNode, CG::Cfg* aCfg);
    /// Operand 0 (a variable) := the int32 value.
    void lowerSetFlag(CG::Node* aNode, CG::Cfg* aCfg, std::uint32_t aValue);
    /// A call without arguments of the function that operand 0 holds, with the statement's flags.
    void lowerFcnCall(CG::Node* aNode, CG::Cfg* aCfg);
    /// The lowering service's replacement, or nothing.
    void lowerDelegatedNode(CG::Node* aNode, CG::Cfg* aCfg);
    /// Every kind-46 variable of the graph's scope := 0.0.
    void zeroVarsOfCdrType46(CG::Node* aNode, CG::Cfg* aCfg);
    /// The first size of each dimension of the scope's variable-size matrices that has one.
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
    /// Gives the datum of a data-initialisation statement its initial value: the typed defaults
    /// of structures and enumerations, the workspace in simulation, a parameter in generated
    /// code, or the literal value; then removes the statement.
    void lowerDataInitialization(CG::Node* aNode, CG::Cfg* aCfg);
    /// Every field of the structure variable gets its default.
    static void lowerStructDataInitialization(CG::Var* aVar, CG::CoreConstructionFacade& aFacade);
    /// The enumeration variable gets the default member of its type.
    void lowerEnumDataDefaultInitialization(CG::Var* aVar, CG::CoreConstructionFacade& aFacade);
    /// Simulation: the value from the workspace variable, or fetched from the block parameter
    /// at run time; machine data within an error prefix of its own.
    void lowerDataInitializationWorkspaceToSim(ir::Variable const& aVariable, CG::Var* aVar,
                                               ir::Container const& aParent,
                                               CG::CoreConstructionFacade& aFacade);
    /// Generated code: the value copied from the datum's parameter variable.
    void lowerDataInitializationWorkspaceToKTQ(ir::Variable const& aVariable,
                                               CG::CoreConstructionFacade& aFacade);
    /// The value as written, checked against the declared size.
    void lowerDataInitializationFromLiteral(ir::Variable const& aVariable,
                                            CG::CoreConstructionFacade& aFacade);
    /// Reports a workspace value whose fixed-point or 64-bit description differs from the type.
    void checkParameterValueAgainstType(ir::Variable const& aVariable, CG::Type* aType);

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
