#pragma once
// The messages of type checking. Each class fixes a record's component and identifier; its
// constructor's parameters are the record's arguments, in order. Some travel inside a
// TypeException, the others go straight to the error manager.

#include "foundation/BaseMsgID.hpp"
#include "qv_xform_export.hpp"

#include <cstdint>
#include <string>
#include <utility>

namespace Quorvel {

namespace detail {

/// A record under its component with the arguments set from the parameters, in their order.
template <class... Args>
resource_core::BaseMsgID makeMessage(char const* aComponent, char const* aIdentifier,
                                     Args&&... aArgs) {
    resource_core::BaseMsgID message(aComponent, aIdentifier, sizeof...(Args));
    std::size_t index = 0;
    ((message.arg(index++) = resource_core::BaseMsgID::Argument(std::forward<Args>(aArgs))), ...);
    return message;
}

inline constexpr char kTypeChecking[] = "Quorvel:TypeChecking";
inline constexpr char kCdr[] = "Quorvel:cdr";

} // namespace detail

/// A message of no arguments.
#define QV_PLAIN_MESSAGE(Name, Component)                                                          \
    class QV_XFORM_EXPORT Name : public resource_core::BaseMsgID {                                 \
    public:                                                                                        \
        Name() : BaseMsgID(detail::makeMessage(Component, #Name)) {}                               \
    }

namespace TypeChecking {

QV_PLAIN_MESSAGE(ErrorsDuringTypeProp, detail::kTypeChecking);
QV_PLAIN_MESSAGE(CannotBeDereferenced, detail::kTypeChecking);
QV_PLAIN_MESSAGE(TypeMismatchErrorInAssignment, detail::kTypeChecking);
QV_PLAIN_MESSAGE(CustomCodeFcnUsedInMatrixContext, detail::kTypeChecking);
QV_PLAIN_MESSAGE(IncompatibleMatrixShapes, detail::kTypeChecking);
QV_PLAIN_MESSAGE(ContextSensitiveConstantsCanOnlyBeUsedToRepresentDoubleValues,
                 detail::kTypeChecking);
QV_PLAIN_MESSAGE(UnknownTypeInMatrixExpression, detail::kTypeChecking);
QV_PLAIN_MESSAGE(ContextSensitiveConstantsMustBeNumericalConstants, detail::kTypeChecking);

class QV_XFORM_EXPORT MatrixDimensionsMismatchForMessagePayload : public resource_core::BaseMsgID {
public:
    template <class Name>
    explicit MatrixDimensionsMismatchForMessagePayload(Name const& aName)
        : BaseMsgID(detail::makeMessage(detail::kTypeChecking,
                                        "MatrixDimensionsMismatchForMessagePayload",
                                        std::u16string(aName))) {}
};

class QV_XFORM_EXPORT InvalidShapeConversion : public resource_core::BaseMsgID {
public:
    template <class From, class To>
    InvalidShapeConversion(From const& aFrom, To const& aTo)
        : BaseMsgID(detail::makeMessage(detail::kTypeChecking, "InvalidShapeConversion",
                                        std::string(aFrom), std::string(aTo))) {}
};

class QV_XFORM_EXPORT IncompatibleMatrixShapesToStaticExpand : public resource_core::BaseMsgID {
public:
    IncompatibleMatrixShapesToStaticExpand(std::int64_t aEarlier, std::int64_t aLater)
        : BaseMsgID(detail::makeMessage(detail::kTypeChecking,
                                        "IncompatibleMatrixShapesToStaticExpand", long{aEarlier},
                                        long{aLater})) {}
};

QV_PLAIN_MESSAGE(WriteToReadOnlyLocation, detail::kTypeChecking);

/// User code of the named chart or context writes to read-only locations.
class QV_XFORM_EXPORT WriteToReadOnlyFound : public resource_core::BaseMsgID {
public:
    explicit WriteToReadOnlyFound(std::u16string aName)
        : BaseMsgID(detail::makeMessage(detail::kTypeChecking, "WriteToReadOnlyFound",
                                        std::move(aName))) {}
};

} // namespace TypeChecking

namespace cdr {

QV_PLAIN_MESSAGE(BothInputTypesToAnArithmeticOperatorCannotBeInferred, detail::kCdr);

class QV_XFORM_EXPORT IllegalMemberDimensionMismatch : public resource_core::BaseMsgID {
public:
    template <class Member>
    explicit IllegalMemberDimensionMismatch(Member const& aMember)
        : BaseMsgID(detail::makeMessage(detail::kCdr, "IllegalMemberDimensionMismatch",
                                        std::string(aMember))) {}
};

QV_PLAIN_MESSAGE(RowMajorNotSupportedForCustomCodeFcnWithND, detail::kCdr);

/// The named chart or context has row-major types where the numeric-language function block
/// cannot take them.
class QV_XFORM_EXPORT RowMajorIncompatibleInPFB : public resource_core::BaseMsgID {
public:
    explicit RowMajorIncompatibleInPFB(std::u16string aName)
        : BaseMsgID(
              detail::makeMessage(detail::kCdr, "RowMajorIncompatibleInPFB", std::move(aName))) {}
};

} // namespace cdr

#undef QV_PLAIN_MESSAGE

} // namespace Quorvel
