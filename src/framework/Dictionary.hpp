#pragma once
// The registry of transforms by name. Each transform's source file registers it while the library
// is loaded; afterwards the registry is only read: by the schedule compiler, which looks up every
// schedule node, and by every transform, whose name is the registry's own copy of its key.

#include "qv_xform_export.hpp"

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace QV {
class AbstractUtilities;
class Services;
namespace cdr {
class CtxCoder;
}
} // namespace QV

namespace QV::xform {

class AbstractTransform;

class QV_XFORM_EXPORT AbstractTransformFactory {
public:
    virtual ~AbstractTransformFactory() = default;
    /// A new transform for one step of a run; never null.
    virtual std::unique_ptr<AbstractTransform> create(Services const* aServices,
                                                      cdr::CtxCoder const* aCoder) const = 0;
    /// The name under which the transform is registered.
    virtual std::string const& getName() const = 0;
    /// True when the transform has nothing to do for this compilation and leaves the schedule.
    virtual bool skip(Services const* aServices, cdr::CtxCoder const* aCoder) const = 0;
};

/// Raised for a schedule node that names no registered transform.
class QV_XFORM_EXPORT UnknownTransformError : public std::invalid_argument {
public:
    explicit UnknownTransformError(std::string const& aName);
    std::string const& name() const { return fName; }

private:
    std::string fName;
};

class QV_XFORM_EXPORT Dictionary {
public:
    /// The one registry of the process, made on first use.
    static Dictionary& getMutable();
    static Dictionary const& get() { return getMutable(); }

    /// The factory registered under the name; throws UnknownTransformError for any other name.
    AbstractTransformFactory* get(std::string const& aName) const;
    /// Whether a transform is registered under the name.
    bool contains(std::string const& aName) const { return fFactories.count(aName) != 0; }
    /// The registered names, in byte-wise order.
    std::vector<std::string> names() const;

    /// Registers T under the name and answers the stored key, which lives as long as the
    /// registry. A name registered before keeps its first factory.
    template <class T>
    std::string const* put(char const* aName);

    Dictionary() = default;
    Dictionary(Dictionary const&) = delete;
    Dictionary& operator=(Dictionary const&) = delete;
    /// Frees the entries and leaves the factories, which live until the process ends.
    ~Dictionary() = default;

private:
    std::string const* insert(char const* aName,
                              std::unique_ptr<AbstractTransformFactory> aFactory);

    std::map<std::string, AbstractTransformFactory*> fFactories;
};

/// The factory of transform T.
template <class T>
class AbstractTransformFactoryImpl final : public AbstractTransformFactory {
public:
    std::unique_ptr<AbstractTransform> create(Services const* aServices,
                                              cdr::CtxCoder const* aCoder) const override {
        // A transform that also takes a utilities object gets none from the schedule.
        if constexpr (std::is_constructible_v<T, Services const*, cdr::CtxCoder const*>)
            return std::make_unique<T>(aServices, aCoder);
        else
            return std::make_unique<T>(aServices, aCoder, std::shared_ptr<AbstractUtilities>());
    }
    std::string const& getName() const override { return *T::getMutableName(); }
    bool skip(Services const* aServices, cdr::CtxCoder const* aCoder) const override {
        if constexpr (requires { T::skip(aServices, aCoder); })
            return T::skip(aServices, aCoder);
        else
            return false;
    }
};

template <class T>
std::string const* Dictionary::put(char const* aName) {
    return insert(aName, std::make_unique<AbstractTransformFactoryImpl<T>>());
}

} // namespace QV::xform

/// Registers a transform of this source file under its class name while the library loads.
#define QV_XFORM_REGISTER(Transform)                                                               \
    namespace {                                                                                    \
    [[maybe_unused]] bool const sRegistered##Transform =                                           \
        (::QV::xform::Transform::getMutableName() =                                                \
             ::QV::xform::Dictionary::getMutable().put<::QV::xform::Transform>(#Transform),        \
         true);                                                                                    \
    }
