// tnd::float128 and tnd::complex128 beside the built-in numbers: the mixed
// operators, the exact constructors, the explicit conversions, the rest of
// <cmath> and <complex>.  Both class headers are included, as generic code
// includes them: every call below must resolve without ambiguity.
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "test_util.hpp"
#include "tandra.hpp"
#include "tandra_complex.hpp"

using tnd::complex128;
using tnd::float128;

namespace {

// The two words go in through tandra_from_hi_lo, so a test can state each one itself, including
// pairs out of normal form such as (1.0, 1.0), whose words sum to 2.0.
float128 pair(double hi, double lo = 0.0) { return float128(tandra_from_hi_lo(hi, lo)); }
// Results are compared as bit strings of both words because == cannot tell -0 from +0 and is false
// for NaN against NaN. The string also shows a difference confined to the low word.
std::string bits(const float128 &x) { return tt::bits_str(x.data); }
// This comes from the class's own division, so it is an inexact value with a nonzero low word.
// Tests that compare against it check consistency with that division; the GNU-mode test bounds its
// error separately.
const float128 third = float128(1.0) / float128(3.0);

// ---- mixed operators -----------------------------------------------------------

// x op v against x op float128(v), both ways round, for doubles and integers
// (an integer enters exactly, so 2^53 + 1 is not 2^53).
template <class T>
void expect_same_as_float128(const float128 &x, T v)
{
    // The number is converted once here, and f serves as the reference for each operator below.
    // The helper therefore proves that the mixed form agrees with the float128 form, not that
    // either one is arithmetically right.
    const float128 f(v);
    // The helper runs for many operand pairs from the same source lines, so without this trace a
    // failure would not say which x and v caused it.
    SCOPED_TRACE(bits(x) + " with " + bits(f));
    EXPECT_EQ(bits(x + v), bits(x + f));
    EXPECT_EQ(bits(x - v), bits(x - f));
    EXPECT_EQ(bits(x * v), bits(x * f));
    EXPECT_EQ(bits(x / v), bits(x / f));
    EXPECT_EQ(bits(v + x), bits(f + x));
    EXPECT_EQ(bits(v - x), bits(f - x));
    EXPECT_EQ(bits(v * x), bits(f * x));
    EXPECT_EQ(bits(v / x), bits(f / x));
    // Comparisons yield bool, so agreement is checked directly. With a NaN operand this still
    // holds, as long as both forms give the same answer.
    EXPECT_EQ(x == v, x == f);
    EXPECT_EQ(x != v, x != f);
    EXPECT_EQ(x < v, x < f);
    EXPECT_EQ(x > v, x > f);
    EXPECT_EQ(x <= v, x <= f);
    EXPECT_EQ(x >= v, x >= f);
    EXPECT_EQ(v == x, f == x);
    EXPECT_EQ(v != x, f != x);
    EXPECT_EQ(v < x, f < x);
    EXPECT_EQ(v > x, f > x);
    EXPECT_EQ(v <= x, f <= x);
    EXPECT_EQ(v >= x, f >= x);
}

TEST(MixedOperators, SameBitsAsTheFloat128Operation)
{
    // The operands cover an inexact value, a negative one, an integer that needs the low word,
    // NaN, an infinity and zero. Zero also makes v / x a division by zero, where both forms must
    // still give the same bits.
    const float128 xs[] = {third, pair(-2.5), pair(0x1p53, 1.0), pair(qnan), pair(-inf), pair(0.0)};
    for (const float128 &x : xs) {
        expect_same_as_float128(x, 0.1);
        expect_same_as_float128(x, -2.5f);
        expect_same_as_float128(x, 3);
        expect_same_as_float128(x, 7u);
        expect_same_as_float128(x, int64_t(9007199254740993)); // 2^53 + 1
        // 2^64 - 1 needs 64 significant bits, more than a double holds. A mixed operator that
        // passed through double would see 2^64 and lose the -1 that belongs in the low word.
        expect_same_as_float128(x, UINT64_MAX);
        expect_same_as_float128(x, 0.1L);
    }
}

TEST(MixedOperators, IntegersAreExactAndComparisonsSeeTheLowWord)
{
    // 2^53 + 1 is the smallest positive integer a double cannot hold. The exact pair is 2^53 in
    // the high word and 1 in the low word, which are the two patterns expected on the next line.
    const int64_t big = (int64_t(1) << 53) + 1;
    EXPECT_EQ(bits(float128(0.0) + big), tt::bits_str(0x4340000000000000, 0x3ff0000000000000));
    EXPECT_TRUE(pair(0x1p53, 1.0) == big);
    // Both high words are 2^53, so the answer rests on the low words, 0 against 1. A comparison
    // that rounded the integer to double would call the two equal.
    EXPECT_TRUE(pair(0x1p53) < big);
    EXPECT_TRUE(0 < third && third < 1 && 1 > third && third != 0);
    EXPECT_EQ(bits(+third), bits(third));
    // compound forms take numbers through the exact constructors
    float128 x = 0;
    // The chain stays exact throughout: 2^53 + 1, less 1 is 2^53, doubled is 2^54, divided by 4 is
    // 2^52. Had += rounded big to a double, the 1 would be missing and the final equality would
    // fail.
    x += big;
    x -= 1u;
    x *= 2;
    x /= 4.0;
    EXPECT_TRUE(x == (int64_t(1) << 52));
}

// ---- constructors ------------------------------------------------------------

TEST(Constructors, IntegersAreExactPairs)
{
    // The high word is the nearest double and the low word is the signed rest, so INT64_MAX is
    // 2^63 with -1. In 2^63 + 2^11 + 1 the spacing of doubles is 2^11, which leaves 1 for the low
    // word. The long double rows for 0.1 and 1/3 expect a type with a 64-bit significand, since
    // their low words hold the bits past the 53rd. Results that overflow to infinity, and NaN,
    // carry a low word of +0.
    const struct {
        const char *name;
        float128 x;
        uint64_t hi, lo;
    } cases[] = {
        {"int 5 as before", float128(5), 0x4014000000000000, PZ},
        {"int -7 as before", float128(-7), 0xc01c000000000000, PZ},
        {"zero", float128(0), PZ, PZ},
        {"int64 2^53+1", float128(int64_t(9007199254740993)), 0x4340000000000000, 0x3ff0000000000000},
        {"int64 -(2^53+1)", float128(int64_t(-9007199254740993)), 0xc340000000000000, 0xbff0000000000000},
        {"INT64_MAX", float128(INT64_MAX), 0x43e0000000000000, 0xbff0000000000000},
        {"INT64_MIN", float128(INT64_MIN), 0xc3e0000000000000, PZ},
        {"UINT64_MAX", float128(UINT64_MAX), 0x43f0000000000000, 0xbff0000000000000},
        {"2^63 + 2^11 + 1 unsigned", float128(uint64_t(0x8000000000000801)), 0x43e0000000000001, 0x3ff0000000000000},
        {"int8 -128", float128(int8_t(-128)), 0xc060000000000000, PZ},
        {"uint32 max", float128(UINT32_MAX), 0x41efffffffe00000, PZ},
        {"long long 2^62 - 1", float128(4611686018427387903LL), 0x43d0000000000000, 0xbff0000000000000},
        {"bool", float128(true), 0x3ff0000000000000, PZ},
        {"float 0.1f", float128(0.1f), 0x3fb99999a0000000, PZ},
        {"long double 0.1L", float128(0.1L), 0x3fb999999999999a, 0xbc59980000000000},
        {"long double 1/3", float128(1.0L / 3.0L), 0x3fd5555555555555, 0x3c75580000000000},
        {"long double 2^-1074", float128(0x1p-1074L), 0x0000000000000001, PZ},
        {"long double 1e4000", float128(1e4000L), INF_BITS, PZ},
        {"long double -1e4000", float128(-1e4000L), NINF_BITS, PZ},
        {"long double NaN", float128(std::numeric_limits<long double>::quiet_NaN()), NAN_BITS, PZ},
    };
    for (const auto &c : cases)
        EXPECT_EQ(bits(c.x), tt::bits_str(c.hi, c.lo)) << c.name;
    // the double constructor is unchanged: (d, +0.0)
    EXPECT_EQ(bits(float128(-0.0)), tt::bits_str(NZ, PZ));
}

// No pointer converts: generic code (Boost.Math's constants and coefficient
// tables) asks is_constructible<T, const char *> to choose between T(text)
// and reading the text through a stream.  Through a bool constructor every
// text was the value 1.
TEST(Constructors, NoneFromPointers)
{
    // These are compile-time checks: a constructor that lets a pointer decay to bool stops the
    // build here instead of failing at run time.
    static_assert(!std::is_constructible<float128, const char *>::value, "text would become 1 or 0");
    static_assert(!std::is_convertible<const char *, float128>::value, "text would become 1 or 0");
    static_assert(!std::is_constructible<float128, const double *>::value, "pointer would become 1 or 0");
    static_assert(!std::is_constructible<complex128, const char *>::value, "text would become 1 or 0");
    // Excluding pointers must not exclude bool itself; the copy-initialisation below depends on
    // this implicit conversion.
    static_assert(std::is_convertible<bool, float128>::value, "bool stays implicit");
    const float128 f = false;
    EXPECT_EQ(bits(f), tt::bits_str(PZ, PZ));
}

TEST(Constructors, Complex)
{
    const float128 x = third;
    const complex128 cases[] = {complex128(1.0), complex128(2), complex128(x), complex128(1, 2)};
    // The expected parts are matched to cases by index, so the three arrays and the loop bound of
    // 4 have to change together. A single real argument must leave an imaginary part of +0 in both
    // words.
    const tandra re[] = {d(1.0), d(2.0), x.data, d(1.0)}, im[] = {d(0.0), d(0.0), d(0.0), d(2.0)};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(tt::bits_str(cases[k].data.real), tt::bits_str(re[k])) << k;
        EXPECT_EQ(tt::bits_str(cases[k].data.imag), tt::bits_str(im[k])) << k;
    }
    // The = forms need implicit constructors, and the two-argument forms mix a float128 with a
    // plain number in either position. The int64_t case shows that a part is built exactly,
    // without a detour through double.
    complex128 a = 1.5, b = x, c(1.0, x), e(x, 2), f(int64_t(9007199254740993), 0.5L);
    EXPECT_TRUE(a == 1.5 && b == x && c.imag() == x && e.imag() == 2);
    EXPECT_EQ(bits(f.real()), tt::bits_str(0x4340000000000000, 0x3ff0000000000000));
}

// ---- explicit conversions ----------------------------------------------------

TEST(Conversions, ToFloatingTypes)
{
    // third is in normal form, so its high word already is the nearest double and the conversion
    // must return it unchanged.
    EXPECT_EQ(tt::to_bits(static_cast<double>(third)), tt::to_bits(tt::hi_of(third.data)));
    // out of normal form: the nearest double of hi + lo
    EXPECT_EQ(static_cast<double>(pair(1.0, 1.0)), 2.0);
    EXPECT_EQ(static_cast<double>(pair(-inf)), -inf);
    EXPECT_TRUE(std::isnan(static_cast<double>(pair(qnan))));
    EXPECT_EQ(static_cast<float>(third), 1.0f / 3.0f);
    EXPECT_EQ(static_cast<long double>(float128(0.1L)), 0.1L);
    // 1 + 2^-60 spans 61 bits, which a 64-bit significand holds but a double does not, so the low
    // word has to take part in the conversion.
    EXPECT_EQ(static_cast<long double>(pair(1.0, 0x1p-60)), 1.0L + 0x1p-60L);
}

TEST(Conversions, ToIntegersTruncateTheExactValue)
{
    // The high word alone is 5, but the exact value lies just below it and truncates to 4.
    // Truncating the high word first would give 5; the next line is the mirror case, which gives
    // -4 rather than -5.
    EXPECT_EQ(static_cast<long long>(pair(5.0, -1e-20)), 4);
    EXPECT_EQ(static_cast<int>(pair(-5.0, 1e-20)), -4);
    EXPECT_EQ(static_cast<int>(pair(-2.75)), -2);
    EXPECT_EQ(static_cast<int64_t>(float128(int64_t(9007199254740993))), 9007199254740993);
    // The pair is (2^63, -1), whose high word is itself outside int64_t. The range decision must
    // therefore use the whole value, as an early test on the high word could not tell this case
    // from 2^63.
    EXPECT_EQ(static_cast<int64_t>(float128(INT64_MAX)), INT64_MAX);
    EXPECT_EQ(static_cast<int64_t>(float128(INT64_MIN)), INT64_MIN);
    EXPECT_EQ(static_cast<uint64_t>(float128(UINT64_MAX)), UINT64_MAX);
    EXPECT_EQ(static_cast<uint64_t>(pair(0x1p64, -0.5)), UINT64_MAX); // 2^64 - 1/2 truncates to 2^64 - 1
    // The value is negative, yet truncation toward zero gives 0, which is in range.
    EXPECT_EQ(static_cast<unsigned>(pair(-0.5)), 0u);
    // out of range saturates, NaN gives 0
    EXPECT_EQ(static_cast<int64_t>(pair(0x1p63)), INT64_MAX);
    // This is exactly INT64_MAX and not a saturated result, although it matches the line above,
    // where 2^63 is one too large. On the next line -2^63 - 1 is one below the minimum and clamps.
    EXPECT_EQ(static_cast<int64_t>(pair(0x1p63, -1.0)), INT64_MAX);
    EXPECT_EQ(static_cast<int64_t>(pair(-0x1p63, -1.0)), INT64_MIN);
    EXPECT_EQ(static_cast<int>(pair(1e300)), INT_MAX);
    EXPECT_EQ(static_cast<int>(pair(-inf)), INT_MIN);
    EXPECT_EQ(static_cast<unsigned>(pair(-1.0)), 0u);
    // Narrow types saturate at their own limit: 300 becomes 255, not the 44 that wrapping modulo
    // 256 would leave.
    EXPECT_EQ(static_cast<uint8_t>(pair(300.0)), 255);
    EXPECT_EQ(static_cast<int>(pair(qnan)), 0);
    EXPECT_EQ(static_cast<uint64_t>(pair(qnan)), 0u);
}

#if defined(__SIZEOF_FLOAT128__) && !defined(__STRICT_ANSI__)
// GNU mode: __float128 in (hi the nearest double, lo the nearest double to
// the rest) and out (hi + lo rounded once); Boost.Math's 113-bit tables pass
// through both.
TEST(Conversions, GnuFloat128)
{
    const __float128 q_third = static_cast<__float128>(1) / 3;
    // The product is formed in __float128, where 1e600 is still finite, so the overflow happens in
    // the constructor under test and not before it.
    const __float128 q_huge = static_cast<__float128>(1e300) * 1e300;
    const struct {
        const char *name;
        float128 x;
        uint64_t hi, lo;
    } in[] = {
        {"1/3: the pair 1/3 rounds to", float128(q_third), 0x3fd5555555555555, 0x3c75555555555555},
        {"-0", float128(-static_cast<__float128>(0)), NZ, PZ},
        {"1e600 overflows", float128(q_huge), INF_BITS, PZ},
        {"NaN", float128(static_cast<__float128>(std::numeric_limits<double>::quiet_NaN())), NAN_BITS, PZ},
    };
    for (const auto &c : in)
        EXPECT_EQ(bits(c.x), tt::bits_str(c.hi, c.lo)) << c.name;
    const __float128 one = 1;
    EXPECT_TRUE(static_cast<__float128>(pair(1.0, 0x1p-60)) == one + static_cast<__float128>(0x1p-60));
    EXPECT_TRUE(static_cast<__float128>(pair(1.0, 0x1p-200)) == one); // beyond 113 bits: rounded
    // The low word of 1/3 starts near 2^-56, so its last bit is worth 2^-108. The bound therefore
    // keeps the class's quotient within one such bit of the 113-bit quotient.
    const __float128 third_error = static_cast<__float128>(third) - q_third;
    EXPECT_TRUE(third_error < 0x1p-108 && third_error > -0x1p-108);
}
#endif

TEST(Conversions, ToBool)
{
    EXPECT_FALSE(static_cast<bool>(float128(0.0)));
    // The sign of zero must not count as a nonzero value.
    EXPECT_FALSE(static_cast<bool>(pair(-0.0, 0.0)));
    EXPECT_TRUE(static_cast<bool>(pair(0x1p-1074)));
    // NaN converts to true as it does for the built-in types, because it does not compare equal to
    // zero.
    EXPECT_TRUE(static_cast<bool>(pair(qnan)));
    // This uses the conversion in a condition, without a cast, which the language allows even for
    // an explicit operator bool.
    if (third) {
    } else {
        ADD_FAILURE() << "if (x) must be true for 1/3";
    }
}

// ---- <cmath> -----------------------------------------------------------------

TEST(CMath, BitExactTable)
{
    // The modf rows share this output variable. Braced initialisers are evaluated from left to
    // right, and the rows that check the integer part use a comma expression to copy ip right
    // after their own call, before a later row overwrites it.
    float128 ip;
    // Worked rows: (1 + 2^-60)^2 - 1 leaves 2^-59, the pattern 0x3c40000000000000. For
    // remainder(7, 2) the quotient 3.5 ties to the even 4, giving 7 - 8 = -1. logb of 8 - 2^-60 is
    // 2, as the value lies under the power of two. fmin and fmax pass over a NaN operand while
    // fdim returns NaN. For modf, a zero part of a negative input is -0 in both words.
    const struct {
        const char *name;
        float128 got;
        uint64_t hi, lo;
    } cases[] = {
        {"fabs", tnd::fabs(pair(-1.0, 0x1p-60)), 0x3ff0000000000000, 0xbc30000000000000},
        {"fmin", tnd::fmin(pair(1.0, 0x1p-60), pair(1.0)), 0x3ff0000000000000, PZ},
        {"fmin nan", tnd::fmin(pair(qnan), pair(2.0)), 0x4000000000000000, PZ},
        {"fmax", tnd::fmax(pair(1.0, 0x1p-60), pair(1.0)), 0x3ff0000000000000, 0x3c30000000000000},
        {"fmax nan", tnd::fmax(pair(2.0), pair(qnan)), 0x4000000000000000, PZ},
        {"fdim", tnd::fdim(pair(3.0), pair(1.0, 0x1p-60)), 0x4000000000000000, 0xbc30000000000000},
        {"fdim below", tnd::fdim(pair(1.0), pair(3.0)), PZ, PZ},
        {"fdim nan", tnd::fdim(pair(1.0), pair(qnan)), NAN_BITS, PZ},
        // a*b + c where a*b and c cancel: the product's low word survives
        // (its 2^-120 term is below the product's precision)
        {"fma cancels", tnd::fma(pair(1.0, 0x1p-60), pair(1.0, 0x1p-60), pair(-1.0)), 0x3c40000000000000, PZ},
        {"modf int", (tnd::modf(pair(5.0, -1e-20), &ip), ip), 0x4010000000000000, PZ},
        {"modf frac", tnd::modf(pair(5.0, -0x1p-60), &ip), 0x3ff0000000000000, 0xbc30000000000000},
        {"modf -3 frac", tnd::modf(pair(-3.0), &ip), NZ, NZ},
        {"modf -0.5 int", (tnd::modf(pair(-0.5), &ip), ip), NZ, NZ},
        {"modf inf frac", tnd::modf(pair(-inf), &ip), NZ, NZ},
        {"modf (2^60, 0.5) frac", tnd::modf(pair(0x1p60, 0.5), &ip), 0x3fe0000000000000, PZ},
        {"remainder 7, 2 ties to even", tnd::remainder(pair(7.0), pair(2.0)), 0xbff0000000000000, PZ},
        {"remainder 5, 2", tnd::remainder(pair(5.0), pair(2.0)), 0x3ff0000000000000, PZ},
        {"remainder y=0", tnd::remainder(pair(5.0), pair(0.0)), NAN_BITS, PZ},
        {"remainder y=inf", tnd::remainder(pair(5.0), pair(inf)), 0x4014000000000000, PZ},
        {"scalbn", tnd::scalbn(pair(1.0, 0x1p-60), 3), 0x4020000000000000, 0x3c60000000000000},
        {"logb", tnd::logb(pair(8.0, -0x1p-60)), 0x4000000000000000, PZ},
        {"logb 0", tnd::logb(pair(0.0)), NINF_BITS, PZ},
        {"rint", tnd::rint(pair(2.5)), 0x4000000000000000, PZ},
    };
    for (const auto &c : cases)
        EXPECT_EQ(bits(c.got), tt::bits_str(c.hi, c.lo)) << c.name;
}

TEST(CMath, IntegerResultsAndClassification)
{
    EXPECT_EQ(tnd::ilogb(pair(8.0)), 3);
    // The high word is exactly 8 and has exponent 3, but a low word of opposite sign brings the
    // magnitude under the power of two. A low word of the same sign, two lines down, leaves the
    // exponent at 3.
    EXPECT_EQ(tnd::ilogb(pair(8.0, -0x1p-60)), 2); // just below 8
    EXPECT_EQ(tnd::ilogb(pair(-8.0, 0x1p-60)), 2);
    EXPECT_EQ(tnd::ilogb(pair(8.0, 0x1p-60)), 3);
    EXPECT_EQ(tnd::ilogb(pair(0.0)), FP_ILOGB0);
    EXPECT_EQ(tnd::ilogb(pair(qnan)), FP_ILOGBNAN);
    EXPECT_EQ(tnd::ilogb(pair(inf)), INT_MAX);
    EXPECT_EQ(tnd::lround(pair(2.5)), 3L);
    EXPECT_EQ(tnd::lround(pair(-2.5)), -3L);
    // lrint follows the current rounding mode, by default ties to even, so 2.5 gives 2 and -3.5
    // gives -4. lround above takes ties away from zero and gives 3.
    EXPECT_EQ(tnd::lrint(pair(2.5)), 2L);
    EXPECT_EQ(tnd::llrint(pair(-3.5)), -4LL);
    // The half sits entirely in the low word, and the tie goes away from zero to 2^60 + 1.
    // Rounding the high word alone would return 2^60.
    EXPECT_EQ(tnd::llround(pair(0x1p60, 0.5)), (1LL << 60) + 1);
    EXPECT_EQ(tnd::llround(pair(1e30)), LLONG_MAX);
    EXPECT_EQ(tnd::fpclassify(pair(1.0)), FP_NORMAL);
    EXPECT_EQ(tnd::fpclassify(pair(-0.0)), FP_ZERO);
    // As a plain double 2^-1000 is normal, so the class has to apply its own higher threshold; the
    // next line shows that the threshold itself counts as normal.
    EXPECT_EQ(tnd::fpclassify(pair(0x1p-1000)), FP_SUBNORMAL); // below numeric_limits::min()
    EXPECT_EQ(tnd::fpclassify(std::numeric_limits<float128>::min()), FP_NORMAL);
    EXPECT_EQ(tnd::fpclassify(pair(-inf)), FP_INFINITE);
    EXPECT_EQ(tnd::fpclassify(pair(qnan)), FP_NAN);
    EXPECT_TRUE(tnd::isnormal(third));
    EXPECT_FALSE(tnd::isnormal(pair(0.0)));
}

TEST(CMath, FmaAgainstMpfr)
{
    // a * b + c with heavy cancellation: within a few units of 2^-106 of
    // |a b| + |c|
    std::mt19937_64 rng(23);
    double worst = 0.0;
    for (int k = 0; k < 2000; ++k) {
        float128 a(tt::random_dd(rng, -3, 3)), b(tt::random_dd(rng, -3, 3));
        // c is minus the already rounded product plus a further random term. In the exact a * b +
        // c the leading parts cancel, leaving that term and the product's rounding error, which an
        // fma that first rounded a * b to a pair would lose.
        float128 c = -(a * b) + float128(tt::random_dd(rng, -40, -20));
        float128 got = tnd::fma(a, b, c);
        tt::Mp ma(2200), mb(2200), mc(2200), exact(2200), scale(2200);
        tt::set_dd(ma.v, a.data);
        tt::set_dd(mb.v, b.data);
        tt::set_dd(mc.v, c.data);
        // The reference is a single MPFR fma on the same operands, so the product is not rounded
        // separately before c is added.
        mpfr_fma(exact.v, ma.v, mb.v, mc.v, MPFR_RNDN);
        // The error is measured against |a b| and not against the result, which cancellation can
        // make tiny. Because c nearly cancels the product, |c| is of similar size and needs no
        // term of its own.
        mpfr_mul(scale.v, ma.v, mb.v, MPFR_RNDN);
        mpfr_abs(scale.v, scale.v, MPFR_RNDN);
        // |got - exact| / |a b|: the absolute error scaled by |a b|
        worst = std::max(worst, tt::abs_err_ulps106(got.data, exact.v) / mpfr_get_d(scale.v, MPFR_RNDN));
    }
    EXPECT_LT(worst, 8.0) << "units of 2^-106 relative to |a b|";
    // The measured worst case goes into the test report even when the test passes, so a loss of
    // accuracy that stays below the limit of 8 can still be noticed.
    RecordProperty("fma_worst_units", std::to_string(worst));
}

TEST(CMath, FoundUnqualifiedAfterUsingStd)
{
    using std::fabs;
    using std::fma;
    using std::fmax;
    using std::ilogb;
    using std::lround;
    using std::remainder;
    // The using-declarations name the std functions, while argument-dependent lookup adds the tnd
    // overloads for float128 arguments. Generic code relies on this pattern.
    float128 x = pair(-1.5);
    EXPECT_TRUE(fabs(x) == 1.5);
    EXPECT_TRUE(fmax(x, float128(0)) == 0);
    EXPECT_TRUE(fma(x, x, float128(1)) == 3.25);
    EXPECT_EQ(ilogb(x), 0);
    EXPECT_EQ(lround(x), -2L);
    // -1.5 lies halfway between -1 and -2; the even quotient -2 is taken, and -1.5 + 2 = 0.5.
    EXPECT_TRUE(remainder(x, float128(1)) == 0.5);
}

// ---- complex128 --------------------------------------------------------------

TEST(Complex, MixedOperandsAreThePartByPartFloat128Forms)
{
    const complex128 z(third, float128(-2.0));
    // r holds exactly the double 0.1, so both columns below start from the same operand and any
    // differing bit comes from the operator.
    const float128 r(0.1);
    const struct {
        const char *name;
        complex128 got, want;
    } cases[] = {
        {"z + 0.1", z + 0.1, z + r},     {"0.1 + z", 0.1 + z, r + z},     {"z - 0.1", z - 0.1, z - r},
        {"0.1 - z", 0.1 - z, r - z},     {"z * 0.1", z * 0.1, z * r},     {"0.1 * z", 0.1 * z, r * z},
        {"z / 0.1", z / 0.1, z / r},     {"0.1 / z", 0.1 / z, r / z},     {"2 * z", 2 * z, float128(2.0) * z},
        {"z / 3", z / 3, z / float128(3.0)}, {"+z", +z, z},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(tt::bits_str(c.got.data.real), tt::bits_str(c.want.data.real)) << c.name;
        EXPECT_EQ(tt::bits_str(c.got.data.imag), tt::bits_str(c.want.data.imag)) << c.name;
    }
    // The compound steps are z * r, + 1, / 2, - r. Each one can round, so want must apply the same
    // operations in the same order for the bits to match.
    complex128 w = z;
    w *= r;
    w += 1;
    w /= 2.0;
    w -= r;
    const complex128 want = (z * r + float128(1)) / float128(2) - r;
    EXPECT_EQ(tt::bits_str(w.data.real), tt::bits_str(want.data.real));
    EXPECT_EQ(tt::bits_str(w.data.imag), tt::bits_str(want.data.imag));
    // An imaginary part of -0 still equals a real number because zeros compare equal whatever
    // their sign. On the next line an imaginary part of 1 makes the value differ from 2 although
    // the real parts agree.
    EXPECT_TRUE(complex128(2.0, -0.0) == 2 && 2 == complex128(2.0) && complex128(third) == third);
    EXPECT_TRUE(z != 1.0 && third != z && complex128(2.0, 1.0) != 2);
}

TEST(Complex, NormArgPolarProj)
{
    const complex128 z(float128(3.0), float128(-4.0));
    EXPECT_EQ(bits(tnd::norm(z)), bits(tnd::abs_sqr(z)));
    EXPECT_EQ(bits(tnd::arg(z)), bits(tnd::atan2(float128(-4.0), float128(3.0))));
    // With an imaginary part of +0 the negative real axis has the angle +pi, and the result must
    // be the library's own constant to the last bit.
    EXPECT_EQ(bits(tnd::arg(complex128(-1.0, 0.0))), bits(tnd::pi));
    const complex128 p = tnd::polar(float128(2.0), tnd::pi / 6);
    EXPECT_EQ(bits(p.real()), bits(float128(2.0) * tnd::cos(tnd::pi / 6)));
    EXPECT_EQ(bits(p.imag()), bits(float128(2.0) * tnd::sin(tnd::pi / 6)));
    // With the angle left out, the modulus must come back unchanged in both words, with an
    // imaginary part of +0.
    const complex128 p0 = tnd::polar(third);
    EXPECT_EQ(bits(p0.real()), bits(third));
    EXPECT_EQ(bits(p0.imag()), tt::bits_str(PZ, PZ));
    // One infinite part is enough, even beside a NaN: the result is +infinity with a zero that
    // takes its sign from the imaginary part. A finite z passes through, as the last check shows
    // for its imaginary part.
    const complex128 inf_nan = tnd::proj(complex128(qnan, -inf));
    EXPECT_EQ(bits(inf_nan.real()), tt::bits_str(INF_BITS, PZ));
    EXPECT_EQ(bits(inf_nan.imag()), tt::bits_str(NZ, NZ)); // copysign flips both words
    EXPECT_EQ(tt::bits_str(tnd::proj(z).data.imag), tt::bits_str(z.data.imag));
}

TEST(Complex, RealFunctionsOfNumbersStayReal)
{
    // with complex128 constructible from a number, these would be ambiguous
    EXPECT_EQ(bits(tnd::sin(2.0)), bits(tnd::sin(float128(2.0))));
    // An integer argument must pick the real overload and enter as a float128; the reference gets
    // the same value from a double.
    EXPECT_EQ(bits(tnd::sqrt(2)), bits(tnd::sqrt(float128(2.0))));
    EXPECT_EQ(bits(tnd::pow(2.0, 0.5)), bits(tnd::pow(float128(2.0), float128(0.5))));
    EXPECT_EQ(bits(tnd::abs(-3)), bits(tnd::abs(float128(-3.0))));
    EXPECT_EQ(bits(tnd::exp(1)), bits(tnd::exp(float128(1.0))));
    EXPECT_TRUE(tnd::isfinite(1.0));
}

} // namespace
