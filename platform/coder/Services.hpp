#pragma once
// What the caller supplies as behaviour: the services a transform asks for, and the objects they
// hand out. Each is an interface; host/ holds the one implementation of them.

#include "chart/Model.hpp"
#include "foundation/BaseMsgID.hpp"

#include <cstdint>
#include <string>
#include <vector>

class pxArray;

namespace CG {
class CallExpr;
class Cfg;
class CheckExpr;
class Const;
class Ctx;
class Expr;
class Fcn;
class Node;
class Scope;
class Service;
class Stmt;
class Type;
class Var;
} // namespace CG

namespace QV {

namespace cdr {
class CtxCoder;
} // namespace cdr

/// Told of every step of a run, before and after its work.
class TransformObserver {
public:
    virtual ~TransformObserver() = default;
    virtual void beginTransform(std::string const& aName) = 0;
    virtual void endTransform(std::string const& aName) = 0;
};

/// Receives diagnostics. Reporting does not stop a transform.
class ErrorManager {
public:
    virtual ~ErrorManager() = default;
    /// The diagnostic that makes an expression ill-typed.
    virtual void logError(CG::Node* aNode, resource_core::BaseMsgID const& aMessage) = 0;
    virtual void reportError(CG::Node* aNode, resource_core::BaseMsgID const& aMessage) = 0;
    virtual void reportWarning(CG::Node* aNode, resource_core::BaseMsgID const& aMessage) = 0;
    /// A problem of a chart object.
    virtual void reportErrorOnObject(ir::Object const& aObject,
                                     resource_core::BaseMsgID const& aMessage) = 0;
    virtual void reportWarningOnObject(ir::Object const& aObject,
                                       resource_core::BaseMsgID const& aMessage) = 0;
    /// The path by which the user knows a chart object, for messages: "chart/state/datum".
    virtual std::u16string getObjectFullName(ir::Object const& aObject) = 0;
    /// A problem of the chart as a whole.
    virtual void reportErrorOnChart(ir::Chart const& aChart,
                                    resource_core::BaseMsgID const& aMessage) = 0;
    /// The name by which the user knows the chart, for messages.
    virtual std::u16string getChartFullName(ir::Chart const& aChart) = 0;
    /// A problem of the compilation's context, reported whether or not there is a chart.
    virtual void reportErrorOnContext(ir::Context const& aContext,
                                      resource_core::BaseMsgID const& aMessage) = 0;
    /// The name by which the user knows the context, for messages.
    virtual std::u16string getContextFullName(ir::Context const& aContext) = 0;
    /// A problem of the run with no place of its own.
    virtual void reportErrorWithoutLocation(resource_core::BaseMsgID const& aMessage) = 0;
    /// The name under which the user knows a variable, for messages.
    virtual std::u16string getVarName(CG::Var* aVar) = 0;
};

/// Options of the caller, each a yes or no whose meaning is the caller's.
struct TransformOptionSettings {
    bool fOption3 = false;
    bool fOption9 = false;
    /// Record calls from a chart into block-diagram functions whose argument types differ.
    bool fOption15 = false;
    /// No data-written vector for run-time error checking.
    bool fDisablesDataWrittenVector = false;
    /// The row-major check of numeric-language function blocks is wanted at all.
    bool fEnablesRowMajorPfbCheck = false;
    bool fDisablesRowMajorPfbCheck = false;
    bool fDisablesRowMajorPfbCheckForKtq = false;
    bool fDisablesRowMajorPfbCheckForDkStruct = false;
    bool fDisablesRowMajorChartCheck = false;
};

class TransformOptions {
public:
    explicit TransformOptions(TransformOptionSettings aSettings = {}) : fSettings(aSettings) {}
    bool option3() const { return fSettings.fOption3; }
    bool option9() const { return fSettings.fOption9; }
    bool option15() const { return fSettings.fOption15; }
    bool disablesDataWrittenVector() const { return fSettings.fDisablesDataWrittenVector; }
    bool enablesRowMajorPfbCheck() const { return fSettings.fEnablesRowMajorPfbCheck; }
    bool disablesRowMajorPfbCheck() const { return fSettings.fDisablesRowMajorPfbCheck; }
    bool disablesRowMajorPfbCheckForKtq() const {
        return fSettings.fDisablesRowMajorPfbCheckForKtq;
    }
    bool disablesRowMajorPfbCheckForDkStruct() const {
        return fSettings.fDisablesRowMajorPfbCheckForDkStruct;
    }
    bool disablesRowMajorChartCheck() const { return fSettings.fDisablesRowMajorChartCheck; }

private:
    TransformOptionSettings fSettings;
};

/// One temporal-logic counter as the caller describes it.
struct TemporalCounterRecord {
    /// Any kind not named here counts events or executions and always wraps to 1.
    enum Kind : std::int32_t {
        /// Wraps to 1 unless the statement that advances it says otherwise.
        OPTIONALLY_WRAPPING_COUNTER = 0,
        /// Stays at its threshold.
        NON_WRAPPING_COUNTER = 4,
        /// Counts the time that has passed.
        ABSOLUTE_TIME_COUNTER = 5,
    };
    enum ThresholdKind : std::int32_t {
        THRESHOLD_NUMBER = 0,
        /// A datum or a message of the chart.
        THRESHOLD_SYMBOL = 1,
        THRESHOLD_FCN_CALL = 2,
    };

    /// A Kind.
    std::int32_t kind = 0;
    /// 1: the counter stops at its maximum instead of comparing with a threshold.
    std::int32_t saturate = 0;
    std::uint32_t bitWidth = 32;
    /// A ThresholdKind.
    std::int32_t thresholdKind = 0;
    double thresholdValue = 0.0;
    rq::zero::ModelElement thresholdSymbol;
    CG::Fcn* thresholdFcn = nullptr;
    CG::Var* counterVar = nullptr;
};

/// The caller's part in lowering: decisions and replacements that only it can make.
class LoweringService {
public:
    virtual ~LoweringService() = default;
    /// Whether this compilation is to be abandoned for the fallback path.
    virtual bool needsFallback(cdr::CtxCoder const* aCoder) const = 0;
    /// The caller's two notes on an argument whose type differs from its block-diagram inport.
    virtual std::int32_t inportMismatchValue14(CG::Expr* aActual) const = 0;
    virtual std::uint64_t inportMismatchValue15(CG::Expr* aActual) const = 0;

    /// The constant of the wanted type that stands for an initial value; for a matrix type a
    /// static matrix constant of the value's own dimensions.
    virtual CG::Const* createInitialValueConst(CG::Ctx* aCtx, CG::Scope* aScope,
                                               ir::Variable const& aVariable, pxArray const* aValue,
                                               CG::Type* aType) const = 0;
    /// Finishes the initialisation of the data that chart initialisation cannot read, at the
    /// statement that asks for it, which is still in its graph.
    virtual void completeDeferredInit(CG::Cfg* aCfg, CG::Node* aStmt) const = 0;
    /// The statement that replaces a statement whose lowering is the caller's; null for none.
    virtual CG::Stmt* lowerDelegatedNode(CG::Cfg* aCfg, CG::Node* aStmt,
                                         cdr::CtxCoder const* aCoder) const = 0;
    /// The counter under two keys, and all counters under them, indexed from 0.
    virtual TemporalCounterRecord const& getTemporalCounter(CG::Cfg* aCfg, std::uint32_t aKey2,
                                                            std::uint32_t aKey1) const = 0;
    virtual std::vector<TemporalCounterRecord> const&
    getTemporalCounters(CG::Cfg* aCfg, std::uint32_t aKey2, std::uint32_t aKey1) const = 0;
    /// Whether the variable is a legacy variable of the chart when compiling for simulation
    /// (aCodingSimulation) or for another target.
    virtual bool isLegacyVar(CG::Var const* aVar, bool aCodingSimulation) const = 0;
    /// A copy of a declared type that belongs to aScope, with the same name and members; aFlag is
    /// the caller's option of the copy.
    virtual CG::Type* copyTypeToScope(CG::Type* aType, CG::Scope* aScope, bool aFlag) const = 0;
};

/// The caller's part in preparing code for formal verification: which math calls get a guideline
/// check, and what is told of each check made.
class AbstractUtilities {
public:
    virtual ~AbstractUtilities() = default;
    /// Whether the call gets a check; may fill in the chart object and the number that the check
    /// is registered under.
    virtual bool shouldInstrumentCall(CG::CallExpr* aCall, ir::Object& aObject,
                                      std::uint32_t& aNumber) = 0;
    virtual void registerCheck(CG::Cfg* aCfg, CG::CheckExpr* aCheck, ir::Object const& aObject,
                               std::uint32_t aNumber) = 0;
};

class Services {
public:
    virtual ~Services() = default;
    virtual TransformObserver* getTransformObserver() const = 0;
    virtual CG::Service const& getCGService() const = 0;
    virtual ErrorManager* getErrorManager() const = 0;
    virtual TransformOptions const* getOptions() const = 0;
    virtual LoweringService* getLoweringService() const = 0;
};

} // namespace QV
