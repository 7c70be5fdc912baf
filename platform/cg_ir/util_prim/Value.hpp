#pragma once
// Values of the IR held by counted references, and their conversion to native numbers.

#include "fixpt/DataValue.hpp"
#include "foundation/Assert.hpp"
#include "foundation/MemPool.hpp"

#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

namespace CG {

class Value {
public:
    explicit Value(FXP::DataValue aValue) : fValue(std::move(aValue)) {}
    virtual ~Value() = default;

    virtual int storageFormat() const { return 1; }
    virtual bool isMultiWordIntegerValue() const { return false; }
    virtual bool isSingleWordIntegerValue() const { return false; }
    FXP::DataValue const& dataValue() const { return fValue; }

private:
    FXP::DataValue fValue;
};

/// A counted reference. The value and its count live in pool blocks, which go back to the pool
/// when the last reference goes.
template <class T>
class Ref {
public:
    Ref() = default;
    /// Takes a value made in aPool.
    Ref(T* aValue, MemPool* aPool) : fValue(aValue) {
        fCount = new (aPool->allocFast(sizeof(Count))) Count{1};
    }
    Ref(Ref const& aOther) : fValue(aOther.fValue), fCount(aOther.fCount) {
        if (fCount != nullptr) ++fCount->fHolders;
    }
    Ref(Ref&& aOther) noexcept
        : fValue(std::exchange(aOther.fValue, nullptr)),
          fCount(std::exchange(aOther.fCount, nullptr)) {}
    Ref& operator=(Ref aOther) noexcept {
        std::swap(fValue, aOther.fValue);
        std::swap(fCount, aOther.fCount);
        return *this;
    }
    ~Ref() {
        if (fCount == nullptr || --fCount->fHolders != 0) return;
        MemPool::recycle(fCount);
        fValue->~T();
        MemPool::recycle(fValue);
    }

    explicit operator bool() const { return fValue != nullptr; }
    T* get() const { return fValue; }
    T* operator->() const { return fValue; }
    T& operator*() const { return *fValue; }

private:
    struct Count {
        long fHolders;
    };
    T* fValue = nullptr;
    Count* fCount = nullptr;
};

class ValueFactory {
public:
    explicit ValueFactory(MemPool* aPool) : fPool(aPool) {}
    Ref<Value> createValue(FXP::DataValue const& aValue) const {
        return Ref<Value>(new (fPool->allocFast(sizeof(Value))) Value(aValue), fPool);
    }

private:
    MemPool* fPool;
};

namespace ValueTools {

/// The value as a native integer or floating number; it must fit exactly.
template <class T>
T valueToNative(Value const& aValue) {
    static_assert(std::is_arithmetic_v<T>);
    FXP::DataValue const& value = aValue.dataValue();
    if constexpr (std::is_floating_point_v<T>) {
        FXP::DataType type =
            sizeof(T) == sizeof(float) ? FXP::DataType::singleT() : FXP::DataType::doubleT();
        if (!value.fitsIn(type)) CG_FAIL("The value does not fit in the native type.");
        return static_cast<T>(value.toDouble());
    } else {
        FXP::DataType type =
            FXP::DataType::intT(std::is_signed_v<T>, static_cast<int>(sizeof(T) * 8));
        if (!value.fitsIn(type)) CG_FAIL("The value does not fit in the native type.");
        T result{};
        value.convert(type, FXP::MathMode{}).toCompact(&result, sizeof(T));
        return result;
    }
}

} // namespace ValueTools

} // namespace CG
