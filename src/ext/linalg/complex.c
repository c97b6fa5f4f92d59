/* complex.c -- the complex matrix product, its update form C <- C - A B,
 * and the complex element's algorithms for the LU driver (factor.c), which
 * give tandra_complex_getrf and _getrs (contracts and error bounds in
 * tandra_linalg.h).
 *
 * The product is blocked and packed as the real one (gemm.c): blocks of
 * CMB x CNB of C on the thread pool, each running every p for itself; for
 * each slice of CKC values of p the block's rows of A and columns of B are
 * packed, real and imaginary parts each as high and low words, and the
 * level's complex micro-kernel adds the slice's terms to the block's
 * running sums (linalg_internal.h).  The sums are formed p by p in
 * increasing order whatever the block sizes, the level and the thread;
 * elements the kernel cannot give the scalar bits of are recomputed by the
 * written-out loop; alpha, beta and the store into C follow.  The update
 * form starts the sums from C and packs A negated, as the real one does.
 * A complex element packs into four doubles: a slice's A and B packs take
 * 128 KiB each (in L2), a B micro-panel at most 32 KiB. */
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "linalg_internal.h"
#include "tandra_utils.h"

#include "tandra_fp_begin.h"

enum {
    CMB = 32, /* rows of a block of C, a multiple of every level's cmr */
    CNB = 32, /* columns of a block of C, a multiple of every level's cnr */
    CKC = 128, /* values of p per packed slice */
    /* below this many terms (m n k) one thread does the whole product */
    C_SERIAL_TERMS = 24 * 24 * 24,
    C_TRSM_BASE = 4, /* the LU driver's bases (linalg_internal.h) */
    C_LU_BASE = 4
};

/* alpha and beta's special value one: the real part exactly (1, 0) with a
 * zero imaginary part (zero is _tandra_cis_zero). */
static int c_is_one(tandra_complex x)
{
    return _tandra_is_one(x.real) && _tandra_is_zero(x.imag);
}

/* ---- the product ------------------------------------------------------------------ */

typedef struct {
    size_t m, n, k;
    tandra_complex alpha, beta;
    const tandra_complex *a, *b;
    tandra_complex *c;
    ptrdiff_t rsa, csa, rsb, csb, rsc, csc;
    int update; /* C <- C - A B: the sums start from C, A's elements negated */
    const tandra_gemm_level *lv;
} cgemm_job;

/* -x, both parts' words negated (exact). */
static tandra_complex cneg(tandra_complex x)
{
    return _tandra_complex_make(tandra_neg(x.real), tandra_neg(x.imag));
}

/* The contract's loop for s_ij from s (zero, or c_ij for the update, whose
 * a_ip are negated first). */
static tandra_complex cdot_in_order(const cgemm_job *g, tandra_complex s, size_t i, size_t j)
{
    size_t p;
    for (p = 0; p < g->k; ++p) {
        tandra_complex aip = _tandra_cload_el(_tandra_ccat_el(g->a, g->rsa, g->csa, i, p));
        tandra_complex bpj = _tandra_cload_el(_tandra_ccat_el(g->b, g->rsb, g->csb, p, j));
        s = tandra_complex_add(s, tandra_complex_mul(g->update ? cneg(aip) : aip, bpj));
    }
    return s;
}

/* c <- alpha s + beta c, as the contract writes it (C not read when beta
 * is zero). */
static void cstore_scaled(const cgemm_job *g, tandra_complex *c, tandra_complex sum)
{
    tandra_complex r = c_is_one(g->alpha) ? sum : tandra_complex_mul(g->alpha, sum);
    if (!_tandra_cis_zero(g->beta)) {
        tandra_complex cij = _tandra_cload_el(c);
        r = tandra_complex_add(r, c_is_one(g->beta) ? cij : tandra_complex_mul(g->beta, cij));
    }
    _tandra_cstore_el(c, r);
}

/* Packs rows [r0, r0 + rows) x columns [c0, c0 + cols) of a strided complex
 * matrix into the complex kernel's panels of `width` rows: the real parts
 * and the imaginary parts are each a real matrix of twice the strides,
 * packed into the first and the second half of every column's 4 width
 * doubles (negate: -x, both parts). */
static int cpack_panels(const tandra_complex *x, ptrdiff_t rs, ptrdiff_t cs, size_t r0,
                        size_t rows, size_t c0, size_t cols, size_t width, int negate,
                        double *dst)
{
    int huge = _tandra_pack_panels(&x->real, 2 * rs, 2 * cs, r0, rows, c0, cols, (int)width,
                                   4 * width, negate, dst);
    huge |= _tandra_pack_panels(&x->imag, 2 * rs, 2 * cs, r0, rows, c0, cols, (int)width,
                                4 * width, negate, dst + 2 * width);
    return huge;
}

/* Scratch: the A pack, the B pack, the four planes of the sums. */
enum { CPLANE = CMB * CNB, C_SCRATCH = 4 * CMB * CKC + 4 * CNB * CKC + 4 * CPLANE };

/* The running sums of a block before its first term: zero, or C's
 * elements for the update (padding rows and columns zero). */
static void cinit_sums(const cgemm_job *g, size_t i0, size_t mm, size_t j0, size_t nn, size_t lds,
                       double *s)
{
    size_t i, j;
    memset(s, 0, sizeof(double) * 4 * CPLANE);
    if (!g->update)
        return;
    for (i = 0; i < mm; ++i)
        for (j = 0; j < nn; ++j) {
            tandra_complex c =
                _tandra_cload_el(_tandra_ccat_el(g->c, g->rsc, g->csc, i0 + i, j0 + j));
            double *w = s + i * lds + j;
            tandra_extract(c.real, &w[0], &w[CPLANE]);
            tandra_extract(c.imag, &w[2 * CPLANE], &w[3 * CPLANE]);
        }
}

/* A block's complex sums (four planes, row i at i lds) into C: alpha and beta, or the
 * update's store; a factor above the guard (huge), or a sum that met an overflow or
 * NaN on the kernel's direct path, is the written-out loop instead. */
static void cstore_sums(const cgemm_job *g, size_t i0, size_t mm, size_t j0, size_t nn,
                        const double *s, size_t lds, int compute, int huge)
{
    size_t i, j;
    for (i = 0; i < mm; ++i)
        for (j = 0; j < nn; ++j) {
            const double *w = s + i * lds + j;
            tandra_complex *c = _tandra_cat_el(g->c, g->rsc, g->csc, i0 + i, j0 + j);
            tandra_complex sum = _tandra_complex_make(tandra_from_hi_lo(w[0], w[CPLANE]),
                                                      tandra_from_hi_lo(w[2 * CPLANE], w[3 * CPLANE]));
            if (compute && (huge || !isfinite(w[0]) || !isfinite(w[CPLANE]) ||
                            !isfinite(w[2 * CPLANE]) || !isfinite(w[3 * CPLANE])))
                sum = cdot_in_order(g, g->update ? _tandra_cload_el(c) : _tandra_czero(), i0 + i,
                                    j0 + j);
            if (g->update)
                _tandra_cstore_el(c, sum);
            else
                cstore_scaled(g, c, sum);
        }
}

/* A block with one column of C, from the level's ctr rows on: the one-column
 * kernel, A's rows in the lanes, B's column broadcast (the matrix kernel would
 * use one lane of its cnr). */
static void cgemm_one_column(const cgemm_job *g, size_t i0, size_t mm, size_t j0, double *scratch)
{
    const tandra_gemm_level *lv = g->lv;
    const size_t tr = (size_t)lv->ctr;
    double *ap = scratch, *bp = ap + 4 * CMB * CKC, *s = bp + 4 * CNB * CKC;
    size_t p0, ir;
    int huge = 0;
    cinit_sums(g, i0, mm, j0, 1, 1, s);
    for (p0 = 0; p0 < g->k; p0 += CKC) {
        size_t kk = g->k - p0 < CKC ? g->k - p0 : CKC;
        huge = cpack_panels(g->b, g->csb, g->rsb, j0, 1, p0, kk, 1, 0, bp);
        huge |= cpack_panels(g->a, g->rsa, g->csa, i0, mm, p0, kk, tr, g->update, ap);
        if (huge)
            break;
        for (ir = 0; ir < mm; ir += tr)
            lv->cgemv_kernel(kk, ap + 4 * ir * kk, bp, s + ir, CPLANE);
    }
    cstore_sums(g, i0, mm, j0, 1, s, 1, 1, huge);
}

static void cgemm_block(void *ctx, size_t i0, size_t mm, size_t j0, size_t nn, double *scratch)
{
    const cgemm_job *g = (const cgemm_job *)ctx;
    const tandra_gemm_level *lv = g->lv;
    const size_t mr = (size_t)lv->cmr, nr = (size_t)lv->cnr;
    const size_t lds = (nn + nr - 1) / nr * nr;
    double *ap = scratch, *bp = ap + 4 * CMB * CKC, *s = bp + 4 * CNB * CKC;
    const int compute = g->update || !_tandra_cis_zero(g->alpha);
    int huge = 0;
    size_t p0;

    if (nn == 1 && compute && mm >= (size_t)lv->ctr) {
        cgemm_one_column(g, i0, mm, j0, scratch);
        return;
    }
    cinit_sums(g, i0, mm, j0, nn, lds, s);
    for (p0 = 0; compute && p0 < g->k; p0 += CKC) {
        size_t kk = g->k - p0 < CKC ? g->k - p0 : CKC, ir, jr;
        /* B's columns are the rows of its transpose */
        huge = cpack_panels(g->b, g->csb, g->rsb, j0, nn, p0, kk, nr, 0, bp);
        huge |= cpack_panels(g->a, g->rsa, g->csa, i0, mm, p0, kk, mr, g->update, ap);
        if (huge)
            break;
        for (jr = 0; jr < nn; jr += nr)
            for (ir = 0; ir < mm; ir += mr)
                lv->ckernel(kk, ap + 4 * ir * kk, bp + 4 * jr * kk, s + ir * lds + jr, lds,
                            CPLANE);
    }
    cstore_sums(g, i0, mm, j0, nn, s, lds, compute, huge);
}

/* A compact row-major copy of a strided matrix, or NULL. */
static tandra_complex *ccopy_of(const tandra_complex *x, size_t rows, size_t cols, ptrdiff_t rs,
                                ptrdiff_t cs)
{
    tandra_complex *y =
        (tandra_complex *)malloc(sizeof(tandra_complex) * (rows * cols > 0 ? rows * cols : 1));
    size_t i, j;
    if (!y)
        return NULL;
    for (i = 0; i < rows; ++i)
        for (j = 0; j < cols; ++j)
            _tandra_cstore_el(y + i * cols + j,
                              _tandra_cload_el(_tandra_ccat_el(x, rs, cs, i, j)));
    return y;
}

/* The blocked product, either form (update: C <- C - A B), for operands
 * known not to share memory with C. */
static int run_cgemm(int update, size_t m, size_t n, size_t k, tandra_complex alpha,
                     const tandra_complex *a, ptrdiff_t rsa, ptrdiff_t csa,
                     const tandra_complex *b, ptrdiff_t rsb, ptrdiff_t csb, tandra_complex beta,
                     tandra_complex *c, ptrdiff_t rsc, ptrdiff_t csc)
{
    cgemm_job g;
    if (update && k == 0)
        return TANDRA_LINALG_OK;
    g.m = m, g.n = n, g.k = k, g.alpha = alpha, g.beta = beta;
    g.a = a, g.b = b, g.c = c;
    g.rsa = rsa, g.csa = csa, g.rsb = rsb, g.csb = csb, g.rsc = rsc, g.csc = csc;
    g.update = update;
    g.lv = _tandra_gemm_current_level();
    if (m == 1 && n == 1 && !update) { /* a dot product: the loop on one chain, as tandra_gemm's */
        cstore_scaled(&g, c, _tandra_cis_zero(alpha) ? _tandra_czero() : cdot_in_order(&g, _tandra_czero(), 0, 0));
        return TANDRA_LINALG_OK;
    }
    return _tandra_run_blocks(m, n, CMB, CNB, (double)m * (double)n * (double)k < C_SERIAL_TERMS,
                              C_SCRATCH, cgemm_block, &g);
}

int _tandra_complex_gemm_update(size_t m, size_t n, size_t k, const tandra_complex *a,
                                ptrdiff_t rsa, ptrdiff_t csa, const tandra_complex *b,
                                ptrdiff_t rsb, ptrdiff_t csb, tandra_complex *c, ptrdiff_t rsc,
                                ptrdiff_t csc)
{
    const tandra_complex one =
        _tandra_complex_make(tandra_from_hi_lo(1.0, 0.0), tandra_from_hi_lo(0.0, 0.0));
    return run_cgemm(1, m, n, k, one, a, rsa, csa, b, rsb, csb, one, c, rsc, csc);
}

int tandra_complex_gemm(size_t m, size_t n, size_t k, tandra_complex alpha,
                        const tandra_complex *a, ptrdiff_t rsa, ptrdiff_t csa,
                        const tandra_complex *b, ptrdiff_t rsb, ptrdiff_t csb,
                        tandra_complex beta, tandra_complex *c, ptrdiff_t rsc, ptrdiff_t csc)
{
    const size_t el = sizeof(tandra_complex);
    tandra_complex *acopy = NULL, *bcopy = NULL;
    int status;
    if (m == 0 || n == 0)
        return TANDRA_LINALG_OK;
    if (!_tandra_cis_zero(alpha)) { /* A and B read before C is written */
        if (_tandra_spans_overlap(el, c, m, n, rsc, csc, a, m, k, rsa, csa)) {
            if (!(acopy = ccopy_of(a, m, k, rsa, csa)))
                return TANDRA_LINALG_ENOMEM;
            a = acopy, rsa = (ptrdiff_t)k, csa = 1;
        }
        if (_tandra_spans_overlap(el, c, m, n, rsc, csc, b, k, n, rsb, csb)) {
            if (!(bcopy = ccopy_of(b, k, n, rsb, csb))) {
                free(acopy);
                return TANDRA_LINALG_ENOMEM;
            }
            b = bcopy, rsb = (ptrdiff_t)n, csb = 1;
        }
    }
    status = run_cgemm(0, m, n, k, alpha, a, rsa, csa, b, rsb, csb, beta, c, rsc, csc);
    free(acopy);
    free(bcopy);
    return status;
}

/* ---- LU ------------------------------------------------------------------------------
 * The complex element's operations for the unblocked LU and substitution
 * (lu_leaves.inc) and the LU driver (linalg_internal.h): the complex
 * scalar operations, the pivot's magnitude |re| + |im|, the update's term
 * a + (-l) u. */

typedef tandra_complex lu_el;

static tandra_complex get(const tandra_complex *a, ptrdiff_t rs, ptrdiff_t cs, size_t i, size_t j)
{
    return _tandra_cload_el(_tandra_ccat_el(a, rs, cs, i, j));
}

static void put(tandra_complex *a, ptrdiff_t rs, ptrdiff_t cs, size_t i, size_t j,
                tandra_complex x)
{
    _tandra_cstore_el(_tandra_cat_el(a, rs, cs, i, j), x);
}

/* |re| + |im|, the pivot's magnitude (NaN when a part is NaN). */
static tandra modulus1(tandra_complex x)
{
    return tandra_add(tandra_abs(x.real), tandra_abs(x.imag));
}

/* Whether x beats the best so far as a pivot: a larger |re| + |im|, or NaN
 * where the best is not. */
static int better_pivot(tandra_complex x, tandra_complex best)
{
    tandra mx = modulus1(x), mb = modulus1(best);
    if (tandra_isnan(mx))
        return !tandra_isnan(mb);
    return !tandra_isnan(mb) && tandra_gt(mx, mb);
}

static int el_is_zero(tandra_complex x)
{
    return _tandra_cis_zero(x);
}

static int el_is_nan(tandra_complex x)
{
    return tandra_isnan(modulus1(x));
}

static tandra_complex el_div(tandra_complex x, tandra_complex y)
{
    return tandra_complex_div(x, y);
}

/* x - l u as tandra_complex_add(x, tandra_complex_mul(-l, u)): the term of
 * _tandra_complex_gemm_update. */
static tandra_complex minus_product(tandra_complex x, tandra_complex l, tandra_complex u)
{
    return tandra_complex_add(x, tandra_complex_mul(cneg(l), u));
}

#include "lu_leaves.inc"

static int cupdate(size_t m, size_t n, size_t k, const void *a, ptrdiff_t rsa, ptrdiff_t csa,
                   const void *b, ptrdiff_t rsb, ptrdiff_t csb, void *c, ptrdiff_t rsc,
                   ptrdiff_t csc)
{
    return _tandra_complex_gemm_update(m, n, k, (const tandra_complex *)a, rsa, csa,
                                       (const tandra_complex *)b, rsb, csb, (tandra_complex *)c,
                                       rsc, csc);
}

static const tandra_lu_ops complex_ops = {sizeof(tandra_complex), C_TRSM_BASE, C_LU_BASE,
                                          lu_columns, substitute, cupdate};

int tandra_complex_getrf(size_t m, size_t n, tandra_complex *a, ptrdiff_t rsa, ptrdiff_t csa,
                         size_t *ipiv)
{
    return _tandra_lu_factor(&complex_ops, m, n, a, rsa, csa, ipiv);
}

int tandra_complex_getrs(size_t n, size_t nrhs, const tandra_complex *a, ptrdiff_t rsa,
                         ptrdiff_t csa, const size_t *ipiv, tandra_complex *b, ptrdiff_t rsb,
                         ptrdiff_t csb)
{
    return _tandra_lu_solve(&complex_ops, n, nrhs, a, rsa, csa, ipiv, b, rsb, csb);
}

#include "tandra_fp_end.h"
