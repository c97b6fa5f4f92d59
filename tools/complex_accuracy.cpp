// Accuracy of the complex sqrt, log, sin, cos, sinh, cosh and of the inverse
// functions asin, acos, atan, asinh, acosh, atanh of the class layer against
// MPC: each part's relative error in units of 2^-106, over
// random double-double parts, for the ranges whose bounds the headers state.
// A part whose true value is below 2^-969 (its low word would be subnormal)
// is not counted; a part whose true value overflows must be infinite, and
// an infinite part where the true value is finite counts as an infinite
// error.  Prints one line per range: the largest error of each part and the
// argument where it occurred.
//
//   g++ -O2 -std=c++17 -Iinclude tools/complex_accuracy.cpp -o complex_accuracy -lmpc -lmpfr -lgmp
//   ./complex_accuracy [count per range, default 100000] [--norm [function] | --inverse]
// With --inverse [function]: only the inverse functions' ranges (of one).
// With --norm: instead, the normwise error |got - ref| / |ref| of exp, log,
// pow, sin, cos, tan, sinh, cosh, tanh (parts in [-2, 2]) and of abs and
// abs_sqr (parts in [-10, 10]), the ranges of the docstrings' figures.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>
#include <algorithm>

#include <mpc.h>

#include "tandra_complex.hpp"

namespace {

using tnd::complex128;

// |got - ref| / |ref| in units of 2^-106; -1 for a reference below 2^-969.
double part_error(tandra got, const mpfr_t ref)
{
    double hi = _mm_cvtsd_f64(got), lo = _mm_cvtsd_f64(_mm_unpackhi_pd(got, got));
    if (mpfr_zero_p(ref))
        return hi == 0.0 && lo == 0.0 ? 0.0 : INFINITY;
    if (mpfr_get_exp(ref) < -968)
        return -1.0;
    const bool overflows = std::fabs(mpfr_get_d(ref, MPFR_RNDN)) > DBL_MAX;
    if (!std::isfinite(hi))
        return overflows ? 0.0 : INFINITY;
    if (overflows)
        return INFINITY;
    mpfr_t t;
    mpfr_init2(t, 2300);
    mpfr_set_d(t, hi, MPFR_RNDN);
    mpfr_add_d(t, t, lo, MPFR_RNDN);
    mpfr_sub(t, t, ref, MPFR_RNDN);
    mpfr_div(t, t, ref, MPFR_RNDN);
    mpfr_mul_2si(t, t, 106, MPFR_RNDN);
    double e = std::fabs(mpfr_get_d(t, MPFR_RNDN));
    mpfr_clear(t);
    return e;
}

// A double-double with hi of either sign and exponent uniform in
// [emin, emax), subnormal included; a low word within half an ulp where hi
// is above 2^-969.
tandra random_part(std::mt19937_64 &rng, int emin, int emax)
{
    std::uniform_real_distribution<double> mant(1.0, 2.0);
    const int e = emin + (int)(rng() % (unsigned)(emax - emin));
    const double hi = std::ldexp((rng() & 1) ? -mant(rng) : mant(rng), e);
    if (e < -969)
        return tandra_from_hi_lo(hi, 0.0);
    const double lo = std::ldexp(mant(rng) - 1.5, e - 53);
    const double s = hi + lo;
    return tandra_from_hi_lo(s, lo - (s - hi));
}

enum Fn { SQRT, LOG, SIN, COS, SINH, COSH, ASIN, ACOS, ATAN, ASINH, ACOSH, ATANH };
const char *const names[] = {"sqrt", "log", "sin", "cos", "sinh", "cosh", "asin", "acos", "atan", "asinh", "acosh", "atanh"};

struct Range {
    Fn f;
    const char *text;
    int re_min, re_max, im_min, im_max; // exponent ranges of the parts
    double hyp_from, hyp_width;         // when hyp_width > 0: the hyperbolic argument uniform in magnitude
    double re_at = 0, im_at = 0;        // the parts drawn as +-at + (a random part): near a branch point
    bool circle = false;                // z = e^(i theta) (1 + a random part): near |z| = 1
};

void run(const Range &r, int count, uint64_t seed)
{
    std::mt19937_64 rng(seed);
    mpc_t z, ref;
    mpc_init2(z, 2300);
    mpc_init2(ref, 320);
    double worst[2] = {0, 0}, at[2][2] = {{0, 0}, {0, 0}};
    for (int i = 0; i < count; ++i) {
        tandra x = random_part(rng, r.re_min, r.re_max), y = random_part(rng, r.im_min, r.im_max);
        if (r.hyp_width > 0) {
            double v = r.hyp_from + r.hyp_width * (double)(rng() >> 11) * 0x1p-53;
            tandra h = tandra_from_double((rng() & 1) ? -v : v);
            if (r.f == SINH || r.f == COSH)
                x = h;
            else
                y = h;
        }
        if (r.re_at != 0)
            x = tandra_add(tandra_from_double((rng() & 1) ? -r.re_at : r.re_at), x);
        if (r.im_at != 0)
            y = tandra_add(tandra_from_double((rng() & 1) ? -r.im_at : r.im_at), y);
        if (r.circle) {
            const tnd::float128 theta = tnd::float128(6.283185307179586 * (double)(rng() >> 11) * 0x1p-53);
            const tnd::float128 radius = tnd::float128(1.0) + tnd::float128(x);
            x = (radius * tnd::cos(theta)).data;
            y = (radius * tnd::sin(theta)).data;
        }
        double w[2][2];
        tandra_extract(x, &w[0][0], &w[0][1]);
        tandra_extract(y, &w[1][0], &w[1][1]);
        mpfr_set_d(mpc_realref(z), w[0][0], MPFR_RNDN);
        mpfr_add_d(mpc_realref(z), mpc_realref(z), w[0][1], MPFR_RNDN);
        mpfr_set_d(mpc_imagref(z), w[1][0], MPFR_RNDN);
        mpfr_add_d(mpc_imagref(z), mpc_imagref(z), w[1][1], MPFR_RNDN);
        const complex128 c(tandra_complex{x, y});
        complex128 got;
        switch (r.f) {
        case SQRT: got = tnd::sqrt(c); mpc_sqrt(ref, z, MPC_RNDNN); break;
        case LOG: got = tnd::log(c); mpc_log(ref, z, MPC_RNDNN); break;
        case SIN: got = tnd::sin(c); mpc_sin(ref, z, MPC_RNDNN); break;
        case COS: got = tnd::cos(c); mpc_cos(ref, z, MPC_RNDNN); break;
        case SINH: got = tnd::sinh(c); mpc_sinh(ref, z, MPC_RNDNN); break;
        case COSH: got = tnd::cosh(c); mpc_cosh(ref, z, MPC_RNDNN); break;
        case ASIN: got = tnd::asin(c); mpc_asin(ref, z, MPC_RNDNN); break;
        case ACOS: got = tnd::acos(c); mpc_acos(ref, z, MPC_RNDNN); break;
        case ATAN: got = tnd::atan(c); mpc_atan(ref, z, MPC_RNDNN); break;
        case ASINH: got = tnd::asinh(c); mpc_asinh(ref, z, MPC_RNDNN); break;
        case ACOSH: got = tnd::acosh(c); mpc_acosh(ref, z, MPC_RNDNN); break;
        case ATANH: got = tnd::atanh(c); mpc_atanh(ref, z, MPC_RNDNN); break;
        }
        const double e[2] = {part_error(got.data.real, mpc_realref(ref)), part_error(got.data.imag, mpc_imagref(ref))};
        for (int k = 0; k < 2; ++k)
            if (e[k] > worst[k]) {
                worst[k] = e[k];
                at[k][0] = w[0][0];
                at[k][1] = w[1][0];
            }
    }
    std::printf("%-5s %-48s n=%d  re max %.3g at (%a, %a)  im max %.3g at (%a, %a)\n", names[r.f], r.text, count,
                worst[0], at[0][0], at[0][1], worst[1], at[1][0], at[1][1]);
    std::fflush(stdout);
    mpc_clear(z);
    mpc_clear(ref);
}

// ---- normwise: |got - ref| / |ref| for parts uniform in [-r, r] ----------

enum NormFn { N_EXP, N_LOG, N_POW, N_SIN, N_COS, N_TAN, N_SINH, N_COSH, N_TANH, N_ABS, N_ABS_SQR };
const char *const norm_names[] = {"exp", "log", "pow", "sin", "cos", "tan", "sinh", "cosh", "tanh", "abs", "abs_sqr"};

// hi uniform in [-r, r], the low word within half an ulp of hi.
tandra uniform_part(std::mt19937_64 &rng, double r)
{
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const double hi = r * u(rng);
    if (hi == 0.0)
        return tandra_from_hi_lo(0.0, 0.0);
    const double lo = std::ldexp(u(rng) * 0.5, std::ilogb(hi) - 52);
    const double s = hi + lo;
    return tandra_from_hi_lo(s, lo - (s - hi));
}

void set_part(mpfr_t m, tandra x)
{
    double hi, lo;
    tandra_extract(x, &hi, &lo);
    mpfr_set_d(m, hi, MPFR_RNDN);
    mpfr_add_d(m, m, lo, MPFR_RNDN);
}

// Largest and median of |got - ref| / |ref| in units of 2^-106 (complex
// modulus; real for abs and abs_sqr) over count arguments.
void run_norm(NormFn f, double r, int count, uint64_t seed)
{
    std::mt19937_64 rng(seed);
    mpc_t z, w, ref, got_m;
    mpc_init2(z, 2300);
    mpc_init2(w, 2300);
    mpc_init2(ref, 320);
    mpc_init2(got_m, 320);
    mpfr_t num, den;
    mpfr_init2(num, 320);
    mpfr_init2(den, 320);
    std::vector<double> errs;
    errs.reserve(count);
    double worst = 0, at[4] = {0, 0, 0, 0};
    for (int i = 0; i < count; ++i) {
        const tandra zr = uniform_part(rng, r), zi = uniform_part(rng, r);
        const tandra wr = uniform_part(rng, r), wi = uniform_part(rng, r);
        set_part(mpc_realref(z), zr);
        set_part(mpc_imagref(z), zi);
        set_part(mpc_realref(w), wr);
        set_part(mpc_imagref(w), wi);
        const complex128 c(tandra_complex{zr, zi}), d(tandra_complex{wr, wi});
        complex128 got;
        switch (f) {
        case N_EXP: got = tnd::exp(c); mpc_exp(ref, z, MPC_RNDNN); break;
        case N_LOG: got = tnd::log(c); mpc_log(ref, z, MPC_RNDNN); break;
        case N_POW: got = tnd::pow(c, d); mpc_pow(ref, z, w, MPC_RNDNN); break;
        case N_SIN: got = tnd::sin(c); mpc_sin(ref, z, MPC_RNDNN); break;
        case N_COS: got = tnd::cos(c); mpc_cos(ref, z, MPC_RNDNN); break;
        case N_TAN: got = tnd::tan(c); mpc_tan(ref, z, MPC_RNDNN); break;
        case N_SINH: got = tnd::sinh(c); mpc_sinh(ref, z, MPC_RNDNN); break;
        case N_COSH: got = tnd::cosh(c); mpc_cosh(ref, z, MPC_RNDNN); break;
        case N_TANH: got = tnd::tanh(c); mpc_tanh(ref, z, MPC_RNDNN); break;
        case N_ABS: got = complex128(tandra_complex{tnd::abs(c).data, tandra_from_double(0.0)}); mpc_abs(mpc_realref(ref), z, MPFR_RNDN); mpfr_set_zero(mpc_imagref(ref), 1); break;
        case N_ABS_SQR: got = complex128(tandra_complex{tnd::abs_sqr(c).data, tandra_from_double(0.0)}); mpc_norm(mpc_realref(ref), z, MPFR_RNDN); mpfr_set_zero(mpc_imagref(ref), 1); break;
        }
        set_part(mpc_realref(got_m), got.data.real);
        set_part(mpc_imagref(got_m), got.data.imag);
        mpc_sub(got_m, got_m, ref, MPC_RNDNN);
        mpc_abs(num, got_m, MPFR_RNDN);
        mpc_abs(den, ref, MPFR_RNDN);
        mpfr_div(num, num, den, MPFR_RNDN);
        mpfr_mul_2si(num, num, 106, MPFR_RNDN);
        double e = mpfr_get_d(num, MPFR_RNDN);
        if (std::isnan(e))
            e = INFINITY;
        errs.push_back(e);
        if (e > worst) {
            worst = e;
            double t;
            tandra_extract(zr, &at[0], &t);
            tandra_extract(zi, &at[1], &t);
            tandra_extract(wr, &at[2], &t);
            tandra_extract(wi, &at[3], &t);
        }
    }
    std::sort(errs.begin(), errs.end());
    std::printf("%-7s normwise, parts in [-%g, %g]%s n=%d  median %.3g  max %.3g at (%a, %a)", norm_names[f], r, r,
                f == N_POW ? " (z and w)" : "", count, errs[errs.size() / 2], worst, at[0], at[1]);
    if (f == N_POW)
        std::printf(" w (%a, %a)", at[2], at[3]);
    std::printf("\n");
    std::fflush(stdout);
    mpc_clear(z);
    mpc_clear(w);
    mpc_clear(ref);
    mpc_clear(got_m);
    mpfr_clear(num);
    mpfr_clear(den);
}

} // namespace

int main(int argc, char **argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    const Range ranges[] = {
        {SQRT, "parts 2^-20 .. 2^20", -20, 20, -20, 20, 0, 0},
        {SQRT, "parts 2^-1074 .. 2^1024", -1074, 1024, -1074, 1024, 0, 0},
        {SQRT, "re 2^500 .. 2^1024, im 2^-200 .. 2^100", 500, 1024, -200, 100, 0, 0},
        {LOG, "parts 2^-1074 .. 2^-960", -1074, -960, -1074, -960, 0, 0},
        {LOG, "parts 2^1000 .. 2^1024", 1000, 1024, 1000, 1024, 0, 0},
        {SIN, "|re| 2^-1074 .. 1, |im| 710.48 .. 1500", -1074, 0, 0, 1, 710.48, 789.52},
        {COS, "|re| 2^-1074 .. 1, |im| 710.48 .. 1500", -1074, 0, 0, 1, 710.48, 789.52},
        {SINH, "|re| 710.48 .. 1500, |im| 2^-1074 .. 1", 0, 1, -1074, 0, 710.48, 789.52},
        {COSH, "|re| 710.48 .. 1500, |im| 2^-1074 .. 1", 0, 1, -1074, 0, 710.48, 789.52},
    };
    // The inverse functions: for each, the ranges of its contract.  Near a
    // branch point the random parts are offsets from it.
    std::vector<Range> inverse;
    for (Fn f : {ASIN, ACOS, ATAN, ASINH, ACOSH, ATANH}) {
        // the branch points: +-1 for asin, acos, acosh, atanh; +-i for atan, asinh
        const bool at_i = f == ATAN || f == ASINH;
        inverse.push_back({f, "parts 2^-8 .. 2^4", -8, 4, -8, 4, 0, 0});
        inverse.push_back({f, "parts 2^-1074 .. 2^1024", -1074, 1024, -1074, 1024, 0, 0});
        inverse.push_back({f, "parts 2^-1074 .. 2^-50 (tiny |z|)", -1074, -50, -1074, -50, 0, 0});
        inverse.push_back({f, "parts 2^40 .. 2^1024 (huge |z|)", 40, 1024, 40, 1024, 0, 0});
        inverse.push_back({f, "re 2^-1074 .. 2^1024, im 2^-1074 .. 2^-900", -1074, 1024, -1074, -900, 0, 0});
        inverse.push_back({f, "re 2^-1074 .. 2^-900, im 2^-1074 .. 2^1024", -1074, -900, -1074, 1024, 0, 0});
        Range near{f, at_i ? "+-i + parts 2^-1074 .. 2^-1" : "+-1 + parts 2^-1074 .. 2^-1", -1074, -1, -1074, -1, 0, 0};
        (at_i ? near.im_at : near.re_at) = 1.0;
        inverse.push_back(near);
        Range near_axis = near;
        near_axis.text = at_i ? "+-i + re 2^-1074 .. 2^-900, im 2^-60 .. 2^-1" : "+-1 + re 2^-60 .. 2^-1, im 2^-1074 .. 2^-900";
        if (at_i) {
            near_axis.re_max = -900;
            near_axis.im_min = -60;
        } else {
            near_axis.re_min = -60;
            near_axis.im_max = -900;
        }
        inverse.push_back(near_axis);
        if (f == ATAN || f == ATANH) {
            Range circle{f, "|z| = 1 + 2^-1074 .. 2^-10", -1074, -10, 0, 1, 0, 0};
            circle.circle = true;
            inverse.push_back(circle);
        }
    }
    uint64_t seed = 2101;
    if (argc > 2 && std::string(argv[2]) == "--norm") {
        for (int f = N_EXP; f <= N_ABS_SQR; ++f)
            if (argc <= 3 || std::string(argv[3]) == norm_names[f])
                run_norm((NormFn)f, f >= N_ABS ? 10.0 : 2.0, count, 3101 + f);
        return 0;
    }
    const bool inverse_only = argc > 2 && std::string(argv[2]) == "--inverse";
    if (!inverse_only)
        for (const Range &r : ranges)
            run(r, count, seed++);
    for (const Range &r : inverse)
        if (!inverse_only || argc <= 3 || std::string(argv[3]) == names[r.f])
            run(r, count, seed++);
    return 0;
}
