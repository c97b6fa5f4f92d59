// Exact decimal text beside the specified writer and reader and the peers:
// nanoseconds per conversion of 1024 values of magnitude 1e-20 to 1e20
// (random pairs in normal form, both words random).
//  - write: tandra_to_string (32 digits, cut), tandra_to_string_exact (32
//    digits, rounded), tandra_to_string_shortest, MPFR's mpfr_get_str (32
//    digits at 106 bits), quadmath_snprintf("%.31Qe");
//  - read: tandra_from_string, tandra_from_string_exact, mpfr_strtofr (106
//    bits), strtoflt128, on the 32-digit exact texts of the values.
// `bench_text_exact --shortest-stats N` instead writes the shortest text of
// N random pairs (default a million; wide exponents, low words anywhere down
// to the subnormals), checks that each reads back to its pair, and prints
// the distribution of digit counts and the largest.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <gmp.h>
#include <mpfr.h>
extern "C" {
#include <quadmath.h>
}

#include "tandra.h"
#include "tandra_io.h"
#include "tandra_text.h"

namespace {

// Measures the text conversions on one shared data set and, in a second mode, checks the shortest
// writer against the exact reader. The timed functions take their 1024 pairs and matching texts
// from data(), so the writers convert the same values and the readers parse the same strings.
// Operand conversion for the peer libraries is done before their timed loops, and each function
// ends by reporting its item count. The statistics mode uses none of this: it draws its own pairs
// over a far wider range and returns an exit status through main.
constexpr int kN = 1024;

// Draws hi as a mantissa in [1, 10) times a whole power of ten, then lo within half an ulp of hi.
// For hi = 3.0, ilogb is 1, the ulp is 2^-51 and lo stays within 2^-52 either way.
tandra random_pair(std::mt19937_64 &rng, double emin10, double emax10)
{
    std::uniform_real_distribution<double> mant(1.0, 10.0), e10(emin10, emax10), half(-0.5, 0.5);
    double hi = mant(rng) * std::pow(10.0, std::floor(e10(rng)));
    if (rng() & 1)
        hi = -hi;
    double lo = std::ldexp(half(rng), std::ilogb(hi) - 52);
    // A fast two-sum puts the pair in normal form: lo can still move hi when it lies at the
    // half-ulp boundary or just below a power of two. It relies on hi being the larger word.
    double s = hi + lo;
    return tandra_from_hi_lo(s, lo - (s - hi));
}

struct Data {
    std::vector<tandra> x;
    std::vector<std::string> text;
    Data()
    {
        // The fixed seed gives the same values on each run, so timings can be compared between
        // builds.
        std::mt19937_64 rng(1818);
        char buf[128];
        for (int i = 0; i < kN; i++) {
            x.push_back(random_pair(rng, -20, 20));
            tandra_to_string_exact(buf, sizeof buf, x.back(), 32, TANDRA_TEXT_NEAREST);
            text.push_back(buf);
        }
    }
};
// Built on the first call and then shared by reference; callers only read it.
const Data &data()
{
    static Data d;
    return d;
}

// One iteration is a full pass over the data, so the time shown is for 1024 conversions. A pass of
// 102.4 microseconds means 100 ns per conversion, or 10 million items per second.
void set_items(benchmark::State &st) { st.SetItemsProcessed(st.iterations() * kN); }

void write_tandra(benchmark::State &st)
{
    char buf[128];
    for (auto _ : st)
        for (tandra x : data().x) {
            tandra_to_string(buf, sizeof buf, x);
            benchmark::DoNotOptimize(buf);
        }
    set_items(st);
}
void write_exact(benchmark::State &st)
{
    char buf[128];
    for (auto _ : st)
        for (tandra x : data().x) {
            tandra_to_string_exact(buf, sizeof buf, x, 32, TANDRA_TEXT_NEAREST);
            benchmark::DoNotOptimize(buf);
        }
    set_items(st);
}
void write_shortest(benchmark::State &st)
{
    // Larger than the 128 bytes used elsewhere because the shortest text has no fixed digit count.
    char buf[1024];
    for (auto _ : st)
        for (tandra x : data().x) {
            tandra_to_string_shortest(buf, sizeof buf, x);
            benchmark::DoNotOptimize(buf);
        }
    set_items(st);
}
void write_mpfr(benchmark::State &st)
{
    std::vector<mpfr_t> v(kN);
    for (int i = 0; i < kN; i++) {
        mpfr_init2(v[i], 106);
        double h, l;
        tandra_extract(data().x[i], &h, &l);
        mpfr_set_d(v[i], h, MPFR_RNDN);
        // The high word fits exactly in 106 bits; adding the low word rounds if its bits reach
        // further down.
        mpfr_add_d(v[i], v[i], l, MPFR_RNDN);
    }
    char buf[128];
    mpfr_exp_t e;
    for (auto _ : st)
        for (int i = 0; i < kN; i++) {
            // Writes only the sign and digits; the decimal exponent goes to e, so no point or
            // exponent is formatted here.
            mpfr_get_str(buf, &e, 10, 32, v[i], MPFR_RNDN);
            benchmark::DoNotOptimize(buf);
        }
    for (auto &m : v)
        mpfr_clear(m);
    set_items(st);
}
void write_quad(benchmark::State &st)
{
    std::vector<__float128> q;
    for (tandra x : data().x) {
        double h, l;
        tandra_extract(x, &h, &l);
        q.push_back((__float128)h + (__float128)l);
    }
    char buf[128];
    for (auto _ : st)
        for (__float128 v : q) {
            // One digit before the point and 31 after it make the 32 digits of the other writers.
            quadmath_snprintf(buf, sizeof buf, "%.31Qe", v);
            benchmark::DoNotOptimize(buf);
        }
    set_items(st);
}
void read_tandra(benchmark::State &st)
{
    for (auto _ : st)
        for (const std::string &t : data().text)
            benchmark::DoNotOptimize(tandra_from_string(t.c_str()));
    set_items(st);
}
void read_exact(benchmark::State &st)
{
    for (auto _ : st)
        for (const std::string &t : data().text)
            benchmark::DoNotOptimize(tandra_from_string_exact(t.c_str(), nullptr));
    set_items(st);
}
void read_mpfr(benchmark::State &st)
{
    mpfr_t v;
    // Initialised once and overwritten by each parse, which keeps allocation out of the timing.
    mpfr_init2(v, 106);
    for (auto _ : st)
        for (const std::string &t : data().text) {
            mpfr_strtofr(v, t.c_str(), nullptr, 10, MPFR_RNDN);
            benchmark::DoNotOptimize(v);
        }
    mpfr_clear(v);
    set_items(st);
}
void read_quad(benchmark::State &st)
{
    for (auto _ : st)
        for (const std::string &t : data().text)
            benchmark::DoNotOptimize(strtoflt128(t.c_str(), nullptr));
    set_items(st);
}

// Registration happens during static initialisation, before main runs. The "write" and "read"
// prefixes let a benchmark filter select one group.
BENCHMARK(write_tandra)->Name("write 32 digits/tandra_to_string");
BENCHMARK(write_exact)->Name("write 32 digits/tandra_to_string_exact");
BENCHMARK(write_shortest)->Name("write shortest/tandra_to_string_shortest");
BENCHMARK(write_mpfr)->Name("write 32 digits/mpfr_get_str");
BENCHMARK(write_quad)->Name("write 32 digits/quadmath_snprintf");
BENCHMARK(read_tandra)->Name("read 32 digits/tandra_from_string");
BENCHMARK(read_exact)->Name("read 32 digits/tandra_from_string_exact");
BENCHMARK(read_mpfr)->Name("read 32 digits/mpfr_strtofr");
BENCHMARK(read_quad)->Name("read 32 digits/strtoflt128");

// Shortest texts of n random pairs: the digit-count distribution, the
// largest, and a round-trip check of every one.
int shortest_stats(long n)
{
    std::mt19937_64 rng(18018);
    std::uniform_real_distribution<double> mant(1.0, 2.0);
    std::map<size_t, long> count;
    size_t longest = 0;
    std::string longest_text;
    long failures = 0;
    std::vector<char> buf(1024);
    for (long i = 0; i < n; i++) {
        // The exponent runs from -1022 to 1023, which covers every normal binade.
        double hi = std::ldexp(mant(rng), (int)(rng() % 2046) - 1022);
        if (rng() & 1)
            hi = -hi;
        // 2^top is half an ulp of hi, the largest low word that normal form allows.
        int top = std::ilogb(hi) - 53;
        double lo;
        switch (rng() % 8) {
        case 0: lo = 0.0; break;
        // One draw in eight leaves a gap of zero bits between the words, which can make the
        // decimal text long. The clamp at -1074 keeps lo from rounding to zero.
        case 1: lo = std::ldexp(mant(rng), std::max(-1074, top - 8 - (int)(rng() % 1200))); break;
        default: lo = std::ldexp(mant(rng), top - (int)(rng() % 2)); break;
        }
        if (rng() & 1)
            lo = -lo;
        // The default case can make lo almost a full ulp, so the pair is normalised here. With hi
        // = 1.5 and lo = 1.5 * 2^-53, s becomes 1.5 + 2^-52 and l becomes -2^-54.
        double s = hi + lo, l = lo - (s - hi);
        // Turns a low word of -0.0 into 0.0, since the bytewise comparison below tells the two
        // apart.
        tandra x = tandra_from_hi_lo(s, l == 0.0 ? 0.0 : l);
        tandra_to_string_shortest(buf.data(), buf.size(), x);
        std::string t = buf.data();
        size_t digits = 0;
        // Stops at the exponent, so 1.25e-07 counts as three digits; without an 'e' the whole text
        // is scanned.
        for (char c : t.substr(0, t.find('e')))
            digits += (c >= '0' && c <= '9');
        count[digits]++;
        // Strictly greater, so the first text of the greatest length is kept.
        if (digits > longest) {
            longest = digits;
            longest_text = t;
        }
        tandra y = tandra_from_string_exact(t.c_str(), nullptr);
        double a, b, c, d;
        tandra_extract(x, &a, &b);
        tandra_extract(y, &c, &d);
        // Compares bits rather than values, so both words must come back identical, including the
        // sign of a zero.
        if (std::memcmp(&a, &c, 8) != 0 || std::memcmp(&b, &d, 8) != 0)
            failures++;
    }
    std::printf("pairs: %ld, round-trip failures: %ld\ndigits  pairs\n", n, failures);
    for (auto [digits, k] : count)
        std::printf("%6zu  %ld\n", digits, k);
    std::printf("largest: %zu digits: %s\n", longest, longest_text.c_str());
    return failures ? 1 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Tested before the benchmark library sees the arguments, and only as the first one. The
    // result becomes the exit status: 1 if any pair failed to read back.
    if (argc >= 2 && std::strcmp(argv[1], "--shortest-stats") == 0)
        return shortest_stats(argc >= 3 ? std::atol(argv[2]) : 1000000);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
