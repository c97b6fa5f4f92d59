// The class layer of the functions beyond the classic set: the real
// wrappers (addressable, the same bits as the function layer) and the
// complex exp, log, sqrt and pow with their C99 special values and their
// accuracy against MPFR part by part.
#include <cfloat>
#include <cmath>
#include <functional>

#include "test_util.hpp"
#include "tandra_complex.hpp"

namespace {

using tnd::complex128;
using tnd::float128;

TEST(ClassMore, WrappersMatchTheFunctionLayer)
{
    struct Case {
        float128 (*wrapper)(float128);
        tandra (*f)(tandra);
    } cases[] = {
        {tnd::log1p, tandra_log1p}, {tnd::expm1, tandra_expm1}, {tnd::log2, tandra_log2},
        {tnd::log10, tandra_log10}, {tnd::exp2, tandra_exp2},   {tnd::cbrt, tandra_cbrt},
        {tnd::asinh, tandra_asinh}, {tnd::acosh, tandra_acosh}, {tnd::atanh, tandra_atanh},
        {tnd::erf, tandra_erf},     {tnd::erfc, tandra_erfc},   {tnd::tgamma, tandra_tgamma},
        {tnd::lgamma, tandra_lgamma},
    };
    const tandra args[] = {d(0.3, 1e-18), d(-0.7), d(1.5), d(25.0, -1e-16), d(-0.0), d(qnan)};
    for (const Case &c : cases)
        for (tandra x : args)
            EXPECT_EQ(tt::bits_str(c.wrapper(float128(x)).data), tt::bits_str(c.f(x)));
    float128 (*hypot_ptr)(float128, float128) = tnd::hypot;
    EXPECT_EQ(tt::bits_str(hypot_ptr(float128(3.0), float128(-1e-10)).data),
              tt::bits_str(tandra_hypot(d(3.0), d(-1e-10))));
}

// Parts as doubles for the special-value tables (hi words; every expected
// low word is zero here).
struct CCase {
    const char *what;
    double x, y, re, im;
};

void expect_same(double got, double want)
{
    if (want != want)
        EXPECT_TRUE(got != got) << got;
    else
        EXPECT_EQ(tt::to_bits(got), tt::to_bits(want)) << got << " vs " << want;
}

void check(complex128 (*f)(const complex128 &), const CCase *cases, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(cases[i].what);
        complex128 r = f(complex128(cases[i].x, cases[i].y));
        expect_same(tt::hi_of(r.data.real), cases[i].re);
        expect_same(tt::hi_of(r.data.imag), cases[i].im);
    }
}

const double pi_d = 3.141592653589793;

TEST(ClassMore, ComplexExpSpecialValues)
{
    const CCase cases[] = {
        {"exp(+0 + 0i)", 0.0, 0.0, 1.0, 0.0},
        {"exp(-0 - 0i)", -0.0, -0.0, 1.0, -0.0},
        {"exp(1 + inf i)", 1.0, inf, qnan, qnan},
        {"exp(1 + NaN i)", 1.0, qnan, qnan, qnan},
        {"exp(+inf + 0i)", inf, 0.0, inf, 0.0},
        {"exp(+inf - 0i)", inf, -0.0, inf, -0.0},
        {"exp(-inf + 2i)", -inf, 2.0, -0.0, 0.0},
        {"exp(+inf + 2i)", inf, 2.0, -inf, inf},
        {"exp(-inf + inf i)", -inf, inf, 0.0, 0.0},
        {"exp(+inf + inf i)", inf, inf, inf, qnan},
        {"exp(-inf + NaN i)", -inf, qnan, 0.0, 0.0},
        {"exp(+inf + NaN i)", inf, qnan, inf, qnan},
        {"exp(NaN + 0i)", qnan, 0.0, qnan, 0.0},
        {"exp(NaN - 0i)", qnan, -0.0, qnan, -0.0},
        {"exp(NaN + 1i)", qnan, 1.0, qnan, qnan},
        {"exp(710 + 0i) overflows", 710.0, 0.0, inf, 0.0},
    };
    check(tnd::exp, cases, sizeof cases / sizeof cases[0]);
    // e^x itself overflows at 709.79, e^x cos y need not
    complex128 r = tnd::exp(complex128(709.9, 2.3));
    EXPECT_TRUE(std::isfinite(tt::hi_of(r.data.real)) && std::isfinite(tt::hi_of(r.data.imag)));
}

TEST(ClassMore, ComplexLogSpecialValues)
{
    const CCase cases[] = {
        {"log(-0 + 0i)", -0.0, 0.0, -inf, pi_d},
        {"log(-0 - 0i)", -0.0, -0.0, -inf, -pi_d},
        {"log(+0 + 0i)", 0.0, 0.0, -inf, 0.0},
        {"log(+0 - 0i)", 0.0, -0.0, -inf, -0.0},
        {"log(1 + inf i)", 1.0, inf, inf, pi_d / 2},
        {"log(1 - inf i)", 1.0, -inf, inf, -pi_d / 2},
        {"log(1 + NaN i)", 1.0, qnan, qnan, qnan},
        {"log(-inf + 2i)", -inf, 2.0, inf, pi_d},
        {"log(-inf - 2i)", -inf, -2.0, inf, -pi_d},
        {"log(+inf + 2i)", inf, 2.0, inf, 0.0},
        {"log(-inf + inf i)", -inf, inf, inf, 3 * pi_d / 4},
        {"log(+inf + inf i)", inf, inf, inf, pi_d / 4},
        {"log(+inf + NaN i)", inf, qnan, inf, qnan},
        {"log(-inf + NaN i)", -inf, qnan, inf, qnan},
        {"log(NaN + 1i)", qnan, 1.0, qnan, qnan},
        {"log(NaN + inf i)", qnan, inf, inf, qnan},
        {"log(1 + 0i)", 1.0, 0.0, 0.0, 0.0},
        {"log(-1 + 0i)", -1.0, 0.0, 0.0, pi_d},
        {"log(-1 - 0i)", -1.0, -0.0, 0.0, -pi_d},
    };
    check(tnd::log, cases, sizeof cases / sizeof cases[0]);
    complex128 big = tnd::log(complex128(DBL_MAX, DBL_MAX));
    EXPECT_TRUE(std::isfinite(tt::hi_of(big.data.real)));
}

TEST(ClassMore, ComplexSqrtSpecialValues)
{
    const CCase cases[] = {
        {"sqrt(+0 + 0i)", 0.0, 0.0, 0.0, 0.0},
        {"sqrt(-0 - 0i)", -0.0, -0.0, 0.0, -0.0},
        {"sqrt(4 + 0i)", 4.0, 0.0, 2.0, 0.0},
        {"sqrt(4 - 0i)", 4.0, -0.0, 2.0, -0.0},
        {"sqrt(-4 + 0i)", -4.0, 0.0, 0.0, 2.0},
        {"sqrt(-4 - 0i)", -4.0, -0.0, 0.0, -2.0},
        {"sqrt(3 + 4i)", 3.0, 4.0, 2.0, 1.0},
        {"sqrt(-3 - 4i)", -3.0, -4.0, 1.0, -2.0},
        {"sqrt(0 + 2i)", 0.0, 2.0, 1.0, 1.0},
        {"sqrt(NaN + inf i)", qnan, inf, inf, inf},
        {"sqrt(1 - inf i)", 1.0, -inf, inf, -inf},
        {"sqrt(1 + NaN i)", 1.0, qnan, qnan, qnan},
        {"sqrt(-inf + 2i)", -inf, 2.0, 0.0, inf},
        {"sqrt(-inf - 2i)", -inf, -2.0, 0.0, -inf},
        {"sqrt(+inf + 2i)", inf, 2.0, inf, 0.0},
        {"sqrt(-inf + NaN i)", -inf, qnan, qnan, inf},
        {"sqrt(+inf + NaN i)", inf, qnan, inf, qnan},
        {"sqrt(NaN + 1i)", qnan, 1.0, qnan, qnan},
        {"sqrt(DBL_MAX + DBL_MAX i) stays finite", DBL_MAX, DBL_MAX, 0x1.19435caffa9f8p+512, 0x1.d203138f6c828p+510},
    };
    check(tnd::sqrt, cases, sizeof cases / sizeof cases[0]);
}

TEST(ClassMore, ComplexPow)
{
    struct Case {
        const char *what;
        complex128 z, w;
        double re, im;
    } cases[] = {
        {"i^2", complex128(0.0, 1.0), complex128(2.0, 0.0), -1.0, 0.0},
        {"(1+i)^4", complex128(1.0, 1.0), complex128(4.0, 0.0), -4.0, 0.0},
        {"(1+i)^-2", complex128(1.0, 1.0), complex128(-2.0, 0.0), 0.0, -0.5},
        {"z^0 for NaN z", complex128(qnan, 1.0), complex128(0.0, 0.0), 1.0, 0.0},
        {"0^2.5", complex128(0.0, 0.0), complex128(2.5, 0.0), 0.0, 0.0},
        {"0^-2.5", complex128(0.0, 0.0), complex128(-2.5, 0.0), inf, 0.0},
        {"0^i", complex128(0.0, 0.0), complex128(0.0, 1.0), qnan, qnan},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        complex128 r = tnd::pow(c.z, c.w);
        double re = tt::hi_of(r.data.real), im = tt::hi_of(r.data.imag);
        if (c.re != c.re)
            EXPECT_TRUE(re != re && im != im);
        else
            EXPECT_TRUE(re == c.re && im == c.im) << re << " " << im;
    }
    // i^i = e^(-pi/2), real
    complex128 r = tnd::pow(complex128(0.0, 1.0), complex128(0.0, 1.0));
    tt::Mp ref(256);
    mpfr_const_pi(ref.v, MPFR_RNDN);
    mpfr_div_si(ref.v, ref.v, -2, MPFR_RNDN);
    mpfr_exp(ref.v, ref.v, MPFR_RNDN);
    EXPECT_LE(tt::rel_err_ulps106(r.data.real, ref.v), 64.0);
    EXPECT_EQ(tt::hi_of(r.data.imag), 0.0);
}

// |got - ref| / |scale| in units of 2^-106.
double err_scaled(tandra got, const mpfr_t ref, const mpfr_t scale)
{
    tt::Mp g(2200);
    tt::set_dd(g.v, got);
    mpfr_sub(g.v, g.v, ref, MPFR_RNDN);
    mpfr_div(g.v, g.v, scale, MPFR_RNDN);
    mpfr_mul_2si(g.v, g.v, 106, MPFR_RNDN);
    return std::fabs(mpfr_get_d(g.v, MPFR_RNDN));
}

// Parts against MPFR: exp's parts e^x cos y and e^x sin y (relative to
// e^x: near a zero of cos y or sin y the part inherits the real functions'
// absolute error), log's ln|z| and atan2(y, x), sqrt's sqrt((|z| + x)/2)
// and y / (2 re).  8 units plus the error of the real exp (30 units on
// [-20, 20]) for exp; 8 units for log and sqrt away from |z| = 1.
TEST(ClassMore, ComplexAccuracy)
{
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    double worst_exp = 0, worst_log = 0, worst_sqrt = 0;
    for (int i = 0; i < 500; ++i) {
        double x = 20.0 * u(rng), y = 20.0 * u(rng);
        tt::Mp mx(256), my(256), a(512), b(512), t(512);
        mpfr_set_d(mx.v, x, MPFR_RNDN);
        mpfr_set_d(my.v, y, MPFR_RNDN);
        complex128 e = tnd::exp(complex128(x, y));
        mpfr_exp(a.v, mx.v, MPFR_RNDN);
        mpfr_cos(t.v, my.v, MPFR_RNDN);
        mpfr_mul(b.v, a.v, t.v, MPFR_RNDN);
        worst_exp = std::max(worst_exp, err_scaled(e.data.real, b.v, a.v));
        mpfr_sin(t.v, my.v, MPFR_RNDN);
        mpfr_mul(b.v, a.v, t.v, MPFR_RNDN);
        worst_exp = std::max(worst_exp, err_scaled(e.data.imag, b.v, a.v));

        complex128 l = tnd::log(complex128(x, y));
        mpfr_hypot(a.v, mx.v, my.v, MPFR_RNDN);
        if (std::fabs(mpfr_get_d(a.v, MPFR_RNDN) - 1.0) > 0.5) {
            mpfr_log(b.v, a.v, MPFR_RNDN);
            worst_log = std::max(worst_log, tt::rel_err_ulps106(l.data.real, b.v));
        }
        mpfr_atan2(b.v, my.v, mx.v, MPFR_RNDN);
        worst_log = std::max(worst_log, tt::rel_err_ulps106(l.data.imag, b.v));

        complex128 s = tnd::sqrt(complex128(x, y));
        mpfr_add(t.v, a.v, mx.v, MPFR_RNDN); // |z| + x  (x >= 0 side: the real part)
        mpfr_sub(b.v, a.v, mx.v, MPFR_RNDN); // |z| - x
        mpfr_div_2ui(t.v, t.v, 1, MPFR_RNDN);
        mpfr_div_2ui(b.v, b.v, 1, MPFR_RNDN);
        mpfr_sqrt(t.v, t.v, MPFR_RNDN);
        mpfr_sqrt(b.v, b.v, MPFR_RNDN);
        if (y < 0)
            mpfr_neg(b.v, b.v, MPFR_RNDN);
        worst_sqrt = std::max(worst_sqrt, tt::rel_err_ulps106(s.data.real, t.v));
        worst_sqrt = std::max(worst_sqrt, tt::rel_err_ulps106(s.data.imag, b.v));
    }
    EXPECT_LE(worst_exp, 8.0 + 30.0);
    EXPECT_LE(worst_log, 8.0);
    EXPECT_LE(worst_sqrt, 8.0);
}

} // namespace
