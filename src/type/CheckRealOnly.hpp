#pragma once
// Reports complex data where generated code must be real: every variable of the chart's scope and
// of its functions whose type holds complex data, every such expression of the functions' bodies,
// and, once, that complex expressions were found. Nothing in the IR changes.
//
//     complex<double> z; double r;   r = real(z * z);
//         =>   SymbolIsOfAComplexType("chart/z") on z's datum,
//              RealOnlyComplexErrInExpression on z, on the other z and on z * z,
//              NonRealCodeVariables without location
//
// Runs only when code is generated and complex data is not allowed. Functions of the embedded
// numeric language are not examined. A variable that the chart coder knows nothing of is reported
// under its IR name, without location. Expects typed IR (QuorvelTypeChecking).

#include "framework/AbstractTransform.hpp"
#include "qv_xform_export.hpp"

namespace CG {
class Type;
} // namespace CG

namespace QV::xform {

/// Whether the type holds complex data: is complex, or a matrix of it, or a structure with a
/// field that holds it.
QV_XFORM_EXPORT bool typeContainsComplex(CG::Type* aType);

class QV_XFORM_EXPORT CheckRealOnly : public ScopeTransform<CheckRealOnly> {
public:
    CheckRealOnly(Services const* aServices, cdr::CtxCoder const* aCoder)
        : ScopeTransform(aServices, aCoder) {}

    /// Skipped unless code is generated with complex data disallowed.
    static bool skip(Services const* aServices, cdr::CtxCoder const* aCoder);

    void processScope(CG::Scope* aScope) const override;
    /// Reports each variable of the scope whose type holds complex data.
    void checkVarsInScope(CG::Scope* aScope) const;
    /// Checks the variables and expressions of the scope's functions; answers whether an
    /// expression held complex data.
    bool checkFunctions(CG::Scope* aScope) const;
};

} // namespace QV::xform
