#pragma once
// Puts, throughout a scope, the replacement that the caller named with a CustomTypeTag in place
// of every type so tagged: in variables and constants, function signatures, the types of
// expressions, and inside other types. With the tag int16 -> int32:
//
//     int16 a; int16* p; int16[3] m; struct S { int16 x; } s;   a = a + 1;
//  => int32 a; int32* p; int32[3] m; struct S { int32 x; } s;   a = a + 1;   (typed int32)
//
// A structure declared with a replaced field is declared anew, under its name and in its scope.
// A tag that asks for no replacement is passed over. The creator may give a callback, called
// once after the whole scope is lowered when anything was replaced. Expects nothing of earlier
// transforms: the tags come from the caller, and lowered types are whole types, so it may run
// before or after type checking.

#include "cg_ir/transform/TypeLowering.hpp"
#include "framework/AbstractTransform.hpp"
#include "qv_xform_export.hpp"

#include <functional>

namespace QV::xform {

class QV_XFORM_EXPORT LowerCustomCodeTypes : public ScopeTransform<LowerCustomCodeTypes> {
public:
    /// The coder context is not kept: the tags are all that the transform reads.
    LowerCustomCodeTypes(Services const* aServices, cdr::CtxCoder const* aCoder,
                         std::function<void()> aOnChange = {});

    void processScope(CG::Scope* aScope) const override;

private:
    std::function<void()> fOnChange;
};

/// The type lowering that follows the custom-type tags.
class QV_XFORM_EXPORT ReplaceCustomCodeTypes : public CG::TypeLowering {
public:
    explicit ReplaceCustomCodeTypes(CG::Ctx* aCtx);

    /// The builder of the tagged replacement of aType, or null when aType asks for none.
    CG::TypeBuilder* lowerType(CG::Type* aType) override;
    /// Whether lowerType has handed out a builder.
    bool changed() const { return fChanged; }

private:
    bool fChanged = false;
};

} // namespace QV::xform
