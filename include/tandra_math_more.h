/* tandra_math_more.h -- log1p, expm1, log2, log10, exp2, cbrt, hypot, asinh,
 * acosh and atanh of the function layer (included by tandra_math.h).
 *
 * These functions aim at a few units of 2^-106 relative over their whole
 * domain, which the exponential, logarithm and square root above do not
 * reach (their errors come from the reduction k*ln2/16 done in double-double
 * and from the final rounding of one Newton step).  So they share kernels of
 * their own, written for that bound:
 *
 *  - the exponential step: x = m ln2 + j ln2/64 + r with |j| <= 32 and
 *    |r| <= ln2/128 (plus rounding), r reduced against a triple-double
 *    ln2/64 so that its absolute error stays near 2^-113 up to |x| = 745;
 *    e^x = 2^m (1 + E) with E = D_j + p + D_j p, D_j = 2^(j/64) - 1 from a
 *    table and p = expm1(r) from its Taylor series.  Keeping E instead of
 *    1 + E gives expm1 its relative accuracy near 0.
 *  - the logarithm step: y = x 2^-e in [sqrt(1/2), sqrt(2)), f = y - 1
 *    exactly, log1p(f) by one Newton step on the exponential step from the
 *    double log1p of f's high word (the correction (f - expm1(y0))/e^y0 is
 *    formed without cancellation error, so the result is relative to
 *    log1p(f), not to 1), then e ln2 from a triple-double ln2.
 *  - square and cube roots: the double root, then one Halley step whose
 *    residual a - s^2 (a - c^3) is formed exactly from Dekker products.
 *
 * Error bounds quoted below are relative, in units of u = 2^-106, as
 * measured against MPFR (bench/accuracy.cpp) over at least 100,000 arguments
 * per function; the analysis gives about the same figures.  Special values
 * follow C99 Annex F for the double functions of the same names; NaN
 * arguments give the canonical quiet NaN (NaN, 0).
 *
 * Valid C11 and C++17; contraction is off (tandra_fp_begin.h). */
#ifndef TANDRA_MATH_MORE_H
#define TANDRA_MATH_MORE_H

#include "tandra.h"
#include "tandra_consts.h"
#include "tandra_utils.h"

#include "tandra_fp_begin.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- constants ------------------------------------------------------------ */

/* D_j = 2^(j/64) - 1 for j = -32 ... 32, row j + 32: the double-double
 * nearest to each value (hi = RN(v), lo = RN(v - hi)). */
static const double _tandra_exp2_64_m1_table[65][2] TANDRA_ALIGN16 = {
    {-0x1.2bec333018867p-2, 0x1.08b2fb1366ea9p-57},  {-0x1.2409b8735cba2p-2, -0x1.bbe3a683c88abp-58},
    {-0x1.1c1142e274118p-2, -0x1.16e4786887a99p-56}, {-0x1.14029537b306fp-2, 0x1.fb74d519d2459p-56},
    {-0x1.0bdd71829fcf2p-2, -0x1.41577ee04992fp-56}, {-0x1.03a199261633cp-2, 0x1.05d02ba15797ep-57},
    {-0x1.f69d99accc7b6p-3, 0x1.59f115f566940p-58},  {-0x1.e5c9992edb44ep-3, 0x1.c83b21584a2e1p-62},
    {-0x1.d4c6af7557c93p-3, 0x1.ba7c55a192c9cp-57},  {-0x1.c39459baa2327p-3, -0x1.467d8ba38d128p-57},
    {-0x1.b23213cc8e86cp-3, -0x1.75fc781b57ebcp-58}, {-0x1.a09f58086c6c2p-3, 0x1.73d241f23d17bp-58},
    {-0x1.8edb9f5703dc0p-3, 0x1.c7c46b071f2bep-57},  {-0x1.7ce6612886a6dp-3, -0x1.aca4ae8e6a997p-58},
    {-0x1.6abf137076a8ep-3, 0x1.684892395f0f8p-58},  {-0x1.58652aa180903p-3, 0x1.f5921deffa626p-60},
    {-0x1.45d819a94b14bp-3, 0x1.e8734d1773206p-57},  {-0x1.331751ec3a814p-3, -0x1.2805e3084d708p-58},
    {-0x1.20224341286e4p-3, -0x1.5584f7e54ac3bp-57}, {-0x1.0cf85bed0f8b7p-3, -0x1.b845f0ba4c2f7p-57},
    {-0x1.f332113d56b1fp-4, 0x1.1065895048dd3p-60},  {-0x1.cc0768d4175a6p-4, 0x1.4426ffa41e566p-58},
    {-0x1.a46f918837cb7p-4, -0x1.5f8685c2d6c49p-58}, {-0x1.7c695afc3b424p-4, 0x1.a1e45e4342b1cp-58},
    {-0x1.53f391822dbc7p-4, 0x1.76816bad9b837p-59},  {-0x1.2b0cfe1266bd4p-4, -0x1.ee7fcb492566dp-58},
    {-0x1.01b466423250ap-4, -0x1.a5cd4f184b5b9p-59}, {-0x1.afd11874c009ep-5, 0x1.cf44c054e647ap-59},
    {-0x1.5b505d5b6f268p-5, 0x1.63dce863d76ccp-59},  {-0x1.05e4119ea5d89p-5, 0x1.c7f486a4b6b08p-59},
    {-0x1.5f134923757f3p-6, -0x1.60f6913af3a8ap-62}, {-0x1.60f9f985bc9f4p-7, -0x1.6f5818b4d9c3ep-61},
    {0x0.0p+0, 0x0.0p+0},                            {0x1.64d1f3bc03077p-7, 0x1.bdf2b293de8a7p-62},
    {0x1.66c34c5615d0fp-6, -0x1.183ab7149735cp-60},  {0x1.0e8a30eb37901p-5, 0x1.86be4bb284ff4p-61},
    {0x1.6ab0d9f3121ecp-5, 0x1.4c5c95b8c2155p-59},   {0x1.c7d865a7a3440p-5, 0x1.03a1727c57b53p-59},
    {0x1.1301d0125b50ap-4, 0x1.3aefc6bb64c63p-58},   {0x1.429aaea92ddfbp-4, 0x1.a080ca1d92c37p-59},
    {0x1.72b83c7d517aep-4, -0x1.9041b9d78a75bp-59},  {0x1.a35beb6fcb754p-4, -0x1.a4b384b6971bep-59},
    {0x1.d4873168b9aa8p-4, -0x1.fe91ff5d9bc3ep-58},  {0x1.031dc431466b2p-3, -0x1.1c453f5abdb59p-58},
    {0x1.1c3d373ab11c3p-3, 0x1.b07eb6c70572dp-58},   {0x1.35a2b2f13e6e9p-3, 0x1.5e99cca074ec9p-58},
    {0x1.4f4efa8fef709p-3, 0x1.84ba2beb44954p-57},   {0x1.6942d3720185ap-3, 0x1.23aa6da0ea709p-65},
    {0x1.837f0518db8a9p-3, 0x1.bd1ab48c60b91p-57},   {0x1.9e0459320b7fap-3, 0x1.9390c21b2cd2dp-57},
    {0x1.b8d39b9d54e55p-3, 0x1.c51540bd151e6p-58},   {0x1.d3ed9a72cffb7p-3, 0x1.43792533c143ap-57},
    {0x1.ef5326091a112p-3, -0x1.497dbb83d8512p-57},  {0x1.0582887dcb8a8p-2, -0x1.ef3691c309278p-58},
    {0x1.13821818624b4p-2, 0x1.89b7a04ef80d0p-59},   {0x1.21a8ad704f340p-2, 0x1.3c1a3b69062f0p-56},
    {0x1.2ff6b54d8a89cp-2, 0x1.d4397afec42e2p-56},   {0x1.3e6c9da74b29bp-2, -0x1.2cc2749655f8cp-56},
    {0x1.4d0ad5a753e07p-2, 0x1.f0a83c49d86a6p-56},   {0x1.5bd1cdad49f6ap-2, -0x1.9134ffb89b14cp-56},
    {0x1.6ac1f752150a5p-2, 0x1.8c93015191eb3p-56},   {0x1.79dbc56b48522p-2, -0x1.1641b3dfc668ap-56},
    {0x1.891fac0e95613p-2, -0x1.c1e0bf205a4b8p-57},  {0x1.988e209548892p-2, 0x1.127d9e29b8f31p-56},
    {0x1.a827999fcef32p-2, 0x1.08b2fb1366ea9p-56},
};

/* ln2/64 and ln2 as three doubles each (hi, mid, lo; the sum carries about
 * 160 bits); log10(2) likewise. */
static const double _tandra_ln2_64_triple[3] = {0x1.62e42fefa39efp-7, 0x1.abc9e3b39803fp-62,
                                                0x1.7b57a079a1934p-117};
static const double _tandra_ln2_triple[3] = {0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56, 0x1.7b57a079a1934p-111};
static const double _tandra_log10_2_triple[3] = {0x1.34413509f79ffp-2, -0x1.9dc1da994fd21p-59,
                                                 0x1.22f04d5a618a8p-114};
/* 1/ln2 and 1/ln10 */
static const double _tandra_inv_ln2_raw[2] TANDRA_ALIGN16 = {0x1.71547652b82fep+0, 0x1.777d0ffda0d24p-56};
static const double _tandra_inv_ln10_raw[2] TANDRA_ALIGN16 = {0x1.bcb7b1526e50ep-2, 0x1.95355baaafad3p-57};
/* 1/n! for n = 3 ... 6 as pairs; 1/n! for n = 7 ... 12 as doubles */
static const double _tandra_inv_fact_raw[4][2] TANDRA_ALIGN16 = {
    {0x1.5555555555555p-3, 0x1.5555555555555p-57},  /* 1/3! */
    {0x1.5555555555555p-5, 0x1.5555555555555p-59},  /* 1/4! */
    {0x1.1111111111111p-7, 0x1.1111111111111p-63},  /* 1/5! */
    {0x1.6c16c16c16c17p-10, -0x1.f49f49f49f49fp-65}, /* 1/6! */
};
static const double _tandra_inv_fact_tail[6] = {0x1.a01a01a01a01ap-13, 0x1.a01a01a01a01ap-16,
                                                0x1.71de3a556c734p-19, 0x1.27e4fb7789f5cp-22,
                                                0x1.ae64567f544e4p-26, 0x1.1eed8eff8d898p-29};

/* ---- error-free steps ----------------------------------------------------- */

/* a + b = s + *err exactly (Knuth's two-sum, any order of magnitudes). */
TANDRA_INLINE double _tandra_two_sum(double a, double b, double *err)
{
    double s = a + b;
    double v = s - a;
    *err = (a - (s - v)) + (b - v);
    return s;
}

/* The sum of two pairs with both the high and the low words added by
 * two-sum: error about 2u of the result even under cancellation (the
 * library's tandra_add adds the low words in one rounding, which is exact
 * enough for its callers but loses digits when the high words cancel).  For
 * finite operands whose sum stays below 2^1023. */
TANDRA_INLINE tandra _tandra_add_acc(tandra a, tandra b)
{
    double ahi, alo, bhi, blo, s, s_err, t, t_err;
    tandra_extract(a, &ahi, &alo);
    tandra_extract(b, &bhi, &blo);
    s = _tandra_two_sum(ahi, bhi, &s_err);
    t = _tandra_two_sum(alo, blo, &t_err);
    s_err += t;
    s = _tandra_two_sum(s, s_err, &s_err);
    s_err += t_err;
    s = _tandra_two_sum(s, s_err, &s_err);
    return tandra_from_hi_lo(s, s_err);
}

/* 2^n for n in [-1022, 1023], built from its bit pattern (no libm call). */
TANDRA_INLINE double _tandra_pow2(int n)
{
    return _mm_cvtsd_f64(_mm_castsi128_pd(_mm_cvtsi64_si128((long long)(n + 1023) << 52)));
}

/* The exponent of a finite nonzero double, floor(log2 |x|), read from its
 * bits (ilogb for subnormals). */
TANDRA_INLINE int _tandra_exponent(double x)
{
    int biased = (int)((_mm_cvtsi128_si64(_mm_castpd_si128(_mm_set_sd(x))) >> 52) & 0x7ff);
    return biased != 0 ? biased - 1023 : ilogb(x);
}

TANDRA_NOINLINE tandra _tandra_ldexp_wide(tandra x, int n);

/* x * 2^n on both words, as ldexp would give them (a product by a power of
 * two rounds like ldexp once it leaves the normal range, and is exact
 * otherwise); an infinite high word gives (inf, 0), a low word lost to
 * underflow +0. */
TANDRA_INLINE tandra _tandra_ldexp(tandra x, int n)
{
    double hi, lo;
    if (n < -1022 || n > 1023)
        return _tandra_ldexp_wide(x, n);
    tandra_extract(_mm_mul_pd(x, _mm_set1_pd(_tandra_pow2(n))), &hi, &lo);
    if (_tandra_dbl_isinf(hi))
        return tandra_from_hi_lo(hi, 0.0);
    return tandra_from_hi_lo(hi, lo + 0.0);
}

/* Scalings beyond one power of two's range (subnormal arguments of the
 * logarithms, the cube root's and the hypotenuse's extreme scalings). */
TANDRA_NOINLINE tandra _tandra_ldexp_wide(tandra x, int n)
{
    double hi, lo;
    tandra_extract(x, &hi, &lo);
    hi = ldexp(hi, n);
    if (_tandra_dbl_isinf(hi))
        return tandra_from_hi_lo(hi, 0.0);
    return tandra_from_hi_lo(hi, ldexp(lo, n) + 0.0);
}

/* A running exact sum kept as an unnormalised pair: (*hi, *lo) += d with the
 * rounding error of the high sum moved into lo.  Used where a handful of
 * products' words cancel down to a residual 2^-50 of their size. */
TANDRA_INLINE void _tandra_accumulate(double *hi, double *lo, double d)
{
    double err;
    *hi = _tandra_two_sum(*hi, d, &err);
    *lo += err;
}

/* ---- accurate products and quotients of pairs ------------------------------ */

/* The product of two pairs to within about 1u: the four partial products
 * ahi bhi, ahi blo, alo bhi (each split exactly into a rounded product and
 * its Dekker error) and alo blo (rounded, 2^-106 below the first), the
 * words of size 2^-53 summed by two-sums, the rest in one double, and the
 * sum renormalised.  tandra_mul rounds ahi blo + alo bhi and drops alo blo,
 * up to 3.4u measured; this costs about twice as much.  For finite factors
 * below the split guard (2^996) whose product stays in the normal range. */
TANDRA_INLINE tandra _tandra_mul_acc(tandra a, tandra b)
{
    double ahi, alo, bhi, blo, p, e, q1, q1e, q2, q2e, s, s1e, s2e, low, h, l;
    tandra_extract(a, &ahi, &alo);
    tandra_extract(b, &bhi, &blo);
    p = _tandra_rn(ahi * bhi);
    e = _tandra_dekker_err(ahi, bhi, p);
    q1 = _tandra_rn(ahi * blo);
    q1e = _tandra_dekker_err(ahi, blo, q1);
    q2 = _tandra_rn(alo * bhi);
    q2e = _tandra_dekker_err(alo, bhi, q2);
    s = _tandra_two_sum(e, q1, &s1e);
    s = _tandra_two_sum(s, q2, &s2e);
    low = ((s1e + s2e) + (q1e + q2e)) + _tandra_rn(alo * blo);
    h = _tandra_two_sum(p, s, &l);
    l += low;
    h = _tandra_two_sum(h, l, &l);
    return tandra_from_hi_lo(h, l);
}

/* a / b to within about 1u: q1 = ahi / bhi, the residual
 * a - q1 b = (ahi - P1) + alo - E1 - P2 - E2 from the Dekker products
 * q1 bhi = P1 + E1 and q1 blo = P2 + E2 (ahi - P1 exact by Sterbenz, the
 * words summed by two-sums as in the square root's residual), so the
 * residual is good to about 2^-106 of itself, 2^-159 of a; then
 * q1 + residual / b, the second quotient by tandra_div (its few units of
 * 2^-106 weigh 2^-53 of the result), renormalised.  tandra_div forms its
 * remainder with q1 blo rounded and divides it by bhi alone: up to 5.3u
 * measured for divisors with a full low word.  For finite operands below
 * the split guard, the quotient and the residual in the normal range. */
TANDRA_INLINE tandra _tandra_div_acc(tandra a, tandra b)
{
    double ahi, alo, bhi, blo, q1, P1, E1, P2, E2, rh, rl, h, l;
    tandra q2;
    tandra_extract(a, &ahi, &alo);
    tandra_extract(b, &bhi, &blo);
    q1 = ahi / bhi;
    P1 = _tandra_rn(q1 * bhi);
    E1 = _tandra_dekker_err(q1, bhi, P1);
    P2 = _tandra_rn(q1 * blo);
    E2 = _tandra_dekker_err(q1, blo, P2);
    rh = ahi - P1;
    rl = 0.0;
    _tandra_accumulate(&rh, &rl, alo);
    _tandra_accumulate(&rh, &rl, -E1);
    _tandra_accumulate(&rh, &rl, -P2);
    rl -= E2;
    q2 = tandra_div(tandra_from_hi_lo(rh + rl, rl - ((rh + rl) - rh)), b);
    h = _tandra_two_sum(q1, _mm_cvtsd_f64(q2), &l);
    l += _mm_cvtsd_f64(_mm_unpackhi_pd(q2, q2));
    h = _tandra_two_sum(h, l, &l);
    return tandra_from_hi_lo(h, l);
}

/* ---- exponential step ----------------------------------------------------- */

/* expm1(r) for |r| <= 0.0055: r + r^2 q with q the Taylor series from 1/2!
 * to 1/12!.  The terms from 1/7! on are below 2^-50 of q and run in
 * doubles; the rest in pairs.  Truncation 2^-111 relative; rounding about
 * 1u of p. */
TANDRA_INLINE tandra _tandra_expm1_poly(tandra r)
{
    double rh = _mm_cvtsd_f64(r);
    double g;
    tandra q;
    int i;
    g = _tandra_inv_fact_tail[5];
    for (i = 4; i >= 0; i--)
        g = _tandra_rn(g * rh) + _tandra_inv_fact_tail[i];
    q = tandra_mul(r, tandra_from_double(g));
    for (i = 3; i >= 0; i--)
        q = tandra_mul(r, tandra_add(_tandra_from_raw(_tandra_inv_fact_raw[i]), q));
    q = tandra_add(tandra_from_double(0.5), q);
    return tandra_add(r, tandra_mul(tandra_mul(r, r), q));
}

/* From k and r with x = k ln2/64 + r: *m and E with e^x = 2^m (1 + E),
 * k = 64 m + j, j in [-32, 31].  E = D_j + (p + D_j p): for j < 0 the terms
 * have opposite signs, but |p| <= |D_j|/2 there, so the sum loses at most a
 * bit. */
TANDRA_INLINE tandra _tandra_exp_step(double k, tandra r, int *m)
{
    double md = floor((k + 32.0) * 0x1p-6);
    int j;
    tandra p, d;
    if (!(fabs(k) <= 0x1p17)) { /* only from a NaN that reached k through a pair out of normal form */
        *m = 0;
        return _tandra_nan_pair();
    }
    j = (int)(k - 64.0 * md);
    p = _tandra_expm1_poly(r);
    *m = (int)md;
    if (j == 0)
        return p;
    d = _tandra_from_raw(_tandra_exp2_64_m1_table[j + 32]);
    return _tandra_add_acc(d, tandra_add(p, tandra_mul(d, p)));
}

/* k = round(x 64/ln2) and r = x - k ln2/64 for |hi| <= 746.  k ln2/64 is
 * formed as p1 + e1 + p2 + e2 + p3 from the triple constant (p1, p2 rounded
 * products, e1, e2 their exact errors); hi - p1 is exact (Sterbenz) and the
 * other words are summed with two-sums, so r is within about 2^-113 of
 * x - k ln2/64. */
TANDRA_INLINE tandra _tandra_exp_reduce(tandra x, double *k)
{
    double hi, lo, kd, p1, e1, p2, e2, p3, s, a1, a2, b1, b2, c1, c2, rest;
    tandra_extract(x, &hi, &lo);
    kd = round(hi * 0x1.71547652b82fep+6); /* 64/ln2 */
    *k = kd;
    if (kd == 0.0)
        return x;
    p1 = _tandra_rn(kd * _tandra_ln2_64_triple[0]);
    e1 = _tandra_dekker_err(kd, _tandra_ln2_64_triple[0], p1);
    p2 = _tandra_rn(kd * _tandra_ln2_64_triple[1]);
    e2 = _tandra_dekker_err(kd, _tandra_ln2_64_triple[1], p2);
    p3 = kd * _tandra_ln2_64_triple[2];
    s = hi - p1;
    a1 = _tandra_two_sum(lo, -e1, &a2);
    b1 = _tandra_two_sum(a1, -p2, &b2);
    c1 = _tandra_two_sum(s, b1, &c2);
    rest = c2 + (((b2 + a2) - e2) - p3);
    c1 = _tandra_two_sum(c1, rest, &c2);
    return tandra_from_hi_lo(c1, c2);
}

/* expm1 for a finite pair with -80 <= hi <= 709.79 (exp of 709.79 may still
 * overflow: then (inf, 0)).  With m = 0 the result is E itself; otherwise
 * 2^m E + (2^m - 1), the second term an exact pair, whose two terms have the
 * same sign or (m = -1) lose at most a bit; above m = 120 the -1 is below
 * the precision and the result is 2^m (1 + E). */
TANDRA_INLINE tandra _tandra_expm1_finite(tandra x)
{
    double k, c_hi, c_lo;
    int m;
    tandra r = _tandra_exp_reduce(x, &k);
    tandra E = _tandra_exp_step(k, r, &m);
    if (m == 0)
        return E;
    if (m > 120)
        return _tandra_ldexp(tandra_add(tandra_from_double(1.0), E), m);
    c_hi = _tandra_two_sum(_tandra_pow2(m), -1.0, &c_lo); /* -80 <= x: m >= -116 */
    return _tandra_add_acc(_tandra_ldexp(E, m), tandra_from_hi_lo(c_hi, c_lo));
}

/* ---- expm1, exp2 ------------------------------------------------------------ */

/* e^x - 1.  Max error 1.8u on [-0.35, 0.35], 1.5u elsewhere (measured);
 * no cancellation near 0: the result is formed as E, never as e^x - 1.
 * |hi| < 2^-54: x + x^2/2 (the next term is below 2^-108 relative).
 * hi < -80: (-1, e^hi), e^x - 1 to far below u.  Overflow only when the
 * true value exceeds DBL_MAX (near 709.7827).  Special values: expm1(+-0) =
 * +-0 (the argument returned), expm1(+inf) = +inf, expm1(-inf) = -1, NaN
 * gives NaN. */
TANDRA_INLINE tandra tandra_expm1(tandra x)
{
    double hi, lo;
    tandra_extract(x, &hi, &lo);
    if (hi != hi)
        return _tandra_nan_pair();
    if (fabs(hi) < 0x1p-54) {
        if (hi == 0.0)
            return x;
        return tandra_add(x, tandra_from_double(_tandra_rn(0.5 * hi) * hi));
    }
    if (hi > 0x1.63p+9) /* 710: above ln(DBL_MAX) with room for the low word */
        return tandra_from_hi_lo(__builtin_inf(), 0.0);
    if (hi < -80.0)
        return tandra_from_hi_lo(-1.0, exp(hi));
    return _tandra_expm1_finite(x);
}

/* 2^x.  x = k/64 + s exactly (s = hi - k/64 by Sterbenz, then a two-sum
 * with lo), r = s ln2 (one product, 1u of a number below 0.0055), then the
 * exponential step and 2^m (1 + E) by ldexp.  Max error 1.2u wherever the
 * result's low word is normal (results above 2^-969); integral x gives the
 * power of two exactly.  Finite up to the true overflow: exp2(1023.9) is
 * finite.  exp2(+-0) = 1, exp2(+inf) = +inf, exp2(-inf) = +0, hi > 1024
 * gives +inf, hi < -1080 gives +0, NaN gives NaN. */
TANDRA_INLINE tandra tandra_exp2(tandra x)
{
    double hi, lo, k, s, t, t_err;
    int m;
    tandra r, E;
    tandra_extract(x, &hi, &lo);
    if (hi != hi)
        return _tandra_nan_pair();
    if (hi > 1024.0)
        return tandra_from_hi_lo(__builtin_inf(), 0.0);
    if (hi < -1080.0)
        return tandra_from_hi_lo(0.0, 0.0);
    k = round(hi * 64.0);
    s = hi - k * 0x1p-6;
    t = _tandra_two_sum(s, lo, &t_err);
    r = tandra_mul(tandra_from_hi_lo(t, t_err), _tandra_from_raw(_tandra_ln2_raw));
    E = _tandra_exp_step(k, r, &m);
    return _tandra_ldexp(_tandra_add_acc(tandra_from_double(1.0), E), m);
}

/* ---- logarithm step ----------------------------------------------------------- */

/* log1p(f) for |f| <= 0.42 (in practice f = y - 1, y in [sqrt(1/2), sqrt(2))).
 * y0 = log1p(fh) in double (within an ulp), em = expm1(y0) from the
 * exponential step (about 1u), then
 *   log1p(f) = y0 + log1p(u),  u = (f - em) / (1 + em),
 * with f - em (two words that agree to 52 bits) summed exactly enough by
 * the two-sum addition, and log1p(u) = u - u^2/2 (|u| < 2^-51).  An error
 * of em moves the result by that error times em/(1+em)/log1p(f) <= 1.2
 * times, relative.  Max error 2.2u (measured). */
TANDRA_INLINE tandra _tandra_log1p_small(tandra f)
{
    double fh = _mm_cvtsd_f64(f);
    double y0, uh;
    tandra em, d, w, u;
    if (fabs(fh) < 0x1p-54) {
        if (fh == 0.0)
            return f;
        return tandra_add(f, tandra_from_double(-(_tandra_rn(0.5 * fh) * fh)));
    }
    y0 = log1p(fh);
    em = _tandra_expm1_finite(tandra_from_double(y0));
    d = _tandra_add_acc(f, tandra_neg(em));
    w = tandra_add(tandra_from_double(1.0), em);
    u = tandra_div(d, w);
    uh = _mm_cvtsd_f64(u);
    u = tandra_add(u, tandra_from_double(-(_tandra_rn(0.5 * uh) * uh)));
    return _tandra_add_acc(tandra_from_double(y0), u);
}

/* For v + c > 0 (c = 0 or 1, v finite, v + c finite): e and f with
 * v + c = 2^e (1 + f), 1 + f in [sqrt(1/2), sqrt(2)) up to the rounding of
 * the double estimate of v + c.  f = v 2^-e + (c 2^-e - 1): the scaling is
 * exact and c 2^-e - 1 an exact pair, so f carries one rounding (1u of f);
 * where v + c itself is exact (c = 0, or v <= -1/2) f is exact. */
TANDRA_INLINE int _tandra_log_split(tandra v, double c, tandra *f)
{
    double vh, vl, w, mant, c_hi, c_lo;
    int e;
    tandra_extract(v, &vh, &vl);
    if (c != 0.0 && vh <= -0.5) { /* 1 + v is exact: take it as the argument */
        v = _tandra_add_acc(tandra_from_double(1.0), v);
        tandra_extract(v, &vh, &vl);
        c = 0.0;
    }
    w = vh >= 0x1p1000 ? vh : (vh + c) + vl;
    e = _tandra_exponent(w);
    if (e >= -1022 && e <= 1023) {
        if (w * _tandra_pow2(-e) >= 0x1.6a09e667f3bcdp+0) /* sqrt(2) */
            e += 1;
    } else { /* subnormal w (or NaN, from a pair out of normal form) */
        mant = frexp(w, &e);
        if (mant < 0x1.6a09e667f3bcdp-1) /* sqrt(1/2) */
            e -= 1;
    }
    c_hi = _tandra_two_sum(c == 0.0 ? 0.0 : _tandra_pow2(-e), -1.0, &c_lo); /* c = 1: e in [-1, 1024] */
    *f = _tandra_add_acc(_tandra_ldexp(v, -e), tandra_from_hi_lo(c_hi, c_lo));
    return e;
}

/* n * t for an integer n (|n| < 2^11) and a triple t, as a pair: n t0 and
 * n t1 exactly by Dekker products, n t2 rounded (2^-150 relative). */
TANDRA_INLINE tandra _tandra_mul_triple(double n, const double *t)
{
    double p1, e1, p2, e2, s, s_err;
    p1 = _tandra_rn(n * t[0]);
    e1 = _tandra_dekker_err(n, t[0], p1);
    p2 = _tandra_rn(n * t[1]);
    e2 = _tandra_dekker_err(n, t[1], p2);
    s = _tandra_two_sum(e1, p2, &s_err);
    s_err += e2 + n * t[2];
    p1 = _tandra_two_sum(p1, s, &e1);
    e1 += s_err;
    p1 = _tandra_two_sum(p1, e1, &e1);
    return tandra_from_hi_lo(p1, e1);
}

/* ln(2^e (1 + f)) = e ln2 + log1p(f).  For e != 0, |e ln2| >= 0.69 is at
 * least twice |log1p(f)| <= 0.35, so the sum adds about 1u. */
TANDRA_INLINE tandra _tandra_log_join(tandra f, int e)
{
    tandra l = _tandra_log1p_small(f);
    if (e == 0)
        return l;
    return _tandra_add_acc(_tandra_mul_triple((double)e, _tandra_ln2_triple), l);
}

/* ln x for positive finite x (subnormal included), 2u or better relative.
 * Not one of the public functions: the exported tandra_log keeps its own
 * algorithm. */
TANDRA_INLINE tandra _tandra_log_acc(tandra x)
{
    tandra f;
    int e = _tandra_log_split(x, 0.0, &f);
    return _tandra_log_join(f, e);
}

/* ln x for the pairs in normal form with hi in [1/2, 2] (tandra_log's band).
 * Near 1 the Halley step of tandra_log leaves an absolute error of a few
 * 2^-106, relative to a result that tends to 0; here f = x 2^-e - 1 is
 * exact (e = 0 on [sqrt(1/2), sqrt(2)), where f = x - 1; e = +-1 beyond)
 * and log1p(f) is relative to itself, so ln x = e ln2 + log1p(f) is within
 * 2 units of 2^-106 relative on the whole band (1.96 measured by
 * bench/accuracy_regions.cpp).  The band is where the Halley step was
 * measured above 4 units: 6.4 on [1/2, 5/8), 4.3 on [7/4, 2), 1e4 and more
 * within 1/16 of 1; outside it stays below 4.5.  ln 1 = +0, and ln 2 and ln 1/2 are the
 * ln2 pair and its negation, as from the Halley step. */
TANDRA_NOINLINE tandra _tandra_log_near_one(tandra x)
{
    return _tandra_log_acc(x);
}

/* ---- log1p, log2, log10 ---------------------------------------------------- */

/* ln(1 + x).  On [-0.29, 0.41] the logarithm step directly (max 2.2u,
 * relative to log1p(x) however small x is); elsewhere e ln2 + log1p(f) with
 * 1 + x = 2^e (1 + f) formed without rounding 1 + x.  Near -1, 1 + x is
 * exact and the result is ln of it.  log1p(+-0) = +-0, log1p(-1) = -inf,
 * log1p(x < -1) = NaN, log1p(+inf) = +inf, NaN gives NaN. */
TANDRA_INLINE tandra tandra_log1p(tandra x)
{
    double hi, lo;
    tandra f;
    int e;
    tandra_extract(x, &hi, &lo);
    if (hi >= -0.29 && hi <= 0.41)
        return _tandra_log1p_small(x);
    if (hi != hi || hi < -1.0 || (hi == -1.0 && lo < 0.0))
        return _tandra_nan_pair();
    if (hi == -1.0 && lo == 0.0)
        return tandra_from_hi_lo(-__builtin_inf(), 0.0);
    if (_tandra_dbl_isinf(hi))
        return tandra_from_hi_lo(__builtin_inf(), 0.0);
    e = _tandra_log_split(x, 1.0, &f);
    return _tandra_log_join(f, e);
}

/* Shared special values of log2 and log10: returns 1 and sets *res for
 * NaN, x < 0 (by both words), zero (-inf) and +inf. */
TANDRA_INLINE int _tandra_log_special(double hi, double lo, tandra *res)
{
    if (hi > 0.0 && hi <= DBL_MAX)
        return 0;
    if (hi != hi || _tandra_pair_is_negative(hi, lo)) {
        *res = _tandra_nan_pair();
        return 1;
    }
    if (hi == 0.0) {
        *res = tandra_from_hi_lo(-__builtin_inf(), 0.0);
        return 1;
    }
    *res = tandra_from_hi_lo(__builtin_inf(), 0.0);
    return 1;
}

/* log2 x = e + log1p(f)/ln2, with the integer e added last (exact powers of
 * two give e exactly).  Max error 2.9u (near x = 1, where e = 0 and the
 * product by 1/ln2 adds its rounding to that of log1p).  log2(+-0) = -inf,
 * log2(x < 0) = NaN, log2(+inf) = +inf, NaN gives NaN. */
TANDRA_INLINE tandra tandra_log2(tandra x)
{
    double hi, lo;
    tandra f, res, l;
    int e;
    tandra_extract(x, &hi, &lo);
    if (_tandra_log_special(hi, lo, &res))
        return res;
    e = _tandra_log_split(x, 0.0, &f);
    l = tandra_mul(_tandra_log1p_small(f), _tandra_from_raw(_tandra_inv_ln2_raw));
    if (e == 0)
        return l;
    return _tandra_add_acc(tandra_from_double((double)e), l);
}

/* log10 x = e log10(2) + log1p(f)/ln10, max error 2.7u (near 1, where the
 * product by 1/ln10 adds its rounding to log1p's).  A power of ten
 * gives its exponent exactly: x equal to the pair nearest 10^n (the rows of
 * the writer's tables for -291 <= n <= 308; exact values for 0 <= n <= 44)
 * gives n.  For n outside [0, 44] the pair is not 10^n itself, but within
 * half a unit of its low word, so log10 x differs from n by less than u/2
 * absolute.  Rows below 10^-291, whose low words are subnormal, take the
 * general path like any other argument.
 * Special values as log2. */
TANDRA_INLINE tandra tandra_log10(tandra x)
{
    double hi, lo, n;
    tandra f, res, l;
    const double *row;
    int e;
    tandra_extract(x, &hi, &lo);
    if (_tandra_log_special(hi, lo, &res))
        return res;
    n = round(log10(hi));
    if (fabs(n) <= 308.0) {
        row = n >= 0.0 ? _tandra_pow10_pos_table[(int)n] : _tandra_pow10_neg_table[(int)-n];
        /* only where the row is within half a unit of 2^-106 of 10^n: its
         * low word normal (or zero for the exact rows); below 10^-291 the
         * subnormal low word leaves the row up to 2^-1075 from 10^n, and n
         * would be off by up to 1e13 units (n = -308) */
        if (hi == row[0] && lo == row[1] && (n >= 0.0 || fabs(lo) >= DBL_MIN))
            return tandra_from_double(n);
    }
    e = _tandra_log_split(x, 0.0, &f);
    l = tandra_mul(_tandra_log1p_small(f), _tandra_from_raw(_tandra_inv_ln10_raw));
    if (e == 0)
        return l;
    return _tandra_add_acc(_tandra_mul_triple((double)e, _tandra_log10_2_triple), l);
}

/* ---- square and cube roots -------------------------------------------------- */

TANDRA_NOINLINE tandra _tandra_sqrt_acc_scaled(tandra a, double ah);

/* sqrt(a) for a pair with hi in [2^-600, 2^600]: s0 = sqrt(hi) (correctly
 * rounded), then one Halley step
 *   s = s0 + 2 s0 R / (4a - 3R),  R = a - s0^2,
 * R formed exactly from the Dekker product s0^2 = P + Pe (a_hi - P is exact
 * by Sterbenz).  The step's own error is cubic in 2^-53; the result is
 * within 1u.  The numerator 2 s0 R is about a^(3/2) 2^-52: below a = 2^-611
 * its low word leaves the normal range, and below 2^-648 the correction is
 * lost (double precision at 2^-690). */
TANDRA_INLINE tandra _tandra_sqrt_halley(tandra a)
{
    double ah, al, s0, P, Pe, rh, rl, t, t_err;
    tandra R, num, den, delta;
    tandra_extract(a, &ah, &al);
    s0 = sqrt(ah);
    P = _tandra_rn(s0 * s0);
    Pe = _tandra_dekker_err(s0, s0, P);
    rh = ah - P;
    rl = 0.0;
    _tandra_accumulate(&rh, &rl, al);
    _tandra_accumulate(&rh, &rl, -Pe);
    R = tandra_from_hi_lo(rh + rl, rl - ((rh + rl) - rh));
    num = tandra_mul(tandra_from_double(2.0 * s0), R);
    den = tandra_sub(_tandra_scale(a, 4.0), tandra_mul(tandra_from_double(3.0), R));
    delta = tandra_div(num, den);
    t = _tandra_two_sum(s0, _mm_cvtsd_f64(delta), &t_err);
    t_err += _mm_cvtsd_f64(_mm_unpackhi_pd(delta, delta));
    t = _tandra_two_sum(t, t_err, &t_err);
    return tandra_from_hi_lo(t, t_err);
}

/* sqrt(a) within 1u for every positive finite pair a (subnormal included):
 * the Halley step above on [2^-600, 2^600], and a scaled by an even power
 * of two into [1, 4) outside it.  Zero, negative, infinite and NaN high
 * words take the Halley step as they are. */
TANDRA_INLINE tandra _tandra_sqrt_acc(tandra a)
{
    double ah = _mm_cvtsd_f64(a);
    if ((ah > 0.0 && ah < 0x1p-600) || (ah > 0x1p600 && ah <= DBL_MAX))
        return _tandra_sqrt_acc_scaled(a, ah);
    return _tandra_sqrt_halley(a);
}

/* a = 2^(2m) a', a' in [1, 4): both scalings exact (upwards; downwards
 * only the low word's bits below 2^-1074 of a' can go, 2^-1000 below its
 * precision). */
TANDRA_NOINLINE tandra _tandra_sqrt_acc_scaled(tandra a, double ah)
{
    int m = _tandra_exponent(ah) >> 1; /* floor(e / 2) */
    return _tandra_ldexp(_tandra_sqrt_halley(_tandra_ldexp(a, -2 * m)), m);
}

/* y - c^3 for a double c near cbrt(y), y = (yh, yl) with yh in [1, 8):
 * c^3 = Q + Qe + S + Se exactly (c^2 = P + Pe, c P = Q + Qe, c Pe = S + Se,
 * all Dekker products), yh - Q exact by Sterbenz, the rest summed by
 * two-sums: within 2^-150 of the true residual. */
TANDRA_INLINE tandra _tandra_cube_residual(double yh, double yl, double c)
{
    double P, Pe, Q, Qe, S, Se, rh, rl;
    P = _tandra_rn(c * c);
    Pe = _tandra_dekker_err(c, c, P);
    Q = _tandra_rn(c * P);
    Qe = _tandra_dekker_err(c, P, Q);
    S = _tandra_rn(c * Pe);
    Se = _tandra_dekker_err(c, Pe, S);
    rh = yh - Q;
    rl = 0.0;
    _tandra_accumulate(&rh, &rl, yl);
    _tandra_accumulate(&rh, &rl, -Qe);
    _tandra_accumulate(&rh, &rl, -S);
    _tandra_accumulate(&rh, &rl, -Se);
    return tandra_from_hi_lo(rh + rl, rl - ((rh + rl) - rh));
}

/* Cube root, the sign of x.  |x| = 8^k y with y in [1, 8) (exact scaling),
 * c0 = cbrt(y_hi) in double, then one Halley step
 *   c = c0 + c0 R / (3y - 2R),  R = y - c0^3 (exact, see above).
 * Halley's error is cubic in c0's 2^-52, so the result is within 1u.  A
 * result within 2^-100 of a double is checked for an exact cube, so that
 * cbrt(27) is exactly 3.  cbrt(+-0) = +-0, cbrt(+-inf) = +-inf, NaN gives
 * NaN. */
TANDRA_INLINE tandra tandra_cbrt(tandra x)
{
    double hi, lo, yh, yl, c0, t, t_err, rh, rl;
    int e, k;
    tandra y, R, num, den, delta;
    tandra_extract(x, &hi, &lo);
    if (hi != hi)
        return _tandra_nan_pair();
    if (hi == 0.0 || _tandra_dbl_isinf(hi))
        return tandra_from_hi_lo(hi, 0.0);
    e = _tandra_exponent(hi); /* |hi| in [2^e, 2^(e+1)) */
    k = (int)floor((double)e / 3.0);
    y = _tandra_ldexp(hi < 0.0 ? tandra_neg(x) : x, -3 * k);
    tandra_extract(y, &yh, &yl);
    c0 = cbrt(yh);
    R = _tandra_cube_residual(yh, yl, c0);
    num = tandra_mul(tandra_from_double(c0), R);
    den = tandra_sub(tandra_mul(tandra_from_double(3.0), y), _tandra_scale(R, 2.0));
    delta = tandra_div(num, den);
    t = _tandra_two_sum(c0, _mm_cvtsd_f64(delta), &t_err);
    t_err += _mm_cvtsd_f64(_mm_unpackhi_pd(delta, delta));
    t = _tandra_two_sum(t, t_err, &t_err);
    if (fabs(t_err) < 0x1p-100 * t) {
        tandra_extract(_tandra_cube_residual(yh, yl, t), &rh, &rl);
        if (rh == 0.0)
            t_err = 0.0;
    }
    if (hi < 0.0) { /* -t_err + 0.0: an exact root keeps a +0 low word */
        t = -t;
        t_err = -t_err + 0.0;
    }
    return _tandra_ldexp(tandra_from_hi_lo(t, t_err), k);
}

/* sqrt(a^2 + b^2) without overflow or underflow inside: with |a| >= |b|,
 * both are scaled by 2^-ilogb(|a|_hi) (exact), the sum of squares (no
 * cancellation, about 1.5u) goes through the accurate square root (which
 * halves that error) and the result is scaled back.  Where |b| < 2^-57 |a|
 * the result is |a| (the neglected b^2/2a is below 2^-115 relative).  Max
 * error 2.5u.  hypot(+-inf, y) = +inf for any y, NaN included; otherwise a
 * NaN operand gives NaN; hypot(+-0, +-0) = +0. */
TANDRA_INLINE tandra tandra_hypot(tandra a, tandra b)
{
    double ahi, alo, bhi, blo;
    int e;
    tandra A, B, t, s;
    tandra_extract(a, &ahi, &alo);
    tandra_extract(b, &bhi, &blo);
    if (_tandra_dbl_isinf(ahi) || _tandra_dbl_isinf(bhi))
        return tandra_from_hi_lo(__builtin_inf(), 0.0);
    if (ahi != ahi || bhi != bhi)
        return _tandra_nan_pair();
    A = tandra_abs(a);
    B = tandra_abs(b);
    if (tandra_lt(A, B)) {
        t = A;
        A = B;
        B = t;
    }
    tandra_extract(A, &ahi, &alo);
    tandra_extract(B, &bhi, &blo);
    if (ahi == 0.0)
        return tandra_from_hi_lo(0.0, 0.0);
    if (bhi < 0x1p-57 * ahi)
        return tandra_from_hi_lo(ahi, alo + 0.0);
    e = _tandra_exponent(ahi);
    A = _tandra_ldexp(A, -e);
    B = _tandra_ldexp(B, -e);
    s = tandra_add(tandra_mul(A, A), tandra_mul(B, B));
    return _tandra_ldexp(_tandra_sqrt_acc(s), e);
}

/* ---- inverse hyperbolic functions --------------------------------------------- */

/* asinh x, odd.  With a = |x|:
 *  - a < 2^-54: x (the next term, x^3/6, is below 2^-109 relative);
 *  - a < 2: log1p(a + a^2 / (1 + sqrt(1 + a^2))), no cancellation anywhere
 *    (max 2.8u);
 *  - a < 2^55: ln(a + sqrt(a^2 + 1)), at least 1.44 (max 1.9u);
 *  - beyond: ln a + ln 2 (sqrt(a^2 + 1) = a to 2^-110), no overflow.
 * asinh(+-0) = +-0, asinh(+-inf) = +-inf, NaN gives NaN. */
TANDRA_INLINE tandra tandra_asinh(tandra x)
{
    const tandra one = tandra_from_double(1.0);
    double hi, lo, ahi;
    tandra a, a2, s, res, f;
    int e;
    tandra_extract(x, &hi, &lo);
    if (hi != hi)
        return _tandra_nan_pair();
    ahi = fabs(hi);
    if (ahi < 0x1p-54 || _tandra_dbl_isinf(hi))
        return x;
    a = hi < 0.0 ? tandra_neg(x) : x;
    if (ahi < 2.0) {
        a2 = tandra_mul(a, a);
        s = _tandra_sqrt_acc(tandra_add(one, a2));
        res = tandra_log1p(tandra_add(a, tandra_div(a2, tandra_add(one, s))));
    } else if (ahi < 0x1p55) {
        s = _tandra_sqrt_acc(tandra_add(tandra_mul(a, a), one));
        res = _tandra_log_acc(tandra_add(a, s));
    } else {
        e = _tandra_log_split(a, 0.0, &f);
        res = _tandra_log_join(f, e + 1);
    }
    return hi < 0.0 ? tandra_neg(res) : res;
}

/* acosh x for x >= 1.  With t = x - 1 (exact for x < 2):
 *  - x < 2: log1p(t + sqrt(t (2 + t))), near 1 dominated by the root
 *    (max 2.8u, down to the smallest t = 2^-1074: below t = 2^-900 the
 *    product t (2 + t) is formed scaled by 2^1000);
 *  - x < 2^55: ln(x + sqrt(x^2 - 1)), at least 1.31 (max 1.9u);
 *  - beyond: ln x + ln 2, no overflow (acosh(1e300) is finite).
 * acosh(1) = +0, acosh(x < 1) = NaN (judged by both words),
 * acosh(+inf) = +inf, NaN gives NaN. */
TANDRA_INLINE tandra tandra_acosh(tandra x)
{
    const tandra one = tandra_from_double(1.0);
    double hi, lo;
    tandra t, s, f;
    int e;
    tandra_extract(x, &hi, &lo);
    if (hi != hi || hi < 1.0 || (hi == 1.0 && lo < 0.0))
        return _tandra_nan_pair();
    if (hi == 1.0 && lo == 0.0)
        return tandra_from_hi_lo(0.0, 0.0);
    if (_tandra_dbl_isinf(hi))
        return tandra_from_hi_lo(__builtin_inf(), 0.0);
    if (hi < 2.0) {
        t = _tandra_add_acc(x, tandra_from_double(-1.0));
        if (_mm_cvtsd_f64(t) >= 0x1p-900) {
            s = _tandra_sqrt_acc(tandra_mul(t, tandra_add(tandra_from_double(2.0), t)));
        } else {
            /* t (2 + t) would lose its low word to the subnormals: form
             * 2^1000 t (2 + t), exact scalings, and halve the exponent */
            s = tandra_mul(_tandra_ldexp(t, 1000), tandra_add(tandra_from_double(2.0), t));
            s = _tandra_ldexp(_tandra_sqrt_acc(s), -500);
        }
        return tandra_log1p(tandra_add(t, s));
    }
    if (hi < 0x1p55) {
        s = _tandra_sqrt_acc(tandra_sub(tandra_mul(x, x), one));
        return _tandra_log_acc(tandra_add(x, s));
    }
    e = _tandra_log_split(x, 0.0, &f);
    return _tandra_log_join(f, e + 1);
}

/* atanh x, odd, for |x| < 1, as log1p(z)/2 with a = |x|:
 *  - a < 2^-54: x (x^3/3 is below 2^-108 relative);
 *  - a < 1/2: z = 2a + 2a^2/(1 - a), the second term at most half of z;
 *  - otherwise z = 2a/(1 - a) with 1 - a exact;
 *  - 1 - a below 2^-1000 (a low word of 1 - a subnormal or tiny):
 *    (ln(1 + a) - ln(1 - a))/2, both logarithms of exact pairs.
 * Max 3.1u (near |x| = 1/2, where z's second term is largest), 2.1u
 * towards 1.  atanh(+-0) = +-0, atanh(+-1) = +-inf, |x| > 1 (by both words)
 * gives NaN, NaN gives NaN. */
TANDRA_INLINE tandra tandra_atanh(tandra x)
{
    const tandra one = tandra_from_double(1.0);
    double hi, lo, ahi, alo;
    tandra a, om, z, res;
    tandra_extract(x, &hi, &lo);
    if (hi != hi)
        return _tandra_nan_pair();
    ahi = fabs(hi);
    alo = hi < 0.0 ? -lo : lo;
    if (ahi > 1.0 || (ahi == 1.0 && alo > 0.0))
        return _tandra_nan_pair();
    if (ahi == 1.0 && alo == 0.0)
        return tandra_from_hi_lo(hi > 0.0 ? __builtin_inf() : -__builtin_inf(), 0.0);
    if (ahi < 0x1p-54)
        return x;
    a = hi < 0.0 ? tandra_neg(x) : x;
    om = _tandra_add_acc(one, tandra_neg(a));
    if (_mm_cvtsd_f64(om) < 0x1p-1000) {
        /* a = 1 - om with om below 2^-1000 (hi = 1, a tiny low word): z would
         * reach 2^1001 and overflow from om = 2^-1023 on.  ln((1 + a)/om)
         * as a difference of logarithms of exact pairs instead: ln(1 + a) is
         * about ln2 and -ln(om) above 693, the same sign, no cancellation. */
        res = _tandra_add_acc(_tandra_log_acc(_tandra_add_acc(one, a)), tandra_neg(_tandra_log_acc(om)));
        res = _tandra_scale(res, 0.5);
        return hi < 0.0 ? tandra_neg(res) : res;
    }
    if (ahi < 0.5) {
        z = tandra_add(_tandra_scale(a, 2.0), tandra_div(_tandra_scale(tandra_mul(a, a), 2.0), om));
    } else {
        z = tandra_div(_tandra_scale(a, 2.0), om);
    }
    res = _tandra_scale(tandra_log1p(z), 0.5);
    return hi < 0.0 ? tandra_neg(res) : res;
}

#ifdef __cplusplus
}
#endif

#include "tandra_fp_end.h"

#endif /* TANDRA_MATH_MORE_H */
