/*
 * Reads small pieces of program text into an IR context, types them with the domain type checker
 * and turns the resulting diagnostics into values that a test can compare. typeExpr makes a
 * function, reads the expression into its scope and sets the type of each node; blames then reads
 * what the shared services gathered. The checker, reader and coder all work on the one context
 * that the rig owns.
 */
#include "support/CheckerRig.hpp"

#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/iterator/ExprPostOrderIterator.hpp"
#include "cg_ir/print/Printer.hpp"
#include "type/QuorvelDomainTypeChecker.hpp"

#include <ostream>

namespace QvTest {

std::ostream& operator<<(std::ostream& aOut, Blame const& aBlame) {
    // Either adds no suffix, so an expected row that leaves the delivery open prints just the
    // identifier and the place.
    char const* how = aBlame.fHow == Delivery::Logged     ? " (logged)"
                      : aBlame.fHow == Delivery::Reported ? " (reported)"
                                                          : "";
    return aOut << aBlame.fIdentifier << " at " << aBlame.fNode << how;
}

CG::TargetWordLengths target32() {
    CG::TargetWordLengths target;
    target.fLong = 32;
    target.fPointer = 32;
    return target;
}

CheckerRig::CheckerRig(CG::TargetWordLengths aTarget, QV::TransformOptionSettings aOptions)
    : fCtx(std::make_unique<CG::Ctx>(aTarget)), fTypes(fCtx.get()), fServices(aOptions),
      fCoder(std::make_unique<QV::cdr::CtxCoder>(fCtx.get(), QV::cdr::CodingSettings{})),
      fReader(std::make_unique<IrReader>(fCtx.get(), Typing::None)),
      fChecker(std::make_unique<QV::xform::QuorvelDomainTypeChecker>(fCtx.get(), fCoder.get(),
                                                                     &fServices, false)) {}

CheckerRig::~CheckerRig() {
    // The checker hands its records to the coder context, which must still be there.
    fChecker.reset();
}

CG::Type* CheckerRig::typeExpr(std::string_view aDecls, std::string_view aExpr) {
    // The counter goes up before it is used, so the functions are named f1, f2 and so on, one for
    // each expression.
    fFcn = fReader->readFcn(aDecls, "", "f" + std::to_string(++fFcnCount));
    fRoot = fReader->readExpr(fFcn, aExpr);
    for (CG::Expr* expr : CG::postOrder<CG::Expr>(fRoot))
        expr->setType(fChecker->expectedType(expr));
    return fRoot->type();
}

CG::Type* CheckerRig::type(std::string_view aText) { return fReader->readType(aText); }

std::string CheckerRig::text(CG::Type const* aType) {
    return aType != nullptr ? CG::printType(aType) : "null";
}

std::vector<Blame> CheckerRig::blames() const {
    std::vector<Blame> out;
    for (host::Diagnostic const& diagnostic : fServices.errors().diagnostics()) {
        // A node that is no expression is described by the place text of its diagnostic.
        CG::Expr const* expr = CG::Expr::isa(diagnostic.fNode)
                                   ? static_cast<CG::Expr const*>(diagnostic.fNode)
                                   : nullptr;
        out.push_back({diagnostic.fMessage.identifier(),
                       expr != nullptr ? CG::printExpr(expr) : diagnostic.fPlace,
                       diagnostic.fLogged ? Delivery::Logged : Delivery::Reported});
    }
    return out;
}

} // namespace QvTest
