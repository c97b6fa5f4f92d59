/* array_scalar.c -- the portable kernels: one loop per operation over the
 * scalar function of the same name.  They are the reference every vector
 * level is tested against, and they serve every operation a level does not
 * vectorise. */
#include "array_internal.h"

#include "tandra_fp_begin.h"

/* Element functions with the uniform names the loops below use. */
#define tandra_ne _tandra_el_ne
/* The loops below build each call as tandra_##op, so the list names ne and isfinite turn into
   tandra_ne and tandra_isfinite. The pasted name is scanned again for macros, which sends it on to
   the _tandra_el_ function. */
#define tandra_isfinite _tandra_el_isfinite

/* Element i is read before out[i] is written, so out may be exactly a or b. An output shifted one
   element ahead of an input would overwrite operands not yet read. n = 0 writes nothing. */
#define SCALAR_BINARY(op)                                                                   \
    static void scalar_##op(const tandra *a, const tandra *b, tandra *out, size_t n)        \
    {                                                                                       \
        size_t i;                                                                           \
        for (i = 0; i < n; ++i)                                                             \
            out[i] = tandra_##op(a[i], b[i]);                                               \
    }
/* Adding a name to the operation list defines its kernel here, and this line stops compiling
   unless a scalar tandra_ function of that name exists. */
TANDRA_ARRAY_BINARY_OPS(SCALAR_BINARY)

#define SCALAR_BINARY_DOUBLE(op)                                                            \
    static void scalar_##op##_double(const tandra *a, const double *b, tandra *out,         \
                                     size_t n)                                              \
    {                                                                                       \
        size_t i;                                                                           \
        for (i = 0; i < n; ++i)                                                             \
            out[i] = tandra_##op(a[i], tandra_from_double(b[i]));                           \
    }
TANDRA_ARRAY_BINARY_DOUBLE_OPS(SCALAR_BINARY_DOUBLE)

#define SCALAR_UNARY(op)                                                                    \
    static void scalar_##op(const tandra *x, tandra *out, size_t n)                         \
    {                                                                                       \
        size_t i;                                                                           \
        for (i = 0; i < n; ++i)                                                             \
            out[i] = tandra_##op(x[i]);                                                     \
    }
TANDRA_ARRAY_UNARY_OPS(SCALAR_UNARY)

static void scalar_rot(tandra *x, tandra *y, size_t n, tandra c, tandra s)
{
    size_t i;
    for (i = 0; i < n; ++i) {
        /* Both old values are copied first because each result needs both. With c = 0, s = 1, x =
           2, y = 3 the results are x = -3 and y = 2; reading x[i] again after its store would give
           y = -3. */
        tandra xi = x[i], yi = y[i];
        /* Each product is rounded before the subtraction. A vector level has to keep this operand
           order and rounding to give the same bits. */
        x[i] = tandra_sub(tandra_mul(xi, c), tandra_mul(yi, s));
        y[i] = tandra_add(tandra_mul(xi, s), tandra_mul(yi, c));
    }
}

static void scalar_sincos(const tandra *x, tandra *s, tandra *c, size_t n)
{
    size_t i;
    for (i = 0; i < n; ++i) {
        /* The results wait in locals until the call is done, so s or c may be the array x itself. */
        tandra si, ci;
        tandra_sincos(x[i], &si, &ci);
        s[i] = si;
        c[i] = ci;
    }
}

/* The whole result r exists before either part is stored, so rr and ri may be the same runs as the
   operands' parts. Storing rr[i] from a separate formula first could destroy an input that ri[i]
   still needs. */
#define SCALAR_COMPLEX_BINARY(op)                                                           \
    static void scalar_complex_##op(const tandra *ar, const tandra *ai, const tandra *br,     \
                                    const tandra *bi, tandra *rr, tandra *ri, size_t n)      \
    {                                                                                       \
        size_t i;                                                                           \
        for (i = 0; i < n; ++i) {                                                           \
            tandra_complex a = {ar[i], ai[i]}, b = {br[i], bi[i]};                          \
            tandra_complex r = tandra_complex_##op(a, b);                                   \
            rr[i] = r.real;                                                                 \
            ri[i] = r.imag;                                                                 \
        }                                                                                   \
    }
/* Complex addition and subtraction have no kernel here: block_add and block_sub apply the real
   kernels to each part. */
SCALAR_COMPLEX_BINARY(mul)
SCALAR_COMPLEX_BINARY(div)

static void scalar_complex_abs_sqr(const tandra *re, const tandra *im, tandra *out, size_t n)
{
    size_t i;
    for (i = 0; i < n; ++i) {
        tandra_complex z = {re[i], im[i]};
        out[i] = tandra_complex_abs_sqr(z);
    }
}

/* For (3, 4) this gives ln 5. For (0, 0) it gives 0, not minus infinity; block_log then replaces
   that element, since its larger part is below 2^-960. */
static void scalar_log_hypot(const tandra *re, const tandra *im, tandra *out, size_t n)
{
    size_t i;
    for (i = 0; i < n; ++i)
        out[i] = _tandra_el_log_hypot(re[i], im[i]);
}

/* every element is left to the caller (the class layer's sqrt) */
static void scalar_complex_sqrt_main(const tandra *re, const tandra *im, tandra *rr, tandra *ri,
                                     unsigned char *rare, size_t n)
{
    (void)re;
    (void)im;
    (void)rr;
    (void)ri;
    /* rr and ri stay unwritten, so each flag must be set: block_sqrt recomputes just the flagged
       elements, and a 0 here would let an uninitialised result reach the output. */
    memset(rare, 1, n);
}

/* The test against 0 comes before the narrowing so that the output is exactly 0 or 1. A nonzero
   int such as 256 would otherwise become 0 as an unsigned char. */
#define SCALAR_COMPARE(op)                                                                  \
    static void scalar_##op(const tandra *a, const tandra *b, unsigned char *out, size_t n) \
    {                                                                                       \
        size_t i;                                                                           \
        for (i = 0; i < n; ++i)                                                             \
            out[i] = (unsigned char)(tandra_##op(a[i], b[i]) != 0);                         \
    }
TANDRA_ARRAY_COMPARE_OPS(SCALAR_COMPARE)

#define SCALAR_CLASSIFY(op)                                                                 \
    static void scalar_##op(const tandra *x, unsigned char *out, size_t n)                  \
    {                                                                                       \
        size_t i;                                                                           \
        for (i = 0; i < n; ++i)                                                             \
            out[i] = (unsigned char)(tandra_##op(x[i]) != 0);                               \
    }
TANDRA_ARRAY_CLASSIFY_OPS(SCALAR_CLASSIFY)

/* ---- reductions: accumulator j takes elements 8b + j ---------------------- */

static void scalar_sum(tandra_red_state *st, const tandra *x, size_t nblocks)
{
    /* The accumulators must hold the first eight elements on entry, and x must start after them.
       For n = 20, x[0..7] are the seeds, one block folds x[8..15], and x[16..19] are left for the
       tail. With nblocks = 0 the state is unchanged. */
    size_t b;
    int j;
    for (b = 0; b < nblocks; ++b, x += TANDRA_RED_LANES)
        for (j = 0; j < TANDRA_RED_LANES; ++j)
            st->acc[j] = tandra_add(st->acc[j], x[j]);
}

static void scalar_sum_accurate(tandra_red_state *st, const tandra *x, size_t nblocks)
{
    size_t b;
    int j;
    for (b = 0; b < nblocks; ++b, x += TANDRA_RED_LANES)
        for (j = 0; j < TANDRA_RED_LANES; ++j)
            st->acc[j] = _tandra_add_accurate(st->acc[j], x[j]);
}

/* The seeds must already be squares. With x[0] = 3 and x[8] = 4, accumulator 0 goes from 9 to 25;
   a raw seed of 3 would give 19. */
static void scalar_sumsq(tandra_red_state *st, const tandra *x, size_t nblocks)
{
    size_t b;
    int j;
    for (b = 0; b < nblocks; ++b, x += TANDRA_RED_LANES)
        for (j = 0; j < TANDRA_RED_LANES; ++j)
            st->acc[j] = tandra_add(st->acc[j], tandra_mul(x[j], x[j]));
}

static void scalar_prod(tandra_red_state *st, const tandra *x, size_t nblocks)
{
    size_t b;
    int j;
    for (b = 0; b < nblocks; ++b, x += TANDRA_RED_LANES)
        for (j = 0; j < TANDRA_RED_LANES; ++j)
            st->acc[j] = tandra_mul(st->acc[j], x[j]);
}

/* The accumulator goes first because the step keeps its first argument on a tie. Once a lane is
   NaN, it stays NaN. */
static void scalar_min(tandra_red_state *st, const tandra *x, size_t nblocks)
{
    size_t b;
    int j;
    for (b = 0; b < nblocks; ++b, x += TANDRA_RED_LANES)
        for (j = 0; j < TANDRA_RED_LANES; ++j)
            st->acc[j] = _tandra_min_step(st->acc[j], x[j]);
}

/* Seeding with zeros instead of elements would return 0 for an all-negative array. */
static void scalar_max(tandra_red_state *st, const tandra *x, size_t nblocks)
{
    size_t b;
    int j;
    for (b = 0; b < nblocks; ++b, x += TANDRA_RED_LANES)
        for (j = 0; j < TANDRA_RED_LANES; ++j)
            st->acc[j] = _tandra_max_step(st->acc[j], x[j]);
}

static void scalar_dot(tandra_red_state *st, const tandra *a, const tandra *b, size_t nblocks)
{
    size_t k;
    int j;
    for (k = 0; k < nblocks; ++k, a += TANDRA_RED_LANES, b += TANDRA_RED_LANES)
        for (j = 0; j < TANDRA_RED_LANES; ++j)
            st->acc[j] = tandra_add(st->acc[j], tandra_mul(a[j], b[j]));
}

/* Only the additions are accurate here. Each product is still rounded by tandra_mul, and that
   error remains in the sum. */
static void scalar_dot_accurate(tandra_red_state *st, const tandra *a, const tandra *b,
                                size_t nblocks)
{
    size_t k;
    int j;
    for (k = 0; k < nblocks; ++k, a += TANDRA_RED_LANES, b += TANDRA_RED_LANES)
        for (j = 0; j < TANDRA_RED_LANES; ++j)
            st->acc[j] = _tandra_add_accurate(st->acc[j], tandra_mul(a[j], b[j]));
}

/* Fills every field, without clearing the table first. The vector tables start as copies of this
   one, so a field added to the struct but not set here would hold an indeterminate pointer on any
   level that does not replace it. */
void tandra_kernels_init_scalar(tandra_kernels *k)
{
/* The semicolon belongs to the macro because the lists place their X(...) entries side by side
   with no separator. */
#define SET(op) k->f_##op = scalar_##op;
#define SET_DOUBLE(op) k->f_##op##_double = scalar_##op##_double;
    k->level = 0;
    TANDRA_ARRAY_BINARY_OPS(SET)
    TANDRA_ARRAY_BINARY_DOUBLE_OPS(SET_DOUBLE)
    TANDRA_ARRAY_UNARY_OPS(SET)
    k->f_sincos = scalar_sincos;
    k->f_rot = scalar_rot;
    k->f_complex_mul = scalar_complex_mul;
    k->f_complex_div = scalar_complex_div;
    /* This field and f_log_hypot have the same function type, as do f_complex_mul and
       f_complex_div, so the compiler would accept a swapped assignment. */
    k->f_complex_abs_sqr = scalar_complex_abs_sqr;
    k->f_log_hypot = scalar_log_hypot;
    k->f_complex_sqrt_main = scalar_complex_sqrt_main;
    TANDRA_ARRAY_COMPARE_OPS(SET)
    TANDRA_ARRAY_CLASSIFY_OPS(SET)
    TANDRA_ARRAY_REDUCE1_OPS(SET)
    TANDRA_ARRAY_REDUCE2_OPS(SET)
#undef SET
#undef SET_DOUBLE
}

#include "tandra_fp_end.h"
