/* tandra_io.h -- decimal text: writing a value with a chosen number of
 * significant digits (truncated, never rounded) and reading decimal text.
 *
 * The four entry points below are ordinary functions of the tandra text
 * library (libtandra); everything else of the function layer is
 * header-defined. */
#ifndef TANDRA_IO_H
#define TANDRA_IO_H

#include <stddef.h>

#include "tandra.h"

#if defined(_WIN32)
#define TANDRA_API
#elif defined(__GNUC__) || defined(__clang__)
#define TANDRA_API __attribute__((visibility("default")))
#else
#define TANDRA_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Writes x with `digits` significant digits (clamped to 1..60) into buf,
 * snprintf-style: at most buf_size - 1 characters and a NUL.  A null buf or
 * a zero buf_size writes nothing. */
TANDRA_API void tandra_to_string_prec(char *buf, size_t buf_size, tandra x, int digits);

/* tandra_to_string_prec with 32 digits. */
TANDRA_API void tandra_to_string(char *buf, size_t buf_size, tandra x);

/* Writes the 32-digit text of x and a newline to standard output. */
TANDRA_API void tandra_print(tandra x);

/* Reads a decimal number (or nan/inf) from the start of str; text without a
 * number and a null str give zero, and what follows the number is ignored. */
TANDRA_API tandra tandra_from_string(const char *str);

#ifdef __cplusplus
}
#endif

#endif /* TANDRA_IO_H */
