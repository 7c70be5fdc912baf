#pragma once
// C-like text of IR that a person reads at a glance: if (x > 0) { y = (double)x; }
//
// A variable read is its name; an address stands bare where an address belongs (the target of an
// assignment, the base of a member or element reference) and as &v elsewhere. Casts, static
// expansions and the chart's own nodes are visible: (double)x, expand<double[3]>(x),
// @DataCheck(x, 3u). Constants carry a suffix for their type unless they are int32 or double.

#include <string>

namespace CG {

class Cfg;
class Expr;
class Fcn;
class Scope;
class Stmt;
class Type;

struct PrintOptions {
    /// Everything on one line, statements apart by a space: the form of test tables.
    bool fOneLine = false;
    /// Spaces per level of nesting, when not on one line.
    int fIndent = 4;
};

std::string printExpr(Expr const* aExpr);
/// One statement; an if or a loop with everything up to its end.
std::string printStmt(Stmt const* aStmt, PrintOptions const& aOptions = {});
/// The statements of a graph from its start to its end.
std::string printBody(Cfg const* aCfg, PrintOptions const& aOptions = {});
/// A function: its parameters, its locals and its body.
std::string printFcn(Fcn const* aFcn, PrintOptions const& aOptions = {});
/// Every variable and function of a scope and of the scopes nested in it, in member order.
std::string printScope(Scope const* aScope, PrintOptions const& aOptions = {});
std::string printType(Type const* aType);

} // namespace CG
