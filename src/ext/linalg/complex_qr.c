/* complex_qr.c -- complex Householder QR: the factorization, forming and
 * applying Q, and least squares (contracts and error bounds in
 * tandra_linalg.h).
 *
 * The reflectors are LAPACK's complex ones: H = I - tau v v^H with v_0 = 1
 * stored below the diagonal, tau complex, and H^H sending the column to a
 * real beta, so that R's diagonal is real.  The structure is the real QR's
 * (qr.c): panels of TANDRA_QR_NB columns whose edges depend on the sizes
 * only; inside a panel each reflector is made and applied column by column
 * in scalar operations; a panel's reflectors are then gathered as
 * H_0 H_1 ... H_{b-1} = I - V T V^H and applied to the rest of the matrix
 * by three calls of tandra_complex_gemm.  Every result is one fixed
 * sequence of scalar operations, the same at every level and thread
 * count.  tandra_complex_gemm has no conjugate flag: V^H is kept as the
 * conjugated copy of V read with its strides exchanged, T^H likewise. */
#include <limits.h>
#include <math.h>
#include <stdlib.h>

#include "linalg_internal.h"
#include "tandra_utils.h"

#include "tandra_fp_begin.h"

enum { NB = TANDRA_QR_NB };

static tandra_complex creal_of(tandra x)
{
    return _tandra_complex_make(x, tandra_from_hi_lo(0.0, 0.0));
}

static tandra_complex cconj(tandra_complex x)
{
    return _tandra_complex_make(x.real, tandra_neg(x.imag));
}

static int c_is_nan(tandra_complex x)
{
    return tandra_isnan(x.real) || tandra_isnan(x.imag);
}

/* ---- one reflector -------------------------------------------------------------- */

/* Makes H = I - tau v v^H with H^H (alpha, x)^T = (beta, 0)^T, beta real,
 * for the n elements alpha = x_0, x_1 .. x_{n-1} at stride incx:
 * beta = -sign(re alpha) ||(alpha, x)||_2 (_tandra_scaled_norm over both
 * parts of every element; the sign keeps re(alpha) - beta free of
 * cancellation), tau = ((beta - re alpha) / beta, -im alpha / beta),
 * v_i = x_i / (alpha - beta) (tandra_complex_div) overwrite x_i, and beta
 * overwrites alpha.  When x_1 .. x_{n-1} and im alpha are all zero, H = I:
 * tau = 0 and nothing changes.  A lone element (n = 1) with im alpha not
 * zero still gets its reflector, which makes it real. */
static tandra_complex make_reflector(size_t n, tandra_complex *x, ptrdiff_t incx)
{
    tandra_complex alpha = _tandra_cload_el(x), denom;
    tandra norm, beta;
    double alpha_hi, alpha_lo;
    size_t i;
    int tail_zero = _tandra_is_zero(alpha.imag);
    for (i = 1; i < n && tail_zero; ++i)
        tail_zero = _tandra_cis_zero(_tandra_cload_el(x + (ptrdiff_t)i * incx));
    if (tail_zero)
        return _tandra_czero();
    norm = _tandra_scaled_norm(n, 2, (const tandra *)x, 2 * incx);
    tandra_extract(alpha.real, &alpha_hi, &alpha_lo);
    beta = signbit(alpha_hi) ? norm : tandra_neg(norm);
    denom = _tandra_complex_make(tandra_sub(alpha.real, beta), alpha.imag);
    for (i = 1; i < n; ++i)
        _tandra_cstore_el(x + (ptrdiff_t)i * incx,
                          tandra_complex_div(_tandra_cload_el(x + (ptrdiff_t)i * incx), denom));
    _tandra_cstore_el(x, creal_of(beta));
    return _tandra_complex_make(tandra_div(tandra_sub(beta, alpha.real), beta),
                                tandra_div(tandra_neg(alpha.imag), beta));
}

/* c <- H^H c for the reflector (v, tau) of n rows, v_0 = 1 implied:
 * w = c_0 + sum_{i>0} conj(v_i) c_i (increasing i), t = conj(tau) w,
 * c_0 <- c_0 - t, c_i <- c_i - v_i t. */
static void apply_reflector_h(size_t n, const tandra_complex *v, ptrdiff_t incv,
                              tandra_complex tau, tandra_complex *c, ptrdiff_t incc)
{
    tandra_complex w = _tandra_cload_el(c), t;
    size_t i;
    for (i = 1; i < n; ++i) {
        tandra_complex vi = _tandra_cload_el(v + (ptrdiff_t)i * incv);
        tandra_complex ci = _tandra_cload_el(c + (ptrdiff_t)i * incc);
        w = tandra_complex_add(w, tandra_complex_mul(cconj(vi), ci));
    }
    t = tandra_complex_mul(cconj(tau), w);
    _tandra_cstore_el(c, tandra_complex_sub(_tandra_cload_el(c), t));
    for (i = 1; i < n; ++i) {
        tandra_complex *ci = c + (ptrdiff_t)i * incc;
        tandra_complex vi = _tandra_cload_el(v + (ptrdiff_t)i * incv);
        _tandra_cstore_el(ci, tandra_complex_sub(_tandra_cload_el(ci), tandra_complex_mul(vi, t)));
    }
}

/* ---- a block of reflectors ---------------------------------------------------------
 * The b reflectors of columns [j0, j0 + b) of A, rows [j0, m), as
 * H_0 ... H_{b-1} = I - V T V^H: V (rows x b, column-major) holds the
 * vectors with their zeros and unit diagonal written out, vc its
 * conjugate (V^H is vc read as b x rows, row-major); T (b x b,
 * column-major, zero below the diagonal) is upper triangular with
 * t_cc = tau_c and
 *     T[0:c, c] = -tau_c T[0:c, 0:c] G[0:c, c],   G = V^H V (by tandra_complex_gemm),
 * each element of the product summed in increasing index; th = T^H
 * (column-major). */
typedef struct {
    size_t rows, b;
    tandra_complex *v, *vc, *t, *th, *g;
} block;

static void block_form(block *blk, size_t rows, size_t b, const tandra_complex *a, ptrdiff_t rsa,
                       ptrdiff_t csa, const tandra_complex *tau, int *status)
{
    const tandra_complex one = creal_of(tandra_from_hi_lo(1.0, 0.0));
    size_t i, c, r, q;
    blk->rows = rows, blk->b = b;
    for (c = 0; c < b; ++c)
        for (i = 0; i < rows; ++i) {
            tandra_complex e = i < c    ? _tandra_czero()
                               : i == c ? one
                                        : _tandra_cload_el(_tandra_ccat_el(a, rsa, csa, i, c));
            _tandra_cstore_el(blk->v + c * rows + i, e);
            _tandra_cstore_el(blk->vc + c * rows + i, cconj(e));
        }
    *status = tandra_complex_gemm(b, b, rows, one, blk->vc, (ptrdiff_t)rows, 1, blk->v, 1,
                                  (ptrdiff_t)rows, _tandra_czero(), blk->g, 1, (ptrdiff_t)b);
    if (*status != TANDRA_LINALG_OK)
        return;
    for (c = 0; c < b; ++c) {
        tandra_complex tau_c = _tandra_cload_el(tau + c);
        for (r = 0; r < b; ++r)
            _tandra_cstore_el(blk->t + c * b + r, _tandra_czero());
        for (r = 0; r < c; ++r) {
            tandra_complex w = _tandra_czero();
            for (q = r; q < c; ++q)
                w = tandra_complex_add(w, tandra_complex_mul(_tandra_cload_el(blk->t + q * b + r),
                                                             _tandra_cload_el(blk->g + c * b + q)));
            w = tandra_complex_mul(tau_c, w);
            _tandra_cstore_el(blk->t + c * b + r,
                              _tandra_complex_make(tandra_neg(w.real), tandra_neg(w.imag)));
        }
        _tandra_cstore_el(blk->t + c * b + c, tau_c);
    }
    for (c = 0; c < b; ++c)
        for (r = 0; r < b; ++r)
            _tandra_cstore_el(blk->th + c * b + r, cconj(_tandra_cload_el(blk->t + r * b + c)));
}

/* op(T): T, or T^H when conjtrans; both column-major. */
static const tandra_complex *block_op_t(const block *blk, int conjtrans)
{
    return conjtrans ? blk->th : blk->t;
}

/* C <- (I - V op(T) V^H) C for C rows x ncols (rows = the block's rows).
 * By tandra_complex_gemm: W = V^H C, W2 = op(T) W, C <- C - V W2.  w and w2
 * hold b x ncols. */
static int block_apply_left(const block *blk, int conjtrans, size_t ncols, tandra_complex *c,
                            ptrdiff_t rsc, ptrdiff_t csc, tandra_complex *w, tandra_complex *w2)
{
    const size_t rows = blk->rows, b = blk->b;
    const tandra_complex one = creal_of(tandra_from_hi_lo(1.0, 0.0));
    const tandra_complex minus_one = creal_of(tandra_from_hi_lo(-1.0, 0.0));
    int status;
    if (ncols == 0 || b == 0)
        return TANDRA_LINALG_OK;
    status = tandra_complex_gemm(b, ncols, rows, one, blk->vc, (ptrdiff_t)rows, 1, c, rsc, csc,
                                 _tandra_czero(), w, (ptrdiff_t)ncols, 1);
    if (status == TANDRA_LINALG_OK)
        status = tandra_complex_gemm(b, ncols, b, one, block_op_t(blk, conjtrans), 1, (ptrdiff_t)b,
                                     w, (ptrdiff_t)ncols, 1, _tandra_czero(), w2, (ptrdiff_t)ncols, 1);
    if (status == TANDRA_LINALG_OK)
        status = tandra_complex_gemm(rows, ncols, b, minus_one, blk->v, 1, (ptrdiff_t)rows, w2,
                                     (ptrdiff_t)ncols, 1, one, c, rsc, csc);
    return status;
}

/* C <- C (I - V op(T) V^H) for C nrows x rows.  By tandra_complex_gemm:
 * W = C V, W2 = W op(T), C <- C - W2 V^H.  w and w2 hold nrows x b. */
static int block_apply_right(const block *blk, int conjtrans, size_t nrows, tandra_complex *c,
                             ptrdiff_t rsc, ptrdiff_t csc, tandra_complex *w, tandra_complex *w2)
{
    const size_t rows = blk->rows, b = blk->b;
    const tandra_complex one = creal_of(tandra_from_hi_lo(1.0, 0.0));
    const tandra_complex minus_one = creal_of(tandra_from_hi_lo(-1.0, 0.0));
    int status;
    if (nrows == 0 || b == 0)
        return TANDRA_LINALG_OK;
    status = tandra_complex_gemm(nrows, b, rows, one, c, rsc, csc, blk->v, 1, (ptrdiff_t)rows,
                                 _tandra_czero(), w, (ptrdiff_t)b, 1);
    if (status == TANDRA_LINALG_OK)
        status = tandra_complex_gemm(nrows, b, b, one, w, (ptrdiff_t)b, 1,
                                     block_op_t(blk, conjtrans), 1, (ptrdiff_t)b, _tandra_czero(), w2,
                                     (ptrdiff_t)b, 1);
    if (status == TANDRA_LINALG_OK)
        status = tandra_complex_gemm(nrows, rows, b, minus_one, w2, (ptrdiff_t)b, 1, blk->vc,
                                     (ptrdiff_t)rows, 1, one, c, rsc, csc);
    return status;
}

/* Scratch for blocks of at most `rows` rows, applied to at most `other`
 * columns (from the left) or rows (from the right). */
typedef struct {
    block blk;
    tandra_complex *w, *w2;
} scratch;

static int scratch_alloc(scratch *s, size_t rows, size_t other)
{
    const size_t el = sizeof(tandra_complex), vrows = rows ? rows : 1, wn = other ? other : 1;
    s->blk.v = (tandra_complex *)malloc(el * vrows * NB);
    s->blk.vc = (tandra_complex *)malloc(el * vrows * NB);
    s->blk.t = (tandra_complex *)malloc(el * NB * NB);
    s->blk.th = (tandra_complex *)malloc(el * NB * NB);
    s->blk.g = (tandra_complex *)malloc(el * NB * NB);
    s->w = (tandra_complex *)malloc(el * NB * wn);
    s->w2 = (tandra_complex *)malloc(el * NB * wn);
    if (s->blk.v && s->blk.vc && s->blk.t && s->blk.th && s->blk.g && s->w && s->w2)
        return TANDRA_LINALG_OK;
    return TANDRA_LINALG_ENOMEM;
}

static void scratch_free(scratch *s)
{
    free(s->blk.v), free(s->blk.vc), free(s->blk.t), free(s->blk.th), free(s->blk.g);
    free(s->w), free(s->w2);
}

static const scratch scratch_none = {{0, 0, NULL, NULL, NULL, NULL, NULL}, NULL, NULL};

/* ---- the factorization -------------------------------------------------------------- */

int tandra_complex_geqrf(size_t m, size_t n, tandra_complex *a, ptrdiff_t rsa, ptrdiff_t csa,
                         tandra_complex *tau)
{
    const size_t kmax = m < n ? m : n;
    scratch s = scratch_none;
    size_t j0;
    int status = TANDRA_LINALG_OK;
    if (kmax == 0)
        return TANDRA_LINALG_OK;
    /* one panel only: no trailing matrix to update by blocks */
    if (n > NB && (status = scratch_alloc(&s, m, n)) != TANDRA_LINALG_OK) {
        scratch_free(&s);
        return status;
    }
    for (j0 = 0; j0 < kmax && status == TANDRA_LINALG_OK; j0 += NB) {
        size_t jb = kmax - j0 < NB ? kmax - j0 : NB, j1 = j0 + jb, j, k;
        /* the panel's columns, or every column when the matrix is one panel */
        size_t panel_end = n > NB ? j1 : n;
        for (j = j0; j < j1; ++j) {
            tandra_complex *col = _tandra_cat_el(a, rsa, csa, j, j), t;
            t = make_reflector(m - j, col, rsa);
            _tandra_cstore_el(tau + j, t);
            for (k = j + 1; k < panel_end; ++k)
                apply_reflector_h(m - j, col, rsa, t, _tandra_cat_el(a, rsa, csa, j, k), rsa);
        }
        if (panel_end >= n)
            continue;
        block_form(&s.blk, m - j0, jb, _tandra_ccat_el(a, rsa, csa, j0, j0), rsa, csa, tau + j0,
                   &status);
        if (status == TANDRA_LINALG_OK)
            status = block_apply_left(&s.blk, 1, n - j1, _tandra_cat_el(a, rsa, csa, j0, j1), rsa,
                                      csa, s.w, s.w2);
    }
    scratch_free(&s);
    return status;
}

/* ---- applying Q ---------------------------------------------------------------------- */

/* C <- op(Q) C (left: C nq x other) or C op(Q) (right: C other x nq),
 * op(Q) = Q or Q^H (conjtrans), Q = H_0 ... H_{k-1} from the k reflectors
 * in the nq x k matrix A.  Q^H C and C Q take the blocks first to last,
 * Q C and C Q^H last to first. */
static int apply_q(int left, int conjtrans, size_t nq, size_t other, size_t k,
                   const tandra_complex *a, ptrdiff_t rsa, ptrdiff_t csa, const tandra_complex *tau,
                   tandra_complex *c, ptrdiff_t rsc, ptrdiff_t csc)
{
    scratch s = scratch_none;
    size_t nblocks = (k + NB - 1) / NB, step;
    const int forward = left == conjtrans;
    int status;
    if (k == 0 || other == 0)
        return TANDRA_LINALG_OK;
    status = scratch_alloc(&s, nq, other);
    for (step = 0; step < nblocks && status == TANDRA_LINALG_OK; ++step) {
        size_t j0 = (forward ? step : nblocks - 1 - step) * NB;
        size_t jb = k - j0 < NB ? k - j0 : NB;
        block_form(&s.blk, nq - j0, jb, _tandra_ccat_el(a, rsa, csa, j0, j0), rsa, csa, tau + j0,
                   &status);
        if (status != TANDRA_LINALG_OK)
            break;
        if (left)
            status = block_apply_left(&s.blk, conjtrans, other, _tandra_cat_el(c, rsc, csc, j0, 0),
                                      rsc, csc, s.w, s.w2);
        else
            status = block_apply_right(&s.blk, conjtrans, other, _tandra_cat_el(c, rsc, csc, 0, j0),
                                       rsc, csc, s.w, s.w2);
    }
    scratch_free(&s);
    return status;
}

int tandra_complex_unmqr(int side, int trans, size_t m, size_t n, size_t k,
                         const tandra_complex *a, ptrdiff_t rsa, ptrdiff_t csa,
                         const tandra_complex *tau, tandra_complex *c, ptrdiff_t rsc,
                         ptrdiff_t csc)
{
    const int left = side == TANDRA_LEFT;
    if ((side != TANDRA_LEFT && side != TANDRA_RIGHT) ||
        (trans != TANDRA_NOTRANS && trans != TANDRA_CONJTRANS))
        return TANDRA_LINALG_EINVAL;
    if (k > (left ? m : n))
        return TANDRA_LINALG_EINVAL;
    return apply_q(left, trans == TANDRA_CONJTRANS, left ? m : n, left ? n : m, k, a, rsa, csa,
                   tau, c, rsc, csc);
}

int tandra_complex_ungqr(size_t m, size_t n, size_t k, tandra_complex *a, ptrdiff_t rsa,
                         ptrdiff_t csa, const tandra_complex *tau)
{
    const tandra_complex one = creal_of(tandra_from_hi_lo(1.0, 0.0));
    scratch s = scratch_none;
    size_t nblocks = (k + NB - 1) / NB, step, i, j;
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
            _tandra_cstore_el(_tandra_cat_el(a, rsa, csa, i, j), i == j ? one : _tandra_czero());
    /* Last block to first, as tandra_orgqr: rows [0, j0) of columns [j0, n)
     * are still the identity's zeros when the block at j0 comes. */
    for (step = 0; step < nblocks && status == TANDRA_LINALG_OK; ++step) {
        size_t j0 = (nblocks - 1 - step) * NB;
        size_t jb = k - j0 < NB ? k - j0 : NB;
        block_form(&s.blk, m - j0, jb, _tandra_ccat_el(a, rsa, csa, j0, j0), rsa, csa, tau + j0,
                   &status);
        if (status != TANDRA_LINALG_OK)
            break;
        for (j = j0; j < j0 + jb; ++j)
            for (i = 0; i < m; ++i)
                _tandra_cstore_el(_tandra_cat_el(a, rsa, csa, i, j), i == j ? one : _tandra_czero());
        status = block_apply_left(&s.blk, 0, n - j0, _tandra_cat_el(a, rsa, csa, j0, j0), rsa, csa,
                                  s.w, s.w2);
    }
    scratch_free(&s);
    return status;
}

/* ---- least squares ---------------------------------------------------------------------- */

/* The 1-based index of R's first zero or NaN diagonal element (k x k on the
 * diagonal of the strided matrix), or 0. */
static int first_zero_diagonal(size_t k, const tandra_complex *r, ptrdiff_t rsr, ptrdiff_t csr)
{
    size_t i;
    for (i = 0; i < k; ++i) {
        tandra_complex d = _tandra_cload_el(_tandra_ccat_el(r, rsr, csr, i, i));
        if (_tandra_cis_zero(d) || c_is_nan(d))
            return i + 1 <= (size_t)INT_MAX ? (int)(i + 1) : INT_MAX;
    }
    return 0;
}

/* B <- R^-1 B for R the n x n upper triangle of the strided matrix (upper),
 * or B <- L^-1 B for L = the conjugate of its lower triangle (lower_conj),
 * B n x nrhs, column by column: x_i = b_i / r_ii (tandra_complex_div), then
 * b_r <- b_r - r_ri x_i for the rows still to solve. */
static void solve_triangular(int lower_conj, size_t n, size_t nrhs, const tandra_complex *r,
                             ptrdiff_t rsr, ptrdiff_t csr, tandra_complex *b, ptrdiff_t rsb,
                             ptrdiff_t csb)
{
    size_t c, t, i, q;
    for (c = 0; c < nrhs; ++c)
        for (t = 0; t < n; ++t) {
            tandra_complex rii, x;
            i = lower_conj ? t : n - 1 - t;
            rii = _tandra_cload_el(_tandra_ccat_el(r, rsr, csr, i, i));
            x = tandra_complex_div(_tandra_cload_el(_tandra_cat_el(b, rsb, csb, i, c)),
                                   lower_conj ? cconj(rii) : rii);
            _tandra_cstore_el(_tandra_cat_el(b, rsb, csb, i, c), x);
            for (q = lower_conj ? i + 1 : 0; q < (lower_conj ? n : i); ++q) {
                tandra_complex rqi = _tandra_cload_el(_tandra_ccat_el(r, rsr, csr, q, i));
                tandra_complex *bq = _tandra_cat_el(b, rsb, csb, q, c);
                if (lower_conj)
                    rqi = cconj(rqi);
                _tandra_cstore_el(bq, tandra_complex_sub(_tandra_cload_el(bq),
                                                         tandra_complex_mul(rqi, x)));
            }
        }
}

int tandra_complex_gels(size_t m, size_t n, size_t nrhs, tandra_complex *a, ptrdiff_t rsa,
                        ptrdiff_t csa, tandra_complex *b, ptrdiff_t rsb, ptrdiff_t csb)
{
    const size_t kmax = m < n ? m : n, rows_b = m > n ? m : n;
    tandra_complex *tau;
    size_t i, j;
    int status;
    if (kmax == 0) { /* x = 0 */
        for (i = 0; i < rows_b; ++i)
            for (j = 0; j < nrhs; ++j)
                _tandra_cstore_el(_tandra_cat_el(b, rsb, csb, i, j), _tandra_czero());
        return TANDRA_LINALG_OK;
    }
    tau = (tandra_complex *)malloc(sizeof(tandra_complex) * kmax);
    if (!tau)
        return TANDRA_LINALG_ENOMEM;
    if (m >= n) {
        /* A = Q R: x = R^-1 (Q^H b)[0:n] */
        status = tandra_complex_geqrf(m, n, a, rsa, csa, tau);
        if (status == TANDRA_LINALG_OK)
            status = first_zero_diagonal(n, a, rsa, csa);
        if (status == TANDRA_LINALG_OK)
            status = tandra_complex_unmqr(TANDRA_LEFT, TANDRA_CONJTRANS, m, nrhs, n, a, rsa, csa,
                                          tau, b, rsb, csb);
        if (status == TANDRA_LINALG_OK)
            solve_triangular(0, n, nrhs, a, rsa, csa, b, rsb, csb);
    } else {
        /* A is conjugated in place and factored with its strides exchanged:
         * A^H = Q R, A = R^H Q^H, and the least-norm x is Q (R^-H b, 0).
         * R^H is the conjugate of A's lower triangle as it now stands. */
        for (i = 0; i < m; ++i)
            for (j = 0; j < n; ++j) {
                tandra_complex *e = _tandra_cat_el(a, rsa, csa, i, j);
                _tandra_cstore_el(e, cconj(_tandra_cload_el(e)));
            }
        status = tandra_complex_geqrf(n, m, a, csa, rsa, tau);
        if (status == TANDRA_LINALG_OK)
            status = first_zero_diagonal(m, a, rsa, csa);
        if (status == TANDRA_LINALG_OK) {
            solve_triangular(1, m, nrhs, a, rsa, csa, b, rsb, csb);
            for (i = m; i < n; ++i)
                for (j = 0; j < nrhs; ++j)
                    _tandra_cstore_el(_tandra_cat_el(b, rsb, csb, i, j), _tandra_czero());
            status = tandra_complex_unmqr(TANDRA_LEFT, TANDRA_NOTRANS, n, nrhs, m, a, csa, rsa, tau,
                                          b, rsb, csb);
        }
    }
    free(tau);
    return status;
}

#include "tandra_fp_end.h"
