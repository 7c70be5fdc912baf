#include "construct/ReorderDaskernFunctionIO.hpp"

#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "coder/CtxCoder.hpp"
#include "foundation/Assert.hpp"
#include "framework/Dictionary.hpp"

#include <cstdint>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

QV_XFORM_REGISTER(ReorderDaskernFunctionIO)

namespace QV::xform {

namespace {

/// Where a parameter of the old function stands among its inputs, its outputs, or both (an in-out
/// parameter).
struct IOPosition {
    bool isInput = false;
    std::uint64_t inputIndex = 0;
    bool isOutput = false;
    std::uint64_t outputIndex = 0;
};

/// Entry k is the new position of input k.
using Permutation = std::vector<std::uint64_t>;

/// The order of aNewFcn's inputs aNewInputs that aOldFcn's inputs aOldInputs and its outputs call
/// for: pure inputs by old input position, then outputs and in-out parameters by old output
/// position. Either list of inputs is the function's present one, or the one that an earlier pair
/// plans for it. A parameter without a name matches none: in the old function it has no place, in
/// the new one it is a name that the old function does not have.
Permutation computePermutation(CG::Fcn const* aOldFcn, std::span<CG::Var* const> aOldInputs,
                               CG::Fcn const* aNewFcn, std::span<CG::Var* const> aNewInputs) {
    std::map<std::string, IOPosition> positions;
    for (std::uint64_t i = 0; i < aOldInputs.size(); ++i) {
        char const* name = aOldInputs[i]->name();
        if (name == nullptr) continue;
        IOPosition& position = positions[name];
        position.isInput = true;
        position.inputIndex = i;
    }
    for (std::uint64_t j = 0; j < aOldFcn->outputs().size(); ++j) {
        char const* name = aOldFcn->outputs()[j]->name();
        if (name == nullptr) continue;
        IOPosition& position = positions[name];
        position.isOutput = true;
        position.outputIndex = j;
    }
    // The condition as the library reports it; outputs are a vector here.
    if (!aNewFcn->outputs().empty())
        foundation::assertionFailed(__FILE__, __LINE__, __func__,
                                    "!aNewFcn->outputs().hasCurrent()");

    // Pure inputs (false) sort before outputs and in-out parameters (true).
    std::map<std::pair<bool, std::uint64_t>, std::uint64_t> order;
    for (std::uint64_t k = 0; k < aNewInputs.size(); ++k) {
        char const* name = aNewInputs[k]->name();
        // What the lookup of a name that the old function does not have throws.
        if (name == nullptr) throw std::out_of_range("map::at");
        IOPosition const& position = positions.at(name);
        bool const pureInput = position.isInput && !position.isOutput;
        auto key = pureInput ? std::pair(false, position.inputIndex)
                             : std::pair(true, position.outputIndex);
        // Distinct names have distinct keys, so a key met again is a repeated name, which would
        // leave an input without a place in the order.
        bool const inputNameIsUnique = order.emplace(key, k).second;
        CG_ASSERT(inputNameIsUnique);
    }
    Permutation permutation(order.size());
    std::uint64_t rank = 0;
    for (auto const& [key, k] : order) permutation[k] = rank++;
    return permutation;
}

bool isIdentity(Permutation const& aPermutation) {
    for (std::uint64_t k = 0; k < aPermutation.size(); ++k)
        if (aPermutation[k] != k) return false;
    return true;
}

/// What a reordered function is to become: its inputs in their new order, and the permutation
/// that its calls' arguments take.
struct Reordering {
    Permutation fPermutation;
    std::vector<CG::Var*> fInputs;
};

void reorderParameters(CG::Fcn* aFcn, std::vector<CG::Var*> const& aInputs) {
    CG::Scope* parameters = aFcn->ioScope();
    while (!parameters->hasNoSymbolsShallow()) parameters->remove(parameters->first());
    for (CG::Var* input : aInputs) parameters->append(input);
    CG::FcnTypeBuilder builder(aFcn->scope(), aFcn->pool());
    for (CG::Var* input : aInputs) builder.addInput(input);
    aFcn->setTypeRehash(builder.create());
}

void permuteArguments(CG::CallExpr* aCall, Permutation const& aPermutation) {
    std::uint32_t const n = aCall->numInputs();
    std::vector<CG::Expr*> arguments(n);
    for (std::uint32_t i = 0; i < aCall->numInputs(); ++i)
        arguments[aPermutation[i]] = aCall->input(i);
    // An argument set into a slot leaves its old one empty, to be filled later in this loop.
    for (std::uint32_t i = 0; i < n; ++i) aCall->setInput(i, arguments[i]);
    aCall->callee()->setType(aCall->calleeFcn()->type());
    aCall->cfg()->makeCompact();
}

} // namespace

ReorderDaskernFunctionIO::ReorderDaskernFunctionIO(Services const* aServices,
                                                   cdr::CtxCoder const* aCoder)
    : ScopeTransform(aServices, aCoder), fMemento(aCoder->fetchMemento<ReferenceParamsMemento>()) {}

ReorderDaskernFunctionIO::~ReorderDaskernFunctionIO() = default;

bool ReorderDaskernFunctionIO::skip(Services const*, cdr::CtxCoder const* aCoder) {
    bool const runs = aCoder->isCodingKTQ() && !aCoder->isCodingDkStructTarget() &&
                      !aCoder->codingFlag33() && !aCoder->isCodingPLC() &&
                      aCoder->getChartCoder() != nullptr;
    return !runs;
}

void ReorderDaskernFunctionIO::processScope(CG::Scope* aScope) const {
    if (fMemento == nullptr) return;

    // Everything is computed and checked before anything changes, so that a failure leaves the
    // functions and their calls as they were. A pair sees the orders that earlier pairs plan, as it
    // would after their change: of its new function, and of its old function when that is an
    // earlier pair's new function.
    std::map<CG::Fcn*, Reordering> reorderings;
    std::vector<CG::Fcn*> reordered;
    auto plannedInputs = [&reorderings](CG::Fcn* aFcn) {
        auto planned = reorderings.find(aFcn);
        return planned != reorderings.end() ? std::span<CG::Var* const>(planned->second.fInputs)
                                            : std::span<CG::Var* const>(aFcn->inputs());
    };
    for (auto const& [oldFcn, newFcn] : fMemento->fFcnPairs) {
        CG_ASSERT(oldFcn != nullptr);
        CG_ASSERT(newFcn != nullptr);
        std::span<CG::Var* const> inputs = plannedInputs(newFcn);
        Permutation permutation = computePermutation(oldFcn, plannedInputs(oldFcn), newFcn, inputs);
        if (isIdentity(permutation)) continue;
        std::vector<CG::Var*> newOrder(permutation.size());
        for (std::uint64_t k = 0; k < permutation.size(); ++k) newOrder[permutation[k]] = inputs[k];
        auto insert =
            reorderings.emplace(newFcn, Reordering{std::move(permutation), std::move(newOrder)});
        CG_ASSERT(insert.second);
        // Its new type is made in the scope that holds it.
        CG_ASSERT(newFcn->scope() != nullptr);
        reordered.push_back(newFcn);
    }
    if (reordered.empty()) return;

    struct CallRewrite {
        CG::CallExpr* fCall;
        Permutation const* fPermutation;
    };
    std::vector<CallRewrite> calls;
    if (aScope != nullptr)
        for (CG::Symbol* symbol : *aScope) {
            if (!CG::Fcn::isa(symbol)) continue;
            CG::Cfg* cfg = static_cast<CG::Fcn*>(symbol)->cfg();
            if (cfg == nullptr) continue;
            for (CG::Stmt* stmt : CG::statements(cfg))
                for (CG::CallExpr* call : CG::postOrder<CG::CallExpr>(stmt)) {
                    auto found = reorderings.find(call->calleeFcnOrNull());
                    if (found == reorderings.end()) continue;
                    Permutation const& permutation = found->second.fPermutation;
                    CG_ASSERT(call->numInputs() == permutation.size());
                    calls.push_back({call, &permutation});
                }
        }

    for (CG::Fcn* fcn : reordered) reorderParameters(fcn, reorderings.at(fcn).fInputs);
    for (CallRewrite const& rewrite : calls) permuteArguments(rewrite.fCall, *rewrite.fPermutation);
}

} // namespace QV::xform
