/*
 * Filters calls through the optional predicate, numbers the accepted ones and records the checks
 * registered, numbers taken as given.
 */
#include "host/HostUtilities.hpp"

#include "cg_ir/expr/Expr.hpp"

namespace host {

bool HostUtilities::shouldInstrumentCall(CG::CallExpr* aCall, QV::ir::Object& aObject,
                                         std::uint32_t& aNumber) {
    if (fPredicate && !fPredicate(aCall)) return false;
    if (fCoder != nullptr) aObject = fCoder->getSourceLocation(aCall).fObject;
    // A rejected call has already returned, so it leaves no gap in the numbering.
    aNumber = ++fLastNumber;
    return true;
}

void HostUtilities::registerCheck(CG::Cfg* aCfg, CG::CheckExpr* aCheck,
                                  QV::ir::Object const& aObject, std::uint32_t aNumber) {
    fChecks.push_back({aCfg, aCheck, aObject, aNumber});
}

} // namespace host
