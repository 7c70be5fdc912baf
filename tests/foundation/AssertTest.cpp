#include "foundation/Assert.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

int checkPositive(int aValue) {
    CG_ASSERT(aValue > 0);
    return aValue;
}

TEST(Assert, FailedConditionThrowsWithFunctionConditionFileAndLine) {
    try {
        checkPositive(-1);
        FAIL() << "no assertion";
    } catch (foundation::AssertionFailure const& failure) {
        EXPECT_EQ(failure.message(), "In checkPositive: Assertion failed: aValue > 0");
        EXPECT_EQ(failure.file(), "tests/foundation/AssertTest.cpp");
        EXPECT_EQ(failure.line(), 10);
    }
    EXPECT_EQ(checkPositive(3), 3);
}

TEST(Assert, TextFormIsNotAStdException) {
    auto fail = [] { CG_FAIL("The value does not fit in the native type."); };
    try {
        try {
            fail();
        } catch (std::exception const&) {
            FAIL() << "a failed assertion was caught as std::exception";
        }
    } catch (foundation::AssertionFailure const& failure) {
        EXPECT_EQ(failure.message(), "In operator(): The value does not fit in the native type.");
    }
}

std::string sSeen;
void recordingHandler(char const*, int, char const* aMessage) { sSeen = aMessage; }

TEST(Assert, InstalledHandlerSeesTheReportAndAReturningHandlerStillStops) {
    foundation::AssertionHandler previous = foundation::setAssertionHandler(&recordingHandler);
    EXPECT_THROW(checkPositive(0), foundation::AssertionFailure);
    EXPECT_EQ(sSeen, "In checkPositive: Assertion failed: aValue > 0");
    foundation::setAssertionHandler(previous);
}

} // namespace
