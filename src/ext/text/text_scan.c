/* text_scan.c -- the grammar of the strict decimal readers (text_scan.h). */
#include "text/text_scan.h"

#include <stddef.h>

static int _tandra_scan_is_digit(char c)
{
    return c >= '0' && c <= '9';
}

static const char *_tandra_scan_digits(const char *p)
{
    while (_tandra_scan_is_digit(*p))
        p++;
    return p;
}

/* Length of the prefix of p that equals the lower-case word w up to ASCII
 * case, or 0 when p does not start with all of w.  Stops at the first
 * difference, so a NUL in p ends the scan. */
static size_t _tandra_scan_word(const char *p, const char *w)
{
    size_t i;
    for (i = 0; w[i] != '\0'; i++) {
        char c = p[i];
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
        if (c != w[i])
            return 0;
    }
    return i;
}

_tandra_text_scan _tandra_scan_number(const char *s)
{
    _tandra_text_scan r;
    const char *p = s;
    size_t n;

    r.kind = TANDRA_SCAN_NONE;
    r.negative = 0;
    r.int_begin = r.int_end = r.frac_begin = r.frac_end = NULL;
    r.exp_negative = 0;
    r.exp_begin = r.exp_end = NULL;
    r.end = s;

    if (*p == '-' || *p == '+') {
        r.negative = *p == '-';
        p++;
    }
    if ((n = _tandra_scan_word(p, "nan")) != 0) {
        r.kind = TANDRA_SCAN_NAN;
        r.end = p + n;
        return r;
    }
    if ((n = _tandra_scan_word(p, "infinity")) != 0 || (n = _tandra_scan_word(p, "inf")) != 0) {
        r.kind = TANDRA_SCAN_INF;
        r.end = p + n;
        return r;
    }

    r.int_begin = p;
    r.int_end = p = _tandra_scan_digits(p);
    r.frac_begin = r.frac_end = p;
    if (*p == '.') {
        r.frac_begin = p + 1;
        r.frac_end = _tandra_scan_digits(p + 1);
        /* a point needs a digit on one side of it at least */
        if (r.int_end != r.int_begin || r.frac_end != r.frac_begin)
            p = r.frac_end;
        else
            r.frac_begin = r.frac_end = p;
    }
    if (p == r.int_begin)
        return r; /* no digit: not a number (r.end is still s) */

    r.exp_begin = r.exp_end = p;
    if (*p == 'e' || *p == 'E') {
        const char *q = p + 1;
        int neg = 0;
        if (*q == '-' || *q == '+') {
            neg = *q == '-';
            q++;
        }
        if (_tandra_scan_is_digit(*q)) {
            r.exp_negative = neg;
            r.exp_begin = q;
            r.exp_end = p = _tandra_scan_digits(q);
        }
    }
    r.kind = TANDRA_SCAN_FINITE;
    r.end = p;
    return r;
}
