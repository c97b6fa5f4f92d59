/* complex.c -- the complex matrix product and the complex LU factorization
 * (contracts and error bounds in tandra_linalg.h).
 *
 * The product is blocked and packed as the real one (gemm.c): blocks of
 * CMB x CNB of C on the thread pool, each running every p for itself; for
 * each slice of CKC values of p the block's rows of A and columns of B are
 * packed, real and imaginary parts each as high and low words, and the
 * level's complex micro-kernel adds the slice's terms to the block's
 * running sums (linalg_internal.h).  The sums are formed p by p in
 * increasing order whatever the block sizes, the level and the thread;
 * elements the kernel cannot give the scalar bits of are recomputed by the
 * written-out loop; alpha, beta and the store into C follow.  A complex
 * element packs into four doubles: a slice's A and B packs take 128 KiB
 * each (in L2), a B micro-panel at most 32 KiB. */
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
    C_NB = 64 /* LU panel width */
};

static tandra_complex cload(const tandra_complex *p)
{
    return _tandra_complex_make(_tandra_load_el(&p->real), _tandra_load_el(&p->imag));
}

static void cstore(tandra_complex *p, tandra_complex x)
{
    _tandra_store_el(&p->real, x.real);
    _tandra_store_el(&p->imag, x.imag);
}

static const tandra_complex *ccat(const tandra_complex *a, ptrdiff_t rs, ptrdiff_t cs, size_t i,
                                  size_t j)
{
    return a + (ptrdiff_t)i * rs + (ptrdiff_t)j * cs;
}

static tandra_complex *cat(tandra_complex *a, ptrdiff_t rs, ptrdiff_t cs, size_t i, size_t j)
{
    return a + (ptrdiff_t)i * rs + (ptrdiff_t)j * cs;
}

static tandra_complex czero(void)
{
    return _tandra_complex_make(tandra_from_hi_lo(0.0, 0.0), tandra_from_hi_lo(0.0, 0.0));
}

/* alpha and beta's special values: every word zero (of either sign), and
 * the real part exactly (1, 0) with a zero imaginary part. */
static int c_is_zero(tandra_complex x)
{
    return _tandra_is_zero(x.real) && _tandra_is_zero(x.imag);
}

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
    const tandra_gemm_level *lv;
} cgemm_job;

/* The contract's loop for s_ij, from zero. */
static tandra_complex cdot_in_order(const cgemm_job *g, size_t i, size_t j)
{
    tandra_complex s = czero();
    size_t p;
    for (p = 0; p < g->k; ++p)
        s = tandra_complex_add(s, tandra_complex_mul(cload(ccat(g->a, g->rsa, g->csa, i, p)),
                                                     cload(ccat(g->b, g->rsb, g->csb, p, j))));
    return s;
}

/* c <- alpha s + beta c, as the contract writes it (C not read when beta
 * is zero). */
static void cstore_scaled(const cgemm_job *g, tandra_complex *c, tandra_complex sum)
{
    tandra_complex r = c_is_one(g->alpha) ? sum : tandra_complex_mul(g->alpha, sum);
    if (!c_is_zero(g->beta))
        r = tandra_complex_add(r, c_is_one(g->beta) ? cload(c) : tandra_complex_mul(g->beta, cload(c)));
    cstore(c, r);
}

/* Packs rows [r0, r0 + rows) x columns [c0, c0 + cols) of a strided complex
 * matrix into the complex kernel's panels of `width` rows: the real parts
 * and the imaginary parts are each a real matrix of twice the strides,
 * packed into the first and the second half of every column's 4 width
 * doubles. */
static int cpack_panels(const tandra_complex *x, ptrdiff_t rs, ptrdiff_t cs, size_t r0,
                        size_t rows, size_t c0, size_t cols, size_t width, double *dst)
{
    int huge = _tandra_pack_panels(&x->real, 2 * rs, 2 * cs, r0, rows, c0, cols, (int)width,
                                   4 * width, 0, dst);
    huge |= _tandra_pack_panels(&x->imag, 2 * rs, 2 * cs, r0, rows, c0, cols, (int)width,
                                4 * width, 0, dst + 2 * width);
    return huge;
}

/* Scratch: the A pack, the B pack, the four planes of the sums. */
enum { CPLANE = CMB * CNB, C_SCRATCH = 4 * CMB * CKC + 4 * CNB * CKC + 4 * CPLANE };

static void cgemm_block(void *ctx, size_t i0, size_t mm, size_t j0, size_t nn, double *scratch)
{
    const cgemm_job *g = (const cgemm_job *)ctx;
    const tandra_gemm_level *lv = g->lv;
    const size_t mr = (size_t)lv->cmr, nr = (size_t)lv->cnr;
    const size_t lds = (nn + nr - 1) / nr * nr;
    double *ap = scratch, *bp = ap + 4 * CMB * CKC, *s = bp + 4 * CNB * CKC;
    const int compute = !c_is_zero(g->alpha);
    int huge = 0;
    size_t i, j, p0;

    memset(s, 0, sizeof(double) * 4 * CPLANE);
    for (p0 = 0; compute && p0 < g->k; p0 += CKC) {
        size_t kk = g->k - p0 < CKC ? g->k - p0 : CKC, ir, jr;
        /* B's columns are the rows of its transpose */
        huge = cpack_panels(g->b, g->csb, g->rsb, j0, nn, p0, kk, nr, bp);
        huge |= cpack_panels(g->a, g->rsa, g->csa, i0, mm, p0, kk, mr, ap);
        if (huge)
            break;
        for (jr = 0; jr < nn; jr += nr)
            for (ir = 0; ir < mm; ir += mr)
                lv->ckernel(kk, ap + 4 * ir * kk, bp + 4 * jr * kk, s + ir * lds + jr, lds,
                            CPLANE);
    }
    for (i = 0; i < mm; ++i)
        for (j = 0; j < nn; ++j) {
            const double *w = s + i * lds + j;
            tandra_complex *c = cat(g->c, g->rsc, g->csc, i0 + i, j0 + j);
            tandra_complex sum = _tandra_complex_make(tandra_from_hi_lo(w[0], w[CPLANE]),
                                                      tandra_from_hi_lo(w[2 * CPLANE], w[3 * CPLANE]));
            tandra_complex r;
            /* a factor above the guard, or a sum that met an overflow or
             * NaN on the direct path: the written-out loop */
            if (compute && (huge || !isfinite(w[0]) || !isfinite(w[CPLANE]) ||
                            !isfinite(w[2 * CPLANE]) || !isfinite(w[3 * CPLANE])))
                sum = cdot_in_order(g, i0 + i, j0 + j);
            cstore_scaled(g, c, sum);
        }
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
            cstore(y + i * cols + j, cload(ccat(x, rs, cs, i, j)));
    return y;
}

/* The product for operands known not to share memory with C. */
static int complex_gemm_noalias(size_t m, size_t n, size_t k, tandra_complex alpha,
                                const tandra_complex *a, ptrdiff_t rsa, ptrdiff_t csa,
                                const tandra_complex *b, ptrdiff_t rsb, ptrdiff_t csb,
                                tandra_complex beta, tandra_complex *c, ptrdiff_t rsc,
                                ptrdiff_t csc)
{
    cgemm_job g;
    g.m = m, g.n = n, g.k = k, g.alpha = alpha, g.beta = beta;
    g.a = a, g.b = b, g.c = c;
    g.rsa = rsa, g.csa = csa, g.rsb = rsb, g.csb = csb, g.rsc = rsc, g.csc = csc;
    g.lv = _tandra_gemm_current_level();
    if (m == 1 && n == 1) { /* a dot product: the loop on one chain, as tandra_gemm's */
        cstore_scaled(&g, c, c_is_zero(alpha) ? czero() : cdot_in_order(&g, 0, 0));
        return TANDRA_LINALG_OK;
    }
    return _tandra_run_blocks(m, n, CMB, CNB, (double)m * (double)n * (double)k < C_SERIAL_TERMS,
                              C_SCRATCH, cgemm_block, &g);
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
    if (!c_is_zero(alpha)) { /* A and B read before C is written */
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
    status = complex_gemm_noalias(m, n, k, alpha, a, rsa, csa, b, rsb, csb, beta, c, rsc, csc);
    free(acopy);
    free(bcopy);
    return status;
}

/* ---- LU ------------------------------------------------------------------------------ */

/* |re| + |im|, the pivot's measure (NaN when a part is NaN). */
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

static void cswap_rows(tandra_complex *a, ptrdiff_t rs, ptrdiff_t cs, size_t i, size_t p,
                       size_t ncols)
{
    size_t j;
    for (j = 0; j < ncols; ++j) {
        tandra_complex t = cload(cat(a, rs, cs, i, j));
        cstore(cat(a, rs, cs, i, j), cload(cat(a, rs, cs, p, j)));
        cstore(cat(a, rs, cs, p, j), t);
    }
}

int tandra_complex_getrf(size_t m, size_t n, tandra_complex *a, ptrdiff_t rsa, ptrdiff_t csa,
                         size_t *ipiv)
{
    const size_t kmax = m < n ? m : n;
    const tandra_complex minus_one =
        _tandra_complex_make(tandra_from_hi_lo(-1.0, 0.0), tandra_from_hi_lo(0.0, 0.0));
    const tandra_complex one =
        _tandra_complex_make(tandra_from_hi_lo(1.0, 0.0), tandra_from_hi_lo(0.0, 0.0));
    size_t j0;
    int info = 0;
    for (j0 = 0; j0 < kmax; j0 += C_NB) {
        size_t jb = kmax - j0 < C_NB ? kmax - j0 : C_NB, j1 = j0 + jb, j, i, k;
        int status;
        /* the panel, columns [j0, j1), unblocked */
        for (j = j0; j < j1; ++j) {
            size_t p = j;
            tandra_complex u;
            for (i = j + 1; i < m; ++i)
                if (better_pivot(cload(cat(a, rsa, csa, i, j)), cload(cat(a, rsa, csa, p, j))))
                    p = i;
            ipiv[j] = p;
            if (p != j)
                cswap_rows(a, rsa, csa, j, p, n);
            u = cload(cat(a, rsa, csa, j, j));
            if ((c_is_zero(u) || tandra_isnan(modulus1(u))) && info == 0)
                info = (int)(j + 1);
            if (!c_is_zero(u))
                for (i = j + 1; i < m; ++i)
                    cstore(cat(a, rsa, csa, i, j),
                           tandra_complex_div(cload(cat(a, rsa, csa, i, j)), u));
            for (k = j + 1; k < j1; ++k) {
                tandra_complex ujk = cload(cat(a, rsa, csa, j, k));
                for (i = j + 1; i < m; ++i)
                    cstore(cat(a, rsa, csa, i, k),
                           tandra_complex_sub(cload(cat(a, rsa, csa, i, k)),
                                              tandra_complex_mul(cload(cat(a, rsa, csa, i, j)), ujk)));
            }
        }
        if (j1 >= n)
            continue;
        /* U12 = L11^-1 A12 (L11 unit lower), column by column */
        for (k = j1; k < n; ++k)
            for (j = j0; j < j1; ++j) {
                tandra_complex y = cload(cat(a, rsa, csa, j, k));
                for (i = j + 1; i < j1; ++i)
                    cstore(cat(a, rsa, csa, i, k),
                           tandra_complex_sub(cload(cat(a, rsa, csa, i, k)),
                                              tandra_complex_mul(cload(cat(a, rsa, csa, i, j)), y)));
            }
        /* A22 <- A22 - L21 U12: the blocks are apart within A */
        if (j1 < m) {
            status = complex_gemm_noalias(m - j1, n - j1, jb, minus_one, cat(a, rsa, csa, j1, j0),
                                          rsa, csa, cat(a, rsa, csa, j0, j1), rsa, csa, one,
                                          cat(a, rsa, csa, j1, j1), rsa, csa);
            if (status != TANDRA_LINALG_OK)
                return status;
        }
    }
    return info;
}

int tandra_complex_getrs(size_t n, size_t nrhs, const tandra_complex *a, ptrdiff_t rsa,
                         ptrdiff_t csa, const size_t *ipiv, tandra_complex *b, ptrdiff_t rsb,
                         ptrdiff_t csb)
{
    size_t i, c, t, r;
    for (i = 0; i < n; ++i)
        if (ipiv[i] != i)
            cswap_rows(b, rsb, csb, i, ipiv[i], nrhs);
    for (c = 0; c < nrhs; ++c) {
        /* L y = b, L unit lower: y_i known, then b_r -= l_ri y_i below */
        for (i = 0; i < n; ++i) {
            tandra_complex y = cload(cat(b, rsb, csb, i, c));
            for (r = i + 1; r < n; ++r)
                cstore(cat(b, rsb, csb, r, c),
                       tandra_complex_sub(cload(cat(b, rsb, csb, r, c)),
                                          tandra_complex_mul(cload(ccat(a, rsa, csa, r, i)), y)));
        }
        /* U x = y: x_i = y_i / u_ii, then b_r -= u_ri x_i above */
        for (t = 0; t < n; ++t) {
            tandra_complex x;
            i = n - 1 - t;
            x = tandra_complex_div(cload(cat(b, rsb, csb, i, c)), cload(ccat(a, rsa, csa, i, i)));
            cstore(cat(b, rsb, csb, i, c), x);
            for (r = 0; r < i; ++r)
                cstore(cat(b, rsb, csb, r, c),
                       tandra_complex_sub(cload(cat(b, rsb, csb, r, c)),
                                          tandra_complex_mul(cload(ccat(a, rsa, csa, r, i)), x)));
        }
    }
    return TANDRA_LINALG_OK;
}

#include "tandra_fp_end.h"
