#pragma once
// The messages of the instrumentation: data whose range no check covers, and bounds that the
// datum's type cannot hold.

#include "type/TypeMessages.hpp"

#include <string>

namespace Quorvel::cdr {

/// A message whose one argument is a chart datum's full name.
#define QV_DATUM_MESSAGE(Name)                                                                     \
    class QV_XFORM_EXPORT Name : public resource_core::BaseMsgID {                                 \
    public:                                                                                        \
        explicit Name(std::u16string const& aFullName)                                             \
            : BaseMsgID(detail::makeMessage(detail::kCdr, #Name, aFullName)) {}                    \
    }

QV_DATUM_MESSAGE(DataRangeNotCheckedForComplex);
QV_DATUM_MESSAGE(DataRangeNotCheckedForBus);
QV_DATUM_MESSAGE(DataRangeNotCheckedForEnum);

#undef QV_DATUM_MESSAGE

/// A bound outside the type's range: the bound, the datum's full name, the type's least and
/// greatest value and the type's name.
#define QV_BOUND_MESSAGE(Name)                                                                     \
    class QV_XFORM_EXPORT Name : public resource_core::BaseMsgID {                                 \
    public:                                                                                        \
        Name(std::string const& aBound, std::u16string const& aFullName,                           \
             std::string const& aTypeMin, std::string const& aTypeMax, char const* const& aType)   \
            : BaseMsgID(detail::makeMessage(detail::kCdr, #Name, aBound, aFullName, aTypeMin,      \
                                            aTypeMax, std::string(aType))) {}                      \
    }

QV_BOUND_MESSAGE(DataMinimumValueOutOfRange);
QV_BOUND_MESSAGE(DataMaximumValueOutOfRange);

#undef QV_BOUND_MESSAGE

} // namespace Quorvel::cdr
