#include "cg_ir/build/SymbolFactories.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/symbol/Const.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "fixpt/DataValue.hpp"
#include "foundation/Assert.hpp"

namespace CG {

Var* VarFactory::createVar(std::string_view aName, Type* aType) const {
    Var* var = fCtx->pool()->make<Var>(fCtx, fCtx->cgString(aName), aType);
    if (fScope != nullptr) fScope->append(var);
    return var;
}

Var* VarFactory::createVarKernel(Type* aType, std::string_view aName) const {
    Var* var = createVar(aName, aType);
    var->setIsStatic(true);
    return var;
}

FXP::MathMode const& ConstFactory::defaultMathMode() {
    static FXP::MathMode const sMode{FXP::OverflowMode::Wrap, FXP::RoundingMode::TowardZero};
    return sMode;
}

QuasiNumericConst* ConstFactory::finish(QuasiNumericConst* aConst, char const* aText) const {
    if (aText != nullptr) aConst->setLiteralText(fCtx->cgString(aText));
    if (fScope != nullptr) fScope->append(aConst);
    return aConst;
}

QuasiNumericConst* ConstFactory::valueConst(Type* aType, FXP::DataValue const& aValue,
                                            char const* aText) const {
    return finish(fCtx->pool()->make<NumericConst>(fCtx, aType, aValue), aText);
}

QuasiNumericConst* ConstFactory::boolConst(bool aValue, char const* aText) const {
    return valueConst(TypeFactory(fCtx).boolType(), FXP::DataValue::ofBool(aValue), aText);
}

QuasiNumericConst* ConstFactory::charConst(char aValue, char const* aText) const {
    FXP::DataValue value =
        FXP::DataValue::ofInteger(aValue).convert(FXP::DataType::intT(true, 8), defaultMathMode());
    return valueConst(TypeFactory(fCtx).charType(), value, aText);
}

QuasiNumericConst* ConstFactory::intConst(Type* aIntegerType, std::int64_t aValue,
                                          char const* aText) const {
    CG_ASSERT(IntegerType::isa(aIntegerType));
    auto* integer = static_cast<IntegerType*>(aIntegerType);
    FXP::DataValue value = FXP::DataValue::ofInteger(aValue).convert(
        FXP::DataType::intT(integer->isSigned(), integer->numBits()), defaultMathMode());
    return valueConst(aIntegerType, value, aText);
}

QuasiNumericConst* ConstFactory::unsignedInt8Const(std::uint64_t aValue, char const* aText) const {
    FXP::DataValue value = FXP::DataValue::ofUnsigned(aValue).convert(FXP::DataType::intT(false, 8),
                                                                      defaultMathMode());
    return valueConst(TypeFactory(fCtx).uint8Type(), value, aText);
}

QuasiNumericConst* ConstFactory::unsignedInt32Const(std::uint64_t aValue, char const* aText) const {
    FXP::DataValue value = FXP::DataValue::ofUnsigned(aValue).convert(
        FXP::DataType::intT(false, 32), defaultMathMode());
    return valueConst(TypeFactory(fCtx).uint32Type(), value, aText);
}

QuasiNumericConst* ConstFactory::signedInt32Const(std::int64_t aValue, char const* aText) const {
    return intConst(TypeFactory(fCtx).sint32Type(), aValue, aText);
}

QuasiNumericConst* ConstFactory::indexConst(std::int64_t aValue) const {
    return intConst(TypeFactory(fCtx).embeddedIntType(), aValue);
}

QuasiNumericConst* ConstFactory::doubleConst(double aValue, char const* aText) const {
    return valueConst(TypeFactory(fCtx).doubleType(), FXP::DataValue(aValue), aText);
}

QuasiNumericConst* ConstFactory::singleConst(double aValue, char const* aText) const {
    return valueConst(TypeFactory(fCtx).singleType(),
                      FXP::DataValue::ofSingle(static_cast<float>(aValue)), aText);
}

QuasiNumericConst* ConstFactory::singleConst(QuasiNumericConst const* aFrom,
                                             FXP::MathMode const& aMode, char const* aText) const {
    return valueConst(TypeFactory(fCtx).singleType(),
                      aFrom->fxpValue().convert(FXP::DataType::singleT(), aMode), aText);
}

QuasiNumericConst* ConstFactory::fixptConst(FixptType* aType, double aValue,
                                            FXP::MathMode const& aMode, char const* aText) const {
    FXP::DataType type = aType->toDataType();
    return valueConst(aType, FXP::DataValue::fromDouble(type, aValue, aMode), aText);
}

QuasiNumericConst* ConstFactory::numericConst(Type* aType, double aValue, char const* aText) const {
    switch (aType->typeKind()) {
    case TypeKind::Boolean:
        return boolConst(aValue != 0.0, aText);
    case TypeKind::Double:
        return doubleConst(aValue, aText);
    case TypeKind::Single:
        return singleConst(aValue, aText);
    case TypeKind::Fixpt:
        return fixptConst(static_cast<FixptType*>(aType), aValue, defaultMathMode(), aText);
    case TypeKind::Char:
    case TypeKind::SignedInteger:
    case TypeKind::UnsignedInteger: {
        auto* numeric = static_cast<QuasiNumericType*>(aType);
        FXP::DataType type = FXP::DataType::intT(numeric->isSigned(), numeric->numBits());
        return valueConst(aType, FXP::DataValue::fromDouble(type, aValue, defaultMathMode()),
                          aText);
    }
    default:
        CG_FAIL("A numeric constant needs a quasi-numeric type.");
    }
}

StringConst* ConstFactory::stringConst(std::string_view aText) const {
    StringConst* constant = fCtx->pool()->make<StringConst>(fCtx, TypeFactory(fCtx).stringType(),
                                                            fCtx->cgString(aText));
    if (fScope != nullptr) fScope->append(constant);
    return constant;
}

QuasiNumericConst* cg_create_integer_from_double(Ctx* aCtx, double aValue) {
    auto const whole = static_cast<std::int64_t>(aValue);
    CG_ASSERT(static_cast<double>(whole) == aValue);
    return ConstFactory(aCtx, nullptr).signedInt32Const(whole);
}

StringConst* cg_const_create_from_char(Ctx* aCtx, char const* aText, Scope* aScope) {
    CG_ASSERT(aText != nullptr);
    return ConstFactory(aCtx, aScope).stringConst(aText);
}

StaticMatrixConst* ConstFactory::staticMatrixConst(Type* aMatrixType,
                                                   std::vector<Const*> aElements) const {
    CG_ASSERT(StaticMatrixType::isa(aMatrixType));
    CG_ASSERT(aElements.size() == static_cast<MatrixType*>(aMatrixType)->numElements());
    StaticMatrixConst* constant =
        fCtx->pool()->make<StaticMatrixConst>(fCtx, aMatrixType, std::move(aElements));
    if (fScope != nullptr) fScope->append(constant);
    return constant;
}

EnumConst* ConstFactory::enumConst(EnumType* aType, std::int64_t aValue, char const* aName) const {
    CG_ASSERT(aType != nullptr);
    char const* name = aName;
    for (Enumerator const& member : aType->enumerators())
        if (name == nullptr && member.fValue == aValue) name = member.fName;
    EnumConst* constant = fCtx->pool()->make<EnumConst>(fCtx, name, aType, aValue);
    if (fScope != nullptr) fScope->append(constant);
    return constant;
}

ComplexConst* ConstFactory::complexConst(Type* aComplexType, QuasiNumericConst* aReal,
                                         QuasiNumericConst* aImag) const {
    CG_ASSERT(ComplexType::isa(aComplexType) && aReal != nullptr && aImag != nullptr);
    ComplexConst* constant = fCtx->pool()->make<ComplexConst>(fCtx, aComplexType, aReal, aImag);
    if (fScope != nullptr) fScope->append(constant);
    return constant;
}

Fcn* ConstFactory::externFcn_1_2(std::string_view aName, Type* aResultType,
                                 std::string_view aResultName, Type* aInput1Type,
                                 std::string_view aInput1Name, Type* aInput2Type,
                                 std::string_view aInput2Name) const {
    Scope* scope = fScope;
    CG_ASSERT(scope != nullptr);
    return FcnBuilderEz(scope, aName)
        .kind(static_cast<int>(FcnKind::ExternalPrototype))
        .input(aInput1Name, aInput1Type)
        .input(aInput2Name, aInput2Type)
        .output(aResultName, aResultType)
        .create();
}

FcnBuilder::FcnBuilder(Scope* aScope, std::string_view aName) : fScope(aScope) {
    Ctx* ctx = aScope->ctx();
    char const* name = ctx->cgString(aName);
    Scope* io = aScope->createChild(std::string(aName) + ".io");
    Scope* locals = aScope->createChild(std::string(aName) + ".locals");
    fFcn = ctx->pool()->make<Fcn>(ctx, name, TypeFactory(ctx).fcnType({}, {}), io, locals);
}

Var* FcnBuilder::createInput(std::string_view aName, Type* aType) {
    return fFcn->addInput(std::string(aName).c_str(), aType);
}

Var* FcnBuilder::createOutput(std::string_view aName, Type* aType) {
    return fFcn->addOutput(std::string(aName).c_str(), aType);
}

Fcn* FcnBuilder::create() {
    Ctx* ctx = fScope->ctx();
    if (!fPrototype) fFcn->setCfg(ctx->pool()->make<Cfg>(ctx, fFcn));
    fScope->append(fFcn);
    return fFcn;
}

} // namespace CG

namespace CG {

FcnBuilderEz::FcnBuilderEz(Scope* aScope, std::string_view aName) : fBuilder(aScope, aName) {}

FcnBuilderEz& FcnBuilderEz::kind(int aKind) {
    fKind = aKind;
    fBuilder.setIsPrototype(aKind == static_cast<int>(FcnKind::ExternalPrototype));
    return *this;
}

FcnBuilderEz& FcnBuilderEz::input(std::string_view aName, Type* aType) {
    fLastInput = fBuilder.createInput(aName, aType);
    return *this;
}

FcnBuilderEz& FcnBuilderEz::readOnly() {
    CG_ASSERT(fLastInput != nullptr);
    fLastInput->setReadOnlyAndConstInC(true);
    return *this;
}

FcnBuilderEz& FcnBuilderEz::output(std::string_view aName, Type* aType) {
    fBuilder.createOutput(aName, aType);
    return *this;
}

Fcn* FcnBuilderEz::create() {
    Fcn* fcn = fBuilder.create();
    fcn->setFcnKind(static_cast<FcnKind>(fKind));
    return fcn;
}

} // namespace CG
