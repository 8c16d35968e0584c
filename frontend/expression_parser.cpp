// Expressions: eight binary precedence levels, unary operators, and the
// primaries (literals, names with index suffixes, calls, V() and I()).
#include <algorithm>
#include <string_view>

#include "frontend/compiler.h"
#include "frontend/lexer.h"
#include "frontend/operators.h"

namespace velmo {

namespace {

// Each nested sub-expression (parentheses, call arguments, index suffixes,
// unary operators) costs a few parser frames, and the part runs on the
// simulator's thread, whose stack may be as small as 1 MB: beyond this many
// levels the compile fails instead of overflowing the stack.
constexpr int32_t kMaxNesting = 256;

// The evaluator and the destructor walk a tree recursively, so its height is
// bounded too: a long chain such as 1+1+1+... builds a left-deep tree without
// any parser recursion.
constexpr int32_t kMaxTreeHeight = 1000;

constexpr const char* kNestedTooDeeply = "expression nested too deeply";

// A binary operator token: its level (1 loosest .. 8 tightest) and code.
struct BinaryOperator {
    int level = 0;  // 0: the token is no binary operator
    int32_t op = 0;
};

// OR, AND and MOD are the words for ||, && and %; == and <> are written
// for = and !=.
BinaryOperator binaryOperator(const Token& t) {
    if (t.kind == TokenKind::Word) {
        switch (t.keyword) {
            case Keyword::OR: return {1, Op::Or};
            case Keyword::AND: return {2, Op::And};
            case Keyword::MOD: return {8, Op::Mod};
            default: return {};
        }
    }
    if (t.kind != TokenKind::Operator) return {};
    const char second = t.text.size() > 1 ? t.text[1] : '\0';
    switch (t.text[0]) {
        case '|': return second == '|' ? BinaryOperator{1, Op::Or} : BinaryOperator{5, Op::BitOr};
        case '&': return second == '&' ? BinaryOperator{2, Op::And} : BinaryOperator{5, Op::BitAnd};
        case '=': return {3, Op::Eq};
        case '!': return second == '=' ? BinaryOperator{3, Op::Ne} : BinaryOperator{};
        case '<':
            return second == '>'   ? BinaryOperator{3, Op::Ne}
                   : second == '<' ? BinaryOperator{7, Op::Shl}
                   : second == '=' ? BinaryOperator{4, Op::Le}
                                   : BinaryOperator{4, Op::Lt};
        case '>':
            return second == '>'   ? BinaryOperator{7, Op::Shr}
                   : second == '=' ? BinaryOperator{4, Op::Ge}
                                   : BinaryOperator{4, Op::Gt};
        case '^': return {5, Op::BitXor};
        case '+': return {6, Op::Add};
        case '-': return {6, Op::Sub};
        case '*': return {8, Op::Mul};
        case '/': return {8, Op::Div};
        case '%': return {8, Op::Mod};
        default: return {};
    }
}

// The spellings of the operator and function codes, the one a node carries.
struct Spelling {
    std::string_view text;
    int32_t code;
};
constexpr Spelling kSpellings[] = {
#define VELMO_OP_ENTRY(code, name, spelling) {spelling, code},
#define VELMO_FUNCTION_ENTRY(code, name, spelling, fewest, most, form) {spelling, code},
    VELMO_OPERATORS(VELMO_OP_ENTRY)
    VELMO_FUNCTIONS(VELMO_FUNCTION_ENTRY)
#undef VELMO_OP_ENTRY
#undef VELMO_FUNCTION_ENTRY
};

std::string_view operatorSpelling(int32_t op) {
    switch (op) {
#define VELMO_OP_SPELLING(code, name, spelling) case code: return spelling;
        VELMO_OPERATORS(VELMO_OP_SPELLING)
#undef VELMO_OP_SPELLING
        default: return {};
    }
}

bool isMaskLiteral(const Expr& e) {
    return e.kind == Expr::Number && e.number != 0 && e.number != 1;
}

// Counts one level of parse nesting for as long as it lives.
class NestingLevel {
public:
    explicit NestingLevel(int32_t& depth) : depth_(depth) { ++depth_; }
    ~NestingLevel() { --depth_; }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;
    bool tooDeep() const { return depth_ > kMaxNesting; }

private:
    int32_t& depth_;
};

// AND / OR against a number other than 0 and 1 is almost always meant as a
// bit mask; the script still compiles.
void warnIfLogicalMask(Compiler& c, const Token& op, const Expr& left, const Expr& right) {
    if (op.keyword != Keyword::AND && op.keyword != Keyword::OR) return;
    if (!isMaskLiteral(left) && !isMaskLiteral(right)) return;
    c.warnAt(c.current().line, CompileMessage::LogicalMask,
             std::string(op.text) + " is logical (true/false); for a bit mask use " +
                 (op.keyword == Keyword::AND ? "&" : "|"));
}

// Kept out of line: Compiler::parseBinary recurses with every nesting level,
// so its frame must not hold this function's temporaries.
[[gnu::noinline]] ExprPtr makeBinary(Compiler& c, const Token& op, int32_t code, ExprPtr left, ExprPtr right) {
    warnIfLogicalMask(c, op, *left, *right);
    ExprPtr node = c.newExpr(Expr::Binary);
    node->text = operatorSpelling(code);
    node->op = code;
    node->args.append(c.program.expressions, std::move(left), 2);
    node->args.append(c.program.expressions, std::move(right));
    return node;
}

std::string powerPinMessage(std::string_view name) {
    const std::string n(name);
    return n + " is a POWER pin (shown on the part only); declare it with NODE " + n + " to read its voltage";
}

// V '(' node [',' node] ')'   -- the cursor is on the '('
ExprPtr parseVoltageCall(Compiler& c) {
    ExprPtr call = c.newExpr(Expr::Call);
    call->text = 'V';
    call->op = Op::V;
    c.advance();
    for (;;) {
        if (c.current().kind != TokenKind::Word) {
            c.error(CompileMessage::NodeExpectedInV, "NODE name expected in V(...)");
            return nullptr;
        }
        const std::string_view name = c.current().text;
        const int32_t index = c.findName(name);
        const VarClass cls = index < 0 ? VarClass::Int : c.program.variables[index].cls;
        if (index >= 0 && cls == VarClass::Power) {
            c.error(CompileMessage::PowerPinRead, powerPinMessage(name));
            return nullptr;
        }
        if (index < 0 || cls != VarClass::Node) {
            c.error(CompileMessage::NotANode, std::string(name) + " is not a NODE (V() reads analogue pins)");
            return nullptr;
        }
        call->args.append(c.program.expressions, c.varRef(index), 2);
        c.advance();
        if (!c.isOperator(",") || call->args.size() >= 2) break;
        c.advance();
    }
    if (!c.expectOperator(")")) return nullptr;
    c.treeHeight = 2;
    return call;
}

// I '(' node-output-or-sense ')'   -- the cursor is on the '('
ExprPtr parseCurrentCall(Compiler& c) {
    c.advance();
    if (c.current().kind != TokenKind::Word) {
        c.error(CompileMessage::NodeExpectedInI, "NODE output name expected in I(...)");
        return nullptr;
    }
    const std::string_view name = c.current().text;
    const int32_t index = c.findName(name);
    const Variable* v = index < 0 ? nullptr : &c.program.variables[index];
    if (!v || v->cls != VarClass::Node || (v->output < 0 && v->sense < 0)) {
        c.error(CompileMessage::NotACurrentNode,
                std::string(name) + " is not a NODE output or SENSE (I() reads NODE V(...) / I(...) / SENSE(...))");
        return nullptr;
    }
    ExprPtr call = c.newExpr(Expr::Call);
    call->text = 'I';
    call->op = Op::I;
    call->args.append(c.program.expressions, c.varRef(index), 1);
    c.advance();
    if (!c.expectOperator(")")) return nullptr;
    c.treeHeight = 2;
    return call;
}

// F '(' [expression {',' expression}] ')'   -- the cursor is on the '('
ExprPtr parseFunctionCall(Compiler& c, std::string_view name, int32_t code) {
    ExprPtr call = c.newExpr(Expr::Call);
    call->text = name;
    call->op = code;
    const auto most = static_cast<size_t>(functionInfo(code).most);
    c.advance();
    int32_t height = 0;
    if (!c.isOperator(")")) {
        for (;;) {
            ExprPtr arg = c.parseExpression();
            if (!arg) return nullptr;
            height = std::max(height, c.treeHeight);
            call->args.append(c.program.expressions, std::move(arg), most);
            if (!c.isOperator(",")) break;
            c.advance();
        }
    }
    if (!c.expectOperator(")")) return nullptr;
    if (height + 1 > kMaxTreeHeight) {
        c.error(CompileMessage::NestedTooDeeply, kNestedTooDeeply);
        return nullptr;
    }
    c.treeHeight = height + 1;
    return call;
}

// A name used as a value: a call, V(), I(), or a variable with its suffix.
ExprPtr parseName(Compiler& c) {
    const std::string_view name = c.current().text;
    c.advance();
    const bool callFollows = c.isOperator("(");
    if (callFollows && name == "V") return parseVoltageCall(c);
    if (callFollows && name == "I") return parseCurrentCall(c);
    if (callFollows && isBuiltinFunction(name)) return parseFunctionCall(c, name, opCode(name));

    const int32_t index = c.findName(name);
    if (index < 0) {
        c.retreat();  // the message carries the name's own line
        const std::string n(name);
        if (isBuiltinFunction(name)) c.error(CompileMessage::FunctionNeedsArguments,
                                             "'(' expected after function " + n);
        else if (callFollows) c.error(CompileMessage::UnknownFunction, "unknown function " + n);
        else if (isKeyword(name)) c.error(CompileMessage::UnexpectedKeyword, "unexpected keyword " + n);
        else c.error(CompileMessage::UndeclaredVariable, "variable " + n + " not declared");
        return nullptr;
    }
    if (c.program.variables[index].cls == VarClass::Power) {
        c.error(CompileMessage::PowerPinRead, powerPinMessage(name));
        return nullptr;
    }
    ExprPtr e = c.varRef(index);
    if (!c.parseIndexSuffix(*e)) return nullptr;
    return e;
}

}  // namespace

int32_t opCode(std::string_view spelling, bool unary) {
    if (unary) return spelling == "-" ? Op::Negate : spelling == "!" ? Op::Not : Op::Invert;
    for (const Spelling& s : kSpellings)
        if (s.text == spelling) return s.code;
    return 0;
}

bool isBuiltinFunction(std::string_view name) {
    const FunctionForm form = functionInfo(opCode(name)).form;
    return form != FunctionForm::None && form != FunctionForm::Probe;
}

ExprPtr Compiler::newExpr(Expr::Kind kind) const { return program.expressions.make(kind, current().line); }

ExprPtr Compiler::varRef(int32_t index) const {
    ExprPtr e = newExpr(Expr::Var);
    e->var = index;
    return e;
}

int32_t Compiler::findName(std::string_view name) const {
    return nameCache.find(program.names, name, program.variables.size() + static_cast<uint64_t>(aliasBindings));
}

// expression -> binary(1)
ExprPtr Compiler::parseExpression() {
    NestingLevel level(nestingDepth);
    if (level.tooDeep()) {
        error(CompileMessage::NestedTooDeeply, kNestedTooDeeply);
        return nullptr;
    }
    return parseBinary(1);
}

// binary(L) -> unary { op binary(level(op) + 1) }, for every op of level >= L.
// Precedence climbing: the same left-associative trees as one function per
// level, with four parser frames per nesting level instead of eleven.
ExprPtr Compiler::parseBinary(int level) {
    ExprPtr left = parseUnary();
    if (!left) return nullptr;
    int32_t height = treeHeight;
    for (BinaryOperator binary; (binary = binaryOperator(current())).level >= level;) {
        const Token& op = current();
        advance();
        ExprPtr right = parseBinary(binary.level + 1);
        if (!right) return nullptr;
        height = std::max(height, treeHeight) + 1;
        if (height > kMaxTreeHeight) {
            error(CompileMessage::NestedTooDeeply, kNestedTooDeeply);
            return nullptr;
        }
        left = makeBinary(*this, op, binary.op, std::move(left), std::move(right));
    }
    treeHeight = height;
    return left;
}

// unary -> ( '-' | '!' | '~' | NOT ) unary | '+' unary | primary
ExprPtr Compiler::parseUnary() {
    const Token& t = current();
    const bool isNot = t.keyword == Keyword::NOT;
    const bool isSign = t.kind == TokenKind::Operator && (t.text == "-" || t.text == "!" || t.text == "~");
    const bool isPlus = t.kind == TokenKind::Operator && t.text == "+";
    if (!isNot && !isSign && !isPlus) return parsePrimary();

    NestingLevel level(nestingDepth);
    if (level.tooDeep()) {
        error(CompileMessage::NestedTooDeeply, kNestedTooDeeply);
        return nullptr;
    }
    const std::string_view spelling = isNot ? "!" : t.text;
    advance();
    ExprPtr operand = parseUnary();
    if (!operand || isPlus) return operand;
    if (treeHeight + 1 > kMaxTreeHeight) {
        error(CompileMessage::NestedTooDeeply, kNestedTooDeeply);
        return nullptr;
    }
    ++treeHeight;
    ExprPtr node = newExpr(Expr::Unary);
    node->text = spelling;
    node->op = opCode(spelling, true);
    node->args.append(program.expressions, std::move(operand), 1);
    return node;
}

// primary -> Number | String | '(' expression ')' | name [index] | call
ExprPtr Compiler::parsePrimary() {
    const Token& t = current();
    switch (t.kind) {
        case TokenKind::Number: {
            ExprPtr e = newExpr(Expr::Number);
            e->number = t.value;
            advance();
            treeHeight = 1;
            return e;
        }
        case TokenKind::String: {
            ExprPtr e = newExpr(Expr::Text);
            e->text = t.text;
            advance();
            treeHeight = 1;
            return e;
        }
        case TokenKind::Word: return parseName(*this);
        default: break;
    }
    if (isOperator("(")) {
        advance();
        ExprPtr inner = parseExpression();
        if (!inner || !expectOperator(")")) return nullptr;
        return inner;
    }
    error(CompileMessage::ExpressionExpected, "expression expected, found " + describeToken());
    return nullptr;
}

// index -> '[' expression [ '..' expression | ',' expression ] ']'
bool Compiler::parseIndexSuffix(Expr& node) {
    treeHeight = 1;
    if (!isOperator("[")) return true;
    advance();
    node.index1 = parseExpression();
    if (!node.index1) return false;
    int32_t height = treeHeight;
    if (isOperator("..") || isOperator(",")) {
        node.isRange = isOperator("..");
        node.isCount = !node.isRange;
        advance();
        node.index2 = parseExpression();
        if (!node.index2) return false;
        height = std::max(height, treeHeight);
    }
    if (!expectOperator("]")) return false;
    if (height + 1 > kMaxTreeHeight) return error(CompileMessage::NestedTooDeeply, kNestedTooDeeply);
    treeHeight = height + 1;
    return true;
}

}  // namespace velmo

