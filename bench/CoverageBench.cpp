// The coverage transforms on functions in which every other statement carries coverage, the rest
// being plain arithmetic (n = (a + b) * c). By transform, the coverage statements take turns:
//
//     LowerConditionCoverage      y = @TransitionCoverage(2u, x > 0, 3u, 4u);
//                                 b = @TransitionConditionCoverage(3u, x > 0, &e, 1u, 2u, 9u);
//                                 b = @AssignmentConditionCoverageDef(4u, c, &e, 1u, 5u, 9u);
//                                 y = @TestObjectiveCoverage(2u, n, 3u, 4u);
//     LowerCoverageNodes          @StateEvalCoverage(1u, 2u, 3u);
//                                 b = @AssignmentCoverage(7u, c, 2u, 5u, 9u);
//                                 b = transConditionCovFcn(3u, x > 0, &e, 1u, 2u, 9u);
//                                 @ChartEvalCoverage(1u, 2u, 3u);
//     RemoveAssignmentCoverage    m = @AssignmentCoverage(v, @AssignmentConditionCoverageDef(w, p,
//                                         &e, 1u, 5u, j), 2u, 5u, i);       (m, p double[3])
//                                 s = @AssignmentCoverage(7u, t, 2u, 5u, 9u);
//
// LowerCoverageNodes codes for just-in-time simulation, so that every placeholder call is lowered.
// For RemoveAssignmentCoverage the chart has 64 objects, each with 16 objectives in both lists.
//
// <Transform>/wide  many functions of 32 statements
// <Transform>/long  one function
//
// Every iteration works on fresh IR, made outside the timing; the nodes of the functions before the
// transform are the items.

#include "BenchCases.hpp"
#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/build/NodeFactory.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "chart/Model.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "coverage/LowerConditionCoverage.hpp"
#include "coverage/LowerCoverageNodes.hpp"
#include "coverage/RemoveAssignmentCoverage.hpp"
#include "host/CoverageRuntime.hpp"
#include "host/HostServices.hpp"
#include "ir_support/ChartNodeKinds.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace QV::xform;

// Statements per function in the wide case. Half of them carry coverage, so each function holds 16
// coverage statements, which is four full turns of a four-way cycle. The number is even, so each
// function starts with a plain statement.
constexpr std::int64_t kWideStatements = 32;
// Object ids run from 1 to this number. The scalar statement in assignmentCoverage names object 9
// outright, so this must stay at 9 or above for that id to be in the chart's map.
constexpr std::uint32_t kObjects = 64;
// Objectives are numbered from 0, so the ids are 0 to 15. The fixed objective 7 in
// assignmentCoverage has to stay below this number.
constexpr std::uint32_t kObjectives = 16;

// Declared ahead because CoverageStatement names Program, and Program's constructor in turn takes
// a CoverageStatement.
struct Program;
/// Appends the coverage statement of number aI.
using CoverageStatement = void (*)(Program&, CG::CoreConstructionFacade&, std::int64_t aI);

/// The chart, its coder context and the functions of one case.
struct Program {
    // Must stay the first member. Initializers run in declaration order, and the scope, both
    // factories and the variables below are made from this context. Destruction runs in reverse,
    // so the context goes last.
    std::unique_ptr<CG::Ctx> fCtx = std::make_unique<CG::Ctx>();
    // Empty until the constructor body runs, since it needs the settings passed there.
    std::unique_ptr<QV::cdr::CtxCoder> fCoder;
    std::unique_ptr<host::HostCoverageRuntime> fRuntime;
    QV::ir::Chart fChart{new QV::ir::Chart::Impl()};
    std::unique_ptr<QV::cdr::ChartCoder> fChartCoder =
        std::make_unique<QV::cdr::ChartCoder>(fChart);
    CG::Scope* fScope = fCtx->globalScope()->createChild("chart");
    CG::TypeFactory fTypes{fCtx.get()};
    CG::VarFactory fVars{fCtx.get(), fScope};
    // These variables live in the chart scope, not in a function, so every generated function
    // reads and writes the same ones.
    CG::Var* a = fVars.createVar("a", fTypes.sint32Type());
    CG::Var* b = fVars.createVar("b", fTypes.boolType());
    CG::Var* c = fVars.createVar("c", fTypes.boolType());
    CG::Var* e = fVars.createVar("e", fTypes.sint32Type());
    CG::Var* n = fVars.createVar("n", fTypes.sint32Type());
    CG::Var* x = fVars.createVar("x", fTypes.sint32Type());
    CG::Var* y = fVars.createVar("y", fTypes.sint32Type());
    CG::Var* s = fVars.createVar("s", fTypes.doubleType());
    CG::Var* t = fVars.createVar("t", fTypes.doubleType());
    // The type of m also serves as the result type of the nested coverage expressions in
    // assignmentCoverage.
    CG::Var* m = fVars.createVar("m", fTypes.vectorType(fTypes.doubleType(), 3));
    CG::Var* p = fVars.createVar("p", fTypes.vectorType(fTypes.doubleType(), 3));
    /// A condition placeholder as LowerConditionCoverage declares it.
    CG::Fcn* fPlaceholder = nullptr;
    /// The nodes of the functions before the transform.
    std::int64_t fNodes = 0;

    // Sets up the coder and the chart first, then adds functions until their nodes reach
    // aMinNodes. With aMinNodes of 0 no function is made.
    Program(QV::cdr::CodingSettings aSettings, std::int64_t aMinNodes, bool aWide,
            CoverageStatement aCoverage) {
        fCoder = std::make_unique<QV::cdr::CtxCoder>(fCtx.get(), aSettings);
        // The runtime is built on the coder and then handed back to it, so the coder has to exist
        // first.
        fRuntime = std::make_unique<host::HostCoverageRuntime>(fCoder.get());
        fCoder->setCoverageRuntime(fRuntime.get());
        fCoder->setChartCoder(fChartCoder.get());
        fChartCoder->vars().fCoverageInstance = fVars.createVar(
            "cov", fTypes.opaquePointerType(host::HostCoverageRuntime::kInstanceTypeName));
        // The name comes from LowerCoverageNodes itself, so the prototype keeps the name that the
        // transform uses. The six inputs fix the order of the arguments in the call that
        // coverageNodes builds.
        fPlaceholder = CG::FcnBuilderEz(fCoder->getScopeForExternalPrototypes(),
                                        LowerCoverageNodes::getTransConditionFcnName())
                           .kind(static_cast<int>(CG::FcnKind::ExternalPrototype))
                           .input("predicateNumber", fTypes.uint32Type())
                           .input("predicateNode", fTypes.boolType())
                           .input("chartEvent", fTypes.pointerType(fTypes.sint32Type()))
                           .input("class", fTypes.uint32Type())
                           .input("number", fTypes.uint32Type())
                           .input("tarid", fTypes.uint32Type())
                           .output("", fTypes.boolType())
                           .create();
        // One list of ids, 0 to 15, fills both lists of each object's coverage record.
        std::vector<std::uint32_t> ids;
        for (std::uint32_t i = 0; i < kObjectives; ++i) ids.push_back(i);
        for (std::uint32_t id = 1; id <= kObjects; ++id) {
            QV::ir::Object object(new QV::ir::Transition::Impl());
            // The object's own id equals its key in the map. Each object gets a tag and a record
            // of its own, so a change to one record does not show in another object.
            object->fTarid = id;
            object->getTags()[QV::ir::tag::kCoverageTagKey] =
                std::make_shared<QV::ir::tag::CoverageTag>(
                    std::make_shared<QV::ir::CoverageRecord>(ids, ids));
            fChart->fObjectMap.emplace(id, object);
        }

        // Counts on across functions, unlike i, so the coverage forms and the object ids keep
        // advancing instead of restarting with each function. In the wide case the second function
        // starts at statement 32, and its first coverage statement, 33, has number 16.
        std::int64_t statement = 0;
        // The long case passes through here once, because its inner loop stops only when the total
        // is reached. The wide case tests the total only between functions, so the last function
        // is always filled and the total can exceed aMinNodes by most of a function.
        for (int f = 0; fNodes < aMinNodes; ++f) {
            CG::Fcn* fcn = CG::FcnBuilder(fScope, "f" + std::to_string(f)).create();
            CG::Cfg* cfg = fcn->cfg();
            {
                CG::CoreConstructionFacade facade(fcn, nullptr);
                // fNodes covers finished functions only, so the long case adds the current size of
                // the function being built.
                for (std::int64_t i = 0;
                     (aWide ? i < kWideStatements
                            : fNodes + static_cast<std::int64_t>(cfg->nodeListSize()) < aMinNodes);
                     ++i, ++statement) {
                    // Even statements are n = (a + n) * x on integers. Odd ones go to aCoverage,
                    // numbered without gaps: statements 1, 3 and 5 become 0, 1 and 2.
                    if (statement % 2 == 0)
                        facade.appendExprS(facade.assignE(
                            n, facade.multiplyE(facade.addE(facade.derefE(a), facade.derefE(n)),
                                                facade.derefE(x))));
                    else
                        aCoverage(*this, facade, statement / 2);
                }
            }
            // Taken once the function is complete and before a transform has touched it.
            fNodes += static_cast<std::int64_t>(cfg->nodeListSize());
        }
    }
};

// The span points into the initializer list's array, which lives only until the calling expression
// ends. A null aType is passed on to the node factory as it is; the callers with matrix or double
// results give a type.
CG::Expr* chartExpr(CG::CoreConstructionFacade& aFacade, std::uint32_t aKind,
                    std::initializer_list<CG::Expr*> aOperands, CG::Type* aType = nullptr) {
    return aFacade.nodeFactory().chartExpr(
        aKind, std::span<CG::Expr* const>(aOperands.begin(), aOperands.size()), aType);
}

// Builds x > 0 anew on each call, so that statements do not share operand nodes.
CG::Expr* positiveE(Program& aProgram, CG::CoreConstructionFacade& aFacade) {
    return aFacade.greaterThanE(aFacade.derefE(aProgram.x), aFacade.sint32E(0));
}

// Picks the form from aI alone. The two six-operand forms pass the address of e and assign to the
// boolean b; the two four-operand forms assign to the integer y.
void conditionCoverage(Program& aProgram, CG::CoreConstructionFacade& aFacade, std::int64_t aI) {
    auto u = [&](std::uint64_t aValue) { return aFacade.uint32E(aValue); };
    switch (aI % 4) {
    case 0:
        aFacade.appendExprS(aFacade.assignE(
            aProgram.y, chartExpr(aFacade, CDR_DEBUG_TRANSITION_COVERAGE,
                                  {u(2), positiveE(aProgram, aFacade), u(3), u(4)})));
        break;
    case 1:
        aFacade.appendExprS(
            aFacade.assignE(aProgram.b, chartExpr(aFacade, CDR_DEBUG_TRANSITION_CONDITION_COVERAGE,
                                                  {u(3), positiveE(aProgram, aFacade),
                                                   aFacade.varE(aProgram.e), u(1), u(2), u(9)})));
        break;
    case 2:
        aFacade.appendExprS(aFacade.assignE(
            aProgram.b, chartExpr(aFacade, CDR_DEBUG_ASSIGNMENT_CONDITION_COVERAGE_DEF,
                                  {u(4), aFacade.derefE(aProgram.c), aFacade.varE(aProgram.e), u(1),
                                   u(5), u(9)})));
        break;
    default:
        aFacade.appendExprS(
            aFacade.assignE(aProgram.y, chartExpr(aFacade, CDR_DEBUG_TESTOBJECTIVE_COVERAGE,
                                                  {u(2), aFacade.derefE(aProgram.n), u(3), u(4)})));
        break;
    }
}

// Cases 0 and 3 yield chart statements, which are appended directly since they have no value to
// assign. The other two yield expressions assigned to b.
void coverageNodes(Program& aProgram, CG::CoreConstructionFacade& aFacade, std::int64_t aI) {
    auto u = [&](std::uint64_t aValue) { return aFacade.uint32E(aValue); };
    switch (aI % 4) {
    case 0:
    case 3: {
        std::array<CG::Expr*, 3> operands{u(1), u(2), u(3)};
        aFacade.append(aFacade.nodeFactory().chartStmt(
            aI % 4 == 0 ? CDR_DEBUG_STATE_EVAL_COVERAGE : CDR_DEBUG_CHART_EVAL_COVERAGE, operands));
        break;
    }
    case 1:
        aFacade.appendExprS(aFacade.assignE(
            aProgram.b, chartExpr(aFacade, CDR_DEBUG_ASSIGNMENT_COVERAGE,
                                  {u(7), aFacade.derefE(aProgram.c), u(2), u(5), u(9)})));
        break;
    default:
        // A real call to the prototype instead of a chart node, so the transform also meets a
        // placeholder that is already in call form.
        aFacade.appendExprS(aFacade.assignE(
            aProgram.b,
            aFacade.callE(aProgram.fPlaceholder, {u(3), positiveE(aProgram, aFacade),
                                                  aFacade.varE(aProgram.e), u(1), u(2), u(9)})));
        break;
    }
}

// Spreads the matrix statements over the chart's objects and objectives. For aI = 62 the outer
// coverage has objective 14 and object 63, and the nested condition has objective 65 % 16 = 1 and
// object 69 % 64 + 1 = 6. Only even aI get here, so outer objects are odd and nested ones even,
// and the two never coincide.
void assignmentCoverage(Program& aProgram, CG::CoreConstructionFacade& aFacade, std::int64_t aI) {
    auto u = [&](std::uint64_t aValue) { return aFacade.uint32E(aValue); };
    // The added 1 moves the remainder 0 to 63 onto the map's keys 1 to 64; aI = 64 with no salt
    // wraps to object 1.
    auto object = [&](std::int64_t aSalt) {
        return u(static_cast<std::uint64_t>((aI + aSalt) % kObjects) + 1);
    };
    auto objective = [&](std::int64_t aSalt) {
        return u(static_cast<std::uint64_t>((aI + aSalt) % kObjectives));
    };
    if (aI % 2 == 0) {
        CG::Type* matrix = aProgram.m->type();
        // Built first because it becomes the value operand of the assignment coverage below. Both
        // nodes carry m's type.
        CG::Expr* condition = chartExpr(aFacade, CDR_DEBUG_ASSIGNMENT_CONDITION_COVERAGE_DEF,
                                        {objective(3), aFacade.derefE(aProgram.p),
                                         aFacade.varE(aProgram.e), u(1), u(5), object(7)},
                                        matrix);
        aFacade.appendExprS(aFacade.assignE(
            aProgram.m, chartExpr(aFacade, CDR_DEBUG_ASSIGNMENT_COVERAGE,
                                  {objective(0), condition, u(2), u(5), object(0)}, matrix)));
    } else {
        // The scalar form names objective 7 of object 9 each time, so these statements all refer
        // to the same record.
        aFacade.appendExprS(aFacade.assignE(
            aProgram.s,
            chartExpr(aFacade, CDR_DEBUG_ASSIGNMENT_COVERAGE,
                      {u(7), aFacade.derefE(aProgram.t), u(2), u(5), u(9)}, aProgram.s->type())));
    }
}

// Transform must be constructible from the services and the coder, and its apply must take a
// scope. The benchmark's first argument is the minimum node count.
template <class Transform>
void timeTransform(benchmark::State& aState, bool aWide, QV::cdr::CodingSettings aSettings,
                   CoverageStatement aCoverage) {
    // Shared by all iterations of a run, whereas each Program is made anew.
    host::HostServices services;
    bench::timeOnFreshPrograms(
        aState,
        [&] { return std::make_unique<Program>(aSettings, aState.range(0), aWide, aCoverage); },
        [&](Program const& aProgram) {
            // The transform object is made for each run, so its construction counts as part of the
            // measured work.
            Transform(&services, aProgram.fCoder.get()).apply(aProgram.fScope);
        });
}

// Initializing this constant registers the cases during static initialization; its value is not
// read.
[[maybe_unused]] bool const sRegistered = [] {
    // The lambdas bind the settings and the statement maker, leaving the state and wide arguments
    // that registerCases expects.
    bench::registerCases("LowerConditionCoverage", [](benchmark::State& aState, bool aWide) {
        timeTransform<LowerConditionCoverage>(aState, aWide, {}, conditionCoverage);
    });
    bench::registerCases("LowerCoverageNodes", [](benchmark::State& aState, bool aWide) {
        timeTransform<LowerCoverageNodes>(aState, aWide, {.fSimulation = true, .fJit = true},
                                          coverageNodes);
    });
    bench::registerCases("RemoveAssignmentCoverage", [](benchmark::State& aState, bool aWide) {
        timeTransform<RemoveAssignmentCoverage>(aState, aWide, {}, assignmentCoverage);
    });
    return true;
}();

} // namespace
