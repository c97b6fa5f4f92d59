/* qr.c -- Householder QR: the factorization, forming and applying Q, and
 * least squares (contracts and error bounds in tandra_linalg.h).
 *
 * The reflectors are LAPACK's: H = I - tau v v^T with v_0 = 1, stored below
 * the diagonal.  The factorization works in panels of QR_NB columns whose
 * edges depend on the sizes only.  Inside a panel each reflector is made and
 * applied column by column in scalar operations; a panel's reflectors are
 * then gathered in the compact form H_0 H_1 ... H_{b-1} = I - V T V^T and
 * applied to the rest of the matrix by three calls of tandra_gemm.  Every
 * result is thus one fixed sequence of scalar operations, the same at every
 * level and thread count. */
#include <limits.h>
#include <math.h>
#include <stdlib.h>

#include "linalg_internal.h"
#include "tandra_complex.h" /* _tandra_ldexp_words */
#include "tandra_utils.h"

#include "tandra_fp_begin.h"

enum { QR_NB = TANDRA_QR_NB };

static tandra zero_dd(void) { return tandra_from_hi_lo(0.0, 0.0); }
static tandra one_dd(void) { return tandra_from_hi_lo(1.0, 0.0); }

/* ---- one reflector -------------------------------------------------------------- */

/* The scaled 2-norm shared with the complex QR (linalg_internal.h): for
 * parts = 1 the sum of squares x_0^2 + ... + x_{n-1}^2 in increasing index. */
tandra _tandra_scaled_norm(size_t n, size_t parts, const tandra *x, ptrdiff_t incx)
{
    double big = 0.0;
    int e;
    size_t i, p;
    tandra sum = zero_dd();
    for (i = 0; i < n; ++i)
        for (p = 0; p < parts; ++p) {
            double hi, lo;
            tandra_extract(_tandra_load_el(x + (ptrdiff_t)i * incx + (ptrdiff_t)p), &hi, &lo);
            if (!(fabs(hi) <= big)) /* also takes a NaN, which stays */
                big = fabs(hi);
        }
    if (big == 0.0)
        return zero_dd();
    e = isfinite(big) ? ilogb(big) : 0;
    for (i = 0; i < n; ++i)
        for (p = 0; p < parts; ++p) {
            tandra xi =
                _tandra_ldexp_words(_tandra_load_el(x + (ptrdiff_t)i * incx + (ptrdiff_t)p), -e);
            sum = tandra_add(sum, tandra_mul(xi, xi));
        }
    return _tandra_ldexp_words(tandra_sqrt(sum), e);
}

/* Makes H = I - tau v v^T with H (alpha, x)^T = (beta, 0)^T for the n
 * elements alpha = x_0, x_1 .. x_{n-1} at stride incx: v_0 = 1 and
 * v_i = x_i / (alpha - beta) overwrite x_i, beta overwrites alpha, and tau
 * is returned.  beta = -sign(alpha) ||x||_2 (the sign that keeps
 * alpha - beta free of cancellation), tau = (beta - alpha) / beta.  When
 * x_1 .. x_{n-1} are all zero, H = I: tau = 0 and nothing changes. */
static tandra make_reflector(size_t n, tandra *x, ptrdiff_t incx)
{
    tandra alpha, beta, norm, denom;
    double alpha_hi, alpha_lo;
    size_t i;
    int tail_zero = 1;
    for (i = 1; i < n && tail_zero; ++i)
        tail_zero = _tandra_is_zero(_tandra_load_el(x + (ptrdiff_t)i * incx));
    if (tail_zero)
        return zero_dd();
    alpha = _tandra_load_el(x);
    norm = _tandra_scaled_norm(n, 1, x, incx);
    tandra_extract(alpha, &alpha_hi, &alpha_lo);
    beta = signbit(alpha_hi) ? norm : tandra_neg(norm);
    denom = tandra_sub(alpha, beta);
    for (i = 1; i < n; ++i)
        _tandra_store_el(x + (ptrdiff_t)i * incx,
                         tandra_div(_tandra_load_el(x + (ptrdiff_t)i * incx), denom));
    _tandra_store_el(x, beta);
    return tandra_div(tandra_sub(beta, alpha), beta);
}

/* c <- H^T c = H c for the reflector (v, tau) of n rows, v_0 = 1 implied:
 * w = c_0 + sum_{i>0} v_i c_i (increasing i), t = tau w, c_0 <- c_0 - t,
 * c_i <- c_i - v_i t. */
static void apply_reflector(size_t n, const tandra *v, ptrdiff_t incv, tandra tau, tandra *c,
                            ptrdiff_t incc)
{
    tandra w = _tandra_load_el(c), t;
    size_t i;
    for (i = 1; i < n; ++i)
        w = tandra_add(w, tandra_mul(_tandra_load_el(v + (ptrdiff_t)i * incv),
                                     _tandra_load_el(c + (ptrdiff_t)i * incc)));
    t = tandra_mul(tau, w);
    _tandra_store_el(c, tandra_sub(_tandra_load_el(c), t));
    for (i = 1; i < n; ++i)
        _tandra_store_el(c + (ptrdiff_t)i * incc,
                         tandra_sub(_tandra_load_el(c + (ptrdiff_t)i * incc),
                                    tandra_mul(_tandra_load_el(v + (ptrdiff_t)i * incv), t)));
}

/* ---- a block of reflectors ---------------------------------------------------------
 * The b reflectors of columns [j0, j0 + b) of A, rows [j0, m), as
 * H_0 ... H_{b-1} = I - V T V^T: V (rows x b, column-major) holds the
 * vectors with their zeros and unit diagonal written out, so tandra_gemm
 * can take it whole; T (b x b, column-major, zero below the diagonal) is
 * upper triangular with t_cc = tau_c and
 *     T[0:c, c] = -tau_c T[0:c, 0:c] G[0:c, c],   G = V^T V (by tandra_gemm),
 * each element of the product summed in increasing index. */
typedef struct {
    size_t rows, b;
    tandra *v, *t, *g;
} block;

static void block_form(block *blk, size_t rows, size_t b, const tandra *a, ptrdiff_t rsa,
                       ptrdiff_t csa, const tandra *tau, int *status)
{
    size_t i, c, r, q;
    blk->rows = rows, blk->b = b;
    for (c = 0; c < b; ++c)
        for (i = 0; i < rows; ++i)
            _tandra_store_el(blk->v + c * rows + i,
                             i < c    ? zero_dd()
                             : i == c ? one_dd()
                                      : _tandra_load_el(_tandra_cat(a, rsa, csa, i, c)));
    *status = _tandra_gemm_noalias(b, b, rows, one_dd(), blk->v, (ptrdiff_t)rows, 1, blk->v, 1,
                                   (ptrdiff_t)rows, zero_dd(), blk->g, 1, (ptrdiff_t)b);
    if (*status != TANDRA_LINALG_OK)
        return;
    for (c = 0; c < b; ++c) {
        tandra tau_c = _tandra_load_el(tau + c);
        for (r = 0; r < b; ++r)
            _tandra_store_el(blk->t + c * b + r, zero_dd());
        for (r = 0; r < c; ++r) {
            tandra w = zero_dd();
            for (q = r; q < c; ++q)
                w = tandra_add(w, tandra_mul(_tandra_load_el(blk->t + q * b + r),
                                             _tandra_load_el(blk->g + c * b + q)));
            _tandra_store_el(blk->t + c * b + r, tandra_neg(tandra_mul(tau_c, w)));
        }
        _tandra_store_el(blk->t + c * b + c, tau_c);
    }
}

/* C <- (I - V op(T) V^T) C for C rows x ncols (rows = the block's rows);
 * op(T) = T^T when trans (applying the block's transpose).  By tandra_gemm:
 * W = V^T C, W2 = op(T) W, C <- C - V W2.  w and w2 hold b x ncols. */
static int block_apply(const block *blk, int trans, size_t ncols, tandra *c, ptrdiff_t rsc,
                       ptrdiff_t csc, tandra *w, tandra *w2)
{
    const size_t rows = blk->rows, b = blk->b;
    ptrdiff_t rst = trans ? (ptrdiff_t)b : 1, cst = trans ? 1 : (ptrdiff_t)b;
    int status;
    if (ncols == 0 || b == 0)
        return TANDRA_LINALG_OK;
    status = _tandra_gemm_noalias(b, ncols, rows, one_dd(), blk->v, (ptrdiff_t)rows, 1, c, rsc,
                                  csc, zero_dd(), w, (ptrdiff_t)ncols, 1);
    if (status == TANDRA_LINALG_OK)
        status = _tandra_gemm_noalias(b, ncols, b, one_dd(), blk->t, rst, cst, w, (ptrdiff_t)ncols,
                                      1, zero_dd(), w2, (ptrdiff_t)ncols, 1);
    if (status == TANDRA_LINALG_OK)
        status = _tandra_gemm_noalias(rows, ncols, b, tandra_from_hi_lo(-1.0, 0.0), blk->v, 1,
                                      (ptrdiff_t)rows, w2, (ptrdiff_t)ncols, 1, one_dd(), c, rsc,
                                      csc);
    return status;
}

/* Scratch for blocks of at most `rows` rows, applied to at most `ncols`
 * columns. */
typedef struct {
    block blk;
    tandra *w, *w2;
} scratch;

static int scratch_alloc(scratch *s, size_t rows, size_t ncols)
{
    size_t wcols = ncols ? ncols : 1;
    s->blk.v = (tandra *)malloc(sizeof(tandra) * (rows ? rows : 1) * QR_NB);
    s->blk.t = (tandra *)malloc(sizeof(tandra) * QR_NB * QR_NB);
    s->blk.g = (tandra *)malloc(sizeof(tandra) * QR_NB * QR_NB);
    s->w = (tandra *)malloc(sizeof(tandra) * QR_NB * wcols);
    s->w2 = (tandra *)malloc(sizeof(tandra) * QR_NB * wcols);
    if (s->blk.v && s->blk.t && s->blk.g && s->w && s->w2)
        return TANDRA_LINALG_OK;
    return TANDRA_LINALG_ENOMEM;
}

static void scratch_free(scratch *s)
{
    free(s->blk.v), free(s->blk.t), free(s->blk.g), free(s->w), free(s->w2);
}

/* ---- the factorization -------------------------------------------------------------- */

int tandra_geqrf(size_t m, size_t n, tandra *a, ptrdiff_t rsa, ptrdiff_t csa, tandra *tau)
{
    const size_t kmax = m < n ? m : n;
    scratch s = {{0, 0, NULL, NULL, NULL}, NULL, NULL};
    size_t j0;
    int status = TANDRA_LINALG_OK;
    if (kmax == 0)
        return TANDRA_LINALG_OK;
    /* one panel only: no trailing matrix to update by blocks */
    if (n > QR_NB && (status = scratch_alloc(&s, m, n)) != TANDRA_LINALG_OK) {
        scratch_free(&s);
        return status;
    }
    for (j0 = 0; j0 < kmax && status == TANDRA_LINALG_OK; j0 += QR_NB) {
        size_t jb = kmax - j0 < QR_NB ? kmax - j0 : QR_NB, j1 = j0 + jb, j, k;
        /* the panel's columns, or every column when the matrix is one panel */
        size_t panel_end = n > QR_NB ? j1 : n;
        for (j = j0; j < j1; ++j) {
            tandra *col = _tandra_at(a, rsa, csa, j, j), t;
            t = make_reflector(m - j, col, rsa);
            _tandra_store_el(tau + j, t);
            for (k = j + 1; k < panel_end; ++k)
                apply_reflector(m - j, col, rsa, t, _tandra_at(a, rsa, csa, j, k), rsa);
        }
        if (panel_end >= n)
            continue;
        block_form(&s.blk, m - j0, jb, _tandra_cat(a, rsa, csa, j0, j0), rsa, csa, tau + j0,
                   &status);
        if (status == TANDRA_LINALG_OK)
            status = block_apply(&s.blk, 1, n - j1, _tandra_at(a, rsa, csa, j0, j1), rsa, csa, s.w,
                                 s.w2);
    }
    scratch_free(&s);
    return status;
}

/* ---- applying Q ---------------------------------------------------------------------- */

/* C <- Q C (trans 0) or Q^T C (trans 1) for C nq x ncols, Q = H_0 ... H_{k-1}
 * from the k reflectors in the nq x k matrix A.  Q^T C applies the blocks
 * first to last, Q C last to first. */
static int apply_q_left(int trans, size_t nq, size_t ncols, size_t k, const tandra *a,
                        ptrdiff_t rsa, ptrdiff_t csa, const tandra *tau, tandra *c, ptrdiff_t rsc,
                        ptrdiff_t csc)
{
    scratch s = {{0, 0, NULL, NULL, NULL}, NULL, NULL};
    size_t nblocks = (k + QR_NB - 1) / QR_NB, step;
    int status;
    if (k == 0 || ncols == 0)
        return TANDRA_LINALG_OK;
    status = scratch_alloc(&s, nq, ncols);
    for (step = 0; step < nblocks && status == TANDRA_LINALG_OK; ++step) {
        size_t j0 = (trans ? step : nblocks - 1 - step) * QR_NB;
        size_t jb = k - j0 < QR_NB ? k - j0 : QR_NB;
        block_form(&s.blk, nq - j0, jb, _tandra_cat(a, rsa, csa, j0, j0), rsa, csa, tau + j0,
                   &status);
        if (status == TANDRA_LINALG_OK)
            status = block_apply(&s.blk, trans, ncols, _tandra_at(c, rsc, csc, j0, 0), rsc, csc,
                                 s.w, s.w2);
    }
    scratch_free(&s);
    return status;
}

int tandra_ormqr(int side, int trans, size_t m, size_t n, size_t k, const tandra *a,
                 ptrdiff_t rsa, ptrdiff_t csa, const tandra *tau, tandra *c, ptrdiff_t rsc,
                 ptrdiff_t csc)
{
    if ((side != TANDRA_LEFT && side != TANDRA_RIGHT) ||
        (trans != TANDRA_NOTRANS && trans != TANDRA_TRANS))
        return TANDRA_LINALG_EINVAL;
    if (k > (side == TANDRA_LEFT ? m : n))
        return TANDRA_LINALG_EINVAL;
    if (side == TANDRA_LEFT)
        return apply_q_left(trans == TANDRA_TRANS, m, n, k, a, rsa, csa, tau, c, rsc, csc);
    /* C op(Q) = (op(Q)^T C^T)^T: the left form on C's transpose, the other op */
    return apply_q_left(trans != TANDRA_TRANS, n, m, k, a, rsa, csa, tau, c, csc, rsc);
}

int tandra_orgqr(size_t m, size_t n, size_t k, tandra *a, ptrdiff_t rsa, ptrdiff_t csa,
                 const tandra *tau)
{
    scratch s = {{0, 0, NULL, NULL, NULL}, NULL, NULL};
    size_t nblocks = (k + QR_NB - 1) / QR_NB, step, i, j;
    int status;
    if (n > m || k > n)
        return TANDRA_LINALG_EINVAL;
    if (n == 0)
        return TANDRA_LINALG_OK;
    status = scratch_alloc(&s, m, n);
    if (status != TANDRA_LINALG_OK) {
        scratch_free(&s);
        return status;
    }
    /* columns [k, n): those of the identity, which the blocks then turn */
    for (j = k; j < n; ++j)
        for (i = 0; i < m; ++i)
            _tandra_store_el(_tandra_at(a, rsa, csa, i, j), i == j ? one_dd() : zero_dd());
    /* Last block to first: rows [0, j0) of columns [j0, n) are still those
     * of the identity (zeros) when the block at j0 comes, so it acts on
     * A[j0:m, j0:n] alone; its own columns are set to the identity's once
     * its vectors are copied out. */
    for (step = 0; step < nblocks && status == TANDRA_LINALG_OK; ++step) {
        size_t j0 = (nblocks - 1 - step) * QR_NB;
        size_t jb = k - j0 < QR_NB ? k - j0 : QR_NB;
        block_form(&s.blk, m - j0, jb, _tandra_cat(a, rsa, csa, j0, j0), rsa, csa, tau + j0,
                   &status);
        if (status != TANDRA_LINALG_OK)
            break;
        for (j = j0; j < j0 + jb; ++j)
            for (i = 0; i < m; ++i)
                _tandra_store_el(_tandra_at(a, rsa, csa, i, j), i == j ? one_dd() : zero_dd());
        status = block_apply(&s.blk, 0, n - j0, _tandra_at(a, rsa, csa, j0, j0), rsa, csa, s.w,
                             s.w2);
    }
    scratch_free(&s);
    return status;
}

/* ---- least squares ---------------------------------------------------------------------- */

/* The 1-based index of R's first zero or NaN diagonal element (R k x k on
 * the diagonal of the strided matrix), or 0. */
static int first_zero_diagonal(size_t k, const tandra *r, ptrdiff_t rsr, ptrdiff_t csr)
{
    size_t i;
    for (i = 0; i < k; ++i) {
        tandra d = _tandra_load_el(_tandra_cat(r, rsr, csr, i, i));
        if (_tandra_is_zero(d) || tandra_isnan(d))
            return i + 1 <= (size_t)INT_MAX ? (int)(i + 1) : INT_MAX;
    }
    return 0;
}

int tandra_gels(size_t m, size_t n, size_t nrhs, tandra *a, ptrdiff_t rsa, ptrdiff_t csa,
                tandra *b, ptrdiff_t rsb, ptrdiff_t csb)
{
    const size_t kmax = m < n ? m : n, rows_b = m > n ? m : n;
    tandra *tau;
    size_t i, j;
    int status;
    if (kmax == 0) { /* x = 0 */
        for (i = 0; i < rows_b; ++i)
            for (j = 0; j < nrhs; ++j)
                _tandra_store_el(_tandra_at(b, rsb, csb, i, j), zero_dd());
        return TANDRA_LINALG_OK;
    }
    tau = (tandra *)malloc(sizeof(tandra) * kmax);
    if (!tau)
        return TANDRA_LINALG_ENOMEM;
    if (m >= n) {
        /* A = Q R: x = R^-1 (Q^T b)[0:n] */
        status = tandra_geqrf(m, n, a, rsa, csa, tau);
        if (status == TANDRA_LINALG_OK)
            status = first_zero_diagonal(n, a, rsa, csa);
        if (status == TANDRA_LINALG_OK)
            status = tandra_ormqr(TANDRA_LEFT, TANDRA_TRANS, m, nrhs, n, a, rsa, csa, tau, b, rsb,
                                  csb);
        if (status == TANDRA_LINALG_OK)
            status = tandra_trsm(TANDRA_LEFT, TANDRA_UPPER, TANDRA_NONUNIT, n, nrhs,
                                 one_dd(), a, rsa, csa, b, rsb, csb);
    } else {
        /* A^T = Q R (A's strides exchanged), A = R^T Q^T: the least-norm x
         * is Q (R^-T b, 0).  R^T is the lower triangle of A as given. */
        status = tandra_geqrf(n, m, a, csa, rsa, tau);
        if (status == TANDRA_LINALG_OK)
            status = first_zero_diagonal(m, a, rsa, csa);
        if (status == TANDRA_LINALG_OK)
            status = tandra_trsm(TANDRA_LEFT, TANDRA_LOWER, TANDRA_NONUNIT, m, nrhs, one_dd(), a,
                                 rsa, csa, b, rsb, csb);
        if (status == TANDRA_LINALG_OK) {
            for (i = m; i < n; ++i)
                for (j = 0; j < nrhs; ++j)
                    _tandra_store_el(_tandra_at(b, rsb, csb, i, j), zero_dd());
            status = tandra_ormqr(TANDRA_LEFT, TANDRA_NOTRANS, n, nrhs, m, a, csa, rsa, tau, b,
                                  rsb, csb);
        }
    }
    free(tau);
    return status;
}

#include "tandra_fp_end.h"
