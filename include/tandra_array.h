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
 * scalar function itself.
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
 * Kernels never use FMA: every level gives the same bits. */
#ifndef TANDRA_ARRAY_H
#define TANDRA_ARRAY_H

#include <stddef.h>

#include "tandra.h"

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

/* sin_out[i], cos_out[i] = tandra_sincos(x[i]) */
TANDRA_EXT_API void tandra_array_sincos(const tandra *x, tandra *sin_out, tandra *cos_out,
                                        size_t n);
TANDRA_EXT_API void tandra_array_sincos_strided(const void *x, ptrdiff_t sx, void *sin_out,
                                                ptrdiff_t ss, void *cos_out, ptrdiff_t sc,
                                                size_t n);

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
 * The association order is fixed and the same on every level (the contract
 * of each reduction, with its error bound, is in its implementation's
 * section and in the array layer's documentation).  n = 0 gives the
 * identity: sum, dot, sumsq 0; prod 1; min/max NaN. */
TANDRA_EXT_API tandra tandra_array_sum(const tandra *x, size_t n);
TANDRA_EXT_API tandra tandra_array_sum_strided(const void *x, ptrdiff_t sx, size_t n);
TANDRA_EXT_API tandra tandra_array_sumsq(const tandra *x, size_t n);
TANDRA_EXT_API tandra tandra_array_sumsq_strided(const void *x, ptrdiff_t sx, size_t n);
TANDRA_EXT_API tandra tandra_array_prod(const tandra *x, size_t n);
TANDRA_EXT_API tandra tandra_array_prod_strided(const void *x, ptrdiff_t sx, size_t n);
TANDRA_EXT_API tandra tandra_array_dot(const tandra *a, const tandra *b, size_t n);
TANDRA_EXT_API tandra tandra_array_dot_strided(const void *a, ptrdiff_t sa, const void *b,
                                               ptrdiff_t sb, size_t n);
/* min/max: NaN if any element is NaN (as NumPy's min/max). */
TANDRA_EXT_API tandra tandra_array_min(const tandra *x, size_t n);
TANDRA_EXT_API tandra tandra_array_min_strided(const void *x, ptrdiff_t sx, size_t n);
TANDRA_EXT_API tandra tandra_array_max(const tandra *x, size_t n);
TANDRA_EXT_API tandra tandra_array_max_strided(const void *x, ptrdiff_t sx, size_t n);
/* Accurate variants: compensated (exact two-sum of the high words), so
 * cancellation between elements of opposite sign costs no digits beyond
 * the documented bound. */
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

#ifdef __cplusplus
}
#endif

#endif /* TANDRA_ARRAY_H */
