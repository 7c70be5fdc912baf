#pragma once
// Declares functions of the chart's run time as external prototypes, from a compact signature:
//
//     create("qv_get_active_timer", 1, 1, {RUNTIME_STRUCT_ARG}, TARGET_INT_ARG, false)
//         =>   a pure prototype int qv_get_active_timer(arg1), arg1 read-only and of the type of
//              the chart's run-time structure variable
//
// Every call declares a new function; nothing is looked up. The types of a signature are made
// before the function, so a code that fails its check leaves the scope as it was.

#include "qv_xform_export.hpp"

namespace CG {
class Fcn;
class Scope;
class Type;
} // namespace CG

namespace QV::cdr {
class CtxCoder;
}

namespace QV::xform::helper {

/// The argument and result types of run-time functions.
enum ArgTypeEnum {
    /// void; as a result, no result.
    VOID_ARG = 0,
    VOID_PTR_ARG = 1,
    VOID_PTR_PTR_ARG = 2,
    CHAR_PTR_ARG = 3,
    /// The IR's string type.
    STRING_ARG = 4,
    CONST_CHAR_PTR_ARG = 5,
    CONST_CHAR_PTR_PTR_ARG = 6,
    /// A pointer to a vector of any length of pointers to read-only char.
    CONST_CHAR_PTR_VECTOR_PTR_ARG = 7,
    TARGET_INT_ARG = 8,
    TARGET_UINT_ARG = 9,
    UINT32_ARG = 10,
    /// The numeric language's external array type.
    PXARRAY_ARG = 11,
    PXARRAY_PTR_ARG = 12,
    DOUBLE_ARG = 13,
    BOOL_ARG = 14,
    BOOL_PTR_ARG = 15,
    INT32_ARG = 16,
    INT32_PTR_ARG = 17,
    /// A pointer to a vector of any length of signed 32-bit integers.
    INT32_VECTOR_PTR_ARG = 18,
    /// The type of the chart coder's run-time structure variable.
    RUNTIME_STRUCT_ARG = 19,
    UNKNOWN_ARG = 20,
};

class QV_XFORM_EXPORT ExternalFcnFactory {
public:
    /// Functions go into aScope; the coder context serves only for the run-time structure type.
    ExternalFcnFactory(CG::Scope* aScope, cdr::CtxCoder const* aCtxInfo)
        : fScope(aScope), fCtxInfo(aCtxInfo) {}

    /// The type a code stands for, from the types of the scope's context.
    CG::Type* generateType(ArgTypeEnum e) const;

    /// A new prototype (function kind 2) with aNumArgs inputs: input i takes code
    /// min(i, aNumArgTypes - 1), so the last code repeats, and with aNumArgTypes 0 every input has
    /// a code of its own. Without effects the inputs are read-only and the function is pure. A
    /// result of VOID_ARG gives no output.
    CG::Fcn* create(char const* aName, unsigned aNumArgs, unsigned aNumArgTypes,
                    ArgTypeEnum const* aArgTypes, ArgTypeEnum aResultType, bool aHasEffects) const;
    /// The same with the types themselves; a null result type gives no output.
    CG::Fcn* create(char const* aName, unsigned aNumArgs, unsigned aNumArgTypes,
                    CG::Type* const* aArgTypes, CG::Type* aResultType, bool aHasEffects) const;

private:
    CG::Scope* fScope;
    cdr::CtxCoder const* fCtxInfo;
};

} // namespace QV::xform::helper
