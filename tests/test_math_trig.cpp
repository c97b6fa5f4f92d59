// Circular and inverse circular functions: bit-exact tables for the special
// values, signed zeros and quadrants; the exact reduction of huge arguments;
// random accuracy checks against MPFR per function and range.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <vector>

#include "test_util.hpp"
#include "tandra.h"
#include "tandra_math.h"

using tt::dd_bits;
using tt::from_bits;

namespace {

const uint64_t ONE = 0x3ff0000000000000ull, NONE = 0xbff0000000000000ull;
// pi/2 and pi pairs, and their negations
const uint64_t PIO2_HI = 0x3ff921fb54442d18ull, PIO2_LO = 0x3c91a62633145c07ull;
const uint64_t NPIO2_HI = 0xbff921fb54442d18ull, NPIO2_LO = 0xbc91a62633145c07ull;
const uint64_t PI_HI = 0x400921fb54442d18ull, PI_LO = 0x3ca1a62633145c07ull;
const uint64_t NPI_HI = 0xc00921fb54442d18ull, NPI_LO = 0xbca1a62633145c07ull;

const tandra pio2 = dd_bits(PIO2_HI, PIO2_LO);
const tandra pi_pair = dd_bits(PI_HI, PI_LO);

using MpUnary = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

// f(x) to 256 bits, the argument taken exactly
void mp_ref(MpUnary f, tandra x, mpfr_t out)
{
    tt::Mp xa(2200);
    tt::set_dd(xa.v, x);
    f(out, xa.v, MPFR_RNDN);
}

double err_of(tandra got, MpUnary f, tandra x)
{
    tt::Mp ref(256);
    mp_ref(f, x, ref.v);
    return tt::rel_err_ulps106(got, ref.v);
}

using tt::abs_err_ulps106;

// The error statistics of the tests, printed in one line.
struct Stats : tt::ErrorStats {
    void print(const char *what) const
    {
        std::printf("[ errors   ] %-28s max %8.3g  median %8.3g  (2^-106, n=%zu)\n", what, max(), median(), count());
    }
};

// A random pair of either sign with |hi| uniform in [a, b).
tandra random_in(std::mt19937_64 &rng, double a, double b)
{
    std::uniform_real_distribution<double> u(a, b);
    double hi = u(rng);
    if (rng() & 1)
        hi = -hi;
    double lo = std::ldexp(std::uniform_real_distribution<double>(-0.5, 0.5)(rng), std::ilogb(hi) - 52);
    double s = hi + lo;
    return d(s, lo - (s - hi));
}

enum Fn { SIN, COS, TAN };

tandra apply(Fn f, tandra x)
{
    switch (f) {
    case SIN: return tandra_sin(x);
    case COS: return tandra_cos(x);
    default: return tandra_tan(x);
    }
}

MpUnary mp_of(Fn f) { return f == SIN ? mpfr_sin : f == COS ? mpfr_cos : mpfr_tan; }
const char *name_of(Fn f) { return f == SIN ? "sin" : f == COS ? "cos" : "tan"; }

struct Case {
    const char *what;
    tandra x;
    uint64_t hi, lo;
};

void expect_table(tandra (*fn)(tandra), const std::vector<Case> &cases)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_BITS(fn(c.x), c.hi, c.lo);
    }
}

} // namespace

// ---- sine, cosine, tangent: special values ---------------------------------

TEST(SinCos, SpecialValueTable)
{
    const tandra npio2 = tandra_neg(pio2);
    expect_table(tandra_sin, {
                                 {"+0", d(0.0), PZ, PZ},
                                 {"-0", d(-0.0, -0.0), PZ, PZ},
                                 {"pi/2 pair", pio2, ONE, PZ},
                                 {"-pi/2 pair", npio2, NONE, NZ},
                                 {"pi pair", pi_pair, NZ, NZ},
                                 {"nan", d(qnan), NAN_BITS, PZ},
                                 {"+inf", d(inf), NAN_BITS, PZ},
                                 {"-inf", d(-inf, 1.0), NAN_BITS, PZ},
                             });
    expect_table(tandra_cos, {
                                 {"+0", d(0.0), ONE, PZ},
                                 {"-0", d(-0.0, -0.0), ONE, PZ},
                                 {"pi/2 pair", pio2, NZ, NZ},
                                 {"-pi/2 pair", npio2, PZ, PZ},
                                 {"pi pair", pi_pair, NONE, NZ},
                                 {"nan", d(qnan, 1.0), NAN_BITS, PZ},
                                 {"-inf", d(-inf), NAN_BITS, PZ},
                             });
    expect_table(tandra_tan, {
                                 {"+0", d(0.0), PZ, PZ},
                                 {"pi/2 pair", pio2, NINF_BITS, PZ},
                                 {"-pi/2 pair", npio2, NINF_BITS, PZ},
                             });
    EXPECT_TRUE(std::isnan(tt::hi_of(tandra_tan(d(inf)))));
    EXPECT_TRUE(std::isnan(tt::hi_of(tandra_tan(d(qnan)))));
}

// One point per quadrant and sign: signs of both outputs, and the tangent
// as their quotient.  Also sin(-x) = -sin(x), cos(-x) = cos(x) bit for bit,
// on both reduction paths (the exact one negates its fixed-point sum).
TEST(SinCos, QuadrantsAndSymmetry)
{
    for (int k = -8; k <= 8; ++k) {
        tandra x = tandra_add(tandra_mul(d(k), pio2), d(0.25));
        SCOPED_TRACE(k);
        int q = ((k % 4) + 4) % 4;
        tandra s, c;
        tandra_sincos(x, &s, &c);
        const bool s_pos = (q == 0 || q == 1), c_pos = (q == 0 || q == 3);
        EXPECT_EQ(tt::hi_of(s) > 0, s_pos);
        EXPECT_EQ(tt::hi_of(c) > 0, c_pos);
        EXPECT_BITS(tandra_sin(x), tt::to_bits(tt::hi_of(s)), tt::to_bits(tt::lo_of(s)));
        EXPECT_BITS(tandra_cos(x), tt::to_bits(tt::hi_of(c)), tt::to_bits(tt::lo_of(c)));
        tandra t = tandra_div(s, c);
        EXPECT_BITS(tandra_tan(x), tt::to_bits(tt::hi_of(t)), tt::to_bits(tt::lo_of(t)));
        EXPECT_LE(err_of(s, mpfr_sin, x), 8.0);
        EXPECT_LE(err_of(c, mpfr_cos, x), 8.0);
    }
    std::mt19937_64 rng(11);
    for (int i = 0; i < 3000; ++i) {
        tandra x = tt::random_dd(rng, -30, i < 2000 ? 53 : 1024);
        tandra s = tandra_sin(x), c = tandra_cos(x), sn = tandra_sin(tandra_neg(x)),
               cn = tandra_cos(tandra_neg(x));
        ASSERT_EQ(tt::bits_str(sn), tt::bits_str(tandra_neg(s))) << tt::bits_str(x);
        ASSERT_EQ(tt::bits_str(cn), tt::bits_str(c)) << tt::bits_str(x);
    }
}

// x*2/pi rounding to exactly 0.5 (a halfway case for round): k = 1, r near
// -pi/4, and both outputs still accurate.
TEST(SinCos, HalfwayQuotientRoundsAwayFromZero)
{
    double x = 0.7853981633974483;
    int found = 0;
    for (int i = -64; i <= 64 && !found; ++i) {
        double xi = x;
        for (int j = 0; j < std::abs(i); ++j)
            xi = std::nextafter(xi, i < 0 ? 0.0 : 1.0);
        if (tt::hi_of(tandra_mul(d(xi), _tandra_from_raw(_tandra_two_over_pi_raw))) == 0.5) {
            for (double sgn : {1.0, -1.0}) {
                tandra a = d(sgn * xi);
                EXPECT_LE(err_of(tandra_sin(a), mpfr_sin, a), 8.0);
                EXPECT_LE(err_of(tandra_cos(a), mpfr_cos, a), 8.0);
            }
            found = 1;
        }
    }
    EXPECT_TRUE(found);
}

// ---- huge arguments ------------------------------------------------------

// Results of the exact reduction: relative error against MPFR, in 2^-106
// units, for notable arguments: powers of two and ten, DBL_MAX, the double
// nearest a multiple of pi/2 (x mod pi/2 ~ 4.7e-19), pairs whose low word
// matters, and 1e16..9e18, where reading k from the rounded x*2/pi once
// gave sines of 1e44.
TEST(SinCosHuge, NotableArguments)
{
    const tandra xs[] = {
        d(1e22),
        d(9e18),
        d(-9e18),
        d(4e18),
        d(1e18),
        d(3e16),
        d(std::nextafter(0x1p53, inf)),
        d(0x1p1000),
        d(DBL_MAX),
        d(-DBL_MAX),
        d(DBL_MAX, -0x1p969),
        d(0x1.0000000000001p63),
        d(1e19, 1.0),
        d(1e19, -1.0),
        d(1e19, 1e-300),
        d(0x1.6ac5b262ca1ffp849), // 6381956970095103 * 2^797
        d(1e300, 1e280),          // not in normal form: both words enter
        d(0x1p1023, 0x1p-1074),
        d(1e100, 0.5),
    };
    for (const tandra &x : xs)
        for (Fn f : {SIN, COS, TAN}) {
            SCOPED_TRACE(std::string(name_of(f)) + " " + tt::bits_str(x));
            tandra y = apply(f, x);
            EXPECT_LE(err_of(y, mp_of(f), x), 16.0);
        }
    // sin(1e22) is -0.8522008497671888017727058937530...
    tandra s = tandra_sin(d(1e22));
    EXPECT_NEAR(tt::hi_of(s), -0.85220084976718880, 1e-16);
}

// The low word is reduced too: (1e19, 1) and (1e19, 0) differ by about
// cos(1e19) in the sine.
TEST(SinCosHuge, LowWordIsNotDiscarded)
{
    tandra a = tandra_sin(d(1e19, 1.0)), b = tandra_sin(d(1e19, 0.0));
    EXPECT_NE(tt::bits_str(a), tt::bits_str(b));
    EXPECT_GT(std::fabs(tt::hi_of(a) - tt::hi_of(b)), 0.1);
}

// Pairs out of normal form whose low word carries the value past 2^53, or is
// not finite: the reduction must neither convert an out-of-range double to an
// integer nor lose the low word.
TEST(SinCosHuge, MalformedPairs)
{
    tandra v = tandra_sin(d(1.0, 1e22));
    tt::Mp ref(256);
    mpfr_set_d(ref.v, 1.0, MPFR_RNDN);
    mpfr_add_d(ref.v, ref.v, 1e22, MPFR_RNDN);
    mpfr_sin(ref.v, ref.v, MPFR_RNDN);
    EXPECT_LE(tt::rel_err_ulps106(v, ref.v), 16.0);
    for (tandra x : {d(1.0, inf), d(1e17, -inf), d(0.5, std::numeric_limits<double>::quiet_NaN()), d(1e300, inf)}) {
        EXPECT_TRUE(std::isnan(tt::hi_of(tandra_sin(x)))) << tt::bits_str(x);
        EXPECT_TRUE(std::isnan(tt::hi_of(tandra_cos(x)))) << tt::bits_str(x);
        EXPECT_TRUE(std::isnan(tt::hi_of(tandra_tan(x)))) << tt::bits_str(x);
    }
}

// A pair whose low word cancels the high word's distance to a multiple of
// pi/2 except for ~2^-55: the result is near zero (sine) or near +-1 and the
// reduction keeps its relative accuracy there.
TEST(SinCosHuge, CancellationBetweenWords)
{
    for (double hi : {1e22, 0x1p1000, DBL_MAX, 0x1.6ac5b262ca1ffp849, 3e18 * 7.0}) {
        // delta = hi - k pi/2 for the nearest k; lo = -RN(delta)
        tt::Mp x(2200), pio2m(2400), k(2400), delta(2400);
        mpfr_set_d(x.v, hi, MPFR_RNDN);
        mpfr_const_pi(pio2m.v, MPFR_RNDN);
        mpfr_div_2ui(pio2m.v, pio2m.v, 1, MPFR_RNDN);
        mpfr_div(k.v, x.v, pio2m.v, MPFR_RNDN);
        mpfr_rint(k.v, k.v, MPFR_RNDN);
        mpfr_mul(delta.v, k.v, pio2m.v, MPFR_RNDN);
        mpfr_sub(delta.v, x.v, delta.v, MPFR_RNDN);
        double lo = -mpfr_get_d(delta.v, MPFR_RNDN);
        tandra xx = d(hi, lo);
        SCOPED_TRACE(tt::bits_str(xx));
        for (Fn f : {SIN, COS, TAN})
            EXPECT_LE(err_of(apply(f, xx), mp_of(f), xx), 16.0) << name_of(f);
        EXPECT_LT(std::fabs(tt::hi_of(tandra_sin(xx)) * tt::hi_of(tandra_cos(xx))), 1e-15);
    }
}

// |hi| = 2^53 itself stays on the pi/2-pair path, whose absolute error
// grows like 2^-106 |x| (about 2^-53 there); the next double up takes the
// exact reduction.
TEST(SinCosHuge, BoundaryOfTheExactReduction)
{
    for (double sgn : {1.0, -1.0}) {
        tandra at = d(sgn * 0x1p53), above = d(sgn * std::nextafter(0x1p53, inf));
        tt::Mp ref(256);
        mp_ref(mpfr_sin, at, ref.v);
        double e_at = abs_err_ulps106(tandra_sin(at), ref.v);
        EXPECT_LT(e_at, 0x1p56);
        EXPECT_GT(e_at, 0x1p20); // not the exact reduction
        EXPECT_LE(err_of(tandra_sin(above), mpfr_sin, above), 16.0);
    }
}

TEST(SinCosHuge, RandomArgumentsAgainstMpfr)
{
    std::mt19937_64 rng(2024);
    struct Range {
        const char *what;
        int emin, emax;
    } ranges[] = {{"2^53..2^100", 53, 100}, {"2^100..2^1024", 100, 1024}};
    for (const Range &r : ranges)
        for (Fn f : {SIN, COS, TAN}) {
            Stats st;
            for (int i = 0; i < 3000; ++i) {
                tandra x = tt::random_dd(rng, r.emin, r.emax);
                double e = err_of(apply(f, x), mp_of(f), x);
                st.add(e);
                ASSERT_LE(e, 64.0) << name_of(f) << " " << tt::bits_str(x);
            }
            std::string w = std::string(name_of(f)) + " " + r.what;
            st.print(w.c_str());
        }
}

// ---- sine, cosine, tangent: accuracy below 1e6 ------------------------------

// Below |x| = pi/4 there is no reduction: relative error of the polynomials.
// Further out the pi/2 pair leaves an absolute error of about 2^-106 |x|,
// which is asserted as such (relative errors are printed for the record).
TEST(SinCosAccuracy, RandomArgumentsAgainstMpfr)
{
    std::mt19937_64 rng(7);
    struct Range {
        const char *what;
        double a, b;
    } ranges[] = {{"|x|<pi/4", 0.0, 0.78}, {"pi/4..100", 0.78, 100.0}, {"100..1e6", 100.0, 1e6}};
    for (const Range &r : ranges)
        for (Fn f : {SIN, COS, TAN}) {
            Stats rel, absx;
            for (int i = 0; i < 4000; ++i) {
                tandra x = random_in(rng, r.a, r.b);
                tandra y = apply(f, x);
                tt::Mp ref(256);
                mp_ref(mp_of(f), x, ref.v);
                double e = tt::rel_err_ulps106(y, ref.v);
                rel.add(e);
                double ax = std::fabs(tt::hi_of(x));
                if (r.b < 1.0 || f == TAN) {
                    // tan = s/c: relative, magnified near poles by 1/|c|
                    double cosx = std::fabs(std::cos(tt::hi_of(x)));
                    double sinx = std::fabs(std::sin(tt::hi_of(x)));
                    double bound = 16.0 + (r.b < 1.0 ? 0.0 : 2.0 * ax / (cosx * sinx));
                    ASSERT_LE(e, bound) << name_of(f) << " " << tt::bits_str(x);
                } else {
                    double ea = abs_err_ulps106(y, ref.v);
                    absx.add(ea / ax);
                    ASSERT_LE(ea, 8.0 * std::fabs(mpfr_get_d(ref.v, MPFR_RNDN)) + 2.0 * ax)
                        << name_of(f) << " " << tt::bits_str(x);
                }
            }
            std::string w = std::string(name_of(f)) + " " + r.what;
            rel.print(w.c_str());
            if (absx.count() != 0)
                absx.print((w + " abs/|x|").c_str());
        }
}

// ---- arctangent ------------------------------------------------------------

TEST(Atan, SpecialValueTable)
{
    expect_table(tandra_atan, {
                                  {"+0", d(0.0), PZ, PZ},
                                  {"-0", d(-0.0, -0.0), PZ, PZ},
                                  {"+inf", d(inf), PIO2_HI, PIO2_LO},
                                  {"-inf", d(-inf), NPIO2_HI, NPIO2_LO},
                                  {"1e300", d(1e300), PIO2_HI, PIO2_LO},
                                  {"-1e300", d(-1e300), NPIO2_HI, NPIO2_LO},
                                  {"nan", d(qnan), NAN_BITS, PZ},
                              });
    // |hi| = 1 takes the direct path, the next double up the reciprocal one;
    // both are accurate
    for (tandra x : {d(1.0, 1e-20), d(1.0, -1e-20), d(-1.0, 1e-20), d(std::nextafter(1.0, 2.0)),
                     d(-std::nextafter(1.0, 2.0)), d(1.0)})
        EXPECT_LE(err_of(tandra_atan(x), mpfr_atan, x), 8.0) << tt::bits_str(x);
}

TEST(Atan2, SpecialValueTable)
{
    struct C2 {
        const char *what;
        tandra y, x;
        uint64_t hi, lo;
    } cases[] = {
        {"(+0,+0)", d(0.0), d(0.0), PZ, PZ},
        {"(-0,+0)", d(-0.0), d(0.0), NZ, PZ},
        {"(+0,-0)", d(0.0), d(-0.0), PI_HI, PI_LO},
        {"(-0,-0)", d(-0.0), d(-0.0), NPI_HI, NPI_LO},
        {"(1,+0)", d(1.0), d(0.0), PIO2_HI, PIO2_LO},
        {"(1,-0)", d(1.0), d(-0.0), PIO2_HI, PIO2_LO},
        {"(-1,+0)", d(-1.0), d(0.0), NPIO2_HI, NPIO2_LO},
        {"(+inf,-0)", d(inf), d(-0.0), PIO2_HI, PIO2_LO},
        {"(-inf,+0)", d(-inf), d(0.0), NPIO2_HI, NPIO2_LO},
        {"(-0,-2)", d(-0.0), d(-2.0), PI_HI, PI_LO},
        {"(+0,-2)", d(0.0), d(-2.0), PI_HI, PI_LO},
        {"(3,+inf)", d(3.0), d(inf), PZ, PZ},
        {"(-3,+inf)", d(-3.0), d(inf), PZ, PZ},
        {"(3,-inf)", d(3.0), d(-inf), PI_HI, PI_LO},
        {"(-3,-inf)", d(-3.0), d(-inf), NPI_HI, NPI_LO},
        {"(+inf,2)", d(inf), d(2.0), PIO2_HI, PIO2_LO},
        {"(-inf,2)", d(-inf), d(2.0), NPIO2_HI, NPIO2_LO},
        {"(+inf,-2)", d(inf), d(-2.0), PIO2_HI, PIO2_LO},
        {"(-inf,-2)", d(-inf), d(-2.0), NPIO2_HI, NPIO2_LO},
        {"(nan,1)", d(qnan), d(1.0), NAN_BITS, PZ},
        {"(1,nan)", d(1.0), d(qnan), NAN_BITS, PZ},
    };
    for (const C2 &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_BITS(tandra_atan2(c.y, c.x), c.hi, c.lo);
    }
    EXPECT_TRUE(std::isnan(tt::hi_of(tandra_atan2(d(inf), d(inf)))));
    EXPECT_TRUE(std::isnan(tt::hi_of(tandra_atan2(d(-inf), d(-inf)))));
}

TEST(AtanAccuracy, RandomArgumentsAgainstMpfr)
{
    std::mt19937_64 rng(5);
    struct Range {
        const char *what;
        int emin, emax;
    } ranges[] = {{"|x|<2^-20", -60, -20}, {"2^-20..1", -20, 0}, {"1..2^20", 0, 20}, {"2^20..2^300", 20, 300}};
    for (const Range &r : ranges) {
        Stats st;
        for (int i = 0; i < 4000; ++i) {
            tandra x = tt::random_dd(rng, r.emin, r.emax);
            double e = err_of(tandra_atan(x), mpfr_atan, x);
            st.add(e);
            ASSERT_LE(e, 8.0) << tt::bits_str(x);
        }
        std::string w = std::string("atan ") + r.what;
        st.print(w.c_str());
    }
}

// Every quadrant and both orders of magnitude of |y/x|.
TEST(AtanAccuracy, Atan2QuadrantsAgainstMpfr)
{
    std::mt19937_64 rng(6);
    const char *names[] = {"atan2 x>0,y>0", "atan2 x<0,y>0", "atan2 x<0,y<0", "atan2 x>0,y<0"};
    for (int quad = 0; quad < 4; ++quad) {
        Stats st;
        for (int i = 0; i < 3000; ++i) {
            tandra y = tt::random_dd(rng, -10, 10), x = tt::random_dd(rng, -10, 10);
            if ((tt::hi_of(y) < 0) != (quad >= 2))
                y = tandra_neg(y);
            if ((tt::hi_of(x) < 0) != (quad == 1 || quad == 2))
                x = tandra_neg(x);
            tt::Mp ya(2200), xa(2200), ref(256);
            tt::set_dd(ya.v, y);
            tt::set_dd(xa.v, x);
            mpfr_atan2(ref.v, ya.v, xa.v, MPFR_RNDN);
            double e = tt::rel_err_ulps106(tandra_atan2(y, x), ref.v);
            st.add(e);
            ASSERT_LE(e, 16.0) << tt::bits_str(y) << " / " << tt::bits_str(x);
        }
        st.print(names[quad]);
    }
}

// The quotient y/x loses digits once its remainder y - q x leaves the normal
// range (|y| below 2^-916): 2.8e14 units at atan2(1e-306, 1e-200).  Both
// arguments are scaled by one power of two first.  References: MPFR's
// atan2, nearest pair.  Bound: 8 units (below 2^-969 relative to 2^-969).
TEST(Atan2, TinyNumerator)
{
    struct Case {
        const char *what;
        tandra y, x;
        uint64_t hi, lo;
    } cases[] = {
        {"atan2(1e-306, 1e-200)", d(0x1.6789e3750f791p-1017), d(0x1.87e92154ef7acp-665), 0x29ed5b561574765c,
         0xa6713b860973bd4d},
        {"atan2(1e-310, -1e-310)", d(0x0.012688b70e62bp-1022), d(-0x0.012688b70e62bp-1022), 0x4002d97c7f3321d2,
         0x3c9a79394c9e8a0a},
        {"atan2((-1.5 2^-1000, 1.25 2^-1060), 1.125 2^-1001)", d(-0x1.8p-1000, 0x1.4p-1060), d(0x1.2p-1001),
         0xbff3647503caf55c, 0xbc815b1050dfca69},
        {"atan2(2^-1074, 3 2^-1074)", d(0x1p-1074), d(0x1.8p-1073), 0x3fd4978fa3269ee1, 0x3c62419a87f2a458},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        tt::Mp ref(2200);
        tt::set_dd(ref.v, dd_bits(c.hi, c.lo));
        EXPECT_LE(tt::rel_err_ulps106(tandra_atan2(c.y, c.x), ref.v), 8.0);
    }
    // |y| log-uniform in [2^-1074, 2^-900], |y/x| in [2^-969, 2^60], all
    // four quadrants
    std::mt19937_64 rng(21);
    std::uniform_real_distribution<double> ey(-1074.0, -900.0), er(-969.0, 60.0), l(-0.5, 0.5);
    Stats st;
    for (int i = 0; i < 4000; ++i) {
        double yv = std::exp2(ey(rng)), xv = yv / std::exp2(er(rng));
        if (xv == 0.0 || !std::isfinite(xv))
            continue;
        volatile double ylo_v = l(rng) * std::ldexp(1.0, std::ilogb(yv) - 52);
        double ylo = ylo_v, s = yv + ylo;
        tandra y = d(s, ylo - (s - yv)), x = d(xv);
        if (i & 1)
            y = tandra_neg(y);
        if (i & 2)
            x = tandra_neg(x);
        tt::Mp ya(2200), xa(2200), ref(256);
        tt::set_dd(ya.v, y);
        tt::set_dd(xa.v, x);
        mpfr_atan2(ref.v, ya.v, xa.v, MPFR_RNDN);
        double e;
        if (std::fabs(mpfr_get_d(ref.v, MPFR_RNDN)) >= 0x1p-969) {
            e = tt::rel_err_ulps106(tandra_atan2(y, x), ref.v);
        } else {
            mpfr_mul_2si(ref.v, ref.v, 969, MPFR_RNDN);
            e = abs_err_ulps106(tandra_mul(tandra_atan2(y, x), d(0x1p969)), ref.v);
        }
        st.add(e);
        ASSERT_LE(e, 8.0) << tt::bits_str(y) << " / " << tt::bits_str(x);
    }
    st.print("atan2 |y| < 2^-900");
}

// Where |y| >= 2^-916 the specified formula runs unscaled; from |y| =
// 2^-960 up its remainder's words still carry every bit the quotient keeps,
// and the scaled formula gives the same bits.  Both shown on random pairs
// against the formula itself.
TEST(Atan2, SameBitsWhereTheQuotientWasExact)
{
    const tandra pi = _tandra_from_raw(_tandra_pi_raw);
    std::mt19937_64 rng(22);
    for (int i = 0; i < 6000; ++i) {
        tandra y = i % 3 == 0 ? tt::random_dd(rng, -960, -900) : tt::random_dd(rng, -900, 1000);
        tandra x = tt::random_dd(rng, -1000, 1000);
        tandra q = tandra_atan(tandra_div(y, x));
        tandra old = tt::hi_of(x) > 0 ? q : tt::hi_of(y) >= 0 ? tandra_add(q, pi) : tandra_sub(q, pi);
        ASSERT_EQ(tt::bits_str(tandra_atan2(y, x)), tt::bits_str(old)) << tt::bits_str(y) << " / " << tt::bits_str(x);
    }
}

// ---- arcsine, arccosine ---------------------------------------------------

TEST(AsinAcos, SpecialValueTable)
{
    expect_table(tandra_asin, {
                                  {"1", d(1.0), PIO2_HI, PIO2_LO},
                                  {"-1", d(-1.0), NPIO2_HI, NPIO2_LO},
                                  {"+0", d(0.0), PZ, PZ},
                                  {"-0", d(-0.0, -0.0), PZ, PZ},
                                  {"(1,1e-300)", d(1.0, 1e-300), NAN_BITS, PZ},
                                  {"(-1,-1e-300)", d(-1.0, -1e-300), NAN_BITS, PZ},
                                  {"1.5", d(1.5), NAN_BITS, PZ},
                                  {"-2", d(-2.0), NAN_BITS, PZ},
                                  {"inf", d(inf), NAN_BITS, PZ},
                                  {"-inf", d(-inf), NAN_BITS, PZ},
                                  {"nan", d(qnan), NAN_BITS, PZ},
                              });
    expect_table(tandra_acos, {
                                  {"1", d(1.0), PZ, PZ},
                                  {"-1", d(-1.0), PI_HI, PI_LO},
                                  {"+0", d(0.0), PIO2_HI, PIO2_LO},
                                  {"-0", d(-0.0, -0.0), PIO2_HI, PIO2_LO},
                                  {"(1,1e-300)", d(1.0, 1e-300), NAN_BITS, PZ},
                                  {"(-1,-1e-300)", d(-1.0, -1e-300), NAN_BITS, PZ},
                                  {"1.5", d(1.5), NAN_BITS, PZ},
                                  {"-inf", d(-inf), NAN_BITS, PZ},
                                  {"nan", d(qnan), NAN_BITS, PZ},
                              });
    // just inside the domain through the low word: within ~1.5e-150 of the ends
    auto near = [](tandra got, tandra want, double tol) {
        tandra diff = tandra_sub(got, want);
        return std::fabs(tt::hi_of(diff)) < tol;
    };
    EXPECT_TRUE(near(tandra_asin(d(1.0, -1e-300)), pio2, 2e-150));
    EXPECT_TRUE(near(tandra_asin(d(-1.0, 1e-300)), tandra_neg(pio2), 2e-150));
    EXPECT_TRUE(near(tandra_acos(d(1.0, -1e-300)), d(0.0), 2e-150));
    EXPECT_TRUE(near(tandra_acos(d(-1.0, 1e-300)), pi_pair, 2e-150));
}

// acos(-x) is pi minus acos(x), bit for bit, since 1 - x^2 is the same for
// both (x*x, and (1 - x)(1 + x) with the factors exchanged).
TEST(AsinAcos, AcosOfNegativeIsPiMinus)
{
    std::mt19937_64 rng(8);
    for (int i = 0; i < 2000; ++i) {
        tandra x = tandra_from_hi_lo(std::fabs(tt::hi_of(tt::random_dd(rng, -30, 0))), 0.0);
        x = tandra_add(x, d(std::ldexp((double)(rng() % 1000) - 500.0, -70)));
        if (!(tt::hi_of(x) > 0.0 && tt::hi_of(x) < 1.0))
            continue;
        ASSERT_EQ(tt::bits_str(tandra_acos(tandra_neg(x))), tt::bits_str(tandra_sub(pi_pair, tandra_acos(x))))
            << tt::bits_str(x);
    }
}

// Against MPFR on the exact pair: within the documented 9.6 units of 2^-106
// relative everywhere (8.5 for asin up to 1/2), up to 1 - 2^-100 (the arguments are exact, so only the
// evaluation's own error counts; 1 - x and 1 + x keep the digits that
// 1 - x*x cancelled).
TEST(AsinAcos, RandomArgumentsAgainstMpfr)
{
    std::mt19937_64 rng(9);
    struct Range {
        const char *what;
        double a, b;
    } ranges[] = {{"|x|<0.5", 0.0, 0.5}, {"0.5..0.999", 0.5, 0.999}, {"0.999..1", 0.999, 1.0}};
    for (const Range &r : ranges)
        for (int f = 0; f < 2; ++f) {
            Stats st;
            for (int i = 0; i < 4000; ++i) {
                tandra x = random_in(rng, r.a, r.b);
                tandra y = f == 0 ? tandra_asin(x) : tandra_acos(x);
                double e = err_of(y, f == 0 ? mpfr_asin : mpfr_acos, x);
                st.add(e);
                ASSERT_LE(e, 9.6) << (f ? "acos " : "asin ") << tt::bits_str(x);
            }
            std::string w = std::string(f ? "acos " : "asin ") + r.what;
            st.print(w.c_str());
        }
    // x = +-(1 - d), d log-uniform down to 2^-100
    for (int f = 0; f < 2; ++f) {
        Stats st;
        for (int i = 0; i < 4000; ++i) {
            double dexp = -1.0 - 99.0 * (double)(rng() >> 11) * 0x1p-53;
            tandra dd = tt::random_dd(rng, (int)dexp - 1, (int)dexp);
            tandra x = tandra_sub(d(1.0), tandra_abs(dd));
            if (rng() & 1)
                x = tandra_neg(x);
            tandra y = f == 0 ? tandra_asin(x) : tandra_acos(x);
            double e = err_of(y, f == 0 ? mpfr_asin : mpfr_acos, x);
            st.add(e);
            ASSERT_LE(e, 9.6) << (f ? "acos " : "asin ") << tt::bits_str(x);
        }
        st.print(f ? "acos 1-d, d>=2^-100" : "asin 1-d, d>=2^-100");
    }
}

// 1 - x*x cancelled near |x| = 1 (acos(1 - 2^-54) had 1.4e-17 relative
// error); reference values from MPFR, nearest pair.
TEST(AsinAcos, NearOneTable)
{
    struct {
        const char *what;
        tandra (*f)(tandra);
        tandra x;
        uint64_t hi, lo;
        double ulps; // allowed error, units of 2^-106 relative
    } cases[] = {
        {"acos(1 - 2^-54)", tandra_acos, d(1.0, -0x1p-54), 0x3e46a09e667f3bcd, 0xbae9fa7c35d274af, 4},
        {"acos((1 - 2^-53, -2^-60))", tandra_acos, d(1.0 - 0x1p-53, -0x1p-60), 0x3e500ff807f60deb, 0x3ae5cab9b736fc9e, 4},
        {"acos((0.75, 2^-60))", tandra_acos, d(0.75, 0x1p-60), 0x3fe720a392c1d955, 0xbc8f7a991fda0b09, 4},
        {"acos(-(1 - 2^-54))", tandra_acos, d(-1.0, 0x1p-54), 0x400921fb52da2332, 0xbc90ad91fe97f86c, 4},
        {"asin(1 - 2^-54)", tandra_asin, d(1.0, -0x1p-54), 0x3ff921fb5170194b, 0x3c9dac47ce53ab8e, 4},
        {"asin(-0.9)", tandra_asin, d(-0.9), 0xbff1ea93705fa172, 0xbc8797aca4b76b6e, 4},
        {"asin((-(1 - 2^-30), 2^-90))", tandra_asin, d(-(1.0 - 0x1p-30), 0x1p-90), 0xbff921ce1307600b, 0x3c91afde304a2781, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        tt::Mp ref(320);
        mpfr_set_d(ref.v, tt::from_bits(c.hi), MPFR_RNDN);
        mpfr_add_d(ref.v, ref.v, tt::from_bits(c.lo), MPFR_RNDN);
        EXPECT_LE(tt::rel_err_ulps106(c.f(c.x), ref.v), c.ulps) << tt::bits_str(c.f(c.x));
    }
}

// The hardest arguments found for the bounds that the documentation states
// (asin 8.5 units of 2^-106 on |x| <= 1/2, acos 3.7, sqrt 8.2; sweeps of
// bench/accuracy.cpp): each within its bound.
TEST(AsinAcos, HardCasesOfTheDocumentedBounds)
{
    struct {
        const char *what;
        tandra (*f)(tandra);
        MpUnary ref;
        tandra x;
        double bound;
    } cases[] = {
        {"asin(-0x1.208347ce63014p-2)", tandra_asin, mpfr_asin, d(-0x1.208347ce63014p-2), 8.5},
        {"asin(-0x1.26611f492ee84p-2)", tandra_asin, mpfr_asin, d(-0x1.26611f492ee84p-2), 8.5},
        {"acos(0x1.fc452adf55f9ap-2)", tandra_acos, mpfr_acos, d(0x1.fc452adf55f9ap-2), 3.7},
        {"sqrt((0x1.c0bb693c3a91bp-290, -0x1.c0a56a351f79cp-344))", tandra_sqrt, mpfr_sqrt,
         d(0x1.c0bb693c3a91bp-290, -0x1.c0a56a351f79cp-344), 8.2},
    };
    for (const auto &c : cases) {
        const double e = err_of(c.f(c.x), c.ref, c.x);
        EXPECT_LE(e, c.bound) << c.what;
    }
}

// Up to |x| = 1/2 the functions keep 1 - x*x, bit for bit.
TEST(AsinAcos, SameBitsUpToOneHalf)
{
    std::mt19937_64 rng(10);
    const tandra one = d(1.0);
    for (int i = 0; i < 4000; ++i) {
        tandra x = random_in(rng, 0.0, 0.5);
        if (!(std::fabs(tt::hi_of(x)) <= 0.5) || tt::hi_of(x) == 0.0)
            continue;
        tandra root = tandra_sqrt(tandra_sub(one, tandra_mul(x, x)));
        tandra old_asin = tandra_atan(tandra_div(x, root));
        tandra old_acos = tt::hi_of(x) > 0.0 ? tandra_atan(tandra_div(root, x))
                                              : tandra_sub(pi_pair, tandra_atan(tandra_div(root, tandra_neg(x))));
        ASSERT_EQ(tt::bits_str(tandra_asin(x)), tt::bits_str(old_asin)) << tt::bits_str(x);
        ASSERT_EQ(tt::bits_str(tandra_acos(x)), tt::bits_str(old_acos)) << tt::bits_str(x);
    }
}
