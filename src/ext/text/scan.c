/* scan.c -- the decimal grammar of the strict readers; see scan.h. */
#include "scan.h"

static int is_digit(char c) { return c >= '0' && c <= '9'; }

static char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

/* Length of the case-insensitive match of word at s: the whole word's
 * length, or 0.  Stops at the first mismatch, so a shorter text's NUL ends
 * the comparison. */
static size_t match_word(const char *s, const char *word)
{
    size_t i = 0;
    for (; word[i]; i++)
        if (lower_ascii(s[i]) != word[i])
            return 0;
    return i;
}

static size_t count_digits(const char *s)
{
    size_t n = 0;
    while (is_digit(s[n]))
        n++;
    return n;
}

void _tandra_scan_number(const char *s, struct _tandra_scan *out)
{
    const char *p = s;
    size_t word;

    out->kind = _TANDRA_SCAN_NONE;
    out->negative = 0;
    out->int_digits = out->frac_digits = s;
    out->int_len = out->frac_len = 0;
    out->exp10 = 0;
    out->end = s;

    if (*p == '-' || *p == '+') {
        out->negative = (*p == '-');
        p++;
    }

    if ((word = match_word(p, "nan")) != 0) {
        out->kind = _TANDRA_SCAN_NAN;
        out->end = p + word;
        return;
    }
    if ((word = match_word(p, "inf")) != 0) {
        size_t longer = match_word(p, "infinity");
        out->kind = _TANDRA_SCAN_INF;
        out->end = p + (longer ? longer : word);
        return;
    }

    out->int_digits = p;
    out->int_len = count_digits(p);
    p += out->int_len;
    if (*p == '.') {
        out->frac_digits = p + 1;
        out->frac_len = count_digits(p + 1);
        if (out->int_len == 0 && out->frac_len == 0)
            return; /* a point alone is not a number */
        p += 1 + out->frac_len;
    } else if (out->int_len == 0) {
        return;
    } else {
        out->frac_digits = p;
    }
    out->kind = _TANDRA_SCAN_FINITE;

    /* The exponent belongs to the number only when digits follow its sign. */
    if (*p == 'e' || *p == 'E') {
        const char *q = p + 1;
        int exp_negative = 0;
        if (*q == '-' || *q == '+') {
            exp_negative = (*q == '-');
            q++;
        }
        if (is_digit(*q)) {
            int64_t e = 0;
            for (; is_digit(*q); q++)
                e = (e < _TANDRA_SCAN_EXP_CAP / 10) ? e * 10 + (*q - '0') : _TANDRA_SCAN_EXP_CAP;
            out->exp10 = exp_negative ? -e : e;
            p = q;
        }
    }
    out->end = p;
}
