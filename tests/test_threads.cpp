// Every function of the library run from several threads at once must give
// the same bits as in one thread: the functions are pure, keep their scratch
// space on the stack and share only read-only tables and the class-layer
// constants.  Built and run under ThreadSanitizer by scripts/tsan.sh, which
// also reports any data race behind a matching result.
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "test_util.hpp"
#include "tandra.h"
#include "tandra.hpp"
#include "tandra_complex.h"
#include "tandra_complex.hpp"
#include "tandra_io.h"
#include "tandra_math.h"
#include "tandra_utils.h"

// Containers and function-pointer template arguments of the vector type
// drop its alignment attribute from the type name only; the values keep it.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wignored-attributes"
#endif

namespace {

using Bits = std::vector<uint64_t>;

// Stores the raw words instead of comparing numbers, since == would treat 0.0 and -0.0 as equal
// and make a NaN differ from itself. Two entries go out per value, high word first.
void put(Bits &out, tandra x)
{
    out.push_back(tt::to_bits(tt::hi_of(x)));
    out.push_back(tt::to_bits(tt::lo_of(x)));
}

void put(Bits &out, const tandra_complex &z)
{
    put(out, z.real);
    put(out, z.imag);
}

// A text is reduced to two entries, hash and length, so that it fits the same vector as the
// numbers. std::hash need only be stable within one run of the program, which is enough because
// the reference and the parallel results come from the same process.
void put(Bits &out, const std::string &s)
{
    out.push_back(std::hash<std::string>{}(s));
    out.push_back(s.size());
}

// Arguments: special values and random pairs over the whole range and near
// the ranges each function cares about.
std::vector<tandra> make_args()
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<tandra> v;
    // 18 special values. 710 is just past the point where exp overflows a double (about 709.78),
    // -746 just below where it underflows to zero (about -745.13), and 5e-324 is the smallest
    // subnormal.
    for (double d : {0.0, -0.0, 1.0, -1.0, 0.5, 1e-5, 2.5, 1e-300, 5e-324, 1e300, 1.7976931348623157e308,
                     710.0, -746.0, 1e6, 1e19, inf, -inf, nan})
        v.push_back(tandra_from_double(d));
    // The seed is fixed so that a mismatch can be met again with the same arguments. With 40
    // wide-range and 60 narrow-range pairs the list has 118 entries, and binary() pairs them by
    // position, so reordering them changes what is tested.
    std::mt19937_64 rng(20260101);
    for (int i = 0; i < 40; i++)
        v.push_back(tt::random_dd(rng, -1000, 1000));
    for (int i = 0; i < 60; i++)
        v.push_back(tt::random_dd(rng, -8, 4));
    return v;
}

// One unit of work. Several threads call run on the same Job at once, so whatever its lambda
// captures may only be read. run appends to its output and never clears it, so the caller has to
// pass an empty vector.
struct Job {
    const char *name;
    std::function<void(const std::vector<tandra> &, Bits &)> run;
};

// f is captured by value and outlives this call inside the Job. Its result type must be one that
// put() accepts.
template <typename F>
Job unary(const char *name, F f)
{
    return {name, [f](const std::vector<tandra> &args, Bits &out) {
                for (tandra x : args)
                    put(out, f(x));
            }};
}

// Pairs each argument with a partner further down the list.
template <typename F>
Job binary(const char *name, F f)
{
    // With 118 arguments n / 2 is 59, so args[0] meets args[1], args[7] and args[59], while
    // args[117] wraps round to args[0], args[6] and args[58].
    return {name, [f](const std::vector<tandra> &args, Bits &out) {
                size_t n = args.size();
                for (size_t i = 0; i < n; i++)
                    for (size_t k : {size_t(1), size_t(7), n / 2})
                        put(out, f(args[i], args[(i + k) % n]));
            }};
}

std::vector<Job> make_jobs()
{
    std::vector<Job> jobs = {
        unary("neg", tandra_neg),
        unary("abs", tandra_abs),
        unary("sqrt", tandra_sqrt),
        binary("add", tandra_add),
        binary("sub", tandra_sub),
        binary("mul", tandra_mul),
        binary("div", tandra_div),
        binary("cmp", [](tandra a, tandra b) {
            // Packs all the comparison results into one value, each predicate with its own power
            // of two. For equal a and b, with cmp giving 0 and true counting as 1, the sum is 8 +
            // 32 + 128 = 168.
            return tandra_from_hi_lo(tandra_cmp(a, b) + 8.0 * tandra_eq(a, b) + 16.0 * tandra_lt(a, b) +
                                         32.0 * tandra_le(a, b) + 64.0 * tandra_gt(a, b) +
                                         128.0 * tandra_ge(a, b),
                                     tandra_isnan(a) + 2.0 * tandra_isinf(a));
        }),
        unary("exp", tandra_exp),
        unary("log", tandra_log),
        binary("pow", tandra_pow),
        unary("sinh", tandra_sinh),
        unary("cosh", tandra_cosh),
        unary("tanh", tandra_tanh),
        unary("floor", tandra_floor),
        unary("ceil", tandra_ceil),
        unary("trunc", tandra_trunc),
        unary("round", tandra_round),
        binary("fmod", tandra_fmod),
        unary("sin", tandra_sin),
        unary("cos", tandra_cos),
        unary("tan", tandra_tan),
        {"sincos",
         [](const std::vector<tandra> &args, Bits &out) {
             for (tandra x : args) {
                 tandra s, c;
                 tandra_sincos(x, &s, &c);
                 put(out, s);
                 put(out, c);
             }
         }},
        unary("atan", tandra_atan),
        binary("atan2", tandra_atan2),
        unary("asin", tandra_asin),
        unary("acos", tandra_acos),
        binary("complex_arith",
               [](tandra a, tandra b) {
                   // y is x with its parts swapped, so one pair of arguments feeds all four
                   // complex operations. The parts and both magnitudes are then summed, because
                   // binary() records a single value per pair.
                   tandra_complex x{a, b}, y{b, a};
                   tandra_complex r = tandra_complex_div(
                       tandra_complex_mul(tandra_complex_add(x, y), tandra_complex_sub(x, y)), y);
                   return tandra_add(tandra_add(r.real, r.imag),
                                     tandra_add(tandra_complex_abs(x), tandra_complex_abs_sqr(y)));
               }),
        binary("complex_functions",
               [](tandra a, tandra b) {
                   tnd::complex128 z(tandra_complex{a, b});
                   tnd::complex128 r = tnd::sin(z) + tnd::cos(z) + tnd::tan(z) + tnd::sinh(z) + tnd::cosh(z) +
                                       tnd::tanh(z);
                   return tandra_add(r.data.real, r.data.imag);
               }),
        {"to_string_prec",
         [](const std::vector<tandra> &args, Bits &out) {
             for (tandra x : args)
                 for (int digits : {1, 5, 32, 60}) {
                     char buf[TANDRA_STRING_SIZE];
                     tandra_to_string_prec(buf, sizeof buf, x, digits);
                     put(out, std::string(buf));
                 }
         }},
        {"from_string",
         [](const std::vector<tandra> &args, Bits &out) {
             for (tandra x : args) {
                 char buf[TANDRA_STRING_SIZE];
                 tandra_to_string(buf, sizeof buf, x);
                 put(out, tandra_from_string(buf));
             }
             // Fixed texts that formatting the arguments would not produce: leading blanks, a
             // trailing tail, an exponent below the double range. Only sameness between threads is
             // checked, not the value read.
             for (const char *t : {"0.1", "-1e-400", "1e23", "  +12.5e-1xyz", "nan", "-Infinity",
                                   "3.14159265358979323846264338327950288"})
                 put(out, tandra_from_string(t));
         }},
        {"class_layer",
         [](const std::vector<tandra> &args, Bits &out) {
             for (tandra x : args) {
                 tnd::float128 f(x);
                 // abs keeps the base of pow and the argument of sqrt from being negative, so
                 // negative arguments also give numbers instead of NaN. The constants used here
                 // are the objects that all threads read at the same time.
                 tnd::float128 r = tnd::pow(tnd::abs(f), tnd::ln2) * tnd::pi - tnd::e / tnd::sqrt2;
                 r += tnd::sqrt(tnd::abs(f));
                 put(out, r.data);
                 put(out, f.to_string());
                 put(out, tnd::complex128(f, -f).to_string());
             }
         }},
    };
    return jobs;
}

} // namespace

TEST(Threads, EveryFunctionGivesTheSameBitsInParallel)
{
    const std::vector<tandra> args = make_args();
    const std::vector<Job> jobs = make_jobs();

    // Filled completely before the first thread starts and only read afterwards, so it needs no
    // lock.
    std::vector<Bits> reference(jobs.size());
    for (size_t j = 0; j < jobs.size(); j++)
        jobs[j].run(args, reference[j]);

    // More threads than cores, each going through the jobs from a different
    // starting point so that different functions overlap, several rounds.
    const unsigned n_threads = std::max(4u, std::thread::hardware_concurrency());
    const int rounds = 3;
    std::atomic<unsigned> ready{0};
    // One list per thread, sized up front: each thread appends only to mismatches[t], and the
    // outer vector never reallocates while they run.
    std::vector<std::vector<std::string>> mismatches(n_threads);
    std::vector<std::thread> pool;
    // t is copied because the loop goes on changing it. Everything else is captured by reference
    // and stays alive until the joins below.
    for (unsigned t = 0; t < n_threads; t++)
        pool.emplace_back([&, t] {
            ready.fetch_add(1);
            // Spins until all threads have arrived, so that early ones don't finish before the
            // late ones start. The pool must hold exactly n_threads threads, or this never ends.
            while (ready.load() < n_threads) {
            }
            for (int round = 0; round < rounds; round++)
                for (size_t i = 0; i < jobs.size(); i++) {
                    // In round 0 thread 0 starts at job 0, thread 1 at job 5 and thread 2 at job
                    // 10; each later round shifts the start by one. The modulo wraps, so every
                    // round still covers each job once.
                    size_t j = (i + t * 5 + round) % jobs.size();
                    // Must be fresh for each job: results left from an earlier one would make the
                    // comparison fail.
                    Bits got;
                    jobs[j].run(args, got);
                    if (got != reference[j])
                        mismatches[t].push_back(jobs[j].name);
                }
        });
    for (std::thread &th : pool)
        th.join();

    // Reported after the joins, from the main thread, when nothing writes to the lists any more. A
    // job that differs in every round is listed three times for that thread.
    for (unsigned t = 0; t < n_threads; t++)
        for (const std::string &name : mismatches[t])
            ADD_FAILURE() << "thread " << t << ": " << name << " differs from the single-thread bits";
}

// The reentrant text functions write only into the caller's buffer: threads
// formatting into neighbouring slices of one array leave each other's bytes
// alone.
TEST(Threads, WritersStayInTheirOwnBuffers)
{
    const unsigned n_threads = 4;
    const size_t slice = 40; // shorter than the longest texts: every call is cut
    // Thread t owns bytes t * 40 to t * 40 + 39, with no gap between slices, so a write one byte
    // too far lands in the neighbour's text.
    std::vector<char> shared(n_threads * slice, '\x7f');
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < n_threads; t++)
        pool.emplace_back([&, t] {
            for (int i = 0; i < 2000; i++)
                tandra_to_string_prec(&shared[t * slice], slice, tandra_from_double(-1.2345e-300 * (i + 1)), 60);
        });
    for (std::thread &th : pool)
        th.join();
    char want[slice];
    // The same value as the last pass of each thread's loop, where i + 1 is 2000, so every slice
    // should end up holding this text.
    tandra_to_string_prec(want, slice, tandra_from_double(-1.2345e-300 * 2000), 60);
    for (unsigned t = 0; t < n_threads; t++)
        EXPECT_STREQ(&shared[t * slice], want) << "slice " << t;
}
