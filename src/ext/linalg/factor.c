/* factor.c -- triangular solves, the symmetric rank-k update, and the LU and
 * Cholesky factorizations
 * (contracts and error bounds in tandra_linalg.h).
 *
 * Every routine works in blocks of NB whose edges depend on the sizes only;
 * the work inside a diagonal block is scalar, column by column, and the rest
 * is tandra_gemm, so the bits are those of one fixed sequence of scalar
 * operations at every level and thread count. */
#include <stdlib.h>

#include "linalg_internal.h"
#include "tandra_utils.h"

#include "tandra_fp_begin.h"

enum { NB = 64 };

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

static void swap_rows(tandra *a, ptrdiff_t rs, ptrdiff_t cs, size_t i, size_t p, size_t ncols)
{
    size_t j;
    for (j = 0; j < ncols; ++j) {
        tandra t = get(a, rs, cs, i, j);
        put(a, rs, cs, i, j, get(a, rs, cs, p, j));
        put(a, rs, cs, p, j, t);
    }
}

/* ---- triangular solve ---------------------------------------------------------- */

/* Substitution inside one diagonal block, rows [j0, j1) of A and B, for the
 * n columns of B: forward for a lower A, backward for an upper one. */
static void trsm_block(int upper, int unit, size_t j0, size_t j1, size_t n, const tandra *a,
                       ptrdiff_t rsa, ptrdiff_t csa, tandra *b, ptrdiff_t rsb, ptrdiff_t csb)
{
    size_t c, t, r;
    for (c = 0; c < n; ++c)
        for (t = 0; t < j1 - j0; ++t) {
            size_t i = upper ? j1 - 1 - t : j0 + t;
            tandra x = get(b, rsb, csb, i, c);
            if (!unit)
                x = tandra_div(x, get(a, rsa, csa, i, i));
            put(b, rsb, csb, i, c, x);
            if (upper) {
                for (r = j0; r < i; ++r)
                    put(b, rsb, csb, r, c,
                        tandra_sub(get(b, rsb, csb, r, c), tandra_mul(get(a, rsa, csa, r, i), x)));
            } else {
                for (r = i + 1; r < j1; ++r)
                    put(b, rsb, csb, r, c,
                        tandra_sub(get(b, rsb, csb, r, c), tandra_mul(get(a, rsa, csa, r, i), x)));
            }
        }
}

/* op(A) X = B from the left, A m x m, B m x n, alpha already applied. */
static int trsm_left(int upper, int unit, size_t m, size_t n, const tandra *a, ptrdiff_t rsa,
                     ptrdiff_t csa, tandra *b, ptrdiff_t rsb, ptrdiff_t csb)
{
    const tandra minus_one = tandra_from_double(-1.0), one = tandra_from_double(1.0);
    size_t done;
    for (done = 0; done < m;) {
        size_t jb = m - done < NB ? m - done : NB;
        int status;
        if (!upper) {
            size_t j0 = done, j1 = done + jb;
            trsm_block(0, unit, j0, j1, n, a, rsa, csa, b, rsb, csb);
            /* rows below the block: B2 <- B2 - A21 X1 */
            status = _tandra_gemm_noalias(m - j1, n, jb, minus_one, cat(a, rsa, csa, j1, j0), rsa,
                                          csa, cat(b, rsb, csb, j0, 0), rsb, csb, one,
                                          at(b, rsb, csb, j1, 0), rsb, csb);
        } else {
            size_t j1 = m - done, j0 = j1 - jb;
            trsm_block(1, unit, j0, j1, n, a, rsa, csa, b, rsb, csb);
            status = _tandra_gemm_noalias(j0, n, jb, minus_one, cat(a, rsa, csa, 0, j0), rsa, csa,
                                          cat(b, rsb, csb, j0, 0), rsb, csb, one, b, rsb, csb);
        }
        if (status != TANDRA_LINALG_OK)
            return status;
        done += jb;
    }
    return TANDRA_LINALG_OK;
}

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

/* Whether |x| beats the best so far |best| as a pivot: larger, or NaN
 * where the best is not. */
static int better_pivot(tandra x, tandra best)
{
    if (tandra_isnan(x))
        return !tandra_isnan(best);
    return !tandra_isnan(best) && tandra_gt(tandra_abs(x), tandra_abs(best));
}

int tandra_getrf(size_t m, size_t n, tandra *a, ptrdiff_t rsa, ptrdiff_t csa, size_t *ipiv)
{
    const tandra minus_one = tandra_from_double(-1.0), one = tandra_from_double(1.0);
    size_t kmax = m < n ? m : n, j0;
    int info = 0;
    for (j0 = 0; j0 < kmax; j0 += NB) {
        size_t jb = kmax - j0 < NB ? kmax - j0 : NB, j1 = j0 + jb, j, i, k;
        int status;
        /* the panel, columns [j0, j1), unblocked */
        for (j = j0; j < j1; ++j) {
            size_t p = j;
            tandra u;
            for (i = j + 1; i < m; ++i)
                if (better_pivot(get(a, rsa, csa, i, j), get(a, rsa, csa, p, j)))
                    p = i;
            ipiv[j] = p;
            if (p != j)
                swap_rows(a, rsa, csa, j, p, n);
            u = get(a, rsa, csa, j, j);
            if ((_tandra_is_zero(u) || tandra_isnan(u)) && info == 0)
                info = (int)(j + 1);
            if (!_tandra_is_zero(u))
                for (i = j + 1; i < m; ++i)
                    put(a, rsa, csa, i, j, tandra_div(get(a, rsa, csa, i, j), u));
            for (k = j + 1; k < j1; ++k) {
                tandra ujk = get(a, rsa, csa, j, k);
                for (i = j + 1; i < m; ++i)
                    put(a, rsa, csa, i, k,
                        tandra_sub(get(a, rsa, csa, i, k), tandra_mul(get(a, rsa, csa, i, j), ujk)));
            }
        }
        if (j1 >= n)
            continue;
        /* U12 = L11^-1 A12, then A22 <- A22 - L21 U12 */
        status = trsm_left(0, 1, jb, n - j1, cat(a, rsa, csa, j0, j0), rsa, csa,
                           at(a, rsa, csa, j0, j1), rsa, csa);
        if (status == TANDRA_LINALG_OK && j1 < m)
            status = _tandra_gemm_noalias(m - j1, n - j1, jb, minus_one, cat(a, rsa, csa, j1, j0),
                                          rsa, csa, cat(a, rsa, csa, j0, j1), rsa, csa, one,
                                          at(a, rsa, csa, j1, j1), rsa, csa);
        if (status != TANDRA_LINALG_OK)
            return status;
    }
    return info;
}

int tandra_getrs(size_t n, size_t nrhs, const tandra *a, ptrdiff_t rsa, ptrdiff_t csa,
                 const size_t *ipiv, tandra *b, ptrdiff_t rsb, ptrdiff_t csb)
{
    size_t i;
    int status;
    for (i = 0; i < n; ++i)
        if (ipiv[i] != i)
            swap_rows(b, rsb, csb, i, ipiv[i], nrhs);
    status = trsm_left(0, 1, n, nrhs, a, rsa, csa, b, rsb, csb);
    if (status != TANDRA_LINALG_OK)
        return status;
    return trsm_left(1, 0, n, nrhs, a, rsa, csa, b, rsb, csb);
}

/* ---- Cholesky ---------------------------------------------------------------------- */

/* ---- symmetric rank-k update ------------------------------------------------------
 * The lower triangle, block column by block column: the square diagonal
 * block is formed aside (tandra_gemm with beta zero gives r = alpha s) and
 * only its lower triangle stored with beta, so the upper triangle is never
 * read or written; the rest of the block column is tandra_gemm itself. */
static int syrk_lower(size_t n, size_t k, tandra alpha, const tandra *a, ptrdiff_t rsa,
                      ptrdiff_t csa, tandra beta, tandra *c, ptrdiff_t rsc, ptrdiff_t csc)
{
    tandra *tmp = (tandra *)malloc(sizeof(tandra) * NB * NB);
    size_t c0, i, j;
    int status = TANDRA_LINALG_OK;
    if (!tmp)
        return TANDRA_LINALG_ENOMEM;
    for (c0 = 0; c0 < n && status == TANDRA_LINALG_OK; c0 += NB) {
        size_t cb = n - c0 < NB ? n - c0 : NB;
        const tandra *ac = cat(a, rsa, csa, c0, 0);
        status = _tandra_gemm_noalias(cb, cb, k, alpha, ac, rsa, csa, ac, csa, rsa,
                                      tandra_from_double(0.0), tmp, (ptrdiff_t)cb, 1);
        if (status != TANDRA_LINALG_OK)
            break;
        for (i = 0; i < cb; ++i)
            for (j = 0; j <= i; ++j)
                _tandra_store_beta(at(c, rsc, csc, c0 + i, c0 + j),
                                   _tandra_load_el(tmp + i * cb + j), beta);
        if (c0 + cb < n)
            status = _tandra_gemm_noalias(n - c0 - cb, cb, k, alpha, cat(a, rsa, csa, c0 + cb, 0),
                                          rsa, csa, ac, csa, rsa, beta,
                                          at(c, rsc, csc, c0 + cb, c0), rsc, csc);
    }
    free(tmp);
    return status;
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
        copy = (tandra *)malloc(sizeof(tandra) * n * k);
        if (!copy)
            return TANDRA_LINALG_ENOMEM;
        for (i = 0; i < n; ++i)
            for (j = 0; j < k; ++j)
                _tandra_store_el(copy + i * k + j, get(a, rsa, csa, i, j));
        a = copy, rsa = (ptrdiff_t)k, csa = 1;
    }
    status = syrk_lower(n, k, alpha, a, rsa, csa, beta, c, rsc, csc);
    free(copy);
    return status;
}

int tandra_potrf(size_t n, tandra *a, ptrdiff_t rsa, ptrdiff_t csa)
{
    const tandra minus_one = tandra_from_double(-1.0), one = tandra_from_double(1.0);
    size_t j0;
    int status = TANDRA_LINALG_OK;
    for (j0 = 0; j0 < n && status == TANDRA_LINALG_OK; j0 += NB) {
        size_t jb = n - j0 < NB ? n - j0 : NB, j1 = j0 + jb, j, i, k;
        /* the diagonal block, unblocked and right-looking */
        for (j = j0; j < j1; ++j) {
            tandra pivot = get(a, rsa, csa, j, j), l;
            if (!tandra_gt(pivot, tandra_from_double(0.0))) { /* zero, negative or NaN */
                status = (int)(j + 1);
                break;
            }
            l = tandra_sqrt(pivot);
            put(a, rsa, csa, j, j, l);
            for (i = j + 1; i < j1; ++i)
                put(a, rsa, csa, i, j, tandra_div(get(a, rsa, csa, i, j), l));
            for (k = j + 1; k < j1; ++k) {
                tandra lkj = get(a, rsa, csa, k, j);
                for (i = k; i < j1; ++i)
                    put(a, rsa, csa, i, k,
                        tandra_sub(get(a, rsa, csa, i, k), tandra_mul(get(a, rsa, csa, i, j), lkj)));
            }
        }
        if (status != TANDRA_LINALG_OK || j1 == n)
            break;
        /* L21 = A21 L11^-T, solved as L11 L21^T = A21^T */
        status = trsm_left(0, 0, jb, n - j1, cat(a, rsa, csa, j0, j0), rsa, csa,
                           at(a, rsa, csa, j1, j0), csa, rsa);
        /* the trailing lower triangle: A22 <- A22 - L21 L21^T */
        if (status == TANDRA_LINALG_OK)
            status = syrk_lower(n - j1, jb, minus_one, cat(a, rsa, csa, j1, j0), rsa, csa, one,
                                at(a, rsa, csa, j1, j1), rsa, csa);
    }
    return status;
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
