/* tandra_complex.h -- complex numbers of the function layer: a record of two
 * double-double values and the four arithmetic operations, the squared
 * magnitude and the magnitude; and the inverse functions asin, acos, atan,
 * asinh, acosh and atanh (at the end, with their own contract).
 *
 * Every arithmetic operation is composed of tandra_add/sub/mul/div/sqrt in
 * the grouping written below and adds no rounding step of its own;
 * double-double arithmetic is not associative, so the grouping fixes the
 * result bits.  Valid C11 and C++17. */
#ifndef TANDRA_COMPLEX_H
#define TANDRA_COMPLEX_H

#include "tandra.h"
#include "tandra_math.h"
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

/* ---- inverse functions: asin, acos, atan, asinh, acosh, atanh --------------
 *
 * Principal branches, with the branch cuts, signed zeros and special values
 * of C99 Annex G (casin, cacos, catan, casinh, cacosh, catanh):
 *   asinh, atanh: cuts on the imaginary axis beyond +-i;
 *   asin, atanh's partner atan: asin cut on the real axis beyond +-1, atan
 *   on the imaginary axis beyond +-i; acos and acosh: acos cut on the real
 *   axis beyond +-1, acosh on the real axis below 1.
 * On a cut the sign of the zero part picks the side (asin(2 + 0i) and
 * asin(2 - 0i) are the two limits); asin, asinh, atan and atanh are odd and
 * all six satisfy f(conj z) = conj f(z), so each reduces to the first
 * quadrant x, y >= 0 of its argument (the parts' magnitudes) and takes its
 * signs back from the zeros and signs of z.  asin z = -i asinh(iz) and
 * atan z = -i atanh(iz), bit for bit, as Annex G defines them; acosh takes
 * the parts of acos (acosh z = +-i acos z, real part >= 0).
 *
 * Accuracy, in units of u = 2^-106 relative to each part, measured against
 * MPC by tools/complex_accuracy.cpp --inverse (1,000 to 3,000 arguments per
 * range): see each function.  No part cancels: a part near a zero of it
 * (asin's real part near the imaginary axis, acos's near the real axis
 * beyond 1, ...) keeps the same relative bound.  Where a part
 * leaves the normal range of its low word (below 2^-969) it keeps the
 * digits its words can hold.
 *
 * Special values (first quadrant; the others by the symmetries): NaN parts
 * give NaN except where Annex G fixes a part (asinh(NaN + 0i) = NaN + 0i,
 * acos(0 + NaNi) = pi/2 + NaNi, atanh(0 + NaNi) = 0 + NaNi, an infinite part
 * with a NaN gives the infinite or the zero part Annex G names); infinite
 * parts give the limits (asinh(inf + inf i) = inf + pi/4 i,
 * acos(-inf + yi) = pi - inf i, atanh(x + inf i) = 0 + pi/2 i);
 * atanh(1 + 0i) = inf + 0i.  NaN parts are the canonical (NaN, 0). */

/* -v, both words negated (exact); a zero or infinite part keeps a +0 low
 * word, as the special values write it. */
TANDRA_INLINE tandra _tandra_complex_neg_part(tandra v)
{
    double hi = -_mm_cvtsd_f64(v);
    return hi == 0.0 || _tandra_dbl_isinf(hi) ? tandra_from_hi_lo(hi, 0.0) : tandra_neg(v);
}

/* v with the sign of s: negated as above when the signs differ. */
TANDRA_INLINE tandra _tandra_copysign_pair(tandra v, double s)
{
    return !signbit(_mm_cvtsd_f64(v)) != !signbit(s) ? _tandra_complex_neg_part(v) : v;
}

TANDRA_INLINE tandra _tandra_complex_inf_part(double sign)
{
    return tandra_from_hi_lo(copysign(__builtin_inf(), sign), 0.0);
}

/* -i w = (Im w, -Re w), a NaN part kept as it is (not re-signed). */
TANDRA_INLINE tandra_complex _tandra_complex_times_minus_i(tandra_complex w)
{
    double re = _mm_cvtsd_f64(w.real);
    return _tandra_complex_make(w.imag, re != re ? w.real : _tandra_complex_neg_part(w.real));
}

/* sqrt(v) for v >= 0, zero included (the accurate root's step would divide
 * 0 by 0). */
TANDRA_INLINE tandra _tandra_complex_root(tandra v)
{
    return _mm_cvtsd_f64(v) == 0.0 ? v : _tandra_sqrt_acc(v);
}

/* The first-quadrant parts of asin z (cosine = 0) or acos z (cosine = 1)
 * for finite x, y >= 0, after Hull, Fairgrieve and Tang.  With R = |z + 1|,
 * S = |z - 1| and A = (R + S)/2 >= 1 (the hyperbolic cosine of the
 * imaginary part; x/A is the sine of asin's real part), the two positive
 * sums R' = R + (x + 1), S' = S + |x - 1| and
 *   U = (y^2/R' + S')/2,   T = (y/R' + y/S')/2 in [0, 1] (S' >= y):
 *   real part: atan2(x, W) for asin, atan2(W, x) for acos, where
 *     W = sqrt(A^2 - x^2) = sqrt((A + x)(A - x)) with A - x free of
 *     cancellation: A - x = U for x < 1, y T for x >= 1;
 *   imaginary part (>= 0, the same for both): acosh A, for A <= 1.5 as
 *     log1p(Am1 + sqrt(Am1 (A + 1))) from Am1 = A - 1 free of cancellation:
 *     Am1 = y T for x < 1, U for x >= 1.
 * A root of y T is taken as sqrt(y) sqrt(T ...): no y^2 underflows and no
 * 1/S' overflows (S' = 0 only at z = 1; on the real axis T = 0).
 * x + 1 and x - 1 are two-sums (exact near 1), R and S the accurate hypot;
 * every later step adds or multiplies terms of one sign.  The real part is
 * taken through atan2 on the whole quadrant (not asin(x/A) where that is
 * well conditioned): the real asin carries more error than atan.
 * Below y = 2^-900 the quotients y/S' would lose digits to subnormal
 * remainders (and S' itself, near z = 1): there y, x - 1, R' and S' are
 * scaled by 2^600 (exact) before the quotients and U, and the roots of U
 * scaled back by 2^-300; y^2/R' is below 2^-900 of S' there.
 * From 2^56 for the larger part, asin z = -i ln(2iz) + O(z^-2), within
 * 2^-110 relative per part: the real part atan2(x, y) (atan2(y, x) for acos)
 * and the imaginary part ln|z| + ln 2, |z| from the parts scaled by a power
 * of two (no overflow up to DBL_MAX). */
TANDRA_NOINLINE tandra_complex _tandra_complex_asin_quadrant(tandra x, tandra y, int cosine)
{
    const tandra one = tandra_from_double(1.0), zero = tandra_from_hi_lo(0.0, 0.0);
    double xh = _mm_cvtsd_f64(x), yh = _mm_cvtsd_f64(y);
    double larger = xh > yh ? xh : yh;
    int j; /* U carries the scale 2^(2j), its roots 2^j */
    tandra x_p1, x_m1, R, S, A, A_p1, R_side, S_side, y_s, U, T, sqrt_y, W, am1, root, angle, im;
    if (larger >= 0x1p56) {
        int e = _tandra_exponent(larger);
        tandra modulus = tandra_hypot(_tandra_ldexp(x, -e), _tandra_ldexp(y, -e));
        im = _tandra_add_acc(_tandra_log_acc(modulus), _tandra_mul_triple((double)(e + 1), _tandra_ln2_triple));
        angle = cosine ? tandra_atan2(y, x) : tandra_atan2(x, y);
        return _tandra_complex_make(angle, im);
    }
    x_p1 = _tandra_add_acc(x, one);
    x_m1 = _tandra_add_acc(x, tandra_from_double(-1.0));
    R = tandra_hypot(x_p1, y);
    S = tandra_hypot(x_m1, y);
    A = _tandra_scale(tandra_add(R, S), 0.5);
    A_p1 = tandra_add(A, one);
    R_side = tandra_add(R, x_p1);
    j = yh < 0x1p-900 ? 300 : 0;
    if (j != 0) {
        tandra x_m1_s = _tandra_ldexp(_tandra_copysign_pair(x_m1, 1.0), 2 * j);
        y_s = _tandra_ldexp(y, 2 * j);
        R_side = _tandra_ldexp(R_side, 2 * j);
        S_side = tandra_add(tandra_hypot(x_m1_s, y_s), x_m1_s);
        U = _tandra_scale(S_side, 0.5);
    } else {
        y_s = y;
        S_side = tandra_add(S, _tandra_copysign_pair(x_m1, 1.0));
        U = _tandra_scale(tandra_add(tandra_div(tandra_mul(y, y), R_side), S_side), 0.5);
    }
    T = yh == 0.0 ? zero : _tandra_scale(tandra_add(tandra_div(y_s, R_side), tandra_div(y_s, S_side)), 0.5);
    sqrt_y = _tandra_complex_root(y);
    if (_mm_cvtsd_f64(x_m1) < 0.0) {
        W = _tandra_ldexp(_tandra_sqrt_acc(tandra_mul(tandra_add(A, x), U)), -j);
        am1 = tandra_mul(y, T);
        root = tandra_mul(sqrt_y, _tandra_complex_root(tandra_mul(T, A_p1)));
    } else {
        W = tandra_mul(sqrt_y, _tandra_complex_root(tandra_mul(T, tandra_add(A, x))));
        am1 = _tandra_ldexp(U, -2 * j);
        root = _tandra_ldexp(_tandra_complex_root(tandra_mul(U, A_p1)), -j);
    }
    im = _mm_cvtsd_f64(A) <= 1.5 ? tandra_log1p(tandra_add(am1, root)) : tandra_acosh(A);
    angle = cosine ? tandra_atan2(W, x) : tandra_atan2(x, W);
    return _tandra_complex_make(angle, im);
}

/* The first-quadrant parts of atanh z for finite x, y >= 0, from
 * atanh z = ln((1 + z)/(1 - z))/2:
 *   real part  ln(|1 + z|/|1 - z|)/2 = log1p(4x/((1 - x)^2 + y^2))/4,
 *   imaginary  arg((1 + z)(1 - conj z))/2 = atan2(2y, (1 - x)(1 + x) - y^2)/2.
 * 1 - x and 1 + x are two-sums (exact near 1); the real part is a chain of
 * positive terms.  The angle's second argument D cancels where |z| is near
 * 1, but its error stays below a few u times max((1 - x)(1 + x), y^2),
 * which is small against 2y there: the angle is near pi/2, or (near
 * z = 1, y small) D and 2y shrink together with the same relative error.
 * Where both 1 - x and y are below 2^-400 (z within 2^-399 of 1) the squares
 * would underflow; the real part is (ln|1 + z| - ln|1 - z|)/2 there, from
 * the accurate hypot and logarithm, both terms positive (the second above
 * 276), |1 - z| formed from its parts scaled by 2^600 (a subnormal hypot
 * would lose digits).  From 2^500 for the larger part, atanh z = 1/z + i pi/2 + O(z^-3):
 * the real part x/|z|^2 from the parts scaled by a power of two, the
 * imaginary part pi/2 (the neglected y/|z|^2 is below 2^-1000 of it). */
TANDRA_NOINLINE tandra_complex _tandra_complex_atanh_quadrant(tandra x, tandra y)
{
    const tandra one = tandra_from_double(1.0);
    double xh = _mm_cvtsd_f64(x), yh = _mm_cvtsd_f64(y);
    double larger = xh > yh ? xh : yh, omx_h;
    tandra one_m_x, one_p_x, den, D, re, im;
    if (larger >= 0x1p500) {
        int e = _tandra_exponent(larger);
        tandra X = _tandra_ldexp(x, -e), Y = _tandra_ldexp(y, -e);
        re = _tandra_ldexp(tandra_div(X, tandra_add(tandra_mul(X, X), tandra_mul(Y, Y))), -e);
        return _tandra_complex_make(re, _tandra_from_raw(_tandra_pi_over_2_raw));
    }
    one_m_x = _tandra_add_acc(one, tandra_neg(x));
    one_p_x = _tandra_add_acc(one, x);
    omx_h = _mm_cvtsd_f64(one_m_x);
    if (fabs(omx_h) >= 0x1p-400 || yh >= 0x1p-400) {
        den = tandra_add(tandra_mul(one_m_x, one_m_x), tandra_mul(y, y));
        re = _tandra_scale(tandra_log1p(tandra_div(_tandra_scale(x, 4.0), den)), 0.25);
    } else if (omx_h == 0.0 && yh == 0.0) { /* z = 1 */
        re = _tandra_complex_inf_part(1.0);
    } else {
        /* ln|1 - z| from the parts scaled by 2^600 (exact), so that the
         * hypot stays normal, less 600 ln2 */
        tandra modulus = tandra_hypot(_tandra_ldexp(one_m_x, 600), _tandra_ldexp(y, 600));
        tandra log_den = _tandra_add_acc(_tandra_log_acc(modulus), _tandra_mul_triple(-600.0, _tandra_ln2_triple));
        re = _tandra_add_acc(_tandra_log_acc(tandra_hypot(one_p_x, y)), tandra_neg(log_den));
        re = _tandra_scale(re, 0.5);
    }
    D = tandra_sub(tandra_mul(one_m_x, one_p_x), tandra_mul(y, y));
    im = _tandra_scale(tandra_atan2(_tandra_scale(y, 2.0), D), 0.5);
    return _tandra_complex_make(re, im);
}

/* Infinite and NaN parts of asinh (Annex G's casinh table). */
TANDRA_NOINLINE tandra_complex _tandra_complex_asinh_special(tandra x, tandra y)
{
    const tandra nan = _tandra_nan_pair();
    const tandra pi_over_2 = _tandra_from_raw(_tandra_pi_over_2_raw);
    double xh = _mm_cvtsd_f64(x), yh = _mm_cvtsd_f64(y), yl = _mm_cvtsd_f64(_mm_unpackhi_pd(y, y));
    int x_inf = _tandra_dbl_isinf(xh), y_inf = _tandra_dbl_isinf(yh);
    if (yh != yh)
        return _tandra_complex_make(x_inf ? _tandra_complex_inf_part(xh) : nan, nan);
    if (xh != xh) {
        if (yh == 0.0 && yl == 0.0)
            return _tandra_complex_make(nan, y);
        return _tandra_complex_make(y_inf ? _tandra_complex_inf_part(1.0) : nan, nan);
    }
    if (x_inf && y_inf)
        return _tandra_complex_make(_tandra_complex_inf_part(xh),
                                    _tandra_copysign_pair(_tandra_scale(pi_over_2, 0.5), yh));
    if (x_inf)
        return _tandra_complex_make(_tandra_complex_inf_part(xh), tandra_from_hi_lo(copysign(0.0, yh), 0.0));
    return _tandra_complex_make(_tandra_complex_inf_part(xh), _tandra_copysign_pair(pi_over_2, yh));
}

/* asinh z, the inverse hyperbolic sine: real part of either sign, imaginary
 * part in [-pi/2, pi/2]; cuts on the imaginary axis beyond +-i (asinh(0 + 2i)
 * and asinh(-0 + 2i) are the two limits).  From the quadrant kernel of asin
 * applied to (|y|, |x|) (asinh z = i asin(-iz)).  Within 8 u per part,
 * relative, wherever the part is above 2^-969 (largest measured 6.7, on
 * parts in [2^-8, 2^4]; 2.2 next to +-i, 4.0 for tiny, 2.4 for huge |z|). */
TANDRA_INLINE tandra_complex tandra_complex_asinh(tandra_complex z)
{
    double xh = _mm_cvtsd_f64(z.real), yh = _mm_cvtsd_f64(z.imag);
    tandra_complex q;
    if (!(fabs(xh) <= DBL_MAX && fabs(yh) <= DBL_MAX))
        return _tandra_complex_asinh_special(z.real, z.imag);
    q = _tandra_complex_asin_quadrant(_tandra_copysign_pair(z.imag, 1.0), _tandra_copysign_pair(z.real, 1.0), 0);
    return _tandra_complex_make(_tandra_copysign_pair(q.imag, xh), _tandra_copysign_pair(q.real, yh));
}

/* asin z = -i asinh(iz), the inverse sine: real part in [-pi/2, pi/2]; cuts
 * on the real axis beyond +-1, the sign of the zero imaginary part picking
 * the side (asin(2 + 0i) = pi/2 + 1.3169...i, asin(2 - 0i) its conjugate).
 * Accuracy as asinh's, the parts exchanged. */
TANDRA_INLINE tandra_complex tandra_complex_asin(tandra_complex z)
{
    return _tandra_complex_times_minus_i(tandra_complex_asinh(_tandra_complex_make(tandra_neg(z.imag), z.real)));
}

/* Infinite and NaN parts of acos (Annex G's cacos table). */
TANDRA_NOINLINE tandra_complex _tandra_complex_acos_special(tandra x, tandra y)
{
    const tandra nan = _tandra_nan_pair();
    const tandra pi = _tandra_from_raw(_tandra_pi_raw);
    const tandra pi_over_2 = _tandra_from_raw(_tandra_pi_over_2_raw);
    double xh = _mm_cvtsd_f64(x), yh = _mm_cvtsd_f64(y), xl = _mm_cvtsd_f64(_mm_unpackhi_pd(x, x));
    int x_inf = _tandra_dbl_isinf(xh), y_inf = _tandra_dbl_isinf(yh);
    if (y_inf) {
        tandra re = pi_over_2;
        if (xh != xh)
            re = nan;
        else if (x_inf)
            re = xh > 0.0 ? _tandra_scale(pi_over_2, 0.5) : tandra_mul(pi, tandra_from_double(0.75));
        return _tandra_complex_make(re, _tandra_complex_inf_part(-yh));
    }
    if (x_inf) {
        if (yh != yh) /* the sign of the infinite part is not fixed: taken as for y = +0 */
            return _tandra_complex_make(nan, _tandra_complex_inf_part(-1.0));
        return _tandra_complex_make(xh > 0.0 ? tandra_from_hi_lo(0.0, 0.0) : pi, _tandra_complex_inf_part(-yh));
    }
    if (yh != yh && xh == 0.0 && xl == 0.0)
        return _tandra_complex_make(pi_over_2, nan);
    return _tandra_complex_make(nan, nan);
}

/* acos z, the inverse cosine: real part in [0, pi]; cuts on the real axis
 * beyond +-1 (acos(2 + 0i) = 0 - 1.3169...i, acos(2 - 0i) its conjugate).
 * The quadrant kernel gives the real part a in [0, pi/2] for |x|; a
 * negative x (-0 included) takes pi - a, which is at least pi/2: no
 * cancellation.  The imaginary part is asin's, negated.  Within 8 u per
 * part, relative, wherever the part is above 2^-969 (largest measured 6.0,
 * next to +-1; 3.7 on parts in [2^-8, 2^4], 4.0 for tiny, 2.2 for huge
 * |z|).  asin: largest 5.1 (parts in [2^-8, 2^4]), 2.6 next to +-1. */
TANDRA_INLINE tandra_complex tandra_complex_acos(tandra_complex z)
{
    double xh = _mm_cvtsd_f64(z.real), yh = _mm_cvtsd_f64(z.imag);
    tandra_complex q;
    if (!(fabs(xh) <= DBL_MAX && fabs(yh) <= DBL_MAX))
        return _tandra_complex_acos_special(z.real, z.imag);
    q = _tandra_complex_asin_quadrant(_tandra_copysign_pair(z.real, 1.0), _tandra_copysign_pair(z.imag, 1.0), 1);
    return _tandra_complex_make(signbit(xh) ? tandra_sub(_tandra_from_raw(_tandra_pi_raw), q.real) : q.real,
                                _tandra_copysign_pair(q.imag, -yh));
}

/* acosh z, the inverse hyperbolic cosine: real part >= 0, imaginary part in
 * [-pi, pi]; cut on the real axis below 1 (acosh(-2 + 0i) = 1.3169... + pi i,
 * acosh(-2 - 0i) its conjugate).  The parts of acos z: acosh z = (|Im acos z|,
 * Re acos z with the sign of y), bit for bit; a NaN imaginary part gives
 * NaN + NaNi unless x is infinite (Annex G: cacosh(0 + NaNi) is NaN + NaNi
 * where cacos keeps pi/2). */
TANDRA_INLINE tandra_complex tandra_complex_acosh(tandra_complex z)
{
    double xh = _mm_cvtsd_f64(z.real), yh = _mm_cvtsd_f64(z.imag);
    tandra_complex w;
    if (yh != yh && !_tandra_dbl_isinf(xh))
        return _tandra_complex_make(_tandra_nan_pair(), _tandra_nan_pair());
    w = tandra_complex_acos(z);
    return _tandra_complex_make(_tandra_copysign_pair(w.imag, 1.0), _tandra_copysign_pair(w.real, yh));
}

/* Infinite and NaN parts of atanh (Annex G's catanh table). */
TANDRA_NOINLINE tandra_complex _tandra_complex_atanh_special(tandra x, tandra y)
{
    const tandra nan = _tandra_nan_pair();
    const tandra pi_over_2 = _tandra_from_raw(_tandra_pi_over_2_raw);
    double xh = _mm_cvtsd_f64(x), yh = _mm_cvtsd_f64(y), xl = _mm_cvtsd_f64(_mm_unpackhi_pd(x, x));
    tandra zero = tandra_from_hi_lo(copysign(0.0, xh), 0.0);
    if (_tandra_dbl_isinf(yh))
        return _tandra_complex_make(zero, _tandra_copysign_pair(pi_over_2, yh));
    if (_tandra_dbl_isinf(xh))
        return _tandra_complex_make(zero, yh != yh ? nan : _tandra_copysign_pair(pi_over_2, yh));
    if (yh != yh && xh == 0.0 && xl == 0.0)
        return _tandra_complex_make(x, nan);
    return _tandra_complex_make(nan, nan);
}

/* atanh z, the inverse hyperbolic tangent: imaginary part in [-pi/2, pi/2];
 * cuts on the real axis beyond +-1 (atanh(2 + 0i) = 0.5493... + pi/2 i,
 * atanh(2 - 0i) its conjugate); atanh(+-1 +- 0i) = +-inf +- 0i.  Within
 * 8 u per part, relative, wherever the part is above 2^-969 (largest
 * measured 4.9; 2.9 next to +-1, 2.5 on |z| near 1, 0.6 for tiny and 2.6
 * for huge |z|). */
TANDRA_INLINE tandra_complex tandra_complex_atanh(tandra_complex z)
{
    double xh = _mm_cvtsd_f64(z.real), yh = _mm_cvtsd_f64(z.imag);
    tandra_complex q;
    if (!(fabs(xh) <= DBL_MAX && fabs(yh) <= DBL_MAX))
        return _tandra_complex_atanh_special(z.real, z.imag);
    q = _tandra_complex_atanh_quadrant(_tandra_copysign_pair(z.real, 1.0), _tandra_copysign_pair(z.imag, 1.0));
    return _tandra_complex_make(_tandra_copysign_pair(q.real, xh), _tandra_copysign_pair(q.imag, yh));
}

/* atan z = -i atanh(iz), the inverse tangent: real part in [-pi/2, pi/2];
 * cuts on the imaginary axis beyond +-i (atan(0 + 2i) = pi/2 + 0.5493...i,
 * atan(-0 + 2i) = -pi/2 + 0.5493...i); atan(+-i) has an infinite imaginary
 * part.  Accuracy as atanh's, the parts exchanged (largest measured 5.8:
 * the imaginary part for huge |z|, where it nears 2^-969). */
TANDRA_INLINE tandra_complex tandra_complex_atan(tandra_complex z)
{
    return _tandra_complex_times_minus_i(tandra_complex_atanh(_tandra_complex_make(tandra_neg(z.imag), z.real)));
}

#ifdef __cplusplus
}
#endif

#include "tandra_fp_end.h"

#endif /* TANDRA_COMPLEX_H */
