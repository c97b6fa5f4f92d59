// tandra_to_string_exact and tandra_to_string_shortest on arbitrary pairs.
//
// Input: hi (8 bytes), lo (8), then a 16-bit digit count (mostly up to 127,
// up to 1599 with bit 14 set, zero or negative now and then), a mode byte and a 16-bit buffer size.  The
// buffer is a heap block of exactly that size, so AddressSanitizer reports
// any write past it.
//
// Checked: the returned length is the whole text's, the buffer holds its
// first size - 1 characters and a NUL; the exact text equals MPFR's digits
// of hi + lo (exact at 2,200 bits) rounded the same way; for a finite pair
// the shortest text reads back to the pair's normal form and neither
// decimal of one digit fewer beside the value does.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_util.hpp"
#include "tandra_text.h"

using fz::fail;

namespace {

// mpfr_get_str's digits in the writers' form d.ddde+N.
std::string mpfr_scientific(const mpfr_t v, int digits, mpfr_rnd_t rnd)
{
    mpfr_exp_t e;
    char *s = mpfr_get_str(nullptr, &e, 10, (size_t)digits, v, rnd);
    std::string d = s;
    mpfr_free_str(s);
    std::string sign;
    if (d[0] == '-') {
        sign = "-";
        d.erase(0, 1);
    }
    long exp10 = mpfr_zero_p(v) ? 0 : (long)e - 1;
    std::string out = sign + d.substr(0, 1);
    if (d.size() > 1)
        out += "." + d.substr(1);
    out += (exp10 < 0 ? "e-" : "e+") + std::to_string(exp10 < 0 ? -exp10 : exp10);
    return out;
}

// Writes through a heap buffer of exactly `size` bytes and checks the
// snprintf contract against the full text.
template <class Write> std::string checked_write(size_t size, Write write)
{
    size_t n = write(nullptr, 0);
    std::string full(n + 1, '\0');
    if (write(full.data(), full.size()) != n || std::strlen(full.c_str()) != n)
        fail("text length changes between calls or does not match (%zu)", n);
    full.resize(n);
    char *buf = size ? (char *)std::malloc(size) : nullptr;
    if (write(buf, size) != n)
        fail("return value depends on the buffer size");
    if (size) {
        size_t kept = n < size - 1 ? n : size - 1;
        if (std::memcmp(buf, full.data(), kept) != 0 || buf[kept] != '\0')
            fail("cut text differs from the full text's first %zu characters", kept);
        std::free(buf);
    }
    return full;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fz::Reader in{data, size};
    double hi = in.dbl(), lo = in.dbl();
    int raw = (int16_t)(in.u32() & 0xffff);
    int digits = (raw & 0x4000) ? raw % 1600 : raw % 128; /* mostly short, now and then long */
    int mode = in.u8() & 1;
    size_t buf_size = in.u32() & 0x7ff;
    tandra x = tandra_from_hi_lo(hi, lo);

    std::string exact = checked_write(buf_size, [&](char *b, size_t n) {
        return tandra_to_string_exact(b, n, x, digits, mode);
    });
    std::string shortest = checked_write(buf_size, [&](char *b, size_t n) {
        return tandra_to_string_shortest(b, n, x);
    });

    if (!std::isfinite(hi) || !std::isfinite(lo))
        return 0;
    fz::Big v(x);
    int want_digits = digits < 1 ? 1 : digits;
    std::string ref = mpfr_scientific(v.v, want_digits, mode ? MPFR_RNDZ : MPFR_RNDN);
    if (mpfr_zero_p(v.v)) // zero takes the high word's sign
        ref = (std::signbit(hi) ? "-" : "") + ref.substr(ref[0] == '-');
    if (exact != ref)
        fail("exact text (%d digits, mode %d) of %016llx %016llx: %s, MPFR: %s", digits, mode, FZ_PAIR(x),
             exact.c_str(), ref.c_str());

    // The value the shortest text must read to: the pair itself when it is
    // in normal form (hi + lo == hi, so (-0.0, +0.0) keeps its sign), else
    // its normal form by a two-sum; a zero low word reads as +0.0.
    double s = hi + lo;
    if (!std::isfinite(s))
        return 0;
    double bb = s - hi;
    double err = (hi - (s - bb)) + (lo - bb);
    if (s == hi) {
        s = hi;
        err = lo;
    }
    tandra normal = tandra_from_hi_lo(s, err == 0.0 ? 0.0 : err);
    const char *end;
    tandra back = tandra_from_string_exact(shortest.c_str(), &end);
    if (*end != '\0' || !fz::same_bits(back, normal))
        fail("shortest text %s of %016llx %016llx reads %016llx %016llx", shortest.c_str(), FZ_PAIR(x),
             FZ_PAIR(back));
    size_t n = 0;
    for (char c : shortest.substr(0, shortest.find('e')))
        n += (c >= '0' && c <= '9');
    if (n > 1 && s != 0.0) {
        for (mpfr_rnd_t rnd : {MPFR_RNDD, MPFR_RNDU}) {
            std::string shorter = mpfr_scientific(v.v, (int)n - 1, rnd);
            mpfr_t w;
            mpfr_init2(w, 8000);
            mpfr_strtofr(w, shorter.c_str(), nullptr, 10, MPFR_RNDN);
            tandra other = fz::nearest_pair(w);
            mpfr_clear(w);
            if (fz::same_bits(other, normal))
                fail("%s is shorter than %s and reads to %016llx %016llx too", shorter.c_str(), shortest.c_str(),
                     FZ_PAIR(x));
        }
    }
    return 0;
}
