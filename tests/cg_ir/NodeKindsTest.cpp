#include "cg_ir/NodeKindTable.hpp"
#include "cg_ir/base/NodeClass.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/stmt/Stmt.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <source_location>
#include <string_view>

namespace {

using irtest::chainOf;
using irtest::classOfKind;

/// The isa test of every class that has one; the two visitor groupings have none.
struct ClassTest {
    std::string_view fName;
    bool (*fIsa)(CG::Node const*);
};

#define CG_TEST_CLASS(Name) {#Name, &CG::Name::isa}
constexpr ClassTest kClassTests[] = {
    CG_TEST_CLASS(Stmt),
    CG_TEST_CLASS(StartStmt),
    CG_TEST_CLASS(EndStmt),
    CG_TEST_CLASS(VekWrapperStmt),
    CG_TEST_CLASS(MergeStmt),
    CG_TEST_CLASS(AbstractForEntryStmt),
    CG_TEST_CLASS(ForEntryStmt),
    CG_TEST_CLASS(ParallelForEntryStmt),
    CG_TEST_CLASS(SplitStmt),
    CG_TEST_CLASS(IfStmt),
    CG_TEST_CLASS(SwitchStmt),
    CG_TEST_CLASS(AbstractForExitStmt),
    CG_TEST_CLASS(ForExitStmt),
    CG_TEST_CLASS(ParallelForExitStmt),
    CG_TEST_CLASS(SeseStmt),
    CG_TEST_CLASS(CommentStmt),
    CG_TEST_CLASS(DivideByZeroStmt),
    CG_TEST_CLASS(ExprStmt),
    CG_TEST_CLASS(InitStmt),
    CG_TEST_CLASS(IntegerOverflowStmt),
    CG_TEST_CLASS(LiteralTextStmt),
    CG_TEST_CLASS(ParallelVarClassifierStmt),
    CG_TEST_CLASS(UnsafeEnumStmt),
    CG_TEST_CLASS(DisplayStmt),
    CG_TEST_CLASS(Expr),
    CG_TEST_CLASS(ConcatExpr),
    CG_TEST_CLASS(CheckExpr),
    CG_TEST_CLASS(ConditionalExpr),
    CG_TEST_CLASS(LeftExtendExpr),
    CG_TEST_CLASS(MatrixUpdateExpr),
    CG_TEST_CLASS(RightExtendExpr),
    CG_TEST_CLASS(SSAPhiExpr),
    CG_TEST_CLASS(SSAVarUpdateExpr),
    CG_TEST_CLASS(SliceExpr),
    CG_TEST_CLASS(VectorExpr),
    CG_TEST_CLASS(VekExpr),
    CG_TEST_CLASS(CellRefExpr),
    CG_TEST_CLASS(LeafExpr),
    CG_TEST_CLASS(ConstExpr),
    CG_TEST_CLASS(NullExpr),
    CG_TEST_CLASS(SizeofExpr),
    CG_TEST_CLASS(SymbolicSizeExpr),
    CG_TEST_CLASS(VarExpr),
    CG_TEST_CLASS(ReduceExpr),
    CG_TEST_CLASS(OrReduceExpr),
    CG_TEST_CLASS(AndReduceExpr),
    CG_TEST_CLASS(XorReduceExpr),
    CG_TEST_CLASS(AbstractCallExpr),
    CG_TEST_CLASS(CallExpr),
    CG_TEST_CLASS(MultiOutputCallExpr),
    CG_TEST_CLASS(AbstractMatrixCatExpr),
    CG_TEST_CLASS(MatrixHCatExpr),
    CG_TEST_CLASS(MatrixVCatExpr),
    CG_TEST_CLASS(MatrixCatExpr),
    CG_TEST_CLASS(MatrixSubExpr),
    CG_TEST_CLASS(MatrixValExpr),
    CG_TEST_CLASS(MatrixRefExpr),
    CG_TEST_CLASS(UnaryExpr),
    CG_TEST_CLASS(BitwiseNotExpr),
    CG_TEST_CLASS(CastExpr),
    CG_TEST_CLASS(ComplexRealExpr),
    CG_TEST_CLASS(ComplexImaginaryExpr),
    CG_TEST_CLASS(ComplexConjugateExpr),
    CG_TEST_CLASS(DerefExpr),
    CG_TEST_CLASS(StripExpr),
    CG_TEST_CLASS(LogicalNotExpr),
    CG_TEST_CLASS(MatrixStaticExpandExpr),
    CG_TEST_CLASS(MatrixStaticExpandRefExpr),
    CG_TEST_CLASS(MatrixTransposeExpr),
    CG_TEST_CLASS(UnaryMinusExpr),
    CG_TEST_CLASS(VirtualAssignExpr),
    CG_TEST_CLASS(VirtualUseExpr),
    CG_TEST_CLASS(ReinterpExpr),
    CG_TEST_CLASS(MatrixDimsExpr),
    CG_TEST_CLASS(MatrixDimsValExpr),
    CG_TEST_CLASS(MatrixDimsRefExpr),
    CG_TEST_CLASS(BinaryExpr),
    CG_TEST_CLASS(AssignExpr),
    CG_TEST_CLASS(ComplexExpr),
    CG_TEST_CLASS(LogicalAndExpr),
    CG_TEST_CLASS(LogicalOrExpr),
    CG_TEST_CLASS(MatrixExpandExpr),
    CG_TEST_CLASS(MatrixMultiplyExpr),
    CG_TEST_CLASS(RotateLeftExpr),
    CG_TEST_CLASS(RotateRightExpr),
    CG_TEST_CLASS(TypeQualExpr),
    CG_TEST_CLASS(PointerAddExpr),
    CG_TEST_CLASS(AddExpr),
    CG_TEST_CLASS(DivideExpr),
    CG_TEST_CLASS(MinusExpr),
    CG_TEST_CLASS(ModuloExpr),
    CG_TEST_CLASS(MultiplyExpr),
    CG_TEST_CLASS(BitwiseAndExpr),
    CG_TEST_CLASS(BitwiseOrExpr),
    CG_TEST_CLASS(BitwiseXorExpr),
    CG_TEST_CLASS(ShiftExpr),
    CG_TEST_CLASS(ShiftLeftExpr),
    CG_TEST_CLASS(ShiftRightExpr),
    CG_TEST_CLASS(ShiftRightLogicalExpr),
    CG_TEST_CLASS(ShiftRightArithmeticExpr),
    CG_TEST_CLASS(RelationalExpr),
    CG_TEST_CLASS(EqualExpr),
    CG_TEST_CLASS(NotEqualExpr),
    CG_TEST_CLASS(LessExpr),
    CG_TEST_CLASS(LessOrEqualExpr),
    CG_TEST_CLASS(GreaterExpr),
    CG_TEST_CLASS(GreaterOrEqualExpr),
    CG_TEST_CLASS(StructMemberExpr),
    CG_TEST_CLASS(MemberRefExpr),
    CG_TEST_CLASS(MemberValExpr),
    CG_TEST_CLASS(MatrixReshapeExpr),
    CG_TEST_CLASS(MatrixReshapeValExpr),
    CG_TEST_CLASS(MatrixReshapeRefExpr),
};
#undef CG_TEST_CLASS
static_assert(std::size(kClassTests) + std::size(irtest::kGroupings) ==
              std::size(irtest::kClassTree));

bool isExprClass(std::string_view aClass) {
    std::vector<std::string> chain = chainOf(aClass);
    return std::find(chain.begin(), chain.end(), "Expr") != chain.end();
}

/// A node that is nothing but its class record: all that isa reads.
struct Probe {
    explicit Probe(CG::NodeClass const* aRecord)
        : fNode(aRecord, nullptr, nullptr, 0, std::source_location::current()) {}
    CG::Node fNode;
};

TEST(NodeKinds, EveryKindOfTheIrHasItsClassNameAndExpressionMarker) {
    for (irtest::ClassKind const& entry : irtest::kClassKinds) {
        CG::NodeClass const* record = CG::irNodeClass(entry.fKind);
        ASSERT_NE(record, nullptr) << entry.fKind;
        EXPECT_EQ(record->fKind, entry.fKind);
        EXPECT_EQ(std::string_view(record->fName), entry.fClass) << entry.fKind;
        EXPECT_EQ(record->fExprMarker > 0, isExprClass(entry.fClass)) << entry.fKind;
        EXPECT_GE(record->fExprMarker, 0) << entry.fKind;
    }
    for (irtest::ClassKind const& entry : irtest::kUnslottedKinds) {
        CG::NodeClass const* record = CG::irNodeClass(entry.fKind);
        EXPECT_EQ(std::string_view(record->fName), entry.fClass) << entry.fKind;
        EXPECT_GT(record->fExprMarker, 0) << entry.fKind;
    }
    // The type checker treats these two unnamed kinds as statements.
    EXPECT_EQ(CG::irNodeClass(1026)->fExprMarker, 0);
    EXPECT_EQ(CG::irNodeClass(1027)->fExprMarker, 0);
    for (std::uint32_t kind = 1001; kind <= 1174; ++kind) {
        ASSERT_NE(CG::irNodeClass(kind), nullptr) << kind;
        EXPECT_EQ(CG::irNodeClass(kind)->fKind, kind);
    }
    EXPECT_EQ(CG::irNodeClass(1000), nullptr);
    EXPECT_EQ(CG::irNodeClass(1175), nullptr);
    EXPECT_EQ(static_cast<std::uint32_t>(CG::Op::DIVISION_EXPR), 1060U);
    EXPECT_EQ(static_cast<std::uint32_t>(CG::Op::NULL_EXPR), 1141U);
}

TEST(NodeKinds, IsaHoldsForTheClassOfTheKindAndEveryClassAboveIt) {
    auto expectIsa = [](std::uint32_t aKind, CG::NodeClass const* aRecord,
                        std::vector<std::string> const& aExpected, std::string_view aOpen = {}) {
        Probe probe(aRecord);
        for (ClassTest const& test : kClassTests) {
            if (test.fName == aOpen) continue;
            bool expected =
                std::find(aExpected.begin(), aExpected.end(), test.fName) != aExpected.end();
            EXPECT_EQ(test.fIsa(&probe.fNode), expected) << aKind << " isa " << test.fName;
        }
    };
    for (irtest::ClassKind const& entry : irtest::kClassKinds)
        expectIsa(entry.fKind, CG::irNodeClass(entry.fKind), chainOf(entry.fClass));
    // A kind without a class is an expression or a statement and nothing more particular; only
    // whether a classless statement counts as single-entry single-exit is left to its ports.
    auto classless = [&](std::uint32_t aKind, CG::NodeClass const* aRecord) {
        if (aRecord->isExpr())
            expectIsa(aKind, aRecord, {"Expr"});
        else
            expectIsa(aKind, aRecord, {"Stmt"}, "SeseStmt");
    };
    for (std::uint32_t kind = 1001; kind <= 1174; ++kind)
        if (classOfKind(kind).empty()) classless(kind, CG::irNodeClass(kind));
    for (std::uint32_t kind = 4000; kind <= 4151; ++kind) {
        classless(kind, CG::chartNodeClass(kind, true));
        classless(kind, CG::chartNodeClass(kind, false));
    }
    EXPECT_FALSE(CG::Expr::isa(nullptr));
    EXPECT_FALSE(CG::Stmt::isa(nullptr));
}

TEST(NodeKinds, MergeAndVekClassesEachCoverSeveralKinds) {
    for (std::uint32_t kind : {1007U, 1008U}) {
        Probe probe(CG::irNodeClass(kind));
        EXPECT_TRUE(CG::MergeStmt::isa(&probe.fNode)) << kind;
        EXPECT_FALSE(CG::AbstractForEntryStmt::isa(&probe.fNode)) << kind;
    }
    for (std::uint32_t kind = 1132; kind <= 1136; ++kind) {
        Probe probe(CG::irNodeClass(kind));
        EXPECT_TRUE(CG::VekExpr::isa(&probe.fNode)) << kind;
        EXPECT_STREQ(probe.fNode.className(), "VekExpr");
    }
}

TEST(NodeKinds, ChartKindsAreExactlyFourThousandToFourThousandOneHundredFiftyOne) {
    struct Row {
        std::uint32_t fKind;
        bool fChart;
    };
    for (Row row : {Row{3999, false}, Row{4000, true}, Row{4099, true}, Row{4151, true},
                    Row{4152, false}, Row{0, false}, Row{1001, false}, Row{0xFFFFFFFF, false}}) {
        EXPECT_EQ(CG::isChartKind(row.fKind), row.fChart) << row.fKind;
        EXPECT_EQ(CG::chartNodeClass(row.fKind, true) != nullptr, row.fChart) << row.fKind;
        EXPECT_EQ(CG::chartNodeClass(row.fKind, false) != nullptr, row.fChart) << row.fKind;
    }
    for (std::uint32_t kind = 4000; kind <= 4151; ++kind) {
        CG::NodeClass const* asExpr = CG::chartNodeClass(kind, true);
        CG::NodeClass const* asStmt = CG::chartNodeClass(kind, false);
        EXPECT_EQ(asExpr->fKind, kind);
        EXPECT_GT(asExpr->fExprMarker, 0) << kind;
        EXPECT_EQ(asStmt->fExprMarker, 0) << kind;
        EXPECT_NE(std::string_view(asExpr->fName), "") << kind;
    }
    // A chart statement such as the data check is single-entry single-exit.
    CG::NodeClass const* check = CG::chartNodeClass(4099, false);
    EXPECT_EQ(check->fNumInPorts, 1);
    EXPECT_EQ(check->fNumOutPorts, 1);
}

} // namespace
