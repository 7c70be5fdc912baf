#include "cg_ir/util_prim/FxpScaling.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

TEST(FxpScaling, ScalesByFactorExponentAndBias) {
    EXPECT_EQ(CG::cg_scale_double(3.0, 1.0, -2, 0.0), 12.0);
    EXPECT_EQ(CG::cg_scale_double(3.0, 1.0, -2, 1.0), 8.0);
    EXPECT_EQ(CG::cg_scale_double(3.0, 1.5, 1, 0.0), 1.0);
    EXPECT_TRUE(
        std::isinf(CG::cg_scale_double(std::numeric_limits<double>::infinity(), 1.0, 0, 0.0)));
}

TEST(FxpScaling, RoundsToNearestAndSaturatesToTheStoredIntegers) {
    struct Row {
        double value;
        int wordLength;
        int isSigned;
        double stored;
    };
    double const inf = std::numeric_limits<double>::infinity();
    std::vector<Row> const rows = {
        {2.5, 8, 1, 3.0},
        {-2.5, 8, 1, -3.0},
        {2.4, 8, 1, 2.0},
        {300.0, 8, 0, 255.0},
        {-1.0, 8, 0, 0.0},
        {-300.0, 8, 1, -128.0},
        {inf, 8, 1, 127.0},
        {-inf, 16, 1, -32768.0},
        {std::nan(""), 8, 1, 0.0},
        {5.0, 0, 1, 0.0},
        {std::ldexp(1.0, 40), 64, 0, std::ldexp(1.0, 40)},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(CG::cg_round_and_sat_double(row.value, row.wordLength, row.isSigned), row.stored);
    }
}

} // namespace
