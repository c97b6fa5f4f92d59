// Dense linear algebra: tandra_gemm at n = 512 per instruction-set level on
// one and two threads, beside Eigen's product on tnd::float128 matrices and
// a QD dd_real triple loop over A and the transpose of B; the micro-kernel
// alone on panels that stay in L1 (its in-register rate); tandra_getrf and
// tandra_potrf at n = 1000; tandra_geqrf at n = 500 beside tandra_gemm at
// n = 500.
// The complex product at n = 256 per level and thread count, beside the
// written-out scalar loop it replaced and Eigen's product on tnd::complex128
// matrices; its micro-kernel on L1 panels; tandra_complex_getrf at n = 500
// (a complex term: one tandra_complex_mul and one tandra_complex_add).
// tandra_complex_geqrf beside tandra_complex_gemm at n = 200; the Jacobi
// routines (real n = 200, complex n = 100) on one and two threads.
//
// Counters: "terms" per second, a term being one product a_ip b_pj and its
// addition to the sum (a matrix product has m n k terms, LU about
// n^3 / 3, Cholesky n^3 / 6, Householder QR of a square matrix 2/3 n^3).  Names are
// "<routine>/<implementation>/<threads>"; each runs a few repetitions and
// reports the median.
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <Eigen/Dense>
#include <benchmark/benchmark.h>
#include <qd/dd_real.h>

#include "bench_timing.hpp"
#include "linalg/linalg_internal.h"
#include "tandra.h"
#include "tandra_array.h"
#include "tandra_eigen.hpp"
#include "tandra_linalg.h"

#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace {

const size_t N = 512;

std::vector<tandra> random_matrix(size_t n, uint64_t seed)
{
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<tandra> a(n * n);
    for (auto &x : a)
        x = tandra_add(tandra_from_double(u(rng)), tandra_from_double(u(rng) * 0x1p-53));
    return a;
}

const char *level_name(int level)
{
    return level == TANDRA_LEVEL_SSE2 ? "sse2" : level == TANDRA_LEVEL_AVX2 ? "avx2" : "avx512";
}


void bm_gemm(benchmark::State &state, int level, int threads)
{
    auto a = random_matrix(N, 1), b = random_matrix(N, 2);
    std::vector<tandra> c(N * N);
    tandra_linalg_set_threads(threads);
    tandra_bench::time_at_level(state, level, (double)N * N * N, "terms", [&] {
        tandra_gemm(N, N, N, tandra_from_double(1.0), a.data(), N, 1, b.data(), N, 1,
                    tandra_from_double(0.0), c.data(), N, 1);
        benchmark::DoNotOptimize(c.data());
    });
    tandra_linalg_set_threads(0);
}

// Eigen's product of n x n matrices of S made from the row-major a and b.
template <class S, class T>
void eigen_product(benchmark::State &state, size_t n, const std::vector<T> &a, const std::vector<T> &b)
{
    using Mat = Eigen::Matrix<S, Eigen::Dynamic, Eigen::Dynamic>;
    Mat A(n, n), B(n, n), C(n, n);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) {
            A(i, j) = S(a[i * n + j]);
            B(i, j) = S(b[i * n + j]);
        }
    tandra_bench::time_loop(state, (double)n * n * n, "terms", [&] {
        C.noalias() = A * B;
        benchmark::DoNotOptimize(C.data());
    });
}

void bm_eigen(benchmark::State &state)
{
    eigen_product<tnd::float128>(state, N, random_matrix(N, 1), random_matrix(N, 2));
}

void bm_qd(benchmark::State &state)
{
    auto a = random_matrix(N, 1), b = random_matrix(N, 2);
    std::vector<dd_real> A(N * N), BT(N * N), C(N * N);
    for (size_t i = 0; i < N; ++i)
        for (size_t j = 0; j < N; ++j) {
            A[i * N + j] = dd_real(a[i * N + j][0], a[i * N + j][1]);
            BT[j * N + i] = dd_real(b[i * N + j][0], b[i * N + j][1]);
        }
    tandra_bench::time_loop(state, (double)N * N * N, "terms", [&] {
        for (size_t i = 0; i < N; ++i)
            for (size_t j = 0; j < N; ++j) {
                dd_real s = 0.0;
                const dd_real *ai = &A[i * N], *bj = &BT[j * N];
                for (size_t k = 0; k < N; ++k)
                    s += ai[k] * bj[k];
                C[i * N + j] = s;
            }
        benchmark::DoNotOptimize(C.data());
    });
}

// The micro-kernel alone: one mr x nr tile over kc = 64 terms, the packed
// panels (at most 8 + 16 rows of 64 pairs: 24 KiB) resident in L1.
tandra_gemm_level kernels_of(int level)
{
    tandra_gemm_level lv;
    if (level == TANDRA_LEVEL_SSE2)
        tandra_gemm_level_sse2(&lv);
    else if (level == TANDRA_LEVEL_AVX2)
        tandra_gemm_level_avx2(&lv);
    else
        tandra_gemm_level_avx512(&lv);
    return lv;
}

void bm_ukernel(benchmark::State &state, int level)
{
    const tandra_gemm_level lv = kernels_of(level);
    const size_t kc = 64;
    std::vector<double> ap(2 * lv.mr * kc), bp(2 * lv.nr * kc), shi(lv.mr * lv.nr), slo(lv.mr * lv.nr);
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (auto &x : ap)
        x = u(rng);
    for (auto &x : bp)
        x = u(rng);
    tandra_bench::time_loop(state, (double)(lv.mr * lv.nr) * (double)kc, "terms", [&] {
        lv.kernel(kc, ap.data(), bp.data(), shi.data(), slo.data(), (size_t)lv.nr);
        benchmark::DoNotOptimize(shi.data());
    });
}

// A factorization of a copy of a0 per iteration (the copy untimed), on
// `threads` threads, reported as terms per second.
template <class T, class F>
void time_factorization(benchmark::State &state, int threads, double terms, const std::vector<T> &a0,
                        F &&factor)
{
    tandra_linalg_set_threads(threads);
    tandra_bench::time_loop(state, terms, "terms", [&] {
        state.PauseTiming();
        auto a = a0;
        state.ResumeTiming();
        factor(a.data());
        benchmark::DoNotOptimize(a.data());
    });
    tandra_linalg_set_threads(0);
}

void bm_getrf(benchmark::State &state, int threads)
{
    const size_t n = 1000;
    auto a0 = random_matrix(n, 4);
    std::vector<size_t> ipiv(n);
    // sum over the steps of (n - j)^2 updates: n^3 / 3 terms (2/3 n^3 flops)
    time_factorization(state, threads, (double)n * n * n / 3.0, a0, [&](auto *a) { tandra_getrf(n, n, a, n, 1, ipiv.data()); });
}

// Cholesky of an n x n symmetric positive definite matrix (G G^T / n + I):
// n^3 / 6 terms.
void bm_potrf(benchmark::State &state, int threads)
{
    const size_t n = 1000;
    auto g = random_matrix(n, 6);
    std::vector<tandra> a0(n * n);
    for (size_t i = 0; i < n; ++i)
        a0[i * n + i] = tandra_from_double(1.0);
    tandra_gemm(n, n, n, tandra_from_double(1.0 / n), g.data(), n, 1, g.data(), 1, n,
                tandra_from_double(1.0), a0.data(), n, 1);
    time_factorization(state, threads, (double)n * n * n / 6.0, a0, [&](auto *a) { tandra_potrf(n, a, n, 1); });
}

// Householder QR of a square n x n matrix: 2/3 n^3 terms (4/3 n^3 flops).
void bm_geqrf(benchmark::State &state, int threads)
{
    const size_t n = 500;
    auto a0 = random_matrix(n, 5);
    std::vector<tandra> tau(n);
    time_factorization(state, threads, 2.0 / 3.0 * (double)n * n * n, a0, [&](auto *a) { tandra_geqrf(n, n, a, n, 1, tau.data()); });
}

// tandra_gemm at the same n, for the ratio.
void bm_gemm500(benchmark::State &state, int threads)
{
    const size_t n = 500;
    auto a = random_matrix(n, 1), b = random_matrix(n, 2);
    std::vector<tandra> c(n * n);
    tandra_linalg_set_threads(threads);
    tandra_bench::time_loop(state, (double)n * n * n, "terms", [&] {
        tandra_gemm(n, n, n, tandra_from_double(1.0), a.data(), n, 1, b.data(), n, 1,
                    tandra_from_double(0.0), c.data(), n, 1);
        benchmark::DoNotOptimize(c.data());
    });
    tandra_linalg_set_threads(0);
}

// ---- complex -------------------------------------------------------------------------

const size_t CN = 256;

std::vector<tandra_complex> random_cmatrix(size_t n, uint64_t seed)
{
    auto re = random_matrix(n, seed), im = random_matrix(n, seed + 100);
    std::vector<tandra_complex> a(n * n);
    for (size_t i = 0; i < n * n; ++i)
        a[i] = tandra_complex{re[i], im[i]};
    return a;
}

const tandra_complex cone = {tandra_from_double(1.0), tandra_from_double(0.0)};
const tandra_complex czero = {tandra_from_double(0.0), tandra_from_double(0.0)};

void bm_cgemm(benchmark::State &state, size_t n, int level, int threads)
{
    auto a = random_cmatrix(n, 1), b = random_cmatrix(n, 2);
    std::vector<tandra_complex> c(n * n);
    tandra_linalg_set_threads(threads);
    tandra_bench::time_at_level(state, level, (double)n * n * n, "terms", [&] {
        tandra_complex_gemm(n, n, n, cone, a.data(), n, 1, b.data(), n, 1, czero, c.data(), n, 1);
        benchmark::DoNotOptimize(c.data());
    });
    tandra_linalg_set_threads(0);
}

// The product as tandra_complex_gemm formed it before its vector kernel: the
// written-out loop of the contract over a row of A and a row of the
// transpose of B, both contiguous (one thread).
void bm_cgemm_scalar(benchmark::State &state)
{
    auto a = random_cmatrix(CN, 1), b = random_cmatrix(CN, 2);
    std::vector<tandra_complex> bt(CN * CN), c(CN * CN);
    for (size_t i = 0; i < CN; ++i)
        for (size_t j = 0; j < CN; ++j)
            bt[j * CN + i] = b[i * CN + j];
    tandra_bench::time_loop(state, (double)CN * CN * CN, "terms", [&] {
        for (size_t i = 0; i < CN; ++i)
            for (size_t j = 0; j < CN; ++j) {
                tandra_complex s = czero;
                const tandra_complex *ai = &a[i * CN], *bj = &bt[j * CN];
                for (size_t p = 0; p < CN; ++p)
                    s = tandra_complex_add(s, tandra_complex_mul(ai[p], bj[p]));
                c[i * CN + j] = s;
            }
        benchmark::DoNotOptimize(c.data());
    });
}

void bm_ceigen(benchmark::State &state)
{
    eigen_product<tnd::complex128>(state, CN, random_cmatrix(CN, 1), random_cmatrix(CN, 2));
}

// The complex micro-kernel alone: one tile over kc = 64 terms on packed
// panels in L1 (at most 4 + 8 rows of 64 complex values: 24 KiB).
void bm_cukernel(benchmark::State &state, int level)
{
    const tandra_gemm_level lv = kernels_of(level);
    const size_t kc = 64, plane = (size_t)(lv.cmr * lv.cnr);
    std::vector<double> ap(4 * lv.cmr * kc), bp(4 * lv.cnr * kc), s(4 * plane);
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (auto &x : ap)
        x = u(rng);
    for (auto &x : bp)
        x = u(rng);
    tandra_bench::time_loop(state, (double)plane * (double)kc, "terms", [&] {
        lv.ckernel(kc, ap.data(), bp.data(), s.data(), (size_t)lv.cnr, plane);
        benchmark::DoNotOptimize(s.data());
    });
}

void bm_cgetrf(benchmark::State &state, int threads)
{
    const size_t n = 500;
    auto a0 = random_cmatrix(n, 4);
    std::vector<size_t> ipiv(n);
    time_factorization(state, threads, (double)n * n * n / 3.0, a0, [&](auto *a) { tandra_complex_getrf(n, n, a, n, 1, ipiv.data()); }); // as bm_getrf
}

// Complex Householder QR of a square matrix, beside the product at the same
// n: 2/3 n^3 complex terms.
void bm_cgeqrf(benchmark::State &state, int threads)
{
    const size_t n = 200;
    auto a0 = random_cmatrix(n, 6);
    std::vector<tandra_complex> tau(n);
    time_factorization(state, threads, 2.0 / 3.0 * (double)n * n * n, a0, [&](auto *a) { tandra_complex_geqrf(n, n, a, n, 1, tau.data()); });
}

// One timing of a whole product or factorization per repetition, the
// aggregates only.
benchmark::internal::Benchmark *once(benchmark::internal::Benchmark *b, int reps)
{
    return b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(reps)->ReportAggregatesOnly(true);
}

void register_complex(int reps)
{
    for (int level = TANDRA_LEVEL_SSE2; level <= tandra_array_max_level(); ++level) {
        const std::string lname = level_name(level);
        for (int threads : {1, 2})
            once(benchmark::RegisterBenchmark(("cgemm256/" + lname + "/" + std::to_string(threads)).c_str(),
                                              bm_cgemm, CN, level, threads), reps)->UseRealTime();
        benchmark::RegisterBenchmark(("cukernel/" + lname + "/1").c_str(), bm_cukernel, level)
            ->Repetitions(reps)->ReportAggregatesOnly(true);
    }
    once(benchmark::RegisterBenchmark("cgemm256/scalar_loop/1", bm_cgemm_scalar), reps);
    once(benchmark::RegisterBenchmark("cgemm256/eigen_complex128/1", bm_ceigen), reps);
    for (int threads : {1, 2}) {
        const std::string t = std::to_string(threads);
        once(benchmark::RegisterBenchmark(("cgetrf500/best/" + t).c_str(), bm_cgetrf, threads), reps)
            ->UseRealTime();
        once(benchmark::RegisterBenchmark(("cgeqrf200/best/" + t).c_str(), bm_cgeqrf, threads), reps)
            ->UseRealTime();
        once(benchmark::RegisterBenchmark(("cgemm200/best/" + t).c_str(), bm_cgemm, (size_t)200,
                                          tandra_array_max_level(), threads), reps)
            ->UseRealTime();
    }
}

// ---- Jacobi: eigenvalues and singular values, values and vectors ----------------------
// Real n = 200 (tandra_syev, tandra_gesvd), complex n = 100 (tandra_complex_heev,
// tandra_complex_gesvd); time per call.
const size_t JACOBI_N = 200, COMPLEX_JACOBI_N = 100;

void bm_syev(benchmark::State &state, int threads)
{
    const size_t n = JACOBI_N;
    auto a = random_matrix(n, 6);
    std::vector<tandra> w(n), z(n * n);
    tandra_linalg_set_threads(threads);
    for (auto _ : state) {
        tandra_syev(TANDRA_LOWER, n, a.data(), n, 1, w.data(), z.data(), n, 1);
        benchmark::DoNotOptimize(z.data());
    }
    tandra_linalg_set_threads(0);
}

void bm_gesvd(benchmark::State &state, int threads)
{
    const size_t n = JACOBI_N;
    auto a = random_matrix(n, 7);
    std::vector<tandra> s(n), u(n * n), vt(n * n);
    tandra_linalg_set_threads(threads);
    for (auto _ : state) {
        tandra_gesvd(TANDRA_SVD_FULL, n, n, a.data(), n, 1, s.data(), u.data(), n, 1, vt.data(), n, 1);
        benchmark::DoNotOptimize(u.data());
    }
    tandra_linalg_set_threads(0);
}

void bm_heev(benchmark::State &state, int threads)
{
    const size_t n = COMPLEX_JACOBI_N;
    auto a = random_cmatrix(n, 8);
    std::vector<tandra> w(n);
    std::vector<tandra_complex> z(n * n);
    tandra_linalg_set_threads(threads);
    for (auto _ : state) {
        tandra_complex_heev(TANDRA_LOWER, n, a.data(), n, 1, w.data(), z.data(), n, 1);
        benchmark::DoNotOptimize(z.data());
    }
    tandra_linalg_set_threads(0);
}

void bm_complex_gesvd(benchmark::State &state, int threads)
{
    const size_t n = COMPLEX_JACOBI_N;
    auto a = random_cmatrix(n, 9);
    std::vector<tandra> s(n);
    std::vector<tandra_complex> u(n * n), vt(n * n);
    tandra_linalg_set_threads(threads);
    for (auto _ : state) {
        tandra_complex_gesvd(TANDRA_SVD_FULL, n, n, a.data(), n, 1, s.data(), u.data(), n, 1,
                             vt.data(), n, 1);
        benchmark::DoNotOptimize(u.data());
    }
    tandra_linalg_set_threads(0);
}

void register_jacobi(int reps)
{
    const std::pair<const char *, void (*)(benchmark::State &, int)> routines[] = {
        {"syev200", bm_syev}, {"gesvd200", bm_gesvd}, {"complex_heev100", bm_heev},
        {"complex_gesvd100", bm_complex_gesvd}};
    for (const auto &r : routines)
        for (int threads : {1, 2})
            once(benchmark::RegisterBenchmark((std::string(r.first) + "/best/" + std::to_string(threads)).c_str(),
                                              r.second, threads), reps)
                ->UseRealTime();
}

int register_all()
{
    const int reps = 3;
    for (int level = TANDRA_LEVEL_SSE2; level <= tandra_array_max_level(); ++level) {
        for (int threads : {1, 2})
            benchmark::RegisterBenchmark(
                (std::string("gemm512/") + level_name(level) + "/" + std::to_string(threads)).c_str(),
                bm_gemm, level, threads)
                ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(reps)
                ->ReportAggregatesOnly(true)->UseRealTime();
        benchmark::RegisterBenchmark((std::string("ukernel/") + level_name(level) + "/1").c_str(),
                                     bm_ukernel, level)
            ->Repetitions(reps)->ReportAggregatesOnly(true);
    }
    benchmark::RegisterBenchmark("gemm512/eigen_float128/1", bm_eigen)
        ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(reps)->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("gemm512/qd_triple_loop/1", bm_qd)
        ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(reps)->ReportAggregatesOnly(true);
    for (int threads : {1, 2})
        benchmark::RegisterBenchmark(("getrf1000/best/" + std::to_string(threads)).c_str(), bm_getrf,
                                     threads)
            ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(reps)
            ->ReportAggregatesOnly(true)->UseRealTime();
    for (int threads : {1, 2})
        benchmark::RegisterBenchmark(("potrf1000/best/" + std::to_string(threads)).c_str(), bm_potrf,
                                     threads)
            ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(reps)
            ->ReportAggregatesOnly(true)->UseRealTime();
    for (int threads : {1, 2}) {
        benchmark::RegisterBenchmark(("geqrf500/best/" + std::to_string(threads)).c_str(), bm_geqrf,
                                     threads)
            ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(reps)
            ->ReportAggregatesOnly(true)->UseRealTime();
        benchmark::RegisterBenchmark(("gemm500/best/" + std::to_string(threads)).c_str(), bm_gemm500,
                                     threads)
            ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(reps)
            ->ReportAggregatesOnly(true)->UseRealTime();
    }
    register_complex(reps);
    register_jacobi(5);
    return 0;
}

const int registered = register_all();

} // namespace

BENCHMARK_MAIN();
