// The frame of the domain type checker: the dispatch of chart kinds and leaves, the subscript
// predicate, and the mismatch records it hands to the coder context when it dies.

#include "support/CheckerRig.hpp"

#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "chart/Model.hpp"
#include "coder/ChartCoder.hpp"
#include "foundation/Assert.hpp"
#include "type/QuorvelDomainTypeChecker.hpp"
#include "type/TypingTable.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using QV::xform::DaskernFcnInportTypeMismatchMemento;
using QV::xform::InportTypeMismatchRecord;
using QvTest::Blame;
using QvTest::CheckerRig;
using enum QvTest::Delivery;

// A row holds declarations, an expression, the type expected for it and the blames expected. In
// the second row int8 + int8 promotes to int32, and the coverage takes that type rather than the
// int8 of its first argument. In the third the structure is refused as a logical operand, so the
// coverage itself becomes error.
TEST(DomainTypeChecker, ChartKindsAndLeaves) {
    char const* decls = "int8 a, b; struct S { int32 x; } s;";
    QvTest::expectTyping({
        {decls, "@DataInitialization(a)", "unknown", {}},
        // Coverage of an assignment is typed as the value it covers.
        {decls, "@AssignmentCoverage(a, a + b)", "int32", {}},
        {decls,
         "@AssignmentCoverage(a, s)",
         "error",
         {{"InvalidTypeForLogicalExpression", "s", Logged}}},
        {decls, "@NullExpr()", "untyped", {}},
    });
}

// A kind that the dispatch does not handle ends in an assertion that admits NULL_EXPR alone, so
// the checker throws here instead of answering with an error type. ADD_FAILURE is reached only if
// nothing was thrown.
TEST(DomainTypeChecker, AKindThatTheChartLanguageNeverTypesStops) {
    CheckerRig rig;
    try {
        rig.typeExpr("uint8 a, b;", "@ShiftRightLogicalExpr(a, b)");
        ADD_FAILURE() << "typed without stopping";
    } catch (foundation::AssertionFailure const& failure) {
        EXPECT_NE(failure.message().find("Assertion failed: op == CG::Op::NULL_EXPR"),
                  std::string::npos)
            << failure.message();
    }
}

TEST(DomainTypeChecker, AConstantExpressionWithoutItsConstantIsIllTyped) {
    CheckerRig rig;
    rig.typeExpr("", "3");
    auto* constant = static_cast<CG::ConstExpr*>(rig.root());
    // The value is cleared after typeExpr has read and typed the literal, so it is the direct call
    // of expectedType below that meets the missing constant. It answers error without a blame.
    constant->setValue(nullptr);
    EXPECT_EQ(CheckerRig::text(rig.checker().expectedType(constant)), "error");
    EXPECT_EQ(rig.blames(), std::vector<Blame>{});
}

TEST(DomainTypeChecker, SubscriptsAreScalarRealNumbersThatTheTargetHolds) {
    CheckerRig rig;
    rig.typeExpr("struct S { int32 x; } s;", "s");
    CG::Type* structure = rig.root()->type();
    CG::Type* pxArray = rig.types().pxArrayType();
    // The inferred type is accepted so that a context-sensitive constant can stand as a subscript
    // before it is settled.
    for (CG::Type* type : {rig.type("uint8"), rig.type("double"), rig.type("inferred"), pxArray})
        EXPECT_TRUE(rig.checker().isAllowedSubscriptType(type)) << CheckerRig::text(type);
    // Each of these breaks a different condition: a 1-by-3 matrix is not scalar, a complex number
    // is not real, and a structure is not a number.
    for (CG::Type* type : {rig.type("int32[1][3]"), rig.type("complex<double>"), structure})
        EXPECT_FALSE(rig.checker().isAllowedSubscriptType(type)) << CheckerRig::text(type);

    // A 64-bit integer indexes where the target holds it in one word, and not where it needs two.
    EXPECT_TRUE(rig.checker().isAllowedSubscriptType(rig.type("int64")));
    // Both lengths are cut to 32, because a 64-bit long long would still hold an int64 in one
    // word.
    CG::TargetWordLengths narrow = QvTest::target32();
    narrow.fLong = 32;
    narrow.fLongLong = 32;
    CheckerRig narrowRig(narrow);
    CG::Type* wide = narrowRig.type("int64");
    EXPECT_FALSE(narrowRig.checker().isAllowedSubscriptType(wide)) << CheckerRig::text(wide);
}

// Mismatch records of calls into block-diagram functions.

struct InportSetup {
    // The defaults together are the setting in which mismatches are recorded; a test turns one of
    // them off to show that the records depend on it.
    bool fOption15 = true;
    int fActionLanguage = 0;
    bool fChartCoder = true;
    bool fFcnInfo = true;
};

/// A call bd(a, b) of two int8 values into a block-diagram function of two int32 inports,
/// 71 and 72, so that each argument differs from its inport.
class InportCall {
public:
    explicit InportCall(InportSetup aSetup = {})
        : fRig(QvTest::target32(), {.fOption15 = aSetup.fOption15}),
          fChart(new QV::ir::Chart::Impl()), fChartCoder(fChart) {
        // The call is typed once here, before the chart coder and the function information are
        // set, so the rig's own checker records no mismatch and the records fetched later come
        // from the fresh checker.
        fRig.typeExpr("fcn bd(int32, int32); int8 a, b;", "bd(a, b)");
        fChart->fActionLanguage = aSetup.fActionLanguage;
        if (aSetup.fChartCoder) fRig.coder().setChartCoder(&fChartCoder);
        CG::Symbol* symbol = fRig.ctx().globalScope()->findByName("bd");
        auto* bd = static_cast<CG::Fcn*>(symbol);
        if (aSetup.fFcnInfo) {
            QV::cdr::FcnInfoSettings fcnInfo;
            fcnInfo.fIsDaskernFcn = true;
            fcnInfo.fObjectId = 70;
            fRig.coder().setFcnInfo(bd, fcnInfo);
        }
        // A record names the inport by its object's id, so a mismatch of the first argument shows
        // up as 71 and one of the second as 72.
        for (std::uint32_t i = 0; i < 2; ++i) {
            QV::ir::Data inport(new QV::ir::Data::Impl());
            inport->fTarid = 71 + i;
            QV::cdr::VarInfoSettings varInfo;
            varInfo.fObject = inport;
            fRig.coder().setVarInfo(bd->inputs()[i], varInfo);
        }
    }
    // fChartCoder is declared after fRig and is therefore destroyed before it. Clearing the
    // pointer keeps the rig's coder from holding a dangling address while the rig is torn down.
    ~InportCall() { fRig.coder().setChartCoder(nullptr); }

    /// Types the call with a checker of its own, which dies before this returns.
    void typeWithAFreshChecker() {
        QV::xform::QuorvelDomainTypeChecker checker(&fRig.ctx(), &fRig.coder(), &fRig.services(),
                                                    false);
        // Post-order gives a and b their int8 types before the call that compares them with the
        // inports is typed.
        for (CG::Expr* expr : CG::postOrder<CG::Expr>(fRig.root()))
            expr->setType(checker.expectedType(expr));
    }

    /// The inports of the records in the coder context, taken out; empty when there is none.
    std::vector<std::uint32_t> fetchedInports() {
        std::unique_ptr<DaskernFcnInportTypeMismatchMemento> memento =
            fRig.coder().fetchMemento<DaskernFcnInportTypeMismatchMemento>();
        // A missing memento and one without records both give an empty vector; the flag tells them
        // apart.
        fFetchedAMemento = memento != nullptr;
        std::vector<std::uint32_t> out;
        if (memento != nullptr)
            for (InportTypeMismatchRecord const& record : memento->fRecords)
                out.push_back(record.inportObjectId);
        return out;
    }

    CheckerRig fRig;
    QV::ir::Chart fChart;
    QV::cdr::ChartCoder fChartCoder;
    bool fFetchedAMemento = false;
};

/// A memento of three earlier records, of inports 1, 2 and 3.
std::unique_ptr<DaskernFcnInportTypeMismatchMemento> earlierMemento() {
    auto memento = std::make_unique<DaskernFcnInportTypeMismatchMemento>();
    for (std::uint32_t inport : {1U, 2U, 3U}) {
        InportTypeMismatchRecord record{};
        record.inportObjectId = inport;
        memento->fRecords.push_back(record);
    }
    return memento;
}

// The new records keep the order of the arguments, 71 then 72, and go in front as a block. The
// empty blames show that a mismatch is recorded for later and not reported as an error.
TEST(DomainTypeChecker, ADyingCheckerPutsItsRecordsBeforeTheEarlierOnes) {
    InportCall call;
    call.fRig.coder().storeMemento(earlierMemento());
    call.typeWithAFreshChecker();
    EXPECT_EQ(call.fetchedInports(), (std::vector<std::uint32_t>{71, 72, 1, 2, 3}));
    EXPECT_EQ(call.fRig.blames(), std::vector<Blame>{});
}

// With the option off the dying checker stores no memento, not even an empty one, and an earlier
// memento keeps its three records as they were.
TEST(DomainTypeChecker, ACheckerThatRecordedNothingLeavesTheCoderContextAlone) {
    {
        InportCall call({.fOption15 = false});
        call.typeWithAFreshChecker();
        EXPECT_EQ(call.fetchedInports(), std::vector<std::uint32_t>{});
        EXPECT_FALSE(call.fFetchedAMemento);
    }
    {
        InportCall call({.fOption15 = false});
        call.fRig.coder().storeMemento(earlierMemento());
        call.typeWithAFreshChecker();
        EXPECT_EQ(call.fetchedInports(), (std::vector<std::uint32_t>{1, 2, 3}));
    }
}

TEST(DomainTypeChecker, OnlyAnActionLanguageZeroChartWithTheOptionRecordsMismatches) {
    struct Case {
        char const* fName;
        InportSetup fSetup;
    };
    for (Case const& row : {Case{"option15 false", {.fOption15 = false}},
                            Case{"action language 1", {.fActionLanguage = 1}},
                            Case{"no chart coder", {.fChartCoder = false}},
                            Case{"no function information", {.fFcnInfo = false}}}) {
        InportCall call(row.fSetup);
        call.typeWithAFreshChecker();
        // fetchedInports has to run first because it sets the flag, and the || guarantees that
        // order.
        EXPECT_FALSE(call.fetchedInports().size() > 0 || call.fFetchedAMemento) << row.fName;
    }
}

} // namespace
