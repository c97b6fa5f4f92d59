// Nanoseconds per operation of tandra's function layer beside QD's dd_real,
// MPFR at 106 bits, GCC's __float128 (libquadmath) and plain double.
//
// Every benchmark runs 1024 operations per iteration and reports them as
// items, so ns/op = 1e9 / items_per_second.
//  - *_latency: a dependent chain x = x op c (each operation waits for the
//    previous result);
//  - *_throughput and the functions: 1024 independent operands from an array.
// Names are "<operation>/<library>"; scripts/bench.sh turns the JSON output
// into docs/benchmarks.md.  Every library sees the same operands (rounded to
// its own format).  MPFR variables are initialised once, outside the timed
// loops, and reused.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <gmp.h>
#include <mpfr.h>
#include <qd/dd_real.h>
extern "C" {
#include <quadmath.h>
}

#include "tandra.h"
#include "tandra_complex.h"
#include "tandra_io.h"
#include "tandra_math.h"

namespace {

// Array length and chain length alike. The chain constants in register_core are sized for this
// many steps, so a much larger value lets the add chain drift further from its start. items()
// scales the counters by the same number.
constexpr int kN = 1024;
// Two 53-bit significands give 106 bits, the width of a pair whose words adjoin without a gap.
constexpr mpfr_prec_t kMpfrPrec = 106;

// The library-neutral operand: the unevaluated sum hi + lo. In normal form hi equals hi + lo
// rounded to double, so lo is at most half a unit in the last place of hi. Every operand set is
// built from these and converted afterwards, which is how the libraries come to see the same
// values.
struct Pair {
    double hi, lo;
};

// A pair in normal form with hi uniform in [a, b) and a random low word.
Pair random_pair(std::mt19937_64 &rng, double a, double b)
{
    std::uniform_real_distribution<double> u(a, b);
    std::uniform_real_distribution<double> v(-0.5, 0.5);
    double hi = u(rng);
    // ilogb(0) returns a special marker rather than an exponent, so zero is given -1074 instead;
    // the ldexp below then underflows and lo becomes 0.
    int e = hi == 0.0 ? -1074 : std::ilogb(hi);
    // For hi in [2^e, 2^(e+1)) the last place is worth 2^(e-52), so a factor in [-0.5, 0.5) keeps
    // lo within half of it.
    double lo = std::ldexp(v(rng), e - 52);
    // Renormalises with a fast two-sum, which needs |hi| >= |lo|. It matters when hi is a power of
    // two, as the spacing of doubles halves below it: hi = 1 and lo = -0.8 * 2^-53 give s = 1 -
    // 2^-53 and a new low word of 0.2 * 2^-53.
    double s = hi + lo;
    return {s, lo - (s - hi)};
}

// |x| log-uniform in [10^emin, 10^emax), random sign.
Pair random_pair_log(std::mt19937_64 &rng, double emin, double emax)
{
    // emin and emax should be whole numbers: the drawn exponent is floored, so emin = 0.5 would
    // allow 10^0, below the range. With -20 and 20 the decades run from 10^-20 to 10^19, and the
    // leading factor from [1, 10) places the value within its decade.
    std::uniform_real_distribution<double> u(emin, emax);
    Pair p = random_pair(rng, 1.0, 10.0);
    double scale = std::pow(10.0, std::floor(u(rng)));
    p.hi *= scale;
    p.lo *= scale;
    if (rng() & 1) {
        p.hi = -p.hi;
        p.lo = -p.lo;
    }
    // pow may return an inexact scale, and the two products round separately, so the scaled words
    // need not be in normal form any more; the same two-sum as in random_pair restores it.
    double s = p.hi + p.lo;
    return {s, p.lo - (s - p.hi)};
}

// Returns kN pairs drawn from a generator seeded here, so a given seed and range yield the same
// operands on every run with the same standard library. Callers pass different seeds to keep two
// operand arrays independent.
std::vector<Pair> pairs_uniform(uint64_t seed, double a, double b)
{
    std::mt19937_64 rng(seed);
    std::vector<Pair> v(kN);
    for (auto &p : v)
        p = random_pair(rng, a, b);
    return v;
}

// ---- conversions of a pair into each library's type ------------------------

tandra to_tandra(Pair p) { return tandra_from_hi_lo(p.hi, p.lo); }
// Hands over both words as they are, relying on the pair being in normal form already.
dd_real to_qd(Pair p) { return dd_real(p.hi, p.lo); }
// The sum is formed in 113-bit arithmetic, so it is exact while both words fit in that span, as
// 1.25 + 2^-60 does, and is rounded once otherwise.
__float128 to_quad(Pair p) { return (__float128)p.hi + (__float128)p.lo; }
// In normal form hi is already the pair's value rounded to double, so dropping lo is the correct
// rounding.
double to_double(Pair p) { return p.hi; }

// T appears only in the return type and cannot be deduced, so callers name it, as in
// convert<dd_real>(a, to_qd). Conversion happens at registration, before any timing starts.
template <class T, class Conv>
std::vector<T> convert(const std::vector<Pair> &v, Conv conv)
{
    std::vector<T> out;
    out.reserve(v.size());
    for (const Pair &p : v)
        out.push_back(conv(p));
    return out;
}

// A fixed-size array of MPFR variables at one precision, set once.
struct MpArray {
    // Each element owns limb storage obtained from mpfr_init2, and the vector keeps its length for
    // the object's whole life, so the destructor clears exactly what the constructor initialised.
    std::vector<__mpfr_struct> v;
    explicit MpArray(size_t n, mpfr_prec_t prec = kMpfrPrec) : v(n)
    {
        for (auto &x : v)
            mpfr_init2(&x, prec);
    }
    // Delegates first so that every variable is initialised before it is set. The high word has 53
    // bits and goes in exactly at the default 106 bits; adding the low word then rounds at most
    // once.
    MpArray(const std::vector<Pair> &src, mpfr_prec_t prec = kMpfrPrec) : MpArray(src.size(), prec)
    {
        for (size_t i = 0; i < src.size(); ++i) {
            mpfr_set_d(&v[i], src[i].hi, MPFR_RNDN);
            mpfr_add_d(&v[i], &v[i], src[i].lo, MPFR_RNDN);
        }
    }
    ~MpArray()
    {
        for (auto &x : v)
            mpfr_clear(&x);
    }
    // A copied __mpfr_struct would point at the same limbs and both destructors would free them.
    // For the same reason the registered lambdas capture vectors of Pair, which can be copied, and
    // build their MpArray objects when they run.
    MpArray(const MpArray &) = delete;
    MpArray &operator=(const MpArray &) = delete;
    mpfr_ptr operator[](size_t i) { return &v[i]; }
    size_t size() const { return v.size(); }
};

// SetItemsProcessed takes the total for the whole run, so the per-iteration count is multiplied by
// the iterations: 1000 iterations of 1024 operations report 1024000 items. Call it after the timed
// loop, when the iteration count is final.
void items(benchmark::State &st, int per_iter) { st.SetItemsProcessed(st.iterations() * per_iter); }

// ---- generic loops (the operation is inlined into each instantiation) ------

template <class T, class Op>
void reg_latency(const std::string &name, T x0, T c, Op op)
{
    // The captures are by value because the lambda runs from main long after the registering
    // function has returned. The same holds for all the reg_ helpers below.
    benchmark::RegisterBenchmark(name.c_str(), [x0, c, op](benchmark::State &st) {
        for (auto _ : st) {
            // Restarting from x0 on each pass keeps the chain within the same 1024 values, however
            // many iterations the library chooses to run.
            T x = x0;
            T cc = c;
            // Makes the compiler treat cc as an opaque value in memory or a register, so that the
            // loop is not specialised for a known constant.
            benchmark::DoNotOptimize(cc);
            for (int i = 0; i < kN; ++i)
                x = op(x, cc);
            benchmark::DoNotOptimize(x);
        }
        items(st, kN);
    });
}

// The loop runs over the length of a, so b must hold at least as many elements. Results go to an
// output array and no step depends on an earlier one, which leaves the processor and the compiler
// free to overlap operations.
template <class T, class Op>
void reg_binary(const std::string &name, std::vector<T> a, std::vector<T> b, Op op)
{
    benchmark::RegisterBenchmark(name.c_str(), [a, b, op](benchmark::State &st) {
        std::vector<T> out(a.size());
        for (auto _ : st) {
            for (size_t i = 0; i < a.size(); ++i)
                out[i] = op(a[i], b[i]);
            // The first call lets the address of the results escape, and the second makes the
            // compiler assume that memory is read, so the stores into out have to be carried out
            // on every pass.
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
        items(st, (int)a.size());
    });
}

// f's result (a small value) is kept from being optimised away.
template <class T, class F>
void reg_each(const std::string &name, std::vector<T> a, F f)
{
    benchmark::RegisterBenchmark(name.c_str(), [a, f](benchmark::State &st) {
        for (auto _ : st) {
            for (size_t i = 0; i < a.size(); ++i) {
                // There is no output array here: each result is consumed on the spot. This suits
                // the text conversions, where f does its real work in a local buffer and returns
                // one character of it.
                auto r = f(a[i]);
                benchmark::DoNotOptimize(r);
            }
        }
        items(st, (int)a.size());
    });
}

// The one-operand form of reg_binary, with the same output array and barriers. F is either a
// lambda, which can be inlined, or a std::function from register_unary_more, which is called
// indirectly.
template <class T, class F>
void reg_unary(const std::string &name, std::vector<T> a, F f)
{
    benchmark::RegisterBenchmark(name.c_str(), [a, f](benchmark::State &st) {
        std::vector<T> out(a.size());
        for (auto _ : st) {
            for (size_t i = 0; i < a.size(); ++i)
                out[i] = f(a[i]);
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
        items(st, (int)a.size());
    });
}

using MpBin = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);
using MpUn = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

void reg_mpfr_latency(const std::string &name, Pair x0, Pair c, MpBin op)
{
    benchmark::RegisterBenchmark(name.c_str(), [x0, c, op](benchmark::State &st) {
        // Three arrays of one element each. start keeps the initial value, since x is overwritten
        // in place by the chain.
        MpArray x(std::vector<Pair>{x0}), cc(std::vector<Pair>{c}), start(std::vector<Pair>{x0});
        for (auto _ : st) {
            // This copy is inside the timed region, but it happens once per 1024 operations. The
            // chain below may use x[0] as both result and operand because MPFR permits them to be
            // the same variable.
            mpfr_set(x[0], start[0], MPFR_RNDN);
            for (int i = 0; i < kN; ++i)
                op(x[0], x[0], cc[0], MPFR_RNDN);
            benchmark::DoNotOptimize(x[0]);
        }
        items(st, kN);
    });
}

void reg_mpfr_binary(const std::string &name, const std::vector<Pair> &a, const std::vector<Pair> &b, MpBin op)
{
    benchmark::RegisterBenchmark(name.c_str(), [a, b, op](benchmark::State &st) {
        // x and y take the constructor that loads values, while out takes the one that only sets
        // the precision, as each result is written before anything could read it. Initialising
        // here keeps allocation out of the timed loop.
        MpArray x(a), y(b), out(a.size());
        for (auto _ : st) {
            for (size_t i = 0; i < a.size(); ++i)
                op(out[i], x[i], y[i], MPFR_RNDN);
            benchmark::ClobberMemory();
        }
        items(st, (int)a.size());
    });
}

// f must have the plain result, operand, rounding signature of MpUn; a function with another shape
// needs an adapter, as mpfr_lgamma_abs is for mpfr_lgamma.
void reg_mpfr_unary(const std::string &name, const std::vector<Pair> &a, MpUn f)
{
    benchmark::RegisterBenchmark(name.c_str(), [a, f](benchmark::State &st) {
        MpArray x(a), out(a.size());
        for (auto _ : st) {
            for (size_t i = 0; i < a.size(); ++i)
                f(out[i], x[i], MPFR_RNDN);
            benchmark::ClobberMemory();
        }
        items(st, (int)a.size());
    });
}

// ---- the core operations ------------------------------------------------------

void register_core()
{
    struct Op {
        const char *name;
        Pair x0, c;                 // the chain's start and its constant
        MpBin m;
        // Selects the case in the switch below. MPFR needs only the function pointer m, whereas
        // the other libraries need a lambda written for their own type.
        int which;                  // 0 add, 1 mul, 2 div
    };
    // Chain constants keep x near its start over 1024 steps: no overflow,
    // no subnormals.
    const Op ops[] = {
        {"add", {1.25, 0x1p-60}, {0x1.3456789abcdefp-12, 0x1.1p-70}, mpfr_add, 0},
        {"mul", {1.25, 0x1p-60}, {0x1.00000123456789p+0, 0x1.1p-60}, mpfr_mul, 1},
        {"div", {1.25, 0x1p-60}, {0x1.00000123456789p+0, 0x1.1p-60}, mpfr_div, 2},
    };
    // The range keeps divisors away from zero and the products and quotients between about 1/4 and
    // 4. All three operations share these two arrays.
    std::vector<Pair> a = pairs_uniform(1, 0.5, 2.0), b = pairs_uniform(2, 0.5, 2.0);
    // The drift over a full chain is small. The add constant is about 2.94e-4, so 1.25 grows by
    // about 0.30 to 1.55; the mul constant is about 1 + 6.8e-8, so 1.25 ends near 1.25009, and
    // dividing by the same value ends near 1.24991.
    for (const Op &op : ops) {
        std::string lat = std::string(op.name) + "_latency/";
        std::string thr = std::string(op.name) + "_throughput/";
        switch (op.which) {
        case 0:
            reg_latency(lat + "tandra", to_tandra(op.x0), to_tandra(op.c), [](tandra x, tandra y) { return tandra_add(x, y); });
            reg_binary(thr + "tandra", convert<tandra>(a, to_tandra), convert<tandra>(b, to_tandra),
                       [](tandra x, tandra y) { return tandra_add(x, y); });
            reg_latency(lat + "qd", to_qd(op.x0), to_qd(op.c), [](const dd_real &x, const dd_real &y) { return x + y; });
            reg_binary(thr + "qd", convert<dd_real>(a, to_qd), convert<dd_real>(b, to_qd),
                       [](const dd_real &x, const dd_real &y) { return x + y; });
            reg_latency(lat + "float128", to_quad(op.x0), to_quad(op.c), [](__float128 x, __float128 y) { return x + y; });
            reg_binary(thr + "float128", convert<__float128>(a, to_quad), convert<__float128>(b, to_quad),
                       [](__float128 x, __float128 y) { return x + y; });
            reg_latency(lat + "double", to_double(op.x0), to_double(op.c), [](double x, double y) { return x + y; });
            reg_binary(thr + "double", convert<double>(a, to_double), convert<double>(b, to_double),
                       [](double x, double y) { return x + y; });
            break;
        case 1:
            reg_latency(lat + "tandra", to_tandra(op.x0), to_tandra(op.c), [](tandra x, tandra y) { return tandra_mul(x, y); });
            reg_binary(thr + "tandra", convert<tandra>(a, to_tandra), convert<tandra>(b, to_tandra),
                       [](tandra x, tandra y) { return tandra_mul(x, y); });
            reg_latency(lat + "qd", to_qd(op.x0), to_qd(op.c), [](const dd_real &x, const dd_real &y) { return x * y; });
            reg_binary(thr + "qd", convert<dd_real>(a, to_qd), convert<dd_real>(b, to_qd),
                       [](const dd_real &x, const dd_real &y) { return x * y; });
            reg_latency(lat + "float128", to_quad(op.x0), to_quad(op.c), [](__float128 x, __float128 y) { return x * y; });
            reg_binary(thr + "float128", convert<__float128>(a, to_quad), convert<__float128>(b, to_quad),
                       [](__float128 x, __float128 y) { return x * y; });
            reg_latency(lat + "double", to_double(op.x0), to_double(op.c), [](double x, double y) { return x * y; });
            reg_binary(thr + "double", convert<double>(a, to_double), convert<double>(b, to_double),
                       [](double x, double y) { return x * y; });
            break;
        // Handles which == 2, the division; a further operation would need a case of its own above
        // this one.
        default:
            reg_latency(lat + "tandra", to_tandra(op.x0), to_tandra(op.c), [](tandra x, tandra y) { return tandra_div(x, y); });
            reg_binary(thr + "tandra", convert<tandra>(a, to_tandra), convert<tandra>(b, to_tandra),
                       [](tandra x, tandra y) { return tandra_div(x, y); });
            reg_latency(lat + "qd", to_qd(op.x0), to_qd(op.c), [](const dd_real &x, const dd_real &y) { return x / y; });
            reg_binary(thr + "qd", convert<dd_real>(a, to_qd), convert<dd_real>(b, to_qd),
                       [](const dd_real &x, const dd_real &y) { return x / y; });
            reg_latency(lat + "float128", to_quad(op.x0), to_quad(op.c), [](__float128 x, __float128 y) { return x / y; });
            reg_binary(thr + "float128", convert<__float128>(a, to_quad), convert<__float128>(b, to_quad),
                       [](__float128 x, __float128 y) { return x / y; });
            reg_latency(lat + "double", to_double(op.x0), to_double(op.c), [](double x, double y) { return x / y; });
            reg_binary(thr + "double", convert<double>(a, to_double), convert<double>(b, to_double),
                       [](double x, double y) { return x / y; });
            break;
        }
        // MPFR stands outside the switch because its function comes from the table, and it takes
        // the raw pairs because MpArray does its own conversion.
        reg_mpfr_latency(lat + "mpfr", op.x0, op.c, op.m);
        reg_mpfr_binary(thr + "mpfr", a, b, op.m);
    }
}

// ---- elementary functions -------------------------------------------------------

template <class TF, class QF, class FF, class DF>
void register_unary(const char *name, const std::vector<Pair> &args, TF tf, QF qf, MpUn mf, FF ff, DF df)
{
    // Registers one row per library from the same args. The MPFR function is a pointer with one
    // fixed type, while the others are template parameters, so each lambda gets its own loop.
    std::string n(name);
    reg_unary(n + "/tandra", convert<tandra>(args, to_tandra), tf);
    reg_unary(n + "/qd", convert<dd_real>(args, to_qd), qf);
    reg_mpfr_unary(n + "/mpfr", args, mf);
    reg_unary(n + "/float128", convert<__float128>(args, to_quad), ff);
    reg_unary(n + "/double", convert<double>(args, to_double), df);
}

void register_functions()
{
    // Argument ranges: where a user of each function spends most calls.
    register_unary("sqrt", pairs_uniform(11, 0.0, 100.0),
                   [](tandra x) { return tandra_sqrt(x); }, [](const dd_real &x) { return sqrt(x); }, mpfr_sqrt,
                   [](__float128 x) { return sqrtq(x); }, [](double x) { return std::sqrt(x); });
    register_unary("exp", pairs_uniform(12, -20.0, 20.0),
                   [](tandra x) { return tandra_exp(x); }, [](const dd_real &x) { return exp(x); }, mpfr_exp,
                   [](__float128 x) { return expq(x); }, [](double x) { return std::exp(x); });
    // The lower bound of 0.01 stays clear of the pole at zero.
    register_unary("log", pairs_uniform(13, 0.01, 100.0),
                   [](tandra x) { return tandra_log(x); }, [](const dd_real &x) { return log(x); }, mpfr_log,
                   [](__float128 x) { return logq(x); }, [](double x) { return std::log(x); });
    register_unary("sin", pairs_uniform(14, -10.0, 10.0),
                   [](tandra x) { return tandra_sin(x); }, [](const dd_real &x) { return sin(x); }, mpfr_sin,
                   [](__float128 x) { return sinq(x); }, [](double x) { return std::sin(x); });
    register_unary("cos", pairs_uniform(15, -10.0, 10.0),
                   [](tandra x) { return tandra_cos(x); }, [](const dd_real &x) { return cos(x); }, mpfr_cos,
                   [](__float128 x) { return cosq(x); }, [](double x) { return std::cos(x); });
    // The limit of 1.5 lies just inside pi/2, about 1.5708, so the arguments do not cross a pole.
    register_unary("tan", pairs_uniform(16, -1.5, 1.5),
                   [](tandra x) { return tandra_tan(x); }, [](const dd_real &x) { return tan(x); }, mpfr_tan,
                   [](__float128 x) { return tanq(x); }, [](double x) { return std::tan(x); });
    register_unary("atan", pairs_uniform(17, -5.0, 5.0),
                   [](tandra x) { return tandra_atan(x); }, [](const dd_real &x) { return atan(x); }, mpfr_atan,
                   [](__float128 x) { return atanq(x); }, [](double x) { return std::atan(x); });
    // The range is the whole domain of asin; anything beyond it would time the NaN path instead.
    register_unary("asin", pairs_uniform(18, -1.0, 1.0),
                   [](tandra x) { return tandra_asin(x); }, [](const dd_real &x) { return asin(x); }, mpfr_asin,
                   [](__float128 x) { return asinq(x); }, [](double x) { return std::asin(x); });
    register_unary("sinh", pairs_uniform(19, -5.0, 5.0),
                   [](tandra x) { return tandra_sinh(x); }, [](const dd_real &x) { return sinh(x); }, mpfr_sinh,
                   [](__float128 x) { return sinhq(x); }, [](double x) { return std::sinh(x); });

    // pow: base in [0.1, 10), exponent in [-10, 10)
    std::vector<Pair> base = pairs_uniform(20, 0.1, 10.0), ex = pairs_uniform(21, -10.0, 10.0);
    // A positive base keeps every non-integer exponent defined, and the largest results are about
    // 10^10, reached both by 10^10 and by 0.1^-10, so overflow is out of reach in all the formats.
    reg_binary("pow/tandra", convert<tandra>(base, to_tandra), convert<tandra>(ex, to_tandra),
               [](tandra x, tandra y) { return tandra_pow(x, y); });
    reg_binary("pow/qd", convert<dd_real>(base, to_qd), convert<dd_real>(ex, to_qd),
               [](const dd_real &x, const dd_real &y) { return pow(x, y); });
    reg_mpfr_binary("pow/mpfr", base, ex, mpfr_pow);
    reg_binary("pow/float128", convert<__float128>(base, to_quad), convert<__float128>(ex, to_quad),
               [](__float128 x, __float128 y) { return powq(x, y); });
    reg_binary("pow/double", convert<double>(base, to_double), convert<double>(ex, to_double),
               [](double x, double y) { return std::pow(x, y); });
}

// ---- the functions beyond the classic set ---------------------------------------

// As register_unary, for functions QD's dd_real lacks (qf empty: no QD row).
template <class TF, class FF, class DF>
void register_unary_more(const char *name, const std::vector<Pair> &args, TF tf,
                         std::function<dd_real(const dd_real &)> qf, MpUn mf, FF ff, DF df)
{
    std::string n(name);
    reg_unary(n + "/tandra", convert<tandra>(args, to_tandra), tf);
    // An empty std::function tests false, and the row is then left out altogether. A non-empty one
    // is called through its type-erased wrapper, once per element.
    if (qf)
        reg_unary(n + "/qd", convert<dd_real>(args, to_qd), qf);
    reg_mpfr_unary(n + "/mpfr", args, mf);
    reg_unary(n + "/float128", convert<__float128>(args, to_quad), ff);
    reg_unary(n + "/double", convert<double>(args, to_double), df);
}

void register_functions_more()
{
    // Default-constructed and therefore empty: passing it is what suppresses the QD row.
    std::function<dd_real(const dd_real &)> none;
    register_unary_more("log1p", pairs_uniform(31, -0.5, 2.0), [](tandra x) { return tandra_log1p(x); }, none,
                        mpfr_log1p, [](__float128 x) { return log1pq(x); }, [](double x) { return std::log1p(x); });
    register_unary_more("expm1", pairs_uniform(32, -20.0, 20.0), [](tandra x) { return tandra_expm1(x); }, none,
                        mpfr_expm1, [](__float128 x) { return expm1q(x); }, [](double x) { return std::expm1(x); });
    register_unary_more("log2", pairs_uniform(33, 0.01, 100.0), [](tandra x) { return tandra_log2(x); }, none,
                        mpfr_log2, [](__float128 x) { return log2q(x); }, [](double x) { return std::log2(x); });
    register_unary_more("log10", pairs_uniform(34, 0.01, 100.0), [](tandra x) { return tandra_log10(x); },
                        [](const dd_real &x) { return log10(x); }, mpfr_log10, [](__float128 x) { return log10q(x); },
                        [](double x) { return std::log10(x); });
    register_unary_more("exp2", pairs_uniform(35, -20.0, 20.0), [](tandra x) { return tandra_exp2(x); }, none,
                        mpfr_exp2, [](__float128 x) { return exp2q(x); }, [](double x) { return std::exp2(x); });
    // QD's general n-th root stands in for the cube root here.
    register_unary_more("cbrt", pairs_uniform(36, 0.0, 100.0), [](tandra x) { return tandra_cbrt(x); },
                        [](const dd_real &x) { return nroot(x, 3); }, mpfr_cbrt,
                        [](__float128 x) { return cbrtq(x); }, [](double x) { return std::cbrt(x); });
    register_unary_more("asinh", pairs_uniform(37, -5.0, 5.0), [](tandra x) { return tandra_asinh(x); },
                        [](const dd_real &x) { return asinh(x); }, mpfr_asinh,
                        [](__float128 x) { return asinhq(x); }, [](double x) { return std::asinh(x); });
    // acosh is real only from 1 upwards, hence the lower bound.
    register_unary_more("acosh", pairs_uniform(38, 1.0, 10.0), [](tandra x) { return tandra_acosh(x); },
                        [](const dd_real &x) { return acosh(x); }, mpfr_acosh,
                        [](__float128 x) { return acoshq(x); }, [](double x) { return std::acosh(x); });
    // Stops short of -1 and 1, where atanh becomes infinite.
    register_unary_more("atanh", pairs_uniform(39, -0.99, 0.99), [](tandra x) { return tandra_atanh(x); },
                        [](const dd_real &x) { return atanh(x); }, mpfr_atanh,
                        [](__float128 x) { return atanhq(x); }, [](double x) { return std::atanh(x); });
    std::vector<Pair> a = pairs_uniform(40, -100.0, 100.0), b = pairs_uniform(41, -100.0, 100.0);
    reg_binary("hypot/tandra", convert<tandra>(a, to_tandra), convert<tandra>(b, to_tandra),
               [](tandra x, tandra y) { return tandra_hypot(x, y); });
    reg_mpfr_binary("hypot/mpfr", a, b, mpfr_hypot);
    // the classic function hypot resembles: the magnitude of a complex value
    reg_binary("complex_abs/tandra", convert<tandra>(a, to_tandra), convert<tandra>(b, to_tandra), [](tandra x, tandra y) {
        // The two reals are assembled into a complex value inside the timed call, so this row uses
        // the same inputs as the hypot rows and reports one item per pair in the same way.
        tandra_complex z;
        z.real = x;
        z.imag = y;
        return tandra_complex_abs(z);
    });
    reg_binary("hypot/float128", convert<__float128>(a, to_quad), convert<__float128>(b, to_quad),
               [](__float128 x, __float128 y) { return hypotq(x, y); });
    reg_binary("hypot/double", convert<double>(a, to_double), convert<double>(b, to_double),
               [](double x, double y) { return std::hypot(x, y); });
}

// ---- the special functions -----------------------------------------------------------

int mpfr_lgamma_abs(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t rnd)
{
    // mpfr_lgamma has an extra output for the sign of gamma, which does not fit MpUn. This adapter
    // supplies a local for it and drops it, leaving the logarithm of the absolute value.
    int sign;
    return mpfr_lgamma(r, &sign, x, rnd);
}

void register_special()
{
    std::function<dd_real(const dd_real &)> none;
    register_unary_more("erf", pairs_uniform(51, -3.0, 3.0), [](tandra x) { return tandra_erf(x); }, none, mpfr_erf,
                        [](__float128 x) { return erfq(x); }, [](double x) { return std::erf(x); });
    // Reaches far into the tail: erfc(20) is about 5e-176, still a normal double, so the double
    // row does not slip into subnormals.
    register_unary_more("erfc", pairs_uniform(52, -1.0, 20.0), [](tandra x) { return tandra_erfc(x); }, none,
                        mpfr_erfc, [](__float128 x) { return erfcq(x); }, [](double x) { return std::erfc(x); });
    // Positive arguments avoid the poles at zero and the negative integers. The largest result is
    // near gamma(50) = 49!, about 6e62.
    register_unary_more("tgamma", pairs_uniform(53, 0.01, 50.0), [](tandra x) { return tandra_tgamma(x); }, none,
                        mpfr_gamma, [](__float128 x) { return tgammaq(x); }, [](double x) { return std::tgamma(x); });
    // The range can go much higher than for tgamma because only the logarithm is returned:
    // gamma(1000) overflows a double, but its logarithm is about 5905.
    register_unary_more("lgamma", pairs_uniform(54, 0.01, 1000.0), [](tandra x) { return tandra_lgamma(x); }, none,
                        mpfr_lgamma_abs, [](__float128 x) { return lgammaq(x); },
                        [](double x) { return std::lgamma(x); });
}

// ---- text -------------------------------------------------------------------------

// 32-significant-digit texts, half in scientific form with exponents in
// [-20, 20], half in fixed form with the point at a random place.
std::vector<std::string> random_texts(uint64_t seed)
{
    std::mt19937_64 rng(seed);
    std::vector<std::string> v;
    for (int i = 0; i < kN; ++i) {
        std::string digits;
        // The first digit comes from 1 to 9, so there is no leading zero and all 32 digits are
        // significant.
        digits += (char)('1' + rng() % 9);
        for (int j = 1; j < 32; ++j)
            digits += (char)('0' + rng() % 10);
        std::string s = (rng() & 1) ? "-" : "";
        // The form follows the parity of i, giving exactly 512 texts of each kind in strict
        // alternation; only the sign, digits, exponent and point position are random.
        if (i & 1) {
            int e = (int)(rng() % 41) - 20;
            char tail[16];
            // The format forces a sign and at least two exponent digits: 5 becomes e+05 and -20
            // becomes e-20, well within the 16 bytes.
            std::snprintf(tail, sizeof tail, "e%+03d", e);
            s += digits.substr(0, 1) + "." + digits.substr(1) + tail;
        } else {
            // Between 1 and 16 digits precede the point, so at least 16 follow it and substr stays
            // inside the 32 digits.
            size_t point = 1 + rng() % 16;
            s += digits.substr(0, point) + "." + digits.substr(point);
        }
        v.push_back(s);
    }
    return v;
}

void register_text()
{
    // Leaves ample room for 32 digits with sign, point, exponent and terminator.
    constexpr int kBuf = 96;
    std::mt19937_64 rng(31);
    std::vector<Pair> vals(kN);
    for (auto &p : vals)
        p = random_pair_log(rng, -20.0, 20.0);

    reg_each("to_string/tandra", convert<tandra>(vals, to_tandra), [](tandra x) {
        char buf[kBuf];
        tandra_to_string(buf, sizeof buf, x);
        benchmark::DoNotOptimize(buf);
        return buf[1];
    });
    reg_each("to_string/qd", convert<dd_real>(vals, to_qd), [](const dd_real &x) {
        char buf[kBuf];
        x.write(buf, sizeof buf, 32);
        benchmark::DoNotOptimize(buf);
        return buf[1];
    });
    // Registered directly because reg_each copies its operands into the closure and an MpArray
    // cannot be copied; the pairs are captured instead and loaded before timing.
    benchmark::RegisterBenchmark("to_string/mpfr", [vals](benchmark::State &st) {
        MpArray x(vals);
        char buf[kBuf];
        mpfr_exp_t e;
        for (auto _ : st) {
            for (int i = 0; i < kN; ++i) {
                // Produces 32 digits with no decimal point and puts the exponent in e, so 1.25
                // comes out as 125 followed by zeros with e = 1. Passing buf spares MPFR from
                // allocating the result string.
                mpfr_get_str(buf, &e, 10, 32, x[i], MPFR_RNDZ);
                benchmark::DoNotOptimize(buf);
            }
        }
        items(st, kN);
    });
    reg_each("to_string/float128", convert<__float128>(vals, to_quad), [](__float128 x) {
        char buf[kBuf];
        // One digit before the point and 31 after it make the same 32 significant digits as the QD
        // and MPFR rows.
        quadmath_snprintf(buf, sizeof buf, "%.31Qe", x);
        benchmark::DoNotOptimize(buf);
        return buf[1];
    });
    reg_each("to_string/double", convert<double>(vals, to_double), [](double x) {
        char buf[kBuf];
        // 17 significant digits, enough to identify any double uniquely.
        std::snprintf(buf, sizeof buf, "%.16e", x);
        benchmark::DoNotOptimize(buf);
        return buf[1];
    });

    std::vector<std::string> texts = random_texts(32);
    // The outer lambda may hold texts by reference because it is used only within this function.
    // The inner one must copy them, as it runs after register_text has returned.
    auto reg_read = [&texts](const char *name, auto parse) {
        benchmark::RegisterBenchmark(name, [texts, parse](benchmark::State &st) {
            // The pointers refer to the strings held by the closure itself, which outlive the run.
            // Collecting them beforehand leaves just the parsing in the timed loop.
            std::vector<const char *> p;
            for (const auto &s : texts)
                p.push_back(s.c_str());
            for (auto _ : st) {
                for (int i = 0; i < kN; ++i) {
                    auto v = parse(p[i]);
                    benchmark::DoNotOptimize(v);
                }
            }
            items(st, kN);
        });
    };
    reg_read("from_string/tandra", [](const char *s) { return tandra_from_string(s); });
    reg_read("from_string/qd", [](const char *s) {
        dd_real r;
        // The value comes back through the second argument, so the call names r twice and the
        // lambda returns it to match the other parsers.
        r.read(s, r);
        return r;
    });
    reg_read("from_string/float128", [](const char *s) { return strtoflt128(s, nullptr); });
    reg_read("from_string/double", [](const char *s) { return std::strtod(s, nullptr); });
    // Does not go through reg_read, since mpfr_set_str writes into an existing variable instead of
    // returning a value. One variable is enough, as each parse overwrites the last.
    benchmark::RegisterBenchmark("from_string/mpfr", [texts](benchmark::State &st) {
        MpArray out(1);
        for (auto _ : st) {
            for (int i = 0; i < kN; ++i) {
                mpfr_set_str(out[0], texts[i].c_str(), 10, MPFR_RNDN);
                benchmark::DoNotOptimize(out[0]);
            }
        }
        items(st, kN);
    });
}

} // namespace

int main(int argc, char **argv)
{
    // the peers' versions and the build, for the report
    benchmark::AddCustomContext("mpfr_version", mpfr_get_version());
    benchmark::AddCustomContext("gmp_version", gmp_version);
    // __VERSION__ is a string literal, so the two are joined at compile time.
    benchmark::AddCustomContext("compiler", "GCC " __VERSION__);
#ifdef TANDRA_BENCH_FLAGS
    // The build has to define the macro as a string; without the macro the entry is simply absent
    // from the report.
    benchmark::AddCustomContext("bench_flags", TANDRA_BENCH_FLAGS);
#endif
    // All registration has to be finished before RunSpecifiedBenchmarks, which picks from the
    // registered names. The operand arrays are built here too, so they cost start-up time even for
    // benchmarks that a filter leaves out.
    register_core();
    register_functions();
    register_functions_more();
    register_special();
    register_text();
    benchmark::Initialize(&argc, argv);
    // Initialize removes the flags it knows from argv, so whatever remains is a mistyped or
    // unsupported option; the program then exits with 1 before running anything.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
