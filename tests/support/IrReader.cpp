/*
 * Parses text in the notation of the IR printer and builds the matching types, symbols, expression
 * nodes and statements in a CG context. A Reader splits its whole text into tokens when it is
 * constructed, then walks them by recursive descent with one shared cursor. Expressions travel
 * between the grammar methods as Terms, which put off the choice between the address of a name and
 * its value until the operand that takes them is known. IrReader::readFcn reads the declarations
 * before the body, because a name in the body must already be declared to resolve. Input that does
 * not parse ends in a std::runtime_error that gives line, column and a caret under the spot.
 */
#include "support/IrReader.hpp"

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/base/NodeClass.hpp"
#include "cg_ir/build/ConstructionFacade.hpp"
#include "cg_ir/build/NodeFactory.hpp"
#include "cg_ir/build/SymbolFactories.hpp"
#include "cg_ir/build/TypeChecker.hpp"
#include "cg_ir/cfg/Cfg.hpp"
#include "cg_ir/print/Printer.hpp"
#include "cg_ir/symbol/Const.hpp"
#include "cg_ir/symbol/Fcn.hpp"
#include "cg_ir/symbol/Scope.hpp"
#include "cg_ir/symbol/SymbolicSize.hpp"
#include "cg_ir/symbol/Var.hpp"
#include "cg_ir/type/TypeFactory.hpp"
#include "cg_ir/type/TypeTools.hpp"
#include "fixpt/DataType.hpp"
#include "fixpt/DataValue.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace QvTest {

namespace {

using CG::Expr;
using CG::Op;
using CG::Type;

// Binding strength, loosest first, as the printer has it.
enum Precedence : int {
    // The values run from 3 to 12. binary() compares them and asks for one more than an operator's
    // own value on its right side, so operators of one group must share a value and a tighter
    // group must have a greater one.
    kLogicalOr = 3,
    kLogicalAnd,
    kBitOr,
    kBitXor,
    kBitAnd,
    kEquality,
    kRelational,
    kShift,
    kAdditive,
    kMultiplicative,
};

// A row that ties a spelling to its op. The precedence is read for kInfix alone; the other tables
// hold 0 there.
struct Operator {
    std::string_view fText;
    Op fOp;
    int fPrecedence;
};

// assignment() compares these with the whole text of a token, so each spelling must also be one
// that tokenize() yields as a single token.
constexpr Operator kAssignments[] = {
    {"=", Op::ASSIGN_EXPR, 0},
    {":=", Op::COLON_EQUAL_EXPR, 0},
    {"+=", Op::ADD_ASSIGN_EXPR, 0},
    {"-=", Op::MINUS_ASSIGN_EXPR, 0},
    {"*=", Op::MULTIPLY_ASSIGN_EXPR, 0},
    {"/=", Op::DIVIDE_ASSIGN_EXPR, 0},
    {"%=", Op::MODULO_ASSIGN_EXPR, 0},
    {"&=", Op::BITWISE_AND_ASSIGN_EXPR, 0},
    {"^=", Op::BITWISE_XOR_ASSIGN_EXPR, 0},
    {"|=", Op::BITWISE_OR_ASSIGN_EXPR, 0},
};

// The spelling ">>a" is missing from kPuncts because tokenize() puts it together itself from ">>"
// and the letter after it.
constexpr Operator kInfix[] = {
    {"||", Op::LOGICAL_OR_EXPR, kLogicalOr},
    {"&&", Op::LOGICAL_AND_EXPR, kLogicalAnd},
    {"|", Op::BITWISE_OR_EXPR, kBitOr},
    {"^", Op::BITWISE_XOR_EXPR, kBitXor},
    {"&", Op::BITWISE_AND_EXPR, kBitAnd},
    {"==", Op::EQUAL_EXPR, kEquality},
    {"!=", Op::NOT_EQUAL_EXPR, kEquality},
    {"<", Op::LESS_EXPR, kRelational},
    {"<=", Op::LESS_OR_EQUAL_EXPR, kRelational},
    {">", Op::GREATER_EXPR, kRelational},
    {">=", Op::GREATER_OR_EQUAL_EXPR, kRelational},
    {"<<", Op::SHIFT_LEFT_EXPR, kShift},
    {">>", Op::SHIFT_RIGHT_EXPR, kShift},
    {">>>", Op::SHIFT_RIGHT_LOGICAL_EXPR, kShift},
    {">>a", Op::SHIFT_RIGHT_ARITHMETIC_EXPR, kShift},
    {"+", Op::ADD_EXPR, kAdditive},
    {"-", Op::MINUS_EXPR, kAdditive},
    {"*", Op::MULTIPLY_EXPR, kMultiplicative},
    {"/", Op::DIVISION_EXPR, kMultiplicative},
    {"%", Op::MODULO_EXPR, kMultiplicative},
};

/// Kinds the printer writes as a call of their name.
constexpr Operator kNamed[] = {
    {"real", Op::COMPLEX_REAL_EXPR, 0},
    {"imag", Op::COMPLEX_IMAGINARY_EXPR, 0},
    {"conj", Op::COMPLEX_CONJUGATE_EXPR, 0},
    {"strip", Op::STRIP_EXPR, 0},
    {"transpose", Op::MATRIX_TRANSPOSE_EXPR, 0},
    {"virtualassign", Op::VIRTUAL_ASSIGN_EXPR, 0},
    {"virtualuse", Op::VIRTUAL_USE_EXPR, 0},
    {"all", Op::MATRIX_ALL_EXPR, 0},
    {"any", Op::MATRIX_ANY_EXPR, 0},
    {"orreduce", Op::OR_REDUCE_EXPR, 0},
    {"andreduce", Op::AND_REDUCE_EXPR, 0},
    {"xorreduce", Op::XOR_REDUCE_EXPR, 0},
    {"dimsof", Op::MATRIX_DIMS_VAL_EXPR, 0},
    {"complex", Op::COMPLEX_EXPR, 0},
    {"matrixexpand", Op::MATRIX_EXPAND_EXPR, 0},
    {"mtimes", Op::MATRIX_MULTIPLY_EXPR, 0},
    {"rotl", Op::ROTATE_LEFT_EXPR, 0},
    {"rotr", Op::ROTATE_RIGHT_EXPR, 0},
    {"typequal", Op::TYPE_QUAL_EXPR, 0},
    {"ptradd", Op::POINTER_ADD_EXPR, 0},
    {"reshape", Op::MATRIX_RESHAPE_VAL_EXPR, 0},
    {"reshaperef", Op::MATRIX_RESHAPE_REF_EXPR, 0},
    {"hcat", Op::MATRIX_HCAT_EXPR, 0},
    {"vcat", Op::MATRIX_VCAT_EXPR, 0},
    {"cat", Op::MATRIX_CAT_EXPR, 0},
    {"concat", Op::CONCAT_EXPR, 0},
    {"vector", Op::VECTOR_EXPR, 0},
    {"slice", Op::SLICE_EXPR, 0},
    {"leftextend", Op::LEFT_EXTEND_EXPR, 0},
    {"rightextend", Op::RIGHT_EXTEND_EXPR, 0},
    {"matrixupdate", Op::MATRIX_UPDATE_EXPR, 0},
    {"phi", Op::SSA_PHI_EXPR, 0},
    {"ssaupdate", Op::SSA_VAR_UPDATE_EXPR, 0},
    {"cellref", Op::CELL_REF_EXPR, 0},
};

// Scans the rows in order and returns a pointer into the table, or null when no row has that text.
// N is deduced, so the argument must be the array itself and not a pointer to it.
template <std::size_t N>
Operator const* find(Operator const (&aTable)[N], std::string_view aText) {
    for (Operator const& row : aTable)
        if (row.fText == aText) return &row;
    return nullptr;
}

/// The operands that the printer writes as bare addresses.
bool isAddressOperand(Op aOp, std::uint32_t aSlot) {
    auto kind = static_cast<std::uint32_t>(aOp);
    // The target in slot 0 is written to, so it stays an address; the source in slot 1 is a value.
    // In x += y, x gets no Deref and y gets one.
    if (CG::isAssignmentKind(kind)) return aSlot == 0;
    // These kinds read and write the same place, so they need its address.
    if (CG::isIncrementOrDecrementKind(kind)) return true;
    // Kinds that compute a new address from an old one: slot 0 is the base address, and later
    // slots, such as the subscripts of a matrix reference, are values.
    switch (aOp) {
    case Op::MEMBER_REF_EXPR:
    case Op::MATRIX_REF_EXPR:
    case Op::MATRIX_DIMS_REF_EXPR:
    case Op::MATRIX_RESHAPE_REF_EXPR:
    case Op::MATRIX_STATIC_EXPAND_REF_EXPR:
        return aSlot == 0;
    default:
        return false;
    }
}

// Comments are tokens and are not skipped, because statement() turns them into comment statements.
// End closes the token list.
enum class Tok : unsigned char { Ident, Number, String, Comment, Punct, End };

// A token owns its text, so expectCloseAngle() can shorten it in place.
struct Token {
    Tok fKind;
    // For a string this is the text with its escapes resolved, for a comment the text between the
    // markers.
    std::string fText;
    // Offset into the source. Messages point at it, and unary() uses it to see whether a minus
    // touches the number after it.
    std::size_t fPos;
    // Strings, numbers and comments do not match, so the string "if" is not taken for the keyword.
    bool is(std::string_view aText) const {
        return (fKind == Tok::Punct || fKind == Tok::Ident) && fText == aText;
    }
};

bool isIdentStart(char aChar) {
    // The cast is needed because std::isalpha has undefined behaviour for a negative char. The $
    // is accepted here and not in isIdentChar(), so it can only begin a name, as in $N.
    return std::isalpha(static_cast<unsigned char>(aChar)) != 0 || aChar == '_' || aChar == '$';
}
bool isIdentChar(char aChar) {
    return std::isalnum(static_cast<unsigned char>(aChar)) != 0 || aChar == '_';
}
bool isDigit(char aChar) { return std::isdigit(static_cast<unsigned char>(aChar)) != 0; }

/// The length of the number that aText starts with: digits, a fraction, an exponent.
std::size_t numberLength(std::string_view aText) {
    // Grows as each part is accepted. "1.5e-3f" gives 6 and leaves the f to the caller as a
    // suffix.
    std::size_t at = 0;
    auto digits = [&] {
        while (at < aText.size() && isDigit(aText[at])) ++at;
    };
    digits();
    if (at < aText.size() && aText[at] == '.') {
        ++at;
        digits();
    }
    if (at < aText.size() && (aText[at] == 'e' || aText[at] == 'E')) {
        // Looks ahead with a second index, so the e is taken only when a digit follows it, with or
        // without a sign between. For "3e" the result stays 1 and the e is left for the suffix.
        std::size_t exponent = at + 1;
        if (exponent < aText.size() && (aText[exponent] == '+' || aText[exponent] == '-'))
            ++exponent;
        if (exponent < aText.size() && isDigit(aText[exponent])) {
            at = exponent;
            digits();
        }
    }
    return at;
}

/// The whole of aText as a non-negative number.
template <class T>
std::optional<T> wholeNumber(std::string_view aText) {
    T value{};
    // std::from_chars skips no blanks and reports a number out of range as an error. It stops at
    // the first character that does not fit, so "16x" leaves end short of the text and gives
    // nullopt.
    auto [end, error] = std::from_chars(aText.data(), aText.data() + aText.size(), value);
    if (aText.empty() || error != std::errc() || end != aText.data() + aText.size())
        return std::nullopt;
    return value;
}

/// The number after aPrefix in aText: 16 in "uint16".
std::optional<int> numberAfter(std::string_view aText, std::string_view aPrefix) {
    // The prefix must be followed by digits and nothing else: "int" alone gives nullopt, and so
    // does "int16x".
    if (!aText.starts_with(aPrefix)) return std::nullopt;
    return wholeNumber<int>(aText.substr(aPrefix.size()));
}

/// Longest first, so that ">>>" wins over ">>" and ">".
constexpr std::string_view kPuncts[] = {
    ">>>", "...", "->", ":=", "<<", ">>", "<=", ">=", "==", "!=", "&&", "||",
    "++",  "--",  "+=", "-=", "*=", "/=", "%=", "&=", "^=", "|=", "+",  "-",
    "*",   "/",   "%",  "&",  "|",  "^",  "~",  "!",  "<",  ">",  "=",  "?",
    ":",   ";",   ",",  ".",  "(",  ")",  "[",  "]",  "{",  "}",  "@",  "#",
};

/// The text being read, for messages that point into it.
class Source {
public:
    // Keeps a view and no copy, so the text must outlive the Source and the Reader that holds it.
    explicit Source(std::string_view aText) : fText(aText) {}
    std::string_view text() const { return fText; }

    // Lines and columns count from 1. For an error at offset 9 of "int32 x;\nfoo" the line starts
    // at 9, after the break at 8, and the message begins with 2:1.
    [[noreturn]] void fail(std::size_t aPos, std::string const& aMessage) const {
        // The search starts one before aPos, so that a break at aPos itself counts as the end of
        // its own line. At offset 0 that would wrap round to the largest value and search the
        // whole text, hence the separate case.
        std::size_t lineStart = aPos == 0 ? std::string_view::npos : fText.rfind('\n', aPos - 1);
        lineStart = lineStart == std::string_view::npos ? 0 : lineStart + 1;
        // On the last line find() gives npos, the largest value, and min() cuts it down to the end
        // of the text.
        std::size_t lineEnd = std::min(fText.find('\n', lineStart), fText.size());
        auto line =
            1 + std::count(fText.begin(), fText.begin() + static_cast<long>(lineStart), '\n');
        std::size_t column = aPos - lineStart + 1;
        throw std::runtime_error(std::to_string(line) + ":" + std::to_string(column) + ": " +
                                 aMessage + "\n    " +
                                 std::string(fText.substr(lineStart, lineEnd - lineStart)) +
                                 "\n    " + std::string(column - 1, ' ') + "^");
    }

private:
    std::string_view fText;
};

// Splits the whole text at once. The result has at least the End token, which peek() and next()
// rely on, and words are not sorted into keywords and names here.
std::vector<Token> tokenize(Source const& aSource) {
    std::string_view text = aSource.text();
    std::vector<Token> tokens;
    std::size_t at = 0;
    while (true) {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])) != 0) ++at;
        // Tested after the blanks are skipped, so trailing white space makes no token.
        if (at >= text.size()) break;
        std::size_t start = at;
        char c = text[at];
        // Must come before the punctuation, where the slash would match as a division.
        if (text.substr(at, 2) == "/*") {
            // The search starts after the opening marker, so that its star cannot serve as part of
            // the closing one.
            std::size_t close = text.find("*/", at + 2);
            if (close == std::string_view::npos) aSource.fail(start, "the comment never ends");
            std::string_view inner = text.substr(at + 2, close - at - 2);
            // One blank is taken off at each end, the one next to the marker; further blanks
            // belong to the comment's text.
            if (inner.starts_with(' ')) inner.remove_prefix(1);
            if (inner.ends_with(' ')) inner.remove_suffix(1);
            tokens.push_back({Tok::Comment, std::string(inner), start});
            at = close + 2;
        } else if (isIdentStart(c)) {
            // The first character may be one that no later one is: $N.
            ++at;
            while (at < text.size() && isIdentChar(text[at])) ++at;
            tokens.push_back({Tok::Ident, std::string(text.substr(start, at - start)), start});
        } else if (isDigit(c)) {
            // Letters and digits that touch the number join it as a suffix: "3u8" is one token,
            // which constant() splits again with the same numberLength().
            at += numberLength(text.substr(at));
            while (at < text.size() && isIdentChar(text[at])) ++at;
            tokens.push_back({Tok::Number, std::string(text.substr(start, at - start)), start});
        } else if (c == '"') {
            std::string value;
            ++at;
            while (at < text.size() && text[at] != '"') {
                char next = text[at++];
                // \n becomes a line break and any other escaped character stands for itself, which
                // covers \" and \\. Taking the escaped character here keeps an escaped quote from
                // ending the string.
                if (next == '\\' && at < text.size()) {
                    char escaped = text[at++];
                    next = escaped == 'n' ? '\n' : escaped;
                }
                value += next;
            }
            if (at >= text.size()) aSource.fail(start, "the string never ends");
            ++at;
            tokens.push_back({Tok::String, value, start});
        } else {
            // For the arithmetic shift this ends up three characters long, and the cursor moves by
            // that length. In "x >>a 2" the token is >>a, while in "x >>abc" it is >> and abc
            // remains a name.
            std::string_view punct;
            // The first match wins, so the order of kPuncts decides. Near the end of the text
            // substr() gives a shorter piece, which matches no longer candidate.
            for (std::string_view candidate : kPuncts)
                if (text.substr(at, candidate.size()) == candidate) {
                    punct = candidate;
                    break;
                }
            if (punct.empty()) aSource.fail(start, std::string("unexpected '") + c + "'");
            // The arithmetic shift is written >>a, apart from what follows.
            if (punct == ">>" && text.substr(at, 3) == ">>a" &&
                (at + 3 >= text.size() || !isIdentChar(text[at + 3])))
                punct = text.substr(at, 3);
            tokens.push_back({Tok::Punct, std::string(punct), start});
            at += punct.size();
        }
    }
    // Placed just past the text, so a message about a missing token has its caret after the last
    // character.
    tokens.push_back({Tok::End, "", text.size()});
    return tokens;
}

// Names a token for an error message. A string or a comment is named by its kind, which keeps its
// text, possibly with line breaks, out of the message.
std::string describe(Token const& aToken) {
    switch (aToken.fKind) {
    case Tok::End:
        return "the end";
    case Tok::String:
        return "a string";
    case Tok::Comment:
        return "a comment";
    default:
        return "'" + aToken.fText + "'";
    }
}

/// A piece of an expression as read: an address that stands bare takes a Deref where a value
/// belongs.
struct Term {
    // With fAddress set this is the address and value() wraps it in a Deref; otherwise it is the
    // value itself.
    Expr* fExpr;
    /// Written bare: the address of what it names.
    bool fAddress;
    /// The type of what the term denotes, where the reader can tell without a type checker.
    Type* fType;
};

/// The pointee of a pointer that is not opaque, or null.
Type* pointee(Type* aType) {
    Type* type = CG::cg_type_plain_type(aType);
    return CG::PointerType::isa(type) ? static_cast<CG::PointerType*>(type)->pointee() : nullptr;
}

// Reads one text from start to end. A grammar method finds the cursor on its first token and
// leaves it just after its last. The function and the node factory may both be null when only a
// type is read, because the type methods use neither without a test.
class Reader {
public:
    Reader(std::string_view aText, CG::Ctx* aCtx, CG::Fcn* aFcn, CG::NodeFactory* aNodes)
        : fSource(aText), fTokens(tokenize(fSource)), fCtx(aCtx), fFcn(aFcn), fNodes(aNodes),
          fTypes(aCtx), fConsts(aCtx, nullptr) {}

    // Each round uses up at least one token or throws, so the loop ends.
    void declarations() {
        while (!atEnd()) declaration();
    }

    // Appends the statements to the facade in the order of the text.
    void statements(CG::CoreConstructionFacade& aFacade) {
        while (!atEnd()) statement(aFacade);
    }

    Expr* wholeExpression() {
        // value() makes a bare name into a read: the text x gives a Deref of the variable, while
        // &x gives its address.
        Expr* expr = value(assignment());
        expectEnd();
        return expr;
    }

    Type* wholeType() {
        // Called through this because the local variable of the same name already hides the method
        // here.
        Type* type = this->type();
        expectEnd();
        return type;
    }

private:
    // Tokens.

    Token const& peek(std::size_t aAhead = 0) const {
        // Clamped to the End token, so looking two or more tokens ahead near the end stays inside
        // the vector.
        return fTokens[std::min(fAt + aAhead, fTokens.size() - 1)];
    }
    Token const& next() {
        // The reference stays good while parsing goes on, since no token is added or removed after
        // construction. Many methods keep one to point a later message at it.
        Token const& token = peek();
        // The cursor stops at End and does not pass it, so repeated calls there keep returning
        // End.
        if (fAt + 1 < fTokens.size()) ++fAt;
        return token;
    }
    bool atEnd() const { return peek().fKind == Tok::End; }
    // Moves the cursor only on a match, so callers can try one alternative after another.
    bool accept(std::string_view aText) {
        if (!peek().is(aText)) return false;
        next();
        return true;
    }
    void expect(std::string_view aText) {
        if (!accept(aText))
            fail(peek(), "expected '" + std::string(aText) + "', found " + describe(peek()));
    }
    void expectEnd() {
        if (!atEnd()) fail(peek(), "expected the end, found " + describe(peek()));
    }
    // Takes any word, including those that have a meaning elsewhere in the grammar, and returns a
    // copy of its text. aWhat is used in the message alone.
    std::string identifier(char const* aWhat) {
        if (peek().fKind != Tok::Ident)
            fail(peek(), std::string("expected ") + aWhat + ", found " + describe(peek()));
        return next().fText;
    }
    /// A closing angle bracket, also the first of the two in ">>" as in complex<complex<double>>.
    void expectCloseAngle() {
        Token& token = fTokens[fAt];
        // Takes one > off a longer token and leaves the cursor on the rest. In
        // complex<complex<double>> the inner call turns >> into > and the outer call then consumes
        // it through expect().
        if (token.fKind == Tok::Punct && token.fText.size() > 1 && token.fText[0] == '>') {
            token.fText.erase(0, 1);
            // Moves along with the removed character, so that a later message points at what is
            // left.
            ++token.fPos;
            return;
        }
        expect(">");
    }
    [[noreturn]] void fail(Token const& aToken, std::string const& aMessage) const {
        fSource.fail(aToken.fPos, aMessage);
    }

    // Names.

    CG::Scope* global() const { return fCtx->globalScope(); }

    CG::Var* findVar(std::string_view aName) const {
        // Locals are tried first, then inputs and outputs, then globals. Without a function only
        // the global scope is searched.
        if (fFcn != nullptr) {
            if (CG::Var* var = fFcn->localScope()->findVar(aName)) return var;
            if (CG::Var* var = fFcn->ioScope()->findVar(aName)) return var;
        }
        return global()->findVar(aName);
    }

    // Walks the global scope and returns the first function of that name, or null.
    CG::Fcn* findFcn(std::string_view aName) const {
        for (CG::Symbol* symbol : *global())
            if (CG::Fcn::isa(symbol) && aName == symbol->name())
                return static_cast<CG::Fcn*>(symbol);
        return nullptr;
    }

    Type* findDeclaredType(std::string_view aName, CG::TypeKind aKind) const {
        for (CG::Symbol* symbol : *global())
            if (CG::TypeDecl::isa(symbol) && aName == symbol->name()) {
                Type* type = static_cast<CG::TypeDecl*>(symbol)->type();
                // The search goes on when the name fits but the kind does not, so a struct and an
                // enum of one name are told apart.
                if (type->typeKind() == aKind) return type;
            }
        return nullptr;
    }

    // Types.

    /// The scalar of that name: int8 to uint64, sfix16_En4, double and the other named kinds.
    Type* scalarType(std::string_view aName) const {
        // Pairs each name with the factory method that makes the type; the loop below calls it
        // through the member pointer.
        static constexpr std::pair<std::string_view, Type* (CG::TypeFactory::*)() const> kPlain[] =
            {
                {"boolean", &CG::TypeFactory::boolType},
                {"char", &CG::TypeFactory::charType},
                {"double", &CG::TypeFactory::doubleType},
                {"single", &CG::TypeFactory::singleType},
                {"string", &CG::TypeFactory::stringType},
                {"blockstring", &CG::TypeFactory::blockStringType},
                {"void", &CG::TypeFactory::voidType},
                {"untyped", &CG::TypeFactory::untypedType},
                {"error", &CG::TypeFactory::errorType},
                {"unknown", &CG::TypeFactory::unknownType},
                {"inferred", &CG::TypeFactory::inferredType},
            };
        for (auto const& [name, make] : kPlain)
            if (aName == name) return (fTypes.*make)();
        // The signed round cannot catch an unsigned name by mistake, because "uint8" does not
        // start with "int" nor "ufix8" with "sfix".
        for (bool isSigned : {true, false}) {
            std::string_view prefix = isSigned ? "int" : "uint";
            // A width of zero is refused here, and "int0" ends up as an unknown type.
            if (std::optional<int> bits = numberAfter(aName, prefix); bits && *bits > 0)
                return fTypes.intType(*bits, isSigned);
            std::string_view fix = isSigned ? "sfix" : "ufix";
            if (!aName.starts_with(fix)) continue;
            std::string_view rest = aName.substr(fix.size());
            // For "sfix16_En4" rest is "16_En4", so the split is at 2, the width is 16 and the
            // scale is "En4".
            std::size_t split = rest.find('_');
            // Without an underscore split is npos and substr() takes all of rest: "ufix8" has
            // width 8 and exponent 0.
            std::optional<int> bits = wholeNumber<int>(rest.substr(0, split));
            if (!bits || *bits <= 0) continue;
            if (split == std::string_view::npos) return fTypes.fixptType(isSigned, *bits, 0);
            std::string_view scale = rest.substr(split + 1);
            // The number after En counts fraction bits, so its sign is turned: En4 gives the
            // exponent -4, while E3 below gives 3.
            if (std::optional<int> fraction = numberAfter(scale, "En"))
                return fTypes.fixptType(isSigned, *bits, -*fraction);
            if (std::optional<int> exponent = numberAfter(scale, "E"))
                return fTypes.fixptType(isSigned, *bits, *exponent);
        }
        // Null is a normal answer: startsType() uses this method as a test, and baseType() makes
        // the error message.
        return nullptr;
    }

    // Tells a cast from an expression in parentheses by the word after the bracket.
    bool startsType(Token const& aToken) const {
        static constexpr std::string_view kWords[] = {
            "complex", "opaque", "struct", "enum", "union", "class", "const", "volatile", "fcn"};
        // A variable of that name wins, so (x) is an expression even if x is spelled like a type.
        if (aToken.fKind != Tok::Ident || findVar(aToken.fText) != nullptr) return false;
        for (std::string_view word : kWords)
            if (aToken.fText == word) return true;
        return scalarType(aToken.fText) != nullptr;
    }

    // Reads qualifiers, a base type and then its suffixes.
    Type* type() {
        // Collected first but applied last, to the finished type: const int32* is a qualified
        // pointer to int32 and not a pointer to a qualified int32.
        std::uint8_t qualifiers = 0;
        for (;;) {
            if (accept("const"))
                qualifiers |= CG::kReadOnlyQualifier;
            else if (accept("volatile"))
                qualifiers |= CG::kVolatileQualifier;
            else
                break;
        }
        Type* type = baseType();
        // Suffixes wrap what stands before them, from left to right: int32*[3] is a matrix of
        // pointers, int32[3]* a pointer to a matrix.
        for (;;) {
            if (accept("*"))
                type = fTypes.pointerType(type);
            else if (peek().is("["))
                type = matrixType(type);
            else
                break;
        }
        return qualifiers != 0 ? fTypes.qualified(type, qualifiers) : type;
    }

    Type* baseType() {
        // Kept for the message at the end, after the cursor has moved on.
        Token const& token = peek();
        std::string name = identifier("a type");
        if (name == "complex" || name == "opaque") {
            expect("<");
            Type* type = nullptr;
            if (name == "complex") {
                type = fTypes.complexType(this->type());
            } else {
                // The px-array type prints as the opaque pointer that it is and reads back as it.
                std::string opaque = identifier("a name");
                type =
                    opaque == "pxArray" ? fTypes.pxArrayType() : fTypes.opaquePointerType(opaque);
            }
            // Not expect(">"), since a nested type can end in >>, which the tokenizer reads as one
            // token.
            expectCloseAngle();
            return type;
        }
        if (name == "fcn") {
            bool variadic = false;
            std::vector<Type*> inputs = typeList(&variadic);
            // A function type must have its output list, even an empty one, as in fcn(int32)->().
            // In a prototype the arrow may be left out.
            expect("->");
            std::vector<Type*> outputs = typeList();
            return fTypes.fcnType(inputs, outputs, variadic);
        }
        static constexpr std::pair<std::string_view, CG::TypeKind> kDeclared[] = {
            {"struct", CG::TypeKind::Struct},
            {"union", CG::TypeKind::Union},
            {"class", CG::TypeKind::Class},
            {"enum", CG::TypeKind::Enum},
        };
        for (auto const& [word, kind] : kDeclared) {
            if (name != word) continue;
            Token const& at = peek();
            std::string declared = identifier("a name");
            // The word and the name must both match a type declared earlier in the global scope;
            // nothing is declared by being mentioned.
            if (Type* type = findDeclaredType(declared, kind)) return type;
            fail(at, name + " " + declared + " is not declared");
        }
        if (Type* type = scalarType(name)) return type;
        // fail() does not return, so the method needs no value here.
        fail(token, "unknown type '" + name + "'");
    }

    /// (int32,double); with aVariadic, a last ... marks a list that takes more.
    std::vector<Type*> typeList(bool* aVariadic = nullptr) {
        std::vector<Type*> types;
        expect("(");
        if (accept(")")) return types;
        do {
            if (aVariadic != nullptr && accept("...")) {
                *aVariadic = true;
                // Leaves the loop without looking for a comma, so the closing bracket must follow
                // the dots.
                break;
            }
            types.push_back(type());
        } while (accept(","));
        expect(")");
        return types;
    }

    /// One or more dimensions: [3][4], [:4], [<:4][?], [N] for a symbolic size, then rowmajor
    /// for a row-major matrix.
    Type* matrixType(Type* aBase) {
        // These three vectors run in parallel, with one entry for each dimension read.
        std::vector<std::uint64_t> sizes;
        std::vector<bool> flags;
        std::vector<CG::SymbolicSize*> symbols;
        bool dynamic = false;
        Token const& first = peek();
        while (accept("[")) {
            bool flag = accept("<");
            // The flag is the < in [<:4], and a colon must follow it.
            if (flag) expect(":");
            // With the flag set the colon is already consumed, and the short circuit keeps a
            // second one from being taken.
            bool isDynamic = flag || accept(":");
            // The first dimension sets the rule and each later one is compared with it: [:4][3]
            // fails.
            if (!sizes.empty() && dynamic != isDynamic)
                fail(first, "a matrix is dynamic in all its dimensions or in none");
            dynamic = isDynamic;
            // A null holds the place of a plain size; it is replaced below when a name is read.
            symbols.push_back(nullptr);
            if (accept("?")) {
                sizes.push_back(CG::MatrixType::kUnknownSize);
            } else if (peek().fKind == Tok::Ident) {
                // A symbolic dimension also gets an entry in sizes, so the indexes of the vectors
                // stay in step.
                sizes.push_back(CG::MatrixType::kUnknownSize);
                symbols.back() = fCtx->symbolicSize(next().fText);
            } else {
                Token const& size = next();
                std::optional<std::uint64_t> value = wholeNumber<std::uint64_t>(size.fText);
                // The kind is tested as well as the text, so a string that holds digits is refused
                // as a dimension.
                if (size.fKind != Tok::Number || !value)
                    fail(size, "expected a dimension, found " + describe(size));
                sizes.push_back(*value);
            }
            flags.push_back(flag);
            expect("]");
        }
        bool columnMajor = !accept("rowmajor");
        // A single symbolic size sends the whole type through the step-by-step creation, which
        // takes the dimensions in order and each in its own form: [N][3] adds the symbol N and
        // then the size 3.
        if (std::any_of(symbols.begin(), symbols.end(),
                        [](CG::SymbolicSize const* aSize) { return aSize != nullptr; })) {
            CG::MatrixTypeCreation creation = CG::cg_type_matrix_create_start(aBase, dynamic);
            CG::cg_type_matrix_create_set_col_maj(creation, columnMajor);
            for (std::size_t i = 0; i < sizes.size(); ++i) {
                if (symbols[i] != nullptr)
                    CG::cg_type_matrix_create_add_symbolic_dimension(creation, flags[i],
                                                                     symbols[i]);
                else
                    CG::cg_type_matrix_create_add_dimension(creation, flags[i], sizes[i]);
            }
            return CG::cg_type_matrix_create_end(creation, nullptr, nullptr);
        }
        if (dynamic) return fTypes.dynamicMatrixType(aBase, sizes, flags, columnMajor);
        // The flags can be dropped here: a set flag makes a type dynamic, so all of them are
        // false.
        return fTypes.matrixType(aBase, sizes, columnMajor);
    }

    // Declarations.

    void declaration() {
        // A leading fcn is read as a prototype, not as the function type of a variable.
        if (peek().is("fcn") || peek().is("pure") || peek().is("builtin")) {
            prototype();
            return;
        }
        Type* type = nullptr;
        // The brace two tokens on tells a definition, struct S {, from a use of the type, struct S
        // x.
        if ((peek().is("struct") || peek().is("union") || peek().is("class") ||
             peek().is("enum")) &&
            peek(2).is("{")) {
            type = definition();
            // A definition may stand alone, or variables of the new type may follow the brace, as
            // in struct S { int32 x; } s;
            if (accept(";")) return;
        }
        CG::Var::Role role = CG::Var::Role::Plain;
        // The word counts as a role only when another identifier follows, which is the start of
        // the type. After a definition the type is already known, and the next word is a
        // variable's name.
        if (type == nullptr && peek(1).fKind == Tok::Ident && (peek().is("in") || peek().is("out")))
            role = next().fText == "in" ? CG::Var::Role::Input : CG::Var::Role::Output;
        bool inGlobalScope = false;
        if (type == nullptr && peek(1).fKind == Tok::Ident && peek().is("global")) {
            next();
            inGlobalScope = true;
        }
        if (type == nullptr) type = this->type();
        // All names of the list share the type, the role and the scope.
        do declareVar(type, role, inGlobalScope);
        while (accept(","));
        expect(";");
    }

    void declareVar(Type* aType, CG::Var::Role aRole, bool aInGlobalScope) {
        Token const& at = peek();
        std::string name = identifier("a variable name");
        if (fFcn == nullptr) fail(at, "variables belong to a function");
        // findVar() also searches the other scopes, so a local may not reuse the name of an input,
        // an output or a global.
        if (findVar(name) != nullptr) fail(at, name + " is declared twice");
        // Tested before the role, so global decides where the variable goes even if in or out was
        // written too.
        if (aInGlobalScope)
            CG::VarFactory(fCtx, global()).createVar(name, aType);
        else if (aRole == CG::Var::Role::Input)
            fFcn->addInput(name.c_str(), aType);
        else if (aRole == CG::Var::Role::Output)
            fFcn->addOutput(name.c_str(), aType);
        else
            CG::VarFactory(fCtx, fFcn->localScope()).createVar(name, aType);
    }

    /// struct S { int32 x; double y; }, or enum E { A, B = 4 }: declared in the global scope.
    Type* definition() {
        std::string word = next().fText;
        std::string name = identifier("a name");
        expect("{");
        if (word == "enum") {
            CG::EnumType* type = fTypes.enumType(name, global(), fTypes.sint32Type());
            // The value of the next enumerator. { A, B = 4, C } gives 0, 4 and 5, because a given
            // value restarts the count.
            std::int64_t value = 0;
            while (!accept("}")) {
                std::string enumerator = identifier("an enumerator");
                if (accept("=")) {
                    // The tokenizer leaves the minus out of the number, so it is read on its own
                    // and applied afterwards.
                    bool negative = accept("-");
                    Token const& number = next();
                    std::optional<std::int64_t> given = wholeNumber<std::int64_t>(number.fText);
                    if (number.fKind != Tok::Number || !given)
                        fail(number, "expected a value, found " + describe(number));
                    value = negative ? -*given : *given;
                }
                type->addEnumerator(fCtx->cgString(enumerator), value++);
                // Demands a comma between enumerators and also lets one stand before the closing
                // brace.
                if (!peek().is("}")) expect(",");
            }
            return type;
        }
        // One of the three tests below sets it: declaration() comes here with no other words than
        // these three and enum.
        CG::AggregateType* type = nullptr;
        if (word == "struct") type = fTypes.structType(name, global());
        if (word == "union") type = fTypes.unionType(name, global());
        if (word == "class") type = fTypes.classType(name, global());
        // Declared before its fields, which may point back to it.
        while (!accept("}")) {
            Type* fieldType = this->type();
            do type->addField(fCtx->cgString(identifier("a field name")), fieldType);
            while (accept(","));
            expect(";");
        }
        return type;
    }

    /// fcn g(int32, double) -> (int32 y); parameters without a name are u1.. and y1... "pure"
    /// makes a function without effects, "builtin" one of the target language; a last input
    /// ... one that takes more inputs than it declares.
    void prototype() {
        // The order is fixed: builtin comes before pure, and both before fcn.
        bool builtin = accept("builtin");
        bool pure = accept("pure");
        expect("fcn");
        std::string name = identifier("a function name");
        CG::FcnBuilderEz builder(global(), name);
        builder.kind(static_cast<int>(CG::FcnKind::ExternalPrototype));
        bool variadic = false;
        // Reads either list; aInputs selects the default names, the builder call and whether dots
        // are allowed.
        auto parameters = [&](bool aInputs) {
            expect("(");
            // The count runs over all parameters, named or not: (int32 a, double) gives a and u2.
            for (int count = 1; !accept(")"); ++count) {
                if (count > 1) expect(",");
                if (aInputs && accept("...")) {
                    variadic = true;
                    // The bracket must be taken here, because the break skips the loop's own test
                    // for it.
                    expect(")");
                    break;
                }
                Type* type = this->type();
                std::string param = (aInputs ? "u" : "y") + std::to_string(count);
                if (peek().fKind == Tok::Ident) param = next().fText;
                if (aInputs)
                    builder.input(param, type);
                else
                    builder.output(param, type);
            }
        };
        parameters(true);
        // Without an arrow the function has no outputs.
        if (accept("->")) parameters(false);
        expect(";");
        CG::Fcn* fcn = builder.create();
        // The type made by the builder is replaced by one with the same inputs and outputs that is
        // marked variadic.
        if (variadic)
            fcn->setType(fTypes.fcnType(fcn->fcnType()->inputs(), fcn->fcnType()->outputs(), true));
        fcn->setPure(pure);
        // Replaces the external prototype kind that the builder was given.
        if (builtin) fcn->setFcnKind(CG::FcnKind::Builtin);
    }

    // Expressions.

    Expr* value(Term const& aTerm) {
        // Builds a new Deref each time it is called for an address, so callers take the value once
        // and keep it.
        return aTerm.fAddress ? fNodes->derefExpr(aTerm.fExpr) : aTerm.fExpr;
    }
    // Hands on the expression without a Deref, for operands that are written to or refined
    // further.
    static Expr* address(Term const& aTerm) { return aTerm.fExpr; }
    // A type the reader knows goes first; without one the type of the node itself is used.
    static Term valueTerm(Expr* aExpr, Type* aType = nullptr) {
        return {aExpr, false, aType != nullptr ? aType : aExpr->type()};
    }

    Term assignment() {
        Term target = conditional();
        // The token must be punctuation, so a string whose text is "=" is not taken for an
        // operator.
        Operator const* assign =
            peek().fKind == Tok::Punct ? find(kAssignments, peek().fText) : nullptr;
        if (assign == nullptr) return target;
        next();
        // The recursion makes assignments group to the right: a = b = c is a = (b = c).
        Expr* source = value(assignment());
        // The target goes in as an address and the source as a value. The result has the target's
        // type, so a larger expression can build on it.
        return valueTerm(fNodes->expr(assign->fOp, {address(target), source}), target.fType);
    }

    Term conditional() {
        // Starts at the loosest infix level, so a whole || expression can be the condition.
        Term condition = binary(kLogicalOr);
        if (!accept("?")) return condition;
        Expr* test = value(condition);
        Term then = assignment();
        Expr* thenValue = value(then);
        expect(":");
        // Recurses for the last part, so that a ? b : c ? d : e reads as a ? b : (c ? d : e).
        Expr* elseValue = value(conditional());
        return valueTerm(fNodes->conditionalExpr(test, thenValue, elseValue), then.fType);
    }

    // Precedence climbing: reads operators that bind at least as tightly as aMinPrecedence and
    // leaves looser ones to the caller.
    Term binary(int aMinPrecedence) {
        Term left = unary();
        for (;;) {
            Operator const* infix =
                peek().fKind == Tok::Punct ? find(kInfix, peek().fText) : nullptr;
            if (infix == nullptr || infix->fPrecedence < aMinPrecedence) return left;
            next();
            Expr* lhs = value(left);
            // One more than the operator's own level makes equal operators group to the left. In a
            // - b - c * d, the call for 12 after the first minus reads b and stops at the next
            // minus, which is 11; the loop then subtracts c * d from a - b.
            Expr* rhs = value(binary(infix->fPrecedence + 1));
            left = valueTerm(fNodes->binaryExpr(infix->fOp, lhs, rhs));
        }
    }

    Term unary() {
        Token const& token = peek();
        if (token.is("-")) {
            next();
            // A minus that touches a number is part of it: -2 is a constant.
            Token const& after = peek();
            // So -2 is one constant and - 2 is the negation of 2. In a -2 the minus has already
            // been taken as infix by binary(), and it stays a subtraction.
            if (after.fPos == token.fPos + 1 &&
                (after.fKind == Tok::Number || after.is("inf") || after.is("inff")))
                return constant(next(), true);
            Expr* operand = value(unary());
            return valueTerm(fNodes->unaryExpr(Op::UNARY_MINUS_EXPR, operand));
        }
        static constexpr std::pair<std::string_view, Op> kPrefix[] = {
            {"!", Op::LOGICAL_NOT_EXPR},
            {"~", Op::BITWISE_NOT_EXPR},
            {"++", Op::PRE_INCREMENT_EXPR},
            {"--", Op::PRE_DECREMENT_EXPR},
        };
        for (auto const& [text, op] : kPrefix) {
            if (!token.is(text)) continue;
            next();
            Term operand = unary();
            // The increments need the place that they change, ! and ~ a value.
            Expr* operandExpr = isAddressOperand(op, 0) ? address(operand) : value(operand);
            return valueTerm(fNodes->unaryExpr(op, operandExpr));
        }
        if (token.is("&")) {
            next();
            Term operand = unary();
            if (!operand.fAddress) fail(token, "& takes a variable, a member or an element");
            // The expression stays the same and only fAddress changes: for &x the variable's
            // address becomes the value, without a Deref. The type becomes a pointer to match.
            return {operand.fExpr, false,
                    operand.fType != nullptr ? fTypes.pointerType(operand.fType) : nullptr};
        }
        if (token.is("*")) {
            next();
            Term operand = unary();
            // The place the pointer points to: its value is read through the pointer, and its
            // address is the pointer.
            return {value(operand), true, pointee(operand.fType)};
        }
        // Without a type after the bracket this falls through to primary(), which reads an
        // expression in parentheses.
        if (token.is("(") && startsType(peek(1))) {
            next();
            Type* type = this->type();
            expect(")");
            // The operand is a unary expression, so the cast binds tighter than any infix
            // operator: (int8)a + b casts a alone.
            Expr* operand = value(unary());
            return valueTerm(fNodes->castExpr(type, operand), type);
        }
        return postfix(primary());
    }

    Term postfix(Term aTerm) {
        // Suffixes apply from left to right, each to the result so far: s.f[2] takes the member f
        // and then its element.
        for (;;) {
            if (accept(".")) {
                aTerm = member(aTerm);
            } else if (peek().is("[")) {
                Token const& at = next();
                std::vector<Expr*> subscripts = arguments("]");
                if (subscripts.empty()) fail(at, "a subscript needs an index");
                aTerm = element(aTerm, subscripts);
            } else if (peek().is("++") || peek().is("--")) {
                Op op = next().is("++") ? Op::POST_INCREMENT_EXPR : Op::POST_DECREMENT_EXPR;
                // The operand is passed as an address because the increment writes to it; the
                // result is a value.
                aTerm = valueTerm(fNodes->unaryExpr(op, address(aTerm)));
            } else {
                return aTerm;
            }
        }
    }

    /// The address of what a bare term names; through a pointer, the address it holds.
    std::pair<Expr*, Type*> baseAddress(Term const& aTerm) {
        // For a variable p that points to a struct, p.x first loads the pointer with a Deref and
        // then goes on with the struct type. For a struct variable its own address is the base.
        if (Type* target = pointee(aTerm.fType)) return {fNodes->derefExpr(aTerm.fExpr), target};
        return {aTerm.fExpr, aTerm.fType};
    }

    /// x.f, the address of a member, or (e).f, its value; .#2 names the field by its index.
    Term member(Term const& aTerm) {
        // A value term is its own base; it has no address to refine.
        auto [base, holder] =
            aTerm.fAddress ? baseAddress(aTerm) : std::pair<Expr*, Type*>{aTerm.fExpr, aTerm.fType};
        Type* aggregate = CG::cg_type_plain_type(holder);
        // Null when the type is unknown or is no aggregate. Then the field can be given by index
        // alone.
        auto* fields = CG::AggregateType::isa(aggregate)
                           ? static_cast<CG::AggregateType*>(aggregate)
                           : nullptr;
        Token const& at = peek();
        int field = -1;
        if (accept("#")) {
            Token const& index = next();
            if (index.fKind != Tok::Number) fail(index, "expected a field index");
            field = std::stoi(index.fText);
        } else {
            std::string name = identifier("a field name");
            if (fields == nullptr)
                fail(at, "the structure is not known here; name the field by its index, .#0");
            field = fields->fieldIndex(name.c_str());
            if (field < 0) fail(at, aggregate->toString() + " has no field " + name);
        }
        // An index that the known type does not have, or an unknown type, leaves the member's type
        // null.
        Type* type =
            fields != nullptr && field < fields->numFields() ? fields->fieldType(field) : nullptr;
        // An address gives the address of the member, so s.x can be assigned to and s.x.y refined;
        // a value gives the value of the member.
        if (aTerm.fAddress) return {fNodes->memberRefExpr(base, field), true, type};
        return valueTerm(fNodes->memberValExpr(base, field), type);
    }

    /// m[i], the address of an element, or (e)[i], its value.
    Term element(Term const& aTerm, std::vector<Expr*> const& aSubscripts) {
        // Follows the same split as member(): through a pointer or at the variable for an address,
        // the term itself for a value.
        auto [base, holder] =
            aTerm.fAddress ? baseAddress(aTerm) : std::pair<Expr*, Type*>{aTerm.fExpr, aTerm.fType};
        Type* matrix = CG::cg_type_plain_type(holder);
        Type* type =
            CG::MatrixType::isa(matrix) ? static_cast<CG::MatrixType*>(matrix)->base() : nullptr;
        // The form of the base carries over, so m[i] can stand left of an assignment and (m)[i]
        // reads from a value.
        if (aTerm.fAddress) return {fNodes->matrixRefExpr(base, aSubscripts), true, type};
        return valueTerm(fNodes->matrixValExpr(base, aSubscripts), type);
    }

    /// Operands up to aClose, each an address or a value as the slot of aOp has it; without aOp,
    /// values.
    std::vector<Expr*> arguments(std::string_view aClose, std::optional<Op> aOp = std::nullopt) {
        std::vector<Expr*> operands;
        if (accept(aClose)) return operands;
        do {
            // The number of operands read so far is the slot of the next one.
            auto slot = static_cast<std::uint32_t>(operands.size());
            Term operand = assignment();
            // For reshaperef(m, n) slot 0 keeps the address of m, while n in slot 1 is read
            // through a Deref.
            bool isAddress = aOp && isAddressOperand(*aOp, slot);
            operands.push_back(isAddress ? address(operand) : value(operand));
        } while (accept(","));
        expect(aClose);
        return operands;
    }

    Term primary() {
        // Consumed before it is examined; each branch below starts on the token after it.
        Token const& token = next();
        switch (token.fKind) {
        case Tok::Number:
            return constant(token, false);
        case Tok::String:
            return valueTerm(fNodes->constExpr(fConsts.stringConst(token.fText)));
        case Tok::Ident:
            return named(token);
        default:
            break;
        }
        if (token.is("(")) {
            Term inner = assignment();
            expect(")");
            // Parentheses make a value: s.f starts from the address of s, but (s).f reads s first
            // and takes the member from the result.
            return {value(inner), false, inner.fType};
        }
        // A bracket at the start of an expression opens an output list. After a term it is a
        // subscript and goes to postfix().
        if (token.is("[")) return multiOutputCall();
        if (token.is("@")) return kindExpr();
        fail(token, "expected an expression, found " + describe(token));
    }

    /// [y1, y2] = h(a): the outputs are addresses.
    Term multiOutputCall() {
        std::vector<Expr*> outputs;
        if (!accept("]")) {
            // No Deref is added to an output, since the call writes to it.
            do outputs.push_back(address(assignment()));
            while (accept(","));
            expect("]");
        }
        expect("=");
        Token const& at = peek();
        // The function must already be declared, as the node is built with its symbol.
        CG::Fcn* fcn = findFcn(identifier("a function name"));
        if (fcn == nullptr) fail(at, "unknown function '" + at.fText + "'");
        expect("(");
        std::vector<Expr*> inputs = arguments(")", Op::MULTI_OUTPUT_CALL_EXPR);
        return valueTerm(fNodes->multiOutputCallExpr(fcn, inputs, outputs));
    }

    // The order of the tests gives the precedence of names: fixed words, then calls, then typed
    // forms, then variables, functions and the floating-point words.
    Term named(Token const& aToken) {
        std::string const& name = aToken.fText;
        if (name == "true" || name == "false")
            return valueTerm(fNodes->constExpr(fConsts.boolConst(name == "true")));
        if (name == "null") return valueTerm(fNodes->nullExpr(nullptr));
        // Must come before the general case, where it would become a symbolic size named "size".
        if (name == "$size") return valueTerm(fNodes->expr(Op::SYMBOLIC_SIZE_EXPR, {}));
        if (name.starts_with('$'))
            return valueTerm(fCtx->symbolicSize(name.substr(1))->toExpr(fNodes->cfg()));
        // An opening bracket decides for a call even when a variable has the same name.
        if (peek().is("(")) return application(aToken);
        static constexpr std::pair<std::string_view, Op> kTyped[] = {
            {"expand", Op::MATRIX_STATIC_EXPAND_EXPR},
            {"expandref", Op::MATRIX_STATIC_EXPAND_REF_EXPR},
            {"reinterp", Op::REINTERP_EXPR},
        };
        // The < could also be a comparison. If a variable has this name the typed forms are
        // skipped, and expand < 3 compares.
        if (peek().is("<") && findVar(name) == nullptr) {
            for (auto const& [text, op] : kTyped) {
                if (name != text) continue;
                // Skips the <, which was only peeked at until here.
                next();
                Type* type = this->type();
                expectCloseAngle();
                expect("(");
                std::vector<Expr*> operands = arguments(")", op);
                if (operands.size() != 1) fail(aToken, name + " takes one operand");
                return valueTerm(fNodes->expr(op, {operands[0]}, type), type);
            }
            if (name == "check") return check();
            if (name == "fixpt") return fixpt(aToken);
        }
        // A variable starts as a bare address; what surrounds it decides whether a Deref is added.
        if (CG::Var* var = findVar(name)) return {fNodes->varExpr(var), true, var->type()};
        // Without a bracket after it, a function's name is a constant that refers to the function.
        if (CG::Fcn* fcn = findFcn(name)) return valueTerm(fNodes->constExpr(fcn));
        // Comes after the variables, so one named inf hides the constant. Right after a touching
        // minus, unary() has already taken inf as a number.
        if (name == "inf" || name == "nan" || name == "inff" || name == "nanf")
            return constant(aToken, false);
        fail(aToken, "unknown name '" + name + "'");
    }

    /// A name followed by its operands: a call, sizeof(T), dims(m) or a kind written by name.
    Term application(Token const& aToken) {
        std::string const& name = aToken.fText;
        next();
        // A declared function goes first and hides a built-in form of the same name, such as real
        // or dims.
        if (CG::Fcn* fcn = findFcn(name)) {
            std::vector<Expr*> inputs = arguments(")", Op::CALL_EXPR);
            // The type of the call is that of the first output, or unknown when the function has
            // none.
            Type* result = fcn->numOutputs() > 0 ? fcn->outputType(0) : nullptr;
            return valueTerm(fNodes->callExpr(fcn, inputs), result);
        }
        if (name == "sizeof") {
            // The operand is a type and not an expression, so it cannot go through arguments().
            Type* type = this->type();
            expect(")");
            return valueTerm(fNodes->sizeofExpr(type));
        }
        if (name == "dims") {
            std::vector<Expr*> operands = arguments(")", Op::MATRIX_DIMS_REF_EXPR);
            if (operands.size() != 1) fail(aToken, "dims takes one operand");
            Expr* dims = fNodes->expr(Op::MATRIX_DIMS_REF_EXPR, {operands[0]});
            // Marked as an address, so reading dims(m) puts a Deref around it, while a subscript
            // refines it in place.
            return {dims, true, nullptr};
        }
        if (Operator const* kind = find(kNamed, name))
            return valueTerm(fNodes->expr(kind->fOp, arguments(")", kind->fOp)));
        fail(aToken, "unknown function '" + name + "'");
    }

    /// check<6>(x): a check of that kind around its operands.
    Term check() {
        next();
        Token const& kind = next();
        // check() does not interpret the number; it is stored in the node as it stands.
        if (kind.fKind != Tok::Number) fail(kind, "expected the kind of check");
        int checkKind = std::stoi(kind.fText);
        // check<6, "label">: the label in the last constant link.
        CG::StringConst* label = nullptr;
        if (accept(",")) {
            Token const& text = next();
            if (text.fKind != Tok::String) fail(text, "expected the label of the check");
            label = fConsts.stringConst(text.fText);
        }
        expectCloseAngle();
        expect("(");
        auto* node = static_cast<CG::CheckExpr*>(
            fNodes->expr(Op::CHECK_EXPR, arguments(")", Op::CHECK_EXPR)));
        // The kind and the label are no operands, so they are set on the node after it is built.
        node->setCheckKind(checkKind);
        if (label != nullptr) node->setConstLink(CG::CheckExpr::kNumConstLinks - 1, label);
        return valueTerm(node);
    }

    /// fixpt<sfix16_En4>(1.5): a fixed-point constant from its real value.
    Term fixpt(Token const& aToken) {
        next();
        Type* type = this->type();
        // Tested before the cast below, which relies on it.
        if (!CG::FixptType::isa(type)) fail(aToken, "fixpt<T> needs a fixed-point type");
        expectCloseAngle();
        expect("(");
        bool negative = accept("-");
        Token const& number = next();
        // The whole token must be a number, so a suffix as in 1.5f is refused.
        std::optional<double> magnitude = wholeNumber<double>(number.fText);
        if (number.fKind != Tok::Number || !magnitude)
            fail(number, "expected the value of the constant");
        expect(")");
        return valueTerm(fNodes->constExpr(fConsts.fixptConst(
            static_cast<CG::FixptType*>(type), negative ? -*magnitude : *magnitude,
            CG::ConstFactory::defaultMathMode())));
    }

    /// 3, 3u8, 3i64, 65c, 2.5, 2.5f, 1.5F (a single that keeps its text), inf, nan.
    Term constant(Token const& aToken, bool aNegative) {
        std::string const& text = aToken.fText;
        // inf and nan come in as identifiers, all other constants as number tokens.
        bool special = aToken.fKind == Tok::Ident;
        // The special words have three letters, so "inff" splits into inf and the suffix f.
        std::size_t length = special ? 3 : numberLength(text);
        std::string number = text.substr(0, length);
        std::string suffix = text.substr(length);
        // A point or an exponent makes the constant floating. The suffix test below adds plain
        // digits such as 3f.
        bool floating = special || number.find_first_of(".eE") != std::string::npos;
        if (floating || suffix == "f" || suffix == "F") {
            double magnitude = special
                                   ? (number == "inf" ? std::numeric_limits<double>::infinity()
                                                      : std::numeric_limits<double>::quiet_NaN())
                                   : std::strtod(number.c_str(), nullptr);
            double value = aNegative ? -magnitude : magnitude;
            if (suffix.empty()) return valueTerm(fNodes->constExpr(fConsts.doubleConst(value)));
            if (suffix == "f") return valueTerm(fNodes->constExpr(fConsts.singleConst(value)));
            if (suffix == "F") {
                // Keeps the text as written, with its suffix and with the minus that was a token
                // of its own: -1.5F.
                std::string literal = (aNegative ? "-" : "") + text;
                return valueTerm(fNodes->constExpr(fConsts.singleConst(value, literal.c_str())));
            }
            fail(aToken, "unknown suffix '" + suffix + "'");
        }
        // Only digits are left at this point, so this fails when the number does not fit 64 bits.
        std::optional<std::uint64_t> parsed = wholeNumber<std::uint64_t>(number);
        if (!parsed) fail(aToken, "the number " + number + " is too large");
        std::uint64_t magnitude = *parsed;
        if (suffix == "c") {
            auto code = static_cast<std::int64_t>(magnitude);
            return valueTerm(
                fNodes->constExpr(fConsts.charConst(static_cast<char>(aNegative ? -code : code))));
        }
        // A number without a suffix is an int32; a suffix that does not start with i makes it
        // unsigned.
        bool isSigned = suffix.empty() || suffix[0] == 'i';
        int bits = 32;
        if (suffix.size() > 1) {
            // Uses the first letter of the suffix as the prefix: "u8" gives 8. A lone u keeps the
            // width of 32, a lone i is refused below.
            std::optional<int> width = numberAfter(suffix, suffix.substr(0, 1));
            if (!width || *width < 1 || *width > 64)
                fail(aToken, "unknown suffix '" + suffix + "'");
            bits = *width;
        } else if (!suffix.empty() && suffix != "u") {
            fail(aToken, "unknown suffix '" + suffix + "'");
        }
        CG::IntegerType* type = fTypes.intType(bits, isSigned);
        if (isSigned) {
            // The size of the lowest value. For i8 it is 128: 127 and -128 fit, 128 does not.
            std::uint64_t limit = std::uint64_t{1} << (bits - 1);
            if (magnitude > limit || (magnitude == limit && !aNegative))
                fail(aToken, text + " does not fit " + type->toString());
            // Subtracts while unsigned, because the lowest int64 has no positive counterpart: 0 -
            // 2^63 wraps to 2^63, which converts to the lowest value.
            std::int64_t value = aNegative ? static_cast<std::int64_t>(0 - magnitude)
                                           : static_cast<std::int64_t>(magnitude);
            return valueTerm(fNodes->constExpr(fConsts.intConst(type, value)));
        }
        // The value fits when no bit lies above the width: 255 >> 8 is 0, 300 >> 8 is 1. The test
        // of bits comes first because shifting a 64-bit value by 64 is undefined.
        if (aNegative || (bits < 64 && magnitude >> bits != 0))
            fail(aToken, text + " does not fit " + type->toString());
        // Built from the unsigned magnitude, since a uint64 constant can exceed what the int64 of
        // the signed branch holds.
        FXP::DataValue value = FXP::DataValue::ofUnsigned(magnitude).convert(
            FXP::DataType::intT(false, bits), CG::ConstFactory::defaultMathMode());
        return valueTerm(fNodes->constExpr(fConsts.valueConst(type, value)));
    }

    /// What @Name stands for: a kind of the IR, or a chart kind as a statement, an expression or
    /// either.
    struct Kind {
        // Zero means that no kind has the name; kindAt() turns it into an error.
        std::uint32_t fKind = 0;
        bool fStmt = false;
        bool fExpr = false;
    };

    // Tries the names of IR kinds, then ChartExpr or ChartStmt with a number, then the names of
    // chart kinds. The first match wins.
    static Kind kindNamed(std::string_view aName) {
        for (std::uint32_t kind = 1001; kind <= 1174; ++kind) {
            CG::NodeClass const* record = CG::irNodeClass(kind);
            if (aName == record->fName) return {kind, !record->isExpr(), record->isExpr()};
        }
        // The prefix states which of the two is meant, so just one flag is set.
        for (bool isExpr : {false, true})
            if (std::optional<int> kind = numberAfter(aName, isExpr ? "ChartExpr" : "ChartStmt");
                kind && CG::isChartKind(static_cast<std::uint32_t>(*kind)))
                return {static_cast<std::uint32_t>(*kind), !isExpr, isExpr};
        // A chart kind given by name can be either, so both flags are set and atKindStmt() decides
        // from what follows the call.
        for (std::uint32_t kind = 4000; kind <= 4151; ++kind)
            if (aName == CG::chartNodeClass(kind, false)->fName) return {kind, true, true};
        return {};
    }

    Kind kindAt(Token const& aToken) const {
        Kind kind = kindNamed(aToken.fText);
        if (kind.fKind == 0) fail(aToken, "unknown node kind '" + aToken.fText + "'");
        return kind;
    }

    /// A function whose name is @ and the identifier, as the chart coder names some of its own.
    CG::Fcn* atNamedFcn(Token const& aName) const { return findFcn("@" + aName.fText); }

    Term kindExpr() {
        Token const& name = next();
        // A declared function whose name starts with @ comes before a node kind of the same name.
        if (CG::Fcn* fcn = atNamedFcn(name); fcn != nullptr && peek().is("(")) {
            next();
            std::vector<Expr*> inputs = arguments(")", Op::CALL_EXPR);
            Type* result = fcn->numOutputs() > 0 ? fcn->outputType(0) : nullptr;
            return valueTerm(fNodes->callExpr(fcn, inputs), result);
        }
        Kind kind = kindAt(name);
        if (!kind.fExpr) fail(name, name.fText + " is a statement");
        expect("(");
        // No op is given to arguments(), so all operands of a chart node are values.
        if (CG::isChartKind(kind.fKind))
            return valueTerm(fNodes->chartExpr(kind.fKind, arguments(")")));
        auto op = static_cast<Op>(kind.fKind);
        return valueTerm(fNodes->expr(op, arguments(")", op)));
    }

    // Statements.

    /// Whether @Name(...) at the current token is a statement of its own rather than an
    /// expression that a statement evaluates.
    bool atKindStmt() const {
        // Looks ahead without moving the cursor, so statement() can still read the same tokens as
        // an expression.
        if (!peek().is("@") || peek(1).fKind != Tok::Ident || !peek(2).is("(")) return false;
        // A call of such a function is an expression, which statement() wraps in an expression
        // statement.
        if (atNamedFcn(peek(1)) != nullptr) return false;
        // Throws for an unknown name, so the message comes from here before anything of the
        // statement is read.
        Kind kind = kindAt(peek(1));
        if (!kind.fStmt) return false;
        if (!kind.fExpr) return true;
        // For a kind that can be both, the matching bracket is looked up. A semicolon right after
        // it makes a statement: @K(a); is one, @K(a) + 1; is an expression.
        int depth = 0;
        for (std::size_t at = fAt + 2; at < fTokens.size(); ++at) {
            if (fTokens[at].is("(")) ++depth;
            // There is a token after at, because the last one is End and not a bracket.
            if (fTokens[at].is(")") && --depth == 0) return fTokens[at + 1].is(";");
        }
        return false;
    }

    // Reads one statement and appends it to the facade. The special forms are tested first and
    // whatever is left is an expression.
    void statement(CG::CoreConstructionFacade& aFacade) {
        Token const& token = peek();
        // This is the one place that accepts a comment token; inside an expression it is an error.
        if (token.fKind == Tok::Comment) {
            aFacade.append(fNodes->commentStmt(next().fText.c_str()));
        } else if (token.is("if")) {
            ifStmt(aFacade);
        } else if (token.is("for")) {
            forStmt(aFacade);
        } else if (token.is("display") && peek(1).is("(") && findFcn("display") == nullptr) {
            next();
            next();
            std::vector<Expr*> operands = arguments(")");
            expect(";");
            aFacade.append(fNodes->seseStmt(Op::DISPLAY_STMT, operands));
        } else if (token.is("literal") && peek(1).fKind == Tok::String) {
            next();
            std::string text = next().fText;
            expect(";");
            aFacade.append(fNodes->literalTextStmt(text.c_str()));
        } else if (atKindStmt()) {
            next();
            Token const& name = next();
            Kind kind = kindAt(name);
            next();
            std::vector<Expr*> operands = arguments(")");
            expect(";");
            if (CG::isChartKind(kind.fKind)) {
                aFacade.append(fNodes->chartStmt(kind.fKind, operands));
            } else {
                CG::NodeClass const* record = CG::irNodeClass(kind.fKind);
                // The statement is appended in line, with control entering at one end and leaving
                // at the other, so kinds with more or fewer ports are refused.
                if (record->fNumInPorts != 1 || record->fNumOutPorts != 1)
                    fail(name, name.fText + " is not a statement with one entry and one exit");
                aFacade.append(fNodes->seseStmt(static_cast<Op>(kind.fKind), operands));
            }
        } else {
            Expr* expr = value(assignment());
            expect(";");
            aFacade.append(fNodes->exprStmt(expr));
        }
    }

    void block(CG::CoreConstructionFacade& aFacade) {
        expect("{");
        while (!peek().is("}")) {
            // Without this test the end of the text would be read as the start of a statement, and
            // the message would not mention the brace.
            if (atEnd()) fail(peek(), "expected '}', found the end");
            statement(aFacade);
        }
        next();
    }

    void ifStmt(CG::CoreConstructionFacade& aFacade) {
        next();
        expect("(");
        Expr* condition = value(assignment());
        expect(")");
        // The facade calls must bracket the blocks: beginIf, the first block, beginElse with its
        // block if there is one, then endIf. The condition is built before the branch is opened.
        aFacade.beginIf(condition);
        block(aFacade);
        if (accept("else")) {
            aFacade.beginElse();
            // A block needs its brace, so "else if" has to be written as else { if ... }.
            block(aFacade);
        }
        aFacade.endIf();
    }

    /// for (i = 0; i < 3; i += 1) { ... }: the index is written three times, alike.
    void forStmt(CG::CoreConstructionFacade& aFacade) {
        next();
        expect("(");
        // Remembers where the index stands among the tokens, so that the two repeats can be
        // compared with it word for word.
        std::size_t indexFrom = fAt;
        // Uses unary() because assignment() would read on through the = and take i = 0 as one
        // expression.
        Expr* index = address(unary());
        std::size_t indexTo = fAt;
        auto sameIndex = [&] {
            for (std::size_t at = indexFrom; at < indexTo; ++at) {
                // Compares tokens and not nodes: the repeats build nothing, and spacing may
                // differ, but s.i and (s).i do not match.
                if (peek().fKind != fTokens[at].fKind || peek().fText != fTokens[at].fText)
                    fail(peek(), "expected the loop index here, found " + describe(peek()));
                next();
            }
        };
        expect("=");
        Expr* start = value(assignment());
        expect(";");
        sameIndex();
        // The form of the loop is fixed to < and +=, so the facade gets just the index and the
        // three values.
        expect("<");
        Expr* end = value(assignment());
        expect(";");
        sameIndex();
        expect("+=");
        Expr* step = value(assignment());
        expect(")");
        aFacade.beginFor(index, start, end, step);
        block(aFacade);
        aFacade.endFor();
    }

    // Must be declared before fTokens: members are initialised in this order, and tokenize() reads
    // fSource.
    Source fSource;
    std::vector<Token> fTokens;
    // Index of the next token to read; it stays below the size of fTokens.
    std::size_t fAt = 0;
    CG::Ctx* fCtx;
    // Null when a type is read by itself; findVar() and declareVar() test for that.
    CG::Fcn* fFcn;
    CG::NodeFactory* fNodes;
    CG::TypeFactory fTypes;
    CG::ConstFactory fConsts;
};

} // namespace

IrReader::IrReader(CG::Ctx* aCtx, Typing aTyping) : fCtx(aCtx) {
    // With Typing::None a checker that does no typing is kept here for as long as the reader
    // lives; the facades and node factories get a plain pointer to it.
    if (aTyping == Typing::None) fUntyped = CG::NoTypeChecker::create(aCtx);
}

IrReader::~IrReader() = default;

CG::TypeChecker* IrReader::typeChecker() const { return fUntyped.get(); }

CG::Fcn* IrReader::readFcn(std::string_view aDecls, std::string_view aBody,
                           std::string_view aName) {
    // Created before anything is read, because the declarations add inputs, outputs and locals to
    // it.
    CG::Fcn* fcn = CG::FcnBuilder(fCtx->globalScope(), aName).create();
    {
        // The inner scope ends this facade before readBody() opens another on the same function.
        // Declarations go through the Reader, which here needs just the node factory.
        CG::CoreConstructionFacade facade(fcn, typeChecker());
        Reader(aDecls, fCtx, fcn, &facade.nodeFactory()).declarations();
    }
    readBody(fcn, aBody);
    return fcn;
}

void IrReader::readBody(CG::Fcn* aFcn, std::string_view aBody) {
    // Adds to a function that exists already, so its variables must have been declared by then.
    CG::CoreConstructionFacade facade(aFcn, typeChecker());
    Reader(aBody, fCtx, aFcn, &facade.nodeFactory()).statements(facade);
}

CG::Expr* IrReader::readExpr(CG::Fcn* aFcn, std::string_view aText) {
    // The nodes are made for the function's graph, but the expression is not appended as a
    // statement; the caller gets the root.
    CG::NodeFactory nodes(aFcn->cfg(), typeChecker());
    return Reader(aText, fCtx, aFcn, &nodes).wholeExpression();
}

CG::Type* IrReader::readType(std::string_view aText) {
    // Without a function or a node factory, names resolve in the global scope, and just the type
    // grammar may run.
    return Reader(aText, fCtx, nullptr, nullptr).wholeType();
}

CG::Cfg* ReadResult::cfg() const { return fFcn->cfg(); }

ReadResult readFcn(std::string_view aDecls, std::string_view aBody, Typing aTyping) {
    // The context goes into the result first: the function is created inside it, and the caller
    // must keep both together.
    ReadResult result{std::make_unique<CG::Ctx>(), nullptr};
    // The reader is a temporary and is gone after this line, along with any checker it made.
    result.fFcn = IrReader(result.fCtx.get(), aTyping).readFcn(aDecls, aBody);
    return result;
}

// The way back from nodes to text, so that a test can compare what it reads with what it expects.
std::string bodyText(CG::Cfg const* aCfg) { return CG::printBody(aCfg, {true}); }

} // namespace QvTest
