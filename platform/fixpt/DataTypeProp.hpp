#pragma once
// The data-type properties of one fixed-point type, as the core's result-type rules read and
// write them, and the production hardware and block properties those rules run on.
//
// A stored integer q of a type with properties p means
//     p.slopeAdjustmentFactor * 2^p.fixedExponent * q + p.bias.

#include "fixpt/HWIntegerWordLengths.hpp"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <utility>

namespace FXP {
class DataType;
}

struct fxpDataTypeProp {
    /// Owned by the core; carried unchanged.
    std::int32_t leadingWord = 0;
    /// 1 signed, 0 unsigned.
    std::int32_t isSigned = 1;
    std::int32_t wordLength = 16;
    std::int32_t fixedExponent = 0;
    double slopeAdjustmentFactor = 1.0;
    double bias = 0.0;
    /// Owned by the core; carried unchanged.
    std::int32_t trailingWord = 0;

    friend bool operator==(fxpDataTypeProp const&, fxpDataTypeProp const&) = default;
};

/// The fixed-point type of the properties: a standard fixed-point type when the factor is 1 and
/// the bias 0, a slope and bias scaled one otherwise.
FXP::DataType fxpDataTypeOf(fxpDataTypeProp const& aProp);

/// The kind of device the production hardware is; the rules read only its integer word lengths.
enum ProdHWDeviceType : int {
    kProdHWUnspecifiedDevice = 0,
};

/// The production hardware: its device type and integer word lengths. Without word lengths of
/// its own it answers those of a target with 8, 16, 32, 64 and 64 bits.
class fxpProdHardware {
public:
    fxpProdHardware() = default;

    void setHWDeviceType(ProdHWDeviceType aType) { fDeviceType = aType; }
    void setProdHW(boost::shared_ptr<HWIntegerWordLengths> aWordLengths) {
        fWordLengths = std::move(aWordLengths);
    }
    /// The word lengths the rules use.
    HWIntegerWordLengths const& wordLengths() const;

private:
    ProdHWDeviceType fDeviceType = kProdHWUnspecifiedDevice;
    boost::shared_ptr<HWIntegerWordLengths> fWordLengths;
};

/// What a client of the core sees of block properties.
class fxpClientPropBase {
public:
    virtual ~fxpClientPropBase() = default;
    virtual fxpProdHardware const& getProductionHardware() const = 0;
    virtual void setProductionHardware(fxpProdHardware const& aHardware) = 0;

protected:
    fxpClientPropBase() = default;
    fxpClientPropBase(fxpClientPropBase const&) = default;
    fxpClientPropBase& operator=(fxpClientPropBase const&) = default;
};

/// The properties of a block that the product and quotient rules need: the hardware it runs on.
class fxpBlockProperties : public fxpClientPropBase {
public:
    fxpProdHardware const& getProductionHardware() const override { return fProdHardware; }
    void setProductionHardware(fxpProdHardware const& aHardware) override {
        fProdHardware = aHardware;
    }
    fxpClientPropBase& clientProp() { return *this; }

private:
    fxpProdHardware fProdHardware;
};

/// Resets the block properties to the core's defaults.
void fxpSetBlockPropertiesDefault(fxpBlockProperties* aProperties);
