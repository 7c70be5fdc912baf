#include "fixpt/DataType.hpp"

#include "fixpt/DataValue.hpp"
#include "fixpt/StoredInteger.hpp"
#include "foundation/Assert.hpp"

#include <cmath>
#include <limits>

namespace FXP {

DataType DataType::doubleT() { return DataType(DataTypeKind::Double, true, 64); }

DataType DataType::singleT() { return DataType(DataTypeKind::Single, true, 32); }

DataType DataType::boolT() { return DataType(DataTypeKind::Boolean, false, 1); }

DataType DataType::intT(bool aIsSigned, int aWordLength) {
    return scaledT(aIsSigned, aWordLength, 1.0, 0, 0.0);
}

DataType DataType::fixptT(bool aIsSigned, int aWordLength, int aExponent) {
    return scaledT(aIsSigned, aWordLength, 1.0, aExponent, 0.0);
}

DataType DataType::scaledT(bool aIsSigned, int aWordLength, double aSlopeAdjustmentFactor,
                           int aExponent, double aBias) {
    CG_ASSERT(aWordLength >= 1 && aWordLength <= kMaxWordLength);
    CG_ASSERT(std::isfinite(aSlopeAdjustmentFactor) && aSlopeAdjustmentFactor > 0.0);
    CG_ASSERT(std::isfinite(aBias));
    DataType type(DataTypeKind::FixedPoint, aIsSigned, aWordLength);
    type.fExponent = aExponent;
    type.fSlopeAdjustmentFactor = aSlopeAdjustmentFactor;
    type.fBias = aBias == 0.0 ? 0.0 : aBias; // one zero, so that equal types compare equal
    return type;
}

DataValue DataType::minValue() const {
    switch (fKind) {
    case DataTypeKind::Double:
        return DataValue(-std::numeric_limits<double>::max());
    case DataTypeKind::Single:
        return DataValue::ofSingle(-std::numeric_limits<float>::max());
    case DataTypeKind::Boolean:
        return DataValue::ofBool(false);
    case DataTypeKind::FixedPoint:
        break;
    }
    return fromStoredInteger(*this, minStoredInteger(*this));
}

DataValue DataType::maxValue() const {
    switch (fKind) {
    case DataTypeKind::Double:
        return DataValue(std::numeric_limits<double>::max());
    case DataTypeKind::Single:
        return DataValue::ofSingle(std::numeric_limits<float>::max());
    case DataTypeKind::Boolean:
        return DataValue::ofBool(true);
    case DataTypeKind::FixedPoint:
        break;
    }
    return fromStoredInteger(*this, maxStoredInteger(*this));
}

} // namespace FXP
