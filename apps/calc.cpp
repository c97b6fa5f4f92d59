// calc.cpp -- lexer, evaluator and value formatting of tandra-calc.
//
// The language (lowest binding first); the evaluator below reads it by
// operator precedence with explicit stacks rather than by recursion:
//   line    := [name '='] expr
//   expr    := term (('+' | '-') term)*
//   term    := unary (('*' | '/') unary)*
//   unary   := ('-' | '+') unary | power
//   power   := primary ['^' unary]          right-associative: 2^3^2 = 2^9
//   primary := number | number 'i' | name | name '(' [expr (',' expr)*] ')'
//            | '(' expr ')'
// '^' binds tighter than a unary sign on its left (-2^2 = -4) but accepts one
// on its right (2^-1 = 0.5).  '#' starts a comment that runs to the end.
#include "calc.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "tandra_functions.hpp"
#include "tandra_io.h"
#include "tandra_text.h"

namespace calc {
namespace {

using tnd::complex128;
using tnd::float128;

// ---- tokens -------------------------------------------------------------------

enum class Tok { Number, Imaginary, Name, Plus, Minus, Star, Slash, Caret, LParen, RParen,
                 Comma, Assign, End, Bad };

struct Token {
    Tok kind = Tok::End;
    std::size_t start = 0; // byte offset of the first character
    std::size_t end = 0;   // one past the last character (for Imaginary, past the 'i')
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_name_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_name_char(char c) { return is_name_start(c) || is_digit(c); }
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Bytes in the well-formed UTF-8 character at s[i]; 1 for ASCII and for a
// byte that does not start a well-formed character (shown as '?' or \xNN).
std::size_t utf8_len(const std::string &s, std::size_t i)
{
    const unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n = 1;
    if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c >= 0xE0 && c <= 0xEF) n = 3;
    else if (c >= 0xF0 && c <= 0xF4) n = 4;
    if (i + n > s.size()) return 1;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
    return n;
}

// Extent of the number starting at i (a digit, or a point before a digit):
// the prefix the strict reader takes, digits ['.' digits] | '.' digits, then
// an optional exponent e[+-]digits.  An 'e' not followed by digits is left
// for the next token (so 2e is "2" then the constant e, reported as a
// missing operator, never silently read as 2).  A NUL inside the line ends
// the number like any other character that cannot continue it.
std::size_t number_end(const std::string &s, std::size_t i)
{
    const char *start = s.c_str() + i;
    const char *end = start;
    (void)tandra_from_string_end(start, &end);
    return i + static_cast<std::size_t>(end - start);
}

// The token starting at or after byte offset i.
Token lex_at(const std::string &s, std::size_t i)
{
    const std::size_t n = s.size();
    while (i < n && is_blank(s[i])) ++i;
    Token t;
    t.start = i;
    if (i >= n || s[i] == '#') {
        t.kind = Tok::End;
        t.end = i;
        return t;
    }
    const char c = s[i];
    if (is_digit(c) || (c == '.' && i + 1 < n && is_digit(s[i + 1]))) {
        t.end = number_end(s, i);
        t.kind = Tok::Number;
        // A trailing 'i' not followed by more of a name makes it imaginary.
        if (t.end < n && s[t.end] == 'i' && (t.end + 1 >= n || !is_name_char(s[t.end + 1]))) {
            t.kind = Tok::Imaginary;
            ++t.end;
        }
        return t;
    }
    if (is_name_start(c)) {
        std::size_t j = i + 1;
        while (j < n && is_name_char(s[j])) ++j;
        t.kind = Tok::Name;
        t.end = j;
        return t;
    }
    t.end = i + 1;
    switch (c) {
    case '+': t.kind = Tok::Plus; break;
    case '-': t.kind = Tok::Minus; break;
    case '*': t.kind = Tok::Star; break;
    case '/': t.kind = Tok::Slash; break;
    case '^': t.kind = Tok::Caret; break;
    case '(': t.kind = Tok::LParen; break;
    case ')': t.kind = Tok::RParen; break;
    case ',': t.kind = Tok::Comma; break;
    case '=': t.kind = Tok::Assign; break;
    default:
        t.kind = Tok::Bad;
        t.end = i + utf8_len(s, i);
        break;
    }
    return t;
}

// A character or token as quoted in a message; bytes that would not show
// (control characters, stray UTF-8 bytes) are written as \xNN.
std::string quoted(const std::string &s, const Token &t)
{
    std::string text = s.substr(t.start, t.end - t.start);
    bool plain = true;
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && text.size() == 1)) plain = false;
    if (!plain) {
        std::string out;
        char buf[8];
        for (unsigned char c : text) {
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
        text = out;
    }
    // Quote long number tokens shortened, so one message stays one line.
    if (text.size() > 40) text = text.substr(0, 37) + "...";
    return "'" + text + "'";
}

// ---- functions ----------------------------------------------------------------

// The library's functions (tnd::function_table) and the calculator's own
// two, re and im.  A real argument list uses real1 or real2; a complex
// argument uses complex1 (complex result) or complex_to_real (real result);
// a function with neither complex form takes real arguments only.  abs_sqr
// has no real form, so a real argument is taken as x + 0i.  The predicates
// (isnan, isinf) have no number result and are not offered.
using Function = tnd::function_entry;

const Function kOwnFunctions[] = {
    // The parts of a complex number (of a real x: x and 0).
    {"re", 1, [](float128 x) { return x; }, nullptr, nullptr,
     [](const complex128 &z) { return z.real(); }, nullptr},
    {"im", 1, [](float128) { return float128(0.0); }, nullptr, nullptr,
     [](const complex128 &z) { return z.imag(); }, nullptr},
};

// A name's forms from both library tables (a name may have its real forms in
// the first and its complex forms in the second), merged once.
std::vector<Function> merged_functions()
{
    std::vector<Function> all;
    auto merge = [&all](const Function &f) {
        if (f.test != nullptr) return;
        for (Function &g : all) {
            if (std::string(g.name) != f.name) continue;
            if (f.real1) g.real1 = f.real1;
            if (f.real2) g.real2 = f.real2;
            if (f.complex1) g.complex1 = f.complex1;
            if (f.complex_to_real) g.complex_to_real = f.complex_to_real;
            if (f.complex2) g.complex2 = f.complex2;
            return;
        }
        all.push_back(f);
    };
    for (const Function &f : tnd::function_table) merge(f);
    for (const Function &f : tnd::function_table_more) merge(f);
    for (const Function &f : kOwnFunctions) merge(f);
    return all;
}

const Function *find_function(const std::string &name)
{
    static const std::vector<Function> functions = merged_functions();
    for (const Function &f : functions)
        if (name == f.name) return &f;
    return nullptr;
}

// Named constants; none of them can be assigned.
std::optional<Value> find_constant(const std::string &name)
{
    if (name == "pi") return Value(tnd::pi);
    if (name == "e") return Value(tnd::e);
    if (name == "sqrt2") return Value(tnd::sqrt2);
    if (name == "ln2") return Value(tnd::ln2);
    if (name == "i") return Value(complex128(0.0, 1.0));
    if (name == "inf") return Value(float128(std::numeric_limits<double>::infinity()));
    if (name == "nan") return Value(float128(std::numeric_limits<double>::quiet_NaN()));
    return std::nullopt;
}

// ---- the evaluator ----------------------------------------------------------------
//
// Operator precedence with two explicit stacks (operands and pending
// operators), so no input, however nested, deepens the C++ call stack.

struct Failure {
    Error error;
};

// A value with the source span it came from, for pointing at operands.
struct Operand {
    Value value;
    std::size_t start;
    std::size_t end;
};

enum class Op { Add, Sub, Mul, Div, Pow, Neg, Pos, Paren, Call };

struct PendingOp {
    Op op;
    Token tok;                         // the operator, '(' or the function name
    const Function *fn = nullptr;      // Call only
    std::size_t base = 0;              // Call only: operand count before the arguments
    std::size_t open = 0;              // Paren, Call: byte offset of the '('
};

// Binding strength: a sign binds tighter than * and / but looser than ^,
// so -2^2 = -(2^2) while -2*3 = (-2)*3.  Markers ( Paren, Call ) are 0 and
// are never reduced by an operator.
int precedence(Op op)
{
    switch (op) {
    case Op::Add: case Op::Sub: return 1;
    case Op::Mul: case Op::Div: return 2;
    case Op::Neg: case Op::Pos: return 3;
    case Op::Pow: return 4;
    default: return 0;
    }
}

Value add_sub(const Value &a, const Value &b, bool subtract)
{
    if (!a.is_complex() && !b.is_complex())
        return Value(subtract ? a.real() - b.real() : a.real() + b.real());
    return Value(subtract ? a.complex() - b.complex() : a.complex() + b.complex());
}

Value mul_div(const Value &a, const Value &b, bool divide)
{
    if (!a.is_complex() && !b.is_complex())
        return Value(divide ? a.real() / b.real() : a.real() * b.real());
    return Value(divide ? a.complex() / b.complex() : a.complex() * b.complex());
}

class Evaluator {
public:
    Evaluator(const std::string &src, std::map<std::string, Value> &vars, std::optional<Value> &ans)
        : src_(src), vars_(vars), ans_(ans)
    {
        tok_ = lex_at(src_, 0);
    }

    Outcome run();

private:
    const std::string &src_;
    std::map<std::string, Value> &vars_;
    std::optional<Value> &ans_;
    Token tok_;
    std::vector<Operand> operands_;
    std::vector<PendingOp> ops_;
    int nesting_ = 0; // open parentheses and calls on ops_

    [[noreturn]] void fail(const Token &at, const std::string &message) const
    {
        fail_at(at.start, at.end - at.start, message);
    }
    [[noreturn]] void fail_at(std::size_t pos, std::size_t len, const std::string &message) const
    {
        throw Failure{Error{message, pos, len == 0 ? 1 : len}};
    }

    std::string text(const Token &t) const { return src_.substr(t.start, t.end - t.start); }
    void advance() { tok_ = lex_at(src_, tok_.end); }
    Token peek() const { return lex_at(src_, tok_.end); }

    Value evaluate();
    void operand_step();
    void push_marker(Op op, const Token &at, const Function *fn, std::size_t open);
    void reduce_above(int prec, bool right_assoc);
    void reduce_top();
    void close_group(const Token &rparen);
    void finish_call(const PendingOp &call, std::size_t end);
    [[noreturn]] void unexpected_operand() const;
    [[noreturn]] void unexpected_after_operand() const;
    Value name_value(const Token &name) const;
    const Function *callee(const Token &name) const;
    Value number(const Token &t) const;
};

Outcome Evaluator::run()
{
    Outcome out;
    if (tok_.kind == Tok::End) return out; // blank line or comment only

    std::string target;
    if (tok_.kind == Tok::Name && peek().kind == Tok::Assign) {
        const Token name = tok_;
        target = text(name);
        if (target == "ans")
            fail(name, "cannot assign to 'ans': it always holds the previous result");
        if (find_constant(target))
            fail(name, "cannot assign to '" + target + "': it is a constant");
        if (find_function(target))
            fail(name, "cannot assign to '" + target + "': it is a function");
        advance(); // the name
        advance(); // '='
        if (tok_.kind == Tok::End)
            fail(tok_, "missing value after '=': write " + target + " = expression");
    }
    Value v = evaluate();
    if (!target.empty()) vars_[target] = v;
    ans_ = v;
    out.kind = Outcome::kValue;
    out.value = v;
    return out;
}

// Alternates between reading an operand (with any signs and '(' before it)
// and reading what follows an operand (an operator, ',' or ')').
Value Evaluator::evaluate()
{
    for (;;) {
        operand_step();
        // After an operand: reduce what binds tighter, then push the operator.
        for (;;) {
            Op op;
            switch (tok_.kind) {
            case Tok::Plus: op = Op::Add; break;
            case Tok::Minus: op = Op::Sub; break;
            case Tok::Star: op = Op::Mul; break;
            case Tok::Slash: op = Op::Div; break;
            case Tok::Caret: op = Op::Pow; break;
            case Tok::RParen: {
                const Token rparen = tok_;
                advance();
                close_group(rparen);
                continue; // a closed group is an operand: an operator follows
            }
            case Tok::Comma: {
                reduce_above(1, false);
                if (ops_.empty() || ops_.back().op != Op::Call)
                    fail(tok_, "unexpected ',' outside the arguments of a function");
                advance();
                goto next_operand;
            }
            case Tok::End: {
                reduce_above(1, false);
                if (!ops_.empty()) {
                    const PendingOp &open = ops_.back();
                    if (open.op == Op::Call)
                        fail(tok_, "missing ')' to close the arguments of '" + text(open.tok) +
                                       "' from column " + std::to_string(column_of(src_, open.open)));
                    fail(tok_, "missing ')' to close the '(' at column " +
                                   std::to_string(column_of(src_, open.open)));
                }
                return operands_.back().value;
            }
            default:
                unexpected_after_operand();
            }
            reduce_above(precedence(op), op == Op::Pow);
            ops_.push_back(PendingOp{op, tok_});
            advance();
            goto next_operand;
        }
    next_operand:;
    }
}

// Reads signs and opening parentheses up to one operand and pushes it.
void Evaluator::operand_step()
{
    for (;;) {
        const Token t = tok_;
        switch (t.kind) {
        case Tok::Minus:
        case Tok::Plus:
            ops_.push_back(PendingOp{t.kind == Tok::Minus ? Op::Neg : Op::Pos, t});
            advance();
            continue;
        case Tok::LParen:
            push_marker(Op::Paren, t, nullptr, t.start);
            advance();
            continue;
        case Tok::Number:
            advance();
            operands_.push_back(Operand{number(t), t.start, t.end});
            return;
        case Tok::Imaginary:
            advance();
            operands_.push_back(
                Operand{Value(complex128(float128(0.0), number(t).real())), t.start, t.end});
            return;
        case Tok::Name: {
            if (peek().kind != Tok::LParen) {
                advance();
                operands_.push_back(Operand{name_value(t), t.start, t.end});
                return;
            }
            const Function *fn = callee(t);
            advance(); // the name
            const Token open = tok_;
            advance(); // '('
            push_marker(Op::Call, t, fn, open.start);
            if (tok_.kind == Tok::RParen) { // no arguments
                const Token rparen = tok_;
                advance();
                close_group(rparen);
                return;
            }
            continue;
        }
        default:
            unexpected_operand();
        }
    }
}

void Evaluator::push_marker(Op op, const Token &at, const Function *fn, std::size_t open)
{
    if (++nesting_ > kMaxDepth)
        fail_at(open, 1, "expression nested too deeply: more than " + std::to_string(kMaxDepth) +
                             " levels of parentheses");
    PendingOp p{op, at, fn, operands_.size(), open};
    ops_.push_back(p);
}

// Applies pending operators that bind at least as tightly as an incoming
// operator of precedence `prec` (strictly tighter for right-associative ^),
// stopping at an open parenthesis or call.
void Evaluator::reduce_above(int prec, bool right_assoc)
{
    while (!ops_.empty()) {
        const int top = precedence(ops_.back().op);
        if (top == 0 || top < prec || (top == prec && right_assoc)) return;
        reduce_top();
    }
}

void Evaluator::reduce_top()
{
    const PendingOp p = ops_.back();
    ops_.pop_back();
    if (p.op == Op::Neg || p.op == Op::Pos) {
        Operand &x = operands_.back();
        x.start = p.tok.start;
        if (p.op == Op::Pos) return;
        if (!x.value.is_complex()) {
            x.value = Value(-x.value.real());
        } else {
            // 0 - z rather than a sign flip of both parts: the real part of
            // -4i is then +0, not -0, so it prints as 0.000... - 4.000...i.
            x.value = Value(complex128(0.0, 0.0) - x.value.complex());
        }
        return;
    }
    const Operand rhs = operands_.back();
    operands_.pop_back();
    Operand &lhs = operands_.back();
    switch (p.op) {
    case Op::Add: lhs.value = add_sub(lhs.value, rhs.value, false); break;
    case Op::Sub: lhs.value = add_sub(lhs.value, rhs.value, true); break;
    case Op::Mul: lhs.value = mul_div(lhs.value, rhs.value, false); break;
    case Op::Div: lhs.value = mul_div(lhs.value, rhs.value, true); break;
    case Op::Pow:
        // the complex power (principal branch) once either operand is complex
        if (lhs.value.is_complex() || rhs.value.is_complex())
            lhs.value = Value(tnd::pow(lhs.value.complex(), rhs.value.complex()));
        else
            lhs.value = Value(tnd::pow(lhs.value.real(), rhs.value.real()));
        break;
    default:
        break;
    }
    lhs.end = rhs.end;
}

// A ')' ends the innermost parenthesis or argument list.
void Evaluator::close_group(const Token &rparen)
{
    reduce_above(1, false);
    if (ops_.empty()) fail(rparen, "unmatched ')'");
    const PendingOp open = ops_.back();
    ops_.pop_back();
    --nesting_;
    if (open.op == Op::Call) {
        finish_call(open, rparen.end);
        return;
    }
    Operand &x = operands_.back();
    x.start = open.open;
    x.end = rparen.end;
}

void Evaluator::finish_call(const PendingOp &call, std::size_t end)
{
    const Function *f = call.fn;
    const std::string name = f->name;
    const std::size_t given = operands_.size() - call.base;
    if (given != static_cast<std::size_t>(f->arity))
        fail(call.tok, "wrong number of arguments: '" + name + "' takes " +
                           std::to_string(f->arity) +
                           (f->arity == 1 ? " argument" : " arguments") + ", got " +
                           std::to_string(given));
    const Operand *args = &operands_[call.base];
    bool any_complex = false;
    for (std::size_t k = 0; k < given; ++k) any_complex = any_complex || args[k].value.is_complex();

    Value result;
    if (!any_complex && f->real1) {
        result = Value(f->real1(args[0].value.real()));
    } else if (!any_complex && f->real2) {
        result = Value(f->real2(args[0].value.real(), args[1].value.real()));
    } else if (f->complex1) {
        result = Value(f->complex1(args[0].value.complex()));
    } else if (f->complex2) {
        result = Value(f->complex2(args[0].value.complex(), args[1].value.complex()));
    } else if (f->complex_to_real) {
        result = Value(f->complex_to_real(args[0].value.complex()));
    } else {
        // A real-only function met a complex argument: point at the first.
        for (std::size_t k = 0; k < given; ++k)
            if (args[k].value.is_complex())
                fail_at(args[k].start, args[k].end - args[k].start,
                        "'" + name + "' takes real arguments only, and argument " +
                            std::to_string(k + 1) + " is complex");
    }
    operands_.resize(call.base);
    operands_.push_back(Operand{result, call.tok.start, end});
}

// Fails on the current token, where an operand should start.
void Evaluator::unexpected_operand() const
{
    const char *wanted = "a number, a name or '('";
    switch (tok_.kind) {
    case Tok::End:
        fail(tok_, std::string("expression ends too early: expected ") + wanted);
    case Tok::Bad:
        fail(tok_, "unexpected character " + quoted(src_, tok_));
    default:
        fail(tok_, "unexpected " + quoted(src_, tok_) + ": expected " + wanted);
    }
}

// Fails on the current token, which cannot follow an operand.
void Evaluator::unexpected_after_operand() const
{
    switch (tok_.kind) {
    case Tok::Bad:
        fail(tok_, "unexpected character " + quoted(src_, tok_));
    case Tok::Number:
    case Tok::Imaginary:
    case Tok::Name:
    case Tok::LParen:
        fail(tok_, "missing operator before " + quoted(src_, tok_));
    case Tok::Assign:
        fail(tok_, "unexpected '=': an assignment is written name = expression, "
                   "at the start of the line");
    default:
        fail(tok_, "unexpected " + quoted(src_, tok_));
    }
}

Value Evaluator::number(const Token &t) const
{
    // The token is the number the strict reader takes at its start (an
    // imaginary 'i' after it is not part of it).
    return Value(float128(tandra_from_string_end(src_.c_str() + t.start, nullptr)));
}

Value Evaluator::name_value(const Token &t) const
{
    const std::string name = text(t);
    if (auto c = find_constant(name)) return *c;
    if (name == "ans") {
        if (!ans_) fail(t, "'ans' has no value yet: there is no previous result");
        return *ans_;
    }
    auto it = vars_.find(name);
    if (it != vars_.end()) return it->second;
    if (find_function(name))
        fail(t, "function '" + name + "' needs its arguments in parentheses, as in " + name + "(x)");
    fail(t, "unknown name '" + name + "'");
}

const Function *Evaluator::callee(const Token &t) const
{
    const std::string name = text(t);
    if (const Function *f = find_function(name)) return f;
    if (find_constant(name) || name == "ans")
        fail(t, "'" + name + "' is a constant, not a function");
    if (vars_.count(name)) fail(t, "'" + name + "' is a variable, not a function");
    fail(t, "unknown function '" + name + "'");
}

} // namespace

// ---- public entry points --------------------------------------------------------

Outcome Session::evaluate(const std::string &line)
{
    // A failed line changes nothing: the evaluator sets variables and ans only
    // after the whole line has been read and evaluated.
    try {
        Evaluator p(line, vars_, ans_);
        return p.run();
    } catch (const Failure &f) {
        Outcome out;
        out.kind = Outcome::kError;
        out.error = f.error;
        return out;
    }
}

std::string format(const Value &v, int digits)
{
    return v.is_complex() ? v.complex().to_string(digits) : v.real().to_string(digits);
}

std::string format_exact(const Value &v, int digits)
{
    return v.is_complex() ? v.complex().to_string_exact(digits) : v.real().to_string_exact(digits);
}

std::size_t column_of(const std::string &line, std::size_t pos)
{
    std::size_t col = 1;
    for (std::size_t k = 0; k < pos && k < line.size(); k += utf8_len(line, k)) ++col;
    return col;
}

std::string caret_lines(const std::string &line, const Error &err, const std::string &indent)
{
    // Split into characters (UTF-8 sequences) with their byte offsets.
    struct Char {
        std::size_t pos;
        std::string text;
    };
    std::vector<Char> chars;
    for (std::size_t k = 0; k < line.size();) {
        const std::size_t n = utf8_len(line, k);
        chars.push_back({k, line.substr(k, n)});
        k += n;
    }
    std::size_t at = 0; // index of the first marked character
    while (at < chars.size() && chars[at].pos < err.pos) ++at;

    // A long line is shown as a window of kWidth characters around the error.
    constexpr std::size_t kWidth = 76;
    std::size_t first = 0, last = chars.size();
    if (chars.size() > kWidth) {
        first = at > kWidth / 2 ? at - kWidth / 2 : 0;
        last = std::min(chars.size(), first + kWidth);
        if (last - first < kWidth) first = last - kWidth;
    }
    std::string shown = indent, marks = indent;
    if (first > 0) {
        shown += "...";
        marks += "   ";
    }
    for (std::size_t k = first; k < last; ++k) {
        const Char &c = chars[k];
        const unsigned char b = static_cast<unsigned char>(c.text[0]);
        // Tabs stay in both lines so the caret lines up however wide a tab
        // is; other control characters would move the cursor and malformed
        // UTF-8 would garble the terminal, so both show as '?'.
        const bool hidden =
            (b < 0x20 && b != '\t') || b == 0x7F || (b >= 0x80 && c.text.size() == 1);
        shown += hidden ? std::string("?") : c.text;
        if (c.pos < err.pos) marks += b == '\t' ? '\t' : ' ';
        else if (c.pos < err.pos + err.len) marks += c.pos == err.pos ? '^' : '~';
    }
    if (last < chars.size()) shown += "...";
    if (at >= chars.size()) marks += '^'; // the error is at the end of the line
    return shown + "\n" + marks + "\n";
}

} // namespace calc
