#include "cg_ir/symbol/Const.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/type/Type.hpp"
#include "fixpt/DataValue.hpp"
#include "foundation/Assert.hpp"

namespace CG {

MemPool* Const::pool() const { return ctx()->pool(); }

void Const::setLiteralText(char const* aText) {
    fLiteralText = aText;
    fFlags = aText != nullptr ? fFlags | kLiteralTextFlag
                              : fFlags & ~static_cast<std::uint32_t>(kLiteralTextFlag);
}

QuasiNumericConst::QuasiNumericConst(Ctx* aCtx, Type* aType, FXP::DataValue const& aValue)
    : Const(aCtx, nullptr, aType, Form::QuasiNumeric),
      fValue(aCtx->pool()->make<FXP::DataValue>(aValue)) {}

std::string QuasiNumericConst::toString() const { return fValue->toString(); }

double QuasiNumericConst::toDouble() const { return fValue->toDouble(); }

bool QuasiNumericConst::isZero() const { return fValue->isZero(); }

std::int64_t QuasiNumericConst::toInt() const {
    FXP::DataType int64 = FXP::DataType::intT(true, 64);
    CG_ASSERT(fValue->fitsIn(int64));
    std::int64_t result = 0;
    fValue->convert(int64, FXP::MathMode{}).toCompact(&result, sizeof(result));
    return result;
}

bool QuasiNumericConst::fitsInDouble() const { return fValue->fitsIn(FXP::DataType::doubleT()); }

bool QuasiNumericConst::fitsIn(QuasiNumericType const* aType) const {
    CG_ASSERT(aType != nullptr);
    // The least value is of the fixed-point core's form of the type.
    return fValue->fitsIn(aType->min().type());
}

bool QuasiNumericConst::fitsInHostUnsignedInt() const {
    return fValue->fitsIn(FXP::DataType::intT(false, 32));
}

std::uint32_t QuasiNumericConst::toHostUnsignedInt() const {
    CG_ASSERT(fitsInHostUnsignedInt());
    // Every value of uint32 is one of int64 too.
    return static_cast<std::uint32_t>(toInt());
}

bool cg_const_is_function(Const const* aConst) {
    return aConst != nullptr && aConst->form() == Const::Form::Function;
}

StringConst* StringConst::cast(Const* aConst) {
    if (aConst != nullptr) CG_ASSERT(isa(aConst));
    return static_cast<StringConst*>(aConst);
}

std::string ConstTools::charMatrixToString(StaticMatrixConst const* aConst) {
    CG_ASSERT(aConst != nullptr);
    std::string text;
    text.reserve(aConst->elements().size());
    for (Const const* element : aConst->elements()) {
        CG_ASSERT(QuasiNumericConst::isa(element));
        auto character = static_cast<char>(static_cast<QuasiNumericConst const*>(element)->toInt());
        if (character == '\0') break;
        text += character;
    }
    return text;
}

} // namespace CG

namespace CG {

bool NumericConst::isa(Symbol const* aSymbol) {
    if (!QuasiNumericConst::isa(aSymbol)) return false;
    Type const* type = static_cast<Const const*>(aSymbol)->type();
    return type != nullptr && type->kind() - 16U <= 7U;
}

} // namespace CG
