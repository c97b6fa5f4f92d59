// tandra_to_string_prec on arbitrary pairs, digit counts and buffer sizes.
//
// Input: a flag byte (bit 0: bring the pair into normal form, bit 1: pass a
// null buffer), the two words, a 32-bit digit count and a 16-bit buffer size.
//
// Checked: the call writes only into a heap buffer of exactly buf_size bytes
// (AddressSanitizer catches the rest), nothing at all for a null buffer or a
// zero size; the text is NUL-terminated, at most buf_size - 1 characters and
// a prefix of the full text; the full text has the shape of the writer's
// forms (nan, inf, -inf, fixed or scientific with the promised number of
// digits, for pairs in normal form; 67 characters at most).  For finite pairs in normal form the 32-digit
// text is within 2 units of its 31st significant digit of the value (of the
// last printed place for fixed-form values below 0.1), and so is what
// tandra_from_string reads back from it, while the value stays within
// [1e-290, 1e290] (the reader's accurate range).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_util.hpp"
#include "tandra_io.h"

using fz::Big;
using fz::fail;

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

// Checks the shape of the full text for the clamped digit count.
void check_shape(const char *t, tandra x, int digits)
{
    if (!std::strcmp(t, "nan") || !std::strcmp(t, "inf") || !std::strcmp(t, "-inf")) {
        double h = fz::hi_of(x);
        const char *want = std::isnan(h) ? "nan" : !std::isinf(h) ? "" : h < 0 ? "-inf" : "inf";
        if (std::strcmp(t, want))
            fail("special text '%s' for %016llx %016llx", t, FZ_PAIR(x));
        return;
    }
    if (!std::isfinite(fz::hi_of(x)))
        fail("number text '%s' for %016llx %016llx", t, FZ_PAIR(x));
    const char *s = t;
    if (*s == '-')
        s++;
    int int_digits = 0, frac_digits = 0;
    while (digit(s[int_digits]))
        int_digits++;
    if (int_digits == 0)
        fail("no integer digit in '%s' for %016llx %016llx", t, FZ_PAIR(x));
    s += int_digits;
    bool point = *s == '.';
    if (point) {
        s++;
        while (digit(s[frac_digits]))
            frac_digits++;
        s += frac_digits;
    }
    if (*s == 'e') {
        if (int_digits != 1 || !point || frac_digits != digits - 1 || (s[1] != '+' && s[1] != '-') ||
            !digit(s[2]))
            fail("bad scientific text '%s' (digits %d) for %016llx %016llx", t, digits, FZ_PAIR(x));
        s += 2;
        while (digit(*s))
            s++;
        if (t[t[0] == '-'] == '0')
            fail("leading digit 0 in '%s' for %016llx %016llx", t, FZ_PAIR(x));
    } else {
        int want = digits - int_digits > 0 ? digits - int_digits : 0;
        if (frac_digits != want || point != (want > 0))
            fail("fixed text '%s' (digits %d) for %016llx %016llx", t, digits, FZ_PAIR(x));
    }
    if (*s != '\0')
        fail("trailing characters in '%s' for %016llx %016llx", t, FZ_PAIR(x));
}

// |text value - x| <= 2 units of the 31st significant digit of x (or of
// 10^-31 for fixed-form values below 0.1).
void check_close(const char *what, const mpfr_t v, tandra x, const char *t)
{
    Big X(x), unit, err;
    // unit = 10^(floor(log10|x|) - 30)
    Big l;
    mpfr_abs(l.v, X.v, MPFR_RNDN);
    mpfr_log10(l.v, l.v, MPFR_RNDD);
    long e10 = mpfr_get_si(l.v, MPFR_RNDD);
    double hi_abs = std::fabs(fz::hi_of(x));
    if (hi_abs >= 1e-4 && hi_abs < 0.1)
        e10 = -1;
    mpfr_set_ui(unit.v, 10, MPFR_RNDN);
    mpfr_pow_si(unit.v, unit.v, e10 - 30, MPFR_RNDN);
    mpfr_mul_ui(unit.v, unit.v, 2, MPFR_RNDN);
    mpfr_sub(err.v, v, X.v, MPFR_RNDN);
    if (mpfr_cmpabs(err.v, unit.v) > 0) {
        mpfr_div(err.v, err.v, unit.v, MPFR_RNDN);
        fail("%s '%s' off by %.3g units of 2e%ld for %016llx %016llx", what, t,
             2 * mpfr_get_d(err.v, MPFR_RNDN), e10 - 30, FZ_PAIR(x));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fz::Reader in{data, size};
    uint8_t flags = in.u8();
    tandra x = in.pair(flags & 1);
    int digits = (int)in.u32();
    size_t buf_size = in.u64() & 0xffff;
    buf_size = buf_size % 200; // sizes around the longest texts matter most

    // TANDRA_FUZZ_SKIP_KNOWN=1 steps around a fault already reported, so that
    // a long run can look past it: a negative pair whose sum overflows
    // becomes (inf, -inf) in the sign step and reaches the conversion of
    // log10(inf) to int.
    static const bool skip_known = std::getenv("TANDRA_FUZZ_SKIP_KNOWN") != nullptr;
    if (skip_known && std::isfinite(fz::hi_of(x)) && !std::isfinite(fz::hi_of(x) + fz::lo_of(x)))
        return 0;

    if (flags & 2) {
        tandra_to_string_prec(nullptr, buf_size, x, digits);
        return 0;
    }

    // Full text in a generous buffer.  Values in normal form fit 128 bytes
    // (67 characters at most); a pair far from normal form can scale to a
    // leading "digit" of up to 63 characters, which 128-byte buffers cut.
    char full[512];
    std::memset(full, 0x7f, sizeof full);
    tandra_to_string_prec(full, 256, x, digits);
    size_t full_len = strnlen(full, 256);
    if (full_len >= 256)
        fail("no NUL in 256 bytes for %016llx %016llx digits %d", FZ_PAIR(x), digits);
    if (full_len > 67 && fz::normal_form(x))
        fail("text of %zu characters for %016llx %016llx digits %d", full_len, FZ_PAIR(x), digits);
    for (size_t i = 256; i < sizeof full; i++)
        if (full[i] != 0x7f)
            fail("write past 256 bytes for %016llx %016llx", FZ_PAIR(x));
    int clamped = digits < 1 ? 1 : digits > 60 ? 60 : digits;
    // A pair not in normal form (a NaN low word included) has no promised
    // shape: only the bounds below hold for it.
    if (fz::normal_form(x) || !std::isfinite(fz::hi_of(x)))
        check_shape(full, x, clamped);

    // The same call into an exact-size heap buffer.
    char *buf = static_cast<char *>(std::malloc(buf_size ? buf_size : 1));
    std::memset(buf, 0x7f, buf_size ? buf_size : 1);
    tandra_to_string_prec(buf, buf_size, x, digits);
    if (buf_size == 0) {
        if (buf[0] != 0x7f)
            fail("zero buf_size wrote into the buffer");
    } else {
        size_t want = full_len < buf_size - 1 ? full_len : buf_size - 1;
        if (std::memchr(buf, 0, buf_size) == nullptr || std::strlen(buf) != want ||
            std::memcmp(buf, full, want) != 0)
            fail("cut text '%.*s' (size %zu) is not the prefix of '%s'", (int)buf_size, buf, buf_size, full);
    }
    std::free(buf);

    // Accuracy of the 32-digit text and of its reading.
    if (!fz::finite_pair(x) || !fz::normal_form(x))
        return 0;
    double hi_abs = std::fabs(fz::hi_of(x));
    if (hi_abs < 1e-290 || hi_abs > 1e290)
        return 0;
    char text[128];
    tandra_to_string(text, sizeof text, x);
    Big v;
    if (mpfr_set_str(v.v, text, 10, MPFR_RNDN) != 0)
        fail("reference could not read '%s'", text);
    check_close("text", v.v, x, text);
    Big back(tandra_from_string(text));
    check_close("read back of", back.v, x, text);
    return 0;
}
