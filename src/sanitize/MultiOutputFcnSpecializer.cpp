/*
 * Walks the calls of a function, compares the outputs each call uses with those its callee
 * declares, and redirects a call that uses fewer to a smaller wrapper function. Wrappers are built
 * on first need and cached by callee and output count, so the cache and the set of wrappers are
 * shared by all functions that one instance processes. The processing of a function first records
 * its scope, which the building of a wrapper relies on.
 */
#include "sanitize/MultiOutputFcnSpecializer.hpp"

#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/build/TypeChecker.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/stmt/Stmt.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "coder/Services.hpp"
#include "foundation/Assert.hpp"
#include "foundation/BaseMsgID.hpp"
#include "framework/Dictionary.hpp"

#include <algorithm>
#include <cstddef>
#include <vector>

QV_XFORM_REGISTER(MultiOutputFcnSpecializer)

namespace QV::xform {

namespace {

/// How many outputs of its callee a call uses: a plain call one, or none when its value is
/// discarded; a multi-output call as many as it names.
int outputsUsedBy(CG::AbstractCallExpr* callE) {
    // In f(x); the call's parent is the statement itself, which gives 0; in a = f(x) the parent is
    // the assignment, which gives 1.
    if (CG::CallExpr::isa(callE)) return CG::ExprStmt::isa(callE->parent()) ? 0 : 1;
    CG_ASSERT(CG::MultiOutputCallExpr::isa(callE));
    return static_cast<int>(static_cast<CG::MultiOutputCallExpr*>(callE)->numOutputs());
}

} // namespace

MultiOutputFcnSpecializer::MultiOutputFcnSpecializer(Services const* aServices,
                                                     cdr::CtxCoder const* aCoder)
    : FcnTransform(aServices, aCoder) {}

bool MultiOutputFcnSpecializer::skip(Services const* /*aServices*/, cdr::CtxCoder const* aCoder) {
    return aCoder == nullptr || aCoder->getChartCoder() == nullptr;
}

void MultiOutputFcnSpecializer::processFcn(CG::Fcn* aFcn) const {
    // Must be set before any call is redirected, since createNewSpecializationCall adds its
    // function to this scope.
    fScope = aFcn->scope();
    cdr::FcnInfo const* fcnInfo = fCtxCoder != nullptr ? fCtxCoder->getFcnInfo(aFcn) : nullptr;
    if (fcnInfo == nullptr) return;
    if (std::ranges::find(kNeverSpecialized, fcnInfo->getType()) != kNeverSpecialized.end()) return;
    // Specialisations join the scope while its functions are processed; their own calls are
    // already the ones they need.
    if (fSpecializations.contains(aFcn)) return;
    specializeWithinFcn(aFcn);
}

void MultiOutputFcnSpecializer::specializeWithinFcn(CG::Fcn* aFcn) const {
    CG::Cfg* cfg = aFcn->cfg();
    if (cfg == nullptr) return;
    for (CG::Stmt* stmt : CG::statements(cfg)) {
        // Only the callee of a call changes here. No node of this graph is added or removed, so
        // the calls can be changed during the walk. Each call must have a known callee function.
        for (CG::AbstractCallExpr* callE : CG::postOrder<CG::AbstractCallExpr>(stmt)) {
            int const outputsUsed = outputsUsedBy(callE);
            CG::Fcn* fcn = callE->calleeFcnOrNull();
            CG_ASSERT(fcn != nullptr);
            callE->setCalleeFcn(computeSpecializedFcn(fcn, outputsUsed, callE));
        }
    }
}

// With three declared outputs, a call that uses 3 keeps its callee, one that uses 4 is reported
// with the arguments 4, the name and 3, and one that uses 2 gets the wrapper stored under (callee,
// 2). Uses of 0 and 1 have entries of their own.
CG::Fcn* MultiOutputFcnSpecializer::computeSpecializedFcn(CG::Fcn* aCallee, int aOutputsUsed,
                                                          CG::AbstractCallExpr* aCall) const {
    int const declared = aCallee->numOutputs();
    if (declared == aOutputsUsed) return aCallee;
    // A single output is the call's value, used or not.
    if (declared == 1) return aCallee;
    if (declared < aOutputsUsed) {
        resource_core::BaseMsgID message("Quorvel:cdr", "TooManyOutputsMultiOutput", 3);
        message.arg(0) = static_cast<long>(aOutputsUsed);
        message.arg(1) = std::string(aCallee->name() != nullptr ? aCallee->name() : "");
        message.arg(2) = static_cast<long>(declared);
        fServices->getErrorManager()->reportError(aCall, message);
        return aCallee;
    }
    auto const key = std::make_pair(aCallee, aOutputsUsed);
    if (auto cached = fSpecializationCache.find(key); cached != fSpecializationCache.end())
        return cached->second;
    CG::Fcn* specialization = createNewSpecializationCall(aCallee, aOutputsUsed);
    fSpecializationCache.emplace(key, specialization);
    return specialization;
}

// Expects aOutputsUsed to be from 0 to one less than the callee's outputs, as
// computeSpecializedFcn ensures; the outputs are indexed without a check. For outputs y1, y2, y3
// and one used, the wrapper declares y1, holds y2 and y3 as locals, and its body is the single
// statement [y1, y2, y3] = f(x).
CG::Fcn* MultiOutputFcnSpecializer::createNewSpecializationCall(CG::Fcn* aCallee,
                                                                int aOutputsUsed) const {
    CG_ASSERT(fScope != nullptr);
    CG::FcnBuilder builder(fScope, aCallee->name());
    for (CG::Var* input : aCallee->inputs()) builder.createInput(input->name(), input->type());
    auto const used = static_cast<std::size_t>(aOutputsUsed);
    std::vector<CG::Var*> const& outputs = aCallee->outputs();
    for (std::size_t i = 0; i < used; ++i)
        builder.createOutput(outputs[i]->name(), outputs[i]->type());
    CG::Fcn* specialization = builder.create();
    // The function already belongs to the scope, so it is recorded at once; processFcn recognises
    // it by this set, as its kind is not in kNeverSpecialized.
    fSpecializations.insert(specialization);

    CG::CoreDomainTypeChecker checker(specialization->ctx());
    CG::CoreConstructionFacade facade(specialization, &checker);
    facade.beginControlFlowStack(specialization->cfg()->endEdge());
    std::vector<CG::Expr*> arguments;
    arguments.reserve(specialization->inputs().size());
    for (CG::Var* input : specialization->inputs()) arguments.push_back(facade.derefE(input));
    std::vector<CG::Expr*> results;
    results.reserve(outputs.size());
    // The destinations match the callee's outputs by position, so the wrapper's own outputs come
    // first and the locals follow in declared order.
    for (CG::Var* output : specialization->outputs()) results.push_back(facade.varE(output));
    // The outputs that the callers do not use end in locals of the specialisation.
    for (std::size_t i = used; i < outputs.size(); ++i)
        results.push_back(facade.varE(facade.localV(outputs[i]->name(), outputs[i]->type())));
    // Names every output of the callee, so this call needs no wrapper itself.
    facade.append(facade.exprS(facade.multiOutputCallE(aCallee, arguments, results)));
    facade.endControlFlowStack();

    fCtxCoder->registerFcn(specialization, CDR_MULTI_OUTPUT_SPECIALIZATION_FCN, false, false,
                           ir::Object{});
    return specialization;
}

} // namespace QV::xform
