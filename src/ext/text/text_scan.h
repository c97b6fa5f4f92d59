/* text_scan.h -- the shape of a decimal number at the start of a text, for
 * the strict and exact readers of libtandra_ext (internal, not installed).
 *
 * One scanner decides what the strict readers accept, so that they all agree
 * on where a number ends.  The grammar (no leading white space):
 *   [sign] ( digits ["." [digits]] [exponent] | "." digits [exponent]
 *          | "nan" | "inf" | "infinity" )
 *   exponent = ("e" | "E") ["+" | "-"] digits
 * letters in any case.  The longest prefix wins: "infinity" over "inf", and
 * an exponent marker without digits after it ("1e", "1e+") is not part of
 * the number. */
#ifndef TANDRA_EXT_TEXT_SCAN_H
#define TANDRA_EXT_TEXT_SCAN_H

#ifdef __cplusplus
extern "C" {
#endif

enum {
    TANDRA_SCAN_NONE = 0, /* no number at the start */
    TANDRA_SCAN_FINITE,   /* digits with an optional point and exponent */
    TANDRA_SCAN_NAN,
    TANDRA_SCAN_INF
};

/* The parts of the number found at the start of a text.  Each digit run is
 * [begin, end) and may be empty; for a text without a number `kind` is
 * TANDRA_SCAN_NONE and `end` is the text's start. */
typedef struct {
    int kind;
    int negative;     /* a leading "-" */
    const char *int_begin, *int_end;   /* digits before the point */
    const char *frac_begin, *frac_end; /* digits after the point */
    int exp_negative; /* a "-" after the exponent marker */
    const char *exp_begin, *exp_end;   /* exponent digits (empty: no exponent) */
    const char *end;  /* just after the number */
} _tandra_text_scan;

/* Scans the number at the start of the NUL-terminated text s (not null).
 * Reads no character past the first one that cannot continue the number,
 * so never past the NUL. */
_tandra_text_scan _tandra_scan_number(const char *s);

#ifdef __cplusplus
}
#endif

#endif /* TANDRA_EXT_TEXT_SCAN_H */
