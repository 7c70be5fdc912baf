/*
 * Builds typed expressions, statements and control flow for one function by passing each request
 * to a NodeFactory bound to the function's graph. The simple facade adds its math modes to
 * arithmetic, comparisons and casts and leaves the graph's control flow alone. The core facade
 * keeps a stack of frames whose top names the edge where the next statement goes. Opening an if, a
 * loop or a position pushes a frame, and closing it pops back to the enclosing place, so the calls
 * must nest properly.
 */
#include "cg_ir/build/ConstructionFacade.hpp"

#include "cg_ir/analysis/Region.hpp"
#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/build/ExprTools.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/symbol/Const.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Var.hpp"

#include <string>

namespace CG {

// The initializers build on one another: fCfg and fCtx are read from fFcn, and the type and
// constant factories take fCtx, so the members must stay declared in this order. The modes are
// copied, so aModes need not outlive the call; null gives default modes.
SimpleConstructionFacade::SimpleConstructionFacade(Fcn const* aFcn, TypeChecker* aTypeChecker,
                                                   MathModes const* aModes)
    : fFcn(const_cast<Fcn*>(aFcn)), fCfg(fFcn->cfg()), fCtx(fFcn->ctx()), fTypes(fCtx),
      fConsts(fCtx, nullptr), fModes(aModes != nullptr ? *aModes : MathModes{}) {
    CG_ASSERT(fCfg != nullptr);
    // Made in the body so that the graph has been asserted to exist before the factory receives
    // it.
    fNodes = std::make_unique<NodeFactory>(fCfg, aTypeChecker);
}

SimpleConstructionFacade::~SimpleConstructionFacade() = default;

Const* SimpleConstructionFacade::boolC(bool aValue) const { return fConsts.boolConst(aValue); }
Const* SimpleConstructionFacade::uint8C(std::uint64_t aValue) const {
    return fConsts.unsignedInt8Const(aValue);
}
Const* SimpleConstructionFacade::uint32C(std::uint64_t aValue) const {
    return fConsts.unsignedInt32Const(aValue);
}
Const* SimpleConstructionFacade::sint32C(std::int64_t aValue) const {
    return fConsts.signedInt32Const(aValue);
}
Const* SimpleConstructionFacade::doubleC(double aValue) const {
    return fConsts.doubleConst(aValue);
}
Const* SimpleConstructionFacade::indexC(std::int64_t aValue) const {
    return fConsts.indexConst(aValue);
}
Const* SimpleConstructionFacade::stringC(std::string_view aText) const {
    return fConsts.stringConst(aText);
}

Var* SimpleConstructionFacade::localV(std::string_view aName, Type* aType) const {
    return VarFactory(fCtx, fFcn->localScope()).createVar(aName, aType);
}

Expr* SimpleConstructionFacade::varE(Var* aVar, Origin aOrigin) const {
    return fNodes->varExpr(aVar, aOrigin);
}

// varE stands for the variable's address, as its use as the target in assignE shows, so reading
// the value takes a dereference on top of it.
Expr* SimpleConstructionFacade::derefE(Var* aVar, Origin aOrigin) const {
    return fNodes->derefExpr(fNodes->varExpr(aVar, aOrigin), nullptr, aOrigin);
}

Expr* SimpleConstructionFacade::derefE(Expr* aAddress, Origin aOrigin) const {
    return fNodes->derefExpr(aAddress, nullptr, aOrigin);
}

Expr* SimpleConstructionFacade::constE(Const* aConst, Origin aOrigin) const {
    return fNodes->constExpr(aConst, aOrigin);
}

Expr* SimpleConstructionFacade::numericConstE(Type* aType, double aValue, Origin aOrigin) const {
    return constE(fConsts.numericConst(aType, aValue), aOrigin);
}

Expr* SimpleConstructionFacade::boolE(bool aValue, Origin aOrigin) const {
    return constE(boolC(aValue), aOrigin);
}
Expr* SimpleConstructionFacade::uint32E(std::uint64_t aValue, Origin aOrigin) const {
    return constE(uint32C(aValue), aOrigin);
}
Expr* SimpleConstructionFacade::sint32E(std::int64_t aValue, Origin aOrigin) const {
    return constE(sint32C(aValue), aOrigin);
}
Expr* SimpleConstructionFacade::targetIntE(std::int64_t aValue, Origin aOrigin) const {
    return constE(fConsts.intConst(targetIntT(), aValue), aOrigin);
}
Expr* SimpleConstructionFacade::targetUintE(std::uint64_t aValue, Origin aOrigin) const {
    // The cast keeps the bit pattern, not the number: an aValue of 2^64 - 1 reaches intConst as
    // -1, with the unsigned target type beside it.
    return constE(fConsts.intConst(targetUintT(), static_cast<std::int64_t>(aValue)), aOrigin);
}

Expr* SimpleConstructionFacade::cloneE(Expr const* aExpr, Origin aOrigin) const {
    return fNodes->cloneDeep(aExpr, aOrigin);
}

Expr* SimpleConstructionFacade::assignE(Expr* aAddress, Expr* aValue, Origin aOrigin) const {
    return fNodes->assignExpr(aAddress, aValue, nullptr, aOrigin);
}

// Passes the bare varE as the address to write to; derefE would give the old value instead.
Expr* SimpleConstructionFacade::assignE(Var* aVar, Expr* aValue, Origin aOrigin) const {
    return assignE(varE(aVar, aOrigin), aValue, aOrigin);
}

// Each of these passes its result through withModes, comparisons and logical operators included. A
// null aType goes on to the factory as it is.
#define CG_FACADE_BINARY(Name, Kind)                                                               \
    Expr* SimpleConstructionFacade::Name(Expr* aLhs, Expr* aRhs, Type* aType, Origin aOrigin)      \
        const {                                                                                    \
        return withModes(fNodes->binaryExpr(Op::Kind, aLhs, aRhs, aType, aOrigin));                \
    }
CG_FACADE_BINARY(addE, ADD_EXPR)
CG_FACADE_BINARY(minusE, MINUS_EXPR)
CG_FACADE_BINARY(multiplyE, MULTIPLY_EXPR)
CG_FACADE_BINARY(divisionE, DIVISION_EXPR)
CG_FACADE_BINARY(moduloE, MODULO_EXPR)
CG_FACADE_BINARY(bitwiseAndE, BITWISE_AND_EXPR)
CG_FACADE_BINARY(bitwiseOrE, BITWISE_OR_EXPR)
CG_FACADE_BINARY(bitwiseXorE, BITWISE_XOR_EXPR)
CG_FACADE_BINARY(shiftLeftE, SHIFT_LEFT_EXPR)
CG_FACADE_BINARY(equalE, EQUAL_EXPR)
CG_FACADE_BINARY(notEqualE, NOT_EQUAL_EXPR)
CG_FACADE_BINARY(lessThanE, LESS_EXPR)
CG_FACADE_BINARY(lessThanEqualE, LESS_OR_EQUAL_EXPR)
CG_FACADE_BINARY(greaterThanE, GREATER_EXPR)
CG_FACADE_BINARY(greaterThanEqualE, GREATER_OR_EQUAL_EXPR)
CG_FACADE_BINARY(logicalAndE, LOGICAL_AND_EXPR)
CG_FACADE_BINARY(logicalOrE, LOGICAL_OR_EXPR)
#undef CG_FACADE_BINARY

Expr* SimpleConstructionFacade::logicalNotE(Expr* aExpr, Origin aOrigin) const {
    // Unlike the binary logical operators, this one is returned without the facade's modes.
    return fNodes->unaryExpr(Op::LOGICAL_NOT_EXPR, aExpr, nullptr, aOrigin);
}

Expr* SimpleConstructionFacade::unaryMinusE(Expr* aExpr, Origin aOrigin) const {
    return withModes(fNodes->unaryExpr(Op::UNARY_MINUS_EXPR, aExpr, nullptr, aOrigin));
}

Expr* SimpleConstructionFacade::incOneE(Var* aVar, Origin aOrigin) const {
    // The operand is the variable's address, since an increment writes through its one operand,
    // while the result has the variable's own type. No modes are set on it.
    return fNodes->expr(Op::PRE_INCREMENT_EXPR, {varE(aVar, aOrigin)}, aVar->type(), aOrigin);
}

Expr* SimpleConstructionFacade::castE(Type* aType, Expr* aExpr, Origin aOrigin) const {
    return withModes(fNodes->castExpr(aType, aExpr, aOrigin));
}

// Changes the node in place and answers the same pointer, which lets callers wrap a factory call
// directly. The expression must not be null.
Expr* SimpleConstructionFacade::withModes(Expr* aExpr) const {
    aExpr->setMathModes(fModes);
    return aExpr;
}

Expr* SimpleConstructionFacade::conditionalE(Expr* aCondition, Expr* aThen, Expr* aElse,
                                             Origin aOrigin) const {
    return fNodes->conditionalExpr(aCondition, aThen, aElse, nullptr, aOrigin);
}

Expr* SimpleConstructionFacade::callE(Fcn* aFcn, std::span<Expr* const> aInputs,
                                      Origin aOrigin) const {
    return fNodes->callExpr(aFcn, aInputs, nullptr, aOrigin);
}

Expr* SimpleConstructionFacade::multiOutputCallE(Fcn* aFcn, std::span<Expr* const> aInputs,
                                                 std::span<Expr* const> aOutputs,
                                                 Origin aOrigin) const {
    return fNodes->multiOutputCallExpr(aFcn, aInputs, aOutputs, aOrigin);
}

Expr* SimpleConstructionFacade::structMemberE(Expr* aStruct, int aField, Origin aOrigin) const {
    return fNodes->memberValExpr(aStruct, aField, nullptr, aOrigin);
}

Expr* SimpleConstructionFacade::structMemberRefE(Expr* aStructAddress, int aField,
                                                 Origin aOrigin) const {
    return fNodes->memberRefExpr(aStructAddress, aField, nullptr, aOrigin);
}

// Finds the field's index by name in the structure that the address points to, then builds the
// same node as the overload that takes an index. The address must have a pointer type whose
// pointee is an aggregate.
Expr* SimpleConstructionFacade::structMemberRefE(Expr* aStructAddress, char const* aFieldName,
                                                 Origin aOrigin) const {
    Type* holder = aStructAddress->type();
    // Qualifiers are stripped before each cast, so an address of a qualified pointer type, or one
    // pointing to a qualified structure, resolves too.
    Type* pointee = PointerType::isa(holder)
                        ? static_cast<PointerType*>(holder->unqualified())->pointee()
                        : nullptr;
    CG_ASSERT(AggregateType::isa(pointee));
    int field = static_cast<AggregateType*>(pointee->unqualified())->fieldIndex(aFieldName);
    // A name that yields a negative index stops here instead of reaching the factory as a field
    // number.
    CG_ASSERT(field >= 0);
    return fNodes->memberRefExpr(aStructAddress, field, nullptr, aOrigin);
}

Expr* SimpleConstructionFacade::matrixElementE(Expr* aMatrix, std::span<Expr* const> aSubscripts,
                                               Origin aOrigin) const {
    return fNodes->matrixValExpr(aMatrix, aSubscripts, nullptr, aOrigin);
}

Expr* SimpleConstructionFacade::matrixElementRefE(Expr* aMatrixAddress,
                                                  std::span<Expr* const> aSubscripts,
                                                  Origin aOrigin) const {
    return fNodes->matrixRefExpr(aMatrixAddress, aSubscripts, nullptr, aOrigin);
}

Expr* SimpleConstructionFacade::matrixDimsValE(Expr* aMatrix, Origin aOrigin) const {
    return fNodes->expr(Op::MATRIX_DIMS_VAL_EXPR, {aMatrix}, nullptr, aOrigin);
}

Expr* SimpleConstructionFacade::complexE(Expr* aReal, Expr* aImag, Type* aType,
                                         Origin aOrigin) const {
    return fNodes->expr(Op::COMPLEX_EXPR, {aReal, aImag}, aType, aOrigin);
}

// Adds a reshape only where the dimensions differ. For a static 2-by-3 aType, a 1-by-6 matrix
// value is wrapped in a reshape node, while a 2-by-3 value comes back as the same pointer. A value
// without a type, a value that is no matrix and a null aType also leave aValue untouched, so
// callers can use this without testing first.
Expr* SimpleConstructionFacade::maybeReshapeE(Expr* aValue, Type* aType, Origin aOrigin) const {
    Type* from = aValue->type() != nullptr ? aValue->type()->unqualified() : nullptr;
    Type* to = aType != nullptr ? aType->unqualified() : nullptr;
    if (!StaticMatrixType::isa(to) || !MatrixType::isa(from)) return aValue;
    auto* target = static_cast<StaticMatrixType*>(to);
    // Sizes still symbolic are laid out once they are known, not here.
    if (target->numElements() == MatrixType::kUnknownSize ||
        static_cast<MatrixType*>(from)->dimensions() == target->dimensions())
        return aValue;
    // The target's dimensions are given as an expression operand built from the static type, and
    // the result takes aType with its qualifiers, not the stripped type.
    return fNodes->matrixReshapeValExpr(
        aValue, SizeTools::dimsValExprOfStaticMatrixType(*fNodes, target), aType, aOrigin);
}

ExprStmt* SimpleConstructionFacade::exprS(Expr* aExpr, Origin aOrigin) const {
    return fNodes->exprStmt(aExpr, aOrigin);
}

CoreConstructionFacade::CoreConstructionFacade(Fcn const* aFcn, TypeChecker* aTypeChecker,
                                               MathModes const* aModes, bool, bool)
    : SimpleConstructionFacade(aFcn, aTypeChecker, aModes) {
    // The bottom frame has no edge, which stands for the end of the body. No closing call can pop
    // it: endIf and endFor want other block kinds, and endControlFlowStack wants more than one
    // frame. So the stack's top can be read without a check for empty.
    fStack.push_back({Block::Position, nullptr, nullptr});
}

CoreConstructionFacade::~CoreConstructionFacade() = default;

Edge* CoreConstructionFacade::insertionEdge() const {
    Edge* edge = fStack.back().fEdge;
    // With no position, the end of the body, read afresh: the end's first edge in.
    return edge != nullptr ? edge : fCfg->endEdge();
}

// The frame's edge is not moved forward after an insertion. Appending a and then b gives that
// order because both go onto the same edge, with b placed after a.
Stmt* CoreConstructionFacade::append(Stmt* aStmt) const {
    fCfg->insertStmt(insertionEdge(), aStmt);
    return aStmt;
}

Stmt* CoreConstructionFacade::appendCommentS(std::string_view aText, Origin aOrigin) const {
    // The view need not end in a null character, so the text is copied into a string to get a C
    // string.
    return append(fNodes->commentStmt(std::string(aText).c_str(), aOrigin));
}

BasicBlockRegion* CoreConstructionFacade::basicBlockR(std::initializer_list<Stmt*> aStmts) const {
    return fCtx->pool()->make<BasicBlockRegion>(std::vector<Stmt*>(aStmts));
}

// Makes the same split and merge pair as beginIf but leaves both the graph and the frame stack
// alone; the result takes effect only once the region is inserted.
IfRegion* CoreConstructionFacade::ifR(Expr* aCondition, Region* aThenRegion, Region* aElseRegion,
                                      Origin aOrigin) const {
    IfStmt* split = fNodes->ifStmt(aCondition, aOrigin);
    MergeStmt* merge = fNodes->mergeStmt(2, aOrigin);
    split->setMerge(merge);
    return fCtx->pool()->make<IfRegion>(split, merge, aThenRegion, aElseRegion);
}

// Inserts both branches at once and records their edges. After beginIf, append a, beginElse,
// append b, endIf and append c, a lies on out port 0, b on out port 1, and c goes where the
// enclosing frame points.
IfStmt* CoreConstructionFacade::beginIf(Expr* aCondition, Origin aOrigin) {
    IfStmt* split = fNodes->ifStmt(aCondition, aOrigin);
    MergeStmt* merge = fNodes->mergeStmt(2, aOrigin);
    split->setMerge(merge);
    Edge* edge = insertionEdge();
    fCfg->insertBranches(edge, split, merge);
    // The branch edges are read after insertBranches has placed the split in the graph. The else
    // edge waits in the frame until beginElse needs it.
    fStack.push_back({Block::Then, split->outPort(0)->edge(), split->outPort(1)->edge()});
    return split;
}

// Switches the open frame instead of pushing a second one, so a single endIf closes the whole if.
// Blocks opened inside the then-block must be closed first, and a second beginElse fails the
// assertion.
void CoreConstructionFacade::beginElse() {
    Frame& frame = fStack.back();
    CG_ASSERT(frame.fBlock == Block::Then);
    frame.fBlock = Block::Else;
    frame.fEdge = frame.fElseEdge;
}

void CoreConstructionFacade::endIf() {
    // Then is accepted as well as Else, so an if without beginElse closes normally and its else
    // branch stays empty.
    CG_ASSERT(fStack.back().fBlock == Block::Then || fStack.back().fBlock == Block::Else);
    fStack.pop_back();
}

ForEntryStmt* CoreConstructionFacade::beginFor(Expr* aIndexAddress, Expr* aStart, Expr* aEnd,
                                               Expr* aStep, Origin aOrigin) {
    ForEntryStmt* entry = fNodes->forEntryStmt(aIndexAddress, aStart, aEnd, aStep, aOrigin);
    ForExitStmt* exit = fNodes->forExitStmt(entry, aOrigin);
    fCfg->insertLoop(insertionEdge(), entry, exit);
    // The body's edge comes from out port 0 of the exit node, not from the entry node, and is read
    // after insertLoop has placed both. Loop frames have no else edge.
    fStack.push_back({Block::Loop, exit->outPort(0)->edge(), nullptr});
    return entry;
}

void CoreConstructionFacade::endFor() {
    CG_ASSERT(fStack.back().fBlock == Block::Loop);
    fStack.pop_back();
}

// Takes the port's first edge as it is at this call and keeps it; the port is not looked at again
// for later statements.
void CoreConstructionFacade::beginControlFlowStack(InPort* aPort) {
    CG_ASSERT(aPort != nullptr && aPort->firstEdge() != nullptr);
    fStack.push_back({Block::Position, aPort->firstEdge(), nullptr});
}

// The position must be a real edge: a null one would make insertionEdge fall back to the end of
// the body.
void CoreConstructionFacade::beginControlFlowStack(Edge* aEdge) {
    CG_ASSERT(aEdge != nullptr);
    fStack.push_back({Block::Position, aEdge, nullptr});
}

void CoreConstructionFacade::endControlFlowStack() {
    // Ifs and loops opened since the matching begin must be closed by now, or the top frame is not
    // a Position. The size test protects the constructor's frame, which is a Position too.
    CG_ASSERT(fStack.size() > 1 && fStack.back().fBlock == Block::Position);
    fStack.pop_back();
}

} // namespace CG
