/* tandra_io.h -- decimal text: writing a value with a chosen number of
 * significant digits (truncated, never rounded) and reading decimal text.
 *
 * The four entry points below are ordinary functions of the tandra text
 * library (libtandra); everything else of the function layer, including the
 * small helpers here, is header-defined. */
#ifndef TANDRA_IO_H
#define TANDRA_IO_H

#include <stddef.h>

#include "tandra.h"
#include "tandra_consts.h"

#include "tandra_fp_begin.h"

#if defined(_WIN32)
#define TANDRA_API
#elif defined(__GNUC__) || defined(__clang__)
#define TANDRA_API __attribute__((visibility("default")))
#else
#define TANDRA_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The number of significant digits the writer prints: tandra_to_string's
 * default, and the bounds the writer clamps a requested count to. */
enum { TANDRA_DEFAULT_DIGITS = 32, TANDRA_MIN_DIGITS = 1, TANDRA_MAX_DIGITS = 60 };

/* Bytes that hold any text the writer produces, at any digit count, with
 * room to spare: the longest, at TANDRA_MAX_DIGITS, is the scientific form
 * with a sign, 60 digits, a point and an exponent such as "e-308", 67
 * characters and the NUL. */
enum { TANDRA_STRING_SIZE = 128 };

/* Writes x with `digits` significant digits (clamped to 1..60) into buf,
 * snprintf-style: at most buf_size - 1 characters and a NUL.  A null buf or
 * a zero buf_size writes nothing.  Values with |hi| in [1e-4, 1e15) and zero
 * take the fixed form (31 digits after the point below 1 at 32 digits), the
 * others the scientific form d.ddd...e+N with a leading digit 1..9.  The
 * digits are those of hi + lo cut toward zero; at 32 digits the text is
 * within 2 units of the 31st significant digit of hi + lo (of the last
 * printed place for fixed-form values below 0.1). */
TANDRA_API void tandra_to_string_prec(char *buf, size_t buf_size, tandra x, int digits);

/* tandra_to_string_prec with TANDRA_DEFAULT_DIGITS (32) digits. */
TANDRA_API void tandra_to_string(char *buf, size_t buf_size, tandra x);

/* Writes the 32-digit text of x and a newline to standard output. */
TANDRA_API void tandra_print(tandra x);

/* Reads a decimal number (or nan/inf) from the start of str; text without a
 * number and a null str give zero, and what follows the number is ignored.
 * Never reads past the terminating NUL.  A text of up to 31 significant
 * digits with a decimal exponent in [-290, 290] reads to within 2^-103
 * relative of its value, and integers of up to 31 digits read exactly. */
TANDRA_API tandra tandra_from_string(const char *str);

/* ---- internal helpers ------------------------------------------------ */

/* 10^e_val from the power tables: the double-double nearest to it (exact up
 * to 10^46), zero below 10^-308 and +infinity above 10^308. */
TANDRA_INLINE tandra _tandra_pow10_int(int e_val)
{
    if (e_val < -308)
        return tandra_from_hi_lo(0.0, 0.0);
    if (e_val > 308)
        return tandra_from_hi_lo(__builtin_inf(), 0.0);
    if (e_val < 0)
        return tandra_from_hi_lo(_tandra_pow10_neg_table[-e_val][0], _tandra_pow10_neg_table[-e_val][1]);
    return tandra_from_hi_lo(_tandra_pow10_pos_table[e_val][0], _tandra_pow10_pos_table[e_val][1]);
}

TANDRA_INLINE void _tandra_extract_internal(tandra x, double *hi, double *lo)
{
    tandra_extract(x, hi, lo);
}

/* 0 exactly when the first three characters agree up to ASCII case.  Stops
 * at the first difference, so a NUL in s1 ends the scan whenever s2 has none
 * in its first three characters. */
TANDRA_INLINE int _tandra_strncasecmp3(const char *s1, const char *s2)
{
    int i;
    for (i = 0; i < 3; i++) {
        int c1 = (unsigned char)s1[i];
        int c2 = (unsigned char)s2[i];
        if (c1 >= 'A' && c1 <= 'Z')
            c1 += 'a' - 'A';
        if (c2 >= 'A' && c2 <= 'Z')
            c2 += 'a' - 'A';
        if (c1 != c2)
            return c1 - c2;
    }
    return 0;
}

#ifdef __cplusplus
}
#endif

#include "tandra_fp_end.h"

#endif /* TANDRA_IO_H */
