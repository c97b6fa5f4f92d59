/* The function layer from C: every header compiles as C11 with the C
 * compiler, and the text library links.  Returns non-zero on failure. */
#include <stdio.h>
#include <string.h>

#include "tandra.h"
#include "tandra_complex.h"
#include "tandra_consts.h"
#include "tandra_io.h"
#include "tandra_math.h"
#include "tandra_utils.h"

/* Runs its checks in sequence from main; a failed one prints its label and raises this count
   without stopping, so one run reports every failed check. The count decides the exit status. */
static int failures = 0;

static void check(int ok, const char *what)
{
    if (!ok) {
        printf("FAIL: %s\n", what);
        failures++;
    }
}

/* Compares both words by their bytes, so +0 and -0 differ and a NaN matches an identical NaN,
   unlike ==. */
static int same_bits(tandra a, tandra b)
{
    double ah, al, bh, bl;
    tandra_extract(a, &ah, &al);
    tandra_extract(b, &bh, &bl);
    return memcmp(&ah, &bh, sizeof ah) == 0 && memcmp(&al, &bl, sizeof al) == 0;
}

int main(void)
{
    char buf[128];
    tandra third = tandra_div(tandra_from_double(1.0), tandra_from_double(3.0));
    /* The double nearest 10^23 is 99999999999999991611392; adding 8388608 makes exactly 10^23. */
    tandra ten23 = tandra_from_hi_lo(1e23, 8388608.0);
    tandra pi = _tandra_from_raw(_tandra_pi_raw);

    tandra_to_string(buf, sizeof buf, third);
    check(strcmp(buf, "0.3333333333333333333333333333333") == 0, "1/3 text");

    tandra_to_string(buf, sizeof buf, ten23);
    check(strcmp(buf, "1.0000000000000000000000000000000e+23") == 0, "10^23 text");
    check(same_bits(tandra_from_string(buf), ten23), "10^23 round trip");
    check(same_bits(tandra_from_string("1e23"), ten23), "1e23 reads as 10^23");

    tandra_to_string(buf, sizeof buf, pi);
    check(strcmp(buf, "3.1415926535897932384626433832795") == 0, "pi text");
    {
        tandra diff = tandra_sub(tandra_from_string("3.1415926535897932384626433832795028"), pi);
        /* pi exceeds 2, so an absolute 2^-102 is less than 2^-103 of pi. */
        check(tandra_lt(tandra_abs(diff), tandra_from_double(0x1p-102)), "pi read within 2^-103 relative");
    }

    tandra_to_string_prec(buf, sizeof buf, tandra_from_double(-123.456), 5);
    /* The digits are cut, not rounded: rounding would give -123.46. */
    check(strcmp(buf, "-123.45") == 0, "digits 5");
    check(tandra_isnan(tandra_from_string("nan")), "nan");
    check(tandra_isinf(tandra_from_string("-inf")), "-inf");

    tandra_print(tandra_sqrt(tandra_from_double(2.0)));
    if (failures == 0)
        printf("C API: all checks passed\n");
    /* Reduced to 0 or 1, as a raw count of 256 could wrap to a zero exit status. */
    return failures != 0;
}
