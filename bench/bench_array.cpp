// Nanoseconds per element of the array layer (tandra_array.h) at each
// instruction-set level this machine has, beside a QD dd_real loop, a loop
// over the scalar tandra function, a double loop and a memory reference, on
// arrays of 1,000 values (in cache) and 1,000,000 values (in memory).
//
// Names are "<operation>/<implementation>/<n>"; implementation is one of
// qd, scalar, double, sse2, avx2, avx512, and for the memory reference
// "stream": the double loop out[k] = a[k] + b[k] over the same bytes as a
// binary double-double operation (48 bytes per element: two 16-byte inputs
// read, one written).  Items are elements, so ns/element = 1e9 /
// items_per_second.  bench/report_array.py turns the JSON output into the
// array section of docs/benchmarks.md.
//
// Complex operations ("complex_<op>/class/1000" and per level) on 1,000
// values with parts uniform in [-2, 2): the class-layer loop over
// tnd::complex128 against tandra_array_complex_<op>.
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <qd/dd_real.h>

#include "bench_timing.hpp"
#include "tandra.h"
#include "tandra_array.h"
#include "tandra_complex.hpp"
#include "tandra_math.h"

// std::vector<tandra> drops the vector type's alignment attribute; the
// allocator aligns to 16 bytes anyway.
#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace {

// Builds a table of benchmarks, then hands it to Google Benchmark to run. Each registration helper
// draws random operands once, puts them behind shared pointers and registers one closure per
// implementation, so that all implementations of an operation read the same inputs. Nothing is
// timed during registration; a closure runs later, converts or allocates what it needs, and passes
// only its loop to the timing helpers. The array closures also pass a level, since one entry point
// serves every instruction set. The rate is counted in elements throughout, which makes the rows
// comparable.
const size_t kSizes[] = {1000, 1000000};

// Operands: pairs in normal form with hi uniform in [lo_bound, hi_bound).
std::vector<tandra> operands(uint64_t seed, size_t n, double lo_bound, double hi_bound)
{
    // A fixed seed repeats the same operands on each run of a build, so timings of different runs
    // cover the same data.
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(lo_bound, hi_bound), v(-0.5, 0.5);
    std::vector<tandra> out(n);
    for (auto &x : out) {
        double hi = u(rng);
        // Scales a fraction in [-0.5, 0.5) by the ulp of hi. For hi = 0.75, ilogb is -1 and the
        // ulp is 2^-53, so lo stays within 2^-54, half an ulp.
        double lo = std::ldexp(v(rng), std::ilogb(hi) - 52);
        // Renormalises, because just below a power of two the spacing halves. With hi = 1 and lo =
        // -0.75 * 2^-53, s rounds to 1 - 2^-53 and the new low part is 0.25 * 2^-53; the sum is
        // unchanged and hi again equals the rounded total.
        double s = hi + lo;
        x = tandra_from_hi_lo(s, lo - (s - hi));
    }
    return out;
}

// Splits each value into its two words and hands both to QD's pair constructor, so the QD loops
// compute on the same numbers as the tandra loops, low words included.
std::vector<dd_real> to_qd(const std::vector<tandra> &v)
{
    std::vector<dd_real> out(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        double h, l;
        tandra_extract(v[i], &h, &l);
        out[i] = dd_real(h, l);
    }
    return out;
}

// Keeps only the low lane of each vector value and drops the other word, so the double loops work
// on 8 bytes per operand instead of 16.
std::vector<double> to_double(const std::vector<tandra> &v)
{
    std::vector<double> out(v.size());
    for (size_t i = 0; i < v.size(); ++i)
        out[i] = _mm_cvtsd_f64(v[i]);
    return out;
}

// Ties the implementation part of a benchmark name to the level constant that is compared with the
// machine's maximum and passed to the timing helper.
struct Level {
    const char *name;
    int level;
};
// The registration loops test every entry by itself and skip with continue, so they do not depend
// on the order here. They do need the constants to compare in order of capability.
const Level kLevels[] = {{"sse2", TANDRA_LEVEL_SSE2}, {"avx2", TANDRA_LEVEL_AVX2},
                         {"avx512", TANDRA_LEVEL_AVX512}};

void items(benchmark::State &st, size_t n) { tandra_bench::report_rate(st, (double)n); }

// Gives "add/qd/1000" for ("add", "qd", 1000). The text is the benchmark's identity in the output
// and what a --benchmark_filter expression matches, so a changed part also changes what readers of
// the JSON must look for.
std::string name(const std::string &op, const std::string &impl, size_t n)
{
    return op + "/" + impl + "/" + std::to_string(n);
}

// Runs body() at `level` (restoring the best level afterwards).
void at_level(benchmark::State &st, int level, const std::function<void()> &body, size_t n)
{
    // The body is type-erased, which costs an indirect call each time it is invoked. Bodies here
    // process a whole array per call, so that cost is spread over at least 1,000 elements.
    tandra_bench::time_at_level(st, level, (double)n, nullptr, body);
}

// One elementwise operation: the QD loop, the scalar loop, the double loop
// and the array entry point at each level.
template <class Q, class S, class D>
void reg_binary(const char *op, double lo, double hi, Q qd, S scalar, D dbl,
                void (*array)(const tandra *, const tandra *, tandra *, size_t))
{
    for (size_t n : kSizes) {
        // The closures run long after this function has returned, so they hold the operands by
        // shared pointer. Capturing with [=] copies the pointer, not the 16 MB vector that n =
        // 1,000,000 needs.
        auto a = std::make_shared<std::vector<tandra>>(operands(1, n, lo, hi));
        // The seed must differ from that of a: equal seeds would give equal operands, and then
        // every difference would be 0 and every quotient 1.
        auto b = std::make_shared<std::vector<tandra>>(operands(2, n, lo, hi));
        benchmark::RegisterBenchmark(name(op, "qd", n).c_str(), [=](benchmark::State &st) {
            // Conversion and allocation stay outside the timed lambda, so neither counts towards
            // the rate. Creating out also writes zeros to it, so its pages have been touched
            // before the clock starts.
            auto qa = to_qd(*a), qb = to_qd(*b);
            std::vector<dd_real> out(n);
            tandra_bench::time_loop(st, (double)n, nullptr, [&] {
                for (size_t i = 0; i < n; ++i)
                    out[i] = qd(qa[i], qb[i]);
                // The results are never read, so the compiler could otherwise drop the stores and
                // the loop with them. The first call lets the buffer's address escape, and the
                // second makes pending writes to it count as observed.
                benchmark::DoNotOptimize(out.data());
                benchmark::ClobberMemory();
            });
        });
        benchmark::RegisterBenchmark(name(op, "scalar", n).c_str(), [=](benchmark::State &st) {
            std::vector<tandra> out(n);
            tandra_bench::time_loop(st, (double)n, nullptr, [&] {
                // Calls the scalar function through a lambda whose type is a template parameter,
                // so the compiler can inline it here. No conversion is needed, as the operands are
                // already in this type.
                for (size_t i = 0; i < n; ++i)
                    out[i] = scalar((*a)[i], (*b)[i]);
                benchmark::DoNotOptimize(out.data());
                benchmark::ClobberMemory();
            });
        });
        // This loop moves 24 bytes per element, half of what a pair operation moves. For large n
        // the "stream" row is therefore the matching memory bound, not this one.
        benchmark::RegisterBenchmark(name(op, "double", n).c_str(), [=](benchmark::State &st) {
            auto da = to_double(*a), db = to_double(*b);
            std::vector<double> out(n);
            tandra_bench::time_loop(st, (double)n, nullptr, [&] {
                for (size_t i = 0; i < n; ++i)
                    out[i] = dbl(da[i], db[i]);
                benchmark::DoNotOptimize(out.data());
                benchmark::ClobberMemory();
            });
        });
        for (const Level &L : kLevels) {
            // A level above the machine's maximum gets no benchmark at all, so its row is absent
            // from the output rather than zero.
            if (L.level > tandra_array_max_level())
                continue;
            // Although L is a reference, [=] copies the Level it refers to, so the closure does
            // not depend on the loop variable.
            benchmark::RegisterBenchmark(name(op, L.name, n).c_str(), [=](benchmark::State &st) {
                std::vector<tandra> out(n);
                at_level(st, L.level, [&] {
                    // One call covers all n elements, so any choice of kernel inside the entry
                    // point is paid once per pass, while the loops above work element by element.
                    array(a->data(), b->data(), out.data(), n);
                    benchmark::DoNotOptimize(out.data());
                    benchmark::ClobberMemory();
                }, n);
            });
        }
    }
}

// The one-operand counterpart of reg_binary, with the same closure layout and lifetime rules. An
// element here moves 32 bytes for pairs (16 read, 16 written), so the "copy" memory row is the
// closer reference for large n.
template <class Q, class S, class D>
void reg_unary(const char *op, double lo, double hi, Q qd, S scalar, D dbl,
               void (*array)(const tandra *, tandra *, size_t))
{
    for (size_t n : kSizes) {
        // All unary operations share this seed, so those with equal bounds, such as sqrt, log and
        // cbrt on [0, 1e6), are timed on identical inputs.
        auto a = std::make_shared<std::vector<tandra>>(operands(3, n, lo, hi));
        benchmark::RegisterBenchmark(name(op, "qd", n).c_str(), [=](benchmark::State &st) {
            auto qa = to_qd(*a);
            std::vector<dd_real> out(n);
            tandra_bench::time_loop(st, (double)n, nullptr, [&] {
                for (size_t i = 0; i < n; ++i)
                    out[i] = qd(qa[i]);
                benchmark::DoNotOptimize(out.data());
                benchmark::ClobberMemory();
            });
        });
        benchmark::RegisterBenchmark(name(op, "scalar", n).c_str(), [=](benchmark::State &st) {
            std::vector<tandra> out(n);
            tandra_bench::time_loop(st, (double)n, nullptr, [&] {
                for (size_t i = 0; i < n; ++i)
                    out[i] = scalar((*a)[i]);
                benchmark::DoNotOptimize(out.data());
                benchmark::ClobberMemory();
            });
        });
        benchmark::RegisterBenchmark(name(op, "double", n).c_str(), [=](benchmark::State &st) {
            auto da = to_double(*a);
            std::vector<double> out(n);
            tandra_bench::time_loop(st, (double)n, nullptr, [&] {
                for (size_t i = 0; i < n; ++i)
                    out[i] = dbl(da[i]);
                benchmark::DoNotOptimize(out.data());
                benchmark::ClobberMemory();
            });
        });
        for (const Level &L : kLevels) {
            // Same rule as for binary operations: only levels the machine has are registered.
            if (L.level > tandra_array_max_level())
                continue;
            benchmark::RegisterBenchmark(name(op, L.name, n).c_str(), [=](benchmark::State &st) {
                std::vector<tandra> out(n);
                at_level(st, L.level, [&] {
                    array(a->data(), out.data(), n);
                    benchmark::DoNotOptimize(out.data());
                    benchmark::ClobberMemory();
                }, n);
            });
        }
    }
}

// Reductions: a running QD sum (the loop QD users write), the scalar
// tandra loop, the double loop and the array reduction.
void reg_reductions()
{
    for (size_t n : kSizes) {
        // Values of both signs keep the running sum small: for n = 1,000,000 its typical size is
        // about sqrt(n / 3), or 577, far from overflow.
        auto a = std::make_shared<std::vector<tandra>>(operands(4, n, -1.0, 1.0));
        auto b = std::make_shared<std::vector<tandra>>(operands(5, n, -1.0, 1.0));
        // Handles both reductions with one set of closures. The flag is captured by value and
        // tested once per pass, outside the element loop, so it adds nothing measurable per
        // element.
        for (int dot = 0; dot < 2; ++dot) {
            const char *op = dot ? "dot" : "sum";
            benchmark::RegisterBenchmark(name(op, "qd", n).c_str(), [=](benchmark::State &st) {
                // b is converted for the plain sum too, where it goes unused; this happens before
                // timing starts and does not affect the rate.
                auto qa = to_qd(*a), qb = to_qd(*b);
                tandra_bench::time_loop(st, (double)n, nullptr, [&] {
                    // The accumulator starts again from zero inside the timed body, so every pass
                    // does the same work on the same values.
                    dd_real s = 0.0;
                    if (dot)
                        for (size_t i = 0; i < n; ++i)
                            s += qa[i] * qb[i];
                    else
                        for (size_t i = 0; i < n; ++i)
                            s += qa[i];
                    // The only result is this one value, so keeping it alive is enough; no array
                    // is written and no memory clobber is needed.
                    benchmark::DoNotOptimize(s);
                });
            });
            benchmark::RegisterBenchmark(name(op, "scalar", n).c_str(), [=](benchmark::State &st) {
                tandra_bench::time_loop(st, (double)n, nullptr, [&] {
                    // Each addition needs the previous sum, so this loop measures the latency of a
                    // dependent chain. The elementwise loops, whose iterations are independent,
                    // can overlap their work.
                    tandra s = tandra_from_double(0.0);
                    if (dot)
                        for (size_t i = 0; i < n; ++i)
                            s = tandra_add(s, tandra_mul((*a)[i], (*b)[i]));
                    else
                        for (size_t i = 0; i < n; ++i)
                            s = tandra_add(s, (*a)[i]);
                    benchmark::DoNotOptimize(s);
                });
            });
            benchmark::RegisterBenchmark(name(op, "double", n).c_str(), [=](benchmark::State &st) {
                auto da = to_double(*a), db = to_double(*b);
                tandra_bench::time_loop(st, (double)n, nullptr, [&] {
                    double s = 0.0;
                    if (dot)
                        for (size_t i = 0; i < n; ++i)
                            s += da[i] * db[i];
                    else
                        for (size_t i = 0; i < n; ++i)
                            s += da[i];
                    benchmark::DoNotOptimize(s);
                });
            });
            for (const Level &L : kLevels) {
                if (L.level > tandra_array_max_level())
                    continue;
                benchmark::RegisterBenchmark(name(op, L.name, n).c_str(), [=](benchmark::State &st) {
                    at_level(st, L.level, [&] {
                        // The closure picks the entry point by the captured flag; the sum takes
                        // only a, the dot product takes both arrays.
                        tandra s = dot ? tandra_array_dot(a->data(), b->data(), n)
                                       : tandra_array_sum(a->data(), n);
                        benchmark::DoNotOptimize(s);
                    }, n);
                });
            }
        }
    }
}

// The memory references: out[k] = a[k] + b[k] over 2n doubles (the bytes of
// a binary operation on n pairs), and a copy of n pairs.
void reg_memory()
{
    for (size_t n : kSizes) {
        benchmark::RegisterBenchmark(name("memory", "stream", n).c_str(), [=](benchmark::State &st) {
            // 2n doubles occupy the same 16n bytes as n pairs: for n = 1,000 each array has 2,000
            // doubles, or 16,000 bytes, and the three together 48,000. The rate below is still
            // given for n, not 2n, so ns per element lines up with a binary operation.
            std::vector<double> a(2 * n, 1.0), b(2 * n, 2.0), out(2 * n);
            tandra_bench::time_loop(st, (double)n, nullptr, [&] {
                for (size_t k = 0; k < 2 * n; ++k)
                    out[k] = a[k] + b[k];
                benchmark::DoNotOptimize(out.data());
                benchmark::ClobberMemory();
            });
        });
        benchmark::RegisterBenchmark(name("memory", "copy", n).c_str(), [=](benchmark::State &st) {
            std::vector<tandra> a(n, tandra_from_double(1.0)), out(n);
            tandra_bench::time_loop(st, (double)n, nullptr, [&] {
                // Copies 16 bytes per element with no arithmetic, so the row shows pure load and
                // store cost. The values in a do not matter.
                std::memcpy(out.data(), a.data(), n * sizeof(tandra));
                benchmark::DoNotOptimize(out.data());
                benchmark::ClobberMemory();
            });
        });
    }
}

// Complex operations: the class-layer loop and the array entry point at each
// level, on 1,000 values.  Out is complex, or a real run for abs.
template <class Out, class C, class A>
void reg_complex(const char *op, C klass, A array)
{
    const size_t n = 1000;
    // One stream supplies all four real parts of an element pair, hence 4n values. Element i takes
    // indices 4i to 4i + 3, so i = 1 uses 4 to 7 and the last element, 999, ends at 3,999.
    auto parts = operands(7, 4 * n, -2.0, 2.0);
    auto a = std::make_shared<std::vector<tandra_complex>>(n), b = std::make_shared<std::vector<tandra_complex>>(n);
    for (size_t i = 0; i < n; ++i) {
        (*a)[i] = {parts[4 * i], parts[4 * i + 1]};
        (*b)[i] = {parts[4 * i + 2], parts[4 * i + 3]};
    }
    // The prefix keeps these rows apart from the real operations of the same name:
    // "complex_mul/class/1000" against "mul/scalar/1000".
    const std::string full = std::string("complex_") + op;
    benchmark::RegisterBenchmark(name(full, "class", n).c_str(), [=](benchmark::State &st) {
        std::vector<Out> out(n);
        tandra_bench::time_loop(st, (double)n, nullptr, [&] {
            // The wrapper objects are built inside the timed loop, since that is part of using the
            // class layer. Unary operations receive a second operand as well and ignore it.
            for (size_t i = 0; i < n; ++i)
                out[i] = klass(tnd::complex128((*a)[i]), tnd::complex128((*b)[i]));
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        });
    });
    for (const Level &L : kLevels) {
        if (L.level > tandra_array_max_level())
            continue;
        benchmark::RegisterBenchmark(name(full, L.name, n).c_str(), [=](benchmark::State &st) {
            // Out sets the size of the written run: 32 bytes per element for complex results, 16
            // for the real results of abs.
            std::vector<Out> out(n);
            at_level(st, L.level, [&] {
                array(a->data(), b->data(), out.data(), n);
                benchmark::DoNotOptimize(out.data());
                benchmark::ClobberMemory();
            }, n);
        });
    }
}

// Adapts every operation to the two shapes reg_complex expects: a class-layer callable on two
// operands, and an array callable on two inputs, an output and a count. Unary operations leave the
// second parameter unnamed. Only the output type is spelled out, because it cannot be deduced from
// the callables.
void reg_complex_all()
{
    using tnd::complex128;
    using Z = const complex128 &;
    using P = const tandra_complex *;
    reg_complex<tandra_complex>("mul", [](Z x, Z y) { return (x * y).data; },
                                [](P x, P y, tandra_complex *o, size_t n) { tandra_array_complex_mul(x, y, o, n); });
    reg_complex<tandra_complex>("div", [](Z x, Z y) { return (x / y).data; },
                                [](P x, P y, tandra_complex *o, size_t n) { tandra_array_complex_div(x, y, o, n); });
    reg_complex<tandra>("abs", [](Z x, Z) { return tnd::abs(x).data; },
                        [](P x, P, tandra *o, size_t n) { tandra_array_complex_abs(x, o, n); });
// One name serves three purposes: for exp it yields the label "exp", the call tnd::exp and the
// entry point tandra_array_complex_exp. A function whose names differ between the two layers needs
// a call written out like those above.
#define TANDRA_BENCH_COMPLEX_UNARY(f)                                                                      \
    reg_complex<tandra_complex>(#f, [](Z x, Z) { return tnd::f(x).data; },                                 \
                                [](P x, P, tandra_complex *o, size_t n) { tandra_array_complex_##f(x, o, n); });
    TANDRA_BENCH_COMPLEX_UNARY(exp)
    TANDRA_BENCH_COMPLEX_UNARY(sin)
    TANDRA_BENCH_COMPLEX_UNARY(cos)
    TANDRA_BENCH_COMPLEX_UNARY(tan)
    TANDRA_BENCH_COMPLEX_UNARY(sinh)
    TANDRA_BENCH_COMPLEX_UNARY(cosh)
    TANDRA_BENCH_COMPLEX_UNARY(tanh)
    TANDRA_BENCH_COMPLEX_UNARY(log)
    TANDRA_BENCH_COMPLEX_UNARY(sqrt)
#undef TANDRA_BENCH_COMPLEX_UNARY
    // z^w with both operands' parts in [-2, 2): exp(w log z) for every element
    reg_complex<tandra_complex>("pow", [](Z x, Z y) { return tnd::pow(x, y).data; },
                                [](P x, P y, tandra_complex *o, size_t n) { tandra_array_complex_pow(x, y, o, n); });
}

void register_all()
{
    // Registration order is the default run order, so the memory references come first in the
    // output.
    reg_memory();
    reg_binary("add", -1.0, 1.0, [](const dd_real &x, const dd_real &y) { return x + y; },
               [](tandra x, tandra y) { return tandra_add(x, y); }, [](double x, double y) { return x + y; },
               tandra_array_add);
    reg_binary("sub", -1.0, 1.0, [](const dd_real &x, const dd_real &y) { return x - y; },
               [](tandra x, tandra y) { return tandra_sub(x, y); }, [](double x, double y) { return x - y; },
               tandra_array_sub);
    reg_binary("mul", -1.0, 1.0, [](const dd_real &x, const dd_real &y) { return x * y; },
               [](tandra x, tandra y) { return tandra_mul(x, y); }, [](double x, double y) { return x * y; },
               tandra_array_mul);
    // Bounds of 0.5 and 2 keep divisors away from zero and quotients roughly between 0.25 and 4,
    // so no special values enter the timing.
    reg_binary("div", 0.5, 2.0, [](const dd_real &x, const dd_real &y) { return x / y; },
               [](tandra x, tandra y) { return tandra_div(x, y); }, [](double x, double y) { return x / y; },
               tandra_array_div);
    // A positive base keeps the result real for fractional exponents, and these bounds hold it
    // roughly between 0.25 and 4.
    reg_binary("pow", 0.5, 2.0, [](const dd_real &x, const dd_real &y) { return pow(x, y); },
               [](tandra x, tandra y) { return tandra_pow(x, y); }, [](double x, double y) { return std::pow(x, y); },
               tandra_array_pow);
    reg_unary("sqrt", 0.0, 1e6, [](const dd_real &x) { return sqrt(x); }, [](tandra x) { return tandra_sqrt(x); },
              [](double x) { return std::sqrt(x); }, tandra_array_sqrt);
    // Results reach about 4.9e8 at most (e^20), so overflow and underflow paths are not what is
    // timed.
    reg_unary("exp", -20.0, 20.0, [](const dd_real &x) { return exp(x); }, [](tandra x) { return tandra_exp(x); },
              [](double x) { return std::exp(x); }, tandra_array_exp);
    reg_unary("log", 0.0, 1e6, [](const dd_real &x) { return log(x); }, [](tandra x) { return tandra_log(x); },
              [](double x) { return std::log(x); }, tandra_array_log);
    reg_unary("sin", -10.0, 10.0, [](const dd_real &x) { return sin(x); }, [](tandra x) { return tandra_sin(x); },
              [](double x) { return std::sin(x); }, tandra_array_sin);
    reg_unary("cos", -10.0, 10.0, [](const dd_real &x) { return cos(x); }, [](tandra x) { return tandra_cos(x); },
              [](double x) { return std::cos(x); }, tandra_array_cos);
    reg_unary("atan", -10.0, 10.0, [](const dd_real &x) { return atan(x); }, [](tandra x) { return tandra_atan(x); },
              [](double x) { return std::atan(x); }, tandra_array_atan);
    reg_unary("rint", -1e6, 1e6, [](const dd_real &x) { return nint(x); }, [](tandra x) { return tandra_rint(x); },
              [](double x) { return std::rint(x); }, tandra_array_rint);
    // the logarithm family (QD has no log1p or log2: its users' loops are
    // log(1 + x) and log(x) / log(2))
    reg_unary("log1p", -0.9, 10.0, [](const dd_real &x) { return log(1.0 + x); },
              [](tandra x) { return tandra_log1p(x); }, [](double x) { return std::log1p(x); }, tandra_array_log1p);
    // The divisor is QD's stored constant, so each element costs one logarithm and one division,
    // not two logarithms.
    reg_unary("log2", 0.0, 1e6, [](const dd_real &x) { return log(x) / dd_real::_log2; },
              [](tandra x) { return tandra_log2(x); }, [](double x) { return std::log2(x); }, tandra_array_log2);
    reg_unary("log10", 0.0, 1e6, [](const dd_real &x) { return log10(x); }, [](tandra x) { return tandra_log10(x); },
              [](double x) { return std::log10(x); }, tandra_array_log10);
    reg_unary("asinh", -10.0, 10.0, [](const dd_real &x) { return asinh(x); }, [](tandra x) { return tandra_asinh(x); },
              [](double x) { return std::asinh(x); }, tandra_array_asinh);
    // The lower bound is where the real function's domain begins; smaller arguments would time the
    // NaN case.
    reg_unary("acosh", 1.0, 100.0, [](const dd_real &x) { return acosh(x); }, [](tandra x) { return tandra_acosh(x); },
              [](double x) { return std::acosh(x); }, tandra_array_acosh);
    reg_unary("atanh", -1.0, 1.0, [](const dd_real &x) { return atanh(x); }, [](tandra x) { return tandra_atanh(x); },
              [](double x) { return std::atanh(x); }, tandra_array_atanh);
    // expm1, exp2, cbrt, hypot, fmod (QD has no expm1, exp2 or hypot: its
    // loops run the nearest formulas, exp(x) - 1, pow(2, x), nroot(x, 3) and
    // sqrt(x^2 + y^2))
    reg_unary("expm1", -5.0, 5.0, [](const dd_real &x) { return exp(x) - 1.0; },
              [](tandra x) { return tandra_expm1(x); }, [](double x) { return std::expm1(x); }, tandra_array_expm1);
    reg_unary("exp2", -20.0, 20.0, [](const dd_real &x) { return pow(dd_real(2.0), x); },
              [](tandra x) { return tandra_exp2(x); }, [](double x) { return std::exp2(x); }, tandra_array_exp2);
    reg_unary("cbrt", 0.0, 1e6, [](const dd_real &x) { return nroot(x, 3); }, [](tandra x) { return tandra_cbrt(x); },
              [](double x) { return std::cbrt(x); }, tandra_array_cbrt);
    // With parts below 10 in size the squares sum to about 200 at most, so the plain formula on
    // the QD side needs no scaling against overflow.
    reg_binary("hypot", -10.0, 10.0, [](const dd_real &x, const dd_real &y) { return sqrt(sqr(x) + sqr(y)); },
               [](tandra x, tandra y) { return tandra_hypot(x, y); }, [](double x, double y) { return std::hypot(x, y); },
               tandra_array_hypot);
    // Both operands come from the same range, so in about half of the elements |x| < |y| and the
    // result is simply x; the rest need a real reduction.
    reg_binary("fmod", -100.0, 100.0, [](const dd_real &x, const dd_real &y) { return fmod(x, y); },
               [](tandra x, tandra y) { return tandra_fmod(x, y); }, [](double x, double y) { return std::fmod(x, y); },
               tandra_array_fmod);
    reg_reductions();
    reg_complex_all();
}

} // namespace

int main(int argc, char **argv)
{
    // Allocates every operand array before any flag is read, so a filter saves time but not
    // memory. The 7 binary operations, 16 unary ones and the reductions hold 32 arrays of
    // 1,000,000 pairs, about 512 MB.
    register_all();
    benchmark::Initialize(&argc, argv);
    // Stored in the context block of the output, so a reader can tell which levels this machine
    // could run. It has to come before the run, because reporters write the context first.
    benchmark::AddCustomContext("array_max_level", std::to_string(tandra_array_max_level()));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
