#include "lowering/VarInitialization.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/build/ExprTools.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/symbol/Const.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeTools.hpp"
#include "chart/Model.hpp"
#include "coder/CtxCoder.hpp"
#include "coder/Services.hpp"
#include "helper/Utils.hpp"
#include "px/PxArray.hpp"

#include <cmath>
#include <utility>

namespace QV::xform {

namespace {

constexpr char kCdr[] = "Quorvel:cdr";

/// The IR variable of a chart variable; null when the coder made none.
CG::Var* irVarOf(cdr::CtxCoder const* aCtxInfo, ir::Variable const& aVariable) {
    cdr::VariableInfo const* info = aCtxInfo->getVariableInfo(aVariable);
    return info != nullptr ? info->getCGVar() : nullptr;
}

/// The initial value, or an empty double array when there is none, so that the constant of a
/// missing value is the zero of its type.
pxArray const* initialValueOf(ir::Variable const& aVariable, std::unique_ptr<pxArray>& aEmpty) {
    if (pxArray const* value = aVariable->getInitialValue()) return value;
    aEmpty = pxCreateNumericMatrix(0, 0, pxDOUBLE_CLASS, pxREAL);
    return aEmpty.get();
}

CG::Const* initialValueConst(ir::Variable const& aVariable, LoweringService* aLoweringService,
                             CG::SimpleConstructionFacade& aFacade, CG::Type* aType) {
    std::unique_ptr<pxArray> empty;
    return aLoweringService->createInitialValueConst(aFacade.context(), aFacade.fcn()->scope(),
                                                     aVariable, initialValueOf(aVariable, empty),
                                                     aType);
}

/// A constant vector of n target integers, every one aSize: the sizes of a matrix expansion.
CG::Expr* sizeVectorE(CG::SimpleConstructionFacade& aFacade, int aNumDims, std::int64_t aSize) {
    CG::ConstFactory const& constants = aFacade.constFactory();
    CG::Type* entry = aFacade.targetIntT();
    std::vector<CG::Const*> sizes(static_cast<std::size_t>(aNumDims));
    for (CG::Const*& size : sizes) size = constants.intConst(entry, aSize);
    CG::Type* vector =
        aFacade.typeFactory().vectorType(entry, static_cast<std::uint64_t>(aNumDims));
    return aFacade.constE(constants.staticMatrixConst(vector, std::move(sizes)));
}

long asLong(std::uint64_t aSize) { return static_cast<std::int32_t>(aSize); }

/// Whether every element of a real array can be written as its first one.
bool realElementsEqual(pxArray const* aValue) {
    double const* elements = pxGetPr(aValue);
    std::size_t count = pxGetNumberOfElements(aValue);
    double first = elements[0];
    for (std::size_t k = 1; k < count; ++k) {
        double element = elements[k];
        if (element == first) continue;
        // Near zero the relative comparison is absolute, which would merge distinct small values.
        if (std::fmax(std::fabs(element), std::fabs(first)) <= 1.0) return false;
        if (!helper::areRelativelyEqual(element, first)) return false;
    }
    return true;
}

/// The same for a complex array: exactly equal elements, without an imaginary part, which a
/// double cannot carry.
bool complexElementsEqual(pxArray const* aValue) {
    double const* real = pxGetPr(aValue);
    double const* imag = pxGetPi(aValue);
    std::size_t count = pxGetNumberOfElements(aValue);
    if (imag[0] != 0.0) return false;
    for (std::size_t k = 1; k < count; ++k)
        if (real[k] != real[0] || imag[k] != imag[0]) return false;
    return true;
}

} // namespace

void reportOnDatum(ErrorManager* aErrorManager, ir::Object const& aObject, char const* aComponent,
                   char const* aIdentifier,
                   std::vector<resource_core::BaseMsgID::Argument> aArguments) {
    if (aErrorManager == nullptr) return;
    resource_core::BaseMsgID message(aComponent, aIdentifier,
                                     static_cast<std::uint32_t>(aArguments.size()));
    for (std::size_t i = 0; i < aArguments.size(); ++i) message.arg(i) = std::move(aArguments[i]);
    aErrorManager->reportErrorOnObject(aObject, message);
}

void initScalarFromLiteral(cdr::CtxCoder const* aCtxInfo, ir::Variable const& aVariable,
                           LoweringService* aLoweringService, CG::CoreConstructionFacade& aFacade) {
    CG::Var* var = irVarOf(aCtxInfo, aVariable);
    if (var == nullptr) return;
    CG::Type* type = var->type();
    bool variableSize = CG::DynamicMatrixType::isa(type);
    if (variableSize && aVariable->isInitialValueEmpty()) return;
    CG::Const* constant =
        initialValueConst(aVariable, aLoweringService, aFacade, CG::TypeTools::stripMatrix(type));
    CG::Expr* value = aFacade.constE(constant);
    if (variableSize) {
        int numDims = static_cast<CG::MatrixType*>(type->unqualified())->numDimensions();
        value =
            aFacade.nodeFactory().matrixExpandExpr(value, sizeVectorE(aFacade, numDims, 1), type);
    }
    aFacade.appendExprS(aFacade.assignE(var, value));
}

bool allElementsRelativelyEqual(cdr::CtxCoder const* aCtxInfo, ir::Variable const& aVariable) {
    CG::Var* var = irVarOf(aCtxInfo, aVariable);
    if (var == nullptr || CG::DynamicMatrixType::isa(var->type())) return false;
    if (aVariable->getSizeInfo().size() > 2) return false;
    pxArray const* value = aVariable->getInitialValue();
    if (value == nullptr || pxGetClassID(value) != pxDOUBLE_CLASS || pxIsEmpty(value)) return false;
    return pxIsComplex(value) ? complexElementsEqual(value) : realElementsEqual(value);
}

void create_initialization_node_from_vector_of_same_double_val(
    cdr::CtxCoder const* aCtxInfo, ir::Variable const& aVariable,
    CG::CoreConstructionFacade& aFacade) {
    CG::Var* var = irVarOf(aCtxInfo, aVariable);
    if (var == nullptr) return;
    pxArray const* initialValue = aVariable->getInitialValue();
    CG_ASSERT(!CG::DynamicMatrixType::isa(var->type()));
    CG_ASSERT(pxIsDouble(initialValue));
    aFacade.appendExprS(
        aFacade.assignE(var, aFacade.constE(aFacade.doubleC(pxGetScalar(initialValue)))));
}

void create_initialization_node_from_vector(
    cdr::CtxCoder const* aCtxInfo, ir::Variable const& aVariable, LoweringService* aLoweringService,
    ErrorManager* aErrorManager, CG::CoreConstructionFacade& aFacade, bool aNumericLanguageChart) {
    CG::Var* var = irVarOf(aCtxInfo, aVariable);
    if (var == nullptr) return;
    std::unique_ptr<pxArray> empty;
    pxArray const* sizing = aVariable->getSizingValue();
    if (sizing == nullptr) sizing = initialValueOf(aVariable, empty);
    std::vector<std::uint64_t> const& declared = aVariable->getSizeInfo();
    std::size_t numDims = declared.size();
    CG_ASSERT(numDims > 0);
    CG::Type* type = var->type();
    bool variableSize = CG::DynamicMatrixType::isa(type);
    ir::Symbol symbol = aVariable->getSymbol();
    auto report = [&](char const* aIdentifier,
                      std::vector<resource_core::BaseMsgID::Argument> aArguments) {
        reportOnDatum(aErrorManager, symbol, kCdr, aIdentifier, std::move(aArguments));
    };
    auto fullName = [&]() -> std::u16string {
        return aErrorManager != nullptr ? aErrorManager->getObjectFullName(symbol)
                                        : std::u16string();
    };
    auto fits = [variableSize](std::uint64_t aActual, std::uint64_t aDeclared) {
        return variableSize ? aActual <= aDeclared : aActual == aDeclared;
    };
    std::size_t valueDims = pxGetNumberOfDimensions(sizing);
    std::size_t const* dims = pxGetDimensions(sizing);
    std::u16string const& text = aVariable->getInitialValueText();

    if (variableSize && numDims > 1 && numDims != valueDims)
        report("DynMatrixNumDimsMismatch", {fullName(), asLong(numDims), asLong(valueDims)});
    bool reshape = false;
    if (numDims == 1) {
        std::uint64_t numel = pxGetNumberOfElements(sizing);
        if (!fits(numel, declared[0]))
            report("InitValSizeMismatch", {fullName(), asLong(declared[0]), text, asLong(numel)});
        reshape = valueDims > 2 || (dims[0] != 1 && pxGetN(sizing) != 1);
    } else if (numDims == 2) {
        if (!fits(dims[0], declared[0]))
            report("InitValRowsMismatch", {fullName(), asLong(declared[0]), text, asLong(dims[0])});
        if (!fits(pxGetN(sizing), declared[1]))
            report("InitValColsMismatch",
                   {fullName(), asLong(declared[1]), text, asLong(pxGetN(sizing))});
    } else if (aNumericLanguageChart) {
        report("InitValCantBeNDPXL", {});
    } else {
        report("InitValCantBeND", {fullName(), text});
    }

    // A value that cannot fill the variable element for element (wrong count, or more than a
    // variable-size bound holds) would be read or written beyond its end: its first element
    // stands for it, after the diagnostics above.
    // A variable that is no matrix holds one element.
    std::uint64_t capacity = CG::MatrixType::isa(type)
                                 ? static_cast<CG::MatrixType*>(type->unqualified())->numElements()
                                 : 1;
    std::uint64_t numel = pxGetNumberOfElements(initialValueOf(aVariable, empty));
    if (capacity != CG::MatrixType::kUnknownSize && !fits(numel, capacity)) {
        CG::Const* first = initialValueConst(aVariable, aLoweringService, aFacade,
                                             CG::TypeTools::stripMatrix(type));
        CG::Expr* value = aFacade.constE(first);
        if (variableSize) {
            int numDimsOfType = static_cast<CG::MatrixType*>(type->unqualified())->numDimensions();
            value = aFacade.nodeFactory().matrixExpandExpr(
                value, sizeVectorE(aFacade, numDimsOfType, 1), type);
        }
        aFacade.appendExprS(aFacade.assignE(var, value));
        return;
    }

    CG::Const* constant = initialValueConst(aVariable, aLoweringService, aFacade, type);
    CG::Expr* value = nullptr;
    if (variableSize) {
        auto* staticMatrixConst = CG::StaticMatrixConst::isa(constant)
                                      ? static_cast<CG::StaticMatrixConst*>(constant)
                                      : nullptr;
        CG_ASSERT(staticMatrixConst != nullptr);
        value = reshapeStaticMatrixConstToType(
            static_cast<CG::MatrixType*>(staticMatrixConst->type()->unqualified()), constant, type,
            aFacade);
    } else if (reshape) {
        value = reshapeStaticMatrixConstToType(static_cast<CG::MatrixType*>(type->unqualified()),
                                               constant, type, aFacade);
    } else {
        value = aFacade.constE(constant);
    }
    aFacade.appendExprS(aFacade.assignE(var, value));
}

CG::Expr* reshapeStaticMatrixConstToType(CG::MatrixType* aDimsOf, CG::Const* aConst,
                                         CG::Type* aTarget, CG::SimpleConstructionFacade& aFacade) {
    CG_ASSERT(CG::StaticMatrixType::isa(aDimsOf));
    CG::NodeFactory& nodes = aFacade.nodeFactory();
    return nodes.matrixReshapeValExpr(aFacade.constE(aConst),
                                      CG::SizeTools::dimsValExprOfStaticMatrixType(
                                          nodes, static_cast<CG::StaticMatrixType*>(aDimsOf)),
                                      aTarget);
}

void generate_init_code_of_vector_params(CG::Var* aVar, CG::StaticMatrixType* aType,
                                         CG::Var* aParam, bool aReadAsDouble,
                                         CG::CoreConstructionFacade& aFacade, bool aRowMajor) {
    CG::StaticMatrixType* assignedVarType = aType;
    CG_ASSERT(assignedVarType);
    int numDims = assignedVarType->numDimensions();
    SubscriptTuple start(static_cast<std::size_t>(numDims), 0);
    SubscriptEnumeration tuples;
    if (aRowMajor)
        enumerateSubscriptsRowMajor(assignedVarType, start, 0, numDims, tuples);
    else
        enumerateSubscriptsColumnMajor(assignedVarType, start, numDims, tuples);
    bool matrixParam = CG::MatrixType::isa(aParam->type());
    for (std::size_t k = 0; k < tuples.size(); ++k) {
        std::vector<CG::Expr*> subscripts;
        for (std::uint64_t subscript : tuples[k])
            subscripts.push_back(
                aFacade.constE(aFacade.indexC(static_cast<std::int64_t>(subscript))));
        CG::Expr* target = numDims == 1 ? aFacade.matrixElementRefE(aFacade.varE(aVar), subscripts)
                                        : aFacade.nodeFactory().matrixRefExpr(aFacade.varE(aVar),
                                                                              subscripts, nullptr);
        CG::Expr* source = aFacade.varE(aParam);
        if (matrixParam) {
            CG::Expr* index[] = {aFacade.constE(aFacade.indexC(static_cast<std::int64_t>(k)))};
            source = aFacade.matrixElementRefE(source, index);
        }
        source = aFacade.derefE(source);
        if (aReadAsDouble) source = aFacade.castE(aFacade.doubleT(), source);
        aFacade.appendExprS(aFacade.assignE(target, source));
    }
}

void enumerateSubscriptsRowMajor(CG::MatrixType const* aType, SubscriptTuple& aTuple, int aDim,
                                 int aNumDims, SubscriptEnumeration& aList) {
    if (aDim >= aNumDims) return;
    std::uint64_t size = aType->dimensionSize(aDim).toUint64();
    for (std::uint64_t i = 0; i < size; ++i) {
        aTuple[static_cast<std::size_t>(aDim)] = i;
        enumerateSubscriptsRowMajor(aType, aTuple, aDim + 1, aNumDims, aList);
        if (aDim == aNumDims - 1) aList.push_back(aTuple);
    }
}

void enumerateSubscriptsColumnMajor(CG::MatrixType const* aType, SubscriptTuple& aTuple,
                                    int aDimsLeft, SubscriptEnumeration& aList) {
    if (aDimsLeft == 0) return;
    std::uint64_t size = aType->dimensionSize(aDimsLeft - 1).toUint64();
    for (std::uint64_t i = 0; i < size; ++i) {
        aTuple[static_cast<std::size_t>(aDimsLeft - 1)] = i;
        enumerateSubscriptsColumnMajor(aType, aTuple, aDimsLeft - 1, aList);
        if (aDimsLeft == 1) aList.push_back(aTuple);
    }
}

CG::Const* constructDefaultConstForEnum(CG::EnumType* aType, CG::Ctx* aCtx) {
    CG_ASSERT(aType);
    return CG::ConstFactory(aCtx, aType->scope()).enumConst(aType, aType->getDefaultElement());
}

void initStructVar(CG::Expr* aTarget, CG::Type* aType, CG::CoreConstructionFacade& aFacade) {
    if (CG::MatrixType::isa(aType)) {
        CG::Type* base = static_cast<CG::MatrixType*>(aType->unqualified())->base();
        auto* element = CG::assertingCast<CG::StructType>(base);
        CG::Var* temp = aFacade.localV("struct_temp", element);
        initStructFields(aFacade.varE(temp), element, aFacade);
        aFacade.appendExprS(aFacade.assignE(
            aTarget, aFacade.nodeFactory().matrixStaticExpandExpr(aType, aFacade.derefE(temp))));
        return;
    }
    initStructFields(aTarget, CG::assertingCast<CG::StructType>(aType), aFacade);
}

void initStructFields(CG::Expr* aTarget, CG::StructType* aType,
                      CG::CoreConstructionFacade& aFacade) {
    for (int i = 0; i < aType->numFields(); ++i) {
        CG::Type* field = aType->fieldType(i);
        CG::Expr* member = aFacade.structMemberRefE(aTarget->cloneDeep(), aType->fieldName(i));
        if (CG::StructType::isa(CG::TypeTools::stripMatrix(field)))
            initStructVar(member, field, aFacade);
        else
            aFacade.appendExprS(aFacade.assignE(member, defaultValueExprForType(field, aFacade)));
    }
}

CG::Expr* defaultValueExprForType(CG::Type* aType, CG::CoreConstructionFacade& aFacade) {
    CG::Type* type = aType->unqualified();
    CG::Ctx* ctx = aFacade.context();
    switch (type->typeKind()) {
    case CG::TypeKind::DynamicMatrix: {
        auto* matrix = static_cast<CG::MatrixType*>(type);
        return aFacade.nodeFactory().matrixExpandExpr(
            defaultValueExprForType(matrix->base(), aFacade),
            sizeVectorE(aFacade, matrix->numDimensions(), 0), aType);
    }
    case CG::TypeKind::StaticMatrix:
        return aFacade.nodeFactory().matrixStaticExpandExpr(
            aType, defaultValueExprForType(static_cast<CG::MatrixType*>(type)->base(), aFacade));
    case CG::TypeKind::Complex: {
        CG::Expr* zero =
            defaultValueExprForType(static_cast<CG::ComplexType*>(type)->base(), aFacade);
        return aFacade.complexE(zero, aFacade.cloneE(zero));
    }
    case CG::TypeKind::String:
    case CG::TypeKind::BlockString:
        return aFacade.constE(aFacade.constFactory().stringConst(ctx->cgString("")));
    case CG::TypeKind::Enum:
        return aFacade.constE(constructDefaultConstForEnum(static_cast<CG::EnumType*>(type), ctx));
    default:
        break;
    }
    if (CG::QuasiNumericType::isa(type))
        return aFacade.constE(aFacade.constFactory().numericConst(aType, 0.0));
    return aFacade.constE(
        constructDefaultConstForEnum(CG::assertingCast<CG::EnumType>(aType), ctx));
}

} // namespace QV::xform
