// The benchmark program's entry point. It shows the runs as the console reporter does, then a table
// of the IR's figures: each case's time per node as a multiple of BareTree/walk's at the same size,
// its cost per node at the large size as a multiple of its own at the small one, and the memory per
// node of a built function. With repetitions, the medians are compared. The exit status is 1 when
// a case ended in error, having not done its work; a missed figure is only shown.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr char const* kYardstick = "BareTree/walk";
constexpr long kSmall = 16384;
constexpr long kLarge = 1048576;
/// How much worse than its own cost at the small size a case may be at the large one.
constexpr double kMaxGrowth = 3.0;
constexpr double kMaxBytesPerNode = 112.0;
/// Free memory that the heap keeps rather than gives back to the system.
constexpr int kKeptHeapBytes = 1 << 30;
/// Blocks up to this size, the most the heap allows, come from the heap rather than a mapping of
/// their own.
constexpr int kLargestHeapBlock = 32 << 20;

struct Figure {
    char const* fCase;
    /// The most a node may cost, in nodes of BareTree/walk; 0 sets no limit.
    double fMaxRatio;
};
constexpr Figure kFigures[] = {{"Ir/walk", 2.0},
                               {"Ir/build", 0.0},
                               {"Ir/rewrite", 5.0},
                               {"QuorvelTypeChecking/wide", 10.0},
                               {"QuorvelTypeChecking/long", 10.0},
                               {"QuorvelContextSensitiveTypeChecking/wide", 0.0},
                               {"QuorvelContextSensitiveTypeChecking/long", 0.0},
                               {"InsertCastAfterTypeChecking/wide", 6.0},
                               {"InsertCastAfterTypeChecking/long", 6.0},
                               {"Schedule/wide", 80.0},
                               {"Schedule/long", 80.0},
                               {"InsertCastsForWeaklyTypedVars/wide", 0.0},
                               {"InsertCastsForWeaklyTypedVars/long", 0.0},
                               {"LowerPartitioningFcns/wide", 0.0},
                               {"LowerPartitioningFcns/long", 0.0},
                               {"LowerChangeDetection/wide", 0.0},
                               {"LowerChangeDetection/long", 0.0},
                               {"ContinuousTime/wide", 0.0},
                               {"ContinuousTime/long", 0.0},
                               {"DataRange/wide", 0.0},
                               {"DataRange/long", 0.0},
                               {"CreateDataWrittenToVector/wide", 0.0},
                               {"CreateDataWrittenToVector/long", 0.0},
                               {"LowerHighLevelNodes/wide", 0.0},
                               {"LowerHighLevelNodes/long", 0.0},
                               {"LowerConditionCoverage/wide", 0.0},
                               {"LowerConditionCoverage/long", 0.0},
                               {"LowerCoverageNodes/wide", 0.0},
                               {"LowerCoverageNodes/long", 0.0},
                               {"RemoveAssignmentCoverage/wide", 0.0},
                               {"RemoveAssignmentCoverage/long", 0.0},
                               {"InstrumentMathFcns/wide", 0.0},
                               {"InstrumentMathFcns/long", 0.0},
                               {"DetectCycles/wide", 0.0},
                               {"DetectCycles/long", 0.0},
                               {"RestoreSymbolicVars/wide", 0.0},
                               {"RestoreSymbolicVars/long", 0.0},
                               {"SymbolicDimensionsConstraintsRegistrator/wide", 0.0},
                               {"SymbolicDimensionsConstraintsRegistrator/long", 0.0},
                               {"AnnotateIntExprs/wide", 0.0},
                               {"AnnotateIntExprs/long", 0.0},
                               {"CheckWriteToReadOnlyLocation/wide", 0.0},
                               {"CheckWriteToReadOnlyLocation/long", 0.0},
                               {"ReplaceRefsByVals/wide", 0.0},
                               {"ReplaceRefsByVals/long", 0.0},
                               {"LowerCustomCodeTypes/wide", 0.0},
                               {"LowerCustomCodeTypes/long", 0.0},
                               {"InsertVariableSizeMatrixAssertions/wide", 0.0},
                               {"InsertVariableSizeMatrixAssertions/long", 0.0},
                               {"CheckRealOnly/wide", 0.0},
                               {"CheckRealOnly/long", 0.0},
                               {"CheckUnknownTypeLocalVars/wide", 0.0},
                               {"CheckUnknownTypeLocalVars/long", 0.0},
                               {"LowerCustomCodeFunctionCalls/wide", 0.0},
                               {"LowerCustomCodeFunctionCalls/long", 0.0},
                               {"TransformMatrixArgsForCustomCodeFcns/wide", 0.0},
                               {"TransformMatrixArgsForCustomCodeFcns/long", 0.0},
                               {"TransformMatrixArgsForPxArrayFcns/wide", 0.0},
                               {"TransformMatrixArgsForPxArrayFcns/long", 0.0},
                               {"TransformMatrixArgsForSpecialScopeFcns/wide", 0.0},
                               {"TransformMatrixArgsForSpecialScopeFcns/long", 0.0},
                               {"IdentifyVanillaCalls/wide", 0.0},
                               {"IdentifyVanillaCalls/long", 0.0},
                               {"ReplaceVanillaCalls/wide", 0.0},
                               {"ReplaceVanillaCalls/long", 0.0},
                               {"ReplaceMatrixPointerArithmeticExpr/wide", 0.0},
                               {"ReplaceMatrixPointerArithmeticExpr/long", 0.0},
                               {"TransformSizeof/wide", 0.0},
                               {"TransformSizeof/long", 0.0},
                               {"HoistUnboundedLegacyVarExprs/wide", 0.0},
                               {"HoistUnboundedLegacyVarExprs/long", 0.0},
                               {"BreakOutAssignments/wide", 0.0},
                               {"BreakOutAssignments/long", 0.0},
                               {"ReorderDaskernFunctionIO/wide", 0.0},
                               {"ReorderDaskernFunctionIO/long", 0.0},
                               {"MultiOutputFcnSpecializer/wide", 0.0},
                               {"MultiOutputFcnSpecializer/long", 0.0},
                               {"MultiOutputHomogenizer/wide", 0.0},
                               {"MultiOutputHomogenizer/long", 0.0},
                               {"CreateSimStateVariables/wide", 0.0},
                               {"CreateSimStateVariables/long", 0.0},
                               {"PopulateParameterScope/wide", 0.0},
                               {"PopulateParameterScope/long", 0.0},
                               {"RowMajorPellamFcnCompatibility/wide", 0.0},
                               {"RowMajorPellamFcnCompatibility/long", 0.0},
                               {"RowMajorQuorvelCompatibility/wide", 0.0},
                               {"RowMajorQuorvelCompatibility/long", 0.0},
                               {"MinMax/wide", 0.0},
                               {"MinMax/long", 0.0},
                               {"FixCustomCodeCevalScope/wide", 0.0},
                               {"FixCustomCodeCevalScope/long", 0.0},
                               {"Fallback/wide", 0.0},
                               {"Fallback/long", 0.0}};

struct Measurement {
    double fNsPerNode = 0;
    double fBytesPerNode = 0;
    bool fIsMedian = false;
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(std::vector<Run> const& aRuns) override {
        ConsoleReporter::ReportRuns(aRuns);
        for (Run const& run : aRuns) {
            if (run.error_occurred) {
                ++fErrors;
                continue;
            }
            bool median = run.run_type == Run::RT_Aggregate;
            if (median && run.aggregate_name != "median") continue;
            auto nodes = run.counters.find("nodes");
            double count = nodes != run.counters.end() ? nodes->second.value : 0;
            long size = std::stol(run.run_name.args);
            if (count == 0) count = static_cast<double>(size);
            Measurement& slot = fMeasured[{run.run_name.function_name, size}];
            if (slot.fIsMedian && !median) continue;
            slot.fIsMedian = median;
            slot.fNsPerNode = nanoseconds(run) / count;
            auto bytes = run.counters.find("bytes_per_node");
            if (bytes != run.counters.end()) slot.fBytesPerNode = bytes->second.value;
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-42s %8s %10s %10s %9s %9s %8s\n", "figure", "nodes", "ns/node", "x yard",
                    "x small", "B/node", "");
        for (Figure const& figure : kFigures)
            for (long size : {kSmall, kLarge}) report(figure, size);
        std::printf("%s\n", fMisses == 0 ? "all figures met" : "some figures missed");
        if (fErrors != 0) std::printf("%d runs ended in error\n", fErrors);
    }

    /// Runs that ended in error: a case that did not do its work.
    int errors() const { return fErrors; }

private:
    static double nanoseconds(Run const& aRun) {
        double time = aRun.GetAdjustedRealTime();
        switch (aRun.time_unit) {
        case benchmark::kSecond:
            return time * 1e9;
        case benchmark::kMillisecond:
            return time * 1e6;
        case benchmark::kMicrosecond:
            return time * 1e3;
        case benchmark::kNanosecond:
            return time;
        }
        return time;
    }

    Measurement const* find(char const* aCase, long aSize) const {
        auto at = fMeasured.find({aCase, aSize});
        return at != fMeasured.end() ? &at->second : nullptr;
    }

    void report(Figure const& aFigure, long aSize) {
        Measurement const* own = find(aFigure.fCase, aSize);
        if (own == nullptr) return;
        std::string verdict;
        std::printf("%-42s %8ld %10.2f", aFigure.fCase, aSize, own->fNsPerNode);
        if (Measurement const* yard = find(kYardstick, aSize)) {
            double ratio = own->fNsPerNode / yard->fNsPerNode;
            std::printf(" %10.2f", ratio);
            if (aFigure.fMaxRatio > 0) verdict += check(ratio <= aFigure.fMaxRatio, "MISS x yard ");
        } else {
            std::printf(" %10s", "-");
        }
        Measurement const* small = find(aFigure.fCase, kSmall);
        if (aSize == kLarge && small != nullptr) {
            double growth = own->fNsPerNode / small->fNsPerNode;
            std::printf(" %9.2f", growth);
            verdict += check(growth <= kMaxGrowth, "MISS x small ");
        } else {
            std::printf(" %9s", "-");
        }
        if (own->fBytesPerNode > 0) {
            std::printf(" %9.1f", own->fBytesPerNode);
            verdict += check(own->fBytesPerNode <= kMaxBytesPerNode, "MISS B/node ");
        } else {
            std::printf(" %9s", "-");
        }
        std::printf("  %s\n", verdict.c_str());
    }

    char const* check(bool aMet, char const* aWhat) {
        if (aMet) return "";
        ++fMisses;
        return aWhat;
    }

    std::map<std::pair<std::string, long>, Measurement> fMeasured;
    int fMisses = 0;
    int fErrors = 0;
};

} // namespace

int main(int argc, char** argv) {
    // The heap keeps what a case frees, for the next program to reuse: otherwise the pages of a
    // large program, given back when it dies, come back zeroed by the system inside the timing of
    // the next run, which a small program, whose memory the heap keeps anyway, never pays.
    mallopt(M_TRIM_THRESHOLD, kKeptHeapBytes);
    mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.errors() == 0 ? 0 : 1;
}
