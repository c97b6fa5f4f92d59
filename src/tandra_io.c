/* tandra_io.c -- the decimal writer and reader of the text library.
 *
 * Both work in double-double arithmetic only (no big integers, no heap):
 * the writer scales the value into [1, 10) with the power tables and peels
 * off one digit per multiplication by ten; the reader accumulates the digits
 * as an integer and applies the decimal exponent once at the end.  Compiled with
 * -ffp-contract=off like the headers. */
#include <float.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "tandra_io.h"

#include "tandra_fp_begin.h"

/* ---- writer ------------------------------------------------------------ */

/* Appends `count` digits of frac (a value in [0, 1)) to frac_buf, cut toward
 * zero, and terminates it.  Each step loses at most about one unit of 2^-106
 * of the current remainder, and since the remainder is scaled by ten per
 * digit, an error made at digit k weighs 10^-k in the text: the first few
 * steps decide the accuracy.  A remainder pushed outside [0, 1) by rounding
 * gives 0s (or 9s) from there on, which keeps the text within that error. */
static void _tandra_put_digits(tandra frac, int count, char *frac_buf)
{
    const tandra ten = tandra_from_hi_lo(10.0, 0.0);
    double f_hi, f_lo, digit;
    int i;
    for (i = 0; i < count; i++) {
        frac = tandra_mul(frac, ten);
        _tandra_extract_internal(frac, &f_hi, &f_lo);
        digit = floor(f_hi);
        if (digit == f_hi && f_lo < 0.0)
            digit -= 1.0;
        if (!(digit >= 0.0)) /* also a NaN remainder of a malformed pair */
            digit = 0.0;
        if (digit > 9.0)
            digit = 9.0;
        frac_buf[i] = (char)('0' + (int)digit);
        frac = tandra_sub(frac, tandra_from_hi_lo(digit, 0.0));
    }
    frac_buf[count] = '\0';
}

/* x / 10^exp_val for 15 <= exp_val <= 308.  Division by the positive rows
 * keeps exact powers exact (1e20 / 10^20 is exactly 1, and so is 10^23 /
 * 10^23), which multiplication by the inexact rows of 10^-k cannot.  Above
 * 10^250 both operands are first scaled by 2^-64 (exact: neither word comes
 * near the subnormals) so that q1 * divisor in the division cannot overflow
 * for x near DBL_MAX. */
static tandra _tandra_scale_down(tandra x, int exp_val)
{
    tandra divisor = _tandra_pow10_int(exp_val);
    if (exp_val > 250) {
        const __m128d two_m64 = _mm_set1_pd(0x1p-64);
        return tandra_div(_mm_mul_pd(x, two_m64), _mm_mul_pd(divisor, two_m64));
    }
    return tandra_div(x, divisor);
}

/* x * 10^shift_exp for 5 <= shift_exp <= 324.  Beyond 10^250 in two steps,
 * both by positive rows: x * 10^250 is at most ~1e-60 for these arguments,
 * and subnormal x become normal products whose Dekker splits stay exact. */
static tandra _tandra_scale_up(tandra x, int shift_exp)
{
    if (shift_exp > 250)
        return tandra_mul(tandra_mul(x, _tandra_pow10_int(250)), _tandra_pow10_int(shift_exp - 250));
    return tandra_mul(x, _tandra_pow10_int(shift_exp));
}

/* The text of "%.0f" for an integral v: v in [0, 1e15) (not -0.0) is written
 * from its exact 64-bit integer, anything else through snprintf.  Returns the
 * length. */
static int _tandra_put_int(double v, char *out, size_t out_size)
{
    char rev[20];
    unsigned long long n;
    int len = 0, i;
    if (!(v >= 0.0 && v < 1e15) || signbit(v))
        return snprintf(out, out_size, "%.0f", v);
    n = (unsigned long long)v;
    do {
        rev[len++] = (char)('0' + (int)(n % 10));
        n /= 10;
    } while (n != 0);
    for (i = 0; i < len; i++)
        out[i] = rev[len - 1 - i];
    out[len] = '\0';
    return len;
}

/* Appends the NUL-terminated text s at *pos of a scratch buffer. */
static void _tandra_append(char *dst, size_t *pos, const char *s)
{
    size_t n = strlen(s);
    memcpy(dst + *pos, s, n);
    *pos += n;
}

/* Copies len characters of text to buf the way snprintf would write them:
 * at most buf_size - 1 characters and a NUL. */
static void _tandra_emit(char *buf, size_t buf_size, const char *text, size_t len)
{
    if (len > buf_size - 1)
        len = buf_size - 1;
    memcpy(buf, text, len);
    buf[len] = '\0';
}

void tandra_to_string_prec(char *buf, size_t buf_size, tandra x, int digits)
{
    const tandra ten = tandra_from_hi_lo(10.0, 0.0);
    const double sci_above = 1e15; /* 0x430c6bf526340000 */
    const double sci_below = 1e-4; /* 0x3f1a36e2eb1c432d */
    char int_buf[128], s_int_buf[64], frac_buf[128];
    const char *sign;
    double hi, lo, int_part, hi_abs;
    int is_neg = 0;

    if (buf == NULL || buf_size == 0)
        return;
    _tandra_extract_internal(x, &hi, &lo);
    if (hi != hi) {
        snprintf(buf, buf_size, "%s", "nan");
        return;
    }
    if (fabs(hi) > DBL_MAX) {
        snprintf(buf, buf_size, "%s", hi < 0.0 ? "-inf" : "inf");
        return;
    }
    if (digits < TANDRA_MIN_DIGITS)
        digits = TANDRA_MIN_DIGITS;
    if (digits > TANDRA_MAX_DIGITS)
        digits = TANDRA_MAX_DIGITS;

    if (_tandra_pair_is_negative(hi, lo)) {
        is_neg = 1;
        x = tandra_sub(tandra_from_hi_lo(0.0, 0.0), x);
        _tandra_extract_internal(x, &hi, &lo);
    }
    sign = is_neg ? "-" : "";
    /* A pair out of normal form, such as (-DBL_MAX, -DBL_MAX), can overflow
     * in the negation above; its value is then beyond the range. */
    if (fabs(hi) > DBL_MAX) {
        snprintf(buf, buf_size, "%s", is_neg ? "-inf" : "inf");
        return;
    }

    int_part = floor(hi);
    if (int_part == hi && lo < 0.0)
        int_part -= 1.0;
    hi_abs = fabs(hi);

    if (hi_abs > 0.0 && (hi_abs >= sci_above || hi_abs < sci_below)) {
        /* scientific form: d.ddd...e+N with d in 1..9 */
        double s_hi, s_lo, s_int_part;
        tandra scaled_x, frac;
        int exp_val = (int)floor(log10(hi_abs));
        int shift_exp = -exp_val;
        if (shift_exp < 0)
            scaled_x = _tandra_scale_down(x, exp_val);
        else
            scaled_x = _tandra_scale_up(x, shift_exp);

        /* log10 of a double can miss floor(log10) by one near a power of ten */
        _tandra_extract_internal(scaled_x, &s_hi, &s_lo);
        if (fabs(s_hi) >= 10.0) {
            scaled_x = tandra_div(scaled_x, ten);
            exp_val += 1;
        } else if (fabs(s_hi) < 1.0) {
            scaled_x = tandra_mul(scaled_x, ten);
            exp_val -= 1;
        }
        _tandra_extract_internal(scaled_x, &s_hi, &s_lo);
        s_int_part = floor(s_hi);
        if (s_int_part == s_hi && s_lo < 0.0)
            s_int_part -= 1.0;
        if (s_int_part == 0.0) {
            /* (1.0, lo < 0): a value just below 1 after scaling; its first
             * digit belongs one place further right */
            scaled_x = tandra_mul(scaled_x, ten);
            exp_val -= 1;
            _tandra_extract_internal(scaled_x, &s_hi, &s_lo);
            s_int_part = floor(s_hi);
            if (s_int_part == s_hi && s_lo < 0.0)
                s_int_part -= 1.0;
        }
        _tandra_put_int(s_int_part, s_int_buf, sizeof s_int_buf);
        frac = tandra_sub(scaled_x, tandra_from_hi_lo(s_int_part, 0.0));
        _tandra_put_digits(frac, digits - 1, frac_buf);
        /* "%s%s.%se%+d" without the cost of snprintf */
        {
            char text[sizeof s_int_buf + sizeof frac_buf + 16], exp_buf[16];
            size_t pos = 0;
            _tandra_append(text, &pos, sign);
            _tandra_append(text, &pos, s_int_buf);
            text[pos++] = '.';
            _tandra_append(text, &pos, frac_buf);
            text[pos++] = 'e';
            text[pos++] = exp_val < 0 ? '-' : '+';
            _tandra_put_int(fabs((double)exp_val), exp_buf, sizeof exp_buf);
            _tandra_append(text, &pos, exp_buf);
            _tandra_emit(buf, buf_size, text, pos);
        }
    } else {
        /* fixed form: hi_abs < 1e15, so "%.0f" prints the exact integer */
        tandra frac;
        int int_digits, frac_digits_to_extract;
        char text[sizeof int_buf + sizeof frac_buf + 8];
        size_t pos = 0;
        _tandra_put_int(int_part, int_buf, sizeof int_buf);
        int_digits = int_part == 0.0 ? 1 : (int)strlen(int_buf);
        frac = tandra_sub(x, tandra_from_hi_lo(int_part, 0.0));
        frac_digits_to_extract = digits - int_digits;
        if (frac_digits_to_extract < 0)
            frac_digits_to_extract = 0;
        _tandra_put_digits(frac, frac_digits_to_extract, frac_buf);
        /* "%s%s.%s", or "%s%s" without digits after the point */
        _tandra_append(text, &pos, sign);
        _tandra_append(text, &pos, int_buf);
        if (frac_digits_to_extract > 0) {
            text[pos++] = '.';
            _tandra_append(text, &pos, frac_buf);
        }
        _tandra_emit(buf, buf_size, text, pos);
    }
}

void tandra_to_string(char *buf, size_t buf_size, tandra x)
{
    tandra_to_string_prec(buf, buf_size, x, TANDRA_DEFAULT_DIGITS);
}

void tandra_print(tandra x)
{
    char buf[TANDRA_STRING_SIZE];
    tandra_to_string(buf, sizeof buf, x);
    puts(buf);
}

/* ---- reader ------------------------------------------------------------ */

/* Significant digits taken into the mantissa; later ones are cut.  Up to 31
 * digits the mantissa is an exact integer (below 2^106); the cut digits
 * change the value by less than 10^-33 relative (2^-109). */
enum { TANDRA_READ_DIGITS = 34 };

/* Bound on the net decimal exponent: beyond it a mantissa in [1, 10^34)
 * overflows or underflows anyway, and the scaling loops stay short. */
enum { TANDRA_READ_EXP_LIMIT = 1000000 };

/* Digits accumulated exactly in an integer before the double-double steps
 * take over: 15 digits stay below 10^15 < 2^53. */
enum { TANDRA_READ_EXACT_STEPS = 15 };

static int _tandra_is_digit(char c)
{
    return c >= '0' && c <= '9';
}

/* The significant digits read so far, as an integer.  While res * 10 + d
 * stays below 2^53 every step of the double-double accumulation is exact and
 * leaves (integer, +0.0); the first TANDRA_READ_EXACT_STEPS digits are
 * therefore summed in int_acc and converted once, which gives the very same
 * pair. */
typedef struct {
    tandra res;
    unsigned long long int_acc;
    int int_steps;  /* digits taken, up to TANDRA_READ_EXACT_STEPS + 1 */
    int sig_digits; /* digits counted from the first nonzero one */
} _tandra_mantissa;

static void _tandra_mantissa_push(_tandra_mantissa *m, unsigned d)
{
    const tandra ten = tandra_from_hi_lo(10.0, 0.0);
    if (m->int_steps < TANDRA_READ_EXACT_STEPS) {
        m->int_acc = m->int_acc * 10 + d;
        m->int_steps++;
    } else {
        if (m->int_steps == TANDRA_READ_EXACT_STEPS) {
            m->res = tandra_from_hi_lo((double)m->int_acc, 0.0);
            m->int_steps++;
        }
        m->res = tandra_add(tandra_mul(m->res, ten), tandra_from_hi_lo((double)d, 0.0));
    }
    if (m->sig_digits > 0 || d != 0)
        m->sig_digits++;
}

static tandra _tandra_mantissa_value(const _tandra_mantissa *m)
{
    if (m->int_steps <= TANDRA_READ_EXACT_STEPS)
        return tandra_from_hi_lo((double)m->int_acc, 0.0);
    return m->res;
}

/* The digits of the number, integer and fractional alike, are accumulated as
 * one integer `res` (exact up to 31 digits) while `dec_shift` counts the
 * places by which the point sits left of its end (or right, for integer
 * digits past the cut).  The written exponent and dec_shift are applied
 * together, once: 10^k from the table (the nearest double-double, exact up
 * to 10^46), in steps of 10^300 beyond that; positive exponents multiply,
 * negative ones divide.  So 0.1 is 1 / 10, 1e23 and 100000000000000000000000
 * are both exactly 10^23, and a text of up to 31 digits costs one rounding of
 * its power and one operation: within 2^-103 relative for exponents in
 * [-290, 290] (below about 1e-292 the low word runs into the subnormals). */
tandra tandra_from_string(const char *str)
{
    tandra res = tandra_from_hi_lo(0.0, 0.0);
    _tandra_mantissa mant = {tandra_from_hi_lo(0.0, 0.0), 0, 0, 0};
    int is_neg = 0, exp_neg = 0, exp_val = 0;
    long long dec_shift = 0, net_exp;

    if (str == NULL)
        return res;
    while (*str == ' ' || *str == '\t' || *str == '\n' || *str == '\r')
        str++;
    if (*str == '-') {
        is_neg = 1;
        str++;
    } else if (*str == '+') {
        str++;
    }
    if (_tandra_strncasecmp3(str, "nan") == 0)
        return _tandra_nan_pair();
    if (_tandra_strncasecmp3(str, "inf") == 0)
        return tandra_from_hi_lo(is_neg ? -__builtin_inf() : __builtin_inf(), 0.0);

    while (_tandra_is_digit(*str)) {
        if (mant.sig_digits < TANDRA_READ_DIGITS)
            _tandra_mantissa_push(&mant, (unsigned)(*str - '0'));
        else
            dec_shift++;
        str++;
    }
    if (*str == '.') {
        str++;
        while (_tandra_is_digit(*str)) {
            if (mant.sig_digits < TANDRA_READ_DIGITS) {
                _tandra_mantissa_push(&mant, (unsigned)(*str - '0'));
                dec_shift--;
            }
            str++;
        }
    }
    res = _tandra_mantissa_value(&mant);
    if (*str == 'e' || *str == 'E') {
        str++;
        if (*str == '-') {
            exp_neg = 1;
            str++;
        } else if (*str == '+') {
            str++;
        }
        /* each digit is taken while exp_val <= 99999, so exp_val <= 999999 */
        while (_tandra_is_digit(*str)) {
            if (exp_val <= 99999)
                exp_val = exp_val * 10 + (*str - '0');
            str++;
        }
    }

    net_exp = dec_shift + (exp_neg ? -(long long)exp_val : (long long)exp_val);
    if (net_exp > TANDRA_READ_EXP_LIMIT)
        net_exp = TANDRA_READ_EXP_LIMIT;
    if (net_exp < -TANDRA_READ_EXP_LIMIT)
        net_exp = -TANDRA_READ_EXP_LIMIT;
    if (net_exp != 0) {
        const tandra pow10_300 = _tandra_pow10_int(300);
        int scale = (int)(net_exp < 0 ? -net_exp : net_exp);
        /* the intermediate values move toward the result, so a result in the
         * normal range never passes through the subnormals */
        if (net_exp < 0) {
            while (scale > 300) {
                res = tandra_div(res, pow10_300);
                scale -= 300;
            }
            res = tandra_div(res, _tandra_pow10_int(scale));
        } else {
            while (scale > 300) {
                res = tandra_mul(res, pow10_300);
                scale -= 300;
            }
            res = tandra_mul(res, _tandra_pow10_int(scale));
        }
    }
    if (is_neg)
        res = tandra_sub(tandra_from_hi_lo(0.0, 0.0), res);
    return res;
}

#include "tandra_fp_end.h"
