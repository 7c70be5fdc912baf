#pragma once
// A domain type checker ready for a test: a context with a 32-bit target, the host's services and
// a coder context. An expression is read untyped and typed bottom-up by the checker, as the type
// checking transform types a function; the diagnostics are read as identifiers and the printed
// nodes they blame.

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "coder/CtxCoder.hpp"
#include "host/HostServices.hpp"
#include "support/IrReader.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace QV::xform {
class QuorvelDomainTypeChecker;
}

namespace QvTest {

/// How a diagnostic came: logged, so that the rule ends with the error type, or reported, so that
/// the rule goes on. A row that leaves it at Either matches both.
enum class Delivery { Either, Logged, Reported };

/// The identifier of a diagnostic, the node it blames, as the printer writes it, and how it came.
struct Blame {
    std::string fIdentifier;
    std::string fNode;
    Delivery fHow = Delivery::Either;
    bool operator==(Blame const& aOther) const {
        return fIdentifier == aOther.fIdentifier && fNode == aOther.fNode &&
               (fHow == aOther.fHow || fHow == Delivery::Either || aOther.fHow == Delivery::Either);
    }
};
std::ostream& operator<<(std::ostream& aOut, Blame const& aBlame);

/// Word lengths of a 32-bit target: char 8, short 16, int 32, long 32, long long 64.
CG::TargetWordLengths target32();

class CheckerRig {
public:
    explicit CheckerRig(CG::TargetWordLengths aTarget = target32(),
                        QV::TransformOptionSettings aOptions = {});
    ~CheckerRig();

    /// Declares aDecls for a function of an empty body, then reads aExpr in value position and
    /// types each node after its operands. Answers the type of the root.
    CG::Type* typeExpr(std::string_view aDecls, std::string_view aExpr);
    /// The expression typed last.
    CG::Expr* root() const { return fRoot; }
    /// The function whose scope the last expression was read in.
    CG::Fcn* fcn() const { return fFcn; }
    /// A type as the printer spells it.
    CG::Type* type(std::string_view aText);
    /// The type as the printer writes it, or "null".
    static std::string text(CG::Type const* aType);

    /// Everything logged or reported so far, in order, each with how it came.
    std::vector<Blame> blames() const;

    CG::Ctx& ctx() { return *fCtx; }
    CG::TypeFactory& types() { return fTypes; }
    host::HostServices& services() { return fServices; }
    QV::cdr::CtxCoder& coder() { return *fCoder; }
    QV::xform::QuorvelDomainTypeChecker& checker() { return *fChecker; }

private:
    std::unique_ptr<CG::Ctx> fCtx;
    CG::TypeFactory fTypes;
    host::HostServices fServices;
    std::unique_ptr<QV::cdr::CtxCoder> fCoder;
    std::unique_ptr<IrReader> fReader;
    std::unique_ptr<QV::xform::QuorvelDomainTypeChecker> fChecker;
    CG::Fcn* fFcn = nullptr;
    CG::Expr* fRoot = nullptr;
    int fFcnCount = 0;
};

} // namespace QvTest
