#pragma once
// The bases of every transform. ScopeTransform<T> does its work in one processScope call;
// FcnTransform<T> calls processFcn for every function of the scope that has a graph, then
// finalize. Both announce the step to the caller's observer before and after the work; a
// FallbackException or type exception that ends the work is announced as the end and rethrown.

#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "coder/Services.hpp"
#include "framework/Exceptions.hpp"
#include "qv_xform_export.hpp"

#include <string>

namespace QV::xform {

class QV_XFORM_EXPORT AbstractTransform {
public:
    AbstractTransform(Services const* aServices, cdr::CtxCoder const* aCoder)
        : fServices(aServices), fCtxCoder(aCoder) {}
    AbstractTransform(AbstractTransform const&) = delete;
    AbstractTransform& operator=(AbstractTransform const&) = delete;
    virtual ~AbstractTransform() = default;

    /// The registered name.
    virtual std::string const& name() const = 0;
    /// One step of a run on the scope.
    virtual void apply(CG::Scope* aScope) const = 0;

protected:
    Services const* fServices;
    cdr::CtxCoder const* fCtxCoder;
};

namespace detail {

/// Runs aWork between the observer's two announcements. The exceptions that end a run are
/// announced as the end and rethrown unchanged; any other leaves without the end.
template <class Work>
void announced(Services const* aServices, std::string const& aName, Work&& aWork) {
    aServices->getTransformObserver()->beginTransform(aName);
    try {
        aWork();
    } catch (FallbackException const&) {
        aServices->getTransformObserver()->endTransform(aName);
        throw;
    } catch (ITypeException const&) {
        aServices->getTransformObserver()->endTransform(aName);
        throw;
    }
}

} // namespace detail

template <class T>
class ScopeTransform : public AbstractTransform {
public:
    using AbstractTransform::AbstractTransform;

    std::string const& name() const override { return *getMutableName(); }

    void apply(CG::Scope* aScope) const override {
        detail::announced(fServices, name(), [&] { processScope(aScope); });
        fServices->getTransformObserver()->endTransform(name());
    }

    virtual void processScope(CG::Scope* aScope) const = 0;

    /// The registered name, set once while the library loads.
    static std::string const*& getMutableName() {
        static constinit std::string const* sName = nullptr;
        return sName;
    }
};

template <class T>
class FcnTransform : public AbstractTransform {
public:
    using AbstractTransform::AbstractTransform;

    std::string const& name() const override { return *getMutableName(); }

    void apply(CG::Scope* aScope) const override {
        detail::announced(fServices, name(), [&] {
            if (aScope == nullptr) return;
            // The next member is read before the current function is processed, so what
            // processFcn puts directly after it is not visited.
            for (CG::Symbol* symbol = aScope->first(); symbol != nullptr;) {
                CG::Symbol* next = symbol->next();
                if (symbol->symbolKind() == CG::SymbolKind::Const &&
                    CG::cg_const_is_function(static_cast<CG::Const*>(symbol))) {
                    auto* fcn = static_cast<CG::Fcn*>(symbol);
                    if (fcn->cfg() != nullptr) processFcn(fcn);
                }
                symbol = next;
            }
        });
        finalize();
        fServices->getTransformObserver()->endTransform(name());
    }

    /// Called once after the functions; does nothing unless a transform overrides it.
    virtual void finalize() const {}
    virtual void processFcn(CG::Fcn* aFcn) const = 0;

    static std::string const*& getMutableName() {
        static constinit std::string const* sName = nullptr;
        return sName;
    }
};

} // namespace QV::xform
