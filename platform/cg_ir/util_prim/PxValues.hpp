#pragma once
// The IR's view of the host environment's arrays: the type of an array and its value.

#include "cg_ir/util_prim/Value.hpp"

class pxArray;

namespace CG {

class Ctx;
class Type;

class TypeFactoryPx {
public:
    explicit TypeFactoryPx(Ctx* aCtx) : fCtx(aCtx) {}
    /// The type of a numeric or logical array: its class's scalar type, complex when the array is,
    /// a static matrix of the array's dimensions unless it holds one element; null for an array of
    /// text, structures, cells, functions, objects or of no class.
    Type* createType(pxArray const* aArray) const;

private:
    Ctx* fCtx;
};

class ValueFactoryPx {
public:
    /// The exact value of a real scalar array of quasi-numeric type aType (that of createType);
    /// empty for any other array, whose value is no single number.
    static Ref<Value> createValue(ValueFactory const& aValues, Type* aType, pxArray const* aArray);
};

} // namespace CG
