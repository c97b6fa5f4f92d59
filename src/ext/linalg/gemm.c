/* gemm.c -- the matrix product and matrix-vector product: blocking, packing,
 * the choice of micro-kernel, threads over blocks of C, and the scalar
 * loop for the elements the kernel leaves (see tandra_linalg.h for the
 * bits and linalg_internal.h for the kernel's contract).
 *
 * Blocking.  C is cut into blocks of MC x NC; a thread takes a whole block
 * and runs every p for it: for each slice of KC values of p it packs the
 * block's rows of A and columns of B and lets the micro-kernel add the
 * slice's terms to the block's running sums, kept in the thread's own
 * buffer.  The sums are thus formed p by p in increasing order whatever
 * the block sizes, the level and the thread that runs the block; only
 * alpha and beta and the store into C follow.  The factorizations' update
 * C <- C - A B starts the sums from C instead and packs A negated, so that
 * each element takes its terms one by one after the ones before.  The
 * packing, the level's kernels and the cut of C into blocks on the pool
 * serve the complex product too (complex.c).
 *
 * A product with a single column of C (matrix-vector) would use one of the
 * kernel's nr lanes: it has a kernel of its own, with the lanes across rows
 * (each lane one row's sum in increasing p, A's element first in each
 * product), on the same blocks of C and threads; below that kernel's rows (a
 * dot product, as NumPy's np.dot asks for one element at a time) its elements
 * are the scalar loop itself, a few independent sums side by side.  (A single
 * row keeps the kernel: its mr rows waste less, and it measures faster than
 * the loop.) */
#include <math.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>

#include "linalg_internal.h"

#include "tandra_fp_begin.h"

enum {
    MC = 96,  /* a multiple of every level's mr */
    NC = 128, /* a multiple of every level's nr */
    KC = 256,
    /* below this many terms (m n k) one thread does the whole product */
    SERIAL_TERMS = 48 * 48 * 48
};

/* |hi| above this, in A or B, takes tandra_exact_mul_err's rescaling branch
 * (its split guard, 6.7e299). */
static const double split_guard = 0x1.001e0e03dbf70p+996;

/* ---- the level's micro-kernel ---------------------------------------------- */

static tandra_gemm_level levels[4];
static pthread_once_t levels_once = PTHREAD_ONCE_INIT;

static void init_levels(void)
{
    int best = tandra_array_max_level();
    tandra_gemm_level_sse2(&levels[TANDRA_LEVEL_SSE2]);
    if (best >= TANDRA_LEVEL_AVX2)
        tandra_gemm_level_avx2(&levels[TANDRA_LEVEL_AVX2]);
    if (best >= TANDRA_LEVEL_AVX512)
        tandra_gemm_level_avx512(&levels[TANDRA_LEVEL_AVX512]);
}

const tandra_gemm_level *_tandra_gemm_current_level(void)
{
    pthread_once(&levels_once, init_levels);
    return &levels[tandra_array_level()];
}

/* ---- the scalar loop ------------------------------------------------------------ */

/* s + sum_p a_p b_p in the order of the contract (a_p negated first for
 * the update C - A B) */
static tandra dot_in_order(tandra s, int negate_a, size_t k, const tandra *a, ptrdiff_t sa,
                           const tandra *b, ptrdiff_t sb)
{
    size_t p;
    for (p = 0; p < k; ++p) {
        tandra ap = _tandra_load_el(a + (ptrdiff_t)p * sa);
        s = tandra_add(s, tandra_mul(negate_a ? tandra_neg(ap) : ap,
                                     _tandra_load_el(b + (ptrdiff_t)p * sb)));
    }
    return s;
}

/* c <- alpha s + beta c, as the contract writes it */
static void store_scaled(tandra *c, tandra s, tandra alpha, tandra beta)
{
    _tandra_store_beta(c, _tandra_is_one(alpha) ? s : tandra_mul(alpha, s), beta);
}

/* ---- packing ---------------------------------------------------------------------- */

int _tandra_pack_panels(const tandra *x, ptrdiff_t rs, ptrdiff_t cs, size_t r0, size_t rows,
                        size_t c0, size_t cols, int width, size_t step, int negate, double *dst)
{
    int huge = 0;
    size_t t, p;
    int i;
    for (t = 0; t < rows; t += (size_t)width) {
        for (p = 0; p < cols; ++p) {
            double *col = dst + step * p;
            for (i = 0; i < width; ++i) {
                double hi = 0.0, lo = 0.0;
                if (t + (size_t)i < rows) {
                    tandra v = _tandra_load_el(_tandra_cat(x, rs, cs, r0 + t + (size_t)i, c0 + p));
                    tandra_extract(negate ? tandra_neg(v) : v, &hi, &lo); /* exact: the sign bits */
                }
                huge |= fabs(hi) > split_guard;
                col[i] = hi;
                col[width + i] = lo;
            }
        }
        dst += step * cols;
    }
    return huge;
}

/* ---- threads over blocks of C ------------------------------------------------------ */

typedef struct {
    size_t m, n, mc, nc, nblocks;
    tandra_block_task task;
    void *ctx;
    double *scratch;
    size_t scratch_doubles;
} blocks_job;

static void run_block(void *ctx, size_t item, int worker)
{
    const blocks_job *bj = (const blocks_job *)ctx;
    size_t i0 = (item / bj->nblocks) * bj->mc, j0 = (item % bj->nblocks) * bj->nc;
    size_t mm = bj->m - i0 < bj->mc ? bj->m - i0 : bj->mc;
    size_t nn = bj->n - j0 < bj->nc ? bj->n - j0 : bj->nc;
    bj->task(bj->ctx, i0, mm, j0, nn, bj->scratch + (size_t)worker * bj->scratch_doubles);
}

int _tandra_run_blocks(size_t m, size_t n, size_t mc, size_t nc, int serial,
                       size_t scratch_doubles, tandra_block_task task, void *ctx)
{
    blocks_job bj;
    size_t nitems;
    int workers = serial ? 1 : tandra_linalg_threads();
    if (m == 0 || n == 0)
        return TANDRA_LINALG_OK;
    bj.m = m, bj.n = n, bj.mc = mc, bj.nc = nc;
    bj.nblocks = (n + nc - 1) / nc;
    bj.task = task, bj.ctx = ctx;
    bj.scratch_doubles = scratch_doubles;
    nitems = (m + mc - 1) / mc * bj.nblocks;
    if ((size_t)workers > nitems)
        workers = (int)nitems;
    bj.scratch = (double *)_tandra_scratch_alloc(sizeof(double) *
                                                 (scratch_doubles ? scratch_doubles : 1) *
                                                 (size_t)workers);
    if (!bj.scratch)
        return TANDRA_LINALG_ENOMEM;
    _tandra_pool_run(run_block, &bj, nitems, workers);
    _tandra_scratch_free(bj.scratch);
    return TANDRA_LINALG_OK;
}

/* ---- blocked product -------------------------------------------------------------- */

typedef struct {
    size_t m, n, k;
    tandra alpha, beta;
    const tandra *a, *b;
    ptrdiff_t rsa, csa, rsb, csb, rsc, csc;
    tandra *c;
    int update; /* C <- C - A B: the sums start from C, A's elements negated */
    const tandra_gemm_level *lv;
    /* a worker's scratch: A pack, B pack, sums, each sized to the largest
     * block this product has (a small product takes little memory) */
    size_t apack_doubles, bpack_doubles, sums_doubles;
} gemm_job;

static size_t round_up(size_t x, size_t q)
{
    return (x + q - 1) / q * q;
}

/* The running sums of a block before its first term: zero, or C's
 * elements for the update (padding rows and columns zero). */
static void init_sums(const gemm_job *g, size_t i0, size_t mm, size_t j0, size_t nn, size_t rows,
                      size_t lds, double *shi, double *slo)
{
    size_t i, j;
    memset(shi, 0, sizeof(double) * rows * lds);
    memset(slo, 0, sizeof(double) * rows * lds);
    if (!g->update)
        return;
    for (i = 0; i < mm; ++i)
        for (j = 0; j < nn; ++j)
            tandra_extract(_tandra_load_el(_tandra_cat(g->c, g->rsc, g->csc, i0 + i, j0 + j)),
                           &shi[i * lds + j], &slo[i * lds + j]);
}

/* A block's running sums into C: alpha and beta, or the update's store.  A
 * factor above the guard (huge), or a sum that met an overflow or NaN on the
 * kernel's direct path, is the scalar loop itself instead. */
static void store_sums(const gemm_job *g, size_t i0, size_t mm, size_t j0, size_t nn,
                       const double *shi, const double *slo, size_t lds, int terms, int huge)
{
    size_t i, j;
    for (i = 0; i < mm; ++i)
        for (j = 0; j < nn; ++j) {
            double hi = shi[i * lds + j], lo = slo[i * lds + j];
            tandra s = tandra_from_hi_lo(hi, lo);
            tandra *cij = _tandra_at(g->c, g->rsc, g->csc, i0 + i, j0 + j);
            if (terms && (huge || !isfinite(hi) || !isfinite(lo)))
                s = dot_in_order(g->update ? _tandra_load_el(cij) : tandra_from_double(0.0),
                                 g->update, g->k, _tandra_cat(g->a, g->rsa, g->csa, i0 + i, 0),
                                 g->csa, _tandra_cat(g->b, g->rsb, g->csb, 0, j0 + j), g->rsb);
            if (g->update)
                _tandra_store_el(cij, s);
            else
                store_scaled(cij, s, g->alpha, g->beta);
        }
}

/* Scratch: the A pack, the B pack, the sums' high and low words. */
static void gemm_block(void *ctx, size_t i0, size_t mm, size_t j0, size_t nn, double *scratch)
{
    const gemm_job *g = (const gemm_job *)ctx;
    const tandra_gemm_level *lv = g->lv;
    const size_t mr = (size_t)lv->mr, nr = (size_t)lv->nr;
    size_t lds = round_up(nn, nr), i, j, p0;
    double *ap = scratch, *bp = ap + g->apack_doubles;
    double *shi = bp + g->bpack_doubles, *slo = shi + g->sums_doubles;
    const int terms = g->update || !_tandra_is_zero(g->alpha);
    int huge = 0;

    init_sums(g, i0, mm, j0, nn, round_up(mm, mr), lds, shi, slo);
    if (terms) {
        for (p0 = 0; p0 < g->k && !huge; p0 += KC) {
            size_t kk = g->k - p0 < KC ? g->k - p0 : KC, ir, jr;
            /* B's columns are the rows of its transpose */
            huge = _tandra_pack_panels(g->b, g->csb, g->rsb, j0, nn, p0, kk, (int)nr, 2 * nr, 0, bp);
            huge |= _tandra_pack_panels(g->a, g->rsa, g->csa, i0, mm, p0, kk, (int)mr, 2 * mr,
                                        g->update, ap);
            if (huge)
                break;
            for (jr = 0; jr < nn; jr += nr)
                for (ir = 0; ir < mm; ir += mr)
                    lv->kernel(kk, ap + 2 * ir * kk, bp + 2 * jr * kk, shi + ir * lds + jr,
                               slo + ir * lds + jr, lds);
        }
    }
    store_sums(g, i0, mm, j0, nn, shi, slo, lds, terms, huge);
}

/* A block of a product with one column of C.  From a level's tr rows on, the
 * one-column kernel: A's rows packed as panels of tr, the column of B as a panel
 * of one, the sums formed p by p in the lanes as gemm_block forms them.  Fewer
 * rows (np.dot asks for one element at a time) take the contract's loop for each
 * element, THIN_CHAINS elements side by side (independent sums, whose
 * operations the processor overlaps), where packing would cost more than it
 * saves.  Alpha zero, outside the update: A and B are not read. */
enum { THIN_CHAINS = 4 };

static void thin_block_loop(const gemm_job *g, size_t i0, size_t mm, size_t j0, size_t nn)
{
    const size_t count = mm * nn, k = g->update || !_tandra_is_zero(g->alpha) ? g->k : 0;
    size_t e, p, q;
    for (e = 0; e < count; e += THIN_CHAINS) {
        const size_t w = count - e < THIN_CHAINS ? count - e : THIN_CHAINS;
        const tandra *arow[THIN_CHAINS], *bcol[THIN_CHAINS];
        tandra *cij[THIN_CHAINS], s[THIN_CHAINS];
        for (q = 0; q < w; ++q) {
            const size_t i = i0 + (e + q) / nn, j = j0 + (e + q) % nn;
            arow[q] = _tandra_cat(g->a, g->rsa, g->csa, i, 0);
            bcol[q] = _tandra_cat(g->b, g->rsb, g->csb, 0, j);
            cij[q] = _tandra_at(g->c, g->rsc, g->csc, i, j);
            s[q] = g->update ? _tandra_load_el(cij[q]) : tandra_from_double(0.0);
        }
        if (w == 1) /* without the lanes' loop around it */
            s[0] = dot_in_order(s[0], g->update, k, arow[0], g->csa, bcol[0], g->rsb);
        else
            for (p = 0; p < k; ++p)
                for (q = 0; q < w; ++q) {
                    tandra ap = _tandra_load_el(arow[q] + (ptrdiff_t)p * g->csa);
                    s[q] = tandra_add(s[q], tandra_mul(g->update ? tandra_neg(ap) : ap,
                                                       _tandra_load_el(bcol[q] + (ptrdiff_t)p * g->rsb)));
                }
        for (q = 0; q < w; ++q)
            if (g->update)
                _tandra_store_el(cij[q], s[q]);
            else
                store_scaled(cij[q], s[q], g->alpha, g->beta);
    }
}

static void thin_block(void *ctx, size_t i0, size_t mm, size_t j0, size_t nn, double *scratch)
{
    const gemm_job *g = (const gemm_job *)ctx;
    const tandra_gemm_level *lv = g->lv;
    const int terms = g->update || !_tandra_is_zero(g->alpha);
    const size_t tr = (size_t)lv->tr, rows = round_up(mm, tr);
    double *ap = scratch, *bp = ap + g->apack_doubles, *shi = bp + g->bpack_doubles;
    double *slo = shi + rows;
    size_t p0, ir;
    int huge = 0;
    if (!terms || mm < tr || nn != 1) {
        thin_block_loop(g, i0, mm, j0, nn);
        return;
    }
    init_sums(g, i0, mm, j0, 1, rows, 1, shi, slo);
    for (p0 = 0; p0 < g->k && !huge; p0 += KC) {
        size_t kk = g->k - p0 < KC ? g->k - p0 : KC;
        huge = _tandra_pack_panels(g->b, g->csb, g->rsb, j0, 1, p0, kk, 1, 2, 0, bp);
        huge |= _tandra_pack_panels(g->a, g->rsa, g->csa, i0, mm, p0, kk, (int)tr, 2 * tr,
                                    g->update, ap);
        if (huge)
            break;
        for (ir = 0; ir < mm; ir += tr)
            lv->gemv_kernel(kk, ap + 2 * ir * kk, bp, shi + ir, slo + ir);
    }
    store_sums(g, i0, mm, j0, 1, shi, slo, 1, terms, huge);
}

/* The blocked product, either form (update: C <- C - A B). */
static int run_gemm(int update, size_t m, size_t n, size_t k, tandra alpha, const tandra *a,
                    ptrdiff_t rsa, ptrdiff_t csa, const tandra *b, ptrdiff_t rsb, ptrdiff_t csb,
                    tandra beta, tandra *c, ptrdiff_t rsc, ptrdiff_t csc)
{
    gemm_job g;
    size_t mc, nc, kc;
    if (m == 0 || n == 0 || (update && k == 0))
        return TANDRA_LINALG_OK;
    g.m = m, g.n = n, g.k = k;
    g.alpha = alpha, g.beta = beta;
    g.update = update;
    g.a = a, g.b = b, g.c = c;
    g.rsa = rsa, g.csa = csa, g.rsb = rsb, g.csb = csb, g.rsc = rsc, g.csc = csc;
    g.lv = _tandra_gemm_current_level();
    if (n == 1) {
        mc = m < MC ? round_up(m, (size_t)g.lv->tr) : MC;
        kc = k < KC ? (k ? k : 1) : KC;
        g.apack_doubles = 2 * mc * kc;
        g.bpack_doubles = 2 * kc;
        return _tandra_run_blocks(m, n, MC, NC, (double)m * (double)n * (double)k < SERIAL_TERMS,
                                  g.apack_doubles + g.bpack_doubles + 2 * mc, thin_block, &g);
    }
    mc = m < MC ? round_up(m, (size_t)g.lv->mr) : MC;
    nc = n < NC ? round_up(n, (size_t)g.lv->nr) : NC;
    kc = k < KC ? (k ? k : 1) : KC;
    g.apack_doubles = 2 * mc * kc;
    g.bpack_doubles = 2 * nc * kc;
    g.sums_doubles = mc * nc;
    return _tandra_run_blocks(m, n, MC, NC, (double)m * (double)n * (double)k < SERIAL_TERMS,
                              g.apack_doubles + g.bpack_doubles + 2 * g.sums_doubles, gemm_block, &g);
}

int _tandra_gemm_noalias(size_t m, size_t n, size_t k, tandra alpha, const tandra *a,
                         ptrdiff_t rsa, ptrdiff_t csa, const tandra *b, ptrdiff_t rsb,
                         ptrdiff_t csb, tandra beta, tandra *c, ptrdiff_t rsc, ptrdiff_t csc)
{
    return run_gemm(0, m, n, k, alpha, a, rsa, csa, b, rsb, csb, beta, c, rsc, csc);
}

int _tandra_gemm_update(size_t m, size_t n, size_t k, const tandra *a, ptrdiff_t rsa,
                        ptrdiff_t csa, const tandra *b, ptrdiff_t rsb, ptrdiff_t csb, tandra *c,
                        ptrdiff_t rsc, ptrdiff_t csc)
{
    const tandra one = tandra_from_double(1.0);
    return run_gemm(1, m, n, k, one, a, rsa, csa, b, rsb, csb, one, c, rsc, csc);
}

/* ---- aliasing --------------------------------------------------------------------- */

/* The byte range [lo, hi) a strided matrix's elements (of elsize bytes)
 * lie in. */
static void span_of(const void *x, size_t elsize, size_t rows, size_t cols, ptrdiff_t rs,
                    ptrdiff_t cs, const char **lo, const char **hi)
{
    ptrdiff_t first = 0, last = 0;
    ptrdiff_t dr = (ptrdiff_t)(rows - 1) * rs, dc = (ptrdiff_t)(cols - 1) * cs;
    if (dr < 0)
        first += dr;
    else
        last += dr;
    if (dc < 0)
        first += dc;
    else
        last += dc;
    *lo = (const char *)x + first * (ptrdiff_t)elsize;
    *hi = (const char *)x + (last + 1) * (ptrdiff_t)elsize;
}

int _tandra_spans_overlap(size_t elsize, const void *x, size_t xr, size_t xc, ptrdiff_t xrs,
                          ptrdiff_t xcs, const void *y, size_t yr, size_t yc, ptrdiff_t yrs,
                          ptrdiff_t ycs)
{
    const char *xlo, *xhi, *ylo, *yhi;
    if (xr == 0 || xc == 0 || yr == 0 || yc == 0)
        return 0;
    span_of(x, elsize, xr, xc, xrs, xcs, &xlo, &xhi);
    span_of(y, elsize, yr, yc, yrs, ycs, &ylo, &yhi);
    return xlo < yhi && ylo < xhi;
}

static int spans_overlap(const tandra *x, size_t xr, size_t xc, ptrdiff_t xrs, ptrdiff_t xcs,
                         const tandra *y, size_t yr, size_t yc, ptrdiff_t yrs, ptrdiff_t ycs)
{
    return _tandra_spans_overlap(sizeof(tandra), x, xr, xc, xrs, xcs, y, yr, yc, yrs, ycs);
}

/* A compact row-major copy of a strided matrix, or NULL. */
static tandra *copy_of(const tandra *x, size_t rows, size_t cols, ptrdiff_t rs, ptrdiff_t cs)
{
    tandra *y = (tandra *)malloc(sizeof(tandra) * (rows * cols ? rows * cols : 1));
    size_t i, j;
    if (!y)
        return NULL;
    for (i = 0; i < rows; ++i)
        for (j = 0; j < cols; ++j)
            _tandra_store_el(y + i * cols + j, _tandra_load_el(_tandra_cat(x, rs, cs, i, j)));
    return y;
}

int tandra_gemm(size_t m, size_t n, size_t k, tandra alpha, const tandra *a, ptrdiff_t rsa,
                ptrdiff_t csa, const tandra *b, ptrdiff_t rsb, ptrdiff_t csb, tandra beta,
                tandra *c, ptrdiff_t rsc, ptrdiff_t csc)
{
    tandra *acopy = NULL, *bcopy = NULL;
    int status;
    if (m == 0 || n == 0)
        return TANDRA_LINALG_OK;
    if (!_tandra_is_zero(alpha)) {
        if (spans_overlap(c, m, n, rsc, csc, a, m, k, rsa, csa)) {
            if (!(acopy = copy_of(a, m, k, rsa, csa)))
                return TANDRA_LINALG_ENOMEM;
            a = acopy, rsa = (ptrdiff_t)k, csa = 1;
        }
        if (spans_overlap(c, m, n, rsc, csc, b, k, n, rsb, csb)) {
            if (!(bcopy = copy_of(b, k, n, rsb, csb))) {
                free(acopy);
                return TANDRA_LINALG_ENOMEM;
            }
            b = bcopy, rsb = (ptrdiff_t)n, csb = 1;
        }
    }
    status = _tandra_gemm_noalias(m, n, k, alpha, a, rsa, csa, b, rsb, csb, beta, c, rsc, csc);
    free(acopy);
    free(bcopy);
    return status;
}

int tandra_gemv(size_t m, size_t n, tandra alpha, const tandra *a, ptrdiff_t rsa, ptrdiff_t csa,
                const tandra *x, ptrdiff_t incx, tandra beta, tandra *y, ptrdiff_t incy)
{
    return tandra_gemm(m, 1, n, alpha, a, rsa, csa, x, incx, 0, beta, y, incy, 0);
}

#include "tandra_fp_end.h"
