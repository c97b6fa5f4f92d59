// calc.hpp -- the expression engine of tandra-calc: lexer, evaluator and
// value formatting over tnd::float128 and tnd::complex128, with variables and
// `ans`.
//
// Expressions are evaluated as they are read, with explicit operand and
// operator stacks instead of recursion: no input can overflow the C++ stack,
// whatever its nesting or length.
#ifndef TANDRA_CALC_HPP
#define TANDRA_CALC_HPP

#include <cstddef>
#include <map>
#include <optional>
#include <string>

#include "tandra.hpp"
#include "tandra_complex.hpp"

namespace calc {

// Most parentheses and argument lists open at once.  The stacks would take
// any depth; the bound only turns runaway input into a clear error.
constexpr int kMaxDepth = 1000;

// A result: a real number, or a complex number when an imaginary part was
// ever involved.  A complex value stays complex even when its imaginary part
// is zero (i*i prints as -1 + 0i), so the type of a result depends only on
// the expression, never on the numbers.
class Value {
public:
    Value() = default;
    explicit Value(const tnd::float128 &r) : complex_(false), re_(r) {}
    explicit Value(const tnd::complex128 &z) : complex_(true), re_(z.real()), z_(z) {}

    bool is_complex() const { return complex_; }
    // The real value; only meaningful when !is_complex().
    const tnd::float128 &real() const { return re_; }
    // The value as a complex number; a real x becomes x + 0i.
    tnd::complex128 complex() const
    {
        return complex_ ? z_ : tnd::complex128(re_, tnd::float128(0.0));
    }

private:
    bool complex_ = false;
    tnd::float128 re_;
    tnd::complex128 z_;
};

// What went wrong and where: `pos` is a byte offset into the line, `len`
// the number of bytes the caret should underline (at least one caret).
struct Error {
    std::string message;
    std::size_t pos = 0;
    std::size_t len = 1;
};

// The outcome of one line: a value, an error, or nothing at all (a blank
// line or a comment).
struct Outcome {
    enum Kind { kValue, kError, kEmpty } kind = kEmpty;
    Value value;
    Error error;
};

// Variables and the previous result live here, from one line to the next.
class Session {
public:
    Outcome evaluate(const std::string &line);

private:
    std::map<std::string, Value> vars_;
    std::optional<Value> ans_;
};

// Text of a value with `digits` significant digits (clamped to
// TANDRA_MIN_DIGITS..TANDRA_MAX_DIGITS, 1 to 60): tnd::float128::to_string
// or tnd::complex128::to_string ("re + imi" / "re - imi") at that count.
std::string format(const Value &v, int digits);

// Most digits format_exact takes (tandra-calc --exact --digits N).
constexpr int kMaxExactDigits = 800;

// Exact text of a value: the first `digits` (1..kMaxExactDigits) significant
// digits of each part's hi + lo, rounded to nearest (ties to even), in
// scientific form (tnd::float128::to_string_exact; complex values as
// "re + imi" / "re - imi").
std::string format_exact(const Value &v, int digits);

// 1-based column of byte offset `pos` in `line`, counting UTF-8 characters.
std::size_t column_of(const std::string &line, std::size_t pos);

// Two lines pointing at an error: the input (control characters and
// malformed UTF-8 shown as '?') and a caret under the offending column, each indented by `indent`.
std::string caret_lines(const std::string &line, const Error &err, const std::string &indent);

} // namespace calc

#endif // TANDRA_CALC_HPP
