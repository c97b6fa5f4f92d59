/* array_internal.h -- what the array layer's sources share: the kernel table
 * one instruction-set level fills, the element operations the kernels
 * apply, and the fixed association order of the reductions.
 *
 * A kernel works on contiguous runs (any alignment).  The public entry
 * points in dispatch.c pick the table of the level in use, and turn strided
 * and broadcast operands into contiguous blocks for it. */
#ifndef TANDRA_ARRAY_INTERNAL_H
#define TANDRA_ARRAY_INTERNAL_H

#include <stddef.h>
#include <string.h>

#include "tandra.h"
#include "tandra_math.h"
#include "tandra_utils.h"
#include "tandra_array.h"

#include "tandra_fp_begin.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- reductions: the association order ---------------------------------
 * Every reduction runs in this order on every level:
 *   n < 8:  r = x[0]; r = r (op) x[i] for i = 1 .. n-1.
 *   n >= 8: eight accumulators; acc[j] = x[j] (j < 8), then for i = 8 ..
 *           8*floor(n/8) - 1, acc[i mod 8] = acc[i mod 8] (op) x[i];
 *           combined as c[j] = acc[j] (op) acc[j+4] (j < 4),
 *           d[0] = c[0] (op) c[2], d[1] = c[1] (op) c[3], r = d[0] (op) d[1];
 *           then the tail: r = r (op) x[i] for i = 8*floor(n/8) .. n-1.
 * For dot and sumsq "x[i]" is the product a[i]*b[i] (x[i]*x[i]) rounded by
 * tandra_mul, and (op) is the addition. */
enum { TANDRA_RED_LANES = 8 };

/* The accumulators a reduction kernel updates: element j of each is
 * accumulator j. */
typedef struct {
    tandra acc[TANDRA_RED_LANES];
} tandra_red_state;

/* ---- the kernel table of one level ------------------------------------- */
typedef void (*tandra_k_binary)(const tandra *a, const tandra *b, tandra *out, size_t n);
typedef void (*tandra_k_binary_double)(const tandra *a, const double *b, tandra *out, size_t n);
typedef void (*tandra_k_unary)(const tandra *x, tandra *out, size_t n);
typedef void (*tandra_k_sincos)(const tandra *x, tandra *s, tandra *c, size_t n);
typedef void (*tandra_k_rot)(tandra *x, tandra *y, size_t n, tandra c, tandra s);
typedef void (*tandra_k_compare)(const tandra *a, const tandra *b, unsigned char *out, size_t n);
typedef void (*tandra_k_classify)(const tandra *x, unsigned char *out, size_t n);
/* Complex arithmetic on parts held apart (the complex kernels split their
 * blocks): re/im of tandra_complex_mul(a, b) and tandra_complex_div(a, b);
 * tandra_complex_abs_sqr. */
typedef void (*tandra_k_complex_binary)(const tandra *ar, const tandra *ai, const tandra *br,
                                        const tandra *bi, tandra *rr, tandra *ri, size_t n);
typedef void (*tandra_k_complex_abs_sqr)(const tandra *re, const tandra *im, tandra *out, size_t n);
/* Steps of the class layer's complex log and sqrt (complex_kernels.inc):
 * ln|z| = _tandra_log_acc(tandra_hypot(re, im)) (see _tandra_el_log_hypot),
 * and tnd::sqrt's main formula with rare[i] = 1 where element i is left to
 * the caller. */
typedef void (*tandra_k_complex_sqrt_main)(const tandra *re, const tandra *im, tandra *rr, tandra *ri,
                                           unsigned char *rare, size_t n);
/* Folds nblocks blocks of eight elements into the accumulators. */
typedef void (*tandra_k_reduce1)(tandra_red_state *st, const tandra *x, size_t nblocks);
typedef void (*tandra_k_reduce2)(tandra_red_state *st, const tandra *a, const tandra *b,
                                 size_t nblocks);

/* The operation lists, in one place: every table, every entry point and
 * every test follows them. */
#define TANDRA_ARRAY_BINARY_OPS(X) X(add) X(sub) X(mul) X(div) X(pow) X(atan2) X(fmod) X(hypot)
#define TANDRA_ARRAY_BINARY_DOUBLE_OPS(X) X(add) X(sub) X(mul) X(div)
#define TANDRA_ARRAY_UNARY_OPS(X)                                                              \
    X(neg) X(abs) X(sqrt) X(exp) X(log) X(sin) X(cos) X(tan) X(atan) X(asin) X(acos) X(sinh)   \
    X(cosh) X(tanh) X(floor) X(ceil) X(trunc) X(round) X(rint) X(expm1) X(exp2) X(log1p)      \
    X(log2) X(log10) X(cbrt) X(asinh) X(acosh) X(atanh) X(erf) X(erfc) X(tgamma) X(lgamma)
#define TANDRA_ARRAY_COMPARE_OPS(X) X(eq) X(ne) X(lt) X(le) X(gt) X(ge)
#define TANDRA_ARRAY_CLASSIFY_OPS(X) X(isnan) X(isinf) X(isfinite)
/* reductions of one array, and of two */
#define TANDRA_ARRAY_REDUCE1_OPS(X) X(sum) X(sumsq) X(prod) X(min) X(max) X(sum_accurate)
#define TANDRA_ARRAY_REDUCE2_OPS(X) X(dot) X(dot_accurate)

typedef struct {
    int level;
#define TANDRA_FIELD_BINARY(op) tandra_k_binary f_##op;
#define TANDRA_FIELD_BINARY_DOUBLE(op) tandra_k_binary_double f_##op##_double;
#define TANDRA_FIELD_UNARY(op) tandra_k_unary f_##op;
#define TANDRA_FIELD_COMPARE(op) tandra_k_compare f_##op;
#define TANDRA_FIELD_CLASSIFY(op) tandra_k_classify f_##op;
#define TANDRA_FIELD_REDUCE1(op) tandra_k_reduce1 f_##op;
#define TANDRA_FIELD_REDUCE2(op) tandra_k_reduce2 f_##op;
    TANDRA_ARRAY_BINARY_OPS(TANDRA_FIELD_BINARY)
    TANDRA_ARRAY_BINARY_DOUBLE_OPS(TANDRA_FIELD_BINARY_DOUBLE)
    TANDRA_ARRAY_UNARY_OPS(TANDRA_FIELD_UNARY)
    tandra_k_sincos f_sincos;
    tandra_k_rot f_rot;
    tandra_k_complex_binary f_complex_mul;
    tandra_k_complex_binary f_complex_div;
    tandra_k_complex_abs_sqr f_complex_abs_sqr;
    tandra_k_complex_abs_sqr f_log_hypot;
    tandra_k_complex_sqrt_main f_complex_sqrt_main;
    TANDRA_ARRAY_COMPARE_OPS(TANDRA_FIELD_COMPARE)
    TANDRA_ARRAY_CLASSIFY_OPS(TANDRA_FIELD_CLASSIFY)
    TANDRA_ARRAY_REDUCE1_OPS(TANDRA_FIELD_REDUCE1)
    TANDRA_ARRAY_REDUCE2_OPS(TANDRA_FIELD_REDUCE2)
#undef TANDRA_FIELD_BINARY
#undef TANDRA_FIELD_BINARY_DOUBLE
#undef TANDRA_FIELD_UNARY
#undef TANDRA_FIELD_COMPARE
#undef TANDRA_FIELD_CLASSIFY
#undef TANDRA_FIELD_REDUCE1
#undef TANDRA_FIELD_REDUCE2
} tandra_kernels;

/* The portable table (plain loops over the scalar functions: the reference
 * every level must equal), and the vector levels'.  A level's table starts
 * as a copy of the portable one and replaces what it vectorises. */
void tandra_kernels_init_scalar(tandra_kernels *k);
void tandra_kernels_init_sse2(tandra_kernels *k);
void tandra_kernels_init_avx2(tandra_kernels *k);
void tandra_kernels_init_avx512(tandra_kernels *k);

/* The table of the level in use (chosen on first use), for the complex
 * kernels, which compose the real ones. */
const tandra_kernels *_tandra_array_kernels(void);

/* ---- element operations ---------------------------------------------------
 * The two predicates without a scalar function of their own. */
TANDRA_INLINE int _tandra_el_ne(tandra a, tandra b)
{
    return !tandra_eq(a, b);
}

TANDRA_INLINE int _tandra_el_isfinite(tandra x)
{
    return !tandra_isnan(x) && !tandra_isinf(x);
}

/* ln hypot(x, y) by the accurate logarithm, the real part of the class
 * layer's complex log on its unscaled range.  A hypot that is zero,
 * infinite or NaN is returned as it is (the caller takes another path for
 * such elements; _tandra_log_acc is defined for positive finite values). */
TANDRA_INLINE tandra _tandra_el_log_hypot(tandra x, tandra y)
{
    tandra h = tandra_hypot(x, y);
    double hh = _mm_cvtsd_f64(h);
    return hh > 0.0 && hh <= DBL_MAX ? _tandra_log_acc(h) : h;
}

/* The accurate addition of the accurate reductions: two-sums of both the
 * high and the low words, then two renormalisations.  Its error is below
 * 3 * 2^-106 |a + b| (no cancellation penalty: the low words are added
 * exactly before rounding).  A high sum that overflows or is NaN gives
 * (that sum, 0), as tandra_add; an overflowing renormalisation (inf, 0). */
TANDRA_INLINE tandra _tandra_add_accurate(tandra a, tandra b)
{
    double ahi, alo, bhi, blo, s, v, e, t, w, f, h;
    tandra_extract(a, &ahi, &alo);
    tandra_extract(b, &bhi, &blo);
    s = ahi + bhi;
    if (!(fabs(s) < 0x1p1023))
        return (fabs(s) <= DBL_MAX) ? tandra_add(a, b) : tandra_from_hi_lo(s, 0.0);
    v = s - ahi;
    e = (ahi - (s - v)) + (bhi - v); /* s + e = ahi + bhi exactly */
    t = alo + blo;
    w = t - alo;
    f = (alo - (t - w)) + (blo - w); /* t + f = alo + blo exactly */
    e = e + t;
    h = s + e;
    e = e - (h - s);
    e = e + f;
    s = h + e;
    e = e - (s - h);
    return tandra_from_hi_lo(s, e);
}

/* min/max step: a NaN on either side gives the canonical NaN; otherwise the
 * candidate replaces the running value only when strictly smaller (larger),
 * so among equal values the earlier one in the association order stays. */
TANDRA_INLINE tandra _tandra_min_step(tandra m, tandra x)
{
    if (tandra_isnan(m) || tandra_isnan(x))
        return tandra_from_hi_lo(__builtin_nan(""), 0.0);
    return tandra_lt(x, m) ? x : m;
}

TANDRA_INLINE tandra _tandra_max_step(tandra m, tandra x)
{
    if (tandra_isnan(m) || tandra_isnan(x))
        return tandra_from_hi_lo(__builtin_nan(""), 0.0);
    return tandra_gt(x, m) ? x : m;
}

/* Unaligned element access (strided operands need not be 16-byte aligned). */
TANDRA_INLINE tandra _tandra_load(const void *p)
{
    return _mm_loadu_pd((const double *)p);
}

TANDRA_INLINE void _tandra_store(void *p, tandra x)
{
    _mm_storeu_pd((double *)p, x);
}

#ifdef __cplusplus
}
#endif

#include "tandra_fp_end.h"

#endif /* TANDRA_ARRAY_INTERNAL_H */
