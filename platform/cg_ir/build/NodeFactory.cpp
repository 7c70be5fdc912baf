/*
 * Makes graph nodes, fills their operand slots and gives expressions a type. A table built from
 * the node kind list tells, per kind, how to construct and copy the C++ class behind it; make uses
 * it to place a node with empty slots and, for a statement, fresh ports. Expression builders then
 * set the node's own data and pass it through finish, which fills slots first and types last,
 * since the checker works from the expression itself. Statement builders fill slots directly, as
 * statements get no type. Cloning shares the table and the memory layout with make.
 */
#include "cg_ir/build/NodeFactory.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/TypeChecker.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/symbol/Const.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/type/Type.hpp"
#include "cg_ir/type/TypeFactory.hpp"

#include <cstring>
#include <type_traits>
#include <vector>

namespace CG {

namespace {

/// How to make and copy the C++ class behind one kind.
struct Maker {
    std::size_t fSize;
    std::size_t fAlign;
    // Both functions build into memory the caller has already allocated with this size and
    // alignment; neither allocates the node itself.
    Node* (*fConstruct)(void*, NodeClass const*, Cfg*, Expr**, std::uint32_t, Origin);
    Node* (*fCopy)(void*, Node const*);
};

// Tags that are named but never completed; Concrete must turn them into a real class before
// makerOf asks for a size.
struct Custom;
struct Generic;

/// Kinds without a class of their own are plain expressions or single-entry statements.
template <class T, int Marker>
struct Concrete {
    using type = T;
};
// A positive marker means an expression; zero or a negative one means a statement with one way in
// and one way out.
template <int Marker>
struct Concrete<Custom, Marker> {
    using type = std::conditional_t<(Marker > 0), Expr, SeseStmt>;
};
// The marker plays no part here: these kinds are expressions whatever it says.
template <int Marker>
struct Concrete<Generic, Marker> {
    using type = Expr;
};

/// Kinds that dispatch as classless yet are made as a class of their own.
template <std::uint32_t Kind, class T>
struct MadeAs {
    using type = T;
};
// Matched by kind number, so the class that Concrete picked for this kind is dropped.
template <class T>
struct MadeAs<static_cast<std::uint32_t>(Op::MATRIX_ALL_EXPR), T> {
    using type = MatrixAllOrAnyExpr;
};
template <class T>
struct MadeAs<static_cast<std::uint32_t>(Op::MATRIX_ANY_EXPR), T> {
    using type = MatrixAllOrAnyExpr;
};

// The lambdas capture nothing and so convert to plain function pointers, which lets the table be a
// compile-time constant. T needs a constructor with these five arguments and a copy constructor.
template <class T>
constexpr Maker makerOf() {
    return Maker{sizeof(T), alignof(T),
                 [](void* aWhere, NodeClass const* aClass, Cfg* aCfg, Expr** aSlots,
                    std::uint32_t aNumSlots, Origin aOrigin) -> Node* {
                     return new (aWhere) T(aClass, aCfg, aSlots, aNumSlots, aOrigin);
                 },
                 [](void* aWhere, Node const* aFrom) -> Node* {
                     // The downcast holds only when the source node was itself made as a T, so the
                     // maker must be looked up from the source's own class record.
                     return new (aWhere) T(static_cast<T const&>(*aFrom));
                 }};
}

// One entry per line of the kind list, in the order of that list. makerFor finds an entry by
// arithmetic on the kind number, so the list must run from 1001 upwards without gaps.
constexpr Maker kIrMakers[] = {
#define CG_NODE_KIND(Kind, Enum, Name, Class, Marker, Slots, In, Out)                              \
    makerOf<MadeAs<Kind, Concrete<Class, Marker>::type>::type>(),
#include "cg_ir/base/NodeKinds.def"
#undef CG_NODE_KIND
};

// The reference returned stays valid after the call, because the two chart makers are static and
// the table is global.
Maker const& makerFor(NodeClass const* aClass) {
    static constexpr Maker sChartExpr = makerOf<Expr>();
    static constexpr Maker sChartStmt = makerOf<SeseStmt>();
    // Chart kinds have to be caught before the subtraction below: kind 4000 would otherwise ask
    // for entry 2999.
    if (isChartKind(aClass->fKind)) return aClass->isExpr() ? sChartExpr : sChartStmt;
    // Kind 1001 is entry 0, kind 1002 entry 1, and so on.
    return kIrMakers[aClass->fKind - 1001];
}

/// Empties new slots; most nodes have one or two, too few to be worth a library call.
void clearSlots(Expr** aSlots, std::uint32_t aCount) {
    if (aCount > 4) {
        std::memset(static_cast<void*>(aSlots), 0, sizeof(Expr*) * aCount);
        return;
    }
    // Each case falls into the next lower one: a count of 3 enters at case 3 and clears slots 2, 1
    // and 0. A count of 0 writes nothing, which matters because the pointer then stands just past
    // the node's block.
    switch (aCount) {
    case 4:
        aSlots[3] = nullptr;
        [[fallthrough]];
    case 3:
        aSlots[2] = nullptr;
        [[fallthrough]];
    case 2:
        aSlots[1] = nullptr;
        [[fallthrough]];
    case 1:
        aSlots[0] = nullptr;
        break;
    default:
        break;
    }
}

// The record for a built-in kind; a kind without one stops here, before any memory is taken.
NodeClass const* classOf(Op aOp) {
    NodeClass const* record = irNodeClass(static_cast<std::uint32_t>(aOp));
    CG_ASSERT(record != nullptr);
    return record;
}

} // namespace

// fCtx is read from the graph, so aCfg must not be null, while a null checker is replaced at once;
// later code can use fChecker without testing it.
NodeFactory::NodeFactory(Cfg* aCfg, TypeChecker* aTypeChecker)
    : fCfg(aCfg), fCtx(aCfg->ctx()),
      fChecker(aTypeChecker != nullptr ? aTypeChecker : aCfg->ctx()->defaultTypeChecker()) {}

// Gives a node that is constructed and listed but has no operands and no type from here; callers
// must finish the rest. The port counts matter for statements only, and expression builders pass
// zeros.
Node* NodeFactory::make(NodeClass const* aClass, std::uint32_t aNumSlots, std::uint32_t aNumIn,
                        std::uint32_t aNumOut, Origin aOrigin) {
    Maker const& maker = makerFor(aClass);
    MemPool* pool = fCtx->pool();
    // The slots follow the node in one block.
    std::size_t slotsAt = (maker.fSize + alignof(Expr*) - 1) & ~(alignof(Expr*) - 1);
    // From kManySlots on, the slots live in an array of their own and the block holds the node
    // alone. cloneShallow must make the same choice.
    bool inlineSlots = aNumSlots < Node::kManySlots;
    char* block = static_cast<char*>(
        pool->allocate(slotsAt + (inlineSlots ? sizeof(Expr*) * aNumSlots : 0), maker.fAlign));
    Expr** slots = reinterpret_cast<Expr**>(block + slotsAt);
    if (inlineSlots)
        clearSlots(slots, aNumSlots);
    else
        slots = Node::newSlotArray(pool, aNumSlots);
    // A node without slots gets a null slot pointer, not one past the end of its block.
    Node* node =
        maker.fConstruct(block, aClass, fCfg, aNumSlots != 0 ? slots : nullptr, aNumSlots, aOrigin);
    node->fSequenceId = ctx()->nextSequenceId();
    if (node->isStmt()) {
        auto* stmt = static_cast<Stmt*>(node);
        stmt->fNumIn = aNumIn;
        stmt->fNumOut = aNumOut;
        stmt->fIn = pool->makeArray<InPort>(aNumIn);
        for (std::uint32_t i = 0; i < aNumIn; ++i) {
            // The array is raw storage as far as this loop is concerned: each port is constructed
            // in place, then told its statement and position, so that a port alone leads back to
            // both.
            new (&stmt->fIn[i]) InPort();
            stmt->fIn[i].fOwner = stmt;
            stmt->fIn[i].fIndex = i;
        }
        stmt->fOut = pool->makeArray<OutPort>(aNumOut);
        for (std::uint32_t i = 0; i < aNumOut; ++i) {
            new (&stmt->fOut[i]) OutPort();
            stmt->fOut[i].fOwner = stmt;
            stmt->fOut[i].fIndex = i;
        }
    }
    // With no current location in the context, the node gets no location tag at all.
    if (SourceLocation const* location = ctx()->currentSourceLocation()) {
        ctx()->tags().set(node, TagSourceLocation::category(),
                          std::make_unique<TagSourceLocation>(*location));
    }
    // Listing comes last, when the node has its slots, ports, sequence number and tags.
    fCfg->listMadeNode(node);
    return node;
}

// Fills consecutive slots from aFirstSlot, then sets the type. A given type wins and the checker
// is not asked; without one, the checker sees the expression with its operands already in place.
Expr* NodeFactory::finish(Expr* aExpr, std::span<Expr* const> aOperands, std::uint32_t aFirstSlot,
                          Type* aType) {
    // A null operand leaves its slot empty but still counts as a position: operands a, null, c
    // with a first slot of 1 fill slots 1 and 3.
    for (std::size_t i = 0; i < aOperands.size(); ++i)
        if (aOperands[i] != nullptr)
            aExpr->setSlot(aFirstSlot + static_cast<std::uint32_t>(i), aOperands[i]);
    aExpr->setType(aType != nullptr ? aType : fChecker->expectedType(aExpr));
    return aExpr;
}

// A variadic kind gets as many slots as there are operands, a fixed kind the number in its record.
// Fewer operands than a fixed kind has slots are accepted and leave the last slots empty; more
// fail the assertion.
Expr* NodeFactory::expr(Op aOp, std::span<Expr* const> aOperands, Type* aType, Origin aOrigin) {
    NodeClass const* record = classOf(aOp);
    CG_ASSERT(record->isExpr());
    auto numSlots = record->fNumSlots == Variadic ? static_cast<std::uint32_t>(aOperands.size())
                                                  : static_cast<std::uint32_t>(record->fNumSlots);
    CG_ASSERT(aOperands.size() <= numSlots);
    auto* node = static_cast<Expr*>(make(record, numSlots, 0, 0, aOrigin));
    // Slot 0 of a call holds the callee, so three slots mean two inputs; aOperands must therefore
    // start with the callee. The count is set before finish so that it is there when the call is
    // typed.
    if (aOp == Op::CALL_EXPR) static_cast<AbstractCallExpr*>(node)->setNumInputs(numSlots - 1);
    return finish(node, aOperands, 0, aType);
}

// The slot count comes from the operands alone, so a null operand is the way to reserve a slot
// that is filled later.
Expr* NodeFactory::chartExpr(std::uint32_t aKind, std::span<Expr* const> aOperands, Type* aType,
                             Origin aOrigin) {
    NodeClass const* record = chartNodeClass(aKind, true);
    CG_ASSERT(record != nullptr);
    auto* node = static_cast<Expr*>(
        make(record, static_cast<std::uint32_t>(aOperands.size()), 0, 0, aOrigin));
    return finish(node, aOperands, 0, aType);
}

SeseStmt* NodeFactory::chartStmt(std::uint32_t aKind, std::span<Expr* const> aOperands,
                                 Origin aOrigin) {
    // The false asks for the statement record of this kind, where chartExpr passes true for the
    // expression record.
    NodeClass const* record = chartNodeClass(aKind, false);
    CG_ASSERT(record != nullptr);
    auto* stmt = static_cast<SeseStmt*>(
        make(record, static_cast<std::uint32_t>(aOperands.size()), 1, 1, aOrigin));
    for (std::size_t i = 0; i < aOperands.size(); ++i)
        if (aOperands[i] != nullptr) stmt->setSlot(static_cast<std::uint32_t>(i), aOperands[i]);
    return stmt;
}

VarExpr* NodeFactory::varExpr(Var* aVar, Origin aOrigin) {
    auto* node = static_cast<VarExpr*>(make(classOf(Op::VAR_EXPR), 0, 0, 0, aOrigin));
    // The variable must be set before finish: the node has no operands, so nothing else on it
    // could tell the checker its type.
    node->setVar(aVar);
    return static_cast<VarExpr*>(finish(node, {}, 0, nullptr));
}

ConstExpr* NodeFactory::constExpr(Const* aConst, Origin aOrigin) {
    auto* node = static_cast<ConstExpr*>(make(classOf(Op::CONST_EXPR), 0, 0, 0, aOrigin));
    node->setValue(aConst);
    return static_cast<ConstExpr*>(finish(node, {}, 0, nullptr));
}

DerefExpr* NodeFactory::derefExpr(Expr* aAddress, Type* aType, Origin aOrigin) {
    return static_cast<DerefExpr*>(expr(Op::DEREF_EXPR, {aAddress}, aType, aOrigin));
}

VirtualAssignExpr* NodeFactory::virtualAssignExpr(Expr* aAddress, Origin aOrigin) {
    return static_cast<VirtualAssignExpr*>(
        expr(Op::VIRTUAL_ASSIGN_EXPR, {aAddress}, nullptr, aOrigin));
}

NullExpr* NodeFactory::nullExpr(Type* aType, Origin aOrigin) {
    return static_cast<NullExpr*>(expr(Op::NULL_EXPR, {}, aType, aOrigin));
}

SizeofExpr* NodeFactory::sizeofExpr(Type* aOfType, Origin aOrigin) {
    auto* node = static_cast<SizeofExpr*>(make(classOf(Op::SIZEOF_EXPR), 0, 0, 0, aOrigin));
    // As with a variable or constant, this is the node's own data and goes in before typing. It is
    // the type measured, not the type of the result.
    node->setSizeofType(aOfType);
    return static_cast<SizeofExpr*>(finish(node, {}, 0, nullptr));
}

Expr* NodeFactory::matrixAnyExpr(Expr* aMatrix, Origin aOrigin) {
    // The boolean type is given outright, so the checker is not consulted, whatever the matrix's
    // element type.
    return expr(Op::MATRIX_ANY_EXPR, {aMatrix}, TypeFactory(fCtx).boolType(), aOrigin);
}

StripExpr* NodeFactory::stripExpr(Type* aContainerType, Expr* aExpr, Origin aOrigin) {
    return static_cast<StripExpr*>(expr(Op::STRIP_EXPR, {aExpr}, aContainerType, aOrigin));
}

CastExpr* NodeFactory::castExpr(Type* aType, Expr* aExpr, Origin aOrigin) {
    // The operand may be null here and put in later; with aType given, the checker is never asked
    // to type a cast that is still empty.
    return static_cast<CastExpr*>(expr(Op::CAST_EXPR, {aExpr}, aType, aOrigin));
}

MatrixStaticExpandExpr* NodeFactory::matrixStaticExpandExpr(Type* aType, Expr* aExpr,
                                                            Origin aOrigin) {
    return static_cast<MatrixStaticExpandExpr*>(
        expr(Op::MATRIX_STATIC_EXPAND_EXPR, {aExpr}, aType, aOrigin));
}

Expr* NodeFactory::matrixExpandExpr(Expr* aValue, Expr* aDims, Type* aType, Origin aOrigin) {
    return expr(Op::MATRIX_EXPAND_EXPR, {aValue, aDims}, aType, aOrigin);
}

Expr* NodeFactory::matrixReshapeValExpr(Expr* aMatrix, Expr* aDims, Type* aType, Origin aOrigin) {
    return expr(Op::MATRIX_RESHAPE_VAL_EXPR, {aMatrix, aDims}, aType, aOrigin);
}

UnaryExpr* NodeFactory::unaryExpr(Op aOp, Expr* aExpr, Type* aType, Origin aOrigin) {
    // Checks the slot count of the kind, not its class: a kind with two slots, or a variadic one,
    // fails before a node is made.
    CG_ASSERT(classOf(aOp)->fNumSlots == 1);
    return static_cast<UnaryExpr*>(expr(aOp, {aExpr}, aType, aOrigin));
}

BinaryExpr* NodeFactory::binaryExpr(Op aOp, Expr* aLhs, Expr* aRhs, Type* aType, Origin aOrigin) {
    CG_ASSERT(classOf(aOp)->fNumSlots == 2);
    return static_cast<BinaryExpr*>(expr(aOp, {aLhs, aRhs}, aType, aOrigin));
}

AssignExpr* NodeFactory::assignExpr(Expr* aAddress, Expr* aValue, Type* aType, Origin aOrigin) {
    return static_cast<AssignExpr*>(expr(Op::ASSIGN_EXPR, {aAddress, aValue}, aType, aOrigin));
}

ConditionalExpr* NodeFactory::conditionalExpr(Expr* aCondition, Expr* aThen, Expr* aElse,
                                              Type* aType, Origin aOrigin) {
    return static_cast<ConditionalExpr*>(
        expr(Op::CONDITIONAL_EXPR, {aCondition, aThen, aElse}, aType, aOrigin));
}

// The callee takes slot 0 as a constant and the inputs follow: f(a, b) gets three slots and an
// input count of 2.
CallExpr* NodeFactory::callExpr(Fcn* aFcn, std::span<Expr* const> aInputs, Type* aType,
                                Origin aOrigin) {
    auto numSlots = static_cast<std::uint32_t>(aInputs.size() + 1);
    auto* call = static_cast<CallExpr*>(make(classOf(Op::CALL_EXPR), numSlots, 0, 0, aOrigin));
    call->setNumInputs(numSlots - 1);
    call->setSlot(0, constExpr(aFcn, aOrigin));
    return static_cast<CallExpr*>(finish(call, aInputs, 1, aType));
}

// Slots hold the callee, then the inputs, then the outputs. Two inputs and three outputs make six
// slots: 0 for the callee, 1 and 2 for inputs, 3 to 5 for outputs.
MultiOutputCallExpr* NodeFactory::multiOutputCallExpr(Fcn* aFcn, std::span<Expr* const> aInputs,
                                                      std::span<Expr* const> aOutputs,
                                                      Origin aOrigin) {
    auto numSlots = static_cast<std::uint32_t>(1 + aInputs.size() + aOutputs.size());
    auto* call = static_cast<MultiOutputCallExpr*>(
        make(classOf(Op::MULTI_OUTPUT_CALL_EXPR), numSlots, 0, 0, aOrigin));
    // This count is the only mark of where inputs end and outputs begin, and the last line here
    // reads it back to find the first output slot.
    call->setNumInputs(static_cast<std::uint32_t>(aInputs.size()));
    call->setSlot(0, constExpr(aFcn, aOrigin));
    // finish fills one run of slots, and that run is the outputs, so the inputs are placed by hand
    // before it types the call.
    for (std::size_t i = 0; i < aInputs.size(); ++i)
        if (aInputs[i] != nullptr) call->setSlot(1 + static_cast<std::uint32_t>(i), aInputs[i]);
    return static_cast<MultiOutputCallExpr*>(
        finish(call, aOutputs, 1 + call->numInputs(), nullptr));
}

// Two slots are made but only slot 0, the structure's address, is filled. The field is kept as an
// index on the node and set before finish, so that the checker can tell which member is meant.
StructMemberExpr* NodeFactory::memberRefExpr(Expr* aStructAddress, int aField, Type* aType,
                                             Origin aOrigin) {
    auto* node =
        static_cast<StructMemberExpr*>(make(classOf(Op::MEMBER_REF_EXPR), 2, 0, 0, aOrigin));
    node->setFieldIndex(aField);
    return static_cast<StructMemberExpr*>(finish(node, {&aStructAddress, 1}, 0, aType));
}

StructMemberExpr* NodeFactory::memberValExpr(Expr* aStruct, int aField, Type* aType,
                                             Origin aOrigin) {
    auto* node =
        static_cast<StructMemberExpr*>(make(classOf(Op::MEMBER_VAL_EXPR), 2, 0, 0, aOrigin));
    node->setFieldIndex(aField);
    return static_cast<StructMemberExpr*>(finish(node, {&aStruct, 1}, 0, aType));
}

MatrixSubExpr* NodeFactory::matrixRefExpr(Expr* aMatrixAddress, std::span<Expr* const> aSubscripts,
                                          Type* aType, Origin aOrigin) {
    // Address and subscripts must reach expr as one run, the address in slot 0 and subscript i in
    // slot i + 1. The vector may be temporary, because the slots take the pointers out of it.
    std::vector<Expr*> operands{aMatrixAddress};
    operands.insert(operands.end(), aSubscripts.begin(), aSubscripts.end());
    return static_cast<MatrixSubExpr*>(expr(Op::MATRIX_REF_EXPR, operands, aType, aOrigin));
}

MatrixSubExpr* NodeFactory::matrixValExpr(Expr* aMatrix, std::span<Expr* const> aSubscripts,
                                          Type* aType, Origin aOrigin) {
    std::vector<Expr*> operands{aMatrix};
    operands.insert(operands.end(), aSubscripts.begin(), aSubscripts.end());
    return static_cast<MatrixSubExpr*>(expr(Op::MATRIX_VAL_EXPR, operands, aType, aOrigin));
}

// Makes two nodes: a reference to the dimensions, typed by the checker, and a subscript of it,
// which is the answer. aType applies to the subscript alone.
MatrixSubExpr* NodeFactory::matrixDimSizeRefExpr(Expr* aMatrixAddress, Expr* aIndex, Type* aType,
                                                 Origin aOrigin) {
    Expr* dims = expr(Op::MATRIX_DIMS_REF_EXPR, {aMatrixAddress}, nullptr, aOrigin);
    return matrixRefExpr(dims, {&aIndex, 1}, aType, aOrigin);
}

MatrixSubExpr* NodeFactory::matrixDimSizeValExpr(Expr* aMatrix, Expr* aIndex, Type* aType,
                                                 Origin aOrigin) {
    Expr* dims = expr(Op::MATRIX_DIMS_VAL_EXPR, {aMatrix}, nullptr, aOrigin);
    return matrixValExpr(dims, {&aIndex, 1}, aType, aOrigin);
}

CheckExpr* NodeFactory::checkExpr(int aCheckKind, Expr* aExpr, Type* aType, Origin aOrigin) {
    auto* node = static_cast<CheckExpr*>(make(classOf(Op::CHECK_EXPR), 1, 0, 0, aOrigin));
    node->setCheckKind(aCheckKind);
    // Without aType the check takes its operand's type, so aExpr must not be null then. If the
    // operand is untyped too, finish falls back to the checker.
    return static_cast<CheckExpr*>(
        finish(node, {&aExpr, 1}, 0, aType != nullptr ? aType : aExpr->type()));
}

ExprStmt* NodeFactory::exprStmt(Expr* aExpr, Origin aOrigin) {
    return static_cast<ExprStmt*>(seseStmt(Op::EXPR_STMT, {&aExpr, 1}, aOrigin));
}

// Accepts only statement kinds with exactly one in-port and one out-port; a branch or loop head
// fails the assertion and needs its own builder. Slots are counted as in expr.
SeseStmt* NodeFactory::seseStmt(Op aOp, std::span<Expr* const> aOperands, Origin aOrigin) {
    NodeClass const* record = classOf(aOp);
    CG_ASSERT(!record->isExpr() && record->fNumInPorts == 1 && record->fNumOutPorts == 1);
    auto numSlots = record->fNumSlots == Variadic ? static_cast<std::uint32_t>(aOperands.size())
                                                  : static_cast<std::uint32_t>(record->fNumSlots);
    CG_ASSERT(aOperands.size() <= numSlots);
    auto* stmt = static_cast<SeseStmt*>(make(record, numSlots, 1, 1, aOrigin));
    for (std::size_t i = 0; i < aOperands.size(); ++i)
        if (aOperands[i] != nullptr) stmt->setSlot(static_cast<std::uint32_t>(i), aOperands[i]);
    return stmt;
}

IfStmt* NodeFactory::ifStmt(Expr* aCondition, Origin aOrigin) {
    // One in-port, two out-ports. The condition may be left null and put into slot 0 later.
    auto* stmt = static_cast<IfStmt*>(make(classOf(Op::IF_STMT), 1, 1, 2, aOrigin));
    if (aCondition != nullptr) stmt->setSlot(0, aCondition);
    return stmt;
}

MergeStmt* NodeFactory::mergeStmt(std::uint32_t aNumInPorts, Origin aOrigin, Op aOp) {
    // Only these two kinds are made here, since their number of in-ports is the caller's choice
    // and not fixed by the builder.
    CG_ASSERT(aOp == Op::MERGE_STMT || aOp == Op::JOIN_STMT);
    return static_cast<MergeStmt*>(make(classOf(aOp), 0, aNumInPorts, 1, aOrigin));
}

SwitchStmt* NodeFactory::switchStmt(Expr* aValue, std::span<std::int64_t const> aCaseValues,
                                    Origin aOrigin) {
    // One out-port more than there are case values: values 1, 5 and 9 give four out-ports.
    auto numOut = static_cast<std::uint32_t>(aCaseValues.size() + 1);
    auto* stmt = static_cast<SwitchStmt*>(make(classOf(Op::SWITCH_STMT), 1, 1, numOut, aOrigin));
    // The values are copied into the graph's pool, so the caller's span need not outlive the call.
    // The statement is handed the pointer without a length; the number of values is its out-port
    // count minus one.
    auto* values = fCfg->pool()->makeArray<std::int64_t>(aCaseValues.size());
    for (std::size_t i = 0; i < aCaseValues.size(); ++i) values[i] = aCaseValues[i];
    stmt->setCaseValues(values);
    if (aValue != nullptr) stmt->setSlot(0, aValue);
    return stmt;
}

ForEntryStmt* NodeFactory::forEntryStmt(Expr* aIndex, Expr* aStart, Expr* aEnd, Expr* aStep,
                                        Origin aOrigin) {
    auto* stmt = static_cast<ForEntryStmt*>(make(classOf(Op::FOR_ENTRY_STMT), 4, 2, 1, aOrigin));
    // The slot order is fixed: 0 index, 1 start, 2 end, 3 step. A null operand leaves its own slot
    // empty and does not shift the others.
    Expr* operands[] = {aIndex, aStart, aEnd, aStep};
    for (std::uint32_t i = 0; i < 4; ++i)
        if (operands[i] != nullptr) stmt->setSlot(i, operands[i]);
    return stmt;
}

ForExitStmt* NodeFactory::forExitStmt(AbstractForEntryStmt* aEntry, Origin aOrigin) {
    auto* stmt = static_cast<ForExitStmt*>(make(classOf(Op::FOR_EXIT_STMT), 0, 1, 2, aOrigin));
    // The loop head is linked by pointer, not through a slot, so it has to exist before its exit
    // is made.
    stmt->setEntry(aEntry);
    return stmt;
}

CommentStmt* NodeFactory::commentStmt(char const* aText, Origin aOrigin) {
    auto* stmt = static_cast<CommentStmt*>(make(classOf(Op::COMMENT_STMT), 0, 1, 1, aOrigin));
    stmt->setText(ctx()->cgString(aText));
    return stmt;
}

LiteralTextStmt* NodeFactory::literalTextStmt(char const* aText, Origin aOrigin) {
    auto* stmt =
        static_cast<LiteralTextStmt*>(make(classOf(Op::LITERAL_TEXT_STMT), 0, 1, 1, aOrigin));
    stmt->setText(ctx()->cgString(aText));
    return stmt;
}

// The start has no in-port and the end no out-port.
StartStmt* NodeFactory::startStmt(Origin aOrigin) {
    return static_cast<StartStmt*>(make(classOf(Op::START_STMT), 0, 0, 1, aOrigin));
}

EndStmt* NodeFactory::endStmt(Origin aOrigin) {
    return static_cast<EndStmt*>(make(classOf(Op::END_STMT), 0, 1, 0, aOrigin));
}

// Takes the class from the source node, so the copy has the same C++ type, then resets whatever
// ties the source to its place in a graph. Typing is not run again.
Node* NodeFactory::cloneShallow(Node const* aNode, Origin aOrigin) {
    Maker const& maker = makerFor(&aNode->nodeClass());
    MemPool* pool = fCfg->pool();
    // The same layout as in make: the node's size rounded up to the alignment of a pointer. With
    // 8-byte alignment, 72 stays 72 and 76 would become 80.
    std::size_t slotsAt = (maker.fSize + alignof(Expr*) - 1) & ~(alignof(Expr*) - 1);
    std::uint32_t numSlots = aNode->numSlots();
    bool inlineSlots = numSlots < Node::kManySlots;
    char* block = static_cast<char*>(
        pool->allocate(slotsAt + (inlineSlots ? sizeof(Expr*) * numSlots : 0), maker.fAlign));
    Node* copy = maker.fCopy(block, aNode);
    auto** slots = reinterpret_cast<Expr**>(block + slotsAt);
    if (inlineSlots)
        clearSlots(slots, numSlots);
    else
        slots = Node::newSlotArray(pool, numSlots);
    // The copy needs slots of its own, and empty ones; sharing the source's array would let a
    // change to one expression alter the other.
    copy->fSlots = numSlots != 0 ? slots : nullptr;
    copy->fParent = nullptr;
    copy->fSlotInParent = 0;
    // The copy belongs to this factory's graph, which need not be the one that holds the source.
    copy->fCfg = fCfg;
    // Must be reset before the graph lists the copy below, since the source's list index says
    // nothing about the copy.
    copy->fListIndex = Node::kNotListed;
    copy->fOriginId = fCtx->originId(aOrigin);
    copy->fSequenceId = ctx()->nextSequenceId();
    // Of the source's flag bits, only the breakpoint bit carries over.
    copy->fBits = static_cast<std::uint8_t>(copy->fBits & Node::kBreakpointBit);
    // Statements are refused: nothing here makes new ports for a copy.
    CG_ASSERT(copy->isExpr());
    fCfg->listMadeNode(copy);
    // Tags come over before the current location is set, so that the current location is the one
    // that stays.
    ctx()->tags().copy(aNode, copy);
    // A clone made while a location is being propagated takes that location, as new nodes do.
    if (SourceLocation const* location = ctx()->currentSourceLocation())
        ctx()->tags().set(copy, TagSourceLocation::category(),
                          std::make_unique<TagSourceLocation>(*location));
    return copy;
}

// Walks the tree with its own stack instead of recursion, so a deeply nested expression does not
// use up the call stack.
Expr* NodeFactory::cloneDeep(Expr const* aExpr, Origin aOrigin) {
    // A source node and its copy, whose operands are still to be made. Both have the same number
    // of slots, so one index serves for both.
    struct Frame {
        Expr const* fFrom;
        Expr* fTo;
    };
    auto* root = static_cast<Expr*>(cloneShallow(aExpr, aOrigin));
    std::vector<Frame> stack{{aExpr, root}};
    while (!stack.empty()) {
        Frame frame = stack.back();
        stack.pop_back();
        for (std::uint32_t i = 0; i < frame.fFrom->numSlots(); ++i) {
            Expr const* operand = frame.fFrom->slot(i);
            // An empty slot stays empty in the copy, and the later operands keep their positions.
            if (operand == nullptr) continue;
            auto* copy = static_cast<Expr*>(cloneShallow(operand, aOrigin));
            // The operand's copy is attached before its own operands exist; they are added when
            // its frame is popped. For x + y * z, the sum is copied first, then x and the product,
            // then y and z.
            frame.fTo->setSlot(i, copy);
            stack.push_back({operand, copy});
        }
    }
    return root;
}

} // namespace CG
