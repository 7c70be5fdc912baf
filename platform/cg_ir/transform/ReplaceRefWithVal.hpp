#pragma once
// The conversion of a function's reads through references into value forms. A read of a member,
// an element or the dimensions of something reached through an address reads that address once,
// at the bottom, and takes the parts of the value:
//
//     Deref(MemberRef(p, m))                 =>   MemberVal(Deref(p), m)
//     Deref(MatrixRef(p, i))                 =>   MatrixVal(Deref(p), i)
//     Deref(MatrixDimsRef(p))                =>   MatrixDimsVal(Deref(p))
//     Deref(MatrixRef(MemberRef(p, m), i))   =>   MatrixVal(MemberVal(Deref(p), m), i)
//
// Only a part of a matrix (static or dynamic) or a structure has a value form: a member
// reference must designate a structure, an element or dimensions reference a matrix. A subscript
// of a pointer to a scalar is pointer arithmetic and stays, q[k] reading q and no more; an
// untyped reference counts by the variable below it.
//
// Writes stay references: an assignment's target, a call's output and an address taken are no
// reads. A reference below an address that is read itself (s.p->x reads s.p) becomes its value
// form too. The conversion is the inverse of ExprTools::takeAddress: taking the address of a
// value form gives back the reference.
//
// Each value form has the pointee type of the reference it replaces and the outermost one the
// type of the read; an untyped reference gives an untyped value form. The new nodes take the tags
// of what they replace, and the read is marked as replaced. Detached nodes stay in the graph's
// node list until the next compaction.

namespace CG {

class Fcn;

/// Converts every read through a member, element or dimensions reference in aFcn's graph.
void cg_classic2core_replaceRefWithVal(Fcn* aFcn);

} // namespace CG
