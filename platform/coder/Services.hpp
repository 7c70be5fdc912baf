#pragma once
// What the caller supplies as behaviour: the services a transform asks for, and the objects they
// hand out. Each is an interface; host/ holds the one implementation of them.

#include "foundation/BaseMsgID.hpp"

#include <cstdint>
#include <string>

namespace CG {
class Expr;
class Node;
class Service;
class Var;
} // namespace CG

namespace QV {

namespace cdr {
class CtxCoder;
} // namespace cdr

namespace ir {
class Chart;
class Object;
} // namespace ir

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
    /// A problem of a chart object, or of the whole chart.
    virtual void reportError(ir::Object const& aObject,
                             resource_core::BaseMsgID const& aMessage) = 0;
    virtual void reportWarning(ir::Object const& aObject,
                               resource_core::BaseMsgID const& aMessage) = 0;
    /// A problem of the chart as a whole.
    virtual void reportErrorOnChart(ir::Chart const& aChart,
                                    resource_core::BaseMsgID const& aMessage) = 0;
    /// A problem of the run with no place of its own.
    virtual void reportError(resource_core::BaseMsgID const& aMessage) = 0;
    /// The name under which the user knows a variable, for messages.
    virtual std::u16string getVarName(CG::Var* aVar) = 0;
};

/// Options of the caller, each a yes or no whose meaning is the caller's.
struct TransformOptionSettings {
    bool fOption3 = false;
    bool fOption9 = false;
    /// Record calls from a chart into block-diagram functions whose argument types differ.
    bool fOption15 = false;
};

class TransformOptions {
public:
    explicit TransformOptions(TransformOptionSettings aSettings = {}) : fSettings(aSettings) {}
    bool option3() const { return fSettings.fOption3; }
    bool option9() const { return fSettings.fOption9; }
    bool option15() const { return fSettings.fOption15; }

private:
    TransformOptionSettings fSettings;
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
