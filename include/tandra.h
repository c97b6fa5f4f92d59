/* tandra.h -- the double-double value type and its core arithmetic.
 *
 * A value is the unevaluated sum hi + lo of two binary64 numbers held in one
 * SSE2 register (lane 0 = hi, lane 1 = lo).  The results of add, sub, mul and
 * div are in normal form: hi = fl(hi + lo), lo = the remainder.
 *
 * Everything here is header-defined and must be compiled without contraction
 * of multiply-add pairs; see tandra_fp_begin.h.  Valid C11 and C++17.
 *
 * Contracts of the core operations.  Errors are relative, in units of
 * 2^-106 (u^2 for u = 2^-53), for operands in normal form whose words and
 * result words stay normal doubles; "tests" is the bound the test suite
 * holds on random operands, "seen" the largest error over 300000 random
 * operand pairs with exponents in [-300, 300].
 *
 *   operation    algorithm                                     tests  seen
 *   add, sub     sloppy double-word addition: two-sum of the
 *                high words, the low words added in one
 *                rounded sum, one fast two-sum to normalise
 *                  operands of one sign (for sub: opposite)    3      1.8
 *                  operands of opposite sign (cancellation)    none: unbounded, see below
 *   mul          Dekker product: exact ahi*bhi by the 27-bit
 *                split (tandra_exact_mul_err), the cross
 *                products ahi*blo + alo*bhi rounded, alo*blo
 *                dropped, one fast two-sum                     8      3.9
 *   div          long division with one correction: q1 =
 *                ahi/bhi, the remainder a - q1*b in
 *                double-double, q2 = remainder/bhi, q1 + q2    8      6.5
 *   sqrt         one Newton step from the double 1/sqrt(hi)
 *                (tandra_sqrt)                                 12     8.1
 *   neg, abs     exact (sign bits only)                        0      0
 *   comparison   exact: by the high words, then the low words
 *
 * The sloppy addition is the fast variant: it adds the two low words in one
 * rounding, so when operands of opposite sign cancel in their high words,
 * the error of that rounding (up to 2^-106 of the operands) is not reduced
 * with the result and the relative error has no bound.  Worked example:
 *     a = (2, -2^-53)                 =  1.99999999999999988897769753748434596
 *     b = (-(2 - 2^-52), -2^-53 + 2^-106) = -1.99999999999999988897769753748433363
 *     a + b = 2^-106 exactly          =  1.2325951644078309459558258832543535e-32
 * tandra_add(a, b) gives (0, 0): the low words' sum -2^-52 + 2^-106 is a tie
 * and rounds to -2^-52, which cancels the high words' 2^-52, and with it goes
 * every digit of the result.  The error stays within the bound whenever the
 * low words add without rounding, as they do for operands of one sign
 * whose exponents are close.
 *
 * No bound either: results or words in the subnormal range (the low word
 * loses bits first, from about 1e-292 down), operands not in normal form,
 * and special values, which follow the rules at each function.  Results
 * that reach 2^1023 take the scaled paths below and stay accurate.
 */
#ifndef TANDRA_H
#define TANDRA_H

#include <emmintrin.h>
#include <float.h>
#include <math.h>

#include "tandra_fp_begin.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef __m128d tandra;

/* ---- construction and access ------------------------------------------ */

TANDRA_INLINE tandra tandra_from_hi_lo(double hi, double lo)
{
    return _mm_set_pd(lo, hi);
}

TANDRA_INLINE tandra tandra_from_double(double d)
{
    return _mm_set_pd(0.0, d);
}

TANDRA_INLINE void tandra_extract(tandra x, double *hi, double *lo)
{
    *hi = _mm_cvtsd_f64(x);
    *lo = _mm_cvtsd_f64(_mm_unpackhi_pd(x, x));
}

/* A double is infinite for the library when |x| > DBL_MAX (false for NaN). */
TANDRA_INLINE int _tandra_dbl_isinf(double x)
{
    return fabs(x) > DBL_MAX;
}

/* The canonical NaN of the special-value branches: the positive quiet NaN
 * 0x7ff8000000000000 with a zero low word.  (NaN operands that run through
 * the formulas give NaN in both words instead.) */
TANDRA_INLINE tandra _tandra_nan_pair(void)
{
    return tandra_from_hi_lo(__builtin_nan(""), 0.0);
}

/* Whether the pair hi + lo is below zero: hi < 0, or hi is a zero of either
 * sign and lo < 0 (a pair outside normal form).  False for NaN and for both
 * zeros. */
TANDRA_INLINE int _tandra_pair_is_negative(double hi, double lo)
{
    return hi < 0.0 || (hi == 0.0 && lo < 0.0);
}

/* A rounded product that may not be fused into a following addition.  The
 * pragma of tandra_fp_begin.h covers these functions only while they stay
 * functions: once GCC inlines one into a caller built with
 * -ffp-contract=fast, the caller's setting applies to the inlined code, and
 * clang ignores its contract pragma altogether under -ffp-contract=fast.  An
 * empty asm that takes and returns the value in an SSE register makes the
 * rounded product a value neither compiler can look through, at no cost in
 * instructions.  Only inexact products need it; products of split halves are
 * exact and fusing them changes nothing. */
TANDRA_INLINE double _tandra_rn(double x)
{
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
    __asm__("" : "+x"(x));
#endif
    return x;
}

/* ---- error-free product ------------------------------------------------ */

/* Dekker's product error with 27-bit halves.  Returns a*b - p exactly, p
 * being the caller's rounded product, provided no partial product overflows
 * or underflows.
 *
 * 134217729*a overflows once |a| > DBL_MAX/134217729 ~ 1.34e300.  A factor
 * above 6.7e299 (0x1.001e0e03dbf70p+996) is therefore rescaled by 2^-28:
 *  - against a factor below 1 the two factors trade a power of two, which
 *    keeps the exact product (and so p) unchanged;
 *  - against a factor of at least 1 (the product is then finite only for a
 *    small partner) the big factor and p are scaled by 2^-28 alone and the
 *    error scaled back by 2^28.  Every step is exact, so where the unscaled
 *    split also works the returned error is the same number.  */
TANDRA_NOINLINE double _tandra_exact_mul_err_band(double big, double other, double p);

TANDRA_INLINE double _tandra_dekker_err(double a, double b, double p)
{
    const double split = 134217729.0; /* 2^27 + 1 */
    double c, ahi, alo, bhi, blo;
    c = _tandra_rn(split * a);
    ahi = c - (c - a);
    alo = a - ahi;
    c = _tandra_rn(split * b);
    bhi = c - (c - b);
    blo = b - bhi;
    /* The partial products are exact unless they fall below the normal range;
     * there a fused multiply-add would round differently, so they too stay
     * separate roundings. */
    return (((_tandra_rn(ahi * bhi) - p) + _tandra_rn(ahi * blo)) + _tandra_rn(alo * bhi)) + _tandra_rn(alo * blo);
}

TANDRA_INLINE double tandra_exact_mul_err(double a, double b, double p)
{
    const double guard = 0x1.001e0e03dbf70p+996; /* 6.7e299 */
    if (fabs(a) > guard) {
        if (fabs(b) < 1.0) {
            a = a * 0x1p-28;
            b = b * 0x1p28;
        } else {
            return _tandra_exact_mul_err_band(a, b, p);
        }
    } else if (fabs(b) > guard) {
        if (fabs(a) < 1.0) {
            b = b * 0x1p-28;
            a = a * 0x1p28;
        } else {
            return _tandra_exact_mul_err_band(b, a, p);
        }
    }
    return _tandra_dekker_err(a, b, p);
}

TANDRA_NOINLINE double _tandra_exact_mul_err_band(double big, double other, double p)
{
    /* |big| > 6.7e299 and |other| >= 1 (or NaN): big*2^-28 splits safely, p*2^-28
     * is exact since |p| >= 6.7e299, and the error, a multiple of ulp(p)*2^-28
     * well above the subnormal range, scales back exactly. */
    return _tandra_dekker_err(big * 0x1p-28, other, p * 0x1p-28) * 0x1p28;
}

/* ---- negation and the four operations -------------------------------- */

TANDRA_INLINE tandra tandra_neg(tandra x)
{
    return _mm_xor_pd(x, _mm_set_pd(-0.0, -0.0));
}

/* ---- rare paths at the top of the range --------------------------------- */

/* Sums and products whose first double reaches 2^1023 leave the formulas'
 * range: the two-sum's v = s - ahi can round past DBL_MAX, and the split
 * halves of an exact product or of q1*b can overflow although the result is
 * finite.  These paths halve (or quarter) the operands, which is exact for
 * every word that can affect the result, run the ordinary formula, and scale
 * back: the same bits wherever the direct formula stays finite, and the
 * correct result, or (inf, 0.0), where it does not. */
TANDRA_NOINLINE tandra _tandra_add_top(tandra a, tandra b);
TANDRA_NOINLINE tandra _tandra_sub_top(tandra a, tandra b);
TANDRA_NOINLINE tandra _tandra_mul_top(tandra a, tandra b);
TANDRA_NOINLINE tandra _tandra_div_top(tandra a, tandra b);

TANDRA_INLINE tandra tandra_add(tandra a, tandra b)
{
    double ahi, alo, bhi, blo, s, lo_sum, v, e, t, final_hi, final_lo;
    /* ahi + bhi and alo + blo in one packed addition: the same two roundings,
     * one lane shuffle and one instruction fewer */
    tandra sums = _mm_add_pd(a, b);
    tandra_extract(a, &ahi, &alo);
    tandra_extract(b, &bhi, &blo);
    tandra_extract(sums, &s, &lo_sum);
    if (fabs(s) >= 0x1p1023) { /* overflow, or v below could overflow */
        tandra_extract(_tandra_add_top(a, b), &final_hi, &final_lo);
    } else {
        /* two-sum of the high words; the low words enter as one rounded sum */
        v = s - ahi;
        e = (ahi - (s - v)) + (bhi - v);
        t = e + lo_sum;
        final_hi = s + t;
        final_lo = t - (final_hi - s);
    }
    /* One construction for both outcomes: an inlined caller then reads
     * final_hi straight from its register instead of waiting for the pair
     * (and so for final_lo) to be packed. */
    return tandra_from_hi_lo(final_hi, final_lo);
}

TANDRA_INLINE tandra tandra_sub(tandra a, tandra b)
{
    double ahi, alo, bhi, blo, s, lo_diff, v, e, t, final_hi, final_lo;
    tandra diffs = _mm_sub_pd(a, b); /* (ahi - bhi, alo - blo), as in tandra_add */
    tandra_extract(a, &ahi, &alo);
    tandra_extract(b, &bhi, &blo);
    tandra_extract(diffs, &s, &lo_diff);
    if (fabs(s) >= 0x1p1023) { /* as in tandra_add */
        tandra_extract(_tandra_sub_top(a, b), &final_hi, &final_lo);
    } else {
        v = s - ahi;
        e = (ahi - (s - v)) - (bhi + v);
        t = e + lo_diff;
        final_hi = s + t;
        final_lo = t - (final_hi - s);
    }
    return tandra_from_hi_lo(final_hi, final_lo);
}

TANDRA_INLINE tandra tandra_mul(tandra a, tandra b)
{
    double ahi, alo, bhi, blo, p, e, final_hi, final_lo;
    tandra_extract(a, &ahi, &alo);
    tandra_extract(b, &bhi, &blo);
    p = _tandra_rn(ahi * bhi);
    if (fabs(p) >= 0x1p1023) { /* overflow, or the split halves' product could */
        tandra_extract(_tandra_mul_top(a, b), &final_hi, &final_lo);
    } else {
        /* alo*blo is below the precision kept and is not formed */
        e = tandra_exact_mul_err(ahi, bhi, p) + (_tandra_rn(ahi * blo) + _tandra_rn(alo * bhi));
        final_hi = p + e;
        final_lo = e - (final_hi - p);
    }
    return tandra_from_hi_lo(final_hi, final_lo);
}

TANDRA_INLINE tandra tandra_div(tandra a, tandra b)
{
    double ahi, alo, bhi, blo, q1, p1, p2, s, v, e, t, rh, rl, q2, final_hi, final_lo;
    tandra_extract(a, &ahi, &alo);
    tandra_extract(b, &bhi, &blo);
    if (bhi == 0.0 && blo == 0.0) {
        if (ahi == 0.0 && alo == 0.0)
            return _tandra_nan_pair();
        return tandra_from_hi_lo(ahi / bhi, 0.0);
    }
    if (_tandra_dbl_isinf(bhi)) {
        if (_tandra_dbl_isinf(ahi) || ahi != ahi)
            return _tandra_nan_pair();
        return tandra_from_hi_lo(signbit(ahi) != signbit(bhi) ? -0.0 : 0.0, 0.0);
    }
    q1 = ahi / bhi;
    if (_tandra_dbl_isinf(q1))
        return tandra_from_hi_lo(q1, 0.0);
    if (fabs(ahi) >= 0x1p1022) /* q1*bhi near DBL_MAX: its split halves could overflow */
        return _tandra_div_top(a, b);
    /* (p1, p2) = q1 * b; the remainder a - q1*b in double-double; one correction */
    p1 = _tandra_rn(q1 * bhi);
    p2 = tandra_exact_mul_err(q1, bhi, p1) + _tandra_rn(q1 * blo);
    s = ahi - p1;
    v = s - ahi;
    e = (ahi - (s - v)) + (-p1 - v);
    t = e + (alo - p2);
    rh = s + t;
    rl = t - (rh - s);
    q2 = rh / bhi;
    final_hi = q1 + q2;
    final_lo = (q2 - (final_hi - q1)) + rl / bhi;
    return tandra_from_hi_lo(final_hi, final_lo);
}

/* x * f for a power of two f, both words. */
TANDRA_INLINE tandra _tandra_scale(tandra x, double f)
{
    return _mm_mul_pd(x, _mm_set1_pd(f));
}

/* r * f for a power of two f >= 1; an overflowing high word gives (inf, 0.0)
 * as every other overflow does. */
TANDRA_INLINE tandra _tandra_unscale(tandra r, double f)
{
    double hi, lo;
    tandra_extract(r, &hi, &lo);
    hi = hi * f;
    if (_tandra_dbl_isinf(hi))
        return tandra_from_hi_lo(hi, 0.0);
    return tandra_from_hi_lo(hi, lo * f);
}

TANDRA_NOINLINE tandra _tandra_add_top(tandra a, tandra b)
{
    double s = _mm_cvtsd_f64(a) + _mm_cvtsd_f64(b);
    if (_tandra_dbl_isinf(s))
        return tandra_from_hi_lo(s, 0.0);
    /* the halved sum is below 2^1023: the inner call takes the direct path */
    return _tandra_unscale(tandra_add(_tandra_scale(a, 0.5), _tandra_scale(b, 0.5)), 2.0);
}

TANDRA_NOINLINE tandra _tandra_sub_top(tandra a, tandra b)
{
    double s = _mm_cvtsd_f64(a) - _mm_cvtsd_f64(b);
    if (_tandra_dbl_isinf(s))
        return tandra_from_hi_lo(s, 0.0);
    return _tandra_unscale(tandra_sub(_tandra_scale(a, 0.5), _tandra_scale(b, 0.5)), 2.0);
}

TANDRA_NOINLINE tandra _tandra_mul_top(tandra a, tandra b)
{
    double p = _mm_cvtsd_f64(a) * _mm_cvtsd_f64(b);
    if (_tandra_dbl_isinf(p))
        return tandra_from_hi_lo(p, 0.0);
    /* halve the larger factor (|hi| >= 2^511): none of its words that can
     * reach the result is near the subnormals */
    if (fabs(_mm_cvtsd_f64(a)) >= fabs(_mm_cvtsd_f64(b)))
        return _tandra_unscale(tandra_mul(_tandra_scale(a, 0.5), b), 2.0);
    return _tandra_unscale(tandra_mul(a, _tandra_scale(b, 0.5)), 2.0);
}

TANDRA_NOINLINE tandra _tandra_div_top(tandra a, tandra b)
{
    double ahi = _mm_cvtsd_f64(a), q1;
    if (!(fabs(ahi) <= DBL_MAX)) {
        /* an infinite dividend reaches here only over a NaN divisor: q1 is
         * NaN, and so is every word of the formula */
        q1 = ahi / _mm_cvtsd_f64(b);
        return tandra_from_hi_lo(q1, q1);
    }
    /* a/4 has its high word below 2^1022: the inner call takes the direct path */
    return _tandra_unscale(tandra_div(_tandra_scale(a, 0.25), b), 4.0);
}

/* ---- square root ------------------------------------------------------- */

TANDRA_NOINLINE tandra _tandra_sqrt_top(double xhi, double xlo);
TANDRA_NOINLINE tandra _tandra_sqrt_tiny(double xhi, double xlo);

/* One Newton step from the double reciprocal square root of hi: within 8.2
 * units of 2^-106 relative for every positive argument (the largest error
 * of bench/accuracy.cpp's sweeps, 100,000 arguments per range, and of the
 * hard cases in the tests).  Below hi = 2^-960 the low
 * words of z*z and of the residual would fall into the subnormals (the
 * error grows as 2^-1075 / hi: 2^-64 near 2^-1010), so such arguments are
 * scaled first (see _tandra_sqrt_tiny); a pair whose own low word is
 * subnormal carries only the digits it has. */
TANDRA_INLINE tandra tandra_sqrt(tandra x)
{
    double xhi, xlo, y, z, zlo, est, estlo, err, c, t, final_hi, final_lo;
    tandra_extract(x, &xhi, &xlo);
    if (xhi < 0.0)
        return _tandra_nan_pair();
    if (xhi == 0.0) {
        if (xlo < 0.0)
            return _tandra_nan_pair();
        return x;
    }
    if (xhi >= 0x1p1022)
        return _tandra_sqrt_top(xhi, xlo);
    if (xhi < 0x1p-960)
        return _tandra_sqrt_tiny(xhi, xlo);
    y = 1.0 / sqrt(xhi);
    z = _tandra_rn(xhi * y);
    zlo = tandra_exact_mul_err(xhi, y, z) + _tandra_rn(xlo * y);
    est = _tandra_rn(z * z);
    /* z ~ sqrt(xhi) lies in [2^-538, 2^511], far below the split guard: the
     * plain Dekker product is tandra_exact_mul_err without its range tests */
    estlo = _tandra_dekker_err(z, z, est) + _tandra_rn(zlo * (z + z));
    err = ((xhi - est) - estlo) + xlo;
    c = _tandra_rn((err * 0.5) * y);
    t = zlo + c;
    final_hi = z + t;
    final_lo = t - (final_hi - z);
    return tandra_from_hi_lo(final_hi, final_lo);
}

/* Arguments from 2^1022 up: +inf maps to itself; the rest is computed as
 * 2 * sqrt(x / 4).  Every step of the general path is exact under a scaling
 * by 4 (no word of these arguments is near the subnormals), so below the two
 * largest doubles this gives the same bits as the direct path, and for them,
 * where z*z would overflow, a finite and accurate root.  x/4 is below 2^1022,
 * so the inner call takes the direct path. */
TANDRA_NOINLINE tandra _tandra_sqrt_top(double xhi, double xlo)
{
    tandra r;
    if (_tandra_dbl_isinf(xhi))
        return tandra_from_hi_lo(xhi, 0.0);
    r = tandra_sqrt(tandra_from_hi_lo(xhi * 0.25, xlo * 0.25));
    return _mm_mul_pd(r, _mm_set1_pd(2.0));
}

/* Positive arguments below 2^-960 (rare: out of line): sqrt(x) =
 * sqrt(x 2^600) 2^-300.  Scaling up by a power of two is exact in both
 * words, x 2^600 lies in [2^-474, 2^-360), inside the direct range, and the
 * root, at least 2^-537 with a low word above 2^-650, scales back exactly. */
TANDRA_NOINLINE tandra _tandra_sqrt_tiny(double xhi, double xlo)
{
    tandra r = tandra_sqrt(tandra_from_hi_lo(xhi * 0x1p600, xlo * 0x1p600));
    return _mm_mul_pd(r, _mm_set1_pd(0x1p-300));
}

#ifdef __cplusplus
}
#endif

#include "tandra_fp_end.h"

#endif /* TANDRA_H */
