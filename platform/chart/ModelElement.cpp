#include "chart/ModelElement.hpp"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>

namespace rq::zero {

std::size_t UuidHash::operator()(Uuid const& aUuid) const {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    std::memcpy(&low, aUuid.data(), 8);
    std::memcpy(&high, aUuid.data() + 8, 8);
    return std::hash<std::uint64_t>{}(low ^ (high * 0x9E3779B97F4A7C15ULL));
}

namespace meta {

Class::Impl::Impl(char const* aName, Impl const* aSuperclass)
    : fName(aName), fSuperclass(aSuperclass) {
    // The identifier is derived from the qualified name, so it is the same in every process.
    std::uint64_t first = 0xcbf29ce484222325ULL;
    std::uint64_t second = 0x84222325cbf29ce4ULL;
    for (char c : std::string_view(aName)) {
        first = (first ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
        second = (second ^ static_cast<unsigned char>(c)) * 0x1000193ULL + 0x9E37ULL;
    }
    std::memcpy(fUuid.data(), &first, 8);
    std::memcpy(fUuid.data() + 8, &second, 8);
}

} // namespace meta

meta::Class::Impl const& modelElementClass() {
    static meta::Class::Impl const sClass("rq::zero::ModelElement", nullptr);
    return sClass;
}

meta::Class ModelElement::Impl::metaClass() const { return meta::Class(&modelElementClass()); }

bool ModelElement::Impl::_inverseContainsThis(Impl* aElement,
                                              meta::Property const& aProperty) const {
    // Asked of a collection's owner: does aElement list the owner under the inverse property?
    auto it = aElement->fInverse.find(aProperty.fName);
    if (it == aElement->fInverse.end()) return false;
    return std::find(it->second.begin(), it->second.end(), this) != it->second.end();
}

ModelElement ReferenceCollection::resolveProxy(ModelElement const& aEntry) const {
    if (!aEntry || !aEntry.impl()->isProxy()) return aEntry;
    return ModelElement(aEntry.impl()->resolvedTarget());
}

} // namespace rq::zero
