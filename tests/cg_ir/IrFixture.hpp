#pragma once
// A function with an empty body to build IR in, and nodes of any kind for the tests that go
// through the whole vocabulary.

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/print/Printer.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "foundation/Assert.hpp"

#include <cstdint>
#include <source_location>
#include <string>
#include <vector>

namespace irtest {

struct Function {
    CG::Ctx ctx;
    CG::TypeFactory types{&ctx};
    CG::Fcn* fcn = CG::FcnBuilder(ctx.globalScope(), "f").create();
    CG::CoreConstructionFacade f{fcn, nullptr};

    CG::Cfg* cfg() const { return fcn->cfg(); }
    CG::NodeFactory& nodes() const { return f.nodeFactory(); }
    CG::Var* local(char const* aName) { return f.localV(aName, types.sint32Type()); }
    /// A function defined elsewhere, with one output.
    CG::Fcn* prototype(char const* aName) {
        return CG::FcnBuilderEz(ctx.globalScope(), aName)
            .kind(2)
            .output("y", types.doubleType())
            .create();
    }

    /// A node of any kind, without operands. Chart kinds become expressions when aChartAsExpr.
    CG::Node* nodeOfKind(std::uint32_t aKind, bool aChartAsExpr = true) {
        CG::NodeFactory& factory = nodes();
        if (CG::isChartKind(aKind))
            return aChartAsExpr ? static_cast<CG::Node*>(factory.chartExpr(aKind, {}))
                                : factory.chartStmt(aKind, {});
        auto op = static_cast<CG::Op>(aKind);
        CG::NodeClass const* record = CG::irNodeClass(aKind);
        if (record->isExpr()) {
            if (op == CG::Op::CALL_EXPR) return factory.callExpr(fcn, {});
            if (op == CG::Op::MULTI_OUTPUT_CALL_EXPR)
                return factory.multiOutputCallExpr(fcn, {}, {});
            return factory.expr(op, {}, types.doubleType());
        }
        auto origin = std::source_location::current();
        switch (op) {
        case CG::Op::START_STMT:
            return factory.startStmt();
        case CG::Op::END_STMT:
            return factory.endStmt();
        case CG::Op::IF_STMT:
            return factory.ifStmt(nullptr);
        case CG::Op::SWITCH_STMT:
            return factory.switchStmt(nullptr, {});
        case CG::Op::FOR_EXIT_STMT:
            return factory.forExitStmt(nullptr);
        case CG::Op::MERGE_STMT:
            return factory.mergeStmt(2);
        case CG::Op::FOR_ENTRY_STMT:
            return factory.forEntryStmt(nullptr, nullptr, nullptr, nullptr);
        // The factory has no maker of its own for these three.
        case CG::Op::PARALLEL_FOR_EXIT_STMT:
            return ctx.pool()->make<CG::ParallelForExitStmt>(record, cfg(), nullptr, 0U, origin);
        case CG::Op::JOIN_STMT:
            return ctx.pool()->make<CG::MergeStmt>(record, cfg(), nullptr, 0U, origin);
        case CG::Op::PARALLEL_FOR_ENTRY_STMT:
            return ctx.pool()->make<CG::ParallelForEntryStmt>(record, cfg(), nullptr, 0U, origin);
        default:
            return factory.seseStmt(op, {});
        }
    }
};

/// A node's name in the tables of walk orders: a comment's text, a variable's name, a call's
/// callee with "()", a constant as printed, else the class name.
inline std::string label(CG::Node const* aNode) {
    if (CG::CommentStmt::isa(aNode)) return static_cast<CG::CommentStmt const*>(aNode)->text();
    if (CG::VarExpr::isa(aNode)) return static_cast<CG::VarExpr const*>(aNode)->var()->name();
    if (CG::AbstractCallExpr::isa(aNode)) {
        CG::Fcn const* callee = static_cast<CG::AbstractCallExpr const*>(aNode)->calleeFcnOrNull();
        return std::string(callee != nullptr ? callee->name() : "?") + "()";
    }
    if (CG::ConstExpr::isa(aNode)) return CG::printExpr(static_cast<CG::Expr const*>(aNode));
    return aNode->className();
}

template <class Walk>
std::vector<std::string> labels(Walk&& aWalk) {
    std::vector<std::string> result;
    for (CG::Node const* node : aWalk) result.push_back(label(node));
    return result;
}

/// The report of a broken invariant that aAction raises, or "no report".
template <class F>
std::string reportOf(F aAction) {
    try {
        aAction();
    } catch (foundation::AssertionFailure const& failure) {
        return failure.message();
    }
    return "no report";
}

} // namespace irtest
