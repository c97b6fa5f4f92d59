// tandra_from_string on arbitrary bytes.
//
// The input is copied into a heap block of exactly size + 1 bytes with a NUL
// at the end, so AddressSanitizer reports any read past the terminator.
//
// Checked: "nan" (any case, after white space and a sign) and only it gives
// the quiet NaN (0x7ff8000000000000, 0); "inf" gives an infinity of the
// text's sign; no text without a leading minus gives a negative result; a
// finite result is in normal form; and the value agrees with the exact value
// of the accepted prefix (worked out here independently with MPFR, the
// exponent digits capped as the reader caps them): within 2^-102 relative
// for values in [1e-290, 1e290], zero below 1e-330 and an infinity above
// 2^1025.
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

bool lower3(const char *s, const char *w)
{
    for (int i = 0; i < 3; i++) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
        if (c != w[i])
            return false;
    }
    return true;
}

bool digit(char c) { return c >= '0' && c <= '9'; }

struct Parsed {
    enum Kind { NUMBER, NAN_TEXT, INF_TEXT } kind = NUMBER;
    bool neg = false;
    std::string mpfr_text; // "0.<digits>e<exp>" for MPFR, or "0"
};

// The accepted prefix: white space (space, tab, LF, CR), a sign, nan/inf,
// digits, a point and digits, an exponent whose digits are taken while the
// value so far is at most 99999.
Parsed scan(const char *s)
{
    Parsed p;
    while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r')
        s++;
    if (*s == '-') {
        p.neg = true;
        s++;
    } else if (*s == '+') {
        s++;
    }
    if (lower3(s, "nan")) {
        p.kind = Parsed::NAN_TEXT;
        return p;
    }
    if (lower3(s, "inf")) {
        p.kind = Parsed::INF_TEXT;
        return p;
    }
    std::string digits;
    long long point = 0; // decimal exponent of the digit string read as 0.ddd
    while (digit(*s)) {
        digits += *s++;
        point++;
    }
    if (*s == '.') {
        s++;
        while (digit(*s))
            digits += *s++;
    }
    long exp_val = 0;
    bool exp_neg = false;
    if (*s == 'e' || *s == 'E') {
        s++;
        if (*s == '-') {
            exp_neg = true;
            s++;
        } else if (*s == '+') {
            s++;
        }
        while (digit(*s)) {
            if (exp_val <= 99999)
                exp_val = exp_val * 10 + (*s - '0');
            s++;
        }
    }
    if (digits.empty() || digits.find_first_not_of('0') == std::string::npos) {
        p.mpfr_text = "0";
        return p;
    }
    long long e = point + (exp_neg ? -exp_val : exp_val);
    p.mpfr_text = "0." + digits + "e" + std::to_string(e);
    return p;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    char *text = static_cast<char *>(std::malloc(size + 1));
    std::memcpy(text, data, size);
    text[size] = '\0';

    tandra r = tandra_from_string(text);
    double rh = fz::hi_of(r), rl = fz::lo_of(r);
    Parsed p = scan(text);
    std::free(text);
    text = nullptr;

    if (p.kind == Parsed::NAN_TEXT) {
        if (tt::to_bits(rh) != 0x7ff8000000000000ull || tt::to_bits(rl) != 0)
            fail("nan text gave %016llx %016llx", FZ_PAIR(r));
        return 0;
    }
    if (p.kind == Parsed::INF_TEXT) {
        if (!std::isinf(rh) || std::signbit(rh) != p.neg || tt::to_bits(rl) != 0)
            fail("inf text (neg=%d) gave %016llx %016llx", (int)p.neg, FZ_PAIR(r));
        return 0;
    }
    // TANDRA_FUZZ_SKIP_KNOWN=1 steps around a fault already reported, so that
    // a long run can look past it: a product just above DBL_MAX comes out as
    // (inf, NaN) (the exact product error overflows).
    static const bool skip_known = std::getenv("TANDRA_FUZZ_SKIP_KNOWN") != nullptr;
    if (skip_known && std::isinf(rh))
        return 0;
    if (std::isnan(rh) || std::isnan(rl))
        fail("number text gave NaN: %016llx %016llx", FZ_PAIR(r));
    if (!p.neg && (std::signbit(rh) || (rh == 0.0 && std::signbit(rl))))
        fail("text without a minus gave a negative value: %016llx %016llx", FZ_PAIR(r));
    if (std::isfinite(rh) && (!std::isfinite(rl) || !fz::normal_form(r)))
        fail("result not in normal form: %016llx %016llx", FZ_PAIR(r));

    Big exact;
    if (mpfr_set_str(exact.v, p.mpfr_text.c_str(), 10, MPFR_RNDN) != 0)
        fail("reference could not read %s", p.mpfr_text.c_str());
    if (p.neg)
        mpfr_neg(exact.v, exact.v, MPFR_RNDN);

    Big lo_bound, hi_bound, zero_bound;
    mpfr_set_str(lo_bound.v, "1e-290", 10, MPFR_RNDN);
    mpfr_set_str(hi_bound.v, "1e290", 10, MPFR_RNDN);
    mpfr_set_str(zero_bound.v, "1e-330", 10, MPFR_RNDN);
    if (fz::cmpabs_2exp(exact.v, 1025) > 0) {
        if (!std::isinf(rh) || std::signbit(rh) != p.neg)
            fail("value above 2^1025 (neg=%d) gave %016llx %016llx", (int)p.neg, FZ_PAIR(r));
        return 0;
    }
    if (mpfr_cmpabs(exact.v, zero_bound.v) < 0) {
        if (rh != 0.0 || rl != 0.0)
            fail("value below 1e-330 gave %016llx %016llx", FZ_PAIR(r));
        return 0;
    }
    if (mpfr_cmpabs(exact.v, lo_bound.v) < 0 || mpfr_cmpabs(exact.v, hi_bound.v) > 0)
        return 0;
    if (!std::isfinite(rh))
        fail("value in range gave %016llx %016llx", FZ_PAIR(r));
    Big R(r);
    double err = fz::diff_in(R.v, exact.v, mpfr_get_exp(exact.v) - 102);
    if (err > 1.0)
        fail("error %.3g units of 2^-102 for %.60s: %016llx %016llx", err, p.mpfr_text.c_str(), FZ_PAIR(r));
    return 0;
}
