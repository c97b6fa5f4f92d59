// tandra.hpp -- the class layer: tnd::float128, its free functions and the
// constants pi, e, sqrt2 and ln2.  Every member forwards to the function-layer
// operation of the same name; the class adds no arithmetic of its own.
//
// The exact text members (to_string_exact, to_string_shortest,
// from_string_exact) call the compiled functions of tandra_text.h: code that
// uses them links tandra::ext (libtandra_ext) as well as tandra::tandra.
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
} // namespace detail

struct float128 {
    tandra data;

    float128() : data(tandra_from_double(0.0)) {}
    float128(double d) : data(tandra_from_double(d)) {}
    float128(tandra v) : data(v) {}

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

// ---- float128 in generic code ------------------------------------------------
//
// What templates over a scalar type look up: the <cmath>-style helpers below
// (found by argument-dependent lookup after `using std::isfinite;` and the
// like), the stream output operator, std::numeric_limits and std::hash (after
// the namespace).  All of it needs only the text library (tandra::tandra).
// Reading from a stream and the _dd literal need the strict and exact readers
// of libtandra_ext: they are in tandra_text.hpp.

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
inline float128 frexp(float128 x, int *e)
{
    double hi, lo;
    x.extract(hi, lo);
    *e = 0;
    if (hi == 0.0 || !(std::fabs(hi) <= DBL_MAX))
        return x;
    int ex;
    double m = std::frexp(hi, &ex);
    if (std::fabs(m) == 0.5 && lo != 0.0 && std::signbit(lo) != std::signbit(hi))
        ex -= 1; // hi + lo lies just inside the binade below hi
    *e = ex;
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
    double e, s = _tandra_two_sum(hi, lo, &e);
    if (up)
        return detail::next_up_normal(s, e);
    return float128(tandra_neg(detail::next_up_normal(-s, -e).data));
}

// ---- stream output ---------------------------------------------------------

namespace detail {

// The writer's text cut into sign, significant digits and decimal exponent:
// value ~ d0.d1d2... * 10^exp10.  Leading zeros are dropped (the fixed form's
// "0.000" and the scientific leading digit 0 that the writer can give just
// below a power of ten), so digits[0] is non-zero unless the value is zero.
struct writer_digits {
    bool neg = false;
    bool zero = false;
    std::string digits;
    int exp10 = 0;
};

inline writer_digits split_writer_text(const char *text)
{
    writer_digits w;
    const char *p = text;
    if (*p == '-') {
        w.neg = true;
        ++p;
    }
    int int_digits = 0;
    bool in_int = true;
    for (; *p && *p != 'e'; ++p) {
        if (*p == '.') {
            in_int = false;
            continue;
        }
        w.digits.push_back(*p);
        if (in_int)
            ++int_digits;
    }
    w.exp10 = *p == 'e' ? std::atoi(p + 1) : int_digits - 1;
    size_t lead = w.digits.find_first_not_of('0');
    if (lead == std::string::npos) {
        w.zero = true;
        w.digits = "0";
        w.exp10 = 0;
    } else {
        w.digits.erase(0, lead);
        w.exp10 -= (int)lead;
    }
    return w;
}

// "d.ddd" with `sig` significant digits (fewer when the writer has no more)
// and a printf-style exponent of at least two digits.
inline std::string format_scientific(const writer_digits &w, int sig, bool showpoint, char e_char)
{
    std::string out;
    int have = w.zero ? sig : std::min<int>(sig, (int)w.digits.size());
    for (int i = 0; i < have; ++i) {
        out.push_back(w.zero ? '0' : w.digits[i]);
        if (i == 0 && (have > 1 || showpoint))
            out.push_back('.');
    }
    char exp_text[16];
    std::snprintf(exp_text, sizeof exp_text, "%c%c%02d", e_char, w.exp10 < 0 ? '-' : '+',
                  w.exp10 < 0 ? -w.exp10 : w.exp10);
    return out + exp_text;
}

// Integer digits and `frac` fractional digits, or fewer fractional digits
// where the writer's digits run out; empty when the integer part alone needs
// more digits than the writer gives.
inline std::string format_fixed(const writer_digits &w, int frac, bool showpoint)
{
    const int have = (int)w.digits.size();
    auto digit = [&](int i) { return (w.zero || i < 0) ? '0' : w.digits[i]; };
    const int int_len = w.exp10 + 1; // integer digits of a non-zero value
    std::string out;
    if (w.zero || int_len <= 0) {
        out = "0";
    } else {
        if (int_len > have)
            return std::string();
        for (int i = 0; i < int_len; ++i)
            out.push_back(digit(i));
    }
    int first = w.zero ? 0 : int_len; // digit index of the first fractional place
    int avail = w.zero ? frac : have - first;
    int n = std::min(frac, avail);
    if (n > 0 || showpoint)
        out.push_back('.');
    for (int j = 0; j < n; ++j)
        out.push_back(digit(first + j));
    return out;
}

// The text of x under the stream's flags and precision (no padding).
inline std::string stream_text(const float128 &x, std::ios_base::fmtflags flags, std::streamsize precision)
{
    const bool upper = (flags & std::ios_base::uppercase) != 0;
    const bool plus = (flags & std::ios_base::showpos) != 0;
    const bool point = (flags & std::ios_base::showpoint) != 0;
    const std::ios_base::fmtflags field = flags & std::ios_base::floatfield;
    const std::streamsize max_digits = TANDRA_MAX_DIGITS;
    std::string text;
    if (!isfinite(x)) {
        text = x.to_string(); // "nan", "inf" or "-inf"
    } else if (field == std::ios_base::scientific || field == std::ios_base::fixed) {
        std::string all = x.to_string(TANDRA_MAX_DIGITS);
        writer_digits w = split_writer_text(all.c_str());
        int p = precision < 0 ? 6 : (int)std::min(precision, max_digits);
        if (field == std::ios_base::scientific)
            text = format_scientific(w, std::min(p + 1, (int)max_digits), point, upper ? 'E' : 'e');
        else
            text = format_fixed(w, p, point);
        if (text.empty())
            text = all; // past 10^60 the writer's own form
        else if (w.neg)
            text.insert(text.begin(), '-');
    } else {
        text = x.to_string((int)std::max<std::streamsize>(TANDRA_MIN_DIGITS, std::min(precision, max_digits)));
    }
    if (plus && text[0] != '-')
        text.insert(text.begin(), '+');
    if (upper)
        for (char &c : text)
            c = (char)std::toupper((unsigned char)c);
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

// Writes x with the stream's precision as the count of significant digits,
// clamped to 1..60 (6 by default; setprecision(32) gives to_string()'s
// text), in the writer's form: digits cut toward zero, fixed form for
// 1e-4 <= |hi| < 1e15 and zero, scientific otherwise.  std::scientific gives
// precision + 1 significant digits as d.ddde+XX, std::fixed gives precision
// digits after the point, both taken from the writer's 60-digit text, so at
// most 60 significant digits appear (std::fixed prints fewer fractional
// digits past that, and the writer's own form for |x| >= 1e60).  showpos,
// uppercase, showpoint (with the two forced forms), width, fill and
// left/right/internal adjustment are honoured; hexfloat prints like the
// default.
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
