/* tandra_array.h -- the array layer: elementwise operations and reductions
 * over many values at once, in libtandra_ext (CMake target tandra::ext).
 *
 * An array is a run of `tandra` values in their memory layout: 16 bytes per
 * element, the high word then the low word, so a tnd::float128 array, a
 * NumPy buffer of the Float128 dtype and a (n, 2) array of doubles are the
 * same bytes.
 *
 * Contract of every elementwise entry point: element i of the output has
 * exactly the bits the scalar function of the same name (tandra_add,
 * tandra_exp, ...) gives for element i of the inputs, on every
 * instruction-set level and every path.  The kernels are vectorised across
 * elements; lanes that take a rare path (special values, huge trigonometric
 * arguments, rescaling near overflow, subnormal results) are finished by the
 * scalar function itself.  A NaN result is a NaN in the same word; which
 * operand's NaN an instruction passes on (and so the NaN's sign) follows the
 * operand order the compiler chose, in the scalar functions' own inlined
 * copies as much as here, and is not part of the contract.
 *
 * Two forms per operation:
 *  - tandra_array_<op>(const tandra *a, ..., tandra *out, size_t n): contiguous,
 *    16-byte aligned arrays;
 *  - tandra_array_<op>_strided(const void *a, ptrdiff_t sa, ..., void *out,
 *    ptrdiff_t so, size_t n): byte strides, any alignment, any stride
 *    (0 broadcasts one value; negative strides walk backwards).
 * The output may be the same memory as an input (in place); partial
 * overlap other than exact aliasing is not supported.
 *
 * Instruction-set levels: the library picks the best level this CPU has
 * (SSE2, AVX2, AVX-512F) once, on first use; tandra_array_set_level selects
 * a lower one for the whole process (it refuses a level the CPU lacks).
 * Kernels never use FMA: every level gives the same bits.
 *
 * Vector kernels at every level: the four operations (and their double
 * forms), neg, abs, sqrt, the roundings, exp, log, pow, sin, cos, tan,
 * sincos, atan, atan2, asin, acos, sinh, cosh, tanh, the comparisons,
 * classification and reductions.
 * The logarithm family log1p, log2, log10, asinh, acosh and atanh are
 * vector kernels too; their rare lanes also include arguments whose split
 * exponent leaves [-1021, 1021] (within a few powers of two of the range's
 * ends), acosh's x - 1 below about 2^-601 (where the root's argument is
 * scaled), atanh's 1 - |x| below 2^-1000, and log10's exact powers of ten.
 * The operations not listed are loops over their scalar functions. */
#ifndef TANDRA_ARRAY_H
#define TANDRA_ARRAY_H

#include <stddef.h>

#include "tandra.h"
#include "tandra_complex.h"

#if defined(_WIN32)
#define TANDRA_EXT_API
#elif defined(__GNUC__) || defined(__clang__)
#define TANDRA_EXT_API __attribute__((visibility("default")))
#else
#define TANDRA_EXT_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- instruction-set levels ---------------------------------------------- */

enum {
    TANDRA_LEVEL_SSE2 = 1,
    TANDRA_LEVEL_AVX2 = 2,
    TANDRA_LEVEL_AVX512 = 3
};

/* The level in use. */
TANDRA_EXT_API int tandra_array_level(void);
/* The best level this CPU (and operating system) supports. */
TANDRA_EXT_API int tandra_array_max_level(void);
/* Selects `level` for the whole process.  Returns the level now in use, or
 * -1 (and changes nothing) when the CPU lacks it or it is unknown. */
TANDRA_EXT_API int tandra_array_set_level(int level);

/* ---- elementwise: binary, Float128 (op) Float128 ------------------------- */
/* out[i] = op(a[i], b[i]) */
#define TANDRA_ARRAY_DECLARE_BINARY(op)                                                      \
    TANDRA_EXT_API void tandra_array_##op(const tandra *a, const tandra *b, tandra *out,     \
                                          size_t n);                                         \
    TANDRA_EXT_API void tandra_array_##op##_strided(const void *a, ptrdiff_t sa,             \
                                                    const void *b, ptrdiff_t sb, void *out,  \
                                                    ptrdiff_t so, size_t n);
TANDRA_ARRAY_DECLARE_BINARY(add)
TANDRA_ARRAY_DECLARE_BINARY(sub)
TANDRA_ARRAY_DECLARE_BINARY(mul)
TANDRA_ARRAY_DECLARE_BINARY(div)
TANDRA_ARRAY_DECLARE_BINARY(pow)
TANDRA_ARRAY_DECLARE_BINARY(atan2)
TANDRA_ARRAY_DECLARE_BINARY(fmod)
TANDRA_ARRAY_DECLARE_BINARY(hypot)

/* ---- elementwise: Float128 (op) double -------------------------------------
 * out[i] = op(a[i], tandra_from_double(b[i])), for mixed arithmetic. */
#define TANDRA_ARRAY_DECLARE_BINARY_DOUBLE(op)                                               \
    TANDRA_EXT_API void tandra_array_##op##_double(const tandra *a, const double *b,         \
                                                   tandra *out, size_t n);                   \
    TANDRA_EXT_API void tandra_array_##op##_double_strided(const void *a, ptrdiff_t sa,      \
                                                           const void *b, ptrdiff_t sb,      \
                                                           void *out, ptrdiff_t so, size_t n);
TANDRA_ARRAY_DECLARE_BINARY_DOUBLE(add)
TANDRA_ARRAY_DECLARE_BINARY_DOUBLE(sub)
TANDRA_ARRAY_DECLARE_BINARY_DOUBLE(mul)
TANDRA_ARRAY_DECLARE_BINARY_DOUBLE(div)

/* ---- elementwise: unary -------------------------------------------------- */
/* out[i] = op(x[i]) */
#define TANDRA_ARRAY_DECLARE_UNARY(op)                                                       \
    TANDRA_EXT_API void tandra_array_##op(const tandra *x, tandra *out, size_t n);           \
    TANDRA_EXT_API void tandra_array_##op##_strided(const void *x, ptrdiff_t sx, void *out,  \
                                                    ptrdiff_t so, size_t n);
TANDRA_ARRAY_DECLARE_UNARY(neg)
TANDRA_ARRAY_DECLARE_UNARY(abs)
TANDRA_ARRAY_DECLARE_UNARY(sqrt)
TANDRA_ARRAY_DECLARE_UNARY(exp)
TANDRA_ARRAY_DECLARE_UNARY(log)
TANDRA_ARRAY_DECLARE_UNARY(sin)
TANDRA_ARRAY_DECLARE_UNARY(cos)
TANDRA_ARRAY_DECLARE_UNARY(tan)
TANDRA_ARRAY_DECLARE_UNARY(atan)
TANDRA_ARRAY_DECLARE_UNARY(asin)
TANDRA_ARRAY_DECLARE_UNARY(acos)
TANDRA_ARRAY_DECLARE_UNARY(sinh)
TANDRA_ARRAY_DECLARE_UNARY(cosh)
TANDRA_ARRAY_DECLARE_UNARY(tanh)
TANDRA_ARRAY_DECLARE_UNARY(floor)
TANDRA_ARRAY_DECLARE_UNARY(ceil)
TANDRA_ARRAY_DECLARE_UNARY(trunc)
TANDRA_ARRAY_DECLARE_UNARY(round)
TANDRA_ARRAY_DECLARE_UNARY(rint)
TANDRA_ARRAY_DECLARE_UNARY(expm1)
TANDRA_ARRAY_DECLARE_UNARY(exp2)
TANDRA_ARRAY_DECLARE_UNARY(log1p)
TANDRA_ARRAY_DECLARE_UNARY(log2)
TANDRA_ARRAY_DECLARE_UNARY(log10)
TANDRA_ARRAY_DECLARE_UNARY(cbrt)
TANDRA_ARRAY_DECLARE_UNARY(asinh)
TANDRA_ARRAY_DECLARE_UNARY(acosh)
TANDRA_ARRAY_DECLARE_UNARY(atanh)
TANDRA_ARRAY_DECLARE_UNARY(erf)
TANDRA_ARRAY_DECLARE_UNARY(erfc)
TANDRA_ARRAY_DECLARE_UNARY(tgamma)
TANDRA_ARRAY_DECLARE_UNARY(lgamma)

/* expm1, exp2, cbrt, hypot and fmod are vector kernels at every level:
 * expm1 and exp2 run the accurate exponential step of tandra_math_more.h
 * lane by lane, cbrt and hypot its Halley roots (cbrt from libm's double
 * cube root of each lane, whose bits start the step).  Finished by the
 * scalar function: NaN, infinities and non-finite low words, low words far
 * outside normal form (above 1, after cbrt's and hypot's scalings), expm1
 * below -80 and above 710, exp2 where its scaling 2^m leaves
 * [2^-1022, 2^1023], cbrt of zeros, subnormal high words and
 * |hi| >= 2^1023, hypot where the larger high word is subnormal or at
 * least 2^1023.  fmod's vector path computes |a| - n |b| exactly for
 * n = trunc(|a|.hi / |b|.hi) below 2^52 (both pairs first put in normal
 * form) and keeps it where it proves to be the remainder and a pair can
 * hold it (then it is the scalar long division's result); other lanes
 * (quotients from 2^52 up, remainders no pair holds, divisors below
 * 2^-900 or words from 2^995 up, special values) take the long division. */

/* sin_out[i], cos_out[i] = tandra_sincos(x[i]) */
TANDRA_EXT_API void tandra_array_sincos(const tandra *x, tandra *sin_out, tandra *cos_out,
                                        size_t n);
TANDRA_EXT_API void tandra_array_sincos_strided(const void *x, ptrdiff_t sx, void *sin_out,
                                                ptrdiff_t ss, void *cos_out, ptrdiff_t sc,
                                                size_t n);

/* ---- plane rotation ------------------------------------------------------
 * For i < n, with x_i, y_i the old values:
 *     x[i] = tandra_sub(tandra_mul(x_i, c), tandra_mul(y_i, s)),
 *     y[i] = tandra_add(tandra_mul(x_i, s), tandra_mul(y_i, c)),
 * the scalar functions' bits at every level, in one pass (the products in
 * registers).  x and y may not overlap. */
TANDRA_EXT_API void tandra_array_rot(tandra *x, tandra *y, size_t n, tandra c, tandra s);

/* ---- complex elementwise -------------------------------------------------
 * A complex array is a run of tandra_complex values, 32 bytes each: the real
 * part's two words, then the imaginary part's (a tnd::complex128 array, a
 * NumPy buffer of the Complex128 dtype).  Element i of the output has exactly
 * the bits of the class layer's function on element i (operator+ - * / of
 * tnd::complex128, which are tandra_complex_add/sub/mul/div; tnd::abs,
 * tnd::abs_sqr, tnd::exp, ...), on every level, NaN as in the contract above.
 *
 * The kernels split each block of elements into its real and imaginary
 * parts and run the formulas of tandra_complex.h / tandra_complex.hpp on the
 * parts with the level's real kernels, which give the scalar functions'
 * bits; an element the formula would branch away from (special values,
 * Smith's division out of its band, |z| out of its unscaled band, a factor
 * that overflows, the limits of tan and tanh far from the real (imaginary)
 * axis, a real integral exponent of pow up to 64) is finished by the
 * class-layer function itself.
 *
 * Contiguous forms take 16-byte aligned arrays; the strided forms take byte
 * strides (any alignment, 0 broadcasts, negative walks backwards).  The
 * output may be exactly an input (in place). */
#define TANDRA_ARRAY_DECLARE_COMPLEX_BINARY(op)                                              \
    TANDRA_EXT_API void tandra_array_complex_##op(const tandra_complex *a,                   \
                                                  const tandra_complex *b,                   \
                                                  tandra_complex *out, size_t n);            \
    TANDRA_EXT_API void tandra_array_complex_##op##_strided(const void *a, ptrdiff_t sa,     \
                                                            const void *b, ptrdiff_t sb,     \
                                                            void *out, ptrdiff_t so,         \
                                                            size_t n);
TANDRA_ARRAY_DECLARE_COMPLEX_BINARY(add)
TANDRA_ARRAY_DECLARE_COMPLEX_BINARY(sub)
TANDRA_ARRAY_DECLARE_COMPLEX_BINARY(mul)
TANDRA_ARRAY_DECLARE_COMPLEX_BINARY(div)
TANDRA_ARRAY_DECLARE_COMPLEX_BINARY(pow)

#define TANDRA_ARRAY_DECLARE_COMPLEX_UNARY(op)                                               \
    TANDRA_EXT_API void tandra_array_complex_##op(const tandra_complex *x,                   \
                                                  tandra_complex *out, size_t n);            \
    TANDRA_EXT_API void tandra_array_complex_##op##_strided(const void *x, ptrdiff_t sx,     \
                                                            void *out, ptrdiff_t so,         \
                                                            size_t n);
TANDRA_ARRAY_DECLARE_COMPLEX_UNARY(exp)
TANDRA_ARRAY_DECLARE_COMPLEX_UNARY(log)
TANDRA_ARRAY_DECLARE_COMPLEX_UNARY(sqrt)
TANDRA_ARRAY_DECLARE_COMPLEX_UNARY(sin)
TANDRA_ARRAY_DECLARE_COMPLEX_UNARY(cos)
TANDRA_ARRAY_DECLARE_COMPLEX_UNARY(tan)
TANDRA_ARRAY_DECLARE_COMPLEX_UNARY(sinh)
TANDRA_ARRAY_DECLARE_COMPLEX_UNARY(cosh)
TANDRA_ARRAY_DECLARE_COMPLEX_UNARY(tanh)
/* The inverse functions (tnd::asin ... tnd::atanh: principal branches, the
 * cuts' signed zeros) run element by element on the class layer. */
TANDRA_ARRAY_DECLARE_COMPLEX_UNARY(asin)
TANDRA_ARRAY_DECLARE_COMPLEX_UNARY(acos)
TANDRA_ARRAY_DECLARE_COMPLEX_UNARY(atan)
TANDRA_ARRAY_DECLARE_COMPLEX_UNARY(asinh)
TANDRA_ARRAY_DECLARE_COMPLEX_UNARY(acosh)
TANDRA_ARRAY_DECLARE_COMPLEX_UNARY(atanh)

/* out[i] = |x[i]| (tandra_complex_abs) or |x[i]|^2 (tandra_complex_abs_sqr),
 * a Float128 array. */
#define TANDRA_ARRAY_DECLARE_COMPLEX_TO_REAL(op)                                             \
    TANDRA_EXT_API void tandra_array_complex_##op(const tandra_complex *x, tandra *out,      \
                                                  size_t n);                                 \
    TANDRA_EXT_API void tandra_array_complex_##op##_strided(const void *x, ptrdiff_t sx,     \
                                                            void *out, ptrdiff_t so,         \
                                                            size_t n);
TANDRA_ARRAY_DECLARE_COMPLEX_TO_REAL(abs)
TANDRA_ARRAY_DECLARE_COMPLEX_TO_REAL(abs_sqr)

/* ---- comparisons and classification to a byte mask (0 or 1) ------------- */
/* out[i] = tandra_<op>(a[i], b[i]); ne is !tandra_eq. */
#define TANDRA_ARRAY_DECLARE_COMPARE(op)                                                     \
    TANDRA_EXT_API void tandra_array_##op(const tandra *a, const tandra *b,                  \
                                          unsigned char *out, size_t n);                     \
    TANDRA_EXT_API void tandra_array_##op##_strided(const void *a, ptrdiff_t sa,             \
                                                    const void *b, ptrdiff_t sb,             \
                                                    unsigned char *out, ptrdiff_t so,        \
                                                    size_t n);
TANDRA_ARRAY_DECLARE_COMPARE(eq)
TANDRA_ARRAY_DECLARE_COMPARE(ne)
TANDRA_ARRAY_DECLARE_COMPARE(lt)
TANDRA_ARRAY_DECLARE_COMPARE(le)
TANDRA_ARRAY_DECLARE_COMPARE(gt)
TANDRA_ARRAY_DECLARE_COMPARE(ge)

/* out[i] = tandra_isnan(x[i]), tandra_isinf(x[i]), or isfinite (neither). */
#define TANDRA_ARRAY_DECLARE_CLASSIFY(op)                                                    \
    TANDRA_EXT_API void tandra_array_##op(const tandra *x, unsigned char *out, size_t n);    \
    TANDRA_EXT_API void tandra_array_##op##_strided(const void *x, ptrdiff_t sx,             \
                                                    unsigned char *out, ptrdiff_t so,        \
                                                    size_t n);
TANDRA_ARRAY_DECLARE_CLASSIFY(isnan)
TANDRA_ARRAY_DECLARE_CLASSIFY(isinf)
TANDRA_ARRAY_DECLARE_CLASSIFY(isfinite)

/* ---- reductions -----------------------------------------------------------
 * The association order is fixed and the same on every level, so the same
 * input gives the same bits on any x86-64 machine:
 *   n < 8:  r = x[0], then r = r (op) x[i] for i = 1 .. n-1;
 *   n >= 8: eight accumulators, acc[j] = x[j] for j < 8, then element i
 *           (8 <= i < 8 floor(n/8)) into acc[i mod 8]; combined pairwise as
 *           c[j] = acc[j] (op) acc[j+4], d[0] = c[0] (op) c[2],
 *           d[1] = c[1] (op) c[3], r = d[0] (op) d[1]; then the tail
 *           r = r (op) x[i] for the last n mod 8 elements.
 * (op) is tandra_add for sum, sumsq and dot, tandra_mul for prod; for dot
 * and sumsq x[i] stands for tandra_mul(a[i], b[i]) (x[i] times itself).  A
 * single element comes back unchanged.  n = 0 gives the identity: sum, dot,
 * sumsq 0; prod 1; min/max NaN.
 *
 * Error bounds (finite results, no overflow; u = 2^-53, D = n/8 + 10 the
 * depth of the association tree):
 *  - sum:   |r - sum x_i| <= D 4u^2 sum |x_i|.  The addition rounds the sum
 *           of the two low words once, so where elements cancel the error
 *           stays relative to sum |x_i|, not to the (small) result.
 *  - dot:   |r - sum a_i b_i| <= (D + 1) 4u^2 sum |a_i b_i|; sumsq likewise
 *           with a_i = b_i.
 *  - prod:  relative error <= (n - 1) 4u^2 (each product about 2u^2, plus
 *           the low words' rounding), while no partial product leaves the
 *           normal range.
 *  - sum_accurate, dot_accurate: each addition adds both pairs of words
 *           exactly (two two-sums) before rounding, so its error is below
 *           3u^2 |partial sum| instead of 4u^2 (|a| + |b|):
 *           |r - exact| <= 3u^2 sum over the additions of |partial sum|,
 *           which is far below the plain sum's bound where partial sums
 *           cancel, and never above it.
 *  - min, max: exact (an element); NaN if any element's high word is NaN
 *           (as NumPy's min/max), the first of equal values in the order
 *           above otherwise. */
TANDRA_EXT_API tandra tandra_array_sum(const tandra *x, size_t n);
TANDRA_EXT_API tandra tandra_array_sum_strided(const void *x, ptrdiff_t sx, size_t n);
TANDRA_EXT_API tandra tandra_array_sumsq(const tandra *x, size_t n);
TANDRA_EXT_API tandra tandra_array_sumsq_strided(const void *x, ptrdiff_t sx, size_t n);
TANDRA_EXT_API tandra tandra_array_prod(const tandra *x, size_t n);
TANDRA_EXT_API tandra tandra_array_prod_strided(const void *x, ptrdiff_t sx, size_t n);
TANDRA_EXT_API tandra tandra_array_dot(const tandra *a, const tandra *b, size_t n);
TANDRA_EXT_API tandra tandra_array_dot_strided(const void *a, ptrdiff_t sa, const void *b,
                                               ptrdiff_t sb, size_t n);
TANDRA_EXT_API tandra tandra_array_min(const tandra *x, size_t n);
TANDRA_EXT_API tandra tandra_array_min_strided(const void *x, ptrdiff_t sx, size_t n);
TANDRA_EXT_API tandra tandra_array_max(const tandra *x, size_t n);
TANDRA_EXT_API tandra tandra_array_max_strided(const void *x, ptrdiff_t sx, size_t n);
/* Accurate variants: the same order, each addition with exact two-sums of
 * the high words and of the low words (see the bounds above). */
TANDRA_EXT_API tandra tandra_array_sum_accurate(const tandra *x, size_t n);
TANDRA_EXT_API tandra tandra_array_sum_accurate_strided(const void *x, ptrdiff_t sx, size_t n);
TANDRA_EXT_API tandra tandra_array_dot_accurate(const tandra *a, const tandra *b, size_t n);
TANDRA_EXT_API tandra tandra_array_dot_accurate_strided(const void *a, ptrdiff_t sa,
                                                        const void *b, ptrdiff_t sb, size_t n);

#undef TANDRA_ARRAY_DECLARE_BINARY
#undef TANDRA_ARRAY_DECLARE_BINARY_DOUBLE
#undef TANDRA_ARRAY_DECLARE_UNARY
#undef TANDRA_ARRAY_DECLARE_COMPARE
#undef TANDRA_ARRAY_DECLARE_CLASSIFY
#undef TANDRA_ARRAY_DECLARE_COMPLEX_BINARY
#undef TANDRA_ARRAY_DECLARE_COMPLEX_UNARY
#undef TANDRA_ARRAY_DECLARE_COMPLEX_TO_REAL

#ifdef __cplusplus
}
#endif

#endif /* TANDRA_ARRAY_H */
