/*
 * Computes 1/7 through text input and output, exiting 0 only if all 31 decimals match.
 */
#include <stdio.h>
#include <string.h>

#include "tandra.h"
#include "tandra_io.h"

int main(void)
{
    char buf[64];
    tandra x = tandra_div(tandra_from_string("1"), tandra_from_string("7"));
    tandra_to_string(buf, sizeof buf, x);
    puts(buf);
    return strcmp(buf, "0.1428571428571428571428571428571") != 0;
}
