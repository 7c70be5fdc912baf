#include "coverage/RemoveAssignmentCoverage.hpp"

#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/symbol/Const.hpp"
#include "cg_ir/type/Type.hpp"
#include "chart/Model.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "foundation/Assert.hpp"
#include "framework/Dictionary.hpp"
#include "ir_support/ChartNodeKinds.hpp"
#include "lowering/StmtOperands.hpp"

#include <cstddef>

QV_XFORM_REGISTER(RemoveAssignmentCoverage)

namespace QV::xform {

namespace {

/// Where the identifier of the chart object sits in each kind of node.
constexpr int kAssignmentObjectOperand = 4;
constexpr int kConditionObjectOperand = 5;

/// Sets the first entry equal to aObjective to the struck-out mark, looking from position
/// aObjective mod n downwards and round, where the objective is expected to stand.
void strikeOut(std::vector<std::uint32_t>& aIds, std::uint32_t aObjective) {
    std::size_t const n = aIds.size();
    if (n == 0) return;
    std::size_t position = aObjective % n;
    for (std::size_t tried = 0; tried < n; ++tried) {
        if (aIds[position] == aObjective) {
            aIds[position] = ir::CoverageRecord::kStruckOut;
            return;
        }
        position = position == 0 ? n - 1 : position - 1;
    }
}

} // namespace

bool RemoveAssignmentCoverage::skip(Services const*, cdr::CtxCoder const* aCoder) {
    return aCoder == nullptr || aCoder->getChartCoder() == nullptr;
}

void RemoveAssignmentCoverage::collectAssignConditionNodes(CG::Expr* aNode,
                                                           std::vector<CG::Expr*>& aWork) {
    for (CG::ExprPreOrderIterator walk(aNode, false); walk.current() != nullptr; walk.advance()) {
        if (walk.current()->kind() != CDR_DEBUG_ASSIGNMENT_CONDITION_COVERAGE_DEF) continue;
        aWork.push_back(walk.current());
        walk.abandonSubtree();
    }
}

std::uint32_t RemoveAssignmentCoverage::intOfExpr(CG::Expr* aNode, std::uint32_t aIndex) {
    CG::QuasiNumericConst const* ie = lowering::integerOperand(aNode, aIndex);
    CG_ASSERT(ie->fitsInHostUnsignedInt());
    return ie->toHostUnsignedInt();
}

std::shared_ptr<ir::CoverageRecord>
RemoveAssignmentCoverage::objectTagOfExpr(CG::Expr* aNode, int aIndex, ir::Chart const& aChart) {
    if (!aChart) return nullptr;
    auto const id = static_cast<std::uint32_t>(
        lowering::integerOperand(aNode, static_cast<std::uint32_t>(aIndex))->toInt());
    auto const& objects = aChart->getObjectMap();
    auto object = objects.find(id);
    if (object == objects.end() || !object->second) return nullptr;
    auto& tags = object->second->getTags();
    auto tag = tags.find(ir::tag::kCoverageTagKey);
    if (tag == tags.end()) return nullptr;
    auto const* coverage = dynamic_cast<ir::tag::CoverageTag const*>(tag->second.get());
    return coverage != nullptr ? coverage->coverageRecord : nullptr;
}

void RemoveAssignmentCoverage::removeCoverage(CG::Expr* aNode, ir::Chart const& aChart) {
    bool const isAssignment = aNode->kind() == CDR_DEBUG_ASSIGNMENT_COVERAGE;
    // The objective is read while the node still holds its constants in place.
    std::uint32_t const objective = intOfExpr(aNode, 0);
    aNode->replaceWith(aNode->slot(1));
    std::shared_ptr<ir::CoverageRecord> record = objectTagOfExpr(
        aNode, isAssignment ? kAssignmentObjectOperand : kConditionObjectOperand, aChart);
    // Without a record there is nothing to keep in step; the node goes all the same.
    if (record == nullptr) return;
    if (isAssignment) {
        std::vector<std::uint32_t> ids = record->getAssignmentCoverageIds();
        strikeOut(ids, objective);
        record->setAssignmentCoverageIds(std::move(ids));
    } else {
        std::vector<std::uint32_t> ids = record->getAssignmentConditionCoverageIds();
        strikeOut(ids, objective);
        record->setAssignmentConditionCoverageIds(std::move(ids));
    }
}

void RemoveAssignmentCoverage::processFcn(CG::Fcn* aFcn) const {
    CG::Cfg* cfg = aFcn->cfg();
    // Each matrix assignment coverage, followed by the condition coverage below it.
    std::vector<CG::Expr*> work;
    for (CG::Node* node : cfg->nodes()) {
        if (!node->isExpr() || node->kind() != CDR_DEBUG_ASSIGNMENT_COVERAGE) continue;
        if (!CG::MatrixType::isa(node->type()) || !node->isInGraph()) continue;
        auto* coverage = static_cast<CG::Expr*>(node);
        work.push_back(coverage);
        collectAssignConditionNodes(coverage, work);
    }

    cdr::ChartCoder const* chartCoder = fCtxCoder != nullptr ? fCtxCoder->getChartCoder() : nullptr;
    ir::Chart const chart = chartCoder != nullptr ? chartCoder->getChart() : ir::Chart();
    for (CG::Expr* node : work) {
        // Condition coverage below two nested matrix assignments is listed for each of them; it
        // is struck out once, as long as it is still there.
        if (node->isInGraph()) removeCoverage(node, chart);
    }
    cfg->makeCompact();
}

} // namespace QV::xform
