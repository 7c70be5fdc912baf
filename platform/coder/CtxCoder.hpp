#pragma once
// The context of one chart compilation, as the transforms see it: what is being generated, the IR
// context and the scopes to fill, what is known of each function and variable, and the registers
// through which transforms hand results on (roles of variables, kinds of functions, mementos).

#include "cg_ir/symbol/Fcn.hpp"
#include "chart/Model.hpp"
#include "coder/Memento.hpp"

#include <cstdint>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <utility>

namespace CG {
class Const;
class Node;
class Ctx;
class Fcn;
class Scope;
class Type;
class Var;
} // namespace CG

namespace QV {

/// Function kinds of the chart coder; each subsystem names the values it tests.
using CdrFcnTypeEnum = int;

namespace cdr {

class ChartCoder;

/// Whether functions of that kind hold the code of an action that the user wrote: state and
/// transition actions, graphical and truth-table functions.
bool isAction(CdrFcnTypeEnum aKind);

/// Whether functions of that kind are written in the embedded numeric language.
bool isEpx(CdrFcnTypeEnum aKind);

/// Where the chart coder made a function from; the transforms compare the values they name.
using FcnSource = int;

/// Whether functions of that source hold code that the user wrote: sources 1 to 5, transitions (5)
/// among them. Source 0, the default, and any other are the coder's own code.
bool isUserCode(FcnSource aSource);

/// The target queries: each a yes or no of what is being generated.
struct CodingSettings {
    bool fSimulation = false;
    bool fJit = false;
    bool fJitRuntimeError = false;
    bool fKTQ = false;
    bool fPLC = false;
    bool fExtMode = false;
    bool fDkStructTarget = false;
    bool fVoxTarget = false;
    bool fSimStateTargetA = false;
    bool fSimStateTargetB = false;
    bool fNoSimStateTargetA = false;
    bool fNoSimStateTargetB = false;
    bool fNoSimStateTargetC = false;
    bool fAlternateTarget = false;
    bool fDropsDisplayStatements = false;
    bool fRowMajorParameterLayout = false;
    bool fBreakpointOnOverflow = false;
    bool fHasCustomCode = false;
    bool fCodingFlag7 = false;
    bool fCodingFlag10 = false;
    bool fCodingFlag11 = false;
    bool fCodingFlag28 = false;
    bool fCodingFlag33 = false;
};

struct FcnInfoSettings {
    CdrFcnTypeEnum fType = 0;
    bool fEligibleForTransforms = true;
    /// A function of the block diagram that the chart calls.
    bool fIsDaskernFcn = false;
    /// The chart-model object of the function.
    std::uint32_t fObjectId = 0;
    bool fIsCustomCodeFcn = false;
    /// The custom-code service types the parameters.
    bool fFlag53 = false;
    /// A call is never expanded element-wise over matrix arguments.
    bool fFlag58 = false;
    /// The two flags under which the arguments of a call are not checked for dynamic matrices.
    bool fFlag49 = false;
    bool fFlag50 = false;
    /// The chart-model object that the function is the code of; empty for none.
    ir::Object fObject{};
    FcnSource fSource = 0;
    /// Writes in the function are not range-checked, whatever its kind.
    bool fExcludedFromDataRange = false;
    /// A function of a kind that is range-checked only on request asks for it.
    bool fDataRangeCandidate = false;
    /// The two flags that a registration passes on; their meaning is the coder's.
    bool fRegistrationFlag1 = false;
    bool fRegistrationFlag2 = false;
};

/// What the chart coder knows of one function.
class FcnInfo {
public:
    explicit FcnInfo(FcnInfoSettings aSettings) : fSettings(std::move(aSettings)) {}
    CdrFcnTypeEnum getType() const { return fSettings.fType; }
    bool isEligibleForTransforms() const { return fSettings.fEligibleForTransforms; }
    bool isDaskernFcn() const { return fSettings.fIsDaskernFcn; }
    std::uint32_t getObjectId() const { return fSettings.fObjectId; }
    ir::Object getObject() const { return fSettings.fObject; }
    FcnSource getSource() const { return fSettings.fSource; }
    bool isExcludedFromDataRange() const { return fSettings.fExcludedFromDataRange; }
    bool isDataRangeCandidate() const { return fSettings.fDataRangeCandidate; }
    FcnInfoSettings const& settings() const { return fSettings; }

private:
    FcnInfoSettings fSettings;
};

/// Variable kinds of the chart coder (VarInfo::getVarType) under the names by which the
/// transforms test or register them.
enum CdrVarTypeEnum : int {
    CDR_VAR_DATA_STORE_MEMORY = 1,
    CDR_VAR_CHART_LOCAL = 6,
    CDR_VAR_CHART_OUTPUT = 7,
    CDR_VAR_MACHINE_LOCAL = 9,
    CDR_VAR_CHART_INPUT = 10,
    /// State whose shadows, made for a continuous-time chart, take a role of their own.
    CDR_VAR_CONTINUOUS_STATE = 31,
    /// A shadow that keeps the value of any other state variable at an earlier major step.
    CDR_VAR_STATE_SHADOW = 33,
    CDR_VAR_ACION_STATE_VAR = 35,
    CDR_VAR_CT_DATA = 45,
    /// Set to zero by the chart coder's resets; never range-checked.
    CDR_VAR_ZERO_RESET = 46,
    /// The counter of the open activations of a call cycle.
    CDR_VAR_CYCLE_COUNTER = 69,
    /// The final result of each test call of the chart, kept in the simulation state.
    CDR_VAR_TEST_FINAL_RESULT = 81,
    /// The time of each test call's last result, kept in the simulation state.
    CDR_VAR_TEST_LAST_RESULT_TIME = 82,
    CDR_VAR_CHART_CONSTANT = 86,
    /// A shadow of a CDR_VAR_CONTINUOUS_STATE variable.
    CDR_VAR_CONTINUOUS_STATE_SHADOW = 87,
    /// A tunable parameter of generated code: the element or the flattened matrix of a datum.
    CDR_VAR_PARAMETER = 92,
};

struct VarInfoSettings {
    /// The role.
    int fVarType = 0;
    /// The chart symbol that the variable stands for; empty for none.
    ir::Symbol fObject{};
    /// The chart message that the variable carries; empty for none.
    ir::Message fMessage{};
    /// The type through which a weakly typed variable is read and written; null for none.
    CG::Type* fBehaviorType = nullptr;
    /// An unknown leading dimension of the variable matches any size.
    bool fFlag52 = false;
    /// The datum's writes are not range-checked.
    bool fDataRangeExcluded = false;
};

/// What the chart coder knows of one variable: its role and the chart objects behind it.
class VarInfo {
public:
    explicit VarInfo(VarInfoSettings aSettings) : fSettings(std::move(aSettings)) {}
    int getVarType() const { return fSettings.fVarType; }
    ir::Symbol getObject() const { return fSettings.fObject; }
    ir::Message getMessage() const { return fSettings.fMessage; }
    /// The chart datum that the variable holds; empty when it holds none.
    ir::Data getData() const { return ir::Data(fSettings.fObject); }
    bool isDataRangeExcluded() const { return fSettings.fDataRangeExcluded; }
    /// The behaviour type in the context; one type per variable here, whatever the context.
    CG::Type* getBehaviorType(CG::Ctx* aCtx) const;
    VarInfoSettings const& settings() const { return fSettings; }

private:
    VarInfoSettings fSettings;
};

struct VariableInfoSettings {
    /// The IR variable that holds the chart variable; null for a constant without storage.
    CG::Var* fCGVar = nullptr;
    /// The named constant that stands for a chart constant; null for none.
    CG::Const* fNamedConst = nullptr;
};

/// What the chart coder made of one variable of the chart model.
class VariableInfo {
public:
    explicit VariableInfo(VariableInfoSettings aSettings) : fSettings(aSettings) {}
    CG::Var* getCGVar() const { return fSettings.fCGVar; }
    CG::Const* getNamedConst() const { return fSettings.fNamedConst; }

private:
    VariableInfoSettings fSettings;
};

/// A place in the chart: the object whose text holds it (may be empty), and the span of text.
struct SourceLocationInfo {
    ir::Object fObject{};
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

/// The settings of the compilation that the transforms read.
struct CompileSettingsData {
    /// How many activations of one call cycle may be open before simulation reports it.
    std::uint32_t fCycleDepthLimit = 256;
    /// Complex data is allowed in generated code.
    bool fSettingFlag3 = false;
    /// Matrices of the generated code are laid out row by row.
    bool fRowMajorArrayLayout = false;
};

class CompileSettings {
public:
    explicit CompileSettings(CompileSettingsData aData = {}) : fData(aData) {}
    std::uint32_t getCycleDepthLimit() const { return fData.fCycleDepthLimit; }
    bool settingFlag3() const { return fData.fSettingFlag3; }
    bool isRowMajorArrayLayout() const { return fData.fRowMajorArrayLayout; }

private:
    CompileSettingsData fData;
};

/// The coverage run time's functions, by the numbers under which the coder context knows them.
enum CoverageFcnNumber : int {
    COV_CHART_EVAL = 5,
    COV_STATE_EVAL = 6,
    COV_TRANSITION = 17,
    COV_TESTOBJECTIVE = 20,
    COV_ASSIGNMENT_EVAL = 21,
    COV_CONDITION = 49,
};

/// The coverage run time of a target: its functions by number, declared on request.
class CoverageRuntime {
public:
    virtual ~CoverageRuntime() = default;
    /// The function of that number that just-in-time simulation calls with the chart's coverage
    /// instance first; null for a number it does not know.
    virtual CG::Fcn* getJitCoverageFcn(int aNumber) const = 0;
    /// The function of that number that other targets call with the coverage data alone.
    virtual CG::Fcn* getCoverageFcn(int aNumber) const = 0;
};

class CtxCoder {
public:
    CtxCoder(CG::Ctx* aCtx, CodingSettings aSettings);
    CtxCoder(CtxCoder const&) = delete;
    CtxCoder& operator=(CtxCoder const&) = delete;
    ~CtxCoder();

    bool isCodingSimulation() const { return fSettings.fSimulation; }
    bool isCodingJit() const { return fSettings.fJit; }
    bool isCodingJitRuntimeError() const { return fSettings.fJitRuntimeError; }
    bool isCodingKTQ() const { return fSettings.fKTQ; }
    bool isCodingPLC() const { return fSettings.fPLC; }
    bool isCodingExtMode() const { return fSettings.fExtMode; }
    bool isCodingDkStructTarget() const { return fSettings.fDkStructTarget; }
    bool isCodingVoxTarget() const { return fSettings.fVoxTarget; }
    bool isCodingSimStateTargetA() const { return fSettings.fSimStateTargetA; }
    bool isCodingSimStateTargetB() const { return fSettings.fSimStateTargetB; }
    bool isCodingNoSimStateTargetA() const { return fSettings.fNoSimStateTargetA; }
    bool isCodingNoSimStateTargetB() const { return fSettings.fNoSimStateTargetB; }
    bool isCodingNoSimStateTargetC() const { return fSettings.fNoSimStateTargetC; }
    bool isCodingAlternateTarget() const { return fSettings.fAlternateTarget; }
    bool dropsDisplayStatements() const { return fSettings.fDropsDisplayStatements; }
    bool usesRowMajorParameterLayout() const { return fSettings.fRowMajorParameterLayout; }
    bool isBreakpointOnOverflowEnabled() const { return fSettings.fBreakpointOnOverflow; }
    bool hasCustomCode() const { return fSettings.fHasCustomCode; }
    bool codingFlag7() const { return fSettings.fCodingFlag7; }
    bool codingFlag10() const { return fSettings.fCodingFlag10; }
    bool codingFlag11() const { return fSettings.fCodingFlag11; }
    bool codingFlag28() const { return fSettings.fCodingFlag28; }
    bool codingFlag33() const { return fSettings.fCodingFlag33; }

    CG::Ctx* getCtx() const { return fCtx; }
    /// The chart being compiled; null when there is none.
    ChartCoder* getChartCoder() const { return fChartCoder; }
    void setChartCoder(ChartCoder* aChartCoder) { fChartCoder = aChartCoder; }
    /// The context of the compilation: one from the start, with an empty name, until the caller
    /// sets its own. Each call hands out a new reference.
    ir::Context getContext() const { return fContext; }
    void setContext(ir::Context aContext) { fContext = std::move(aContext); }
    /// Where run-time functions are declared as prototypes.
    CG::Scope* getScopeForExternalPrototypes() const { return fExternalPrototypes; }
    /// Where helper functions that transforms generate are defined.
    CG::Scope* getScopeForHelperFcns() const { return fHelperFcns; }
    /// Where the workspace arrays that simulation reads are declared.
    CG::Scope* getScopeForPxArrayVars() const { return fPxArrayVars; }
    /// Where the run-time functions that return arrays are declared.
    CG::Scope* getScopeForPxArrayFcns() const { return fPxArrayFcns; }

    FcnInfo const* getFcnInfo(CG::Fcn const* aFcn) const;
    void setFcnInfo(CG::Fcn const* aFcn, FcnInfoSettings aSettings);
    /// Forgets what the coder knows of the function: getFcnInfo answers null from then on.
    void forgetFcnInfo(CG::Fcn const* aFcn) { fFcnInfos.erase(aFcn); }
    VarInfo const* getVarInfo(CG::Var const* aVar) const;
    /// Gives a variable the role (its VarInfo's getVarType), replacing an earlier one.
    void registerVar(CG::Var* aVar, int aRole) const;
    /// The same, with the chart object that the variable stands for (empty for none).
    void registerVar(CG::Var* aVar, int aRole, ir::Object const& aObject) const;
    void setVarInfo(CG::Var const* aVar, VarInfoSettings aSettings);
    /// Forgets what the coder knows of the variable: getVarInfo answers null from then on.
    void forgetVarInfo(CG::Var const* aVar) { fVarInfos.erase(aVar); }
    /// Makes room for the information of that many variables more.
    void reserveVarInfos(std::size_t aCount) const { fVarInfos.reserve(fVarInfos.size() + aCount); }
    /// Gives a function a kind (its FcnInfo's getType), replacing an earlier one.
    void registerFcn(CG::Fcn* aFcn, CdrFcnTypeEnum aKind) const;
    /// The same, with the coder's two registration flags and the function's chart object.
    void registerFcn(CG::Fcn* aFcn, CdrFcnTypeEnum aKind, bool aFlag1, bool aFlag2,
                     ir::Object const& aObject) const;
    /// What became of a variable of the chart model; null for one the coder did not see.
    VariableInfo const* getVariableInfo(ir::Variable const& aVariable) const;
    void setVariableInfo(ir::Variable const& aVariable, VariableInfoSettings aSettings);

    // Properties of functions and variables; false for those without information.
    bool isCustomCodeFcn(CG::Fcn const* aFcn) const;
    bool fcnFlag49(CG::Fcn const* aFcn) const;
    bool fcnFlag50(CG::Fcn const* aFcn) const;
    bool fcnFlag53(CG::Fcn const* aFcn) const;
    bool fcnFlag58(CG::Fcn const* aFcn) const;
    bool fcnFlag52(CG::Var const* aVar) const;

    /// Where in the chart a node comes from: the object of its source location in the chart's
    /// object map, and its span; all empty for a node without one.
    SourceLocationInfo getSourceLocation(CG::Node const* aNode) const;

    CompileSettings const& getCompileSettings() const { return fCompileSettings; }
    void setCompileSettings(CompileSettings aSettings) { fCompileSettings = aSettings; }

    /// The coverage run-time functions of that number; the caller's coverage run time must be set.
    CG::Fcn* getJitCoverageFcn(int aNumber) const;
    CG::Fcn* getCoverageFcn(int aNumber) const;
    void setCoverageRuntime(CoverageRuntime const* aRuntime) { fCoverageRuntime = aRuntime; }

    /// Keeps the memento under its class, replacing an earlier one of that class.
    void storeMemento(std::unique_ptr<xform::Memento> aMemento) const;
    /// Takes out the memento of that class; null when there is none.
    std::unique_ptr<xform::Memento> fetchMemento(std::type_info const& aClass) const;
    template <class M>
    std::unique_ptr<M> fetchMemento() const {
        std::unique_ptr<xform::Memento> memento = fetchMemento(typeid(M));
        return std::unique_ptr<M>(static_cast<M*>(memento.release()));
    }

    /// The external function of that name declared for the layout, or null.
    CG::Fcn* lookupExternalFcn(char const* aName,
                               CG::FcnFlags::ExternalFcnMajorityModes aMode) const;

private:
    CG::Ctx* fCtx;
    CodingSettings fSettings;
    ChartCoder* fChartCoder = nullptr;
    ir::Context fContext;
    CompileSettings fCompileSettings;
    CoverageRuntime const* fCoverageRuntime = nullptr;
    CG::Scope* fExternalPrototypes;
    CG::Scope* fHelperFcns;
    CG::Scope* fPxArrayVars;
    CG::Scope* fPxArrayFcns;
    mutable std::unordered_map<CG::Fcn const*, FcnInfo> fFcnInfos;
    mutable std::unordered_map<CG::Var const*, VarInfo> fVarInfos;
    std::unordered_map<ir::Variable::Impl const*, VariableInfo> fVariableInfos;
    mutable std::unordered_map<std::type_index, std::unique_ptr<xform::Memento>> fMementos;
};

} // namespace cdr
} // namespace QV
