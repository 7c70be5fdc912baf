#pragma once
// A visitor of the chart model that a pass fills with handlers of its own for data and messages.
// Its container handler visits a container's symbols, then its nested containers, so a chart is
// walked depth first, each container's symbols before the containers nested in it. Proxy entries
// are resolved in place first; an entry that stays empty is passed over.

#include "chart/Model.hpp"

#include <algorithm>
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

    /// Visits an element and, when it is a container, everything inside it.
    void walk(rq::zero::ModelElement const& aRoot) {
        fPending.push_back(aRoot);
        while (!fPending.empty()) {
            rq::zero::ModelElement next = fPending.back();
            fPending.pop_back();
            visit(next);
        }
    }

    State* state() const { return fState; }
    Result* result() const { return fResult; }

private:
    void visitContainer(ir::Container const& aContainer) {
        rq::zero::ReferenceCollection& symbols = aContainer->getSymbols();
        for (std::size_t i = 0; i < symbols.size(); ++i)
            if (rq::zero::ModelElement entry = resolved<ir::Symbol>(symbols, i)) visit(entry);
        // Nested containers wait on the walk's stack, last first, so they come in order, each
        // with everything inside it before the next.
        rq::zero::ReferenceCollection& containers = aContainer->getContainers();
        std::size_t firstPending = fPending.size();
        for (std::size_t i = 0; i < containers.size(); ++i)
            if (rq::zero::ModelElement entry = resolved<ir::Container>(containers, i))
                fPending.push_back(entry);
        std::reverse(fPending.begin() + static_cast<std::ptrdiff_t>(firstPending), fPending.end());
    }

    template <class T>
    static rq::zero::ModelElement resolved(rq::zero::ReferenceCollection& aCollection,
                                           std::size_t aIndex) {
        if (aCollection[aIndex] && aCollection[aIndex].impl()->isProxy())
            rq::zero::resolveCollectionProxy<T>(aCollection, aIndex);
        return aCollection[aIndex];
    }

    State* fState;
    Result* fResult;
    std::vector<rq::zero::ModelElement> fPending;
};

} // namespace QV::xform::helper
