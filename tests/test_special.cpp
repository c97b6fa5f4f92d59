// erf, erfc, tgamma, lgamma: special values and exact results as bit
// tables, the hard points against MPFR (erfc's tail, gamma next to its poles
// and its overflow, lgamma next to its zeros), and a random sweep per range
// (the 100,000-argument sweep is bench/accuracy.cpp --special).
#include <cfloat>
#include <cmath>
#include <functional>
#include <random>

#include "test_util.hpp"
#include "tandra_math.h"

namespace {

// Checks tandra_erf, tandra_erfc, tandra_tgamma and tandra_lgamma in two ways. Results known
// exactly are compared as the bit patterns of both words, while the other results are measured
// against a higher-precision MPFR value and held to a bound in units of 2^-106. The hard points
// and the random sweep both go through err_of, which pairs a function with its MPFR counterpart
// and chooses relative or absolute error. Each table row carries its own function and expectation,
// so a new case is normally just a new row.
const uint64_t ONE = 0x3ff0000000000000ull, MONE = 0xbff0000000000000ull, TWO = 0x4000000000000000ull;

// mpfr_lgamma has an extra output for the sign of gamma, so it does not fit MpFn. This adapter
// drops the sign and leaves log|gamma(x)|.
int mpfr_lgamma_abs(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t rnd)
{
    int sign;
    return mpfr_lgamma(r, &sign, x, rnd);
}

using MpFn = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

// Error of f(x) in units of 2^-106: relative, or absolute when `absolute`
// or when `absolute_below_one` and |f(x)| < 1 (lgamma next to its zeros).
double err_of(tandra (*f)(tandra), MpFn m, tandra x, bool absolute = false, bool absolute_below_one = false)
{
    // Bits of a finite pair can run from 2^1023 down to 2^-1074, a span of 2,098, so 2,200 bits
    // hold hi + lo without rounding. The 256 bits of the result put the reference's own rounding
    // far below one unit of 2^-106.
    tt::Mp mx(2200), ref(256);
    tt::set_dd(mx.v, x);
    m(ref.v, mx.v, MPFR_RNDN);
    // The reference decides this, not f's result, so a wrong f(x) cannot choose its own measure.
    // Next to a zero of lgamma the true value tends to 0 and a relative error would grow without
    // limit, even for a tiny absolute one.
    if (absolute_below_one && std::fabs(mpfr_get_d(ref.v, MPFR_RNDN)) < 1.0)
        absolute = true;
    return absolute ? tt::abs_err_ulps106(f(x), ref.v) : tt::rel_err_ulps106(f(x), ref.v);
}

// Expected results are raw words because == cannot tell -0 from +0, and several rows differ only
// in that sign.
struct UnCase {
    const char *what;
    tandra (*f)(tandra);
    tandra x;
    uint64_t hi, lo;
};

TEST(Special, SpecialValues)
{
    // Rows marked as underflowing or overflowing lie clearly past the limit: erfc(28) is near
    // 1e-341, below the smallest subnormal 4.9e-324, and tgamma(172) = 171! is near 1.2e309, above
    // DBL_MAX. An underflowing tgamma keeps its sign, which alternates between neighbouring poles,
    // hence -0 at -300.5 and +0 at -301.5.
    const UnCase cases[] = {
        {"erf(+0)", tandra_erf, d(0.0), PZ, PZ},
        {"erf(-0)", tandra_erf, d(-0.0), NZ, PZ},
        {"erf(+inf)", tandra_erf, d(inf), ONE, PZ},
        {"erf(-inf)", tandra_erf, d(-inf), MONE, PZ},
        {"erf(30)", tandra_erf, d(30.0), ONE, PZ},
        {"erf(NaN)", tandra_erf, d(qnan), NAN_BITS, PZ},
        {"erfc(+0)", tandra_erfc, d(0.0), ONE, PZ},
        {"erfc(-0)", tandra_erfc, d(-0.0), ONE, PZ},
        {"erfc(+inf)", tandra_erfc, d(inf), PZ, PZ},
        {"erfc(-inf)", tandra_erfc, d(-inf), TWO, PZ},
        {"erfc(28) (underflows)", tandra_erfc, d(28.0), PZ, PZ},
        {"erfc(-30)", tandra_erfc, d(-30.0), TWO, PZ},
        {"erfc(NaN)", tandra_erfc, d(qnan), NAN_BITS, PZ},
        {"tgamma(+0)", tandra_tgamma, d(0.0), INF_BITS, PZ},
        {"tgamma(-0)", tandra_tgamma, d(-0.0), NINF_BITS, PZ},
        {"tgamma(1)", tandra_tgamma, d(1.0), ONE, PZ},
        {"tgamma(2)", tandra_tgamma, d(2.0), ONE, PZ},
        {"tgamma(5)", tandra_tgamma, d(5.0), 0x4038000000000000ull, PZ},
        {"tgamma(23) = 22! (exact in one double)", tandra_tgamma, d(23.0), 0x444e77526159f06cull, PZ},
        {"tgamma(-1)", tandra_tgamma, d(-1.0), NAN_BITS, PZ},
        {"tgamma(-1e300) (an integer)", tandra_tgamma, d(-1e300), NAN_BITS, PZ},
        {"tgamma(172)", tandra_tgamma, d(172.0), INF_BITS, PZ},
        {"tgamma(+inf)", tandra_tgamma, d(inf), INF_BITS, PZ},
        {"tgamma(-inf)", tandra_tgamma, d(-inf), NAN_BITS, PZ},
        {"tgamma(-300.5) (underflows, negative)", tandra_tgamma, d(-300.5), NZ, PZ},
        {"tgamma(-301.5) (underflows, positive)", tandra_tgamma, d(-301.5), PZ, PZ},
        {"tgamma(NaN)", tandra_tgamma, d(qnan), NAN_BITS, PZ},
        {"lgamma(1)", tandra_lgamma, d(1.0), PZ, PZ},
        {"lgamma(2)", tandra_lgamma, d(2.0), PZ, PZ},
        {"lgamma(+0)", tandra_lgamma, d(0.0), INF_BITS, PZ},
        {"lgamma(-0)", tandra_lgamma, d(-0.0), INF_BITS, PZ},
        {"lgamma(-3)", tandra_lgamma, d(-3.0), INF_BITS, PZ},
        {"lgamma(+inf)", tandra_lgamma, d(inf), INF_BITS, PZ},
        {"lgamma(-inf)", tandra_lgamma, d(-inf), INF_BITS, PZ},
        {"lgamma(1e306) (overflows)", tandra_lgamma, d(1e306), INF_BITS, PZ},
        {"lgamma(NaN)", tandra_lgamma, d(qnan), NAN_BITS, PZ},
    };
    for (const UnCase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_BITS(c.f(c.x), c.hi, c.lo);
    }
}

// The hard points, each against MPFR: relative bound unless marked absolute.
TEST(Special, HardPoints)
{
    struct Case {
        const char *what;
        tandra (*f)(tandra);
        // Must be the MPFR counterpart of f in the same row; nothing else ties the two together.
        MpFn m;
        // An offset such as 2 + 2^-30 fits in one double, but 1 + 2^-80 would round to 1, so it is
        // passed as a separate low word.
        tandra x;
        double bound;
        bool absolute;
    } cases[] = {
        {"erf(2^-900)", tandra_erf, mpfr_erf, d(0x1p-900), 4.0, false},
        {"erf(-0.4999)", tandra_erf, mpfr_erf, d(-0.4999), 4.0, false},
        {"erf(0.5)", tandra_erf, mpfr_erf, d(0.5), 4.0, false},
        {"erf(8.5) (1 - erfc in the low word)", tandra_erf, mpfr_erf, d(8.5), 4.0, false},
        {"erfc(0.5 - 2^-60)", tandra_erfc, mpfr_erfc, d(0.5, -0x1p-60), 4.0, false},
        {"erfc(12 - 2^-55)", tandra_erfc, mpfr_erfc, d(12.0, -0x1p-55), 4.0, false},
        {"erfc(12)", tandra_erfc, mpfr_erfc, d(12.0), 4.0, false},
        {"erfc(25.8)", tandra_erfc, mpfr_erfc, d(25.8), 4.0, false},
        {"erfc(-3)", tandra_erfc, mpfr_erfc, d(-3.0), 4.0, false},
        // arguments with a full low word, where the rounded product with
        // e^-(x^2) and the quotient by x cost up to 4.2, 4.7 and 6.0 units
        {"erfc(1.81...)", tandra_erfc, mpfr_erfc, d(0x1.cf8bcf15c87fap+0, -0x1.a6a3e846efccp-58), 4.0, false},
        {"erfc(1.96...)", tandra_erfc, mpfr_erfc, d(0x1.f6c5329410038p+0), 4.0, false},
        {"erfc(4.15...)", tandra_erfc, mpfr_erfc, d(0x1.09aa6ded622f2p+2, 0x1.fea2f2eb7a27p-54), 4.0, false},
        {"erfc(15.65...)", tandra_erfc, mpfr_erfc, d(0x1.f4a7e35d66e47p+3, -0x1.523872b46792p-51), 4.0, false},
        {"tgamma(2^-900)", tandra_tgamma, mpfr_gamma, d(0x1p-900), 8.0, false},
        {"tgamma(-3 + 2^-40)", tandra_tgamma, mpfr_gamma, d(-3.0 + 0x1p-40), 8.0, false},
        {"tgamma(-3 - 2^-80)", tandra_tgamma, mpfr_gamma, d(-3.0, -0x1p-80), 8.0, false},
        {"tgamma(-0.5)", tandra_tgamma, mpfr_gamma, d(-0.5), 8.0, false},
        {"tgamma(13.5)", tandra_tgamma, mpfr_gamma, d(13.5), 8.0, false},
        {"tgamma(171.62)", tandra_tgamma, mpfr_gamma, d(171.62), 8.0, false},
        {"tgamma(-150.3)", tandra_tgamma, mpfr_gamma, d(-150.3), 8.0, false},
        // where a rounded e^D exponent and h (ln n - 1) from a pair cost 9.1 and 8.8 units
        {"tgamma(164.50192...)", tandra_tgamma, mpfr_gamma, d(0x1.4900fc51a5f7bp+7, -0x1.10d3d35969625p-47),
         8.0, false},
        {"tgamma(171.55946...)", tandra_tgamma, mpfr_gamma, d(0x1.571e72ac54e56p+7, 0x1.ed52a5bdecf87p-48),
         8.0, false},
        {"lgamma(1 + 2^-80)", tandra_lgamma, mpfr_lgamma_abs, d(1.0, 0x1p-80), 8.0, false},
        {"lgamma(1 - 2^-60)", tandra_lgamma, mpfr_lgamma_abs, d(1.0, -0x1p-60), 8.0, false},
        {"lgamma(2 - 2^-70)", tandra_lgamma, mpfr_lgamma_abs, d(2.0, -0x1p-70), 8.0, false},
        {"lgamma(2 + 2^-30)", tandra_lgamma, mpfr_lgamma_abs, d(2.0 + 0x1p-30), 8.0, false},
        {"lgamma(1e300)", tandra_lgamma, mpfr_lgamma_abs, d(1e300), 8.0, false},
        {"lgamma(2^-1000)", tandra_lgamma, mpfr_lgamma_abs, d(0x1p-1000), 8.0, false},
        {"lgamma(-2.4570247382208) (by a zero)", tandra_lgamma, mpfr_lgamma_abs, d(-2.4570247382208), 8.0, true},
        {"lgamma(-1e10 - 0.5)", tandra_lgamma, mpfr_lgamma_abs, d(-1e10 - 0.5), 8.0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A NaN error fails here too, since NaN <= bound is false.
        EXPECT_LE(err_of(c.f, c.m, c.x, c.absolute), c.bound);
    }
}

// Random pairs per range; the bound of each function's contract.
TEST(Special, AccuracySweep)
{
    // The seed is fixed so that a failure can be repeated. All rows draw from this one generator
    // in turn, so adding a row or changing the count shifts the arguments of the rows after it.
    std::mt19937_64 rng(25);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    auto pair = [&](double hi) {
        // Gives a low word of at most half a unit of hi's last place: for hi = 1.5, ilogb is 0 and
        // lo lies within 2^-53 of zero.
        double lo = std::ldexp(u(rng) - 0.5, std::ilogb(hi) - 52);
        // Renormalizes, with lo - (s - hi) as the rounding error of the sum. It matters just above
        // a power of two: 1 - 0.9 * 2^-53 rounds to s = 1 - 2^-53 and leaves a low word of 0.1 *
        // 2^-53.
        double s = hi + lo;
        return d(s, lo - (s - hi));
    };
    auto in = [&](double a, double b) { return pair(a + (b - a) * u(rng)); };
    // Uniform in the logarithm, so each decade is equally likely; a and b must be positive. From
    // 1e-12 to 0.01, u = 0.5 gives 1e-7, where a plain uniform draw would hardly ever fall below
    // 1e-4.
    auto logu = [&](double a, double b) { return std::exp(std::log(a) + u(rng) * (std::log(b) - std::log(a))); };
    auto sign = [&](double x) { return (rng() & 1) ? -x : x; };
    struct Sweep {
        const char *what;
        tandra (*f)(tandra);
        MpFn m;
        // A relative bound needs room for the low word, which limits the ranges: erfc(25.8) is
        // about 1.8e-291, so one unit is about 2e-323, only a few times the smallest subnormal.
        double bound;
        // The closures hold the generator and helpers above by reference, so they must not outlive
        // this test.
        std::function<tandra()> draw;
        // Set just for negative lgamma, whose range contains zeros. The rows near 1 and 2 stay
        // relative although lgamma is zero there as well.
        bool absolute_below_one = false;
    } sweeps[] = {
        {"erf small", tandra_erf, mpfr_erf, 4.0, [&] { return pair(sign(logu(1e-280, 0.5))); }},
        {"erf", tandra_erf, mpfr_erf, 4.0, [&] { return in(-7.0, 7.0); }},
        {"erfc small", tandra_erfc, mpfr_erfc, 4.0, [&] { return in(-0.5, 0.5); }},
        {"erfc pieces", tandra_erfc, mpfr_erfc, 4.0, [&] { return in(0.5, 12.0); }},
        {"erfc tail", tandra_erfc, mpfr_erfc, 4.0, [&] { return in(12.0, 25.8); }},
        {"erfc negative", tandra_erfc, mpfr_erfc, 4.0, [&] { return in(-10.0, -0.5); }},
        {"tgamma small", tandra_tgamma, mpfr_gamma, 8.0, [&] { return pair(sign(logu(1e-280, 0.5))); }},
        {"tgamma core", tandra_tgamma, mpfr_gamma, 8.0, [&] { return in(0.5, 2.5); }},
        {"tgamma mid", tandra_tgamma, mpfr_gamma, 8.0, [&] { return in(2.5, 13.5); }},
        {"tgamma large", tandra_tgamma, mpfr_gamma, 8.0, [&] { return in(13.5, 171.62); }},
        {"tgamma negative", tandra_tgamma, mpfr_gamma, 8.0, [&] { return in(-160.0, -0.5); }},
        {"tgamma by poles", tandra_tgamma, mpfr_gamma, 8.0,
         [&] { return pair(-std::floor(1.0 + 20.0 * u(rng)) + sign(logu(1e-12, 0.01))); }},
        {"lgamma small", tandra_lgamma, mpfr_lgamma_abs, 8.0, [&] { return pair(sign(logu(1e-280, 0.5))); }},
        {"lgamma near 1", tandra_lgamma, mpfr_lgamma_abs, 8.0, [&] { return pair(1.0 + sign(logu(1e-25, 0.5))); }},
        {"lgamma near 2", tandra_lgamma, mpfr_lgamma_abs, 8.0, [&] { return pair(2.0 + sign(logu(1e-25, 0.5))); }},
        {"lgamma mid", tandra_lgamma, mpfr_lgamma_abs, 8.0, [&] { return in(2.5, 13.5); }},
        {"lgamma large", tandra_lgamma, mpfr_lgamma_abs, 8.0, [&] { return pair(logu(13.5, 1e300)); }},
        {"lgamma negative", tandra_lgamma, mpfr_lgamma_abs, 8.0, [&] { return pair(-logu(0.5, 1e15)); }, true},
    };
    for (Sweep &s : sweeps) {
        SCOPED_TRACE(s.what);
        for (int i = 0; i < 500; ++i) {
            tandra x = s.draw();
            double e = err_of(s.f, s.m, x, false, s.absolute_below_one);
            // Written as a negated <= so that a NaN error is reported; e > s.bound would let it
            // pass. The failure is not fatal, so the remaining draws still run.
            if (!(e <= s.bound))
                ADD_FAILURE() << tt::bits_str(x) << " error " << e;
        }
    }
}

} // namespace
