#pragma once
// The coder of the chart being compiled: what the transforms read of the chart (its model, the
// variables and records that the coder made for it) and what they hand to the later stages
// (names of raised events and switched partitions, relations, flags).

#include "cg_ir/util_prim/map/Map.hpp"
#include "chart/Model.hpp"
#include "foundation/MemPool.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace CG {
class Expr;
class Fcn;
class MatrixType;
class Scope;
class SymbolicSize;
class SimpleConstructionFacade;
class Type;
class Var;
} // namespace CG

namespace QV::cdr {

/// A chart datum whose changes the chart observes.
class ChangeDetectionData {
public:
    ChangeDetectionData(CG::Var* aVar, bool aIsOutputPortData, std::uint32_t aOutputPortIndex)
        : fVar(aVar), fIsOutputPortData(aIsOutputPortData), fOutputPortIndex(aOutputPortIndex) {}
    CG::Var* getVar() const { return fVar; }
    /// The datum is written to an output port of the block.
    bool isOutputPortData() const { return fIsOutputPortData; }
    std::uint32_t getOutputPortIndex() const { return fOutputPortIndex; }

private:
    CG::Var* fVar;
    bool fIsOutputPortData;
    std::uint32_t fOutputPortIndex;
};

/// One observed datum, or a member of one, with its two state copies.
struct ChangeDetectionRecord {
    ChangeDetectionData fData;
    /// Structure field indices from the variable to the observed member; empty for all of it.
    std::vector<std::uint32_t> fMemberPath;
    /// The previous-value variable, then the start-value variable.
    std::pair<CG::Var*, CG::Var*> fStateVars;
};

/// The function that the coder generated for a container of the chart.
class FunctionObject {
public:
    explicit FunctionObject(CG::Fcn* aFcn) : fFcn(aFcn) {}
    CG::Fcn* getFcn() const { return fFcn; }

private:
    CG::Fcn* fFcn;
};

/// The coder of one function of the chart: the IR function that it generates.
class FunctionCoder {
public:
    explicit FunctionCoder(CG::Fcn* aFcn) : fFcn(aFcn) {}
    /// The generated function; null when the container has none.
    CG::Fcn* getFcn() const { return fFcn; }

private:
    CG::Fcn* fFcn;
};

/// The matrix variables that were made variable-size for size propagation, each with the static
/// matrix type that it had before and gets back.
using SymbolicVarMap = CG::IdMap<CG::Var*, CG::MatrixType*>;

/// Relations between symbolic sizes: each key maps to the set of sizes that it relates to.
using SymbolicSizeRelationMap = CG::IdMap<CG::SymbolicSize*, CG::IdSet<CG::SymbolicSize*>>;

/// The run-time timers of absolute-time counters, by the counter's record index.
class TimerIndexTable {
public:
    /// The timer of the record; the record must have one.
    int timerIndexOf(std::uint32_t aRecordIndex) const;
    void set(std::uint32_t aRecordIndex, int aTimer) { fTimers[aRecordIndex] = aTimer; }

private:
    std::map<std::uint32_t, int> fTimers;
};

/// The functions that the coder generated for the chart as a whole; null until it makes them.
struct ChartFcns {
    /// Runs once when the chart starts: resets and first values.
    CG::Fcn* fInit = nullptr;
    /// Gives the chart's state its initial values, before the first step.
    CG::Fcn* fInitializer = nullptr;
    /// Takes the block's inputs into the chart at each step.
    CG::Fcn* fGateway = nullptr;
};

/// The variables that the coder declared for the chart; null until it declares them.
struct ChartVars {
    /// The scope of the chart's own variables and functions.
    CG::Scope* fScope = nullptr;
    /// The chart's run-time structure, which run-time functions take.
    CG::Var* fDkStruct = nullptr;
    /// The current time, the time of the previous execution and the time between them.
    CG::Var* fNowTime = nullptr;
    CG::Var* fPrevTime = nullptr;
    CG::Var* fDeltaTime = nullptr;
    /// The time source of simulation, and of generated code.
    CG::Var* fTime = nullptr;
    CG::Var* fCodegenTime = nullptr;
    /// The uint8 vector of state flags.
    CG::Var* fUint8FlagVector = nullptr;
    /// Set once the data that chart initialisation cannot read have their first copies.
    CG::Var* fDeferredInitFlag = nullptr;
    /// The chart's temporal-logic counters.
    std::vector<CG::Var*> fTemporalVars;
    /// The chart's instance of the coverage run time.
    CG::Var* fCoverageInstance = nullptr;
    /// The variable whose data the later stages check after the gateway's inputs.
    CG::Var* fDataCheck = nullptr;
    /// The parameters of the chart, and the matrix parameters among them.
    CG::Scope* fParameterScope = nullptr;
    CG::Scope* fMatrixParameterScope = nullptr;
};

class ChartCoder {
public:
    explicit ChartCoder(ir::Chart aChart) : fChart(std::move(aChart)) {}
    ChartCoder(ChartCoder const&) = delete;
    ChartCoder& operator=(ChartCoder const&) = delete;
    virtual ~ChartCoder() = default;

    /// The chart model; each call hands out a new reference.
    ir::Chart getChart() const { return fChart; }

    /// What the coder declared; the coder and the caller fill it in.
    ChartVars& vars() { return fVars; }
    CG::Var* getDkStructVar() const { return fVars.fDkStruct; }
    CG::Var* getCoverageInstanceVar() const { return fVars.fCoverageInstance; }
    CG::Var* getDataCheckVar() const { return fVars.fDataCheck; }
    void setDkStructVar(CG::Var* aVar) { fVars.fDkStruct = aVar; }
    CG::Var* getNowTimeVar() const { return fVars.fNowTime; }
    CG::Var* getPrevTimeVar() const { return fVars.fPrevTime; }
    CG::Var* getDeltaTimeVar() const { return fVars.fDeltaTime; }
    CG::Var* getTimeVar() const { return fVars.fTime; }
    CG::Var* getCodegenTimeVar() const { return fVars.fCodegenTime; }
    CG::Var* getUint8FlagVectorVar() const { return fVars.fUint8FlagVector; }
    CG::Var* getDeferredInitFlagVar() const { return fVars.fDeferredInitFlag; }
    std::vector<CG::Var*> const& getTemporalVars() const { return fVars.fTemporalVars; }
    CG::Scope* getScope() const { return fVars.fScope; }
    CG::Scope* getParameterScope() const { return fVars.fParameterScope; }
    CG::Scope* getMatrixParameterScope() const { return fVars.fMatrixParameterScope; }

    ChartFcns& fcns() { return fFcns; }
    CG::Fcn* getInitFcn() const { return fFcns.fInit; }
    CG::Fcn* getInitializerFcn() const { return fFcns.fInitializer; }
    CG::Fcn* getGatewayFcn() const { return fFcns.fGateway; }

    /// The expression that denotes the run-time structure in generated code: its variable's value.
    CG::Expr* getDkStructExpr(CG::SimpleConstructionFacade& aFacade) const;

    /// The function generated for a container; its function is null when there is none.
    FunctionObject getFunctionObjectOfContainer(ir::Container const& aContainer) const;
    void setFunctionOfContainer(ir::Container const& aContainer, CG::Fcn* aFcn);
    /// The coder of a function of the chart, whose function is the one set for its container.
    FunctionCoder getFunctionCoder(ir::Function const& aFunction) const;

    /// The memory pool of the chart coder; what is made in it lives as long as the coder.
    CG::MemPool* chartCoderSlot14() { return &fPool; }
    /// The symbolic-variable map, in the coder's pool; null until it is set.
    SymbolicVarMap* getSymbolicVarMap() const { return fSymbolicVarMap; }
    void setSymbolicVarMap(SymbolicVarMap* aMap) { fSymbolicVarMap = aMap; }

    /// The sizes found equal to each key, and those that each key is greater than; null until
    /// they are set. The maps stay in the pool that made them.
    SymbolicSizeRelationMap* getEqualRelationMap() const { return fEqualRelationMap; }
    void setEqualRelationMap(SymbolicSizeRelationMap* aMap) { fEqualRelationMap = aMap; }
    SymbolicSizeRelationMap* getGreaterThanRelationMap() const { return fGreaterThanRelationMap; }
    void setGreaterThanRelationMap(SymbolicSizeRelationMap* aMap) {
        fGreaterThanRelationMap = aMap;
    }

    TimerIndexTable const& getTimerIndexTable() const { return fTimers; }
    TimerIndexTable& getTimerIndexTable() { return fTimers; }

    /// The observed data, in the coder's order; the same entries on every call.
    std::vector<ChangeDetectionRecord> getChangeDetectionRecords() const { return fRecords; }
    void addChangeDetectionRecord(ChangeDetectionRecord aRecord) {
        fRecords.push_back(std::move(aRecord));
    }

    /// Generated code of the chart is referenced by another model.
    bool isModelReferenceTarget() const { return fModelReferenceTarget; }
    void setModelReferenceTarget(bool aIsTarget) { fModelReferenceTarget = aIsTarget; }
    /// Whether the chart keeps simulation-state variables: the results of its tests.
    bool needsSimStateVariables() const { return fNeedsSimStateVariables; }
    void setNeedsSimStateVariables(bool aNeeds) { fNeedsSimStateVariables = aNeeds; }
    /// The enumeration type of a test's result; null until the caller sets it.
    CG::Type* getSimStateEnumType() const { return fSimStateEnumType; }
    void setSimStateEnumType(CG::Type* aType) { fSimStateEnumType = aType; }
    /// The two vectors of test results kept in the simulation state: the final result of each
    /// test, then the time of its last result; null until they are made.
    CG::Var* getSimStateVar1() const { return fSimStateVar1; }
    void setSimStateVar1(CG::Var* aVar) { fSimStateVar1 = aVar; }
    CG::Var* getSimStateVar2() const { return fSimStateVar2; }
    void setSimStateVar2(CG::Var* aVar) { fSimStateVar2 = aVar; }

    /// Whether the chart still switches partitions of its own; lowering a switch clears it.
    bool getPartitionFlag() const { return fPartitionFlag; }
    void setPartitionFlag(bool aFlag) { fPartitionFlag = aFlag; }
    /// Whether the chart's data reach code that cannot take a row-major layout.
    bool needsRowMajorChartCheck() const { return fNeedsRowMajorChartCheck; }
    void setNeedsRowMajorChartCheck(bool aNeeds) { fNeedsRowMajorChartCheck = aNeeds; }

    // The names that simulation raises or switches, in order of registration.
    void registerRaisedEventName(std::u16string const& aName) { fRaisedEvents.push_back(aName); }
    void registerDisabledPartitionName(std::u16string const& aName) {
        fDisabledPartitions.push_back(aName);
    }
    void registerEnabledPartitionName(std::u16string const& aName) {
        fEnabledPartitions.push_back(aName);
    }
    std::vector<std::u16string> const& raisedEventNames() const { return fRaisedEvents; }
    std::vector<std::u16string> const& disabledPartitionNames() const {
        return fDisabledPartitions;
    }
    std::vector<std::u16string> const& enabledPartitionNames() const { return fEnabledPartitions; }

    /// The run-time index of an event or a partition in generated code: names are numbered from 0
    /// in order of first request.
    std::uint32_t getEventRuntimeIndex(std::u16string const& aName) const;
    int getPartitionRuntimeIndex(std::u16string const& aName) const;

private:
    // Declared first, the pool dies after everything that may hold what was made in it.
    CG::MemPool fPool;
    SymbolicVarMap* fSymbolicVarMap = nullptr;
    SymbolicSizeRelationMap* fEqualRelationMap = nullptr;
    SymbolicSizeRelationMap* fGreaterThanRelationMap = nullptr;
    ir::Chart fChart;
    ChartVars fVars;
    ChartFcns fFcns;
    std::unordered_map<ir::Container::Impl const*, CG::Fcn*> fContainerFcns;
    TimerIndexTable fTimers;
    std::vector<ChangeDetectionRecord> fRecords;
    bool fModelReferenceTarget = false;
    bool fPartitionFlag = true;
    bool fNeedsSimStateVariables = false;
    CG::Type* fSimStateEnumType = nullptr;
    CG::Var* fSimStateVar1 = nullptr;
    CG::Var* fSimStateVar2 = nullptr;
    bool fNeedsRowMajorChartCheck = false;
    std::vector<std::u16string> fRaisedEvents;
    std::vector<std::u16string> fDisabledPartitions;
    std::vector<std::u16string> fEnabledPartitions;
    mutable std::map<std::u16string, std::uint32_t> fEventIndexes;
    mutable std::map<std::u16string, int> fPartitionIndexes;
};

} // namespace QV::cdr
