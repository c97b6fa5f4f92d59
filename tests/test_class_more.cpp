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

// ---- mended faults ------------------------------------------------------------

// Expected parts as bit patterns of (re.hi, re.lo, im.hi, im.lo): pairs
// nearest to the true values (from MPC).
struct CBits {
    const char *what;
    complex128 z;
    uint64_t rh, rl, ih, il;
};

// Each part of f(z) within `bound` units of 2^-106 of the reference pair.
void check_near(complex128 (*f)(const complex128 &), const CBits *cases, size_t n, double bound)
{
    for (size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(cases[i].what);
        complex128 r = f(cases[i].z);
        const tandra got[2] = {r.data.real, r.data.imag};
        const tandra want[2] = {tt::dd_bits(cases[i].rh, cases[i].rl), tt::dd_bits(cases[i].ih, cases[i].il)};
        for (int k = 0; k < 2; ++k) {
            tt::Mp ref(320);
            tt::set_dd(ref.v, want[k]);
            EXPECT_LE(tt::rel_err_ulps106(got[k], ref.v), bound) << k << " " << tt::bits_str(got[k]);
        }
    }
}

// A random finite double-double with hi of either sign in [2^emin, 2^emax),
// subnormal included; the low word only where it can be a normal number's
// last half-ulp part (hi above 2^-969).
tandra random_any(std::mt19937_64 &rng, int emin, int emax)
{
    std::uniform_real_distribution<double> mant(1.0, 2.0);
    const int e = emin + (int)(rng() % (unsigned)(emax - emin));
    const double hi = std::ldexp((rng() & 1) ? -mant(rng) : mant(rng), e);
    if (e < -969)
        return d(hi);
    const double lo = std::ldexp(mant(rng) - 1.5, e - 53);
    const double sum = hi + lo;
    return d(sum, lo - (sum - hi));
}

// The parts of sqrt(z) in MPFR: t = sqrt((|z| + |x|) / 2) and |y| / 2t
// (no cancellation), t the real part for x >= 0.
void mp_csqrt(mpfr_t re, mpfr_t im, const mpfr_t x, const mpfr_t y)
{
    tt::Mp m(400), t(400), o(400);
    mpfr_hypot(m.v, x, y, MPFR_RNDN);
    mpfr_abs(t.v, x, MPFR_RNDN);
    mpfr_add(t.v, t.v, m.v, MPFR_RNDN);
    mpfr_div_2ui(t.v, t.v, 1, MPFR_RNDN);
    mpfr_sqrt(t.v, t.v, MPFR_RNDN);
    mpfr_abs(o.v, y, MPFR_RNDN);
    mpfr_div(o.v, o.v, t.v, MPFR_RNDN);
    mpfr_div_2ui(o.v, o.v, 1, MPFR_RNDN);
    const bool x_neg = mpfr_signbit(x) != 0;
    mpfr_set(re, x_neg ? o.v : t.v, MPFR_RNDN);
    mpfr_set(im, x_neg ? t.v : o.v, MPFR_RNDN);
    if (mpfr_signbit(y))
        mpfr_neg(im, im, MPFR_RNDN);
}

// The smaller part used to be scaled with the larger one's exponent and was
// lost to underflow: sqrt(1e300 + 1e-30i) had the imaginary part 0.
TEST(ClassMore, ComplexSqrtKeepsTheSmallPart)
{
    const CBits cases[] = {
        {"sqrt(1e300 + 1e-30i)", complex128(1e300, 1e-30), 0x5f138d352e5096af, 0x5baffe14f9c9a5eb,
         0x1a80991a9bfa58c8, 0x1715d59f3a99cf6e},
        {"sqrt(2^1000 + 2^-100 i)", complex128(0x1p1000, 0x1p-100), 0x5f30000000000000, PZ, 0x1a60000000000000, PZ},
        {"sqrt(-2^1000 + 2^-100 i)", complex128(-0x1p1000, 0x1p-100), 0x1a60000000000000, PZ, 0x5f30000000000000,
         PZ},
        {"sqrt(-1e300 - 1e-30i)", complex128(-1e300, -1e-30), 0x1a80991a9bfa58c8, 0x1715d59f3a99cf6e,
         0xdf138d352e5096af, 0xdbaffe14f9c9a5eb},
        {"sqrt(2^-900 1.3125 + 2^900 1.5 i)", complex128(0x1.5p-900, 0x1.8p900), 0x5c0bb67ae8584caa,
         0x58acec95d0b5c1e3, 0x5c0bb67ae8584caa, 0x58acec95d0b5c1e3},
    };
    check_near(tnd::sqrt, cases, sizeof cases / sizeof cases[0], 4.0);
}

// Parts of any sizes (both from 2^-1074 to 2^1024, either sign): each part of
// the root within 6 units of 2^-106 of itself wherever it is above 2^-969.
TEST(ClassMore, ComplexSqrtAccurateOverTheWholeRange)
{
    std::mt19937_64 rng(61);
    double worst = 0;
    for (int i = 0; i < 3000; ++i) {
        const tandra x = random_any(rng, -1074, 1024), y = random_any(rng, -1074, 1024);
        tt::Mp mx(2200), my(2200), re(320), im(320);
        tt::set_dd(mx.v, x);
        tt::set_dd(my.v, y);
        mp_csqrt(re.v, im.v, mx.v, my.v);
        complex128 r = tnd::sqrt(complex128(tandra_complex{x, y}));
        const tandra got[2] = {r.data.real, r.data.imag};
        mpfr_ptr ref[2] = {re.v, im.v};
        for (int k = 0; k < 2; ++k) {
            if (mpfr_get_exp(ref[k]) <= -969)
                continue;
            const double e = tt::rel_err_ulps106(got[k], ref[k]);
            ASSERT_LE(e, 6.0) << tt::bits_str(x) << " " << tt::bits_str(y) << " part " << k;
            worst = std::max(worst, e);
        }
    }
    std::printf("[accuracy] complex sqrt over the whole range: max %.3g (2^-106 of each part)\n", worst);
}

// |z| below 2^-969 had a subnormal low word: log(1e-300 + 1e-300i) had a
// real component 1.75e5 units off; with subnormal components the imaginary
// one was wrong too (atan2 of subnormal numbers).
TEST(ClassMore, ComplexLogOfTinyModuli)
{
    const CBits cases[] = {
        {"log(1e-300 + 1e-300i)", complex128(1e-300, 1e-300), 0xc085936e7f98a06e, 0x3cf1339b01d10929,
         0x3fe921fb54442d18, 0x3c81a62633145c07},
        {"log of subnormal parts", complex128(0x0.000000000003fp-1022, 0x0.00000000006a4p-1022), 0xc08708020d6ee402,
         0x3d2cb54b642cf3b8, 0x3ff88a421c545c9f, 0xbc73cdad9f6b2197},
        {"log(-2^-1074 + 2^-1000 i)", complex128(-0x0.0000000000001p-1022, 0x1p-1000), 0xc085a92d6d005c94,
         0x3d2971e6bd14ec61, 0x3ff921fb54442d18, 0x3c91a62733145c07},
        {"log(-1.5 2^-1000 - 1.25 2^-1001 i)", complex128(-0x1.8p-1000, -0x1.4p-1001), 0xc085a54b1b1466b3,
         0x3d20d781a13274fa, 0xc005f97315254857, 0x3c931151a43b51ca},
    };
    check_near(tnd::log, cases, sizeof cases / sizeof cases[0], 4.0);
}

// Both parts from 2^-1074 to 2^-960: the real part within 4 units of 2^-106
// of itself, the imaginary part within the real atan2's own bound (8 units;
// the angle is that of the scaled parts, normal numbers).
TEST(ClassMore, ComplexLogAccurateForTinyModuli)
{
    std::mt19937_64 rng(67);
    double worst_re = 0, worst_im = 0;
    for (int i = 0; i < 3000; ++i) {
        const tandra x = random_any(rng, -1074, -960), y = random_any(rng, -1074, -960);
        tt::Mp mx(2200), my(2200), re(320), im(320);
        tt::set_dd(mx.v, x);
        tt::set_dd(my.v, y);
        mpfr_hypot(re.v, mx.v, my.v, MPFR_RNDN);
        mpfr_log(re.v, re.v, MPFR_RNDN);
        mpfr_atan2(im.v, my.v, mx.v, MPFR_RNDN);
        complex128 r = tnd::log(complex128(tandra_complex{x, y}));
        const double e_re = tt::rel_err_ulps106(r.data.real, re.v), e_im = tt::rel_err_ulps106(r.data.imag, im.v);
        ASSERT_LE(e_re, 4.0) << tt::bits_str(x) << " " << tt::bits_str(y);
        ASSERT_LE(e_im, 8.0) << tt::bits_str(x) << " " << tt::bits_str(y);
        worst_re = std::max(worst_re, e_re);
        worst_im = std::max(worst_im, e_im);
    }
    std::printf("[accuracy] complex log, parts below 2^-960: real part max %.3g, imaginary part max %.3g "
                "(2^-106 of each part)\n",
                worst_re, worst_im);
}

// z = 0 to a negative integral power up to 64 went through the repeated
// squaring and divided 1 by 0 (NaN + NaN i); it is +inf + 0i as for every
// other negative real exponent.  A nonzero z whose power underflows to zero
// has an overflowing reciprocal power.
TEST(ClassMore, ComplexPowOfZeroToNegativeIntegers)
{
    for (double zr : {0.0, -0.0})
        for (double zi : {0.0, -0.0})
            for (int n = 1; n <= 65; ++n) {
                SCOPED_TRACE(std::to_string(zr) + (std::signbit(zr) ? "(neg)" : "") + " " +
                             (std::signbit(zi) ? "-0" : "+0") + "i ^ -" + std::to_string(n));
                complex128 r = tnd::pow(complex128(zr, zi), complex128(-(double)n, 0.0));
                EXPECT_BITS(r.data.real, INF_BITS, PZ);
                EXPECT_BITS(r.data.imag, PZ, PZ);
            }
    // positive powers of zero keep the repeated squaring's exact zeros
    complex128 r = tnd::pow(complex128(0.0, 0.0), complex128(3.0, 0.0));
    EXPECT_BITS(r.data.real, PZ, PZ);
    EXPECT_BITS(r.data.imag, PZ, PZ);
    r = tnd::pow(complex128(1e-200, 0.0), complex128(-2.0, 0.0));
    EXPECT_BITS(r.data.real, INF_BITS, PZ);
    EXPECT_BITS(r.data.imag, PZ, PZ);
    r = tnd::pow(complex128(0.5, 0.5), complex128(-2.0, 0.0)); // 1 / (0.5i) = -2i
    EXPECT_BITS(r.data.real, PZ, PZ);
    EXPECT_BITS(r.data.imag, tt::to_bits(-2.0), PZ);
}

} // namespace
