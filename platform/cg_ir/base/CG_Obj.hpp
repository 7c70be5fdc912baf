#pragma once
// The root of everything in the IR that can carry tags: nodes, symbols, types and scopes.

namespace CG {

class Ctx;

class CG_Obj {
public:
    static char const* getTopClassName() { return "CG_Obj"; }

    /// Copies every tag of aFrom onto this object; tags that this object has already are replaced.
    void propagateTags(CG_Obj const* aFrom, Ctx* aCtx);
};

} // namespace CG
