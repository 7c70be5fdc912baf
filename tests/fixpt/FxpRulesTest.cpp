#include "fixpt/FxpRules.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

TEST(FxpBestPrecisionExponent, IsTheFinestExponentThatHoldsTheRoundedValue) {
    struct Row {
        char const* name;
        double value;
        bool isSigned;
        int wordLength;
        int exponent;
    };
    double const inf = std::numeric_limits<double>::infinity();
    std::vector<Row> const rows = {
        {"zero", 0.0, true, 16, 0},
        {"+inf", inf, true, 16, 0},
        {"-inf", -inf, false, 8, 0},
        {"NaN", std::numeric_limits<double>::quiet_NaN(), true, 16, 0},
        {"1 as 2^14 in int16", 1.0, true, 16, -14},
        {"8 as 2^14 in int16", 8.0, true, 16, -11},
        {"-1 reaches the bottom of int8", -1.0, true, 8, -7},
        {"-1.5 does not", -1.5, true, 8, -6},
        {"255 fills uint8", 255.0, false, 8, 0},
        {"256 needs one more", 256.0, false, 8, 1},
        {"255.9 rounds up to 256", 255.9, false, 8, 1},
        {"0.1 as 204.8 in uint8", 0.1, false, 8, -11},
        {"-128.3 rounds to -128", -128.3, true, 8, 0},
        {"-3 in uint8 by its magnitude", -3.0, false, 8, -6},
        {"1 in a signed bit by its magnitude", 1.0, true, 1, 0},
        {"-1 in a signed bit", -1.0, true, 1, 0},
        {"2^200 in uint256", std::ldexp(1.0, 200), false, 256, -55},
        {"smallest subnormal in int16", std::ldexp(1.0, -1074), true, 16, -1088},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(fxpBestPrecisionExponent(row.value, row.isSigned, row.wordLength), row.exponent);
    }
}

} // namespace
