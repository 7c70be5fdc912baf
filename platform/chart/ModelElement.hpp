#pragma once
// The model framework under the chart model: elements are counted handles to implementations,
// each implementation knows its meta class, and meta classes form a chain of superclasses.
// Reference collections hold elements, some of them proxies that stand for an element elsewhere.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace rq::zero {

/// A 16-byte identifier.
using Uuid = std::array<std::uint8_t, 16>;

struct UuidHash {
    std::size_t operator()(Uuid const& aUuid) const;
};

namespace meta {

/// A named property of a class, as the inverse of a reference collection names it.
struct Property {
    char const* fName = nullptr;
    explicit operator bool() const { return fName != nullptr; }
};

class Class {
public:
    class Impl {
    public:
        Impl(char const* aName, Impl const* aSuperclass);
        char const* getName() const { return fName; }
        Uuid const& getUuid() const { return fUuid; }
        /// The class this one derives from; an invalid class at the root.
        Class getSuperclass() const { return Class(fSuperclass); }

    private:
        char const* fName;
        Impl const* fSuperclass;
        Uuid fUuid;
    };

    Class() = default;
    explicit Class(Impl const* aImpl) : fImpl(aImpl) {}
    explicit operator bool() const { return fImpl != nullptr; }
    Impl const* operator->() const { return fImpl; }
    bool operator==(Class const&) const = default;

private:
    Impl const* fImpl = nullptr;
};

} // namespace meta

class ModelElement {
public:
    class Impl {
    public:
        Impl() = default;
        Impl(Impl const&) = delete;
        Impl& operator=(Impl const&) = delete;
        virtual ~Impl() = default;

        virtual meta::Class metaClass() const;
        /// A proxy stands for an element that is resolved later.
        virtual bool isProxy() const { return false; }
        /// The element a proxy stands for; null until it is known.
        virtual Impl* resolvedTarget() const { return nullptr; }
        /// Whether this element's collection of that property holds aElement.
        bool _inverseContainsThis(Impl* aElement, meta::Property const& aProperty) const;

        void addRef() const { ++fReferences; }
        void release() const {
            if (--fReferences == 0) delete this;
        }
        long references() const { return fReferences; }

    protected:
        /// The collections of this element, by property name, for the inverse test.
        std::unordered_map<std::string, std::vector<Impl*>> fInverse;

    private:
        mutable long fReferences = 0;
    };

    ModelElement() = default;
    explicit ModelElement(Impl* aImpl) : fImpl(aImpl) {
        if (fImpl != nullptr) fImpl->addRef();
    }
    // As in the destructor, the analyzer takes an element that is still shared for a freed one.
    ModelElement(ModelElement const& aOther)
        : ModelElement(aOther.fImpl) {} // NOLINT(clang-analyzer-cplusplus.NewDelete)
    ModelElement(ModelElement&& aOther) noexcept : fImpl(std::exchange(aOther.fImpl, nullptr)) {}
    ModelElement& operator=(ModelElement aOther) noexcept {
        std::swap(fImpl, aOther.fImpl);
        return *this;
    }
    ~ModelElement() {
        // The analyzer does not follow the count and takes a shared element for a freed one.
        if (fImpl != nullptr) fImpl->release(); // NOLINT(clang-analyzer-cplusplus.NewDelete)
    }

    explicit operator bool() const { return fImpl != nullptr; }
    Impl* impl() const { return fImpl; }
    meta::Class metaClass() const { return fImpl != nullptr ? fImpl->metaClass() : meta::Class(); }
    bool operator==(ModelElement const& aOther) const { return fImpl == aOther.fImpl; }

private:
    Impl* fImpl = nullptr;
};

/// The meta class of ModelElement itself, the root of every chain.
meta::Class::Impl const& modelElementClass();

/// An ordered collection of references to elements of the model.
class ReferenceCollection {
public:
    ReferenceCollection() = default;
    /// A collection owned by aOwner whose entries list the owner under aInverse.
    ReferenceCollection(ModelElement::Impl const* aOwner, meta::Property aInverse, bool aComposite)
        : fOwner(aOwner), fInverse(aInverse), fComposite(aComposite) {}

    std::size_t size() const { return fEntries.size(); }
    ModelElement const& operator[](std::size_t aIndex) const { return fEntries[aIndex]; }
    ModelElement& operator[](std::size_t aIndex) { return fEntries[aIndex]; }
    void add(ModelElement aElement) { fEntries.push_back(std::move(aElement)); }
    std::vector<ModelElement>::const_iterator begin() const { return fEntries.begin(); }
    std::vector<ModelElement>::const_iterator end() const { return fEntries.end(); }

    /// The element a proxy entry stands for, or an empty element.
    ModelElement resolveProxy(ModelElement const& aEntry) const;
    bool isComposite() const { return fComposite; }
    meta::Property const& inverse() const { return fInverse; }
    ModelElement::Impl const* owner() const { return fOwner; }

private:
    ModelElement::Impl const* fOwner = nullptr;
    meta::Property fInverse;
    bool fComposite = true;
    std::vector<ModelElement> fEntries;
};

/// An ordered collection of plain values.
template <class T>
class PrimitiveCollection {
public:
    PrimitiveCollection() = default;
    PrimitiveCollection(std::initializer_list<T> aValues) : fValues(aValues) {}
    std::size_t size() const { return fValues.size(); }
    T const& operator[](std::size_t aIndex) const { return fValues[aIndex]; }
    void add(T aValue) { fValues.push_back(aValue); }
    auto begin() const { return fValues.begin(); }
    auto end() const { return fValues.end(); }

private:
    std::vector<T> fValues;
};

/// Replaces a proxy entry in place by the element it stands for, when that is allowed: the
/// target is known and no proxy itself, and a collection with an inverse that is not composite
/// only takes an element whose inverse collection holds its owner.
template <class T>
void resolveCollectionProxy(ReferenceCollection& aCollection, std::size_t aIndex) {
    ModelElement& entry = aCollection[aIndex];
    if (!entry || !entry.impl()->isProxy()) return;
    ModelElement target = aCollection.resolveProxy(entry);
    if (!target || target.impl()->isProxy()) return;
    if (aCollection.inverse() && !aCollection.isComposite()) {
        if (aCollection.owner() == nullptr) return;
        if (!aCollection.owner()->_inverseContainsThis(target.impl(), aCollection.inverse()))
            return;
    }
    entry = std::move(target);
}

/// Dispatches model elements to handlers by meta class: the handler of the element's class or,
/// failing that, of the nearest superclass that has one. Registering a class twice keeps the
/// first handler.
template <class R>
class Visitor {
public:
    using Handler = std::function<R(ModelElement const&)>;

    virtual ~Visitor() = default;

    void addHandler(meta::Class aClass, Handler aHandler) {
        fHandlers.try_emplace(aClass->getUuid(), std::move(aHandler));
    }

    /// The handler's answer; a default R when no class of the chain has a handler. An empty
    /// handler raises std::bad_function_call.
    R visit(ModelElement const& aElement) {
        ModelElement held = aElement; // a reference for as long as the element is dispatched
        for (meta::Class c = held.metaClass(); c; c = c->getSuperclass()) {
            auto it = fHandlers.find(c->getUuid());
            if (it != fHandlers.end()) return it->second(held);
        }
        return R();
    }

private:
    std::unordered_map<Uuid, Handler, UuidHash> fHandlers;
};

} // namespace rq::zero
