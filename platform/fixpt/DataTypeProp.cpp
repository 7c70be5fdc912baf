#include "fixpt/DataTypeProp.hpp"

#include "fixpt/DataType.hpp"
#include "foundation/Assert.hpp"

fxpDataTypeProp fxpDataTypePropOf(FXP::DataType const& aType) {
    CG_ASSERT(aType.isFixed());
    fxpDataTypeProp prop;
    prop.isSigned = aType.isSigned() ? 1 : 0;
    prop.wordLength = aType.wordLength();
    prop.fixedExponent = aType.exponent();
    prop.slopeAdjustmentFactor = aType.slopeAdjustmentFactor();
    prop.bias = aType.bias();
    return prop;
}

FXP::DataType fxpDataTypeOf(fxpDataTypeProp const& aProp) {
    return FXP::DataType::scaledT(aProp.isSigned != 0, aProp.wordLength,
                                  aProp.slopeAdjustmentFactor, aProp.fixedExponent, aProp.bias);
}

HWIntegerWordLengths const& fxpProdHardware::wordLengths() const {
    static HWIntegerWordLengths const sUnspecified(8, 16, 32, 64, 64);
    return fWordLengths ? *fWordLengths : sUnspecified;
}

void fxpSetBlockPropertiesDefault(fxpBlockProperties* aProperties) {
    CG_ASSERT(aProperties != nullptr);
    *aProperties = fxpBlockProperties();
}
