/*
 * Walks the chart's scope twice, first for its variables and then for its functions, and reports
 * what holds complex data through the error manager. processScope drives both walks;
 * checkFunctions calls back into checkVarsInScope for the scopes of each function it examines, so
 * one routine words the errors for both kinds of scope. typeContainsComplex is the single test
 * behind variables and expressions alike. The methods keep no state of their own: the answer of
 * checkFunctions alone carries the outcome up to the closing summary error.
 */
#include "type/CheckRealOnly.hpp"

#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/iterator/OrderedCfgNodeIterator.hpp"
#include "cg_ir/symbol/Const.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeTools.hpp"
#include "coder/CtxCoder.hpp"
#include "coder/Services.hpp"
#include "foundation/Utf.hpp"
#include "framework/Dictionary.hpp"
#include "type/TypeMessages.hpp"

#include <string>
#include <vector>

QV_XFORM_REGISTER(CheckRealOnly)

namespace QV::xform {

namespace {

/// The role of a variable that takes its value from a complex one.
constexpr int kInitializedFromComplexRole = 92;

resource_core::BaseMsgID variableMessage(int aRole, std::u16string aName) {
    // Every role other than 92, including the 0 passed for a variable without information, selects
    // the plain message.
    char const* identifier = aRole == kInitializedFromComplexRole
                                 ? "SymbolIsInitializedFromAComplexType"
                                 : "SymbolIsOfAComplexType";
    return Quorvel::detail::makeMessage(Quorvel::detail::kCdr, identifier, std::move(aName));
}

} // namespace

bool typeContainsComplex(CG::Type* aType) {
    // Matrices and structures nest; the types still to look into wait here.
    std::vector<CG::Type*> pending{aType};
    // The type pushed last is looked into next, so a nested structure is finished before the field
    // after it. For a structure of a double and an inner structure with a complex field, the
    // double is popped and dropped, the inner structure pushes its field, and that field answers
    // true.
    while (!pending.empty()) {
        CG::Type* type = pending.back();
        pending.pop_back();
        if (CG::cg_type_is_complex_any(type)) return true;
        if (type == nullptr) continue;
        CG::Type* plain = type->unqualified();
        if (CG::MatrixType::isa(plain)) {
            pending.push_back(static_cast<CG::MatrixType*>(plain)->base());
        } else if (CG::StructType::isa(plain)) {
            auto* structure = static_cast<CG::StructType*>(plain);
            // Last field first, so that the fields are looked into in order.
            for (int field = structure->numFields(); field-- > 0;)
                pending.push_back(structure->fieldType(field));
        }
    }
    return false;
}

bool CheckRealOnly::skip(Services const*, cdr::CtxCoder const* aCoder) {
    // The null test has to come first, since the other two dereference the coder.
    return aCoder == nullptr || !aCoder->isCodingKTQ() ||
           aCoder->getCompileSettings().settingFlag3();
}

void CheckRealOnly::processScope(CG::Scope* aScope) const {
    checkVarsInScope(aScope);
    // The answer covers expressions only: a function with a complex local but no complex
    // expression gets the error on its variable and no summary.
    if (checkFunctions(aScope))
        fServices->getErrorManager()->reportErrorWithoutLocation(
            Quorvel::detail::makeMessage(Quorvel::detail::kCdr, "NonRealCodeVariables"));
}

void CheckRealOnly::checkVarsInScope(CG::Scope* aScope) const {
    if (aScope == nullptr) return;
    ErrorManager* errors = fServices->getErrorManager();
    for (CG::Symbol* symbol : *aScope) {
        if (!CG::Var::isa(symbol)) continue;
        auto* var = static_cast<CG::Var*>(symbol);
        if (!typeContainsComplex(var->type())) continue;
        cdr::VarInfo const* info = fCtxCoder->getVarInfo(var);
        // A variable without information gets an empty object and so takes the same path as one
        // whose information names no object.
        ir::Object const object = info != nullptr ? ir::Object(info->getObject()) : ir::Object();
        if (object) {
            errors->reportErrorOnObject(
                object, variableMessage(info->getVarType(), errors->getObjectFullName(object)));
        } else {
            // Nothing in the chart to point at: the variable goes by its own name.
            int const role = info != nullptr ? info->getVarType() : 0;
            char const* name = var->name() != nullptr ? var->name() : "";
            errors->reportErrorWithoutLocation(
                variableMessage(role, foundation::utf8ToUtf16(name)));
        }
    }
}

bool CheckRealOnly::checkFunctions(CG::Scope* aScope) const {
    if (aScope == nullptr) return false;
    bool found = false;
    for (CG::Symbol* symbol : *aScope) {
        if (!CG::Const::isa(symbol) || !CG::cg_const_is_function(static_cast<CG::Const*>(symbol)))
            continue;
        auto* fcn = static_cast<CG::Fcn*>(symbol);
        // A function without information is of no special kind.
        cdr::FcnInfo const* info = fCtxCoder->getFcnInfo(fcn);
        // Comes ahead of the scope checks, so that neither the variables nor the body of such a
        // function is examined.
        if (info != nullptr && cdr::isEpx(info->getType())) continue;
        checkVarsInScope(fcn->ioScope());
        checkVarsInScope(fcn->localScope());
        // Tested after the variables, so a function without a graph still has those of both scopes
        // reported.
        if (fcn->cfg() == nullptr) continue;
        for (CG::Stmt* stmt : CG::statements(fcn->cfg()))
            for (CG::Expr* expr : CG::postOrder<CG::Expr>(stmt)) {
                // Operands come before the expression that uses them and each node is judged
                // alone, so one complex leaf can raise an error at every level up to where the
                // type turns real.
                if (expr->type() == nullptr || !typeContainsComplex(expr->type())) continue;
                fServices->getErrorManager()->logError(
                    expr, Quorvel::detail::makeMessage(Quorvel::detail::kCdr,
                                                       "RealOnlyComplexErrInExpression"));
                found = true;
            }
    }
    return found;
}

} // namespace QV::xform
