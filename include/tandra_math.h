/* tandra_math.h -- elementary functions of the function layer. */
#ifndef TANDRA_MATH_H
#define TANDRA_MATH_H

#include "tandra.h"
#include "tandra_consts.h"
#include "tandra_utils.h"

#include "tandra_fp_begin.h"

#ifdef __cplusplus
extern "C" {
#endif

/* @@ exponential, logarithm, power, hyperbolic, rounding @@ */

/* ---- exponential --------------------------------------------------------- */

/* e^x * 2^shift for hi (the high word of x) within the thresholds of
 * tandra_exp.  k = round(16 x / ln2) = 16 m + i, r = x - k ln2/16, |r| <= ln2/32;
 * e^x = 2^m 2^(i/16) e^r with e^r from a degree-12 polynomial.  Each half of
 * the result is scaled by ldexp separately: an overflowing high half becomes
 * inf, subnormal halves keep what ldexp can keep. */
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
    return tandra_from_hi_lo(ldexp(res_hi, (int)m + shift), ldexp(res_lo, (int)m + shift));
}

/* e^x.  Relative error about 1e-32 near 0, growing to about 1e-29 for
 * arguments in the hundreds (k * ln2/16 carries the constant's own error).
 * Below about -670 the low word of the result is subnormal and precision
 * falls with it (about 1e-20 at -700).  hi > 709.782712893384 gives
 * (+inf, 0), hi < -745.1332191019411 gives (0, 0), a NaN hi the canonical
 * quiet NaN; the low word is not examined for these. */
TANDRA_INLINE tandra tandra_exp(tandra x)
{
    double hi, lo;
    tandra_extract(x, &hi, &lo);
    if (hi != hi)
        return tandra_from_hi_lo(__builtin_nan(""), 0.0);
    if (hi > 0x1.62e42fefa39efp+9) /* 709.782712893384 ~ ln DBL_MAX */
        return tandra_from_hi_lo(__builtin_inf(), 0.0);
    if (hi < -0x1.74910d52d3051p+9) /* -745.1332191019411 */
        return tandra_from_hi_lo(0.0, 0.0);
    return _tandra_exp_reduced(x, hi, 0);
}

/* ---- natural logarithm ----------------------------------------------------- */

/* Halley steps y <- y + 2 (x - e^y) / (x + e^y) from y = log(hi).  One step
 * takes the double start to full precision; a second runs only when the first
 * correction exceeds 0.001 (a pair whose low word moves it far from hi). */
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

/* ln x, about 1e-32 relative (1e-30 or better for every positive normal and
 * subnormal argument).  NaN, negative arguments and (0, negative) give the
 * canonical NaN, zero gives (-inf, 0), +inf gives (+inf, 0). */
TANDRA_INLINE tandra tandra_log(tandra x)
{
    double hi, lo;
    tandra_extract(x, &hi, &lo);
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
    if (hi != hi || hi < 0.0 || (hi == 0.0 && lo < 0.0))
        return tandra_from_hi_lo(__builtin_nan(""), 0.0);
    if (hi == 0.0) {
        /* (0, lo > 0) is not in normal form; it stands for lo */
        if (lo > 0.0)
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

/* The integer test of the exponent: integral high word, zero low word and
 * |e| <= 9e18 (safe for the conversion to int64).  Sets *rounded_e. */
TANDRA_INLINE int _tandra_pow_is_int(double ehi, double elo, double *rounded_e)
{
    *rounded_e = round(ehi);
    return *rounded_e == ehi && elo == 0.0 && fabs(*rounded_e) <= 0x1.f399b1438a100p+62; /* 9e18 */
}

/* base^exp = e^(exp ln base), with the accuracy of the logarithm and the
 * exponential (the error of ln base is multiplied by |exp ln base|).  A zero
 * exponent gives 1 whatever the base; zero bases follow the sign rule for odd
 * integral exponents; a negative base needs an integral exponent, else NaN.
 * Integral cases are not exact in general. */
TANDRA_INLINE tandra tandra_pow(tandra base, tandra exp)
{
    double bhi, blo, ehi, elo, rounded_e;
    tandra_extract(base, &bhi, &blo);
    tandra_extract(exp, &ehi, &elo);

    if (ehi == 0.0 && elo == 0.0)
        return tandra_from_double(1.0);

    if (bhi == 0.0 && blo == 0.0) {
        int is_odd = 0, is_neg_base;
        if (_tandra_pow_is_int(ehi, elo, &rounded_e))
            is_odd = (int)(((long long)rounded_e) & 1);
        is_neg_base = signbit(bhi) ? 1 : 0;
        if (ehi < 0.0)
            return tandra_from_hi_lo(is_odd && is_neg_base ? -__builtin_inf() : __builtin_inf(), 0.0);
        if (is_odd && is_neg_base)
            return tandra_from_hi_lo(-0.0, -0.0);
        return tandra_from_hi_lo(0.0, 0.0);
    }

    if (bhi < 0.0 || (bhi == 0.0 && blo < 0.0)) {
        long long e_int;
        tandra abs_base, res;
        if (!_tandra_pow_is_int(ehi, elo, &rounded_e))
            return tandra_from_hi_lo(__builtin_nan(""), 0.0);
        e_int = (long long)rounded_e;
        abs_base = tandra_abs(base);
        res = tandra_exp(tandra_mul(exp, tandra_log(abs_base)));
        if (e_int & 1)
            return tandra_neg(res);
        return res;
    }

    return tandra_exp(tandra_mul(exp, tandra_log(base)));
}

/* ---- hyperbolic functions ---------------------------------------------------- */

TANDRA_NOINLINE tandra _tandra_sinhcosh_big(tandra x, double hi, int odd);

/* sinh x.  Below |hi| = 1e-4 the series x + x^3/6 + x^5/120 (about 1e-32, at
 * worst 2e-28 just below the threshold); above, (e^x - 1/e^x)/2 with the
 * accuracy of e^x (about 1e-29 up to +-680; for large negative arguments the
 * subnormal low word of e^x costs precision, 1e-20 at -700).  Finite up to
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
    if (fabs(hi) >= 0x1.62e42fefa39efp+9)
        return _tandra_sinhcosh_big(x, hi, 1);
    ex = tandra_exp(x);
    emx = tandra_div(one, ex);
    return tandra_mul(tandra_sub(ex, emx), half);
}

/* cosh x = (e^x + 1/e^x)/2, with the accuracy of e^x (see sinh); no series
 * branch.  Finite up to |x| near 710.4758.  NaN comes back unchanged,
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
    if (fabs(hi) >= 0x1.62e42fefa39efp+9)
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
 * up to 5e-26 just below the threshold); above, (e^x - 1/e^x)/(e^x + 1/e^x),
 * about 1e-31.  Saturates to +-1 where an exponential is infinite and for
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
        if (hi < 0.0 || (hi == 0.0 && lo < 0.0))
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
    if (hi < 0.0 || (hi == 0.0 && lo < 0.0))
        return tandra_ceil(tandra_sub(x, half));
    return tandra_floor(tandra_add(x, half));
}

/* a - trunc(a/b) b, the sign of a, by one division (no iterative reduction):
 * exact while the integer part of the quotient is well inside 106 bits;
 * beyond, it carries the rounding error of trunc(a/b) * b.  b = 0 gives NaN,
 * b = +-inf gives (NaN, NaN) for finite a. */
TANDRA_INLINE tandra tandra_fmod(tandra a, tandra b)
{
    tandra quotient = tandra_div(a, b);
    tandra t = tandra_trunc(quotient);
    return tandra_sub(a, tandra_mul(t, b));
}


/* @@ sine, cosine, tangent, arctangent, arcsine, arccosine @@ */

#ifdef __cplusplus
}
#endif

#include "tandra_fp_end.h"

#endif /* TANDRA_MATH_H */
