/* jacobi.c -- symmetric eigenvalues (tandra_syev) and the singular value
 * decomposition (tandra_gesvd) by Jacobi rotations
 * (contracts and error bounds in tandra_linalg.h).
 *
 * Why Jacobi: both methods are short, their results are checkable line by
 * line, and the one-sided method's left vectors come out orthogonal without
 * any re-orthogonalisation, with graded matrices (A = B D, D diagonal)
 * keeping their small singular values to high relative accuracy.  Their
 * cost, a dozen sweeps of O(n^3), is cut by starting in double (see the
 * sections below): tandra_syev's double-double sweeps left are two or three,
 * and tandra_gesvd's refined start (a few products of order n^3) leaves none
 * on matrices without close singular values.  The rotations run on the array layer's vector loops, which give the scalar
 * functions' bits at every level.
 *
 * Both routines work on a contiguous column-major copy of the matrix,
 * scaled by a power of two (exact) so that its largest element lies in
 * [1/2, 1): sums of squares neither overflow nor underflow for any matrix
 * whose elements span less than about 2^900.  The order of every operation
 * depends on the sizes and on the values only: tandra_syev's rotations run
 * on the calling thread in row-cyclic order (their product on the vectors
 * by blocks of rows on the pool, the same operations per element), the
 * one-sided routines' double-double sweeps in round-robin rounds of
 * disjoint pairs on the pool (each pair's result independent of the
 * thread), the starts in double on the calling thread, and their products
 * are tandra_gemm's (whose bits do not depend on the threads), so the bits
 * are the same at every level and thread count.
 *
 * Why syev stays row-cyclic: in a round of simultaneous rotations the
 * two-sided method must rotate rows as well as columns (the sequential one
 * gets each pair's rows from its columns by symmetry), a third more work
 * and three waits for the pool per round, and the measured cost on two
 * threads of a loaded machine exceeded the sequential one's.  The one-sided
 * rounds cost no more work than row-cyclic pairs; on the 200 x 200
 * benchmark matrix they leave the smallest singular value at 2.9e-31
 * relatively (row-cyclic: 1.2e-31). */
#include <limits.h>
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "linalg_internal.h"
#include "tandra_utils.h"

#include "tandra_fp_begin.h"

/* Quadratic convergence makes 10 to 15 sweeps typical; a matrix that needs
 * more is reported as not converged. */
enum { MAX_SWEEPS = 60 };

static const ptrdiff_t EL = (ptrdiff_t)sizeof(tandra);

/* ---- the rotation ---------------------------------------------------------------
 * The rotation that diagonalises the symmetric 2 x 2 [[app, apq], [apq, aqq]],
 * apq != 0, through the smaller angle (|theta| <= pi/4):
 *     zeta = (aqq - app) / (2 apq),
 *     t = sign(zeta) / (|zeta| + sqrt(1 + zeta^2))   (sign(0) = +1),
 *     c = 1 / sqrt(1 + t^2),  s = c t.
 * Beyond |zeta| = 2^400, t = 1 / (2 zeta): the next term of the series is
 * 2^-800 relatively, and zeta^2 would overflow from 2^512.  Applied to
 * columns as (x, y) <- (c x - s y, s x + c y), it takes app to app - t apq,
 * aqq to aqq + t apq and apq to zero. */
typedef struct {
    tandra c, s, t;
} rotation;

static rotation jacobi_rotation(tandra app, tandra aqq, tandra apq)
{
    const tandra one = tandra_from_double(1.0);
    tandra zeta = tandra_div(tandra_sub(aqq, app), tandra_mul(tandra_from_double(2.0), apq));
    tandra abs_zeta = tandra_abs(zeta), t;
    rotation r;
    if (tandra_gt(abs_zeta, tandra_from_double(0x1p400))) {
        t = tandra_div(tandra_from_double(0.5), zeta);
    } else {
        tandra hyp = tandra_sqrt(tandra_add(one, tandra_mul(zeta, zeta)));
        t = tandra_div(one, tandra_add(abs_zeta, hyp));
        if (tandra_lt(zeta, tandra_from_double(0.0)))
            t = tandra_neg(t);
    }
    r.c = tandra_div(one, tandra_sqrt(tandra_add(one, tandra_mul(t, t))));
    r.s = tandra_mul(r.c, t);
    r.t = t;
    return r;
}

/* The same rotation in double, for the starts in double below: the same
 * formulas with binary64 operations. */
typedef struct {
    double c, s, t;
} double_rot;

TANDRA_INLINE double_rot double_rotation(double app, double aqq, double apq)
{
    double zeta = (aqq - app) / (2.0 * apq);
    double_rot r;
    if (fabs(zeta) > 0x1p400)
        r.t = 0.5 / zeta;
    else
        r.t = (zeta < 0.0 ? -1.0 : 1.0) / (fabs(zeta) + sqrt(1.0 + zeta * zeta));
    r.c = 1.0 / sqrt(1.0 + r.t * r.t);
    r.s = r.c * r.t;
    return r;
}

/* Below this |s| a rotation is applied as (x, y) <- (x - s y, s x + y) with
 * s y and s x products of high words in double (rotate_columns). */
static const double TINY_ANGLE = 0x1p-56;

/* (x, y) <- (c x - s y, s x + c y) elementwise over n contiguous elements:
 * x_i = tandra_sub(tandra_mul(x_i, c), tandra_mul(y_i, s)),
 * y_i = tandra_add(tandra_mul(x_i, s), tandra_mul(y_i, c)) (tandra_array_rot).
 *
 * A tiny rotation, |s| < 2^-56 (the last sweeps' are 2^-80 to 2^-104), is
 * applied as x_i = tandra_sub(x_i, s_hi y_i,hi), y_i = tandra_add(y_i,
 * s_hi x_i,hi) with the products in binary64: 1 - c <= s^2 < 2^-112 and
 * |s y - s_hi y_hi| <= 3 2^-53 |s| |y| < 2^-107 |y|, so each element moves
 * by less than 2^-106 of the pair's size from the exact rotation of its
 * words, inside the rounding of the full formulas, at a third of their
 * cost. */
static void rotate_tiny(tandra *x, tandra *y, size_t n, double s, tandra *scratch)
{
    double *sy = (double *)scratch, *sx = sy + n;
    size_t i;
    for (i = 0; i < n; ++i) {
        sy[i] = s * _mm_cvtsd_f64(y[i]);
        sx[i] = s * _mm_cvtsd_f64(x[i]);
    }
    tandra_array_sub_double(x, sy, x, n);
    tandra_array_add_double(y, sx, y, n);
}

static void rotate_columns(tandra *x, tandra *y, size_t n, rotation r, tandra *scratch)
{
    if (fabs(_mm_cvtsd_f64(r.s)) < TINY_ANGLE)
        rotate_tiny(x, y, n, _mm_cvtsd_f64(r.s), scratch);
    else
        tandra_array_rot(x, y, n, r.c, r.s);
}

/* ---- shared pieces ------------------------------------------------------------------ */

static tandra *alloc_elements(size_t count)
{
    if (count > (size_t)PTRDIFF_MAX / sizeof(tandra))
        return NULL;
    return (tandra *)malloc((count ? count : 1) * sizeof(tandra));
}

/* alloc_elements for the decomposition's large buffers, kept per thread between
 * calls (_tandra_scratch_alloc; given back to _tandra_scratch_free). */
static tandra *scratch_elements(size_t count)
{
    if (count > (size_t)PTRDIFF_MAX / sizeof(tandra))
        return NULL;
    return (tandra *)_tandra_scratch_alloc(count * sizeof(tandra));
}

static double *scratch_doubles(size_t count)
{
    if (count > (size_t)PTRDIFF_MAX / sizeof(double))
        return NULL;
    return (double *)_tandra_scratch_alloc(count * sizeof(double));
}

static tandra nan_pair(void)
{
    return tandra_from_double(NAN);
}

/* The exponent e with max |hi| in [2^(e-1), 2^e), clamped to [-1000, 1000]
 * so that 2^-e and 2^e are normal; 0 for a zero matrix. */
static int scale_exponent(const tandra *w, size_t count)
{
    double amax = 0.0;
    size_t i;
    int e;
    for (i = 0; i < count; ++i) {
        double hi = fabs(_mm_cvtsd_f64(w[i]));
        if (hi > amax)
            amax = hi;
    }
    if (amax == 0.0)
        return 0;
    frexp(amax, &e);
    return e < -1000 ? -1000 : e > 1000 ? 1000 : e;
}

/* x 2^e for every element: exact while the results stay normal. */
static void scale_by_power(tandra *w, size_t count, int e)
{
    tandra f = tandra_from_double(ldexp(1.0, e));
    if (e != 0)
        tandra_array_mul_strided(w, EL, &f, 0, w, EL, count);
}

static int finite_words(const tandra *w, size_t count)
{
    size_t i;
    for (i = 0; i < count; ++i) {
        double hi, lo;
        tandra_extract(w[i], &hi, &lo);
        if (!isfinite(hi) || !isfinite(lo))
            return 0;
    }
    return 1;
}

/* perm sorts key (count values) ascending (order > 0) or descending
 * (order < 0), ties in index order; a stable insertion sort on the high
 * words then the low words (tandra_lt), O(count^2) compares at worst. */
static void sort_permutation(const tandra *key, size_t count, int order, size_t *perm)
{
    size_t i, j;
    for (i = 0; i < count; ++i) {
        size_t idx = i;
        for (j = i; j > 0; --j) {
            tandra prev = key[perm[j - 1]], cur = key[idx];
            int before = order > 0 ? tandra_lt(cur, prev) : tandra_gt(cur, prev);
            if (!before)
                break;
            perm[j] = perm[j - 1];
        }
        perm[j] = idx;
    }
}

static void put(tandra *a, ptrdiff_t rs, ptrdiff_t cs, size_t i, size_t j, tandra x)
{
    _tandra_store_el(_tandra_at(a, rs, cs, i, j), x);
}

static tandra get(const tandra *a, ptrdiff_t rs, ptrdiff_t cs, size_t i, size_t j)
{
    return _tandra_load_el(_tandra_cat(a, rs, cs, i, j));
}

static void fill_matrix(tandra *a, ptrdiff_t rs, ptrdiff_t cs, size_t rows, size_t cols,
                        tandra x)
{
    size_t i, j;
    for (j = 0; j < cols; ++j)
        for (i = 0; i < rows; ++i)
            put(a, rs, cs, i, j, x);
}

static void set_identity(tandra *v, size_t n)
{
    size_t i;
    for (i = 0; i < n * n; ++i)
        v[i] = tandra_from_double(0.0);
    for (i = 0; i < n; ++i)
        v[i * n + i] = tandra_from_double(1.0);
}

/* Whether the off-diagonal g of the 2 x 2 [[a, g], [g, b]] is worth a
 * rotation: |g| > tol sqrt(|a|) sqrt(|b|) and |g| > floor, tested on the
 * high words (the decision needs no more). */
static int worth_rotating(tandra a, tandra b, tandra g, double tol, double floor_)
{
    double ah = fabs(_mm_cvtsd_f64(a)), bh = fabs(_mm_cvtsd_f64(b)), gh = fabs(_mm_cvtsd_f64(g));
    return gh > floor_ && gh > tol * sqrt(ah) * sqrt(bh);
}

static int clamp_status(size_t count)
{
    return count > (size_t)INT_MAX ? INT_MAX : (int)count;
}

/* ---- the round-robin order ------------------------------------------------------------
 * The complex routines' double-double sweeps (and the complex SVD's start in
 * double) take the pairs in this order, a round at a time.  With N = n rounded up
 * to even, round r (0 <= r < N - 1) pairs N - 1 with r and (r + k) mod (N - 1)
 * with (r - k) mod (N - 1), k = 1 .. N/2 - 1: every pair of indices meets once in
 * the N - 1 rounds of a sweep.  A pair holding the index n
 * (the bye, n odd) is dropped and its other index returned as idle (n when none).
 * Pairs are listed with p < q.  The pairs of a round are disjoint: their rotations
 * commute, so the pool applies them at once, each on its own columns, and what a pair
 * computes depends on the matrix only, never on the thread that runs it. */
static size_t round_robin(size_t n, size_t r, size_t *p, size_t *q, size_t *idle)
{
    size_t big = n + (n & 1), mod = big - 1, k, count = 0;
    *idle = n;
    for (k = 0; k < big / 2; ++k) {
        size_t x = k == 0 ? big - 1 : (r + k) % mod, y = k == 0 ? r : (r + mod - k) % mod;
        if (x >= n || y >= n) {
            *idle = x >= n ? y : x;
            continue;
        }
        p[count] = x < y ? x : y;
        q[count] = x < y ? y : x;
        ++count;
    }
    return count;
}

/* Threads for a round that touches about `work` words: one per 2^10 (a round is
 * tens of microseconds, and every thread taking part must check in before the
 * next round starts, so a thread with little to do costs more than it saves),
 * at least one and at most `workers`, the count the routine read once and
 * sized its per-worker scratch for. */
static int round_workers(size_t work, int workers)
{
    size_t by_work = work / 1024;
    return by_work < 1 ? 1 : by_work < (size_t)workers ? (int)by_work : workers;
}

/* A start in double runs its rounds on the calling thread: a round there is some
 * ten times shorter than in double-double (a few tens of microseconds at n = 200),
 * and on two threads of a loaded machine measured slower than on one. */
enum { START_WORKERS = 1 };

/* q (n x n, column-major) <- q made orthogonal in double-double by two
 * Newton-Schulz steps q <- q g, g = (3I - q^T q) / 2, each squaring the
 * departure from orthogonality.  scratch: 2 n^2 elements. */
static int newton_schulz_steps(size_t n, tandra *q, tandra *scratch)
{
    const tandra one = tandra_from_double(1.0), zero = tandra_from_double(0.0);
    const tandra minus_half = tandra_from_double(-0.5), three_halves = tandra_from_double(1.5);
    tandra *g = scratch, *y = scratch + n * n;
    size_t i, j;
    int step, status = TANDRA_LINALG_OK;
    for (step = 0; step < 2 && status == TANDRA_LINALG_OK; ++step) {
        status = _tandra_gemm_noalias(n, n, n, one, q, (ptrdiff_t)n, 1, q, 1, (ptrdiff_t)n, zero,
                                      g, 1, (ptrdiff_t)n);
        if (status != TANDRA_LINALG_OK)
            break;
        for (j = 0; j < n; ++j)
            for (i = 0; i < n; ++i) {
                tandra half = tandra_mul(g[i + j * n], minus_half);
                g[i + j * n] = i == j ? tandra_add(half, three_halves) : half;
            }
        status = _tandra_gemm_noalias(n, n, n, one, q, 1, (ptrdiff_t)n, g, 1, (ptrdiff_t)n, zero,
                                      y, 1, (ptrdiff_t)n);
        memcpy(q, y, n * n * sizeof(tandra));
    }
    return status;
}

/* q (n x n, column-major, from doubles orthogonal to about n 2^-53) <- q made
 * orthogonal in double-double, its polar factor q (q^T q)^(-1/2) in one step:
 * with E = I - q^T q (tandra_syrk, then the subtraction in double-double),
 *     (q^T q)^(-1/2) = (I - E)^(-1/2) = I + E/2 + 3 E^2/8 + 5 E^3/16 + ...,
 * and q <- q g, g = I + E/2 + 3 E^2/8.  E^2 enters at about 2^-90 and is wanted
 * to 2^-110 only: it is the product of E's high words in double (binary64
 * sums in increasing k).  While ||E||_F <= 2^-36 the series' remainder stays
 * below 2^-108, and what is left is the rounding of the two products (n u2
 * relatively): one and a half products where two Newton-Schulz steps take four.  A q
 * further from orthogonal takes the two steps.  scratch: 2 n^2 elements. */
static int orthonormalise(size_t n, tandra *q, tandra *scratch)
{
    const tandra one = tandra_from_double(1.0), zero = tandra_from_double(0.0);
    const tandra half = tandra_from_double(0.5);
    tandra *g = scratch, *y = scratch + n * n;
    double *e = (double *)y, *e2 = e + n * n, frobenius2 = 0.0;
    size_t i, j, k;
    /* the lower triangle of Q^T Q (tandra_syrk on Q^T, half the products), mirrored */
    int status = tandra_syrk(TANDRA_LOWER, n, n, one, q, (ptrdiff_t)n, 1, zero, g, 1, (ptrdiff_t)n);
    if (status != TANDRA_LINALG_OK)
        return status;
    for (j = 0; j < n; ++j)
        for (i = j + 1; i < n; ++i)
            g[j + i * n] = g[i + j * n];
    for (i = 0; i < n * n; ++i) {
        g[i] = tandra_sub(tandra_from_double(i % (n + 1) == 0 ? 1.0 : 0.0), g[i]);
        e[i] = _mm_cvtsd_f64(g[i]);
        frobenius2 += e[i] * e[i];
    }
    if (!(frobenius2 <= 0x1p-72))
        return newton_schulz_steps(n, q, scratch);
    for (i = 0; i < n * n; ++i)
        e2[i] = 0.0;
    for (j = 0; j < n; ++j)
        for (k = 0; k < n; ++k) {
            double ekj = e[k + j * n];
            for (i = 0; i < n; ++i)
                e2[i + j * n] += e[i + k * n] * ekj;
        }
    for (i = 0; i < n * n; ++i) {
        tandra gi = tandra_add(tandra_mul(g[i], half), tandra_from_double(0.375 * e2[i]));
        g[i] = i % (n + 1) == 0 ? tandra_add(gi, one) : gi;
    }
    status = _tandra_gemm_noalias(n, n, n, one, q, 1, (ptrdiff_t)n, g, 1, (ptrdiff_t)n, zero, y, 1,
                                  (ptrdiff_t)n);
    if (status == TANDRA_LINALG_OK)
        memcpy(q, y, n * n * sizeof(tandra));
    return status;
}

/* ---- the eigenvectors of a sweep, by rows ------------------------------------------
 * syev's rotations run one after the other (row-cyclic pairs: each rotation
 * depends on the ones before it), but their product on the vectors,
 * Z <- Z J_1 J_2 ... J_k, treats each row of Z alone: a double-double sweep's rotations
 * are recorded and then applied to blocks of rows on the pool, one block per thread.
 * Every element goes through the same operations in the same order as when each
 * rotation was applied at once (rotate_columns's), so the bits do not depend on the
 * blocks.  (The start in double keeps its vectors inline: a rotation there costs too
 * little for the pool to pay.) */
typedef struct {
    size_t p, q;
    rotation r;
} recorded_rotation;

typedef struct {
    size_t n, count, nblocks;
    const recorded_rotation *rot;
    tandra *v;       /* n x n column-major */
    tandra *scratch; /* per worker 6 n elements */
} deferred_rows;

/* Block `item`'s rows: a multiple of 4 rows each (64 bytes: two threads do not
 * share the cache lines of an aligned column). */
static void rows_of_block(const deferred_rows *d, size_t item, size_t *lo, size_t *len)
{
    size_t per = ((d->n + d->nblocks - 1) / d->nblocks + 3) / 4 * 4;
    *lo = item * per;
    *len = *lo >= d->n ? 0 : d->n - *lo < per ? d->n - *lo : per;
}

static void apply_rows(void *ctx, size_t item, int worker)
{
    const deferred_rows *d = (const deferred_rows *)ctx;
    tandra *v = d->v, *scratch = d->scratch + (size_t)worker * 6 * d->n;
    size_t lo, len, k;
    rows_of_block(d, item, &lo, &len);
    for (k = 0; k < d->count && len > 0; ++k)
        rotate_columns(v + d->rot[k].p * d->n + lo, v + d->rot[k].q * d->n + lo, len, d->rot[k].r,
                       scratch);
}

/* Rotations are applied when RECORD_CHUNK n are recorded, and at the end. */
enum { RECORD_CHUNK = 8 };

/* v <- v times the `count` recorded rotations, on up to `workers` threads (one per
 * 2^13 element rotations, some 100 microseconds). */
static void apply_recorded(size_t n, tandra *v, const recorded_rotation *rot, size_t count,
                           tandra *scratch, int workers)
{
    deferred_rows d;
    d.n = n, d.count = count, d.rot = rot, d.v = v, d.scratch = scratch;
    d.nblocks = (size_t)round_workers(count * n / 8, workers);
    _tandra_pool_run(apply_rows, &d, d.nblocks, (int)d.nblocks);
}

/* ---- the start of the eigenvalue iteration in double ---------------------------------
 * As for the decomposition below, and for the same reason: cyclic Jacobi on the high
 * words of B in double (the same steps as the double-double sweeps of tandra_syev, pairs
 * skipped below n 2^-53 relatively or below 2^-60, the scaled B's elements being below
 * 1) gives the product Vd of its rotations; Q is Vd orthonormalised in double-double,
 * and B <- Q^T B Q by tandra_gemm, of which the lower triangle is kept and mirrored.
 * The double-double sweeps then start from off-diagonal elements of about 2^-53. */
static void symmetric_jacobi_in_double(size_t n, double *b, double *v)
{
    const double tol = (double)n * 0x1p-53;
    size_t p, q, i, rotated = 1;
    int sweep;
    for (sweep = 0; sweep < 30 && rotated; ++sweep) {
        rotated = 0;
        for (p = 0; p + 1 < n; ++p)
            for (q = p + 1; q < n; ++q) {
                double *bp = b + p * n, *bq = b + q * n, *vp = v + p * n, *vq = v + q * n;
                double bpp = bp[p], bqq = bq[q], bpq = bq[p], t, c, sn;
                double_rot r;
                if (!(fabs(bpq) > tol * sqrt(fabs(bpp)) * sqrt(fabs(bqq))) || !(fabs(bpq) > 0x1p-60))
                    continue;
                r = double_rotation(bpp, bqq, bpq);
                c = r.c, sn = r.s, t = r.t;
                for (i = 0; i < n; ++i) {
                    double x = bp[i], y = bq[i];
                    bp[i] = c * x - sn * y;
                    bq[i] = sn * x + c * y;
                    x = vp[i], y = vq[i];
                    vp[i] = c * x - sn * y;
                    vq[i] = sn * x + c * y;
                }
                for (i = 0; i < n; ++i) {
                    b[p + i * n] = bp[i];
                    b[q + i * n] = bq[i];
                }
                bp[p] = bpp - t * bpq;
                bq[q] = bqq + t * bpq;
                bq[p] = bp[q] = 0.0;
                ++rotated;
            }
    }
}

/* B (n x n symmetric, column-major, scaled) <- Q^T B Q and q <- Q (above). */
static int symmetric_start_in_double(size_t n, tandra *b, tandra *q)
{
    const tandra one = tandra_from_double(1.0), zero = tandra_from_double(0.0);
    double *bd = (double *)malloc(2 * n * n * sizeof(double)), *vd;
    tandra *t = alloc_elements(2 * n * n);
    size_t i, j;
    int status;
    if (!bd || !t) {
        free(bd), free(t);
        return TANDRA_LINALG_ENOMEM;
    }
    vd = bd + n * n;
    for (i = 0; i < n * n; ++i) {
        bd[i] = _mm_cvtsd_f64(b[i]);
        vd[i] = i % (n + 1) == 0 ? 1.0 : 0.0;
    }
    symmetric_jacobi_in_double(n, bd, vd);
    for (i = 0; i < n * n; ++i)
        q[i] = tandra_from_double(vd[i]);
    status = orthonormalise(n, q, t);
    /* t = B Q, then B = Q^T t */
    if (status == TANDRA_LINALG_OK)
        status = _tandra_gemm_noalias(n, n, n, one, b, 1, (ptrdiff_t)n, q, 1, (ptrdiff_t)n, zero,
                                      t, 1, (ptrdiff_t)n);
    if (status == TANDRA_LINALG_OK)
        status = _tandra_gemm_noalias(n, n, n, one, q, (ptrdiff_t)n, 1, t, 1, (ptrdiff_t)n, zero,
                                      b, 1, (ptrdiff_t)n);
    if (status == TANDRA_LINALG_OK)
        for (j = 0; j < n; ++j)
            for (i = j + 1; i < n; ++i)
                b[j + i * n] = b[i + j * n];
    free(bd), free(t);
    return status;
}

/* ---- symmetric eigenvalues ------------------------------------------------------------
 * Cyclic two-sided Jacobi on the full symmetric copy B (column-major),
 * started in double (above), which gives B = Q^T A Q and Z = Q; then
 * pairs (p, q) in row-cyclic order; a pair worth a rotation (tol = n u2,
 * floor 2^-200 of the scaled matrix, whose largest element is below 1)
 * has its columns rotated (B J), then rows p and q copied from columns p
 * and q (symmetry: J^T (B J) differs from B J only there), and the 2 x 2
 * block set to (b_pp - t b_pq, 0; 0, b_qq + t b_pq).  Z accumulates the
 * same column rotations, a sweep's at once by blocks of rows (above).
 * Sweeps stop when one rotates no pair. */
int tandra_syev(int uplo, size_t n, const tandra *a, ptrdiff_t rsa, ptrdiff_t csa, tandra *w,
                tandra *z, ptrdiff_t rsz, ptrdiff_t csz)
{
    const double tol = (double)n * 0x1p-104, floor_ = 0x1p-200;
    const int workers = tandra_linalg_threads();
    tandra *b, *zz = NULL, *scratch, *vscratch, *diag;
    size_t *perm, i, j, p, q, rotated = 1, recorded = 0;
    recorded_rotation *rec;
    int sweep, e, status = TANDRA_LINALG_OK;
    if (uplo != TANDRA_LOWER && uplo != TANDRA_UPPER)
        return TANDRA_LINALG_EINVAL;
    if (n == 0)
        return TANDRA_LINALG_OK;
    b = alloc_elements(n * n + 7 * n + (size_t)workers * 6 * n);
    perm = (size_t *)malloc(n * sizeof(size_t));
    zz = alloc_elements(n * n);
    rec = (recorded_rotation *)malloc(RECORD_CHUNK * n * sizeof(recorded_rotation));
    if (!b || !perm || !zz || !rec) {
        free(b), free(perm), free(zz), free(rec);
        return TANDRA_LINALG_ENOMEM;
    }
    scratch = b + n * n, diag = scratch + 6 * n, vscratch = diag + n;
    for (j = 0; j < n; ++j)
        for (i = j; i < n; ++i) {
            tandra x = uplo == TANDRA_LOWER ? get(a, rsa, csa, i, j) : get(a, rsa, csa, j, i);
            b[i + j * n] = x, b[j + i * n] = x;
        }
    if (!finite_words(b, n * n)) {
        for (i = 0; i < n; ++i)
            _tandra_store_el(w + i, nan_pair());
        if (z)
            fill_matrix(z, rsz, csz, n, n, nan_pair());
        free(b), free(perm), free(zz), free(rec);
        return clamp_status(n);
    }
    e = scale_exponent(b, n * n);
    scale_by_power(b, n * n, -e);
    if (n > 1)
        status = symmetric_start_in_double(n, b, zz);
    else
        set_identity(zz, n);
    if (status != TANDRA_LINALG_OK) {
        free(b), free(perm), free(zz), free(rec);
        return status;
    }
    for (sweep = 0; sweep < MAX_SWEEPS && rotated; ++sweep) {
        rotated = 0;
        for (p = 0; p + 1 < n; ++p)
            for (q = p + 1; q < n; ++q) {
                tandra *bp = b + p * n, *bq = b + q * n;
                tandra bpp = bp[p], bqq = bq[q], bpq = bq[p];
                rotation r;
                if (!worth_rotating(bpp, bqq, bpq, tol, floor_))
                    continue;
                r = jacobi_rotation(bpp, bqq, bpq);
                rotate_columns(bp, bq, n, r, scratch);
                for (i = 0; i < n; ++i) {
                    b[p + i * n] = bp[i];
                    b[q + i * n] = bq[i];
                }
                bp[p] = tandra_sub(bpp, tandra_mul(r.t, bpq));
                bq[q] = tandra_add(bqq, tandra_mul(r.t, bpq));
                bq[p] = bp[q] = tandra_from_double(0.0);
                if (z) {
                    rec[recorded].p = p, rec[recorded].q = q, rec[recorded].r = r;
                    if (++recorded == RECORD_CHUNK * n)
                        apply_recorded(n, zz, rec, recorded, vscratch, workers), recorded = 0;
                }
                ++rotated;
            }
    }
    if (z)
        apply_recorded(n, zz, rec, recorded, vscratch, workers);
    if (rotated)
        status = clamp_status(rotated);
    for (i = 0; i < n; ++i)
        diag[i] = b[i + i * n];
    scale_by_power(diag, n, e);
    sort_permutation(diag, n, 1, perm);
    for (i = 0; i < n; ++i)
        _tandra_store_el(w + i, diag[perm[i]]);
    if (z)
        for (j = 0; j < n; ++j)
            for (i = 0; i < n; ++i)
                put(z, rsz, csz, i, j, zz[i + perm[j] * n]);
    free(b), free(perm), free(zz), free(rec);
    return status;
}

/* ---- singular value decomposition ---------------------------------------------------- */

/* Completes the columns of the m x ncols U whose done[j] is 0 to an
 * orthonormal set: each takes the first unit vector e_k (k cycling on from
 * the last one taken) that keeps a residual of squared norm above 1/(2m)
 * after two passes of Gram-Schmidt against the columns already in place
 * (one exists: the residuals' squares sum to at least 1 over k), and is
 * that residual normalised.  x holds m elements. */
static void complete_basis(size_t m, size_t ncols, tandra *u, ptrdiff_t rsu, ptrdiff_t csu,
                           unsigned char *done, tandra *x)
{
    size_t j, k = 0, tries, i, c;
    int pass;
    for (j = 0; j < ncols; ++j) {
        if (done[j])
            continue;
        for (tries = 0; tries < m; ++tries, k = (k + 1) % m) {
            tandra norm2;
            for (i = 0; i < m; ++i)
                x[i] = tandra_from_double(i == k ? 1.0 : 0.0);
            for (pass = 0; pass < 2; ++pass)
                for (c = 0; c < ncols; ++c) {
                    tandra d;
                    if (!done[c])
                        continue;
                    d = tandra_array_dot_strided(_tandra_cat(u, rsu, csu, 0, c), rsu * EL, x, EL,
                                                 m);
                    for (i = 0; i < m; ++i)
                        x[i] = tandra_sub(x[i], tandra_mul(d, get(u, rsu, csu, i, c)));
                }
            norm2 = tandra_array_sumsq(x, m);
            if (_mm_cvtsd_f64(norm2) > 0.5 / (double)m) {
                tandra norm = tandra_sqrt(norm2);
                for (i = 0; i < m; ++i)
                    put(u, rsu, csu, i, j, tandra_div(x[i], norm));
                done[j] = 1;
                k = (k + 1) % m;
                break;
            }
        }
    }
}

/* ---- the start of the decomposition in double -------------------------------------
 * Why: a double-double rotation of two columns costs some 30 times a double one, and
 * one-sided Jacobi needs about a dozen sweeps from an arbitrary start, of which all
 * but the last two or three only bring the columns to orthogonality within double
 * precision.  That part is done in double: one-sided Jacobi on the high words of W
 * (binary64 sums in index order, double_rotation), which
 * yields the product Vd of its rotations, orthogonal to about m 2^-53.  Its polar
 * factor to second order (orthonormalise) makes it orthogonal to the rounding level,
 * and W <- W Q by tandra_gemm.  The double-double sweeps then start from columns
 * orthogonal to about 1e-15 relatively and converge in two or three sweeps.  Within
 * a sweep the squared norms are summed once and carried through the rotations
 * (alpha - t gamma, beta + t gamma), so that a pair costs one dot product.  Every
 * operation's order is fixed by the sizes, and tandra_gemm's bits do not depend on
 * the level or thread count. */
/* x . y over m elements in double with eight running sums, x_i y_i added to
 * sum (i mod 8), then ((s0 + s4) + (s1 + s5)) + ((s2 + s6) + (s3 + s7)): a fixed
 * order (the same at every level: one binary64 operation at a time), and eight
 * independent chains where one would wait on each addition. */
TANDRA_INLINE double double_dot(const double *x, const double *y, size_t m)
{
    double sum[8] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    size_t i, k;
    for (i = 0; i + 8 <= m; i += 8)
        for (k = 0; k < 8; ++k)
            sum[k] += x[i + k] * y[i + k];
    for (k = 0; i + k < m; ++k)
        sum[k] += x[i + k] * y[i + k];
    return ((sum[0] + sum[4]) + (sum[1] + sum[5])) + ((sum[2] + sum[6]) + (sum[3] + sum[7]));
}

/* The squared norms of a pair after its rotation: alpha - t gamma and beta + t gamma
 * (the rotation's effect on the 2 x 2, exact in exact arithmetic).  Each update
 * errs by a few units of max(alpha, beta); a norm that shrinks below 2^-8 of it is
 * summed anew instead, so that every kept norm stays within a few hundred units of
 * its own size (the norms steer the rotations and their skipping only; the
 * results' accuracy does not rest on them). */
TANDRA_INLINE int norm_update_kept(double updated, double alpha, double beta)
{
    return updated >= (alpha > beta ? alpha : beta) * 0x1p-8;
}

TANDRA_INLINE void jacobi_in_double_body(size_t m, size_t n, double *w, double *v, double *norm2)
{
    const double tol = (double)m * 0x1p-53;
    size_t p, q, i, rotated = 1;
    int sweep;
    for (sweep = 0; sweep < 30 && rotated; ++sweep) {
        rotated = 0;
        for (p = 0; p < n; ++p)
            norm2[p] = double_dot(w + p * m, w + p * m, m);
        for (p = 0; p + 1 < n; ++p)
            for (q = p + 1; q < n; ++q) {
                double *wp = w + p * m, *wq = w + q * m, *vp = v + p * n, *vq = v + q * n;
                double alpha = norm2[p], beta = norm2[q], gamma = double_dot(wp, wq, m), c, sn;
                double np, nq;
                double_rot r;
                if (!(fabs(gamma) > tol * sqrt(alpha) * sqrt(beta)) || !(fabs(gamma) > 0x1p-900))
                    continue;
                r = double_rotation(alpha, beta, gamma);
                c = r.c, sn = r.s;
                for (i = 0; i < m; ++i) {
                    double x = wp[i], y = wq[i];
                    wp[i] = c * x - sn * y;
                    wq[i] = sn * x + c * y;
                }
                for (i = 0; i < n; ++i) {
                    double x = vp[i], y = vq[i];
                    vp[i] = c * x - sn * y;
                    vq[i] = sn * x + c * y;
                }
                np = alpha - r.t * gamma, nq = beta + r.t * gamma;
                norm2[p] = norm_update_kept(np, alpha, beta) ? np : double_dot(wp, wp, m);
                norm2[q] = norm_update_kept(nq, alpha, beta) ? nq : double_dot(wq, wq, m);
                ++rotated;
            }
    }
}

/* The sweeps compiled twice, for SSE2 and for AVX2 (no FMA): binary64 operations
 * in the same order, two or four to a register, the same bits. */
static void jacobi_in_double_sse2(size_t m, size_t n, double *w, double *v, double *norm2)
{
    jacobi_in_double_body(m, n, w, v, norm2);
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
__attribute__((target("avx2"))) static void jacobi_in_double_avx2(size_t m, size_t n, double *w,
                                                                   double *v, double *norm2)
{
    jacobi_in_double_body(m, n, w, v, norm2);
}
#endif

static void jacobi_in_double(size_t m, size_t n, double *w, double *v, double *norm2)
{
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    if (tandra_array_level() >= TANDRA_LEVEL_AVX2) {
        jacobi_in_double_avx2(m, n, w, v, norm2);
        return;
    }
#endif
    jacobi_in_double_sse2(m, n, w, v, norm2);
}

/* W (m x n, column-major, scaled) <- W Q and q (n x n) <- Q, Q the orthonormalised
 * product of the double sweeps' rotations (above): the start of the decomposition
 * when the refined start (below) declines. */
static int start_in_double(size_t m, size_t n, tandra *w, tandra *q)
{
    const tandra one = tandra_from_double(1.0), zero = tandra_from_double(0.0);
    double *wd = (double *)malloc((m * n + n * n + n) * sizeof(double)), *vd;
    tandra *g = alloc_elements(2 * n * n + m * n), *w2;
    size_t i;
    int status;
    if (!wd || !g) {
        free(wd), free(g);
        return TANDRA_LINALG_ENOMEM;
    }
    vd = wd + m * n, w2 = g + 2 * n * n;
    for (i = 0; i < m * n; ++i)
        wd[i] = _mm_cvtsd_f64(w[i]);
    for (i = 0; i < n * n; ++i)
        vd[i] = i % (n + 1) == 0 ? 1.0 : 0.0;
    jacobi_in_double(m, n, wd, vd, vd + n * n);
    for (i = 0; i < n * n; ++i)
        q[i] = tandra_from_double(vd[i]);
    status = orthonormalise(n, q, g);
    if (status == TANDRA_LINALG_OK)
        status = _tandra_gemm_noalias(m, n, n, one, w, 1, (ptrdiff_t)m, q, 1, (ptrdiff_t)n, zero,
                                      w2, 1, (ptrdiff_t)m);
    if (status == TANDRA_LINALG_OK)
        memcpy(w, w2, m * n * sizeof(tandra));
    free(wd), free(g);
    return status;
}

/* ---- the refined start ---------------------------------------------------------------
 * Why: the start above spends a dozen double sweeps with the rotations accumulated
 * and three products of order n^3, and leaves the double-double sweeps a first sweep
 * that rotates every pair through an angle of about 1e-15 at the full cost of a
 * double-double rotation, then a sweep of rotations below 2^-56, then a check.  The
 * start below costs a bidiagonal decomposition in double and five products of order
 * n^3 (step 2's four, its update counted twice, and step 3's one), and leaves nothing
 * to rotate unless singular values are close.  On a 200 x 200 random matrix: 0.07 s
 * on one AVX2 core, where the former start and its sweeps took 0.16 s.
 *
 * 1. In double (right_vectors_in_double, below): the right singular vectors Vd of
 *    A's high words by bidiagonalisation and the implicit-shift QR iteration,
 *    orthogonal to about n 2^-53, each within about 2^-53 ||A|| / gap of the exact
 *    one (less accurate for close or small singular values).
 * 2. In double-double (refinement_correction, refined_start): one step of the
 *    refinement of an approximate eigenvector basis by matrix products, applied to
 *    A^T A through W = A Vd (tandra_gemm).  With S = W^T W, G = Vd^T Vd
 *    (tandra_syrk) and R = I - G, the Rayleigh quotients l_i = S_ii / G_ii and
 *        E_ii = R_ii / 2,    E_ij = (S_ij - l_j G_ij) / (l_j - l_i)   (i != j),
 *    V = Vd (I + E) and W <- W (I + E) (one tandra_gemm on W stacked over Vd, so
 *    that W = A V holds to the products' rounding).  Writing Vd = V_exact (I + F),
 *    E = -F to first order: the departures from orthogonality of V and from the
 *    diagonal of W^T W go from about f = |F| to about f^2 / gap, gap the relative
 *    distance of l_i and l_j (on the random 200 x 200, S's off-diagonal: max 6e-13
 *    to 1.5e-25, mean 2e-15 to 2e-28).  S_ij enters through S_ij / (l_j - l_i) only, so that the
 *    column of a small singular value moves by a multiple of its own size, as
 *    under a rotation.  A pair whose correction would exceed 2^-20 (l_i and l_j
 *    closer than about 2^20 f: a cluster) gets E_ij = E_ji = R_ij / 2 instead, the
 *    orthogonalisation of its two vectors alone, and is left to the sweeps.
 * 3. The same step again, in double where it may be (second_step): S = W^T W is a
 *    double-double product again, R' = I - V^T V follows from step 2's R and E
 *    (second_step says how), and E is formed in double from the high words, its
 *    products with W and V in binary64 (double_product) and added to them
 *    elementwise: corrections of about 1e-23 are wanted to a few digits only.  A
 *    pair whose correction exceeds 2^-60 gets R'_ij / 2 as in step 2.  When every
 *    correction is below 2^-60 and every off-diagonal of S below 2^-60 relatively,
 *    what step 3 leaves is of second order, n 2^-120 relatively, below the sweeps'
 *    tolerance m 2^-104: the decomposition is finished without sweeps.  Otherwise
 *    the double-double sweeps go on from W and V.
 * The refined start declines (TANDRA_LINALG_EINVAL; the caller takes the start
 * above) when the QR iteration does not converge, or when an element of R exceeds
 * 2^-30 in step 2 or 2^-60 in step 3 (a basis too far from orthogonal for one
 * step).  Every operation's order is fixed by the sizes and values, and the
 * products' bits do not depend on the level or thread count.
 *
 * Accuracy: the singular values come from W = A V, a product, where the sweeps
 * rotate the columns of A themselves; the smallest of the random 200 x 200 (4.7e-3
 * of the largest) errs by 1.8e-30 relatively, against 2.9e-31 from the former start
 * and its sweeps, within the normwise bound either way. */

/* ---- right singular vectors in double: bidiagonalisation and implicit-shift QR ----------
 * Step 1 of the refined start.  Householder bidiagonalisation of the m x n column-major
 * ad (m >= n), U^T A V0 = B upper bidiagonal (d diagonal, e superdiagonal), with V0
 * formed from the right reflectors; then the implicit-shift QR iteration on B (the
 * Golub-Kahan step with the Wilkinson shift of B^T B's trailing 2 x 2), its right
 * rotations applied to V0 and its left ones to B only (U is not wanted).  Each
 * rotation moves two columns of V, and a decomposition takes about 2n steps of
 * fewer than n rotations each: some n^2 column rotations where the one-sided sweeps
 * on A take ten sweeps of n^2 / 2, each with a dot product besides.
 * Every singular value comes out within about n 2^-53 ||A|| (the QR iteration's
 * absolute accuracy), V orthogonal to n 2^-53, and each right vector within about
 * 2^-53 ||A|| / gap of the exact one: the accuracy the refinement starts from.
 * The order of every operation is fixed by the sizes and values (binary64, the dot
 * products in double_dot's order), the same at both levels. */

/* The rotation (c, s) with c y + s z = r = |(y, z)|, -s y + c z = 0; the
 * identity when both are zero.  r is sqrt(y^2 + z^2) where neither square can
 * overflow or lose the larger one to underflow, and libm's hypot (several times
 * dearer) beyond. */
typedef struct {
    double c, s, r;
} plane_rot;

TANDRA_INLINE plane_rot plane_rotation(double y, double z)
{
    const double larger = fabs(y) > fabs(z) ? fabs(y) : fabs(z);
    plane_rot g;
    g.r = larger > 0x1p-500 && larger < 0x1p500 ? sqrt(y * y + z * z) : hypot(y, z);
    if (g.r == 0.0) {
        g.c = 1.0, g.s = 0.0;
    } else {
        g.c = y / g.r, g.s = z / g.r;
    }
    return g;
}

/* (x, y) <- (c x + s y, -s x + c y) over len elements. */
TANDRA_INLINE void rotate_pair(double *x, double *y, size_t len, double c, double s)
{
    size_t i;
    for (i = 0; i < len; ++i) {
        double a = x[i], b = y[i];
        x[i] = c * a + s * b;
        y[i] = c * b - s * a;
    }
}

/* The reflector H = I - (2 / v^T v) v v^T with v = x - beta e_1, beta = -sign(x_1) |x|,
 * that takes x (len elements) to beta e_1: v into vk, returns beta, *vtv <- v^T v
 * (0 when x is zero past its first element: H = I, beta = x_1). */
TANDRA_INLINE double reflector(const double *x, size_t stride, size_t len, double *vk, double *vtv)
{
    double alpha = x[0], tail2 = 0.0, beta;
    size_t i;
    for (i = 1; i < len; ++i) {
        vk[i] = x[i * stride];
        tail2 += vk[i] * vk[i];
    }
    if (tail2 == 0.0) {
        *vtv = 0.0;
        return alpha;
    }
    beta = -copysign(sqrt(alpha * alpha + tail2), alpha);
    vk[0] = alpha - beta;
    *vtv = vk[0] * vk[0] + tail2;
    return beta;
}

/* B = U^T A V0: d (n), e (n - 1), the right reflectors kept in refl (column k holds
 * reflector k over elements k+1 .. n-1, its v^T v in rvtv[k]).  work: m doubles. */
TANDRA_INLINE void bidiagonalise(size_t m, size_t n, double *ad, double *d, double *e,
                                 double *refl, double *rvtv, double *work)
{
    size_t k, i, j;
    for (k = 0; k < n; ++k) {
        double *col = ad + k * m + k, vtv, f;
        const size_t len = m - k;
        /* from the left: column k below the diagonal */
        d[k] = reflector(col, 1, len, work, &vtv);
        if (vtv > 0.0)
            for (j = k + 1; j < n; ++j) {
                double *y = ad + j * m + k;
                f = 2.0 * double_dot(work, y, len) / vtv;
                for (i = 0; i < len; ++i)
                    y[i] -= f * work[i];
            }
        if (k + 1 >= n)
            break;
        /* from the right: row k past the superdiagonal */
        {
            double *row = ad + (k + 1) * m + k, *v = refl + k * n + k + 1;
            const size_t cols = n - k - 1, rows = m - k - 1;
            e[k] = reflector(row, m, cols, v, &vtv);
            rvtv[k] = vtv;
            if (vtv > 0.0 && rows > 0) {
                double *g = work; /* g = A_sub v over the rows below k */
                for (i = 0; i < rows; ++i)
                    g[i] = 0.0;
                for (j = 0; j < cols; ++j) {
                    const double *a = ad + (k + 1 + j) * m + k + 1, vj = v[j];
                    for (i = 0; i < rows; ++i)
                        g[i] += a[i] * vj;
                }
                for (j = 0; j < cols; ++j) {
                    double *a = ad + (k + 1 + j) * m + k + 1, fj = 2.0 * v[j] / vtv;
                    for (i = 0; i < rows; ++i)
                        a[i] -= fj * g[i];
                }
            }
        }
    }
}

/* v (n x n) <- V0 = H_0 H_1 ... H_{n-3}, applied backwards so that each reflector meets
 * the block it changes only. */
TANDRA_INLINE void form_right_vectors(size_t n, const double *refl, const double *rvtv,
                                      double *v)
{
    size_t i, j, k;
    for (i = 0; i < n * n; ++i)
        v[i] = 0.0;
    for (i = 0; i < n; ++i)
        v[i + i * n] = 1.0;
    for (k = n >= 2 ? n - 2 : 0; k-- > 0;) {
        const double *w = refl + k * n + k + 1;
        const size_t len = n - k - 1;
        if (!(rvtv[k] > 0.0))
            continue;
        for (j = k + 1; j < n; ++j) {
            double *y = v + j * n + k + 1;
            double f = 2.0 * double_dot(w, y, len) / rvtv[k];
            for (i = 0; i < len; ++i)
                y[i] -= f * w[i];
        }
    }
}

/* The implicit-shift QR iteration on the bidiagonal (d, e) of order n, the right
 * rotations applied to v's columns.  A superdiagonal element is dropped when
 * |e_i| <= 2^-53 (|d_i| + |d_i+1|) or below 2^-60 ||B||, a diagonal one taken as zero
 * below 2^-60 ||B|| (its row or column is then cleared by rotations, and the block
 * splits).  Returns 0, or TANDRA_LINALG_EINVAL after 30 n steps without
 * convergence. */
TANDRA_INLINE int bidiagonal_qr(size_t n, double *d, double *e, double *v)
{
    const double eps = 0x1p-53;
    double norm = 0.0, small;
    size_t i, lo, hi = n - 1, steps = 0;
    for (i = 0; i < n; ++i) {
        double row = fabs(d[i]) + (i + 1 < n ? fabs(e[i]) : 0.0);
        if (row > norm)
            norm = row;
    }
    small = 0x1p-60 * norm;
    while (hi > 0) {
        size_t k, zero_at = n;
        double mu, t11, t12, t22, dlt, y, z;
        if (fabs(e[hi - 1]) <= eps * (fabs(d[hi - 1]) + fabs(d[hi])) || fabs(e[hi - 1]) <= small) {
            e[hi - 1] = 0.0;
            --hi;
            continue;
        }
        for (lo = hi - 1; lo > 0; --lo)
            if (fabs(e[lo - 1]) <= eps * (fabs(d[lo - 1]) + fabs(d[lo])) ||
                fabs(e[lo - 1]) <= small) {
                e[lo - 1] = 0.0;
                break;
            }
        if (++steps > 30 * n)
            return TANDRA_LINALG_EINVAL;
        for (k = lo; k <= hi; ++k)
            if (fabs(d[k]) <= small) {
                zero_at = k;
                break;
            }
        if (zero_at < hi) { /* clear row zero_at from the left: B only */
            double b = e[zero_at];
            d[zero_at] = 0.0, e[zero_at] = 0.0;
            for (k = zero_at + 1; k <= hi && b != 0.0; ++k) {
                plane_rot g = plane_rotation(d[k], b);
                d[k] = g.r;
                if (k < hi) {
                    b = -g.s * e[k];
                    e[k] = g.c * e[k];
                }
            }
            continue;
        }
        if (zero_at == hi) { /* clear column hi from the right, up */
            double b = e[hi - 1];
            d[hi] = 0.0, e[hi - 1] = 0.0;
            for (k = hi; k-- > lo && b != 0.0;) {
                plane_rot g = plane_rotation(d[k], b);
                d[k] = g.r;
                rotate_pair(v + k * n, v + hi * n, n, g.c, g.s);
                if (k > lo) {
                    b = -g.s * e[k - 1];
                    e[k - 1] = g.c * e[k - 1];
                }
            }
            continue;
        }
        /* the Wilkinson shift: the eigenvalue of B^T B's trailing 2 x 2 nearer its end */
        t11 = d[hi - 1] * d[hi - 1] + (hi - 1 > lo ? e[hi - 2] * e[hi - 2] : 0.0);
        t12 = d[hi - 1] * e[hi - 1];
        t22 = d[hi] * d[hi] + e[hi - 1] * e[hi - 1];
        dlt = 0.5 * (t11 - t22);
        mu = t22 - t12 * t12 / (dlt + copysign(hypot(dlt, t12), dlt));
        if (!(fabs(mu) < HUGE_VAL))
            mu = t22;
        y = d[lo] * d[lo] - mu, z = d[lo] * e[lo];
        for (k = lo; k < hi; ++k) {
            plane_rot g = plane_rotation(y, z);
            double dk = d[k], ek = e[k];
            if (k > lo)
                e[k - 1] = g.r;
            y = g.c * dk + g.s * ek;
            e[k] = g.c * ek - g.s * dk;
            z = g.s * d[k + 1];
            d[k + 1] = g.c * d[k + 1];
            rotate_pair(v + k * n, v + (k + 1) * n, n, g.c, g.s);
            g = plane_rotation(y, z);
            d[k] = g.r;
            ek = e[k];
            y = g.c * ek + g.s * d[k + 1];
            d[k + 1] = g.c * d[k + 1] - g.s * ek;
            if (k + 1 < hi) {
                z = g.s * e[k + 1];
                e[k + 1] = g.c * e[k + 1];
            }
        }
        e[hi - 1] = y;
    }
    return TANDRA_LINALG_OK;
}

/* Step 1 whole: vd (n x n) <- V from the high words of the scaled m x n w. */
TANDRA_INLINE int right_vectors_body(size_t m, size_t n, double *ad, double *vd, double *work)
{
    double *d = work, *e = d + n, *rvtv = e + n, *refl = rvtv + n, *scratch = refl + n * n;
    bidiagonalise(m, n, ad, d, e, refl, rvtv, scratch);
    form_right_vectors(n, refl, rvtv, vd);
    return n > 1 ? bidiagonal_qr(n, d, e, vd) : TANDRA_LINALG_OK;
}

static int right_vectors_sse2(size_t m, size_t n, double *ad, double *vd, double *work)
{
    return right_vectors_body(m, n, ad, vd, work);
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
__attribute__((target("avx2"))) static int right_vectors_avx2(size_t m, size_t n, double *ad,
                                                               double *vd, double *work)
{
    return right_vectors_body(m, n, ad, vd, work);
}
#endif

/* vd (n x n, column-major) <- the right vectors in double of the scaled m x n w.
 * Returns 0, TANDRA_LINALG_EINVAL when the QR iteration does not converge, or
 * ENOMEM. */
static int right_vectors_in_double(size_t m, size_t n, const tandra *w, double *vd)
{
    double *ad = scratch_doubles(m * n + n * n + 3 * n + m);
    size_t i;
    int status;
    if (!ad)
        return TANDRA_LINALG_ENOMEM;
    for (i = 0; i < m * n; ++i)
        ad[i] = _mm_cvtsd_f64(w[i]);
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    if (tandra_array_level() >= TANDRA_LEVEL_AVX2)
        status = right_vectors_avx2(m, n, ad, vd, ad + m * n);
    else
#endif
        status = right_vectors_sse2(m, n, ad, vd, ad + m * n);
    _tandra_scratch_free(ad);
    return status;
}

/* The correction E of step 2 above from S = W^T W and G = Vd^T Vd (n x n, full).
 * Returns 0, or TANDRA_LINALG_EINVAL when max |R_ij| > 2^-30. */
static int refinement_correction(size_t n, const tandra *s, const tandra *g, tandra *e,
                                 tandra *lambda)
{
    const tandra one = tandra_from_double(1.0), half = tandra_from_double(0.5);
    size_t i, j;
    for (i = 0; i < n; ++i) {
        tandra r_ii = tandra_sub(one, g[i + i * n]);
        if (!(fabs(_mm_cvtsd_f64(r_ii)) <= 0x1p-30))
            return TANDRA_LINALG_EINVAL;
        lambda[i] = tandra_div(s[i + i * n], g[i + i * n]);
        e[i + i * n] = tandra_mul(r_ii, half);
    }
    for (j = 0; j < n; ++j)
        for (i = j + 1; i < n; ++i) {
            tandra g_ij = g[i + j * n], s_ij = s[i + j * n];
            tandra num_ij = tandra_sub(s_ij, tandra_mul(lambda[j], g_ij));
            tandra num_ji = tandra_sub(s_ij, tandra_mul(lambda[i], g_ij));
            tandra gap = tandra_sub(lambda[j], lambda[i]);
            double limit = 0x1p-20 * fabs(_mm_cvtsd_f64(gap));
            if (!(fabs(_mm_cvtsd_f64(g_ij)) <= 0x1p-30))
                return TANDRA_LINALG_EINVAL;
            if (fabs(_mm_cvtsd_f64(num_ij)) <= limit && fabs(_mm_cvtsd_f64(num_ji)) <= limit &&
                limit > 0.0) {
                tandra inv_gap = tandra_div(one, gap);
                e[i + j * n] = tandra_mul(num_ij, inv_gap);
                e[j + i * n] = tandra_neg(tandra_mul(num_ji, inv_gap));
            } else {
                tandra r_half = tandra_neg(tandra_mul(g_ij, half));
                e[i + j * n] = r_half, e[j + i * n] = r_half;
            }
        }
    return TANDRA_LINALG_OK;
}

/* c (n x n, column-major) <- x^T x for the rows x n x of leading dimension ldx
 * (tandra_syrk on x^T, the lower triangle, mirrored). */
static int gram_matrix(size_t rows, size_t n, const tandra *x, size_t ldx, tandra *c)
{
    const tandra one = tandra_from_double(1.0), zero = tandra_from_double(0.0);
    size_t i, j;
    int status = tandra_syrk(TANDRA_LOWER, n, rows, one, x, (ptrdiff_t)ldx, 1, zero, c, 1,
                             (ptrdiff_t)n);
    for (j = 0; j < n; ++j)
        for (i = j + 1; i < n; ++i)
            c[j + i * n] = c[i + j * n];
    return status;
}

/* d (rows x n, leading dimension rows) <- a e for the column-major a (ld lda) and
 * e (n x n): each element a binary64 sum in increasing k from 0, the same
 * operations in the same order at both levels and on any thread.  Tiles of 8
 * rows by 4 columns keep their 32 sums in registers through the k loop
 * (vectorised across the rows), where a column at a time would load and store
 * its sums at every k. */
enum { DP_ROWS = 8, DP_COLS = 4 };

/* A full tile: rows i0 .. i0+7, columns j0 .. j0+3, in GCC's generic vectors of four
 * doubles (two AVX2 registers a column, or four SSE2 ones): the sums are held in
 * registers through the k loop, each lane's operations those of the scalar sum. */
#if defined(__GNUC__)
typedef double dp_vec __attribute__((vector_size(32)));

TANDRA_INLINE void double_product_tile(size_t rows, size_t n, const double *a, size_t lda,
                                       const double *e, double *d, size_t i0, size_t j0)
{
    const dp_vec zero = {0.0, 0.0, 0.0, 0.0};
    dp_vec s00 = zero, s01 = zero, s10 = zero, s11 = zero;
    dp_vec s20 = zero, s21 = zero, s30 = zero, s31 = zero;
    const double *e0 = e + j0 * n, *e1 = e0 + n, *e2 = e1 + n, *e3 = e2 + n;
    size_t k;
    for (k = 0; k < n; ++k) {
        const double *ak = a + k * lda + i0;
        dp_vec a0, a1;
        const dp_vec b0 = {e0[k], e0[k], e0[k], e0[k]}, b1 = {e1[k], e1[k], e1[k], e1[k]};
        const dp_vec b2 = {e2[k], e2[k], e2[k], e2[k]}, b3 = {e3[k], e3[k], e3[k], e3[k]};
        memcpy(&a0, ak, sizeof a0), memcpy(&a1, ak + 4, sizeof a1);
        s00 += a0 * b0, s01 += a1 * b0;
        s10 += a0 * b1, s11 += a1 * b1;
        s20 += a0 * b2, s21 += a1 * b2;
        s30 += a0 * b3, s31 += a1 * b3;
    }
    memcpy(d + i0 + j0 * rows, &s00, sizeof s00), memcpy(d + i0 + 4 + j0 * rows, &s01, sizeof s01);
    memcpy(d + i0 + (j0 + 1) * rows, &s10, sizeof s10);
    memcpy(d + i0 + 4 + (j0 + 1) * rows, &s11, sizeof s11);
    memcpy(d + i0 + (j0 + 2) * rows, &s20, sizeof s20);
    memcpy(d + i0 + 4 + (j0 + 2) * rows, &s21, sizeof s21);
    memcpy(d + i0 + (j0 + 3) * rows, &s30, sizeof s30);
    memcpy(d + i0 + 4 + (j0 + 3) * rows, &s31, sizeof s31);
}
#else
TANDRA_INLINE void double_product_tile(size_t rows, size_t n, const double *a, size_t lda,
                                       const double *e, double *d, size_t i0, size_t j0)
{
    size_t i, j, k;
    for (j = j0; j < j0 + DP_COLS; ++j)
        for (i = i0; i < i0 + DP_ROWS; ++i) {
            double sum = 0.0;
            for (k = 0; k < n; ++k)
                sum += a[i + k * lda] * e[k + j * n];
            d[i + j * rows] = sum;
        }
}
#endif

/* The elements outside full tiles, one at a time in the same order. */
TANDRA_INLINE void double_product_element(size_t rows, size_t n, const double *a, size_t lda,
                                          const double *e, double *d, size_t i, size_t j)
{
    double sum = 0.0;
    size_t k;
    for (k = 0; k < n; ++k)
        sum += a[i + k * lda] * e[k + j * n];
    d[i + j * rows] = sum;
}

/* Columns item DP_COLS .. of d: the pool's item `item` (every element is one sum,
 * so the bits do not depend on the threads). */
typedef struct {
    size_t rows, n, lda;
    const double *a, *e;
    double *d;
} double_product_job;

TANDRA_INLINE void double_product_body(const double_product_job *job, size_t item)
{
    const size_t rows = job->rows, n = job->n, j0 = item * DP_COLS;
    const size_t full_rows = rows / DP_ROWS * DP_ROWS;
    size_t i, j;
    if (j0 + DP_COLS <= n) {
        for (i = 0; i < full_rows; i += DP_ROWS)
            double_product_tile(rows, n, job->a, job->lda, job->e, job->d, i, j0);
        for (j = j0; j < j0 + DP_COLS; ++j)
            for (i = full_rows; i < rows; ++i)
                double_product_element(rows, n, job->a, job->lda, job->e, job->d, i, j);
    } else {
        for (j = j0; j < n; ++j)
            for (i = 0; i < rows; ++i)
                double_product_element(rows, n, job->a, job->lda, job->e, job->d, i, j);
    }
}

static void double_product_sse2(void *ctx, size_t item, int worker)
{
    (void)worker;
    double_product_body((const double_product_job *)ctx, item);
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
__attribute__((target("avx2"))) static void double_product_avx2(void *ctx, size_t item,
                                                                 int worker)
{
    (void)worker;
    double_product_body((const double_product_job *)ctx, item);
}
#endif

/* Groups of DP_COLS columns on the pool, for products of at least 2^18 terms (some
 * 50 microseconds, against a few for the pool). */
static void double_product(size_t rows, size_t n, const double *a, size_t lda, const double *e,
                           double *d)
{
    const size_t items = (n + DP_COLS - 1) / DP_COLS;
    double_product_job job;
    tandra_pool_task task = double_product_sse2;
    int workers = (double)rows * (double)n * (double)n >= 0x1p18 ? tandra_linalg_threads() : 1;
    job.rows = rows, job.n = n, job.lda = lda, job.a = a, job.e = e, job.d = d;
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    if (tandra_array_level() >= TANDRA_LEVEL_AVX2)
        task = double_product_avx2;
#endif
    _tandra_pool_run(task, &job, items, workers);
}

/* Step 3 above on z = [W; V] ((m + n) x n, leading dimension m + n), after step
 * 2 took V = Vd (I + E) with R = I - G = I - Vd^T Vd.  S = W^T W is a product
 * again (into s); R' = I - V^T V is not: with V^T V = (I + E)^T G (I + E),
 *     R' = (R - E - E^T) + (E^T R + R E) - E^T E + E^T R E,
 * where R - E - E^T is the rounding of E's formulas (E_ij + E_ji = R_ij
 * exactly) and the two products in the middle are of order f^2: R' is summed
 * from the high words of R and E in double, dropping the third-order term
 * (f^3, below 2^-120), and misses only the rounding of V itself, about
 * n^(1/2) 2^-106, where the product V^T V would cost a quarter of step 2.
 * Sets *finished when no sweep is needed.  Returns 0, or TANDRA_LINALG_EINVAL
 * when max |R'_ij| > 2^-60 (z unchanged), or ENOMEM. */
static int second_step(size_t m, size_t n, tandra *z, tandra *s, const tandra *g,
                       const tandra *e1, int *finished)
{
    const size_t ld = m + n;
    const double bound = 0x1p-60;
    double *hi = scratch_doubles(2 * ld * n + 6 * n * n + n);
    double *d, *e, *lambda, *rh, *eh, *er, *ee, *r2, worst = 0.0;
    size_t i, j;
    int status, first_order_everywhere = 1;
    *finished = 0;
    if (!hi)
        return TANDRA_LINALG_ENOMEM;
    d = hi + ld * n, e = d + ld * n, rh = e + n * n, eh = rh + n * n, er = eh + n * n;
    ee = er + n * n, r2 = ee + n * n, lambda = r2 + n * n;
    status = gram_matrix(m, n, z, ld, s);
    if (status != TANDRA_LINALG_OK) {
        _tandra_scratch_free(hi);
        return status;
    }
    /* R' from step 2's R and E */
    for (j = 0; j < n; ++j)
        for (i = 0; i < n; ++i) {
            tandra r_ij = tandra_sub(tandra_from_double(i == j ? 1.0 : 0.0), g[i + j * n]);
            tandra left = tandra_sub(tandra_sub(r_ij, e1[i + j * n]), e1[j + i * n]);
            rh[i + j * n] = _mm_cvtsd_f64(r_ij);
            eh[i + j * n] = _mm_cvtsd_f64(e1[i + j * n]);
            r2[i + j * n] = _mm_cvtsd_f64(left);
        }
    /* er = E^T R and ee = E^T E: double_product of E^T (eh, transposed in place) with R
     * and with E (rh, refilled) */
    for (j = 0; j < n; ++j) /* eh <- E^T */
        for (i = j + 1; i < n; ++i) {
            double t = eh[i + j * n];
            eh[i + j * n] = eh[j + i * n], eh[j + i * n] = t;
        }
    double_product(n, n, eh, n, rh, er);
    for (j = 0; j < n; ++j) /* rh <- E */
        for (i = 0; i < n; ++i)
            rh[i + j * n] = eh[j + i * n];
    double_product(n, n, eh, n, rh, ee);
    for (j = 0; j < n; ++j)
        for (i = 0; i < n; ++i)
            r2[i + j * n] += (er[i + j * n] + er[j + i * n]) - ee[i + j * n];
    for (i = 0; i < n && status == TANDRA_LINALG_OK; ++i) {
        double r_ii = r2[i + i * n];
        if (!(fabs(r_ii) <= bound))
            status = TANDRA_LINALG_EINVAL;
        lambda[i] = _mm_cvtsd_f64(s[i + i * n]) / (1.0 - r_ii);
        e[i + i * n] = 0.5 * r_ii;
        if (fabs(e[i + i * n]) > worst)
            worst = fabs(e[i + i * n]);
    }
    for (j = 0; j < n && status == TANDRA_LINALG_OK; ++j)
        for (i = j + 1; i < n; ++i) {
            double r_ij = r2[i + j * n], s_ij = _mm_cvtsd_f64(s[i + j * n]);
            double gap = lambda[j] - lambda[i];
            double e_ij = (s_ij + lambda[j] * r_ij) / gap, e_ji = -(s_ij + lambda[i] * r_ij) / gap;
            double scale = sqrt(lambda[i]) * sqrt(lambda[j]);
            if (!(fabs(r_ij) <= bound)) {
                status = TANDRA_LINALG_EINVAL;
                break;
            }
            if (!(fabs(s_ij) <= bound * scale))
                first_order_everywhere = 0;
            if (fabs(e_ij) <= bound && fabs(e_ji) <= bound) {
                e[i + j * n] = e_ij, e[j + i * n] = e_ji;
                if (fabs(e_ij) > worst)
                    worst = fabs(e_ij);
                if (fabs(e_ji) > worst)
                    worst = fabs(e_ji);
            } else {
                e[i + j * n] = e[j + i * n] = 0.5 * r_ij;
                first_order_everywhere = 0;
            }
        }
    if (status == TANDRA_LINALG_OK) {
        for (i = 0; i < ld * n; ++i)
            hi[i] = _mm_cvtsd_f64(z[i]);
        double_product(ld, n, hi, ld, e, d);
        tandra_array_add_double(z, d, z, ld * n);
        *finished = first_order_everywhere && worst <= bound;
    }
    _tandra_scratch_free(hi);
    return status;
}

/* Steps 1 to 3 above: w (m x n, the scaled A) <- A V, q (n x n) <- V, both
 * unchanged when the start declines; *finished as second_step sets it. */
static int refined_start(size_t m, size_t n, tandra *w, tandra *q, int *finished)
{
    const tandra one = tandra_from_double(1.0), zero = tandra_from_double(0.0);
    const size_t ld = m + n;
    double *vd = scratch_doubles(n * n);
    tandra *z = scratch_elements(2 * ld * n + 4 * n * n + n), *z2, *s, *g, *e, *vq, *lambda;
    size_t i, j;
    int status;
    if (!vd || !z) {
        _tandra_scratch_free(vd), _tandra_scratch_free(z);
        return TANDRA_LINALG_ENOMEM;
    }
    z2 = z + ld * n, s = z2 + ld * n, g = s + n * n, e = g + n * n, vq = e + n * n;
    lambda = vq + n * n;
    status = right_vectors_in_double(m, n, w, vd);
    if (status == TANDRA_LINALG_OK) {
        for (i = 0; i < n * n; ++i)
            vq[i] = tandra_from_double(vd[i]);
        /* z = [W; Vd] with W = A Vd */
        status = _tandra_gemm_noalias(m, n, n, one, w, 1, (ptrdiff_t)m, vq, 1, (ptrdiff_t)n,
                                      zero, z, 1, (ptrdiff_t)ld);
    }
    if (status == TANDRA_LINALG_OK) {
        for (j = 0; j < n; ++j)
            memcpy(z + j * ld + m, vq + j * n, n * sizeof(tandra));
        status = gram_matrix(m, n, z, ld, s);
    }
    if (status == TANDRA_LINALG_OK)
        status = gram_matrix(n, n, z + m, ld, g);
    if (status == TANDRA_LINALG_OK)
        status = refinement_correction(n, s, g, e, lambda);
    if (status == TANDRA_LINALG_OK) {
        memcpy(z2, z, ld * n * sizeof(tandra));
        status = _tandra_gemm_noalias(ld, n, n, one, z, 1, (ptrdiff_t)ld, e, 1, (ptrdiff_t)n, one,
                                      z2, 1, (ptrdiff_t)ld);
    }
    if (status == TANDRA_LINALG_OK)
        status = second_step(m, n, z2, s, g, e, finished);
    if (status == TANDRA_LINALG_OK)
        for (j = 0; j < n; ++j) {
            memcpy(w + j * m, z2 + j * ld, m * sizeof(tandra));
            memcpy(q + j * n, z2 + j * ld + m, n * sizeof(tandra));
        }
    _tandra_scratch_free(vd), _tandra_scratch_free(z);
    return status;
}

/* norm_update_kept for the double-double sweeps, on the high words. */
static int dd_norm_update_kept(tandra updated, tandra alpha, tandra beta)
{
    return norm_update_kept(_mm_cvtsd_f64(updated), _mm_cvtsd_f64(alpha), _mm_cvtsd_f64(beta));
}

/* ---- one-sided Jacobi in rounds, real ----------------------------------------------
 * The double-double sweeps of the decomposition take the pairs in round-robin order
 * (above), a round on the pool at once.  Each sweep sums the columns' squared norms
 * once and carries them through its rotations (alpha - t gamma, beta + t gamma, summed
 * anew when they shrink, as in the start in double): per pair one dot product, the
 * rotation of the two columns of W and of V.  A pair that passed (was found not worth
 * a rotation) in an earlier round, with neither column rotated since, would compute
 * the same dot product and pass again: it is not checked, so that the last sweep
 * costs the dot products around the rotations of the one before only. */
typedef struct {
    size_t m, n;
    const size_t *p, *q;
    tandra *w, *v;          /* v NULL: no vectors */
    tandra *norm2;          /* |w_j|^2, n */
    tandra *scratch;        /* per worker 6 max(m, n) */
    double tol, floor_;
    unsigned char *rotated; /* per pair of the round */
    size_t round;           /* rounds run so far, this one included */
    size_t *changed;        /* per column: the round that last rotated it (0: none) */
    size_t *passed;         /* per pair p < q at p n + q: the round that last found it
                             * orthogonal enough (0: none) */
} real_round;

/* A column of W whose squared norm a rotation took below 2^-800 (the scaled A's
 * elements are below 1) is set to zero: what is left of it after such a cancellation
 * is the rounding of the columns it was rotated against, a direction that no
 * rotation can make orthogonal (each would leave the same rounding again, about
 * 2^-106 of its size smaller, down to underflow).  Its singular value is below
 * 2^-400 ||A||, zero in any sense of this arithmetic; V keeps its column, and
 * W = A V holds within 2^-400 ||A||. */
static void clear_if_negligible(tandra *w, size_t m, tandra *norm2)
{
    size_t i;
    if (!(_mm_cvtsd_f64(*norm2) < 0x1p-800))
        return;
    for (i = 0; i < m; ++i)
        w[i] = tandra_from_double(0.0);
    *norm2 = tandra_from_double(0.0);
}

static void svd_pair(void *ctx, size_t item, int worker)
{
    const real_round *c = (const real_round *)ctx;
    size_t m = c->m, n = c->n, p = c->p[item], q = c->q[item];
    tandra *scratch = c->scratch + (size_t)worker * 6 * (m > n ? m : n);
    tandra *wp = c->w + p * m, *wq = c->w + q * m;
    tandra alpha = c->norm2[p], beta = c->norm2[q];
    tandra gamma, t_gamma, np, nq;
    size_t *passed = c->passed + p * n + q;
    rotation r;
    c->rotated[item] = 0;
    /* neither column rotated since the pair last passed: it passes again */
    if (*passed > c->changed[p] && *passed > c->changed[q])
        return;
    gamma = tandra_array_dot(wp, wq, m);
    if (!worth_rotating(alpha, beta, gamma, c->tol, c->floor_)) {
        *passed = c->round;
        return;
    }
    r = jacobi_rotation(alpha, beta, gamma);
    rotate_columns(wp, wq, m, r, scratch);
    if (c->v)
        rotate_columns(c->v + p * n, c->v + q * n, n, r, scratch);
    t_gamma = tandra_mul(r.t, gamma);
    np = tandra_sub(alpha, t_gamma), nq = tandra_add(beta, t_gamma);
    c->norm2[p] = dd_norm_update_kept(np, alpha, beta) ? np : tandra_array_sumsq(wp, m);
    c->norm2[q] = dd_norm_update_kept(nq, alpha, beta) ? nq : tandra_array_sumsq(wq, m);
    clear_if_negligible(wp, m, &c->norm2[p]);
    clear_if_negligible(wq, m, &c->norm2[q]);
    c->changed[p] = c->changed[q] = c->round;
    c->rotated[item] = 1;
}

/* Sweeps until one rotates no pair or MAX_SWEEPS have run; returns the rotations of
 * the last sweep.  pq: 2 (n/2 + 1) indices. */
static size_t real_one_sided_sweeps(real_round *c, size_t *pq, int nworkers)
{
    size_t n = c->n, half = n / 2 + 1, rotated = 1, r, k, idle, j;
    int sweep;
    c->p = pq, c->q = pq + half;
    for (sweep = 0; sweep < MAX_SWEEPS && rotated; ++sweep) {
        rotated = 0;
        for (j = 0; j < n; ++j)
            c->norm2[j] = tandra_array_sumsq(c->w + j * c->m, c->m);
        for (r = 0; r + 1 < n + (n & 1); ++r) {
            size_t count = round_robin(n, r, pq, pq + half, &idle);
            ++c->round;
            _tandra_pool_run(svd_pair, c, count, nworkers);
            for (k = 0; k < count; ++k)
                rotated += c->rotated[k];
        }
    }
    return rotated;
}

/* The decomposition of an m x n A with m >= n: singular values s (n), the
 * left vectors U (m x ucols, ucols n or m; u NULL for none) and the right
 * vectors V itself (n x n, not transposed; v NULL for none).
 *
 * One-sided Jacobi: W = A (scaled) V and V from the refined start (above),
 * or from the start in double when it declines; unless the refined start
 * finished the decomposition, sweeps of round-robin rounds
 * (real_one_sided_sweeps): for a
 * pair (p, q), alpha = |w_p|^2 and beta = |w_q|^2 as carried through the
 * sweep, gamma = w_p . w_q (tandra_array_dot); a pair with
 * |gamma| > m u2 sqrt(alpha beta) (and above 2^-900) has columns p and q of
 * W and of V rotated by the rotation of [[alpha, gamma], [gamma, beta]].
 * When a sweep rotates no pair (or the refined start finished), the columns
 * of W are orthogonal to m u2 relatively: sigma_j = |w_j|, u_j = w_j / sigma_j,
 * A V = W. */
static int svd_tall(size_t m, size_t n, const tandra *a, ptrdiff_t rsa, ptrdiff_t csa,
                    tandra *s, tandra *u, ptrdiff_t rsu, ptrdiff_t csu, size_t ucols, tandra *v,
                    ptrdiff_t rsv, ptrdiff_t csv)
{
    /* columns of rounding noise (a rank-deficient A) must come out orthogonal
     * as well, so the floor is only where squares would underflow; columns
     * below 2^-400 (the scaled A's elements are below 1) are taken as zero
     * for U and replaced by the completion */
    const double tol = (double)m * 0x1p-104, floor_ = 0x1p-900, negligible = 0x1p-400;
    const int workers = tandra_linalg_threads();
    const size_t longer = m > n ? m : n, half = n / 2 + 1;
    tandra *wk, *vv = NULL, *scratch, *sigma;
    size_t *perm, *stamps, i, j, rotated = 0;
    unsigned char *done = NULL, *flags;
    real_round c;
    int e, status = TANDRA_LINALG_OK, finished = 0;
    wk = scratch_elements(m * n + n + (size_t)workers * 6 * longer);
    perm = (size_t *)malloc((n + 2 * half) * sizeof(size_t));
    vv = scratch_elements(n * n);
    flags = (unsigned char *)malloc(half);
    stamps = n + 1 > SIZE_MAX / sizeof(size_t) / (n + 1)
                 ? NULL
                 : (size_t *)calloc(n * n + n + 1, sizeof(size_t));
    if (u)
        done = (unsigned char *)calloc(ucols ? ucols : 1, 1);
    if (!wk || !perm || !vv || !flags || !stamps || (u && !done)) {
        _tandra_scratch_free(wk), free(perm), _tandra_scratch_free(vv), free(flags), free(done), free(stamps);
        return TANDRA_LINALG_ENOMEM;
    }
    sigma = wk + m * n, scratch = sigma + n;
    for (j = 0; j < n; ++j)
        for (i = 0; i < m; ++i)
            wk[i + j * m] = get(a, rsa, csa, i, j);
    if (!finite_words(wk, m * n)) {
        for (i = 0; i < n; ++i)
            _tandra_store_el(s + i, nan_pair());
        if (u)
            fill_matrix(u, rsu, csu, m, ucols, nan_pair());
        if (v)
            fill_matrix(v, rsv, csv, n, n, nan_pair());
        _tandra_scratch_free(wk), free(perm), _tandra_scratch_free(vv), free(flags), free(done), free(stamps);
        return clamp_status(n);
    }
    e = scale_exponent(wk, m * n);
    scale_by_power(wk, m * n, -e);
    if (n > 1) {
        status = refined_start(m, n, wk, vv, &finished);
        if (status == TANDRA_LINALG_EINVAL)
            status = start_in_double(m, n, wk, vv);
    } else
        set_identity(vv, n);
    if (status != TANDRA_LINALG_OK) {
        _tandra_scratch_free(wk), free(perm), _tandra_scratch_free(vv), free(flags), free(done), free(stamps);
        return status;
    }
    c.m = m, c.n = n, c.w = wk, c.v = v ? vv : NULL, c.norm2 = sigma, c.scratch = scratch;
    c.tol = tol, c.floor_ = floor_, c.rotated = flags;
    c.round = 0, c.changed = stamps, c.passed = stamps + n;
    if (n > 1 && !finished)
        rotated = real_one_sided_sweeps(&c, perm + n, round_workers(m * n, workers));
    if (rotated)
        status = clamp_status(rotated);
    for (j = 0; j < n; ++j)
        sigma[j] = tandra_sqrt(tandra_array_sumsq(wk + j * m, m));
    sort_permutation(sigma, n, -1, perm);
    if (u) {
        for (j = 0; j < n; ++j) {
            tandra sj = sigma[perm[j]];
            if (!(_mm_cvtsd_f64(sj) >= negligible))
                continue;
            tandra_array_div_strided(wk + perm[j] * m, EL, &sj, 0, _tandra_at(u, rsu, csu, 0, j),
                                     rsu * EL, m);
            done[j] = 1;
        }
        complete_basis(m, ucols, u, rsu, csu, done, scratch);
    }
    scale_by_power(sigma, n, e);
    for (j = 0; j < n; ++j)
        _tandra_store_el(s + j, sigma[perm[j]]);
    if (v)
        for (j = 0; j < n; ++j)
            for (i = 0; i < n; ++i)
                put(v, rsv, csv, i, j, vv[i + perm[j] * n]);
    _tandra_scratch_free(wk), free(perm), _tandra_scratch_free(vv), free(flags), free(done), free(stamps);
    return status;
}

int tandra_gesvd(int job, size_t m, size_t n, const tandra *a, ptrdiff_t rsa, ptrdiff_t csa,
                 tandra *s, tandra *u, ptrdiff_t rsu, ptrdiff_t csu, tandra *vt, ptrdiff_t rsvt,
                 ptrdiff_t csvt)
{
    size_t k = m < n ? m : n;
    int vectors = job != TANDRA_SVD_VALUES;
    if (job != TANDRA_SVD_VALUES && job != TANDRA_SVD_THIN && job != TANDRA_SVD_FULL)
        return TANDRA_LINALG_EINVAL;
    if (m >= n) /* U m x (k or m), V^T n x n: V is V^T's strides exchanged */
        return svd_tall(m, n, a, rsa, csa, s, vectors ? u : NULL, rsu, csu,
                        job == TANDRA_SVD_FULL ? m : k, vectors ? vt : NULL, csvt, rsvt);
    /* A^T = U' S V'^T gives A = V' S U'^T: U = V' (m x m), V^T = U'^T, of
     * which U' (n x k or n x n) is V^T's strides exchanged */
    return svd_tall(n, m, a, csa, rsa, s, vectors ? vt : NULL, csvt, rsvt,
                    job == TANDRA_SVD_FULL ? n : k, vectors ? u : NULL, rsu, csu);
}

/* ==== complex matrices ================================================================
 * tandra_complex_heev and tandra_complex_gesvd: the methods above with complex
 * rotations.  A Hermitian 2 x 2 [[a, g], [conj g, b]] (a, b real, g != 0) is made
 * real by the phase e = conj(g) / |g| on its second index (diag(1, e)^H H diag(1, e)
 * has |g| off the diagonal), then diagonalised by the real rotation (c, s, t) of
 * [[a, |g|], [|g|, b]] (jacobi_rotation).  On columns x, y the product of the two,
 * J = diag(1, e) R, is
 *     (x, y) <- (c x - sigma y, s x + gamma y),   sigma = s e, gamma = c e,
 * with c x, s x as tandra_mul on both parts and sigma y, gamma y tandra_complex_mul.
 *
 * The pairs go in round-robin order (above), a round on the pool at once.  The
 * double-double sweeps start from the matrix carried over by a start in double, as
 * for the real routines. */

static tandra_complex c_make(tandra re, tandra im)
{
    return _tandra_complex_make(re, im);
}

static tandra_complex c_zero(void)
{
    return c_make(tandra_from_double(0.0), tandra_from_double(0.0));
}

static tandra_complex c_conj(tandra_complex x)
{
    return c_make(x.real, tandra_neg(x.imag));
}

static tandra_complex c_get(const tandra_complex *a, ptrdiff_t rs, ptrdiff_t cs, size_t i, size_t j)
{
    const tandra_complex *x = a + (ptrdiff_t)i * rs + (ptrdiff_t)j * cs;
    return c_make(_tandra_load_el(&x->real), _tandra_load_el(&x->imag));
}

static void c_put(tandra_complex *a, ptrdiff_t rs, ptrdiff_t cs, size_t i, size_t j, tandra_complex x)
{
    tandra_complex *y = a + (ptrdiff_t)i * rs + (ptrdiff_t)j * cs;
    _tandra_store_el(&y->real, x.real);
    _tandra_store_el(&y->imag, x.imag);
}

/* A complex matrix is two real ones with twice its strides: the real parts and,
 * one element on, the imaginary parts. */
static void c_fill(tandra_complex *a, ptrdiff_t rs, ptrdiff_t cs, size_t rows, size_t cols,
                   tandra_complex x)
{
    fill_matrix(&a->real, 2 * rs, 2 * cs, rows, cols, x.real);
    fill_matrix(&a->imag, 2 * rs, 2 * cs, rows, cols, x.imag);
}

/* Zeros, then ones on the diagonal: the real parts' view with a column stride of n + 1
 * complex elements. */
static void c_identity(tandra_complex *v, size_t n)
{
    fill_matrix(&v->real, 2, 2 * (ptrdiff_t)n, n, n, tandra_from_double(0.0));
    fill_matrix(&v->imag, 2, 2 * (ptrdiff_t)n, n, n, tandra_from_double(0.0));
    fill_matrix(&v->real, 0, 2 * (ptrdiff_t)n + 2, 1, n, tandra_from_double(1.0));
}

static tandra_complex *alloc_complex(size_t count)
{
    if (count > (size_t)PTRDIFF_MAX / sizeof(tandra_complex))
        return NULL;
    return (tandra_complex *)malloc((count ? count : 1) * sizeof(tandra_complex));
}

/* x^H y over n contiguous elements: the real part sum_i (re x_i re y_i + im x_i im y_i)
 * as one tandra_array_dot over the 2n words, the imaginary part
 * sum_i re x_i im y_i - sum_i im x_i re y_i (two strided dots, then tandra_sub). */
static tandra_complex c_dot(const tandra_complex *x, const tandra_complex *y, size_t n)
{
    const ptrdiff_t step = (ptrdiff_t)sizeof(tandra_complex);
    tandra re = tandra_array_dot((const tandra *)x, (const tandra *)y, 2 * n);
    tandra im = tandra_sub(tandra_array_dot_strided(&x->real, step, &y->imag, step, n),
                           tandra_array_dot_strided(&x->imag, step, &y->real, step, n));
    return c_make(re, im);
}

/* The complex rotation of a pair: the real one and the phase e. */
typedef struct {
    rotation r;
    tandra_complex sigma, gamma; /* s e, c e */
    tandra g;                    /* |g| */
    tandra a, b;                 /* the diagonal the rotation was made from */
} crotation;

/* The rotation for [[a, g], [conj g, b]] (a, b real, |g| = abs_g != 0). */
static crotation c_jacobi_rotation(tandra a, tandra b, tandra_complex g, tandra abs_g)
{
    tandra_complex e = c_make(tandra_div(g.real, abs_g), tandra_neg(tandra_div(g.imag, abs_g)));
    crotation cr;
    cr.r = jacobi_rotation(a, b, abs_g);
    cr.sigma = c_make(tandra_mul(cr.r.s, e.real), tandra_mul(cr.r.s, e.imag));
    cr.gamma = c_make(tandra_mul(cr.r.c, e.real), tandra_mul(cr.r.c, e.imag));
    cr.g = abs_g, cr.a = a, cr.b = b;
    return cr;
}

enum { C_ROTATE_SCRATCH = 16 }; /* tandra elements of scratch per element of a column */

/* (x, y) <- (c x - sigma y, s x + gamma y) over n contiguous elements:
 *   x_i = tandra_sub(c re x_i, re(sigma y_i)), likewise the imaginary parts,
 *   y_i = tandra_add(s re x_i, re(gamma y_i)), ...
 * c re x_i being tandra_mul(re x_i, c) and sigma y_i tandra_complex_mul(sigma, y_i).
 * scratch: 16 n tandra elements (c, s, sigma and gamma spread, four products). */
static void c_rotate_columns(tandra_complex *x, tandra_complex *y, size_t n, const crotation *cr,
                             tandra *scratch)
{
    tandra *cs = scratch, *ss = scratch + 2 * n, *cx = scratch + 4 * n, *sx = scratch + 6 * n;
    tandra_complex *sig = (tandra_complex *)(scratch + 8 * n), *gam = sig + n;
    tandra_complex *sy = gam + n, *gy = sy + n;
    size_t i;
    for (i = 0; i < 2 * n; ++i)
        cs[i] = cr->r.c, ss[i] = cr->r.s;
    for (i = 0; i < n; ++i)
        sig[i] = cr->sigma, gam[i] = cr->gamma;
    tandra_array_mul((const tandra *)x, cs, cx, 2 * n);
    tandra_array_mul((const tandra *)x, ss, sx, 2 * n);
    tandra_array_complex_mul(sig, y, sy, n);
    tandra_array_complex_mul(gam, y, gy, n);
    tandra_array_sub(cx, (const tandra *)sy, (tandra *)x, 2 * n);
    tandra_array_add(sx, (const tandra *)gy, (tandra *)y, 2 * n);
}

/* ---- one-sided Jacobi in rounds ----------------------------------------------------- */
typedef struct {
    size_t m, n;
    const size_t *p, *q;
    void *w, *v;            /* tandra_complex or cdouble; v NULL: no vectors */
    double tol, floor_;
    unsigned char *rotated; /* per pair of the round */
    tandra *scratch;        /* double-double only, per worker: C_ROTATE_SCRATCH max(m, n) */
} svd_round;

/* Sweeps of one-sided Jacobi in rounds (the round-robin order) until one rotates no
 * pair or `max_sweeps` have run; returns the rotations of the last sweep.  pair(ctx)
 * rotates one pair, setting c->rotated; pq: 2 (n/2 + 1) indices. */
static size_t one_sided_sweeps(svd_round *c, tandra_pool_task pair, int max_sweeps, size_t *pq,
                               int nworkers)
{
    size_t n = c->n, half = n / 2 + 1, rotated = 1, r, k, idle;
    int sweep;
    c->p = pq, c->q = pq + half;
    for (sweep = 0; sweep < max_sweeps && rotated && n > 1; ++sweep) {
        rotated = 0;
        for (r = 0; r + 1 < n + (n & 1); ++r) {
            size_t count = round_robin(n, r, pq, pq + half, &idle);
            _tandra_pool_run(pair, c, count, nworkers);
            for (k = 0; k < count; ++k)
                rotated += c->rotated[k];
        }
    }
    return n > 1 ? rotated : 0;
}

/* ---- the starts in double, complex ------------------------------------------------------
 * As for the real routines: Jacobi on the high words in double (complex rotations with
 * binary64 operations: the phase e = conj(g) / |g| with |g| = hypot(re g, im g), the
 * rotation of double_rotation), giving a unitary Vd to about n 2^-53; Q is Vd made
 * unitary in double-double by two Newton-Schulz steps Q <- Q (3I - Q^H Q) / 2
 * (tandra_complex_gemm, Q^H formed explicitly), and the matrix is carried over by
 * tandra_complex_gemm.  The double-double sweeps then start from off-diagonal elements
 * of about 2^-53 and take two or three sweeps instead of ten. */
typedef struct {
    double re, im;
} cdouble;

typedef struct {
    double_rot r;
    cdouble sigma, gamma; /* s e, c e */
} double_crot;

/* The rotation for [[a, g], [conj g, b]] in double; abs_g = |g| != 0. */
static double_crot double_c_rotation(double a, double b, cdouble g, double abs_g)
{
    double er = g.re / abs_g, ei = -(g.im / abs_g);
    double_crot cr;
    cr.r = double_rotation(a, b, abs_g);
    cr.sigma.re = cr.r.s * er, cr.sigma.im = cr.r.s * ei;
    cr.gamma.re = cr.r.c * er, cr.gamma.im = cr.r.c * ei;
    return cr;
}

/* (x, y) <- (c x - sigma y, s x + gamma y) over n elements. */
static void double_c_rotate(cdouble *x, cdouble *y, size_t n, const double_crot *cr)
{
    const double c = cr->r.c, s = cr->r.s;
    const cdouble sg = cr->sigma, gm = cr->gamma;
    size_t i;
    for (i = 0; i < n; ++i) {
        cdouble a = x[i], b = y[i];
        x[i].re = c * a.re - (sg.re * b.re - sg.im * b.im);
        x[i].im = c * a.im - (sg.re * b.im + sg.im * b.re);
        y[i].re = s * a.re + (gm.re * b.re - gm.im * b.im);
        y[i].im = s * a.im + (gm.re * b.im + gm.im * b.re);
    }
}

static void c_high_words(const tandra_complex *x, cdouble *y, size_t count)
{
    size_t i;
    for (i = 0; i < count; ++i)
        y[i].re = _mm_cvtsd_f64(x[i].real), y[i].im = _mm_cvtsd_f64(x[i].imag);
}

static void c_from_doubles(const cdouble *x, tandra_complex *y, size_t count)
{
    size_t i;
    for (i = 0; i < count; ++i)
        y[i] = c_make(tandra_from_double(x[i].re), tandra_from_double(x[i].im));
}

static void double_c_identity(cdouble *v, size_t n)
{
    size_t i;
    for (i = 0; i < n * n; ++i)
        v[i].re = i % (n + 1) == 0 ? 1.0 : 0.0, v[i].im = 0.0;
}

/* q (n x n, column-major, unitary to about n 2^-53) <- q made unitary in
 * double-double: two steps q <- q g, g = (3I - q^H q) / 2.  scratch: 3 n^2. */
static int c_orthonormalise(size_t n, tandra_complex *q, tandra_complex *scratch)
{
    const tandra_complex one = c_make(tandra_from_double(1.0), tandra_from_double(0.0));
    const tandra minus_half = tandra_from_double(-0.5), three_halves = tandra_from_double(1.5);
    tandra_complex *g = scratch, *y = scratch + n * n, *qh = y + n * n;
    size_t i, j;
    int step, status = TANDRA_LINALG_OK;
    for (step = 0; step < 2 && status == TANDRA_LINALG_OK; ++step) {
        for (j = 0; j < n; ++j)
            for (i = 0; i < n; ++i)
                qh[j + i * n] = c_conj(q[i + j * n]);
        status = tandra_complex_gemm(n, n, n, one, qh, 1, (ptrdiff_t)n, q, 1, (ptrdiff_t)n,
                                     c_zero(), g, 1, (ptrdiff_t)n);
        if (status != TANDRA_LINALG_OK)
            break;
        for (j = 0; j < n; ++j)
            for (i = 0; i < n; ++i) {
                tandra_complex *x = g + i + j * n;
                tandra re = tandra_mul(x->real, minus_half), im = tandra_mul(x->imag, minus_half);
                *x = c_make(i == j ? tandra_add(re, three_halves) : re, im);
            }
        status = tandra_complex_gemm(n, n, n, one, q, 1, (ptrdiff_t)n, g, 1, (ptrdiff_t)n,
                                     c_zero(), y, 1, (ptrdiff_t)n);
        memcpy(q, y, n * n * sizeof(tandra_complex));
    }
    return status;
}

/* One pair of one-sided Jacobi in complex double (svd_round over cdouble). */
static void csvd_pair_double(void *ctx, size_t item, int worker)
{
    const svd_round *c = (const svd_round *)ctx;
    size_t m = c->m, n = c->n, i;
    cdouble *wp = (cdouble *)c->w + c->p[item] * m, *wq = (cdouble *)c->w + c->q[item] * m;
    cdouble *vp = (cdouble *)c->v + c->p[item] * n, *vq = (cdouble *)c->v + c->q[item] * n;
    double alpha = 0.0, beta = 0.0, abs_g;
    cdouble g = {0.0, 0.0};
    double_crot cr;
    (void)worker;
    c->rotated[item] = 0;
    for (i = 0; i < m; ++i) {
        alpha += wp[i].re * wp[i].re + wp[i].im * wp[i].im;
        beta += wq[i].re * wq[i].re + wq[i].im * wq[i].im;
        g.re += wp[i].re * wq[i].re + wp[i].im * wq[i].im;
        g.im += wp[i].re * wq[i].im - wp[i].im * wq[i].re;
    }
    abs_g = hypot(g.re, g.im);
    if (!(abs_g > c->tol * sqrt(alpha) * sqrt(beta)) || !(abs_g > c->floor_))
        return;
    cr = double_c_rotation(alpha, beta, g, abs_g);
    double_c_rotate(wp, wq, m, &cr);
    double_c_rotate(vp, vq, n, &cr);
    c->rotated[item] = 1;
}

/* W (m x n, column-major, scaled) <- W Q and q <- Q (n x n). */
static int c_svd_start_in_double(size_t m, size_t n, tandra_complex *w, tandra_complex *q)
{
    const tandra_complex one = c_make(tandra_from_double(1.0), tandra_from_double(0.0));
    const size_t half = n / 2 + 1;
    cdouble *wd = (cdouble *)malloc((m * n + n * n) * sizeof(cdouble));
    tandra_complex *t = alloc_complex(3 * n * n + m * n);
    size_t *pq = (size_t *)malloc(2 * half * sizeof(size_t));
    unsigned char *flags = (unsigned char *)malloc(half);
    svd_round c;
    int status;
    if (!wd || !t || !pq || !flags) {
        free(wd), free(t), free(pq), free(flags);
        return TANDRA_LINALG_ENOMEM;
    }
    c_high_words(w, wd, m * n);
    double_c_identity(wd + m * n, n);
    c.m = m, c.n = n, c.w = wd, c.v = wd + m * n, c.tol = (double)m * 0x1p-53, c.floor_ = 0x1p-900;
    c.rotated = flags, c.scratch = NULL;
    one_sided_sweeps(&c, csvd_pair_double, 30, pq, START_WORKERS);
    c_from_doubles(wd + m * n, q, n * n);
    status = c_orthonormalise(n, q, t);
    if (status == TANDRA_LINALG_OK)
        status = tandra_complex_gemm(m, n, n, one, w, 1, (ptrdiff_t)m, q, 1, (ptrdiff_t)n, c_zero(),
                                     t + 3 * n * n, 1, (ptrdiff_t)m);
    if (status == TANDRA_LINALG_OK)
        memcpy(w, t + 3 * n * n, m * n * sizeof(tandra_complex));
    free(wd), free(t), free(pq), free(flags);
    return status;
}

/* Two-sided Jacobi on the Hermitian b (n x n, column-major) in complex double, the
 * pairs in row-cyclic order on the calling thread: each pair's columns rotated
 * (B J), then rows p and q set to the conjugates of columns p and q (J^H (B J)
 * differs from B J only there), the 2 x 2 block to (a - t |g|, 0; 0, b + t |g|);
 * v accumulates the column rotations.  Pairs skipped below n 2^-53 relatively or
 * below 2^-60. */
static void hermitian_jacobi_in_double(size_t n, cdouble *b, cdouble *v)
{
    const double tol = (double)n * 0x1p-53;
    size_t p, q, i, rotated = 1;
    int sweep;
    for (sweep = 0; sweep < 30 && rotated; ++sweep) {
        rotated = 0;
        for (p = 0; p + 1 < n; ++p)
            for (q = p + 1; q < n; ++q) {
                cdouble *bp = b + p * n, *bq = b + q * n, g = bq[p];
                double app = bp[p].re, aqq = bq[q].re, abs_g = hypot(g.re, g.im);
                double_crot cr;
                if (!(abs_g > tol * sqrt(fabs(app)) * sqrt(fabs(aqq))) || !(abs_g > 0x1p-60))
                    continue;
                cr = double_c_rotation(app, aqq, g, abs_g);
                double_c_rotate(bp, bq, n, &cr);
                double_c_rotate(v + p * n, v + q * n, n, &cr);
                for (i = 0; i < n; ++i) {
                    b[p + i * n].re = bp[i].re, b[p + i * n].im = -bp[i].im;
                    b[q + i * n].re = bq[i].re, b[q + i * n].im = -bq[i].im;
                }
                bp[p].re = app - cr.r.t * abs_g, bp[p].im = 0.0;
                bq[q].re = aqq + cr.r.t * abs_g, bq[q].im = 0.0;
                bq[p].re = bq[p].im = bp[q].re = bp[q].im = 0.0;
                ++rotated;
            }
    }
}

/* B (n x n Hermitian, column-major, scaled) <- Q^H B Q, its lower triangle kept and
 * mirrored (the diagonal real), and q <- Q. */
static int hermitian_start_in_double(size_t n, tandra_complex *b, tandra_complex *q)
{
    const tandra_complex one = c_make(tandra_from_double(1.0), tandra_from_double(0.0));
    cdouble *bd = (cdouble *)malloc(2 * n * n * sizeof(cdouble));
    tandra_complex *t = alloc_complex(4 * n * n), *qh;
    size_t i, j;
    int status;
    if (!bd || !t) {
        free(bd), free(t);
        return TANDRA_LINALG_ENOMEM;
    }
    c_high_words(b, bd, n * n);
    double_c_identity(bd + n * n, n);
    hermitian_jacobi_in_double(n, bd, bd + n * n);
    c_from_doubles(bd + n * n, q, n * n);
    status = c_orthonormalise(n, q, t);
    qh = t + 3 * n * n;
    for (j = 0; j < n; ++j)
        for (i = 0; i < n; ++i)
            qh[j + i * n] = c_conj(q[i + j * n]);
    /* t = B Q, then B = Q^H t */
    if (status == TANDRA_LINALG_OK)
        status = tandra_complex_gemm(n, n, n, one, b, 1, (ptrdiff_t)n, q, 1, (ptrdiff_t)n, c_zero(),
                                     t, 1, (ptrdiff_t)n);
    if (status == TANDRA_LINALG_OK)
        status = tandra_complex_gemm(n, n, n, one, qh, 1, (ptrdiff_t)n, t, 1, (ptrdiff_t)n, c_zero(),
                                     b, 1, (ptrdiff_t)n);
    if (status == TANDRA_LINALG_OK)
        for (j = 0; j < n; ++j) {
            b[j + j * n].imag = tandra_from_double(0.0);
            for (i = j + 1; i < n; ++i)
                b[j + i * n] = c_conj(b[i + j * n]);
        }
    free(bd), free(t);
    return status;
}

/* ---- Hermitian eigenvalues -------------------------------------------------------------
 * A round on the Hermitian B (column-major, full): the rotation of each pair from
 * b_pp, b_qq (real) and g = b_pq; then C = B J by columns (pass 1, the pairs on the
 * pool; Z <- Z J likewise); then D = C^H J = J^H B J by columns again (pass 2: rows
 * p and q of C conjugated are rotated into columns p and q of D, from row p on: only
 * D's lower triangle is kept), the 2 x 2 block set to (b_pp - t |g|, 0; 0,
 * b_qq + t |g|); then D's upper triangle made the conjugate of its lower (pass 3, by
 * columns): D is exactly Hermitian with a real diagonal, and becomes B. */
typedef struct {
    size_t n, count, idle;
    const size_t *p, *q;
    const unsigned char *active;
    const crotation *rot;
    tandra_complex *b, *d, *z;
    tandra *scratch; /* per worker: C_ROTATE_SCRATCH n + 4 n tandra */
} heev_round;

static tandra *worker_scratch(const heev_round *h, int worker)
{
    return h->scratch + (size_t)worker * (C_ROTATE_SCRATCH + 4) * h->n;
}

static void heev_columns(void *ctx, size_t item, int worker)
{
    const heev_round *h = (const heev_round *)ctx;
    size_t n = h->n, p = h->p[item], q = h->q[item];
    if (!h->active[item])
        return;
    c_rotate_columns(h->b + p * n, h->b + q * n, n, &h->rot[item], worker_scratch(h, worker));
    if (h->z)
        c_rotate_columns(h->z + p * n, h->z + q * n, n, &h->rot[item], worker_scratch(h, worker));
}

/* Column j of D from row j of C conjugated, rows lo .. n-1 (into x). */
static void conj_row(const heev_round *h, size_t j, size_t lo, tandra_complex *x)
{
    size_t i;
    for (i = lo; i < h->n; ++i)
        x[i - lo] = c_conj(h->b[j + i * h->n]);
}

static void heev_rows(void *ctx, size_t item, int worker)
{
    const heev_round *h = (const heev_round *)ctx;
    size_t n = h->n;
    tandra *scratch = worker_scratch(h, worker);
    tandra_complex *x = (tandra_complex *)(scratch + C_ROTATE_SCRATCH * n), *y = x + n;
    if (item == h->count) { /* the idle index: D's column is C's row */
        size_t r = h->idle;
        conj_row(h, r, r, x);
        memcpy(h->d + r + r * n, x, (n - r) * sizeof(tandra_complex));
        return;
    }
    {
        size_t p = h->p[item], q = h->q[item], len = n - p;
        conj_row(h, p, p, x);
        conj_row(h, q, p, y);
        if (h->active[item]) {
            const crotation *cr = &h->rot[item];
            tandra g = cr->g;
            c_rotate_columns(x, y, len, cr, scratch);
            x[0] = c_make(tandra_sub(cr->a, tandra_mul(cr->r.t, g)), tandra_from_double(0.0));
            y[q - p] = c_make(tandra_add(cr->b, tandra_mul(cr->r.t, g)), tandra_from_double(0.0));
            x[q - p] = c_zero();
        }
        memcpy(h->d + p + p * n, x, len * sizeof(tandra_complex));
        memcpy(h->d + p + q * n, y, len * sizeof(tandra_complex));
    }
}

static void heev_mirror(void *ctx, size_t j, int worker)
{
    const heev_round *h = (const heev_round *)ctx;
    size_t n = h->n, i;
    (void)worker;
    h->d[j + j * n].imag = tandra_from_double(0.0);
    for (i = j + 1; i < n; ++i)
        h->d[j + i * n] = c_conj(h->d[i + j * n]);
}

int tandra_complex_heev(int uplo, size_t n, const tandra_complex *a, ptrdiff_t rsa, ptrdiff_t csa,
                        tandra *w, tandra_complex *z, ptrdiff_t rsz, ptrdiff_t csz)
{
    const double tol = (double)n * 0x1p-104, floor_ = 0x1p-200;
    const int workers = tandra_linalg_threads();
    tandra_complex *b, *d, *zz;
    tandra *scratch, *diag;
    size_t *perm, *pp, *qq, i, j, r, rotated = 1, half = n / 2 + 1;
    unsigned char *active;
    crotation *rot;
    heev_round h;
    int sweep, e, status = TANDRA_LINALG_OK;
    if (uplo != TANDRA_LOWER && uplo != TANDRA_UPPER)
        return TANDRA_LINALG_EINVAL;
    if (n == 0)
        return TANDRA_LINALG_OK;
    b = alloc_complex(3 * n * n);
    scratch = alloc_elements((size_t)workers * (C_ROTATE_SCRATCH + 4) * n + n);
    perm = (size_t *)malloc(3 * half * sizeof(size_t) + n * sizeof(size_t));
    rot = (crotation *)malloc(half * sizeof(crotation));
    active = (unsigned char *)malloc(half);
    if (!b || !scratch || !perm || !rot || !active) {
        free(b), free(scratch), free(perm), free(rot), free(active);
        return TANDRA_LINALG_ENOMEM;
    }
    d = b + n * n, zz = d + n * n, diag = scratch + (size_t)workers * (C_ROTATE_SCRATCH + 4) * n;
    pp = perm + n, qq = pp + half;
    /* B from the triangle read; the diagonal's real parts */
    for (j = 0; j < n; ++j) {
        tandra_complex x = c_get(a, rsa, csa, j, j);
        b[j + j * n] = c_make(x.real, tandra_from_double(0.0));
        for (i = j + 1; i < n; ++i) {
            x = uplo == TANDRA_LOWER ? c_get(a, rsa, csa, i, j) : c_conj(c_get(a, rsa, csa, j, i));
            b[i + j * n] = x, b[j + i * n] = c_conj(x);
        }
    }
    if (!finite_words((const tandra *)b, 2 * n * n)) {
        for (i = 0; i < n; ++i)
            _tandra_store_el(w + i, nan_pair());
        if (z)
            c_fill(z, rsz, csz, n, n, c_make(nan_pair(), nan_pair()));
        free(b), free(scratch), free(perm), free(rot), free(active);
        return clamp_status(n);
    }
    e = scale_exponent((const tandra *)b, 2 * n * n);
    scale_by_power((tandra *)b, 2 * n * n, -e);
    if (n > 1)
        status = hermitian_start_in_double(n, b, zz);
    else
        c_identity(zz, n);
    if (status != TANDRA_LINALG_OK) {
        free(b), free(scratch), free(perm), free(rot), free(active);
        return status;
    }
    h.n = n, h.p = pp, h.q = qq, h.active = active, h.rot = rot, h.z = z ? zz : NULL;
    h.scratch = scratch;
    for (sweep = 0; sweep < MAX_SWEEPS && rotated && n > 1; ++sweep) {
        rotated = 0;
        for (r = 0; r + 1 < n + (n & 1); ++r) {
            size_t k, count = round_robin(n, r, pp, qq, &h.idle);
            int nw = round_workers(2 * n * n, workers); /* words of the complex elements */
            for (k = 0; k < count; ++k) {
                size_t p = pp[k], q = qq[k];
                tandra_complex g = b[p + q * n];
                tandra abs_g = tandra_complex_abs(g);
                active[k] = (unsigned char)worth_rotating(b[p + p * n].real, b[q + q * n].real,
                                                          abs_g, tol, floor_);
                if (active[k])
                    rot[k] = c_jacobi_rotation(b[p + p * n].real, b[q + q * n].real, g, abs_g), ++rotated;
            }
            h.count = count, h.b = b, h.d = d;
            _tandra_pool_run(heev_columns, &h, count, nw);
            _tandra_pool_run(heev_rows, &h, count + (h.idle < n), nw);
            _tandra_pool_run(heev_mirror, &h, n, nw);
            d = b, b = h.d;
        }
    }
    if (rotated && n > 1)
        status = clamp_status(rotated);
    for (i = 0; i < n; ++i)
        diag[i] = b[i + i * n].real;
    scale_by_power(diag, n, e);
    sort_permutation(diag, n, 1, perm);
    for (i = 0; i < n; ++i)
        _tandra_store_el(w + i, diag[perm[i]]);
    if (z)
        for (j = 0; j < n; ++j)
            for (i = 0; i < n; ++i)
                c_put(z, rsz, csz, i, j, zz[i + perm[j] * n]);
    free(b < d ? b : d), free(scratch), free(perm), free(rot), free(active);
    return status;
}

/* ---- complex singular value decomposition ---------------------------------------------
 * One-sided Jacobi on the columns of W = A (m >= n), in rounds (one_sided_sweeps): for a pair, alpha = |w_p|^2,
 * beta = |w_q|^2 (tandra_array_sumsq over both parts' words), g = w_p^H w_q (c_dot);
 * a pair with |g| > m u2 sqrt(alpha beta) (and above 2^-900) has columns p and q of
 * W and of V rotated by the complex rotation of [[alpha, g], [conj g, beta]]. */
static void csvd_pair(void *ctx, size_t item, int worker)
{
    const svd_round *c = (const svd_round *)ctx;
    size_t m = c->m, n = c->n, p = c->p[item], q = c->q[item];
    tandra *scratch = c->scratch + (size_t)worker * C_ROTATE_SCRATCH * (m > n ? m : n);
    tandra_complex *wp = (tandra_complex *)c->w + p * m, *wq = (tandra_complex *)c->w + q * m;
    tandra alpha = tandra_array_sumsq((const tandra *)wp, 2 * m);
    tandra beta = tandra_array_sumsq((const tandra *)wq, 2 * m);
    tandra_complex g = c_dot(wp, wq, m);
    tandra abs_g = tandra_complex_abs(g);
    crotation cr;
    c->rotated[item] = 0;
    if (!worth_rotating(alpha, beta, abs_g, c->tol, c->floor_))
        return;
    cr = c_jacobi_rotation(alpha, beta, g, abs_g);
    c_rotate_columns(wp, wq, m, &cr, scratch);
    if (c->v)
        c_rotate_columns((tandra_complex *)c->v + p * n, (tandra_complex *)c->v + q * n, n, &cr,
                         scratch);
    c->rotated[item] = 1;
}

/* Completes the columns of the m x ncols U whose done[j] is 0 to an orthonormal set,
 * as complete_basis does: unit vectors e_k, two passes of Gram-Schmidt
 * (x <- x - (u_c^H x) u_c), kept when the residual's squared norm exceeds 1/(2m).
 * x holds m elements. */
static void c_complete_basis(size_t m, size_t ncols, tandra_complex *u, ptrdiff_t rsu,
                             ptrdiff_t csu, unsigned char *done, tandra_complex *x)
{
    size_t j, k = 0, tries, i, col;
    int pass;
    for (j = 0; j < ncols; ++j) {
        if (done[j])
            continue;
        for (tries = 0; tries < m; ++tries, k = (k + 1) % m) {
            tandra norm2;
            for (i = 0; i < m; ++i)
                x[i] = c_make(tandra_from_double(i == k ? 1.0 : 0.0), tandra_from_double(0.0));
            for (pass = 0; pass < 2; ++pass)
                for (col = 0; col < ncols; ++col) {
                    tandra_complex dot = c_zero();
                    if (!done[col])
                        continue;
                    for (i = 0; i < m; ++i)
                        dot = tandra_complex_add(
                            dot, tandra_complex_mul(c_conj(c_get(u, rsu, csu, i, col)), x[i]));
                    for (i = 0; i < m; ++i)
                        x[i] = tandra_complex_sub(x[i],
                                                  tandra_complex_mul(dot, c_get(u, rsu, csu, i, col)));
                }
            norm2 = tandra_array_sumsq((const tandra *)x, 2 * m);
            if (_mm_cvtsd_f64(norm2) > 0.5 / (double)m) {
                tandra norm = tandra_sqrt(norm2);
                for (i = 0; i < m; ++i)
                    c_put(u, rsu, csu, i, j,
                          c_make(tandra_div(x[i].real, norm), tandra_div(x[i].imag, norm)));
                done[j] = 1;
                k = (k + 1) % m;
                break;
            }
        }
    }
}

/* The decomposition of the m x n A' (m >= n): A' = A, or A^H when `wide` (A read
 * with its strides exchanged, conjugated).  s (n), U' (m x ucols; u NULL for none)
 * and V' (n x n; v NULL for none), written as U' and V'^H's conjugate transpose
 * (v's strides are V^H's exchanged) for A, and as conj(U') and V' for A^H: then
 * A = V' S U'^H, so u here is V^H's storage exchanged and v is U's. */
static int c_svd_tall(int wide, size_t m, size_t n, const tandra_complex *a, ptrdiff_t rsa,
                      ptrdiff_t csa, tandra *s, tandra_complex *u, ptrdiff_t rsu, ptrdiff_t csu,
                      size_t ucols, tandra_complex *v, ptrdiff_t rsv, ptrdiff_t csv)
{
    const double tol = (double)m * 0x1p-104, floor_ = 0x1p-900, negligible = 0x1p-400;
    const int workers = tandra_linalg_threads();
    const size_t longer = m > n ? m : n, half = n / 2 + 1;
    tandra_complex *wk, *vv;
    tandra *scratch, *sigma;
    size_t *perm, i, j, rotated;
    unsigned char *done = NULL, *flags;
    svd_round c;
    int e, status = TANDRA_LINALG_OK;
    wk = alloc_complex(m * n + n * n + longer);
    scratch = alloc_elements((size_t)workers * C_ROTATE_SCRATCH * longer + n);
    perm = (size_t *)malloc((n + 2 * half) * sizeof(size_t));
    flags = (unsigned char *)malloc(half);
    if (u)
        done = (unsigned char *)calloc(ucols ? ucols : 1, 1);
    if (!wk || !scratch || !perm || !flags || (u && !done)) {
        free(wk), free(scratch), free(perm), free(flags), free(done);
        return TANDRA_LINALG_ENOMEM;
    }
    vv = wk + m * n, sigma = scratch + (size_t)workers * C_ROTATE_SCRATCH * longer;
    for (j = 0; j < n; ++j)
        for (i = 0; i < m; ++i) {
            tandra_complex x = c_get(a, rsa, csa, i, j);
            wk[i + j * m] = wide ? c_conj(x) : x;
        }
    if (!finite_words((const tandra *)wk, 2 * m * n)) {
        tandra_complex nan = c_make(nan_pair(), nan_pair());
        for (i = 0; i < n; ++i)
            _tandra_store_el(s + i, nan_pair());
        if (u)
            c_fill(u, rsu, csu, m, ucols, nan);
        if (v)
            c_fill(v, rsv, csv, n, n, nan);
        free(wk), free(scratch), free(perm), free(flags), free(done);
        return clamp_status(n);
    }
    e = scale_exponent((const tandra *)wk, 2 * m * n);
    scale_by_power((tandra *)wk, 2 * m * n, -e);
    if (n > 1)
        status = c_svd_start_in_double(m, n, wk, vv);
    else
        c_identity(vv, n);
    if (status != TANDRA_LINALG_OK) {
        free(wk), free(scratch), free(perm), free(flags), free(done);
        return status;
    }
    c.m = m, c.n = n, c.w = wk, c.v = v ? vv : NULL;
    c.tol = tol, c.floor_ = floor_, c.rotated = flags, c.scratch = scratch;
    rotated = one_sided_sweeps(&c, csvd_pair, MAX_SWEEPS, perm + n,
                               round_workers(2 * m * n, workers));
    if (rotated)
        status = clamp_status(rotated);
    for (j = 0; j < n; ++j)
        sigma[j] = tandra_sqrt(tandra_array_sumsq((const tandra *)(wk + j * m), 2 * m));
    sort_permutation(sigma, n, -1, perm);
    if (u) {
        for (j = 0; j < n; ++j) {
            tandra sj = sigma[perm[j]];
            const tandra_complex *col = wk + perm[j] * m;
            if (!(_mm_cvtsd_f64(sj) >= negligible))
                continue;
            for (i = 0; i < m; ++i) {
                tandra_complex x = c_make(tandra_div(col[i].real, sj), tandra_div(col[i].imag, sj));
                c_put(u, rsu, csu, i, j, wide ? c_conj(x) : x);
            }
            done[j] = 1;
        }
        c_complete_basis(m, ucols, u, rsu, csu, done, wk + m * n + n * n);
    }
    scale_by_power(sigma, n, e);
    for (j = 0; j < n; ++j)
        _tandra_store_el(s + j, sigma[perm[j]]);
    if (v)
        for (j = 0; j < n; ++j)
            for (i = 0; i < n; ++i) {
                tandra_complex x = vv[i + perm[j] * n];
                c_put(v, rsv, csv, i, j, wide ? x : c_conj(x));
            }
    free(wk), free(scratch), free(perm), free(flags), free(done);
    return status;
}

int tandra_complex_gesvd(int job, size_t m, size_t n, const tandra_complex *a, ptrdiff_t rsa,
                         ptrdiff_t csa, tandra *s, tandra_complex *u, ptrdiff_t rsu,
                         ptrdiff_t csu, tandra_complex *vt, ptrdiff_t rsvt, ptrdiff_t csvt)
{
    size_t k = m < n ? m : n;
    int vectors = job != TANDRA_SVD_VALUES;
    if (job != TANDRA_SVD_VALUES && job != TANDRA_SVD_THIN && job != TANDRA_SVD_FULL)
        return TANDRA_LINALG_EINVAL;
    if (m >= n) /* U m x (k or m); V^H n x n holds conj(V) with its strides exchanged */
        return c_svd_tall(0, m, n, a, rsa, csa, s, vectors ? u : NULL, rsu, csu,
                          job == TANDRA_SVD_FULL ? m : k, vectors ? vt : NULL, csvt, rsvt);
    /* A^H = U' S V'^H gives A = V' S U'^H: U = V' (m x m), V^H = U'^H, that is
     * conj(U') (n x k or n x n) in V^H's storage with its strides exchanged */
    return c_svd_tall(1, n, m, a, csa, rsa, s, vectors ? vt : NULL, csvt, rsvt,
                      job == TANDRA_SVD_FULL ? n : k, vectors ? u : NULL, rsu, csu);
}

#include "tandra_fp_end.h"
