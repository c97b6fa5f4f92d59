// The strict reader tandra_from_string_end: where the number ends for good
// and bad texts alike, and the value of an accepted prefix bit for bit that
// of tandra_from_string.
#include <cstring>
#include <random>
#include <string>

#include "test_util.hpp"
#include "tandra.h"
#include "tandra_io.h"
#include "tandra_text.h"

using tt::GuardedText;

namespace {

// The strict reading of s must agree with the lenient one on the prefix it
// accepts, and give +0 when it accepts nothing.
void expect_same_bits_as_lenient(const char *s, tandra got, const char *end)
{
    if (end == s) {
        EXPECT_BITS(got, PZ, PZ) << '"' << s << '"';
        return;
    }
    const std::string prefix(s, (size_t)(end - s));
    EXPECT_EQ(tt::bits_str(got), tt::bits_str(tandra_from_string(prefix.c_str()))) << '"' << s << '"';
    EXPECT_EQ(tt::bits_str(got), tt::bits_str(tandra_from_string(s))) << '"' << s << '"';
}

struct EndCase {
    const char *text;
    size_t end; // characters taken
};

} // namespace

TEST(FromStringEnd, EndTable)
{
    const EndCase cases[] = {
        // no number at the start: *end is the start, the value +0
        {"", 0}, {"abc", 0}, {"-", 0}, {"+", 0}, {".", 0}, {"-.", 0}, {"+-1", 0}, {"e5", 0},
        {".e5", 0}, {"-e5", 0}, {" 1", 0}, {"\t2", 0}, {"\n3", 0}, {"na", 0}, {"in", 0},
        {"-n", 0}, {"_1", 0}, {"\xd9\xa1", 0} /* ARABIC-INDIC DIGIT ONE */,
        // numbers, with what follows them left alone
        {"1", 1}, {"12abc", 2}, {"1.2.3", 3}, {"1_000", 1}, {"0x10", 1}, {"1 ", 1}, {"1\x80", 1},
        {"1.", 2}, {".5", 2}, {"+.5", 3}, {"-0.0", 4}, {"5.e3", 4}, {"1E5", 3}, {"1e5x", 3},
        {"1.5e10", 6}, {"12.5e-1xyz", 7}, {"1e+5", 4}, {"1e-5", 4}, {"007", 3},
        {"1e99999999999", 13}, {"3.14159265358979323846264338327950288", 37},
        // an exponent marker without digits is not part of the number
        {"1e", 1}, {"1e+", 1}, {"1e-", 1}, {"1E+x", 1}, {"1e+-5", 1}, {"1.e", 2}, {"1ee5", 1},
        // nan and inf in any case, "infinity" taken whole when it is there
        {"nan", 3}, {"NaN", 3}, {"nanx", 3}, {"-nan", 4}, {"+NAN(1)", 4}, {"inf", 3}, {"INF", 3},
        {"-inf", 4}, {"Infinity", 8}, {"-Infinityx", 9}, {"INFINITYY", 8}, {"infinit", 3},
        {"infx", 3},
    };
    for (const EndCase &c : cases) {
        const char *end = nullptr;
        tandra got = tandra_from_string_end(c.text, &end);
        ASSERT_NE(end, nullptr) << '"' << c.text << '"';
        EXPECT_EQ((size_t)(end - c.text), c.end) << '"' << c.text << '"';
        expect_same_bits_as_lenient(c.text, got, end);
    }
}

TEST(FromStringEnd, ValuesAndNullArguments)
{
    EXPECT_BITS(tandra_from_string_end("0.1", nullptr), 0x3fb999999999999a, 0xbc5999999999999a);
    EXPECT_BITS(tandra_from_string_end("-nan", nullptr), NAN_BITS, PZ);
    EXPECT_BITS(tandra_from_string_end("-Infinity", nullptr), NINF_BITS, PZ);
    EXPECT_BITS(tandra_from_string_end("-0", nullptr), PZ, PZ);
    EXPECT_BITS(tandra_from_string_end("1e400", nullptr), INF_BITS, PZ);
    EXPECT_BITS(tandra_from_string_end("100000000000000000000000", nullptr), 0x44b52d02c7e14af6,
                0x4160000000000000);
    const char *end = "unchanged";
    EXPECT_BITS(tandra_from_string_end(nullptr, &end), PZ, PZ);
    EXPECT_EQ(end, nullptr);
}

// Every text the writer prints, at every number of digits, is one number
// taken whole.
TEST(FromStringEnd, WrittenTextIsTakenWhole)
{
    auto check = [](tandra x) {
        for (int digits = 1; digits <= 60; digits += (digits < 4 ? 1 : 7)) {
            char buf[128];
            tandra_to_string_prec(buf, sizeof buf, x, digits);
            const char *end = nullptr;
            tandra got = tandra_from_string_end(buf, &end);
            ASSERT_EQ((size_t)(end - buf), std::strlen(buf)) << buf;
            expect_same_bits_as_lenient(buf, got, end);
        }
    };
    const double specials[] = {0.0, -0.0, 1.0, 1e15, 1e20, 1e-5, qnan, inf, -inf,
                               4.9406564584124654e-324, 1.7976931348623157e308};
    for (double v : specials)
        check(d(v));
    std::mt19937_64 rng(14);
    for (int i = 0; i < 400; i++)
        check(tt::random_dd(rng, -1000, 1000));
}

// Texts that end anywhere and random byte soup against an inaccessible page:
// the scan stops at the NUL, *end stays inside the text, and the value is
// the lenient reader's.
TEST(FromStringEnd, NeverReadsPastTheTerminator)
{
    GuardedText g;
    ASSERT_TRUE(g.ok());
    const char alphabet[] = "0123456789..eE+-naifNAIFty \t\v\x80\xff";
    std::mt19937_64 rng(1414);
    for (int i = 0; i < 20000; i++) {
        std::string s;
        size_t len = rng() % 16;
        for (size_t k = 0; k < len; k++)
            s += alphabet[rng() % (sizeof alphabet - 1)];
        const char *p = g.put(s);
        const char *end = nullptr;
        tandra got = tandra_from_string_end(p, &end);
        ASSERT_TRUE(end >= p && end <= p + s.size()) << '"' << s << '"';
        expect_same_bits_as_lenient(p, got, end);
    }
}
