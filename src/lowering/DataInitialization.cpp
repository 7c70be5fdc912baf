// The data initialisation of LowerHighLevelNodes: each data-initialisation statement becomes the
// assignments that give its datum the initial value, by the first route that applies.
//
//     @DataInitialization(&x)   =>   x = (int32)qv_pxe_get_xfun_param(S, 3u, 0u);   simulation
//                                    x = p_x;                                        generated code
//                                    x = 5;                                          literal

#include "lowering/HighLevelNodeLowerer.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeTools.hpp"
#include "chart/Model.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "coder/Services.hpp"
#include "foundation/Utf.hpp"
#include "helper/Utils.hpp"
#include "lowering/StmtOperands.hpp"
#include "lowering/StmtReplacement.hpp"
#include "lowering/VarInitialization.hpp"
#include "px/PxArray.hpp"
#include "tag/CGStringTag.hpp"
#include "type/TypeTools.hpp"

#include <string>

namespace QV::xform {

namespace {

constexpr char kCdr[] = "Quorvel:cdr";
constexpr char kTypeChecking[] = "Quorvel:TypeChecking";

/// The data scope whose data skip the typed defaults.
constexpr std::uint32_t kNoTypedDefaultsScope = 11;
/// Data scopes whose parameters a chart may read as double.
bool readsParameterAsDouble(std::uint32_t aScope) { return aScope == 2 || aScope == 3; }

/// The flags of a cast that reads a fixed-point value from the workspace.
constexpr std::uint32_t kFixptWorkspaceCastFlags = 0xB00;
/// The truth-table language whose data belong to the function-block context.
constexpr std::uint32_t kNumericTableLanguage = 1;
/// The chart action language of the numeric language.
constexpr int kNumericActionLanguage = 1;

void addFlags(CG::Node* aNode, std::uint32_t aFlags) {
    aNode->overwriteAllFlags(aNode->flags() | aFlags);
}

/// The data scope of a datum or a message; none for another symbol.
std::optional<std::uint32_t> dataScopeOf(ir::Symbol const& aSymbol) {
    if (ir::Data data{aSymbol}) return data->getDataScope();
    if (ir::Message message{aSymbol}) return message->getDataScope();
    return std::nullopt;
}

bool isMachineData(ir::Container const& aParent) {
    return aParent && ir::Box(aParent) && aParent->getIsTop();
}

/// The type through which the variable is read: its behaviour type, else its own type.
CG::Type* behaviorTypeOf(cdr::CtxCoder const* aCtxInfo, CG::Var* aVar) {
    cdr::VarInfo const* info = aCtxInfo->getVarInfo(aVar);
    CG::Type* type = info != nullptr ? info->getBehaviorType(aCtxInfo->getCtx()) : nullptr;
    return type != nullptr ? type : aVar->type();
}

CG::Fcn* declareErrorPrefixFcn(cdr::CtxCoder const* aCtxInfo) {
    CG::TypeFactory types(aCtxInfo->getCtx());
    return CG::FcnBuilderEz(aCtxInfo->getScopeForExternalPrototypes(), "qv_set_error_prefix_string")
        .kind(static_cast<int>(CG::FcnKind::ExternalPrototype))
        .input("errorMessage", types.stringType())
        .create();
}

CG::Fcn* declareParameterFetchFcn(cdr::CtxCoder const* aCtxInfo) {
    CG::Scope* scope = aCtxInfo->getScopeForPxArrayFcns();
    CG::TypeFactory types(aCtxInfo->getCtx());
    CG::Type* dkStruct = CG::cg_type_opaque_ptr_create(
        aCtxInfo->getCtx(), aCtxInfo->getCtx()->globalScope(), "DkStruct");
    CG::Fcn* fcn = CG::FcnBuilderEz(scope, "qv_pxe_get_xfun_param")
                       .kind(static_cast<int>(CG::FcnKind::ExternalPrototype))
                       .input("", dkStruct)
                       .input("", types.targetUintType())
                       .input("", types.targetUintType())
                       .output("", types.pxArrayType())
                       .create();
    fcn->outputs().front()->setReadOnlyAndConstInC(true);
    fcn->setIsImported(true);
    return fcn;
}

/// Whether the element type of the variable is a 64-bit integer, as a fixed-point type or not.
bool is64Bit(ir::Variable const& aVariable, CG::Type* aType) {
    CG::Type* element = type::cdr_type_strip_off_complex_and_matrix(aType);
    if (CG::FixptType::isa(element)) {
        CG_ASSERT(aVariable->getDataType() == ir::DataType::QV_FIXPT_TYPE);
        auto* fixpt = static_cast<CG::FixptType*>(element->unqualified());
        return fixpt->isStandardInteger() && fixpt->numBits() == 64;
    }
    return CG::IntegerType::isa(element) &&
           static_cast<CG::IntegerType*>(element->unqualified())->numBits() == 64;
}

bool inFunctionBlockContext(ir::Container const& aParent) {
    if (!aParent) return false;
    ir::Chart chart = aParent->getChart();
    if (!chart && ir::Chart(aParent)) chart = ir::Chart(aParent);
    if (chart && chart->chartPfbFlag) return true;
    if (ir::TruthTableFunction table{aParent}) return table->getLanguage() == kNumericTableLanguage;
    return static_cast<bool>(ir::PellamFunction(aParent));
}

} // namespace

void HighLevelNodeLowerer::lowerDataInitialization(CG::Node* aNode, CG::Cfg* aCfg) {
    CG::Node* node = lowering::operandOf(aNode, 0);
    CG_ASSERT(node != nullptr);
    CG::Var* var = CG::VarExpr::cast(node)->var();
    cdr::VarInfo const* info = fCtxInfo->getVarInfo(var);
    ir::Symbol symbol = info != nullptr ? info->getObject() : ir::Symbol();
    ir::Variable variable = symbol ? symbol->getVariable() : ir::Variable();
    // Of a variable that stands for no chart datum nothing is known to initialise.
    if (!variable || !variable->getSymbol()) {
        lowering::removeLoweredStmt(aNode, aCfg);
        return;
    }
    bool fromWorkspace = variable->isInitialValueFromWorkspace();
    CG::MathModes const modes{1, 1};
    CG::TagCreatorSourceLocationPropagator location(aNode);

    std::optional<std::uint32_t> scope = dataScopeOf(symbol);
    bool typedDefaults = ir::Message(symbol) || (scope && *scope != kNoTypedDefaultsScope);
    ir::DataType dataType = variable->getDataType();
    lowering::replaceStmt(
        aNode, aCfg, &fTypeChecker,
        [&](CG::CoreConstructionFacade& aFacade) {
            if (typedDefaults && dataType == ir::DataType::QV_STRUCT_TYPE && !fromWorkspace) {
                lowerStructDataInitialization(var, aFacade);
                return;
            }
            if (typedDefaults && dataType == ir::DataType::QV_ENUM_TYPE) {
                if (variable->isInitialValueEmpty()) {
                    lowerEnumDataDefaultInitialization(var, aFacade);
                    return;
                }
                auto* enumeration =
                    CG::assertingCast<CG::EnumType>(CG::TypeTools::stripMatrix(var->type()));
                char const* typeName = enumeration->name() != nullptr ? enumeration->name() : "";
                if (std::string(typeName) != pxGetClassName(variable->getInitialValue()))
                    reportOnDatum(fErrorManager, symbol, kCdr, "InitValTypeMismatchEnum",
                                  {symbol->getName(), std::string(typeName),
                                   variable->getInitialValueText()});
            }
            ir::Container parent = symbol->getParent();
            if (fCtxInfo->isCodingSimulation() && fromWorkspace)
                lowerDataInitializationWorkspaceToSim(variable, var, parent, aFacade);
            else if (fCtxInfo->isCodingKTQ() && !isMachineData(parent) && fromWorkspace)
                lowerDataInitializationWorkspaceToKTQ(variable, aFacade);
            else
                lowerDataInitializationFromLiteral(variable, aFacade);
        },
        &modes);
}

void HighLevelNodeLowerer::lowerStructDataInitialization(CG::Var* aVar,
                                                         CG::CoreConstructionFacade& aFacade) {
    initStructVar(aFacade.varE(aVar), aVar->type(), aFacade);
}

void HighLevelNodeLowerer::lowerEnumDataDefaultInitialization(CG::Var* aVar,
                                                              CG::CoreConstructionFacade& aFacade) {
    auto* enumeration = CG::assertingCast<CG::EnumType>(CG::TypeTools::stripMatrix(aVar->type()));
    aFacade.appendExprS(aFacade.assignE(
        aVar, aFacade.constE(constructDefaultConstForEnum(enumeration, fCtxInfo->getCtx()))));
}

void HighLevelNodeLowerer::lowerDataInitializationWorkspaceToSim(
    ir::Variable const& aVariable, CG::Var* aVar, ir::Container const& aParent,
    CG::CoreConstructionFacade& aFacade) {
    CG::Ctx* ctx = fCtxInfo->getCtx();
    ir::Symbol symbol = aVariable->getSymbol();
    bool machine = isMachineData(aParent);
    std::string name = foundation::utf16ToUtf8(symbol->getName());
    char const* internedName = ctx->cgString(name);
    CG::Fcn* errorPrefix = nullptr;
    if (machine) {
        std::string prefix =
            "\"Error evaluating machine data '" + name + "' in PELLAM base workspace.\\n\";";
        errorPrefix = declareErrorPrefixFcn(fCtxInfo);
        aFacade.appendExprS(
            aFacade.callE(errorPrefix, {aFacade.constE(aFacade.stringC(ctx->cgString(prefix)))}));
    }
    bool pxTyped = CG::PointerType::isanPxArrayType(aVar->type());
    CG::Expr* value = nullptr;
    if (machine || pxTyped) {
        CG::Scope* workspace = fCtxInfo->getScopeForPxArrayVars();
        CG::Type* pxArray = CG::TypeFactory(ctx).pxArrayType();
        CG::Var* source = findVarInScope(workspace, internedName, pxArray);
        if (source == nullptr) source = CG::VarFactory(ctx, workspace).createVar(name, pxArray);
        value = aFacade.derefE(source);
    } else {
        cdr::ChartCoder const* chartCoder = fCtxInfo->getChartCoder();
        // The run-time fetch reads the chart's run-time structure; without a chart there is none.
        if (chartCoder == nullptr || chartCoder->getDkStructVar() == nullptr) return;
        CG::Fcn* fetch = declareParameterFetchFcn(fCtxInfo);
        CG::Expr* dkStruct = aFacade.derefE(chartCoder->getDkStructVar());
        ir::DataType dataType = aVariable->getDataType();
        bool typed = (inFunctionBlockContext(aParent) && dataType == ir::DataType::QV_FIXPT_TYPE) ||
                     aVariable->requestsTypedParameter() || is64Bit(aVariable, aVar->type()) ||
                     dataType == ir::DataType::QV_STRUCT_TYPE;
        value = aFacade.callE(fetch, {dkStruct,
                                      aFacade.constE(aFacade.uint32C(static_cast<std::uint32_t>(
                                          aVariable->getParameterIndex()))),
                                      aFacade.constE(aFacade.uint32C(typed ? 1 : 0))});
        if (typed) {
            CG::Type* type = behaviorTypeOf(fCtxInfo, aVar);
            checkParameterValueAgainstType(aVariable, type);
            value = aFacade.castE(type, value);
            addFlags(value, CG::kExplicitCastFlag);
        }
        tag::CGStringTag::setCGStringTag(value, const_cast<char*>(internedName));
    }
    if (!pxTyped) {
        CG::Type* type = behaviorTypeOf(fCtxInfo, aVar);
        value = aFacade.castE(type, value);
        if (CG::FixptType::isa(type::cdr_type_strip_off_complex_and_matrix(type)))
            addFlags(value, kFixptWorkspaceCastFlags);
    }
    aFacade.appendExprS(aFacade.assignE(aVar, value));
    if (machine)
        aFacade.appendExprS(aFacade.callE(
            errorPrefix,
            {aFacade.constE(aFacade.stringC(ctx->cgString("Quorvel Runtime Error (chart): ")))}));
}

void HighLevelNodeLowerer::checkParameterValueAgainstType(ir::Variable const& aVariable,
                                                          CG::Type* aType) {
    ir::Symbol symbol = aVariable->getSymbol();
    std::u16string fullName =
        fErrorManager != nullptr ? fErrorManager->getObjectFullName(symbol) : std::u16string();
    auto report = [&](char const* aComponent, char const* aIdentifier,
                      std::vector<resource_core::BaseMsgID::Argument> aArguments) {
        aArguments.insert(aArguments.begin(), fullName);
        reportOnDatum(fErrorManager, symbol, aComponent, aIdentifier, std::move(aArguments));
    };
    pxArray const* value = aVariable->getInitialValue();
    pxClassID valueClass = value != nullptr ? pxGetClassID(value) : pxUNKNOWN_CLASS;
    if (!CG::FixptType::isa(aType)) {
        if (int64ChecksApply() && CG::IntegerType::isa(aType)) {
            auto* integer = static_cast<CG::IntegerType*>(aType->unqualified());
            if (integer->numBits() == 64 &&
                valueClass != (integer->isSigned() ? pxINT64_CLASS : pxUINT64_CLASS))
                report(kTypeChecking, "InvalidInitValueForInt64",
                       {std::string(integer->isSigned() ? "int64" : "uint64")});
        }
        return;
    }
    auto* fixpt = static_cast<CG::FixptType*>(aType->unqualified());
    if (fixpt->isStandardInteger() && fixpt->numBits() == 64 && int64ChecksApply()) {
        bool passes = aVariable->isValueFixpt() &&
                      aVariable->isValueSigned() == fixpt->isSigned() &&
                      aVariable->getValueWordLength() == 64 && aVariable->getValueBias() == 0.0 &&
                      aVariable->getValueExponent() == 0 && aVariable->getValueSlope() == 1.0;
        if (!passes)
            report(
                kTypeChecking, "InvalidInitValueForSfix64",
                {std::string(fixpt->isSigned() ? "int64" : "uint64"), fixpt->isSigned() ? 1L : 0L});
        return;
    }
    if (!aVariable->isValueFixpt()) report(kCdr, "ParamValueFixptTypeMismatch", {});
    if (fixpt->isSigned() != aVariable->isValueSigned())
        report(kCdr,
               fixpt->isSigned() ? "ParamValueSignedFixptMismatch"
                                 : "ParamValueUnsignedFixptMismatch",
               {});
    if (static_cast<std::uint32_t>(fixpt->numBits()) != aVariable->getValueWordLength())
        report(kCdr, "ParamFixptWordLengthMismatch",
               {static_cast<long>(fixpt->numBits()),
                static_cast<long>(aVariable->getValueWordLength())});
    // Exact comparisons, under which NaN differs from everything.
    if (!(fixpt->bias() == aVariable->getValueBias()) ||
        fixpt->exponent() != aVariable->getValueExponent() ||
        !(fixpt->slopeAdjustmentFactor() == aVariable->getValueSlope()))
        report(kCdr, "ParamFixptAttribMismatch", {});
}

void HighLevelNodeLowerer::lowerDataInitializationWorkspaceToKTQ(
    ir::Variable const& aVariable, CG::CoreConstructionFacade& aFacade) {
    cdr::VariableInfo const* info = fCtxInfo->getVariableInfo(aVariable);
    CG::Var* var = info != nullptr ? info->getCGVar() : nullptr;
    cdr::ChartCoder const* chartCoder = fCtxInfo->getChartCoder();
    ir::Variable param = aVariable->getUniqueInitParam();
    ir::Symbol paramSymbol = param ? param->getSymbol() : ir::Symbol();
    // Without the variable, the chart or the parameter there is nothing to copy.
    if (var == nullptr || chartCoder == nullptr || !paramSymbol) return;
    std::string paramName = foundation::utf16ToUtf8(paramSymbol->getName());
    ir::Symbol symbol = aVariable->getSymbol();
    std::optional<std::uint32_t> scope = dataScopeOf(symbol);
    ir::Chart chart = symbol->getChart();
    bool readAsDouble = aVariable->castsParameterToDouble() && scope &&
                        readsParameterAsDouble(*scope) && chart && chart->chartDoubleParameterFlag;
    CG::Type* type = behaviorTypeOf(fCtxInfo, var);
    if (!CG::StaticMatrixType::isa(type)) {
        CG::Scope* parameters = chartCoder->getParameterScope();
        CG::Var* paramVar = parameters != nullptr ? parameters->findVar(paramName) : nullptr;
        CG_ASSERT(paramVar != nullptr);
        CG::Expr* value = aFacade.derefE(paramVar);
        if (readAsDouble) value = aFacade.castE(aFacade.doubleT(), value);
        aFacade.appendExprS(aFacade.assignE(var, value));
        return;
    }
    auto* matrix = static_cast<CG::StaticMatrixType*>(type->unqualified());
    CG::Var* paramVar = getCGVarForMatrixParameterInitialValue(paramName.c_str());
    if (matrix->hasSymbolicDimensions()) {
        pxArray const* sizing = aVariable->getSizingValue();
        if (sizing == nullptr || !pxIsScalar(sizing))
            reportOnDatum(fErrorManager, symbol, kCdr, "InitValForSymbolicDimsNotScalar",
                          {symbol->getName()});
        CG::Expr* value = aFacade.derefE(paramVar);
        if (CG::MatrixType::isa(paramVar->type()))
            value = aFacade.maybeReshapeE(value, var->type());
        aFacade.appendExprS(aFacade.assignE(var, value));
        return;
    }
    generate_init_code_of_vector_params(var, matrix, paramVar, readAsDouble, aFacade,
                                        fCtxInfo->usesRowMajorParameterLayout());
}

void HighLevelNodeLowerer::lowerDataInitializationFromLiteral(ir::Variable const& aVariable,
                                                              CG::CoreConstructionFacade& aFacade) {
    bool vectorValue = !aVariable->isInitialValueEmpty() && !aVariable->isInitialValueScalar();
    ir::Symbol symbol = aVariable->getSymbol();
    if (aVariable->getSizeInfo().empty()) {
        if (vectorValue)
            reportOnDatum(fErrorManager, symbol, kCdr, "InitValSizeMismatchVector",
                          {symbol->getName(), aVariable->getInitialValueText()});
        initScalarFromLiteral(fCtxInfo, aVariable, fLoweringService, aFacade);
        return;
    }
    if (!vectorValue) {
        initScalarFromLiteral(fCtxInfo, aVariable, fLoweringService, aFacade);
        return;
    }
    if (allElementsRelativelyEqual(fCtxInfo, aVariable)) {
        create_initialization_node_from_vector_of_same_double_val(fCtxInfo, aVariable, aFacade);
        return;
    }
    cdr::ChartCoder const* chartCoder = fCtxInfo->getChartCoder();
    ir::Chart chart = chartCoder != nullptr ? chartCoder->getChart() : ir::Chart();
    bool numericLanguage = chart && chart->getActionLanguage() == kNumericActionLanguage;
    create_initialization_node_from_vector(fCtxInfo, aVariable, fLoweringService, fErrorManager,
                                           aFacade, numericLanguage);
}

} // namespace QV::xform
