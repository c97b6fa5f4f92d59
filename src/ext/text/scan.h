/* scan.h -- the decimal grammar shared by the strict and exact readers of
 * tandra_text.h (internal to libtandra_ext).
 *
 * One scanner, so that every strict reader accepts the same texts and sets
 * its end pointer at the same place: an optional "+" or "-", then either
 *   digits ["." [digits]] [exponent]  |  "." digits [exponent]
 * with exponent = ("e" | "E") ["+" | "-"] digits, or one of "nan", "inf",
 * "infinity" in any case.  No white space is skipped.  The longest prefix
 * in the grammar is taken: "1e" and "1e+" end before the "e", "infin" after
 * "inf", "1.5x" after "1.5". */
#ifndef TANDRA_TEXT_SCAN_H
#define TANDRA_TEXT_SCAN_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    _TANDRA_SCAN_NONE = 0, /* no number at the start of the text */
    _TANDRA_SCAN_FINITE,   /* a decimal number */
    _TANDRA_SCAN_INF,      /* "inf" or "infinity" */
    _TANDRA_SCAN_NAN       /* "nan" */
};

/* Largest exponent magnitude kept; larger written exponents saturate here.
 * Far beyond any value's reach (10^-400 is zero and 10^400 infinite for
 * every digit string shorter than 10^17 characters), and small enough that
 * adding a digit count to it cannot overflow 64 bits. */
#define _TANDRA_SCAN_EXP_CAP ((int64_t)1000000000000000000)

/* What the scanner found.  For a decimal number the significand's digits are
 * int_digits[0 .. int_len) followed by frac_digits[0 .. frac_len) (either
 * span may be empty, not both), and its value is
 *   (those digits as an integer) * 10^(exp10 - frac_len). */
struct _tandra_scan {
    int kind;                /* one of the _TANDRA_SCAN_ values */
    int negative;            /* a leading "-" was read */
    const char *int_digits;  /* digits before the point */
    size_t int_len;
    const char *frac_digits; /* digits after the point */
    size_t frac_len;
    int64_t exp10;           /* the written exponent, saturated at +-_TANDRA_SCAN_EXP_CAP */
    const char *end;         /* just after the number, or the text itself for NONE */
};

/* Scans the start of s (not null) by the grammar above.  Reads no further
 * than the first character that cannot continue the number, so never past
 * the terminating NUL. */
void _tandra_scan_number(const char *s, struct _tandra_scan *out);

#ifdef __cplusplus
}
#endif

#endif /* TANDRA_TEXT_SCAN_H */
