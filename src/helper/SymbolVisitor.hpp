#pragma once
// A visitor of the chart model that a pass fills with handlers of its own for data and messages.
// Its container handler visits a container's symbols, then its nested containers, so a chart is
// walked depth first, each container's symbols before the containers nested in it. A proxy entry
// is resolved in place just before it is dispatched; an entry that stays empty is passed over.

#include "chart/Model.hpp"

#include <cstddef>
#include <utility>
#include <vector>

namespace QV::xform::helper {

template <class State, class Result>
class SymbolVisitor : public rq::zero::Visitor<void> {
public:
    SymbolVisitor(State* aState, Result* aResult) : fState(aState), fResult(aResult) {
        addHandler(ir::Container::metaClass(), [this](rq::zero::ModelElement const& aElement) {
            visitContainer(ir::Container(aElement));
        });
    }

    State* state() const { return fState; }
    Result* result() const { return fResult; }

private:
    /// An entry of a collection that waits to be dispatched.
    using Pending = std::pair<rq::zero::ReferenceCollection*, std::size_t>;

    void visitContainer(ir::Container const& aContainer) {
        rq::zero::ReferenceCollection& symbols = aContainer->getSymbols();
        for (std::size_t i = 0; i < symbols.size(); ++i) dispatch<ir::Symbol>(symbols, i);
        // Nested containers wait on a stack, last first, so they come in order, each with all
        // that it holds before the next; a deep chart costs no native stack.
        rq::zero::ReferenceCollection& containers = aContainer->getContainers();
        for (std::size_t i = containers.size(); i-- > 0;) fPending.emplace_back(&containers, i);
        if (fDraining) return;
        fDraining = true;
        struct Reset {
            SymbolVisitor& fVisitor;
            ~Reset() {
                fVisitor.fDraining = false;
                fVisitor.fPending.clear();
            }
        } reset{*this};
        while (!fPending.empty()) {
            auto [collection, index] = fPending.back();
            fPending.pop_back();
            dispatch<ir::Container>(*collection, index);
        }
    }

    template <class T>
    void dispatch(rq::zero::ReferenceCollection& aCollection, std::size_t aIndex) {
        if (aCollection[aIndex] && aCollection[aIndex].impl()->isProxy())
            rq::zero::resolveCollectionProxy<T>(aCollection, aIndex);
        rq::zero::ModelElement entry = aCollection[aIndex];
        if (entry) visit(entry);
    }

    State* fState;
    Result* fResult;
    std::vector<Pending> fPending;
    bool fDraining = false;
};

} // namespace QV::xform::helper
