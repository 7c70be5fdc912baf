#pragma once
// The IR's own transforms of a whole scope, run by their users with the caller's IR service.

namespace CG {

class Scope;

/// What the caller offers the IR's scope transforms. The transforms here ask nothing of it yet;
/// it is the caller's handle, passed through unchanged.
class Service {
public:
    virtual ~Service() = default;
};

class ScopeTransform {
public:
    virtual ~ScopeTransform() = default;
    /// Rewrites the scope and every scope nested in it.
    void apply(Scope* aScope, Service const& aService) { transformScope(aScope, aService); }

protected:
    virtual void transformScope(Scope* aScope, Service const& aService) = 0;
};

} // namespace CG
