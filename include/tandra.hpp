// tandra.hpp -- the class layer: tnd::float128, its free functions and the
// constants pi, e, sqrt2 and ln2.  Every member forwards to the function-layer
// operation of the same name; the class adds no arithmetic of its own.
//
// The exact text members (to_string_exact, to_string_shortest,
// from_string_exact) and the stream output operator call the compiled
// functions of tandra_text.h: code that uses them links tandra::ext
// (libtandra_ext) as well as tandra::tandra.
#ifndef TANDRA_HPP
#define TANDRA_HPP

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ios>
#include <limits>
#include <ostream>
#include <string>
#include <type_traits>

#include "tandra.h"
#include "tandra_consts.h"
#include "tandra_io.h"
#include "tandra_math.h"
#include "tandra_text.h"
#include "tandra_utils.h"

namespace tnd {

namespace detail {
// The text of a tandra_text.h writer, sized by a first call.
template <class Write> std::string exact_text(Write write)
{
    char small[64];
    size_t n = write(small, sizeof small);
    if (n < sizeof small)
        return std::string(small, n);
    std::string s(n + 1, '\0');
    write(&s[0], s.size());
    s.resize(n);
    return s;
}
// ---- conversions between pairs and the other arithmetic types ---------------

// The integer types float128 converts from and to exactly: every standard
// integer type except bool (at most 64 bits, so the value fits two words).
template <class I>
constexpr bool is_word_integer = std::is_integral<I>::value && !std::is_same<I, bool>::value && sizeof(I) <= 8;

// The arithmetic types that combine with a float128 in the mixed operators.
template <class T>
constexpr bool is_mixed_operand = std::is_arithmetic<T>::value;

// An integer as the pair (hi, lo) with hi + lo = v exactly and hi the
// double nearest to v (normal form).  Up to 32 bits, v is a double: (v, 0.0)
// as float128(double) gives it.  A 64-bit v is cut into its upper bits
// (v with the low 32 bits cleared: at most 32 significant bits) and the low
// 32 bits, both exact doubles, and joined by an exact two-sum; a zero low
// word comes out +0.0.
template <class I>
tandra from_integer(I v)
{
    if constexpr (sizeof(I) <= 4) {
        return tandra_from_double(static_cast<double>(v));
    } else {
    using U = typename std::make_unsigned<I>::type;
    const U low_bits = static_cast<U>(v) & static_cast<U>(0xffffffffu);
    const double low = static_cast<double>(low_bits);
    double high;
    if (std::is_signed<I>::value) // v - low: v rounded down to a multiple of 2^32, no overflow
        high = static_cast<double>(static_cast<int64_t>(v) - static_cast<int64_t>(low_bits));
    else
        high = static_cast<double>(static_cast<uint64_t>(v) - static_cast<uint64_t>(low_bits));
    double err;
    double sum = _tandra_two_sum(high, low, &err);
    return tandra_from_hi_lo(sum, err == 0.0 ? 0.0 : err);
    }
}

// A value of a wider binary format W as a pair: hi the nearest double, and
// lo the double nearest to v - hi (a difference that is exact in W).
// long double (x87: 64-bit significand): v - hi has at most 11 significant
// bits, so lo is exact and the pair is v, unless lo falls below the normal
// range (|v| under about 2^-958, where it rounds to a subnormal).
// __float128 (113 bits): v - hi has up to 60, so lo is rounded once, to
// within 2^-107 |v|.  Beyond DBL_MAX: (+-inf, 0.0); NaN: the library's NaN
// pair; a zero lo is +0.0.
template <class W>
tandra from_wider_float(W v)
{
    if (v != v)
        return _tandra_nan_pair();
    const double hi = static_cast<double>(v);
    if (!(std::fabs(hi) <= DBL_MAX))
        return tandra_from_hi_lo(hi, 0.0);
    const double lo = static_cast<double>(v - static_cast<W>(hi));
    return tandra_from_hi_lo(hi, lo == 0.0 ? 0.0 : lo);
}
inline tandra from_long_double(long double v) { return from_wider_float(v); }

#if defined(__SIZEOF_FLOAT128__) && !defined(__STRICT_ANSI__)
// GCC's and Clang's binary128 type, named here once: __extension__ keeps
// -Wpedantic quiet about it.  In GNU mode Boost.Math builds its constants
// and coefficient tables for a type of up to 113 bits from __float128
// values, so float128 takes them (the constructor below).
__extension__ typedef __float128 gnu_float128;
#endif

// An integer-valued double w with |w| <= 2^64, modulo 2^64.
inline uint64_t integer_word_mod64(double w)
{
    const double two63 = 9223372036854775808.0;
    if (w < 0.0)
        return 0u - integer_word_mod64(-w);
    if (w >= two63) // w - 2^63 is exact (both multiples of 2^11 below 2^64)
        return static_cast<uint64_t>(w - two63) + (static_cast<uint64_t>(1) << 63);
    return static_cast<uint64_t>(w);
}

// The pair's exact value truncated toward zero (tandra_trunc, exact), as I.
// Out of range it saturates: values at or above max() + 1 give max(), at or
// below min() - 1 give min() (0 for unsigned types, so -0.5 gives 0 but -1
// gives 0 as well); NaN gives 0.  No undefined conversion is performed: the
// in-range value is assembled modulo 2^64 from the two integral words.
template <class I>
I to_integer(tandra x)
{
    double hi, lo;
    tandra_extract(x, &hi, &lo);
    if (hi != hi)
        return 0;
    double s, e;
    tandra_extract(tandra_trunc(x), &s, &e);
    const double top = std::ldexp(1.0, std::numeric_limits<I>::digits); // max() + 1
    const double bottom = std::is_signed<I>::value ? -top : 0.0;        // min()
    if (s > top || (s == top && e >= 0.0))
        return std::numeric_limits<I>::max();
    if (s < bottom || (s == bottom && e < 0.0))
        return std::numeric_limits<I>::min();
    const uint64_t bits = integer_word_mod64(s) + integer_word_mod64(e);
    return static_cast<I>(bits);
}

} // namespace detail

struct float128 {
    tandra data;

    float128() : data(tandra_from_double(0.0)) {}
    float128(double d) : data(tandra_from_double(d)) {}
    float128(tandra v) : data(v) {}

    // Exact construction from the other arithmetic types (implicit, like
    // float128(double)): an integer of up to 64 bits is exactly hi + lo, a
    // float is a double, a long double is exact within the double exponent
    // range (detail::from_long_double).  Values a double holds exactly give
    // the same pair (v, 0.0) as float128(double).
    template <class I, std::enable_if_t<detail::is_word_integer<I>, int> = 0>
    float128(I v) : data(detail::from_integer(v)) {}
    // bool exactly, as a template: a plain float128(bool) would also take
    // every pointer (a standard conversion), so float128("0.1") would be 1.
    template <class B, std::enable_if_t<std::is_same<B, bool>::value, int> = 0>
    float128(B b) : data(tandra_from_double(b ? 1.0 : 0.0)) {}
    float128(float f) : data(tandra_from_double(static_cast<double>(f))) {}
    float128(long double v) : data(detail::from_long_double(v)) {}
#if defined(__SIZEOF_FLOAT128__) && !defined(__STRICT_ANSI__)
    // From __float128 (GNU mode only): rounded to a pair as described at
    // detail::from_wider_float, implicit as std::complex and Boost expect.
    float128(detail::gnu_float128 v) : data(detail::from_wider_float(v)) {}
#endif

    // Explicit conversions out.  To double: the double nearest to hi + lo
    // (one rounding of the exact sum; hi itself for a pair in normal form).
    // To float: that double rounded to float.  To long double: hi + lo
    // rounded once to the 64-bit significand.  To an integer type: the exact
    // value truncated toward zero, saturating out of range, NaN giving 0
    // (detail::to_integer).  To bool: false for a zero value (either sign),
    // true otherwise (NaN included, as for double).
    explicit operator double() const
    {
        double hi, lo;
        extract(hi, lo);
        return std::fabs(hi) <= DBL_MAX ? hi + lo : hi;
    }
    explicit operator float() const { return static_cast<float>(static_cast<double>(*this)); }
    explicit operator long double() const
    {
        double hi, lo;
        extract(hi, lo);
        if (!(std::fabs(hi) <= DBL_MAX))
            return static_cast<long double>(hi);
        return static_cast<long double>(hi) + static_cast<long double>(lo);
    }
#if defined(__SIZEOF_FLOAT128__) && !defined(__STRICT_ANSI__)
    // To __float128 (GNU mode only): hi + lo rounded once to 113 bits (exact
    // when the pair spans at most 113 bits).  Boost.Math asks for this
    // conversion before it reads its 113-bit tables into the type.
    explicit operator detail::gnu_float128() const
    {
        double hi, lo;
        extract(hi, lo);
        if (!(std::fabs(hi) <= DBL_MAX))
            return static_cast<detail::gnu_float128>(hi);
        return static_cast<detail::gnu_float128>(hi) + static_cast<detail::gnu_float128>(lo);
    }
#endif
    template <class I, std::enable_if_t<detail::is_word_integer<I>, int> = 0>
    explicit operator I() const
    {
        return detail::to_integer<I>(data);
    }
    explicit operator bool() const
    {
        double hi, lo;
        extract(hi, lo);
        return !(hi == 0.0 && lo == 0.0);
    }

    void extract(double &hi, double &lo) const { tandra_extract(data, &hi, &lo); }

    float128 operator+(const float128 &b) const { return float128(tandra_add(data, b.data)); }
    float128 operator-(const float128 &b) const { return float128(tandra_sub(data, b.data)); }
    float128 operator*(const float128 &b) const { return float128(tandra_mul(data, b.data)); }
    float128 operator/(const float128 &b) const { return float128(tandra_div(data, b.data)); }

    float128 &operator+=(const float128 &b) { data = tandra_add(data, b.data); return *this; }
    float128 &operator-=(const float128 &b) { data = tandra_sub(data, b.data); return *this; }
    float128 &operator*=(const float128 &b) { data = tandra_mul(data, b.data); return *this; }
    float128 &operator/=(const float128 &b) { data = tandra_div(data, b.data); return *this; }

    bool operator==(const float128 &b) const { return tandra_eq(data, b.data) != 0; }
    bool operator!=(const float128 &b) const { return tandra_eq(data, b.data) == 0; }
    bool operator>(const float128 &b) const { return tandra_gt(data, b.data) != 0; }
    bool operator<(const float128 &b) const { return tandra_lt(data, b.data) != 0; }
    bool operator>=(const float128 &b) const { return tandra_ge(data, b.data) != 0; }
    bool operator<=(const float128 &b) const { return tandra_le(data, b.data) != 0; }

    float128 operator-() const { return float128(tandra_neg(data)); }

    // The text of tandra_to_string: 32 significant digits.
    std::string to_string() const
    {
        char buf[TANDRA_STRING_SIZE];
        tandra_to_string(buf, sizeof buf, data);
        return std::string(buf);
    }

    // The text with `digits` significant digits, clamped to 1..60 by the
    // writer (tandra_to_string_prec); to_string(32) equals to_string().
    std::string to_string(int digits) const
    {
        char buf[TANDRA_STRING_SIZE];
        tandra_to_string_prec(buf, sizeof buf, data, digits);
        return std::string(buf);
    }

    // Exact text (needs tandra::ext).  to_string_exact: the first `digits`
    // significant digits of hi + lo, rounded to nearest (ties to even), in
    // scientific form d.ddde+N; to_string_shortest: the fewest digits that
    // read back to this pair with from_string_exact.
    std::string to_string_exact(int digits) const
    {
        return detail::exact_text([&](char *b, size_t n) {
            return tandra_to_string_exact(b, n, data, digits, TANDRA_TEXT_NEAREST);
        });
    }
    std::string to_string_shortest() const
    {
        return detail::exact_text([&](char *b, size_t n) { return tandra_to_string_shortest(b, n, data); });
    }
    // The pair nearest the decimal value of the text's longest numeric
    // prefix (tandra_from_string_exact); *end, when given, points after it
    // (at s when there is none, and the value is then zero).
    static float128 from_string_exact(const char *s, const char **end = nullptr)
    {
        return float128(tandra_from_string_exact(s, end));
    }
    static float128 from_string_exact(const std::string &s) { return from_string_exact(s.c_str()); }
};

// Free functions over float128, each a one-line wrapper of the function-layer
// operation of the same name.  They are inline but addressable (the Python
// module registers them by address).
inline float128 exp(float128 x) { return float128(tandra_exp(x.data)); }
inline float128 log(float128 x) { return float128(tandra_log(x.data)); }
inline float128 pow(float128 b, float128 e) { return float128(tandra_pow(b.data, e.data)); }
inline float128 sin(float128 x) { return float128(tandra_sin(x.data)); }
inline float128 cos(float128 x) { return float128(tandra_cos(x.data)); }
inline float128 sqrt(float128 x) { return float128(tandra_sqrt(x.data)); }
inline float128 abs(float128 x) { return float128(tandra_abs(x.data)); }
inline float128 floor(float128 x) { return float128(tandra_floor(x.data)); }
inline float128 ceil(float128 x) { return float128(tandra_ceil(x.data)); }
inline float128 trunc(float128 x) { return float128(tandra_trunc(x.data)); }
inline float128 round(float128 x) { return float128(tandra_round(x.data)); }
inline float128 fmod(float128 a, float128 b) { return float128(tandra_fmod(a.data, b.data)); }
inline float128 atan(float128 x) { return float128(tandra_atan(x.data)); }
inline float128 atan2(float128 y, float128 x) { return float128(tandra_atan2(y.data, x.data)); }
inline float128 asin(float128 x) { return float128(tandra_asin(x.data)); }
inline float128 acos(float128 x) { return float128(tandra_acos(x.data)); }
inline float128 tan(float128 x) { return float128(tandra_tan(x.data)); }
inline float128 sinh(float128 x) { return float128(tandra_sinh(x.data)); }
inline float128 cosh(float128 x) { return float128(tandra_cosh(x.data)); }
inline float128 tanh(float128 x) { return float128(tandra_tanh(x.data)); }
inline bool isnan(float128 x) { return tandra_isnan(x.data) != 0; }
inline bool isinf(float128 x) { return tandra_isinf(x.data) != 0; }

// The functions beyond the classic set (tandra_math_more.h), wrapped the same
// way: addressable, one line each.
inline float128 log1p(float128 x) { return float128(tandra_log1p(x.data)); }
inline float128 expm1(float128 x) { return float128(tandra_expm1(x.data)); }
inline float128 log2(float128 x) { return float128(tandra_log2(x.data)); }
inline float128 log10(float128 x) { return float128(tandra_log10(x.data)); }
inline float128 exp2(float128 x) { return float128(tandra_exp2(x.data)); }
inline float128 cbrt(float128 x) { return float128(tandra_cbrt(x.data)); }
inline float128 hypot(float128 a, float128 b) { return float128(tandra_hypot(a.data, b.data)); }
inline float128 asinh(float128 x) { return float128(tandra_asinh(x.data)); }
inline float128 acosh(float128 x) { return float128(tandra_acosh(x.data)); }
inline float128 atanh(float128 x) { return float128(tandra_atanh(x.data)); }
// Nearest integer, ties to even (C's rint; nearbyint is the same function,
// as neither raises the inexact flag here).
inline float128 rint(float128 x) { return float128(tandra_rint(x.data)); }
inline float128 nearbyint(float128 x) { return float128(tandra_rint(x.data)); }
// The special functions (tandra_special.h).
inline float128 erf(float128 x) { return float128(tandra_erf(x.data)); }
inline float128 erfc(float128 x) { return float128(tandra_erfc(x.data)); }
inline float128 tgamma(float128 x) { return float128(tandra_tgamma(x.data)); }
inline float128 lgamma(float128 x) { return float128(tandra_lgamma(x.data)); }


// One definition per constant for the whole program (C++17 inline variables),
// initialised at load time in this order.
inline const float128 pi = float128(_tandra_from_raw(_tandra_pi_raw));
inline const float128 e = float128(_tandra_from_raw(_tandra_e_raw));
inline const float128 sqrt2 = float128(_tandra_from_raw(_tandra_sqrt2_raw));
inline const float128 ln2 = float128(_tandra_from_raw(_tandra_ln2_raw));

// ---- mixed operators --------------------------------------------------------
//
// A float128 with a double, float, long double or integer on either side:
// each is the same operation on float128(v), bit for bit (integers and long
// doubles enter exactly, see the constructors), so 2 * x, 1.0 / x and 0 < x
// are x's own arithmetic and comparisons.  They are templates so that an
// exact match is found before any user-defined conversion (with
// tandra_complex.hpp included, a double could otherwise convert to float128
// or to complex128 alike).

template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
float128 operator+(const float128 &a, T b) { return a + float128(b); }
template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
float128 operator-(const float128 &a, T b) { return a - float128(b); }
template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
float128 operator*(const float128 &a, T b) { return a * float128(b); }
template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
float128 operator/(const float128 &a, T b) { return a / float128(b); }
template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
float128 operator+(T a, const float128 &b) { return float128(a) + b; }
template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
float128 operator-(T a, const float128 &b) { return float128(a) - b; }
template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
float128 operator*(T a, const float128 &b) { return float128(a) * b; }
template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
float128 operator/(T a, const float128 &b) { return float128(a) / b; }

template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
bool operator==(const float128 &a, T b) { return a == float128(b); }
template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
bool operator!=(const float128 &a, T b) { return a != float128(b); }
template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
bool operator<(const float128 &a, T b) { return a < float128(b); }
template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
bool operator>(const float128 &a, T b) { return a > float128(b); }
template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
bool operator<=(const float128 &a, T b) { return a <= float128(b); }
template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
bool operator>=(const float128 &a, T b) { return a >= float128(b); }
template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
bool operator==(T a, const float128 &b) { return float128(a) == b; }
template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
bool operator!=(T a, const float128 &b) { return float128(a) != b; }
template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
bool operator<(T a, const float128 &b) { return float128(a) < b; }
template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
bool operator>(T a, const float128 &b) { return float128(a) > b; }
template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
bool operator<=(T a, const float128 &b) { return float128(a) <= b; }
template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
bool operator>=(T a, const float128 &b) { return float128(a) >= b; }

// Unary plus: the value unchanged, bit for bit.
inline float128 operator+(const float128 &x) { return x; }

// ---- float128 in generic code ------------------------------------------------
//
// What templates over a scalar type look up: the <cmath>-style helpers below
// (found by argument-dependent lookup after `using std::isfinite;` and the
// like), the stream output operator, std::numeric_limits and std::hash (after
// the namespace).  The stream operators and the _dd literal use the exact
// text functions of libtandra_ext (reading and the literal are in
// tandra_text.hpp).

// True when the high word is finite (neither NaN nor |hi| > DBL_MAX).
inline bool isfinite(float128 x)
{
    double hi, lo;
    x.extract(hi, lo);
    return std::fabs(hi) <= DBL_MAX;
}

// The sign bit of the high word: true for -0.0 and for every negative pair in
// normal form.
inline bool signbit(float128 x)
{
    double hi, lo;
    x.extract(hi, lo);
    return std::signbit(hi);
}

// x with the sign bit of y's high word: x itself or its exact negation (both
// words flip), so the magnitude is unchanged bit for bit.
inline float128 copysign(float128 x, float128 y)
{
    return signbit(x) == signbit(y) ? x : float128(tandra_neg(x.data));
}

// x * 2^n, each word scaled by ldexp (_tandra_ldexp): exact unless a word
// leaves the normal range; an overflowing high word gives (inf, 0.0), a low
// word rounds once it becomes subnormal.
inline float128 ldexp(float128 x, int n) { return float128(_tandra_ldexp(x.data, n)); }

// m and *e with x = m * 2^*e and 0.5 <= |m| < 1 as a value (hi + lo), so a
// high word that is a power of two with a low word of the other sign gives
// m with |hi| = 1.0 and |m| < 1.  Exact for pairs whose low word stays
// normal after scaling.  Zero, infinities and NaN are returned unchanged
// with *e = 0.
inline float128 frexp(float128 x, int *exponent)
{
    double hi, lo;
    x.extract(hi, lo);
    *exponent = 0;
    if (hi == 0.0 || !(std::fabs(hi) <= DBL_MAX))
        return x;
    int ex;
    double m = std::frexp(hi, &ex);
    if (std::fabs(m) == 0.5 && lo != 0.0 && std::signbit(lo) != std::signbit(hi))
        ex -= 1; // hi + lo lies just inside the binade below hi
    *exponent = ex;
    return ldexp(x, -ex);
}

namespace detail {

// The pair in normal form next above x (itself in normal form, finite):
// the low word moves up by one double while hi + lo still rounds to hi;
// past that, the high word moves up and takes the lowest low word that
// rounds back to it.
inline float128 next_up_normal(double hi, double lo)
{
    double lo1 = std::nextafter(lo, HUGE_VAL);
    if (hi + lo1 == hi)
        return float128(tandra_from_hi_lo(hi, lo1));
    double hi1 = std::nextafter(hi, HUGE_VAL);
    if (!(hi1 <= DBL_MAX))
        return float128(tandra_from_hi_lo(hi1, 0.0));
    // below hi1 the doubles are spaced gap apart; a low word of -gap/2
    // rounds hi1 + lo down exactly when hi1 is odd (ties to even)
    double gap = hi1 - std::nextafter(hi1, -HUGE_VAL);
    double low = -0.5 * gap;
    if (hi1 + low != hi1)
        low = std::nextafter(low, HUGE_VAL);
    return float128(tandra_from_hi_lo(hi1, low == 0.0 ? 0.0 : low));
}

} // namespace detail

// The neighbour of x toward y among pairs in normal form (ordered by value,
// which for normal form is the order of (hi, lo)); y when x == y; NaN when
// either is NaN; from an infinity toward a finite y, the largest finite pair.
// Steps are one unit of the low word, 2^-1074 next to a zero low word; a
// pair out of normal form is first renormalised by an exact two-sum.
inline float128 nextafter(float128 x, float128 y)
{
    double hi, lo;
    x.extract(hi, lo);
    if (isnan(x) || isnan(y))
        return float128(_tandra_nan_pair());
    if (x == y)
        return y;
    bool up = x < y;
    if (isinf(x)) {
        double big = DBL_MAX, big_lo = 0x1.fffffffffffffp+969;
        return float128(up ? tandra_from_hi_lo(-big, -big_lo) : tandra_from_hi_lo(big, big_lo));
    }
    double err, s = _tandra_two_sum(hi, lo, &err);
    if (up)
        return detail::next_up_normal(s, err);
    return float128(tandra_neg(detail::next_up_normal(-s, -err).data));
}

// ---- the rest of <cmath> -----------------------------------------------------
//
// The <cmath> names generic code calls unqualified after `using std::...;`.
// Classification reads the high word (as the library does); results that
// are pairs come from the operations named in each contract.

inline float128 fabs(float128 x) { return float128(tandra_abs(x.data)); }

// The smaller / larger operand; a NaN operand is ignored (the other one is
// returned; NaN when both are NaN).  Equal operands (+0 and -0 among them)
// give the first.
inline float128 fmin(float128 a, float128 b)
{
    if (isnan(a))
        return b;
    if (isnan(b))
        return a;
    return b < a ? b : a;
}
inline float128 fmax(float128 a, float128 b)
{
    if (isnan(a))
        return b;
    if (isnan(b))
        return a;
    return b > a ? b : a;
}

// a - b when a > b, +0 otherwise; NaN when either is NaN.
inline float128 fdim(float128 a, float128 b)
{
    if (isnan(a) || isnan(b))
        return float128(_tandra_nan_pair());
    return a > b ? a - b : float128(0.0);
}

// a * b + c with the double-double product (tandra_mul, within a few units
// of 2^-106 of a*b) and a sum that keeps every word of both operands
// (_tandra_add_acc): not one rounding of the exact a*b + c as C's fma, but
// the error is a few units of 2^-106 relative to |a*b| + |c|, also when
// a*b and c cancel (where x * y + z loses the low words).  Non-finite
// operands, and sums at 2^1023 or more, take x * y + z.
inline float128 fma(float128 a, float128 b, float128 c)
{
    const float128 p = a * b;
    double ph, pl, ch, cl;
    p.extract(ph, pl);
    c.extract(ch, cl);
    if (!(std::fabs(ph) < 0x1p1022 && std::fabs(ch) < 0x1p1022))
        return p + c;
    return float128(_tandra_add_acc(p.data, c.data));
}

// The integral part (into *iptr) and the fractional part of x, both with
// the sign of x (so -3.0 gives -3 and -0.0): the integral part is
// tandra_trunc's, the fraction x - trunc(x) by the word-by-word sum
// (exact for pairs in normal form: the fraction is a difference of words
// that cancel exactly).  An infinite x gives (+-0, x); NaN gives NaN twice.
inline float128 modf(float128 x, float128 *iptr)
{
    if (isnan(x)) {
        *iptr = x;
        return x;
    }
    if (isinf(x)) {
        *iptr = x;
        return copysign(float128(0.0), x);
    }
    const float128 whole(tandra_trunc(x.data));
    *iptr = copysign(whole, x);
    return copysign(float128(_tandra_add_acc(x.data, tandra_neg(whole.data))), x);
}

// x * 2^n, as ldexp.
inline float128 scalbn(float128 x, int n) { return ldexp(x, n); }
inline float128 scalbln(float128 x, long n)
{
    const long limit = 4000; // beyond, every finite nonzero x over- or underflows
    return ldexp(x, static_cast<int>(std::max(-limit, std::min(limit, n))));
}

// The binary exponent of the value hi + lo: floor(log2 |x|).  That is
// ilogb(hi), one less when |hi| is a power of two and lo has the other
// sign (the value lies just below |hi|).  Zero gives FP_ILOGB0, an infinity
// INT_MAX, NaN FP_ILOGBNAN, as C's ilogb.
inline int ilogb(float128 x)
{
    double hi, lo;
    x.extract(hi, lo);
    if (hi != hi)
        return FP_ILOGBNAN;
    if (hi == 0.0)
        return FP_ILOGB0;
    if (!(std::fabs(hi) <= DBL_MAX))
        return std::numeric_limits<int>::max();
    int n = std::ilogb(hi);
    if (lo != 0.0 && std::signbit(lo) != std::signbit(hi) && std::fabs(hi) == std::ldexp(1.0, n))
        --n;
    return n;
}

// ilogb(x) as a float128; -inf for zero, +inf for an infinity, NaN for NaN.
inline float128 logb(float128 x)
{
    double hi, lo;
    x.extract(hi, lo);
    if (hi != hi)
        return x;
    if (hi == 0.0)
        return float128(-HUGE_VAL);
    if (!(std::fabs(hi) <= DBL_MAX))
        return float128(HUGE_VAL);
    return float128(ilogb(x));
}

// x - n y with n the integer nearest to x / y (ties to even, tandra_rint),
// by one division as tandra_fmod: accurate while n is well inside 106 bits.
// y = 0 or an infinite x gives NaN; an infinite y gives x (finite x).
inline float128 remainder(float128 x, float128 y)
{
    if (isnan(x) || isnan(y) || isinf(x) || y == 0.0)
        return float128(_tandra_nan_pair());
    if (isinf(y))
        return x;
    const float128 n(tandra_rint((x / y).data));
    return x - n * y;
}

// The nearest integer as long / long long: lround and llround round halves
// away from zero (tandra_round), lrint and llrint to even (tandra_rint).
// Out of range they saturate and NaN gives 0 (see the integer conversion),
// where C leaves the value unspecified.
inline long lround(float128 x) { return static_cast<long>(float128(tandra_round(x.data))); }
inline long long llround(float128 x) { return static_cast<long long>(float128(tandra_round(x.data))); }
inline long lrint(float128 x) { return static_cast<long>(rint(x)); }
inline long long llrint(float128 x) { return static_cast<long long>(rint(x)); }

// FP_NAN, FP_INFINITE, FP_ZERO (a zero high word: a pair in normal form is
// then zero), FP_SUBNORMAL below numeric_limits<float128>::min() = 2^-969,
// where the low word becomes subnormal and precision falls below 106 bits,
// FP_NORMAL otherwise.
inline int fpclassify(float128 x)
{
    double hi, lo;
    x.extract(hi, lo);
    if (hi != hi)
        return FP_NAN;
    if (!(std::fabs(hi) <= DBL_MAX))
        return FP_INFINITE;
    if (hi == 0.0)
        return FP_ZERO;
    return std::fabs(hi) < 0x1p-969 ? FP_SUBNORMAL : FP_NORMAL;
}
inline bool isnormal(float128 x) { return fpclassify(x) == FP_NORMAL; }

// ---- stream output ---------------------------------------------------------

namespace detail {

// A value's decimal digits as the exact writer gives them: sign, significant
// digits (digits[0] non-zero unless the value is zero) and the decimal
// exponent: value ~ d0.d1d2... * 10^exp10.
struct decimal_digits {
    bool neg = false;
    std::string digits;
    int exp10 = 0;
};

// The first `count` significant digits of x (finite), rounded by `mode`
// (tandra_to_string_exact: TANDRA_TEXT_NEAREST is ties to even on the exact
// value).  Rounding up can carry into a new leading digit: exp10 is then
// one higher and the digits "100...".
inline decimal_digits exact_digits(const float128 &x, int count, int mode)
{
    std::string text = exact_text([&](char *b, size_t n) { return tandra_to_string_exact(b, n, x.data, count, mode); });
    decimal_digits d;
    size_t i = 0;
    if (text[0] == '-') {
        d.neg = true;
        i = 1;
    }
    for (; i < text.size() && text[i] != 'e'; ++i)
        if (text[i] != '.')
            d.digits.push_back(text[i]);
    d.exp10 = i < text.size() ? std::atoi(text.c_str() + i + 1) : 0;
    return d;
}

// Digit k of d (0 past the end).
inline char digit_at(const decimal_digits &d, long k)
{
    return k >= 0 && k < static_cast<long>(d.digits.size()) ? d.digits[static_cast<size_t>(k)] : '0';
}

// %e: "d.ddd" with `frac` digits after the point, and an exponent of at
// least two digits.
inline std::string layout_scientific(const decimal_digits &d, int frac, bool showpoint, char e_char)
{
    std::string out(1, digit_at(d, 0));
    if (frac > 0 || showpoint)
        out.push_back('.');
    for (int k = 1; k <= frac; ++k)
        out.push_back(digit_at(d, k));
    const int e = d.digits[0] == '0' ? 0 : d.exp10;
    char exp_text[16];
    std::snprintf(exp_text, sizeof exp_text, "%c%c%02d", e_char, e < 0 ? '-' : '+', e < 0 ? -e : e);
    return out + exp_text;
}

// %f: the integer digits and `frac` digits after the point, from digits
// that already end at the last place shown (or earlier: zeros follow).
inline std::string layout_fixed(const decimal_digits &d, int frac, bool showpoint)
{
    std::string out;
    const bool zero = d.digits.empty() || d.digits[0] == '0';
    const long int_len = zero ? 0 : static_cast<long>(d.exp10) + 1;
    if (int_len <= 0)
        out = "0";
    for (long k = 0; k < int_len; ++k)
        out.push_back(digit_at(d, k));
    if (frac > 0 || showpoint)
        out.push_back('.');
    for (long k = 0; k < frac; ++k)
        out.push_back(zero ? '0' : digit_at(d, int_len + k));
    return out;
}

// The digits of x (finite) rounded to `frac` places after the decimal point
// (ties to even on the exact value), for %f.  The count of significant
// digits follows from the exponent of the digits cut toward zero (which a
// cut never changes).  When no significant digit is kept, x rounds to 0 or
// to 10^-frac: above half of it, up; at exactly half, to the even 0.
inline decimal_digits fixed_digits(const float128 &x, int frac)
{
    const decimal_digits lead = exact_digits(x, 1, TANDRA_TEXT_TRUNCATE);
    if (lead.digits[0] == '0')
        return lead;
    const long count = static_cast<long>(lead.exp10) + 1 + frac;
    if (count >= 1)
        return exact_digits(x, static_cast<int>(std::min<long>(count, 2000)), TANDRA_TEXT_NEAREST);
    decimal_digits d;
    d.neg = lead.neg;
    d.digits = "0";
    if (count == 0 && lead.digits[0] >= '5') {
        // every significant digit (1400 cover the exact value of any pair)
        const decimal_digits all = exact_digits(x, 1400, TANDRA_TEXT_TRUNCATE);
        const bool above_half =
            all.digits[0] > '5' || all.digits.find_first_not_of('0', 1) != std::string::npos;
        if (above_half) {
            d.digits = "1";
            d.exp10 = -frac;
        }
    }
    return d;
}

// The text of x under the stream's flags and precision (no padding), as
// printf's %g (the default), %e (scientific) and %f (fixed) write a double,
// from the correctly rounded digits of the exact value hi + lo.
inline std::string stream_text(const float128 &x, std::ios_base::fmtflags flags, std::streamsize precision)
{
    const bool upper = (flags & std::ios_base::uppercase) != 0;
    const bool plus = (flags & std::ios_base::showpos) != 0;
    const bool point = (flags & std::ios_base::showpoint) != 0;
    const std::ios_base::fmtflags field = flags & std::ios_base::floatfield;
    const char e_char = upper ? 'E' : 'e';
    // 2000 significant digits hold the exact value of every pair; more only
    // adds zeros, and precision beyond that is capped there
    const int p = precision < 0 ? 6 : static_cast<int>(std::min<std::streamsize>(precision, 2000));
    std::string text;
    bool neg = false;
    if (!isfinite(x)) {
        text = x.to_string(); // "nan", "inf" or "-inf"
    } else if (field == std::ios_base::scientific) {
        decimal_digits d = exact_digits(x, p + 1, TANDRA_TEXT_NEAREST);
        neg = d.neg;
        text = layout_scientific(d, p, point, e_char);
    } else if (field == std::ios_base::fixed) {
        decimal_digits d = fixed_digits(x, p);
        neg = d.neg;
        text = layout_fixed(d, p, point);
    } else {
        // %g: P significant digits; scientific when the rounded exponent X
        // is below -4 or at least P, else fixed with P - 1 - X decimals;
        // trailing zeros (and a bare point) removed unless showpoint
        const int sig = p == 0 ? 1 : p;
        decimal_digits d = exact_digits(x, sig, TANDRA_TEXT_NEAREST);
        neg = d.neg;
        const int X = d.digits[0] == '0' ? 0 : d.exp10;
        if (X < -4 || X >= sig) {
            text = layout_scientific(d, sig - 1, point, e_char);
        } else {
            text = layout_fixed(d, sig - 1 - X, point);
        }
        if (!point) {
            size_t mantissa_end = text.find(e_char);
            if (mantissa_end == std::string::npos)
                mantissa_end = text.size();
            size_t dot = text.find('.');
            if (dot != std::string::npos && dot < mantissa_end) {
                size_t last = text.find_last_not_of('0', mantissa_end - 1);
                if (last == dot)
                    --last;
                text.erase(last + 1, mantissa_end - last - 1);
            }
        }
    }
    if (neg)
        text.insert(text.begin(), '-');
    if (plus && text[0] != '-')
        text.insert(text.begin(), '+');
    if (upper)
        for (char &c : text)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Writes text padded to the stream's width as its adjustfield asks
// (internal padding goes after the sign), then resets the width.
template <class CharT, class Traits>
std::basic_ostream<CharT, Traits> &put_padded(std::basic_ostream<CharT, Traits> &os, const std::string &text,
                                              bool numeric)
{
    std::basic_string<CharT, Traits> out;
    out.reserve(text.size());
    for (char c : text)
        out.push_back(os.widen(c));
    std::streamsize width = os.width();
    if (width > (std::streamsize)out.size()) {
        size_t pad = (size_t)width - out.size();
        std::ios_base::fmtflags adjust = os.flags() & std::ios_base::adjustfield;
        if (adjust == std::ios_base::left)
            out.append(pad, os.fill());
        else if (adjust == std::ios_base::internal && numeric && (text[0] == '-' || text[0] == '+'))
            out.insert(1, pad, os.fill());
        else
            out.insert(0, pad, os.fill());
    }
    os.width(0);
    return os.write(out.data(), (std::streamsize)out.size());
}

} // namespace detail

// Writes x as printf writes a double with the stream's precision (6 by
// default): %g by default (precision significant digits, the fixed or the
// scientific form as %g chooses, trailing zeros dropped), %e with
// std::scientific, %f with std::fixed; the digits are those of the exact
// value hi + lo correctly rounded (ties to even), from tandra_to_string_exact
// of libtandra_ext, so a program that writes float128 to a stream links
// tandra::ext.  setprecision(max_digits10) then >> gives back the pair for
// arithmetic results.  showpos, uppercase, showpoint, width, fill and
// left/right/internal adjustment are honoured; hexfloat prints like the
// default.  to_string() stays the library's own 32-digit form.
template <class CharT, class Traits>
std::basic_ostream<CharT, Traits> &operator<<(std::basic_ostream<CharT, Traits> &os, const float128 &x)
{
    typename std::basic_ostream<CharT, Traits>::sentry ok(os);
    if (!ok)
        return os;
    return detail::put_padded(os, detail::stream_text(x, os.flags(), os.precision()), true);
}

} // namespace tnd

// std::numeric_limits<tnd::float128>.  The member functions cannot be
// constexpr (the value lives in an SSE register built at run time); the
// data members are.
template <>
struct std::numeric_limits<tnd::float128> {
    static constexpr bool is_specialized = true;
    static constexpr bool is_signed = true;
    static constexpr bool is_integer = false;
    static constexpr bool is_exact = false;
    static constexpr bool has_infinity = true;
    static constexpr bool has_quiet_NaN = true;
    // A signalling NaN in the high word is not kept signalling by the
    // arithmetic; signaling_NaN() gives the quiet NaN.
    static constexpr bool has_signaling_NaN = false;
    // High words below 2^-1022 are subnormal doubles: such pairs exist, with
    // fewer significant bits (see min()).
    static constexpr std::float_denorm_style has_denorm = std::denorm_present;
    static constexpr bool has_denorm_loss = false;
    // Results are within a few units of 2^-106 but not correctly rounded:
    // pairs do not lie on one 106-bit grid, and a sum of pairs of opposite
    // signs is accurate relative to the larger operand, not to the result.
    static constexpr std::float_round_style round_style = std::round_indeterminate;
    static constexpr bool is_iec559 = false;
    static constexpr bool is_bounded = true;
    static constexpr bool is_modulo = false;
    // Two 53-bit significands; the sign of the low word makes the pair
    // worth 106 bits wherever the low word is normal.
    static constexpr int digits = 106;
    static constexpr int digits10 = 31;     // floor((106 - 1) log10 2)
    // Decimal digits after which a typical pair (an arithmetic result: low
    // word within a few binades of half an ulp of the high word) reads back
    // to the same pair through the correctly rounded text functions of
    // tandra_text.h: measured, see the tests.  A pair whose low word lies
    // far below the high word's last bit, such as (1, 2^-200), needs more,
    // up to several hundred digits.
    static constexpr int max_digits10 = 36;
    static constexpr int radix = 2;
    // min() = 2^-969: from there down the low word (about 2^-53 of the high
    // word) is subnormal and precision falls.
    static constexpr int min_exponent = -968;
    static constexpr int min_exponent10 = -291;
    static constexpr int max_exponent = 1024;
    static constexpr int max_exponent10 = 308;
    static constexpr bool traps = false;
    static constexpr bool tinyness_before = false;

    // The smallest positive value with full 106-bit precision, 2^-969 (about
    // 2.0041683600089728e-292).
    static tnd::float128 min() noexcept { return tnd::float128(0x1p-969); }
    // The largest finite pair in normal form: (DBL_MAX, 2^970 - 2^917), the
    // low word just under half an ulp of DBL_MAX (DBL_MAX is odd, so a tie
    // would round up).
    static tnd::float128 max() noexcept
    {
        return tnd::float128(tandra_from_hi_lo(DBL_MAX, 0x1.fffffffffffffp+969));
    }
    static tnd::float128 lowest() noexcept { return -max(); }
    // 2^-104, as double-double libraries state it: twice 2^-105, the unit
    // roundoff of a 106-bit significand, because the operations err by a few
    // units of 2^-106.  A loop that stops when a correction falls below
    // epsilon() * |x| terminates.  (The gap between 1 and the next pair is
    // far smaller, 2^-1074: see nextafter.)
    static tnd::float128 epsilon() noexcept { return tnd::float128(0x1p-104); }
    // See round_style: a result lies within about one epsilon() of the
    // exact value, relative to the larger operand for + and -.
    static tnd::float128 round_error() noexcept { return tnd::float128(1.0); }
    static tnd::float128 infinity() noexcept
    {
        return tnd::float128(tandra_from_hi_lo(__builtin_inf(), 0.0));
    }
    // (NaN, 0.0) with the NaN of bits 0x7ff8000000000000, as the library
    // returns it.
    static tnd::float128 quiet_NaN() noexcept
    {
        return tnd::float128(_tandra_nan_pair());
    }
    static tnd::float128 signaling_NaN() noexcept { return quiet_NaN(); }
    static tnd::float128 denorm_min() noexcept { return tnd::float128(0x1p-1074); }
};

namespace tnd::detail {

// A 64-bit mixer (the SplitMix64 finaliser) so that nearby pairs spread
// over the buckets.
inline uint64_t hash_mix(uint64_t z)
{
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

inline uint64_t hash_word(double w)
{
    if (w == 0.0)
        w = 0.0; // -0.0 hashes as +0.0, since they compare equal
    uint64_t bits;
    std::memcpy(&bits, &w, sizeof bits);
    return bits;
}

} // namespace tnd::detail

// Consistent with ==, which compares the high words, then the low words:
// both words enter, with -0.0 taken as +0.0.  Every NaN (high word NaN)
// hashes alike, but NaN != NaN, so a NaN key is never found again, as with
// double.  A pair with a finite high word and a NaN low word (only built by
// hand) compares equal to every pair with its high word, which no hash can
// follow; it hashes as its high word with a zero low word.
template <>
struct std::hash<tnd::float128> {
    size_t operator()(const tnd::float128 &x) const noexcept
    {
        double hi, lo;
        x.extract(hi, lo);
        if (hi != hi)
            return (size_t)tnd::detail::hash_mix(0x7ff8000000000000ull);
        if (lo != lo)
            lo = 0.0;
        uint64_t h = tnd::detail::hash_mix(tnd::detail::hash_word(hi));
        return (size_t)tnd::detail::hash_mix(h ^ tnd::detail::hash_word(lo));
    }
};

#endif // TANDRA_HPP
