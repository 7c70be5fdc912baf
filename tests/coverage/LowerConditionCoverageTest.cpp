#include "coverage/LowerConditionCoverage.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/EffectTools.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "coverage/LowerCoverageNodes.hpp"
#include "host/ChartBuilder.hpp"
#include "host/HostServices.hpp"
#include "ir_support/ChartNodeKinds.hpp"
#include "support/Evaluator.hpp"
#include "support/IrReader.hpp"
#include "support/RewriteTable.hpp"
#include "support/Verifier.hpp"
#include "tag/CGStringTag.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using QV::xform::LowerConditionCoverage;
using QvTest::expectRewrites;
using QvTest::unchanged;

constexpr char kDecls[] = "int32 x, y, n, e; int8 k; int16 h; boolean b, c;";

/// Runs the transform on the function with a coder context of its own.
void lowerConditions(CG::Fcn* aFcn) {
    QV::cdr::CtxCoder coder(aFcn->ctx(), {});
    host::HostServices services;
    LowerConditionCoverage(&services, &coder).processFcn(aFcn);
}

/// The first expression of that kind in the graph's node list.
CG::Expr* firstOfKind(CG::Cfg* aCfg, std::uint32_t aKind) {
    for (CG::Node* node : aCfg->nodes())
        if (node->isExpr() && node->kind() == aKind) return static_cast<CG::Expr*>(node);
    return nullptr;
}

/// The calls in the graph's node list, in its order.
std::vector<CG::CallExpr*> calls(CG::Cfg* aCfg) {
    std::vector<CG::CallExpr*> found;
    for (CG::Node* node : aCfg->nodes())
        if (CG::CallExpr::isa(node)) found.push_back(static_cast<CG::CallExpr*>(node));
    return found;
}

/// "name(param type, ...) -> result"
std::string signature(CG::Fcn* aFcn) {
    std::string text = std::string(aFcn->name()) + "(";
    for (CG::Var* input : aFcn->inputs()) {
        if (text.back() != '(') text += ", ";
        text += std::string(input->name()) + " " +
                (input->type() != nullptr ? input->type()->toString() : "<none>");
    }
    text += ") ->";
    for (CG::Var* output : aFcn->outputs()) text += " " + output->type()->toString();
    return text;
}

std::vector<CG::Fcn*> prototypes(QV::cdr::CtxCoder const& aCoder) {
    std::vector<CG::Fcn*> fcns;
    for (CG::Symbol* symbol : *aCoder.getScopeForExternalPrototypes())
        if (CG::Fcn::isa(symbol)) fcns.push_back(static_cast<CG::Fcn*>(symbol));
    return fcns;
}

TEST(LowerConditionCoverage, EachCoverageExpressionBecomesACallOfItsPlaceholderInPlace) {
    expectRewrites(
        kDecls,
        {
            {"y = @TransitionCoverage(2u, x > 0, 3u, 4u);", "y = transCovFcn(2u, x > 0, 3u, 4u);"},
            {"y = @TestObjectiveCoverage(2u, n, 3u, 4u);",
             "y = testobjectiveCovFcn(2u, n, 3u, 4u);"},
            {"if (@TransitionConditionCoverage(3u, x > 0, &e, 1u, 2u, 9u)) { y = 1; }",
             "if (transConditionCovFcn(3u, x > 0, &e, 1u, 2u, 9u)) { y = 1; }"},
            {"b = @AssignmentConditionCoverageDef(4u, c, &e, 1u, 5u, 9u);",
             "b = assignConditionCovFcn(4u, c, &e, 1u, 5u, 9u);"},
            // Inside another expression the call takes the node's place there.
            {"y = x + @TransitionCoverage(2u, x > 0, 3u, 4u);",
             "y = x + transCovFcn(2u, x > 0, 3u, 4u);"},
            {"b = @AssignmentCoverage(7u, @AssignmentConditionCoverageDef(4u, c, &e, 1u, 5u, 9u), "
             "2u, 5u, 9u);",
             "b = @AssignmentCoverage(7u, assignConditionCovFcn(4u, c, &e, 1u, 5u, 9u), 2u, 5u, "
             "9u);"},
            {"if (@TransitionConditionCoverage(3u, @TransitionConditionCoverage(4u, x > 0, &e, 1u, "
             "2u, 9u), &e, 1u, 3u, 9u)) {}",
             "if (transConditionCovFcn(3u, transConditionCovFcn(4u, x > 0, &e, 1u, 2u, 9u), &e, "
             "1u, 3u, 9u)) {}"},
            // Coverage statements and assignment coverage are left to LowerCoverageNodes.
            {"@StateEvalCoverage(1u, 2u, 3u); @ChartEvalCoverage(1u, 2u, 3u);", unchanged},
            {"b = @AssignmentCoverage(7u, c, 2u, 5u, 9u); y = x + 1;", unchanged},
        },
        lowerConditions);
}

TEST(LowerConditionCoverage, APlaceholderTakesTheTypesOfTheOperandsThatItPassesOn) {
    struct Row {
        char const* fBody;
        char const* fSignature;
        /// An operand emptied before the run.
        std::optional<std::uint32_t> fAbsent = std::nullopt;
    };
    Row const rows[] = {
        {"y = @TransitionCoverage(k, x > 0, 3u, 4u);",
         "transCovFcn(objIdx int8, predicateNode boolean, objType uint32, objNum uint32) -> "
         "boolean"},
        {"y = @TestObjectiveCoverage(h, n, 3u, 4u);",
         "testobjectiveCovFcn(objIdx int16, predicateNode int32, objType uint32, objNum uint32) "
         "-> boolean"},
        {"if (@TransitionConditionCoverage(h, x > 0, &e, 1u, 2u, 9u)) {}",
         "transConditionCovFcn(predicateNumber int16, predicateNode boolean, chartEvent int32*, "
         "class uint32, number uint32, tarid uint32) -> boolean"},
        {"b = @AssignmentConditionCoverageDef(k, c, &b, 1u, 5u, 9u);",
         "assignConditionCovFcn(predicateNumber int8, predicateNode boolean, chartEvent boolean*, "
         "class uint32, number uint32, tarid uint32) -> boolean"},
        // An absent operand gives its parameter no type.
        {"y = @TransitionCoverage(k, x > 0, 3u, 4u);",
         "transCovFcn(objIdx <none>, predicateNode boolean, objType uint32, objNum uint32) -> "
         "boolean",
         0},
        {"if (@TransitionConditionCoverage(h, x > 0, &e, 1u, 2u, 9u)) {}",
         "transConditionCovFcn(predicateNumber int16, predicateNode boolean, chartEvent <none>, "
         "class uint32, number uint32, tarid uint32) -> boolean",
         2},
    };
    for (Row const& row : rows) {
        QvTest::ReadResult read = QvTest::readFcn(kDecls, row.fBody);
        if (row.fAbsent.has_value()) {
            std::uint32_t const absent = *row.fAbsent;
            CG::Expr* node = nullptr;
            for (CG::Node* candidate : read.cfg()->nodes())
                if (candidate->isExpr() && candidate->kind() >= QV::xform::CDR_FIRST_NODE_KIND)
                    node = static_cast<CG::Expr*>(candidate);
            ASSERT_NE(node, nullptr) << row.fBody;
            node->setSlot(absent, nullptr);
        }
        QV::cdr::CtxCoder coder(read.fCtx.get(), {});
        host::HostServices services;
        LowerConditionCoverage(&services, &coder).processFcn(read.fFcn);

        std::vector<CG::Fcn*> declared = prototypes(coder);
        ASSERT_EQ(declared.size(), 1U) << row.fBody;
        CG::Fcn* placeholder = declared.front();
        EXPECT_EQ(signature(placeholder), row.fSignature);
        EXPECT_EQ(placeholder->fcnKind(), CG::FcnKind::ExternalPrototype) << row.fBody;
        EXPECT_EQ(placeholder->cfg(), nullptr) << row.fBody;
        EXPECT_EQ(placeholder->debuggerEffect(), CG::Effect::kCoveragePlaceholderStatus)
            << row.fBody;
        EXPECT_FALSE(placeholder->isPure()) << row.fBody;
        EXPECT_FALSE(placeholder->hasReadOnlyInputs()) << row.fBody;
        for (CG::Var* input : placeholder->inputs())
            EXPECT_FALSE(input->isReadOnlyAndConstInC()) << row.fBody;
        // The placeholder answers the predicate's kind of thing: the recognisers know it.
        std::vector<CG::CallExpr*> made = calls(read.cfg());
        ASSERT_EQ(made.size(), 1U) << row.fBody;
        CG::CallExpr* call = made.front();
        EXPECT_EQ(call->calleeFcn(), placeholder) << row.fBody;
        EXPECT_TRUE(QV::xform::LowerCoverageNodes::isCoverageFcnCall(call, &coder)) << row.fBody;
    }
}

TEST(LowerConditionCoverage, WithoutACoderContextTheFunctionIsLeftAsItIs) {
    char const* body = "y = @TransitionCoverage(2u, x > 0, 3u, 4u);";
    QvTest::ReadResult read = QvTest::readFcn(kDecls, body);
    host::HostServices services;
    LowerConditionCoverage(&services, nullptr).processFcn(read.fFcn);
    EXPECT_EQ(QvTest::bodyText(read.cfg()), body);
}

TEST(LowerConditionCoverage, EveryNodeGetsAPrototypeOfItsOwn) {
    QvTest::ReadResult read = QvTest::readFcn(
        kDecls, "y = @TransitionCoverage(2u, x > 0, 3u, 4u); y = @TransitionCoverage(5u, x > 1, "
                "3u, 6u);");
    QV::cdr::CtxCoder coder(read.fCtx.get(), {});
    host::HostServices services;
    LowerConditionCoverage(&services, &coder).processFcn(read.fFcn);

    std::vector<CG::Fcn*> declared = prototypes(coder);
    ASSERT_EQ(declared.size(), 2U);
    EXPECT_NE(declared[0], declared[1]);
    std::vector<CG::Fcn*> callees;
    for (CG::CallExpr* call : calls(read.cfg())) callees.push_back(call->calleeFcn());
    EXPECT_EQ(callees, declared);
    for (CG::Fcn* fcn : declared) {
        EXPECT_STREQ(fcn->name(), "transCovFcn");
        EXPECT_TRUE(QV::xform::LowerCoverageNodes::isTransitionFcn(fcn, &coder));
    }
}

TEST(LowerConditionCoverage, TheCallCarriesTheNodesTagsAndSourceLocation) {
    QvTest::ReadResult read =
        QvTest::readFcn(kDecls, "if (@TransitionConditionCoverage(3u, x > 0, &e, 1u, 2u, 9u)) {}");
    CG::Ctx* ctx = read.fCtx.get();
    QV::xform::tag::CGStringTag::registerCategory(ctx);
    CG::Expr* node = firstOfKind(read.cfg(), QV::xform::CDR_DEBUG_TRANSITION_CONDITION_COVERAGE);
    ASSERT_NE(node, nullptr);
    CG::SourceLocation const location{9, 14, 5, 2};
    ctx->tags().set(node, CG::TagSourceLocation::category(),
                    std::make_unique<CG::TagSourceLocation>(location));
    static char text[] = "condition";
    QV::xform::tag::CGStringTag::setCGStringTag(node, text);

    lowerConditions(read.fFcn);

    std::vector<CG::CallExpr*> made = calls(read.cfg());
    ASSERT_EQ(made.size(), 1U);
    CG::CallExpr* call = made.front();
    ASSERT_NE(call->getLocation(), nullptr);
    EXPECT_EQ(*call->getLocation(), location);
    auto const* tag = static_cast<QV::xform::tag::CGStringTag const*>(
        CG::GenericTag::getTag(ctx, call, QV::xform::tag::CGStringTag::category()));
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->getString(), text);
}

TEST(LowerConditionCoverage, NestedCoverageMadeOuterFirstIsLoweredOnceAndOnlyWhereItRuns) {
    // The outer node comes first in the node list, so it is lowered first, on copies of its
    // operands; the original inner node is then no longer in the function.
    struct Row {
        char const* fBody;
        char const* fInner;
        char const* fAfter;
    };
    Row const rows[] = {
        {"if (@TransitionConditionCoverage(3u, b, &e, 1u, 3u, 9u)) {}",
         "@TransitionConditionCoverage(4u, x > 0, &e, 1u, 2u, 9u)",
         "if (transConditionCovFcn(3u, transConditionCovFcn(4u, x > 0, &e, 1u, 2u, 9u), &e, 1u, "
         "3u, 9u)) {}"},
        {"y = @TransitionCoverage(2u, b, 3u, 4u);",
         "@AssignmentConditionCoverageDef(4u, c, &e, 1u, 5u, 9u)",
         "y = transCovFcn(2u, assignConditionCovFcn(4u, c, &e, 1u, 5u, 9u), 3u, 4u);"},
        {"if (@TransitionConditionCoverage(3u, b, &e, 1u, 3u, 9u)) {}",
         "@TransitionConditionCoverage(4u, @TransitionConditionCoverage(5u, c, &e, 1u, 1u, 9u), "
         "&e, 1u, 2u, 9u)",
         "if (transConditionCovFcn(3u, transConditionCovFcn(4u, transConditionCovFcn(5u, c, &e, "
         "1u, 1u, 9u), &e, 1u, 2u, 9u), &e, 1u, 3u, 9u)) {}"},
    };
    for (Row const& row : rows) {
        CG::Ctx ctx;
        QvTest::IrReader reader(&ctx);
        CG::Fcn* fcn = reader.readFcn(kDecls, row.fBody);
        CG::Expr* outer = nullptr;
        for (CG::Node* node : fcn->cfg()->nodes())
            if (node->isExpr() && node->kind() >= QV::xform::CDR_FIRST_NODE_KIND)
                outer = static_cast<CG::Expr*>(node);
        ASSERT_NE(outer, nullptr);
        outer->slot(1)->replaceWith(reader.readExpr(fcn, row.fInner));
        fcn->cfg()->makeCompact();

        QV::cdr::CtxCoder coder(&ctx, {});
        host::HostServices services;
        LowerConditionCoverage(&services, &coder).processFcn(fcn);

        EXPECT_EQ(QvTest::bodyText(fcn->cfg()), row.fAfter);
        EXPECT_EQ(QvTest::verifyFcn(fcn), std::vector<std::string>{}) << row.fBody;
        // One prototype per call that runs: the dropped originals declared none.
        for (CG::Node* node : fcn->cfg()->nodes())
            EXPECT_TRUE(node->isInGraph()) << "a dropped node is still listed";
        std::size_t placeholderCalls = 0;
        for (CG::CallExpr* call : calls(fcn->cfg()))
            if (QV::xform::LowerCoverageNodes::isCoverageFcnCall(call, &coder)) ++placeholderCalls;
        EXPECT_EQ(prototypes(coder).size(), placeholderCalls) << row.fBody;
    }
}

/// A call of the coverage run time: its name and its numbers.
struct Call {
    std::string fName;
    std::vector<std::int64_t> fNumbers;
    bool operator==(Call const&) const = default;
};

std::ostream& operator<<(std::ostream& aOut, Call const& aCall) {
    aOut << aCall.fName << "(";
    for (std::int64_t number : aCall.fNumbers) aOut << " " << number;
    return aOut << " )";
}

/// Conditions, lowered twice over and run: what the coverage run time is told, and what the code
/// does with its answers. The assignment's condition is covered inside the assignment's coverage.
TEST(LowerConditionCoverage, TheCoverageCallOfAConditionReceivesTheConditionsValueAtRunTime) {
    for (bool jit : {false, true}) {
        host::ChartBuilder chart("cov", *host::targetSettings(jit ? "jit" : "codegen"));
        QvTest::IrReader reader(&chart.ctx());
        CG::Fcn* fcn = reader.readFcn(
            "in int32 x; out int32 y; out boolean b; int32 e; opaque<TanduQuorvelInstance> cov;",
            "e = 5; b = @AssignmentCoverage(7u, @AssignmentConditionCoverageDef(4u, x > 0, &e, 1u, "
            "5u, 9u), 2u, 6u, 9u); if (@TransitionConditionCoverage(3u, x > 0, &e, 1u, 2u, 9u)) { "
            "y = 1; } else { y = 2; }");
        chart.chartCoder().vars().fCoverageInstance = fcn->localScope()->findVar("cov");
        host::HostServices services;
        LowerConditionCoverage(&services, &chart.coder()).processFcn(fcn);
        QV::xform::LowerCoverageNodes(&services, &chart.coder()).processFcn(fcn);
        EXPECT_EQ(QvTest::verifyFcn(fcn), std::vector<std::string>{});

        std::string const prefix = jit ? "qv_jit_cov_" : "qv_cov_";
        // The instance comes first in jit, and the truth after three numbers; it is answered.
        std::size_t const first = jit ? 1 : 0;
        for (bool condition : {true, false}) {
            QvTest::Evaluator run(&chart.ctx());
            for (char const* name : {"condition", "assignment"})
                run.handle(prefix + name, [&](std::vector<QvTest::Value> const& aArgs) {
                    return aArgs.at(first + 3);
                });
            std::vector<QvTest::Value> outputs = run.call(
                fcn, {QvTest::Value::integer(chart.types().sint32Type(), condition ? 7 : -7)});

            std::int64_t const truth = condition ? 1 : 0;
            // class, number, predicate, the truth, and outside jit the chart event's value.
            std::vector<Call> expected{{prefix + "condition", {1, 5, 4, truth}},
                                       {prefix + "assignment", {2, 6, 7, truth}},
                                       {prefix + "condition", {1, 2, 3, truth}}};
            if (!jit) {
                expected[0].fNumbers.push_back(5);
                expected[2].fNumbers.push_back(5);
            }
            std::vector<Call> made;
            for (QvTest::ExternalCall const& call : run.externalCalls()) {
                made.push_back({call.fName, {}});
                for (std::size_t i = first; i < call.fInputs.size(); ++i)
                    made.back().fNumbers.push_back(call.fInputs[i].asInt());
            }
            EXPECT_EQ(made, expected) << "jit " << jit << ", condition " << condition;
            ASSERT_EQ(outputs.size(), 2U);
            EXPECT_EQ(outputs[0].asInt(), condition ? 1 : 2) << "jit " << jit;
            EXPECT_EQ(outputs[1].isTrue(), condition) << "jit " << jit;
        }
    }
}

} // namespace
