// Decimal text: the writer's and reader's edge cases as tables, their
// accuracy against MPFR on random values and texts and on every power of
// ten, and buffer and string bounds under bad input.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "test_util.hpp"
#include "tandra.h"
#include "tandra_consts.h"
#include "tandra_io.h"

using tt::dd_bits;
using tt::from_bits;
using tt::GuardedText;

namespace {



std::string text_of(tandra x, int digits = 32)
{
    char buf[TANDRA_STRING_SIZE];
    tandra_to_string_prec(buf, sizeof buf, x, digits);
    return buf;
}

std::string zeros(int n) { return std::string((size_t)n, '0'); }

// floor(log10|v|) for a nonzero v, exact (checked against the powers).
long dec_exponent(const mpfr_t v)
{
    tt::Mp a(2400), p(2400);
    mpfr_abs(a.v, v, MPFR_RNDN);
    mpfr_log10(p.v, a.v, MPFR_RNDN);
    long e = (long)std::floor(mpfr_get_d(p.v, MPFR_RNDN));
    for (;;) {
        mpfr_set_ui(p.v, 10, MPFR_RNDN);
        mpfr_pow_si(p.v, p.v, e, MPFR_RNDN);
        if (mpfr_cmp(p.v, a.v) > 0) {
            e--;
            continue;
        }
        mpfr_mul_ui(p.v, p.v, 10, MPFR_RNDN);
        if (mpfr_cmp(p.v, a.v) <= 0) {
            e++;
            continue;
        }
        return e;
    }
}

// |number(text) - (hi + lo)| in units of the 31st significant digit of
// hi + lo.  Fixed-form values below 0.1 print 31 places after the point and
// so fewer significant digits; for them the unit is that last place, 1e-31.
double text_err_units(const std::string &text, tandra x)
{
    tt::Mp t(2400), v(2400), u(2400);
    mpfr_strtofr(t.v, text.c_str(), nullptr, 10, MPFR_RNDN);
    tt::set_dd(v.v, x);
    mpfr_sub(t.v, t.v, v.v, MPFR_RNDN);
    mpfr_abs(t.v, t.v, MPFR_RNDN);
    long e = dec_exponent(v.v);
    if (text.find('e') == std::string::npos && e < -1)
        e = -1;
    mpfr_set_ui(u.v, 10, MPFR_RNDN);
    mpfr_pow_si(u.v, u.v, e - 30, MPFR_RNDN);
    mpfr_div(t.v, t.v, u.v, MPFR_RNDN);
    return mpfr_get_d(t.v, MPFR_RNDN);
}

// The scientific leading digit (after an optional sign) is 1..9.
bool leading_digit_ok(const std::string &text)
{
    if (text.find('e') == std::string::npos)
        return true;
    size_t i = text[0] == '-' ? 1 : 0;
    return text[i] >= '1' && text[i] <= '9' && text[i + 1] == '.';
}

// Relative error of tandra_from_string(text) against the exact value of the
// text, in units of 2^-106.
double read_err_ulps106(const std::string &text)
{
    tt::Mp ref(2400);
    mpfr_strtofr(ref.v, text.c_str(), nullptr, 10, MPFR_RNDN);
    return tt::rel_err_ulps106(tandra_from_string(text.c_str()), ref.v);
}


} // namespace

// ---- writer -----------------------------------------------------------------

TEST(Writer, EdgeCaseTable)
{
    struct Case {
        tandra x;
        int digits;
        std::string text;
    };
    const Case cases[] = {
        {d(1.0), 32, "1." + zeros(31)},
        {d(2.0), 32, "2." + zeros(31)},
        {d(0.0), 32, "0." + zeros(31)},
        {d(-0.0), 32, "-0." + zeros(31)}, // the minus of "%.0f", not of the sign step
        {d(0.1), 32, "0.1000000000000000055511151231257"},
        {dd_bits(0x3fb999999999999a, 0xbc5999999999999a), 32, "0.1" + zeros(30)},
        {dd_bits(0x3fd3333333333333, 0x3c6999999999999a), 32, "0.3" + zeros(30)},
        {dd_bits(0x3fd3333333333333, 0x3c69999999999998), 32, "0.2999999999999999999999999999999"},
        {d(123.456), 5, "123.45"},
        {d(123.456), 3, "123"},
        {d(123.456), 1, "123"},
        {d(-123.456), 5, "-123.45"},
        {d(123456.0), 3, "123456"},
        {d(0.5), 1, "0"},
        {d(0.5), 2, "0.5"},
        {d(1.5), 0, "1"},
        {d(1.5), -7, "1"},
        {d(1.5), 100, "1.5" + zeros(58)},
        {d(999999999999999.9), 32, "999999999999999.87500000000000000"},
        {d(1e14), 32, "100000000000000.00000000000000000"},
        {d(1e-4), 32, "0.0001000000000000000047921736023"},
        {d(1e-5), 32, "1.0000000000000000818030539140313e-5"},
        // exact powers of ten print exactly
        {d(1e15), 32, "1." + zeros(31) + "e+15"},
        {d(1e15), 1, "1.e+15"},
        {d(1e15), 2, "1.0e+15"},
        {d(1e20), 32, "1." + zeros(31) + "e+20"},
        {dd_bits(0x44b52d02c7e14af6, 0x4160000000000000), 32, "1." + zeros(31) + "e+23"}, // 10^23
        {d(1e23), 32, "9.9999999999999991611391999999999e+22"},
        // the true digits of these doubles
        {d(1e300), 32, "1.0000000000000000525047602552044e+300"},
        {d(1e-300), 32, "1.0000000000000000250590918352087e-300"},
        {d(4.9406564584124654e-324), 32, "4.9406564584124654417656879286822e-324"},
        {d(DBL_MAX), 32, "1.7976931348623157081452742373170e+308"},
        {d(-DBL_MAX), 32, "-1.7976931348623157081452742373170e+308"},
        // scaled values just below 1 move their first digit right (the
        // quotients carry the rounded 10^-20 and 1.25e-16, hence ...8999...)
        {d(1e20, -1.0), 32, "9.9999999999999999998999999999999e+19"},
        {d(1e15, -0.125), 32, "9.9999999999999987499999999999999e+14"},
        // a zero hi with a negative lo is negated as a whole
        {d(-0.0, -1e-20), 32, "-9.9999999999999994515327145420957e-21"},
        {d(qnan), 32, "nan"},
        {d(qnan), -3, "nan"},
        {d(inf), 32, "inf"},
        {d(-inf), 5, "-inf"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(tt::bits_str(c.x) + " digits " + std::to_string(c.digits));
        EXPECT_EQ(text_of(c.x, c.digits), c.text);
    }
}

TEST(Writer, PrintAndDefaultDigits)
{
    char a[TANDRA_STRING_SIZE], b[TANDRA_STRING_SIZE];
    tandra x = d(3.0, 1e-17);
    tandra_to_string(a, sizeof a, x);
    tandra_to_string_prec(b, sizeof b, x, 32);
    EXPECT_STREQ(a, b);
    testing::internal::CaptureStdout();
    tandra_print(d(-2.5));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "-2.5" + zeros(30) + "\n");
}

// Every row of both power tables as a value, and every double nearest to a
// power of ten: exact rows print exactly, the rest within the bound.
TEST(Writer, PowersOfTen)
{
    double worst = 0.0;
    for (int k = 0; k <= 308; k++) {
        tandra p = _tandra_pow10_int(k);
        std::string t = text_of(p);
        SCOPED_TRACE("10^" + std::to_string(k) + " " + t);
        if (k >= 15 && k <= 46)
            EXPECT_EQ(t, "1." + zeros(31) + "e+" + std::to_string(k));
        EXPECT_TRUE(leading_digit_ok(t));
        worst = std::max(worst, text_err_units(t, p));
    }
    for (int k = 1; k <= 307; k++) {
        tandra p = _tandra_pow10_int(-k);
        std::string t = text_of(p);
        SCOPED_TRACE("10^-" + std::to_string(k) + " " + t);
        EXPECT_TRUE(leading_digit_ok(t));
        worst = std::max(worst, text_err_units(t, p));
    }
    for (int k = -323; k <= 308; k++) {
        double p = std::strtod(("1e" + std::to_string(k)).c_str(), nullptr);
        std::string t = text_of(d(p));
        SCOPED_TRACE(t);
        EXPECT_TRUE(leading_digit_ok(t));
        worst = std::max(worst, text_err_units(t, d(p)));
    }
    std::printf("powers of ten: max text error %.3f units of the 31st digit\n", worst);
    EXPECT_LE(worst, 2.0);
}

TEST(Writer, RandomValuesWithinTwoUnitsOfThe31stDigit)
{
    std::mt19937_64 rng(2024);
    double worst = 0.0, sum = 0.0;
    int n = 0;
    auto check = [&](tandra x) {
        std::string t = text_of(x);
        double e = text_err_units(t, x);
        worst = std::max(worst, e);
        sum += e;
        n++;
        ASSERT_LE(e, 2.0) << tt::bits_str(x) << " " << t;
        ASSERT_TRUE(leading_digit_ok(t)) << t;
    };
    for (int i = 0; i < 20000; i++)
        check(tt::random_dd(rng, -1021, 1024));
    for (int i = 0; i < 5000; i++)
        check(tt::random_dd(rng, -60, 60)); // both forms and their borders
    for (int i = 0; i < 2000; i++) {       // subnormals, lo = 0
        double s = from_bits(rng() & 0x000fffffffffffffull);
        if (s != 0.0)
            check(d((rng() & 1) ? -s : s));
    }
    for (int i = 0; i < 2000; i++) { // integers and neighbours around 1e15
        double h = std::ldexp(1.0 + (double)(rng() % 1000) / 1000.0, 49 + (int)(rng() % 2));
        check(d(std::floor(h), (rng() & 1) ? 0.25 : -0.25));
    }
    std::printf("random values: max text error %.3f, mean %.3f units of the 31st digit\n", worst, sum / n);
}

// The cut text is a prefix of the full one and nothing past buf_size is
// touched, for every size from 0 to beyond the full length.
TEST(Writer, NeverWritesPastBufSize)
{
    const tandra values[] = {d(-123.456, 1e-15), d(1e-300), d(-DBL_MAX), d(0.0), d(-inf),
                             d(std::numeric_limits<double>::quiet_NaN())};
    tandra_to_string(nullptr, 10, d(1.0));
    tandra_to_string(nullptr, 0, d(1.0));
    for (tandra x : values) {
        for (int digits : {1, 32, 60}) {
            std::string full = text_of(x, digits);
            for (size_t size = 0; size <= full.size() + 2; size++) {
                char area[160];
                std::memset(area, '#', sizeof area);
                tandra_to_string_prec(area + 8, size, x, digits);
                SCOPED_TRACE(full + " size " + std::to_string(size));
                for (size_t i = 0; i < 8; i++)
                    ASSERT_EQ(area[i], '#');
                for (size_t i = 8 + size; i < sizeof area; i++)
                    ASSERT_EQ(area[i], '#');
                if (size > 0) {
                    size_t len = std::min(size - 1, full.size());
                    ASSERT_EQ(std::string(area + 8, len), full.substr(0, len));
                    ASSERT_EQ(area[8 + len], '\0');
                }
            }
        }
    }
    char ten[10];
    tandra_to_string(ten, sizeof ten, d(1.0));
    EXPECT_STREQ(ten, "1.0000000");
}

// Malformed pairs (lo far beyond hi, NaN or infinite lo) print something
// bounded and do not crash.
TEST(Writer, MalformedPairsStayBounded)
{
    const tandra values[] = {d(1.0, 1e300),   d(1e-5, 1e300),  d(5.0, -1e300),
                             d(1.0, inf),     d(1e20, -inf),   d(2.0, std::numeric_limits<double>::quiet_NaN()),
                             d(1e-5, -1e-3), d(1e30, std::numeric_limits<double>::quiet_NaN())};
    for (tandra x : values) {
        for (int digits : {1, 32, 60}) {
            char buf[200];
            std::memset(buf, '#', sizeof buf);
            tandra_to_string_prec(buf, TANDRA_STRING_SIZE, x, digits);
            size_t len = std::strlen(buf);
            EXPECT_LT(len, size_t{TANDRA_STRING_SIZE}) << tt::bits_str(x);
            for (size_t i = TANDRA_STRING_SIZE; i < sizeof buf; i++)
                ASSERT_EQ(buf[i], '#');
        }
    }
    // a negative pair whose sum overflows: its negation is infinite
    char buf[TANDRA_STRING_SIZE];
    tandra_to_string(buf, sizeof buf, d(-DBL_MAX, -DBL_MAX));
    EXPECT_STREQ(buf, "-inf");
}

// ---- reader -----------------------------------------------------------------

TEST(Reader, EdgeCaseTable)
{
    struct Case {
        const char *text;
        uint64_t hi, lo;
    };
    const Case cases[] = {
        {"0.1", 0x3fb999999999999a, 0xbc5999999999999a},
        {"0.3", 0x3fd3333333333333, 0x3c6999999999999a},
        // 34 digits taken, the rest cut; one unit of lo from the nearest (..5c07)
        {"3.14159265358979323846264338327950288", 0x400921fb54442d18, 0x3ca1a62633145c06},
        {"3.141592653589793238462643383279502", 0x400921fb54442d18, 0x3ca1a62633145c06},
        {"00012.50", 0x4029000000000000, PZ},
        {"0.00000000000000000000000000000000000000000001e44", 0x3ff0000000000000, PZ},
        {"1.000000000000000000000000000000000000000000000001", 0x3ff0000000000000, PZ}, // cut digits
        {"  +12.5e-1xyz", 0x3ff4000000000000, PZ},
        {"\t\r\n 7", 0x401c000000000000, PZ},
        {".5", 0x3fe0000000000000, PZ},
        {"5.", 0x4014000000000000, PZ},
        {"1.5e10", 0x420bf08eb0000000, PZ},
        {"1e5", 0x40f86a0000000000, PZ},
        {"", PZ, PZ},
        {"abc", PZ, PZ},
        {"-", PZ, PZ},
        {"-abc", PZ, PZ},
        {".", PZ, PZ},
        {"e5", PZ, PZ},
        {"-0", PZ, PZ},
        {"-0.0", PZ, PZ},
        {"\v5", PZ, PZ},
        {"\f5", PZ, PZ},
        {"nan", NAN_BITS, PZ},
        {"NaN", NAN_BITS, PZ},
        {"-nan", NAN_BITS, PZ},
        {"nanx", NAN_BITS, PZ},
        {"inf", INF_BITS, PZ},
        {"INFINITY", INF_BITS, PZ},
        {"-inf", NINF_BITS, PZ},
        {"-Infinity", NINF_BITS, PZ},
        {"1e", 0x3ff0000000000000, PZ},
        {"1e+", 0x3ff0000000000000, PZ},
        {"1e-", 0x3ff0000000000000, PZ},
        // 10^23 from both texts
        {"1e23", 0x44b52d02c7e14af6, 0x4160000000000000},
        {"100000000000000000000000", 0x44b52d02c7e14af6, 0x4160000000000000},
        {"1e-22", 0x3b5e392010175ee6, 0xb7fa7566d9cba769},
        {"-2.5E+3", 0xc0a3880000000000, PZ},
        {"1e400", INF_BITS, PZ},
        {"-1e400", NINF_BITS, PZ},
        {"1e1000000000", INF_BITS, PZ},
        {"1e-400", PZ, PZ},
        {"0e999999", PZ, PZ},
        {"1e-320", 0x00000000000007e8, PZ},
        {"1.5e301", 0x7e7665f8bf806e42, 0xfaf4bdb7acc84af4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        EXPECT_BITS(tandra_from_string(c.text), c.hi, c.lo);
    }
    EXPECT_BITS(tandra_from_string(nullptr), PZ, PZ);
}

// Random texts d.ddd...e+N with 1 to 31 significant digits and N in
// [-290, 290], and the same digits with the point moved, against their
// exact values; also the mantissas alone, without the exponent.
TEST(Reader, RandomTextsWithin8UnitsOf2pow106)
{
    std::mt19937_64 rng(99);
    double worst = 0.0, worst_mant = 0.0, sum = 0.0;
    int n = 0;
    for (int i = 0; i < 20000; i++) {
        int ndig = 1 + (int)(rng() % 31);
        std::string digs;
        digs += (char)('1' + rng() % 9);
        for (int k = 1; k < ndig; k++)
            digs += (char)('0' + rng() % 10);
        std::string sign = (rng() & 1) ? "-" : "";
        int e10 = (int)(rng() % 581) - 290;
        // the point after the first digit, or anywhere in or after the digits
        int point = (i % 2 == 0) ? 1 : 1 + (int)(rng() % ndig);
        std::string mant = digs.substr(0, (size_t)point) + "." + digs.substr((size_t)point);
        int exp_written = e10 - (point - 1);
        std::string text = sign + mant + "e" + std::to_string(exp_written);
        double e = read_err_ulps106(text);
        ASSERT_LE(e, 8.0) << text;
        worst = std::max(worst, e);
        sum += e;
        n++;
        worst_mant = std::max(worst_mant, read_err_ulps106(sign + mant));
    }
    std::printf("random texts: max read error %.3f, mean %.3f units of 2^-106; mantissas alone %.3f\n", worst,
                sum / n, worst_mant);
    EXPECT_LE(worst_mant, 8.0);
}

TEST(Reader, IntegersOfUpTo31DigitsAreExact)
{
    std::mt19937_64 rng(5);
    for (int i = 0; i < 3000; i++) {
        int ndig = 1 + (int)(rng() % 31);
        std::string t;
        for (int k = 0; k < ndig; k++)
            t += (char)('0' + rng() % 10);
        ASSERT_EQ(read_err_ulps106(t), 0.0) << t;
    }
}

// Written text reads back to the value within the writer's bound; at 32
// digits exact small values come back bit for bit.
TEST(Reader, RoundTripOfWrittenText)
{
    const tandra exact[] = {d(1.0),  d(-2.5),      d(1e15),        d(1e20),
                            d(0.125), d(-0.0625), d(123456789.0009765625),
                            dd_bits(0x44b52d02c7e14af6, 0x4160000000000000)};
    for (tandra x : exact)
        EXPECT_BITS(tandra_from_string(text_of(x).c_str()), tt::to_bits(tt::hi_of(x)), tt::to_bits(tt::lo_of(x)));
    std::mt19937_64 rng(31);
    for (int i = 0; i < 3000; i++) {
        tandra x = tt::random_dd(rng, -900, 900);
        std::string t = text_of(x);
        tandra back = tandra_from_string(t.c_str());
        // the writer's 2 units of the 31st digit plus the reader's few units
        // of 2^-106 (below 0.001 of those units)
        tt::Mp a(2400), b(2400);
        tt::set_dd(a.v, back);
        tt::set_dd(b.v, x);
        mpfr_sub(a.v, a.v, b.v, MPFR_RNDN);
        mpfr_div(a.v, a.v, b.v, MPFR_RNDN);
        double rel = std::fabs(mpfr_get_d(a.v, MPFR_RNDN));
        bool fixed_below = t.find('e') == std::string::npos && std::fabs(tt::hi_of(x)) < 0.1;
        ASSERT_LE(rel, fixed_below ? 2.01e-31 / std::fabs(tt::hi_of(x)) : 2.01e-30) << tt::bits_str(x) << " " << t;
    }
}

// Texts that end anywhere, and random byte soup, placed against an
// inaccessible page: the reader stops at the NUL.
TEST(Reader, NeverReadsPastTheTerminator)
{
    GuardedText g;
    ASSERT_TRUE(g.ok());
    const char *texts[] = {"", "n", "na", "N", "i", "in", "IN", "-", "+", "-n", "+in", " ", "\t",
                           "1", "1.", "1e", "1e-", "1E+", ".", ".e", "12.5e-1", "1e99999999999", "-0.00"};
    for (const char *t : texts)
        (void)tandra_from_string(g.put(t));
    EXPECT_BITS(tandra_from_string(g.put("na")), PZ, PZ);
    EXPECT_BITS(tandra_from_string(g.put("in")), PZ, PZ);
    EXPECT_BITS(tandra_from_string(g.put("12.5e-1")), 0x3ff4000000000000, PZ);

    const char alphabet[] = "0123456789..eE+-naifNAIF \t\n\v\x80\xff";
    std::mt19937_64 rng(77);
    for (int i = 0; i < 20000; i++) {
        std::string s;
        size_t len = rng() % 24;
        for (size_t k = 0; k < len; k++)
            s += alphabet[rng() % (sizeof alphabet - 1)];
        tandra r = tandra_from_string(g.put(s));
        (void)r;
    }
    // a long run of digits: no limit on their number, overflow to +inf
    std::string many(1000, '9');
    EXPECT_BITS(tandra_from_string(g.put(many)), INF_BITS, PZ);
    EXPECT_BITS(tandra_from_string(g.put("0." + std::string(400, '0') + "1")), PZ, PZ);
}
