// log1p, expm1, log2, log10, exp2, cbrt, hypot, asinh, acosh, atanh:
// special values as bit tables, exact results (powers, cubes), the ends of
// the ranges where a naive formula overflows or cancels, and a random
// sweep against MPFR over each function's domain (the 100,000-argument
// sweep is bench/accuracy.cpp --more).
#include <cfloat>
#include <cmath>
#include <functional>
#include <vector>

#include "test_util.hpp"
#include "tandra_math.h"

using tt::from_bits;

namespace {

// These are the raw bits of 1.0 and -1.0. The special-value tables state results as integers
// because -0 and +0 compare equal as doubles, while their bits differ.
const uint64_t ONE = 0x3ff0000000000000ull, MONE = 0xbff0000000000000ull;
// The value 2^-1074 is the smallest positive double, so small multiples such as 3 * tiny are still
// exact. Anything above DBL_MAX by more than half its last place rounds to infinity.
const double tiny = 0x1p-1074, huge = DBL_MAX;

// One row for a function of one argument, with hi and lo as the raw bits of the two expected
// words. SpecialValues demands those bits exactly, while EdgesOfTheNormalRange reads them as a
// reference value and allows a small error.
struct UnCase {
    const char *what;
    tandra (*f)(tandra);
    tandra x;
    uint64_t hi, lo;
};

TEST(MathMore, SpecialValues)
{
    // Several rows turn on the low word: log1p(-1) is -inf, but (-1, -2^-60) lies below -1 and
    // must give NaN although its high word is the same. Exponent fields can be checked by hand:
    // cbrt(2^-1074) is 2^-358, and 1023 - 358 = 665 = 0x299, hence 0x2990000000000000. The result
    // of exp2(-1075) is half the smallest subnormal, a tie that rounds to even and so to zero.
    const UnCase cases[] = {
        // log1p
        {"log1p(+0)", tandra_log1p, d(0.0), PZ, PZ},
        {"log1p(-0)", tandra_log1p, d(-0.0), NZ, PZ},
        {"log1p(-1)", tandra_log1p, d(-1.0), NINF_BITS, PZ},
        {"log1p(-1 - 2^-60) (both words below -1)", tandra_log1p, d(-1.0, -0x1p-60), NAN_BITS, PZ},
        {"log1p(-2)", tandra_log1p, d(-2.0), NAN_BITS, PZ},
        {"log1p(-inf)", tandra_log1p, d(-inf), NAN_BITS, PZ},
        {"log1p(+inf)", tandra_log1p, d(inf), INF_BITS, PZ},
        {"log1p(NaN)", tandra_log1p, d(qnan), NAN_BITS, PZ},
        // expm1
        {"expm1(+0)", tandra_expm1, d(0.0), PZ, PZ},
        {"expm1(-0)", tandra_expm1, d(-0.0), NZ, PZ},
        {"expm1(+inf)", tandra_expm1, d(inf), INF_BITS, PZ},
        {"expm1(-inf)", tandra_expm1, d(-inf), MONE, PZ},
        {"expm1(711)", tandra_expm1, d(711.0), INF_BITS, PZ},
        {"expm1(NaN)", tandra_expm1, d(qnan), NAN_BITS, PZ},
        // exp2
        {"exp2(+0)", tandra_exp2, d(0.0), ONE, PZ},
        {"exp2(-0)", tandra_exp2, d(-0.0), ONE, PZ},
        {"exp2(+inf)", tandra_exp2, d(inf), INF_BITS, PZ},
        {"exp2(-inf)", tandra_exp2, d(-inf), PZ, PZ},
        {"exp2(1024)", tandra_exp2, d(1024.0), INF_BITS, PZ},
        {"exp2(-1075)", tandra_exp2, d(-1075.0), PZ, PZ},
        {"exp2(-1074)", tandra_exp2, d(-1074.0), 0x0000000000000001ull, PZ},
        {"exp2(NaN)", tandra_exp2, d(qnan), NAN_BITS, PZ},
        // log2 and log10
        {"log2(+0)", tandra_log2, d(0.0), NINF_BITS, PZ},
        {"log2(-0)", tandra_log2, d(-0.0), NINF_BITS, PZ},
        {"log2(-1)", tandra_log2, d(-1.0), NAN_BITS, PZ},
        {"log2((0, -2^-1074))", tandra_log2, d(0.0, -tiny), NAN_BITS, PZ},
        {"log2(+inf)", tandra_log2, d(inf), INF_BITS, PZ},
        {"log2(1)", tandra_log2, d(1.0), PZ, PZ},
        {"log2(NaN)", tandra_log2, d(qnan), NAN_BITS, PZ},
        {"log10(+0)", tandra_log10, d(0.0), NINF_BITS, PZ},
        {"log10(-1)", tandra_log10, d(-1.0), NAN_BITS, PZ},
        {"log10(+inf)", tandra_log10, d(inf), INF_BITS, PZ},
        {"log10(1)", tandra_log10, d(1.0), PZ, PZ},
        {"log10(NaN)", tandra_log10, d(qnan), NAN_BITS, PZ},
        // cbrt
        {"cbrt(+0)", tandra_cbrt, d(0.0), PZ, PZ},
        {"cbrt(-0)", tandra_cbrt, d(-0.0), NZ, PZ},
        {"cbrt(+inf)", tandra_cbrt, d(inf), INF_BITS, PZ},
        {"cbrt(-inf)", tandra_cbrt, d(-inf), NINF_BITS, PZ},
        {"cbrt(-27)", tandra_cbrt, d(-27.0), 0xc008000000000000ull, PZ},
        {"cbrt(0.125)", tandra_cbrt, d(0.125), 0x3fe0000000000000ull, PZ},
        {"cbrt(2^-1074)", tandra_cbrt, d(tiny), 0x2990000000000000ull, PZ},
        {"cbrt(NaN)", tandra_cbrt, d(qnan), NAN_BITS, PZ},
        // asinh, acosh, atanh
        {"asinh(+0)", tandra_asinh, d(0.0), PZ, PZ},
        {"asinh(-0)", tandra_asinh, d(-0.0), NZ, PZ},
        {"asinh(+inf)", tandra_asinh, d(inf), INF_BITS, PZ},
        {"asinh(-inf)", tandra_asinh, d(-inf), NINF_BITS, PZ},
        {"asinh(NaN)", tandra_asinh, d(qnan), NAN_BITS, PZ},
        {"acosh(1)", tandra_acosh, d(1.0), PZ, PZ},
        {"acosh(1 - 2^-80) (both words below 1)", tandra_acosh, d(1.0, -0x1p-80), NAN_BITS, PZ},
        {"acosh(0)", tandra_acosh, d(0.0), NAN_BITS, PZ},
        {"acosh(-inf)", tandra_acosh, d(-inf), NAN_BITS, PZ},
        {"acosh(+inf)", tandra_acosh, d(inf), INF_BITS, PZ},
        {"acosh(NaN)", tandra_acosh, d(qnan), NAN_BITS, PZ},
        {"atanh(+0)", tandra_atanh, d(0.0), PZ, PZ},
        {"atanh(-0)", tandra_atanh, d(-0.0), NZ, PZ},
        {"atanh(1)", tandra_atanh, d(1.0), INF_BITS, PZ},
        {"atanh(-1)", tandra_atanh, d(-1.0), NINF_BITS, PZ},
        {"atanh(1 + 2^-80) (both words above 1)", tandra_atanh, d(1.0, 0x1p-80), NAN_BITS, PZ},
        {"atanh(-2)", tandra_atanh, d(-2.0), NAN_BITS, PZ},
        {"atanh(inf)", tandra_atanh, d(inf), NAN_BITS, PZ},
        {"atanh(NaN)", tandra_atanh, d(qnan), NAN_BITS, PZ},
    };
    for (const UnCase &c : cases) {
        // The trace adds the row's label to a failure message, since the source line of the check
        // is the same for the whole table.
        SCOPED_TRACE(c.what);
        EXPECT_BITS(c.f(c.x), c.hi, c.lo);
    }
}

TEST(MathMore, HypotSpecialValues)
{
    // An infinite argument wins over a NaN, as in the C library's hypot, so the two rows that mix
    // them expect +inf. For two arguments of 2^-1074 the true result is 1.414 times 2^-1074, which
    // rounds to one unit, the bit pattern 1.
    struct Case {
        const char *what;
        tandra a, b;
        uint64_t hi, lo;
    } cases[] = {
        {"hypot(+inf, NaN)", d(inf), d(qnan), INF_BITS, PZ},
        {"hypot(NaN, -inf)", d(qnan), d(-inf), INF_BITS, PZ},
        {"hypot(NaN, 1)", d(qnan), d(1.0), NAN_BITS, PZ},
        {"hypot(-0, -0)", d(-0.0), d(-0.0), PZ, PZ},
        {"hypot(-3, 4)", d(-3.0), d(4.0), 0x4014000000000000ull, PZ},
        {"hypot(-5, 0)", d(-5.0), d(0.0), 0x4014000000000000ull, PZ},
        {"hypot(DBL_MAX, DBL_MAX)", d(huge), d(huge), INF_BITS, PZ},
        {"hypot(2^-1074, 2^-1074) (below the pair range: the double answer)", d(tiny), d(tiny),
         0x0000000000000001ull, PZ},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_BITS(tandra_hypot(c.a, c.b), c.hi, c.lo);
        // The swapped call must give the same bits, so a change that orders the arguments by
        // magnitude or treats one of them specially is tested from both sides.
        EXPECT_BITS(tandra_hypot(c.b, c.a), c.hi, c.lo);
    }
}

TEST(MathMore, ExactPowers)
{
    // These are the exponents for which 2^n is a double: from -1022 up the powers are normal, and
    // from -1023 down to -1074 they are subnormal with fewer significant bits.
    for (int n = -1074; n <= 1023; ++n) {
        SCOPED_TRACE(n);
        tandra p = d(std::ldexp(1.0, n));
        // The logarithm must be the integer itself with a low word of +0. At n = 0 this also asks
        // for +0, not -0.
        EXPECT_BITS(tandra_log2(p), tt::to_bits((double)n), PZ);
        // Below -1022 the result of exp2 would be subnormal. This loop leaves those results out;
        // the special-value table holds the one for -1074.
        if (n >= -1022)
            EXPECT_BITS(tandra_exp2(d((double)n)), tt::to_bits(std::ldexp(1.0, n)), PZ);
    }
    // the pairs nearest 10^n (exact up to 10^44) give n exactly down to
    // 10^-291; below, their subnormal low words leave them up to 2^-1075
    // from 10^n, and the general path answers (MPFR's log10 of the pair)
    for (int n = -308; n <= 308; ++n) {
        SCOPED_TRACE(n);
        // The table for negative powers is indexed by -n, so n = -5 reads its entry 5. Zero goes
        // to the positive table. Each row holds the high word, then the low word.
        const double *row = n >= 0 ? _tandra_pow10_pos_table[n] : _tandra_pow10_neg_table[-n];
        if (n >= -291) {
            EXPECT_BITS(tandra_log10(d(row[0], row[1])), tt::to_bits((double)n), PZ);
        } else {
            // A pair can have bits from 2^1023 down to 2^-1074, which is 2098 places, so 2200 bits
            // hold the argument without rounding. The reference needs only to be much finer than
            // the 106 bits under test, and 320 bits are enough.
            tt::Mp x(2200), ref(320);
            tt::set_dd(x.v, d(row[0], row[1]));
            mpfr_log10(ref.v, x.v, MPFR_RNDN);
            EXPECT_LE(tt::rel_err_ulps106(tandra_log10(d(row[0], row[1])), ref.v), 4.0);
        }
    }
    // The product c * c * c is formed in double arithmetic, so a value belongs here only if its
    // cube is exact. For 12345 the cube is 1881365963625, well below 2^53, and 2^-300 gives
    // 2^-900, still normal. A value such as 0.1 would have a rounded cube, whose root is not 0.1.
    for (double c : {2.0, 3.0, 10.0, 1e5, 0.5, 0x1p-300, 12345.0}) {
        SCOPED_TRACE(c);
        EXPECT_BITS(tandra_cbrt(d(c * c * c)), tt::to_bits(c), PZ);
    }
}

// Arguments next to the ends of the ranges where a step left the normal
// range: acosh just above 1 (the root's correction 2 s0 R underflowed below
// 1 + 2^-648: double precision), atanh at +-(1 - a subnormal) (2a/(1 - a)
// overflowed: +-inf), log10 of the rows for 10^-300 and 10^-308 (the
// exact-power answer -n was 1e13 units off).  References: MPFR, nearest
// pair; bound 4 units.
TEST(MathMore, EdgesOfTheNormalRange)
{
    // The acosh rows can be checked against sqrt(2t) for an argument 1 + t: with t = 2^-700 this
    // is sqrt(2) * 2^-350, whose exponent field is 1023 - 350 = 673 = 0x2a1, the leading digits of
    // the expected high word.
    const UnCase cases[] = {
        {"acosh((1, 2^-700))", tandra_acosh, d(1.0, 0x1p-700), 0x2a16a09e667f3bcdull, 0xa6bbdd3413b26456ull},
        {"acosh((1, 2^-1074))", tandra_acosh, d(1.0, tiny), 0x1e66a09e667f3bcdull, 0x9b0bdd3413b26456ull},
        {"acosh((1, 2^-650))", tandra_acosh, d(1.0, 0x1p-650), 0x2ba6a09e667f3bcdull, 0xa84bdd3413b26456ull},
        {"atanh((1, -2^-1074))", tandra_atanh, d(1.0, -tiny), 0x40774910d52d3052ull, 0xbd004e7ce353629eull},
        {"atanh((-1, 0x0.01p-1022))", tandra_atanh, d(-1.0, 0x0.01p-1022), 0xc0765513f4386fd5ull,
         0x3d19fa4bd7ef6d90ull},
        {"log10 of the row for 10^-308", tandra_log10, d(0x0.730d67819e8d2p-1022), 0xc073400000000000ull,
         0xbc86b34e872ce93cull},
        {"log10 of the row for 10^-300", tandra_log10, d(0x1.56e1fc2f8f359p-997, -0x0.00000004d6491p-1022),
         0xc072c00000000000ull, 0xbaecc7c54e3ccebfull},
    };
    for (const UnCase &c : cases) {
        SCOPED_TRACE(c.what);
        tt::Mp ref(2200);
        tt::set_dd(ref.v, tt::dd_bits(c.hi, c.lo));
        // The expected pair is itself rounded, so the comparison is by relative error and not by
        // bits.
        EXPECT_LE(tt::rel_err_ulps106(c.f(c.x), ref.v), 4.0);
    }
    // 1 +- t for t log-uniform in [2^-1074, 1/2]: (1, t) below 2^-52
    std::mt19937_64 rng(31);
    // The draw is of the exponent, so each binade of t is equally likely. A uniform draw of t
    // itself would almost never reach the tiny values this test is about.
    std::uniform_real_distribution<double> u(-1074.0, -1.0);
    tt::ErrorStats sa, sb;
    for (int i = 0; i < 4000; ++i) {
        double t = std::exp2(u(rng));
        // Doubles just above 1 are 2^-52 apart, so a smaller t would be rounded in 1.0 + t and
        // goes into the low word instead. Below 1 the spacing is 2^-53, hence the other threshold
        // on the next line. For larger t the sum may round, which does no harm because the
        // reference is computed from the same rounded argument.
        tandra above = t < 0x1p-52 ? d(1.0, t) : d(1.0 + t);
        tandra below = t < 0x1p-53 ? d(1.0, -t) : d(1.0 - t);
        // Odd iterations take the negative end, so atanh is tested near both -1 and +1 while acosh
        // keeps its argument above 1.
        if (i & 1)
            below = tandra_neg(below);
        tt::Mp x(2200), ref(320);
        tt::set_dd(x.v, above);
        mpfr_acosh(ref.v, x.v, MPFR_RNDN);
        sa.add(tt::rel_err_ulps106(tandra_acosh(above), ref.v));
        tt::set_dd(x.v, below);
        mpfr_atanh(ref.v, x.v, MPFR_RNDN);
        sb.add(tt::rel_err_ulps106(tandra_atanh(below), ref.v));
    }
    // The maxima and medians are printed on passing runs as well, so a slow loss of accuracy shows
    // before the bound of 4 is reached.
    std::printf("[accuracy] acosh 1 + 2^-1074 .. 3/2: max %.3g median %.3g; atanh +-(1 - 2^-1074 .. 1/2): max %.3g "
                "median %.3g\n",
                sa.max(), sa.median(), sb.max(), sb.median());
    EXPECT_LE(sa.max(), 4.0);
    EXPECT_LE(sb.max(), 4.0);
}

// ---- accuracy against MPFR ---------------------------------------------------------

using MpFn = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

// Returns the relative error of f(x) against MPFR's m, in units of 2^-106. The pair enters MPFR
// exactly, so an error in the argument is not charged to f, and the 256-bit reference adds a
// rounding error far too small to matter.
double err_un(tandra (*f)(tandra), MpFn m, tandra x)
{
    tt::Mp mx(2200), ref(256);
    tt::set_dd(mx.v, x);
    m(ref.v, mx.v, MPFR_RNDN);
    return tt::rel_err_ulps106(f(x), ref.v);
}

// The ends of the ranges: each result finite and within 4 units, where a
// naive formula overflows, underflows or cancels.
TEST(MathMore, RangeEnds)
{
    // Each row names a function and its MPFR counterpart, which must match. Some arguments sit
    // just inside a limit: exp2 of (1024, -2^-43) is finite although its high word alone gives
    // infinity, and expm1(709.78) lies just below the overflow near 709.7827. For asinh(DBL_MAX)
    // both x * x and 2x overflow, yet the result is only about 710.5.
    struct Case {
        const char *what;
        tandra (*f)(tandra);
        MpFn m;
        tandra x;
    } cases[] = {
        {"expm1(709.7)", tandra_expm1, mpfr_expm1, d(709.7)},
        {"expm1(709.78)", tandra_expm1, mpfr_expm1, d(709.78)},
        {"expm1(-1e-20)", tandra_expm1, mpfr_expm1, d(-1e-20)},
        {"expm1(1e-300)", tandra_expm1, mpfr_expm1, d(1e-300)},
        {"expm1(-40)", tandra_expm1, mpfr_expm1, d(-40.0)},
        {"exp2(1023.9)", tandra_exp2, mpfr_exp2, d(1023.9)},
        {"exp2(1024 - 2^-43)", tandra_exp2, mpfr_exp2, d(1024.0, -0x1p-43)},
        {"exp2(-968.5)", tandra_exp2, mpfr_exp2, d(-968.5)},
        {"log1p(1e-10)", tandra_log1p, mpfr_log1p, d(1e-10)},
        {"log1p(-1 + 2^-100)", tandra_log1p, mpfr_log1p, d(-1.0, 0x1p-100)},
        {"log1p(-0.9999)", tandra_log1p, mpfr_log1p, d(-0.9999)},
        {"log1p(DBL_MAX)", tandra_log1p, mpfr_log1p, d(huge)},
        {"log1p(2^-1074)", tandra_log1p, mpfr_log1p, d(tiny)},
        {"log2(1 + 2^-60)", tandra_log2, mpfr_log2, d(1.0, 0x1p-60)},
        {"log2(DBL_MAX)", tandra_log2, mpfr_log2, d(huge)},
        {"log2(3 * 2^-1074)", tandra_log2, mpfr_log2, d(3 * tiny)},
        {"log10(1 - 2^-70)", tandra_log10, mpfr_log10, d(1.0, -0x1p-70)},
        {"log10(1e-300)", tandra_log10, mpfr_log10, d(1e-300)},
        {"cbrt(-1e300)", tandra_cbrt, mpfr_cbrt, d(-1e300)},
        {"cbrt(3 * 2^-1074)", tandra_cbrt, mpfr_cbrt, d(3 * tiny)},
        {"asinh(-1e300)", tandra_asinh, mpfr_asinh, d(-1e300)},
        {"asinh(DBL_MAX)", tandra_asinh, mpfr_asinh, d(huge)},
        {"asinh(1e-10)", tandra_asinh, mpfr_asinh, d(1e-10)},
        {"acosh(1e300)", tandra_acosh, mpfr_acosh, d(1e300)},
        {"acosh(DBL_MAX)", tandra_acosh, mpfr_acosh, d(huge)},
        {"acosh(1 + 2^-100)", tandra_acosh, mpfr_acosh, d(1.0, 0x1p-100)},
        {"atanh(1 - 2^-100)", tandra_atanh, mpfr_atanh, d(1.0, -0x1p-100)},
        {"atanh(-1e-10)", tandra_atanh, mpfr_atanh, d(-1e-10)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_LE(err_un(c.f, c.m, c.x), 4.0);
    }
    // Near 1e-300 the low word of any pair is subnormal: the bound there is
    // 4 units plus the low word's last place, 2^-1074.
    struct HCase {
        const char *what;
        tandra a, b;
    } hcases[] = {
        {"hypot(1e300, 1e300)", d(1e300), d(1e300)},
        {"hypot(1e-300, 1e-300)", d(1e-300), d(1e-300)},
        {"hypot(1, 1e-17)", d(1.0), d(1e-17)},
        {"hypot(1e300, 1e-300)", d(1e300), d(1e-300)},
    };
    for (const HCase &c : hcases) {
        SCOPED_TRACE(c.what);
        // The difference is also kept at 2200 bits and converted to a double only at the end, so
        // the subtraction of two nearly equal numbers does not lose the error being measured.
        tt::Mp a(2200), b(2200), ref(2200), err(2200);
        tt::set_dd(a.v, c.a);
        tt::set_dd(b.v, c.b);
        mpfr_hypot(ref.v, a.v, b.v, MPFR_RNDN);
        tt::set_dd(err.v, tandra_hypot(c.a, c.b));
        mpfr_sub(err.v, err.v, ref.v, MPFR_RNDN);
        double abs_err = std::fabs(mpfr_get_d(err.v, MPFR_RNDN));
        // For 1e-300 the relative part, 4 * 2^-106 * 1.41e-300, is about 7e-332 and underflows to
        // zero, so the added 2^-1074 is the whole allowance. For 1e300 that term vanishes and the
        // bound is purely relative.
        EXPECT_LE(abs_err, 4.0 * 0x1p-106 * mpfr_get_d(ref.v, MPFR_RNDN) + tiny);
    }
}

// Random pairs over each domain (hi log-uniform where it spans binades,
// dense near the hard points), 4 units at most.
TEST(MathMore, AccuracySweep)
{
    // The fixed seed makes a run repeatable. The sweeps and the hypot loop share this generator,
    // so adding a row or changing a count alters the arguments of whatever runs after it.
    std::mt19937_64 rng(13);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    // Builds a pair around hi, which must be finite and nonzero for ilogb. The low word is at most
    // half of hi's last place: for hi = 3 the exponent is 1, the spacing 2^-51 and the low word at
    // most 2^-52 in size.
    auto pair = [&](double hi) {
        double lo = std::ldexp(u(rng) - 0.5, std::ilogb(hi) - 52);
        // The sum may round to a neighbour of hi, and lo - (s - hi) recovers what that rounding
        // dropped. This works because lo is much smaller than hi; reordering the expression would
        // break it.
        double s = hi + lo;
        return d(s, lo - (s - hi));
    };
    // Both limits must be positive. A uniform draw from 1e-300 to 1e300 would land above 1e299
    // nine times in ten; drawing the logarithm gives each decade the same share.
    auto logu = [&](double a, double b) { return std::exp(std::log(a) + u(rng) * (std::log(b) - std::log(a))); };
    auto sign = [&](double x) { return (rng() & 1) ? -x : x; };
    struct Sweep {
        const char *what;
        tandra (*f)(tandra);
        MpFn m;
        // A std::function is needed because the generators capture the helpers above by reference
        // and so cannot be plain function pointers. They must not outlive this test body.
        std::function<tandra()> draw;
    } sweeps[] = {
        {"log1p small", tandra_log1p, mpfr_log1p, [&] { return pair(-0.29 + 0.7 * u(rng)); }},
        {"log1p tiny", tandra_log1p, mpfr_log1p, [&] { return pair(sign(logu(1e-300, 1e-5))); }},
        {"log1p near -1", tandra_log1p, mpfr_log1p, [&] { return pair(-1.0 + logu(1e-15, 0.7)); }},
        {"log1p large", tandra_log1p, mpfr_log1p, [&] { return pair(logu(0.41, 1e300)); }},
        {"expm1 small", tandra_expm1, mpfr_expm1, [&] { return pair(-0.35 + 0.7 * u(rng)); }},
        {"expm1 tiny", tandra_expm1, mpfr_expm1, [&] { return pair(sign(logu(1e-300, 1e-5))); }},
        {"expm1 wide", tandra_expm1, mpfr_expm1, [&] { return pair(-80.0 + 789.7 * u(rng)); }},
        {"log2 near 1", tandra_log2, mpfr_log2, [&] { return pair(1.0 + sign(logu(1e-15, 0.3))); }},
        {"log2 wide", tandra_log2, mpfr_log2, [&] { return pair(logu(1e-300, 1e300)); }},
        {"log10 near 1", tandra_log10, mpfr_log10, [&] { return pair(1.0 + sign(logu(1e-15, 0.3))); }},
        {"log10 wide", tandra_log10, mpfr_log10, [&] { return pair(logu(1e-300, 1e300)); }},
        {"exp2", tandra_exp2, mpfr_exp2, [&] { return pair(-968.0 + 1991.9 * u(rng)); }},
        {"cbrt", tandra_cbrt, mpfr_cbrt, [&] { return pair(sign(logu(1e-300, 1e300))); }},
        {"asinh", tandra_asinh, mpfr_asinh, [&] { return pair(sign(logu(1e-10, 1e300))); }},
        {"acosh near 1", tandra_acosh, mpfr_acosh, [&] { return pair(1.0 + logu(1e-15, 1.0)); }},
        {"acosh wide", tandra_acosh, mpfr_acosh, [&] { return pair(logu(2.0, 1e300)); }},
        {"atanh", tandra_atanh, mpfr_atanh, [&] { return pair(sign(logu(1e-10, 0.5))); }},
        {"atanh near 1", tandra_atanh, mpfr_atanh, [&] { return pair(sign(1.0 - logu(1e-15, 0.5))); }},
    };
    for (Sweep &s : sweeps) {
        SCOPED_TRACE(s.what);
        double worst = 0.0;
        for (int i = 0; i < 1000; ++i) {
            tandra x = s.draw();
            double e = err_un(s.f, s.m, x);
            if (!(e <= worst))
                worst = e;
            // The negated comparison is also true for a NaN error, so a NaN is reported at the
            // draw that produced it. ADD_FAILURE does not stop the loop, and the message carries
            // the argument's bits so that the case can be repeated.
            if (!(e <= 4.0))
                ADD_FAILURE() << tt::bits_str(x) << " error " << e;
        }
        EXPECT_LE(worst, 4.0);
    }
    // The function hypot takes two arguments and does not fit the Sweep rows, so it has its own
    // loop.
    double worst = 0.0;
    for (int i = 0; i < 2000; ++i) {
        // The lower limit is 1e-290 and not 1e-300, so that the low word of a result still has
        // room above 2^-1074 and the purely relative bound can be met.
        tandra a = pair(sign(logu(1e-290, 1e300)));
        // Two independent draws over 590 decades are nearly always so far apart that the larger
        // one alone decides the result. Even iterations therefore take b as a times a factor
        // between 1e-20 and 1, where both arguments can contribute.
        tandra b = (i & 1) ? pair(sign(logu(1e-290, 1e300))) : pair(tt::hi_of(a) * sign(logu(1e-20, 1.0)));
        tt::Mp ma(2200), mb(2200), ref(256);
        tt::set_dd(ma.v, a);
        tt::set_dd(mb.v, b);
        mpfr_hypot(ref.v, ma.v, mb.v, MPFR_RNDN);
        worst = std::max(worst, tt::rel_err_ulps106(tandra_hypot(a, b), ref.v));
    }
    EXPECT_LE(worst, 4.0);
}

} // namespace
