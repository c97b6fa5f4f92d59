/* tandra_text.h -- strict and exact decimal text, in libtandra_ext (CMake
 * target tandra::ext).
 *
 * tandra_io.h's reader never fails (text that is not a number reads as
 * zero) and its writer prints digits of an approximate scaled value.  The
 * functions here are the ones to use where text must be checked or must
 * round-trip:
 *  - tandra_from_string_end: the reader of tandra_io.h with an end pointer,
 *    so a caller can tell a number from a non-number;
 *  - tandra_to_string_exact / tandra_from_string_exact /
 *    tandra_to_string_shortest: the exact digits of hi + lo, the correctly
 *    rounded reading of any decimal text, and the shortest text that reads
 *    back to the same pair.
 *
 * Grammar accepted by the strict readers (longest prefix; no leading white
 * space): an optional "+" or "-", then either
 *   digits ["." [digits]] [exponent]  |  "." digits [exponent]
 * with exponent = ("e" | "E") ["+" | "-"] digits, or one of "nan", "inf",
 * "infinity" in any case. */
#ifndef TANDRA_TEXT_H
#define TANDRA_TEXT_H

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

/* Reads the longest prefix of s that is a number in the grammar above and
 * sets *end (when end is not null) just after it, or to s when there is
 * none (the result is then +0; a null s gives +0 and a null *end).  The
 * value is exactly the bits tandra_from_string gives for the same prefix. */
TANDRA_EXT_API tandra tandra_from_string_end(const char *s, const char **end);

/* Rounding modes of tandra_to_string_exact. */
enum {
    TANDRA_TEXT_NEAREST = 0, /* to nearest, ties to even */
    TANDRA_TEXT_TRUNCATE = 1 /* toward zero */
};

/* The first `digits` significant decimal digits of the exact value hi + lo,
 * in scientific form, rounded by `mode`.  snprintf-style: writes at most
 * size - 1 characters and a NUL (nothing when size is 0), returns the
 * length of the whole text. */
TANDRA_EXT_API size_t tandra_to_string_exact(char *buf, size_t size, tandra x, int digits,
                                             int mode);

/* The pair in normal form nearest to the decimal value of the text (the
 * grammar above, any number of digits, any exponent); *end as for
 * tandra_from_string_end. */
TANDRA_EXT_API tandra tandra_from_string_exact(const char *s, const char **end);

/* The fewest significant digits whose correctly rounded reading is x;
 * snprintf-style as tandra_to_string_exact. */
TANDRA_EXT_API size_t tandra_to_string_shortest(char *buf, size_t size, tandra x);

#ifdef __cplusplus
}
#endif

#endif /* TANDRA_TEXT_H */
