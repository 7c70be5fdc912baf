/*
 * Checks the transform that replaces coverage of matrix assignments, and the condition coverage
 * below it, with the covered values, and strikes the removed objectives out of the records kept on
 * chart objects. A rig puts a coder context and a chart around a function read from text; tests
 * add objects and records, run the transform, then compare the body and the id lists. Types must
 * be set before the transform runs, because matrix and scalar coverage are treated differently.
 * The remaining tests cover nodes without a record, nodes already taken out, objectives out of
 * range and the skip condition.
 */
#include "coverage/RemoveAssignmentCoverage.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/TypeChecker.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "chart/Model.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "foundation/Assert.hpp"
#include "framework/Dictionary.hpp"
#include "host/HostServices.hpp"
#include "ir_support/ChartNodeKinds.hpp"
#include "support/IrReader.hpp"
#include "support/RewriteTable.hpp"
#include "support/Verifier.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using QV::ir::CoverageRecord;
using QV::xform::RemoveAssignmentCoverage;
using QvTest::expectRewrites;
using QvTest::unchanged;
using Ids = std::vector<std::uint32_t>;

// The value that takes the place of a struck id. The list keeps its length, so the other ids keep
// their positions, which the search by position relies on.
constexpr std::uint32_t M = CoverageRecord::kStruckOut;

// The types steer the tests: coverage of the arrays m, p, d and q is removed, while coverage of
// the scalars s and t stays.
constexpr char kDecls[] = "double[3] m, p; double[:4] d, q; double s, t; int32 e;";

/// A record that counts the calls of each of its setters.
class CountingRecord : public CoverageRecord {
public:
    using CoverageRecord::CoverageRecord;

    // Counting the writes tells a list that was written back unchanged from one that was never
    // written, which the contents alone cannot show.
    void setAssignmentCoverageIds(Ids aIds) override {
        ++fAssignmentWrites;
        CoverageRecord::setAssignmentCoverageIds(std::move(aIds));
    }
    void setAssignmentConditionCoverageIds(Ids aIds) override {
        ++fConditionWrites;
        CoverageRecord::setAssignmentConditionCoverageIds(std::move(aIds));
    }

    int fAssignmentWrites = 0;
    int fConditionWrites = 0;
};

/// Types every expression again, operands first, the coverage nodes by their operand 1.
void typeCoverage(CG::Fcn* aFcn) {
    CG::CoreDomainTypeChecker checker(aFcn->ctx());
    // The order of this list matters: a node takes its type from its operands, so they must have
    // been typed before it.
    for (CG::Node* node : aFcn->cfg()->nodes()) {
        if (!node->isExpr()) continue;
        auto* expr = static_cast<CG::Expr*>(node);
        // Coverage has the type of the value it covers. In @AssignmentCoverage(8u,
        // @AssignmentConditionCoverageDef(2u, p, ...), ...) the inner node takes double[3] from p,
        // and the outer one then takes it from the inner.
        bool const isCoverage =
            expr->kind() == QV::xform::CDR_DEBUG_ASSIGNMENT_COVERAGE ||
            expr->kind() == QV::xform::CDR_DEBUG_ASSIGNMENT_CONDITION_COVERAGE_DEF;
        expr->setType(isCoverage ? expr->slot(1)->type() : checker.expectedType(expr));
    }
}

/// A chart with coverage records on some of its objects, and the coder context around a
/// function read from text.
class CoverageRig {
public:
    explicit CoverageRig(CG::Fcn* aFcn)
        : fFcn(aFcn), fCoder(aFcn->ctx(), {}), fChart(new QV::ir::Chart::Impl()),
          fChartCoder(fChart) {
        // The transform receives just the services and the coder, so this is its way to the chart.
        // Objects added to fChart later are still found, since fChartCoder was built from the same
        // chart.
        fCoder.setChartCoder(&fChartCoder);
    }

    /// An object of the chart with those tags.
    QV::ir::Object object(std::uint32_t aId) {
        // A transition stands in for any chart object here; the tests need no more than its id and
        // its tags. The id is also the map key, and it is what the last argument of a coverage
        // node refers to.
        QV::ir::Object object(new QV::ir::Transition::Impl());
        object->fTarid = aId;
        fChart->fObjectMap.emplace(aId, object);
        return object;
    }
    /// An object whose coverage record holds those lists.
    template <class Record = CoverageRecord>
    std::shared_ptr<Record> record(std::uint32_t aId, Ids aAssignments, Ids aConditions) {
        // The tag and the caller share this record, so a test can read the lists after the run
        // through the pointer it got back. Passing CountingRecord as the template argument adds
        // the write counters.
        auto record = std::make_shared<Record>(std::move(aAssignments), std::move(aConditions));
        object(aId)->getTags()[QV::ir::tag::kCoverageTagKey] =
            std::make_shared<QV::ir::tag::CoverageTag>(record);
        return record;
    }

    /// Types the function as type checking does, coverage by the value that it covers, and runs
    /// the transform.
    void run() {
        // Without this step the coverage nodes would not carry the type that separates matrix from
        // scalar coverage.
        typeCoverage(fFcn);
        RemoveAssignmentCoverage(&fServices, &fCoder).processFcn(fFcn);
    }

    // Not owned: the read result or context behind the function has to outlive the rig.
    CG::Fcn* fFcn;
    host::HostServices fServices;
    QV::cdr::CtxCoder fCoder;
    QV::ir::Chart fChart;
    QV::cdr::ChartCoder fChartCoder;
};

TEST(RemoveAssignmentCoverage,
     MatrixAssignmentCoverageAndTheConditionsBelowItGiveWayToTheirValues) {
    // The charts in this table have no objects, so the rows test the rewriting alone. In the third
    // row the outer node covers a double[3], so it goes together with both conditions below it,
    // leaving p + m.
    expectRewrites(
        kDecls,
        {
            {"m = @AssignmentCoverage(7u, p, 2u, 5u, 9u);", "m = p;"},
            {"d = @AssignmentCoverage(7u, q, 2u, 5u, 9u);", "d = q;"},
            {"m = @AssignmentCoverage(7u, @AssignmentConditionCoverageDef(2u, p, &e, 1u, 5u, 9u) "
             "+ @AssignmentConditionCoverageDef(3u, m, &e, 1u, 6u, 9u), 2u, 5u, 9u);",
             "m = p + m;"},
            {"m = @AssignmentCoverage(7u, @AssignmentCoverage(8u, "
             "@AssignmentConditionCoverageDef(2u, p, &e, 1u, 5u, 9u), 2u, 6u, 9u), 2u, 5u, 9u);",
             "m = p;"},
            // The search for conditions does not look below the first that it finds.
            {"m = @AssignmentCoverage(7u, @AssignmentConditionCoverageDef(2u, "
             "@AssignmentConditionCoverageDef(3u, p, &e, 1u, 6u, 9u), &e, 1u, 5u, 9u), 2u, 5u, "
             "9u);",
             "m = @AssignmentConditionCoverageDef(3u, p, &e, 1u, 6u, 9u);"},
            // Nor does it stop at scalar coverage, which stays while the condition below it goes.
            {"m = @AssignmentCoverage(7u, p + @AssignmentCoverage(8u, "
             "@AssignmentConditionCoverageDef(2u, s, &e, 1u, 5u, 9u), 2u, 6u, 9u), 2u, 5u, 9u);",
             "m = p + @AssignmentCoverage(8u, s, 2u, 6u, 9u);"},
            // Scalar coverage stays with its conditions, and so do conditions outside coverage.
            {"s = @AssignmentCoverage(7u, @AssignmentConditionCoverageDef(2u, t, &e, 1u, 5u, 9u), "
             "2u, 5u, 9u);",
             unchanged},
            {"m = @AssignmentConditionCoverageDef(2u, p, &e, 1u, 5u, 9u);", unchanged},
            {"m = p; s = t;", unchanged},
        },
        [](CG::Fcn* aFcn) { CoverageRig(aFcn).run(); });
}

TEST(RemoveAssignmentCoverage, EachRemovedNodeStrikesItsObjectiveOutOfItsOwnObjectsRecord) {
    QvTest::ReadResult read = QvTest::readFcn(
        kDecls, "m = @AssignmentCoverage(7u, @AssignmentConditionCoverageDef(2u, p, &e, 1u, 5u, "
                "5u) + @AssignmentConditionCoverageDef(3u, m, &e, 1u, 6u, 6u), 2u, 5u, 9u);");
    CoverageRig rig(read.fFcn);
    // Objective 7 is sought from position 7 mod 3 = 1 and found there, so the second 7 stays. The
    // 7 among the conditions stays too, because an assignment node touches just the assignment
    // list.
    auto chartObject = rig.record(9, {1, 7, 7}, {7, 2, 3});
    // The last argument of each condition node names the object, here 5 and 6. Objective 2 is
    // struck at position 2 mod 4 = 2 and objective 3 at 3 mod 1 = 0, while the same numbers in the
    // assignment lists remain.
    auto first = rig.record(5, {2, 3}, {0, 1, 2, 3});
    auto second = rig.record(6, {2, 3}, {3});
    rig.run();

    EXPECT_EQ(chartObject->getAssignmentCoverageIds(), (Ids{1, M, 7}));
    EXPECT_EQ(chartObject->getAssignmentConditionCoverageIds(), (Ids{7, 2, 3}));
    EXPECT_EQ(first->getAssignmentCoverageIds(), (Ids{2, 3}));
    EXPECT_EQ(first->getAssignmentConditionCoverageIds(), (Ids{0, 1, M, 3}));
    EXPECT_EQ(second->getAssignmentCoverageIds(), (Ids{2, 3}));
    EXPECT_EQ(second->getAssignmentConditionCoverageIds(), (Ids{M}));
}

TEST(RemoveAssignmentCoverage, TheObjectiveIsSoughtFromItsPositionDownwardsAndRound) {
    struct Row {
        Ids fIds;
        // Kept as source text, suffix included, because it is pasted into the function to be read.
        char const* fObjective;
        Ids fAfter;
    };
    // For an objective v and a list of n ids the search starts at v mod n, steps down to 0 and
    // goes on from n - 1. With {4, 5, 6} and 4 it starts at 1, sees 5, then finds 4 at position 0.
    // With 4000000000 and two ids it starts at 0, sees 1, and wraps round to position 1.
    Row const rows[] = {
        // Found at the first try, at position v mod n.
        {{0, 1, 2, 3}, "2u", {0, 1, M, 3}},
        // Positions 2, 1, 0 and then 3.
        {{4, 9, 9, 2}, "2u", {4, 9, 9, M}},
        {{4, 5, 6}, "4u", {M, 5, 6}},
        // Only the first match goes.
        {{9, 9}, "9u", {9, M}},
        {{5, 4, 4}, "4u", {5, M, 4}},
        // Nothing matches: the list is written back as it was, and so is an empty one.
        {{1, 2, 3}, "8u", {1, 2, 3}},
        {{}, "4u", {}},
        // An objective beyond the signed range.
        {{1, 4000000000U}, "4000000000u", {1, M}},
    };
    for (Row const& row : rows) {
        std::string const objective = row.fObjective;
        // The same search for assignment coverage and for condition coverage.
        QvTest::ReadResult assignment =
            QvTest::readFcn(kDecls, "m = @AssignmentCoverage(" + objective + ", p, 2u, 5u, 9u);");
        CoverageRig assignmentRig(assignment.fFcn);
        auto assignmentRecord = assignmentRig.record<CountingRecord>(9, row.fIds, {});
        assignmentRig.run();
        EXPECT_EQ(assignmentRecord->getAssignmentCoverageIds(), row.fAfter) << objective;
        // One write is expected in every row, including those where nothing matches and the one
        // with an empty list.
        EXPECT_EQ(assignmentRecord->fAssignmentWrites, 1) << objective;
        EXPECT_EQ(assignmentRecord->fConditionWrites, 0) << objective;

        // The condition has to sit below matrix coverage to be removed at all. The outer node
        // points to object 9, which does not exist in this chart, so the single write comes from
        // the condition's record on object 8.
        QvTest::ReadResult condition =
            QvTest::readFcn(kDecls, "m = @AssignmentCoverage(0u, @AssignmentConditionCoverageDef(" +
                                        objective + ", p, &e, 1u, 5u, 8u), 2u, 5u, 9u);");
        CoverageRig conditionRig(condition.fFcn);
        auto conditionRecord = conditionRig.record<CountingRecord>(8, {}, row.fIds);
        conditionRig.run();
        EXPECT_EQ(conditionRecord->getAssignmentConditionCoverageIds(), row.fAfter) << objective;
        EXPECT_EQ(conditionRecord->fConditionWrites, 1) << objective;
        EXPECT_EQ(conditionRecord->fAssignmentWrites, 0) << objective;
    }
}

TEST(RemoveAssignmentCoverage, ANodeWithoutARecordIsRemovedAndLeavesTheChartAlone) {
    QvTest::ReadResult read = QvTest::readFcn(
        kDecls,
        "m = @AssignmentCoverage(7u, p, 2u, 5u, 1u); m = @AssignmentCoverage(7u, p, 2u, 5u, "
        "2u); m = @AssignmentCoverage(7u, p, 2u, 5u, 3u); m = @AssignmentCoverage(7u, p, "
        "2u, 5u, 4u); m = @AssignmentCoverage(7u, p, 2u, 5u, 5u);");
    CoverageRig rig(read.fFcn);
    // 1 names no object; 2 has no tags, 3 another kind of tag under the key, 4 no record.
    rig.object(2);
    // The key is present but holds a different tag class, so the transform must check the kind of
    // tag before it reads a record from it.
    rig.object(3)->getTags()[QV::ir::tag::kCoverageTagKey] =
        std::make_shared<QV::ir::tag::ObjectTag>();
    rig.object(4)->getTags()[QV::ir::tag::kCoverageTagKey] =
        std::make_shared<QV::ir::tag::CoverageTag>(nullptr);
    // The last statement has a proper record. Its id being struck shows that the four nodes before
    // it did not end the pass early.
    auto record = rig.record(5, {7}, {});
    rig.run();

    EXPECT_EQ(QvTest::bodyText(read.cfg()), "m = p; m = p; m = p; m = p; m = p;");
    EXPECT_EQ(record->getAssignmentCoverageIds(), (Ids{M}));
    // Objects 2 to 5 were added. A lookup that inserted an entry for the unknown id 1 would make
    // this five.
    EXPECT_EQ(rig.fChart->getObjectMap().size(), 4U);
}

TEST(RemoveAssignmentCoverage, NodesNoLongerInTheFunctionStrikeNothingAndNoneStrikesTwice) {
    // Nested matrix coverage lists the condition below both for each of them.
    QvTest::ReadResult nested = QvTest::readFcn(
        kDecls,
        "m = @AssignmentCoverage(7u, @AssignmentCoverage(8u, "
        "@AssignmentConditionCoverageDef(2u, p, &e, 1u, 5u, 6u), 2u, 6u, 9u), 2u, 5u, 9u);");
    CoverageRig nestedRig(nested.fFcn);
    // Each id is listed twice so that a second strike would show. Objective 7 starts at 7 mod 4 =
    // 3, sees 8 and strikes position 2; objective 8 starts at 0, sees 7, and wraps round to strike
    // position 3.
    auto chartObject = nestedRig.record(9, {7, 8, 7, 8}, {});
    // The condition lies below both coverage nodes, yet 2 mod 2 = 0 strikes position 0 once.
    // Handling it again for the other node would take position 1 too.
    auto condition = nestedRig.record(6, {}, {2, 2});
    nestedRig.run();
    EXPECT_EQ(chartObject->getAssignmentCoverageIds(), (Ids{7, 8, M, M}));
    EXPECT_EQ(condition->getAssignmentConditionCoverageIds(), (Ids{M, 2}));
    EXPECT_EQ(QvTest::verifyFcn(nested.fFcn), std::vector<std::string>{});

    // A rewrite before took the coverage out without compacting: it is still listed.
    CG::Ctx ctx;
    // The reader is kept at hand here, as it has to parse the replacement expression into the same
    // function later on.
    QvTest::IrReader reader(&ctx);
    CG::Fcn* fcn = reader.readFcn(kDecls, "m = @AssignmentCoverage(7u, p, 2u, 5u, 9u);");
    CoverageRig droppedRig(fcn);
    auto dropped = droppedRig.record(9, {7}, {});
    // Typing comes before the replacement so that the dropped node already has its matrix type.
    // What keeps it from striking is then its absence from the function, not its type.
    typeCoverage(fcn);
    CG::Expr* coverage = nullptr;
    for (CG::Node* node : fcn->cfg()->nodes())
        if (node->kind() == QV::xform::CDR_DEBUG_ASSIGNMENT_COVERAGE)
            coverage = static_cast<CG::Expr*>(node);
    ASSERT_NE(coverage, nullptr);
    coverage->replaceWith(reader.readExpr(fcn, "p"));
    RemoveAssignmentCoverage(&droppedRig.fServices, &droppedRig.fCoder).processFcn(fcn);
    // A strike would have left the struck-out value in this one-element list.
    EXPECT_EQ(dropped->getAssignmentCoverageIds(), (Ids{7}));
    EXPECT_EQ(QvTest::bodyText(fcn->cfg()), "m = p;");
}

TEST(RemoveAssignmentCoverage, AnObjectiveThatNoUnsignedIntHoldsFailsAnAssertion) {
    // One value lies below the unsigned range and the other is 2^32, one more than the largest
    // 32-bit unsigned value, 4294967295.
    for (char const* objective : {"-1", "4294967296u64"}) {
        QvTest::ReadResult read = QvTest::readFcn(kDecls, std::string("m = @AssignmentCoverage(") +
                                                              objective + ", p, 2u, 5u, 9u);");
        CoverageRig rig(read.fFcn);
        rig.record(9, {7}, {});
        try {
            rig.run();
            ADD_FAILURE() << "no failure for " << objective;
        } catch (foundation::AssertionFailure const& failure) {
            // The message is searched for the failed condition, so an assertion raised for some
            // other reason does not pass.
            EXPECT_NE(std::string(failure.what()).find("ie->fitsInHostUnsignedInt()"),
                      std::string::npos)
                << failure.what();
        }
    }
}

TEST(RemoveAssignmentCoverage, IsSkippedWithoutAChartCoder) {
    CG::Ctx ctx;
    QV::cdr::CtxCoder coder(&ctx, {});
    host::HostServices services;
    // Fetched from the dictionary by name, so the test also depends on the transform being
    // registered under exactly this name.
    auto const* factory = QV::xform::Dictionary::get().get("RemoveAssignmentCoverage");
    EXPECT_TRUE(factory->skip(&services, &coder));
    QV::cdr::ChartCoder chartCoder(QV::ir::Chart(new QV::ir::Chart::Impl()));
    // The same coder is asked again after this call, so skip has to look at the coder's present
    // state each time.
    coder.setChartCoder(&chartCoder);
    EXPECT_FALSE(factory->skip(&services, &coder));
}

} // namespace
