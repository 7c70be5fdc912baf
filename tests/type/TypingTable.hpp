#pragma once
// Tables of expressions typed by the domain type checker: each row an expression over its
// declarations, the type it must get and the diagnostics it must draw, each row in a rig of its
// own.

#include "support/CheckerRig.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace QvTest {

struct TypingRow {
    std::string_view fDecls;
    std::string_view fExpr;
    /// The type as the printer writes it, or "null".
    std::string fType;
    std::vector<Blame> fBlames;
};

inline void expectTyping(std::vector<TypingRow> const& aRows) {
    for (TypingRow const& row : aRows) {
        CheckerRig rig;
        CG::Type* type = rig.typeExpr(row.fDecls, row.fExpr);
        std::string const where = std::string(row.fDecls) + "  " + std::string(row.fExpr);
        EXPECT_EQ(CheckerRig::text(type), row.fType) << where;
        EXPECT_EQ(rig.blames(), row.fBlames) << where;
    }
}

} // namespace QvTest
