#pragma once
// Reads the printer's one-line notation back into IR, so that a test is text in and text out:
// printBody(read(text), {true}) == text for every construct the printer writes.
//
// Declarations, apart by semicolons:
//
//     int32 a, b; double[3] m; struct S { int32 x; double y; } s; enum E { A, B = 4 } e;
//     in int32 u; out double v;                 parameters of the function read
//     global int32 g;                           a variable of the global scope, as chart data are
//     fcn g(int32, double) -> (int32);          a prototype in the global scope, usable in calls
//     pure fcn h(int32) -> (int32 y1, int32 y2);
//     builtin fcn b(int32) -> (int32);          a function of the target language
//     fcn v(int32, ...);                        one that takes more inputs than it declares
//
// Types are spelt as Type::toString writes them. Variables are locals of the function read unless
// marked in or out; prototypes, structures and enumerations go into the global scope.
//
// Statements and expressions are the printer's. A variable in value position reads as
// Deref(VarExpr); where an address belongs (an assignment's target, the operand of an increment,
// the base of .f or [i], an output of [y1, y2] = h(a), a loop index) it is the VarExpr itself, and
// &x is that VarExpr in value position. (e).f and (e)[i] are the value forms MemberVal and
// MatrixVal. @Name(args) makes the node kind of that name: a chart kind, ChartStmt4050 or
// ChartExpr4050, or a kind of the IR such as @AddAssignExpr(a, 1); when the global scope holds a
// function named @Name, as the chart coder names some of its own, it is a call of it. A minus
// directly before a number makes a negative constant: -2 is a constant, - 2 negates one. In untyped
// IR the printer names a member by its index, s.#0, and so may the text.
//
// A failure throws std::runtime_error with the line and column and the line itself.

#include <memory>
#include <string>
#include <string_view>

namespace CG {
class Cfg;
class Ctx;
class Expr;
class Fcn;
class NoTypeChecker;
class Type;
class TypeChecker;
} // namespace CG

namespace QvTest {

/// How the nodes that are read get their types.
enum class Typing : unsigned char {
    /// The context's own type checker types every node.
    Core,
    /// NoTypeChecker: nodes stay untyped, for a type checker to type later.
    None,
};

class IrReader {
public:
    explicit IrReader(CG::Ctx* aCtx, Typing aTyping = Typing::Core);
    IrReader(IrReader const&) = delete;
    IrReader& operator=(IrReader const&) = delete;
    ~IrReader();

    /// A new function of that name in the global scope, declared by aDecls, with aBody as body.
    CG::Fcn* readFcn(std::string_view aDecls, std::string_view aBody,
                     std::string_view aName = "step");
    /// Appends aBody to aFcn's body, names found as readFcn finds them: functions that call one
    /// another are read first with empty bodies, then given their bodies.
    void readBody(CG::Fcn* aFcn, std::string_view aBody);
    /// An expression in value position, made in aFcn's graph and left detached; names are those
    /// of aFcn's scopes and of the global scope.
    CG::Expr* readExpr(CG::Fcn* aFcn, std::string_view aText);
    /// A type as Type::toString spells it; structures and enumerations are looked up by name.
    CG::Type* readType(std::string_view aText);

    /// Null for the context's own type checker.
    CG::TypeChecker* typeChecker() const;

private:
    CG::Ctx* fCtx;
    std::unique_ptr<CG::NoTypeChecker> fUntyped;
};

/// A function read into a context of its own.
struct ReadResult {
    std::unique_ptr<CG::Ctx> fCtx;
    CG::Fcn* fFcn = nullptr;
    CG::Cfg* cfg() const;
};

ReadResult readFcn(std::string_view aDecls, std::string_view aBody, Typing aTyping = Typing::Core);

/// The body of a graph on one line, as the tables of the tests write it.
std::string bodyText(CG::Cfg const* aCfg);

} // namespace QvTest
