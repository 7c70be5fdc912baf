#pragma once
// The two exception families that every apply knows: both end a run and reach the caller.

#include "foundation/BaseMsgID.hpp"
#include "foundation/Exception.hpp"
#include "qv_xform_export.hpp"

#include <memory>

namespace CG {
class Node;
}

/// Thrown when the caller's lowering service asks to abandon this compilation for the fallback.
class QV_XFORM_EXPORT FallbackException
    : public foundation::core::except::Exception<foundation::core::except::IInternalException,
                                                 std::exception, void> {
public:
    FallbackException() = default;
    std::unique_ptr<foundation::core::except::IInternalException> clone() const override;
    [[noreturn]] void rethrow() const override;
};

/// A type error that the rules cannot go on from: the node where it lies and the message.
class QV_XFORM_EXPORT ITypeException
    : public foundation::core::except::Exception<foundation::core::except::IInternalException,
                                                 std::exception, void> {
public:
    virtual CG::Node* node() const = 0;
    virtual resource_core::BaseMsgID const& messageId() const = 0;
};
