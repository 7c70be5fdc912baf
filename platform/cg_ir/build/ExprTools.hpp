#pragma once
// Rewrites of whole expressions that the builders share.

#include <source_location>

namespace CG {

class Expr;
class NodeFactory;
class TypeFactory;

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

} // namespace ExprTools

} // namespace CG
