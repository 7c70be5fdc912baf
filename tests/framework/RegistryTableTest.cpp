// The registry against the library's table of transforms: the 44 names and nothing else, each
// made by its factory as the class of that name, on the base that the table gives it, and
// skipped by the class's own rule or never. Base and skip are first checked on the class itself,
// when the table compiles. This program registers no transform of its own, so the registry holds
// exactly what the library put there while it loaded.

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
#include "framework/AbstractTransform.hpp"
#include "framework/Dictionary.hpp"
#include "framework/FrameworkTransforms.hpp"
#include "host/ChartBuilder.hpp"
#include "host/HostServices.hpp"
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

#include <gtest/gtest.h>

#include <algorithm>
#include <concepts>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace QV::xform {
namespace {

enum class Base { Scope, Fcn, FcnOwnFinalize };
enum class Skip { Never, Own };
/// Whether other libraries link the class; the framework's own two are made only by their
/// factories.
enum class Linkage { Exported, Internal };

/// A class declares its own skip rule when T::skip, taking the services and the coder, is found
/// at all: neither base has one.
template <class T>
constexpr bool kDeclaresSkip = requires(Services const* aServices, cdr::CtxCoder const* aCoder) {
    { T::skip(aServices, aCoder) } -> std::same_as<bool>;
};

/// A per-function transform overrides finalize when the member found is declared in T itself.
template <class T>
constexpr bool kDeclaresFinalize = std::is_same_v<decltype(&T::finalize), void (T::*)() const>;

/// One compilation target, as a chart and a caller's services.
struct Target {
    explicit Target(char const* aName) : fName(aName), fChart(aName, settings(aName)) {}

    static cdr::CodingSettings settings(char const* aName) {
        std::optional<cdr::CodingSettings> settings = host::targetSettings(aName);
        return settings.has_value() ? *settings : cdr::CodingSettings{};
    }

    char const* fName;
    host::ChartBuilder fChart;
    host::HostServices fServices;
};

struct Row {
    char const* fName;
    void (*fCheck)(AbstractTransformFactory const& aFactory, Target& aTarget);
    bool fNeverSkipped;
};

template <class T, Base B, Skip S, Linkage L>
void checkThroughTheFactory(AbstractTransformFactory const& aFactory, Target& aTarget) {
    Services const* services = &aTarget.fServices;
    cdr::CtxCoder const* coder = &aTarget.fChart.coder();
    std::unique_ptr<AbstractTransform> made = aFactory.create(services, coder);
    ASSERT_NE(made, nullptr);
    // The class of a transform that the library keeps to itself is not known by that name here.
    if constexpr (L == Linkage::Exported) {
        AbstractTransform const& transform = *made;
        EXPECT_EQ(typeid(transform), typeid(T));
    }
    EXPECT_EQ(&made->name(), &aFactory.getName());
    if constexpr (B == Base::Scope) {
        EXPECT_NE(dynamic_cast<ScopeTransform<T> const*>(made.get()), nullptr);
    } else {
        EXPECT_NE(dynamic_cast<FcnTransform<T> const*>(made.get()), nullptr);
    }

    if constexpr (S == Skip::Never) {
        EXPECT_FALSE(aFactory.skip(services, coder));
    } else if constexpr (L == Linkage::Exported) {
        EXPECT_EQ(aFactory.skip(services, coder), T::skip(services, coder));
    }
}

template <class T, Base B, Skip S, Linkage L = Linkage::Exported>
Row row(char const* aName) {
    if constexpr (B == Base::Scope) {
        static_assert(std::is_base_of_v<ScopeTransform<T>, T>, "the table says ScopeTransform");
    } else {
        static_assert(std::is_base_of_v<FcnTransform<T>, T>, "the table says FcnTransform");
        static_assert(kDeclaresFinalize<T> == (B == Base::FcnOwnFinalize),
                      "the table says whether finalize is the class's own");
    }
    static_assert(kDeclaresSkip<T> == (S == Skip::Own), "the table says whether skip is own");
    return {aName, &checkThroughTheFactory<T, B, S, L>, S == Skip::Never};
}

constexpr Base kScope = Base::Scope;
constexpr Base kFcn = Base::Fcn;
constexpr Base kFcnOwnFinalize = Base::FcnOwnFinalize;
constexpr Skip kOwn = Skip::Own;
constexpr Skip kNever = Skip::Never;

/// The registered transforms in registration order.
std::vector<Row> const& table() {
    static std::vector<Row> const sTable = {
        row<FixCustomCodeCevalScope, kScope, kOwn, Linkage::Internal>("FixCustomCodeCevalScope"),
        row<Fallback, kScope, kOwn, Linkage::Internal>("Fallback"),
        row<CreateDataWrittenToVector, kScope, kOwn>("CreateDataWrittenToVector"),
        row<CreateSimStateVariables, kScope, kOwn>("CreateSimStateVariables"),
        row<HoistUnboundedLegacyVarExprs, kFcn, kNever>("HoistUnboundedLegacyVarExprs"),
        row<PopulateParameterScope, kScope, kOwn>("PopulateParameterScope"),
        row<ReorderDaskernFunctionIO, kScope, kOwn>("ReorderDaskernFunctionIO"),
        row<SymbolicDimensionsConstraintsRegistrator, kFcnOwnFinalize, kOwn>(
            "SymbolicDimensionsConstraintsRegistrator"),
        row<LowerConditionCoverage, kFcn, kNever>("LowerConditionCoverage"),
        row<LowerCoverageNodes, kFcn, kNever>("LowerCoverageNodes"),
        row<RemoveAssignmentCoverage, kFcn, kOwn>("RemoveAssignmentCoverage"),
        row<ContinuousTime, kScope, kOwn>("ContinuousTime"),
        row<DataRange, kFcn, kOwn>("DataRange"),
        row<DetectCycles, kScope, kOwn>("DetectCycles"),
        row<LowerChangeDetection, kFcn, kNever>("LowerChangeDetection"),
        row<LowerHighLevelNodes, kFcn, kNever>("LowerHighLevelNodes"),
        row<LowerPartitioningFcns, kFcn, kNever>("LowerPartitioningFcns"),
        row<RowMajorPellamFcnCompatibility, kScope, kOwn>("RowMajorPellamFcnCompatibility"),
        row<RowMajorQuorvelCompatibility, kFcn, kOwn>("RowMajorQuorvelCompatibility"),
        row<BreakOutAssignments, kFcn, kNever>("BreakOutAssignments"),
        row<MinMax, kScope, kOwn>("MinMax"),
        row<MultiOutputFcnSpecializer, kFcn, kOwn>("MultiOutputFcnSpecializer"),
        row<MultiOutputHomogenizer, kFcn, kOwn>("MultiOutputHomogenizer"),
        row<AnnotateIntExprs, kFcn, kNever>("AnnotateIntExprs"),
        row<InstrumentMathFcns, kFcn, kNever>("InstrumentMathFcns"),
        row<CheckRealOnly, kScope, kOwn>("CheckRealOnly"),
        row<CheckUnknownTypeLocalVars, kFcn, kNever>("CheckUnknownTypeLocalVars"),
        row<CheckWriteToReadOnlyLocation, kFcnOwnFinalize, kOwn>("CheckWriteToReadOnlyLocation"),
        row<IdentifyVanillaCalls, kFcn, kNever>("IdentifyVanillaCalls"),
        row<InsertCastAfterTypeChecking, kFcn, kNever>("InsertCastAfterTypeChecking"),
        row<InsertCastsForWeaklyTypedVars, kFcn, kNever>("InsertCastsForWeaklyTypedVars"),
        row<InsertVariableSizeMatrixAssertions, kFcn, kNever>("InsertVariableSizeMatrixAssertions"),
        row<LowerCustomCodeFunctionCalls, kFcn, kOwn>("LowerCustomCodeFunctionCalls"),
        row<LowerCustomCodeTypes, kScope, kNever>("LowerCustomCodeTypes"),
        row<ReplaceMatrixPointerArithmeticExpr, kFcn, kNever>("ReplaceMatrixPointerArithmeticExpr"),
        row<ReplaceRefsByVals, kFcn, kNever>("ReplaceRefsByVals"),
        row<ReplaceVanillaCalls, kScope, kNever>("ReplaceVanillaCalls"),
        row<RestoreSymbolicVars, kScope, kNever>("RestoreSymbolicVars"),
        row<QuorvelContextSensitiveTypeChecking, kFcn, kNever>(
            "QuorvelContextSensitiveTypeChecking"),
        row<QuorvelTypeChecking, kFcn, kNever>("QuorvelTypeChecking"),
        row<TransformMatrixArgsForCustomCodeFcns, kFcn, kNever>(
            "TransformMatrixArgsForCustomCodeFcns"),
        row<TransformMatrixArgsForPxArrayFcns, kFcn, kNever>("TransformMatrixArgsForPxArrayFcns"),
        row<TransformMatrixArgsForSpecialScopeFcns, kFcn, kNever>(
            "TransformMatrixArgsForSpecialScopeFcns"),
        row<TransformSizeof, kFcn, kOwn>("TransformSizeof"),
    };
    return sTable;
}

TEST(RegistryTable, TheLibraryRegistersTheTableAndNothingElse) {
    std::vector<std::string> expected;
    for (Row const& row : table()) expected.emplace_back(row.fName);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected.size(), 44U);
    EXPECT_EQ(Dictionary::get().names(), expected);
    // The schedule cuts a node's identifier at its first "_".
    for (std::string const& name : Dictionary::get().names())
        EXPECT_EQ(name.find('_'), std::string::npos) << name;
}

TEST(RegistryTable, EachFactoryMakesItsClassAndSkipsByTheClassRuleOrNever) {
    std::vector<std::unique_ptr<Target>> targets;
    for (char const* name : {"sim", "jit", "codegen", "plc"})
        targets.push_back(std::make_unique<Target>(name));
    for (Row const& row : table()) {
        SCOPED_TRACE(row.fName);
        ASSERT_TRUE(Dictionary::get().contains(row.fName));
        AbstractTransformFactory const* factory = Dictionary::get().get(row.fName);
        EXPECT_EQ(factory->getName(), row.fName);
        if (row.fNeverSkipped) {
            EXPECT_FALSE(factory->skip(nullptr, nullptr));
        }
        for (auto& target : targets) {
            SCOPED_TRACE(target->fName);
            row.fCheck(*factory, *target);
        }
    }
}

} // namespace
} // namespace QV::xform
