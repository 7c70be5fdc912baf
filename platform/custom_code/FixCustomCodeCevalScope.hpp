#pragma once
// Prepares the calls of hand-written custom code for simulation. Simulation reaches a custom-code
// function through an evaluation wrapper, declared in the IR as a ceval function; before the code
// runs, every call of one is bound to the real function that the caller's lookup finds by name
// and matrix layout. A call that cannot be bound is reported and left as it is.

#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/transform/ScopeTransform.hpp"
#include "foundation/BaseMsgID.hpp"

#include <functional>
#include <string>

namespace CG {
class Node;
}

namespace Torvik {

/// What the environment knows of custom code: the symbol under which a function is found.
class DKCCUtilsInterface {
public:
    virtual ~DKCCUtilsInterface() = default;
    virtual std::string symbolFor(char const* aFunctionName) const = 0;
};

class FixCustomCodeCevalScope : public CG::ScopeTransform {
public:
    /// Severity of a diagnostic: 0 an error, anything else a warning.
    enum class Diag : int { Error = 0, Warning = 1 };
    using Lookup = std::function<CG::Fcn*(char const*, CG::FcnFlags::ExternalFcnMajorityModes)>;
    using Reporter = std::function<void(CG::Node*, Diag, resource_core::BaseMsgID const&)>;

    /// aChanged becomes true when a call was bound; aUtils may be null (names are used as they
    /// are).
    FixCustomCodeCevalScope(Lookup aLookup, Reporter aReport, bool& aChanged,
                            DKCCUtilsInterface* aUtils);

protected:
    void transformScope(CG::Scope* aScope, CG::Service const& aService) override;

private:
    void bindCalls(CG::Fcn* aFcn);

    Lookup fLookup;
    Reporter fReport;
    bool& fChanged;
    DKCCUtilsInterface* fUtils;
};

} // namespace Torvik
