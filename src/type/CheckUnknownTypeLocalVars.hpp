#pragma once
// Reports the writes of local variables whose type is still unknown. Each such local gets an
// artificial definition at the very start of the function; every write that this definition
// reaches, which is each first write on some path, is reported, on the value written.
//
//     fcn step() { unknown u; u = f(); if (c) u = g(); }
//         =>   fcn step() { unknown u; virtualassign(&u); u = f(); if (c) u = g(); }
//              UnknownTypeCustomCodeVarUsed on f()
//
// The artificial definitions stay in the graph. Locals of an imported unknown type are left
// alone. Expects the context-sensitive constants settled (QuorvelContextSensitiveTypeChecking);
// QuorvelTypeChecking must not run after it, as it does not know the artificial definitions.

#include "framework/AbstractTransform.hpp"
#include "qv_xform_export.hpp"

namespace QV::xform {

class QV_XFORM_EXPORT CheckUnknownTypeLocalVars : public FcnTransform<CheckUnknownTypeLocalVars> {
public:
    CheckUnknownTypeLocalVars(Services const* aServices, cdr::CtxCoder const* aCoder)
        : FcnTransform(aServices, aCoder) {}

    void processFcn(CG::Fcn* aFcn) const override;
};

} // namespace QV::xform
