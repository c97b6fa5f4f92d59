// Exponential, logarithm, power, hyperbolic functions, rounding and remainder:
// bit-exact tables for the reference points and special values, the repaired
// ends of the ranges (big sinh/cosh, log near the limits of the exponent range,
// products in the split band), and random accuracy checks against MPFR.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "test_util.hpp"
#include "tandra_math.h"

using tt::dd_bits;
using tt::from_bits;

namespace {

const uint64_t ONE = 0x3ff0000000000000ull, MONE = 0xbff0000000000000ull;
const double EXP_MAX = 709.782712893384; // 0x40862e42fefa39ef

tandra ln2() { return _tandra_from_raw(_tandra_ln2_raw); }

struct UnCase {
    const char *what;
    tandra (*f)(tandra);
    tandra x;
    uint64_t hi, lo;
};

struct BinCase {
    const char *what;
    tandra a, b;
    uint64_t hi, lo;
};

void check_table(const UnCase *cases, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_BITS(cases[i].f(cases[i].x), cases[i].hi, cases[i].lo);
    }
}

// ---- error statistics against MPFR --------------------------------------------

using MpFn = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

using Stats = tt::ErrorStats;

// REL: |got - ref| / |ref|.  MIXED: |got - ref| / max(|ref|, 1), for results
// that pass through zero where the formula leaves an absolute error of a few
// 2^-106 (log near 1, sinh and tanh of the general path near 1e-4).
enum Metric { REL, MIXED };

// Error of f(x) in units of 2^-106, against MPFR at 320 bits on the exact
// value hi + lo.
double err_of(tandra (*f)(tandra), MpFn ref, tandra x, Metric metric = REL)
{
    tt::Mp a(2200), r(320);
    tt::set_dd(a.v, x);
    ref(r.v, a.v, MPFR_RNDN);
    if (metric == MIXED && mpfr_cmpabs_ui(r.v, 1) < 0)
        return tt::abs_err_ulps106(f(x), r.v);
    return tt::rel_err_ulps106(f(x), r.v);
}

// Measures f on n random pairs with hi in +-[2^emin, 2^emax) (or the positive
// half only), prints max and median, and checks the maximum against bound.
void accuracy(const char *name, tandra (*f)(tandra), MpFn ref, int emin, int emax, bool positive_only,
              double bound, int n = 4000, Metric metric = REL, uint64_t seed = 1)
{
    std::mt19937_64 rng(seed);
    Stats st;
    double worst_x = 0;
    for (int i = 0; i < n; ++i) {
        tandra x = tt::random_dd(rng, emin, emax);
        if (positive_only && tt::hi_of(x) < 0)
            x = tandra_neg(x);
        double e = err_of(f, ref, x, metric);
        if (!(e <= st.max()))
            worst_x = tt::hi_of(x);
        st.errs.push_back(e);
    }
    double mx = st.max(), med = st.median();
    std::printf("[accuracy] %-6s |x| in [2^%d, 2^%d): max %.3g  median %.3g  (2^-106 %s; worst at %.17g)\n", name,
                emin, emax, mx, med, metric == REL ? "rel" : "mixed", worst_x);
    EXPECT_LE(mx, bound) << name << " worst at " << worst_x;
}

// Same over a linear range [a, b) of high words.
void accuracy_lin(const char *name, tandra (*f)(tandra), MpFn ref, double a, double b, double bound,
                  int n = 4000, Metric metric = REL, uint64_t seed = 2)
{
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(a, b), l(-1.0, 1.0);
    Stats st;
    double worst_x = 0;
    for (int i = 0; i < n; ++i) {
        double hi = u(rng);
        // kept apart from the sum below, so that a build that fuses multiply-adds
        // draws the same arguments
        volatile double lo_v = l(rng) * std::ldexp(1.0, std::ilogb(hi) - 54);
        double lo = lo_v;
        double s = hi + lo;
        tandra x = d(s, lo - (s - hi));
        double e = err_of(f, ref, x, metric);
        if (!(e <= st.max()))
            worst_x = hi;
        st.errs.push_back(e);
    }
    double mx = st.max(), med = st.median();
    std::printf("[accuracy] %-6s x in [%g, %g): max %.3g  median %.3g  (2^-106 %s; worst at %.17g)\n", name, a, b,
                mx, med, metric == REL ? "rel" : "mixed", worst_x);
    EXPECT_LE(mx, bound) << name << " worst at " << worst_x;
}

// The Halley step of the logarithm as specified: from the double log of hi,
// one step on e^y, a second where the first correction exceeds 0.001.
tandra log_halley(tandra x)
{
    tandra y = d(std::log(tt::hi_of(x)));
    for (int step = 0; step < 2; ++step) {
        tandra ey = tandra_exp(y);
        tandra delta = tandra_mul(d(2.0), tandra_div(tandra_sub(x, ey), tandra_add(x, ey)));
        y = tandra_add(y, delta);
        if (!(std::fabs(tt::hi_of(delta)) > 0.001))
            break;
    }
    return y;
}

// Error against a reference given as the nearest pair (MPFR's value, rounded):
// within half a unit of 2^-106 of the exact value.
double err_vs_pair(tandra got, uint64_t hi, uint64_t lo)
{
    tt::Mp ref(2200);
    tt::set_dd(ref.v, dd_bits(hi, lo));
    return tt::rel_err_ulps106(got, ref.v);
}

tandra pow2(tandra x) { return tandra_pow(d(2.0), x); }

} // namespace

// ---- exponential -------------------------------------------------------------

TEST(Exp, ReferencePointsAndSpecialValues)
{
    const UnCase cases[] = {
        {"exp(0)", tandra_exp, d(0.0), ONE, PZ},
        {"exp(-0)", tandra_exp, d(-0.0), ONE, PZ},
        {"exp(ln2)", tandra_exp, ln2(), 0x4000000000000000, PZ},
        {"exp(1)", tandra_exp, d(1.0), 0x4005bf0a8b145769, 0x3ca4d57ee2b1013b},
        {"exp(-1)", tandra_exp, d(-1.0), 0x3fd78b56362cef38, 0xbc6ca8a4270fadf6},
        {"exp(0.5)", tandra_exp, d(0.5), 0x3ffa61298e1e069c, 0xbc8b4690082a4908},
        {"exp(10)", tandra_exp, d(10.0), 0x40d5829dcf950560, 0xbd783e055cfea4bc},
        {"exp(1e-20)", tandra_exp, d(1e-20), ONE, 0x3bc79ca10c924223},
        {"exp(-nan)", tandra_exp, dd_bits(0xfff8000000000123, 0x4014000000000000), NAN_BITS, PZ},
        {"exp(inf)", tandra_exp, d(inf), INF_BITS, PZ},
        {"exp(-inf)", tandra_exp, d(-inf), PZ, PZ},
        {"exp(max arg)", tandra_exp, d(EXP_MAX), 0x7fefffffffffff2a, 0x7c6b0e263400d2db},
        {"exp(next above max arg)", tandra_exp, d(std::nextafter(EXP_MAX, inf)), INF_BITS, PZ},
        // the high word overflows in the final scaling, the low word would
        // not: an overflow is (inf, 0) all the same
        {"exp(max arg, +5e-14)", tandra_exp, d(EXP_MAX, 5e-14), INF_BITS, PZ},
        {"exp(max arg, +2^-45)", tandra_exp, d(EXP_MAX, 0x1p-45), INF_BITS, PZ},
        {"exp(-745)", tandra_exp, d(-745.0), 0x0000000000000001, NZ},
        {"exp(-744)", tandra_exp, d(-744.0), 0x0000000000000002, PZ},
        {"exp(-746)", tandra_exp, d(-746.0), PZ, PZ},
        {"exp(-745.1332191019412)", tandra_exp, d(std::nextafter(-745.1332191019411, -inf)), PZ, PZ},
    };
    check_table(cases, sizeof cases / sizeof cases[0]);
    // a NaN low word is not screened: it runs through the formulas
    EXPECT_TRUE(std::isnan(tt::hi_of(tandra_exp(d(1.0, qnan)))));
}

// Row i of the table is the double-double nearest to 2^(i/16).
TEST(Exp, TableRowsAreNearestPairs)
{
    for (int i = 0; i < 16; ++i) {
        tt::Mp v(320), rest(320);
        mpfr_set_ui(v.v, i, MPFR_RNDN);
        mpfr_div_ui(v.v, v.v, 16, MPFR_RNDN);
        mpfr_exp2(v.v, v.v, MPFR_RNDN);
        double hi = mpfr_get_d(v.v, MPFR_RNDN);
        mpfr_sub_d(rest.v, v.v, hi, MPFR_RNDN);
        double lo = mpfr_get_d(rest.v, MPFR_RNDN);
        EXPECT_BITS(_tandra_from_raw(_tandra_exp_table[i]), tt::to_bits(hi), tt::to_bits(lo)) << "row " << i;
    }
}

TEST(Exp, AccuracyAgainstMpfr)
{
    // Near 0 about 1e-32 relative.  Further out the reduction r = x - k ln2/16
    // carries an absolute error of about |x| 2^-106, which e^x turns into a
    // relative one: about 1e-29 in the hundreds.
    accuracy("exp", tandra_exp, mpfr_exp, -60, -1, false, 4.0);
    accuracy_lin("exp", tandra_exp, mpfr_exp, -1.0, 1.0, 8.0);
    accuracy_lin("exp", tandra_exp, mpfr_exp, -20.0, 20.0, 80.0);
    accuracy_lin("exp", tandra_exp, mpfr_exp, -670.0, 709.78, 2e-29 * 0x1p106);
    // subnormal low word: about 1e-20 at -700
    accuracy_lin("exp", tandra_exp, mpfr_exp, -700.0, -690.0, 4e-20 * 0x1p106, 500);
}

// ---- logarithm -----------------------------------------------------------------

TEST(Log, ReferencePointsAndSpecialValues)
{
    const UnCase cases[] = {
        {"log(1)", tandra_log, d(1.0), PZ, PZ},
        {"log(2)", tandra_log, d(2.0), 0x3fe62e42fefa39ef, 0x3c7abc9e3b39803f},
        {"log(0.5)", tandra_log, d(0.5), 0xbfe62e42fefa39ef, 0xbc7abc9e3b39803f},
        {"log(10)", tandra_log, d(10.0), 0x40026bb1bbb55516, 0xbcaf48ad494ea3e9},
        {"log(e)", tandra_log, _tandra_from_raw(_tandra_e_raw), ONE, 0xb9478b56362cef38},
        // not normalised: starts from log(1) = 0, needs the second step, and
        // stops 3e-8 short of ln 1.5
        {"log(1, 0.5)", tandra_log, d(1.0, 0.5), 0x3fd9f323de249c7c, 0x3c64059ce7c49130},
        {"log(0)", tandra_log, d(0.0), NINF_BITS, PZ},
        {"log(-0)", tandra_log, d(-0.0), NINF_BITS, PZ},
        {"log(0, -0)", tandra_log, d(0.0, -0.0), NINF_BITS, PZ},
        {"log(0, -1e-300)", tandra_log, d(0.0, -1e-300), NAN_BITS, PZ},
        {"log(-1)", tandra_log, d(-1.0), NAN_BITS, PZ},
        {"log(-inf)", tandra_log, d(-inf), NAN_BITS, PZ},
        {"log(inf)", tandra_log, d(inf), INF_BITS, PZ},
        {"log(-nan)", tandra_log, dd_bits(0xfff8000000000123, PZ), NAN_BITS, PZ},
    };
    check_table(cases, sizeof cases / sizeof cases[0]);
}

// At both ends of the exponent range x is rescaled by 2^-+1000 and 1000 ln2
// added back: the double logarithm alone (the unscaled refinement breaks down
// there) would be off by 1e-17 at DBL_MAX and 1e-19 at DBL_MIN.
TEST(Log, AccurateAtTheEndsOfTheRange)
{
    const double pts[] = {DBL_MAX,
                          std::nextafter(DBL_MAX, 0.0),
                          0x1p1023,
                          8.9e307,
                          0x1p1022,
                          std::nextafter(0x1p1022, 0.0),
                          1e-290,
                          1e-300,
                          1e-305,
                          DBL_MIN,
                          std::nextafter(0x1p-960, 0.0),
                          0x1p-960,
                          // subnormal arguments are exact values too
                          1e-310,
                          4.9406564584124654e-324};
    for (double p : pts) {
        for (double lo_rel : {0.0, 0x1.3p-54, -0x1.7p-55}) {
            double lo = (p < 0x1p-1000) ? 0.0 : p * lo_rel;
            tandra x = d(p, lo);
            double e = err_of(tandra_log, mpfr_log, x);
            EXPECT_LE(e, 2.0) << "log(" << p << " + " << lo << ")";
        }
    }
    // log(DBL_MAX) is no longer the bare double 709.782712893384
    EXPECT_NE(tt::lo_of(tandra_log(d(DBL_MAX))), 0.0);
    // (0, lo > 0) is not normalised; it stands for lo
    EXPECT_BITS(tandra_log(d(0.0, 1e-300)), tt::to_bits(tt::hi_of(tandra_log(d(1e-300)))),
                tt::to_bits(tt::lo_of(tandra_log(d(1e-300)))));
    EXPECT_BITS(tandra_log(d(0.0, qnan)), NAN_BITS, PZ);
}

TEST(Log, AccuracyAgainstMpfr)
{
    // every normal argument, including both rescaled ends: about 1e-32
    accuracy("log", tandra_log, mpfr_log, -1022, 1024, true, 8.0, 6000);
    accuracy("log", tandra_log, mpfr_log, -1022, -900, true, 8.0);
    accuracy("log", tandra_log, mpfr_log, 900, 1024, true, 8.0);
    // near 1 the error of e^y leaves an absolute error of a few 2^-106 in y,
    // which grows relative to the small result
    accuracy("log", tandra_log, mpfr_log, -4, 4, true, 8.0, 4000, MIXED);
    accuracy_lin("log", tandra_log, mpfr_log, 1.0 - 1.0 / 64, 1.0 + 1.0 / 64, 8.0, 4000, MIXED);
}

// Near 1 the Halley step's x - e^y carries an absolute error of a few
// 2^-106, a relative error of up to 1e10 units in a result near 0 (2^-20
// from 1: 5e5 units; 2^-50: 91).  On [1/2, 2] the logarithm is taken from
// the exact x - 1 instead.  References: MPFR's log, nearest pair.
TEST(Log, AccurateNearOne)
{
    const UnCase cases[] = {
        {"log(1 + 3.8e-11, -0x1.9bc47169600f4p-54)", tandra_log, d(0x1.0000000029d07p+0, -0x1.9bc47169600f4p-54),
         0x3dc4e834c8756812, 0x3a68363645dcc13e},
        {"log(1 + 2^-20, 1.5 2^-54)", tandra_log, d(0x1.00001p+0, 0x1.8p-54), 0x3eafffff000c0aaa, 0xbb25d5494f13af40},
        {"log(1 - 2^-30, -0x1.3p-55)", tandra_log, d(0x1.fffffff8p-1, -0x1.3p-55), 0xbe10000009a00000,
         0xbaa32aaab09b2aab},
        {"log(1 + 2^-40, -0x1.7p-54)", tandra_log, d(0x1.0000000001p+0, -0x1.7p-54), 0x3d6fff47fffff001,
         0xba0200843d558354},
        {"log(1 + 2^-50, 0x1.cp-54)", tandra_log, d(0x1.0000000000004p+0, 0x1.cp-54), 0x3cd1bffffffffffe,
         0xb97d87ffffffffe3},
        {"log(0.5625, 0x1.5p-56)", tandra_log, d(0x1.2p-1, 0x1.5p-56), 0xbfe269621134db92, 0xbc76c8a065e60b00},
        {"log(1.9375, -0x1.9p-53)", tandra_log, d(0x1.fp+0, -0x1.9p-53), 0x3fe52a2d265bc5aa, 0x3c700215e3edf240},
    };
    for (const UnCase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_LE(err_vs_pair(c.f(c.x), c.hi, c.lo), 2.0);
    }
    // the band over distances 2^-60 ... 2^-1 from 1, either side, and all of
    // [1/2, 2]: at most 1.96 units measured over 100,000 arguments each
    // (bench/accuracy_regions.cpp)
    std::mt19937_64 rng(8);
    std::uniform_real_distribution<double> u(-60.0, -1.0), v(0.5, 2.0), l(-0.5, 0.5);
    Stats st;
    for (int i = 0; i < 8000; ++i) {
        double t = std::exp2(u(rng));
        double hi = i % 2 ? v(rng) : (i % 4 ? 1.0 + t : 1.0 - t);
        volatile double lo_v = l(rng) * std::ldexp(1.0, std::ilogb(hi) - 52);
        double lo = lo_v, s = hi + lo;
        st.add(err_of(tandra_log, mpfr_log, d(s, lo - (s - hi))));
    }
    std::printf("[accuracy] log    [1/2, 2], 2^-60 .. 2^-1 from 1: max %.3g  median %.3g\n", st.max(), st.median());
    EXPECT_LE(st.max(), 4.0);
}

// Outside [1/2, 2], and for pairs far out of normal form within it (such
// as (1, 0.5) above), the result is the Halley step's, bit for bit.
TEST(Log, SameBitsOutsideTheBand)
{
    std::mt19937_64 rng(9);
    for (int i = 0; i < 6000; ++i) {
        tandra x = tt::random_dd(rng, -960, 1022);
        if (tt::hi_of(x) < 0)
            x = tandra_neg(x);
        if (tt::hi_of(x) >= 0.5 && tt::hi_of(x) <= 2.0)
            x = tandra_mul(x, d(4.0));
        ASSERT_EQ(tt::bits_str(tandra_log(x)), tt::bits_str(log_halley(x))) << tt::bits_str(x);
    }
    for (tandra x : {d(1.0, 0.5), d(1.5, -0x1p-40), d(0.5, 0x1p-20)})
        EXPECT_EQ(tt::bits_str(tandra_log(x)), tt::bits_str(log_halley(x))) << tt::bits_str(x);
}

// ---- power ------------------------------------------------------------------------

TEST(Pow, SpecialCasesAndReferencePoints)
{
    const BinCase cases[] = {
        {"2^10", d(2.0), d(10.0), 0x4090000000000000, PZ},
        {"(-2)^3", d(-2.0), d(3.0), 0xc020000000000000, NZ},
        {"(-2)^2", d(-2.0), d(2.0), 0x4010000000000000, PZ},
        {"2^0.5", d(2.0), d(0.5), 0x3ff6a09e667f3bcd, 0xbc9bdd3413b26456},
        {"3^1", d(3.0), d(1.0), 0x4008000000000000, 0x3974000000000000},
        {"10^2", d(10.0), d(2.0), 0x4059000000000000, 0xb9c8000000000000},
        {"nan^0", d(qnan), d(0.0), ONE, PZ},
        {"inf^-0", d(inf), d(-0.0), ONE, PZ},
        {"0^0", d(0.0), d(0.0), ONE, PZ},
        {"2^(0,1e-300)", d(2.0), d(0.0, 1e-300), ONE, 0x019db562032d3d19},
        {"(-1)^(0,1e-300)", d(-1.0), d(0.0, 1e-300), NAN_BITS, PZ},
        {"0^-1", d(0.0), d(-1.0), INF_BITS, PZ},
        {"(-0)^-1", d(-0.0), d(-1.0), NINF_BITS, PZ},
        {"(-0)^3", d(-0.0), d(3.0), NZ, NZ},
        {"(-0)^2", d(-0.0), d(2.0), PZ, PZ},
        {"(-0)^-2", d(-0.0), d(-2.0), INF_BITS, PZ},
        {"0^-inf", d(0.0), d(-inf), INF_BITS, PZ},
        {"0^inf", d(0.0), d(inf), PZ, PZ},
        {"0^nan", d(0.0), d(qnan), PZ, PZ},
        {"(-8)^(1/3)", d(-8.0), tandra_div(d(1.0), d(3.0)), NAN_BITS, PZ},
        {"(-2)^(2,1e-20)", d(-2.0), d(2.0, 1e-20), NAN_BITS, PZ},
        {"(-1)^9e18", d(-1.0), d(9e18), ONE, PZ},
        {"(-1)^1e19", d(-1.0), d(1e19), ONE, PZ},
        {"(-2)^inf", d(-2.0), d(inf), NAN_BITS, PZ},
        {"(-2)^-inf", d(-2.0), d(-inf), NAN_BITS, PZ},
        {"(-inf)^3", d(-inf), d(3.0), NINF_BITS, NZ},
        {"(-inf)^-3", d(-inf), d(-3.0), NZ, NZ},
        {"(-inf)^2", d(-inf), d(2.0), INF_BITS, PZ},
        {"(-inf)^0.5", d(-inf), d(0.5), NAN_BITS, PZ},
        {"1^nan", d(1.0), d(qnan), NAN_BITS, PZ},
        {"1^inf", d(1.0), d(inf), NAN_BITS, PZ},
        {"2^inf", d(2.0), d(inf), INF_BITS, PZ},
        {"2^-inf", d(2.0), d(-inf), PZ, PZ},
        {"0.5^inf", d(0.5), d(inf), PZ, PZ},
        {"2^1024", d(2.0), d(1024.0), INF_BITS, PZ},
        {"2^-1074", d(2.0), d(-1074.0), 0x0000000000000001, PZ},
        {"2^-1075", d(2.0), d(-1075.0), PZ, PZ},
    };
    for (const BinCase &c : cases) {
        SCOPED_TRACE(c.what);
        tandra r = tandra_pow(c.a, c.b);
        if (c.hi == NAN_BITS) {
            EXPECT_TRUE(std::isnan(tt::hi_of(r)));
            EXPECT_EQ(tt::to_bits(tt::lo_of(r)), PZ);
        } else {
            EXPECT_BITS(r, c.hi, c.lo);
        }
    }
    // NaN from the special-case branches is the canonical one
    EXPECT_BITS(tandra_pow(d(-8.0), d(0.5)), NAN_BITS, PZ);
}

// A pair is integral when both words are, and odd when its low word is (its
// high word when the low word is zero): every double from 2^53 up is even.
// The reference values are MPFR's pow, rounded to the nearest pair.
TEST(Pow, IntegralExponentsBeyondTheDoubleRange)
{
    const BinCase cases[] = {
        {"(-1)^(2^60, 1)", d(-1.0), d(0x1p60, 1.0), MONE, NZ},
        {"(-1)^(2^60, -1)", d(-1.0), d(0x1p60, -1.0), MONE, NZ},
        {"(-1)^(2^60, 2)", d(-1.0), d(0x1p60, 2.0), ONE, PZ},
        {"(-1)^1e19", d(-1.0), d(1e19), ONE, PZ},
        {"(-1)^-1e300", d(-1.0), d(-1e300), ONE, PZ},
        {"(-2)^2^63", d(-2.0), d(0x1p63), INF_BITS, PZ},
        {"(-2)^(2^63, 1)", d(-2.0), d(0x1p63, 1.0), NINF_BITS, NZ},
        {"(-2)^-(2^63, 1)", d(-2.0), d(-0x1p63, -1.0), NZ, NZ},
        {"(-0)^(-2^60, -1)", d(-0.0), d(-0x1p60, -1.0), NINF_BITS, PZ},
        {"(-0)^(2^60, 1)", d(-0.0), d(0x1p60, 1.0), NZ, NZ},
        {"(-0)^(2^60, 2)", d(-0.0), d(0x1p60, 2.0), PZ, PZ},
        {"(-0)^2^60", d(-0.0), d(0x1p60), PZ, PZ},
        {"(-1)^(2^60, 0.5)", d(-1.0), d(0x1p60, 0.5), NAN_BITS, PZ},
        {"(-1)^(3, 2^-60)", d(-1.0), d(3.0, 0x1p-60), NAN_BITS, PZ},
    };
    for (const BinCase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_BITS(tandra_pow(c.a, c.b), c.hi, c.lo);
    }
    // (-1 - 2^-60)^(2^60 + 1) = -e (1 - 2^-61 + ...): MPFR's value, nearest
    // pair, within pow's accuracy
    tt::Mp ref(320);
    tt::set_dd(ref.v, dd_bits(0xc005bf0a8b145769, 0xbca500fcf7c729e9));
    EXPECT_LE(tt::rel_err_ulps106(tandra_pow(d(-1.0, -0x1p-60), d(0x1p60, 1.0)), ref.v), 4.0);
}

// Where the old test read the exponent correctly (a zero low word and an
// integral high word up to 9e18) the result is the same e^(y ln|x|), negated
// for odd y, bit for bit.
TEST(Pow, NegativeBasesKeepTheirBitsWhereTheOldTestWasRight)
{
    std::mt19937_64 rng(21);
    for (int i = 0; i < 4000; ++i) {
        tandra b = tandra_neg(tandra_abs(tt::random_dd(rng, -4, 4)));
        double y = std::ldexp(std::floor(std::ldexp(1.0 + (double)(rng() >> 11) * 0x1p-53, 52)), (int)(rng() % 63) - 52);
        y = std::floor(y) * ((rng() & 1) ? 1.0 : -1.0);
        if (y == 0.0)
            continue;
        tandra e = d(y);
        tandra res = tandra_exp(tandra_mul(e, tandra_log(tandra_abs(b))));
        if (std::fabs(y) < 0x1p53 && ((long long)y & 1))
            res = tandra_neg(res);
        ASSERT_EQ(tt::bits_str(tandra_pow(b, e)), tt::bits_str(res)) << tt::bits_str(b) << " ^ " << y;
    }
}

// exp * ln(base) above 1.34e300 with |ln base| >= 1: the product splits its
// big factor, and must come out finite (then inf or 0 through exp), not NaN.
TEST(Pow, ProductsInTheSplitBand)
{
    const BinCase cases[] = {
        {"10^1e305", d(10.0), d(1e305), INF_BITS, PZ},
        {"10^-1e305", d(10.0), d(-1e305), PZ, PZ},
        {"0.1^1e305", d(0.1), d(1e305), PZ, PZ},
        {"10^1.7e308", d(10.0), d(DBL_MAX), INF_BITS, PZ},
        {"e^-2e300", _tandra_from_raw(_tandra_e_raw), d(-2e300), PZ, PZ},
    };
    for (const BinCase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_BITS(tandra_pow(c.a, c.b), c.hi, c.lo);
    }
    // a big exponent against a small logarithm: ln((1, 2^-990)) = 2^-990, and
    // 1e300 * 2^-990 ~ 0.1, so the result is finite and near e^0.1
    tandra r = tandra_pow(d(1.0, 0x1p-990), d(1e300));
    tt::Mp ref(2200);
    mpfr_set_d(ref.v, 1e300, MPFR_RNDN);
    mpfr_mul_2si(ref.v, ref.v, -990, MPFR_RNDN);
    mpfr_exp(ref.v, ref.v, MPFR_RNDN);
    EXPECT_LE(tt::rel_err_ulps106(r, ref.v), 1e3);
}

TEST(Pow, AccuracyAgainstMpfr)
{
    // x^y over moderate bases and exponents, against MPFR's pow
    std::mt19937_64 rng(5);
    struct Range {
        int bmin, bmax;
        double ymax;
        double bound;
    } ranges[] = {{-4, 4, 8.0, 8.0}, {-30, 30, 10.0, 8.0}, {-1000, 1000, 0.7, 8.0}};
    for (const Range &rg : ranges) {
        Stats st;
        std::uniform_real_distribution<double> uy(-rg.ymax, rg.ymax);
        for (int i = 0; i < 3000; ++i) {
            tandra b = tt::random_dd(rng, rg.bmin, rg.bmax);
            if (tt::hi_of(b) < 0)
                b = tandra_neg(b);
            tandra y = d(uy(rng));
            tt::Mp bb(320), yy(320), r(320);
            tt::set_dd(bb.v, b);
            tt::set_dd(yy.v, y);
            mpfr_pow(r.v, bb.v, yy.v, MPFR_RNDN);
            // y ln x carries |y| times the error of ln x, which is absolute
            // (2^-106) near x = 1 and relative elsewhere: judge against that
            double yh = std::fabs(tt::hi_of(y));
            double cond = std::max({1.0, yh, yh * std::fabs(std::log(tt::hi_of(b)))});
            st.errs.push_back(tt::rel_err_ulps106(tandra_pow(b, y), r.v) / cond);
        }
        double mx = st.max(), med = st.median();
        std::printf("[accuracy] pow    base 2^[%d,%d), |y| < %g: max %.3g  median %.3g  (2^-106 per unit of |y ln x|)\n",
                    rg.bmin, rg.bmax, rg.ymax, mx, med);
        EXPECT_LE(mx, rg.bound);
    }
    // 2^y up to the top of the range; from 2^-969 down the low word of the
    // result is subnormal (as for exp)
    accuracy_lin("2^y", pow2, mpfr_exp2, -960.0, 1024.0, 2e-29 * 0x1p106, 2000);
}

// pow inherits the logarithm near 1: y ln x magnifies its relative error by
// |y ln x|, so a base near 1 with a large exponent was off by up to 5e12
// units.  Bound: 8 (1 + |y ln x|) units wherever |y ln x| <= 700 (below
// 2^-969 relative to 2^-969).  Reference: MPFR's pow, nearest pair.
TEST(Pow, BaseNearOne)
{
    tandra r = tandra_pow(d(-0x1.fffffffff6032p-1, -0x1.298707fcba56ep-55), d(0x1.12d6b6a959p+43));
    EXPECT_LE(err_vs_pair(r, 0x3c11684437222dd0, 0xb88acccefc135eae), 8.0 * (1.0 + 42.9));
    std::mt19937_64 rng(10);
    std::uniform_real_distribution<double> u(-60.0, -1.0), w(-20.0, std::log2(700.0)), l(-0.5, 0.5);
    Stats st;
    for (int i = 0; i < 3000; ++i) {
        double t = std::exp2(u(rng));
        double hi = i % 2 ? 1.0 + t : 1.0 - t;
        volatile double lo_v = l(rng) * std::ldexp(1.0, std::ilogb(hi) - 52);
        double lo = lo_v, s = hi + lo;
        tandra x = d(s, lo - (s - hi));
        double ln_x = std::log1p((hi - 1.0) + lo);
        double y_ln_x = std::exp2(w(rng)) * (i % 4 < 2 ? 1.0 : -1.0);
        tandra y = d(y_ln_x / ln_x);
        tt::Mp xx(2200), yy(2200), ref(320);
        tt::set_dd(xx.v, x);
        tt::set_dd(yy.v, y);
        mpfr_pow(ref.v, xx.v, yy.v, MPFR_RNDN);
        tandra got = tandra_pow(x, y);
        double e;
        if (mpfr_cmp_d(ref.v, 0x1p-969) >= 0) {
            e = tt::rel_err_ulps106(got, ref.v);
        } else { // relative to 2^-969
            mpfr_mul_2si(ref.v, ref.v, 969, MPFR_RNDN);
            e = tt::abs_err_ulps106(tandra_mul(got, d(0x1p969)), ref.v);
        }
        st.add(e / (1.0 + std::fabs(y_ln_x)));
    }
    std::printf("[accuracy] pow    base 1 +- 2^-60 .. 2^-1, |y ln x| <= 700: max %.3g  median %.3g per 1 + |y ln x|\n",
                st.max(), st.median());
    EXPECT_LE(st.max(), 8.0);
}

// ---- hyperbolic functions -------------------------------------------------------------

TEST(Hyperbolic, ReferencePoints)
{
    const UnCase cases[] = {
        {"sinh(1)", tandra_sinh, d(1.0), 0x3ff2cd9fc44eb982, 0x3c96a0092521fc1a},
        {"cosh(1)", tandra_cosh, d(1.0), 0x3ff8b07551d9f550, 0x3c930af4a040065c},
        {"tanh(1)", tandra_tanh, d(1.0), 0x3fe85efab514f394, 0x3c85618caf8a4f11},
        {"sinh(0.5)", tandra_sinh, d(0.5), 0x3fe0acd00fe63b97, 0xbc7ae543b544f28f},
        {"tanh(0.5)", tandra_tanh, d(0.5), 0x3fdd9353d7568af3, 0x3c7944a3b887196a},
        {"sinh(1e-5)", tandra_sinh, d(1e-5), 0x3ee4f8b588e4e940, 0xbb875b2c24ab6696},
        {"tanh(1e-5)", tandra_tanh, d(1e-5), 0x3ee4f8b588e06854, 0xbb81498293480bce},
        {"sinh(-1e-5)", tandra_sinh, d(-1e-5), 0xbee4f8b588e4e940, 0x3b875b2c24ab6696},
        {"tanh(-1e-5)", tandra_tanh, d(-1e-5), 0xbee4f8b588e06854, 0x3b81498293480bce},
        {"sinh(1e-4), general path", tandra_sinh, d(1e-4), 0x3f1a36e2ebd7e992, 0x3bb8df2e9a600000},
        {"sinh(-0)", tandra_sinh, d(-0.0), PZ, PZ},
        {"tanh(-0)", tandra_tanh, d(-0.0), PZ, PZ},
        {"cosh(0)", tandra_cosh, d(0.0), ONE, PZ},
        {"cosh(-0)", tandra_cosh, d(-0.0), ONE, PZ},
        {"tanh(20)", tandra_tanh, d(20.0), ONE, 0xbc639792499b1a24},
        {"tanh(38)", tandra_tanh, d(38.0), ONE, 0xb922188ad6ae3303},
        {"tanh(39)", tandra_tanh, d(39.0), ONE, PZ},
        {"cosh(40)", tandra_cosh, d(40.0), 0x437a220d397972eb, 0xc01d2f27be2e9531},
        {"cosh(-40)", tandra_cosh, d(-40.0), 0x437a220d397972eb, 0xc01d2f27be2e9532},
    };
    check_table(cases, sizeof cases / sizeof cases[0]);
}

TEST(Hyperbolic, SpecialValues)
{
    const tandra odd_nan = dd_bits(0xfff8000000000123, 0x4014000000000000);
    const UnCase cases[] = {
        {"sinh(nan)", tandra_sinh, odd_nan, 0xfff8000000000123, 0x4014000000000000},
        {"cosh(nan)", tandra_cosh, odd_nan, 0xfff8000000000123, 0x4014000000000000},
        {"tanh(nan)", tandra_tanh, odd_nan, 0xfff8000000000123, 0x4014000000000000},
        {"sinh(inf, 3)", tandra_sinh, d(inf, 3.0), INF_BITS, 0x4008000000000000},
        {"sinh(-inf)", tandra_sinh, d(-inf), NINF_BITS, PZ},
        {"cosh(-inf)", tandra_cosh, d(-inf, 3.0), INF_BITS, PZ},
        {"tanh(inf)", tandra_tanh, d(inf), ONE, PZ},
        {"tanh(-inf)", tandra_tanh, d(-inf), MONE, PZ},
        {"tanh(710)", tandra_tanh, d(710.0), ONE, PZ},
        {"tanh(-720)", tandra_tanh, d(-720.0), MONE, PZ},
        {"tanh(-746)", tandra_tanh, d(-746.0), MONE, PZ},
        {"tanh(max arg, 5e-14)", tandra_tanh, d(EXP_MAX, 5e-14), ONE, PZ},
        {"tanh(-max arg, -5e-14)", tandra_tanh, d(-EXP_MAX, -5e-14), MONE, PZ},
        {"sinh(-720)", tandra_sinh, d(-720.0), NINF_BITS, PZ},
        {"sinh(-746)", tandra_sinh, d(-746.0), NINF_BITS, PZ},
        {"cosh(-720)", tandra_cosh, d(-720.0), INF_BITS, PZ},
        {"cosh(-746)", tandra_cosh, d(-746.0), INF_BITS, PZ},
        {"sinh(1e300)", tandra_sinh, d(1e300), INF_BITS, PZ},
        {"cosh(-1e300)", tandra_cosh, d(-1e300), INF_BITS, PZ},
        {"sinh(711)", tandra_sinh, d(711.0), INF_BITS, PZ},
    };
    check_table(cases, sizeof cases / sizeof cases[0]);
}

// Between the overflow of e^x (709.7827) and that of sinh and cosh themselves
// (ln(2 DBL_MAX) = 710.47586) the results are finite: e^|x| / 2.
TEST(Hyperbolic, SinhCoshFiniteUpToTheirOwnOverflow)
{
    const double ovf = 710.4758600739439; // sinh(ovf) ~ DBL_MAX
    const tandra pts[] = {d(EXP_MAX, 5e-14), d(-EXP_MAX, -5e-14), d(EXP_MAX), d(-EXP_MAX), d(710.0),
                          d(-710.0), d(710.4758), d(-710.4758), d(std::nextafter(ovf, 0.0))};
    for (const tandra &x : pts) {
        SCOPED_TRACE(tt::bits_str(x));
        EXPECT_LE(err_of(tandra_sinh, mpfr_sinh, x), 2000.0);
        EXPECT_LE(err_of(tandra_cosh, mpfr_cosh, x), 2000.0);
    }
    EXPECT_BITS(tandra_sinh(d(710.476)), INF_BITS, PZ);
    EXPECT_BITS(tandra_sinh(d(-710.476)), NINF_BITS, PZ);
    EXPECT_BITS(tandra_cosh(d(-710.476)), INF_BITS, PZ);
    // unchanged on the finite side of e^x's threshold: the halved e^x of the
    // big path and (e^x - 1/e^x)/2 agree bit for bit there
    EXPECT_BITS(tandra_sinh(d(EXP_MAX)), 0x7fdfffffffffff2a, 0x7c5b0e263400d2db);
    EXPECT_BITS(tandra_cosh(d(EXP_MAX)), 0x7fdfffffffffff2a, 0x7c5b0e263400d2db);
}

// From |x| ~ 691 the divisor e^x + 1/e^x of tanh lies in the split band of
// the product; the quotient must still be +-1, not NaN.
TEST(Hyperbolic, TanhNearSevenHundred)
{
    for (double x : {691.0, 695.5, 700.0, 705.25, 709.0, 709.78}) {
        SCOPED_TRACE(x);
        EXPECT_BITS(tandra_tanh(d(x)), ONE, PZ);
        EXPECT_BITS(tandra_tanh(d(-x)), MONE, PZ);
    }
}

TEST(Hyperbolic, AccuracyAgainstMpfr)
{
    // Series branch: near 1e-32 up to 2^-17; towards 1e-4 the first omitted
    // term shows (x^7/5040 for sinh, 17x^7/315 for tanh): 2e-28 and 5e-26.
    accuracy("sinh", tandra_sinh, mpfr_sinh, -60, -17, false, 2.0);
    accuracy("tanh", tandra_tanh, mpfr_tanh, -60, -17, false, 2.0);
    accuracy_lin("sinh", tandra_sinh, mpfr_sinh, -1e-4, 1e-4, 2e-28 * 0x1p106, 2000);
    accuracy_lin("tanh", tandra_tanh, mpfr_tanh, -1e-4, 1e-4, 6e-26 * 0x1p106, 2000);
    // General path.  e^x - 1/e^x cancels for small x: the error is absolute
    // there, a few 2^-106.
    accuracy_lin("sinh", tandra_sinh, mpfr_sinh, 1e-4, 1.0, 8.0, 4000, MIXED);
    accuracy_lin("tanh", tandra_tanh, mpfr_tanh, -1.0, 1.0, 8.0, 4000, MIXED);
    accuracy_lin("sinh", tandra_sinh, mpfr_sinh, 1.0, 40.0, 120.0);
    accuracy_lin("cosh", tandra_cosh, mpfr_cosh, -40.0, 40.0, 120.0);
    accuracy_lin("tanh", tandra_tanh, mpfr_tanh, 1.0, 40.0, 8.0);
    // the hundreds, up to the overflow of sinh and cosh: about 3e-29 at -680,
    // 1e-29 on the positive side
    accuracy_lin("sinh", tandra_sinh, mpfr_sinh, -680.0, 710.47, 4e-29 * 0x1p106);
    accuracy_lin("cosh", tandra_cosh, mpfr_cosh, -680.0, 710.47, 4e-29 * 0x1p106);
    accuracy_lin("sinh", tandra_sinh, mpfr_sinh, 680.0, 710.47, 2e-29 * 0x1p106, 1000);
    // 4.3 on this sample; 10 seen on others (a -march=native build draws other
    // arguments, since std::uniform_real_distribution then fuses its scaling)
    accuracy_lin("tanh", tandra_tanh, mpfr_tanh, -709.0, 709.0, 16.0);
}

// ---- rounding and remainder ---------------------------------------------------------------

TEST(Rounding, Table)
{
    const double p60 = 0x1p60;
    const UnCase cases[] = {
        {"floor(5, -1e-20)", tandra_floor, d(5.0, -1e-20), 0x4010000000000000, PZ},
        {"ceil(5, 1e-20)", tandra_ceil, d(5.0, 1e-20), 0x4018000000000000, PZ},
        {"floor(5, 1e-20)", tandra_floor, d(5.0, 1e-20), 0x4014000000000000, PZ},
        {"ceil(-5, -1e-20)", tandra_ceil, d(-5.0, -1e-20), 0xc014000000000000, NZ},
        {"trunc(5, -1e-20)", tandra_trunc, d(5.0, -1e-20), 0x4010000000000000, PZ},
        {"trunc(-5, 1e-20)", tandra_trunc, d(-5.0, 1e-20), 0xc010000000000000, PZ},
        {"trunc(2.75)", tandra_trunc, d(2.75), 0x4000000000000000, PZ},
        {"trunc(-2.75)", tandra_trunc, d(-2.75), 0xc000000000000000, PZ},
        {"floor(2^60, 0.5)", tandra_floor, d(p60, 0.5), 0x43b0000000000000, PZ},
        {"ceil(2^60, 0.5)", tandra_ceil, d(p60, 0.5), 0x43b0000000000000, ONE},
        {"trunc(2^60, -0.5)", tandra_trunc, d(p60, -0.5), 0x43b0000000000000, MONE},
        {"round(2.5)", tandra_round, d(2.5), 0x4008000000000000, PZ},
        {"round(-2.5)", tandra_round, d(-2.5), 0xc008000000000000, PZ},
        {"round(0.5)", tandra_round, d(0.5), ONE, PZ},
        {"round(-0.5)", tandra_round, d(-0.5), MONE, PZ},
        {"round(1.5)", tandra_round, d(1.5), 0x4000000000000000, PZ},
        {"round(0.5, -1e-20)", tandra_round, d(0.5, -1e-20), PZ, PZ},
        {"round(-0.5, 1e-20)", tandra_round, d(-0.5, 1e-20), PZ, PZ},
        {"floor(-0)", tandra_floor, d(-0.0), PZ, PZ},
        {"ceil(-0.5)", tandra_ceil, d(-0.5), PZ, PZ},
        {"trunc(-0.5)", tandra_trunc, d(-0.5), PZ, PZ},
        {"round(-0)", tandra_round, d(-0.0), PZ, PZ},
        {"floor(-1.5, 1e-17)", tandra_floor, d(-1.5, 1e-17), 0xc000000000000000, PZ},
        // already integral, with an odd low word of 2^52 or more: unchanged
        {"round(2^110, 2^52+1)", tandra_round, d(0x1p110, 0x1p52 + 1), 0x46d0000000000000, 0x4330000000000001},
        {"round(-2^110, -(2^52+1))", tandra_round, d(-0x1p110, -0x1p52 - 1), 0xc6d0000000000000, 0xc330000000000001},
        {"round(huge, odd lo)", tandra_round, tt::dd_bits(0x759c0300001a420d, 0x4331f8433f1a03f5),
         0x759c0300001a420d, 0x4331f8433f1a03f5},
    };
    check_table(cases, sizeof cases / sizeof cases[0]);
    const double p52 = 0x1p52;
    const UnCase rint_cases[] = {
        {"rint(2.5)", tandra_rint, d(2.5), 0x4000000000000000, PZ},
        {"rint(3.5)", tandra_rint, d(3.5), 0x4010000000000000, PZ},
        {"rint(-2.5)", tandra_rint, d(-2.5), 0xc000000000000000, PZ},
        {"rint(0.5)", tandra_rint, d(0.5), PZ, PZ},
        {"rint(-0.5)", tandra_rint, d(-0.5), NZ, PZ},
        {"rint(-0.3)", tandra_rint, d(-0.3), NZ, PZ},
        {"rint(-0)", tandra_rint, d(-0.0), NZ, PZ},
        {"rint(2.5, 1e-20)", tandra_rint, d(2.5, 1e-20), 0x4008000000000000, PZ},
        {"rint(3.5, -1e-20)", tandra_rint, d(3.5, -1e-20), 0x4008000000000000, PZ},
        {"rint(-0.5, -1e-20)", tandra_rint, d(-0.5, -1e-20), MONE, PZ},
        {"rint(0.5, -1e-20)", tandra_rint, d(0.5, -1e-20), PZ, PZ},
        {"rint(5, -1e-20)", tandra_rint, d(5.0, -1e-20), 0x4014000000000000, PZ},
        // halfway in the low word: the parity of hi + lo decides
        {"rint(2^60, 0.5)", tandra_rint, d(p60, 0.5), 0x43b0000000000000, PZ},
        {"rint(2^60, 1.5)", tandra_rint, d(p60, 1.5), 0x43b0000000000000, 0x4000000000000000},
        {"rint(2^60, -0.5)", tandra_rint, d(p60, -0.5), 0x43b0000000000000, PZ},
        {"rint(2^52 + 2, 0.5)", tandra_rint, d(p52 + 2.0, 0.5), 0x4330000000000002, PZ},
        {"rint(-(2^52 + 2), -0.5)", tandra_rint, d(-p52 - 2.0, -0.5), 0xc330000000000002, PZ},
        {"rint(2^52 + 1, -0.25)", tandra_rint, d(p52 + 1.0, -0.25), 0x4330000000000001, PZ},
        {"rint(2^60, 0.75)", tandra_rint, d(p60, 0.75), 0x43b0000000000000, ONE},
        {"rint(2^110, 2^52+1)", tandra_rint, d(0x1p110, 0x1p52 + 1), 0x46d0000000000000, 0x4330000000000001},
        {"rint(+inf)", tandra_rint, d(inf), INF_BITS, PZ},
        {"rint(-inf)", tandra_rint, d(-inf), NINF_BITS, PZ},
        {"rint(NaN)", tandra_rint, d(qnan), NAN_BITS, PZ},
    };
    check_table(rint_cases, sizeof rint_cases / sizeof rint_cases[0]);
    for (auto f : {tandra_floor, tandra_ceil, tandra_trunc, tandra_round}) {
        EXPECT_TRUE(std::isnan(tt::hi_of(f(d(qnan)))));
        // an infinite hi is kept; the renormalising sum inf - inf leaves a
        // NaN low word, which classification ignores
        for (double v : {inf, -inf}) {
            tandra r = f(d(v));
            EXPECT_EQ(tt::hi_of(r), v);
            EXPECT_TRUE(std::isnan(tt::lo_of(r)));
        }
    }
}

// trunc is ceil below zero and floor otherwise, bit for bit; round lands on
// the nearest integer of the full pair.
TEST(Rounding, RandomPairsAgainstMpfr)
{
    std::mt19937_64 rng(11);
    for (int i = 0; i < 20000; ++i) {
        tandra x = tt::random_dd(rng, -3, 100);
        double hi = tt::hi_of(x);
        if (rng() % 4 == 0) // integral hi, so that lo decides
            x = d(std::round(hi), (rng() & 1 ? 1.0 : -1.0) * std::ldexp(1.0, std::ilogb(hi) - 60));
        else if (rng() % 8 == 0) // halfway in hi or in lo: ties for round and rint
            x = std::fabs(hi) < 0x1p40 ? d(std::floor(hi) + 0.5, (double)((int)(rng() % 3) - 1) * 0x1p-80)
                                       : d(0x1p60 + 256.0 * (double)(rng() % 1000),
                                           (rng() & 1 ? 1.0 : -1.0) * ((double)(rng() % 100) + 0.5));
        bool neg = tt::hi_of(x) < 0 || (tt::hi_of(x) == 0 && tt::lo_of(x) < 0);
        EXPECT_EQ(tt::bits_str(tandra_trunc(x)), tt::bits_str(neg ? tandra_ceil(x) : tandra_floor(x)));
        tt::Mp v(2200), r(2200);
        tt::set_dd(v.v, x);
        struct {
            tandra got;
            int (*f)(mpfr_ptr, mpfr_srcptr);
        } ops[] = {{tandra_floor(x), mpfr_floor}, {tandra_ceil(x), mpfr_ceil}, {tandra_trunc(x), mpfr_trunc},
                   {tandra_round(x), mpfr_round},
                   {tandra_rint(x), [](mpfr_ptr r, mpfr_srcptr a) { return mpfr_rint(r, a, MPFR_RNDN); }}};
        for (auto &op : ops) {
            op.f(r.v, v.v);
            ASSERT_EQ(tt::rel_err_ulps106(op.got, r.v), 0.0) << tt::bits_str(x);
        }
    }
}

TEST(Fmod, Table)
{
    const BinCase cases[] = {
        {"fmod(7, 3)", d(7.0), d(3.0), ONE, PZ},
        {"fmod(-7, 3)", d(-7.0), d(3.0), MONE, PZ},
        {"fmod(7, -3)", d(7.0), d(-3.0), ONE, PZ},
        {"fmod(6, 3)", d(6.0), d(3.0), PZ, PZ},
        {"fmod(-6, 3)", d(-6.0), d(3.0), PZ, PZ},
        {"fmod(-0, 3)", d(-0.0), d(3.0), PZ, PZ},
        {"fmod(5.5, 1)", d(5.5), d(1.0), 0x3fe0000000000000, PZ},
        {"fmod((5, -1e-20), 1)", d(5.0, -1e-20), d(1.0), ONE, 0xbbc79ca10c924223},
    };
    for (const BinCase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_BITS(tandra_fmod(c.a, c.b), c.hi, c.lo);
    }
    for (double a : {0.0, 1.0, -3.5, 1e300}) {
        SCOPED_TRACE(a);
        EXPECT_BITS(tandra_fmod(d(a), d(0.0)), NAN_BITS, PZ);
        EXPECT_BITS(tandra_fmod(d(a), d(-0.0)), NAN_BITS, PZ);
        // an infinite divisor leaves a finite dividend as it is
        EXPECT_BITS(tandra_fmod(d(a, a / 0x1p60), d(inf)), tt::to_bits(a), tt::to_bits(a / 0x1p60));
        EXPECT_BITS(tandra_fmod(d(a), d(-inf)), tt::to_bits(a), PZ);
        EXPECT_BITS(tandra_fmod(d(a), d(qnan)), NAN_BITS, PZ);
    }
    for (double a : {inf, -inf, qnan})
        EXPECT_BITS(tandra_fmod(d(a), d(3.0)), NAN_BITS, PZ);
}

// The remainder is exact at every quotient size: one division and a
// truncation pick the neighbouring integer when x/y is within an ulp of one,
// and the rounded product t*y loses the remainder's digits as t grows.
// Reference values: MPFR's fmod of the exact pairs, nearest pair.
TEST(Fmod, ExactAtEveryQuotientSize)
{
    const tandra one_tenth = d(0x1.999999999999ap-4, -0x1.999999999999ap-58); // pair nearest 0.1
    const BinCase cases[] = {
        // nearest pairs to 1.1 and 0.1: the quotient is 10.999... (the old
        // formula took 11 and gave 0)
        {"fmod(1.1, 0.1)", d(0x1.199999999999ap+0, -0x1.999999999999ap-54), one_tenth, 0x3fb999999999999a,
         0xbc5999999999999c},
        {"fmod(1e30, 0.1)", d(1e30), one_tenth, 0x3f693e5939a08cea, PZ},
        {"fmod(1e30, 0.1 double)", d(1e30), d(0.1), 0x3fb3305930336ace, PZ},
        {"fmod(DBL_MAX, 3)", d(DBL_MAX), d(3.0), 0x4000000000000000, PZ},
        {"fmod(-DBL_MAX, 3)", d(-DBL_MAX), d(3.0), 0xc000000000000000, PZ},
        {"fmod(1e305, 1.5)", d(1e305), d(1.5), ONE, PZ},
        {"fmod(2^1023, 2^-1074)", d(0x1p1023), d(0x1p-1074), PZ, PZ},
        {"fmod(2^1023, 3 * 2^-1074)", d(0x1p1023), d(0x1.8p-1073), 0x0000000000000002, PZ},
        {"fmod((2^60, 1), 2^60)", d(0x1p60, 1.0), d(0x1p60), ONE, PZ},
        // 2^59 - 1 - 2^-60 needs 120 bits: the nearest pair
        {"fmod((2^60, -1), (2^59, 2^-60))", d(0x1p60, -1.0), d(0x1p59, 0x1p-60), 0x43a0000000000000, MONE},
        // r - RN(r) rounds to half an ulp of RN(r): the pair in normal form
        // is (0x1.9ced9e44cedd8p-59, -2^-112), not (...d7p-59, +2^-112)
        {"fmod(tie of the low word)", d(0x1.4ce7f8b8dfc32p+88, -0x1.4ce7f8b8dfc32p-61),
         d(0x1.36f1c89f1fc32p-58, 0x1.36f1c89f1fc32p-428), 0x3c49ced9e44cedd8, 0xb8f0000000000000},
    };
    for (const BinCase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_BITS(tandra_fmod(c.a, c.b), c.hi, c.lo);
    }
}

// Random pairs at quotients 1 ... 2^2000 and with x = n y + tiny for n up to
// 2^20: the result is MPFR's exact remainder rounded to the nearest pair,
// bit for bit.
TEST(Fmod, ExactForRandomPairs)
{
    std::mt19937_64 rng(13);
    for (int i = 0; i < 20000; ++i) {
        tandra b = tt::random_dd(rng, -60, 60);
        tandra a;
        switch (i % 4) {
        case 0: {
            // n y + tiny
            double n = std::floor(std::ldexp(1.0 + (double)(rng() >> 11) * 0x1p-53, (int)(rng() % 20)));
            tandra tiny = tt::random_dd(rng, -20, 0);
            a = tandra_add(tandra_mul(d(n), b), d(std::ldexp(tt::hi_of(tiny), std::ilogb(tt::hi_of(b)) - 100)));
            break;
        }
        case 1: a = tt::random_dd(rng, -60, 120); break;
        case 2: a = tt::random_dd(rng, 200, 1000); break;
        default: a = d(tt::hi_of(tt::random_dd(rng, -60, 120))); b = d(tt::hi_of(b)); break;
        }
        tt::Mp av(2200), bv(2200), r(2200), lo(2200);
        tt::set_dd(av.v, a);
        tt::set_dd(bv.v, b);
        mpfr_fmod(r.v, av.v, bv.v, MPFR_RNDN);
        double hi = mpfr_get_d(r.v, MPFR_RNDN);
        mpfr_sub_d(lo.v, r.v, hi, MPFR_RNDN);
        double l = mpfr_get_d(lo.v, MPFR_RNDN);
        double sum = hi + l; // in normal form: hi = RN(hi + lo)
        l = l - (sum - hi);
        hi = sum;
        if (hi == 0.0)
            hi = l = 0.0; // a zero remainder is +0
        if (l == 0.0)
            l = 0.0;
        ASSERT_EQ(tt::bits_str(tandra_fmod(a, b)), tt::bits_str(tt::to_bits(hi), tt::to_bits(l)))
            << tt::bits_str(a) << " mod " << tt::bits_str(b);
    }
}

// Where one division and a truncation already gave the exact remainder (most
// pairs with small quotients), the bits are those of that formula.
TEST(Fmod, SameBitsWhereTheOneDivisionFormulaWasExact)
{
    std::mt19937_64 rng(17);
    int compared = 0;
    for (int i = 0; i < 20000; ++i) {
        tandra a = tt::random_dd(rng, -10, 40), b = tt::random_dd(rng, -10, 10);
        if (i % 2) {
            a = d(tt::hi_of(a));
            b = d(tt::hi_of(b));
        }
        tandra old = tandra_sub(a, tandra_mul(tandra_trunc(tandra_div(a, b)), b));
        tt::Mp av(2200), bv(2200), r(2200), o(2200);
        tt::set_dd(av.v, a);
        tt::set_dd(bv.v, b);
        tt::set_dd(o.v, old);
        mpfr_fmod(r.v, av.v, bv.v, MPFR_RNDN);
        if (!mpfr_equal_p(r.v, o.v))
            continue;
        ++compared;
        ASSERT_EQ(tt::bits_str(tandra_fmod(a, b)), tt::bits_str(old)) << tt::bits_str(a) << " mod " << tt::bits_str(b);
    }
    EXPECT_GT(compared, 10000);
}
