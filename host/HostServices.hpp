#pragma once
// The caller's side of the library, ready to use: the services that the transforms ask for, an
// error manager that collects what they report, an observer that can echo the steps, and a
// lowering service. A program that embeds the transforms starts from here:
//
//     host::HostServices services;
//     QV::cdr::CtxCoder coder(&ctx, {.fSimulation = true});
//     QV::xform::driver::Driver driver(&services, &coder, schedule);
//     driver.run(ctx.globalScope());
//     services.errors().print(std::cout);

#include "cg_ir/transform/ScopeTransform.hpp"
#include "coder/Services.hpp"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace host {

enum class Severity { Error, Warning };

/// One diagnostic as it was reported.
struct Diagnostic {
    Severity fSeverity;
    resource_core::BaseMsgID fMessage;
    /// Where: "node <class name> #<sequence>", "object <id>", "chart \"<name>\"", "context", or
    /// empty for the whole run.
    std::string fPlace;
    /// The node blamed, when there is one.
    CG::Node* fNode = nullptr;
    /// Logged (`logError`: the reporter gives up on the node) rather than reported.
    bool fLogged = false;
    /// The chart object blamed, when there is one: the chart itself for a report on the chart,
    /// the context for one on the context.
    QV::ir::Object fObject{};
};

/// Keeps every diagnostic in order of reporting and prints them one per line.
class CollectingErrorManager : public QV::ErrorManager {
public:
    void logError(CG::Node* aNode, resource_core::BaseMsgID const& aMessage) override;
    void reportError(CG::Node* aNode, resource_core::BaseMsgID const& aMessage) override;
    void reportWarning(CG::Node* aNode, resource_core::BaseMsgID const& aMessage) override;
    void reportErrorOnObject(QV::ir::Object const& aObject,
                             resource_core::BaseMsgID const& aMessage) override;
    void reportWarningOnObject(QV::ir::Object const& aObject,
                               resource_core::BaseMsgID const& aMessage) override;
    /// The names of the object's containers from the chart down, joined by "/".
    std::u16string getObjectFullName(QV::ir::Object const& aObject) override;
    void reportErrorWithoutLocation(resource_core::BaseMsgID const& aMessage) override;
    void reportErrorOnChart(QV::ir::Chart const& aChart,
                            resource_core::BaseMsgID const& aMessage) override;
    /// The chart's full name: its own, as getObjectFullName gives it.
    std::u16string getChartFullName(QV::ir::Chart const& aChart) override;
    /// Recorded with the context as its object, at "context".
    void reportErrorOnContext(QV::ir::Context const& aContext,
                              resource_core::BaseMsgID const& aMessage) override;
    /// The context's name; empty for an empty handle.
    std::u16string getContextFullName(QV::ir::Context const& aContext) override;
    /// The variable's own name.
    std::u16string getVarName(CG::Var* aVar) override;

    std::vector<Diagnostic> const& diagnostics() const { return fDiagnostics; }
    bool hasErrors() const;
    void clear() { fDiagnostics.clear(); }
    /// "error Quorvel:cdr:DataRangeNotCheckedForBus(\"x\", 3) at node CallExpr #12"
    void print(std::ostream& aOut) const;
    static std::string format(Diagnostic const& aDiagnostic);

private:
    std::vector<Diagnostic> fDiagnostics;
};

/// Hands every announcement to a callback, when one is set.
class CallbackObserver : public QV::TransformObserver {
public:
    using Callback = std::function<void(bool aBegin, std::string const& aName)>;
    void setCallback(Callback aCallback) { fCallback = std::move(aCallback); }
    void beginTransform(std::string const& aName) override;
    void endTransform(std::string const& aName) override;

private:
    Callback fCallback;
};

/// The caller's lowering decisions, each settable, and its descriptions of the chart's counters.
class HostLoweringService : public QV::LoweringService {
public:
    using DelegatedLowering =
        std::function<CG::Stmt*(CG::Cfg*, CG::Node*, QV::cdr::CtxCoder const*)>;
    using DeferredInitCompletion = std::function<void(CG::Cfg*, CG::Node*)>;

    bool needsFallback(QV::cdr::CtxCoder const*) const override { return fNeedsFallback; }
    void setNeedsFallback(bool aNeeds) { fNeedsFallback = aNeeds; }
    /// The kind of the argument's node.
    std::int32_t inportMismatchValue14(CG::Expr* aActual) const override;
    /// The argument's place in its graph, as the node's sequence number.
    std::uint64_t inportMismatchValue15(CG::Expr* aActual) const override;

    /// A scalar type gets the value's first element; a static matrix type a matrix constant of
    /// the value's own dimensions, its elements converted to the element type. Complex parts and
    /// enumeration members are made as the type asks; a value whose class the type cannot take
    /// is converted as a number.
    CG::Const* createInitialValueConst(CG::Ctx* aCtx, CG::Scope* aScope,
                                       QV::ir::Variable const& aVariable, pxArray const* aValue,
                                       CG::Type* aType) const override;
    /// Runs the completion that the caller set, after noting the statement.
    void completeDeferredInit(CG::Cfg* aCfg, CG::Node* aStmt) const override;
    std::vector<CG::Node*> const& deferredInitCompletions() const { return fCompletions; }
    void setDeferredInitCompletion(DeferredInitCompletion aCompletion) {
        fCompletion = std::move(aCompletion);
    }
    /// The lowering set for the statement's kind; null without one.
    CG::Stmt* lowerDelegatedNode(CG::Cfg* aCfg, CG::Node* aStmt,
                                 QV::cdr::CtxCoder const* aCoder) const override;
    void setDelegatedLowering(std::uint32_t aKind, DelegatedLowering aLowering) {
        fDelegated[aKind] = std::move(aLowering);
    }
    /// Adds a counter under the two keys; answers its index among them.
    std::uint32_t addTemporalCounter(std::uint32_t aKey1, std::uint32_t aKey2,
                                     QV::TemporalCounterRecord aRecord);
    /// The first counter under the keys; there must be one.
    QV::TemporalCounterRecord const& getTemporalCounter(CG::Cfg* aCfg, std::uint32_t aKey2,
                                                        std::uint32_t aKey1) const override;
    std::vector<QV::TemporalCounterRecord> const&
    getTemporalCounters(CG::Cfg* aCfg, std::uint32_t aKey2, std::uint32_t aKey1) const override;
    /// A variable marked legacy is one in simulation, and in other targets too unless it was
    /// marked for simulation only.
    bool isLegacyVar(CG::Var const* aVar, bool aCodingSimulation) const override;
    void markLegacyVar(CG::Var const* aVar, bool aOnlyInSimulation = false) {
        fLegacyVars[aVar] = aOnlyInSimulation;
    }
    /// A new enumeration declared in aScope with the name, base type, members and default member
    /// of aType, an enumeration; the option makes no difference here.
    CG::Type* copyTypeToScope(CG::Type* aType, CG::Scope* aScope, bool aFlag) const override;

private:
    bool fNeedsFallback = false;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<QV::TemporalCounterRecord>>
        fCounters;
    std::map<std::uint32_t, DelegatedLowering> fDelegated;
    DeferredInitCompletion fCompletion;
    mutable std::vector<CG::Node*> fCompletions;
    /// The legacy variables, each with whether it is one in simulation only.
    std::map<CG::Var const*, bool> fLegacyVars;
};

class HostServices : public QV::Services {
public:
    explicit HostServices(QV::TransformOptionSettings aOptions = {}) : fOptions(aOptions) {}

    QV::TransformObserver* getTransformObserver() const override { return &fObserver; }
    CG::Service const& getCGService() const override { return fCGService; }
    QV::ErrorManager* getErrorManager() const override { return &fErrors; }
    QV::TransformOptions const* getOptions() const override { return &fOptions; }
    QV::LoweringService* getLoweringService() const override { return &fLowering; }

    CollectingErrorManager& errors() const { return fErrors; }
    CallbackObserver& observer() const { return fObserver; }
    HostLoweringService& lowering() const { return fLowering; }

private:
    mutable CallbackObserver fObserver;
    mutable CollectingErrorManager fErrors;
    mutable HostLoweringService fLowering;
    CG::Service fCGService;
    QV::TransformOptions fOptions;
};

} // namespace host
