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
// Usage: tandra_accuracy [count per range, default 2000]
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

#include "error_meter.hpp"
#include "tandra.h"
#include "tandra_math.h"

namespace {

struct Pair {
    double hi, lo;
};

Pair normalise(double hi, double lo)
{
    double s = hi + lo;
    return {s, lo - (s - hi)};
}

// hi uniform in [a, b) (or log-uniform in |x| when log_scale, a and b > 0,
// with a random sign if signed_ is set); the low word random within half an
// ulp of hi.
struct Range {
    const char *text;
    double a, b;
    bool log_scale;
    bool signed_;
};

Pair draw(std::mt19937_64 &rng, const Range &r)
{
    std::uniform_real_distribution<double> u(0.0, 1.0);
    double hi;
    if (r.log_scale)
        hi = std::exp(std::log(r.a) + u(rng) * (std::log(r.b) - std::log(r.a)));
    else
        hi = r.a + u(rng) * (r.b - r.a);
    if (r.signed_ && (rng() & 1))
        hi = -hi;
    if (hi == 0.0)
        return {0.0, 0.0};
    double lo = std::ldexp(u(rng) - 0.5, std::ilogb(hi) - 52);
    return normalise(hi, lo);
}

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

struct Case {
    const char *function;
    Range range;
    Range second; // the exponent of pow; unused otherwise
    bool binary;
    TandraF t;
    QdF q;
    MpF m;
};

} // namespace

int main(int argc, char **argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 2000;
    const Range none{"", 0, 0, false, false};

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
    auto tsinh = [](tandra x) { return tandra_sinh(x); };
    dd_real (*qsqrt)(const dd_real &) = sqrt;
    dd_real (*qexp)(const dd_real &) = exp;
    dd_real (*qlog)(const dd_real &) = log;
    dd_real (*qsin)(const dd_real &) = sin;
    dd_real (*qcos)(const dd_real &) = cos;
    dd_real (*qtan)(const dd_real &) = tan;
    dd_real (*qatan)(const dd_real &) = atan;
    dd_real (*qasin)(const dd_real &) = asin;
    dd_real (*qsinh)(const dd_real &) = sinh;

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
    };

    mpfr_t x, y, ref;
    mpfr_init2(x, 256);
    mpfr_init2(y, 256);
    mpfr_init2(ref, 256);

    std::printf("[\n");
    uint64_t seed = 1;
    for (size_t ci = 0; ci < cases.size(); ++ci) {
        const Case &c = cases[ci];
        std::mt19937_64 rng(seed++);
        tt::ErrorStats et, eq;
        for (int i = 0; i < count; ++i) {
            Pair a = draw(rng, c.range);
            Pair b = c.binary ? draw(rng, c.second) : Pair{0.0, 0.0};
            mpfr_set_d(x, a.hi, MPFR_RNDN);
            mpfr_add_d(x, x, a.lo, MPFR_RNDN);
            mpfr_set_d(y, b.hi, MPFR_RNDN);
            mpfr_add_d(y, y, b.lo, MPFR_RNDN);
            c.m(ref, x, y);
            tandra r = c.t(tandra_from_hi_lo(a.hi, a.lo), tandra_from_hi_lo(b.hi, b.lo));
            double rh, rl;
            tandra_extract(r, &rh, &rl);
            et.add(tt::rel_err_ulps106(rh, rl, ref));
            dd_real q = c.q(dd_real(a.hi, a.lo), dd_real(b.hi, b.lo));
            eq.add(tt::rel_err_ulps106(q.x[0], q.x[1], ref));
        }
        std::string range = c.binary ? std::string(c.range.text) + ", exponent -20 .. 20" : c.range.text;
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
