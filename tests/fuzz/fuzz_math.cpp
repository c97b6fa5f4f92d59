// The elementary functions and the complex arithmetic on arbitrary bit
// patterns.
//
// Input: a selector byte (which function), a flag byte (bit k: bring the
// k-th pair into normal form first), then up to four pairs as raw doubles.
//
// Checked for every input: no crash or sanitizer report; a NaN high word in
// gives a NaN out (sinh, cosh and tanh return it bit for bit; pow(x, 0) = 1
// and pow(0, NaN) = 0 are the stated exceptions); asin and acos give
// (NaN, +0) outside [-1, 1]; sine, cosine and tanh of a pair in normal
// form stay within [-1, 1].
// For finite arguments in normal form the result is held to a generous
// error bound against MPFR wherever it is a normal number (2^-85..2^-90
// relative, or absolute where the function's scale is 1), floor, ceil and
// trunc exactly, round within its half, fmod exactly (the nearest pair to
// the exact remainder).  The bounds are loose on purpose:
// they are there to catch wrong branches and broken reductions, not to
// measure accuracy, which the unit tests do.
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "fuzz_util.hpp"
#include "tandra_complex.h"
#include "tandra_complex.hpp"
#include "tandra_math.h"

using fz::Big;
using fz::fail;

namespace {

enum Fn {
    EXP, LOG, POW, SINH, COSH, TANH, FLOOR, CEIL, TRUNC, ROUND, FMOD, SIN, COS, TAN, ATAN, ATAN2, ASIN,
    ACOS, C_ADD, C_SUB, C_MUL, C_DIV, C_ABS, C_ABS_SQR, C_SIN, C_COS, C_TAN, C_SINH, C_COSH, C_TANH,
    LOG1P, EXPM1, LOG2, LOG10, EXP2, CBRT, HYPOT, ASINH, ACOSH, ATANH, C_EXP, C_LOG, C_SQRT, C_POW, FN_COUNT
};
const char *const fn_name[] = {"exp",  "log",  "pow",   "sinh",  "cosh", "tanh",  "floor", "ceil",
                               "trunc", "round", "fmod", "sin",   "cos",  "tan",   "atan",  "atan2",
                               "asin", "acos", "c_add", "c_sub", "c_mul", "c_div", "c_abs", "c_abs_sqr",
                               "c_sin", "c_cos", "c_tan", "c_sinh", "c_cosh", "c_tanh",
                               "log1p", "expm1", "log2", "log10", "exp2", "cbrt", "hypot", "asinh",
                               "acosh", "atanh", "c_exp", "c_log", "c_sqrt", "c_pow"};

bool is_complex(Fn fn) { return (fn >= C_ADD && fn <= C_TANH) || fn >= C_EXP; }

// The functions of tandra_math_more.h: 4 units of 2^-106 are claimed, 2^-100
// is checked.
bool is_more(Fn fn) { return fn >= LOG1P && fn <= ATANH; }

bool finite_normal(tandra x) { return fz::finite_pair(x) && fz::normal_form(x); }
bool same_bits(tandra x, tandra y)
{
    return tt::to_bits(fz::hi_of(x)) == tt::to_bits(fz::hi_of(y)) && tt::to_bits(fz::lo_of(x)) == tt::to_bits(fz::lo_of(y));
}

struct Case {
    Fn fn;
    tandra a, b;
    tandra r;
};

[[noreturn]] void fail_case(const Case &c, const char *why)
{
    fail("%s: %s: a=%016llx %016llx b=%016llx %016llx r=%016llx %016llx", fn_name[c.fn], why, FZ_PAIR(c.a),
         FZ_PAIR(c.b), FZ_PAIR(c.r));
}

// |r - f| <= 2^-rel |f| + 2^-abs_exp, all exact.
bool within(tandra r, const mpfr_t f, int rel, int abs_exp)
{
    Big R(r), err, bound, tiny;
    mpfr_sub(err.v, R.v, f, MPFR_RNDN);
    mpfr_abs(bound.v, f, MPFR_RNDN);
    mpfr_mul_2si(bound.v, bound.v, -rel, MPFR_RNDN);
    mpfr_set_ui_2exp(tiny.v, 1, -abs_exp, MPFR_RNDN);
    mpfr_add(bound.v, bound.v, tiny.v, MPFR_RNDN);
    return mpfr_cmpabs(err.v, bound.v) <= 0;
}

bool in_range(const mpfr_t f, long lo_exp, long hi_exp)
{
    return fz::cmpabs_2exp(f, lo_exp) >= 0 && fz::cmpabs_2exp(f, hi_exp) <= 0;
}

void check_real(Case &c)
{
    tandra a = c.a, b = c.b;
    switch (c.fn) {
    case EXP: c.r = tandra_exp(a); break;
    case LOG: c.r = tandra_log(a); break;
    case POW: c.r = tandra_pow(a, b); break;
    case SINH: c.r = tandra_sinh(a); break;
    case COSH: c.r = tandra_cosh(a); break;
    case TANH: c.r = tandra_tanh(a); break;
    case FLOOR: c.r = tandra_floor(a); break;
    case CEIL: c.r = tandra_ceil(a); break;
    case TRUNC: c.r = tandra_trunc(a); break;
    case ROUND: c.r = tandra_round(a); break;
    case FMOD: c.r = tandra_fmod(a, b); break;
    case SIN: c.r = tandra_sin(a); break;
    case COS: c.r = tandra_cos(a); break;
    case TAN: c.r = tandra_tan(a); break;
    case ATAN: c.r = tandra_atan(a); break;
    case ATAN2: c.r = tandra_atan2(a, b); break;
    case ASIN: c.r = tandra_asin(a); break;
    case ACOS: c.r = tandra_acos(a); break;
    case LOG1P: c.r = tandra_log1p(a); break;
    case EXPM1: c.r = tandra_expm1(a); break;
    case LOG2: c.r = tandra_log2(a); break;
    case LOG10: c.r = tandra_log10(a); break;
    case EXP2: c.r = tandra_exp2(a); break;
    case CBRT: c.r = tandra_cbrt(a); break;
    case HYPOT: c.r = tandra_hypot(a, b); break;
    case ASINH: c.r = tandra_asinh(a); break;
    case ACOSH: c.r = tandra_acosh(a); break;
    case ATANH: c.r = tandra_atanh(a); break;
    default: return;
    }
    const bool two = c.fn == POW || c.fn == FMOD || c.fn == ATAN2 || c.fn == HYPOT;
    const double ah = fz::hi_of(a), bh = fz::hi_of(b), rh = fz::hi_of(c.r);

    // NaN in, NaN out
    bool nan_in = std::isnan(ah) || (two && std::isnan(bh));
    if (c.fn == POW && ((bh == 0.0 && fz::lo_of(b) == 0.0) || (ah == 0.0 && fz::lo_of(a) == 0.0)))
        nan_in = false;
    if (c.fn == HYPOT && (std::isinf(ah) || std::isinf(bh))) {
        if (!(rh == INFINITY && fz::lo_of(c.r) == 0.0))
            fail_case(c, "hypot with an infinite argument, not (+inf, 0)");
        nan_in = false;
    }
    if (nan_in && !std::isnan(rh))
        fail_case(c, "NaN argument, result not NaN");
    if ((c.fn == SINH || c.fn == COSH || c.fn == TANH) && std::isnan(ah) && !same_bits(c.r, a))
        fail_case(c, "NaN argument not returned bit for bit");
    if ((c.fn == ASIN || c.fn == ACOS) && !std::isnan(ah) && !(std::fabs(ah) <= 1.0) &&
        (tt::to_bits(rh) != 0x7ff8000000000000ull || tt::to_bits(fz::lo_of(c.r)) != 0))
        fail_case(c, "outside [-1, 1], not (NaN, +0)");
    if ((c.fn == SIN || c.fn == COS || c.fn == TANH) && finite_normal(a) && std::fabs(rh) > 1.0)
        fail_case(c, "result outside [-1, 1]");

    if (!finite_normal(a) || (two && !finite_normal(b)))
        return;
    if (std::isnan(rh) && c.fn != LOG && c.fn != POW && c.fn != FMOD && c.fn != ASIN && c.fn != ACOS &&
        c.fn != LOG1P && c.fn != LOG2 && c.fn != LOG10 && c.fn != ACOSH && c.fn != ATANH)
        fail_case(c, "finite argument, NaN result");

    Big A(a), B(b), f;
    const mpfr_rnd_t N = MPFR_RNDN;
    bool ok = true;
    switch (c.fn) {
    case EXP:
        if (std::fabs(ah) > 700.0)
            return;
        mpfr_exp(f.v, A.v, N);
        ok = within(c.r, f.v, 90, 1060);
        break;
    case LOG:
        // relative everywhere, near 1 too
        if (!(ah > 0.0) || ah < 0x1p-1000)
            return;
        mpfr_log(f.v, A.v, N);
        ok = within(c.r, f.v, 96, 1074);
        break;
    case POW: {
        if (std::fabs(ah) < 0x1p-1000 || std::fabs(ah) > 0x1p1000 || ah == 0.0)
            return;
        if (ah < 0.0 && (std::floor(bh) != bh || std::floor(fz::lo_of(b)) != fz::lo_of(b)))
            return;
        // a subnormal low word of the base makes ln(base) near 0 subnormal
        // too, and a huge exponent magnifies its 2^-1074 steps
        if (fz::lo_of(a) != 0.0 && std::fabs(fz::lo_of(a)) < 0x1p-1000)
            return;
        mpfr_pow(f.v, A.v, B.v, N);
        if (!in_range(f.v, -1000, 1000))
            return;
        ok = within(c.r, f.v, 85, 1060);
        break;
    }
    case SINH:
    case COSH:
        // (e^x -+ 1/e^x)/2: beyond -680 the low word of e^x is subnormal,
        // which leaves 2^-1075 / e^x relative (documented: about 1e-20 at
        // -700; 2^-52 at -709)
        if (std::fabs(ah) > 709.0)
            return;
        (c.fn == SINH ? mpfr_sinh : mpfr_cosh)(f.v, A.v, N);
        ok = within(c.r, f.v, std::fabs(ah) <= 680.0 ? 90 : 50, 1060);
        break;
    case TANH:
        // below 1e-4 a three-term series: its truncation reaches 5e-26
        mpfr_tanh(f.v, A.v, N);
        ok = within(c.r, f.v, std::fabs(ah) < 1e-4 ? 80 : 90, 1060);
        break;
    case FLOOR:
    case CEIL:
    case TRUNC: {
        (c.fn == FLOOR ? mpfr_floor : c.fn == CEIL ? mpfr_ceil : mpfr_trunc)(f.v, A.v);
        Big R(c.r);
        ok = mpfr_equal_p(R.v, f.v) && finite_normal(c.r);
        break;
    }
    case ROUND: {
        Big R(c.r), frac, d;
        mpfr_frac(frac.v, R.v, N);
        mpfr_sub(d.v, R.v, A.v, N);
        mpfr_set_d(f.v, 0.5, N);
        ok = mpfr_zero_p(frac.v) && mpfr_cmpabs(d.v, f.v) <= 0;
        if (ok && std::fabs(ah) < 0x1p52) {
            mpfr_round(f.v, A.v);
            ok = mpfr_equal_p(R.v, f.v);
        }
        break;
    }
    case FMOD: {
        // exact: MPFR's remainder rounded to the nearest pair, +0 for zero
        mpfr_fmod(f.v, A.v, B.v, N);
        if (mpfr_nan_p(f.v)) { // y = 0, x infinite, or a NaN operand
            ok = std::isnan(fz::hi_of(c.r));
            break;
        }
        double hi = mpfr_get_d(f.v, N);
        Big rest;
        mpfr_sub_d(rest.v, f.v, hi, N);
        double lo = mpfr_get_d(rest.v, N);
        double sum = hi + lo; // normal form
        lo = lo - (sum - hi);
        hi = sum;
        if (hi == 0.0 || lo == 0.0)
            lo = 0.0;
        if (hi == 0.0)
            hi = 0.0;
        ok = fz::to_bits(fz::hi_of(c.r)) == fz::to_bits(hi) && fz::to_bits(fz::lo_of(c.r)) == fz::to_bits(lo);
        break;
    }
    case SIN:
    case COS:
    case TAN: {
        // The reduction subtracts k times a 106-bit pi/2, so the reduced
        // argument's error grows with |x| (up to the exact reduction above
        // 2^53): allow 2^-90 + min(|x|, 2^53) 2^-100 absolute, times
        // 1 + tan^2 for the tangent.
        (c.fn == SIN ? mpfr_sin : c.fn == COS ? mpfr_cos : mpfr_tan)(f.v, A.v, N);
        if (c.fn == TAN && fz::cmpabs_2exp(f.v, 40) > 0)
            return; // next to a pole
        Big g, R(c.r), err;
        mpfr_set_d(g.v, std::ldexp(std::fmin(std::fabs(ah), 0x1p53), -100) + 0x1p-90, N);
        if (c.fn == TAN) {
            Big t2;
            mpfr_sqr(t2.v, f.v, N);
            mpfr_add_ui(t2.v, t2.v, 1, N);
            mpfr_mul(g.v, g.v, t2.v, N);
        }
        mpfr_sub(err.v, R.v, f.v, N);
        ok = mpfr_cmpabs(err.v, g.v) <= 0;
        break;
    }
    case ATAN:
        mpfr_atan(f.v, A.v, N);
        ok = within(c.r, f.v, 90, 1060);
        break;
    case ATAN2:
        mpfr_atan2(f.v, A.v, B.v, N);
        ok = within(c.r, f.v, 88, 1060);
        break;
    case ASIN:
    case ACOS:
        if (std::isnan(rh)) {
            // only outside the domain
            Big one;
            mpfr_set_ui(one.v, 1, N);
            ok = mpfr_cmpabs(A.v, one.v) > 0;
            break;
        }
        (c.fn == ASIN ? mpfr_asin : mpfr_acos)(f.v, A.v, N);
        ok = within(c.r, f.v, 88, 85);
        break;
    default:
        if (!is_more(c.fn))
            break;
        switch (c.fn) {
        case LOG1P: mpfr_log1p(f.v, A.v, N); break;
        case EXPM1: mpfr_expm1(f.v, A.v, N); break;
        case LOG2: mpfr_log2(f.v, A.v, N); break;
        case LOG10: mpfr_log10(f.v, A.v, N); break;
        case EXP2: mpfr_exp2(f.v, A.v, N); break;
        case CBRT: mpfr_cbrt(f.v, A.v, N); break;
        case HYPOT: mpfr_hypot(f.v, A.v, B.v, N); break;
        case ASINH: mpfr_asinh(f.v, A.v, N); break;
        case ACOSH: mpfr_acosh(f.v, A.v, N); break;
        default: mpfr_atanh(f.v, A.v, N); break;
        }
        if (mpfr_nan_p(f.v)) {
            ok = std::isnan(rh);
            break;
        }
        if (mpfr_inf_p(f.v)) {
            ok = std::isinf(rh) && (rh > 0) == (mpfr_sgn(f.v) > 0);
            break;
        }
        // results whose low word would be subnormal, or beyond DBL_MAX, are
        // not held to the bound; an argument's subnormal low word is below
        // the precision of its high word's results for all but cbrt and hypot
        if (!mpfr_zero_p(f.v) && !in_range(f.v, -960, 1023))
            return;
        if (fz::lo_of(a) != 0.0 && std::fabs(fz::lo_of(a)) < 0x1p-1000 && ah != 0.0 &&
            std::fabs(ah) < 0x1p-960)
            return;
        ok = within(c.r, f.v, 100, 1074);
        break;
    }
    if (!ok)
        fail_case(c, "outside the error bound");
}

bool any_nan(const tandra_complex &z) { return fz::is_nan_hi(z.real) || fz::is_nan_hi(z.imag); }

void check_complex(Fn fn, const tandra_complex &a, const tandra_complex &b)
{
    using tnd::complex128;
    complex128 za(a), zb(b);
    tandra_complex r{};
    tandra scalar = tandra_from_double(0.0);
    bool is_scalar = false;
    switch (fn) {
    case C_ADD: r = tandra_complex_add(a, b); break;
    case C_SUB: r = tandra_complex_sub(a, b); break;
    case C_MUL: r = tandra_complex_mul(a, b); break;
    case C_DIV: r = tandra_complex_div(a, b); break;
    case C_ABS: scalar = tandra_complex_abs(a); is_scalar = true; break;
    case C_ABS_SQR: scalar = tandra_complex_abs_sqr(a); is_scalar = true; break;
    case C_SIN: r = tnd::sin(za).data; break;
    case C_COS: r = tnd::cos(za).data; break;
    case C_TAN: r = tnd::tan(za).data; break;
    case C_SINH: r = tnd::sinh(za).data; break;
    case C_COSH: r = tnd::cosh(za).data; break;
    case C_TANH: r = tnd::tanh(za).data; break;
    case C_EXP: r = tnd::exp(za).data; break;
    case C_LOG: r = tnd::log(za).data; break;
    case C_SQRT: r = tnd::sqrt(za).data; break;
    case C_POW: r = tnd::pow(za, zb).data; break;
    default: return;
    }
    const bool two = fn == C_ADD || fn == C_SUB || fn == C_MUL || fn == C_DIV || fn == C_POW;
    auto report = [&](const char *why) {
        fail("%s: %s: a=%016llx %016llx, %016llx %016llx b=%016llx %016llx, %016llx %016llx "
             "r=%016llx %016llx, %016llx %016llx",
             fn_name[fn], why, FZ_PAIR(a.real), FZ_PAIR(a.imag), FZ_PAIR(b.real), FZ_PAIR(b.imag),
             FZ_PAIR(is_scalar ? scalar : r.real), FZ_PAIR(r.imag));
    };
    bool nan_in = any_nan(a) || (two && any_nan(b));
    bool finite_in = finite_normal(a.real) && finite_normal(a.imag) &&
                     (!two || (finite_normal(b.real) && finite_normal(b.imag)));
    if (is_scalar) {
        // |NaN + i inf| may be taken as inf; otherwise NaN stays NaN
        if (nan_in && !fz::is_nan_hi(scalar) && !std::isinf(fz::hi_of(scalar)))
            report("NaN part, result neither NaN nor infinite");
        if (finite_in && std::signbit(fz::hi_of(scalar)))
            report("negative magnitude");
        double larger = std::fmax(std::fabs(fz::hi_of(a.real)), std::fabs(fz::hi_of(a.imag)));
        if (fn == C_ABS && finite_in && !(larger >= 0x1p-500 && larger < 0x1p-484)) {
            // finite and accurate over the whole range, except for the
            // documented band just above 2^-500 where the squares' low words
            // are subnormal
            Big re(a.real), im(a.imag), f;
            mpfr_hypot(f.v, re.v, im.v, MPFR_RNDN);
            Big max;
            mpfr_set_d(max.v, DBL_MAX, MPFR_RNDN);
            if (mpfr_cmp(f.v, max.v) > 0) {
                if (!std::isinf(fz::hi_of(scalar)))
                    report("magnitude above DBL_MAX, result finite");
            } else if (!within(scalar, f.v, 100, 1060))
                report("magnitude outside 2^-100 relative");
        }
        return;
    }
    // complex exp, log and sqrt follow C99's table, where an infinite part
    // can absorb a NaN; pow(z, 0) = 1 for any z
    if (fn != C_MUL && fn != C_DIV && fn < C_EXP && nan_in && !any_nan(r))
        report("NaN part, no NaN in the result");
    if (!finite_in)
        return;
    if (fn == C_SQRT && (std::signbit(fz::hi_of(r.real)) || !finite_normal(r.real) || !finite_normal(r.imag)))
        report("square root of a finite value: a negative or non-finite part");
    if (fn == C_LOG && !std::isfinite(fz::hi_of(r.imag)))
        report("logarithm of a finite value: non-finite angle");
    if (fn == C_ADD || fn == C_SUB) {
        tandra re = fn == C_ADD ? tandra_add(a.real, b.real) : tandra_sub(a.real, b.real);
        tandra im = fn == C_ADD ? tandra_add(a.imag, b.imag) : tandra_sub(a.imag, b.imag);
        if (!same_bits(re, r.real) || !same_bits(im, r.imag))
            report("not the part-by-part operation");
    }
}

// TANDRA_FUZZ_SKIP_KNOWN=1 steps around faults already reported, so that a
// long run can look past them: a pair whose high word is at most 2^53 but
// whose sum is above it (a low word far out of normal form) sends the sine
// and cosine down the ordinary reduction with a quotient that does not fit
// the 64-bit integer it is converted to; a pair with a high word above 2^53
// and a NaN or infinite low word reaches the exact reduction, which converts
// that low word to an integer.
bool skip_known(const tandra *p)
{
    static const bool on = std::getenv("TANDRA_FUZZ_SKIP_KNOWN") != nullptr;
    if (!on)
        return false;
    for (int k = 0; k < 4; k++) {
        double h = fz::hi_of(p[k]), l = fz::lo_of(p[k]);
        if (std::fabs(h) <= 0x1p53 && !(std::fabs(h + l) <= 0x1p53))
            return true;
        if (std::fabs(h) > 0x1p53 && !std::isfinite(l))
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fz::Reader in{data, size};
    Fn fn = Fn(in.u8() % FN_COUNT);
    uint8_t flags = in.u8();
    tandra p[4];
    for (int k = 0; k < 4; k++)
        p[k] = in.pair((flags >> k) & 1);
    if (skip_known(p))
        return 0;
    if (!is_complex(fn)) {
        Case c{fn, p[0], p[1], tandra_from_double(0.0)};
        check_real(c);
    } else {
        tandra_complex a{p[0], p[1]}, b{p[2], p[3]};
        check_complex(fn, a, b);
    }
    return 0;
}
