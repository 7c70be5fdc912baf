#pragma once
// The root of everything in the IR that can carry tags: nodes, symbols, types and scopes.

namespace CG {

class ArchiveInterface;
class Ctx;

class CG_Obj {
public:
    static char const* getTopClassName() { return "CG_Obj"; }

    /// Hands the object to an archive, which records or restores it.
    void translateUsingArchive(ArchiveInterface& aArchive);
    void translateObjUsingArchiveRecursively(ArchiveInterface& aArchive) {
        translateUsingArchive(aArchive);
    }

    /// Copies every tag of aFrom onto this object; tags that this object has already are replaced.
    void propagateTags(CG_Obj const* aFrom, Ctx* aCtx);
};

/// What saves or restores IR objects; the IR knows it only as the receiver of its objects.
class ArchiveInterface {
public:
    virtual ~ArchiveInterface() = default;
    virtual void translate(CG_Obj* aObject) = 0;
};

inline void CG_Obj::translateUsingArchive(ArchiveInterface& aArchive) { aArchive.translate(this); }

} // namespace CG
