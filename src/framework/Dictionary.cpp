/*
 * Keeps the process-wide map from transform names to factories. The map holds plain pointers,
 * while a separate vector that is never freed owns the factories; insert fills both.
 */
#include "framework/Dictionary.hpp"

#include <vector>

namespace QV::xform {

UnknownTransformError::UnknownTransformError(std::string const& aName)
    : std::invalid_argument("No transform is registered under the name \"" + aName + "\""),
      fName(aName) {}

// Made on the first call, so registrations during static initialisation work in whatever order the
// source files are initialised.
Dictionary& Dictionary::getMutable() {
    static Dictionary sDictionary;
    return sDictionary;
}

// The match is exact, and the factory stays owned by the registry's side: callers must not delete
// it.
AbstractTransformFactory* Dictionary::get(std::string const& aName) const {
    auto it = fFactories.find(aName);
    if (it == fFactories.end()) throw UnknownTransformError(aName);
    return it->second;
}

std::vector<std::string> Dictionary::names() const {
    std::vector<std::string> names;
    names.reserve(fFactories.size());
    for (auto const& entry : fFactories) names.push_back(entry.first);
    return names;
}

namespace {

/// Factories outlive the registry: a static destroyed after it may still hold one.
std::vector<std::unique_ptr<AbstractTransformFactory>>& immortalFactories() {
    static auto* sFactories = new std::vector<std::unique_ptr<AbstractTransformFactory>>();
    return *sFactories;
}

} // namespace

std::string const* Dictionary::insert(char const* aName,
                                      std::unique_ptr<AbstractTransformFactory> aFactory) {
    auto [it, inserted] = fFactories.try_emplace(aName, aFactory.get());
    // A duplicate's factory is dropped here; the first one stays.
    if (inserted) immortalFactories().push_back(std::move(aFactory));
    // Map keys do not move when others are added, so the address stays good. A duplicate gets the
    // first registration's key.
    return &it->first;
}

} // namespace QV::xform
