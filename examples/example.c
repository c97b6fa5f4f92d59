/* Reads two numbers as text, computes with them in double-double and prints
 * the results with 32 significant digits. */
#include <stdio.h>

#include "tandra.h"
#include "tandra_io.h"

int main(void)
{
    tandra tenth = tandra_from_string("0.1");          /* nearest double-double to 1/10 */
    tandra third = tandra_div(tandra_from_double(1.0), tandra_from_double(3.0));
    tandra sum = tandra_add(tenth, third);
    char text[TANDRA_STRING_SIZE];

    tandra_to_string(text, sizeof text, sum);
    printf("0.1 + 1/3 = %s\n", text);
    tandra_to_string(text, sizeof text, tandra_sqrt(tandra_from_double(2.0)));
    printf("sqrt(2)   = %s\n", text);
    return 0;
}
