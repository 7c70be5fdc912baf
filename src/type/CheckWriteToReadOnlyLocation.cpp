/*
 * Finds full writes whose target has a read-only type and logs an error on the statement that
 * holds them. processFcn runs a visitor over the function; the visitor sorts each written
 * expression by its form and follows the holder's type down to the type of the location stored to.
 * The visitor knows nothing of error handling: it calls back into a lambda of processFcn, which
 * logs the error and raises fFound. finalize reads that flag, so it has to run on the same
 * instance, after the functions.
 */
#include "type/CheckWriteToReadOnlyLocation.hpp"

#include "cg_ir/analysis/ReadWrite.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeTools.hpp"
#include "cg_ir/visitor/NodeVisitor.hpp"
#include "coder/ChartCoder.hpp"
#include "coder/CtxCoder.hpp"
#include "framework/Dictionary.hpp"
#include "helper/PostOrderTraversor.hpp"
#include "type/TypeMessages.hpp"

#include <functional>
#include <utility>

QV_XFORM_REGISTER(CheckWriteToReadOnlyLocation)

namespace QV::xform {

namespace {

/// The two unknown kinds, which are never read-only.
bool isUnknownKind(CG::Type const* aType) {
    return aType != nullptr && (aType->typeKind() == CG::TypeKind::Unknown ||
                                aType->typeKind() == CG::TypeKind::BlockString);
}

bool isReadOnly(CG::Type const* aType) {
    // A null type counts as writable, so callers can pass the type of a variable or field without
    // testing it first.
    return aType != nullptr && !isUnknownKind(aType) && aType->isReadOnly();
}

/// Calls back with each statement that writes a read-only location in full, once per write and
/// read-only type.
class WriteToReadOnlyCheckVisitor : public CG::NodeVisitor<void> {
public:
    using Report = std::function<void(CG::Stmt*)>;
    explicit WriteToReadOnlyCheckVisitor(Report aReport) : fReport(std::move(aReport)) {}

    // Expressions get no work here, because analyzeStmt walks those of its statement itself;
    // handling them in both places would report a write twice.
    void visitNode(CG::Node*) override {}
    /// Chart-specific nodes write nothing that the check knows.
    void customNode(CG::Node*) override {}
    void visitStmt(CG::Stmt* aStmt) override { analyzeStmt(aStmt); }

private:
    void analyzeStmt(CG::Stmt* aStmt) {
        // The functor is built on this cache, so the cache is declared first and destroyed last.
        CG::ScopedReadWriteCache cache = aStmt->cfg()->scopedReadWriteCache();
        CG::ReadWriteFunctor writesInFull(cache, &CG::Node::isFullWrite);
        for (CG::Expr* expr : CG::ExprIterator<CG::Expr>(aStmt, false)) {
            if (!writesInFull(expr)) continue;
            if (CG::VarExpr::isa(expr)) {
                CG::Var* var = static_cast<CG::VarExpr*>(expr)->var();
                // A variable is the location itself, so its own type decides; the other two forms
                // have to look through the type of what holds them.
                if (var != nullptr && isReadOnly(var->type())) fReport(aStmt);
            } else if (CG::StructMemberExpr::isa(expr)) {
                analyzeStructMemberExpr(aStmt, static_cast<CG::StructMemberExpr*>(expr));
            } else if (CG::MatrixRefExpr::isa(expr)) {
                analyzeMatrixSubExpr(aStmt, static_cast<CG::MatrixSubExpr*>(expr));
            }
        }
    }

    void analyzeStructMemberExpr(CG::Stmt* aStmt, CG::StructMemberExpr* aMember) {
        CG::Type* holderType = aMember->structure()->type();
        // Has to come before the assertions below: a holder of unknown type is neither pointer nor
        // structure and would trip them.
        if (isUnknownKind(holderType)) return;
        if (CG::MemberRefExpr::isa(aMember)) {
            CG::PointerType* structPtrT = CG::PointerType::isa(holderType)
                                              ? static_cast<CG::PointerType*>(holderType)
                                              : nullptr;
            CG_ASSERT(structPtrT);
            // Qualifiers of the pointer itself are dropped, since a const pointer to a writable
            // structure does not make the structure read-only.
            CG::Type* pointee = static_cast<CG::PointerType*>(structPtrT->unqualified())->pointee();
            if (isUnknownKind(pointee)) return;
            CG::StructType* structT =
                CG::StructType::isa(pointee) ? static_cast<CG::StructType*>(pointee) : nullptr;
            CG_ASSERT(structT);
            if (structT->isReadOnly()) fReport(aStmt);
            if (isReadOnly(structT->fieldType(aMember->fieldIndex()))) fReport(aStmt);
            return;
        }
        // A field of a structure value written in full is an address held in the field: what is
        // written is what it points to.
        auto* structure = CG::assertingCast<CG::StructType>(holderType);
        // For a field that points to const int32, stripping leaves const int32 and the write is
        // reported; a field that points to plain int32 passes.
        if (isReadOnly(CG::TypeTools::stripPointer(structure->fieldType(aMember->fieldIndex()))))
            fReport(aStmt);
    }

    void analyzeMatrixSubExpr(CG::Stmt* aStmt, CG::MatrixSubExpr* aElement) {
        CG::Type* holderType = aElement->matrix()->type();
        if (isUnknownKind(holderType)) return;
        CG::PointerType* matPtrT =
            CG::PointerType::isa(holderType) ? static_cast<CG::PointerType*>(holderType) : nullptr;
        CG_ASSERT(matPtrT);
        CG::Type* pointee = static_cast<CG::PointerType*>(matPtrT->unqualified())->pointee();
        if (pointee == nullptr || isUnknownKind(pointee)) return;
        CG::Type* matBaseT = nullptr;
        // The element type lies one step below the pointee: a pointer to a matrix of const int32
        // and a pointer to a pointer to const int32 both end at const int32. Any other pointee has
        // no element type to judge.
        if (CG::MatrixType::isa(pointee))
            matBaseT = static_cast<CG::MatrixType*>(pointee->unqualified())->base();
        else if (CG::PointerType::isa(pointee))
            matBaseT = static_cast<CG::PointerType*>(pointee->unqualified())->pointee();
        else
            return;
        CG_ASSERT(matBaseT);
        if (isReadOnly(matBaseT)) fReport(aStmt);
    }

    Report fReport;
};

} // namespace

CheckWriteToReadOnlyLocation::CheckWriteToReadOnlyLocation(Services const* aServices,
                                                           cdr::CtxCoder const* aCoder)
    : FcnTransform(aServices, aCoder) {}

bool CheckWriteToReadOnlyLocation::skip(Services const*, cdr::CtxCoder const* aCoder) {
    return !aCoder->hasCustomCode();
}

void CheckWriteToReadOnlyLocation::processFcn(CG::Fcn* aFcn) const {
    cdr::FcnInfo const* info = fCtxCoder->getFcnInfo(aFcn);
    // A function without information cannot be traced to user code, so it is passed over.
    if (info == nullptr || !cdr::isUserCode(info->getSource())) return;
    WriteToReadOnlyCheckVisitor visitor([this](CG::Stmt* aStmt) {
        fServices->getErrorManager()->logError(aStmt,
                                               Quorvel::TypeChecking::WriteToReadOnlyLocation());
        // The flag is mutable because processFcn is const. It is raised here and not lowered again
        // between functions, so one write is enough for finalize.
        fFound = true;
    });
    helper::PostOrderTraversor(&visitor).traverse(aFcn);
}

void CheckWriteToReadOnlyLocation::finalize() const {
    if (!fFound) return;
    ErrorManager* errors = fServices->getErrorManager();
    // With a chart coder both the chart and the context get the summary, the chart first; without
    // one, the context alone does.
    if (cdr::ChartCoder* chartCoder = fCtxCoder->getChartCoder()) {
        ir::Chart chart = chartCoder->getChart();
        errors->reportErrorOnChart(
            chart, Quorvel::TypeChecking::WriteToReadOnlyFound(errors->getChartFullName(chart)));
    }
    ir::Context context = fCtxCoder->getContext();
    errors->reportErrorOnContext(
        context, Quorvel::TypeChecking::WriteToReadOnlyFound(errors->getContextFullName(context)));
}

} // namespace QV::xform
