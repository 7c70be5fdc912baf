#include "foundation/BaseMsgID.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using resource_core::BaseMsgID;

TEST(BaseMsgID, ArgumentsStartAsIntegerZerosAndKeepTheirCount) {
    BaseMsgID none("Quorvel:cdr", "ErrorsDuringTypeProp", 0);
    EXPECT_TRUE(none.args().empty());
    EXPECT_EQ(none.component(), "Quorvel:cdr");
    EXPECT_EQ(none.identifier(), "ErrorsDuringTypeProp");

    BaseMsgID two("Quorvel:TypeChecking", "InvalidTypeForLogicalExpression", 2);
    ASSERT_EQ(two.numArgs(), 2u);
    EXPECT_EQ(std::get<long>(two.arg(0)), 0);
    EXPECT_EQ(std::get<long>(two.arg(1)), 0);
    EXPECT_THROW(two.arg(2), foundation::AssertionFailure);
}

TEST(BaseMsgID, AssignedAlternativesSurviveACopyAndTheViewsNeedNotOutliveIt) {
    std::unique_ptr<BaseMsgID> record;
    {
        std::string component = "Quorvel:cdr";
        std::string identifier = "DataRangeNotCheckedForBus";
        record = std::make_unique<BaseMsgID>(component, identifier, 3);
        component.assign("overwritten");
        identifier.assign("overwritten");
    }
    record->arg(0) = std::u16string(u"chart.data");
    record->arg(1) = std::string("int8");
    record->arg(2) = -7L;
    BaseMsgID copy(*record);
    record.reset();
    EXPECT_EQ(copy.component(), "Quorvel:cdr");
    EXPECT_EQ(copy.identifier(), "DataRangeNotCheckedForBus");
    EXPECT_EQ(std::get<std::u16string>(copy.arg(0)), u"chart.data");
    EXPECT_EQ(std::get<std::string>(copy.arg(1)), "int8");
    EXPECT_EQ(std::get<long>(copy.arg(2)), -7);
}

} // namespace
