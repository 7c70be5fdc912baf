// What other libraries may link from libqv_xform.so, as one program that links only against it.
// Every name below must be found in the library's dynamic symbols, or this program fails to link:
// the transform classes outside the framework with their constructors and their own skip rules,
// the type tools, and the helpers, schedule and driver operations offered to callers. Running it
// prints how many names it holds.

#include "compat/RowMajorPellamFcnCompatibility.hpp"
#include "compat/RowMajorQuorvelCompatibility.hpp"
#include "construct/CreateDataWrittenToVector.hpp"
#include "construct/CreateSimStateVariables.hpp"
#include "construct/HoistUnboundedLegacyVarExprs.hpp"
#include "construct/PopulateParameterScope.hpp"
#include "construct/ReorderDaskernFunctionIO.hpp"
#include "construct/SymbolicDimensionsConstraintsRegistrator.hpp"
#include "coverage/LowerConditionCoverage.hpp"
#include "coverage/LowerCoverageNodes.hpp"
#include "coverage/RemoveAssignmentCoverage.hpp"
#include "driver/Driver.hpp"
#include "driver/ReadableSchedule.hpp"
#include "helper/ExternalFcnFactory.hpp"
#include "helper/PostOrderTraversor.hpp"
#include "helper/StructFcnBuilder.hpp"
#include "helper/Utils.hpp"
#include "instrument/ContinuousTime.hpp"
#include "instrument/DataRange.hpp"
#include "instrument/DetectCycles.hpp"
#include "lowering/LowerChangeDetection.hpp"
#include "lowering/LowerHighLevelNodes.hpp"
#include "lowering/LowerPartitioningFcns.hpp"
#include "sanitize/BreakOutAssignments.hpp"
#include "sanitize/MinMax.hpp"
#include "sanitize/MultiOutputFcnSpecializer.hpp"
#include "sanitize/MultiOutputHomogenizer.hpp"
#include "tag/CGStringTag.hpp"
#include "tag/CustomTypeTag.hpp"
#include "tessiv/AnnotateIntExprs.hpp"
#include "tessiv/InstrumentMathFcns.hpp"
#include "type/CheckRealOnly.hpp"
#include "type/CheckUnknownTypeLocalVars.hpp"
#include "type/CheckWriteToReadOnlyLocation.hpp"
#include "type/IdentifyVanillaCalls.hpp"
#include "type/InsertCastAfterTypeChecking.hpp"
#include "type/InsertCastsForWeaklyTypedVars.hpp"
#include "type/InsertVariableSizeMatrixAssertions.hpp"
#include "type/LowerCustomCodeFunctionCalls.hpp"
#include "type/LowerCustomCodeTypes.hpp"
#include "type/QuorvelContextSensitiveTypeChecking.hpp"
#include "type/QuorvelTypeChecking.hpp"
#include "type/ReplaceMatrixPointerArithmeticExpr.hpp"
#include "type/ReplaceRefsByVals.hpp"
#include "type/ReplaceVanillaCalls.hpp"
#include "type/RestoreSymbolicVars.hpp"
#include "type/TransformMatrixArgs.hpp"
#include "type/TransformSizeof.hpp"
#include "type/TypeTools.hpp"

#include <functional>
#include <iostream>
#include <memory>
#include <tuple>

namespace {

using namespace QV::xform;
using QV::Services;
using QV::cdr::CtxCoder;

// Each table is kept in the program even though nothing reads it, so that every address in it
// must be resolved when the program is linked.

/// Making a T names its constructor, its destructor and its table of virtual operations.
template <class T, class... Extra>
std::unique_ptr<AbstractTransform> make(Services const* aServices, CtxCoder const* aCoder,
                                        Extra... aExtra) {
    return std::make_unique<T>(aServices, aCoder, aExtra...);
}

/// Deriving from the interface names its destructor.
struct CoverageInfo final : ICoverageInfo {};

void coverageInfo() { CoverageInfo info; }

/// The driver's constructors, copies, run and dump, with the schedule's reading and writing.
void runDriver(Services const* aServices, CtxCoder const* aCoder, CG::Scope* aScope) {
    driver::ReadableSchedule schedule;
    std::cin >> schedule;
    driver::Driver compiled(aServices, aCoder, schedule);
    driver::Driver copy(compiled);
    driver::Driver moved(std::move(copy));
    driver::Driver empty;
    empty = moved;
    empty.run(aScope);
    std::cout << empty.dumpSchedule();
}

[[gnu::used]] auto const kTransforms = std::make_tuple(
    &make<CreateDataWrittenToVector>, &make<CreateSimStateVariables>,
    &make<HoistUnboundedLegacyVarExprs>, &make<PopulateParameterScope>,
    &make<ReorderDaskernFunctionIO>, &make<SymbolicDimensionsConstraintsRegistrator>,
    &make<LowerConditionCoverage>, &make<LowerCoverageNodes>, &make<RemoveAssignmentCoverage>,
    &make<ContinuousTime>, &make<DataRange>, &make<DetectCycles>, &make<LowerChangeDetection>,
    &make<LowerHighLevelNodes>, &make<LowerPartitioningFcns>, &make<RowMajorPellamFcnCompatibility>,
    &make<RowMajorQuorvelCompatibility>, &make<BreakOutAssignments>, &make<MinMax>,
    &make<MultiOutputFcnSpecializer>, &make<MultiOutputHomogenizer>, &make<AnnotateIntExprs>,
    &make<InstrumentMathFcns, std::shared_ptr<QV::AbstractUtilities>>, &make<CheckRealOnly>,
    &make<CheckUnknownTypeLocalVars>, &make<CheckWriteToReadOnlyLocation>,
    &make<IdentifyVanillaCalls>, &make<InsertCastAfterTypeChecking>,
    &make<InsertCastsForWeaklyTypedVars>, &make<InsertVariableSizeMatrixAssertions>,
    &make<LowerCustomCodeFunctionCalls>, &make<LowerCustomCodeTypes, std::function<void()>>,
    &make<ReplaceMatrixPointerArithmeticExpr>, &make<ReplaceRefsByVals>, &make<ReplaceVanillaCalls>,
    &make<RestoreSymbolicVars, bool, bool>, &make<QuorvelContextSensitiveTypeChecking>,
    &make<QuorvelTypeChecking>, &make<TransformMatrixArgsForCustomCodeFcns>,
    &make<TransformMatrixArgsForPxArrayFcns>, &make<TransformMatrixArgsForSpecialScopeFcns>,
    &make<TransformSizeof>);

[[gnu::used]] auto const kSkips = std::make_tuple(
    &CreateDataWrittenToVector::skip, &CreateSimStateVariables::skip, &PopulateParameterScope::skip,
    &ReorderDaskernFunctionIO::skip, &SymbolicDimensionsConstraintsRegistrator::skip,
    &RemoveAssignmentCoverage::skip, &ContinuousTime::skip, &DataRange::skip, &DetectCycles::skip,
    &RowMajorPellamFcnCompatibility::skip, &RowMajorQuorvelCompatibility::skip, &MinMax::skip,
    &MultiOutputFcnSpecializer::skip, &MultiOutputHomogenizer::skip, &CheckRealOnly::skip,
    &CheckWriteToReadOnlyLocation::skip, &LowerCustomCodeFunctionCalls::skip,
    &TransformSizeof::skip);

[[gnu::used]] auto const kTypeTools = std::make_tuple(
    &type::isPxArray, &type::isQVPellamVar, &type::isaNonPxArrayPointerType,
    &type::isTypeComplexScalarOrMatrix, &type::is_dk_string_type, &type::isStrippedOffTypeAStruct,
    &type::isStrippedOffTypeCIntegral, &type::isStrippedOffTypeIntegral,
    &type::isStrippedOffTypeAReal, &type::isStrippedOffTypeANonIntegerFixpoint,
    &type::isStrippedOffTypeArithmetic, &type::areComplexitiesCompatibleForAssignment,
    &type::cdr_type_strip_off_matrix, &type::cdr_type_strip_off_complex_and_matrix,
    &type::cdr_type_strip_off_fixpt, &type::cdr_expand_type_to_matrix,
    static_cast<CG::Type* (*)(CG::Type*, type::ShapeAndComplexityInfo)>(
        &type::expandWithShapeAndComplexity),
    static_cast<CG::Type* (*)(CG::Type*, CG::Type*)>(&type::expandWithShapeAndComplexity),
    &type::convertStrippedOffTypeToFixpointTypeIfItIsAnIntegerType, &type::normalizeType,
    &type::simplifyType, &type::getBehaviorTypeAccountingForWeakTyping, &type::areShapesEqual,
    &type::areShapesCastablyEqual, &type::cdr_type_is_empty,
    &type::areStructTypesRowMajorCompatible, &type::cdr_cg_type_to_qvir_type_enum,
    &type::cdr_cg_type_to_qv_type_name, &type::cdr_string_from_shape, &type::stringFromType,
    &type::isMathFunction, &type::getMathFunctionIfItExists, &type::getMathFunction,
    &type::isReinterpCastE, &type::getCallToCustomCodeFunctionInSubtree,
    &type::getCombinedShapeAndComplexity, &type::getMatrixTypeIfCallRepresentsAStaticExpand,
    &type::getInferredConstantExpressionIfItExistsIn,
    &type::extractValueAsDoubleFromConstantExpression, &setUntypedExpr);

[[gnu::used]] auto const kHelpers = std::make_tuple(
    static_cast<void (helper::PostOrderTraversor::*)(CG::Expr*)>(
        &helper::PostOrderTraversor::traverse),
    static_cast<void (helper::PostOrderTraversor::*)(CG::Stmt*)>(
        &helper::PostOrderTraversor::traverse),
    static_cast<void (helper::PostOrderTraversor::*)(CG::Fcn*)>(
        &helper::PostOrderTraversor::traverse),
    static_cast<void (helper::PostOrderTraversor::*)(CG::Scope*)>(
        &helper::PostOrderTraversor::traverse),
    +[](CG::NodeVisitor<void>* aVisitor) { return helper::PostOrderTraversor(aVisitor); },
    &helper::ExternalFcnFactory::generateType,
    static_cast<CG::Fcn* (helper::ExternalFcnFactory::*)(char const*, unsigned, unsigned,
                                                         helper::ArgTypeEnum const*,
                                                         helper::ArgTypeEnum, bool) const>(
        &helper::ExternalFcnFactory::create),
    static_cast<CG::Fcn* (helper::ExternalFcnFactory::*)(char const*, unsigned, unsigned,
                                                         CG::Type* const*, CG::Type*, bool) const>(
        &helper::ExternalFcnFactory::create),
    &buildStructEqualFcn, &buildStructNotEqualFcn, &buildStructAssignmentExpr,
    &tag::CGStringTag::setCGStringTag, &tag::CGStringTag::registerCategory,
    &tag::CGStringTag::toPrettyPrintString, &tag::CustomTypeTag::registerCategory,
    &tag::CustomTypeTag::toPrettyPrintString,
    static_cast<tag::CustomTypeTag* (*)(CG::Ctx*, CG::CG_Obj*, CG::Type*)>(
        &tag::CustomTypeTag::tag),
    static_cast<bool (*)(CG::Ctx*, CG::CG_Obj const*)>(&tag::CustomTypeTag::removeTag),
    &findVarInScope, &dataNeedsRuntimeInstrumentation, &isStateVar, &isInstrumentation,
    &isInExecutionLoop, &helper::areRelativelyEqual<double>, &helper::areRelativelyEqual<float>);

[[gnu::used]] auto const kOthers = std::make_tuple(
    &RestoreSymbolicVars::modifySymbolicVarsAndTrackThem, &isLoweredPartitionFcn,
    &RowMajorQuorvelCompatibility::typeContainsNd,
    &SymbolicDimensionsConstraintsRegistrator::convertVarExprsToSymbolicSizes,
    &CreateSimStateVariables::codingForUnsupportedExtMode,
    &CreateSimStateVariables::codingForOtherUnsupportedTargets,
    &CreateSimStateVariables::isTargetSupported, &LowerCoverageNodes::getTransFcnName,
    &LowerCoverageNodes::getTestobjectiveFcnName, &LowerCoverageNodes::getTransConditionFcnName,
    &LowerCoverageNodes::getAssignConditionFcnName, &LowerCoverageNodes::isTransitionFcn,
    &LowerCoverageNodes::isTestobjectiveFcn, &LowerCoverageNodes::isTransitionConditionFcn,
    &LowerCoverageNodes::isAssignConditionFcn, &LowerCoverageNodes::isTransitionFcnCall,
    &LowerCoverageNodes::isTestobjectiveFcnCall, &LowerCoverageNodes::isConditionFcnCall,
    &LowerCoverageNodes::isCoverageFcnCall, &coverageInfo, &runDriver,
    static_cast<std::istream& (*)(std::istream&, driver::ReadableSchedule&)>(&driver::operator>>),
    static_cast<std::ostream& (*)(std::ostream&, driver::ReadableSchedule const&)>(
        &driver::operator<<));

} // namespace

int main() {
    std::size_t const count =
        std::tuple_size_v<decltype(kTransforms)> + std::tuple_size_v<decltype(kSkips)> +
        std::tuple_size_v<decltype(kTypeTools)> + std::tuple_size_v<decltype(kHelpers)> +
        std::tuple_size_v<decltype(kOthers)>;
    std::cout << "exported: " << count << " names linked\n";
    return 0;
}
