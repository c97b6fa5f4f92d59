// Complex numbers: bit-exact tables for the arithmetic, its branch choices and
// signed zeros, the scaled magnitude over the whole range, the complex128
// class, and the complex elementary functions with their overflow limits;
// accuracy against MPFR; the inverse functions' special values, branch cuts
// and accuracy against MPC.
#include <cfloat>
#include <cmath>
#include <complex>
#include <limits>
#include <string>

#include <mpc.h>

#include "test_util.hpp"
#include "tandra_complex.h"
#include "tandra_complex.hpp"

using tt::from_bits;

namespace {

const uint64_t ONE_BITS = 0x3ff0000000000000ull, HALF_BITS = 0x3fe0000000000000ull,
               MHALF_BITS = 0xbfe0000000000000ull;

tandra_complex cx(tandra re, tandra im)
{
    tandra_complex z;
    z.real = re;
    z.imag = im;
    return z;
}
tandra_complex cx(double re, double im) { return cx(d(re), d(im)); }

// Expected parts as bit patterns of (re.hi, re.lo, im.hi, im.lo).
struct Bits4 {
    uint64_t rh, rl, ih, il;
};

#define EXPECT_CBITS(z, e)                                                                                   \
    do {                                                                                                     \
        EXPECT_BITS((z).real, (e).rh, (e).rl);                                                               \
        EXPECT_BITS((z).imag, (e).ih, (e).il);                                                               \
    } while (0)

bool all_nan(tandra_complex z)
{
    return std::isnan(tt::hi_of(z.real)) && std::isnan(tt::lo_of(z.real)) && std::isnan(tt::hi_of(z.imag)) &&
           std::isnan(tt::lo_of(z.imag));
}

// The unscaled magnitude, sqrt(re^2 + im^2), as the plain formula computes it.
tandra plain_abs(tandra_complex z) { return tandra_sqrt(tandra_complex_abs_sqr(z)); }

void set_cx(mpfr_t re, mpfr_t im, tandra_complex z)
{
    tt::set_dd(re, z.real);
    tt::set_dd(im, z.imag);
}

// max(|got.re - ref.re|, |got.im - ref.im|) / scale in units of 2^-106
double cx_err(tandra_complex got, const mpfr_t re, const mpfr_t im, const mpfr_t scale)
{
    mpfr_t g, dre, dim;
    mpfr_inits2(2200, g, dre, dim, (mpfr_ptr)0);
    tt::set_dd(g, got.real);
    mpfr_sub(dre, g, re, MPFR_RNDN);
    tt::set_dd(g, got.imag);
    mpfr_sub(dim, g, im, MPFR_RNDN);
    mpfr_abs(dre, dre, MPFR_RNDN);
    mpfr_abs(dim, dim, MPFR_RNDN);
    mpfr_max(dre, dre, dim, MPFR_RNDN);
    mpfr_div(dre, dre, scale, MPFR_RNDN);
    mpfr_mul_2si(dre, dre, 106, MPFR_RNDN);
    double r = mpfr_get_d(dre, MPFR_RNDN);
    mpfr_clears(g, dre, dim, (mpfr_ptr)0);
    return r;
}

} // namespace

// ---- function layer ---------------------------------------------------------

TEST(ComplexArithmetic, EdgeCaseTable)
{
    enum Op { ADD, SUB, MUL, DIV };
    struct {
        const char *what;
        Op op;
        tandra_complex a, b;
        Bits4 want;
    } cases[] = {
        {"(1+2i)+(3-4i)", ADD, cx(1, 2), cx(3, -4), {0x4010000000000000, PZ, 0xc000000000000000, PZ}},
        {"(1+2i)-(1+2i)", SUB, cx(1, 2), cx(1, 2), {PZ, PZ, PZ, PZ}},
        {"(0.1+0.2i)+(0.2+0.1i)", ADD, cx(0.1, 0.2), cx(0.2, 0.1),
         {0x3fd3333333333334, 0xbc80000000000000, 0x3fd3333333333334, 0xbc80000000000000}},
        {"(1+2i)*(3+4i)", MUL, cx(1, 2), cx(3, 4), {0xc014000000000000, PZ, 0x4024000000000000, PZ}},
        {"(3+4i)*(1+2i)", MUL, cx(3, 4), cx(1, 2), {0xc014000000000000, PZ, 0x4024000000000000, PZ}},
        // second branch: r = 0.75, den = 6.25
        {"(-5+10i)/(3+4i)", DIV, cx(-5, 10), cx(3, 4), {0x3ff0000000000000, PZ, 0x4000000000000000, PZ}},
        // first branch with r = 0: the imaginary part is (0 - 7*0)/2 = +0
        {"(7+0i)/(2+0i)", DIV, cx(7, 0), cx(2, 0), {0x400c000000000000, PZ, PZ, PZ}},
        // |re| = |im| takes the second branch: r = -1, den = -2, and the real
        // part is (-1 + 1)/-2 = -0 (the first branch would give +0)
        {"(1+1i)/(1-1i)", DIV, cx(1, 1), cx(1, -1), {NZ, NZ, 0x3ff0000000000000, NZ}},
        {"(1+1i)/(-1-1i)", DIV, cx(1, 1), cx(-1, -1), {0xbff0000000000000, NZ, NZ, NZ}},
        // overflow of a product gives that infinity with a zero low word
        {"(1e200+0i)*(1e200+0i)", MUL, cx(1e200, 0), cx(1e200, 0), {INF_BITS, PZ, PZ, PZ}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        tandra_complex r;
        switch (c.op) {
        case ADD: r = tandra_complex_add(c.a, c.b); break;
        case SUB: r = tandra_complex_sub(c.a, c.b); break;
        case MUL: r = tandra_complex_mul(c.a, c.b); break;
        default: r = tandra_complex_div(c.a, c.b); break;
        }
        EXPECT_CBITS(r, c.want);
    }
}

TEST(ComplexArithmetic, ZeroDivisorGivesNaNEverywhere)
{
    for (tandra_complex a : {cx(1, 2), cx(0, 0), cx(-0.0, inf)}) {
        EXPECT_TRUE(all_nan(tandra_complex_div(a, cx(0, 0))));
        EXPECT_TRUE(all_nan(tandra_complex_div(a, cx(-0.0, -0.0))));
    }
}

// Each branch is the formula of its own, in its own grouping: a divisor with
// a larger real part must give exactly the first-branch expression, one with
// a larger or equal imaginary part the second.
TEST(ComplexArithmetic, DivisionFollowsSmithBranches)
{
    std::mt19937_64 rng(5);
    for (int i = 0; i < 2000; ++i) {
        tandra_complex a = cx(tt::random_dd(rng, -20, 20), tt::random_dd(rng, -20, 20));
        tandra_complex b = cx(tt::random_dd(rng, -20, 20), tt::random_dd(rng, -20, 20));
        if (i % 7 == 0)
            b.imag = tandra_neg(b.real); // equal magnitudes
        tandra_complex q = tandra_complex_div(a, b), want;
        if (tandra_gt(tandra_abs(b.real), tandra_abs(b.imag))) {
            tandra r = tandra_div(b.imag, b.real);
            tandra den = tandra_add(b.real, tandra_mul(r, b.imag));
            want = cx(tandra_div(tandra_add(a.real, tandra_mul(a.imag, r)), den),
                      tandra_div(tandra_sub(a.imag, tandra_mul(a.real, r)), den));
        } else {
            tandra r = tandra_div(b.real, b.imag);
            tandra den = tandra_add(b.imag, tandra_mul(r, b.real));
            want = cx(tandra_div(tandra_add(tandra_mul(a.real, r), a.imag), den),
                      tandra_div(tandra_sub(tandra_mul(a.imag, r), a.real), den));
        }
        ASSERT_EQ(tt::bits_str(q.real), tt::bits_str(want.real)) << i;
        ASSERT_EQ(tt::bits_str(q.imag), tt::bits_str(want.imag)) << i;
        // the product is commutative bit for bit
        tandra_complex p1 = tandra_complex_mul(a, b), p2 = tandra_complex_mul(b, a);
        ASSERT_EQ(tt::bits_str(p1.real), tt::bits_str(p2.real)) << i;
        ASSERT_EQ(tt::bits_str(p1.imag), tt::bits_str(p2.imag)) << i;
    }
}

TEST(ComplexMagnitude, Table)
{
    const double tiny = 0x1p-1074;
    struct {
        const char *what;
        tandra_complex z;
        uint64_t sqr_hi, sqr_lo, abs_hi, abs_lo;
    } cases[] = {
        {"3+4i", cx(3, 4), 0x4039000000000000, PZ, 0x4014000000000000, PZ},
        {"-3-4i", cx(-3, -4), 0x4039000000000000, PZ, 0x4014000000000000, PZ},
        {"-0-0i", cx(-0.0, -0.0), PZ, PZ, PZ, PZ},
        // the square overflows; the magnitude is scaled and exact
        {"1e200+0i", cx(1e200, 0), INF_BITS, PZ, 0x6974e718d7d7625a, PZ},
        {"1e-200-1e200i", cx(1e-200, -1e200), INF_BITS, PZ, 0x6974e718d7d7625a, PZ},
        {"DBL_MAX+0i", cx(DBL_MAX, 0), INF_BITS, PZ, 0x7fefffffffffffff, PZ},
        {"-DBL_MAX+1i", cx(-DBL_MAX, 1), INF_BITS, PZ, 0x7fefffffffffffff, PZ},
        // the true magnitude DBL_MAX*sqrt(2) is beyond the range
        {"DBL_MAX+DBL_MAXi", cx(DBL_MAX, DBL_MAX), INF_BITS, PZ, INF_BITS, PZ},
        // subnormal parts: the square underflows to zero, the magnitude is exact
        {"3000+4000i ulps", cx(3000 * tiny, 4000 * tiny), PZ, PZ, 0x0000000000001388, PZ},
        {"1e-320+0i", cx(1e-320, 0), PZ, PZ, 0x00000000000007e8, PZ},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_BITS(tandra_complex_abs_sqr(c.z), c.sqr_hi, c.sqr_lo);
        EXPECT_BITS(tandra_complex_abs(c.z), c.abs_hi, c.abs_lo);
    }
    // the magnitude is the square root of the squared magnitude
    EXPECT_EQ(tt::bits_str(tandra_complex_abs(cx(3, 4))), tt::bits_str(tandra_sqrt(d(25.0))));
    EXPECT_EQ(tt::bits_str(tandra_complex_abs(cx(1e200, 0))), tt::bits_str(d(1e200)));
    // infinities and NaN go through the formula
    EXPECT_BITS(tandra_complex_abs(cx(-inf, 1)), INF_BITS, PZ);
    EXPECT_TRUE(std::isnan(tt::hi_of(tandra_complex_abs(cx(qnan, 1e300)))));
    EXPECT_TRUE(std::isnan(tt::hi_of(tandra_complex_abs(cx(1, qnan)))));
}

// |3e-170 + 4e-170i| = 5e-170: the plain formula loses the squares in the
// subnormals, the scaled magnitude keeps full precision.
TEST(ComplexMagnitude, TinyPartsKeepFullPrecision)
{
    tandra_complex z = cx(3e-170, 4e-170);
    tt::Mp re(2200), im(2200), ref(256);
    set_cx(re.v, im.v, z);
    mpfr_hypot(ref.v, re.v, im.v, MPFR_RNDN);
    EXPECT_LE(tt::rel_err_ulps106(tandra_complex_abs(z), ref.v), 4.0);
    EXPECT_EQ(tt::hi_of(tandra_complex_abs(z)), 5e-170);
    EXPECT_GT(tt::rel_err_ulps106(plain_abs(z), ref.v), 1e20); // what the scaling mends
}

// Between 2^-500 and 2^500 the formula runs unscaled.  Beyond 2^500 (until
// the squares overflow near 2^511) the plain formula still works, and the
// scaled one must give the very same bits: scaling by 2^-600 is exact there.
TEST(ComplexMagnitude, ScalingIsExactWhereThePlainFormulaWorks)
{
    std::mt19937_64 rng(11);
    for (int i = 0; i < 5000; ++i) {
        tandra_complex in_band = cx(tt::random_dd(rng, -500, 500), tt::random_dd(rng, -600, 500));
        ASSERT_EQ(tt::bits_str(tandra_complex_abs(in_band)), tt::bits_str(plain_abs(in_band))) << i;
        // larger part in (2^500, 2^510), smaller within 2^-200 of it
        tandra big = tt::random_dd(rng, 501, 510);
        tandra other = tt::random_dd(rng, 300, 510);
        tandra_complex z = (i & 1) ? cx(big, other) : cx(other, big);
        ASSERT_EQ(tt::bits_str(tandra_complex_abs(z)), tt::bits_str(plain_abs(z))) << i;
    }
    // the band's edges: components of 1e-150 and 1e150 keep the plain bits
    for (tandra_complex z : {cx(1e-150, 0), cx(1e-150, -1e-150), cx(1e150, 1e150), cx(-3e150, 4e149)})
        EXPECT_EQ(tt::bits_str(tandra_complex_abs(z)), tt::bits_str(plain_abs(z)));
}

// Random parts over the whole exponent range, including pairs of very
// different sizes.  A larger part in [2^-500, 2^-484] keeps the plain
// formula's bits, whose squares have subnormal low words; that strip is
// measured on its own.
TEST(ComplexMagnitude, AccurateOverTheWholeRange)
{
    std::mt19937_64 rng(13);
    double worst = 0, worst_strip = 0;
    for (int i = 0; i < 20000; ++i) {
        tandra a = tt::random_dd(rng, -960, 1020);
        tandra b = tt::random_dd(rng, -960, 1020);
        if (i % 2) // comparable sizes
            b = tandra_mul(a, tt::random_dd(rng, -30, 30));
        if (i % 5 == 0) // the strip just above 2^-500
            a = tt::random_dd(rng, -500, -484), b = tt::random_dd(rng, -520, -500);
        tandra_complex z = cx(a, b);
        if (std::isinf(tt::hi_of(b)))
            continue;
        tt::Mp re(2200), im(2200), ref(256);
        set_cx(re.v, im.v, z);
        mpfr_hypot(ref.v, re.v, im.v, MPFR_RNDN);
        if (mpfr_get_exp(ref.v) > 1024)
            continue; // beyond the range
        double err = tt::rel_err_ulps106(tandra_complex_abs(z), ref.v);
        double larger = std::max(std::fabs(tt::hi_of(a)), std::fabs(tt::hi_of(b)));
        if (larger >= 0x1p-500 && larger < 0x1p-484) {
            worst_strip = std::max(worst_strip, err);
            ASSERT_LE(err, 0x1p34) << tt::bits_str(a) << " " << tt::bits_str(b); // 2^-72 relative
        } else {
            worst = std::max(worst, err);
            ASSERT_LE(err, 12.0) << tt::bits_str(a) << " " << tt::bits_str(b); // as tandra_sqrt
        }
    }
    std::printf("complex abs: worst error %.2f units of 2^-106 (%.3g in [2^-500, 2^-484])\n", worst,
                worst_strip);
}

// Products and quotients against MPFR, with errors measured against |a||b|
// and |a|/|b| (a part may cancel; its error is bounded by the magnitude).
TEST(ComplexArithmetic, MulDivAccuracy)
{
    std::mt19937_64 rng(17);
    double worst_mul = 0, worst_div = 0;
    for (int i = 0; i < 10000; ++i) {
        tandra_complex a = cx(tt::random_dd(rng, -200, 200), tt::random_dd(rng, -200, 200));
        tandra_complex b = cx(tt::random_dd(rng, -200, 200), tt::random_dd(rng, -200, 200));
        if (i % 2) // parts of comparable size
            b.imag = tandra_mul(b.real, tt::random_dd(rng, -4, 4));
        tt::Mp ar(2200), ai(2200), br(2200), bi(2200), t(2200), re(2200), im(2200), na(256), nb(256), s(256);
        set_cx(ar.v, ai.v, a);
        set_cx(br.v, bi.v, b);
        mpfr_hypot(na.v, ar.v, ai.v, MPFR_RNDN);
        mpfr_hypot(nb.v, br.v, bi.v, MPFR_RNDN);
        // (ar br - ai bi) + (ar bi + ai br) i
        mpfr_mul(re.v, ar.v, br.v, MPFR_RNDN);
        mpfr_mul(t.v, ai.v, bi.v, MPFR_RNDN);
        mpfr_sub(re.v, re.v, t.v, MPFR_RNDN);
        mpfr_mul(im.v, ar.v, bi.v, MPFR_RNDN);
        mpfr_mul(t.v, ai.v, br.v, MPFR_RNDN);
        mpfr_add(im.v, im.v, t.v, MPFR_RNDN);
        mpfr_mul(s.v, na.v, nb.v, MPFR_RNDN);
        worst_mul = std::max(worst_mul, cx_err(tandra_complex_mul(a, b), re.v, im.v, s.v));
        // ((ar br + ai bi) + (ai br - ar bi) i) / |b|^2
        mpfr_mul(re.v, ar.v, br.v, MPFR_RNDN);
        mpfr_mul(t.v, ai.v, bi.v, MPFR_RNDN);
        mpfr_add(re.v, re.v, t.v, MPFR_RNDN);
        mpfr_mul(im.v, ai.v, br.v, MPFR_RNDN);
        mpfr_mul(t.v, ar.v, bi.v, MPFR_RNDN);
        mpfr_sub(im.v, im.v, t.v, MPFR_RNDN);
        mpfr_sqr(t.v, nb.v, MPFR_RNDN);
        mpfr_div(re.v, re.v, t.v, MPFR_RNDN);
        mpfr_div(im.v, im.v, t.v, MPFR_RNDN);
        mpfr_div(s.v, na.v, nb.v, MPFR_RNDN);
        worst_div = std::max(worst_div, cx_err(tandra_complex_div(a, b), re.v, im.v, s.v));
    }
    EXPECT_LE(worst_mul, 8.0);
    EXPECT_LE(worst_div, 16.0);
    std::printf("complex mul/div: worst error %.2f / %.2f units of 2^-106 of the magnitude\n", worst_mul,
                worst_div);
}

// ---- complex128 -----------------------------------------------------------

TEST(Complex128, Construction)
{
    tnd::complex128 z0;
    EXPECT_BITS(z0.data.real, PZ, PZ);
    EXPECT_BITS(z0.data.imag, PZ, PZ);
    tnd::complex128 z1(1.5, -0.0);
    EXPECT_BITS(z1.data.real, 0x3ff8000000000000, PZ);
    EXPECT_BITS(z1.data.imag, NZ, PZ);
    // from two float128 values: the pairs are copied, even when not normalised
    tnd::complex128 z2(tnd::float128(d(1.0, 1.0)), tnd::float128(-2.0));
    EXPECT_BITS(z2.data.real, 0x3ff0000000000000, 0x3ff0000000000000);
    EXPECT_BITS(z2.data.imag, 0xc000000000000000, PZ);
    tnd::complex128 z3(cx(d(3.0, 1e-17), d(-0.0, -0.0)));
    EXPECT_BITS(z3.data.real, 0x4008000000000000, 0x3c670ef54646d497);
    EXPECT_BITS(z3.data.imag, NZ, NZ);
    // accessors
    EXPECT_BITS(z3.real().data, 0x4008000000000000, 0x3c670ef54646d497);
    EXPECT_BITS(z3.imag().data, NZ, NZ);
}

TEST(Complex128, StandardComplexRoundTrip)
{
    tnd::complex128 z = std::complex<double>(0.1, -inf); // implicit, exact
    EXPECT_BITS(z.data.real, tt::to_bits(0.1), PZ);
    EXPECT_BITS(z.data.imag, 0xfff0000000000000, PZ);
    // back: the high word of each part, i.e. the part rounded to double
    tnd::complex128 third = tnd::complex128(1.0, -2.0) / tnd::complex128(3.0, 0.0);
    auto c = static_cast<std::complex<double>>(third);
    EXPECT_EQ(c.real(), 1.0 / 3.0);
    EXPECT_EQ(c.imag(), -2.0 / 3.0);
    auto n = static_cast<std::complex<double>>(tnd::complex128(qnan, -0.0));
    EXPECT_TRUE(std::isnan(n.real()));
    EXPECT_EQ(tt::to_bits(n.imag()), NZ);
}

TEST(Complex128, OperatorsForwardToTheFunctionLayer)
{
    std::mt19937_64 rng(19);
    for (int i = 0; i < 200; ++i) {
        tnd::complex128 a(cx(tt::random_dd(rng, -10, 10), tt::random_dd(rng, -10, 10)));
        tnd::complex128 b(cx(tt::random_dd(rng, -10, 10), tt::random_dd(rng, -10, 10)));
        struct {
            tnd::complex128 got;
            tandra_complex want;
        } rows[] = {
            {a + b, tandra_complex_add(a.data, b.data)},
            {a - b, tandra_complex_sub(a.data, b.data)},
            {a * b, tandra_complex_mul(a.data, b.data)},
            {a / b, tandra_complex_div(a.data, b.data)},
            {b * a, tandra_complex_mul(a.data, b.data)}, // commutative bit for bit
        };
        for (auto &r : rows) {
            ASSERT_EQ(tt::bits_str(r.got.data.real), tt::bits_str(r.want.real));
            ASSERT_EQ(tt::bits_str(r.got.data.imag), tt::bits_str(r.want.imag));
        }
        tnd::complex128 c = a;
        tnd::complex128 *self = &(c += b);
        EXPECT_EQ(self, &c);
        ASSERT_EQ(tt::bits_str(c.data.real), tt::bits_str((a + b).data.real));
        c = a;
        EXPECT_EQ(&(c -= b), &c);
        ASSERT_EQ(tt::bits_str(c.data.imag), tt::bits_str((a - b).data.imag));
        c = a;
        EXPECT_EQ(&(c *= b), &c);
        ASSERT_EQ(tt::bits_str(c.data.real), tt::bits_str((a * b).data.real));
        ASSERT_EQ(tt::bits_str(c.data.imag), tt::bits_str((a * b).data.imag));
        c = a;
        EXPECT_EQ(&(c /= b), &c);
        ASSERT_EQ(tt::bits_str(c.data.real), tt::bits_str((a / b).data.real));
        ASSERT_EQ(tt::bits_str(c.data.imag), tt::bits_str((a / b).data.imag));
    }
}

// Division is not symmetric: a/b and b/a are not reciprocal bit for bit.
TEST(Complex128, QuotientsAreNotReciprocal)
{
    tnd::complex128 a(1.0, 2.0), b(3.0, 7.0), one(1.0, 0.0);
    tnd::complex128 ab = a / b, ba = b / a, inv = one / ba;
    EXPECT_NE(tt::bits_str(ab.data.real) + tt::bits_str(ab.data.imag),
              tt::bits_str(inv.data.real) + tt::bits_str(inv.data.imag));
    // yet both are right to double-double precision
    tnd::complex128 diff = ab - inv;
    EXPECT_LT(std::fabs(tt::hi_of(diff.data.real)), 1e-31);
    EXPECT_LT(std::fabs(tt::hi_of(diff.data.imag)), 1e-31);
}

TEST(Complex128, MagnitudeFunctions)
{
    EXPECT_BITS(tnd::abs_sqr(tnd::complex128(3.0, -4.0)).data, 0x4039000000000000, PZ);
    EXPECT_BITS(tnd::abs(tnd::complex128(3.0, -4.0)).data, 0x4014000000000000, PZ);
    EXPECT_BITS(tnd::abs_sqr(tnd::complex128(1e200, 0.0)).data, INF_BITS, PZ);
    EXPECT_BITS(tnd::abs(tnd::complex128(-1e200, 0.0)).data, 0x6974e718d7d7625a, PZ);
}

TEST(Complex128, TextForm)
{
    const std::string one = "1.0000000000000000000000000000000", two = "2.0000000000000000000000000000000",
                      zero = "0.0000000000000000000000000000000";
    EXPECT_EQ(tnd::complex128(1.0, -2.0).to_string(), one + " - " + two + "i");
    EXPECT_EQ(tnd::complex128(1.0, 2.0).to_string(), one + " + " + two + "i");
    // zero and negative-zero imaginary parts print as + 0
    EXPECT_EQ(tnd::complex128(1.0, 0.0).to_string(), one + " + " + zero + "i");
    EXPECT_EQ(tnd::complex128(1.0, -0.0).to_string(), one + " + " + zero + "i");
    EXPECT_EQ(tnd::complex128(-2.0, -1.0).to_string(), "-" + two + " - " + one + "i");
    // the parts are the real texts of the class layer, with the sign taken out
    tnd::complex128 z(tnd::pi, -tnd::e);
    EXPECT_EQ(z.to_string(), tnd::pi.to_string() + " - " + tnd::e.to_string() + "i");
    tnd::complex128 n(qnan, qnan);
    EXPECT_EQ(n.to_string(), tnd::float128(qnan).to_string() + " + " + tnd::float128(qnan).to_string() + "i");
    EXPECT_EQ(tnd::complex128(0.0, -inf).to_string(), zero + " - " + tnd::float128(inf).to_string() + "i");
}

// to_string(digits): the same layout and sign rule, each part at that many
// digits (clamped by the writer); 32 digits give the default text.
TEST(Complex128, TextFormAtChosenDigits)
{
    EXPECT_EQ(tnd::complex128(1.0, -2.0).to_string(5), "1.0000 - 2.0000i");
    EXPECT_EQ(tnd::complex128(-0.5, -0.0).to_string(3), "-0.50 + 0.00i");
    EXPECT_EQ(tnd::complex128(qnan, 1.0).to_string(0), "nan + 1i");
    tnd::complex128 z(tnd::pi, -tnd::e);
    EXPECT_EQ(z.to_string(TANDRA_DEFAULT_DIGITS), z.to_string());
    EXPECT_EQ(z.to_string(1000), tnd::pi.to_string(60) + " - " + tnd::e.to_string(60) + "i");
}

// ---- complex elementary functions -------------------------------------------

namespace {

enum Fn { SIN, COS, TAN, SINH, COSH, TANH };
const char *const fn_names[] = {"sin", "cos", "tan", "sinh", "cosh", "tanh"};

tnd::complex128 apply(Fn f, const tnd::complex128 &z)
{
    switch (f) {
    case SIN: return tnd::sin(z);
    case COS: return tnd::cos(z);
    case TAN: return tnd::tan(z);
    case SINH: return tnd::sinh(z);
    case COSH: return tnd::cosh(z);
    default: return tnd::tanh(z);
    }
}

// The formulas written out with the function layer, independently of the
// class: circular factor times hyperbolic factor, one product per part.
tandra_complex by_formula(Fn f, tandra x, tandra y)
{
    switch (f) {
    case SIN: return cx(tandra_mul(tandra_sin(x), tandra_cosh(y)), tandra_mul(tandra_cos(x), tandra_sinh(y)));
    case COS:
        return cx(tandra_mul(tandra_cos(x), tandra_cosh(y)), tandra_mul(tandra_neg(tandra_sin(x)), tandra_sinh(y)));
    case SINH: return cx(tandra_mul(tandra_sinh(x), tandra_cos(y)), tandra_mul(tandra_cosh(x), tandra_sin(y)));
    case COSH: return cx(tandra_mul(tandra_cosh(x), tandra_cos(y)), tandra_mul(tandra_sinh(x), tandra_sin(y)));
    case TAN: return tandra_complex_div(by_formula(SIN, x, y), by_formula(COS, x, y));
    default: return tandra_complex_div(by_formula(SINH, x, y), by_formula(COSH, x, y));
    }
}

// The true value in MPFR: re and im of f(x + iy).
void mp_ref(Fn f, mpfr_t re, mpfr_t im, const mpfr_t x, const mpfr_t y)
{
    mpfr_t a, b, c, den;
    mpfr_inits2(mpfr_get_prec(re) + 64, a, b, c, den, (mpfr_ptr)0);
    switch (f) {
    case SIN: case COS: case SINH: case COSH: {
        // sin: sin x cosh y + i cos x sinh y;  cos: cos x cosh y - i sin x sinh y
        // sinh: sinh x cos y + i cosh x sin y; cosh: cosh x cos y + i sinh x sin y
        const mpfr_ptr circ = (f == SIN || f == COS) ? (mpfr_ptr)x : (mpfr_ptr)y;
        const mpfr_ptr hyp = (f == SIN || f == COS) ? (mpfr_ptr)y : (mpfr_ptr)x;
        mpfr_sin_cos(a, b, circ, MPFR_RNDN); // a = sin, b = cos
        mpfr_sinh_cosh(c, den, hyp, MPFR_RNDN); // c = sinh, den = cosh
        if (f == SIN) { mpfr_mul(re, a, den, MPFR_RNDN); mpfr_mul(im, b, c, MPFR_RNDN); }
        if (f == COS) { mpfr_mul(re, b, den, MPFR_RNDN); mpfr_mul(im, a, c, MPFR_RNDN); mpfr_neg(im, im, MPFR_RNDN); }
        if (f == SINH) { mpfr_mul(re, c, b, MPFR_RNDN); mpfr_mul(im, den, a, MPFR_RNDN); }
        if (f == COSH) { mpfr_mul(re, den, b, MPFR_RNDN); mpfr_mul(im, c, a, MPFR_RNDN); }
        break;
    }
    default: {
        // tan: (sin 2x + i sinh 2y) / (cos 2x + cosh 2y); tanh with x and y exchanged
        const mpfr_ptr circ = (f == TAN) ? (mpfr_ptr)x : (mpfr_ptr)y;
        const mpfr_ptr hyp = (f == TAN) ? (mpfr_ptr)y : (mpfr_ptr)x;
        mpfr_mul_2si(a, circ, 1, MPFR_RNDN);
        mpfr_sin_cos(a, b, a, MPFR_RNDN);
        mpfr_mul_2si(c, hyp, 1, MPFR_RNDN);
        mpfr_sinh_cosh(c, den, c, MPFR_RNDN);
        mpfr_add(den, den, b, MPFR_RNDN);
        mpfr_ptr circ_part = (f == TAN) ? re : im, hyp_part = (f == TAN) ? im : re;
        mpfr_div(circ_part, a, den, MPFR_RNDN);
        mpfr_div(hyp_part, c, den, MPFR_RNDN);
    }
    }
    mpfr_clears(a, b, c, den, (mpfr_ptr)0);
}

} // namespace

TEST(ComplexFunctions, ZeroAndSignedZeros)
{
    const Bits4 zero = {PZ, PZ, PZ, PZ}, one = {0x3ff0000000000000, PZ, PZ, PZ};
    const tnd::complex128 z0;
    EXPECT_CBITS(tnd::sin(z0).data, zero);
    EXPECT_CBITS(tnd::cos(z0).data, one);
    EXPECT_CBITS(tnd::tan(z0).data, zero);
    EXPECT_CBITS(tnd::sinh(z0).data, zero);
    EXPECT_CBITS(tnd::cosh(z0).data, one);
    EXPECT_CBITS(tnd::tanh(z0).data, zero);
    // cos(0 + 1i): the imaginary part is (-sin 0) * sinh 1, the negation
    // applied before the product, which gives +0; negating the product
    // sin 0 * sinh 1 would give (-0, -0).
    tnd::complex128 c = tnd::cos(tnd::complex128(0.0, 1.0));
    EXPECT_CBITS(c.data, (Bits4{0x3ff8b07551d9f550, 0x3c930af4a040065c, PZ, PZ}));
}

TEST(ComplexFunctions, KnownValues)
{
    // sin(1 + i) = 1.29845758141597729... + 0.63496391478473610... i
    EXPECT_CBITS(tnd::sin(tnd::complex128(1.0, 1.0)).data,
                 (Bits4{0x3ff4c67b74f6cc4f, 0xbc876fb636839638, 0x3fe4519fd8047f92, 0xbc76456db113c2ae}));
    // tan(1 + i) = 0.27175258531951171... + 1.08392332733869454... i, and
    // tanh(1 + i) the same with the parts exchanged
    const Bits4 t = {0x3fd16464f4a33f88, 0xbc7c9cd46997c327, 0x3ff157bffca4a8bd, 0xbc7820c473f66704};
    EXPECT_CBITS(tnd::tan(tnd::complex128(1.0, 1.0)).data, t);
    EXPECT_CBITS(tnd::tanh(tnd::complex128(1.0, 1.0)).data, (Bits4{t.ih, t.il, t.rh, t.rl}));
}

// Every function is its formula over the real functions, bit for bit, wherever
// the quotients stay finite; tan (tanh) while |Im z| (|Re z|) is at most 1,
// beyond which the parts are formed separately (see below).
TEST(ComplexFunctions, FollowTheRealFormulas)
{
    std::mt19937_64 rng(23);
    for (int i = 0; i < 1500; ++i) {
        tandra x = tt::random_dd(rng, -30, 9), y = tt::random_dd(rng, -30, 9); // |parts| < 512
        for (Fn f : {SIN, COS, TAN, SINH, COSH, TANH}) {
            if ((f == TAN && std::fabs(tt::hi_of(y)) > 1.0) || (f == TANH && std::fabs(tt::hi_of(x)) > 1.0))
                continue;
            tandra_complex want = by_formula(f, x, y), got = apply(f, tnd::complex128(cx(x, y))).data;
            ASSERT_EQ(tt::bits_str(got.real), tt::bits_str(want.real)) << fn_names[f] << " " << i;
            ASSERT_EQ(tt::bits_str(got.imag), tt::bits_str(want.imag)) << fn_names[f] << " " << i;
        }
    }
    // sin and cos overflow where the true parts do (sin 1 e^1000 / 2)
    tnd::complex128 s = tnd::sin(tnd::complex128(1.0, 1000.0)), c = tnd::cos(tnd::complex128(1.0, -1000.0));
    EXPECT_CBITS(s.data, (Bits4{INF_BITS, PZ, INF_BITS, PZ}));
    EXPECT_BITS(c.data.real, INF_BITS, PZ);
    EXPECT_BITS(c.data.imag, INF_BITS, PZ); // (-sin 1) * sinh(-1000) = +inf
}

// Errors against MPFR relative to |f(z)| (a part may be far smaller than the
// other; its error is bounded by the magnitude, as for the complex product).
// Parts from 1 to 32: below 1 the real sinh loses bits to cancellation
// (about 2^-92 near 1e-4), which the complex functions inherit.
TEST(ComplexFunctions, AccuracyAgainstMpfr)
{
    std::mt19937_64 rng(29);
    double worst[6] = {0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 3000; ++i) {
        tandra x = tt::random_dd(rng, 0, 5), y = tt::random_dd(rng, 0, 5);
        tt::Mp mx(2200), my(2200), re(320), im(320), mag(320);
        tt::set_dd(mx.v, x);
        tt::set_dd(my.v, y);
        for (Fn f : {SIN, COS, TAN, SINH, COSH, TANH}) {
            mp_ref(f, re.v, im.v, mx.v, my.v);
            mpfr_hypot(mag.v, re.v, im.v, MPFR_RNDN);
            double err = cx_err(apply(f, tnd::complex128(cx(x, y))).data, re.v, im.v, mag.v);
            worst[f] = std::max(worst[f], err);
        }
    }
    std::printf("complex functions, worst error in units of 2^-106 of |f(z)|:");
    for (Fn f : {SIN, COS, TAN, SINH, COSH, TANH})
        std::printf(" %s %.1f", fn_names[f], worst[f]);
    std::printf("\n");
    for (Fn f : {SIN, COS, TAN, SINH, COSH, TANH})
        EXPECT_LE(worst[f], 64.0) << fn_names[f];
}

// Where the hyperbolic factors overflow, sin(z)/cos(z) would divide infinite
// parts and give NaN; tan and tanh return the limit there, the signed zero
// and +-1 that the C99 complex functions (std::tan/std::tanh on
// std::complex<double>) give.
TEST(ComplexFunctions, TanAndTanhReturnTheirLimitsBeyondOverflow)
{
    EXPECT_CBITS(tnd::tan(tnd::complex128(1.0, 1000.0)).data, (Bits4{PZ, PZ, 0x3ff0000000000000, PZ}));
    EXPECT_CBITS(tnd::tanh(tnd::complex128(1000.0, 1.0)).data, (Bits4{0x3ff0000000000000, PZ, PZ, PZ}));
    // the plain quotient is NaN there
    tnd::complex128 z(1.0, 1000.0);
    EXPECT_TRUE(all_nan((tnd::sin(z) / tnd::cos(z)).data));

    const double others[] = {0.0, -0.0, 1.0, -1.0, 2.0, -2.0, 3.0, 1e-300, -1e-310, 1.5707963267948966, 100.0};
    const double bigs[] = {1000.0, -1000.0, 710.5, -710.5, 1e300, inf, -inf};
    for (double o : others) {
        for (double g : bigs) {
            SCOPED_TRACE("other part " + std::to_string(o) + (std::signbit(o) ? " (neg)" : "") + ", large part " +
                         std::to_string(g));
            std::complex<double> ct = std::tan(std::complex<double>(o, g));
            std::complex<double> cth = std::tanh(std::complex<double>(g, o));
            EXPECT_CBITS(tnd::tan(tnd::complex128(o, g)).data,
                         (Bits4{tt::to_bits(ct.real()), PZ, tt::to_bits(ct.imag()), PZ}));
            EXPECT_CBITS(tnd::tanh(tnd::complex128(g, o)).data,
                         (Bits4{tt::to_bits(cth.real()), PZ, tt::to_bits(cth.imag()), PZ}));
        }
    }
    // At 710.4 sinh and cosh are still finite: the limit too.
    EXPECT_TRUE(std::isfinite(tt::hi_of(tnd::cosh(tnd::float128(710.4)).data)));
    for (double o : {1.0, -1.0, 2.0, 0.7853981633974483}) {
        for (double g : {710.4, -710.4}) {
            SCOPED_TRACE(std::to_string(o) + " " + std::to_string(g));
            tnd::complex128 w(o, g);
            std::complex<double> ct = std::tan(std::complex<double>(o, g));
            EXPECT_CBITS(tnd::tan(w).data, (Bits4{tt::to_bits(ct.real()), PZ, tt::to_bits(ct.imag()), PZ}));
            std::complex<double> cth = std::tanh(std::complex<double>(g, o));
            EXPECT_CBITS(tnd::tanh(tnd::complex128(g, o)).data,
                         (Bits4{tt::to_bits(cth.real()), PZ, tt::to_bits(cth.imag()), PZ}));
        }
    }
}

// From |y| = 400 up to the overflow the parts are the limit: the part going
// to +-1 is exactly 1 and the other is below the subnormals.
TEST(ComplexFunctions, FormulasMeetTheLimitBelowOverflow)
{
    for (double x : {1.0, -2.0, 0.5}) {
        for (double y = 700.0; y < 711.0; y += 0.0625) {
            tnd::complex128 t = tnd::tan(tnd::complex128(x, y)), th = tnd::tanh(tnd::complex128(y, x));
            ASSERT_EQ(tt::hi_of(t.data.imag), 1.0) << x << " " << y;
            ASSERT_LT(std::fabs(tt::hi_of(t.data.real)), 1e-30) << x << " " << y;
            ASSERT_EQ(tt::hi_of(th.data.real), 1.0) << x << " " << y;
            ASSERT_LT(std::fabs(tt::hi_of(th.data.imag)), 1e-30) << x << " " << y;
        }
    }
}

// Only overflow of the hyperbolic factors leads to the limit: NaN parts and an
// infinite circular argument stay NaN, as in C99.
TEST(ComplexFunctions, NaNStaysNaN)
{
    const tnd::complex128 tan_args[] = {{qnan, 1000.0}, {1.0, qnan}, {inf, 1000.0}, {qnan, qnan}};
    for (const tnd::complex128 &z : tan_args) {
        EXPECT_TRUE(std::isnan(tt::hi_of(tnd::tan(z).data.real)));
        tnd::complex128 w(z.data.imag, z.data.real); // the same for tanh with the parts exchanged
        EXPECT_TRUE(std::isnan(tt::hi_of(tnd::tanh(w).data.imag)));
    }
}

// ---- mended faults ------------------------------------------------------------

// Parts from DBL_MAX/2 up overflowed inside Smith's method, and parts below
// 2^-900 lost their low words: such operands are scaled by a power of two.
// The signed zeros are those the formula gives at a moderate scale
// ((4 + 4i)/(4 - 4i) = -0 - 0 + i).
TEST(ComplexArithmetic, DivisionNearTheEndsOfTheRange)
{
    const double big = 1e308, tiny = 1e-310;
    struct {
        const char *what;
        tandra_complex a, b;
        Bits4 want;
    } cases[] = {
        {"(1e308+1e308i)/(1e308+1e308i)", cx(big, big), cx(big, big), {ONE_BITS, PZ, PZ, PZ}},
        {"(1e308+0i)/(1e308+1e308i)", cx(big, 0.0), cx(big, big), {HALF_BITS, PZ, MHALF_BITS, PZ}},
        {"(1e308+1e308i)/(1e308-1e308i)", cx(big, big), cx(big, -big), {NZ, NZ, ONE_BITS, NZ}},
        {"(DBL_MAX+DBL_MAX i)/(DBL_MAX+DBL_MAX i)", cx(DBL_MAX, DBL_MAX), cx(DBL_MAX, DBL_MAX), {ONE_BITS, PZ, PZ, PZ}},
        {"(1e-310+1e-310i)/(1e-310-1e-310i)", cx(tiny, tiny), cx(tiny, -tiny), {NZ, NZ, ONE_BITS, NZ}},
        {"(2^-1074+0i)/(2^-1074+2^-1074i)", cx(0x1p-1074, 0.0), cx(0x1p-1074, 0x1p-1074), {HALF_BITS, PZ, MHALF_BITS, PZ}},
        {"(1e308+1e308i)/(1e-308+0i)", cx(big, big), cx(1e-308, 0.0), {INF_BITS, PZ, INF_BITS, PZ}},
        {"(1e-308+0i)/(1e308+0i)", cx(1e-308, 0.0), cx(big, 0.0), {PZ, PZ, PZ, PZ}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_CBITS(tandra_complex_div(c.a, c.b), c.want);
    }
}

// Over the whole range, against MPFR: within 8 units of 2^-106 of |a/b| per
// part wherever the quotient and its low words are normal numbers.
TEST(ComplexArithmetic, DivisionAccurateOverTheWholeRange)
{
    std::mt19937_64 rng(41);
    double worst = 0;
    int counted = 0;
    for (int i = 0; i < 6000; ++i) {
        int ea = -1074 + (int)(rng() % 2098), eb = -1074 + (int)(rng() % 2098);
        if (i % 3 == 0)
            eb = ea + (int)(rng() % 200) - 100;
        if (eb > 1023)
            eb = 1023;
        auto part = [&](int e) {
            int lo = std::max(e - 60, -1074);
            return tt::random_dd(rng, lo, std::max(e, lo + 1));
        };
        tandra_complex a = cx(part(ea), part(ea)), b = cx(part(eb), part(eb));
        tt::Mp ar(2400), ai(2400), br(2400), bi(2400), den(2400), t(2400), re(2400), im(2400), mag(320);
        set_cx(ar.v, ai.v, a);
        set_cx(br.v, bi.v, b);
        mpfr_sqr(den.v, br.v, MPFR_RNDN);
        mpfr_sqr(t.v, bi.v, MPFR_RNDN);
        mpfr_add(den.v, den.v, t.v, MPFR_RNDN);
        mpfr_mul(re.v, ar.v, br.v, MPFR_RNDN);
        mpfr_mul(t.v, ai.v, bi.v, MPFR_RNDN);
        mpfr_add(re.v, re.v, t.v, MPFR_RNDN);
        mpfr_div(re.v, re.v, den.v, MPFR_RNDN);
        mpfr_mul(im.v, ai.v, br.v, MPFR_RNDN);
        mpfr_mul(t.v, ar.v, bi.v, MPFR_RNDN);
        mpfr_sub(im.v, im.v, t.v, MPFR_RNDN);
        mpfr_div(im.v, im.v, den.v, MPFR_RNDN);
        mpfr_hypot(mag.v, re.v, im.v, MPFR_RNDN);
        // the quotient's low words are normal from 2^-968 up
        if (mpfr_cmp_d(mag.v, 0x1p-968) < 0 || mpfr_cmp_d(mag.v, 0x1p1020) > 0)
            continue;
        ++counted;
        double e = cx_err(tandra_complex_div(a, b), re.v, im.v, mag.v);
        ASSERT_LE(e, 8.0) << tt::bits_str(a.real) << " " << tt::bits_str(a.imag) << " / " << tt::bits_str(b.real)
                          << " " << tt::bits_str(b.imag);
        worst = std::max(worst, e);
    }
    std::printf("[accuracy] complex division over the whole range: max %.3g (2^-106 of |a/b|, %d quotients)\n",
                worst, counted);
}

// Operands whose larger part is from 2^1021 up are scaled by 2^-8, which is
// exact: wherever the unscaled formula stayed finite (and its parts normal)
// the bits are its own.
TEST(ComplexArithmetic, ScaledDivisionKeepsTheFormulaBits)
{
    std::mt19937_64 rng(43);
    int compared = 0;
    for (int i = 0; i < 4000; ++i) {
        tandra_complex a = cx(tt::random_dd(rng, 1019, 1023), tt::random_dd(rng, 1010, 1023));
        tandra_complex b = cx(tt::random_dd(rng, 1010, 1023), tt::random_dd(rng, 1019, 1023));
        if (i % 2)
            a = cx(tt::random_dd(rng, -30, 30), tt::random_dd(rng, -30, 30));
        tandra_complex old = _tandra_complex_div_smith(a, b);
        // finite, and away from the subnormals, where the formula's own
        // rounding depends on the scale
        auto normal = [](tandra x) { return std::fabs(tt::hi_of(x)) >= 0x1p-960 || tt::hi_of(x) == 0.0; };
        if (!(std::isfinite(tt::hi_of(old.real)) && std::isfinite(tt::hi_of(old.imag)) && normal(old.real) &&
              normal(old.imag)))
            continue;
        ++compared;
        tandra_complex q = tandra_complex_div(a, b);
        ASSERT_EQ(tt::bits_str(q.real), tt::bits_str(old.real)) << i;
        ASSERT_EQ(tt::bits_str(q.imag), tt::bits_str(old.imag)) << i;
    }
    EXPECT_GT(compared, 1000);
}

// An exactly zero factor times an infinite one is an exact zero, not NaN,
// signed as the product of the factors' signs (the real sine gives +0 for
// -0, so sin(-0 + 800i) has a +0 real part where C99 has -0); the infinite
// part is C99's.
TEST(ComplexFunctions, ZeroTimesInfiniteFactorIsZero)
{
    const double args[][2] = {{0.0, 800.0}, {-0.0, 800.0}, {0.0, -800.0}, {-0.0, -800.0}, {0.0, inf}, {-0.0, -inf}};
    for (const auto &z : args) {
        const tandra circ_arg = d(z[0]), hyp_arg = d(z[1]);
        for (Fn f : {SIN, COS, SINH, COSH}) {
            // sin, cos with the zero real part; sinh, cosh with the parts exchanged
            bool circ_first = f == SIN || f == COS;
            double re = circ_first ? z[0] : z[1], im = circ_first ? z[1] : z[0];
            SCOPED_TRACE(std::string(fn_names[f]) + "(" + std::to_string(re) + (std::signbit(re) ? "(neg)" : "") +
                         ", " + std::to_string(im) + (std::signbit(im) ? "(neg)" : "") + ")");
            std::complex<double> c(re, im), want = f == SIN ? std::sin(c) : f == COS ? std::cos(c)
                                                           : f == SINH ? std::sinh(c) : std::cosh(c);
            tandra_complex got = apply(f, tnd::complex128(re, im)).data;
            // the part with the zero circular factor: sin 0 in sin and in the
            // imaginary parts of cos, sinh and cosh
            bool zero_in_real = f == SIN;
            tandra zero_part = zero_in_real ? got.real : got.imag, inf_part = zero_in_real ? got.imag : got.real;
            double circ = f == COS ? -tt::hi_of(tandra_sin(circ_arg)) : tt::hi_of(tandra_sin(circ_arg));
            double hyp = f == SIN || f == SINH ? tt::hi_of(tandra_cosh(hyp_arg)) : tt::hi_of(tandra_sinh(hyp_arg));
            uint64_t zero_bits = std::signbit(circ) != std::signbit(hyp) ? NZ : PZ;
            EXPECT_BITS(zero_part, zero_bits, PZ);
            double inf_want = zero_in_real ? want.imag() : want.real();
            EXPECT_BITS(inf_part, tt::to_bits(inf_want), PZ);
        }
    }
}

// The small part of tan (of tanh) cancelled in sin z / cos z as |Im z|
// (|Re z|) grew: 84 units at y = 3, the wrong sign from about 37.  Reference
// values from MPFR, nearest pairs; each part within 16 units of 2^-106.
TEST(ComplexFunctions, TanSmallPartTable)
{
    struct {
        const char *what;
        bool tanh;
        double re, im;
        Bits4 want;
    } cases[] = {
        {"tan(1+3i)", false, 1.0, 3.0, {0x3f72808fcdff2443, 0xbc1108a0516beafd, 0x3ff0086acfb4f369, 0x3c7c76ce3de06eff}},
        {"tan(1+14i)", false, 1.0, 14.0, {0x3d761f0c468c4f34, 0xba0aa5de4d7cd4e9, 0x3ff0000000000a20, 0xbc90da4e3050f104}},
        {"tan(1+37i)", false, 1.0, 37.0, {0x39513050b008c2c4, 0x35fdeabc011c5f98, 0x3ff0000000000000, 0x393f7759960dab93}},
        {"tan(1+60i)", false, 1.0, 60.0, {0x352ab6497c25ec2f, 0xb1a2801ae7742977, 0x3ff0000000000000, 0x3518732ffd1016c0}},
        {"tan(-2.5-5i)", false, -2.5, -5.0, {0x3f16d307ef2bf6c0, 0x3b9e4121e96c18b6, 0xbfefffc9fa3c116e, 0x3c89093170bbaca7}},
        {"tanh(300+i)", true, 300.0, 1.0, {0x3ff0000000000000, 0x09d15d87f06cfca3, 0x09e2f8d4cbfe1f50, 0x067dfc86730ebf80}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        tnd::complex128 z(c.re, c.im);
        tandra_complex got = c.tanh ? tnd::tanh(z).data : tnd::tan(z).data;
        tandra want[2] = {tt::dd_bits(c.want.rh, c.want.rl), tt::dd_bits(c.want.ih, c.want.il)};
        tandra part[2] = {got.real, got.imag};
        for (int k = 0; k < 2; ++k) {
            tt::Mp ref(320);
            tt::set_dd(ref.v, want[k]);
            EXPECT_LE(tt::rel_err_ulps106(part[k], ref.v), 16.0) << k << " " << tt::bits_str(part[k]);
        }
    }
}

// Each part of tan against MPFR, relative to that part, for |Im z| from 1/4
// to 294 (where the small part's low word is still normal) and |Re z| below
// pi/4 (beyond, the real sine and cosine carry the reduction's absolute
// error, large relative to a part near its zero); tanh the same with the
// parts exchanged.  Up to |Im z| = 1 the quotient (unchanged) stays within
// 16 units there; above, the parts form does.  The sign of the small part is
// that of sin 2x.
TEST(ComplexFunctions, TanPartsAccurateAsTheImaginaryPartGrows)
{
    std::mt19937_64 rng(47);
    for (Fn f : {TAN, TANH}) {
        double worst_small = 0, worst_unit = 0;
        for (int i = 0; i < 3000; ++i) {
            double u = std::ldexp(1.0 + (double)(rng() >> 11) * 0x1p-53, -(int)(rng() % 30)) * 0.39;
            double v = std::exp2(-2.0 + 10.2 * (double)(rng() >> 11) * 0x1p-53);
            if (rng() & 1)
                u = -u;
            if (rng() & 1)
                v = -v;
            tandra tu = tt::random_dd(rng, 0, 1), tv = tt::random_dd(rng, 0, 1);
            tu = d(u, std::ldexp(tt::lo_of(tu), std::ilogb(u))); // a low word in normal form
            tv = d(v, std::ldexp(tt::lo_of(tv), std::ilogb(v)));
            tandra x = f == TAN ? tu : tv, y = f == TAN ? tv : tu;
            tt::Mp mx(2200), my(2200), re(320), im(320);
            tt::set_dd(mx.v, x);
            tt::set_dd(my.v, y);
            mp_ref(f, re.v, im.v, mx.v, my.v);
            tandra_complex got = apply(f, tnd::complex128(cx(x, y))).data;
            tandra small = f == TAN ? got.real : got.imag, unit = f == TAN ? got.imag : got.real;
            double es = tt::rel_err_ulps106(small, f == TAN ? re.v : im.v);
            double eu = tt::rel_err_ulps106(unit, f == TAN ? im.v : re.v);
            ASSERT_LE(es, 16.0) << fn_names[f] << " " << u << " " << v;
            ASSERT_LE(eu, 16.0) << fn_names[f] << " " << u << " " << v;
            ASSERT_EQ(std::signbit(tt::hi_of(small)), std::signbit(std::sin(2 * u))) << u << " " << v;
            worst_small = std::max(worst_small, es);
            worst_unit = std::max(worst_unit, eu);
        }
        std::printf("[accuracy] complex %s, growing part in [1/4, 294]: small part max %.3g, unit part max %.3g "
                    "(2^-106 of each part)\n",
                    fn_names[f], worst_small, worst_unit);
    }
}

// A part overflowed with its hyperbolic factor although the product is
// finite: sin(1e-300 + 711i) was inf + inf i, where the real part is
// sin(1e-300) cosh(711) = 3.05e8.  Reference values from MPC (the pairs
// nearest to the true parts); each finite part within 16 units of 2^-106 of
// itself, each infinite part (+-inf, +0) as the true part overflows.
TEST(ComplexFunctions, FinitePartBeyondTheHyperbolicOverflow)
{
    struct {
        Fn f;
        double re, im;
        Bits4 want;
    } cases[] = {
        {SIN, 1e-300, 711.0, {0x41b2190c08e2f1a4, 0x3e527f2a8ec64db6, INF_BITS, PZ}},
        {SIN, 1e-300, -711.0, {0x41b2190c08e2f1a4, 0x3e527f2a8ec64db6, NINF_BITS, PZ}},
        {SIN, 0.25, 711.0, {0x7fdabe53cf01f702, 0x7c6993ca7f827afa, INF_BITS, PZ}},
        // a subnormal circular factor: 2^-1074 e^1400 / 2 = 2^944.7
        {SIN, 0x0.0000000000001p-1022, 1400.0, {0x7afb579a32310a88, 0xf748f2c4bd503a7c, INF_BITS, PZ}},
        {COS, 1e-300, 711.0, {INF_BITS, PZ, 0xc1b2190c08e2f1a4, 0xbe527f2a8ec64db6}},
        {COS, -1.5, -711.5, {0x7fc936b3744ac48a, 0x7c5671041facccfc, NINF_BITS, PZ}},
        {SINH, 711.0, 1e-300, {INF_BITS, PZ, 0x41b2190c08e2f1a4, 0x3e527f2a8ec64db6}},
        {SINH, -720.0, 1e-10, {NINF_BITS, PZ, 0x7eb6f62884ff03bc, 0xfb32532e0f6d36b4}},
        {COSH, 711.0, 1e-300, {INF_BITS, PZ, 0x41b2190c08e2f1a4, 0x3e527f2a8ec64db6}},
        {COSH, -800.0, -1e-300, {INF_BITS, PZ, 0x49b7e0be4277cda6, 0xc657190d5d215597}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(fn_names[c.f]) + "(" + std::to_string(c.re) + ", " + std::to_string(c.im) + ")");
        tandra_complex got = apply(c.f, tnd::complex128(c.re, c.im)).data;
        const tandra part[2] = {got.real, got.imag};
        const uint64_t want_hi[2] = {c.want.rh, c.want.ih}, want_lo[2] = {c.want.rl, c.want.il};
        for (int k = 0; k < 2; ++k) {
            if (std::isinf(from_bits(want_hi[k]))) {
                EXPECT_BITS(part[k], want_hi[k], PZ) << k;
                continue;
            }
            tt::Mp ref(320);
            tt::set_dd(ref.v, tt::dd_bits(want_hi[k], want_lo[k]));
            EXPECT_LE(tt::rel_err_ulps106(part[k], ref.v), 16.0) << k << " " << tt::bits_str(part[k]);
        }
    }
}

// Over |y| (|x| for sinh, cosh) from the overflow of cosh, 710.48, to 1500
// and circular arguments from 2^-1074 to 4: every part the true value of
// which is finite within 16 units of 2^-106 of itself, every other infinite
// (a band of 2^-50 around DBL_MAX is left out).  Below the overflow the
// parts stay the formula's, bit for bit.
TEST(ComplexFunctions, PartsAccurateBeyondTheHyperbolicOverflow)
{
    std::mt19937_64 rng(53);
    tt::Mp top(320);
    mpfr_set_d(top.v, DBL_MAX, MPFR_RNDN);
    double worst = 0;
    int finite = 0;
    for (int i = 0; i < 1500; ++i) {
        double circ = std::ldexp(1.0 + (double)(rng() >> 11) * 0x1p-53, -1074 + (int)(rng() % 1077));
        double hyp = 710.48 + 789.52 * (double)(rng() >> 11) * 0x1p-53;
        if (rng() & 1)
            circ = -circ;
        if (rng() & 1)
            hyp = -hyp;
        for (Fn f : {SIN, COS, SINH, COSH}) {
            const bool circ_first = f == SIN || f == COS;
            const tandra x = d(circ_first ? circ : hyp), y = d(circ_first ? hyp : circ);
            tt::Mp mx(64), my(64), re(320), im(320); // the arguments are doubles
            tt::set_dd(mx.v, x);
            tt::set_dd(my.v, y);
            mp_ref(f, re.v, im.v, mx.v, my.v);
            tandra_complex got = apply(f, tnd::complex128(cx(x, y))).data;
            const tandra part[2] = {got.real, got.imag};
            mpfr_ptr ref[2] = {re.v, im.v};
            for (int k = 0; k < 2; ++k) {
                tt::Mp ratio(64);
                mpfr_div(ratio.v, ref[k], top.v, MPFR_RNDN);
                mpfr_abs(ratio.v, ratio.v, MPFR_RNDN);
                const double r = mpfr_get_d(ratio.v, MPFR_RNDN);
                if (r > 1.0 + 0x1p-50) {
                    ASSERT_TRUE(std::isinf(tt::hi_of(part[k])) && tt::lo_of(part[k]) == 0.0)
                        << fn_names[f] << " " << circ << " " << hyp << " " << k;
                    ASSERT_EQ(std::signbit(tt::hi_of(part[k])), mpfr_signbit(ref[k]) != 0);
                } else if (r < 1.0 - 0x1p-50 && mpfr_get_exp(ref[k]) > -968) {
                    double e = tt::rel_err_ulps106(part[k], ref[k]);
                    ASSERT_LE(e, 16.0) << fn_names[f] << " " << circ << " " << hyp << " " << k;
                    worst = std::max(worst, e);
                    ++finite;
                }
            }
        }
    }
    std::printf("[accuracy] complex sin, cos, sinh, cosh beyond the hyperbolic overflow: %d finite parts, max %.3g "
                "(2^-106 of each part)\n",
                finite, worst);
    EXPECT_GT(finite, 1000);
    // where cosh and sinh are finite (up to 710.47) the parts are the formula's
    for (int i = 0; i < 500; ++i) {
        tandra x = tt::random_dd(rng, -40, 2), y = d(700.0 + 10.47 * (double)(rng() >> 11) * 0x1p-53);
        if (rng() & 1)
            y = tandra_neg(y);
        for (Fn f : {SIN, COS, SINH, COSH}) {
            const bool circ_first = f == SIN || f == COS;
            tandra a = circ_first ? x : y, b = circ_first ? y : x;
            tandra_complex want = by_formula(f, a, b), got = apply(f, tnd::complex128(cx(a, b))).data;
            ASSERT_EQ(tt::bits_str(got.real), tt::bits_str(want.real)) << fn_names[f] << " " << i;
            ASSERT_EQ(tt::bits_str(got.imag), tt::bits_str(want.imag)) << fn_names[f] << " " << i;
        }
    }
}

// ---- asin, acos, atan, asinh, acosh, atanh ----------------------------------

namespace {

enum InvFn { ASIN, ACOS, ATAN, ASINH, ACOSH, ATANH };
const char *const inv_names[] = {"asin", "acos", "atan", "asinh", "acosh", "atanh"};

tandra_complex inv_apply(InvFn f, tandra_complex z)
{
    switch (f) {
    case ASIN: return tandra_complex_asin(z);
    case ACOS: return tandra_complex_acos(z);
    case ATAN: return tandra_complex_atan(z);
    case ASINH: return tandra_complex_asinh(z);
    case ACOSH: return tandra_complex_acosh(z);
    default: return tandra_complex_atanh(z);
    }
}

// The pairs of pi, pi/2, pi/4 and 3pi/4 (pi times 0.75, rounded once).
const uint64_t PI_H = 0x400921fb54442d18, PI_L = 0x3ca1a62633145c07;
const uint64_t PI2_H = 0x3ff921fb54442d18, PI2_L = 0x3c91a62633145c07;
const uint64_t PI4_H = 0x3fe921fb54442d18, PI4_L = 0x3c81a62633145c07;
const uint64_t PI34_H = 0x4002d97c7f3321d2, PI34_L = 0x3c9a79394c9e8a0a;
const uint64_t SIGN = 0x8000000000000000ull;

// The reference of MPC at 320 bits: 0 for a part within `bound` units of
// 2^-106 of it (relative), or a part below 2^-969 within the digits its
// words hold; otherwise the error, with its sign rule checked too (a zero
// reference part must be matched by a zero of the same sign).
double inv_part_error(tandra got, const mpfr_t ref)
{
    const double hi = tt::hi_of(got), lo = tt::lo_of(got);
    if (mpfr_zero_p(ref))
        return hi == 0.0 && lo == 0.0 && std::signbit(hi) == (mpfr_signbit(ref) != 0) ? 0.0 : INFINITY;
    if (std::signbit(hi) != (mpfr_signbit(ref) != 0))
        return INFINITY;
    if (mpfr_inf_p(ref))
        return std::isinf(hi) ? 0.0 : INFINITY;
    if (mpfr_get_exp(ref) < -968)
        return 0.0;
    mpfr_t t;
    mpfr_init2(t, 2300);
    tt::set_dd(t, got);
    mpfr_sub(t, t, ref, MPFR_RNDN);
    mpfr_div(t, t, ref, MPFR_RNDN);
    mpfr_mul_2si(t, t, 106, MPFR_RNDN);
    const double e = std::fabs(mpfr_get_d(t, MPFR_RNDN));
    mpfr_clear(t);
    return e;
}

void inv_reference(InvFn f, mpc_t ref, tandra_complex z)
{
    mpc_t w;
    mpc_init2(w, 2300);
    for (int k = 0; k < 2; ++k) { // a zero part keeps its sign (-0 + 0 would be +0)
        const tandra part = k == 0 ? z.real : z.imag;
        const mpfr_ptr m = k == 0 ? mpc_realref(w) : mpc_imagref(w);
        mpfr_set_d(m, tt::hi_of(part), MPFR_RNDN);
        if (tt::lo_of(part) != 0.0)
            mpfr_add_d(m, m, tt::lo_of(part), MPFR_RNDN);
    }
    switch (f) {
    case ASIN: mpc_asin(ref, w, MPC_RNDNN); break;
    case ACOS: mpc_acos(ref, w, MPC_RNDNN); break;
    case ATAN: mpc_atan(ref, w, MPC_RNDNN); break;
    case ASINH: mpc_asinh(ref, w, MPC_RNDNN); break;
    case ACOSH: mpc_acosh(ref, w, MPC_RNDNN); break;
    default: mpc_atanh(ref, w, MPC_RNDNN); break;
    }
    mpc_clear(w);
}

// The larger of the two parts' errors against MPC (see inv_part_error).
double inv_error(InvFn f, tandra_complex z)
{
    mpc_t ref;
    mpc_init2(ref, 320);
    inv_reference(f, ref, z);
    const tandra_complex got = inv_apply(f, z);
    const double e = std::max(inv_part_error(got.real, mpc_realref(ref)), inv_part_error(got.imag, mpc_imagref(ref)));
    mpc_clear(ref);
    return e;
}

} // namespace

// Annex G's special values, first quadrant and the sign cases that pick a
// side: infinities, NaN, and the zeros.
TEST(ComplexInverse, AnnexGSpecialValues)
{
    const double I = inf, N = qnan;
    struct {
        InvFn f;
        double re, im;
        Bits4 want;
    } cases[] = {
        {ASINH, 0.0, 0.0, {PZ, PZ, PZ, PZ}},
        {ASINH, -0.0, -0.0, {NZ, PZ, NZ, PZ}},
        {ASINH, 1.0, I, {INF_BITS, PZ, PI2_H, PI2_L}},
        {ASINH, -1.0, -I, {NINF_BITS, PZ, PI2_H | SIGN, PI2_L | SIGN}},
        {ASINH, 1.0, N, {NAN_BITS, PZ, NAN_BITS, PZ}},
        {ASINH, I, 1.0, {INF_BITS, PZ, PZ, PZ}},
        {ASINH, I, -1.0, {INF_BITS, PZ, NZ, PZ}},
        {ASINH, I, I, {INF_BITS, PZ, PI4_H, PI4_L}},
        {ASINH, I, N, {INF_BITS, PZ, NAN_BITS, PZ}},
        {ASINH, N, 0.0, {NAN_BITS, PZ, PZ, PZ}},
        {ASINH, N, -0.0, {NAN_BITS, PZ, NZ, PZ}},
        {ASINH, N, 1.0, {NAN_BITS, PZ, NAN_BITS, PZ}},
        {ASINH, N, I, {INF_BITS, PZ, NAN_BITS, PZ}},
        {ASIN, 0.0, 0.0, {PZ, PZ, PZ, PZ}},
        {ASIN, -0.0, 0.0, {NZ, PZ, PZ, PZ}},
        {ASIN, 0.0, N, {PZ, PZ, NAN_BITS, PZ}},
        {ASIN, 1.0, I, {PZ, PZ, INF_BITS, PZ}},
        {ASIN, I, 1.0, {PI2_H, PI2_L, INF_BITS, PZ}},
        {ASIN, -I, -I, {PI4_H | SIGN, PI4_L | SIGN, NINF_BITS, PZ}},
        {ACOS, 0.0, 0.0, {PI2_H, PI2_L, NZ, PZ}},
        {ACOS, -0.0, -0.0, {PI2_H, PI2_L, PZ, PZ}},
        {ACOS, 0.0, N, {PI2_H, PI2_L, NAN_BITS, PZ}},
        {ACOS, 1.0, N, {NAN_BITS, PZ, NAN_BITS, PZ}},
        {ACOS, 1.0, I, {PI2_H, PI2_L, NINF_BITS, PZ}},
        {ACOS, -I, 1.0, {PI_H, PI_L, NINF_BITS, PZ}},
        {ACOS, I, 1.0, {PZ, PZ, NINF_BITS, PZ}},
        {ACOS, I, -1.0, {PZ, PZ, INF_BITS, PZ}},
        {ACOS, -I, I, {PI34_H, PI34_L, NINF_BITS, PZ}},
        {ACOS, I, I, {PI4_H, PI4_L, NINF_BITS, PZ}},
        {ACOS, N, I, {NAN_BITS, PZ, NINF_BITS, PZ}},
        {ACOS, N, 1.0, {NAN_BITS, PZ, NAN_BITS, PZ}},
        {ACOSH, 0.0, 0.0, {PZ, PZ, PI2_H, PI2_L}},
        {ACOSH, -0.0, -0.0, {PZ, PZ, PI2_H | SIGN, PI2_L | SIGN}},
        {ACOSH, 1.0, I, {INF_BITS, PZ, PI2_H, PI2_L}},
        {ACOSH, 0.0, N, {NAN_BITS, PZ, NAN_BITS, PZ}},
        {ACOSH, -I, 1.0, {INF_BITS, PZ, PI_H, PI_L}},
        {ACOSH, I, 1.0, {INF_BITS, PZ, PZ, PZ}},
        {ACOSH, -I, I, {INF_BITS, PZ, PI34_H, PI34_L}},
        {ACOSH, I, I, {INF_BITS, PZ, PI4_H, PI4_L}},
        {ACOSH, I, N, {INF_BITS, PZ, NAN_BITS, PZ}},
        {ACOSH, N, I, {INF_BITS, PZ, NAN_BITS, PZ}},
        {ACOSH, 1.0, 0.0, {PZ, PZ, PZ, PZ}},
        {ATANH, 0.0, 0.0, {PZ, PZ, PZ, PZ}},
        {ATANH, -0.0, N, {NZ, PZ, NAN_BITS, PZ}},
        {ATANH, 1.0, 0.0, {INF_BITS, PZ, PZ, PZ}},
        {ATANH, -1.0, -0.0, {NINF_BITS, PZ, NZ, PZ}},
        {ATANH, 1.0, I, {PZ, PZ, PI2_H, PI2_L}},
        {ATANH, 1.0, N, {NAN_BITS, PZ, NAN_BITS, PZ}},
        {ATANH, I, 1.0, {PZ, PZ, PI2_H, PI2_L}},
        {ATANH, -I, -1.0, {NZ, PZ, PI2_H | SIGN, PI2_L | SIGN}},
        {ATANH, I, I, {PZ, PZ, PI2_H, PI2_L}},
        {ATANH, I, N, {PZ, PZ, NAN_BITS, PZ}},
        {ATANH, N, 1.0, {NAN_BITS, PZ, NAN_BITS, PZ}},
        {ATANH, N, I, {PZ, PZ, PI2_H, PI2_L}},
        {ATAN, 0.0, 1.0, {PZ, PZ, INF_BITS, PZ}},
        {ATAN, 0.0, -1.0, {PZ, PZ, NINF_BITS, PZ}},
        {ATAN, 1.0, I, {PI2_H, PI2_L, PZ, PZ}},
        {ATAN, N, 0.0, {NAN_BITS, PZ, PZ, PZ}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(std::string(inv_names[c.f]) + "(" + std::to_string(c.re) + ", " + std::to_string(c.im) + ")");
        EXPECT_CBITS(inv_apply(c.f, cx(c.re, c.im)), c.want);
    }
}

// On each cut the sign of the zero part picks the side, and off the cuts the
// function is continuous through the axis; checked against MPC, whose
// functions take the same sides, for points on every cut, the branch points
// themselves and the ends of the other axis.
TEST(ComplexInverse, BranchCutsFollowTheSignOfZero)
{
    const double pts[][2] = {
        {2.0, 0.0}, {2.0, -0.0}, {-2.0, 0.0}, {-2.0, -0.0}, {1.0, 0.0}, {-1.0, -0.0}, {0.5, -0.0}, {-0.5, 0.0},
        {0.0, 2.0}, {-0.0, 2.0}, {0.0, -2.0}, {-0.0, -2.0}, {0.0, 1.0}, {-0.0, -1.0}, {0.0, 0.5}, {-0.0, -0.5},
        {1e300, 0.0}, {-1e300, -0.0}, {0.0, 1e300}, {-0.0, -1e-300}, {1.0 + 0x1p-52, -0.0}, {-0.0, 1.0 + 0x1p-52},
    };
    for (int f = ASIN; f <= ATANH; ++f)
        for (auto &p : pts) {
            const tandra_complex z = cx(p[0], p[1]);
            if ((f == ATANH && std::fabs(p[0]) == 1.0 && p[1] == 0.0) || (f == ATAN && p[0] == 0.0 && std::fabs(p[1]) == 1.0))
                continue; // the poles: infinite parts, in the table above
            SCOPED_TRACE(std::string(inv_names[f]) + "(" + std::to_string(p[0]) + (std::signbit(p[0]) ? "(-)" : "") +
                         ", " + std::to_string(p[1]) + (std::signbit(p[1]) ? "(-)" : "") + ")");
            EXPECT_LE(inv_error((InvFn)f, z), 8.0);
        }
}

// asin, asinh, atan, atanh are odd and all six commute with conjugation, bit
// for bit (the parts are computed from the argument's magnitudes).
TEST(ComplexInverse, SymmetriesAreExact)
{
    std::mt19937_64 rng(2502);
    for (int i = 0; i < 300; ++i) {
        const tandra x = tt::random_dd(rng, -30, 30), y = tt::random_dd(rng, -30, 30);
        const tandra_complex z = cx(x, y), conj_z = cx(x, tandra_neg(y)), neg_z = cx(tandra_neg(x), tandra_neg(y));
        for (int f = ASIN; f <= ATANH; ++f) {
            SCOPED_TRACE(inv_names[f]);
            const tandra_complex w = inv_apply((InvFn)f, z), wc = inv_apply((InvFn)f, conj_z);
            EXPECT_EQ(tt::bits_str(wc.real), tt::bits_str(w.real));
            EXPECT_EQ(tt::bits_str(wc.imag), tt::bits_str(tandra_neg(w.imag)));
            if (f == ACOS || f == ACOSH)
                continue;
            const tandra_complex wn = inv_apply((InvFn)f, neg_z);
            EXPECT_EQ(tt::bits_str(wn.real), tt::bits_str(tandra_neg(w.real)));
            EXPECT_EQ(tt::bits_str(wn.imag), tt::bits_str(tandra_neg(w.imag)));
        }
    }
}

// Within 8 units of 2^-106 per part against MPC over the ranges of the
// contract: moderate parts, tiny and huge |z|, one part tiny, and offsets
// from the branch points (+-1 for asin, acos, acosh, atanh; +-i for asinh
// and atan) down to the smallest subnormal.  The full sweeps, 100,000
// arguments per range, are tools/complex_accuracy.cpp --inverse.
TEST(ComplexInverse, AccurateAgainstMPC)
{
    struct Range {
        int re_min, re_max, im_min, im_max;
        bool at_branch_point;
    } ranges[] = {
        {-8, 4, -8, 4, false},         {-1074, 1024, -1074, 1024, false}, {-1074, -50, -1074, -50, false},
        {40, 1024, 40, 1024, false},   {-1074, 1024, -1074, -900, false}, {-1074, -900, -1074, 1024, false},
        {-1074, -1, -1074, -1, true},  {-60, -1, -1074, -900, true},
    };
    std::mt19937_64 rng(2503);
    for (int f = ASIN; f <= ATANH; ++f) {
        const bool at_i = f == ATAN || f == ASINH;
        for (const Range &r : ranges) {
            double worst = 0.0;
            for (int i = 0; i < 40; ++i) {
                tandra x = tt::random_dd(rng, r.re_min, r.re_max), y = tt::random_dd(rng, r.im_min, r.im_max);
                if (r.at_branch_point) {
                    const tandra one = tandra_from_double((rng() & 1) ? 1.0 : -1.0);
                    if (at_i)
                        y = tandra_add(one, x), x = tt::random_dd(rng, r.im_min, r.im_max);
                    else
                        x = tandra_add(one, x);
                }
                const tandra_complex z = cx(x, y);
                const double e = inv_error((InvFn)f, z);
                if (e > worst)
                    worst = e;
                if (e > 8.0)
                    ADD_FAILURE() << inv_names[f] << " at (" << tt::bits_str(x) << ", " << tt::bits_str(y) << "): " << e;
            }
            RecordProperty(std::string(inv_names[f]) + "_" + std::to_string(&r - ranges), std::to_string(worst));
        }
    }
}

// The class layer forwards to the function layer, bit for bit.
TEST(ComplexInverse, ClassLayerForwards)
{
    const tnd::complex128 z(0.75, -1.5);
    const tandra_complex w = z.data;
    auto EXPECT_CBITS_EQ = [](tandra_complex a, tandra_complex b) {
        EXPECT_EQ(tt::bits_str(a.real), tt::bits_str(b.real));
        EXPECT_EQ(tt::bits_str(a.imag), tt::bits_str(b.imag));
    };
    EXPECT_CBITS_EQ(tnd::asin(z).data, tandra_complex_asin(w));
    EXPECT_CBITS_EQ(tnd::acos(z).data, tandra_complex_acos(w));
    EXPECT_CBITS_EQ(tnd::atan(z).data, tandra_complex_atan(w));
    EXPECT_CBITS_EQ(tnd::asinh(z).data, tandra_complex_asinh(w));
    EXPECT_CBITS_EQ(tnd::acosh(z).data, tandra_complex_acosh(w));
    EXPECT_CBITS_EQ(tnd::atanh(z).data, tandra_complex_atanh(w));
    // a real argument still takes the real function
    EXPECT_EQ(tt::bits_str(tnd::asin(0.5).data), tt::bits_str(tandra_asin(tandra_from_double(0.5))));
}
