/* linalg_internal.h -- what the linear-algebra sources share: the
 * micro-kernel of one instruction-set level and its packed formats, the
 * thread pool, and the product without its aliasing check (for callers
 * that know their operands apart). */
#ifndef TANDRA_LINALG_INTERNAL_H
#define TANDRA_LINALG_INTERNAL_H

#include <stddef.h>

#include "tandra.h"
#include "tandra_linalg.h"

#ifdef __cplusplus
extern "C" { /* the benchmark calls the micro-kernels directly */
#endif

/* ---- micro-kernel ----------------------------------------------------------
 * Packed A panel: mr rows, for p = 0 .. kc-1 the mr high words then the mr
 * low words of column p (2 mr doubles per p; rows past the matrix are zero).
 * Packed B panel: nr columns, for each p the nr high words then the nr low
 * words of row p (2 nr doubles per p).
 * The kernel adds the kc terms a_ip b_pj (tandra_mul, then tandra_add to
 * the running sum, p increasing) to the mr x nr running sums held as high
 * words in shi and low words in slo (row i at offset i * lds), on the
 * operations' direct paths.  Where the scalar operations would branch (a
 * product or sum reaching 2^1023, the exact product's rescaling of a factor
 * above its split guard) the direct path differs; the caller keeps factors
 * above the guard away from the kernel and recomputes any sum whose words
 * are not both finite: an overflow on the direct path always leaves a NaN
 * or an infinity in the sum, which every later term keeps. */
typedef void (*tandra_gemm_ukernel)(size_t kc, const double *ap, const double *bp, double *shi,
                                    double *slo, size_t lds);

/* The complex product's micro-kernel.  Packed A panel: mr rows, for each p
 * the mr high words, the mr low words of the real parts, then those of the
 * imaginary parts (4 mr doubles per p); packed B panel: nr columns, for
 * each p likewise (4 nr doubles per p).  The running sums are four planes
 * `plane` doubles apart: real part's high words, its low words, imaginary
 * part's high words, its low words (row i at offset i * lds in each).  The
 * kernel adds the kc terms tandra_complex_mul(a_ip, b_pj) to them with
 * tandra_complex_add, p increasing, every operation on its direct path;
 * the caller keeps factors above the split guard away and recomputes any
 * sum with a word that is not finite, as for the real kernel: an overflow
 * on the direct path of any of the term's operations leaves a NaN or an
 * infinity in a part of the sum, which every later term keeps. */
typedef void (*tandra_complex_gemm_ukernel)(size_t kc, const double *ap, const double *bp,
                                            double *s, size_t lds, size_t plane);

/* The kernel of a product with one column of C (matrix-vector): tr rows
 * side by side in the lanes (a packed A panel of width tr), one column of B
 * packed as a panel of width 1 (for each p its high word, then its low
 * word); the running sums are tr contiguous high words and tr low words.
 * Each lane adds tandra_mul(a_ip, b_p) by tandra_add, p increasing, under
 * the real kernel's contract. */
typedef void (*tandra_gemv_ukernel)(size_t kc, const double *ap, const double *bp, double *shi,
                                    double *slo);

/* The complex product's kernel for one column of C: ctr rows in the lanes
 * (a packed complex A panel of width ctr), one column of B packed as a panel
 * of width 1 (for each p the four words of b_p); the running sums are the
 * four planes of the complex kernel, row i at offset i in each.  Each lane
 * adds tandra_complex_mul(a_ip, b_p) by tandra_complex_add, p increasing,
 * under the complex kernel's contract. */
typedef void (*tandra_complex_gemv_ukernel)(size_t kc, const double *ap, const double *bp,
                                            double *s, size_t plane);

/* A level's kernels and their tiles (real: mr x nr, complex: cmr x cnr,
 * one column: tr and ctr rows). */
typedef struct {
    int mr, nr;
    tandra_gemm_ukernel kernel;
    int cmr, cnr;
    tandra_complex_gemm_ukernel ckernel;
    int tr;
    tandra_gemv_ukernel gemv_kernel;
    int ctr;
    tandra_complex_gemv_ukernel cgemv_kernel;
} tandra_gemm_level;

void tandra_gemm_level_sse2(tandra_gemm_level *lv);
void tandra_gemm_level_avx2(tandra_gemm_level *lv);
void tandra_gemm_level_avx512(tandra_gemm_level *lv);

/* The kernels of the array layer's current level. */
const tandra_gemm_level *_tandra_gemm_current_level(void);

/* Packs rows [r0, r0 + rows) x columns [c0, c0 + cols) of a strided real
 * matrix as panels of `width` rows (zero rows past `rows`), the form of
 * the packed A panel: in panel t (rows t width ..), column p's width high
 * words at dst + t step cols + step p and its width low words right after
 * them; step >= 2 width leaves room between columns for the imaginary
 * parts of a complex panel.  A packed B panel is the packing of B's
 * transpose (strides exchanged).  negate packs -x (the update form's A).
 * Returns whether a high word exceeds the exact product's split guard
 * (6.7e299). */
int _tandra_pack_panels(const tandra *x, ptrdiff_t rs, ptrdiff_t cs, size_t r0, size_t rows,
                        size_t c0, size_t cols, int width, size_t step, int negate, double *dst);

/* The largest tile of any level (the drivers' tile buffers). */
enum { TANDRA_GEMM_MR_MAX = 8, TANDRA_GEMM_NR_MAX = 16 };

/* ---- thread pool ------------------------------------------------------------
 * Runs task(ctx, item, worker) for every item in [0, nitems) on at most
 * nworkers threads, the caller's own included; worker ids are below
 * nworkers (the caller is 0).  Items go to whichever thread is free, so a
 * task's result must not depend on the thread that runs it.  A pool busy
 * with another call (another user thread, or a task calling back in) is not
 * waited for: the caller then runs every item itself. */
typedef void (*tandra_pool_task)(void *ctx, size_t item, int worker);
void _tandra_pool_run(tandra_pool_task task, void *ctx, size_t nitems, int nworkers);

/* ---- work buffers kept per thread (scratch.c) --------------------------------
 * malloc and free for the large work buffers of the products and factorizations:
 * a freed buffer stays with the thread for its next request, so that repeated
 * calls do not map and fault in fresh pages.  A buffer from _tandra_scratch_alloc
 * must be given back to _tandra_scratch_free (on any thread), never to free. */
void *_tandra_scratch_alloc(size_t bytes);
void _tandra_scratch_free(void *p);

/* ---- threads over blocks of C ----------------------------------------------
 * Cuts an m x n C into blocks of mc x nc (the last ones smaller) and runs
 * task(ctx, i0, mm, j0, nn, scratch) for the block of rows [i0, i0 + mm)
 * and columns [j0, j0 + nn) of each, on the pool (on the calling thread
 * alone when `serial`), with scratch_doubles doubles of the running
 * thread's own scratch.  A block's result must depend on the block only.
 * Returns 0, or TANDRA_LINALG_ENOMEM before any task ran. */
typedef void (*tandra_block_task)(void *ctx, size_t i0, size_t mm, size_t j0, size_t nn,
                                  double *scratch);
int _tandra_run_blocks(size_t m, size_t n, size_t mc, size_t nc, int serial,
                       size_t scratch_doubles, tandra_block_task task, void *ctx);

/* ---- the product for internal callers ------------------------------------- */
int _tandra_gemm_noalias(size_t m, size_t n, size_t k, tandra alpha, const tandra *a,
                         ptrdiff_t rsa, ptrdiff_t csa, const tandra *b, ptrdiff_t rsb,
                         ptrdiff_t csb, tandra beta, tandra *c, ptrdiff_t rsc, ptrdiff_t csc);

/* C <- C - A B (A m x k, B k x n, C m x n, apart from A and B): element
 * (i, j) is, operation for operation,
 *     s = c_ij;
 *     for (p = 0; p < k; ++p)
 *         s = tandra_add(s, tandra_mul(tandra_neg(a_ip), b_pj));
 *     c_ij = s;
 * at every level, block size and thread count.  The sums start from C, so a
 * chain of updates over consecutive slices of p is the single loop over
 * all of them: the factorizations' bits do not depend on their blocking.
 * Returns 0 or TANDRA_LINALG_ENOMEM (C not written). */
int _tandra_gemm_update(size_t m, size_t n, size_t k, const tandra *a, ptrdiff_t rsa,
                        ptrdiff_t csa, const tandra *b, ptrdiff_t rsb, ptrdiff_t csb, tandra *c,
                        ptrdiff_t rsc, ptrdiff_t csc);

/* Whether two strided matrices of elements of elsize bytes (strides in
 * elements) may share a byte: their address ranges meet. */
int _tandra_spans_overlap(size_t elsize, const void *x, size_t xr, size_t xc, ptrdiff_t xrs,
                          ptrdiff_t xcs, const void *y, size_t yr, size_t yc, ptrdiff_t yrs,
                          ptrdiff_t ycs);

/* Elements are read and written unaligned: a strided view need only be
 * aligned as a double. */
static inline tandra _tandra_load_el(const tandra *p)
{
    return _mm_loadu_pd((const double *)p);
}

static inline void _tandra_store_el(tandra *p, tandra x)
{
    _mm_storeu_pd((double *)p, x);
}

/* The special values of alpha and beta: both words zero (of either sign),
 * and exactly (1, 0). */
static inline int _tandra_is_zero(tandra x)
{
    double hi, lo;
    tandra_extract(x, &hi, &lo);
    return hi == 0.0 && lo == 0.0;
}

static inline int _tandra_is_one(tandra x)
{
    double hi, lo;
    tandra_extract(x, &hi, &lo);
    return hi == 1.0 && lo == 0.0;
}

/* The store of the product's contract: r = alpha s already formed, then
 * c <- r (beta zero: c not read), r + c (beta one) or r + beta c. */
static inline void _tandra_store_beta(tandra *c, tandra r, tandra beta)
{
    if (!_tandra_is_zero(beta))
        r = tandra_add(r, _tandra_is_one(beta) ? _tandra_load_el(c)
                                               : tandra_mul(beta, _tandra_load_el(c)));
    _tandra_store_el(c, r);
}

/* Element (i, j) of a strided matrix. */
static inline tandra *_tandra_at(tandra *a, ptrdiff_t rs, ptrdiff_t cs, size_t i, size_t j)
{
    return a + (ptrdiff_t)i * rs + (ptrdiff_t)j * cs;
}

static inline const tandra *_tandra_cat(const tandra *a, ptrdiff_t rs, ptrdiff_t cs, size_t i,
                                        size_t j)
{
    return a + (ptrdiff_t)i * rs + (ptrdiff_t)j * cs;
}

/* ---- Householder QR, real and complex ----------------------------------------
 * Both factorizations work in panels of this many columns (fixed, so the
 * bits do not depend on the level or the thread count). */
enum { TANDRA_QR_NB = 32 };

/* The 2-norm of the n elements of x at stride incx (in tandra), each
 * element `parts` consecutive tandra (1 real, 2 complex: real then
 * imaginary part): the square root of the sum of the squares of every part,
 * element by element in increasing index and part within an element, each
 * part first scaled by 2^-e, 2^e the power of two at the largest |high
 * word|, so that the squares neither overflow nor underflow (the scaling
 * is exact while the parts stay normal).  An infinite or NaN part gives the
 * unscaled sum (infinity or NaN).  All parts zero: zero.  Defined in qr.c. */
tandra _tandra_scaled_norm(size_t n, size_t parts, const tandra *x, ptrdiff_t incx);

/* ---- complex elements --------------------------------------------------------
 * Loaded and stored unaligned as _tandra_load_el does; (i, j) of a strided
 * matrix; "zero" as tandra_linalg.h's complex section says. */
static inline tandra_complex _tandra_cload_el(const tandra_complex *p)
{
    return _tandra_complex_make(_tandra_load_el(&p->real), _tandra_load_el(&p->imag));
}

static inline void _tandra_cstore_el(tandra_complex *p, tandra_complex x)
{
    _tandra_store_el(&p->real, x.real);
    _tandra_store_el(&p->imag, x.imag);
}

static inline tandra_complex *_tandra_cat_el(tandra_complex *a, ptrdiff_t rs, ptrdiff_t cs,
                                             size_t i, size_t j)
{
    return a + (ptrdiff_t)i * rs + (ptrdiff_t)j * cs;
}

static inline const tandra_complex *_tandra_ccat_el(const tandra_complex *a, ptrdiff_t rs,
                                                    ptrdiff_t cs, size_t i, size_t j)
{
    return a + (ptrdiff_t)i * rs + (ptrdiff_t)j * cs;
}

static inline int _tandra_cis_zero(tandra_complex x)
{
    return _tandra_is_zero(x.real) && _tandra_is_zero(x.imag);
}

/* (0, 0) + i (0, 0), every word +0. */
static inline tandra_complex _tandra_czero(void)
{
    return _tandra_complex_make(tandra_from_hi_lo(0.0, 0.0), tandra_from_hi_lo(0.0, 0.0));
}

/* C <- C - A B for complex matrices, as _tandra_gemm_update: element
 * (i, j) is
 *     s = c_ij;
 *     for (p = 0; p < k; ++p)
 *         s = tandra_complex_add(s, tandra_complex_mul(-a_ip, b_pj));
 *     c_ij = s;
 * -a_ip being both parts negated (tandra_neg: the sign bits), at every
 * level, block size and thread count.  Returns 0 or TANDRA_LINALG_ENOMEM
 * (C not written).  Defined in complex.c. */
int _tandra_complex_gemm_update(size_t m, size_t n, size_t k, const tandra_complex *a,
                                ptrdiff_t rsa, ptrdiff_t csa, const tandra_complex *b,
                                ptrdiff_t rsb, ptrdiff_t csb, tandra_complex *c, ptrdiff_t rsc,
                                ptrdiff_t csc);

/* ---- the LU driver, real and complex ------------------------------------------
 * The recursive LU with partial pivoting and the recursive triangular
 * solve, written once over elements of `elsize` bytes (strides in
 * elements).  An element type brings its unblocked algorithms, whose bits
 * the driver reproduces, and its update form of the product:
 *   columns(m, n, a, .., ipiv, offset, info): the unblocked LU of the
 *     m x n A, column by column (pivot, whole-row exchange, division by
 *     the pivot, rank-one update a_ik + (-l_ij) u_jk); a zero or NaN pivot
 *     at column j sets *info to offset + j + 1 unless already set;
 *   substitute(upper, unit, m, n, a, .., b, ..): A X = B by substitution,
 *     A m x m lower (forward) or upper (backward): row i of X is
 *     b_i / a_ii (b_i when unit), then b_r <- b_r + (-a_ri) x_i for the
 *     rows still to solve;
 *   update(m, n, k, a, .., b, .., c, ..): C <- C - A B with the terms
 *     (-a_ip) b_pj added one by one in increasing p from c_ij, the
 *     operation of the two algorithms above.
 * Every element then takes its terms in the unblocked order whichever
 * block they fall in, and the pivot searches see the same values: the
 * driver's bits are those of columns and substitute at any depth.  The
 * driver is in factor.c; columns and substitute are written once, in
 * lu_leaves.inc, over each element type's scalar operations. */
typedef struct {
    size_t elsize;
    /* the recursion's bases (any sizes give the same bits): triangles of
     * at most trsm_base rows by substitute, panels of at most lu_base
     * columns by columns */
    size_t trsm_base, lu_base;
    void (*columns)(size_t m, size_t n, void *a, ptrdiff_t rsa, ptrdiff_t csa, size_t *ipiv,
                    size_t offset, int *info);
    void (*substitute)(int upper, int unit, size_t m, size_t n, const void *a, ptrdiff_t rsa,
                       ptrdiff_t csa, void *b, ptrdiff_t rsb, ptrdiff_t csb);
    int (*update)(size_t m, size_t n, size_t k, const void *a, ptrdiff_t rsa, ptrdiff_t csa,
                  const void *b, ptrdiff_t rsb, ptrdiff_t csb, void *c, ptrdiff_t rsc,
                  ptrdiff_t csc);
} tandra_lu_ops;

/* Exchanges rows i and p of a strided matrix's first ncols columns, the
 * elements' bytes as they are. */
void _tandra_swap_rows(size_t elsize, void *a, ptrdiff_t rs, ptrdiff_t cs, size_t i, size_t p,
                       size_t ncols);

/* A X = B from the left (A m x m lower or upper, unit or not, B m x n
 * overwritten), recursive halves over ops->substitute and ops->update.
 * Returns 0 or TANDRA_LINALG_ENOMEM. */
int _tandra_trsm_left(const tandra_lu_ops *ops, int upper, int unit, size_t m, size_t n,
                      const void *a, ptrdiff_t rsa, ptrdiff_t csa, void *b, ptrdiff_t rsb,
                      ptrdiff_t csb);

/* P A = L U in place for the m x n A, ipiv[0 .. min(m, n)) 0-based; the
 * bits of ops->columns.  Returns 0, the 1-based index of the first zero or
 * NaN pivot (the factorization completed), or TANDRA_LINALG_ENOMEM. */
int _tandra_lu_factor(const tandra_lu_ops *ops, size_t m, size_t n, void *a, ptrdiff_t rsa,
                      ptrdiff_t csa, size_t *ipiv);

/* A X = B from _tandra_lu_factor's factors of the n x n A: B's rows
 * exchanged as ipiv says, then L Y = B (unit lower) and U X = Y, each by
 * _tandra_trsm_left.  Returns 0 or TANDRA_LINALG_ENOMEM. */
int _tandra_lu_solve(const tandra_lu_ops *ops, size_t n, size_t nrhs, const void *a,
                     ptrdiff_t rsa, ptrdiff_t csa, const size_t *ipiv, void *b, ptrdiff_t rsb,
                     ptrdiff_t csb);

#ifdef __cplusplus
}
#endif

#endif /* TANDRA_LINALG_INTERNAL_H */
