// Exact decimal text (tandra_text.h): the exact writer, the correctly rounded
// reader and the shortest round-trip writer, against MPFR at 4,000 bits.
//
// References.  A pair's value hi + lo is exact in MPFR at 2,400 bits, and
// mpfr_get_str rounds it to any number of digits (RNDN ties to even, RNDZ).
// The reader's reference reads the text with mpfr_strtofr at 4,000 bits and
// takes the nearest double, then the nearest double to the remainder; every
// rounding boundary of pairs is a binary fraction of under 2,200 bits, so a
// text that is not itself a boundary stays on the same side of each one.
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tandra.hpp"
#include "tandra_complex.hpp"
#include "tandra_text.h"
#include "test_util.hpp"

namespace {

using tt::dd_bits;
using tt::from_bits;
using tt::hi_of;
using tt::lo_of;
using tt::to_bits;

constexpr mpfr_prec_t EXACT_PREC = 2400; // any pair's hi + lo exactly
constexpr mpfr_prec_t READ_PREC = 4000;

std::string exact_text(tandra x, int digits, int mode = TANDRA_TEXT_NEAREST)
{
    size_t n = tandra_to_string_exact(nullptr, 0, x, digits, mode);
    std::string s(n + 1, '\0');
    EXPECT_EQ(tandra_to_string_exact(s.data(), s.size(), x, digits, mode), n);
    s.resize(n);
    return s;
}

std::string shortest_text(tandra x)
{
    size_t n = tandra_to_string_shortest(nullptr, 0, x);
    std::string s(n + 1, '\0');
    EXPECT_EQ(tandra_to_string_shortest(s.data(), s.size(), x), n);
    s.resize(n);
    return s;
}

// mpfr_get_str's digits and exponent (0.ddd * 10^e) in the writers' form
// d.ddde+N.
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
    out += (exp10 < 0 ? "e-" : "e+") + std::to_string(std::labs(exp10));
    return out;
}

std::string mpfr_exact_text(tandra x, int digits, mpfr_rnd_t rnd)
{
    tt::Mp v(EXACT_PREC);
    tt::set_dd(v.v, x);
    return mpfr_scientific(v.v, digits, rnd);
}

// The pair in normal form nearest to v (finite, nonzero), from MPFR.
tandra nearest_pair(const mpfr_t v)
{
    double hi = mpfr_get_d(v, MPFR_RNDN);
    if (std::isinf(hi))
        return d(hi, 0.0);
    tt::Mp r(READ_PREC + 200);
    mpfr_sub_d(r.v, v, hi, MPFR_RNDN); // exact
    double lo = mpfr_get_d(r.v, MPFR_RNDN);
    double s = hi + lo;
    if (std::isinf(s))
        return d(s, 0.0);
    double e = lo - (s - hi);
    return d(s, e == 0.0 ? 0.0 : e);
}

tandra reference_read(const std::string &text)
{
    tt::Mp v(READ_PREC);
    mpfr_strtofr(v.v, text.c_str(), nullptr, 10, MPFR_RNDN);
    if (mpfr_zero_p(v.v))
        return d(mpfr_signbit(v.v) ? -0.0 : 0.0, 0.0);
    return nearest_pair(v.v);
}

tandra read_exact(const std::string &text, size_t *consumed = nullptr)
{
    const char *end = nullptr;
    tandra x = tandra_from_string_exact(text.c_str(), &end);
    if (consumed)
        *consumed = (size_t)(end - text.c_str());
    return x;
}

// Random pairs in normal form: both words random, the low word anywhere from
// half a unit of the high word down to the subnormals.
tandra random_pair(std::mt19937_64 &rng, int emin, int emax)
{
    std::uniform_real_distribution<double> mant(1.0, 2.0);
    std::uniform_int_distribution<int> ex(emin, emax);
    double hi = std::ldexp(mant(rng), ex(rng));
    if (rng() & 1)
        hi = -hi;
    int top = std::ilogb(hi) - 53;
    double lo;
    switch (rng() % 8) {
    case 0:
        lo = 0.0;
        break;
    case 1: // far below the high word's last bit
        lo = std::ldexp(mant(rng), std::uniform_int_distribution<int>(-1074, std::max(-1074, top - 8))(rng));
        break;
    default:
        lo = std::ldexp(mant(rng), top - (int)(rng() % 2));
        break;
    }
    if (rng() & 1)
        lo = -lo;
    double s = hi + lo;
    double l = lo - (s - hi);
    return d(s, l == 0.0 ? 0.0 : l);
}

bool same_pair(tandra a, tandra b) { return to_bits(hi_of(a)) == to_bits(hi_of(b)) && to_bits(lo_of(a)) == to_bits(lo_of(b)); }

// ---- the exact writer --------------------------------------------------------

TEST(ExactWriter, KnownTexts)
{
    const double DBL_MAX_ = from_bits(0x7fefffffffffffffull);
    struct Case {
        uint64_t hi, lo;
        int digits, mode;
        const char *text;
    } cases[] = {
        {0x3ff0000000000000ull, 0, 1, TANDRA_TEXT_NEAREST, "1e+0"},
        {0x3ff0000000000000ull, 0, 5, TANDRA_TEXT_NEAREST, "1.0000e+0"},
        {0x8000000000000000ull, 0x8000000000000000ull, 3, TANDRA_TEXT_NEAREST, "-0.00e+0"},
        {0x0000000000000000ull, 0, 1, TANDRA_TEXT_NEAREST, "0e+0"},
        // the double 0.1, exactly (55 digits), then zeros
        {0x3fb999999999999aull, 0, 60, TANDRA_TEXT_NEAREST,
         "1.00000000000000005551115123125782702118158340454101562500000e-1"},
        // the pair nearest 0.7: its digits go on past the 32nd
        {0x3fe6666666666666ull, 0x3c8999999999999aull, 40, TANDRA_TEXT_NEAREST,
         "7.000000000000000000000000000000024651903e-1"},
        {0x3fe6666666666666ull, 0x3c8999999999999aull, 34, TANDRA_TEXT_TRUNCATE,
         "7.000000000000000000000000000000024e-1"},
        {0x3fe6666666666666ull, 0x3c8999999999999aull, 34, TANDRA_TEXT_NEAREST,
         "7.000000000000000000000000000000025e-1"},
        // 0.5 rounded to one digit: 5e-1; 2.5 to one digit: a tie, to even
        {0x4004000000000000ull, 0, 1, TANDRA_TEXT_NEAREST, "2e+0"},
        {0x400c000000000000ull, 0, 1, TANDRA_TEXT_NEAREST, "4e+0"}, // 3.5
        {0x400c000000000000ull, 0, 1, TANDRA_TEXT_TRUNCATE, "3e+0"},
        // 9.9996: a carry through every digit
        {to_bits(9.9996), 0, 4, TANDRA_TEXT_NEAREST, "1.000e+1"},
        {to_bits(9.9996), 0, 4, TANDRA_TEXT_TRUNCATE, "9.999e+0"},
        // out of normal form: the exact sum 2^1025
        {to_bits(DBL_MAX_), to_bits(DBL_MAX_), 4, TANDRA_TEXT_NEAREST, "3.595e+308"},
        // the smallest subnormal
        {0x0000000000000001ull, 0, 17, TANDRA_TEXT_NEAREST, "4.9406564584124654e-324"},
        {0x7ff8000000000000ull, 0, 5, TANDRA_TEXT_NEAREST, "nan"},
        {0xfff0000000000000ull, 0, 5, TANDRA_TEXT_NEAREST, "-inf"},
        {0x3ff0000000000000ull, 0x7ff0000000000000ull, 5, TANDRA_TEXT_NEAREST, "inf"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(exact_text(dd_bits(c.hi, c.lo), c.digits, c.mode), c.text) << std::hex << c.hi << " " << c.lo;
    // digits below 1 count as 1
    EXPECT_EQ(exact_text(d(1.5), 0), "2e+0");
    EXPECT_EQ(exact_text(d(1.5), -7, TANDRA_TEXT_TRUNCATE), "1e+0");
}

// The first 1..800 significant digits of a sample of pairs, both modes.
TEST(ExactWriter, AllDigitCountsMatchMpfr)
{
    std::mt19937_64 rng(18001);
    std::vector<std::pair<double, double>> sample = {
        {1.0, 0x1p-200}, {0x1.fffffffffffffp1023, 0x1.fffffffffffffp969}, {0x1p-1020, 0x1p-1074}, {-0x1p1023, -0x1p-1074}};
    for (int i = 0; i < 6; i++) {
        tandra x = random_pair(rng, -1074, 1023);
        sample.push_back({hi_of(x), lo_of(x)});
    }
    for (auto [hi, lo] : sample)
        for (int digits = 1; digits <= 800; digits++) {
            tandra x = d(hi, lo);
            ASSERT_EQ(exact_text(x, digits), mpfr_exact_text(x, digits, MPFR_RNDN)) << tt::bits_str(x);
            ASSERT_EQ(exact_text(x, digits, TANDRA_TEXT_TRUNCATE), mpfr_exact_text(x, digits, MPFR_RNDZ))
                << tt::bits_str(x);
        }
}

TEST(ExactWriter, RandomPairsMatchMpfr)
{
    std::mt19937_64 rng(18002);
    const int counts[] = {1, 2, 17, 31, 32, 33, 36, 50, 120};
    for (int i = 0; i < 4000; i++) {
        tandra x = random_pair(rng, i % 2 ? -60 : -1074, i % 2 ? 60 : 1023);
        int digits = counts[i % 9];
        ASSERT_EQ(exact_text(x, digits), mpfr_exact_text(x, digits, MPFR_RNDN)) << tt::bits_str(x);
        ASSERT_EQ(exact_text(x, digits, TANDRA_TEXT_TRUNCATE), mpfr_exact_text(x, digits, MPFR_RNDZ))
            << tt::bits_str(x);
    }
}

// Past the last nonzero digit of the exact value the text goes on in zeros.
TEST(ExactWriter, DigitsPastTheExpansionAreZeros)
{
    std::string t = exact_text(d(0.5), 2000);
    EXPECT_EQ(t, "5." + std::string(1999, '0') + "e-1");
    tandra far = d(-0x1p1023, -0x1p-1074); // 1,380 significant digits
    std::string full = exact_text(far, 1500);
    EXPECT_EQ(full.substr(0, 1400 + 2), exact_text(far, 1400).substr(0, 1400 + 2));
    EXPECT_EQ(full, mpfr_exact_text(far, 1500, MPFR_RNDN));
}

// snprintf semantics: the full length back, at most size - 1 characters and
// a NUL written, nothing at all for size 0.
TEST(ExactWriter, BufferBounds)
{
    const std::string full = "1.2345678901234567e+0"; // 1.2345678901234567
    tandra x = d(1.2345678901234567);
    ASSERT_EQ(exact_text(x, 17), full);
    for (size_t size : {0u, 1u, 2u, 5u, 21u, 22u, 30u}) {
        char buf[40];
        std::memset(buf, '#', sizeof buf);
        size_t n = tandra_to_string_exact(buf, size, x, 17, TANDRA_TEXT_NEAREST);
        EXPECT_EQ(n, full.size());
        if (size == 0) {
            EXPECT_EQ(buf[0], '#');
            continue;
        }
        size_t kept = std::min(size - 1, full.size());
        EXPECT_EQ(std::string(buf, kept), full.substr(0, kept));
        EXPECT_EQ(buf[kept], '\0');
        EXPECT_EQ(buf[kept + 1], '#') << "wrote past the terminator";
    }
    char buf[8];
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(tandra_to_string_shortest(buf, 4, d(0.1, -0x1.999999999999ap-58)), 4u); // "1e-1"
    EXPECT_EQ(std::string(buf), "1e-");
    EXPECT_EQ(buf[4], '#');
    EXPECT_EQ(tandra_to_string_exact(nullptr, 100, x, 17, TANDRA_TEXT_NEAREST), full.size());
}

// ---- the reader ----------------------------------------------------------------

// The grammar and the end pointer, shared with tandra_from_string_end.
TEST(ExactReader, GrammarAndEnd)
{
    struct Case {
        const char *text;
        size_t end;
        uint64_t hi, lo;
    } cases[] = {
        {"1.5", 3, 0x3ff8000000000000ull, 0},
        {"-2.5e-1x", 7, 0xbfd0000000000000ull, 0},
        {"+.5", 3, 0x3fe0000000000000ull, 0},
        {"5.", 2, 0x4014000000000000ull, 0},
        {"5.e1", 4, 0x4049000000000000ull, 0},
        {"1e", 1, 0x3ff0000000000000ull, 0},
        {"1e+", 1, 0x3ff0000000000000ull, 0},
        {"1E-x", 1, 0x3ff0000000000000ull, 0},
        {"1.5.3", 3, 0x3ff8000000000000ull, 0},
        {"1_000", 1, 0x3ff0000000000000ull, 0},
        {"0x10", 1, 0, 0},
        {"-0", 2, 0x8000000000000000ull, 0},
        {"-0.0e99", 7, 0x8000000000000000ull, 0},
        {"nan", 3, 0x7ff8000000000000ull, 0},
        {"-NaN", 4, 0x7ff8000000000000ull, 0},
        {"nanx", 3, 0x7ff8000000000000ull, 0},
        {"INF", 3, 0x7ff0000000000000ull, 0},
        {"-Infinity", 9, 0xfff0000000000000ull, 0},
        {"infin", 3, 0x7ff0000000000000ull, 0},
        // not numbers: +0, end at the start
        {"", 0, 0, 0},
        {"-", 0, 0, 0},
        {".", 0, 0, 0},
        {"-.e1", 0, 0, 0},
        {"e5", 0, 0, 0},
        {" 1", 0, 0, 0},
        {"abc", 0, 0, 0},
        {"\xd9\xa1", 0, 0, 0}, // a non-ASCII digit
    };
    for (const Case &c : cases) {
        size_t end = 99;
        tandra x = read_exact(c.text, &end);
        EXPECT_EQ(end, c.end) << c.text;
        EXPECT_BITS(x, c.hi, c.lo) << c.text;
    }
    const char *end = "x";
    EXPECT_BITS(tandra_from_string_exact(nullptr, &end), PZ, PZ);
    EXPECT_EQ(end, nullptr);
    EXPECT_BITS(tandra_from_string_exact("0.1", nullptr), 0x3fb999999999999aull, 0xbc5999999999999aull);
}

TEST(ExactReader, KnownValues)
{
    struct Case {
        const char *text;
        uint64_t hi, lo;
    } cases[] = {
        {"0.1", 0x3fb999999999999aull, 0xbc5999999999999aull},
        {"0.7", 0x3fe6666666666666ull, 0x3c8999999999999aull},
        {"3.14159265358979323846264338327950288", 0x400921fb54442d18ull, 0x3ca1a62633145c07ull},
        {"1e23", 0x44b52d02c7e14af6ull, 0x4160000000000000ull}, // 10^23 exactly: (1e23, 2^23)
        {"1e400", INF_BITS, 0},
        {"-1e400", NINF_BITS, 0},
        {"1e-400", PZ, PZ},
        {"-1e-400", NZ, PZ},
        {"1e99999999999999999999999", INF_BITS, 0},
        {"1e-99999999999999999999999", PZ, PZ},
        {"0e99999999999999999999999", PZ, PZ},
        {"4.9406564584124654e-324", 0x0000000000000001ull, 0},
        {"2.4703282292062328e-324", 0x0000000000000001ull, 0}, // just above 2^-1075
        {"2.4703282292062327e-324", PZ, PZ},                   // just below
        // 2^-1022 + 0.34 units of 2^-1074: the low word cannot be that small
        {"2.2250738585072014e-308", 0x0010000000000000ull, PZ},
        {"1.7976931348623157e308", 0x7fefffffffffffffull, 0xfc54e53663a912b6ull},
    };
    for (const Case &c : cases)
        EXPECT_BITS(read_exact(c.text), c.hi, c.lo) << c.text;
}

// Random texts of 1..60 digits with exponents -350..350.
TEST(ExactReader, RandomTextsMatchMpfr)
{
    std::mt19937_64 rng(18003);
    for (int i = 0; i < 20000; i++) {
        int n = 1 + (int)(rng() % 60);
        std::string t = (rng() & 1) ? "-" : "";
        int point = (int)(rng() % (n + 1));
        for (int j = 0; j < n; j++) {
            if (j == point)
                t += '.';
            t += (char)('0' + rng() % 10);
        }
        t += "e" + std::to_string((int)(rng() % 701) - 350);
        size_t end;
        tandra x = read_exact(t, &end);
        ASSERT_EQ(end, t.size()) << t;
        ASSERT_TRUE(same_pair(x, reference_read(t))) << t << " " << tt::bits_str(x) << " want "
                                                      << tt::bits_str(reference_read(t));
    }
}

// The exact decimal expansion of a binary value (it ends), from MPFR.
std::string exact_decimal(const mpfr_t v)
{
    return mpfr_scientific(v, 1500, MPFR_RNDN); // at most 1,386 digits are not zero
}

// Halfway between a pair and its neighbour, exactly; a hair above and below.
// The tie goes to the pair whose low word's last bit is even.
TEST(ExactReader, HalfwayCases)
{
    std::mt19937_64 rng(18004);
    for (int i = 0; i < 1500; i++) {
        tandra x = random_pair(rng, i % 3 ? -300 : -1074, i % 3 ? 300 : 1023);
        double hi = hi_of(x), lo = lo_of(x);
        double up = std::nextafter(lo, INFINITY);
        if (hi + up != hi)
            continue; // lo at the edge of its range
        tandra y = d(hi, up == 0.0 ? 0.0 : up);
        tt::Mp m(EXACT_PREC + 2);
        tt::set_dd(m.v, x);
        mpfr_add_d(m.v, m.v, hi, MPFR_RNDN);
        mpfr_add_d(m.v, m.v, up, MPFR_RNDN);
        mpfr_div_2ui(m.v, m.v, 1, MPFR_RNDN); // exact midpoint
        std::string mid = exact_decimal(m.v);
        bool lo_even = lo == 0.0 || (to_bits(lo) & 1) == 0;
        bool down_even = lo_even;
        // a tie
        ASSERT_TRUE(same_pair(read_exact(mid), down_even ? x : y)) << mid;
        // a hair above: a nonzero digit far past the last one of the midpoint
        size_t e = mid.find('e');
        std::string above = mid.substr(0, e) + std::string(3000, '0') + "1" + mid.substr(e);
        ASSERT_TRUE(same_pair(read_exact(above), hi < 0 ? x : y)) << mid;
        // a hair below the midpoint in magnitude: its digits cut at 1,450
        tt::Mp below(READ_PREC);
        mpfr_set(below.v, m.v, MPFR_RNDN);
        mpfr_nextbelow(below.v);
        if (hi < 0)
            mpfr_nextabove(below.v), mpfr_nextabove(below.v);
        std::string b = mpfr_scientific(below.v, 1450, MPFR_RNDZ);
        ASSERT_TRUE(same_pair(read_exact(b), hi < 0 ? y : x)) << b;
    }
}

// The edges of the range, and ties at them.
TEST(ExactReader, RangeEdges)
{
    tt::Mp v(READ_PREC);
    // overflow threshold DBL_MAX + 2^970 - 2^916: infinity at and above it
    mpfr_set_d(v.v, 0x1.fffffffffffffp1023, MPFR_RNDN);
    mpfr_add_d(v.v, v.v, 0x1p970, MPFR_RNDN);
    mpfr_sub_d(v.v, v.v, 0x1p916, MPFR_RNDN);
    std::string thr = exact_decimal(v.v);
    EXPECT_BITS(read_exact(thr), INF_BITS, PZ);
    mpfr_nextbelow(v.v);
    EXPECT_BITS(read_exact(mpfr_scientific(v.v, 1450, MPFR_RNDZ)), 0x7fefffffffffffffull, 0x7c8fffffffffffffull);
    // 2^-1075 is a tie between 0 and the smallest subnormal: zero
    mpfr_set_d(v.v, 0x1p-1074, MPFR_RNDN);
    mpfr_div_2ui(v.v, v.v, 1, MPFR_RNDN);
    EXPECT_BITS(read_exact(exact_decimal(v.v)), PZ, PZ);
    EXPECT_BITS(read_exact("-" + exact_decimal(v.v)), NZ, PZ);
    // 3 * 2^-1075: a tie between 1 and 2 subnormal units, to 2
    mpfr_mul_ui(v.v, v.v, 3, MPFR_RNDN);
    EXPECT_BITS(read_exact(exact_decimal(v.v)), 0x0000000000000002ull, PZ);
    // a subnormal low word: 2^-1020 + 2^-1074 (2^-1022 + 2^-1074 is one double)
    mpfr_set_d(v.v, 0x1p-1020, MPFR_RNDN);
    mpfr_add_d(v.v, v.v, 0x1p-1074, MPFR_RNDN);
    EXPECT_BITS(read_exact(exact_decimal(v.v)), 0x0030000000000000ull, 0x0000000000000001ull);
    // a high word that is itself a tie (hi + half a unit) is exact: even high word
    mpfr_set_d(v.v, 1.0, MPFR_RNDN);
    mpfr_add_d(v.v, v.v, 0x1p-53, MPFR_RNDN);
    EXPECT_BITS(read_exact(exact_decimal(v.v)), 0x3ff0000000000000ull, 0x3ca0000000000000ull);
    mpfr_add_d(v.v, v.v, 0x1p-52, MPFR_RNDN); // 1 + 3 * 2^-53: the odd neighbour's midpoint
    EXPECT_BITS(read_exact(exact_decimal(v.v)), 0x3ff0000000000002ull, 0xbca0000000000000ull);
}

// Long texts: runs of zeros and nines, 100,000 digits, digits past the ones
// that matter.
TEST(ExactReader, LongTexts)
{
    std::string zeros(100000, '0');
    std::string nines(100000, '9');
    EXPECT_BITS(read_exact("1." + zeros), 0x3ff0000000000000ull, PZ);
    EXPECT_BITS(read_exact("0." + zeros + "1e100005"), 0x40c3880000000000ull, PZ); // 10^4
    EXPECT_BITS(read_exact("0." + nines), 0x3ff0000000000000ull, PZ);              // 1 - 10^-100000
    EXPECT_BITS(read_exact("1" + zeros + "e-100000"), 0x3ff0000000000000ull, PZ);
    std::string t = "1" + zeros + "1e-100002"; // 0.1 + 10^-100002
    EXPECT_TRUE(same_pair(read_exact(t), read_exact("0.1")));
    size_t end;
    read_exact(nines + "x", &end);
    EXPECT_EQ(end, nines.size());
    // 0.1 written with 1,000 digits of its pair's value, then more digits
    std::string pair01 = exact_text(read_exact("0.1"), 1200);
    EXPECT_TRUE(same_pair(read_exact(pair01), read_exact("0.1")));
    // runs of nines rounding up through a binade: 0.999...9 (40 digits)
    EXPECT_TRUE(same_pair(read_exact("0." + std::string(40, '9')), reference_read("0." + std::string(40, '9'))));
    EXPECT_TRUE(same_pair(read_exact("9." + std::string(400, '9') + "e307"), reference_read("9." + std::string(400, '9') + "e307")));
    EXPECT_TRUE(same_pair(read_exact("1." + std::string(300, '0') + "1"), d(1.0, 1e-301)));
}

// ---- the shortest writer ----------------------------------------------------------

TEST(ShortestWriter, KnownTexts)
{
    struct Case {
        uint64_t hi, lo;
        const char *text;
    } cases[] = {
        {0x3ff0000000000000ull, 0, "1e+0"},
        {0xbff8000000000000ull, 0x8000000000000000ull, "-1.5e+0"},
        {0x3fb999999999999aull, 0xbc5999999999999aull, "1e-1"},                      // the pair nearest 0.1
        // the double 0.1: with a zero low word the neighbours are 2^-1074 away
        {0x3fb999999999999aull, 0, "1.000000000000000055511151231257827021181583404541015625e-1"},
        {0x400921fb54442d18ull, 0x3ca1a62633145c07ull, "3.1415926535897932384626433832795e+0"},
        {0x0000000000000000ull, 0x8000000000000000ull, "0e+0"},
        {0x8000000000000000ull, 0x8000000000000000ull, "-0e+0"},
        {0x0000000000000001ull, 0, "5e-324"},
        {0x7ff8000000000000ull, 0, "nan"},
        {0xfff0000000000000ull, 0, "-inf"},
        // out of normal form: (1, 1) is 2; (DBL_MAX, DBL_MAX) overflows
        {0x3ff0000000000000ull, 0x3ff0000000000000ull, "2e+0"},
        {0x7fefffffffffffffull, 0x7fefffffffffffffull, "inf"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(shortest_text(dd_bits(c.hi, c.lo)), c.text) << std::hex << c.hi << " " << c.lo;
}

size_t significant_digits(const std::string &t)
{
    size_t n = 0;
    for (char c : t.substr(0, t.find('e')))
        n += (c >= '0' && c <= '9');
    return n;
}

// Round trip and minimality on random pairs: the text reads back to the pair
// (MPFR and this reader agree on it), and neither decimal of one digit fewer
// next to the value does.
TEST(ShortestWriter, RoundTripAndMinimal)
{
    std::mt19937_64 rng(18005);
    for (int i = 0; i < 50000; i++) {
        tandra x = random_pair(rng, i % 4 ? -80 : -1074, i % 4 ? 80 : 1023);
        std::string t = shortest_text(x);
        ASSERT_TRUE(same_pair(read_exact(t), x)) << tt::bits_str(x) << " " << t;
        if (i % 10)
            continue; // the rest of the checks on every tenth pair
        ASSERT_TRUE(same_pair(reference_read(t), x)) << tt::bits_str(x) << " " << t;
        size_t n = significant_digits(t);
        if (n < 2)
            continue;
        tt::Mp v(EXACT_PREC);
        tt::set_dd(v.v, x);
        for (mpfr_rnd_t rnd : {MPFR_RNDD, MPFR_RNDU}) {
            std::string shorter = mpfr_scientific(v.v, (int)n - 1, rnd);
            ASSERT_FALSE(same_pair(reference_read(shorter), x)) << tt::bits_str(x) << " " << t << " " << shorter;
        }
    }
}

// Pairs at the edges: powers of two (the low word's range is lopsided
// there), low words at the ends of their range, subnormals, the largest.
TEST(ShortestWriter, EdgePairsRoundTrip)
{
    std::vector<double> highs = {1.0, 0x1p-1022, 0x1p-1021, 0x1p-1020, 0x1p-969, 0x1.fffffffffffffp1023, 0x1p1023,
                                 0x1.8p-1070, 0x1p-1074, 3.0, 0x1.0000000000001p0, 1e300, 1e-300};
    for (double h : highs)
        for (double sign : {1.0, -1.0}) {
            double hi = sign * h, u = std::ldexp(1.0, std::max(std::ilogb(h) - 52, -1074));
            for (double lo : {0.0, u / 2, -u / 2, u / 4, -u / 4, std::nextafter(u / 2, 0.0), -std::nextafter(u / 2, 0.0),
                              0x1p-1074, -0x1p-1074, std::nextafter(u / 4, 0.0), -std::nextafter(u / 4, 1.0)}) {
                if (hi + lo != hi)
                    continue; // not in normal form
                tandra x = d(hi, lo == 0.0 ? 0.0 : lo);
                std::string t = shortest_text(x);
                EXPECT_TRUE(same_pair(read_exact(t), x)) << tt::bits_str(x) << " " << t;
                EXPECT_TRUE(same_pair(reference_read(t), x)) << tt::bits_str(x) << " " << t;
            }
        }
}

// ---- the class layer -------------------------------------------------------------

TEST(ClassLayer, Float128ExactText)
{
    tnd::float128 x = tnd::float128::from_string_exact("0.7");
    EXPECT_BITS(x.data, 0x3fe6666666666666ull, 0x3c8999999999999aull);
    EXPECT_EQ(x.to_string_exact(40), "7.000000000000000000000000000000024651903e-1");
    EXPECT_EQ(x.to_string_shortest(), "7e-1");
    EXPECT_EQ(tnd::float128(1.0).to_string_exact(800).size(), std::string("1.e+0").size() + 799);
    const char *end;
    tnd::float128 y = tnd::float128::from_string_exact("-2.5e-1 rest", &end);
    EXPECT_EQ(std::string(end), " rest");
    EXPECT_BITS(y.data, 0xbfd0000000000000ull, PZ);
    EXPECT_BITS(tnd::float128::from_string_exact(std::string("1e400")).data, INF_BITS, PZ);
}

TEST(ClassLayer, Complex128ExactText)
{
    tnd::complex128 z(tnd::float128::from_string_exact("0.1"), tnd::float128::from_string_exact("-0.7"));
    EXPECT_EQ(z.to_string_shortest(), "1e-1 - 7e-1i");
    EXPECT_EQ(z.to_string_exact(3), "1.00e-1 - 7.00e-1i");
    EXPECT_EQ(tnd::complex128(1.0, -0.0).to_string_shortest(), "1e+0 - 0e+0i");
    struct Case {
        const char *text;
        size_t end;
        double re, im;
    } cases[] = {
        {"1e-1 - 7e-1i", 12, 0.1, -0.7}, {"1+2i", 4, 1.0, 2.0},    {"2.5i", 4, 0.0, 2.5},
        {"-3", 2, -3.0, 0.0},            {"1 + 2", 1, 1.0, 0.0},   {"1 - -2i", 1, 1.0, 0.0},
        {"x", 0, 0.0, 0.0},              {"nan + infi", 10, NAN, INFINITY},
    };
    for (const Case &c : cases) {
        const char *e;
        tnd::complex128 w = tnd::complex128::from_string_exact(c.text, &e);
        EXPECT_EQ((size_t)(e - c.text), c.end) << c.text;
        EXPECT_EQ(tt::bits_str(w.data.real), tt::bits_str(tnd::float128::from_string_exact(std::to_string(c.re)).data))
            << c.text;
        if (!std::isnan(c.re)) {
            EXPECT_EQ(hi_of(w.data.imag), c.im) << c.text;
        }
    }
    // the shortest text reads back to the same words
    std::mt19937_64 rng(18006);
    for (int i = 0; i < 500; i++) {
        tnd::complex128 a(tnd::float128(random_pair(rng, -300, 300)), tnd::float128(random_pair(rng, -300, 300)));
        tnd::complex128 b = tnd::complex128::from_string_exact(a.to_string_shortest());
        ASSERT_TRUE(same_pair(a.data.real, b.data.real) && same_pair(a.data.imag, b.data.imag)) << a.to_string_shortest();
    }
}

} // namespace
