// Core arithmetic, comparison, absolute value and square root: bit-exact
// tables for the special and signed-zero rules, and random accuracy checks
// against MPFR.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "test_util.hpp"
#include "tandra.h"
#include "tandra_utils.h"

using tt::dd_bits;
using tt::from_bits;

using tt::ADD;
using tt::DIV;
using tt::MUL;
using tt::SUB;
using Op = tt::ArithOp;

namespace {

struct BinCase {
    const char *what;
    Op op;
    tandra a, b;
    uint64_t hi, lo;
};

} // namespace

TEST(CoreArithmetic, EdgeCaseTable)
{
    const double third_hi = 0.3333333333333333, third_lo = 1.850371707708594e-17;
    const BinCase cases[] = {
        {"0.1+0.2", ADD, d(0.1), d(0.2), 0x3fd3333333333334, 0xbc80000000000000},
        {"1+1e-20", ADD, d(1.0), d(1e-20), 0x3ff0000000000000, 0x3bc79ca10c924223},
        {"1/3", DIV, d(1.0), d(3.0), 0x3fd5555555555555, 0x3c75555555555555},
        {"(1/3)*3", MUL, d(third_hi, third_lo), d(3.0), 0x3ff0000000000000, PZ},
        {"-0*1", MUL, d(-0.0), d(1.0), PZ, PZ},
        {"-0+-0", ADD, d(-0.0), d(-0.0), PZ, PZ},
        {"max+max", ADD, d(DBL_MAX), d(DBL_MAX), INF_BITS, PZ},
        {"1e200*1e200", MUL, d(1e200), d(1e200), INF_BITS, PZ},
        {"1/(-0,-0)", DIV, d(1.0), d(-0.0, -0.0), NINF_BITS, PZ},
        {"0/0", DIV, d(0.0), d(0.0), NAN_BITS, PZ},
        {"-1/inf", DIV, d(-1.0), d(inf), NZ, PZ},
        {"inf/inf", DIV, d(inf), d(inf), NAN_BITS, PZ},
        {"nan/inf", DIV, d(qnan), d(inf), NAN_BITS, PZ},
        {"inf/2", DIV, d(inf), d(2.0), INF_BITS, PZ},
        {"1/1e-309", DIV, d(1.0), d(1e-309), INF_BITS, PZ},
        {"1e300/-1e-10", DIV, d(1e300), d(-1e-10), NINF_BITS, PZ},
        {"inf-inf", SUB, d(inf), d(inf), NAN_BITS, NAN_BITS},
        {"nan+1", ADD, d(qnan), d(1.0), NAN_BITS, NAN_BITS},
        {"inf*0", MUL, d(inf), d(0.0), NAN_BITS, NAN_BITS},
        {"inf/nan", DIV, d(inf), d(qnan), NAN_BITS, NAN_BITS},
        {"-inf/(nan,1)", DIV, d(-inf), d(qnan, 1.0), NAN_BITS, NAN_BITS},
        {"inf+1", ADD, d(inf), d(1.0), INF_BITS, PZ},
        // the sloppy addition under cancellation (the example of tandra.h):
        // the exact sum is 2^-106, the low words' rounded sum cancels it
        {"cancellation", ADD, d(2.0, -0x1p-53), d(-(2.0 - 0x1p-52), -0x1p-53 + 0x1p-106), PZ, PZ},
        {"-inf-1", SUB, d(-inf), d(1.0), NINF_BITS, PZ},
    };
    for (const BinCase &c : cases) {
        SCOPED_TRACE(c.what);
        tandra r = tt::apply(c.op, c.a, c.b);
        // NaN results are compared by class: the hardware NaN of inf-inf may
        // carry the sign bit, the special-value branches give 0x7ff8...
        if (c.hi == NAN_BITS && c.lo == NAN_BITS) {
            EXPECT_TRUE(std::isnan(tt::hi_of(r)));
            EXPECT_TRUE(std::isnan(tt::lo_of(r)));
        } else {
            EXPECT_BITS(r, c.hi, c.lo);
        }
    }
}

TEST(CoreArithmetic, NegationAndConstruction)
{
    EXPECT_BITS(tandra_neg(d(0.0, 0.0)), NZ, NZ);
    EXPECT_BITS(tandra_neg(d(1.5, -1e-17)), 0xbff8000000000000, 0x3c670ef54646d497);
    EXPECT_BITS(tandra_from_hi_lo(1.0, 1.0), 0x3ff0000000000000, 0x3ff0000000000000);
    EXPECT_BITS(tandra_from_double(-0.0), NZ, PZ);
}

// Products and quotients whose factor lies above 6.7e299 while the other is at
// least 1: the split of the big factor would overflow; the result must be the
// finite, accurate product.
TEST(CoreArithmetic, SplitBandGivesFiniteProducts)
{
    struct {
        double a, b;
    } muls[] = {{1e305, 1.5}, {1.5, 1e305}, {-1.7e308, 1.0}, {7e299, 3.0}, {1.3e300, 100.0},
                {1e306, -123.456}, {DBL_MAX, 1.0}};
    for (auto m : muls) {
        tandra r = tandra_mul(d(m.a), d(m.b));
        tt::Mp ref(256);
        mpfr_set_d(ref.v, m.a, MPFR_RNDN);
        mpfr_mul_d(ref.v, ref.v, m.b, MPFR_RNDN);
        EXPECT_TRUE(std::isfinite(tt::hi_of(r)) && std::isfinite(tt::lo_of(r))) << m.a << " * " << m.b;
        EXPECT_LE(tt::rel_err_ulps106(r, ref.v), 1.0) << m.a << " * " << m.b;
    }
    // the product is exact: hi + lo equals a*b exactly
    tandra r = tandra_mul(d(1e305), d(1.5));
    EXPECT_EQ(tt::hi_of(r), 1e305 * 1.5);
    // quotient whose first double q1 is in the band
    tandra q = tandra_div(d(1e306), d(0.5, 1e-20));
    tt::Mp num(256), den(256);
    mpfr_set_d(num.v, 1e306, MPFR_RNDN);
    tt::set_dd(den.v, d(0.5, 1e-20));
    mpfr_div(num.v, num.v, den.v, MPFR_RNDN);
    EXPECT_LE(tt::rel_err_ulps106(q, num.v), 4.0);
    // 1e300 * 10 is the reader's path for 1.5e301
    tandra big = tandra_mul(d(1.5e300), d(10.0));
    EXPECT_TRUE(std::isfinite(tt::lo_of(big)));
}

// Scaling must not change the error term anywhere it was already computable:
// compare against the unscaled Dekker error just below the split limit.
TEST(CoreArithmetic, ExactMulErrIsExactAcrossTheGuard)
{
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> u(1.0, 2.0);
    for (int i = 0; i < 20000; ++i) {
        double a = std::ldexp(u(rng), 993 + (int)(rng() % 4)); // around the guard 6.7e299
        double b = u(rng) * ((rng() & 1) ? 1.0 : 1.0 / 1024);
        double p = a * b;
        tt::Mp ref(2200), got(2200);
        mpfr_set_d(ref.v, a, MPFR_RNDN);
        mpfr_mul_d(ref.v, ref.v, b, MPFR_RNDN);
        mpfr_sub_d(ref.v, ref.v, p, MPFR_RNDN);
        ASSERT_EQ(mpfr_get_d(ref.v, MPFR_RNDN), tandra_exact_mul_err(a, b, p)) << a << " " << b;
        ASSERT_EQ(mpfr_get_d(ref.v, MPFR_RNDN), tandra_exact_mul_err(b, a, p)) << a << " " << b;
    }
}

TEST(Comparison, OrderingTable)
{
    struct {
        tandra a, b;
        int cmp;
    } cases[] = {
        {d(1.0, 1e-17), d(1.0), 1},
        {d(1.0, -1e-17), d(1.0), -1},
        {d(0.0), d(-0.0), 0},
        {d(0.0), d(-0.0, -0.0), 0},
        {d(2.0, -1e-16), d(1.0, 1e-16), 1},
        {d(inf), d(inf), 0},
        {d(inf), d(DBL_MAX), 1},
        {d(-inf), d(-DBL_MAX), -1},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(tt::bits_str(c.a) + " vs " + tt::bits_str(c.b));
        EXPECT_EQ((tandra_cmp(c.a, c.b) > 0) - (tandra_cmp(c.a, c.b) < 0), c.cmp);
        EXPECT_EQ(tandra_eq(c.a, c.b), c.cmp == 0);
        EXPECT_EQ(tandra_gt(c.a, c.b), c.cmp > 0);
        EXPECT_EQ(tandra_lt(c.a, c.b), c.cmp < 0);
        EXPECT_EQ(tandra_ge(c.a, c.b), c.cmp >= 0);
        EXPECT_EQ(tandra_le(c.a, c.b), c.cmp <= 0);
    }
}

TEST(Comparison, NaNIsUnordered)
{
    tandra n = d(qnan), one = d(1.0);
    for (auto pr : {std::make_pair(n, one), std::make_pair(one, n), std::make_pair(n, n)}) {
        EXPECT_EQ(tandra_eq(pr.first, pr.second), 0);
        EXPECT_EQ(tandra_gt(pr.first, pr.second), 0);
        EXPECT_EQ(tandra_lt(pr.first, pr.second), 0);
        EXPECT_EQ(tandra_ge(pr.first, pr.second), 0);
        EXPECT_EQ(tandra_le(pr.first, pr.second), 0);
    }
    // a NaN low word: the high words decide first, then every low-word test fails
    EXPECT_EQ(tandra_gt(d(inf, qnan), d(1.0)), 1);
    EXPECT_EQ(tandra_ge(d(inf, qnan), d(1.0)), 1);
    EXPECT_EQ(tandra_cmp(d(1.0, qnan), d(1.0)), 0);
    EXPECT_EQ(tandra_eq(d(1.0, qnan), d(1.0)), 1);
}

TEST(Classification, HighWordDecides)
{
    EXPECT_EQ(tandra_isinf(d(-inf)), 1);
    EXPECT_EQ(tandra_isinf(d(qnan)), 0);
    EXPECT_EQ(tandra_isinf(d(DBL_MAX)), 0);
    EXPECT_EQ(tandra_isnan(d(qnan)), 1);
    EXPECT_EQ(tandra_isnan(d(1.0, qnan)), 0);
}

TEST(AbsoluteValue, Table)
{
    struct {
        tandra x;
        uint64_t hi, lo;
    } cases[] = {
        {d(-2.0, 1e-17), 0x4000000000000000, 0xbc670ef54646d497},
        {d(-0.0, 0.0), PZ, PZ},
        {d(-0.0, -0.0), PZ, PZ},
        {d(0.0, -1e-300), PZ, 0x01a56e1fc2f8f359},
        {d(-inf), INF_BITS, NZ},
        {d(qnan, -1.0), NAN_BITS, 0xbff0000000000000}, // the NaN survives unchanged
        {d(-qnan, 2.0), 0xfff8000000000000, 0x4000000000000000},
    };
    for (auto &c : cases)
        EXPECT_BITS(tandra_abs(c.x), c.hi, c.lo);
}

TEST(SquareRoot, EdgeCaseTable)
{
    struct {
        tandra x;
        uint64_t hi, lo;
    } cases[] = {
        {d(4.0), 0x4000000000000000, PZ},
        {d(0.25), 0x3fe0000000000000, PZ},
        {d(2.0), 0x3ff6a09e667f3bcd, 0xbc9bdd3413b26458},
        {d(3.0), 0x3ffbb67ae8584caa, 0x3c9cec95d0b5c1e0},
        {d(0.0), PZ, PZ},
        {d(-0.0), NZ, PZ},
        {d(0.0, 1e-300), PZ, 0x01a56e1fc2f8f359},
        {d(-1e-300), NAN_BITS, PZ},
        {d(0.0, -1e-300), NAN_BITS, PZ},
        {d(-inf), NAN_BITS, PZ},
        {d(inf), INF_BITS, PZ},
    };
    for (auto &c : cases)
        EXPECT_BITS(tandra_sqrt(c.x), c.hi, c.lo);
    tandra n = tandra_sqrt(d(qnan));
    EXPECT_TRUE(std::isnan(tt::hi_of(n)) && std::isnan(tt::lo_of(n)));
    EXPECT_EQ(tt::hi_of(tandra_sqrt(d(1e300))), 1e150);
}

TEST(SquareRoot, TopOfRangeIsFiniteAndAccurate)
{
    for (double x : {DBL_MAX, std::nextafter(DBL_MAX, 0.0), 0x1p1023, 0x1.8p1022, 0x1p1022}) {
        tandra r = tandra_sqrt(d(x));
        tt::Mp ref(256);
        mpfr_set_d(ref.v, x, MPFR_RNDN);
        mpfr_sqrt(ref.v, ref.v, MPFR_RNDN);
        EXPECT_LE(tt::rel_err_ulps106(r, ref.v), 4.0) << x;
    }
}

// Below 2^-960 the low words of z*z and of the residual were subnormal
// (2.1e-16 relative at 1.6e-308, whose root 1.78e-154 is a normal number);
// such arguments are scaled by 2^600 first.  References from MPFR, nearest
// pair; every root of a positive double is within 8 units of 2^-106 (4.1
// measured).
TEST(SquareRoot, TinyArgumentsKeepFullPrecision)
{
    struct {
        tandra x;
        uint64_t hi, lo;
    } cases[] = {
        {d(0x1.6e21c172cdfcap-1022), 0x2003227354f46949, 0x1ca1e995071785e8},
        {d(0x1.3p-1016, 0x1.1p-1071), 0x20316f8334644df9, 0x9cdadac9ab7f2d67},
        {d(0x1.7p-1010, -0x1.5p-1065), 0x20632eee75770416, 0x1d0a77ee3c6b2c3b},
        {d(0x1p-1074), 0x1e60000000000000, PZ},
    };
    for (auto &c : cases) {
        tt::Mp ref(320);
        mpfr_set_d(ref.v, tt::from_bits(c.hi), MPFR_RNDN);
        mpfr_add_d(ref.v, ref.v, tt::from_bits(c.lo), MPFR_RNDN);
        EXPECT_LE(tt::rel_err_ulps106(tandra_sqrt(c.x), ref.v), 4.0) << tt::bits_str(c.x);
    }
    EXPECT_BITS(tandra_sqrt(d(0x1p-1074)), 0x1e60000000000000, PZ);
    std::mt19937_64 rng(31);
    double worst = 0;
    for (int i = 0; i < 4000; ++i) {
        double x = std::ldexp(1.0 + (double)(rng() >> 11) * 0x1p-53, -1074 + (int)(rng() % 200));
        tt::Mp ref(320);
        mpfr_set_d(ref.v, x, MPFR_RNDN);
        mpfr_sqrt(ref.v, ref.v, MPFR_RNDN);
        worst = std::max(worst, tt::rel_err_ulps106(tandra_sqrt(d(x)), ref.v));
    }
    std::printf("[accuracy] sqrt   x in [2^-1074, 2^-874): max %.3g (2^-106 rel)\n", worst);
    EXPECT_LE(worst, 8.0);
}

// From 2^-960 up the direct formula runs as before; below, the scaled one
// gives sqrt(x 2^600) 2^-300 exactly.
TEST(SquareRoot, ScaledPathIsTheDirectFormulaScaled)
{
    std::mt19937_64 rng(32);
    for (int i = 0; i < 2000; ++i) {
        tandra x = tandra_abs(tt::random_dd(rng, -1020, -960));
        tandra direct = tandra_sqrt(_tandra_scale(x, 0x1p600));
        ASSERT_EQ(tt::bits_str(tandra_sqrt(x)), tt::bits_str(_tandra_scale(direct, 0x1p-300))) << tt::bits_str(x);
    }
}

// Random operands over the normal range: errors in units of 2^-106.
TEST(Accuracy, MulDivSqrtAgainstMpfr)
{
    std::mt19937_64 rng(12345);
    double worst_add = 0, worst_mul = 0, worst_div = 0, worst_sqrt = 0;
    for (int i = 0; i < 20000; ++i) {
        // exponents kept where no product or quotient word reaches the subnormals
        tandra a = tt::random_dd(rng, -400, 400), b = tt::random_dd(rng, -400, 400);
        tt::Mp ma(2200), mb(2200), ref(256);
        tt::set_dd(ma.v, a);
        tt::set_dd(mb.v, b);
        // the sloppy addition has a bound only without cancellation: b with a's sign
        tandra b_same = (tt::hi_of(a) > 0) == (tt::hi_of(b) > 0) ? b : tandra_neg(b);
        tt::Mp mbs(2200);
        tt::set_dd(mbs.v, b_same);
        mpfr_add(ref.v, ma.v, mbs.v, MPFR_RNDN);
        worst_add = std::max(worst_add, tt::rel_err_ulps106(tandra_add(a, b_same), ref.v));
        mpfr_mul(ref.v, ma.v, mb.v, MPFR_RNDN);
        worst_mul = std::max(worst_mul, tt::rel_err_ulps106(tandra_mul(a, b), ref.v));
        mpfr_div(ref.v, ma.v, mb.v, MPFR_RNDN);
        worst_div = std::max(worst_div, tt::rel_err_ulps106(tandra_div(a, b), ref.v));
        tandra pa = tandra_abs(a);
        tt::set_dd(ma.v, pa);
        mpfr_sqrt(ref.v, ma.v, MPFR_RNDN);
        worst_sqrt = std::max(worst_sqrt, tt::rel_err_ulps106(tandra_sqrt(pa), ref.v));
    }
    EXPECT_LE(worst_add, 3.0);
    EXPECT_LE(worst_mul, 8.0);
    EXPECT_LE(worst_div, 8.0);
    // one Newton step from a double reciprocal root: the correction itself is
    // rounded at 2^-53 of a 2^-53 term, so a few units more than mul/div
    EXPECT_LE(worst_sqrt, 12.0);
    RecordProperty("worst_add_ulps106", std::to_string(worst_add));
    RecordProperty("worst_mul_ulps106", std::to_string(worst_mul));
    RecordProperty("worst_div_ulps106", std::to_string(worst_div));
    RecordProperty("worst_sqrt_ulps106", std::to_string(worst_sqrt));
    std::printf("worst errors (2^-106): add %.2f mul %.2f div %.2f sqrt %.2f\n", worst_add, worst_mul, worst_div,
                worst_sqrt);
}

// Results whose first double reaches 2^1023: the two-sum's v and the exact
// product's split halves can overflow there although the result is finite.
TEST(CoreArithmetic, TopOfRangeStaysFinite)
{
    const double big = std::ldexp(1.9, 1023), max = DBL_MAX;
    struct {
        const char *what;
        Op op;
        tandra a, b;
    } cases[] = {
        {"max*1", MUL, d(max), d(1.0)},
        {"(max/3)*2.5", MUL, d(max / 3), d(2.5)},
        {"sqrt(max)^2", MUL, d(std::sqrt(max)), d(std::sqrt(max))},
        {"max/1", DIV, d(max), d(1.0)},
        {"max/(1+2^-60)", DIV, d(max), d(1.0, 0x1p-60)},
        {"big/0.99", DIV, d(big * 0.5), d(0.99)},
        {"max+(-1.5ulp)", ADD, d(max), d(-std::ldexp(1.5, 970))},
        {"-max+big", ADD, d(-max), d(big)},
        {"max-(1.5ulp)", SUB, d(max), d(std::ldexp(1.5, 970))},
        {"big+(-2^970)", ADD, d(big), d(-0x1p970, 0x1p900)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        tandra r = tt::apply(c.op, c.a, c.b);
        tt::Mp ma(2200), mb(2200), ref(256);
        tt::set_dd(ma.v, c.a);
        tt::set_dd(mb.v, c.b);
        tt::mp_apply(c.op, ref.v, ma.v, mb.v);
        ASSERT_TRUE(std::isfinite(tt::hi_of(r)) && std::isfinite(tt::lo_of(r))) << tt::bits_str(r);
        EXPECT_LE(tt::rel_err_ulps106(r, ref.v), 8.0);
        EXPECT_EQ(tt::hi_of(r), tt::hi_of(r) + tt::lo_of(r)); // normal form
    }
    // a true result beyond DBL_MAX is (inf, 0.0), also when the first double was finite
    EXPECT_BITS(tandra_mul(d(max, 0x1p969), d(1.0, 0x1p-53)), INF_BITS, PZ);
    EXPECT_BITS(tandra_add(d(max, 0x1p969), d(0x1p969)), INF_BITS, PZ);
}

// Below the top of the range the rescaled paths must not be taken: results
// there equal the plain formulas, checked on random operands near 2^1022.
TEST(CoreArithmetic, NearTopMatchesReference)
{
    std::mt19937_64 rng(99);
    for (int i = 0; i < 5000; ++i) {
        tandra a = tt::random_dd(rng, 1000, 1023), b = tt::random_dd(rng, 1000, 1023);
        for (Op op : {ADD, SUB}) {
            // without cancellation, where the error is relative to the result
            if ((tt::hi_of(a) > 0) != ((tt::hi_of(b) > 0) == (op == ADD)))
                continue;
            tandra r = tt::apply(op, a, b);
            if (!std::isfinite(tt::hi_of(r)))
                continue;
            tt::Mp ma(2200), mb(2200), ref(256);
            tt::set_dd(ma.v, a);
            tt::set_dd(mb.v, b);
            tt::mp_apply(op, ref.v, ma.v, mb.v);
            ASSERT_TRUE(std::isfinite(tt::lo_of(r))) << tt::bits_str(a) << " " << tt::bits_str(b);
            ASSERT_LE(tt::rel_err_ulps106(r, ref.v), 8.0) << tt::bits_str(a) << " " << tt::bits_str(b);
        }
    }
}
