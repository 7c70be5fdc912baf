#pragma once
// Element-wise comparison and assignment of aggregate values. Structures and matrices, nested to
// any depth, become one loop per matrix dimension around one statement per scalar element, in
// member order. With struct S { double a; double m[2]; } and values s and t of it:
//
//     buildStructEqualFcn(scope, s, t, errors) adds
//         fcn hasChangedComparison(struct S lLHS, struct S lRHS) -> (boolean toReturn) {
//             toReturn = true;
//             toReturn = toReturn && (lLHS).a == (lRHS).a;
//             for (i = 0; i < (dimsof((lLHS).m))[0u]; i += 1) {
//                 toReturn = toReturn && ((lLHS).m)[i] == ((lRHS).m)[i];
//             }
//         }
//     buildStructAssignmentExpr(facade, s, t, errors) appends
//         s.a = (t).a;
//         for (i = 0; i < (dimsof((s).m))[0u]; i += 1) { s.m[i] = ((t).m)[i]; }
//
// The inequality form starts from false and uses || and !=. The loop bounds are the left
// operand's sizes at run time. Pointers are followed at the operands only: a member or element of
// pointer type is one value, so a structure that points to itself ends, and so are unions and
// classes. Operands of different shapes (a member more or fewer, a matrix against anything else,
// a different number of dimensions or a different fixed size) are reported once, as the message
// Quorvel:cdr changeDetectionCompareFailure; what was emitted before stays, and the loops that
// were open are closed, so that the code remains well-formed.
//
// Nothing in this library calls these builders; the change detection of other libraries does.

#include "qv_xform_export.hpp"

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace CG {
class CoreConstructionFacade;
class Expr;
class Fcn;
class Scope;
class Type;
class Var;
} // namespace CG

namespace QV {
class ErrorManager;
} // namespace QV

namespace QV::xform {

/// What a comparison function answers.
enum class CompMode : std::uint32_t {
    /// Whether all elements are equal.
    Equal = 0,
    /// Whether some element differs.
    NotEqual = 1,
};

/// One level of one operand's expansion: the value there, its address when the operand is
/// written, its type, and the loop indices of a matrix level once the walk has entered it.
class QV_XFORM_EXPORT AggregateTypeExprTreeNode {
public:
    /// The node of an operand: a deep copy of aRoot read through every pointer level, with its
    /// address when aTakeAddress. An operand of the untyped type fails an assertion.
    AggregateTypeExprTreeNode(CG::CoreConstructionFacade* aFacade, CG::Expr* aRoot,
                              bool aTakeAddress);

    /// The type of fExpr's value: fType, read through its pointers for an operand.
    CG::Type* valueType() const;
    /// Compared or assigned as one value: anything but a structure or a matrix, a member or an
    /// element of pointer type among them.
    bool isLeaf() const;
    /// One level down: a structure's members in member order, or a matrix's element at
    /// fIndexVars, which the walk must have set; nothing for a leaf.
    std::vector<AggregateTypeExprTreeNode> children() const;

    CG::CoreConstructionFacade* fFacade;
    /// The address of fExpr, or null when the operand is only read.
    CG::Expr* fAddrExpr = nullptr;
    CG::Expr* fExpr = nullptr;
    /// For an operand, its type before the pointers were followed; null for none.
    CG::Type* fType = nullptr;
    /// One index variable per dimension of a matrix level, outermost first.
    std::vector<CG::Var*> fIndexVars;
    /// 0 until the node has been entered and expanded, then 1.
    std::uint32_t fVisited = 0;
    /// Set for the node of an operand, the only level whose pointers are followed.
    bool fIsRoot = false;

private:
    AggregateTypeExprTreeNode(CG::CoreConstructionFacade* aFacade, CG::Expr* aAddrExpr,
                              CG::Expr* aExpr, CG::Type* aType)
        : fFacade(aFacade), fAddrExpr(aAddrExpr), fExpr(aExpr), fType(aType) {}
};

/// Depth first over one operand's tree, the current node last on the stack. Every node is
/// current twice: entered (fVisited 0) before its subtree, and left (fVisited 1) after it.
class QV_XFORM_EXPORT AggregateTypeExprTreeIterator {
public:
    explicit AggregateTypeExprTreeIterator(AggregateTypeExprTreeNode aRoot);

    bool atEnd() const { return fStack.empty(); }
    AggregateTypeExprTreeNode& operator*() { return fStack.back(); }
    /// An entered node is expanded, and its first child becomes current; a left one is finished.
    AggregateTypeExprTreeIterator& operator++();

    std::deque<AggregateTypeExprTreeNode> fStack;
};

/// Receives the current nodes of one step, one per operand in operand order; it may change them.
using AggregateLeafAction = std::function<void(std::vector<AggregateTypeExprTreeNode*> const&)>;
using AggregateMismatchAction = std::function<void()>;

/// Walks the trees of all operands in lockstep, handing each step to aLeafAction. When the shapes
/// part (a tree runs out before another, or a matrix is entered on one side without a matrix of
/// the same number of dimensions and fixed sizes on every other), it calls aMismatchAction once
/// and stops, before the action sees that step.
QV_XFORM_EXPORT void walkAggregateTypeExprTrees(std::vector<CG::Expr*> const& aRoots,
                                                std::vector<bool> const& aTakeAddress,
                                                CG::CoreConstructionFacade& aFacade,
                                                AggregateLeafAction const& aLeafAction,
                                                AggregateMismatchAction const& aMismatchAction);

/// A new function hasChangedComparison(lLHS, lRHS) -> (bool toReturn) in aScope that answers
/// whether the two values are equal (aMode Equal) or differ (NotEqual). A shape mismatch is
/// reported on aWhere.
QV_XFORM_EXPORT CG::Fcn* buildStructCompareFcn(CG::Scope* aScope, CG::Type* aLhsType,
                                               CG::Type* aRhsType, CompMode aMode,
                                               ErrorManager* aErrorManager, CG::Expr* aWhere);

/// The comparison functions for the types of two values; a mismatch is reported on aLhs.
QV_XFORM_EXPORT CG::Fcn* buildStructEqualFcn(CG::Scope* aScope, CG::Expr* aLhs, CG::Expr* aRhs,
                                             ErrorManager* aErrorManager);
QV_XFORM_EXPORT CG::Fcn* buildStructNotEqualFcn(CG::Scope* aScope, CG::Expr* aLhs, CG::Expr* aRhs,
                                                ErrorManager* aErrorManager);

/// Appends, where aFacade appends, the assignment of aRhs to aLhs element by element. A shape
/// mismatch is reported on aLhs.
QV_XFORM_EXPORT void buildStructAssignExpr(CG::CoreConstructionFacade& aFacade, CG::Expr* aLhs,
                                           CG::Expr* aRhs, ErrorManager* aErrorManager);
QV_XFORM_EXPORT void buildStructAssignmentExpr(CG::CoreConstructionFacade& aFacade, CG::Expr* aLhs,
                                               CG::Expr* aRhs, ErrorManager* aErrorManager);

} // namespace QV::xform
