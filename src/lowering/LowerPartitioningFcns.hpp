#pragma once
// Lowers the calls by which a chart raises an event of the block diagram or disables or enables
// a partition of the model into calls of run-time functions chosen by the target. Simulation
// passes the chart's run-time structure and the name as text, and the name is registered with
// the chart coder; generated code calls a macro with the run-time index that the chart coder
// gives the name.
//
//     disable("P1");   =>   qv_disable_partition(dkS, "P1");        simulation
//     disable("P1");   =>   dksDisableTaskUsingRateIndex(dkS, 0);   generated code
//     raise(ev());     =>   VOXRaiseEvent(0u);                      generated code, VOX macros
//
// Reports the uses that the target does not support, invalid arguments and direct calls of an
// imported event. Expects the chart coder's calls as it made them; runs before
// MultiOutputFcnSpecializer, to which the event in a raise would look like a call whose value
// is used.

#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "coder/CtxCoder.hpp"
#include "framework/AbstractTransform.hpp"
#include "qv_xform_export.hpp"

#include <optional>
#include <string>

namespace CG {
class PointerType;
class Type;
} // namespace CG

namespace QV::xform {

/// The chart coder's function kinds that this lowering acts on.
enum PartitioningFcnKind : CdrFcnTypeEnum {
    CDR_RAISE_EVENT_FCN = 91,
    CDR_DISABLE_PARTITION_FCN = 92,
    CDR_ENABLE_PARTITION_FCN = 93,
    /// An imported event function of the block diagram: the argument of a raise.
    CDR_DASKERN_EVENT_FCN = 94,
    /// Calls of it stay; they only clear the chart's partition flag.
    CDR_PARTITION_FLAG_FCN = 134,
};

class QV_XFORM_EXPORT LowerPartitioningFcns : public FcnTransform<LowerPartitioningFcns> {
public:
    LowerPartitioningFcns(Services const* aServices, cdr::CtxCoder const* aCoder);

    void processFcn(CG::Fcn* aFcn) const override;

private:
    /// Replaces a raise, disable or enable call by the target's call; answers whether it did.
    bool lowerCall(CdrFcnTypeEnum aKind, CG::CallExpr* aCall,
                   CG::CoreConstructionFacade& aFacade) const;
    /// The event or partition name of a raise, disable or enable call; none, after reporting,
    /// when its argument names nothing.
    std::optional<std::string> getNameFromPartitioningFcn(CdrFcnTypeEnum aKind,
                                                          CG::CallExpr* aCall) const;
    void reportInvalidArgError(CdrFcnTypeEnum aKind, CG::CallExpr* aCall) const;
    /// Tells the chart coder which event simulation raises or which partition it switches.
    void registerName(CdrFcnTypeEnum aKind, std::u16string const& aName) const;
    /// The macro of generated code.
    std::string targetFcn(CdrFcnTypeEnum aKind) const;
    CG::Expr* targetRuntimeIndexExpr(CdrFcnTypeEnum aKind, std::u16string const& aName,
                                     CG::CoreConstructionFacade& aFacade) const;
    CG::Expr* createTargetCallExpr(CdrFcnTypeEnum aKind, std::u16string const& aName,
                                   CG::CoreConstructionFacade& aFacade) const;
    CG::Expr* createSimulationCallExpr(CdrFcnTypeEnum aKind, std::string const& aName,
                                       CG::CoreConstructionFacade& aFacade) const;
    /// The kind of a function; 0, which is no special kind, without information.
    CdrFcnTypeEnum kindOf(CG::Fcn const* aFcn) const;
    void clearPartitionFlag() const;
    void report(CG::Node* aNode, char const* aIdentifier, std::string const* aArgument) const;

    bool fCodingKtqVox;
    bool fCodingKtqDks;
    bool fCodingVox;
    CG::Type* fTargetIntType;
    CG::Type* fTargetUintType;
    CG::Type* fStringType;
    CG::PointerType* fDkStructPtrType;
};

/// Whether the function is one of the simulation run-time functions that lowered calls call: a
/// prototype of the coder context's external-prototype scope under one of their names.
QV_XFORM_EXPORT bool isLoweredPartitionFcn(cdr::CtxCoder const* aCoder, CG::Fcn* aFcn);

} // namespace QV::xform
