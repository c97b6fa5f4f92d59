/* tandra_math.h -- elementary functions of the function layer.
 *
 * Four sections, each opening with its contract: the exponential family
 * (exp, log, pow, sinh, cosh, tanh), rounding and remainder (floor, ceil,
 * trunc, round, fmod), the circular functions (sin, cos, tan, atan, atan2,
 * asin, acos) and, inside them, the exact argument reduction for huge
 * arguments.  Errors are relative to the true value of the function at the
 * exact argument hi + lo unless said otherwise. */
#ifndef TANDRA_MATH_H
#define TANDRA_MATH_H

#include <string.h>

#include "tandra.h"
#include "tandra_consts.h"
#include "tandra_utils.h"

#include "tandra_fp_begin.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The double nearest to ln(DBL_MAX) = 709.78271289338399673..., 2.4e-14
 * below it.  exp gives +inf above it; sinh and cosh switch to e^|x|/2
 * formed with a lowered scaling from it up, where e^x itself would
 * overflow. */
static const double _tandra_ln_dbl_max = 0x1.62e42fefa39efp+9; /* 709.782712893384 */

/* @@ exponential, logarithm, power, hyperbolic, rounding @@ */

/* ==== exponential family ====================================================
 *
 * exp reduces x = (16 m + i) ln2/16 + r with |r| <= ln2/32, takes 2^(i/16)
 * from a table of nearest pairs and e^r from a fixed degree-12 polynomial,
 * and scales by 2^m word by word.  log runs Halley steps on exp from the
 * double log of hi, except on [1/2, 2], where it takes log1p of the exact
 * x - 1 (tandra_math_more.h); pow is exp(y log x); sinh, cosh and tanh are formed
 * from e^x and 1/e^x (small-argument series for sinh and tanh).  Errors:
 * about 1e-32 near 0, growing to about 1e-29 for arguments in the hundreds
 * (k ln2/16 carries the constant's own error); pow multiplies the error of
 * log by |y log x|; the low word of results below about 1e-292 is subnormal
 * and loses bits.  Special values: the canonical NaN for NaN or out-of-domain
 * arguments (the hyperbolic functions return a NaN argument unchanged),
 * (+inf, 0) on overflow, (0, 0) on underflow; for infinite arguments the
 * limits of exp, log, sinh, cosh and tanh; pow gives them too, except that
 * by its formula pow(+-1, +-inf), a negative finite base to +-inf and
 * pow(-inf, +-0.5) are NaN (where C99's pow gives 1, 1 or 0 or +inf, and
 * +inf or +0). */

/* ---- exponential --------------------------------------------------------- */

/* e^x * 2^shift for hi (the high word of x) within the thresholds of
 * tandra_exp.  k = round(16 x / ln2) = 16 m + i, r = x - k ln2/16, |r| <= ln2/32;
 * e^x = 2^m 2^(i/16) e^r with e^r from a degree-12 polynomial.  Each half of
 * the result is scaled by ldexp separately: an overflowing high half gives
 * (inf, 0), subnormal halves keep what ldexp can keep. */
TANDRA_INLINE tandra _tandra_exp_reduced(tandra x, double hi, int shift)
{
    const tandra one = tandra_from_double(1.0);
    double k_double, res_hi, res_lo;
    long long k, m, i;
    tandra r, s, er, T, res;
    int j;

    k_double = round(hi * 0x1.71547652b82fep+4); /* 16/ln2 */
    k = (long long)k_double;
    r = tandra_sub(x, tandra_mul(tandra_from_double(k_double), _tandra_from_raw(_tandra_ln2_16_raw)));

    s = _tandra_from_raw(_tandra_exp_coefs_n16[10]);
#pragma GCC unroll 10
    for (j = 9; j >= 0; j--)
        s = tandra_add(tandra_mul(s, r), _tandra_from_raw(_tandra_exp_coefs_n16[j]));
    er = tandra_add(one, tandra_mul(r, tandra_add(one, tandra_mul(r, s))));

    m = k / 16;
    i = k - 16 * m;
    if (i < 0) {
        i += 16;
        m -= 1;
    }
    T = _tandra_from_raw(_tandra_exp_table[i]);
    res = tandra_mul(er, T);
    tandra_extract(res, &res_hi, &res_lo);
    res_hi = ldexp(res_hi, (int)m + shift);
    /* just above the threshold the high half can round up to inf while the
     * low half stays finite: an overflow is (inf, 0) like every other one */
    if (_tandra_dbl_isinf(res_hi))
        return tandra_from_hi_lo(res_hi, 0.0);
    return tandra_from_hi_lo(res_hi, ldexp(res_lo, (int)m + shift));
}

/* e^x.  Relative error, in units of 2^-106, at most 3.5 on |x| <= 1, 38 on
 * |x| <= 20 and 942 on [690, 709.78] (k * ln2/16 carries the constant's own
 * error; bench/accuracy.cpp, 100,000 arguments per range).  Below about -670
 * the low word of the result is subnormal and precision falls with it (about
 * 1e-20 at -700, 4.1e16 units at worst on [-709.7, -690]).  hi > 709.782712893384 gives
 * (+inf, 0), hi < -745.1332191019411 gives (0, 0), a NaN hi the canonical
 * quiet NaN; the low word is not examined for these. */
TANDRA_INLINE tandra tandra_exp(tandra x)
{
    double hi, lo;
    tandra_extract(x, &hi, &lo);
    if (hi != hi)
        return _tandra_nan_pair();
    if (hi > _tandra_ln_dbl_max)
        return tandra_from_hi_lo(__builtin_inf(), 0.0);
    if (hi < -0x1.74910d52d3051p+9) /* -745.1332191019411 */
        return tandra_from_hi_lo(0.0, 0.0);
    return _tandra_exp_reduced(x, hi, 0);
}

/* ---- natural logarithm ----------------------------------------------------- */

/* Halley steps y <- y + 2 (x - e^y) / (x + e^y) from y = log(hi).  One step
 * takes the double start to full precision; a second runs only when the first
 * correction exceeds 0.001 (a pair whose low word moves it far from hi).
 * x - e^y carries an absolute error of a few 2^-106 (the rounding of e^y to
 * a pair, and the low words' difference rounded once), which is a large
 * relative error once ln x is small: near 1 it reaches 1e10 units of 2^-106,
 * and 4 units only about 1/2 and 2 from it.  tandra_log sends [1/2, 2] to
 * the logarithm step of tandra_math_more.h instead. */
TANDRA_INLINE tandra _tandra_log_halley(tandra x, double hi)
{
    const tandra two = tandra_from_double(2.0);
    double dhi, dlo;
    tandra y, ey, num, den, delta;

    y = tandra_from_double(log(hi));
    ey = tandra_exp(y);
    num = tandra_sub(x, ey);
    den = tandra_add(x, ey);
    delta = tandra_mul(two, tandra_div(num, den));
    y = tandra_add(y, delta);
    tandra_extract(delta, &dhi, &dlo);
    if (fabs(dhi) > 0x1.0624dd2f1a9fcp-10) { /* 0.001 */
        ey = tandra_exp(y);
        num = tandra_sub(x, ey);
        den = tandra_add(x, ey);
        delta = tandra_mul(two, tandra_div(num, den));
        return tandra_add(y, delta);
    }
    return y;
}

TANDRA_NOINLINE tandra _tandra_log_outer(tandra x);
TANDRA_NOINLINE tandra _tandra_log_near_one(tandra x);

/* ln x.  On [1/2, 2] within 2 units of 2^-106 relative, however near 1
 * (see _tandra_log_near_one); elsewhere about 1e-32 relative (4.5 units
 * measured on [2, 4), falling to 2.5 beyond; 1e-30 or better for every
 * positive normal and subnormal argument).  NaN, negative arguments and
 * (0, negative) give the canonical NaN, zero gives (-inf, 0), +inf gives
 * (+inf, 0). */
TANDRA_INLINE tandra tandra_log(tandra x)
{
    double hi, lo;
    tandra_extract(x, &hi, &lo);
    /* A pair far out of normal form (|lo| above half an ulp of 1, such as
     * (1, 0.5)) keeps the Halley steps below and their result. */
    if (hi >= 0.5 && hi <= 2.0 && fabs(lo) <= 0x1p-53)
        return _tandra_log_near_one(x);
    /* Inside this range e^y and its low word are normal and x + e^y cannot
     * overflow; everything else (special values included) goes out of line. */
    if (hi >= 0x1p-960 && hi < 0x1p1022)
        return _tandra_log_halley(x, hi);
    return _tandra_log_outer(x);
}

/* Special values, and the two ends of the range: from 2^1022 up x + e^y
 * would overflow (the step would vanish, leaving the double logarithm), and
 * below 2^-960 the low word of e^y turns subnormal.  There x is scaled by
 * 2^-+1000, exact in both words, and 1000 ln2 added back:
 * ln x = ln(x 2^-k) + k ln2, with x 2^-k well inside the direct range. */
TANDRA_NOINLINE tandra _tandra_log_outer(tandra x)
{
    double hi, lo, k, shi, slo;
    tandra xs, y;
    tandra_extract(x, &hi, &lo);
    if (hi != hi || _tandra_pair_is_negative(hi, lo))
        return _tandra_nan_pair();
    if (hi == 0.0) {
        /* (0, lo > 0) is not in normal form; it stands for lo (a NaN lo
         * gives NaN the same way) */
        if (lo > 0.0 || lo != lo)
            return tandra_log(tandra_from_double(lo));
        return tandra_from_hi_lo(-__builtin_inf(), 0.0);
    }
    if (_tandra_dbl_isinf(hi))
        return tandra_from_hi_lo(__builtin_inf(), 0.0);
    k = hi >= 1.0 ? 1000.0 : -1000.0;
    xs = _mm_mul_pd(x, _mm_set1_pd(hi >= 1.0 ? 0x1p-1000 : 0x1p1000));
    tandra_extract(xs, &shi, &slo);
    y = _tandra_log_halley(xs, shi);
    return tandra_add(y, tandra_mul(tandra_from_double(k), _tandra_from_raw(_tandra_ln2_raw)));
}

/* ---- power ------------------------------------------------------------------- */

/* The integer test of the exponent (hi, lo), and its parity.  A pair is
 * integral when both of its words are.  Every double of magnitude 2^53 or
 * more is an even integer, so the parity is that of the low word, or of the
 * high word when the low word is zero; the words are tested separately, so
 * exponents beyond 2^63 (and pairs such as (2^60, 1)) are read correctly.
 * Returns 0 for a non-integral or non-finite exponent, 1 for an even and 2
 * for an odd integer. */
TANDRA_INLINE int _tandra_dbl_is_odd(double d)
{
    /* |d| < 2^53 and integral: the conversion is exact */
    return fabs(d) < 0x1p53 && ((long long)d & 1);
}

TANDRA_INLINE int _tandra_pow_int_class(double ehi, double elo)
{
    if (!(floor(ehi) == ehi && floor(elo) == elo) || !(fabs(ehi) <= DBL_MAX && fabs(elo) <= DBL_MAX))
        return 0;
    return 1 + _tandra_dbl_is_odd(elo != 0.0 ? elo : ehi);
}

/* base^exp = e^(exp ln base), with the accuracy of the logarithm and the
 * exponential (the error of ln base is multiplied by |exp ln base|).  A zero
 * exponent gives 1 whatever the base; zero bases follow the sign rule for odd
 * integral exponents; a negative base needs an integral exponent, else NaN.
 * Integral cases are not exact in general. */
TANDRA_INLINE tandra tandra_pow(tandra base, tandra exp)
{
    double bhi, blo, ehi, elo;
    int int_class;
    tandra_extract(base, &bhi, &blo);
    tandra_extract(exp, &ehi, &elo);

    if (ehi == 0.0 && elo == 0.0)
        return tandra_from_double(1.0);

    if (bhi == 0.0 && blo == 0.0) {
        int is_odd = _tandra_pow_int_class(ehi, elo) == 2, is_neg_base;
        is_neg_base = signbit(bhi) ? 1 : 0;
        if (ehi < 0.0)
            return tandra_from_hi_lo(is_odd && is_neg_base ? -__builtin_inf() : __builtin_inf(), 0.0);
        if (is_odd && is_neg_base)
            return tandra_from_hi_lo(-0.0, -0.0);
        return tandra_from_hi_lo(0.0, 0.0);
    }

    if (_tandra_pair_is_negative(bhi, blo)) {
        tandra abs_base, res;
        int_class = _tandra_pow_int_class(ehi, elo);
        if (int_class == 0)
            return _tandra_nan_pair();
        abs_base = tandra_abs(base);
        res = tandra_exp(tandra_mul(exp, tandra_log(abs_base)));
        if (int_class == 2)
            return tandra_neg(res);
        return res;
    }

    return tandra_exp(tandra_mul(exp, tandra_log(base)));
}

/* ---- hyperbolic functions ---------------------------------------------------- */

TANDRA_NOINLINE tandra _tandra_sinhcosh_big(tandra x, double hi, int odd);

/* sinh x.  Below |hi| = 1e-4 the series x + x^3/6 + x^5/120 (about 1e-32, at
 * worst 2e-28, 16,100 units of 2^-106, just below the threshold); above,
 * (e^x - 1/e^x)/2, which cancels up to |x| = 0.1 (1,497 units there), then
 * with the accuracy of e^x: 22 units on 0.1 <= |x| <= 5, 942 on [5,
 * 710.47], 1,192 on [-670, -5].  Below x = -670 the subnormal low word of
 * e^x costs precision: 7.6e7 units on [-690, -670], 4.5e16 on [-710.47, -690]
 * (bench/accuracy.cpp, 100,000 arguments per range).  Finite up to
 * the true overflow near |x| = 710.4758.  NaN comes back unchanged. */
TANDRA_INLINE tandra tandra_sinh(tandra x)
{
    const tandra one = tandra_from_double(1.0);
    const tandra half = tandra_from_double(0.5);
    double hi, lo;
    tandra x2, x3, x5, term2, term3, ex, emx;
    tandra_extract(x, &hi, &lo);
    if (hi != hi)
        return x;
    if (_tandra_dbl_isinf(hi))
        return x;
    if (fabs(hi) < 0x1.a36e2eb1c432dp-14) { /* 1e-4 */
        x2 = tandra_mul(x, x);
        x3 = tandra_mul(x2, x);
        x5 = tandra_mul(x3, x2);
        term2 = tandra_div(x3, tandra_from_double(6.0));
        term3 = tandra_div(x5, tandra_from_double(120.0));
        return tandra_add(tandra_add(x, term2), term3);
    }
    if (fabs(hi) >= _tandra_ln_dbl_max)
        return _tandra_sinhcosh_big(x, hi, 1);
    ex = tandra_exp(x);
    emx = tandra_div(one, ex);
    return tandra_mul(tandra_sub(ex, emx), half);
}

/* cosh x = (e^x + 1/e^x)/2, with the accuracy of e^x; no series branch.
 * 10.2 units of 2^-106 on |x| <= 5, 942 on [5, 710.47], 1,192 on [-670, -5];
 * below -670 as sinh (8.9e7 units on [-690, -670], 4.5e16 on [-710.47, -690];
 * bench/accuracy.cpp, 100,000 arguments per range).  Finite up to |x| near 710.4758.  NaN comes back unchanged,
 * +-inf gives (+inf, 0). */
TANDRA_INLINE tandra tandra_cosh(tandra x)
{
    const tandra one = tandra_from_double(1.0);
    const tandra half = tandra_from_double(0.5);
    double hi, lo;
    tandra ex, emx;
    tandra_extract(x, &hi, &lo);
    if (hi != hi)
        return x;
    if (_tandra_dbl_isinf(hi))
        return tandra_from_hi_lo(__builtin_inf(), 0.0);
    if (fabs(hi) >= _tandra_ln_dbl_max)
        return _tandra_sinhcosh_big(x, hi, 0);
    ex = tandra_exp(x);
    emx = tandra_div(one, ex);
    return tandra_mul(tandra_add(ex, emx), half);
}

/* |hi| >= 709.782712893384 (finite): e^x or 1/e^x would overflow, while
 * sinh and cosh themselves stay finite up to ln(2 DBL_MAX) ~ 710.4758.  There
 * e^-|x| is below 2^-2047 relative to e^|x|, so both equal e^|x|/2 (sinh with
 * the sign of x), formed by the exponential with its final scaling lowered
 * by one: no extra rounding. */
TANDRA_NOINLINE tandra _tandra_sinhcosh_big(tandra x, double hi, int odd)
{
    double rhi, rlo;
    tandra ax, res;
    int neg = odd && hi < 0.0;
    if (fabs(hi) > 711.0)
        return tandra_from_hi_lo(neg ? -__builtin_inf() : __builtin_inf(), 0.0);
    ax = hi < 0.0 ? tandra_neg(x) : x;
    res = _tandra_exp_reduced(ax, fabs(hi), -1);
    tandra_extract(res, &rhi, &rlo);
    if (_tandra_dbl_isinf(rhi))
        return tandra_from_hi_lo(neg ? -__builtin_inf() : __builtin_inf(), 0.0);
    return neg ? tandra_neg(res) : res;
}

/* tanh x.  Below |hi| = 1e-4 the series x - x^3/3 + (2/15) x^5 (about 1e-32,
 * up to 5e-26, 4.4e6 units of 2^-106, just below the threshold); above,
 * (e^x - 1/e^x)/(e^x + 1/e^x), within 2,300 units on [1e-4, 5] and 5.8 on
 * [5, 40] (bench/accuracy.cpp, 100,000 arguments per range).  Saturates to +-1 where an exponential is infinite and for
 * infinite arguments.  NaN comes back unchanged. */
TANDRA_INLINE tandra tandra_tanh(tandra x)
{
    const tandra one = tandra_from_double(1.0);
    double hi, lo, exhi, exlo, emxhi, emxlo;
    tandra x2, x3, x5, term2, term3, ex, emx;
    tandra_extract(x, &hi, &lo);
    if (hi != hi)
        return x;
    if (_tandra_dbl_isinf(hi))
        return tandra_from_double(hi > 0.0 ? 1.0 : -1.0);
    if (fabs(hi) < 0x1.a36e2eb1c432dp-14) { /* 1e-4 */
        x2 = tandra_mul(x, x);
        x3 = tandra_mul(x2, x);
        x5 = tandra_mul(x3, x2);
        term2 = tandra_div(x3, tandra_from_double(-3.0));
        term3 = tandra_mul(x5, tandra_from_double(0x1.1111111111111p-3)); /* ~2/15 */
        return tandra_add(tandra_add(x, term2), term3);
    }
    ex = tandra_exp(x);
    emx = tandra_div(one, ex);
    tandra_extract(ex, &exhi, &exlo);
    tandra_extract(emx, &emxhi, &emxlo);
    if (_tandra_dbl_isinf(exhi) || _tandra_dbl_isinf(emxhi))
        return tandra_from_double(hi > 0.0 ? 1.0 : -1.0);
    return tandra_div(tandra_sub(ex, emx), tandra_add(ex, emx));
}

/* ==== rounding and remainder ===============================================
 *
 * floor, ceil, trunc and round work on the words: a non-integral hi decides
 * alone, an integral hi lets lo decide, and one fast two-sum renormalises.
 * All four are exact.  round shifts by 1/2 in double-double (halfway cases
 * away from zero).  fmod is a - trunc(a/b) b by one division: exact while
 * the quotient's integer part fits well inside 106 bits, and carrying the
 * rounding error of trunc(a/b) b beyond.  Special values: infinities keep
 * their hi, NaN stays NaN; fmod gives NaN for a zero divisor and for an
 * infinite one (see tandra_fmod). */

/* ---- rounding and remainder ------------------------------------------------ */

/* When hi is not an integer, hi + lo lies strictly between the integers
 * around hi (|lo| <= ulp(hi)/2), so only an integral hi lets lo decide.  All
 * four are exact; infinities keep their hi, NaN stays NaN. */
TANDRA_INLINE tandra tandra_floor(tandra x)
{
    double hi, lo, fhi, flo, s, e;
    tandra_extract(x, &hi, &lo);
    fhi = floor(hi);
    flo = 0.0;
    if (fhi == hi)
        flo = floor(lo);
    s = fhi + flo;
    e = flo - (s - fhi);
    return tandra_from_hi_lo(s, e);
}

TANDRA_INLINE tandra tandra_ceil(tandra x)
{
    double hi, lo, chi, clo, s, e;
    tandra_extract(x, &hi, &lo);
    chi = ceil(hi);
    clo = 0.0;
    if (chi == hi)
        clo = ceil(lo);
    s = chi + clo;
    e = clo - (s - chi);
    return tandra_from_hi_lo(s, e);
}

/* Toward zero: ceil for a negative value (hi < 0, or hi == 0 and lo < 0),
 * floor otherwise; the low word decides even when its sign differs from hi's. */
TANDRA_INLINE tandra tandra_trunc(tandra x)
{
    double hi, lo, thi, tlo, s, e;
    tandra_extract(x, &hi, &lo);
    thi = trunc(hi);
    tlo = 0.0;
    if (thi == hi) {
        if (_tandra_pair_is_negative(hi, lo))
            tlo = ceil(lo);
        else
            tlo = floor(lo);
    }
    s = thi + tlo;
    e = tlo - (s - thi);
    return tandra_from_hi_lo(s, e);
}

/* Nearest integer, halfway cases away from zero.  The shift by 1/2 is a
 * double-double sum, so (0.5, -1e-20) still rounds to 0. */
TANDRA_INLINE tandra tandra_round(tandra x)
{
    const tandra half = tandra_from_double(0.5);
    double hi, lo;
    tandra_extract(x, &hi, &lo);
    /* A low word of 2^52 or more is an integer (and so is hi): x is already
     * integral, and x +- 1/2 would round lo to even, moving an odd lo by one. */
    if (fabs(lo) >= 0x1p52)
        return x;
    if (_tandra_pair_is_negative(hi, lo))
        return tandra_ceil(tandra_sub(x, half));
    return tandra_floor(tandra_add(x, half));
}

/* Nearest integer, halfway cases to the even integer (C's rint and nearbyint
 * in the default rounding mode, NumPy's rint).  Exact.
 *
 * A non-integral hi decides alone unless it lies exactly halfway (frac = 1/2):
 * |lo| <= ulp(hi)/2 cannot carry hi + lo across a half-integer that hi is at
 * least one ulp away from.  Halfway, lo breaks the tie and only lo = 0 is a
 * true tie (rint(hi) already picks the even neighbour).  An integral hi lets
 * rint(lo) decide; a tie in lo (frac(lo) = 1/2) is a tie of hi + lo, whose
 * parity is that of hi + floor(lo), so the neighbour is chosen by hi's parity
 * too.  A zero result keeps the sign of x, as C's rint does; infinities and
 * NaN come back unchanged (a NaN as (NaN, 0)). */
TANDRA_INLINE tandra tandra_rint(tandra x)
{
    double hi, lo, rhi, rlo, s, e;
    tandra_extract(x, &hi, &lo);
    rhi = rint(hi);
    if (rhi != hi) {
        if (hi != hi)
            return tandra_from_hi_lo(hi, 0.0);
        /* hi halfway between two integers: lo's sign moves it off the tie */
        if (hi - floor(hi) == 0.5) {
            if (lo > 0.0 && rhi < hi)
                rhi = rhi + 1.0;
            else if (lo < 0.0 && rhi > hi)
                rhi = rhi - 1.0;
        }
        return tandra_from_hi_lo(rhi, 0.0);
    }
    /* hi integral (or infinite): a zero or integral lo leaves x as it is */
    if (lo == 0.0 || fabs(lo) >= 0x1p52)
        return x;
    rlo = rint(lo);
    if (rlo == 0.0)
        return tandra_from_hi_lo(hi, 0.0);
    if (fabs(lo - trunc(lo)) == 0.5 && fmod(hi, 2.0) != 0.0) {
        /* tie with an odd hi: rint(lo) chose the neighbour that is even for
         * lo alone, which makes hi + rlo odd; take the other one */
        rlo = rlo < lo ? rlo + 1.0 : rlo - 1.0;
    }
    s = hi + rlo;
    e = rlo - (s - hi);
    return tandra_from_hi_lo(s, e);
}

/* ---- exact remainder ---------------------------------------------------------
 *
 * fmod works on the exact values of its pairs as binary integers.  Every
 * finite double is m 2^e with an integer m < 2^53 and e >= -1074, and the
 * largest finite double ends below 2^1024: a sum of finite doubles is an
 * integer multiple of 2^-1074 below 2^1025, 2099 bits.  Numbers are held as
 * multiples of 2^emin, emin the smallest exponent among the four words, in
 * 32-bit digits, least significant first (so that every digit product fits
 * in 64 bits). */
enum { _TANDRA_FMOD_DIGITS = 68 };

typedef struct {
    unsigned int d[_TANDRA_FMOD_DIGITS];
} _tandra_fmod_num;

/* m and e with |d| = m 2^e, m < 2^53, e >= -1074 (d finite and nonzero),
 * read from the bits */
TANDRA_INLINE void _tandra_fmod_split(double d, unsigned long long *m, int *e)
{
    unsigned long long bits;
    int field;
    memcpy(&bits, &d, sizeof bits);
    field = (int)((bits >> 52) & 0x7ff);
    *m = bits & 0xfffffffffffffull;
    if (field == 0) {
        *e = -1074;
    } else {
        *m |= 1ull << 52;
        *e = field - 1075;
    }
}

TANDRA_INLINE void _tandra_fmod_zero(_tandra_fmod_num *a, int n)
{
    int i;
    for (i = 0; i < n; i++)
        a->d[i] = 0;
}

/* a += m 2^shift (within n digits) */
TANDRA_INLINE void _tandra_fmod_add_shifted(_tandra_fmod_num *a, unsigned long long m, int shift, int n)
{
    int i = shift / 32, bit = shift % 32;
    unsigned long long carry = 0, lo = m << bit, hi = bit ? m >> (64 - bit) : 0;
    unsigned long long part[3];
    int k;
    part[0] = lo & 0xffffffffu;
    part[1] = lo >> 32;
    part[2] = hi;
    for (k = 0; i < n && (k < 3 || carry); i++, k++) {
        unsigned long long s = (unsigned long long)a->d[i] + (k < 3 ? part[k] : 0) + carry;
        a->d[i] = (unsigned int)s;
        carry = s >> 32;
    }
}

TANDRA_INLINE int _tandra_fmod_cmp(const _tandra_fmod_num *a, const _tandra_fmod_num *b, int n)
{
    int i;
    for (i = n - 1; i >= 0; i--)
        if (a->d[i] != b->d[i])
            return a->d[i] > b->d[i] ? 1 : -1;
    return 0;
}

/* a -= b (a >= b) */
TANDRA_INLINE void _tandra_fmod_sub(_tandra_fmod_num *a, const _tandra_fmod_num *b, int n)
{
    long long borrow = 0;
    int i;
    for (i = 0; i < n; i++) {
        long long t = (long long)a->d[i] - b->d[i] - borrow;
        a->d[i] = (unsigned int)t;
        borrow = t < 0;
    }
}

/* number of significant digits */
TANDRA_INLINE int _tandra_fmod_len(const _tandra_fmod_num *a, int n)
{
    while (n > 0 && a->d[n - 1] == 0)
        n--;
    return n;
}

/* |hi + lo| 2^-emin in n digits; returns 1 when hi + lo is negative.  Two
 * words of unlike signs are subtracted. */
TANDRA_INLINE int _tandra_fmod_from_pair(_tandra_fmod_num *out, double hi, double lo, int emin, int n)
{
    _tandra_fmod_num other;
    unsigned long long m;
    int e;
    _tandra_fmod_zero(out, n);
    if (hi != 0.0) {
        _tandra_fmod_split(hi, &m, &e);
        _tandra_fmod_add_shifted(out, m, e - emin, n);
    }
    if (lo == 0.0)
        return signbit(hi) ? 1 : 0;
    _tandra_fmod_split(lo, &m, &e);
    if (hi == 0.0 || signbit(lo) == signbit(hi)) {
        _tandra_fmod_add_shifted(out, m, e - emin, n);
        return signbit(hi == 0.0 ? lo : hi) ? 1 : 0;
    }
    _tandra_fmod_zero(&other, n);
    _tandra_fmod_add_shifted(&other, m, e - emin, n);
    if (_tandra_fmod_cmp(out, &other, n) < 0) {
        _tandra_fmod_sub(&other, out, n);
        *out = other;
        return signbit(lo) ? 1 : 0;
    }
    _tandra_fmod_sub(out, &other, n);
    return signbit(hi) ? 1 : 0;
}

/* a 2^emin rounded to the nearest double (ties to even), a != 0: the top 64
 * bits with a sticky bit for the rest round once in the conversion; a
 * result below 2^-1022 has a < 2^52 and is exact. */
TANDRA_INLINE double _tandra_fmod_to_double(const _tandra_fmod_num *a, int n, int emin)
{
    int len = _tandra_fmod_len(a, n), i, lz, shift;
    unsigned long long top, next;
    int sticky = 0;
    if (len <= 2) {
        top = ((unsigned long long)(len == 2 ? a->d[1] : 0) << 32) | a->d[0];
        return ldexp((double)top, emin);
    }
    /* the top three digits, normalised to 96 bits; the rest is sticky */
    lz = __builtin_clz(a->d[len - 1]);
    top = ((unsigned long long)a->d[len - 1] << 32) | a->d[len - 2];
    next = a->d[len - 3];
    if (lz)
        top = (top << lz) | (next >> (32 - lz));
    sticky = (unsigned int)(next << lz) != 0;
    for (i = len - 4; i >= 0 && !sticky; i--)
        sticky = a->d[i] != 0;
    shift = 32 * (len - 2) - lz;
    return ldexp((double)(top | (unsigned long long)sticky), emin + shift);
}

/* u mod v by long division (Knuth's algorithm D on 32-bit digits), u with
 * m digits, v with n >= 2 digits (top digit nonzero), m >= n; the remainder
 * replaces u.  Each step takes the next quotient digit from the top two
 * digits of the running remainder over the top digit of the normalised
 * divisor, corrects it with the second digit (at most two steps, then at
 * most one add-back), and subtracts exactly. */
TANDRA_INLINE void _tandra_fmod_divmod(_tandra_fmod_num *u, int m, const _tandra_fmod_num *v, int n)
{
    const unsigned long long b = 1ull << 32;
    unsigned int un[_TANDRA_FMOD_DIGITS + 1], vn[_TANDRA_FMOD_DIGITS];
    unsigned long long qhat, rhat, p;
    long long t, k;
    int s = __builtin_clz(v->d[n - 1]), i, j;
    for (i = n - 1; i > 0; i--)
        vn[i] = (v->d[i] << s) | (unsigned int)((unsigned long long)v->d[i - 1] >> (32 - s));
    vn[0] = v->d[0] << s;
    un[m] = (unsigned int)((unsigned long long)u->d[m - 1] >> (32 - s));
    for (i = m - 1; i > 0; i--)
        un[i] = (u->d[i] << s) | (unsigned int)((unsigned long long)u->d[i - 1] >> (32 - s));
    un[0] = u->d[0] << s;
    for (j = m - n; j >= 0; j--) {
        unsigned long long top = ((unsigned long long)un[j + n] << 32) | un[j + n - 1];
        qhat = top / vn[n - 1];
        rhat = top - qhat * vn[n - 1];
        while (qhat >= b || qhat * vn[n - 2] > ((rhat << 32) | un[j + n - 2])) {
            qhat--;
            rhat += vn[n - 1];
            if (rhat >= b)
                break;
        }
        k = 0;
        for (i = 0; i < n; i++) {
            p = qhat * vn[i];
            t = (long long)un[i + j] - k - (long long)(p & 0xffffffffu);
            un[i + j] = (unsigned int)t;
            k = (long long)(p >> 32) - (t >> 32);
        }
        t = (long long)un[j + n] - k;
        un[j + n] = (unsigned int)t;
        if (t < 0) { /* qhat was one too large: add v back */
            k = 0;
            for (i = 0; i < n; i++) {
                t = (long long)un[i + j] + vn[i] + k;
                un[i + j] = (unsigned int)t;
                k = t >> 32;
            }
            un[j + n] = (unsigned int)(un[j + n] + k);
        }
    }
    for (i = 0; i < n - 1; i++)
        u->d[i] = (un[i] >> s) | (unsigned int)((unsigned long long)un[i + 1] << (32 - s));
    u->d[n - 1] = un[n - 1] >> s;
    for (i = n; i < m; i++)
        u->d[i] = 0;
}

TANDRA_NOINLINE tandra _tandra_fmod_exact(double ahi, double alo, double bhi, double blo);

/* The remainder a - n b with n = trunc(a/b), exact: |r| < |b|, the sign of a
 * for a nonzero r, +0 for a zero one, rounded to the nearest double-double
 * (hi = the double nearest r, lo = the double nearest r - hi, the pair then
 * put in normal form) where r does not fit in one, which only happens when
 * the words of a or b span more than 107 bits.
 *
 * Algorithm: A = |a| 2^-emin and B = |b| 2^-emin are integers (see above);
 * the remainder of A by B comes from long division on 32-bit digits, every
 * step exact (a single-digit divisor divides by that digit).  The cost grows
 * with the quotient's length over 32 bits times B's digits (four for pairs
 * of like exponents): no rounding anywhere before the result, so a quotient
 * within an ulp of an integer, or beyond 2^106, needs nothing special.
 *
 * Special values: b = 0, an infinite a or a NaN give NaN; b = +-inf with a
 * finite a gives a. */
TANDRA_INLINE tandra tandra_fmod(tandra a, tandra b)
{
    double ahi, alo, bhi, blo;
    tandra_extract(a, &ahi, &alo);
    tandra_extract(b, &bhi, &blo);
    if (!(fabs(ahi) <= DBL_MAX && fabs(alo) <= DBL_MAX) || bhi != bhi || blo != blo ||
        (bhi == 0.0 && blo == 0.0))
        return _tandra_nan_pair();
    if (_tandra_dbl_isinf(bhi) || _tandra_dbl_isinf(blo))
        return a;
    return _tandra_fmod_exact(ahi, alo, bhi, blo);
}

/* Out of line: the digit arrays and loops would swamp every caller. */
TANDRA_NOINLINE tandra _tandra_fmod_exact(double ahi, double alo, double bhi, double blo)
{
    _tandra_fmod_num A, B, H;
    const double words[4] = {ahi, alo, bhi, blo};
    unsigned long long m;
    int emin = 1024, emax = -1100, e, i, neg, n, la, lb, c;
    double hi, lo, sum;
    for (i = 0; i < 4; i++) {
        if (words[i] != 0.0) {
            _tandra_fmod_split(words[i], &m, &e);
            emin = e < emin ? e : emin;
            emax = e > emax ? e : emax;
        }
    }
    /* digits for the largest word, one more for a carry */
    n = (emax + 53 - emin) / 32 + 2;
    neg = _tandra_fmod_from_pair(&A, ahi, alo, emin, n);
    _tandra_fmod_from_pair(&B, bhi, blo, emin, n);
    la = _tandra_fmod_len(&A, n);
    lb = _tandra_fmod_len(&B, n);
    if (lb == 0) /* b's words cancel exactly */
        return _tandra_nan_pair();
    if (_tandra_fmod_cmp(&A, &B, n) >= 0) {
        if (lb == 1) {
            unsigned long long r = 0;
            for (i = la - 1; i >= 0; i--)
                r = ((r << 32) | A.d[i]) % B.d[0];
            _tandra_fmod_zero(&A, n);
            A.d[0] = (unsigned int)r;
        } else {
            _tandra_fmod_divmod(&A, la, &B, lb);
        }
    }
    if (_tandra_fmod_len(&A, n) == 0)
        return tandra_from_hi_lo(0.0, 0.0);
    hi = _tandra_fmod_to_double(&A, n, emin);
    /* lo: the double nearest R - H, H = hi 2^-emin, an integer: hi has at
     * most as many significant bits as R */
    _tandra_fmod_zero(&H, n);
    _tandra_fmod_split(hi, &m, &e);
    if (e < emin) { /* the trailing zeros of m below 2^emin */
        m >>= emin - e;
        e = emin;
    }
    _tandra_fmod_add_shifted(&H, m, e - emin, n);
    c = _tandra_fmod_cmp(&A, &H, n);
    lo = 0.0;
    if (c > 0) {
        _tandra_fmod_sub(&A, &H, n);
        lo = _tandra_fmod_to_double(&A, n, emin);
    } else if (c < 0) {
        _tandra_fmod_sub(&H, &A, n);
        lo = -_tandra_fmod_to_double(&H, n, emin);
    }
    /* hi is the double nearest r and lo the double nearest r - hi; when
     * r - hi lies just inside half an ulp of hi, lo can round onto that
     * half, and hi + lo is then a tie that rounds to hi's other neighbour:
     * the fast two-sum puts the pair in normal form (hi = RN(hi + lo)),
     * the same value */
    sum = hi + lo;
    lo = lo - (sum - hi);
    hi = sum;
    /* an exact result has a +0 low word, a zero remainder is (+0, +0) */
    return neg ? tandra_from_hi_lo(-hi, lo == 0.0 ? 0.0 : -lo) : tandra_from_hi_lo(hi, lo);
}

/* @@ sine, cosine, tangent, arctangent, arcsine, arccosine @@ */

/* ==== circular functions ====================================================
 *
 * sin, cos and tan reduce x to r = x - k pi/2, |r| <= pi/4, with q = k mod 4
 * choosing and signing the outputs, and evaluate fixed polynomials for sin r
 * and cos r (exact to 2^-107 relative on that range).  Up to |hi| = 2^53 the
 * reduction uses the pi/2 pair, which leaves an absolute error of about
 * 2^-106 |x|: about 2^-104 relative below pi/4, 2^-105 |x| absolute beyond.
 * Above 2^53 the exact reduction (below) gives about 2^-104 relative again.
 * atan takes the double atan of hi and one Newton step on tan y = x (through
 * pi/2 - atan(1/|x|) above 1), about 2^-104 relative; asin and acos are built
 * on atan, about 2^-104 relative away from +-1 and degrading as the
 * functions' own conditioning near +-1.  Special values: NaN and infinities
 * give the canonical NaN for sin, cos and tan; atan of +-inf is the +-pi/2
 * pair; asin and acos outside [-1, 1] give the canonical NaN. */

/* ---- sine, cosine, tangent ------------------------------------------------ */

/* Polynomials on the reduced argument r (|r| <= pi/4 plus rounding) and the
 * choice and signs of the outputs by the quadrant q = k mod 4.  Exactly,
 * the polynomials match sin r and cos r to 2^-107 relative on that range. */
/* tandra_mul for factors whose high words are at most 2^996 in magnitude
 * and whose product is finite: there its overflow branch and the split
 * guard of tandra_exact_mul_err never fire, and what is left is the same
 * sequence of operations, so the same bits, without the tests. */
TANDRA_INLINE tandra _tandra_mul_in_range(tandra a, tandra b)
{
    double ahi, alo, bhi, blo, p, e, final_hi, final_lo;
    tandra_extract(a, &ahi, &alo);
    tandra_extract(b, &bhi, &blo);
    p = _tandra_rn(ahi * bhi);
    e = _tandra_dekker_err(ahi, bhi, p) + (_tandra_rn(ahi * blo) + _tandra_rn(alo * bhi));
    final_hi = p + e;
    final_lo = e - (final_hi - p);
    return tandra_from_hi_lo(final_hi, final_lo);
}

/* The kernel's products: with small set (|r| <= 1, so every factor below
 * stays under 12 in magnitude) the test-free product, otherwise tandra_mul.
 * small is a constant at every call, so each kernel is compiled for one. */
TANDRA_INLINE tandra _tandra_sincos_mul(tandra a, tandra b, int small)
{
    return small ? _tandra_mul_in_range(a, b) : tandra_mul(a, b);
}

TANDRA_INLINE tandra _tandra_sin_poly(tandra r, tandra rsq, int small)
{
    const tandra one = tandra_from_double(1.0);
    tandra s_sin;
    int j;
    s_sin = _tandra_from_raw(_tandra_sin_coefs_n4[11]);
#pragma GCC unroll 11
    for (j = 10; j >= 0; --j)
        s_sin = tandra_add(_tandra_from_raw(_tandra_sin_coefs_n4[j]), _tandra_sincos_mul(s_sin, rsq, small));
    return _tandra_sincos_mul(r, tandra_add(one, _tandra_sincos_mul(s_sin, rsq, small)), small);
}

TANDRA_INLINE tandra _tandra_cos_poly(tandra rsq, int small)
{
    const tandra one = tandra_from_double(1.0);
    tandra s_cos;
    int j;
    s_cos = _tandra_from_raw(_tandra_cos_coefs_n4[11]);
#pragma GCC unroll 11
    for (j = 10; j >= 0; --j)
        s_cos = tandra_add(_tandra_from_raw(_tandra_cos_coefs_n4[j]), _tandra_sincos_mul(s_cos, rsq, small));
    return tandra_add(one, _tandra_sincos_mul(s_cos, rsq, small));
}

/* Both polynomials, their Horner steps interleaved: the two chains are
 * independent, and side by side the processor overlaps them (one after the
 * other, each chain fills the out-of-order window alone).  Same operations,
 * same bits as _tandra_sin_poly and _tandra_cos_poly. */
TANDRA_INLINE void _tandra_sincos_poly(tandra r, int q, tandra *s, tandra *c, int small)
{
    const tandra one = tandra_from_double(1.0);
    tandra rsq, s_sin, s_cos, sin_r, cos_r;
    int j;
    rsq = _tandra_sincos_mul(r, r, small);
    s_sin = _tandra_from_raw(_tandra_sin_coefs_n4[11]);
    s_cos = _tandra_from_raw(_tandra_cos_coefs_n4[11]);
#pragma GCC unroll 11
    for (j = 10; j >= 0; --j) {
        s_sin = tandra_add(_tandra_from_raw(_tandra_sin_coefs_n4[j]), _tandra_sincos_mul(s_sin, rsq, small));
        s_cos = tandra_add(_tandra_from_raw(_tandra_cos_coefs_n4[j]), _tandra_sincos_mul(s_cos, rsq, small));
    }
    sin_r = _tandra_sincos_mul(r, tandra_add(one, _tandra_sincos_mul(s_sin, rsq, small)), small);
    cos_r = tandra_add(one, _tandra_sincos_mul(s_cos, rsq, small));
    switch (q) {
    case 0:
        *s = sin_r;
        *c = cos_r;
        break;
    case 1:
        *s = cos_r;
        *c = tandra_neg(sin_r);
        break;
    case 2:
        *s = tandra_neg(sin_r);
        *c = tandra_neg(cos_r);
        break;
    default:
        *s = tandra_neg(cos_r);
        *c = sin_r;
        break;
    }
}

/* A reduced argument beyond 1 in magnitude comes only from a pair that is
 * not in normal form; it takes the fully tested products. */
TANDRA_NOINLINE void _tandra_sincos_kernel_wide(tandra r, int q, tandra *s, tandra *c)
{
    _tandra_sincos_poly(r, q, s, c, 0);
}

TANDRA_NOINLINE tandra _tandra_sin_or_cos_wide(tandra r, int use_cos)
{
    tandra rsq = tandra_mul(r, r);
    return use_cos ? _tandra_cos_poly(rsq, 0) : _tandra_sin_poly(r, rsq, 0);
}

/* sin r (use_cos = 0) or cos r (use_cos = 1) from its polynomial. */
TANDRA_INLINE tandra _tandra_sin_or_cos(tandra r, int use_cos)
{
    tandra rsq;
    if (!(fabs(_mm_cvtsd_f64(r)) <= 1.0))
        return _tandra_sin_or_cos_wide(r, use_cos);
    rsq = _tandra_mul_in_range(r, r);
    return use_cos ? _tandra_cos_poly(rsq, 1) : _tandra_sin_poly(r, rsq, 1);
}

/* The polynomials on the reduced argument r (|r| <= pi/4 plus rounding) and
 * the choice and signs of the outputs by the quadrant q = k mod 4. */
TANDRA_INLINE void _tandra_sincos_kernel(tandra r, int q, tandra *s, tandra *c)
{
    if (!(fabs(_mm_cvtsd_f64(r)) <= 1.0)) {
        _tandra_sincos_kernel_wide(r, q, s, c);
        return;
    }
    _tandra_sincos_poly(r, q, s, c, 1);
}

/* ==== exact argument reduction ============================================
 *
 * For |hi| > 2^53 (and pairs out of normal form that reach there) the
 * reduction x - k pi/2 is exact in fixed point: each word d = m 2^e is
 * multiplied by the bits of 2/pi that matter (from position e - 1 on, the
 * table _tandra_two_over_pi_bits) into 2 integer and 318 fraction bits mod
 * 4, the two words' products are summed, the nearest integer's quadrant is
 * split off, and the fraction, rounded to 106 bits, is multiplied by the
 * pi/2 pair.  r is within about 2^-104 relative plus 2^-314 absolute for
 * every finite x; a NaN or infinite low word gives the canonical NaN. */

/* Payne-Hanek reduction.  A value v is kept as the fixed-point number
 * V = v * 2/pi mod 4 with 2 integer and 318 fraction bits, in ten 32-bit
 * digits (digit 0 least significant). */
enum { _TANDRA_PH_DIGITS = 10 };

/* Bits p+1 ... p+32 of the binary fraction of 2/pi; positions <= 0 (and past
 * the table) read as zero. */
TANDRA_INLINE unsigned int _tandra_two_over_pi_window(int p)
{
    const int nchunks = (int)(sizeof _tandra_two_over_pi_bits / sizeof _tandra_two_over_pi_bits[0]);
    int j = (p >= 0) ? p / 32 : -((31 - p) / 32); /* floor(p / 32) */
    int sh = p - 32 * j;
    unsigned long long a = (j >= 0 && j < nchunks) ? _tandra_two_over_pi_bits[j] : 0u;
    unsigned long long b = (j + 1 >= 0 && j + 1 < nchunks) ? _tandra_two_over_pi_bits[j + 1] : 0u;
    return (unsigned int)((((a << 32) | b) << sh) >> 32);
}

/* z = d * 2/pi mod 4 for a finite double d.  Writing |d| = m * 2^e with m an
 * integer below 2^53, the bits of 2/pi at positions up to e-2 give multiples
 * of 4 and are skipped; the window starts at bit e-1.  Every partial product
 * of m with the twelve 32-bit chunks that reach the result is formed exactly;
 * only what falls below digit 0 is cut, so z lies within 2^-317 below the
 * true value (above it for negative d). */
TANDRA_INLINE void _tandra_two_over_pi_mod4(double d, unsigned int *z)
{
    const int n = _TANDRA_PH_DIGITS;
    unsigned long long col[_TANDRA_PH_DIGITS + 3]; /* digits -3 .. n-1 */
    unsigned long long m, ml, mh, t;
    int e, i, cidx;
    double f = frexp(fabs(d), &e);
    m = (unsigned long long)(f * 0x1p53);
    e -= 53;
    ml = m & 0xffffffffu;
    mh = m >> 32;
    for (i = 0; i < n + 3; ++i)
        col[i] = 0;
    /* chunk c carries weight 2^(32 (n-1-c)) digits; digit index + 3 = column */
    for (cidx = 0; cidx < n + 2; ++cidx) {
        unsigned long long g = _tandra_two_over_pi_window(e - 2 + 32 * cidx);
        int lo_col = n - 1 - cidx + 3;
        t = ml * g;
        col[lo_col] += t & 0xffffffffu;
        if (lo_col + 1 < n + 3)
            col[lo_col + 1] += t >> 32;
        t = mh * g;
        if (lo_col + 1 < n + 3)
            col[lo_col + 1] += t & 0xffffffffu;
        if (lo_col + 2 < n + 3)
            col[lo_col + 2] += t >> 32;
    }
    for (i = 0; i < n + 2; ++i) {
        col[i + 1] += col[i] >> 32;
        col[i] &= 0xffffffffu;
    }
    for (i = 0; i < n; ++i)
        z[i] = (unsigned int)col[i + 3]; /* the top digit keeps its low 32 bits: mod 4 */
    if (d < 0.0) {
        unsigned long long carry = 1;
        for (i = 0; i < n; ++i) {
            t = (unsigned long long)(unsigned int)~z[i] + carry;
            z[i] = (unsigned int)t;
            carry = t >> 32;
        }
    }
}

/* Bits lsb ... lsb+52 of the digit string u (positions below 0 read as 0). */
TANDRA_INLINE unsigned long long _tandra_ph_bits53(const unsigned int *u, int lsb)
{
    unsigned long long v = 0;
    int i;
    for (i = 52; i >= 0; --i) {
        int b = lsb + i;
        v <<= 1;
        if (b >= 0)
            v |= (u[b >> 5] >> (b & 31)) & 1u;
    }
    return v;
}

/* x - k*pi/2 for the k nearest x*2/pi, with q = k mod 4, for any finite x
 * (meant for |hi| > 2^53, where a double-double pi/2 is far too short).
 * Both words enter exactly: their products with 2/pi mod 4 are summed in
 * fixed point, so cancellation between them costs nothing.  The fraction
 * keeps 318 bits (absolute error below 2^-315 before the conversion), is
 * rounded to 106 bits and multiplied by the pi/2 pair: relative error of r
 * about 2^-104, plus 2^-314 absolute. */
TANDRA_NOINLINE tandra _tandra_rem_pio2_huge(tandra x, int *q)
{
    const int n = _TANDRA_PH_DIGITS;
    const int frac_bits = 32 * _TANDRA_PH_DIGITS - 2;
    unsigned int zh[_TANDRA_PH_DIGITS], zl[_TANDRA_PH_DIGITS], u[_TANDRA_PH_DIGITS];
    unsigned long long t, carry, borrow;
    double hi, lo, f1, f2, f3;
    int i, top, negative;
    tandra f, r;

    tandra_extract(x, &hi, &lo);
    if (!(fabs(lo) <= DBL_MAX)) { /* a pair out of normal form with a NaN or infinite low word */
        *q = 0;
        return _tandra_nan_pair();
    }
    _tandra_two_over_pi_mod4(hi, zh);
    _tandra_two_over_pi_mod4(lo, zl);
    /* Y = zh + zl + 1/2 mod 4: the top two bits give the quadrant of the
     * nearest integer, the rest is frac(Y) = f + 1/2 with f in [-1/2, 1/2) */
    carry = 0;
    for (i = 0; i < n; ++i) {
        t = (unsigned long long)zh[i] + zl[i] + carry + (i == n - 1 ? 0x20000000u : 0u);
        u[i] = (unsigned int)t;
        carry = t >> 32;
    }
    *q = (int)(u[n - 1] >> 30);
    u[n - 1] &= 0x3fffffffu;
    negative = !(u[n - 1] & 0x20000000u);
    if (!negative) {
        u[n - 1] &= 0x1fffffffu; /* f = frac - 1/2 */
    } else {
        borrow = 0; /* |f| = 1/2 - frac */
        for (i = 0; i < n; ++i) {
            t = (i == n - 1 ? 0x20000000ull : 0ull) - u[i] - borrow;
            u[i] = (unsigned int)t;
            borrow = (t >> 32) & 1u;
        }
    }
    top = -1;
    for (i = n - 1; i >= 0 && top < 0; --i)
        if (u[i])
            top = 32 * i + 31 - __builtin_clz(u[i]);
    if (top < 0)
        return tandra_from_double(0.0);
    f1 = ldexp((double)_tandra_ph_bits53(u, top - 52), top - 52 - frac_bits);
    f2 = ldexp((double)_tandra_ph_bits53(u, top - 105), top - 105 - frac_bits);
    f3 = ldexp((double)_tandra_ph_bits53(u, top - 158), top - 158 - frac_bits);
    f = tandra_add(tandra_from_hi_lo(f1, f2), tandra_from_double(f3));
    r = tandra_mul(f, _tandra_from_raw(_tandra_pi_over_2_raw));
    return negative ? tandra_neg(r) : r;
}

/* The reduced argument r = x - k pi/2 and q = k mod 4 for a finite x: the
 * pi/2 pair up to |hi| = 2^53, the exact reduction above. */
TANDRA_INLINE int _tandra_rem_pio2(tandra x, double hi, tandra *r)
{
    const double large_bound = 0x1p53;
    double x_scaled_hi, k_double;
    long long k;
    int q;
    tandra x_scaled;
    if (fabs(hi) > large_bound) {
        *r = _tandra_rem_pio2_huge(x, &q);
        return q;
    }
    x_scaled = tandra_mul(x, _tandra_from_raw(_tandra_two_over_pi_raw));
    x_scaled_hi = _mm_cvtsd_f64(x_scaled);
    k_double = round(x_scaled_hi);
    if (!(fabs(k_double) <= large_bound)) {
        /* only a pair out of normal form, whose low word carries it past 2^53
         * (or is NaN or infinite), gets here: reduce both words exactly */
        *r = _tandra_rem_pio2_huge(x, &q);
        return q;
    }
    k = (long long)k_double;
    *r = tandra_sub(x, tandra_mul(tandra_from_double(k_double), _tandra_from_raw(_tandra_pi_over_2_raw)));
    q = (int)(k % 4);
    if (q < 0)
        q += 4;
    return q;
}

/* Sine and cosine together.  For |hi| <= 2^53 the reduction uses the pi/2
 * pair: r carries an absolute error of about 2^-106 |x| (the pair k*pi/2
 * rounded at the size of x), so sin and cos are within about 2^-104 relative
 * below |x| = pi/4 and 2^-105 |x| absolute beyond (2e-26 at |x| = 1e6, 1e-16
 * near 2^53).  Above 2^53 the exact reduction gives about 2^-104 relative
 * (2^-314 absolute near a zero).  NaN and infinities give (NaN, 0).
 *
 * The bound is 2^53 and not higher because k is read from the double
 * x_scaled_hi: past |x*2/pi| = 2^53 its spacing exceeds 1, k misses the
 * nearest integer by hundreds near 1e18, and the polynomials, fitted for
 * |r| <= pi/4, return values like 1e44. */
TANDRA_INLINE void tandra_sincos(tandra x, tandra *s, tandra *c)
{
    double hi, lo;
    int q;
    tandra r;

    tandra_extract(x, &hi, &lo);
    if (hi != hi || _tandra_dbl_isinf(hi)) {
        *s = _tandra_nan_pair();
        *c = *s;
        return;
    }
    q = _tandra_rem_pio2(x, hi, &r);
    _tandra_sincos_kernel(r, q, s, c);
}

/* The sine of tandra_sincos, evaluating only the polynomial that quadrant q
 * selects (sin r for even q, cos r for odd q): the same bits in half the
 * time. */
TANDRA_INLINE tandra tandra_sin(tandra x)
{
    double hi, lo;
    int q;
    tandra r, res;
    tandra_extract(x, &hi, &lo);
    if (hi != hi || _tandra_dbl_isinf(hi))
        return _tandra_nan_pair();
    q = _tandra_rem_pio2(x, hi, &r);
    res = _tandra_sin_or_cos(r, q & 1);
    return (q & 2) ? tandra_neg(res) : res;
}

/* The cosine of tandra_sincos, again with the one polynomial it needs:
 * cos r, -sin r, -cos r, sin r for q = 0, 1, 2, 3. */
TANDRA_INLINE tandra tandra_cos(tandra x)
{
    double hi, lo;
    int q;
    tandra r, res;
    tandra_extract(x, &hi, &lo);
    if (hi != hi || _tandra_dbl_isinf(hi))
        return _tandra_nan_pair();
    q = _tandra_rem_pio2(x, hi, &r);
    res = _tandra_sin_or_cos(r, !(q & 1));
    return (q == 1 || q == 2) ? tandra_neg(res) : res;
}

/* s / c; where c is an exact zero the division's zero-divisor rule applies. */
TANDRA_INLINE tandra tandra_tan(tandra x)
{
    tandra s, c;
    tandra_sincos(x, &s, &c);
    return tandra_div(s, c);
}

/* ---- arctangent ------------------------------------------------------------ */

/* For |x| <= 1: the double atan of hi (about 53 good bits) and one Newton
 * step on tan y = x, y + (x cos y - sin y) cos y, which doubles them. */
TANDRA_INLINE tandra _tandra_atan_near_zero(tandra x)
{
    double hi, lo;
    tandra y, sy, cy, term;
    tandra_extract(x, &hi, &lo);
    y = tandra_from_double(atan(hi));
    tandra_sincos(y, &sy, &cy);
    term = tandra_sub(tandra_mul(x, cy), sy);
    y = tandra_add(y, tandra_mul(term, cy));
    return y;
}

/* Arctangent in [-pi/2, pi/2], about 2^-104 relative; above |hi| = 1 through
 * pi/2 - atan(1/|x|).  NaN gives (NaN, 0), +-inf the +-pi/2 pair. */
TANDRA_INLINE tandra tandra_atan(tandra x)
{
    const tandra one = tandra_from_double(1.0);
    const tandra pi_over_2 = _tandra_from_raw(_tandra_pi_over_2_raw);
    double hi, lo;
    tandra abs_x, inv_x, atan_inv, res;
    tandra_extract(x, &hi, &lo);
    if (hi != hi)
        return _tandra_nan_pair();
    if (_tandra_dbl_isinf(hi))
        return hi > 0.0 ? pi_over_2 : tandra_neg(pi_over_2);
    if (fabs(hi) > 1.0) {
        abs_x = hi > 0.0 ? x : tandra_neg(x);
        inv_x = tandra_div(one, abs_x);
        atan_inv = _tandra_atan_near_zero(inv_x);
        res = tandra_sub(pi_over_2, atan_inv);
        return hi > 0.0 ? res : tandra_neg(res);
    }
    return _tandra_atan_near_zero(x);
}

TANDRA_NOINLINE void _tandra_atan2_rescale(tandra *y, tandra *x, double yhi, double xhi);

/* Angle of the point (x, y) in [-pi, pi], about 2^-104 relative wherever
 * the result is above 2^-969 (below, the low word is subnormal).  Signed
 * zeros pick the axis directions; infinities go through the quotient y/x.
 * The quotient y/x forms the remainder y - q x, whose words are of the
 * size of y down to 2^-106 |y|: below |y| = 2^-916 they leave the normal
 * range and the quotient loses digits (2^-1074 / |y| relative: 1e-17 at
 * atan2(1e-306, 1e-200)).  There both arguments are first scaled by the
 * same power of two (see _tandra_atan2_rescale), which leaves the angle as
 * it is; elsewhere the formula runs unscaled. */
TANDRA_INLINE tandra tandra_atan2(tandra y, tandra x)
{
    const tandra pi = _tandra_from_raw(_tandra_pi_raw);
    const tandra pi_over_2 = _tandra_from_raw(_tandra_pi_over_2_raw);
    double yhi, ylo, xhi, xlo;
    tandra_extract(y, &yhi, &ylo);
    tandra_extract(x, &xhi, &xlo);
    if (yhi != yhi || xhi != xhi)
        return _tandra_nan_pair();
    if (xhi == 0.0 && xlo == 0.0 && yhi == 0.0 && ylo == 0.0) {
        if (!signbit(xhi))
            return tandra_from_hi_lo(signbit(yhi) ? -0.0 : 0.0, 0.0);
        return signbit(yhi) ? tandra_neg(pi) : pi;
    }
    if (fabs(yhi) < 0x1p-916 && yhi != 0.0 && xhi != 0.0 && fabs(xhi) <= DBL_MAX)
        _tandra_atan2_rescale(&y, &x, yhi, xhi);
    if (xhi > 0.0)
        return tandra_atan(tandra_div(y, x));
    if (xhi < 0.0) {
        if (yhi >= 0.0)
            return tandra_add(tandra_atan(tandra_div(y, x)), pi);
        return tandra_sub(tandra_atan(tandra_div(y, x)), pi);
    }
    return yhi > 0.0 ? pi_over_2 : tandra_neg(pi_over_2);
}

/* y and x times 2^k, the same k for both: y brought up to about 1, but x
 * kept below 2^1000, so that neither the quotient nor its remainder leaves
 * the normal range (the scalings are exact: only upwards, by at most
 * 2^1074, and x is nonzero and finite).  Where the unscaled remainder stayed
 * normal the scaled formula gives the same bits, every operation being
 * exactly scaled (also measured from |y| = 2^-960 up, where the remainder's
 * low words are subnormal but still exact).  When x limits k and y stays below 2^-916, |y/x| is
 * below 2^-1916: the angle is 0 or +-pi to far below its precision. */
TANDRA_NOINLINE void _tandra_atan2_rescale(tandra *y, tandra *x, double yhi, double xhi)
{
    int k_y = -ilogb(yhi), k_x = 1000 - ilogb(xhi);
    int k = k_y < k_x ? k_y : k_x;
    double f1, f2;
    if (k <= 0)
        return;
    /* 2^k as two factors, each a normal power of two (k can reach 1074) */
    f1 = ldexp(1.0, k / 2);
    f2 = ldexp(1.0, k - k / 2);
    *y = _tandra_scale(_tandra_scale(*y, f1), f2);
    *x = _tandra_scale(_tandra_scale(*x, f1), f2);
}

/* ---- arcsine, arccosine -------------------------------------------------- */

/* Outside [-1, 1] as judged by both words, and for NaN and infinities. */
TANDRA_INLINE int _tandra_asin_acos_domain_error(double hi, double lo)
{
    return hi != hi || _tandra_dbl_isinf(hi) || hi > 1.0 || hi < -1.0 || (hi == 1.0 && lo > 0.0) ||
           (hi == -1.0 && lo < 0.0);
}

/* 1 - x^2 for |x| <= 1.  Up to |hi| = 1/2 as 1 - x*x, which is accurate
 * there (x*x <= 1/4, no cancellation).  Beyond, 1 - x*x cancels the leading
 * bits of x*x and leaves its 2^-106 absolute rounding error as a large
 * relative one (1.4e-17 in acos(1 - 2^-54)); (1 - x)(1 + x) instead:
 * 1 - hi is exact there (Sterbenz), so 1 - x and 1 + x each carry only the
 * relative rounding of one addition, and the product is good to a few units
 * of 2^-106 relative however near |x| is to 1. */
TANDRA_INLINE tandra _tandra_one_minus_sqr(tandra x, double hi)
{
    const tandra one = tandra_from_double(1.0);
    if (fabs(hi) > 0.5)
        return tandra_mul(tandra_sub(one, x), tandra_add(one, x));
    return tandra_sub(one, tandra_mul(x, x));
}

/* atan(x / sqrt(1 - x^2)) with 1 - x^2 as above: within 8.5 units of
 * 2^-106 relative for |x| up to 1/2, 6.7 on 1/2 < |x| < 0.999 and 1.2 up to 1 (the
 * quotient is large there, where atan is insensitive to its relative error);
 * the largest errors of bench/accuracy.cpp's sweeps, 100,000 arguments per
 * range, and of the hard cases in the tests.
 * Outside [-1, 1] (by both words), NaN and infinities give (NaN, 0);
 * +-1 gives +-pi/2. */
TANDRA_INLINE tandra tandra_asin(tandra x)
{
    const tandra pi_over_2 = _tandra_from_raw(_tandra_pi_over_2_raw);
    double hi, lo;
    tandra denom;
    tandra_extract(x, &hi, &lo);
    if (_tandra_asin_acos_domain_error(hi, lo))
        return _tandra_nan_pair();
    if (hi == 1.0 && lo == 0.0)
        return pi_over_2;
    if (hi == -1.0 && lo == 0.0)
        return tandra_neg(pi_over_2);
    denom = tandra_sqrt(_tandra_one_minus_sqr(x, hi));
    return tandra_atan(tandra_div(x, denom));
}

/* atan(sqrt(1 - x^2) / x), through pi - acos(-x) for negative x so that the
 * result stays in [0, pi], with 1 - x^2 as above.  Within 3.7 units of
 * 2^-106 relative where |x| <= 1/2, and within 9.6 on (1/2, 1) (the largest
 * errors of bench/accuracy.cpp's sweeps, 100,000 arguments per range), where
 * acos(1 - d) ~ sqrt(2d) is well conditioned: each factor of the quotient
 * carries only its own rounding.  Outside [-1, 1], NaN and infinities give
 * (NaN, 0); 1 gives 0, -1 pi, 0 pi/2. */
TANDRA_INLINE tandra tandra_acos(tandra x)
{
    double hi, lo;
    tandra num;
    tandra_extract(x, &hi, &lo);
    if (_tandra_asin_acos_domain_error(hi, lo))
        return _tandra_nan_pair();
    if (hi == 1.0 && lo == 0.0)
        return tandra_from_hi_lo(0.0, 0.0);
    if (hi == -1.0 && lo == 0.0)
        return _tandra_from_raw(_tandra_pi_raw);
    if (hi == 0.0 && lo == 0.0)
        return _tandra_from_raw(_tandra_pi_over_2_raw);
    num = tandra_sqrt(_tandra_one_minus_sqr(x, hi));
    if (hi > 0.0 || (hi == 0.0 && lo > 0.0))
        return tandra_atan(tandra_div(num, x));
    return tandra_sub(_tandra_from_raw(_tandra_pi_raw), tandra_atan(tandra_div(num, tandra_neg(x))));
}

#ifdef __cplusplus
}
#endif

#include "tandra_fp_end.h"

/* @@ log1p, expm1, log2, log10, exp2, cbrt, hypot, asinh, acosh, atanh @@ */
#include "tandra_math_more.h"
/* @@ erf, erfc, tgamma, lgamma @@ */
#include "tandra_special.h"

#endif /* TANDRA_MATH_H */
