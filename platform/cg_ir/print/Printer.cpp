/*
 * Turns the IR into readable, C-like text for expressions, statements, function bodies, whole
 * functions and scopes. Expressions go through a writer that splits each node into text pieces and
 * operands on a task stack, adding parentheses where an operand binds looser than its surroundings
 * accept. Statements go through a second writer that follows the control flow from a first
 * statement to a stop and keeps the open ifs and loops on a stack of blocks; it hands each operand
 * to a fresh expression writer. The print functions at the end choose the start and stop, and add
 * declarations and indentation around the result.
 */
#include "cg_ir/print/Printer.hpp"

#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/expr/Expr.hpp"
#include "cg_ir/symbol/Const.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/SymbolicSize.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/Type.hpp"
#include "fixpt/DataValue.hpp"

#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

namespace CG {

namespace {

/// Binding strength, loosest first, as in C.
enum Precedence : int {
    // No node has this strength itself. As a demand it accepts an operand of any strength without
    // parentheses.
    kComma = 0,
    kAssign = 1,
    kConditional = 2,
    kLogicalOr = 3,
    kLogicalAnd = 4,
    kBitOr = 5,
    kBitXor = 6,
    kBitAnd = 7,
    kEquality = 8,
    kRelational = 9,
    kShift = 10,
    kAdditive = 11,
    kMultiplicative = 12,
    kUnary = 13,
    kPostfix = 14,
    // The strength of text that is closed in itself, such as a name or a constant; it never needs
    // parentheses.
    kPrimary = 15,
};

// One row for an operator written between its operands, which are read from slots 0 and 1.
struct Infix {
    Op fOp;
    char const* fText;
    int fPrecedence;
};

// The texts bring their own spaces. The conditional operator is absent because it has three
// operands, and expandSpecial() writes it.
constexpr Infix kInfix[] = {
    {Op::ASSIGN_EXPR, " = ", kAssign},
    {Op::COLON_EQUAL_EXPR, " := ", kAssign},
    {Op::ADD_ASSIGN_EXPR, " += ", kAssign},
    {Op::MINUS_ASSIGN_EXPR, " -= ", kAssign},
    {Op::MULTIPLY_ASSIGN_EXPR, " *= ", kAssign},
    {Op::DIVIDE_ASSIGN_EXPR, " /= ", kAssign},
    {Op::MODULO_ASSIGN_EXPR, " %= ", kAssign},
    {Op::BITWISE_AND_ASSIGN_EXPR, " &= ", kAssign},
    {Op::BITWISE_XOR_ASSIGN_EXPR, " ^= ", kAssign},
    {Op::BITWISE_OR_ASSIGN_EXPR, " |= ", kAssign},
    {Op::LOGICAL_OR_EXPR, " || ", kLogicalOr},
    {Op::LOGICAL_AND_EXPR, " && ", kLogicalAnd},
    {Op::BITWISE_OR_EXPR, " | ", kBitOr},
    {Op::BITWISE_XOR_EXPR, " ^ ", kBitXor},
    {Op::BITWISE_AND_EXPR, " & ", kBitAnd},
    {Op::EQUAL_EXPR, " == ", kEquality},
    {Op::NOT_EQUAL_EXPR, " != ", kEquality},
    {Op::LESS_EXPR, " < ", kRelational},
    {Op::LESS_OR_EQUAL_EXPR, " <= ", kRelational},
    {Op::GREATER_EXPR, " > ", kRelational},
    {Op::GREATER_OR_EQUAL_EXPR, " >= ", kRelational},
    {Op::SHIFT_LEFT_EXPR, " << ", kShift},
    {Op::SHIFT_RIGHT_EXPR, " >> ", kShift},
    {Op::SHIFT_RIGHT_LOGICAL_EXPR, " >>> ", kShift},
    {Op::SHIFT_RIGHT_ARITHMETIC_EXPR, " >>a ", kShift},
    {Op::ADD_EXPR, " + ", kAdditive},
    {Op::MINUS_EXPR, " - ", kAdditive},
    {Op::MULTIPLY_EXPR, " * ", kMultiplicative},
    {Op::DIVISION_EXPR, " / ", kMultiplicative},
    {Op::MODULO_EXPR, " % ", kMultiplicative},
};

struct Prefix {
    Op fOp;
    char const* fText;
};

// Taking an address and reading through one are not listed: whether they show a sign depends on
// the surroundings, which expandSpecial() looks at.
constexpr Prefix kPrefix[] = {
    {Op::UNARY_MINUS_EXPR, "-"},    {Op::LOGICAL_NOT_EXPR, "!"},    {Op::BITWISE_NOT_EXPR, "~"},
    {Op::PRE_INCREMENT_EXPR, "++"}, {Op::PRE_DECREMENT_EXPR, "--"},
};

/// Kinds written as a call of their name: transpose(m), rotl(a, 2).
struct Named {
    Op fOp;
    char const* fText;
};

// Every slot of these kinds becomes an argument, in slot order, so a new row needs no other code
// as long as that layout suits the kind.
constexpr Named kNamed[] = {
    {Op::COMPLEX_REAL_EXPR, "real"},
    {Op::COMPLEX_IMAGINARY_EXPR, "imag"},
    {Op::COMPLEX_CONJUGATE_EXPR, "conj"},
    {Op::STRIP_EXPR, "strip"},
    {Op::MATRIX_TRANSPOSE_EXPR, "transpose"},
    {Op::VIRTUAL_ASSIGN_EXPR, "virtualassign"},
    {Op::VIRTUAL_USE_EXPR, "virtualuse"},
    {Op::MATRIX_ALL_EXPR, "all"},
    {Op::MATRIX_ANY_EXPR, "any"},
    {Op::OR_REDUCE_EXPR, "orreduce"},
    {Op::AND_REDUCE_EXPR, "andreduce"},
    {Op::XOR_REDUCE_EXPR, "xorreduce"},
    {Op::MATRIX_DIMS_VAL_EXPR, "dimsof"},
    {Op::COMPLEX_EXPR, "complex"},
    {Op::MATRIX_EXPAND_EXPR, "matrixexpand"},
    {Op::MATRIX_MULTIPLY_EXPR, "mtimes"},
    {Op::ROTATE_LEFT_EXPR, "rotl"},
    {Op::ROTATE_RIGHT_EXPR, "rotr"},
    {Op::TYPE_QUAL_EXPR, "typequal"},
    {Op::POINTER_ADD_EXPR, "ptradd"},
    {Op::MATRIX_RESHAPE_VAL_EXPR, "reshape"},
    {Op::MATRIX_RESHAPE_REF_EXPR, "reshaperef"},
    {Op::MATRIX_HCAT_EXPR, "hcat"},
    {Op::MATRIX_VCAT_EXPR, "vcat"},
    {Op::MATRIX_CAT_EXPR, "cat"},
    {Op::CONCAT_EXPR, "concat"},
    {Op::VECTOR_EXPR, "vector"},
    {Op::SLICE_EXPR, "slice"},
    {Op::LEFT_EXTEND_EXPR, "leftextend"},
    {Op::RIGHT_EXTEND_EXPR, "rightextend"},
    {Op::MATRIX_UPDATE_EXPR, "matrixupdate"},
    {Op::SSA_PHI_EXPR, "phi"},
    {Op::SSA_VAR_UPDATE_EXPR, "ssaupdate"},
    {Op::CELL_REF_EXPR, "cellref"},
};

// A linear search that serves all three tables, as each row type has an fOp. Null for an absent
// kind is what lets expand() try one table after the other.
template <class Table>
auto const* find(Table const& aTable, Op aOp) {
    for (auto const& row : aTable)
        if (row.fOp == aOp) return &row;
    return static_cast<decltype(&aTable[0])>(nullptr);
}

// Signed 32 bits is the default and gets no suffix: 5 is signed 32-bit, 5i8 signed 8-bit, 5u
// unsigned 32-bit and 5u16 unsigned 16-bit. The type must be an integer type once its qualifiers
// are off, because the cast is not checked.
std::string integerSuffix(Type const* aType) {
    auto const* integer = static_cast<IntegerType const*>(aType->unqualified());
    if (integer->isSigned())
        return integer->numBits() == 32 ? "" : "i" + std::to_string(integer->numBits());
    return integer->numBits() == 32 ? "u" : "u" + std::to_string(integer->numBits());
}

// Keeps a whole floating value apart from an integer: 3 becomes 3.0, while 2.5 and 1e10 stay as
// they are. The n in the set spares words such as inf and nan.
std::string floatingText(std::string aText) {
    if (aText.find_first_of(".eEn") == std::string::npos) aText += ".0";
    return aText;
}

// Escapes quotes, backslashes and line feeds; other characters are copied unchanged. A raw line
// feed would matter later, since printFcn() splits the finished statements at line feeds to indent
// them.
std::string quoted(std::string_view aText) {
    std::string text = "\"";
    for (char c : aText) {
        if (c == '"' || c == '\\') text += '\\';
        if (c == '\n') {
            text += "\\n";
            continue;
        }
        text += c;
    }
    return text + "\"";
}

std::string constantText(Const const* aConst) {
    if (aConst == nullptr) return "<null>";
    // Literal text wins over everything derived from the value, whatever kind of constant carries
    // it.
    if (aConst->literalText() != nullptr) return aConst->literalText();
    if (Fcn::isa(aConst)) return aConst->name();
    if (StringConst::isa(aConst))
        return quoted(static_cast<StringConst const*>(aConst)->toString());
    // A member without a name is shown as its type with the value in parentheses.
    if (EnumConst::isa(aConst)) {
        auto const* member = static_cast<EnumConst const*>(aConst);
        return member->name() != nullptr
                   ? member->name()
                   : aConst->type()->toString() + "(" + std::to_string(member->value()) + ")";
    }
    if (ComplexConst::isa(aConst)) {
        // The parts are constants themselves and are written by recursion, so a double 1 and 2
        // give complex(1.0, 2.0).
        auto const* complex = static_cast<ComplexConst const*>(aConst);
        return "complex(" + constantText(complex->real()) + ", " + constantText(complex->imag()) +
               ")";
    }
    if (StaticMatrixConst::isa(aConst)) {
        // The elements in storage order.
        std::string text = "[";
        // The size exceeds 1 as soon as something follows the opening bracket, so the comma goes
        // before each element but the first. No elements give [].
        for (Const const* element : static_cast<StaticMatrixConst const*>(aConst)->elements())
            text += (text.size() > 1 ? ", " : "") + constantText(element);
        return text + "]";
    }
    // This test must precede the cast below; a constant that fits none of the kinds is still
    // printed, as a placeholder.
    if (!QuasiNumericConst::isa(aConst)) return "<const>";
    auto const* number = static_cast<QuasiNumericConst const*>(aConst);
    Type const* type = number->type();
    std::string value = number->toString();
    // The text has to show the type as well as the value: 1 comes out as 1.0 for a double, 1.0f
    // for a single, 1c for a char and 1 for a signed 32-bit integer.
    switch (type->typeKind()) {
    case TypeKind::Boolean:
        return number->isZero() ? "false" : "true";
    case TypeKind::Double:
        return floatingText(value);
    case TypeKind::Single:
        return floatingText(value) + "f";
    case TypeKind::Char:
        return value + "c";
    case TypeKind::SignedInteger:
    case TypeKind::UnsignedInteger:
        return value + integerSuffix(type);
    case TypeKind::Fixpt:
        return "fixpt<" + type->toString() + ">(" + value + ")";
    default:
        return value + ":" + type->toString();
    }
}

/// The slots of a node that hold addresses, written bare.
bool isAddressSlot(Node const* aNode, std::uint32_t aSlot) {
    // The answer decides whether a variable in this slot is written x or &x. In x = y the target
    // in slot 0 holds an address by nature, so the sign would only be noise.
    if (isAssignmentKind(aNode->kind())) return aSlot == 0;
    // These kinds answer the same for whichever slot is asked about.
    if (isIncrementOrDecrementKind(aNode->kind())) return true;
    switch (aNode->op()) {
    case Op::MEMBER_REF_EXPR:
    case Op::MATRIX_REF_EXPR:
    case Op::MATRIX_DIMS_REF_EXPR:
    case Op::MATRIX_RESHAPE_REF_EXPR:
    case Op::MATRIX_STATIC_EXPAND_REF_EXPR:
    case Op::FOR_ENTRY_STMT:
    case Op::PARALLEL_FOR_ENTRY_STMT:
        return aSlot == 0;
    case Op::MULTI_OUTPUT_CALL_EXPR:
        return static_cast<MultiOutputCallExpr const*>(aNode)->isOutputIndex(aSlot);
    default:
        return false;
    }
}

/// Whether a node is the place that its parent writes: an assignment's target, an incremented
/// place, a multi-output call's output or a loop's index.
bool isWrittenPlace(Node const* aNode) {
    // Narrower than isAddressSlot(): the base of a member, an element or a dims reference holds an
    // address too, but the parent does not write that place. The DEREF_EXPR case needs the
    // difference to choose between *p and p.
    Node const* parent = aNode->parent();
    if (parent == nullptr) return false;
    std::uint32_t const slot = aNode->slotInParent();
    if (isAssignmentKind(parent->kind())) return slot == 0;
    if (isIncrementOrDecrementKind(parent->kind())) return true;
    switch (parent->op()) {
    case Op::FOR_ENTRY_STMT:
    case Op::PARALLEL_FOR_ENTRY_STMT:
        return slot == 0;
    case Op::MULTI_OUTPUT_CALL_EXPR:
        return static_cast<MultiOutputCallExpr const*>(parent)->isOutputIndex(slot);
    default:
        return false;
    }
}

// Answers null when the holder's type is no aggregate or the index lies outside its fields; the
// caller then writes the number, as in #7.
char const* fieldName(StructMemberExpr const* aMember, bool aAddress) {
    Expr const* holder = aMember->structure();
    Type const* type = holder != nullptr ? holder->type() : nullptr;
    // In the address form the holder is a pointer to the structure, so the fields are found on the
    // type it points to.
    if (aAddress && PointerType::isa(type))
        type = static_cast<PointerType const*>(type->unqualified())->pointee();
    if (AggregateType::isa(type) && aMember->fieldIndex() >= 0 &&
        aMember->fieldIndex() < static_cast<AggregateType const*>(type)->numFields())
        return static_cast<AggregateType const*>(type)->fieldName(aMember->fieldIndex());
    return nullptr;
}

/// Whether the text of an operand of a prefix operator begins with a minus sign.
bool beginsWithMinus(Expr const* aExpr) {
    // Looking at the top node is enough. An infix operand such as -a + b binds looser than a
    // prefix operator and so gets parentheses, which already separate the signs.
    if (aExpr == nullptr) return false;
    if (aExpr->op() == Op::UNARY_MINUS_EXPR || aExpr->op() == Op::PRE_DECREMENT_EXPR) return true;
    // A negative constant brings its sign in its text: negating -3 must give - -3.
    return aExpr->op() == Op::CONST_EXPR &&
           constantText(static_cast<ConstExpr const*>(aExpr)->value()).starts_with('-');
}

/// Writes expressions with an explicit stack, so that depth costs no native stack.
class ExprWriter {
public:
    // The writer appends to the caller's string, which must outlive it.
    explicit ExprWriter(std::string& aOut) : fOut(aOut) {}

    // Works through the stack until it is empty: texts are appended, nodes are replaced by their
    // parts. aPrecedence is the least strength accepted without parentheses, and aAddress asks for
    // an address to be written bare. With the defaults the outermost expression is never
    // parenthesized.
    void write(Expr const* aExpr, int aPrecedence = kComma, bool aAddress = false) {
        fTasks.push_back({aExpr, nullptr, aPrecedence, aAddress});
        while (!fTasks.empty()) {
            // Taken as a copy, because expand() pushes onto the same vector and may move its
            // storage.
            Task task = fTasks.back();
            fTasks.pop_back();
            if (task.fText != nullptr)
                fOut += task.fText;
            else if (task.fNode == nullptr)
                fOut += "<empty>";
            else
                expand(task.fNode, task.fPrecedence, task.fAddress);
        }
    }

private:
    // Either a text or a node. fText is looked at first; a task with neither stands for an empty
    // slot.
    struct Task {
        Expr const* fNode;
        char const* fText;
        // Used for nodes alone: a node that binds looser than this gets parentheses.
        int fPrecedence;
        bool fAddress;
    };

    // Tasks run last in, first out; parts are gathered in reading order and pushed reversed.
    void text(char const* aText) { fParts.push_back({nullptr, aText, 0, false}); }
    void text(std::string aText) {
        // The task keeps a bare pointer, so the string must live until that task is popped, which
        // may be long after this call. Nothing is removed from fTexts while the writer exists.
        fTexts.push_back(std::move(aText));
        fParts.push_back({nullptr, fTexts.back().c_str(), 0, false});
    }
    // The parent's kind and the slot decide whether the operand is an address to be written bare.
    // An empty slot is passed on as a null node and shows up as <empty>.
    void child(Node const* aParent, std::uint32_t aSlot, int aPrecedence) {
        fParts.push_back(
            {aParent->slot(aSlot), nullptr, aPrecedence, isAddressSlot(aParent, aSlot)});
    }
    // Covers the slots from aFirst up to but not including aEnd; an empty range writes nothing. An
    // assignment is accepted as it stands, since the comma already separates the operands.
    void list(Node const* aNode, std::uint32_t aFirst, std::uint32_t aEnd) {
        for (std::uint32_t i = aFirst; i < aEnd; ++i) {
            if (i != aFirst) text(", ");
            child(aNode, i, kAssign);
        }
    }
    // Moves the gathered parts onto the task stack. The parentheses are added here and not earlier
    // because a node's strength is known only after its parts are gathered.
    void flush(bool aParenthesize) {
        if (aParenthesize) {
            fParts.insert(fParts.begin(), Task{nullptr, "(", 0, false});
            fParts.push_back({nullptr, ")", 0, false});
        }
        // Pushed from the back, so that the first part ends on top and is written next, ahead of
        // whatever was already waiting. fParts must be left empty for the next node.
        for (auto it = fParts.rbegin(); it != fParts.rend(); ++it) fTasks.push_back(*it);
        fParts.clear();
    }

    // Breaks one node into parts and compares its strength with aOuter. Take (a + b) * c: the
    // product has strength 12 and asks 12 of its left operand; the sum has 11, which is less, so
    // it is put in parentheses. In a * b + c the product's 12 satisfies the 11 asked for, and none
    // appear.
    void expand(Expr const* aNode, int aOuter, bool aAddress) {
        int own = kPrimary;
        Op op = aNode->op();
        if (Infix const* infix = find(kInfix, op)) {
            own = infix->fPrecedence;
            // An assignment nested in another one stands in parentheses: a = (b = c).
            child(aNode, 0, own == kAssign ? own + 1 : own);
            text(infix->fText);
            // The right operand must bind tighter than the operator, because equal operators group
            // to the left. With strength 11, a - (b - c) asks 12 on the right and keeps its
            // parentheses, while (a - b) - c asks 11 on the left and drops them.
            child(aNode, 1, own + 1);
        } else if (Prefix const* prefix = find(kPrefix, op)) {
            own = kUnary;
            // A minus stands apart from an operand that begins with one: - -x is not --x.
            bool apart = op == Op::UNARY_MINUS_EXPR && beginsWithMinus(aNode->slot(0));
            text(apart ? "- " : prefix->fText);
            child(aNode, 0, kUnary);
        } else if (Named const* named = find(kNamed, op)) {
            text(std::string(named->fText) + "(");
            list(aNode, 0, aNode->numSlots());
            text(")");
        } else {
            // These kinds tell their strength as a result, since it can depend on aAddress.
            own = expandSpecial(aNode, aAddress);
        }
        flush(own < aOuter);
    }

    // Adds the parts of a kind that no table covers and answers how strongly the written form
    // binds. Nothing goes to fOut from here: the operands are still waiting, and text written
    // directly would overtake them.
    int expandSpecial(Expr const* aNode, bool aAddress) {
        switch (aNode->op()) {
        // The node stands for the variable's address, hence the sign when the address is used as a
        // value. The sign also lowers the strength to that of a prefix operator.
        case Op::VAR_EXPR: {
            Var const* var = static_cast<VarExpr const*>(aNode)->var();
            text(std::string(aAddress ? "" : "&") + (var != nullptr ? var->name() : "<novar>"));
            return aAddress ? kPrimary : kUnary;
        }
        case Op::CONST_EXPR:
            text(constantText(static_cast<ConstExpr const*>(aNode)->value()));
            return kPrimary;
        case Op::NULL_EXPR:
            text("null");
            return kPrimary;
        case Op::SIZEOF_EXPR: {
            Type const* type = static_cast<SizeofExpr const*>(aNode)->sizeofType();
            text("sizeof(" + (type != nullptr ? type->toString() : std::string("?")) + ")");
            return kPrimary;
        }
        case Op::SYMBOLIC_SIZE_EXPR: {
            // A size is written by its name: $N; one without a size as $size.
            SymbolicSize const* size = static_cast<SymbolicSizeExpr const*>(aNode)->size();
            text(size != nullptr ? "$" + std::string(size->getName()) : std::string("$size"));
            return kPrimary;
        }
        case Op::DEREF_EXPR: {
            // Where a write names its place, a read of a pointer names the place it points to.
            // Below a member or an element the pointer stands bare: p.x, p[i].
            if (aAddress && isWrittenPlace(aNode)) {
                text("*");
                // The same node goes back on the stack, this time not as an address, so the next
                // visit skips this branch and writes the pointer's own text. A target that reads
                // variable p therefore comes out as *p, and the two visits cannot loop.
                fParts.push_back({aNode, nullptr, kUnary, false});
                return kUnary;
            }
            // Reading through the address of a variable, member or element cancels the address
            // sign: the result is x, s.x or a[i], not *&x. Other addresses keep the star, as in
            // *ptradd(p, 1), and so does an empty slot.
            Expr const* address = static_cast<UnaryExpr const*>(aNode)->expr();
            if (address != nullptr &&
                (address->op() == Op::VAR_EXPR || address->op() == Op::MEMBER_REF_EXPR ||
                 address->op() == Op::MATRIX_REF_EXPR)) {
                fParts.push_back({address, nullptr, kPostfix, true});
                return kPostfix;
            }
            text("*");
            child(aNode, 0, kUnary);
            return kUnary;
        }
        case Op::MEMBER_REF_EXPR:
        case Op::MEMBER_VAL_EXPR: {
            auto const* member = static_cast<StructMemberExpr const*>(aNode);
            // The reference form works on an address and gives &s.x, or s.x where the address
            // stands bare. The value form takes a structure that is itself a value, for example
            // (f()).x.
            bool address = aNode->op() == Op::MEMBER_REF_EXPR;
            if (address && !aAddress) text("&");
            if (!address) text("(");
            // The value forms write their own parentheses around the structure.
            child(aNode, 0, address ? kPostfix : kComma);
            char const* field = fieldName(member, address);
            text(std::string(address ? "." : ").") +
                 (field != nullptr ? field : "#" + std::to_string(member->fieldIndex())));
            // A leading address sign makes the whole text a prefix expression, so a postfix
            // operator around it would call for parentheses.
            return address && !aAddress ? kUnary : kPostfix;
        }
        case Op::MATRIX_REF_EXPR:
        case Op::MATRIX_VAL_EXPR: {
            // Slot 0 holds the matrix and all later slots are indices, written a[i, j]. Signs and
            // strength follow the same scheme as for members.
            bool address = aNode->op() == Op::MATRIX_REF_EXPR;
            if (address && !aAddress) text("&");
            if (!address) text("(");
            child(aNode, 0, address ? kPostfix : kComma);
            text(address ? "[" : ")[");
            list(aNode, 1, aNode->numSlots());
            text("]");
            return address && !aAddress ? kUnary : kPostfix;
        }
        case Op::MATRIX_DIMS_REF_EXPR:
            text(aAddress ? "dims(" : "&dims(");
            child(aNode, 0, kAssign);
            text(")");
            return aAddress ? kPrimary : kUnary;
        case Op::CAST_EXPR:
            // The operand is held at prefix strength, so a sum under a cast is written (T)(a + b)
            // and the cast cannot be misread as applying to a alone.
            text("(" + typeText(aNode) + ")");
            child(aNode, 0, kUnary);
            return kUnary;
        case Op::REINTERP_EXPR:
        case Op::MATRIX_STATIC_EXPAND_EXPR:
        case Op::MATRIX_STATIC_EXPAND_REF_EXPR: {
            char const* name = aNode->op() == Op::REINTERP_EXPR               ? "reinterp<"
                               : aNode->op() == Op::MATRIX_STATIC_EXPAND_EXPR ? "expand<"
                                                                              : "expandref<";
            text(name + typeText(aNode) + ">(");
            child(aNode, 0, kAssign);
            text(")");
            return kPrimary;
        }
        // The check's number and label stand between the angle brackets, apart from the operands,
        // which follow as arguments.
        case Op::CHECK_EXPR: {
            auto const* check = static_cast<CheckExpr const*>(aNode);
            // A check that carries a label in its last link shows it.
            Const const* label = check->constLink(CheckExpr::kNumConstLinks - 1);
            text("check<" + std::to_string(check->checkKind()) +
                 (StringConst::isa(label)
                      ? ", " + quoted(static_cast<StringConst const*>(label)->toString())
                      : std::string()) +
                 ">(");
            list(aNode, 0, aNode->numSlots());
            text(")");
            return kPrimary;
        }
        case Op::CONDITIONAL_EXPR:
            // A conditional used as the condition gets parentheses, since 2 is below the 3 asked
            // for here. The last operand asks only 2, so chains read on to the right without them:
            // a ? b : c ? d : e.
            child(aNode, 0, kLogicalOr);
            text(" ? ");
            child(aNode, 1, kAssign);
            text(" : ");
            child(aNode, 2, kConditional);
            return kConditional;
        case Op::POST_INCREMENT_EXPR:
        case Op::POST_DECREMENT_EXPR:
            child(aNode, 0, kPostfix);
            text(aNode->op() == Op::POST_INCREMENT_EXPR ? "++" : "--");
            return kPostfix;
        case Op::CALL_EXPR: {
            auto const* call = static_cast<CallExpr const*>(aNode);
            calleeText(call);
            text("(");
            // The arguments start at slot 1 and are bounded by the number of inputs.
            list(aNode, 1, 1 + call->numInputs());
            text(")");
            return kPostfix;
        }
        case Op::MULTI_OUTPUT_CALL_EXPR: {
            auto const* call = static_cast<MultiOutputCallExpr const*>(aNode);
            text("[");
            // The outputs lie behind the inputs. With two inputs and five slots, slots 1 and 2 are
            // arguments and slots 3 and 4 are outputs, giving [x, y] = f(a, b). Outputs are
            // address slots, so they appear without a sign.
            list(aNode, 1 + call->numInputs(), aNode->numSlots());
            text("] = ");
            calleeText(call);
            text("(");
            list(aNode, 1, 1 + call->numInputs());
            text(")");
            return kAssign;
        }
        default:
            // Any other kind is still printed, with its class name and all operands; the @ marks
            // it as a form without a notation of its own.
            text(std::string("@") + aNode->className() + "(");
            list(aNode, 0, aNode->numSlots());
            text(")");
            return kPrimary;
        }
    }

    // The plain name is used only if the callee is a constant. If a function is known but the
    // callee is some other expression, that expression is shown, because it is what the IR holds.
    void calleeText(AbstractCallExpr const* aCall) {
        Fcn const* fcn = aCall->calleeFcnOrNull();
        if (fcn != nullptr && aCall->callee() != nullptr && aCall->callee()->op() == Op::CONST_EXPR)
            text(fcn->name());
        else
            fParts.push_back({aCall->callee(), nullptr, kPostfix, false});
    }

    // Static because it reads only the node; a missing type is shown as a question mark.
    static std::string typeText(Expr const* aNode) {
        return aNode->type() != nullptr ? aNode->type()->toString() : std::string("?");
    }

    std::string& fOut;
    std::vector<Task> fTasks;
    std::vector<Task> fParts;
    // Tasks point into these texts, so adding one must not move the others.
    std::deque<std::string> fTexts;
};

/// Writes statements in the order of the control flow: blocks of ifs and loops nested, a merge
/// closing its if, the back edge closing its loop. An explicit stack holds the open blocks.
class StmtWriter {
public:
    // Both arguments are kept by reference, so the options must also live as long as the writer.
    StmtWriter(std::string& aOut, PrintOptions const& aOptions) : fOut(aOut), fOptions(aOptions) {}

    /// Writes from aFirst until the control flow reaches aStop (not written) or ends.
    void write(Stmt const* aFirst, Stmt const* aStop) {
        Stmt const* current = aFirst;
        while (current != nullptr) {
            // The stop counts at once only while no block is open. Otherwise the block is asked
            // first: a stop that is also the place where the block ends must still produce the
            // closing brace.
            if (current == aStop && fBlocks.empty()) return;
            if (!fBlocks.empty() && closesBlock(current, current)) continue;
            // The end statement is never written, and reaching it finishes the walk whatever aStop
            // was.
            if (current == aStop || EndStmt::isa(current)) return;
            current = writeOne(current);
        }
    }

private:
    struct Block {
        Stmt const* fHead;  // an if or a loop exit
        Stmt const* fClose; // the merge, or the loop entry
        // Tells the two arrivals at a merge apart: the first ends the then-branch, the second ends
        // the if.
        bool fInElse;
        std::size_t fOpenedAt; // fOut's size when the block opened, to tell an empty block
    };

    /// Closes the innermost block when current is where it ends, and moves current on.
    bool closesBlock(Stmt const*& aCurrent, Stmt const* aAt) {
        // An if with both branches comes here twice. The first arrival at the merge closes the
        // then-branch and sends the walk to the else-branch; the second closes the if and goes on
        // behind the merge. A loop comes once, when its body leads back to the entry.
        Block& block = fBlocks.back();
        if (aAt != block.fClose) return false;
        CG_ASSERT(block.fClose != nullptr);
        if (AbstractForExitStmt::isa(block.fHead)) {
            closeBraces();
            // Port 1 of the loop exit leads to what follows the loop. It must be read before
            // pop_back(), which destroys the entry that block refers to.
            aCurrent = block.fHead->successor(1);
            fBlocks.pop_back();
            return true;
        }
        Stmt const* elseFirst = block.fHead->successor(1);
        // If port 1 leads straight to the merge there is nothing in the else-branch, and no else
        // is written.
        if (!block.fInElse && elseFirst != block.fClose) {
            closeBraces();
            fOut += " else {";
            // Must follow the text above, so that the emptiness test measures the else-branch
            // alone.
            openBlock(block);
            block.fInElse = true;
            aCurrent = elseFirst;
            return true;
        }
        closeBraces();
        // Going on behind the merge keeps it from being visited again. If the next statement ends
        // an outer block, the following round of write() closes that one too.
        aCurrent = block.fClose->successor(0);
        fBlocks.pop_back();
        return true;
    }

    // Writes one statement and answers where the walk goes next, or null if nothing follows. For
    // an if or a loop only the opening line is written here; closesBlock() supplies the rest when
    // the walk gets there.
    Stmt const* writeOne(Stmt const* aStmt) {
        switch (aStmt->op()) {
        case Op::START_STMT:
        case Op::MERGE_STMT:
        case Op::JOIN_STMT:
            // These statements only shape the control flow and leave no text.
            return aStmt->numOutPorts() > 0 ? aStmt->successor(0) : nullptr;
        case Op::IF_STMT: {
            auto const* split = static_cast<IfStmt const*>(aStmt);
            line("if (" + exprText(split->condition()) + ") {");
            Stmt const* merge = split->merge();
            fBlocks.push_back({aStmt, merge, false, 0});
            // The header line must be out and the block stored before this call, as it raises the
            // depth and records the position in the stored entry.
            openBlock(fBlocks.back());
            return split->successor(0);
        }
        case Op::FOR_ENTRY_STMT:
        case Op::PARALLEL_FOR_ENTRY_STMT: {
            auto const* entry = static_cast<AbstractForEntryStmt const*>(aStmt);
            // The index is the place the loop writes, so it is asked for bare: the header reads
            // for (i = 0; i < n; i += 1).
            std::string index = exprText(entry->index(), true);
            line("for (" + index + " = " + exprText(entry->start()) + "; " + index + " < " +
                 exprText(entry->end()) + "; " + index + " += " + exprText(entry->step()) + ") {");
            // The entry leads to the loop exit, whose port 0 enters the body. The exit is kept as
            // the block's head because its port 1 is needed at the end, and the entry as the
            // closing point because the back edge returns there.
            Stmt const* exit = entry->successor(0);
            fBlocks.push_back({exit, aStmt, false, 0});
            openBlock(fBlocks.back());
            return exit->successor(0);
        }
        case Op::EXPR_STMT:
            line(exprText(static_cast<ExprStmt const*>(aStmt)->expr()) + ";");
            break;
        case Op::COMMENT_STMT:
            line(std::string("/* ") + static_cast<CommentStmt const*>(aStmt)->text() + " */");
            break;
        case Op::LITERAL_TEXT_STMT:
            line("literal " + quoted(static_cast<LiteralTextStmt const*>(aStmt)->text()) + ";");
            break;
        case Op::DISPLAY_STMT:
            line("display(" + operandsText(aStmt) + ");");
            break;
        default:
            // Kinds without a notation are shown by class name, as expressions are.
            line(std::string("@") + aStmt->className() + "(" + operandsText(aStmt) + ");");
            break;
        }
        return aStmt->numOutPorts() > 0 ? aStmt->successor(0) : nullptr;
    }

    // Each call uses a new writer and a new string, so no tasks or texts carry over from one
    // operand to the next.
    std::string exprText(Expr const* aExpr, bool aAddress = false) {
        std::string text;
        ExprWriter(text).write(aExpr, kComma, aAddress);
        return text;
    }

    std::string operandsText(Stmt const* aStmt) {
        std::string text;
        for (std::uint32_t i = 0; i < aStmt->numSlots(); ++i) {
            if (i != 0) text += ", ";
            text += exprText(aStmt->slot(i));
        }
        return text;
    }

    // Call it right after the opening brace was written: the size noted here is what closeBraces()
    // compares with.
    void openBlock(Block& aBlock) {
        ++fDepth;
        aBlock.fOpenedAt = fOut.size();
    }

    // Works on the innermost block, so it has to run before that block is popped. The depth drops
    // first, which lines the brace up with the statement that opened the block.
    void closeBraces() {
        Block const& block = fBlocks.back();
        --fDepth;
        // Nothing was added since the block opened, so the brace joins the opening one as {}
        // without a line of its own.
        bool empty = fOut.size() == block.fOpenedAt;
        if (fOptions.fOneLine)
            fOut += empty ? "}" : " }";
        else if (empty)
            fOut += "}";
        else
            fOut +=
                "\n" + std::string(static_cast<std::size_t>(fDepth * fOptions.fIndent), ' ') + "}";
    }

    // The separator goes in front of a statement, not behind it, so the text neither begins nor
    // ends with one. On one line an if reads if (c) { x = 1; }; otherwise each statement starts a
    // new line, indented by depth times the indent, such as 8 spaces for depth 2 and indent 4.
    void line(std::string const& aText) {
        if (fOptions.fOneLine) {
            if (!fOut.empty() && fOut.back() != ' ') fOut += ' ';
            fOut += aText;
            return;
        }
        if (!fOut.empty()) fOut += '\n';
        fOut += std::string(static_cast<std::size_t>(fDepth * fOptions.fIndent), ' ');
        fOut += aText;
    }

    std::string& fOut;
    PrintOptions const& fOptions;
    std::vector<Block> fBlocks;
    int fDepth = 0;
};

// Gives type and name without a semicolon, so that parameters and local variables can share it.
std::string declaration(Var const* aVar) {
    return (aVar->type() != nullptr ? aVar->type()->toString() : std::string("?")) + " " +
           aVar->name();
}

} // namespace

std::string printExpr(Expr const* aExpr) {
    std::string text;
    // Written as a value, so a variable node printed alone shows its address sign.
    ExprWriter(text).write(aExpr);
    return text;
}

std::string printStmt(Stmt const* aStmt, PrintOptions const& aOptions) {
    std::string text;
    // The stop is the first statement that no longer belongs to aStmt. A plain statement ends at
    // its successor; the cases below reach further, so that an if or a loop is printed with
    // everything nested in it.
    Stmt const* stop = aStmt->numOutPorts() > 0 ? aStmt->successor(0) : nullptr;
    if (IfStmt::isa(aStmt)) stop = static_cast<IfStmt const*>(aStmt)->merge()->successor(0);
    // The entry's port 0 is the loop exit, and the exit's port 1 is what follows the loop.
    if (AbstractForEntryStmt::isa(aStmt)) stop = aStmt->successor(0)->successor(1);
    StmtWriter(text, aOptions).write(aStmt, stop);
    return text;
}

std::string printBody(Cfg const* aCfg, PrintOptions const& aOptions) {
    std::string text;
    StmtWriter(text, aOptions).write(aCfg->start(), aCfg->end());
    return text;
}

// Builds the header, then the local variables, then the statements. A function without a graph
// ends as a declaration with a semicolon; one without outputs has no arrow.
std::string printFcn(Fcn const* aFcn, PrintOptions const& aOptions) {
    std::string text = std::string("fcn ") + aFcn->name() + "(";
    for (std::size_t i = 0; i < aFcn->inputs().size(); ++i)
        text += (i ? ", " : "") + declaration(aFcn->inputs()[i]);
    text += ")";
    if (!aFcn->outputs().empty()) {
        text += " -> (";
        for (std::size_t i = 0; i < aFcn->outputs().size(); ++i)
            text += (i ? ", " : "") + declaration(aFcn->outputs()[i]);
        text += ")";
    }
    if (aFcn->cfg() == nullptr) return text + ";";
    std::string body;
    std::string pad = aOptions.fOneLine
                          ? " "
                          : "\n" + std::string(static_cast<std::size_t>(aOptions.fIndent), ' ');
    // Variables are taken from the local scope in its own order; other symbols there are passed
    // over.
    for (Symbol* symbol : *aFcn->localScope())
        if (Var::isa(symbol)) body += pad + declaration(static_cast<Var*>(symbol)) + ";";
    PrintOptions nested = aOptions;
    std::string statements = printBody(aFcn->cfg(), nested);
    if (!statements.empty()) {
        if (aOptions.fOneLine) {
            body += " " + statements;
        } else {
            std::string indented;
            // The body was printed at depth 0, so each line is moved in by one level here. For
            // "a;" and "b;" joined by a line feed the size is 5: start runs 0, 3, then 6, which
            // ends the loop.
            for (std::size_t start = 0; start <= statements.size();) {
                std::size_t end = statements.find('\n', start);
                if (end == std::string::npos) end = statements.size();
                indented += pad + statements.substr(start, end - start);
                start = end + 1;
            }
            body += indented;
        }
    }
    // An empty body gives {} directly; otherwise the closing brace follows a space or stands on
    // its own line.
    return text + " {" + body + (body.empty() ? "}" : aOptions.fOneLine ? " }" : "\n}");
}

// Visits a scope before its children with a stack instead of recursion, so deep nesting costs no
// native stack.
std::string printScope(Scope const* aScope, PrintOptions const& aOptions) {
    std::string text;
    std::vector<Scope const*> scopes{aScope};
    while (!scopes.empty()) {
        Scope const* scope = scopes.back();
        scopes.pop_back();
        // Symbols of a scope that has an owner are left out, yet its child scopes are still
        // visited below.
        if (scope->owner() == nullptr)
            for (Symbol* symbol : *scope) {
                std::string item;
                if (Fcn::isa(symbol))
                    item = printFcn(static_cast<Fcn*>(symbol), aOptions);
                else if (Var::isa(symbol))
                    item = declaration(static_cast<Var*>(symbol)) + ";";
                // A symbol that is neither a function nor a variable has no text, and must not
                // leave a separator behind.
                if (item.empty()) continue;
                if (!text.empty()) text += aOptions.fOneLine ? " " : "\n";
                text += item;
            }
        std::vector<Scope const*> children;
        for (Scope const* child = scope->firstChild(); child != nullptr;
             child = child->nextSibling())
            children.push_back(child);
        // Reversed, so that the first child is on top and the children are printed in their own
        // order.
        scopes.insert(scopes.end(), children.rbegin(), children.rend());
    }
    return text;
}

std::string printType(Type const* aType) { return aType != nullptr ? aType->toString() : "?"; }

} // namespace CG
