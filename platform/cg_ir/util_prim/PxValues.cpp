/*
 * Describes a host array in IR terms: createType derives a type from its class, complexity and
 * shape, and createValue reads a single real element as a value. The kind of the type passed to
 * createValue, not the array's class, selects the conversion, so the type should be the one
 * createType gave for that array.
 */
#include "cg_ir/util_prim/PxValues.hpp"

#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "px/PxArray.hpp"

#include <cmath>
#include <cstdint>
#include <vector>

namespace CG {

namespace {

/// The scalar type of an array's class; null for a class that holds no numbers.
Type* classType(TypeFactory const& aTypes, pxClassID aClass) {
    switch (aClass) {
    case pxLOGICAL_CLASS:
        return aTypes.boolType();
    case pxDOUBLE_CLASS:
        return aTypes.doubleType();
    case pxSINGLE_CLASS:
        return aTypes.singleType();
    case pxINT8_CLASS:
        return aTypes.sint8Type();
    case pxUINT8_CLASS:
        return aTypes.uint8Type();
    case pxINT16_CLASS:
        return aTypes.sint16Type();
    case pxUINT16_CLASS:
        return aTypes.uint16Type();
    case pxINT32_CLASS:
        return aTypes.sint32Type();
    case pxUINT32_CLASS:
        return aTypes.uint32Type();
    case pxINT64_CLASS:
        return aTypes.sint64Type();
    case pxUINT64_CLASS:
        return aTypes.uint64Type();
    default:
        return nullptr;
    }
}

} // namespace

Type* TypeFactoryPx::createType(pxArray const* aArray) const {
    if (aArray == nullptr) return nullptr;
    TypeFactory types(fCtx);
    Type* type = classType(types, pxGetClassID(aArray));
    if (type == nullptr) return nullptr;
    // Complexity is applied before the shape, so a 2-by-3 complex single array becomes a 2-by-3
    // matrix of complex single. An empty array is not scalar and becomes a matrix with a zero
    // dimension.
    if (pxIsComplex(aArray)) type = types.complexType(type);
    if (pxIsScalar(aArray)) return type;
    std::vector<std::uint64_t> dims(pxGetDimensions(aArray),
                                    pxGetDimensions(aArray) + pxGetNumberOfDimensions(aArray));
    return types.matrixType(type, dims);
}

Ref<Value> ValueFactoryPx::createValue(ValueFactory const& aValues, Type* aType,
                                       pxArray const* aArray) {
    if (aArray == nullptr || !QuasiNumericType::isa(aType) || !pxIsScalar(aArray) ||
        pxIsComplex(aArray))
        return {};
    double element = pxGetScalar(aArray);
    switch (aType->typeKind()) {
    case TypeKind::Boolean:
        return aValues.createValue(FXP::DataValue::ofBool(element != 0.0));
    // An integer array holds integers of its class; only those convert to it without loss.
    case TypeKind::SignedInteger:
        // The upper bound is strict because 2^63 is a valid double but one past the largest
        // int64_t, and casting it would be undefined. NaN fails the comparisons and is kept away
        // from the cast too.
        if (element >= -0x1p63 && element < 0x1p63 && std::trunc(element) == element)
            return aValues.createValue(
                FXP::DataValue::ofInteger(static_cast<std::int64_t>(element)));
        break;
    case TypeKind::UnsignedInteger:
        if (element >= 0.0 && element < 0x1p64 && std::trunc(element) == element)
            return aValues.createValue(
                FXP::DataValue::ofUnsigned(static_cast<std::uint64_t>(element)));
        break;
    case TypeKind::Single:
        // The narrowing loses nothing for an array of class single, whose element was a float to
        // begin with.
        return aValues.createValue(FXP::DataValue::ofSingle(static_cast<float>(element)));
    default:
        break;
    }
    // Doubles arrive here, and so do integer kinds whose element failed its check: 2.5 with a
    // signed integer type stays 2.5 and is not truncated to 2.
    return aValues.createValue(FXP::DataValue(element));
}

} // namespace CG
