/* placeholder: replaced by the decimal writer and reader */
#include <stdio.h>
#include "tandra_io.h"

void tandra_to_string_prec(char *buf, size_t buf_size, tandra x, int digits)
{
    double hi, lo;
    (void)digits;
    if (buf == NULL || buf_size == 0)
        return;
    tandra_extract(x, &hi, &lo);
    snprintf(buf, buf_size, "%.17g", hi + lo);
}

void tandra_to_string(char *buf, size_t buf_size, tandra x)
{
    tandra_to_string_prec(buf, buf_size, x, 32);
}

void tandra_print(tandra x)
{
    char buf[128];
    tandra_to_string(buf, 128, x);
    puts(buf);
}

tandra tandra_from_string(const char *str)
{
    (void)str;
    return tandra_from_double(0.0);
}
