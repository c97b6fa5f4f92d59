/* from_string_end.c -- tandra_from_string with an end pointer.
 *
 * The grammar scanner of scan.h (the one the exact reader uses) finds where the number ends; the value is then
 * read by tandra_from_string itself, so the two readers cannot disagree on a
 * single bit: for a text that starts with a number (no white space before
 * it), tandra_from_string reads exactly the scanned prefix, since the only
 * characters it takes beyond the strict grammar -- an exponent marker and
 * sign without digits -- add an exponent of zero.  The scan costs a few
 * character tests against the tens of double-double operations of the
 * reading. */
#include "tandra_io.h"
#include "tandra_text.h"
#include "text/scan.h"

tandra tandra_from_string_end(const char *s, const char **end)
{
    struct _tandra_scan scan;
    if (s == NULL) {
        if (end != NULL)
            *end = s;
        return tandra_from_hi_lo(0.0, 0.0);
    }
    _tandra_scan_number(s, &scan);
    if (end != NULL)
        *end = scan.end;
    if (scan.kind == _TANDRA_SCAN_NONE)
        return tandra_from_hi_lo(0.0, 0.0);
    return tandra_from_string(s);
}
