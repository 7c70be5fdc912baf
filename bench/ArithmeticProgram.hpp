#pragma once
// The untyped chart actions of mixed integer and floating arithmetic that the type transforms and
// the whole schedule are timed on, built as a chart's actions arrive:
//
//     d = (a + b) * x + (c - a) / y;      int32 a, b, c, i; double x, y, d
//     i = (a + b) - c * a;
//
// wide: many functions of 32 statements; long: one function.

#include "BenchCases.hpp"
#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/build/TypeChecker.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "coder/CtxCoder.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bench {

/// A context with the functions of one case, untyped, and a coder of the given target that knows
/// them.
struct ArithmeticProgram {
    static constexpr int kWideStatements = 32;
    /// Function kind of a chart action.
    static constexpr QV::CdrFcnTypeEnum kActionFcn = 2;

    std::unique_ptr<CG::Ctx> fCtx = std::make_unique<CG::Ctx>();
    std::unique_ptr<QV::cdr::CtxCoder> fCoder;
    std::unique_ptr<CG::NoTypeChecker> fUntyped = CG::NoTypeChecker::create(fCtx.get());
    std::vector<CG::Fcn*> fFcns;
    std::int64_t fNodes = 0;
    std::int64_t fStatements = 0;

    ArithmeticProgram(std::int64_t aMinNodes, bool aWide,
                      QV::cdr::CodingSettings const& aSettings = {})
        : fCoder(std::make_unique<QV::cdr::CtxCoder>(fCtx.get(), aSettings)) {
        CG::TypeFactory types(fCtx.get());
        CG::VarFactory vars(fCtx.get(), fCtx->globalScope());
        CG::Var* a = vars.createVar("a", types.sint32Type());
        CG::Var* b = vars.createVar("b", types.sint32Type());
        CG::Var* c = vars.createVar("c", types.sint32Type());
        CG::Var* i = vars.createVar("i", types.sint32Type());
        CG::Var* x = vars.createVar("x", types.doubleType());
        CG::Var* y = vars.createVar("y", types.doubleType());
        CG::Var* d = vars.createVar("d", types.doubleType());
        int count = 0;
        while (fNodes < aMinNodes) {
            CG::Fcn* fcn =
                CG::FcnBuilder(fCtx->globalScope(), "f" + std::to_string(++count)).create();
            fFcns.push_back(fcn);
            QV::cdr::FcnInfoSettings info;
            info.fType = kActionFcn;
            fCoder->setFcnInfo(fcn, info);
            CG::CoreConstructionFacade f(fcn, fUntyped.get());
            for (int s = 0; fNodes < aMinNodes && (!aWide || s < kWideStatements); ++s) {
                // Leaf by leaf from left to right, as a reader of the text makes them.
                if (s % 2 == 0) {
                    CG::Expr* target = f.varE(d);
                    CG::Expr* sum = f.addE(f.derefE(a), f.derefE(b));
                    CG::Expr* product = f.multiplyE(sum, f.derefE(x));
                    CG::Expr* difference = f.minusE(f.derefE(c), f.derefE(a));
                    CG::Expr* quotient = f.divisionE(difference, f.derefE(y));
                    f.appendExprS(f.assignE(target, f.addE(product, quotient)));
                } else {
                    CG::Expr* target = f.varE(i);
                    CG::Expr* sum = f.addE(f.derefE(a), f.derefE(b));
                    CG::Expr* product = f.multiplyE(f.derefE(c), f.derefE(a));
                    f.appendExprS(f.assignE(target, f.minusE(sum, product)));
                }
                fNodes += countLastStatementNodes(fcn);
                ++fStatements;
            }
        }
    }
};

} // namespace bench
