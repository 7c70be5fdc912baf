/*
 * Expands comparison and assignment of aggregates into scalar statements inside counted loops.
 * Each operand becomes a tree of nodes, and walkAggregateTypeExprTrees advances one iterator per
 * operand in lockstep, checking shapes before every step. ElementwiseEmitter acts on each step: it
 * opens loops where a matrix is entered, closes them where it is left, and appends one statement
 * per leaf, made by the callback of the comparison or assignment builder. The emitter must act
 * before the iterators advance, because expanding a matrix node needs the index variables that the
 * emitter stores in it.
 */
#include "helper/StructFcnBuilder.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/build/ExprTools.hpp"
#include "cg_ir/build/TypeChecker.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/type/TypeTools.hpp"
#include "coder/Services.hpp"
#include "foundation/BaseMsgID.hpp"

#include <algorithm>
#include <utility>

namespace QV::xform {

namespace {

CG::Type* typeOf(CG::Expr const* aExpr) { return aExpr != nullptr ? aExpr->type() : nullptr; }

/// The matrix that a node enters at this step, or null.
CG::MatrixType const* enteredMatrix(AggregateTypeExprTreeNode const& aNode) {
    // The leaving step counts as no matrix: the shapes were compared when the level was entered,
    // so only that first step has to be checked.
    if (aNode.fVisited != 0) return nullptr;
    CG::Type* type = aNode.valueType();
    return CG::MatrixType::isa(type) ? static_cast<CG::MatrixType const*>(type->unqualified())
                                     : nullptr;
}

/// Whether one set of loops serves both: as many dimensions, and no two fixed sizes that differ.
bool sameShape(CG::MatrixType const* aLeft, CG::MatrixType const* aRight) {
    if (aLeft->numDimensions() != aRight->numDimensions()) return false;
    // Only a static matrix has fixed sizes; a dynamic one's are upper bounds.
    if (!CG::StaticMatrixType::isa(aLeft) || !CG::StaticMatrixType::isa(aRight)) return true;
    // A size unknown on either side settles nothing and passes: 2x3 agrees with 2x3 and with
    // 2x(unknown), but not with 2x4.
    for (int d = 0; d < aLeft->numDimensions(); ++d) {
        std::uint64_t left = aLeft->dimension(d);
        std::uint64_t right = aRight->dimension(d);
        if (left != right && left != CG::MatrixType::kUnknownSize &&
            right != CG::MatrixType::kUnknownSize)
            return false;
    }
    return true;
}

/// Loops are opened for the first operand's matrices only, and the elements of a matrix exist
/// only inside them: a matrix entered on any side must be entered on every side, in one shape.
bool shapesAgree(std::vector<AggregateTypeExprTreeNode*> const& aNodes) {
    CG::MatrixType const* first = enteredMatrix(*aNodes.front());
    return std::all_of(aNodes.begin(), aNodes.end(), [first](AggregateTypeExprTreeNode* aNode) {
        CG::MatrixType const* matrix = enteredMatrix(*aNode);
        // If either side is no matrix here, they agree only when neither is. A scalar against a
        // matrix therefore fails before a loop is opened for it.
        if (matrix == nullptr || first == nullptr) return matrix == first;
        return sameShape(first, matrix);
    });
}

/// The statement of one scalar element, from the left and the right operand's nodes.
using ElementStatement =
    std::function<CG::Expr*(AggregateTypeExprTreeNode const&, AggregateTypeExprTreeNode const&)>;

/// The action of every step: loops around a matrix level of the first operand, and a statement
/// where a leaf is entered. It counts the loops it holds open, so that a walk cut short can close
/// them and leave the facade where it was.
class ElementwiseEmitter {
public:
    ElementwiseEmitter(CG::CoreConstructionFacade& aFacade, ElementStatement aElement)
        : fFacade(aFacade), fElement(std::move(aElement)) {}

    // The first operand alone decides what is emitted; shapesAgree has already made sure that the
    // others enter a matrix at the same step. A matrix is never a leaf, so one step either handles
    // loops or appends a statement, not both.
    void step(std::vector<AggregateTypeExprTreeNode*> const& aNodes) {
        AggregateTypeExprTreeNode& left = *aNodes.front();
        CG::Type* type = left.valueType();
        if (CG::MatrixType::isa(type)) {
            if (left.fVisited == 0)
                openLoops(aNodes, static_cast<CG::MatrixType*>(type->unqualified()));
            else
                closeLoops(left.fIndexVars.size());
        }
        // A leaf is current twice, like every node, so the test of fVisited keeps its statement
        // from being emitted a second time.
        if (left.isLeaf() && left.fVisited == 0)
            fFacade.append(fFacade.exprS(fElement(left, *aNodes[1])));
    }

    void closeOpenLoops() { closeLoops(fOpenLoops); }

private:
    void openLoops(std::vector<AggregateTypeExprTreeNode*> const& aNodes,
                   CG::MatrixType const* aMatrix) {
        CG::CoreConstructionFacade& f = fFacade;
        std::vector<CG::Var*> indexVars;
        // For a 2x3 matrix this makes two variables, and the loop over dimension 0 becomes the
        // outer one.
        for (int d = 0; d < aMatrix->numDimensions(); ++d)
            indexVars.push_back(f.localV("i", f.sint32T()));
        // Every operand reads its element at the same indices.
        for (AggregateTypeExprTreeNode* node : aNodes) node->fIndexVars = indexVars;
        // The sizes come from the first operand's expression as it stands at this level, so for a
        // matrix inside an array of structures it already contains the outer index variables. Each
        // loop bound gets a clone of its own.
        CG::Expr* dims = f.matrixDimsValE(f.cloneE(aNodes.front()->fExpr));
        for (std::size_t d = 0; d < indexVars.size(); ++d) {
            CG::Expr* dimension = f.constE(f.constFactory().unsignedInt32Const(d));
            CG::Expr* size = f.matrixElementE(f.cloneE(dims), {&dimension, 1});
            f.beginCFor(f.varE(indexVars[d]), f.sint32E(0), size, f.sint32E(1));
        }
        fOpenLoops += indexVars.size();
    }

    // The count is taken by value, so closeOpenLoops can pass fOpenLoops itself: the loop runs the
    // full count before the member is reduced to zero.
    void closeLoops(std::size_t aCount) {
        for (std::size_t i = 0; i < aCount; ++i) fFacade.endCFor();
        fOpenLoops -= aCount;
    }

    CG::CoreConstructionFacade& fFacade;
    ElementStatement fElement;
    // Loops open at this point over all nested matrix levels: inside a vector member of the
    // elements of a 2x3 matrix it is 3.
    std::size_t fOpenLoops = 0;
};

void reportMismatch(ErrorManager* aErrorManager, CG::Expr* aWhere) {
    resource_core::BaseMsgID const message("Quorvel:cdr", "changeDetectionCompareFailure", 0);
    aErrorManager->reportError(aWhere, message);
}

/// Walks two operands with the emitter; on a mismatch, reports it on aWhere and closes the loops.
void emitElementwise(CG::CoreConstructionFacade& aFacade, CG::Expr* aLhs, bool aTakeLhsAddress,
                     CG::Expr* aRhs, ElementStatement aElement, ErrorManager* aErrorManager,
                     CG::Expr* aWhere) {
    // Both callbacks hold the emitter by reference, which is enough because the walk is finished
    // before this function returns.
    ElementwiseEmitter emitter(aFacade, std::move(aElement));
    walkAggregateTypeExprTrees(
        {aLhs, aRhs}, {aTakeLhsAddress, false}, aFacade,
        [&emitter](std::vector<AggregateTypeExprTreeNode*> const& aNodes) { emitter.step(aNodes); },
        [&] {
            reportMismatch(aErrorManager, aWhere);
            emitter.closeOpenLoops();
        });
}

} // namespace

AggregateTypeExprTreeNode::AggregateTypeExprTreeNode(CG::CoreConstructionFacade* aFacade,
                                                     CG::Expr* aRoot, bool aTakeAddress)
    : fFacade(aFacade), fIsRoot(true) {
    // The copy leaves the caller's tree untouched, whatever is built around it below.
    CG::Expr* cExpr = aRoot->cloneDeep();
    CG_ASSERT(!CG::UntypedType::isa(cExpr->type()));
    // Must be set before the loop, since valueType() reads it. For an operand of type S** the loop
    // adds two dereferences, fExpr becomes the S value, and fType remains S**.
    fType = cExpr->type();
    for (CG::Type* type = fType; type != valueType();
         type = static_cast<CG::PointerType*>(type->unqualified())->pointee())
        cExpr = fFacade->derefE(cExpr);
    fExpr = cExpr;
    // The address is taken after the dereferences, so for a pointer operand the target is what it
    // points to, not the pointer.
    if (aTakeAddress)
        fAddrExpr = CG::ExprTools::takeAddress(fFacade->nodeFactory(), fFacade->typeFactory(),
                                               fFacade->cloneE(fExpr), false);
}

CG::Type* AggregateTypeExprTreeNode::valueType() const {
    return fIsRoot ? CG::TypeTools::stripPointerRecursively(fType) : fType;
}

bool AggregateTypeExprTreeNode::isLeaf() const {
    CG::Type* type = valueType();
    return !CG::StructType::isa(type) && !CG::MatrixType::isa(type);
}

// Value and address of a child are built side by side from those of this node. An operand without
// an address therefore has none at any depth, and one that has it passes it down to every leaf.
std::vector<AggregateTypeExprTreeNode> AggregateTypeExprTreeNode::children() const {
    std::vector<AggregateTypeExprTreeNode> children;
    if (isLeaf()) return children;
    CG::CoreConstructionFacade& f = *fFacade;
    CG::Type* type = valueType()->unqualified();
    if (CG::StructType::isa(type)) {
        auto const* record = static_cast<CG::StructType const*>(type);
        for (int field = 0; field < record->numFields(); ++field) {
            CG::Expr* address =
                fAddrExpr != nullptr ? f.structMemberRefE(f.cloneE(fAddrExpr), field) : nullptr;
            children.push_back(AggregateTypeExprTreeNode(fFacade, address,
                                                         f.structMemberE(f.cloneE(fExpr), field),
                                                         record->fieldType(field)));
        }
        return children;
    }
    bool const hasIndices =
        fIndexVars.size() ==
        static_cast<std::size_t>(static_cast<CG::MatrixType*>(type)->numDimensions());
    // Holds only if the step's action has stored the index variables before the iterator advances.
    CG_ASSERT(hasIndices);
    std::vector<CG::Expr*> indices;
    for (CG::Var* index : fIndexVars) indices.push_back(f.derefE(f.varE(index)));
    CG::Expr* address = nullptr;
    if (fAddrExpr != nullptr) {
        // The value expression takes the original index reads, so the address gets clones and the
        // two trees share no nodes.
        std::vector<CG::Expr*> addressIndices;
        for (CG::Expr* index : indices) addressIndices.push_back(f.cloneE(index));
        address = f.matrixElementRefE(f.cloneE(fAddrExpr), addressIndices);
    }
    // One child stands for all elements: a 2x3 matrix yields a single element expression with two
    // indices, and the loops around it do the repetition.
    children.push_back(AggregateTypeExprTreeNode(fFacade, address,
                                                 f.matrixElementE(f.cloneE(fExpr), indices),
                                                 CG::TypeTools::baseType(type)));
    return children;
}

AggregateTypeExprTreeIterator::AggregateTypeExprTreeIterator(AggregateTypeExprTreeNode aRoot) {
    fStack.push_back(std::move(aRoot));
}

// The node goes back under its children with its index variables intact, and their number later
// tells the emitter how many loops to close. A structure with a scalar a and a vector m runs:
// structure, a, a left, m, element, element left, m left, structure left.
AggregateTypeExprTreeIterator& AggregateTypeExprTreeIterator::operator++() {
    CG_ASSERT(!fStack.empty());
    AggregateTypeExprTreeNode node = std::move(fStack.back());
    fStack.pop_back();
    if (node.fVisited == 0) {
        std::vector<AggregateTypeExprTreeNode> children = node.children();
        node.fVisited = 1;
        fStack.push_back(std::move(node));
        // Last child deepest, so that the first is current.
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            fStack.push_back(std::move(*child));
    }
    return *this;
}

void walkAggregateTypeExprTrees(std::vector<CG::Expr*> const& aRoots,
                                std::vector<bool> const& aTakeAddress,
                                CG::CoreConstructionFacade& aFacade,
                                AggregateLeafAction const& aLeafAction,
                                AggregateMismatchAction const& aMismatchAction) {
    CG_ASSERT(!aRoots.empty() && aRoots.size() == aTakeAddress.size());
    std::vector<AggregateTypeExprTreeIterator> iterators;
    iterators.reserve(aRoots.size());
    for (std::size_t i = 0; i < aRoots.size(); ++i)
        iterators.emplace_back(AggregateTypeExprTreeNode(&aFacade, aRoots[i], aTakeAddress[i]));
    std::vector<AggregateTypeExprTreeNode*> nodes(aRoots.size());
    for (;;) {
        // All trees must end on the same step. A structure of two scalars takes six steps and one
        // of three takes eight, so the shorter tree runs out first and the mismatch is found
        // there.
        auto live =
            std::count_if(iterators.begin(), iterators.end(),
                          [](AggregateTypeExprTreeIterator const& aIt) { return !aIt.atEnd(); });
        if (live == 0) return;
        if (static_cast<std::size_t>(live) != iterators.size()) {
            aMismatchAction();
            return;
        }
        // Fetched anew on every turn, because advancing pops and pushes the nodes these pointers
        // refer to.
        for (std::size_t i = 0; i < iterators.size(); ++i) nodes[i] = &*iterators[i];
        if (!shapesAgree(nodes)) {
            aMismatchAction();
            return;
        }
        // Has to precede the increments: expanding an entered matrix asserts that this call has
        // set its indices.
        aLeafAction(nodes);
        for (AggregateTypeExprTreeIterator& iterator : iterators) ++iterator;
    }
}

CG::Fcn* buildStructCompareFcn(CG::Scope* aScope, CG::Type* aLhsType, CG::Type* aRhsType,
                               CompMode aMode, ErrorManager* aErrorManager, CG::Expr* aWhere) {
    CG::Ctx* ctx = aScope->ctx();
    CG::TypeFactory types(ctx);
    CG::FcnBuilder builder(aScope, ctx->cgString("hasChangedComparison"));
    CG::Var* lhs = builder.createInput("lLHS", aLhsType);
    CG::Var* rhs = builder.createInput("lRHS", aRhsType);
    builder.createOutput(ctx->cgString("toReturn"), types.boolType());
    CG::Fcn* fcn = builder.create();
    CG::Var* toReturn = fcn->outputs().front();

    CG::CoreDomainTypeChecker checker(ctx);
    CG::CoreConstructionFacade f(fcn, &checker);
    f.beginControlFlowStack(fcn->cfg()->end()->inPort(0));
    bool const equal = aMode == CompMode::Equal;
    // The starting value is the neutral one for the operator that follows, so a structure without
    // elements compares as equal: true for Equal, false for NotEqual.
    f.append(f.exprS(f.assignE(toReturn, f.constE(f.constFactory().boolConst(equal)))));
    ElementStatement element = [&f, toReturn, equal](AggregateTypeExprTreeNode const& aLeft,
                                                     AggregateTypeExprTreeNode const& aRight) {
        CG::Expr* left = f.cloneE(aLeft.fExpr);
        CG::Expr* right = f.cloneE(aRight.fExpr);
        // The earlier answer is carried along, so one differing element settles the result: with
        // equal a but different m[0], toReturn goes true, true, false and stays false. There is no
        // early exit; the loops run to their end.
        CG::Expr* sofar = f.derefE(f.varE(toReturn));
        CG::Expr* answer = equal ? f.logicalAndE(sofar, f.equalE(left, right))
                                 : f.logicalOrE(sofar, f.notEqualE(left, right));
        return f.assignE(toReturn, answer);
    };
    emitElementwise(f, f.derefE(f.varE(lhs)), false, f.derefE(f.varE(rhs)), std::move(element),
                    aErrorManager, aWhere);
    // Loops are balanced here even after a mismatch, because the emitter closed those still open.
    // The function is returned in that case too, with the statements emitted so far, and only the
    // error report tells the difference.
    f.endControlFlowStack();
    return fcn;
}

// Only the types of the operands shape the function; their values are not bound to it, and the
// caller still has to build the call.
CG::Fcn* buildStructEqualFcn(CG::Scope* aScope, CG::Expr* aLhs, CG::Expr* aRhs,
                             ErrorManager* aErrorManager) {
    return buildStructCompareFcn(aScope, typeOf(aLhs), typeOf(aRhs), CompMode::Equal, aErrorManager,
                                 aLhs);
}

CG::Fcn* buildStructNotEqualFcn(CG::Scope* aScope, CG::Expr* aLhs, CG::Expr* aRhs,
                                ErrorManager* aErrorManager) {
    return buildStructCompareFcn(aScope, typeOf(aLhs), typeOf(aRhs), CompMode::NotEqual,
                                 aErrorManager, aLhs);
}

void buildStructAssignExpr(CG::CoreConstructionFacade& aFacade, CG::Expr* aLhs, CG::Expr* aRhs,
                           ErrorManager* aErrorManager) {
    CG::CoreConstructionFacade& f = aFacade;
    ElementStatement element = [&f](AggregateTypeExprTreeNode const& aLeft,
                                    AggregateTypeExprTreeNode const& aRight) {
        // The left side is written through its address and the right side is read as a value. The
        // address exists at every leaf because the walk below asks for it at the left root.
        return f.assignE(f.cloneE(aLeft.fAddrExpr), f.cloneE(aRight.fExpr));
    };
    emitElementwise(aFacade, aLhs, true, aRhs, std::move(element), aErrorManager, aLhs);
}

void buildStructAssignmentExpr(CG::CoreConstructionFacade& aFacade, CG::Expr* aLhs, CG::Expr* aRhs,
                               ErrorManager* aErrorManager) {
    buildStructAssignExpr(aFacade, aLhs, aRhs, aErrorManager);
}

} // namespace QV::xform
