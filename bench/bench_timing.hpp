// bench_timing.hpp -- the timing loop the array and linear-algebra
// benchmarks share: the body run once per iteration of Google Benchmark's
// loop at one instruction-set level (the best level restored afterwards),
// and the work of one iteration reported as a rate, either as items (the
// array benchmarks: elements per second) or as a named counter (the
// linear-algebra benchmarks: "terms" per second).
#ifndef TANDRA_BENCH_TIMING_HPP
#define TANDRA_BENCH_TIMING_HPP

#include <cstdint>

#include <benchmark/benchmark.h>

#include "tandra_array.h"

namespace tandra_bench {

// per_iteration units of work per iteration, as items (counter == nullptr)
// or as the rate counter of that name.
inline void report_rate(benchmark::State &st, double per_iteration, const char *counter = nullptr)
{
    double total = per_iteration * (double)st.iterations();
    if (counter)
        st.counters[counter] = benchmark::Counter(total, benchmark::Counter::kIsRate);
    else
        st.SetItemsProcessed((int64_t)total);
}

// body() once per iteration at `level`, then the rate as report_rate.
template <class F>
void time_at_level(benchmark::State &st, int level, double per_iteration, const char *counter,
                   F &&body)
{
    tandra_array_set_level(level);
    for (auto _ : st)
        body();
    tandra_array_set_level(tandra_array_max_level());
    report_rate(st, per_iteration, counter);
}

// The same at the best level, for the peers and the scalar loops.
template <class F>
void time_loop(benchmark::State &st, double per_iteration, const char *counter, F &&body)
{
    time_at_level(st, tandra_array_max_level(), per_iteration, counter, body);
}

} // namespace tandra_bench

#endif // TANDRA_BENCH_TIMING_HPP
