// tandra_from_string_exact on arbitrary bytes, and on long texts built from
// them.
//
// Input: byte 0 is a control byte, the rest the text.  When its low bit is
// set, a run of (control >> 2) * 1000 copies of '0' or '9' (bit 1) is put
// in the middle of the text, so texts of up to 63,000 digits get fuzzed too
// (a saved regression input has 100,000).  The text lives in a heap block of
// exactly its length + 1, so AddressSanitizer reports any read past the NUL.
//
// Checked: the end pointer lies inside the text and is the end of the
// longest prefix in the grammar (recognised here independently); a finite
// result is in normal form with a +0 zero low word; the result is the pair
// MPFR's reading at 8,000 bits gives (texts of at most 1,000 significant
// digits and exponent at most 2,000, where that reading is decisive); and
// the shortest text of the result reads back to it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_util.hpp"
#include "tandra_text.h"

using fz::fail;

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

bool word_at(const char *s, const char *w)
{
    for (; *w; s++, w++) {
        char c = *s;
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
        if (c != *w)
            return false;
    }
    return true;
}

// Length of the longest prefix of s in the grammar; 0 for none.  Also the
// significant digit count and the exponent's magnitude (capped) for deciding
// whether MPFR's reading is decisive.
size_t number_prefix(const char *s, size_t *significant, long long *exp_mag)
{
    size_t i = 0;
    *significant = 0;
    *exp_mag = 0;
    if (s[i] == '+' || s[i] == '-')
        i++;
    if (word_at(s + i, "infinity"))
        return i + 8;
    if (word_at(s + i, "inf") || word_at(s + i, "nan"))
        return i + 3;
    size_t before = 0, after = 0;
    bool seen_nonzero = false;
    while (digit(s[i])) {
        seen_nonzero |= s[i] != '0';
        *significant += seen_nonzero;
        before++, i++;
    }
    if (s[i] == '.') {
        size_t j = i + 1;
        while (digit(s[j])) {
            seen_nonzero |= s[j] != '0';
            *significant += seen_nonzero;
            after++, j++;
        }
        if (before + after == 0)
            return 0;
        i = j;
    } else if (before == 0) {
        return 0;
    }
    if (s[i] == 'e' || s[i] == 'E') {
        size_t j = i + 1;
        if (s[j] == '+' || s[j] == '-')
            j++;
        if (digit(s[j])) {
            while (digit(s[j])) {
                if (*exp_mag < 1000000)
                    *exp_mag = *exp_mag * 10 + (s[j] - '0');
                j++;
            }
            i = j;
        }
    }
    *exp_mag += (long long)(before + after); // the digit string shifts the value as far
    return i;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    uint8_t control = data[0];
    std::string text((const char *)data + 1, size - 1);
    if (control & 1) {
        size_t run = (size_t)(control >> 2) * 1000;
        text.insert(text.size() / 2, run, (control & 2) ? '9' : '0');
    }
    size_t n = text.size();
    char *s = (char *)std::malloc(n + 1);
    std::memcpy(s, text.data(), n);
    s[n] = '\0';
    size_t len = std::strlen(s); // the reader sees the text up to the first NUL

    const char *end = nullptr;
    tandra x = tandra_from_string_exact(s, &end);
    if (end < s || end > s + len)
        fail("end pointer outside the text: offset %td of %zu", end - s, len);
    size_t significant;
    long long exp_mag;
    size_t want = number_prefix(s, &significant, &exp_mag);
    if ((size_t)(end - s) != want)
        fail("end at %td, the longest number is %zu characters", end - s, want);

    double hi = fz::hi_of(x), lo = fz::lo_of(x);
    if (std::isfinite(hi)) {
        if (!fz::normal_form(x) || (lo == 0.0 && std::signbit(lo)))
            fail("result not in normal form: %016llx %016llx", FZ_PAIR(x));
        if (want > 0 && significant <= 1000 && exp_mag <= 2000) {
            std::string prefix(s, want);
            mpfr_t v;
            mpfr_init2(v, 8000);
            mpfr_strtofr(v, prefix.c_str(), nullptr, 10, MPFR_RNDN);
            tandra ref = fz::nearest_pair(v);
            mpfr_clear(v);
            if (!fz::same_bits(x, ref))
                fail("read %016llx %016llx, MPFR gives %016llx %016llx", FZ_PAIR(x), FZ_PAIR(ref));
        }
        char buf[1024];
        size_t m = tandra_to_string_shortest(buf, sizeof buf, x);
        if (m >= sizeof buf)
            fail("shortest text of %zu characters", m);
        tandra back = tandra_from_string_exact(buf, nullptr);
        if (!fz::same_bits(back, x))
            fail("shortest text %s reads %016llx %016llx, not %016llx %016llx", buf, FZ_PAIR(back), FZ_PAIR(x));
    } else if (!(std::isnan(hi) || std::isinf(hi)) || lo != 0.0) {
        fail("special result %016llx %016llx", FZ_PAIR(x));
    }
    std::free(s);
    return 0;
}
