// Accuracy in the hard regions of single functions, against MPFR, beside the
// formula each function used there before it was mended: log on [1/2, 2]
// (the Halley step beside the logarithm step), pow with a base near 1, ...
// For each region: the count of arguments, the maximum and median error of
// the function in units of 2^-106 (relative; below 2^-969, where a result's
// low word is subnormal, relative to 2^-969), the same for the former
// formula, how many results differ from it in any bit and the largest such
// difference in units; and for the regions that were not to move, the
// count of changed bits, which must be 0.
//
// Usage: tandra_accuracy_regions [count per region, default 100000]
// The unit tests (tests/test_math_*.cpp) run the same regions with a few
// thousand arguments.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <mpfr.h>

#include "error_meter.hpp"
#include "tandra_math.h"

namespace {

using tt::Mp;

// |v| compared with 2^e
int cmpabs_2exp(const mpfr_t v, long e)
{
    Mp p(64);
    mpfr_set_ui_2exp(p.v, 1, e, MPFR_RNDN);
    return mpfr_cmpabs(v, p.v);
}

// Relative error in units of 2^-106, measured against max(|ref|, 2^-969).
double err_units(tandra got, const mpfr_t ref)
{
    double hi = tt::hi_of(got), lo = tt::lo_of(got);
    if (!std::isfinite(hi) || !std::isfinite(lo) || mpfr_zero_p(ref) || cmpabs_2exp(ref, -969) >= 0)
        return tt::rel_err_ulps106(hi, lo, ref);
    Mp g(2200), d(2200);
    tt::set_dd(g.v, got);
    mpfr_sub(d.v, g.v, ref, MPFR_RNDN);
    mpfr_abs(d.v, d.v, MPFR_RNDN);
    mpfr_mul_2si(d.v, d.v, 106 + 969, MPFR_RNDN);
    return mpfr_get_d(d.v, MPFR_RNDU);
}

// |a - b| in units of 2^-106 of |b|.
double diff_units(tandra a, tandra b)
{
    Mp r(2200);
    tt::set_dd(r.v, b);
    return err_units(a, r.v);
}

bool same_bits(tandra a, tandra b) { return tt::bits_str(a) == tt::bits_str(b); }

// A pair in normal form: hi, and a low word random within half an ulp of hi
// (or zero).
tandra with_low_word(std::mt19937_64 &rng, double hi, bool zero_lo = false)
{
    std::uniform_real_distribution<double> u(-0.5, 0.5);
    if (zero_lo || hi == 0.0)
        return tandra_from_hi_lo(hi, 0.0);
    double lo = std::ldexp(u(rng), std::ilogb(hi) - 52);
    double s = hi + lo;
    return tandra_from_hi_lo(s, lo - (s - hi));
}

// 2^e for e uniform in [e0, e1): a log-uniform magnitude.
double log_uniform(std::mt19937_64 &rng, double e0, double e1)
{
    std::uniform_real_distribution<double> u(e0, e1);
    return std::exp2(u(rng));
}

struct Region {
    const char *function;
    std::string text;
    tandra (*draw)(std::mt19937_64 &, tandra *); // one or two arguments; returns the first
    tandra (*now)(tandra, tandra);
    tandra (*before)(tandra, tandra); // may be null
    void (*ref)(mpfr_t, const mpfr_t, const mpfr_t);
    bool must_keep_bits;                   // a region outside the mend: every bit stays
    double (*per)(tandra, tandra) = nullptr; // errors are divided by it where set
};

void run(const Region &r, int count, uint64_t seed)
{
    std::mt19937_64 rng(seed);
    tt::ErrorStats now, before;
    long changed = 0;
    double max_change = 0.0;
    for (int i = 0; i < count; ++i) {
        tandra b = tandra_from_hi_lo(0.0, 0.0);
        tandra a = r.draw(rng, &b);
        tandra got = r.now(a, b);
        Mp x(2200), y(2200), f(320);
        tt::set_dd(x.v, a);
        tt::set_dd(y.v, b);
        r.ref(f.v, x.v, y.v);
        double scale = r.per ? r.per(a, b) : 1.0;
        now.add(err_units(got, f.v) / scale);
        if (r.before) {
            tandra old = r.before(a, b);
            before.add(err_units(old, f.v) / scale);
            if (!same_bits(got, old)) {
                ++changed;
                double dch = diff_units(got, old);
                max_change = dch > max_change ? dch : max_change;
            }
        }
    }
    std::printf("| %s | %s | %d | %.3g | %.3g |", r.function, r.text.c_str(), count, now.max(), now.median());
    if (r.before)
        std::printf(" %.3g | %.3g | %ld | %.3g |%s\n", before.max(), before.median(), changed, max_change,
                    r.must_keep_bits ? (changed ? " **bits changed**" : " kept") : "");
    else
        std::printf(" | | | |\n");
    std::fflush(stdout);
}

// ---- the former formulas -----------------------------------------------------------

// log: one Halley step from the double log of hi on e^y (a second where the
// first correction exceeds 0.001), for hi in [2^-960, 2^1022)
tandra log_halley(tandra x, tandra) { return _tandra_log_halley(x, tt::hi_of(x)); }

// pow for a positive base: e^(y ln x) with the Halley logarithm
tandra pow_halley(tandra x, tandra y) { return tandra_exp(tandra_mul(y, log_halley(x, y))); }

void mp_log(mpfr_t r, const mpfr_t x, const mpfr_t) { mpfr_log(r, x, MPFR_RNDN); }
void mp_pow(mpfr_t r, const mpfr_t x, const mpfr_t y) { mpfr_pow(r, x, y, MPFR_RNDN); }

// 1 + |y ln x|, the condition of x^y in y ln x
double one_plus_y_ln_x(tandra x, tandra y)
{
    return 1.0 + std::fabs(tt::hi_of(y) * std::log1p((tt::hi_of(x) - 1.0) + tt::lo_of(x)));
}

tandra f_log(tandra x, tandra) { return tandra_log(x); }
tandra f_pow(tandra x, tandra y) { return tandra_pow(x, y); }

// ---- the regions -------------------------------------------------------------------

// 1 +- t, t log-uniform in [2^-60, 2^-1]
double near_one(std::mt19937_64 &rng)
{
    double t = log_uniform(rng, -60.0, -1.0);
    return (rng() & 1) ? 1.0 + t : 1.0 - t;
}

tandra draw_near_one(std::mt19937_64 &rng, tandra *) { return with_low_word(rng, near_one(rng)); }
tandra draw_near_one_zero_lo(std::mt19937_64 &rng, tandra *) { return with_low_word(rng, near_one(rng), true); }

tandra draw_half_to_two(std::mt19937_64 &rng, tandra *)
{
    std::uniform_real_distribution<double> u(0.5, 2.0);
    return with_low_word(rng, u(rng));
}

// log-uniform in [2^-960, 1/2) or (2, 2^1022)
double outside_band(std::mt19937_64 &rng, double emax)
{
    double e = (rng() & 1) ? log_uniform(rng, -emax, -1.0) : log_uniform(rng, 1.0, emax);
    return (e <= 0.5 || e >= 2.0) ? e : 3.0;
}

tandra draw_outside_band(std::mt19937_64 &rng, tandra *)
{
    double e = (rng() & 1) ? log_uniform(rng, -960.0, -1.0) : log_uniform(rng, 1.0, 1021.9);
    return with_low_word(rng, (e < 0.5 || e > 2.0) ? e : 3.0);
}

tandra draw_two_to_four(std::mt19937_64 &rng, tandra *)
{
    std::uniform_real_distribution<double> u(2.0, 4.0);
    double h = u(rng);
    return with_low_word(rng, h == 2.0 ? 3.0 : h);
}

// a base near 1, y with |y ln x| log-uniform in [2^-20, 700], either sign
tandra draw_pow_near_one(std::mt19937_64 &rng, tandra *y)
{
    tandra x = draw_near_one(rng, nullptr);
    double l = std::log1p((tt::hi_of(x) - 1.0) + tt::lo_of(x));
    double target = log_uniform(rng, -20.0, std::log2(700.0)) * ((rng() & 1) ? 1 : -1);
    *y = tandra_from_double(target / l);
    return x;
}

// a base in [2^-30, 1/2) or (2, 2^30], y with |y ln x| uniform in [0, 700]
tandra draw_pow_elsewhere(std::mt19937_64 &rng, tandra *y)
{
    double e = outside_band(rng, 30.0);
    std::uniform_real_distribution<double> u(-700.0, 700.0);
    *y = with_low_word(rng, u(rng) / std::log(e));
    return with_low_word(rng, e);
}

} // namespace

int main(int argc, char **argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    const Region regions[] = {
        {"log", "1 +- (2^-60 .. 2^-1) (log-uniform)", draw_near_one, f_log, log_halley, mp_log, false},
        {"log", "1 +- (2^-60 .. 2^-1) (log-uniform), low word zero", draw_near_one_zero_lo, f_log, log_halley, mp_log,
         false},
        {"log", "0.5 .. 2", draw_half_to_two, f_log, log_halley, mp_log, false},
        {"log", "2^-960 .. 1/2, 2 .. 2^1022 (log-uniform)", draw_outside_band, f_log, log_halley, mp_log, true},
        {"log", "2 .. 4", draw_two_to_four, f_log, log_halley, mp_log, true},
        {"pow", "base 1 +- (2^-60 .. 2^-1), abs(y ln x) 2^-20 .. 700 (log-uniform); per 1 + abs(y ln x)",
         draw_pow_near_one, f_pow, pow_halley, mp_pow, false, one_plus_y_ln_x},
        {"pow", "base 2^-30 .. 1/2, 2 .. 2^30, abs(y ln x) < 700; per 1 + abs(y ln x)", draw_pow_elsewhere, f_pow,
         pow_halley, mp_pow, true, one_plus_y_ln_x},
    };
    uint64_t seed = 2101;
    std::printf("| function | region | count | max | median | former max | former median | changed | largest change |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
    for (const Region &r : regions)
        run(r, count, seed++);
    return 0;
}
