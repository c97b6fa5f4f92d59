/* tandra: opens a region in which the compiler may not contract a*b+c into
 * a fused multiply-add.  Every algorithm of the library relies on each
 * product and sum being rounded separately; a fused operation changes the
 * result bits (and can break the error-free transformations outright).
 * Paired with tandra_fp_end.h; included by the library headers only. */
#if defined(__clang__)
#pragma float_control(push)
#pragma clang fp contract(off)
#elif defined(__GNUC__)
#pragma GCC push_options
#pragma GCC optimize("fp-contract=off")
#endif

#ifndef TANDRA_FP_ATTRS_DEFINED
#define TANDRA_FP_ATTRS_DEFINED
/* always_inline: under GCC's optimize pragma a plain inline function would
 * stay an out-of-line call in callers built with other options. */
#if defined(__GNUC__) || defined(__clang__)
#define TANDRA_INLINE static inline __attribute__((always_inline))
#define TANDRA_NOINLINE static __attribute__((noinline, unused))
#define TANDRA_ALIGN16 __attribute__((aligned(16)))
#else
#define TANDRA_INLINE static inline
#define TANDRA_NOINLINE static
#define TANDRA_ALIGN16
#endif
#endif
