/* Uses only libtandra_ext: the correctly rounded reader and the exact
 * writer.  libtandra_ext itself needs libtandra. */
#include <stdio.h>
#include <string.h>

#include "tandra_text.h"

int main(void)
{
    char buf[64];
    tandra x = tandra_from_string_exact("0.1", NULL);
    tandra_to_string_exact(buf, sizeof buf, x, 30, TANDRA_TEXT_NEAREST);
    puts(buf);
    return strcmp(buf, "1.00000000000000000000000000000e-1") != 0;
}
