/* factor.c -- triangular solves, the symmetric rank-k update, and the LU and
 * Cholesky factorizations
 * (contracts and error bounds in tandra_linalg.h).
 *
 * Block edges depend on the sizes only, and the work off the small diagonal
 * blocks is tandra_gemm or its update form C <- C - A B
 * (_tandra_gemm_update), so the bits are those of one fixed sequence of
 * scalar operations at every level and thread count.  The triangular solve,
 * the LU and the Cholesky factorization go further: every element takes its
 * terms through _tandra_gemm_update's operation, in the order the unblocked
 * algorithm gives them, whichever block they fall in, so their bits are
 * those of the unblocked algorithm, whatever the blocking.  The recursive
 * LU and triangular solve are written once over an element size and a
 * table of the element's algorithms (linalg_internal.h): the complex LU
 * (complex.c) runs the same driver. */
#include <stdlib.h>
#include <string.h>

#include "linalg_internal.h"
#include "tandra_utils.h"

#include "tandra_fp_begin.h"

enum {
    NB = 32,        /* the rank-k update's block columns */
    TRSM_BASE = 16, /* triangles of at most this order: substitution */
    LU_BASE = 8     /* panels of at most this many columns: column by column */
};

static const tandra *cat(const tandra *a, ptrdiff_t rs, ptrdiff_t cs, size_t i, size_t j)
{
    return _tandra_cat(a, rs, cs, i, j);
}

static tandra *at(tandra *a, ptrdiff_t rs, ptrdiff_t cs, size_t i, size_t j)
{
    return _tandra_at(a, rs, cs, i, j);
}

static tandra get(const tandra *a, ptrdiff_t rs, ptrdiff_t cs, size_t i, size_t j)
{
    return _tandra_load_el(cat(a, rs, cs, i, j));
}

static void put(tandra *a, ptrdiff_t rs, ptrdiff_t cs, size_t i, size_t j, tandra x)
{
    _tandra_store_el(at(a, rs, cs, i, j), x);
}

/* x - l u as tandra_add(x, tandra_mul(-l, u)): the term of
 * _tandra_gemm_update, so that the scalar parts and the products agree. */
static tandra minus_product(tandra x, tandra l, tandra u)
{
    return tandra_add(x, tandra_mul(tandra_neg(l), u));
}

/* ---- the real element's unblocked LU and substitution ------------------------------ */

/* Whether |x| beats the best so far |best| as a pivot: larger, or NaN
 * where the best is not. */
static int better_pivot(tandra x, tandra best)
{
    if (tandra_isnan(x))
        return !tandra_isnan(best);
    return !tandra_isnan(best) && tandra_gt(tandra_abs(x), tandra_abs(best));
}

typedef tandra lu_el;

static int el_is_zero(tandra x)
{
    return _tandra_is_zero(x);
}

static int el_is_nan(tandra x)
{
    return tandra_isnan(x);
}

static tandra el_div(tandra x, tandra y)
{
    return tandra_div(x, y);
}

#include "lu_leaves.inc"

static int real_update(size_t m, size_t n, size_t k, const void *a, ptrdiff_t rsa, ptrdiff_t csa,
                       const void *b, ptrdiff_t rsb, ptrdiff_t csb, void *c, ptrdiff_t rsc,
                       ptrdiff_t csc)
{
    return _tandra_gemm_update(m, n, k, (const tandra *)a, rsa, csa, (const tandra *)b, rsb, csb,
                               (tandra *)c, rsc, csc);
}

/* The real element's LU driver. */
static const tandra_lu_ops real_ops = {sizeof(tandra), TRSM_BASE, LU_BASE, lu_columns,
                                       substitute, real_update};

static int trsm_left(int upper, int unit, size_t m, size_t n, const tandra *a, ptrdiff_t rsa,
                     ptrdiff_t csa, tandra *b, ptrdiff_t rsb, ptrdiff_t csb)
{
    return _tandra_trsm_left(&real_ops, upper, unit, m, n, a, rsa, csa, b, rsb, csb);
}

/* ---- the LU driver, for every element type ---------------------------------------- */

/* Element (i, j) of a strided matrix of the driver's elements. */
static void *el_at(const tandra_lu_ops *ops, void *a, ptrdiff_t rs, ptrdiff_t cs, size_t i,
                   size_t j)
{
    return (char *)a + ((ptrdiff_t)i * rs + (ptrdiff_t)j * cs) * (ptrdiff_t)ops->elsize;
}

static const void *el_cat(const tandra_lu_ops *ops, const void *a, ptrdiff_t rs, ptrdiff_t cs,
                          size_t i, size_t j)
{
    return (const char *)a + ((ptrdiff_t)i * rs + (ptrdiff_t)j * cs) * (ptrdiff_t)ops->elsize;
}

void _tandra_swap_rows(size_t elsize, void *a, ptrdiff_t rs, ptrdiff_t cs, size_t i, size_t p,
                       size_t ncols)
{
    unsigned char t[sizeof(tandra_complex)]; /* the largest element */
    const ptrdiff_t es = (ptrdiff_t)elsize;
    size_t j;
    for (j = 0; j < ncols; ++j) {
        unsigned char *x = (unsigned char *)a + ((ptrdiff_t)i * rs + (ptrdiff_t)j * cs) * es;
        unsigned char *y = (unsigned char *)a + ((ptrdiff_t)p * rs + (ptrdiff_t)j * cs) * es;
        memcpy(t, x, elsize);
        memcpy(x, y, elsize);
        memcpy(y, t, elsize);
    }
}

/* A X = B from the left, A m x m, B m x n, alpha already applied:
 * recursive halves down to ops->trsm_base.  Lower: X1, then B2 <- B2 - A21 X1,
 * then X2.  Upper: X2 first, then B1 <- B1 - A12 X2 with A12's columns and
 * X2's rows taken backwards (negative strides), so that each element's
 * terms still come in the backward substitution's order, then X1. */
int _tandra_trsm_left(const tandra_lu_ops *ops, int upper, int unit, size_t m, size_t n,
                      const void *a, ptrdiff_t rsa, ptrdiff_t csa, void *b, ptrdiff_t rsb,
                      ptrdiff_t csb)
{
    size_t m1 = m / 2, m2 = m - m1;
    const void *a22 = el_cat(ops, a, rsa, csa, m1, m1);
    void *b2 = el_at(ops, b, rsb, csb, m1, 0);
    int status;
    if (m <= ops->trsm_base || n == 0) {
        ops->substitute(upper, unit, m, n, a, rsa, csa, b, rsb, csb);
        return TANDRA_LINALG_OK;
    }
    if (!upper) {
        status = _tandra_trsm_left(ops, 0, unit, m1, n, a, rsa, csa, b, rsb, csb);
        if (status == TANDRA_LINALG_OK)
            status = ops->update(m2, n, m1, el_cat(ops, a, rsa, csa, m1, 0), rsa, csa, b, rsb,
                                 csb, b2, rsb, csb);
        if (status == TANDRA_LINALG_OK)
            status = _tandra_trsm_left(ops, 0, unit, m2, n, a22, rsa, csa, b2, rsb, csb);
        return status;
    }
    status = _tandra_trsm_left(ops, 1, unit, m2, n, a22, rsa, csa, b2, rsb, csb);
    if (status == TANDRA_LINALG_OK)
        status = ops->update(m1, n, m2, el_cat(ops, a, rsa, csa, 0, m - 1), rsa, -csa,
                             el_at(ops, b, rsb, csb, m - 1, 0), -rsb, csb, b, rsb, csb);
    if (status == TANDRA_LINALG_OK)
        status = _tandra_trsm_left(ops, 1, unit, m1, n, a, rsa, csa, b, rsb, csb);
    return status;
}

/* Exchanges rows k and ipiv[k], k in [k0, k1) in turn, in columns [c0, c1). */
static void apply_pivots(const tandra_lu_ops *ops, void *a, ptrdiff_t rs, ptrdiff_t cs,
                         const size_t *ipiv, size_t k0, size_t k1, size_t c0, size_t c1)
{
    size_t k;
    for (k = k0; k < k1; ++k)
        if (ipiv[k] != k)
            _tandra_swap_rows(ops->elsize, el_at(ops, a, rs, cs, 0, c0), rs, cs, k, ipiv[k],
                              c1 - c0);
}

/* The recursive LU (the left half of the columns, then the right half's
 * rows exchanged, U12 = L11^-1 A12, A22 <- A22 - L21 U12 and the LU of
 * A22, whose exchanges then reach L21).  Each element receives the terms
 * l_ik u_kj in increasing k, as in ops->columns, and the pivots see the
 * same values: the bits are ops->columns' at any depth. */
static int lu_recursive(const tandra_lu_ops *ops, size_t m, size_t n, void *a, ptrdiff_t rsa,
                        ptrdiff_t csa, size_t *ipiv, size_t offset, int *info)
{
    size_t kmax = m < n ? m : n, n1, n2, i;
    int status;
    if (n <= ops->lu_base || kmax == 0) {
        ops->columns(m, n, a, rsa, csa, ipiv, offset, info);
        return TANDRA_LINALG_OK;
    }
    n1 = kmax <= ops->lu_base ? kmax : kmax / 2;
    n2 = n - n1;
    status = lu_recursive(ops, m, n1, a, rsa, csa, ipiv, offset, info);
    if (status != TANDRA_LINALG_OK)
        return status;
    apply_pivots(ops, a, rsa, csa, ipiv, 0, n1, n1, n);
    status = _tandra_trsm_left(ops, 0, 1, n1, n2, a, rsa, csa, el_at(ops, a, rsa, csa, 0, n1), rsa,
                               csa);
    if (status != TANDRA_LINALG_OK || m == n1)
        return status;
    status = ops->update(m - n1, n2, n1, el_cat(ops, a, rsa, csa, n1, 0), rsa, csa,
                         el_cat(ops, a, rsa, csa, 0, n1), rsa, csa, el_at(ops, a, rsa, csa, n1, n1),
                         rsa, csa);
    if (status == TANDRA_LINALG_OK)
        status = lu_recursive(ops, m - n1, n2, el_at(ops, a, rsa, csa, n1, n1), rsa, csa,
                              ipiv + n1, offset + n1, info);
    if (status != TANDRA_LINALG_OK)
        return status;
    for (i = n1; i < kmax; ++i)
        ipiv[i] += n1;
    apply_pivots(ops, a, rsa, csa, ipiv, n1, kmax, 0, n1);
    return TANDRA_LINALG_OK;
}

int _tandra_lu_factor(const tandra_lu_ops *ops, size_t m, size_t n, void *a, ptrdiff_t rsa,
                      ptrdiff_t csa, size_t *ipiv)
{
    int info = 0;
    int status = lu_recursive(ops, m, n, a, rsa, csa, ipiv, 0, &info);
    return status != TANDRA_LINALG_OK ? status : info;
}

int _tandra_lu_solve(const tandra_lu_ops *ops, size_t n, size_t nrhs, const void *a,
                     ptrdiff_t rsa, ptrdiff_t csa, const size_t *ipiv, void *b, ptrdiff_t rsb,
                     ptrdiff_t csb)
{
    int status;
    apply_pivots(ops, b, rsb, csb, ipiv, 0, n, 0, nrhs);
    status = _tandra_trsm_left(ops, 0, 1, n, nrhs, a, rsa, csa, b, rsb, csb);
    if (status != TANDRA_LINALG_OK)
        return status;
    return _tandra_trsm_left(ops, 1, 0, n, nrhs, a, rsa, csa, b, rsb, csb);
}

/* ---- triangular solve, real ---------------------------------------------------------- */

int tandra_trsm(int side, int uplo, int diag, size_t m, size_t n, tandra alpha, const tandra *a,
                ptrdiff_t rsa, ptrdiff_t csa, tandra *b, ptrdiff_t rsb, ptrdiff_t csb)
{
    size_t i, j;
    if ((side != TANDRA_LEFT && side != TANDRA_RIGHT) ||
        (uplo != TANDRA_LOWER && uplo != TANDRA_UPPER) ||
        (diag != TANDRA_UNIT && diag != TANDRA_NONUNIT))
        return TANDRA_LINALG_EINVAL;
    if (m == 0 || n == 0)
        return TANDRA_LINALG_OK;
    if (!_tandra_is_one(alpha))
        for (i = 0; i < m; ++i)
            for (j = 0; j < n; ++j)
                put(b, rsb, csb, i, j, tandra_mul(alpha, get(b, rsb, csb, i, j)));
    if (side == TANDRA_LEFT)
        return trsm_left(uplo == TANDRA_UPPER, diag == TANDRA_UNIT, m, n, a, rsa, csa, b, rsb,
                         csb);
    /* X A = B is A^T X^T = B^T: the transposes are the strides exchanged,
     * and A^T's triangle is the other one */
    return trsm_left(uplo == TANDRA_LOWER, diag == TANDRA_UNIT, n, m, a, csa, rsa, b, csb, rsb);
}

/* ---- LU -------------------------------------------------------------------------- */

int tandra_getrf(size_t m, size_t n, tandra *a, ptrdiff_t rsa, ptrdiff_t csa, size_t *ipiv)
{
    return _tandra_lu_factor(&real_ops, m, n, a, rsa, csa, ipiv);
}

int tandra_getrs(size_t n, size_t nrhs, const tandra *a, ptrdiff_t rsa, ptrdiff_t csa,
                 const size_t *ipiv, tandra *b, ptrdiff_t rsb, ptrdiff_t csb)
{
    return _tandra_lu_solve(&real_ops, n, nrhs, a, rsa, csa, ipiv, b, rsb, csb);
}

/* ---- Cholesky ---------------------------------------------------------------------- */

/* ---- symmetric rank-k update ------------------------------------------------------
 * The lower triangle, block column by block column: the square diagonal
 * block is formed aside (tandra_gemm with beta zero gives r = alpha s) and
 * only its lower triangle stored with beta, so the upper triangle is never
 * read or written; the rest of the block column is tandra_gemm itself.
 * The block columns are the pool's items, largest first (a product of
 * order 200 has too few blocks of the product's own for two threads); the
 * products inside an item then run on its thread.  Every element is one
 * product's, so the bits do not depend on the threads. */
typedef struct {
    size_t n, k;
    tandra alpha, beta;
    const tandra *a;
    ptrdiff_t rsa, csa, rsc, csc;
    tandra *c;
    int *status; /* per block column */
} syrk_job;

static void syrk_block_column(void *ctx, size_t item, int worker)
{
    const syrk_job *sj = (const syrk_job *)ctx;
    const size_t n = sj->n, c0 = item * NB, cb = n - c0 < NB ? n - c0 : NB;
    const tandra *ac = cat(sj->a, sj->rsa, sj->csa, c0, 0);
    tandra *tmp = (tandra *)malloc(sizeof(tandra) * cb * cb);
    size_t i, j;
    int status;
    (void)worker;
    if (!tmp) {
        sj->status[item] = TANDRA_LINALG_ENOMEM;
        return;
    }
    status = _tandra_gemm_noalias(cb, cb, sj->k, sj->alpha, ac, sj->rsa, sj->csa, ac, sj->csa,
                                  sj->rsa, tandra_from_double(0.0), tmp, (ptrdiff_t)cb, 1);
    if (status == TANDRA_LINALG_OK) {
        for (i = 0; i < cb; ++i)
            for (j = 0; j <= i; ++j)
                _tandra_store_beta(at(sj->c, sj->rsc, sj->csc, c0 + i, c0 + j),
                                   _tandra_load_el(tmp + i * cb + j), sj->beta);
        if (c0 + cb < n)
            status = _tandra_gemm_noalias(n - c0 - cb, cb, sj->k, sj->alpha,
                                          cat(sj->a, sj->rsa, sj->csa, c0 + cb, 0), sj->rsa,
                                          sj->csa, ac, sj->csa, sj->rsa, sj->beta,
                                          at(sj->c, sj->rsc, sj->csc, c0 + cb, c0), sj->rsc,
                                          sj->csc);
    }
    free(tmp);
    sj->status[item] = status;
}

static int syrk_lower(size_t n, size_t k, tandra alpha, const tandra *a, ptrdiff_t rsa,
                      ptrdiff_t csa, tandra beta, tandra *c, ptrdiff_t rsc, ptrdiff_t csc)
{
    const size_t columns = (n + NB - 1) / NB;
    int *status = (int *)malloc(sizeof(int) * columns), result = TANDRA_LINALG_OK;
    int workers = tandra_linalg_threads();
    size_t item;
    syrk_job sj;
    if (!status)
        return TANDRA_LINALG_ENOMEM;
    sj.n = n, sj.k = k, sj.alpha = alpha, sj.beta = beta, sj.a = a, sj.rsa = rsa, sj.csa = csa;
    sj.c = c, sj.rsc = rsc, sj.csc = csc, sj.status = status;
    if ((double)n * (double)n * (double)k < 2.0 * 48 * 48 * 48)
        workers = 1; /* below the product's own serial threshold, twice */
    _tandra_pool_run(syrk_block_column, &sj, columns, workers);
    for (item = 0; item < columns; ++item)
        if (status[item] != TANDRA_LINALG_OK)
            result = status[item];
    free(status);
    return result;
}

int tandra_syrk(int uplo, size_t n, size_t k, tandra alpha, const tandra *a, ptrdiff_t rsa,
                ptrdiff_t csa, tandra beta, tandra *c, ptrdiff_t rsc, ptrdiff_t csc)
{
    tandra *copy = NULL;
    size_t i, j;
    int status;
    if (uplo != TANDRA_LOWER && uplo != TANDRA_UPPER)
        return TANDRA_LINALG_EINVAL;
    if (n == 0)
        return TANDRA_LINALG_OK;
    if (uplo == TANDRA_UPPER) { /* the upper triangle of C is the lower one of C^T */
        ptrdiff_t t = rsc;
        rsc = csc, csc = t;
    }
    /* A read before C is written, as tandra_gemm does */
    if (k > 0 && !_tandra_is_zero(alpha)) {
        copy = (tandra *)_tandra_scratch_alloc(sizeof(tandra) * n * k);
        if (!copy)
            return TANDRA_LINALG_ENOMEM;
        for (i = 0; i < n; ++i)
            for (j = 0; j < k; ++j)
                _tandra_store_el(copy + i * k + j, get(a, rsa, csa, i, j));
        a = copy, rsa = (ptrdiff_t)k, csa = 1;
    }
    status = syrk_lower(n, k, alpha, a, rsa, csa, beta, c, rsc, csc);
    _tandra_scratch_free(copy);
    return status;
}

/* The lower triangle of the order-q T gets T <- T - L L^T (L q x k, apart
 * from T), each element (i, r), i >= r, through the terms
 * tandra_mul(-l_rp, l_ip) in increasing p, the order of chol_columns:
 * halves recursively, the square block below the diagonal by the product's
 * update on its transpose (so that l_rp comes first), the diagonal blocks
 * of at most TRSM_BASE in scalar operations. */
static int lower_update(size_t q, size_t k, const tandra *l, ptrdiff_t rsl, ptrdiff_t csl,
                        tandra *t, ptrdiff_t rst, ptrdiff_t cst)
{
    size_t q1 = q / 2, i, r, p;
    int status;
    if (q <= TRSM_BASE) {
        for (i = 0; i < q; ++i)
            for (r = 0; r <= i; ++r) {
                tandra s = get(t, rst, cst, i, r);
                for (p = 0; p < k; ++p)
                    s = minus_product(s, get(l, rsl, csl, r, p), get(l, rsl, csl, i, p));
                put(t, rst, cst, i, r, s);
            }
        return TANDRA_LINALG_OK;
    }
    status = lower_update(q1, k, l, rsl, csl, t, rst, cst);
    /* T21^T <- T21^T - L1 L2^T */
    if (status == TANDRA_LINALG_OK)
        status = _tandra_gemm_update(q1, q - q1, k, l, rsl, csl, cat(l, rsl, csl, q1, 0), csl, rsl,
                                     at(t, rst, cst, q1, 0), cst, rst);
    if (status == TANDRA_LINALG_OK)
        status = lower_update(q - q1, k, cat(l, rsl, csl, q1, 0), rsl, csl,
                              at(t, rst, cst, q1, q1), rst, cst);
    return status;
}

/* The unblocked Cholesky factorization of the n x n A (the definition of
 * tandra_potrf's bits), column by column; returns 0 or the 1-based index
 * of the first pivot that is not positive. */
static int chol_columns(size_t n, tandra *a, ptrdiff_t rsa, ptrdiff_t csa)
{
    size_t j, i, k;
    for (j = 0; j < n; ++j) {
        tandra pivot = get(a, rsa, csa, j, j), l;
        if (!tandra_gt(pivot, tandra_from_double(0.0))) /* zero, negative or NaN */
            return (int)(j + 1);
        l = tandra_sqrt(pivot);
        put(a, rsa, csa, j, j, l);
        for (i = j + 1; i < n; ++i)
            put(a, rsa, csa, i, j, tandra_div(get(a, rsa, csa, i, j), l));
        for (k = j + 1; k < n; ++k) {
            tandra lkj = get(a, rsa, csa, k, j);
            for (i = k; i < n; ++i)
                put(a, rsa, csa, i, k, minus_product(get(a, rsa, csa, i, k), lkj,
                                                     get(a, rsa, csa, i, j)));
        }
    }
    return TANDRA_LINALG_OK;
}

/* The recursive Cholesky factorization: A11 = L11 L11^T, L21 = A21 L11^-T
 * (L11 L21^T = A21^T by the substitution, whose terms -l_jk l_ik come in
 * chol_columns' order), A22 <- A22 - L21 L21^T on its lower triangle, then
 * A22's factorization: chol_columns' bits at any depth.  Returns 0, the
 * 1-based index of the failed pivot, or TANDRA_LINALG_ENOMEM. */
static int chol_recursive(size_t n, tandra *a, ptrdiff_t rsa, ptrdiff_t csa)
{
    size_t n1 = n / 2, n2 = n - n1;
    tandra *a21 = at(a, rsa, csa, n1, 0), *a22 = at(a, rsa, csa, n1, n1);
    int status;
    if (n <= TRSM_BASE)
        return chol_columns(n, a, rsa, csa);
    status = chol_recursive(n1, a, rsa, csa);
    if (status == TANDRA_LINALG_OK)
        status = trsm_left(0, 0, n1, n2, a, rsa, csa, a21, csa, rsa);
    if (status == TANDRA_LINALG_OK)
        status = lower_update(n2, n1, a21, rsa, csa, a22, rsa, csa);
    if (status == TANDRA_LINALG_OK) {
        status = chol_recursive(n2, a22, rsa, csa);
        if (status > 0)
            status += (int)n1;
    }
    return status;
}

int tandra_potrf(size_t n, tandra *a, ptrdiff_t rsa, ptrdiff_t csa)
{
    return chol_recursive(n, a, rsa, csa);
}

int tandra_potrs(size_t n, size_t nrhs, const tandra *a, ptrdiff_t rsa, ptrdiff_t csa,
                 tandra *b, ptrdiff_t rsb, ptrdiff_t csb)
{
    int status = trsm_left(0, 0, n, nrhs, a, rsa, csa, b, rsb, csb);
    if (status != TANDRA_LINALG_OK)
        return status;
    return trsm_left(1, 0, n, nrhs, a, csa, rsa, b, rsb, csb);
}

#include "tandra_fp_end.h"
