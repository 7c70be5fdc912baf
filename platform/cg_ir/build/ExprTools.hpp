#pragma once
// Rewrites of whole expressions that the builders share.

#include <functional>
#include <source_location>
#include <span>

namespace CG {

class Edge;
class Expr;
class ExprStmt;
class NodeFactory;
class StaticMatrixType;
class TypeFactory;
class Var;

namespace ExprTools {

/// The address of the value that aValue reads. A read through an address gives that address; a
/// member, an element or the dimensions of such a value give the reference form on its address:
///
///     MatrixVal(MemberVal(Deref(p), m), i)   =>   MatrixRef(MemberRef(p, m), i)
///
/// Each new node is typed as a pointer to the value's type (by the factory's checker when the
/// value is untyped) and made at aOrigin. aValue is used up: its address and its subscripts move
/// into the answer. A value that is no such read has no address and fails an assertion. aFlag is
/// reserved; no caller sets it.
Expr* takeAddress(NodeFactory& aNodes, TypeFactory const& aTypes, Expr* aValue, bool aFlag,
                  std::source_location aOrigin = std::source_location::current());

/// Computes aExpr into a new temporary of its type, a local of the function, and leaves a read of
/// the temporary in its place; answers that read (a dereference of the temporary's address):
///
///     y = f(a + b);   =>   temp = a + b; y = f(temp);
///
/// The assignment goes on aEdge when one is given. Otherwise it goes before the statement that
/// holds aExpr on every way in that reaches the expression: all edges that enter the statement
/// lead to the one assignment; a loop head's start is computed on entry only, its step on the way
/// back only, and the other operands on both ways. aAssignStmt, when given, receives the
/// assignment (the first, for a loop head that gets two). aExpr must be typed and, without aEdge,
/// belong to a statement.
Expr* hoistExpr(Expr* aExpr, NodeFactory* aNodes, Edge* aEdge, ExprStmt** aAssignStmt,
                std::source_location aOrigin = std::source_location::current());

/// Puts a statement that aMake builds after every evaluation of aExpr, one on each way on: on
/// each out-edge of the statement that holds aExpr (an if has two); for the end of a loop, on
/// both ways out of the loop's test, which reads it; for a loop's start or step, after the head,
/// which both ways in reach. There each of aHoisted, assignments that hoistExpr placed for the
/// operand, is also made on the way in that hoisting left out, so that what follows the head
/// sees a value fresh on both:
///
///     if (f(&temp) > 0) {}   =>   if (f(&temp) > 0) { a = temp; } else { a = temp; }
///
/// With aMakeBefore, a statement that it builds also goes before a loop head whose start or step
/// holds aExpr, on the way in that does not compute it, every edge of that way passing through it,
/// so that this way can make what follows the head harmless: with aMake building a = t and
/// aMakeBefore t = a, a start g(&t) leaves t = a at the end of the body and a = t after the head,
/// and the way back copies a onto itself.
///
/// aExpr must belong to a statement.
void placeAfterEvaluation(Expr* aExpr, std::span<ExprStmt* const> aHoisted,
                          std::function<ExprStmt*()> const& aMake,
                          std::function<ExprStmt*()> const& aMakeBefore = {});

/// Puts aStmt before every evaluation of aExpr: on each way into the statement that holds aExpr
/// through which control reaches it, every edge of that way passing through aStmt first. A loop
/// head's start is computed on entry only, its step on the way back only, and the other operands
/// on both ways; each way after the first gets a deep copy of aStmt:
///
///     for (i = 0; i < (a = b); i += 1) {}   =>   a = b; for (i = 0; i < a; i += 1) { a = b; }
///
/// For any other statement that is just before it. aExpr must belong to a statement, and aStmt
/// must not be placed yet; when no way reaches aExpr, aStmt stays unplaced.
void placeBeforeEvaluation(Expr* aExpr, ExprStmt* aStmt);

/// Whether aValue is a read that takeAddress can turn into the address of a variable: a read of
/// a variable, or, with aThroughParts, of a member or element of one (by reference or by value
/// form, seen through casts that leave the address as it is). aVar then receives the variable;
/// otherwise it is left as it was.
bool canBeFcnInput(Expr* aValue, Var*& aVar, bool aThroughParts);

/// The expression at the root of the memory that an address names: the address itself, seen
/// through element, member, dimensions, reshape and expansion references down to what they refer
/// into (a variable reference, a pointer read, a call). Null for a null address.
Expr* getRootMemoryExpr(Expr* aAddress);

/// What getVarSkipRhsNoOp sees through besides casts that leave the value as it is.
enum VarLookupFlags : int {
    /// Only the variable reference itself.
    kVarItself = 0,
    /// Also member and element references and values, down to the variable that holds them.
    kThroughMembersAndElements = 1,
};

/// The variable that an address names, seen through casts to the operand's own type; null when
/// the address is not that of a variable (a pointer read, a call, or, without
/// kThroughMembersAndElements, a part of a variable).
Var* getVarSkipRhsNoOp(Expr* aAddress, int aFlags);

} // namespace ExprTools

namespace SizeTools {

/// The dimension sizes of a static matrix type as a constant vector of the target's unsigned
/// integers, one entry per dimension; every size must be known.
Expr* dimsValExprOfStaticMatrixType(NodeFactory& aNodes, StaticMatrixType const* aType,
                                    std::source_location aOrigin = std::source_location::current());

} // namespace SizeTools

} // namespace CG
