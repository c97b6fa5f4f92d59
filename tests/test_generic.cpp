// tnd::float128 and tnd::complex128 in generic C++: stream output, the
// numeric_limits specialisation, std::hash, and the <cmath>-style helpers
// that templates find by argument-dependent lookup.  Needs only the text
// library.
#include <cmath>
#include <iomanip>
#include <limits>
#include <sstream>
#include <unordered_set>

#include "test_util.hpp"
#include "tandra.hpp"
#include "tandra_complex.hpp"

using tnd::complex128;
using tnd::float128;

namespace {

// Exercises float128 and complex128 the way templates use a built-in floating type. Inputs are
// built from two doubles or from raw words, which lets a test hold pairs outside normal form, and
// results are compared as text or as exact bits, where +0 and -0 differ. Several tests walk a
// local table whose rows pair a call with its expected result. The references are printf for plain
// doubles, MPFR for square roots and decimal round trips, and the function layer for mixed complex
// operators. The tests share only constants and small helpers, and the random ones seed their own
// generator, so they can run in any order.
float128 pair(double hi, double lo = 0.0) { return float128(tandra_from_hi_lo(hi, lo)); }
// Raw words are needed for NaNs with a chosen sign or payload, and for low words that are easier
// to state by their bits.
float128 pair_bits(uint64_t hi, uint64_t lo) { return float128(tt::dd_bits(hi, lo)); }
// Its low word is nonzero, so printing or hashing the high word alone would be noticed.
const float128 third = float128(1.0) / float128(3.0);

// ---- stream output -----------------------------------------------------------

struct OutCase {
    const char *name;
    float128 x;
    std::ios_base::fmtflags flags; // set on top of the defaults
    int precision;                 // -1: the stream's default
    int width;
    char fill;
    std::string want;
};

// Formats one value in a stream of its own, so flags, fill and precision set for one row cannot
// reach the next.
std::string written(const OutCase &c)
{
    std::ostringstream os;
    // The one-argument setf only adds bits. That is enough here because a new stream has no
    // floatfield bit set, so a row without sci or fix keeps the %g layout.
    os.setf(c.flags);
    if (c.precision >= 0)
        os.precision(c.precision);
    os.width(c.width);
    os.fill(c.fill);
    os << c.x;
    // Standard inserters reset the width to 0 after use. If this one did not, the next value
    // written to the stream would be padded too.
    EXPECT_EQ(os.width(), 0) << c.name << ": the width applies to one value";
    return os.str();
}

const std::ios_base::fmtflags none{}, sci = std::ios_base::scientific, fix = std::ios_base::fixed;

} // namespace

TEST(StreamOut, Table)
{
    // Several rows depend on the low word. The double 0.1 lies about 5.55e-18 above one tenth, so
    // adding the low word -5.55e-18 makes 30 digits round to 0.1 with the zeros dropped. In fixed
    // format with precision 0, 0.5 is a tie and goes to the even 0, while (0.5, 2^-80) lies above
    // the tie and gives 1, and (0.5, -2^-80) gives 0. Rounding the high word alone would give 0
    // for all three. The 34-digit row for third shows the pair's own value, which leaves the run
    // of threes after 32 digits.
    const OutCase cases[] = {
        // %g: precision significant digits, correctly rounded from the exact
        // value, trailing zeros dropped
        {"default precision 6", third, none, -1, 0, ' ', "0.333333"},
        {"precision 32", third, none, 32, 0, ' ', "0." + std::string(32, '3')},
        {"the double 0.1", float128(0.1), none, 32, 0, ' ', "0.10000000000000000555111512312578"},
        {"the low word counts", pair(0.1, -5.551115123125783e-18), none, 30, 0, ' ', "0.1"},
        {"rounded", float128(123.456), none, 5, 0, ' ', "123.46"},
        {"negative", float128(-123.456), none, 5, 0, ' ', "-123.46"},
        {"small, significant digits", float128(0.00123456), none, 3, 0, ' ', "0.00123"},
        {"integer part longer than precision", float128(123456.0), none, 3, 0, ' ', "1.23e+05"},
        {"scientific range", float128(1e300), none, 6, 0, ' ', "1e+300"},
        {"precision 0 acts as 1", float128(0.5), none, 0, 0, ' ', "0.5"},
        {"nan", pair(qnan), none, 6, 0, ' ', "nan"},
        {"-inf", pair(-inf), none, 6, 0, ' ', "-inf"},
        {"uppercase", pair(qnan), std::ios_base::uppercase, 6, 0, ' ', "NAN"},
        {"uppercase exponent", float128(1e300), std::ios_base::uppercase, 3, 0, ' ', "1E+300"},
        {"showpos", float128(1.5), std::ios_base::showpos, 3, 0, ' ', "+1.5"},
        {"showpos inf", pair(inf), std::ios_base::showpos, 3, 0, ' ', "+inf"},
        {"showpoint keeps zeros", float128(1.5), std::ios_base::showpoint, 3, 0, ' ', "1.50"},
        // padding
        {"width, right", float128(1.5), none, 3, 10, ' ', "       1.5"},
        {"width, left, fill", float128(1.5), std::ios_base::left, 3, 10, '*', "1.5*******"},
        {"width, internal", float128(-1.5), std::ios_base::internal, 3, 10, ' ', "-      1.5"},
        {"width, internal, showpos", float128(1.5), std::ios_base::internal | std::ios_base::showpos, 3, 7, '0',
         "+0001.5"},
        {"width below the length", float128(-123.456), none, 5, 3, ' ', "-123.46"},
        // std::scientific (%e): precision digits after the point
        {"scientific", third, sci, 10, 0, ' ', "3.3333333333e-01"},
        {"scientific rounds to even", float128(2.5), sci, 0, 0, ' ', "2e+00"},
        {"scientific showpoint", float128(1.5), sci | std::ios_base::showpoint, 0, 0, ' ', "2.e+00"},
        {"scientific carries", float128(9.9996), sci, 3, 0, ' ', "1.000e+01"},
        {"scientific zero", float128(0.0), sci, 2, 0, ' ', "0.00e+00"},
        {"scientific negative zero", float128(-0.0), sci, 2, 0, ' ', "-0.00e+00"},
        {"scientific inf", pair(inf), sci, 2, 0, ' ', "inf"},
        {"scientific, double-double digits", third, sci, 34, 0, ' ', "3." + std::string(31, '3') + "231e-01"},
        // std::fixed (%f): precision digits after the point
        {"fixed", float128(1.5), fix, 3, 0, ' ', "1.500"},
        {"fixed rounds", float128(-123.456), fix, 2, 0, ' ', "-123.46"},
        {"fixed precision 0, tie to even", float128(2.5), fix, 0, 0, ' ', "2"},
        {"fixed showpoint", float128(2.5), fix | std::ios_base::showpoint, 0, 0, ' ', "2."},
        {"fixed tiny negative", float128(-1e-10), fix, 6, 0, ' ', "-0.000000"},
        {"fixed rounds up to the last place", float128(0.0007), fix, 3, 0, ' ', "0.001"},
        {"fixed exactly half of the last place", float128(0.0625), fix, 1, 0, ' ', "0.1"},
        {"fixed half, to even zero", float128(0.5), fix, 0, 0, ' ', "0"},
        {"fixed above half", pair(0.5, 0x1p-80), fix, 0, 0, ' ', "1"},
        {"fixed below half", pair(0.5, -0x1p-80), fix, 0, 0, ' ', "0"},
        {"fixed zero", float128(0.0), fix, 2, 0, ' ', "0.00"},
        {"fixed negative zero", float128(-0.0), fix, 2, 0, ' ', "-0.00"},
        {"fixed third", third, fix, 10, 0, ' ', "0.3333333333"},
        {"fixed large", float128(1e20), fix, 1, 0, ' ', "100000000000000000000.0"},
        {"fixed past 60 digits", float128(1.5), fix, 70, 0, ' ', "1.5" + std::string(69, '0')},
        {"fixed nan", pair(qnan), fix, 2, 0, ' ', "nan"},
        {"fixed width", float128(2.5), fix | std::ios_base::left, 1, 6, '_', "2.5___"},
    };
    for (const OutCase &c : cases)
        EXPECT_EQ(written(c), c.want) << c.name;
}

// A pair (d, 0) prints exactly as printf prints the double d: the same
// digits (both correctly rounded from the exact value) in the same layout.
TEST(StreamOut, DoublesAsPrintfWritesThem)
{
    // The values sit on edges of the layout: 1e-4 and 1e-5 lie on either side of the point where
    // %g switches to an exponent, 9.5 at precision 0 rounds up to 10 and gains a digit, and
    // 4.9e-324 and DBL_MAX are the ends of the double range.
    const double values[] = {0.0,    -0.0,    1.0,     0.1,       2.5,       0.125,    123.456, -9.9996,
                             1e-5,   1e-4,    99999.5, 1e15,      1e16,      1e300,    -1e-300, 4.9e-324,
                             1.0 / 3, DBL_MAX, 0.0625,  123456789, 0.000123, 5e-7,     0.5,     0.05,
                             0.0007, 9.5,     0.95};
    // An empty field stands for %g, because neither floatfield bit is set.
    const struct {
        std::ios_base::fmtflags field;
        char conv;
    } forms[] = {{none, 'g'}, {sci, 'e'}, {fix, 'f'}};
    for (double v : values)
        for (const auto &f : forms)
            for (int p : {0, 1, 2, 3, 6, 10, 17, 25, 40}) {
                // The longest text is DBL_MAX under %.40f: 309 integer digits, the point and 40
                // decimals, about 350 characters, which fits in want.
                char fmt[16], want[2048];
                // The doubled percent sign leaves a literal one, so p = 3 with 'e' builds "%.3e".
                std::snprintf(fmt, sizeof fmt, "%%.%d%c", p, f.conv);
                std::snprintf(want, sizeof want, fmt, v);
                std::ostringstream os;
                os.setf(f.field, std::ios_base::floatfield);
                os << std::setprecision(p) << float128(v);
                // On failure v is printed in hexfloat, which shows the double exactly where a
                // decimal text might round it.
                EXPECT_EQ(os.str(), want) << fmt << " of " << std::hexfloat << v;
            }
}

TEST(StreamOut, WideStreamAndChaining)
{
    std::wostringstream ws;
    // Precision lasts until it is changed, so it applies to both values. The chain also needs the
    // inserter to return the wide stream.
    ws << std::setprecision(3) << float128(1.5) << L' ' << float128(-0.25);
    EXPECT_EQ(ws.str(), L"1.5 -0.25");
}

TEST(StreamOut, Complex)
{
    struct {
        complex128 z;
        std::ios_base::fmtflags flags;
        int precision, width;
        std::string want;
    } cases[] = {
        {complex128(1.0, -2.0), none, 6, 0, "(1,-2)"},
        {complex128(0.5, 0.25), fix, 2, 0, "(0.50,0.25)"},
        {complex128(-0.0, qnan), none, 3, 0, "(-0,nan)"},
        // the width pads the whole text, not each part
        {complex128(1.5, 2.5), none, 2, 12, "   (1.5,2.5)"},
    };
    for (const auto &c : cases) {
        std::ostringstream os;
        os.flags(os.flags() | c.flags);
        // The text (1.5,2.5) has 9 characters, so width 12 puts three blanks in front of the
        // parenthesis. Had the width been passed on to the real part, the blanks would stand
        // inside it.
        os << std::setprecision(c.precision) << std::setw(c.width) << c.z;
        EXPECT_EQ(os.str(), c.want);
    }
}

// ---- numeric_limits ----------------------------------------------------------

TEST(NumericLimits, Members)
{
    using L = std::numeric_limits<float128>;
    // These are compile-time checks: the members must be constant expressions, and a changed value
    // stops the build instead of failing a test.
    static_assert(L::is_specialized && L::is_signed && !L::is_integer && !L::is_exact);
    static_assert(L::has_infinity && L::has_quiet_NaN && !L::has_signaling_NaN);
    static_assert(L::has_denorm == std::denorm_present && !L::has_denorm_loss);
    static_assert(L::round_style == std::round_indeterminate);
    static_assert(!L::is_iec559 && L::is_bounded && !L::is_modulo && !L::traps && !L::tinyness_before);
    // 106 is twice the 53 bits of a double, and digits10 follows as floor(105 * log10(2)) = 31.
    // max_digits10 is larger than the 33 that the usual formula gives for 106 bits, because the
    // words of a pair may have a gap between them; MaxDigits10RoundTrips checks the 36.
    static_assert(L::digits == 106 && L::digits10 == 31 && L::max_digits10 == 36 && L::radix == 2);
    // By the numeric_limits convention the smallest normal value is 2^(min_exponent - 1), here
    // 2^-969, which is what min() must return below.
    static_assert(L::min_exponent == -968 && L::min_exponent10 == -291);
    static_assert(L::max_exponent == 1024 && L::max_exponent10 == 308);
    static_assert(std::numeric_limits<const float128>::digits == 106);

    // The low word of max is the largest double below 2^970, which is half an ulp of DBL_MAX. With
    // 2^970 itself the sum of the words would round to infinity, and the pair would no longer be
    // in normal form.
    const struct {
        const char *name;
        float128 got;
        uint64_t hi, lo;
    } values[] = {
        {"min = 2^-969", L::min(), 0x0360000000000000, PZ},
        {"max = (DBL_MAX, 2^970 - 2^917)", L::max(), 0x7fefffffffffffff, 0x7c8fffffffffffff},
        {"lowest = -max", L::lowest(), 0xffefffffffffffff, 0xfc8fffffffffffff},
        {"epsilon = 2^-104", L::epsilon(), 0x3970000000000000, PZ},
        {"round_error", L::round_error(), 0x3ff0000000000000, PZ},
        {"denorm_min = 2^-1074", L::denorm_min(), 0x0000000000000001, PZ},
        {"infinity", L::infinity(), INF_BITS, PZ},
        {"quiet_NaN", L::quiet_NaN(), NAN_BITS, PZ},
        {"signaling_NaN is the quiet NaN", L::signaling_NaN(), NAN_BITS, PZ},
    };
    for (const auto &v : values)
        EXPECT_EQ(tt::bits_str(v.got.data), tt::bits_str(v.hi, v.lo)) << v.name;
}

TEST(NumericLimits, DocumentedProperties)
{
    using L = std::numeric_limits<float128>;
    double hi, lo;
    // max is in normal form, and nothing finite lies above it
    L::max().extract(hi, lo);
    // This is the normal form condition: the high word is already the double nearest to the sum of
    // both words.
    EXPECT_EQ(hi + lo, hi);
    EXPECT_TRUE(tnd::isinf(tnd::nextafter(L::max(), L::infinity())));
    // min: a pair there still has a normal low word 2^-53 below its high word
    L::min().extract(hi, lo);
    // 2^-969 scaled by 2^-53 is 2^-1022, the smallest normal double; one binade further down is
    // subnormal.
    EXPECT_TRUE(std::isnormal(std::ldexp(hi, -53)));
    EXPECT_FALSE(std::isnormal(std::ldexp(hi, -54)));
    // 2^-969 is about 2.0e-292, so 1e-291 is the smallest power of ten that is not below min.
    EXPECT_GE(1e-291, hi); // min_exponent10
    EXPECT_LT(1e-292, hi);
    // epsilon bounds the error of the operations: 1/3 * 3 and sqrt(2)^2
    for (float128 r : {third * 3.0 - 1.0, tnd::sqrt(float128(2.0)) * tnd::sqrt(float128(2.0)) - 2.0})
        EXPECT_LE(tnd::abs(r), L::epsilon() * 2.0);
    // The increment 2^-104 survives in the low word, where a double sum would return 1.0.
    EXPECT_TRUE(float128(1.0) + L::epsilon() > float128(1.0));
}

// A template written against numeric_limits, as generic code is: Newton's
// iteration for sqrt(a), stopping when the step falls below epsilon.
template <class T>
T newton_sqrt(T a, int *steps)
{
    using std::abs;
    // The start is at or above the root: a itself when a > 1, otherwise 1. For a = 2 the values of
    // x run 2, 1.5, 1.41667 and on down towards 1.41421.
    T x = a > T(1) ? a : T(1);
    // The limit of 100 ends runs whose relative step never becomes small. With a = 0, for
    // instance, each step just halves x. When the loop breaks, *steps has not been incremented for
    // the last step, so it holds that step's zero-based index.
    for (*steps = 0; *steps < 100; ++*steps) {
        T step = (x - a / x) / T(2);
        x = x - step;
        // The step is measured relative to x, so the stopping rule does not depend on the size of
        // a. The unqualified abs resolves to std::abs for double and to the tnd overload for
        // float128.
        if (abs(step) <= std::numeric_limits<T>::epsilon() * abs(x))
            break;
    }
    return x;
}
// Explicit instantiation compiles the whole template for both types, whichever calls the tests
// make.
template float128 newton_sqrt<float128>(float128, int *);
template double newton_sqrt<double>(double, int *);

TEST(NumericLimits, GenericNewtonIterationStopsAtEpsilon)
{
    int steps = 0;
    float128 r = newton_sqrt(float128(2.0), &steps);
    // Newton's method roughly doubles the number of correct digits per step, so even double-double
    // accuracy takes only a few steps from x = 2. Reaching 12 would mean that the stopping rule
    // does not take hold.
    EXPECT_LT(steps, 12);
    tt::Mp ref;
    mpfr_sqrt_ui(ref.v, 2, MPFR_RNDN);
    EXPECT_LE(tt::rel_err_ulps106(r.data, ref.v), 4.0);
    EXPECT_DOUBLE_EQ(newton_sqrt(2.0, &steps), std::sqrt(2.0));
}

// max_digits10 = 36: correctly rounded 36-digit text reads back to the same
// pair for every pair whose low word lies within 9 binades below half an ulp
// of the high word (the common case of arithmetic results); a low word far
// below, as in (1, 2^-200), needs more.  Rounding and reading are done here
// by MPFR, as the exact text functions of libtandra_ext do them.
namespace {
// Adds the pair exactly, writes the sum with the given number of significant digits, reads that
// text back and splits it into two doubles again. It returns true only if both words come back
// with the same bits, so a pair whose words add up to a different high word is not a usable input.
bool round_trips(double hi, double lo, int digits)
{
    // The sum of two doubles can span about 2100 bits, from 2^1023 down to 2^-1074, so 3000 bits
    // hold it without rounding. The only rounding before the split then comes from the decimal
    // text.
    tt::Mp v(3000), w(3000), r(3000);
    mpfr_set_d(v.v, hi, MPFR_RNDN);
    mpfr_add_d(v.v, v.v, lo, MPFR_RNDN);
    mpfr_exp_t e;
    char *s = mpfr_get_str(nullptr, &e, 10, digits, v.v, MPFR_RNDN);
    // mpfr_get_str returns bare digits and an exponent e, meaning 0.digits times 10^e. For 1.5 at
    // three digits it gives "150" and e = 1, which becomes "0.150e1". A leading minus sign has to
    // move in front of the "0.".
    std::string text = (s[0] == '-' ? std::string("-0.") + (s + 1) : std::string("0.") + s) + "e" + std::to_string(e);
    // The string belongs to MPFR and is released only after its digits have been copied into text.
    mpfr_free_str(s);
    mpfr_set_str(w.v, text.c_str(), 10, MPFR_RNDN);
    // The order follows the normal form: first the nearest double to the whole value, then the
    // nearest double to what remains.
    double h2 = mpfr_get_d(w.v, MPFR_RNDN);
    mpfr_sub_d(r.v, w.v, h2, MPFR_RNDN);
    double l2 = mpfr_get_d(r.v, MPFR_RNDN);
    return tt::to_bits(h2) == tt::to_bits(hi) && tt::to_bits(l2) == tt::to_bits(lo);
}
} // namespace

TEST(NumericLimits, MaxDigits10RoundTrips)
{
    const int digits = std::numeric_limits<float128>::max_digits10;
    // The fixed seed makes every run test the same pairs.
    std::mt19937_64 rng(36);
    std::uniform_real_distribution<double> mant(1.0, 2.0);
    int failures = 0;
    for (int k = 0; k < 3000; ++k) {
        // gap steps through 0 to 9, so each distance between the words gets the same share of the
        // 3000 pairs. ex runs from -300 to 299, which keeps both words well inside the normal
        // range.
        int gap = k % 10, ex = (int)(rng() % 600) - 300;
        double hi = std::ldexp(mant(rng), ex);
        // With gap 0 the low word lies between a quarter and half an ulp of hi; each further gap
        // halves it. The sign is random, so pairs on both sides of hi occur.
        double lo = std::ldexp(mant(rng), ex - 54 - gap) * ((rng() & 1) ? 1 : -1);
        // Half an ulp shrinks below a power of two, so a negative low word under such a high word
        // can leave normal form. That pair would be split differently on reading, so it is left
        // out.
        if (hi + lo != hi)
            continue;
        // Failures are counted and checked once after the loop, which avoids a message for each
        // pair.
        failures += !round_trips(hi, lo, digits);
    }
    EXPECT_EQ(failures, 0);
    // 2^-200 is about 6e-61, so 36 digits of the sum drop it and the low word reads back as 0. 80
    // digits keep about 19 of its own, more than the 17 a double needs.
    EXPECT_FALSE(round_trips(1.0, 0x1p-200, digits));
    EXPECT_TRUE(round_trips(1.0, 0x1p-200, 80));
}

// ---- std::hash ---------------------------------------------------------------

TEST(Hash, EqualValuesHashAlike)
{
    // Unordered containers need values that compare equal to hash alike, so the hash cannot simply
    // take the raw bits: +0 and -0 differ in them but are equal.
    std::hash<float128> h;
    const struct {
        float128 a, b;
    } equal[] = {
        {pair(0.0, 0.0), pair(-0.0, 0.0)},
        {pair(0.0, 0.0), pair(-0.0, -0.0)},
        {pair(1.0, -0.0), pair(1.0, 0.0)},
        {third, float128(tandra_div(tandra_from_double(1.0), tandra_from_double(3.0)))},
        {pair(1.0, 0x1p-60), float128(1.0) + float128(0x1p-60)},
        // NaNs compare unequal, but every NaN hashes alike; a hand-made NaN
        // low word hashes as a zero one
        {pair(qnan), pair_bits(0xfff8000000000123, 0x3ff0000000000000)},
        {pair(1.0, qnan), pair(1.0, 0.0)},
    };
    for (const auto &c : equal)
        EXPECT_EQ(h(c.a), h(c.b)) << tt::bits_str(c.a.data) << " vs " << tt::bits_str(c.b.data);
    // different pairs differ in their hash (not required, but the mixer
    // should separate neighbours)
    EXPECT_NE(h(pair(1.0, 0x1p-60)), h(pair(1.0, 0x1p-61)));
    EXPECT_NE(h(pair(1.0)), h(pair(-1.0)));

    // A lookup needs both the hash and == to agree. -0.0 finds the stored 0.0, while (1, 2^-81)
    // misses (1, 2^-80) although their high words are the same.
    std::unordered_set<float128> set{float128(0.0), third, pair(1.0, 0x1p-80)};
    EXPECT_EQ(set.count(float128(-0.0)), 1u);
    EXPECT_EQ(set.count(float128(1.0) / 3.0), 1u);
    EXPECT_EQ(set.count(pair(1.0, 0x1p-81)), 0u);

    std::hash<complex128> hc;
    EXPECT_EQ(hc(complex128(0.0, -0.0)), hc(complex128(-0.0, 0.0)));
    // The two parts must not enter the hash symmetrically, or swapping them would collide.
    EXPECT_NE(hc(complex128(1.0, 2.0)), hc(complex128(2.0, 1.0)));
}

// ---- the <cmath>-style helpers -------------------------------------------------

TEST(Helpers, Classification)
{
    using tnd::isfinite;
    using tnd::signbit;
    // In these rows the sign is that of the high word: (-1, 2^-60) is negative despite its
    // positive low word, and (0.0, -0.0) is not. The last row is a NaN whose sign bit is set, and
    // the bit is reported all the same.
    const struct {
        float128 x;
        bool finite, sign;
    } cases[] = {
        {pair(1.0, 0x1p-60), true, false},   {pair(-0.0, 0.0), true, true}, {pair(0.0, -0.0), true, false},
        {pair(-1.0, 0x1p-60), true, true},   {pair(DBL_MAX, 0x1p969), true, false},
        {pair(inf), false, false},           {pair(-inf), false, true},     {pair(qnan), false, false},
        {pair_bits(0xfff8000000000000, PZ), false, true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(isfinite(c.x), c.finite) << tt::bits_str(c.x.data);
        EXPECT_EQ(signbit(c.x), c.sign) << tt::bits_str(c.x.data);
    }
    EXPECT_TRUE(tnd::isfinite(complex128(1.0, -2.0)));
    // One infinite or NaN part is enough to make the complex value not finite, whichever part it
    // is.
    EXPECT_FALSE(tnd::isfinite(complex128(1.0, inf)));
    EXPECT_FALSE(tnd::isfinite(complex128(qnan, 0.0)));
}

TEST(Helpers, BitExactResults)
{
    int e = 99;
    // Two rows worked out: ldexp by -1000 takes the low word 2^-60 to 2^-1060, a subnormal equal
    // to 2^14 units of 2^-1074, hence the bits 0x4000. The pair (1, 2^-53) lies exactly halfway to
    // the next double. One step up passes the halfway point, so the high word becomes 1 + 2^-52
    // and the low word turns negative, -(2^-53 - 2^-106). The following row takes the same step
    // back.
    const struct {
        const char *name;
        float128 got;
        uint64_t hi, lo;
    } cases[] = {
        // copysign flips both words or none
        {"copysign to -0", tnd::copysign(pair(1.0, 0x1p-60), pair(-0.0)), 0xbff0000000000000, 0xbc30000000000000},
        {"copysign to +", tnd::copysign(pair(-2.0, 0x1p-60), pair(3.0)), 0x4000000000000000, 0xbc30000000000000},
        {"copysign same sign", tnd::copysign(pair(2.0, -0x1p-60), pair(1.0)), 0x4000000000000000, 0xbc30000000000000},
        // ldexp scales each word
        {"ldexp up", tnd::ldexp(pair(1.0, 0x1p-60), 10), 0x4090000000000000, 0x3cd0000000000000},
        {"ldexp down", tnd::ldexp(pair(1.0, 0x1p-60), -1000), 0x0170000000000000, 0x0000000000004000},
        {"ldexp overflow", tnd::ldexp(pair(1.5), 1024), INF_BITS, PZ},
        // frexp: 0.5 <= |m| < 1 as a value
        {"frexp", tnd::frexp(pair(3.0, 0x1p-55), &e), 0x3fe8000000000000, 0x3c60000000000000},
        // nextafter: neighbours among pairs in normal form
        {"next up from 1", tnd::nextafter(pair(1.0), pair(2.0)), 0x3ff0000000000000, 0x0000000000000001},
        {"next down from 1", tnd::nextafter(pair(1.0), pair(0.0)), 0x3ff0000000000000, 0x8000000000000001},
        {"next up, high word moves", tnd::nextafter(pair(1.0, 0x1p-53), pair(2.0)), 0x3ff0000000000001,
         0xbc9fffffffffffff},
        {"next down, high word moves back", tnd::nextafter(pair_bits(0x3ff0000000000001, 0xbc9fffffffffffff), pair(0.0)),
         0x3ff0000000000000, 0x3ca0000000000000},
        {"next up from 0", tnd::nextafter(pair(0.0), pair(1.0)), 0x0000000000000001, PZ},
        {"next up from -1", tnd::nextafter(pair(-1.0), pair(0.0)), 0xbff0000000000000, 0x0000000000000001},
        {"next up from max", tnd::nextafter(std::numeric_limits<float128>::max(), pair(inf)), INF_BITS, PZ},
        {"next down from inf", tnd::nextafter(pair(inf), pair(0.0)), 0x7fefffffffffffff, 0x7c8fffffffffffff},
        {"next up from -inf", tnd::nextafter(pair(-inf), pair(0.0)), 0xffefffffffffffff, 0xfc8fffffffffffff},
        {"equal: y", tnd::nextafter(pair(0.0), pair(-0.0)), NZ, PZ},
        {"nan", tnd::nextafter(pair(1.0), pair(qnan)), NAN_BITS, PZ},
        {"out of normal form: (1, 1) is 2", tnd::nextafter(pair(1.0, 1.0), pair(3.0)), 0x4000000000000000,
         0x0000000000000001},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tt::bits_str(c.got.data), tt::bits_str(c.hi, c.lo)) << c.name;
    // Called again so that the exponent checked belongs to this call. 3 + 2^-55 is (0.75 + 2^-57)
    // * 2^2, so e is 2.
    tnd::frexp(pair(3.0, 0x1p-55), &e);
    EXPECT_EQ(e, 2);
}

TEST(Helpers, Frexp)
{
    const struct {
        float128 x;
        int e;
        uint64_t hi, lo;
    } cases[] = {
        {pair(3.0, 0x1p-55), 2, 0x3fe8000000000000, 0x3c60000000000000},
        // a power-of-two high word with a low word of the other sign: the
        // value is below the power, so the exponent is one less and m's high
        // word is 1.0
        {pair(4.0, -0x1p-60), 2, 0x3ff0000000000000, 0xbc10000000000000},
        {pair(-4.0, 0x1p-60), 2, 0xbff0000000000000, 0x3c10000000000000},
        {pair(4.0, 0x1p-60), 3, 0x3fe0000000000000, 0x3c00000000000000},
        {pair(0x1p-1000, 0x1p-1060), -999, 0x3fe0000000000000, 0x3c20000000000000},
        {pair(-0.0), 0, NZ, PZ},
        {pair(inf), 0, INF_BITS, PZ},
        {pair(qnan), 0, NAN_BITS, PZ},
    };
    for (const auto &c : cases) {
        // The starting value is none of the expected exponents, so a call that leaves e unwritten
        // is caught, also for zero, infinity and NaN, which expect 0.
        int e = 12345;
        float128 m = tnd::frexp(c.x, &e);
        EXPECT_EQ(e, c.e) << tt::bits_str(c.x.data);
        EXPECT_EQ(tt::bits_str(m.data), tt::bits_str(c.hi, c.lo)) << tt::bits_str(c.x.data);
        // Scaling by a power of two is exact for both words in these rows, so ldexp must undo
        // frexp to the bit, including the sign of zero.
        EXPECT_EQ(tt::bits_str(tnd::ldexp(m, e).data), tt::bits_str(c.x.data));
    }
}

TEST(Helpers, NextafterStepsAreNeighbours)
{
    // up then down returns to the start, and each step moves the value
    std::mt19937_64 rng(7);
    for (int k = 0; k < 2000; ++k) {
        float128 x(tt::random_dd(rng, -1000, 1000));
        // The direction is towards greater values, so for a negative x the magnitude shrinks.
        float128 up = tnd::nextafter(x, std::numeric_limits<float128>::infinity());
        EXPECT_TRUE(up > x);
        // Here x is both the target and the expected neighbour. If another pair in normal form lay
        // between up and x, the step back would stop there and the bits would differ.
        EXPECT_EQ(tt::bits_str(tnd::nextafter(up, x).data), tt::bits_str(x.data));
    }
}

TEST(Helpers, FoundByArgumentDependentLookup)
{
    using std::copysign;
    using std::isfinite;
    using std::ldexp;
    using std::nextafter;
    using std::signbit;
    // The calls below are unqualified and sit beside the std names, as in a template that also
    // serves built-in types. The type of x is what adds the tnd overloads to the candidates.
    float128 x = pair(-1.5);
    EXPECT_TRUE(isfinite(x));
    EXPECT_TRUE(signbit(x));
    EXPECT_TRUE(copysign(x, float128(1.0)) == float128(1.5));
    EXPECT_TRUE(ldexp(x, 1) == float128(-3.0));
    EXPECT_TRUE(nextafter(x, float128(0.0)) > x);
}

TEST(ComplexHelpers, PartsConjugateAndMixedOperators)
{
    // The real part has a nonzero low word, so the bit comparisons below cover both words. The
    // imaginary part is nonzero, which is what makes z differ from its conjugate.
    const complex128 z(float128(1.0) / 3.0, float128(-2.0));
    const float128 r = float128(0.1);
    EXPECT_EQ(tt::bits_str(tnd::real(z).data), tt::bits_str(z.data.real));
    EXPECT_EQ(tt::bits_str(tnd::imag(z).data), tt::bits_str(z.data.imag));
    const complex128 c = tnd::conj(z), n = -z;
    EXPECT_EQ(tt::bits_str(c.data.imag), tt::bits_str(tandra_neg(z.data.imag)));
    EXPECT_EQ(tt::bits_str(n.data.real), tt::bits_str(tandra_neg(z.data.real)));
    EXPECT_TRUE(z == z && !(z != z) && z != c);
    // A NaN in one part makes the whole comparison false, even between values built alike.
    EXPECT_FALSE(complex128(qnan, 0.0) == complex128(qnan, 0.0));

    // part by part: each part is one real operation
    const struct {
        // Adding or subtracting a real leaves the imaginary part as it is, apart from r - z, which
        // negates it. r / z is the exception to the part-by-part pattern: r becomes the complex
        // number (r, 0) and goes through the full complex division.
        const char *name;
        complex128 got;
        tandra re, im;
    } cases[] = {
        {"z * r", z * r, tandra_mul(z.data.real, r.data), tandra_mul(z.data.imag, r.data)},
        {"r * z", r * z, tandra_mul(r.data, z.data.real), tandra_mul(r.data, z.data.imag)},
        {"z / r", z / r, tandra_div(z.data.real, r.data), tandra_div(z.data.imag, r.data)},
        {"z + r", z + r, tandra_add(z.data.real, r.data), z.data.imag},
        {"r + z", r + z, tandra_add(r.data, z.data.real), z.data.imag},
        {"z - r", z - r, tandra_sub(z.data.real, r.data), z.data.imag},
        {"r - z", r - z, tandra_sub(r.data, z.data.real), tandra_neg(z.data.imag)},
        {"r / z", r / z, tandra_complex_div({r.data, d(0.0)}, z.data).real,
         tandra_complex_div({r.data, d(0.0)}, z.data).imag},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(tt::bits_str(c.got.data.real), tt::bits_str(c.re)) << c.name;
        EXPECT_EQ(tt::bits_str(c.got.data.imag), tt::bits_str(c.im)) << c.name;
    }
    // The imaginary part starts at 6, so assigning a real must visibly clear it to +0 in both
    // words and not just replace the real part.
    complex128 a(5.0, 6.0);
    a = r;
    EXPECT_EQ(tt::bits_str(a.data.real), tt::bits_str(r.data));
    EXPECT_EQ(tt::bits_str(a.data.imag), tt::bits_str(PZ, PZ));
}
