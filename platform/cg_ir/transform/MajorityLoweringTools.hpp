#pragma once
// The IR's tools for the layout of matrices. Raising a type gives its row-major form: every
// matrix within it, through complex values, pointers and the fields of aggregates, becomes
// row-major. A type without a column-major matrix raises to itself.

#include <map>
#include <set>

namespace CG {

class Ctx;
class MemPool;
class Type;

namespace transform {

class MajorityLoweringTools {
public:
    /// Tools for the types of aCtx; what they remember between calls lives in aPool.
    MajorityLoweringTools(Ctx* aCtx, MemPool* aPool);
    MajorityLoweringTools(MajorityLoweringTools const&) = delete;
    MajorityLoweringTools& operator=(MajorityLoweringTools const&) = delete;

    /// The row-major form of aType; null stays null. A raised aggregate is a new declaration of
    /// the same kind and name, without a scope, made once per aggregate and these tools, so that
    /// an aggregate that points to itself raises to one that points to itself.
    Type* raiseMajorityType(Type* aType);

private:
    using Memo = std::map<Type*, Type*>;

    bool holdsColumnMajorMatrix(Type* aType, std::set<Type*>& aVisiting);
    Type* raise(Type* aType);

    Ctx* fCtx;
    /// Raised forms, including a type's own when it has nothing to raise.
    Memo* fRaised;
};

} // namespace transform
} // namespace CG
