/*
 * Builds prototypes of external functions in a scope. One create takes type codes, turns them into
 * IR types through generateType and passes them to the other create, which builds the symbol from
 * finished types. Both accept fewer types than arguments, and the last type then serves the
 * remaining arguments.
 */
#include "helper/ExternalFcnFactory.hpp"

#include "cg_ir/build/EffectTools.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "foundation/Assert.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace QV::xform::helper {

// Types are made in the context of fScope. Only RUNTIME_STRUCT_ARG needs fCtxInfo, so the other
// codes work without it.
CG::Type* ExternalFcnFactory::generateType(ArgTypeEnum e) const {
    CG::TypeFactory types(fScope->ctx());
    auto pointer = [&types](CG::Type* aPointee) { return types.pointerType(aPointee); };
    auto unboundedVector = [&types](CG::Type* aElement) {
        return types.colMajorVectorType(aElement, CG::MatrixType::kUnknownSize);
    };
    // Read-only applies to the character, not to a pointer: one pointer around it gives char
    // const*, two give char const**.
    CG::Type* constChar = types.makeReadOnly(types.charType());
    switch (e) {
    case VOID_ARG:
        return types.voidType();
    case VOID_PTR_ARG:
        return pointer(types.voidType());
    case VOID_PTR_PTR_ARG:
        return pointer(pointer(types.voidType()));
    case CHAR_PTR_ARG:
        return pointer(types.charType());
    case STRING_ARG:
        return types.stringType();
    case CONST_CHAR_PTR_ARG:
        return pointer(constChar);
    case CONST_CHAR_PTR_PTR_ARG:
        return pointer(pointer(constChar));
    case CONST_CHAR_PTR_VECTOR_PTR_ARG:
        return pointer(unboundedVector(pointer(constChar)));
    case TARGET_INT_ARG:
        return types.targetIntType();
    case TARGET_UINT_ARG:
        return types.targetUintType();
    case UINT32_ARG:
        return types.uint32Type();
    case PXARRAY_ARG:
        return types.pxArrayType();
    case PXARRAY_PTR_ARG:
        return pointer(types.pxArrayType());
    case DOUBLE_ARG:
        return types.doubleType();
    case BOOL_ARG:
        return types.boolType();
    case BOOL_PTR_ARG:
        return pointer(types.boolType());
    case INT32_ARG:
        return types.sint32Type();
    case INT32_PTR_ARG:
        return pointer(types.sint32Type());
    case INT32_VECTOR_PTR_ARG:
        return pointer(unboundedVector(types.sint32Type()));
    case RUNTIME_STRUCT_ARG: {
        // This type is not built here but taken from the chart coder's own variable, so the
        // context, the chart coder and the variable must all exist.
        CG_ASSERT(this->fCtxInfo != nullptr);
        CG_ASSERT(this->fCtxInfo->getChartCoder() != nullptr);
        CG::Var* dkStructVar = fCtxInfo->getChartCoder()->getDkStructVar();
        CG_ASSERT(dkStructVar != nullptr);
        return dkStructVar->type();
    }
    case UNKNOWN_ARG:
    default:
        // Tells apart the two cases that share this branch: UNKNOWN_ARG passes, while a value
        // without a case of its own fails the assertion.
        CG_ASSERT(e == UNKNOWN_ARG);
        return types.unknownType();
    }
}

CG::Fcn* ExternalFcnFactory::create(char const* aName, unsigned aNumArgs, unsigned aNumArgTypes,
                                    ArgTypeEnum const* aArgTypes, ArgTypeEnum aResultType,
                                    bool aHasEffects) const {
    // Every type first: a code that fails leaves the scope as it was.
    unsigned numCodes = aNumArgTypes == 0 ? aNumArgs : std::min(aNumArgs, aNumArgTypes);
    // Holds only the types that can be used: five arguments with two codes translate two, and two
    // arguments with five codes also translate two. A code count of zero means one code per
    // argument, so aArgTypes must then have aNumArgs entries.
    std::vector<CG::Type*> argTypes;
    argTypes.reserve(numCodes);
    for (unsigned i = 0; i < numCodes; ++i) argTypes.push_back(generateType(aArgTypes[i]));
    // A VOID_ARG result becomes null, which the other create takes as no output; as an argument
    // the same code still yields the void type.
    CG::Type* resultType = aResultType != VOID_ARG ? generateType(aResultType) : nullptr;
    // The original aNumArgTypes is passed, not the shortened count, so that zero keeps its
    // meaning. The shorter array is still long enough: with two arguments and five codes, the
    // highest index read is 1.
    return create(aName, aNumArgs, aNumArgTypes, argTypes.data(), resultType, aHasEffects);
}

// The array must cover the smaller of the two counts, or aNumArgs entries when aNumArgTypes is
// zero. No assertion checks this.
CG::Fcn* ExternalFcnFactory::create(char const* aName, unsigned aNumArgs, unsigned aNumArgTypes,
                                    CG::Type* const* aArgTypes, CG::Type* aResultType,
                                    bool aHasEffects) const {
    CG::FcnBuilderEz builder(fScope, aName);
    builder.kind(static_cast<int>(CG::FcnKind::ExternalPrototype));
    for (unsigned i = 0; i < aNumArgs; ++i) {
        // Unsigned on purpose: with no codes, aNumArgTypes - 1 is the largest value and every
        // argument has a type of its own.
        unsigned j = std::min(i, aNumArgTypes - 1U);
        // With four arguments and two types, j runs 0, 1, 1, 1, while the names run from arg1 to
        // arg4.
        builder.input("arg" + std::to_string(i + 1), aArgTypes[j]);
        if (!aHasEffects) builder.readOnly();
    }
    if (aResultType != nullptr) builder.output("result", aResultType);
    CG::Fcn* fcn = builder.create();
    // Marking works on the finished function, so it has to follow builder.create.
    if (!aHasEffects) CG::EffectTools::markPure(fcn);
    return fcn;
}

} // namespace QV::xform::helper
