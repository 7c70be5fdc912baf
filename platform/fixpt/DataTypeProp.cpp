#include "fixpt/DataTypeProp.hpp"

#include "fixpt/DataType.hpp"
#include "foundation/Assert.hpp"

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
