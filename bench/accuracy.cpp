// Accuracy of tandra's elementary functions and of QD's dd_real against MPFR
// at 256 bits: maximum and median relative error over random arguments in
// stated ranges, in units of 2^-106, measured by the tests' error meter
// (tests/error_meter.hpp).  Both libraries get the same
// double-double arguments; the reference is the correctly rounded 256-bit
// value of the function at the exact argument hi + lo.
//
// Prints one JSON object (a list of rows) on standard output:
//   {"function", "range", "count", "tandra_max", "tandra_median", "qd_max",
//    "qd_median"}; a NaN or infinite result where the true value is finite
//   counts as an infinite error (written as null).
// With --more, the same for log1p, expm1, log2, log10, exp2, cbrt, hypot,
// asinh, acosh and atanh, with __float128 (libquadmath) beside them and QD
// where it has the function; the rows gain "f128_max" and "f128_median".
// With --special, the same for erf, erfc, tgamma and lgamma (QD has none of
// them); a third argument keeps only the rows of that function (the sweeps
// of the four can then run side by side).
// With --only FUNCTION, the main rows of that function alone (each row keeps its seed).
// Usage: tandra_accuracy [count per range, default 2000] [--more | --special [FUNCTION] | --only FUNCTION]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <mpfr.h>
#include <qd/dd_real.h>
#include <quadmath.h>

#include "error_meter.hpp"
#include "tandra.h"
#include "tandra_math.h"

namespace {

// An unevaluated sum hi + lo, the form in which each argument is handed to the libraries. The two
// words are kept apart because their exact sum generally needs more bits than one double holds.
struct Pair {
    double hi, lo;
};

// Fast two-sum: s is the rounded sum and the second word is what the rounding lost, so the pair
// still has the value hi + lo. This is exact only when |hi| >= |lo| or hi is zero. The callers
// keep to that by passing the dominant word first.
Pair normalise(double hi, double lo)
{
    double s = hi + lo;
    return {s, lo - (s - hi)};
}

// hi uniform in [a, b) (or log-uniform in |x| when log_scale, a and b > 0,
// with a random sign if signed_ is set); the low word random within half an
// ulp of hi.
struct Range {
    // Label for the JSON row, used by the cases in main. The ranges built in uniform, logu and
    // offset leave it empty, because MoreCase carries its own label.
    const char *text;
    // With log_scale both bounds go through std::log, so they have to be positive, and negative
    // arguments then come only from signed_. Without it they may have either sign.
    double a, b;
    bool log_scale;
    bool signed_;
};

// Takes two or three values from rng in a fixed order: the high word, the sign if r.signed_ is
// set, then the low word. Changing how many are taken shifts the arguments that follow in the row,
// even though its seed is unchanged.
Pair draw(std::mt19937_64 &rng, const Range &r)
{
    std::uniform_real_distribution<double> u(0.0, 1.0);
    double hi;
    if (r.log_scale)
        hi = std::exp(std::log(r.a) + u(rng) * (std::log(r.b) - std::log(r.a)));
    else
        hi = r.a + u(rng) * (r.b - r.a);
    // The short circuit means an unsigned range consumes no random number for the sign.
    if (r.signed_ && (rng() & 1))
        hi = -hi;
    // ilogb(0) returns a sentinel at the bottom of the int range, and subtracting 52 from it below
    // could overflow, so zero leaves early with a zero low word.
    if (hi == 0.0)
        return {0.0, 0.0};
    // u - 0.5 lies in [-0.5, 0.5) and 2^(ilogb(hi) - 52) is one ulp of hi. For hi = 1.5 the
    // exponent is 0, so lo falls in [-2^-53, 2^-53). For hi close to the bottom of double's range
    // lo becomes subnormal or zero.
    double lo = std::ldexp(u(rng) - 0.5, std::ilogb(hi) - 52);
    // Needed just below a power of two, where doubles lie twice as close. With hi = 1 and lo =
    // -0.75 * 2^-53 the sum rounds to 1 - 2^-53, and the pair becomes (1 - 2^-53, 0.25 * 2^-53),
    // which has the same value with a properly rounded high word.
    return normalise(hi, lo);
}

// JSON has no literal for infinity or NaN, so both come out as null. Finite errors keep four
// significant digits.
void print_err(double e)
{
    if (std::isfinite(e))
        std::printf("%.4g", e);
    else
        std::printf("null");
}

using TandraF = std::function<tandra(tandra, tandra)>;
using QdF = std::function<dd_real(const dd_real &, const dd_real &)>;
using MpF = std::function<void(mpfr_t, const mpfr_t, const mpfr_t)>;

// One row of the main table. The three callables take two arguments even for functions of one, so
// that the loop in main can call each row in the same way.
struct Case {
    // Printed in the row and also compared with the name given to --only, so rows of the same
    // function must spell it identically.
    const char *function;
    Range range;
    Range second; // the exponent of pow; unused otherwise
    // Decides whether second is drawn at all. It is set for pow and fmod; for the other rows the
    // second argument is a zero pair that the callables ignore.
    bool binary;
    TandraF t;
    // Has to be set in each row: main calls it without a test, and calling an empty std::function
    // throws. Rows without a QD counterpart belong in a MoreCase table, where q may be empty.
    QdF q;
    MpF m;
};


// ---- the functions beyond the classic set --------------------------------

using Draw = std::function<Pair(std::mt19937_64 &)>;
using TF1 = std::function<tandra(tandra, tandra)>;
using QF1 = std::function<dd_real(const dd_real &, const dd_real &)>;
using F128F = std::function<__float128(__float128, __float128)>;

// One row for --more or --special. Unlike Case it holds ready-made generators instead of bounds,
// which lets a row use offset as well as the plain ranges.
struct MoreCase {
    const char *function;
    // Only a label: nothing ties it to the generator in a, so the two have to be changed together.
    const char *range;
    Draw a, b; // b is empty for functions of one argument
    TF1 t;
    QF1 q; // empty where QD lacks the function
    F128F f;
    MpF m;
};

// Generator of pairs spread evenly over [a, b). The Range is captured by value because the
// returned closure outlives this call, while rng comes by reference so that each draw advances the
// caller's state.
Draw uniform(double a, double b, bool signed_ = false)
{
    Range r{"", a, b, false, signed_};
    return [r](std::mt19937_64 &rng) { return draw(rng, r); };
}

// As uniform, but evenly spread in log|x|, so that each decade of a range such as 1e-300 .. 1e300
// gets about the same number of arguments. Both bounds must be positive.
Draw logu(double a, double b, bool signed_ = false)
{
    Range r{"", a, b, true, signed_};
    return [r](std::mt19937_64 &rng) { return draw(rng, r); };
}

// base + t (base = +-1) for t log-uniform in [a, b], rounded to a pair.
Draw offset(double base, double a, double b, bool negative_t)
{
    // The Range is positive because draw takes logarithms of its bounds; the side of base is
    // chosen afterwards by negative_t.
    Range r{"", a, b, true, false};
    return [=](std::mt19937_64 &rng) {
        Pair t = draw(rng, r);
        if (negative_t)
            t = {-t.hi, -t.lo};
        // Two-sum of base and t.hi: s is the rounded sum and e1 its exact rounding error,
        // whichever operand is larger. For base = 1 and t.hi = 1e-30, s is 1, v is 0 and e1 is
        // 1e-30, so the offset survives in the low word although a single double would lose it.
        double e1, s = base + t.hi;
        double v = s - base;
        e1 = (base - (s - v)) + (t.hi - v);
        // s is at least about 0.3 in magnitude for the offsets used in the tables, far above e1 +
        // t.lo, which meets the size condition of normalise.
        return normalise(s, e1 + t.lo);
    };
}

// Both words convert exactly, but the sum is rounded to the 113 bits of __float128. That matters
// when lo lies far below hi: for 1 + 1e-30 the low word starts near 2^-100 and reaches to about
// 2^-152, while the format ends at 2^-112 there.
__float128 to_q(const dd_real &x) { return (__float128)x.x[0] + (__float128)x.x[1]; }

// Declared ahead because run_more calls it and its definition follows run_special.
void run_cases(int count, const std::vector<MoreCase> &cases);

// Builds the table for --more and hands it to run_cases. The local lambdas only bring the
// libraries' different signatures to the two-argument forms that MoreCase stores.
void run_more(int count)
{
    // t1, q1 and f1 wrap a one-argument function so that it accepts and ignores a second argument.
    // They capture a plain function pointer, to which the captureless lambdas below convert.
    auto t1 = [](tandra (*f)(tandra)) { return TF1([f](tandra x, tandra) { return f(x); }); };
    auto q1 = [](dd_real (*f)(const dd_real &)) { return QF1([f](const dd_real &x, const dd_real &) { return f(x); }); };
    auto f1 = [](__float128 (*f)(__float128)) { return F128F([f](__float128 x, __float128) { return f(x); }); };
    // Fixes the rounding to nearest and drops MPFR's return value, which only tells the direction
    // of rounding.
    auto m1 = [](int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t)) {
        return MpF([f](mpfr_t r, const mpfr_t x, const mpfr_t) { f(r, x, MPFR_RNDN); });
    };
    auto tlog1p = [](tandra x) { return tandra_log1p(x); };
    auto texpm1 = [](tandra x) { return tandra_expm1(x); };
    auto tlog2 = [](tandra x) { return tandra_log2(x); };
    auto tlog10 = [](tandra x) { return tandra_log10(x); };
    auto texp2 = [](tandra x) { return tandra_exp2(x); };
    auto tcbrt = [](tandra x) { return tandra_cbrt(x); };
    auto tasinh = [](tandra x) { return tandra_asinh(x); };
    auto tacosh = [](tandra x) { return tandra_acosh(x); };
    auto tatanh = [](tandra x) { return tandra_atanh(x); };
    // The declared pointer types pick the dd_real overloads out of names that are also overloaded
    // in <cmath>.
    dd_real (*qlog10)(const dd_real &) = log10;
    dd_real (*qasinh)(const dd_real &) = asinh;
    dd_real (*qacosh)(const dd_real &) = acosh;
    dd_real (*qatanh)(const dd_real &) = atanh;
    // Uses QD's n-th root with n = 3. Because of the extra argument it is written directly in the
    // two-argument form and does not go through q1.
    QF1 qcbrt = [](const dd_real &x, const dd_real &) { return nroot(x, 3); };
    // Left empty on purpose: run_cases tests it, skips QD for the row and prints no QD fields.
    QF1 none;
    // An empty generator marks a function of one argument; run_cases then passes a zero pair as
    // the second argument and takes no random numbers for it.
    Draw unary;
    TF1 thypot = [](tandra x, tandra y) { return tandra_hypot(x, y); };
    F128F fhypot = [](__float128 x, __float128 y) { return hypotq(x, y); };
    MpF mhypot = [](mpfr_t r, const mpfr_t x, const mpfr_t y) { mpfr_hypot(r, x, y, MPFR_RNDN); };

    // run_cases seeds each row by its position, so new rows go at the end. A row inserted earlier
    // would give each row after it different random arguments and make its figures incomparable
    // with earlier runs.
    run_cases(count, {
        {"log1p", "1e-300 .. 1e-5 (log-uniform, both signs)", logu(1e-300, 1e-5, true), unary, t1(tlog1p), none, f1(log1pq), m1(mpfr_log1p)},
        {"log1p", "-0.29 .. 0.41", uniform(-0.29, 0.41), unary, t1(tlog1p), none, f1(log1pq), m1(mpfr_log1p)},
        {"log1p", "-1 + (1e-30 .. 0.7) (log-uniform)", offset(-1.0, 1e-30, 0.7, false), unary, t1(tlog1p), none, f1(log1pq), m1(mpfr_log1p)},
        {"log1p", "0.41 .. 1e300 (log-uniform)", logu(0.41, 1e300), unary, t1(tlog1p), none, f1(log1pq), m1(mpfr_log1p)},
        {"expm1", "1e-300 .. 1e-5 (log-uniform, both signs)", logu(1e-300, 1e-5, true), unary, t1(texpm1), none, f1(expm1q), m1(mpfr_expm1)},
        {"expm1", "-0.35 .. 0.35", uniform(-0.35, 0.35), unary, t1(texpm1), none, f1(expm1q), m1(mpfr_expm1)},
        {"expm1", "-80 .. -0.35", uniform(-80.0, -0.35), unary, t1(texpm1), none, f1(expm1q), m1(mpfr_expm1)},
        {"expm1", "0.35 .. 709.78", uniform(0.35, 709.78), unary, t1(texpm1), none, f1(expm1q), m1(mpfr_expm1)},
        {"log2", "1 - 2^-10 .. 1 + 2^-10", uniform(1.0 - 0x1p-10, 1.0 + 0x1p-10), unary, t1(tlog2), none, f1(log2q), m1(mpfr_log2)},
        {"log2", "1e-300 .. 1e300 (log-uniform)", logu(1e-300, 1e300), unary, t1(tlog2), none, f1(log2q), m1(mpfr_log2)},
        {"log10", "1 - 2^-10 .. 1 + 2^-10", uniform(1.0 - 0x1p-10, 1.0 + 0x1p-10), unary, t1(tlog10), q1(qlog10), f1(log10q), m1(mpfr_log10)},
        {"log10", "1e-300 .. 1e300 (log-uniform)", logu(1e-300, 1e300), unary, t1(tlog10), q1(qlog10), f1(log10q), m1(mpfr_log10)},
        {"exp2", "-1 .. 1", uniform(-1.0, 1.0), unary, t1(texp2), none, f1(exp2q), m1(mpfr_exp2)},
        {"exp2", "-968 .. 1023.9", uniform(-968.0, 1023.9), unary, t1(texp2), none, f1(exp2q), m1(mpfr_exp2)},
        {"cbrt", "1e-300 .. 1e300 (log-uniform, both signs)", logu(1e-300, 1e300, true), unary, t1(tcbrt), qcbrt, f1(cbrtq), m1(mpfr_cbrt)},
        {"hypot", "1e-290 .. 1e300 (log-uniform, both)", logu(1e-290, 1e300, true), logu(1e-290, 1e300, true), thypot, none, fhypot, mhypot},
        {"hypot", "0.5 .. 2, 1e-20 .. 1 (log-uniform)", logu(0.5, 2.0, true), logu(1e-20, 1.0, true), thypot, none, fhypot, mhypot},
        {"asinh", "1e-300 .. 2 (log-uniform, both signs)", logu(1e-300, 2.0, true), unary, t1(tasinh), q1(qasinh), f1(asinhq), m1(mpfr_asinh)},
        {"asinh", "1e-5 .. 2 (log-uniform, both signs)", logu(1e-5, 2.0, true), unary, t1(tasinh), q1(qasinh), f1(asinhq), m1(mpfr_asinh)},
        {"asinh", "2 .. 1e300 (log-uniform, both signs)", logu(2.0, 1e300, true), unary, t1(tasinh), q1(qasinh), f1(asinhq), m1(mpfr_asinh)},
        {"acosh", "1 + (1e-30 .. 1) (log-uniform)", offset(1.0, 1e-30, 1.0, false), unary, t1(tacosh), q1(qacosh), f1(acoshq), m1(mpfr_acosh)},
        {"acosh", "2 .. 1e300 (log-uniform)", logu(2.0, 1e300), unary, t1(tacosh), q1(qacosh), f1(acoshq), m1(mpfr_acosh)},
        {"atanh", "-0.5 .. 0.5", uniform(-0.5, 0.5, false), unary, t1(tatanh), q1(qatanh), f1(atanhq), m1(mpfr_atanh)},
        {"atanh", "1e-300 .. 1e-5 (log-uniform, both signs)", logu(1e-300, 1e-5, true), unary, t1(tatanh), q1(qatanh), f1(atanhq), m1(mpfr_atanh)},
        {"atanh", "1 - (1e-30 .. 0.5) (log-uniform)", offset(1.0, 1e-30, 0.5, true), unary, t1(tatanh), q1(qatanh), f1(atanhq), m1(mpfr_atanh)},
        // the ranges of the docstrings' bounds that the rows above do not cover
        {"log1p", "0.41 .. 100", uniform(0.41, 100.0), unary, t1(tlog1p), none, f1(log1pq), m1(mpfr_log1p)},
        {"expm1", "-30 .. 30", uniform(-30.0, 30.0), unary, t1(texpm1), none, f1(expm1q), m1(mpfr_expm1)},
        {"log2", "0.01 .. 100 (log-uniform)", logu(0.01, 100.0), unary, t1(tlog2), none, f1(log2q), m1(mpfr_log2)},
        {"exp2", "-30 .. 30", uniform(-30.0, 30.0), unary, t1(texp2), none, f1(exp2q), m1(mpfr_exp2)},
        {"cbrt", "0.001 .. 1000 (log-uniform, both signs)", logu(0.001, 1000.0, true), unary, t1(tcbrt), qcbrt, f1(cbrtq), m1(mpfr_cbrt)},
        {"hypot", "-10 .. 10, -10 .. 10", uniform(-10.0, 10.0), uniform(-10.0, 10.0), thypot, none, fhypot, mhypot},
        {"asinh", "-10 .. 10", uniform(-10.0, 10.0), unary, t1(tasinh), q1(qasinh), f1(asinhq), m1(mpfr_asinh)},
        {"asinh", "1e-300 .. 1e-5 (log-uniform, both signs)", logu(1e-300, 1e-5, true), unary, t1(tasinh), q1(qasinh), f1(asinhq), m1(mpfr_asinh)},
    });
}

// lgamma of -x for the draws of x > 0 (the ranges draw positive values)
tandra tlgamma_neg(tandra x) { return tandra_lgamma(tandra_neg(x)); }
// Negation is exact in __float128, so this evaluates lgammaq at the exact opposite of the
// converted argument.
__float128 flgamma_neg(__float128 x) { return lgammaq(-x); }
// mpfr_lgamma has an additional output for the sign of gamma, which does not fit the signature m1
// expects. The sign is dropped because lgamma is the logarithm of the absolute value.
int mlgamma(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t rnd)
{
    int sign;
    return mpfr_lgamma(r, &sign, x, rnd);
}
// Reference for the row with negative arguments. It has to negate x just as tlgamma_neg and
// flgamma_neg do, or the results would be compared at different points.
int mlgamma_neg(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t rnd)
{
    int sign;
    mpfr_t nx;
    // Taking the precision of x makes the negation exact, so the reference is rounded only once,
    // in mpfr_lgamma.
    mpfr_init2(nx, mpfr_get_prec(x));
    mpfr_neg(nx, x, MPFR_RNDN);
    int res = mpfr_lgamma(r, &sign, nx, rnd);
    mpfr_clear(nx);
    return res;
}

// Builds the table for --special, reduces it to the function named in only (an empty string keeps
// the whole table) and passes it to run_cases. A name that matches no row leaves an empty list,
// for which just the brackets are printed.
void run_special(int count, const std::string &only)
{
    auto t1 = [](tandra (*f)(tandra)) { return TF1([f](tandra x, tandra) { return f(x); }); };
    auto f1 = [](__float128 (*f)(__float128)) { return F128F([f](__float128 x, __float128) { return f(x); }); };
    auto m1 = [](int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t)) {
        return MpF([f](mpfr_t r, const mpfr_t x, const mpfr_t) { f(r, x, MPFR_RNDN); });
    };
    auto terf = [](tandra x) { return tandra_erf(x); };
    auto terfc = [](tandra x) { return tandra_erfc(x); };
    auto ttgamma = [](tandra x) { return tandra_tgamma(x); };
    auto tlgamma = [](tandra x) { return tandra_lgamma(x); };
    QF1 none;
    Draw unary;
    // The offset rows aim at the hard points: tgamma close to its poles at -3 and -20, and lgamma
    // on both sides of its zeros at 1 and 2, where a small absolute error is a large relative one.
    // The last lgamma row draws positive values and negates them inside its three functions.
    std::vector<MoreCase> cases = {
        {"erf", "1e-280 .. 0.5 (log-uniform, both signs)", logu(1e-280, 0.5, true), unary, t1(terf), none, f1(erfq), m1(mpfr_erf)},
        {"erf", "-0.5 .. 0.5", uniform(-0.5, 0.5), unary, t1(terf), none, f1(erfq), m1(mpfr_erf)},
        {"erf", "0.5 .. 8", uniform(0.5, 8.0), unary, t1(terf), none, f1(erfq), m1(mpfr_erf)},
        {"erfc", "-0.5 .. 0.5", uniform(-0.5, 0.5), unary, t1(terfc), none, f1(erfcq), m1(mpfr_erfc)},
        {"erfc", "0.5 .. 3", uniform(0.5, 3.0), unary, t1(terfc), none, f1(erfcq), m1(mpfr_erfc)},
        {"erfc", "3 .. 12", uniform(3.0, 12.0), unary, t1(terfc), none, f1(erfcq), m1(mpfr_erfc)},
        {"erfc", "12 .. 25.8 (results above 2^-969)", uniform(12.0, 25.8), unary, t1(terfc), none, f1(erfcq), m1(mpfr_erfc)},
        {"erfc", "-10 .. -0.5", uniform(-10.0, -0.5), unary, t1(terfc), none, f1(erfcq), m1(mpfr_erfc)},
        {"tgamma", "1e-280 .. 0.5 (log-uniform, both signs)", logu(1e-280, 0.5, true), unary, t1(ttgamma), none, f1(tgammaq), m1(mpfr_gamma)},
        {"tgamma", "0.5 .. 2.5", uniform(0.5, 2.5), unary, t1(ttgamma), none, f1(tgammaq), m1(mpfr_gamma)},
        {"tgamma", "2.5 .. 13.5", uniform(2.5, 13.5), unary, t1(ttgamma), none, f1(tgammaq), m1(mpfr_gamma)},
        {"tgamma", "13.5 .. 171.62", uniform(13.5, 171.62), unary, t1(ttgamma), none, f1(tgammaq), m1(mpfr_gamma)},
        {"tgamma", "-160 .. -0.5", uniform(-160.0, -0.5), unary, t1(ttgamma), none, f1(tgammaq), m1(mpfr_gamma)},
        {"tgamma", "-3 + (1e-15 .. 0.01) (log-uniform)", offset(-3.0, 1e-15, 0.01, false), unary, t1(ttgamma), none, f1(tgammaq), m1(mpfr_gamma)},
        {"tgamma", "-20 - (1e-15 .. 0.01) (log-uniform)", offset(-20.0, 1e-15, 0.01, true), unary, t1(ttgamma), none, f1(tgammaq), m1(mpfr_gamma)},
        {"lgamma", "1e-280 .. 0.5 (log-uniform, both signs)", logu(1e-280, 0.5, true), unary, t1(tlgamma), none, f1(lgammaq), m1(mlgamma)},
        {"lgamma", "1 + (1e-30 .. 0.5) (log-uniform)", offset(1.0, 1e-30, 0.5, false), unary, t1(tlgamma), none, f1(lgammaq), m1(mlgamma)},
        {"lgamma", "1 - (1e-30 .. 0.5) (log-uniform)", offset(1.0, 1e-30, 0.5, true), unary, t1(tlgamma), none, f1(lgammaq), m1(mlgamma)},
        {"lgamma", "2 + (1e-30 .. 0.5) (log-uniform)", offset(2.0, 1e-30, 0.5, false), unary, t1(tlgamma), none, f1(lgammaq), m1(mlgamma)},
        {"lgamma", "2 - (1e-30 .. 0.5) (log-uniform)", offset(2.0, 1e-30, 0.5, true), unary, t1(tlgamma), none, f1(lgammaq), m1(mlgamma)},
        {"lgamma", "2.5 .. 13.5", uniform(2.5, 13.5), unary, t1(tlgamma), none, f1(lgammaq), m1(mlgamma)},
        {"lgamma", "13.5 .. 1e300 (log-uniform)", logu(13.5, 1e300), unary, t1(tlgamma), none, f1(lgammaq), m1(mlgamma)},
        {"lgamma", "-1e15 .. -5 (log-uniform)", logu(5.0, 1e15), unary, t1(tlgamma_neg), none, f1(flgamma_neg), m1(mlgamma_neg)},
    };
    // Filtering happens before run_cases hands out seeds, so these depend on the rows that remain.
    // The first erfc row is fourth in the full table and gets seed 1004 there, but 1001 when erfc
    // is selected alone.
    if (!only.empty())
        cases.erase(std::remove_if(cases.begin(), cases.end(), [&](const MoreCase &c) { return only != c.function; }),
                    cases.end());
    run_cases(count, cases);
}

// Measures and prints the rows of --more and --special. For each random argument the MPFR
// reference is computed once, and then tandra, QD if the row has it, and libquadmath are each
// measured against that same value.
void run_cases(int count, const std::vector<MoreCase> &cases)
{

    mpfr_t x, y, ref;
    // 256 bits hold hi + lo without rounding for the pairs drawn here, which span far fewer bits,
    // and leave the reference's own error negligible in units of 2^-106.
    mpfr_init2(x, 256);
    mpfr_init2(y, 256);
    mpfr_init2(ref, 256);
    std::printf("[\n");
    // Row number ci gets seed 1001 + ci, so a run can be repeated. The rows in main count from 1
    // instead.
    uint64_t seed = 1001;
    for (size_t ci = 0; ci < cases.size(); ++ci) {
        const MoreCase &c = cases[ci];
        // A fresh generator for each row keeps the rows independent of one another: changing count
        // or one row's range does not disturb the others. A larger count extends a row's sequence
        // and starts with the same arguments. The distribution's algorithm is left to the standard
        // library, so another library may give other values.
        std::mt19937_64 rng(seed++);
        tt::ErrorStats et, eq, ef;
        for (int i = 0; i < count; ++i) {
            // The two draws share rng and stand in separate statements, which fixes their order;
            // as arguments of one call they could be evaluated in either order.
            Pair a = c.a(rng);
            Pair b = c.b ? c.b(rng) : Pair{0.0, 0.0};
            // Setting x to the high word and then adding the low one gives the exact argument, so
            // the reference is not affected by any rounding of the input.
            mpfr_set_d(x, a.hi, MPFR_RNDN);
            mpfr_add_d(x, x, a.lo, MPFR_RNDN);
            mpfr_set_d(y, b.hi, MPFR_RNDN);
            mpfr_add_d(y, y, b.lo, MPFR_RNDN);
            // MPFR's exponent range is far wider than double's, so the reference can stay finite
            // where a result in double would overflow.
            c.m(ref, x, y);
            double rh, rl;
            tandra_extract(c.t(tandra_from_hi_lo(a.hi, a.lo), tandra_from_hi_lo(b.hi, b.lo)), &rh, &rl);
            et.add(tt::rel_err_ulps106(rh, rl, ref));
            // Rows with an empty q never add to eq, and the zero count is what suppresses the QD
            // fields when the row is printed.
            if (c.q) {
                dd_real q = c.q(dd_real(a.hi, a.lo), dd_real(b.hi, b.lo));
                eq.add(tt::rel_err_ulps106(q.x[0], q.x[1], ref));
            }
            // The pair passes through dd_real only because to_q takes that type; no QD arithmetic
            // is involved.
            __float128 fq = c.f(to_q(dd_real(a.hi, a.lo)), to_q(dd_real(b.hi, b.lo)));
            double fh = (double)fq;
            // Splits the result into two doubles for the error meter: fh is the nearest double and
            // fl the remainder, rounded to double. If fh is infinite or NaN the subtraction would
            // yield another infinity or a NaN, so fl is set to zero and fh alone shows the
            // failure.
            double fl = std::isfinite(fh) ? (double)(fq - (__float128)fh) : 0.0;
            ef.add(tt::rel_err_ulps106(fh, fl, ref));
        }
        // The row is printed in pieces because each error goes through print_err, which may have
        // to write null in place of a number.
        std::printf("  {\"function\": \"%s\", \"range\": \"%s\", \"count\": %d, \"tandra_max\": ", c.function, c.range,
                    count);
        print_err(et.max());
        std::printf(", \"tandra_median\": ");
        print_err(et.median());
        // Without QD samples the keys are left out altogether, so a reader of the output has to
        // treat them as optional and not expect null.
        if (eq.count() != 0) {
            std::printf(", \"qd_max\": ");
            print_err(eq.max());
            std::printf(", \"qd_median\": ");
            print_err(eq.median());
        }
        std::printf(", \"f128_max\": ");
        print_err(ef.max());
        std::printf(", \"f128_median\": ");
        print_err(ef.median());
        std::printf("}%s\n", ci + 1 < cases.size() ? "," : "");
        // Flushed after each row so that finished rows appear at once even when the output goes to
        // a file or pipe.
        std::fflush(stdout);
    }
    std::printf("]\n");
    mpfr_clear(x);
    mpfr_clear(y);
    mpfr_clear(ref);
}

} // namespace

// Picks the mode from the arguments. --more and --special hand over to their own tables and
// return; otherwise the main table below is run, cut down by --only if a name was given.
int main(int argc, char **argv)
{
    // The count has to be given whenever an option is used, because options are looked for in
    // argv[2] only. atoi returns 0 for text that is not a number.
    const int count = argc > 1 ? std::atoi(argv[1]) : 2000;
    // --only NAME: the rows of one function (each row keeps its seed)
    const std::string only = argc > 3 && std::string(argv[2]) == "--only" ? argv[3] : "";
    if (argc > 2 && std::string(argv[2]) == "--more") {
        run_more(count);
        return 0;
    }
    if (argc > 2 && std::string(argv[2]) == "--special") {
        run_special(count, argc > 3 ? argv[3] : "");
        return 0;
    }
    // Fills the second range of one-argument rows. It is never drawn from, since binary is false
    // in those rows.
    const Range none{"", 0, 0, false, false};

    // un, qun and mun are the counterparts of t1, q1 and m1 in run_more, producing the types
    // stored in Case.
    auto un = [](tandra (*f)(tandra)) { return TandraF([f](tandra x, tandra) { return f(x); }); };
    auto qun = [](dd_real (*f)(const dd_real &)) { return QdF([f](const dd_real &x, const dd_real &) { return f(x); }); };
    auto mun = [](int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t)) {
        return MpF([f](mpfr_t r, const mpfr_t x, const mpfr_t) { f(r, x, MPFR_RNDN); });
    };
    auto tsqrt = [](tandra x) { return tandra_sqrt(x); };
    auto texp = [](tandra x) { return tandra_exp(x); };
    auto tlog = [](tandra x) { return tandra_log(x); };
    auto tsin = [](tandra x) { return tandra_sin(x); };
    auto tcos = [](tandra x) { return tandra_cos(x); };
    auto ttan = [](tandra x) { return tandra_tan(x); };
    auto tatan = [](tandra x) { return tandra_atan(x); };
    auto tasin = [](tandra x) { return tandra_asin(x); };
    auto tacos = [](tandra x) { return tandra_acos(x); };
    auto tsinh = [](tandra x) { return tandra_sinh(x); };
    auto tcosh = [](tandra x) { return tandra_cosh(x); };
    auto ttanh = [](tandra x) { return tandra_tanh(x); };
    dd_real (*qsqrt)(const dd_real &) = sqrt;
    dd_real (*qexp)(const dd_real &) = exp;
    dd_real (*qlog)(const dd_real &) = log;
    dd_real (*qsin)(const dd_real &) = sin;
    dd_real (*qcos)(const dd_real &) = cos;
    dd_real (*qtan)(const dd_real &) = tan;
    dd_real (*qatan)(const dd_real &) = atan;
    dd_real (*qasin)(const dd_real &) = asin;
    dd_real (*qacos)(const dd_real &) = acos;
    dd_real (*qsinh)(const dd_real &) = sinh;
    dd_real (*qcosh)(const dd_real &) = cosh;
    dd_real (*qtanh)(const dd_real &) = tanh;

    // The order fixes the seeds, so rows are only ever appended. The label and the bounds are
    // separate and must agree by hand: "-pi/4 .. pi/4" samples -0.785 .. 0.785, just inside pi/4 =
    // 0.7853... The second ranges of pow and fmod have no label, as their text is added when the
    // row is printed.
    const std::vector<Case> cases = {
        {"sqrt", {"1e-280 .. 1e280 (log-uniform)", 1e-280, 1e280, true, false}, none, false, un(tsqrt), qun(qsqrt), mun(mpfr_sqrt)},
        {"exp", {"-1 .. 1", -1.0, 1.0, false, false}, none, false, un(texp), qun(qexp), mun(mpfr_exp)},
        {"exp", {"-20 .. 20", -20.0, 20.0, false, false}, none, false, un(texp), qun(qexp), mun(mpfr_exp)},
        {"exp", {"690 .. 709.7", 690.0, 709.7, false, false}, none, false, un(texp), qun(qexp), mun(mpfr_exp)},
        {"exp", {"-709.7 .. -690", -709.7, -690.0, false, false}, none, false, un(texp), qun(qexp), mun(mpfr_exp)},
        {"log", {"1 - 2^-10 .. 1 + 2^-10", 1.0 - 0x1p-10, 1.0 + 0x1p-10, false, false}, none, false, un(tlog), qun(qlog), mun(mpfr_log)},
        {"log", {"0.01 .. 100 (log-uniform)", 0.01, 100.0, true, false}, none, false, un(tlog), qun(qlog), mun(mpfr_log)},
        {"log", {"1e-307 .. 1e-290 (log-uniform)", 1e-307, 1e-290, true, false}, none, false, un(tlog), qun(qlog), mun(mpfr_log)},
        {"log", {"1e290 .. 1e308 (log-uniform)", 1e290, 1e308, true, false}, none, false, un(tlog), qun(qlog), mun(mpfr_log)},
        {"pow", {"base 0.1 .. 10", 0.1, 10.0, true, false}, {"", -20.0, 20.0, false, false}, true,
         [](tandra x, tandra y) { return tandra_pow(x, y); }, [](const dd_real &x, const dd_real &y) { return pow(x, y); },
         [](mpfr_t r, const mpfr_t x, const mpfr_t y) { mpfr_pow(r, x, y, MPFR_RNDN); }},
        {"sin", {"-pi/4 .. pi/4", -0.785, 0.785, false, false}, none, false, un(tsin), qun(qsin), mun(mpfr_sin)},
        {"sin", {"-10 .. 10", -10.0, 10.0, false, false}, none, false, un(tsin), qun(qsin), mun(mpfr_sin)},
        {"sin", {"1e3 .. 1e6 (log-uniform, both signs)", 1e3, 1e6, true, true}, none, false, un(tsin), qun(qsin), mun(mpfr_sin)},
        {"sin", {"1e16 .. 1e22 (log-uniform, both signs)", 1e16, 1e22, true, true}, none, false, un(tsin), qun(qsin), mun(mpfr_sin)},
        {"cos", {"-10 .. 10", -10.0, 10.0, false, false}, none, false, un(tcos), qun(qcos), mun(mpfr_cos)},
        {"cos", {"1e3 .. 1e6 (log-uniform, both signs)", 1e3, 1e6, true, true}, none, false, un(tcos), qun(qcos), mun(mpfr_cos)},
        {"tan", {"-1.5 .. 1.5", -1.5, 1.5, false, false}, none, false, un(ttan), qun(qtan), mun(mpfr_tan)},
        {"atan", {"-1 .. 1", -1.0, 1.0, false, false}, none, false, un(tatan), qun(qatan), mun(mpfr_atan)},
        {"atan", {"1 .. 1e10 (log-uniform, both signs)", 1.0, 1e10, true, true}, none, false, un(tatan), qun(qatan), mun(mpfr_atan)},
        {"asin", {"-0.5 .. 0.5", -0.5, 0.5, false, false}, none, false, un(tasin), qun(qasin), mun(mpfr_asin)},
        {"asin", {"0.5 .. 0.999", 0.5, 0.999, false, false}, none, false, un(tasin), qun(qasin), mun(mpfr_asin)},
        {"sinh", {"-1e-4 .. 1e-4", -1e-4, 1e-4, false, false}, none, false, un(tsinh), qun(qsinh), mun(mpfr_sinh)},
        {"sinh", {"-5 .. 5", -5.0, 5.0, false, false}, none, false, un(tsinh), qun(qsinh), mun(mpfr_sinh)},
        {"sinh", {"690 .. 710 (both signs)", 690.0, 710.0, false, true}, none, false, un(tsinh), qun(qsinh), mun(mpfr_sinh)},
        // added later: after the rows above, so that those keep their seeds
        {"sqrt", {"1e-320 .. 1e-280 (log-uniform)", 1e-320, 1e-280, true, false}, none, false, un(tsqrt), qun(qsqrt), mun(mpfr_sqrt)},
        {"asin", {"0.999 .. 1", 0.999, 1.0, false, false}, none, false, un(tasin), qun(qasin), mun(mpfr_asin)},
        {"acos", {"-0.5 .. 0.5", -0.5, 0.5, false, false}, none, false, un(tacos), qun(qacos), mun(mpfr_acos)},
        {"acos", {"0.5 .. 0.999", 0.5, 0.999, false, false}, none, false, un(tacos), qun(qacos), mun(mpfr_acos)},
        {"acos", {"0.999 .. 1", 0.999, 1.0, false, false}, none, false, un(tacos), qun(qacos), mun(mpfr_acos)},
        {"fmod", {"dividend 1e-3 .. 1e30", 1e-3, 1e30, true, true}, {"", 1e-3, 1e3, true, true}, true,
         [](tandra x, tandra y) { return tandra_fmod(x, y); },
         [](const dd_real &x, const dd_real &y) { return fmod(x, y); },
         [](mpfr_t r, const mpfr_t x, const mpfr_t y) { mpfr_fmod(r, x, y, MPFR_RNDN); }},
        // the ranges of the documented bounds that the rows above do not cover
        {"asin", {"-0.5 .. 0.5 (both signs, log-uniform from 1e-5)", 1e-5, 0.5, true, true}, none, false, un(tasin), qun(qasin), mun(mpfr_asin)},
        {"acos", {"-1 .. -0.5", -1.0, -0.5, false, false}, none, false, un(tacos), qun(qacos), mun(mpfr_acos)},
        {"sqrt", {"1e-320 .. 1e308 (log-uniform)", 1e-320, 1e308, true, false}, none, false, un(tsqrt), qun(qsqrt), mun(mpfr_sqrt)},
        {"exp", {"-709.7 .. 709.7", -709.7, 709.7, false, false}, none, false, un(texp), qun(qexp), mun(mpfr_exp)},
        {"exp", {"709 .. 709.78", 709.0, 709.78, false, false}, none, false, un(texp), qun(qexp), mun(mpfr_exp)},
        {"sin", {"1e6 .. 2^53 (log-uniform, both signs)", 1e6, 0x1p53, true, true}, none, false, un(tsin), qun(qsin), mun(mpfr_sin)},
        {"cos", {"-pi/4 .. pi/4", -0.785, 0.785, false, false}, none, false, un(tcos), qun(qcos), mun(mpfr_cos)},
        {"tan", {"-pi/4 .. pi/4", -0.785, 0.785, false, false}, none, false, un(ttan), qun(qtan), mun(mpfr_tan)},
        {"tan", {"1.5 .. 1.5707 (both signs)", 1.5, 1.5707, false, true}, none, false, un(ttan), qun(qtan), mun(mpfr_tan)},
        {"sinh", {"0.1 .. 5 (both signs)", 0.1, 5.0, false, true}, none, false, un(tsinh), qun(qsinh), mun(mpfr_sinh)},
        {"sinh", {"1e-300 .. 0.1 (log-uniform, both signs)", 1e-300, 0.1, true, true}, none, false, un(tsinh), qun(qsinh), mun(mpfr_sinh)},
        {"sinh", {"5 .. 709 (both signs)", 5.0, 709.0, false, true}, none, false, un(tsinh), qun(qsinh), mun(mpfr_sinh)},
        {"sinh", {"709 .. 710.4 (both signs)", 709.0, 710.4, false, true}, none, false, un(tsinh), qun(qsinh), mun(mpfr_sinh)},
        {"cosh", {"-5 .. 5", -5.0, 5.0, false, false}, none, false, un(tcosh), qun(qcosh), mun(mpfr_cosh)},
        {"cosh", {"5 .. 709 (both signs)", 5.0, 709.0, false, true}, none, false, un(tcosh), qun(qcosh), mun(mpfr_cosh)},
        {"cosh", {"709 .. 710.4 (both signs)", 709.0, 710.4, false, true}, none, false, un(tcosh), qun(qcosh), mun(mpfr_cosh)},
        {"tanh", {"-5 .. 5", -5.0, 5.0, false, false}, none, false, un(ttanh), qun(qtanh), mun(mpfr_tanh)},
        {"tanh", {"1e-300 .. 0.1 (log-uniform, both signs)", 1e-300, 0.1, true, true}, none, false, un(ttanh), qun(qtanh), mun(mpfr_tanh)},
        {"tanh", {"5 .. 40 (both signs)", 5.0, 40.0, false, true}, none, false, un(ttanh), qun(qtanh), mun(mpfr_tanh)},
        {"atan", {"1e-300 .. 1 (log-uniform, both signs)", 1e-300, 1.0, true, true}, none, false, un(tatan), qun(qatan), mun(mpfr_atan)},
        {"atan", {"1e10 .. 1e300 (log-uniform, both signs)", 1e10, 1e300, true, true}, none, false, un(tatan), qun(qatan), mun(mpfr_atan)},
        {"sinh", {"5 .. 690 (both signs)", 5.0, 690.0, false, true}, none, false, un(tsinh), qun(qsinh), mun(mpfr_sinh)},
        {"cosh", {"5 .. 690 (both signs)", 5.0, 690.0, false, true}, none, false, un(tcosh), qun(qcosh), mun(mpfr_cosh)},
        {"sinh", {"690 .. 709.78", 690.0, 709.78, false, false}, none, false, un(tsinh), qun(qsinh), mun(mpfr_sinh)},
        {"cosh", {"690 .. 709.78", 690.0, 709.78, false, false}, none, false, un(tcosh), qun(qcosh), mun(mpfr_cosh)},
        {"sinh", {"709.78 .. 710.47", 709.78, 710.47, false, false}, none, false, un(tsinh), qun(qsinh), mun(mpfr_sinh)},
        {"cosh", {"709.78 .. 710.47", 709.78, 710.47, false, false}, none, false, un(tcosh), qun(qcosh), mun(mpfr_cosh)},
        {"tanh", {"1e-4 .. 5 (both signs)", 1e-4, 5.0, false, true}, none, false, un(ttanh), qun(qtanh), mun(mpfr_tanh)},
        {"sinh", {"5 .. 690", 5.0, 690.0, false, false}, none, false, un(tsinh), qun(qsinh), mun(mpfr_sinh)},
        {"cosh", {"5 .. 690", 5.0, 690.0, false, false}, none, false, un(tcosh), qun(qcosh), mun(mpfr_cosh)},
        {"sinh", {"-670 .. -5", -670.0, -5.0, false, false}, none, false, un(tsinh), qun(qsinh), mun(mpfr_sinh)},
        {"cosh", {"-670 .. -5", -670.0, -5.0, false, false}, none, false, un(tcosh), qun(qcosh), mun(mpfr_cosh)},
    };

    mpfr_t x, y, ref;
    // Same precision as in run_cases, so the errors from the different modes can be compared. The
    // three variables are reused for all rows and cleared once at the end.
    mpfr_init2(x, 256);
    mpfr_init2(y, 256);
    mpfr_init2(ref, 256);

    std::printf("[\n");
    uint64_t seed = 1;
    for (size_t ci = 0; ci < cases.size(); ++ci) {
        const Case &c = cases[ci];
        // The seed is advanced before the --only test, so skipped rows still use up theirs. The
        // first log row is sixth in the table and gets seed 6 whether or not the rows before it
        // are run.
        std::mt19937_64 rng(seed++);
        if (!only.empty() && only != c.function)
            continue;
        tt::ErrorStats et, eq;
        for (int i = 0; i < count; ++i) {
            // The first argument is drawn before the second, from the same generator; swapping the
            // two lines would change the arguments of pow and fmod.
            Pair a = draw(rng, c.range);
            Pair b = c.binary ? draw(rng, c.second) : Pair{0.0, 0.0};
            mpfr_set_d(x, a.hi, MPFR_RNDN);
            mpfr_add_d(x, x, a.lo, MPFR_RNDN);
            mpfr_set_d(y, b.hi, MPFR_RNDN);
            mpfr_add_d(y, y, b.lo, MPFR_RNDN);
            // Computed once per argument and then used for both libraries, so their errors refer
            // to the same reference.
            c.m(ref, x, y);
            tandra r = c.t(tandra_from_hi_lo(a.hi, a.lo), tandra_from_hi_lo(b.hi, b.lo));
            double rh, rl;
            tandra_extract(r, &rh, &rl);
            et.add(tt::rel_err_ulps106(rh, rl, ref));
            dd_real q = c.q(dd_real(a.hi, a.lo), dd_real(b.hi, b.lo));
            eq.add(tt::rel_err_ulps106(q.x[0], q.x[1], ref));
        }
        // Adds the range of the second argument to the label. Any binary row other than pow gets
        // the divisor text of fmod, so a further two-argument function would need a case of its
        // own here.
        std::string range = !c.binary ? std::string(c.range.text)
                            : std::string(c.range.text) +
                                  (std::string(c.function) == "pow" ? ", exponent -20 .. 20"
                                                                     : ", divisor 1e-3 .. 1e3 (log-uniform, both signs)");
        std::printf("  {\"function\": \"%s\", \"range\": \"%s\", \"count\": %d, \"tandra_max\": ", c.function, range.c_str(),
                    count);
        print_err(et.max());
        std::printf(", \"tandra_median\": ");
        print_err(et.median());
        std::printf(", \"qd_max\": ");
        print_err(eq.max());
        std::printf(", \"qd_median\": ");
        print_err(eq.median());
        std::printf("}%s\n", ci + 1 < cases.size() ? "," : "");
    }
    std::printf("]\n");
    mpfr_clear(x);
    mpfr_clear(y);
    mpfr_clear(ref);
    return 0;
}
