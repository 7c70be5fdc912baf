// The construction and sanitising passes that move assignments, on functions in which every other
// statement is plain arithmetic (n = (a + n) * c) and the rest take turns:
//
//     HoistUnboundedLegacyVarExprs   x = f(a);   [x, y] = h(a);      (x, y legacy, double[<:?])
//     BreakOutAssignments            a += n;     x++;   if ((a = n) > 0) { c = 1; }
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
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/stmt/Stmt.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "coder/CtxCoder.hpp"
#include "construct/HoistUnboundedLegacyVarExprs.hpp"
#include "host/HostServices.hpp"
#include "sanitize/BreakOutAssignments.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace QV::xform;

constexpr std::int64_t kWideStatements = 32;

struct Program;
/// Appends the statement of number aI that the transform rewrites.
using Statement = void (*)(Program&, CG::CoreConstructionFacade&, std::int64_t aI);

/// The chart's scope with its data and callees, and the functions of one case.
struct Program {
    std::unique_ptr<CG::Ctx> fCtx = std::make_unique<CG::Ctx>();
    std::unique_ptr<QV::cdr::CtxCoder> fCoder;
    std::unique_ptr<host::HostServices> fServices = std::make_unique<host::HostServices>();
    CG::Scope* fScope = fCtx->globalScope()->createChild("chart");
    CG::TypeFactory fTypes{fCtx.get()};
    CG::VarFactory fVars{fCtx.get(), fScope};
    CG::Type* fVector =
        fTypes.dynamicMatrixType(fTypes.doubleType(), {CG::MatrixType::kUnknownSize}, {true}, true);
    CG::Var* a = fVars.createVar("a", fTypes.sint32Type());
    CG::Var* c = fVars.createVar("c", fTypes.sint32Type());
    CG::Var* n = fVars.createVar("n", fTypes.sint32Type());
    CG::Var* x = fVars.createVar("x", fVector);
    CG::Var* y = fVars.createVar("y", fVector);
    CG::Fcn* f = CG::FcnBuilderEz(fScope, "f")
                     .kind(static_cast<int>(CG::FcnKind::ExternalPrototype))
                     .input("k", fTypes.sint32Type())
                     .output("v", fVector)
                     .create();
    CG::Fcn* h = CG::FcnBuilderEz(fScope, "h")
                     .kind(static_cast<int>(CG::FcnKind::ExternalPrototype))
                     .input("k", fTypes.sint32Type())
                     .output("v", fVector)
                     .output("w", fVector)
                     .create();
    std::vector<CG::Fcn*> fFcns;
    /// The nodes of the functions before the transform.
    std::int64_t fNodes = 0;

    Program(std::int64_t aMinNodes, bool aWide, Statement aStatement) {
        QV::cdr::CodingSettings settings;
        settings.fSimulation = true;
        fCoder = std::make_unique<QV::cdr::CtxCoder>(fCtx.get(), settings);
        fServices->lowering().markLegacyVar(x);
        fServices->lowering().markLegacyVar(y);
        std::int64_t statement = 0;
        std::int64_t made = 0;
        for (int i = 0; made < aMinNodes; ++i) {
            CG::Fcn* fcn = CG::FcnBuilder(fScope, "step" + std::to_string(i)).create();
            CG::Cfg* cfg = fcn->cfg();
            {
                CG::CoreConstructionFacade facade(fcn, nullptr);
                for (std::int64_t s = 0;
                     (aWide ? s < kWideStatements
                            : made + static_cast<std::int64_t>(cfg->nodeListSize()) < aMinNodes);
                     ++s, ++statement) {
                    if (statement % 2 == 0)
                        facade.appendExprS(facade.assignE(
                            n, facade.multiplyE(facade.addE(facade.derefE(a), facade.derefE(n)),
                                                facade.derefE(c))));
                    else
                        aStatement(*this, facade, statement / 2);
                }
            }
            made += static_cast<std::int64_t>(cfg->nodeListSize());
            fFcns.push_back(fcn);
        }
    }
};

void legacyWrites(Program& aProgram, CG::CoreConstructionFacade& aFacade, std::int64_t aI) {
    if (aI % 2 == 0) {
        aFacade.appendExprS(
            aFacade.assignE(aProgram.x, aFacade.callE(aProgram.f, {aFacade.derefE(aProgram.a)})));
        return;
    }
    std::array<CG::Expr*, 1> inputs{aFacade.derefE(aProgram.a)};
    std::array<CG::Expr*, 2> outputs{aFacade.varE(aProgram.x), aFacade.varE(aProgram.y)};
    aFacade.appendExprS(aFacade.multiOutputCallE(aProgram.h, inputs, outputs));
}

void nestedAndCompoundAssignments(Program& aProgram, CG::CoreConstructionFacade& aFacade,
                                  std::int64_t aI) {
    CG::NodeFactory& nodes = aFacade.nodeFactory();
    switch (aI % 3) {
    case 0:
        aFacade.appendExprS(nodes.expr(CG::Op::ADD_ASSIGN_EXPR,
                                       {aFacade.varE(aProgram.a), aFacade.derefE(aProgram.n)}));
        break;
    case 1:
        aFacade.appendExprS(nodes.expr(CG::Op::POST_INCREMENT_EXPR, {aFacade.varE(aProgram.c)}));
        break;
    default:
        aFacade.beginIf(aFacade.greaterThanE(
            aFacade.assignE(aProgram.a, aFacade.derefE(aProgram.n)), aFacade.sint32E(0)));
        aFacade.appendExprS(aFacade.assignE(aProgram.c, aFacade.sint32E(1)));
        aFacade.endIf();
        break;
    }
}

/// Empty when the first function gained statements, else what went wrong.
std::string grew(Program const& aProgram, std::int64_t aNodesBefore) {
    std::int64_t const after = bench::countStatementNodes({aProgram.fFcns.front()});
    return after > aNodesBefore ? std::string() : "the transform left the first function as it was";
}

/// Empty when no assignment is left in a statement other than an expression statement, else what
/// went wrong.
std::string brokeOut(Program const& aProgram) {
    for (CG::Fcn* fcn : aProgram.fFcns)
        for (CG::Stmt* stmt : CG::statements(fcn->cfg())) {
            if (CG::ExprStmt::isa(stmt)) continue;
            for (CG::Expr* expr : CG::postOrder<CG::Expr>(stmt))
                if (expr->op() == CG::Op::ASSIGN_EXPR)
                    return "an assignment stayed in a statement other than an expression statement";
        }
    return {};
}

/// Empty when the program is as the transform should leave it, else what went wrong.
using Outcome = std::string (*)(Program const&);

template <class Transform>
void timeTransform(benchmark::State& aState, bool aWide, Statement aStatement,
                   Outcome aOutcome = nullptr) {
    std::int64_t firstBefore = 0;
    bench::timeOnFreshPrograms(
        aState,
        [&] {
            auto program = std::make_unique<Program>(aState.range(0), aWide, aStatement);
            program->fNodes = bench::countStatementNodes(program->fFcns);
            firstBefore = bench::countStatementNodes({program->fFcns.front()});
            return program;
        },
        [](Program& aProgram) {
            Transform transform(aProgram.fServices.get(), aProgram.fCoder.get());
            for (CG::Fcn* fcn : aProgram.fFcns) transform.processFcn(fcn);
        },
        [&](Program const& aProgram) {
            std::string failure = grew(aProgram, firstBefore);
            if (failure.empty() && aOutcome != nullptr) failure = aOutcome(aProgram);
            return failure;
        });
}

[[maybe_unused]] bool const sRegistered = [] {
    bench::registerCases("HoistUnboundedLegacyVarExprs", [](benchmark::State& aState, bool aWide) {
        timeTransform<HoistUnboundedLegacyVarExprs>(aState, aWide, legacyWrites);
    });
    bench::registerCases("BreakOutAssignments", [](benchmark::State& aState, bool aWide) {
        timeTransform<BreakOutAssignments>(aState, aWide, nestedAndCompoundAssignments, brokeOut);
    });
    return true;
}();

} // namespace
