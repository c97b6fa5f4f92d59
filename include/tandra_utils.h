/* tandra_utils.h -- ordering, classification and absolute value.
 *
 * A value is classified by its high word alone.  Ordering is lexicographic on
 * (hi, lo), which is the numeric order for pairs in normal form. */
#ifndef TANDRA_UTILS_H
#define TANDRA_UTILS_H

#include "tandra.h"

#include "tandra_fp_begin.h"

#ifdef __cplusplus
extern "C" {
#endif

TANDRA_INLINE int tandra_isnan(tandra x)
{
    double hi = _mm_cvtsd_f64(x);
    return hi != hi;
}

TANDRA_INLINE int tandra_isinf(tandra x)
{
    return fabs(_mm_cvtsd_f64(x)) > DBL_MAX;
}

/* Sign of a - b, high words first.  Zeros of either sign compare equal.  A
 * NaN low word under ordered high words compares equal to anything with the
 * same high word (every low-word comparison is false). */
TANDRA_INLINE int tandra_cmp(tandra a, tandra b)
{
    double ahi, alo, bhi, blo;
    tandra_extract(a, &ahi, &alo);
    tandra_extract(b, &bhi, &blo);
    if (ahi < bhi)
        return -1;
    if (ahi > bhi)
        return 1;
    if (alo < blo)
        return -1;
    if (alo > blo)
        return 1;
    return 0;
}

/* Every predicate is false when either high word is NaN. */
TANDRA_INLINE int tandra_eq(tandra a, tandra b)
{
    if (tandra_isnan(a) || tandra_isnan(b))
        return 0;
    return tandra_cmp(a, b) == 0;
}

TANDRA_INLINE int tandra_gt(tandra a, tandra b)
{
    if (tandra_isnan(a) || tandra_isnan(b))
        return 0;
    return tandra_cmp(a, b) > 0;
}

TANDRA_INLINE int tandra_lt(tandra a, tandra b)
{
    if (tandra_isnan(a) || tandra_isnan(b))
        return 0;
    return tandra_cmp(a, b) < 0;
}

TANDRA_INLINE int tandra_ge(tandra a, tandra b)
{
    if (tandra_isnan(a) || tandra_isnan(b))
        return 0;
    return tandra_cmp(a, b) >= 0;
}

TANDRA_INLINE int tandra_le(tandra a, tandra b)
{
    if (tandra_isnan(a) || tandra_isnan(b))
        return 0;
    return tandra_cmp(a, b) <= 0;
}

/* |x|.  A zero high word gives (+0.0, |lo|); a NaN high word gives x back
 * unchanged, so the NaN survives. */
TANDRA_INLINE tandra tandra_abs(tandra x)
{
    double hi, lo;
    tandra_extract(x, &hi, &lo);
    if (hi > 0.0)
        return x;
    if (hi < 0.0)
        return tandra_neg(x);
    if (hi != hi)
        return x;
    return tandra_from_hi_lo(0.0, fabs(lo));
}

#ifdef __cplusplus
}
#endif

#include "tandra_fp_end.h"

#endif /* TANDRA_UTILS_H */
