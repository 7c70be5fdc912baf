/*
 * Answers lookups in the tables that ChartCoder and TimerIndexTable keep. A record without a timer
 * fails an assertion, and a container without a function gives a FunctionObject or FunctionCoder
 * that holds null. A name without a run-time index gets one on the spot, which is why those tables
 * are mutable.
 */
#include "coder/ChartCoder.hpp"

#include "cg_ir/build/ConstructionFacade.hpp"
#include "foundation/Assert.hpp"

namespace QV::cdr {

int TimerIndexTable::timerIndexOf(std::uint32_t aRecordIndex) const {
    auto it = fTimers.find(aRecordIndex);
    CG_ASSERT(it != fTimers.end());
    return it->second;
}

CG::Expr* ChartCoder::getDkStructExpr(CG::SimpleConstructionFacade& aFacade) const {
    CG_ASSERT(fVars.fDkStruct != nullptr);
    return aFacade.derefE(fVars.fDkStruct);
}

FunctionObject ChartCoder::getFunctionObjectOfContainer(ir::Container const& aContainer) const {
    auto it = fContainerFcns.find(aContainer.impl());
    return FunctionObject(it != fContainerFcns.end() ? it->second : nullptr);
}

void ChartCoder::setFunctionOfContainer(ir::Container const& aContainer, CG::Fcn* aFcn) {
    CG_ASSERT(aContainer);
    fContainerFcns[aContainer.impl()] = aFcn;
}

FunctionCoder ChartCoder::getFunctionCoder(ir::Function const& aFunction) const {
    return FunctionCoder(getFunctionObjectOfContainer(aFunction).getFcn());
}

std::uint32_t ChartCoder::getEventRuntimeIndex(std::u16string const& aName) const {
    // The size is read before the insertion, so requests for A, B, A give 0, 1, 0.
    return fEventIndexes.try_emplace(aName, std::uint32_t(fEventIndexes.size())).first->second;
}

int ChartCoder::getPartitionRuntimeIndex(std::u16string const& aName) const {
    return fPartitionIndexes.try_emplace(aName, int(fPartitionIndexes.size())).first->second;
}

} // namespace QV::cdr
