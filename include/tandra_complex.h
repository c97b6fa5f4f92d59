/* tandra_complex.h -- complex numbers of the function layer: a record of two
 * double-double values and the four arithmetic operations, the squared
 * magnitude and the magnitude.
 *
 * Every operation is composed of tandra_add/sub/mul/div/sqrt in the grouping
 * written below and adds no rounding step of its own; double-double
 * arithmetic is not associative, so the grouping fixes the result bits.
 * Valid C11 and C++17. */
#ifndef TANDRA_COMPLEX_H
#define TANDRA_COMPLEX_H

#include "tandra.h"
#include "tandra_utils.h"

#include "tandra_fp_begin.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct tandra_complex {
    tandra real;
    tandra imag;
} tandra_complex;

TANDRA_INLINE tandra_complex _tandra_complex_make(tandra real, tandra imag)
{
    tandra_complex res;
    res.real = real;
    res.imag = imag;
    return res;
}

/* a + b, part by part: each part as accurate as tandra_add. */
TANDRA_INLINE tandra_complex tandra_complex_add(tandra_complex a, tandra_complex b)
{
    return _tandra_complex_make(tandra_add(a.real, b.real), tandra_add(a.imag, b.imag));
}

/* a - b, part by part: each part as accurate as tandra_sub. */
TANDRA_INLINE tandra_complex tandra_complex_sub(tandra_complex a, tandra_complex b)
{
    return _tandra_complex_make(tandra_sub(a.real, b.real), tandra_sub(a.imag, b.imag));
}

/* a * b by the schoolbook product.  Each part is one sum of two rounded
 * products, so its error is a few units of 2^-106 relative to the larger
 * product, not to the part itself (cancellation in the real part shows).
 * The result does not depend on the order of the operands, bit for bit:
 * tandra_mul and tandra_add are commutative. */
TANDRA_INLINE tandra_complex tandra_complex_mul(tandra_complex a, tandra_complex b)
{
    tandra r1r2 = tandra_mul(a.real, b.real);
    tandra i1i2 = tandra_mul(a.imag, b.imag);
    tandra r1i2 = tandra_mul(a.real, b.imag);
    tandra r2i1 = tandra_mul(b.real, a.imag);
    return _tandra_complex_make(tandra_sub(r1r2, i1i2), tandra_add(r1i2, r2i1));
}

TANDRA_NOINLINE tandra_complex _tandra_complex_div_scaled(tandra_complex a, tandra_complex b, double a_larger,
                                                           double b_larger);

/* The larger of the high words of a's parts in magnitude (NaN if one is). */
TANDRA_INLINE double _tandra_complex_larger_hi(tandra_complex a)
{
    double re = fabs(_mm_cvtsd_f64(a.real)), im = fabs(_mm_cvtsd_f64(a.imag));
    if (re != re || im != im)
        return re + im;
    return re > im ? re : im;
}

/* Whether a complex whose larger high word is m needs scaling before the
 * division: from 2^1021 up the sums b.real + r b.imag and a.real + a.imag r
 * (up to twice the larger part) can overflow; below 2^-900 the low words
 * of the products and quotients fall into the subnormals. */
TANDRA_INLINE int _tandra_complex_div_out_of_band(double m)
{
    return (m >= 0x1p1021 && m <= DBL_MAX) || (m < 0x1p-900 && m != 0.0);
}

/* Smith's method on parts within the band above. */
TANDRA_INLINE tandra_complex _tandra_complex_div_smith(tandra_complex a, tandra_complex b)
{
    tandra r, den;
    if (tandra_gt(tandra_abs(b.real), tandra_abs(b.imag))) {
        r = tandra_div(b.imag, b.real);
        den = tandra_add(b.real, tandra_mul(r, b.imag));
        return _tandra_complex_make(tandra_div(tandra_add(a.real, tandra_mul(a.imag, r)), den),
                                    tandra_div(tandra_sub(a.imag, tandra_mul(a.real, r)), den));
    }
    r = tandra_div(b.real, b.imag);
    den = tandra_add(b.imag, tandra_mul(r, b.real));
    return _tandra_complex_make(tandra_div(tandra_add(tandra_mul(a.real, r), a.imag), den),
                                tandra_div(tandra_sub(tandra_mul(a.imag, r), a.real), den));
}

/* a / b by Smith's method: the ratio r of the smaller to the larger divisor
 * part has |r| <= 1, so no square of a divisor part is formed and the
 * divisor's range is not halved.  Errors are a few units of 2^-106 relative
 * to |a|/|b| per part.  Equal magnitudes take the second branch; a zero
 * divisor gives r = 0/0 = NaN there, and so NaN in both parts.
 *
 * When the larger part of a or of b is 2^1021 or more, or below 2^-900, both
 * are scaled by powers of two first and the quotient scaled back (see
 * _tandra_complex_div_scaled): (1e308 + 1e308i)/(1e308 + 1e308i) = 1, where
 * the sums of the formula overflow.  Inside the band the formula runs
 * unscaled. */
TANDRA_INLINE tandra_complex tandra_complex_div(tandra_complex a, tandra_complex b)
{
    double a_larger = _tandra_complex_larger_hi(a), b_larger = _tandra_complex_larger_hi(b);
    if (_tandra_complex_div_out_of_band(a_larger) || _tandra_complex_div_out_of_band(b_larger))
        return _tandra_complex_div_scaled(a, b, a_larger, b_larger);
    return _tandra_complex_div_smith(a, b);
}

/* x 2^k, word by word (one rounding per word, only where it leaves the
 * normal range) */
TANDRA_INLINE tandra _tandra_ldexp_words(tandra x, int k)
{
    double hi, lo;
    tandra_extract(x, &hi, &lo);
    return tandra_from_hi_lo(ldexp(hi, k), ldexp(lo, k));
}

/* The binary exponent that brings an operand's larger part m into [1, 2);
 * 0 for a zero or non-finite m. */
TANDRA_INLINE int _tandra_complex_div_shift(double m)
{
    return m != 0.0 && m <= DBL_MAX ? ilogb(m) : 0;
}

/* Operands out of the band (rare: out of line).  Both are scaled so that
 * their larger parts lie in [1, 2), a/b = (a 2^-ea)/(b 2^-eb) 2^(ea - eb),
 * which keeps every intermediate of the formula and its low words normal
 * (scaling only one operand could leave the scaled quotient near the
 * subnormals).  The scalings are exact except for words that drop below the
 * normal range, which lie more than 2^-1021 below their operand's larger
 * part, under the last bit of either quotient part.  Where the unscaled
 * formula works, every step is the same under the scaling: the same bits.
 * The quotient is scaled back with one rounding per word: an overflow gives
 * (inf, 0), an underflow (+-0, 0), a result near the subnormals keeps what
 * its words can hold, renormalised; NaN and exactly zero parts stay as the
 * formula gave them. */
TANDRA_NOINLINE tandra_complex _tandra_complex_div_scaled(tandra_complex a, tandra_complex b, double a_larger,
                                                           double b_larger)
{
    int ea = _tandra_complex_div_shift(a_larger), eb = _tandra_complex_div_shift(b_larger);
    tandra_complex q = _tandra_complex_div_smith(
        _tandra_complex_make(_tandra_ldexp_words(a.real, -ea), _tandra_ldexp_words(a.imag, -ea)),
        _tandra_complex_make(_tandra_ldexp_words(b.real, -eb), _tandra_ldexp_words(b.imag, -eb)));
    tandra parts[2];
    int k;
    parts[0] = q.real;
    parts[1] = q.imag;
    for (k = 0; k < 2; k++) {
        double hi, lo, s, e;
        tandra_extract(parts[k], &hi, &lo);
        if (hi != hi || hi == 0.0) /* NaN, and an exact zero part, as they are */
            continue;
        hi = ldexp(hi, ea - eb);
        lo = ldexp(lo, ea - eb);
        if (_tandra_dbl_isinf(hi) || hi == 0.0) { /* overflow, underflow */
            parts[k] = tandra_from_hi_lo(hi, 0.0);
            continue;
        }
        s = hi + lo;
        e = lo - (s - hi);
        parts[k] = tandra_from_hi_lo(s, e);
    }
    return _tandra_complex_make(parts[0], parts[1]);
}

/* |a|^2 = re*re + im*im, a few units of 2^-106.  Unscaled on purpose: the
 * square itself overflows for |a| above about 1.34e154, and loses digits
 * (subnormal words) for |a| below about 1e-146. */
TANDRA_INLINE tandra tandra_complex_abs_sqr(tandra_complex a)
{
    return tandra_add(tandra_mul(a.real, a.real), tandra_mul(a.imag, a.imag));
}

TANDRA_NOINLINE tandra _tandra_complex_abs_scaled(tandra_complex a, double larger);

/* |a| = sqrt(|a|^2), within about 12 units of 2^-106 (8 measured) wherever the true value
 * and its low word are normal doubles, except just above 2^-500 (below).
 *
 * When the larger high word lies in [2^-500, 2^500] (about 3e-151 to 3e150)
 * the formula runs unscaled, giving the same bits as sqrt(abs_sqr(a)).  Its
 * squares neither overflow nor lose their high words there, but below about
 * 2^-484 (2e-146) their low words are subnormal: at 2^-500 the result is good
 * to about 2^-73 only, rising to full precision at 2^-484.
 *
 * Outside that band both parts are scaled by 2^-600 or 2^600 first and the
 * root scaled back: every step of the formula is exact under a power-of-two
 * scaling, so where the unscaled formula works the scaled one gives the same
 * bits, and elsewhere it stays finite and accurate (|1e200 + 0i| = 1e200,
 * |3e-170 + 4e-170i| = 5e-170).  Infinite and NaN parts go through the
 * formula unchanged. */
TANDRA_INLINE tandra tandra_complex_abs(tandra_complex a)
{
    double re = fabs(_mm_cvtsd_f64(a.real)), im = fabs(_mm_cvtsd_f64(a.imag));
    double larger = re > im ? re : im;
    if ((larger < 0x1p-500 && larger != 0.0) || (larger > 0x1p500 && larger <= DBL_MAX))
        return _tandra_complex_abs_scaled(a, larger);
    return tandra_sqrt(tandra_complex_abs_sqr(a));
}

/* Both scalings are exact except for words pushed below the normal range:
 * on the way in those belong to a part at least 2^-500 times smaller than
 * the larger one, whose square is far below the last bit of the sum; on the
 * way out only a result near the subnormals loses its low word, and the
 * closing two-sum keeps the pair in normal form there. */
TANDRA_NOINLINE tandra _tandra_complex_abs_scaled(tandra_complex a, double larger)
{
    const double down = 0x1p-600, up = 0x1p600;
    /* brings the larger high word into [2^-474, 2^424] */
    double scale = larger > 0x1p500 ? down : up;
    double back = larger > 0x1p500 ? up : down;
    __m128d vscale = _mm_set1_pd(scale);
    tandra_complex scaled = _tandra_complex_make(_mm_mul_pd(a.real, vscale), _mm_mul_pd(a.imag, vscale));
    double root_hi, root_lo, hi, lo, final_hi, final_lo;
    tandra_extract(tandra_sqrt(tandra_complex_abs_sqr(scaled)), &root_hi, &root_lo);
    hi = root_hi * back;
    lo = root_lo * back;
    if (_tandra_dbl_isinf(hi))
        return tandra_from_hi_lo(hi, 0.0);
    final_hi = hi + lo;
    final_lo = lo - (final_hi - hi);
    return tandra_from_hi_lo(final_hi, final_lo);
}

#ifdef __cplusplus
}
#endif

#include "tandra_fp_end.h"

#endif /* TANDRA_COMPLEX_H */
