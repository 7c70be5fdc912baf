#pragma once
// Rejects writes of user code to read-only locations. In every function whose code the user
// wrote, each statement that writes in full to a variable, a structure field or a matrix element
// of read-only type gets a "WriteToReadOnlyLocation" error, once for each such write; after the
// last function, a run that found any reports "WriteToReadOnlyFound" on the chart, when there is
// one, and on the context.
//
//     const int32 k; struct S s (s.x: const int32);
//     k = 1;       =>   error WriteToReadOnlyLocation at the statement
//     s.x = 2;     =>   error WriteToReadOnlyLocation at the statement
//     a = k;       =>   nothing: a read
//
// Writes in part do not count: in s.x = 2 only the field is written, whatever the type of s.
// Writing through a pointer to a read-only structure counts for the structure, and again for a
// read-only field. Expects typed IR (QuorvelTypeChecking); skipped without custom code.

#include "framework/AbstractTransform.hpp"
#include "qv_xform_export.hpp"

namespace QV::xform {

class QV_XFORM_EXPORT CheckWriteToReadOnlyLocation
    : public FcnTransform<CheckWriteToReadOnlyLocation> {
public:
    CheckWriteToReadOnlyLocation(Services const* aServices, cdr::CtxCoder const* aCoder);

    /// Without custom code, nothing can be read-only.
    static bool skip(Services const* aServices, cdr::CtxCoder const* aCoder);
    void processFcn(CG::Fcn* aFcn) const override;
    void finalize() const override;

private:
    /// Some function wrote to a read-only location.
    mutable bool fFound = false;
};

} // namespace QV::xform
