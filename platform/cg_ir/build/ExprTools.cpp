/*
 * Moves computations around in a function's control flow graph: it hoists an expression into a
 * temporary, places statements before or after the evaluation of an expression, and turns reads of
 * values into addresses. Placement works on the in-ports and edges of the statement that holds the
 * expression, with special care for loop heads, which compute their start and step on different
 * ways in. Where two in-ports need the same computation, each gets its own statement. The last
 * function builds the constant vector of a static matrix's sizes.
 */
#include "cg_ir/build/ExprTools.hpp"

#include "cg_ir/build/NodeFactory.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/symbol/Const.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "cg_ir/util_prim/Size64.hpp"

#include <vector>

namespace CG::ExprTools {

namespace {

/// The value forms that read operand 0 as a value, each with the form that reads it at an
/// address instead.
struct AddressForm {
    Op fValue;
    Op fReference;
};

// A new row also needs a case in referenceOn, whose default would otherwise turn it into a
// dimensions reference.
constexpr AddressForm kAddressForms[] = {
    {Op::MEMBER_VAL_EXPR, Op::MEMBER_REF_EXPR},
    {Op::MATRIX_VAL_EXPR, Op::MATRIX_REF_EXPR},
    {Op::MATRIX_DIMS_VAL_EXPR, Op::MATRIX_DIMS_REF_EXPR},
};

bool hasAddressForm(Op aOp) {
    for (AddressForm const& form : kAddressForms)
        if (form.fValue == aOp) return true;
    return false;
}

Expr* referenceOn(NodeFactory& aNodes, Expr* aValue, Expr* aAddress, Type* aType,
                  std::source_location aOrigin) {
    switch (aValue->op()) {
    case Op::MEMBER_VAL_EXPR:
        return aNodes.memberRefExpr(aAddress, static_cast<StructMemberExpr*>(aValue)->fieldIndex(),
                                    aType, aOrigin);
    case Op::MATRIX_VAL_EXPR: {
        std::vector<Expr*> subscripts;
        // Slot 0 is the matrix, which aAddress replaces, so the subscripts start at slot 1.
        for (std::uint32_t i = 1; i < aValue->numSlots(); ++i)
            subscripts.push_back(aValue->slot(i));
        return aNodes.matrixRefExpr(aAddress, subscripts, aType, aOrigin);
    }
    default:
        return aNodes.expr(Op::MATRIX_DIMS_REF_EXPR, {aAddress}, aType, aOrigin);
    }
}

/// The operands of a loop head computed on one way in only: the start on entering the loop, the
/// step on every way back. The index and the end are read after either.
constexpr std::uint32_t kStartSlot = 1;
constexpr std::uint32_t kStepSlot = 3;

/// The in-ports of aStmt through which control reaches the operand tree at aSlot.
std::vector<InPort*> waysIn(Stmt* aStmt, std::uint32_t aSlot) {
    std::vector<InPort*> ports;
    if (AbstractForEntryStmt::isa(aStmt)) {
        // Port 0 is the entry into the loop and port 1 the way back. The start thus yields port 0,
        // the step port 1, and any other slot both.
        if (aSlot != kStepSlot) ports.push_back(aStmt->inPort(0));
        if (aSlot != kStartSlot) ports.push_back(aStmt->inPort(1));
        return ports;
    }
    for (std::uint32_t port = 0; port < aStmt->numInPorts(); ++port)
        ports.push_back(aStmt->inPort(port));
    return ports;
}

/// The slot of aStmt whose tree holds aExpr.
std::uint32_t slotInStmt(Expr* aExpr, Stmt* aStmt) {
    // aExpr must lie inside aStmt, since the climb ends only at a node whose parent is aStmt.
    Node* at = aExpr;
    while (at->parent() != aStmt) at = at->parent();
    return at->slotInParent();
}

/// Places aStmt so that every edge that enters aPort passes through it first.
void placeBefore(Cfg* aCfg, InPort* aPort, ExprStmt* aStmt) {
    // The edges are gathered first because the rewiring below changes the list being walked. The
    // port must have at least one edge.
    std::vector<Edge*> edges;
    for (Edge* edge = aPort->firstEdge(); edge != nullptr; edge = edge->nextIn())
        edges.push_back(edge);
    // The first edge is split by aStmt and the others are redirected to its in-port. With three
    // edges, all three then share the single path from aStmt to the port.
    aCfg->insertStmt(edges.front(), aStmt);
    for (std::size_t i = 1; i < edges.size(); ++i) edges[i]->src()->connect(aStmt->inPort());
}

/// The test of a loop: it follows the head, after what was put between them.
Stmt* exitOf(AbstractForEntryStmt* aEntry) {
    // Comparing entry() keeps the test of another loop from being taken for this one. The test
    // must be reachable through the first successors.
    Stmt* at = aEntry->successor(0);
    while (
        !(AbstractForExitStmt::isa(at) && static_cast<AbstractForExitStmt*>(at)->entry() == aEntry))
        at = at->successor(0);
    return at;
}

} // namespace

// Puts a statement from aMake on each connected edge that leaves the point where aExpr has been
// evaluated. aMake is called once per edge and must return a new statement each time. aMakeBefore
// may be empty and is used only for the start or step of a loop.
void placeAfterEvaluation(Expr* aExpr, std::span<ExprStmt* const> aHoisted,
                          std::function<ExprStmt*()> const& aMake,
                          std::function<ExprStmt*()> const& aMakeBefore) {
    Stmt* stmt = aExpr->rootStmt();
    CG_ASSERT(stmt != nullptr);
    Cfg* cfg = stmt->cfg();
    std::uint32_t const slot = slotInStmt(aExpr, stmt);
    bool const loopHead = AbstractForEntryStmt::isa(stmt);
    bool const onOneWayIn = loopHead && (slot == kStartSlot || slot == kStepSlot);
    if (aMakeBefore && onOneWayIn) {
        // The way into the loop head that does not compute its start or step.
        InPort* port = stmt->inPort(slot == kStartSlot ? 1 : 0);
        // placeBefore puts a statement directly in front of the port, so this one runs ahead of
        // the hoisted copies that are placed there afterwards.
        if (port->firstEdge() != nullptr) placeBefore(cfg, port, aMakeBefore());
    }
    Stmt* evaluating = stmt;
    if (onOneWayIn) {
        // Both ways in lead to the code behind the head, but the hoisted assignments lie on one of
        // them only. The other way gets copies, or the temporaries would not be computed there.
        InPort* otherWay = stmt->inPort(slot == kStartSlot ? 1 : 0);
        NodeFactory nodes(cfg, nullptr);
        if (otherWay->firstEdge() != nullptr)
            for (ExprStmt* hoisted : aHoisted)
                placeBefore(cfg, otherWay, nodes.exprStmt(hoisted->expr()->cloneDeep()));
    } else if (loopHead) {
        // For the index and the end, evaluation counts as finished only behind the loop's test, so
        // the edges leaving that test are used.
        evaluating = exitOf(static_cast<AbstractForEntryStmt*>(stmt));
    }
    // Collected before inserting, because insertStmt changes the edges at these ports.
    std::vector<Edge*> ways;
    for (std::uint32_t port = 0; port < evaluating->numOutPorts(); ++port)
        if (Edge* way = evaluating->outPort(port)->edge(); way != nullptr) ways.push_back(way);
    for (Edge* way : ways) cfg->insertStmt(way, aMake());
}

void placeBeforeEvaluation(Expr* aExpr, ExprStmt* aStmt) {
    CG_ASSERT(aExpr != nullptr && aStmt != nullptr);
    Stmt* stmt = aExpr->rootStmt();
    CG_ASSERT(stmt != nullptr);
    Cfg* cfg = stmt->cfg();
    std::vector<InPort*> ports;
    for (InPort* port : waysIn(stmt, slotInStmt(aExpr, stmt)))
        if (port->firstEdge() != nullptr) ports.push_back(port);
    NodeFactory nodes(cfg, nullptr);
    // The first connected port receives aStmt itself and a second one a clone, as for the end of a
    // loop, which is read after entry and after each way back. Without a connected port nothing is
    // placed.
    for (std::size_t i = 0; i < ports.size(); ++i)
        placeBefore(cfg, ports[i],
                    i == 0 ? aStmt : nodes.exprStmt(aStmt->expr()->cloneDeep(), aStmt->origin()));
}

// Computes aExpr into a new local variable, leaves a read of it in the old place and returns that
// read. A given aEdge takes the assignment, and the caller must choose one that runs before the
// read; otherwise the assignment goes on each connected way in. aAssignStmt receives the statement
// that holds aExpr itself, or null if no way in is connected.
Expr* hoistExpr(Expr* aExpr, NodeFactory* aNodes, Edge* aEdge, ExprStmt** aAssignStmt,
                std::source_location aOrigin) {
    CG_ASSERT(aExpr != nullptr && aNodes != nullptr);
    Type* type = aExpr->type();
    CG_ASSERT(type != nullptr);
    Cfg* cfg = aNodes->cfg();
    Stmt* stmt = aExpr->rootStmt();
    CG_ASSERT(aEdge != nullptr || stmt != nullptr);
    // The ports must be found before replaceWith below, since aExpr no longer hangs under stmt
    // after it.
    std::vector<InPort*> ports;
    if (aEdge == nullptr) {
        for (InPort* port : waysIn(stmt, slotInStmt(aExpr, stmt)))
            if (port->firstEdge() != nullptr) ports.push_back(port);
    }

    Var* temp = VarFactory(cfg->ctx(), cfg->fcn()->localScope()).createVar("temp", type);
    TypeFactory types(cfg->ctx());
    Type* address = types.pointerType(type);
    Expr* read = aNodes->derefExpr(aNodes->varExpr(temp, aOrigin), type, aOrigin);
    // This frees aExpr from its old parent, so that the assignment can take it as its operand.
    aExpr->replaceWith(read);

    auto assignment = [&](Expr* aValue) {
        Expr* target = aNodes->varExpr(temp, aOrigin);
        target->setType(address);
        return aNodes->exprStmt(aNodes->assignExpr(target, aValue, type, aOrigin), aOrigin);
    };
    ExprStmt* first = nullptr;
    if (aEdge != nullptr) {
        first = assignment(aExpr);
        cfg->insertStmt(aEdge, first);
    } else {
        // A second way in computes a copy; the first takes the expression itself.
        for (std::size_t i = ports.size(); i-- > 0;) {
            // Counting down leaves aExpr for last, so it is still free while it is cloned, and
            // first ends up as the statement that holds it. With two ports, port 1 gets the clone
            // and port 0 the original.
            ExprStmt* stmtOnWay = assignment(i == 0 ? aExpr : aExpr->cloneDeep());
            placeBefore(cfg, ports[i], stmtOnWay);
            first = stmtOnWay;
        }
    }
    if (aAssignStmt != nullptr) *aAssignStmt = first;
    return read;
}

// Peels reference forms down to the address they start from: the address of s.f[i] leads to the
// address of s. The walk stops at any other op, so it does not look through a pointer that is
// loaded from memory.
Expr* getRootMemoryExpr(Expr* aAddress) {
    Expr* root = aAddress;
    while (root != nullptr) {
        switch (root->op()) {
        case Op::MATRIX_REF_EXPR:
        case Op::MEMBER_REF_EXPR:
        case Op::MATRIX_DIMS_REF_EXPR:
        case Op::MATRIX_RESHAPE_REF_EXPR:
        case Op::MATRIX_STATIC_EXPAND_REF_EXPR:
            root = root->slot(0);
            break;
        default:
            return root;
        }
    }
    return nullptr;
}

// Accepts a plain read of a variable and sets aVar only on success. With aThroughParts a field or
// element passes too, and aVar is then the whole variable: s.f gives s.
bool canBeFcnInput(Expr* aValue, Var*& aVar, bool aThroughParts) {
    Expr* read = aValue;
    while (read != nullptr &&
           (read->op() == Op::MEMBER_VAL_EXPR || read->op() == Op::MATRIX_VAL_EXPR)) {
        if (!aThroughParts) return false;
        read = read->slot(0);
    }
    if (read == nullptr || read->op() != Op::DEREF_EXPR) return false;
    // Parts can also lie inside the address, as reference forms below the dereference; the flag
    // lets the search pass through those as well.
    Var* var =
        getVarSkipRhsNoOp(read->slot(0), aThroughParts ? kThroughMembersAndElements : kVarItself);
    if (var == nullptr) return false;
    aVar = var;
    return true;
}

Expr* takeAddress(NodeFactory& aNodes, TypeFactory const& aTypes, Expr* aValue, bool,
                  std::source_location aOrigin) {
    // Down operand 0 to the read of an address, outermost first; then outward again, each value
    // form rebuilt as its reference form on the address made so far.
    std::vector<Expr*> values;
    Expr* read = aValue;
    while (read != nullptr && hasAddressForm(read->op())) {
        values.push_back(read);
        read = read->slot(0);
    }
    bool hasAddress = read != nullptr && read->op() == Op::DEREF_EXPR && read->slot(0) != nullptr;
    CG_ASSERT(hasAddress);
    Expr* address = read->slot(0);
    // The address must leave the read before it gets a new parent. This uses up aValue, which is
    // no longer a complete read afterwards.
    read->setSlot(0, nullptr);
    // values holds the outermost form first, so it is walked backwards: for a[i].f the element
    // reference is built on the address of a, then the member reference on that.
    for (auto value = values.rbegin(); value != values.rend(); ++value) {
        Type* type = (*value)->type() != nullptr ? aTypes.pointerType((*value)->type()) : nullptr;
        address = referenceOn(aNodes, *value, address, type, aOrigin);
    }
    return address;
}

Var* getVarSkipRhsNoOp(Expr* aAddress, int aFlags) {
    Expr* at = aAddress;
    while (at != nullptr) {
        if (VarExpr::isa(at)) return static_cast<VarExpr*>(at)->var();
        Expr* operand = at->numSlots() > 0 ? at->slot(0) : nullptr;
        // A cast is skipped only if it keeps the type of its operand; any other cast ends the
        // search with null.
        bool noOpCast = CastExpr::isa(at) && operand != nullptr && at->type() != nullptr &&
                        at->type() == operand->type();
        bool part = (aFlags & kThroughMembersAndElements) != 0 &&
                    (StructMemberExpr::isa(at) || MatrixSubExpr::isa(at));
        if (!noOpCast && !part) return nullptr;
        at = operand;
    }
    return nullptr;
}

} // namespace CG::ExprTools

namespace CG::SizeTools {

Expr* dimsValExprOfStaticMatrixType(NodeFactory& aNodes, StaticMatrixType const* aType,
                                    std::source_location aOrigin) {
    CG_ASSERT(aType != nullptr);
    TypeFactory types(aNodes.ctx());
    ConstFactory constants(aNodes.ctx(), nullptr);
    std::vector<Const*> sizes;
    for (int dim = 0; dim < aType->numDimensions(); ++dim)
        sizes.push_back(
            constants.intConst(types.targetUintType(),
                               static_cast<std::int64_t>(aType->dimensionSize(dim).toUint64())));
    // One entry per dimension, so a 2x3 matrix gives the vector {2, 3}. The length is read here,
    // before sizes is moved into the constant.
    Type* vector = types.vectorType(types.targetUintType(), sizes.size());
    return aNodes.constExpr(constants.staticMatrixConst(vector, std::move(sizes)), aOrigin);
}

} // namespace CG::SizeTools
