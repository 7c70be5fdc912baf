#include "custom_code/TorvikMgr.hpp"

#include "cg_ir/base/Tag.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/transform/MajorityLoweringTools.hpp"

#include <memory>

namespace Torvik {

namespace {

/// The recorded type of one parameter variable; a copy of the variable keeps it.
class ParamTypeTag : public CG::GenericTagCategory<ParamTypeTag, CG::BehaviorOnDerivedFrom::Copy> {
public:
    ParamTypeTag() = default;
    std::unique_ptr<CG::GenericTag> clone() const override {
        return std::make_unique<ParamTypeTag>(*this);
    }
    CG::Type* fType = nullptr;
};

} // namespace

void TorvikMgr::setParamType(CG::Var* aVar, CG::Type* aType) {
    CG::Ctx* ctx = aVar->ctx();
    ParamTypeTag::registerCategory(ctx);
    auto* tag = static_cast<ParamTypeTag*>(
        CG::GenericTag::getOrCreateTag(ctx, aVar, ParamTypeTag::category()));
    tag->fType = aType;
}

CG::Type* TorvikMgr::getParamType(CG::Var* aVar) {
    if (aVar == nullptr) return nullptr;
    auto const* tag = static_cast<ParamTypeTag const*>(
        CG::GenericTag::getTag(aVar->ctx(), aVar, ParamTypeTag::category()));
    return tag != nullptr && tag->fType != nullptr ? tag->fType : aVar->type();
}

CG::Type* TorvikMgr::getActualTypeForCustomCodeVar(CG::Type* aDeclared,
                                                   CG::transform::MajorityLoweringTools& aTools) {
    return aTools.raiseMajorityType(aDeclared);
}

} // namespace Torvik
