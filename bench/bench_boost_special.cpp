// Boost.Math's generic erf, erfc, tgamma and lgamma instantiated on
// tnd::float128, beside tandra's own (tandra_special.h) and libquadmath's
// erfq, erfcq, tgammaq, lgammaq: speed and accuracy, one run.
//
// Accuracy: for each range, COUNT arguments (a pair: hi uniform or
// log-uniform, lo random within half an ulp of hi, as tandra_accuracy draws
// them); each result's relative error against MPFR at 256 bits, in units of
// 2^-106; max and median per implementation.  The __float128 argument is
// hi + lo exactly (113 bits hold it), its result rounded to a pair.
// Speed: 2,000 fixed arguments per function (the ranges of the speed table
// in docs/benchmarks.md), the whole loop timed 7 times in CPU time of the
// thread; median ns per call and the ratios to tandra.  Boost is used with
// its default policy (errors throw; none of the ranges reaches a pole or an
// overflow).
//
// Built as ISO C++ (as tests/test_boost.cpp): Boost reads its constants and
// tables for the 106-bit type from decimal texts, correctly rounded.
//
// Usage: bench_boost_special [count per range, default 3000]; writes
// Markdown tables on stdout.
#include <boost/math/special_functions/erf.hpp>
#include <boost/math/special_functions/gamma.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <time.h>

#include <mpfr.h>
#include <quadmath.h>

#include "error_meter.hpp"
#include "tandra.hpp"
#include "tandra_special.h"
#include "tandra_text.hpp" // operator>>: Boost reads its coefficient texts through a stream

using tnd::float128;

namespace {

struct Pair {
    double hi, lo;
};

// An argument: hi uniform in [a, b) or log-uniform (a, b > 0), lo random
// within half an ulp of hi, normalised.
Pair draw(std::mt19937_64 &rng, double a, double b, bool log_scale)
{
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const double hi = log_scale ? std::exp(std::log(a) + u(rng) * (std::log(b) - std::log(a))) : a + u(rng) * (b - a);
    const double lo = std::ldexp(u(rng) - 0.5, std::ilogb(hi) - 52);
    const double s = hi + lo;
    return {s, lo - (s - hi)};
}

using TandraFn = tandra (*)(tandra);
using BoostFn = float128 (*)(float128);
using QuadFn = __float128 (*)(__float128);
using MpfrFn = std::function<void(mpfr_t, const mpfr_t)>;

struct Function {
    const char *name;
    TandraFn tandra_fn;
    BoostFn boost_fn;
    QuadFn quad_fn;
    MpfrFn mpfr_fn;
};

float128 boost_erf(float128 x) { return boost::math::erf(x); }
float128 boost_erfc(float128 x) { return boost::math::erfc(x); }
float128 boost_tgamma(float128 x) { return boost::math::tgamma(x); }
float128 boost_lgamma(float128 x) { return boost::math::lgamma(x); }
tandra tandra_erf_fn(tandra x) { return tandra_erf(x); }
tandra tandra_erfc_fn(tandra x) { return tandra_erfc(x); }
tandra tandra_tgamma_fn(tandra x) { return tandra_tgamma(x); }
tandra tandra_lgamma_fn(tandra x) { return tandra_lgamma(x); }
__float128 quad_erf(__float128 x) { return erfq(x); }
__float128 quad_erfc(__float128 x) { return erfcq(x); }
__float128 quad_tgamma(__float128 x) { return tgammaq(x); }
__float128 quad_lgamma(__float128 x) { return lgammaq(x); }

const Function functions[] = {
    {"erf", tandra_erf_fn, boost_erf, quad_erf, [](mpfr_t r, const mpfr_t x) { mpfr_erf(r, x, MPFR_RNDN); }},
    {"erfc", tandra_erfc_fn, boost_erfc, quad_erfc, [](mpfr_t r, const mpfr_t x) { mpfr_erfc(r, x, MPFR_RNDN); }},
    {"tgamma", tandra_tgamma_fn, boost_tgamma, quad_tgamma,
     [](mpfr_t r, const mpfr_t x) { mpfr_gamma(r, x, MPFR_RNDN); }},
    {"lgamma", tandra_lgamma_fn, boost_lgamma, quad_lgamma,
     [](mpfr_t r, const mpfr_t x) {
         int sign;
         mpfr_lgamma(r, &sign, x, MPFR_RNDN);
     }},
};

const Function &function(const std::string &name)
{
    for (const auto &f : functions)
        if (name == f.name)
            return f;
    std::abort();
}

struct Range {
    const char *function, *text;
    double a, b;
    bool log_scale;
};

// The accuracy ranges: the bulk of each function's domain, away from the
// poles and from lgamma's zeros (where only absolute bounds hold).
const Range ranges[] = {
    {"erf", "-0.5 .. 0.5", -0.5, 0.5, false},
    {"erf", "0.5 .. 6", 0.5, 6.0, false},
    {"erfc", "-0.5 .. 0.5", -0.5, 0.5, false},
    {"erfc", "0.5 .. 3", 0.5, 3.0, false},
    {"erfc", "3 .. 25", 3.0, 25.0, false},
    {"tgamma", "0.5 .. 2.5", 0.5, 2.5, false},
    {"tgamma", "2.5 .. 13.5", 2.5, 13.5, false},
    {"tgamma", "13.5 .. 170", 13.5, 170.0, false},
    {"tgamma", "-20.9 .. -20.1", -20.9, -20.1, false},
    {"lgamma", "2.5 .. 13.5", 2.5, 13.5, false},
    {"lgamma", "13.5 .. 1e6 (log-uniform)", 13.5, 1e6, true},
    {"lgamma", "-20.9 .. -20.1", -20.9, -20.1, false},
};

// The speed ranges (those of the speed table in docs/benchmarks.md).
const Range speed_ranges[] = {
    {"erf", "-3 .. 3", -3.0, 3.0, false},
    {"erfc", "-1 .. 20", -1.0, 20.0, false},
    {"tgamma", "0.01 .. 50", 0.01, 50.0, false},
    {"lgamma", "0.01 .. 1000", 0.01, 1000.0, false},
};

__float128 to_quad(Pair p) { return static_cast<__float128>(p.hi) + static_cast<__float128>(p.lo); }

Pair quad_to_pair(__float128 q)
{
    const double hi = static_cast<double>(q);
    return {hi, std::isfinite(hi) ? static_cast<double>(q - static_cast<__float128>(hi)) : 0.0};
}

double hi_word(tandra x)
{
    double hi, lo;
    tandra_extract(x, &hi, &lo);
    return hi;
}

// A Boost call that throws (a policy error) counts as a NaN result.
float128 call_boost(BoostFn f, const float128 &x)
{
    try {
        return f(x);
    } catch (const std::exception &) {
        return float128(NAN);
    }
}

void accuracy(int count)
{
    std::printf("| function | arguments | count | tandra max | tandra median | Boost max | Boost median | "
                "__float128 max | __float128 median |\n|---|---|---:|---:|---:|---:|---:|---:|---:|\n");
    tt::Mp x(256), ref(256);
    uint64_t seed = 2301;
    for (const Range &r : ranges) {
        const Function &f = function(r.function);
        std::mt19937_64 rng(seed++);
        tt::ErrorStats et, eb, eq;
        for (int i = 0; i < count; ++i) {
            const Pair p = draw(rng, r.a, r.b, r.log_scale);
            mpfr_set_d(x.v, p.hi, MPFR_RNDN);
            mpfr_add_d(x.v, x.v, p.lo, MPFR_RNDN);
            f.mpfr_fn(ref.v, x.v);
            const tandra arg = tandra_from_hi_lo(p.hi, p.lo);
            et.add(tt::rel_err_ulps106(f.tandra_fn(arg), ref.v));
            eb.add(tt::rel_err_ulps106(call_boost(f.boost_fn, float128(arg)).data, ref.v));
            const Pair q = quad_to_pair(f.quad_fn(to_quad(p)));
            eq.add(tt::rel_err_ulps106(q.hi, q.lo, ref.v));
        }
        std::printf("| %s | %s | %d | %.3g | %.3g | %.3g | %.3g | %.3g | %.3g |\n", r.function, r.text, count, et.max(),
                    et.median(), eb.max(), eb.median(), eq.max(), eq.median());
        std::fflush(stdout);
    }
}

// The CPU time of the calling thread, in ns: on a shared machine it leaves
// out the time other processes hold the core.
double thread_cpu_ns()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// The median of 7 timings of fn over the whole argument set, in ns per call.
template <class Fn>
double median_ns(size_t n, Fn fn)
{
    std::vector<double> times;
    for (int rep = 0; rep < 7; ++rep) {
        const double start = thread_cpu_ns();
        fn();
        times.push_back((thread_cpu_ns() - start) / static_cast<double>(n));
    }
    std::nth_element(times.begin(), times.begin() + 3, times.end());
    return times[3];
}

volatile double sink; // keeps every result alive

void speed()
{
    std::printf("\n| function | arguments | tandra ns | Boost ns | __float128 ns | Boost / tandra | "
                "__float128 / tandra |\n|---|---|---:|---:|---:|---:|---:|\n");
    const size_t n = 2000;
    uint64_t seed = 2351;
    for (const Range &r : speed_ranges) {
        const Function &f = function(r.function);
        std::mt19937_64 rng(seed++);
        std::vector<float128> args, boost_args; // float128: a vector of __m128d drops its alignment attribute
        std::vector<__float128> quad_args;
        for (size_t i = 0; i < n; ++i) {
            const Pair p = draw(rng, r.a, r.b, r.log_scale);
            args.push_back(float128(tandra_from_hi_lo(p.hi, p.lo)));
            boost_args.push_back(args.back());
            quad_args.push_back(to_quad(p));
        }
        const double t_tandra = median_ns(n, [&] {
            double s = 0.0;
            for (const float128 &a : args)
                s += hi_word(f.tandra_fn(a.data));
            sink = s;
        });
        const double t_boost = median_ns(n, [&] {
            double s = 0.0;
            for (const float128 &a : boost_args)
                s += hi_word(call_boost(f.boost_fn, a).data);
            sink = s;
        });
        const double t_quad = median_ns(n, [&] {
            double s = 0.0;
            for (const __float128 &a : quad_args)
                s += static_cast<double>(f.quad_fn(a));
            sink = s;
        });
        std::printf("| %s | %s | %.0f | %.0f | %.0f | %.2f | %.2f |\n", r.function, r.text, t_tandra, t_boost, t_quad,
                    t_boost / t_tandra, t_quad / t_tandra);
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char **argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 3000;
    std::ifstream loadavg("/proc/loadavg");
    std::string load;
    std::getline(loadavg, load);
    std::printf("load average at start: %s\n\n", load.c_str());
    accuracy(count);
    speed();
    std::getline(std::ifstream("/proc/loadavg"), load);
    std::printf("\nload average at end: %s\n", load.c_str());
    return 0;
}
