#pragma once
// Declares the tunable parameters of generated code. Every datum and message of the chart whose
// chart-model variable is a variable parameter gets a kernel variable of its element type, under
// its own name, in the chart coder's parameter scope; a matrix gets a second one in the matrix
// parameter scope that holds it flattened to one dimension of its element count, in its layout.
// Both are registered under role 92 with the symbol as their object; the functions stay as they
// are.
//
//     int32[3][4] k;  (variable parameter)   =>   parameters:        static int32 k;
//     double p;       (variable parameter)        static double p;
//                                                 matrixParameters:  static int32[12] k;
//
// Runs only for generated code. Without a chart coder, a chart or a top virtual state there is
// nothing to walk, and a symbol whose variable has no IR variable, or whose scope is missing,
// gets nothing there. Expects nothing to have run before it, and must run before
// LowerHighLevelNodes, whose data initialisation reads the parameters by name.

#include "framework/AbstractTransform.hpp"
#include "qv_xform_export.hpp"

namespace QV::xform {

class QV_XFORM_EXPORT PopulateParameterScope : public ScopeTransform<PopulateParameterScope> {
public:
    PopulateParameterScope(Services const* aServices, cdr::CtxCoder const* aCoder)
        : ScopeTransform(aServices, aCoder) {}

    /// Skipped unless generated code is being produced.
    static bool skip(Services const* aServices, cdr::CtxCoder const* aCoder);

    /// Walks the chart from its top virtual state; the scope given is not used.
    void processScope(CG::Scope* aScope) const override;

    /// Declares the parameter variables of a datum or a message, when it is a variable parameter.
    static void visitData(cdr::CtxCoder const* aCoder, ir::Data const& aData);
    static void visitMessage(cdr::CtxCoder const* aCoder, ir::Message const& aMessage);
};

} // namespace QV::xform
