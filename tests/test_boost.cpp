// Boost.Math's generic algorithms on tnd::float128, used unchanged (Boost is
// a test subject here): root finders, quadrature, polynomial evaluation, the
// constant pi and special functions, each against MPFR at 256 bits, with at
// least 28 correct digits (a relative error below 1e-28; each measured error
// is printed).  Then std::complex<tnd::float128> against complex128.
#include <boost/math/constants/constants.hpp>
#include <boost/math/quadrature/gauss_kronrod.hpp>
#include <boost/math/quadrature/tanh_sinh.hpp>
#include <boost/math/special_functions/bessel.hpp>
#include <boost/math/special_functions/erf.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <boost/math/tools/rational.hpp>
#include <boost/math/tools/roots.hpp>

#include <complex>
#include <cstdio>
#include <functional>
#include <tuple>
#include <utility>

#include "test_util.hpp"
#include "tandra_complex.hpp"
#include "tandra_text.hpp"

using tnd::complex128;
using tnd::float128;

namespace {

// |got - ref| / |ref| with ref = ref_fn applied to an MPFR value at 256 bits.
double rel_error(const float128 &got, const std::function<void(mpfr_t)> &ref_fn)
{
    tt::Mp ref(256), g(2200);
    ref_fn(ref.v);
    tt::set_dd(g.v, got.data);
    mpfr_sub(g.v, g.v, ref.v, MPFR_RNDN);
    mpfr_div(g.v, g.v, ref.v, MPFR_RNDN);
    return std::fabs(mpfr_get_d(g.v, MPFR_RNDN));
}

struct Case {
    const char *name;
    std::function<float128()> run;
    std::function<void(mpfr_t)> reference;
};

void check_cases(const Case *cases, size_t n)
{
    for (size_t k = 0; k < n; ++k) {
        const double err = rel_error(cases[k].run(), cases[k].reference);
        std::printf("  %-34s relative error %.2e\n", cases[k].name, err);
        EXPECT_LT(err, 1e-28) << cases[k].name;
    }
}

void set_ui(mpfr_t r, unsigned long v) { mpfr_set_ui(r, v, MPFR_RNDN); }

} // namespace

TEST(Boost, RootFinders)
{
    namespace tools = boost::math::tools;
    const int digits = std::numeric_limits<float128>::digits;
    const Case cases[] = {
        {"newton_raphson_iterate sqrt 2",
         [&] {
             return tools::newton_raphson_iterate([](float128 x) { return std::make_pair(x * x - 2, 2 * x); },
                                                  float128(1.5), float128(1), float128(2), digits);
         },
         [](mpfr_t r) { mpfr_sqrt_ui(r, 2, MPFR_RNDN); }},
        {"halley_iterate cbrt 2",
         [&] {
             return tools::halley_iterate(
                 [](float128 x) { return std::make_tuple(x * x * x - 2, 3 * x * x, 6 * x); }, float128(1.25),
                 float128(1), float128(2), digits);
         },
         [](mpfr_t r) {
             set_ui(r, 2);
             mpfr_cbrt(r, r, MPFR_RNDN);
         }},
        {"bisect cos x = x",
         [&] {
             auto f = [](float128 x) { return tnd::cos(x) - x; };
             auto ab = tools::bisect(f, float128(0), float128(1), tools::eps_tolerance<float128>(digits - 2));
             return (ab.first + ab.second) / 2;
         },
         // the root of cos x = x, the Dottie number, from MPFR's own solve
         [](mpfr_t r) {
             tt::Mp c(256), d(256), s(256);
             mpfr_set_d(r, 0.739, MPFR_RNDN);
             for (int k = 0; k < 12; ++k) { // Newton: r -= (cos r - r) / (-sin r - 1)
                 mpfr_cos(c.v, r, MPFR_RNDN);
                 mpfr_sub(c.v, c.v, r, MPFR_RNDN);
                 mpfr_sin(s.v, r, MPFR_RNDN);
                 mpfr_add_ui(d.v, s.v, 1, MPFR_RNDN);
                 mpfr_div(c.v, c.v, d.v, MPFR_RNDN);
                 mpfr_add(r, r, c.v, MPFR_RNDN);
             }
         }},
        {"toms748_solve exp x = 3",
         [&] {
             boost::uintmax_t iterations = 200;
             auto ab = tools::toms748_solve([](float128 x) { return tnd::exp(x) - 3; }, float128(1), float128(2),
                                            tools::eps_tolerance<float128>(digits - 2), iterations);
             return (ab.first + ab.second) / 2;
         },
         [](mpfr_t r) {
             set_ui(r, 3);
             mpfr_log(r, r, MPFR_RNDN);
         }},
    };
    check_cases(cases, sizeof cases / sizeof cases[0]);
}

// Boost builds its node tables, coefficient tables and constants for a
// 106-bit type from decimal texts: through float128's own constructor when
// is_constructible<float128, const char *> holds, else through a stream
// (boost::lexical_cast, the correctly rounded reader).  So pi<float128>()
// must be the nearest pair, tnd::pi.  Measured: gauss_kronrod 1.6e-32,
// tanh_sinh 6.9e-33, evaluate_polynomial 1.4e-33, evaluate_rational 4.0e-33.
TEST(Boost, QuadraturePolynomialsAndPi)
{
    using boost::math::quadrature::gauss_kronrod;
    using boost::math::quadrature::tanh_sinh;
    static const float128 coeffs[] = {float128(1), float128(-0.5), float128(1) / 3, float128(0.25)};
    static const float128 den[] = {float128(2), float128(1), float128(-0.125), float128(0)};
    const float128 x = float128(1) / 7;
    const Case cases[] = {
        {"gauss_kronrod<F, 31> exp on [0, 1]",
         [] { return gauss_kronrod<float128, 31>::integrate([](float128 t) { return tnd::exp(t); }, float128(0), float128(1)); },
         [](mpfr_t r) {
             set_ui(r, 1);
             mpfr_exp(r, r, MPFR_RNDN);
             mpfr_sub_ui(r, r, 1, MPFR_RNDN);
         }},
        {"tanh_sinh 1/(1+t^2) on [0, 1]",
         [] {
             tanh_sinh<float128> integrator;
             return integrator.integrate([](float128 t) { return 1 / (1 + t * t); }, float128(0), float128(1));
         },
         [](mpfr_t r) {
             mpfr_const_pi(r, MPFR_RNDN);
             mpfr_div_ui(r, r, 4, MPFR_RNDN);
         }},
        {"evaluate_polynomial at 1/7",
         [&] { return boost::math::tools::evaluate_polynomial(coeffs, x); },
         [](mpfr_t r) { // 1 - t/2 + t^2/3 + t^3/4 at t = 1/7: 7706/8232
             mpfr_set_ui(r, 7706, MPFR_RNDN);
             mpfr_div_ui(r, r, 8232, MPFR_RNDN);
         }},
        {"evaluate_rational at 1/7",
         [&] { return boost::math::tools::evaluate_rational(coeffs, den, x); },
         [](mpfr_t r) { // (7706/8232) / (2 + 1/7 - 1/392) = (7706/8232) * 392 / 839
             mpfr_set_ui(r, 7706 * 392, MPFR_RNDN);
             mpfr_div_ui(r, r, 8232, MPFR_RNDN);
             mpfr_div_ui(r, r, 839, MPFR_RNDN);
         }},
    };
    check_cases(cases, sizeof cases / sizeof cases[0]);
    EXPECT_EQ(tt::bits_str(boost::math::constants::pi<float128>().data), tt::bits_str(tnd::pi.data));
}

// Boost's generic special functions on float128 (Lanczos and rational
// coefficients read from texts, as above).  Measured: tgamma 1.4e-31 and
// 1.3e-31, lgamma 1.5e-32, erf 6.8e-33, erfc 2.3e-34, cyl_bessel_j 7.9e-33
// and 1.0e-32.
TEST(Boost, SpecialFunctions)
{
    namespace bm = boost::math;
    const Case cases[] = {
        {"tgamma(4.5)", [] { return bm::tgamma(float128(4.5)); },
         [](mpfr_t r) {
             mpfr_set_d(r, 4.5, MPFR_RNDN);
             mpfr_gamma(r, r, MPFR_RNDN);
         }},
        {"tgamma(1/3)", [] { return bm::tgamma(float128(1) / 3); },
         [](mpfr_t r) {
             set_ui(r, 1);
             mpfr_div_ui(r, r, 3, MPFR_RNDN);
             mpfr_gamma(r, r, MPFR_RNDN);
         }},
        {"lgamma(30.25)", [] { return bm::lgamma(float128(30.25)); },
         [](mpfr_t r) {
             mpfr_set_d(r, 30.25, MPFR_RNDN);
             mpfr_lngamma(r, r, MPFR_RNDN);
         }},
        {"erf(0.75)", [] { return bm::erf(float128(0.75)); },
         [](mpfr_t r) {
             mpfr_set_d(r, 0.75, MPFR_RNDN);
             mpfr_erf(r, r, MPFR_RNDN);
         }},
        {"erfc(2.5)", [] { return bm::erfc(float128(2.5)); },
         [](mpfr_t r) {
             mpfr_set_d(r, 2.5, MPFR_RNDN);
             mpfr_erfc(r, r, MPFR_RNDN);
         }},
        {"cyl_bessel_j(0, 1.5)", [] { return bm::cyl_bessel_j(0, float128(1.5)); },
         [](mpfr_t r) {
             mpfr_set_d(r, 1.5, MPFR_RNDN);
             mpfr_j0(r, r, MPFR_RNDN);
         }},
        {"cyl_bessel_j(1, 2.25)", [] { return bm::cyl_bessel_j(1, float128(2.25)); },
         [](mpfr_t r) {
             mpfr_set_d(r, 2.25, MPFR_RNDN);
             mpfr_j1(r, r, MPFR_RNDN);
         }},
    };
    check_cases(cases, sizeof cases / sizeof cases[0]);
}

// <complex>'s generic algorithms over float128 against complex128's own
// functions: each part within 1e-28 of |result|.
TEST(Boost, StdComplexOfFloat128)
{
    using SC = std::complex<float128>;
    const SC z(float128(0.75), float128(-1.25)), w(float128(0.5), float128(0.25));
    const complex128 zc(z.real(), z.imag()), wc(w.real(), w.imag());
    const struct {
        const char *name;
        SC got;
        complex128 want;
    } cases[] = {
        {"sqrt", std::sqrt(z), tnd::sqrt(zc)},
        {"log", std::log(z), tnd::log(zc)},
        {"exp", std::exp(z), tnd::exp(zc)},
        {"pow", std::pow(z, w), tnd::pow(zc, wc)},
    };
    for (const auto &c : cases) {
        const float128 scale = tnd::abs(c.want);
        const double err = static_cast<double>(
            tnd::fmax(tnd::abs(c.got.real() - c.want.real()), tnd::abs(c.got.imag() - c.want.imag())) / scale);
        std::printf("  std::%-5s of complex<float128>: %.2e\n", c.name, err);
        EXPECT_LT(err, 1e-28) << c.name;
    }
    EXPECT_LT(static_cast<double>(tnd::abs(std::abs(z) - tnd::abs(zc)) / tnd::abs(zc)), 1e-30);
    EXPECT_EQ(tt::bits_str(std::arg(z).data), tt::bits_str(tnd::arg(zc).data));
}
