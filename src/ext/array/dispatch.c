/* dispatch.c -- the array layer's entry points: the choice of the
 * instruction-set level, strided and broadcast operands turned into
 * contiguous blocks for the kernels, and the fixed order of the
 * reductions (see array_internal.h). */
#include <pthread.h>
#include <stdatomic.h>
#include <stdint.h>

#include "array_internal.h"

#include "tandra_fp_begin.h"

/* ---- levels ------------------------------------------------------------------ */

static tandra_kernels tables[4]; /* index: level (0 = the portable loops, unused) */
/* Written once, inside init_tables, and not atomic: a reader must go through pthread_once first,
   as the two readers outside init_tables do. Until then it is 0. */
static int best_level;
/* The table in use, shared by the whole process. It is null until init_tables has run, and
   kernels() takes null as the sign that the tables still have to be built. */
static _Atomic(const tandra_kernels *) current;
static pthread_once_t tables_once = PTHREAD_ONCE_INIT;

/* Picks the highest level the processor can run, testing from the top down so that the first match
   wins. The result is also the upper limit that tandra_array_set_level accepts. */
static int detect_level(void)
{
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    /* Fills the data that __builtin_cpu_supports reads; without it the answers could be wrong if
       this ran before the compiler runtime's own constructors. AVX2 is demanded beside AVX-512F
       below because init_tables then fills the AVX2 table too, and a caller may step down to it. */
    __builtin_cpu_init();
    /* the builtins check the operating system's register state as well */
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx2"))
        return TANDRA_LEVEL_AVX512;
    if (__builtin_cpu_supports("avx2"))
        return TANDRA_LEVEL_AVX2;
#endif
    /* The floor: reached when neither test passes, and also on other compilers and processors,
       where the block above is not compiled. */
    return TANDRA_LEVEL_SSE2;
}

/* Runs once, under tables_once. Each level's table starts as a copy of the scalar one and is then
   handed to that level's init, so an entry the init leaves alone keeps the scalar kernel instead
   of a null pointer. */
static void init_tables(void)
{
    /* Must come first, since the other tables are copied from this one. Level 0 itself cannot be
       selected: tandra_array_set_level refuses anything below SSE2. */
    tandra_kernels_init_scalar(&tables[0]);
    tables[TANDRA_LEVEL_SSE2] = tables[0];
    tandra_kernels_init_sse2(&tables[TANDRA_LEVEL_SSE2]);
    best_level = detect_level();
    /* Tables above best_level stay zero, with null kernel pointers, so no path may select them;
       the range check in tandra_array_set_level keeps to that. */
    if (best_level >= TANDRA_LEVEL_AVX2) {
        tables[TANDRA_LEVEL_AVX2] = tables[0];
        tandra_kernels_init_avx2(&tables[TANDRA_LEVEL_AVX2]);
    }
    if (best_level >= TANDRA_LEVEL_AVX512) {
        /* Copied from the scalar table, not from the AVX2 one: an entry the AVX512 init does not
           set falls back to the scalar kernel. */
        tables[TANDRA_LEVEL_AVX512] = tables[0];
        tandra_kernels_init_avx512(&tables[TANDRA_LEVEL_AVX512]);
    }
    /* Comes last because publishing the pointer is what lets other threads skip pthread_once:
       whoever sees it non-null must also see the finished tables. */
    atomic_store(&current, &tables[best_level]);
}

/* Returns the current table, building the tables on first use. After that a call costs one atomic
   load, with no pthread_once. */
static const tandra_kernels *kernels(void)
{
    /* The acquire pairs with the stores to current, so the table contents written before the
       pointer was published are visible through it. */
    const tandra_kernels *k = atomic_load_explicit(&current, memory_order_acquire);
    if (k)
        return k;
    /* When several threads arrive here together, one runs init_tables and the others wait for it
       to finish, so the load that follows cannot give null. */
    pthread_once(&tables_once, init_tables);
    return atomic_load(&current);
}

const tandra_kernels *_tandra_array_kernels(void)
{
    return kernels();
}

int tandra_array_max_level(void)
{
    /* Needed even if no kernel has been used yet, because best_level holds no detected value
       before init_tables has run. */
    pthread_once(&tables_once, init_tables);
    return best_level;
}

/* Reads the level out of the table in use, so it follows tandra_array_set_level; a first call sets
   off the detection and reports the best level. */
int tandra_array_level(void)
{
    return kernels()->level;
}

/* Switches the whole process to another level and returns it, or returns -1 and changes nothing
   when the level is out of range. Only the pointer moves, so an operation that has already fetched
   its kernel finishes with that one. */
int tandra_array_set_level(int level)
{
    /* Must precede the store below: if init_tables ran later, its own store would replace the
       chosen level with the best one. It also makes best_level valid for the range check. */
    pthread_once(&tables_once, init_tables);
    if (level < TANDRA_LEVEL_SSE2 || level > best_level)
        return -1;
    atomic_store(&current, &tables[level]);
    return level;
}

/* ---- strided operands ----------------------------------------------------------
 * An operand goes to a kernel in place when it is contiguous and aligned;
 * otherwise BLOCK elements at a time through an aligned buffer.  A block is
 * read whole before its results are written, so an output that is exactly an
 * input (in place, with the same stride) is safe. */
enum { BLOCK = 128 };

/* Whether a whole run of elements can be passed to a kernel without copying. This has to stay the
   same test as in view_in for tandra elements, because the reductions rely on it to pass runs
   longer than a buffer. */
TANDRA_INLINE int is_direct(const void *p, ptrdiff_t stride)
{
    /* Checking the base address is enough: with a stride equal to the element size, each later
       element has the same remainder. */
    return stride == (ptrdiff_t)sizeof(tandra) && ((uintptr_t)p % sizeof(tandra)) == 0;
}

/* A contiguous view of elements [i, i + m) of a strided operand: the
 * operand itself when direct, else a copy in buf. */
static const void *view_in(const void *p, ptrdiff_t stride, size_t elsize, size_t i, size_t m,
                           void *buf)
{
    /* Strides count bytes and may be negative or zero. The cast keeps the product signed: with
       stride -16 and i = 2, src lies 32 bytes below p. */
    const char *src = (const char *)p + (ptrdiff_t)i * stride;
    size_t j;
    if (stride == (ptrdiff_t)elsize && ((uintptr_t)p % elsize) == 0)
        return src;
    /* Copies bytewise, as the source may be misaligned for its type. With stride 0 the same
       element is read m times, which turns a broadcast scalar into a constant block. Here m must
       not exceed the capacity of buf. */
    for (j = 0; j < m; ++j)
        memcpy((char *)buf + j * elsize, src + (ptrdiff_t)j * stride, elsize);
    return buf;
}

/* The output counterpart of view_in: says where the kernel should write the block starting at
   element i. Nothing is read from p; when buf is returned, the results reach the operand only
   through flush_out, called with the same p, stride and i. */
static void *view_out(void *p, ptrdiff_t stride, size_t elsize, size_t i, void *buf)
{
    if (stride == (ptrdiff_t)elsize && ((uintptr_t)p % elsize) == 0)
        return (char *)p + (ptrdiff_t)i * stride;
    return buf;
}

static void flush_out(void *p, ptrdiff_t stride, size_t elsize, size_t i, size_t m,
                      const void *view)
{
    char *dst = (char *)p + (ptrdiff_t)i * stride;
    size_t j;
    /* view_out gave the operand's own address, so the kernel has already written the results in
       place. */
    if (view == (const void *)dst)
        return;
    /* Stores in increasing order, so with a zero output stride the last element of the block is
       the one that remains. */
    for (j = 0; j < m; ++j)
        memcpy(dst + (ptrdiff_t)j * stride, (const char *)view + j * elsize, elsize);
}

/* ---- elementwise entry points ------------------------------------------------ */

#define DEFINE_BINARY(op)                                                                    \
    void tandra_array_##op(const tandra *a, const tandra *b, tandra *out, size_t n)          \
    {                                                                                        \
        kernels()->f_##op(a, b, out, n);                                                         \
    }                                                                                        \
    void tandra_array_##op##_strided(const void *a, ptrdiff_t sa, const void *b,             \
                                     ptrdiff_t sb, void *out, ptrdiff_t so, size_t n)        \
    {                                                                                        \
        tandra_k_binary k = kernels()->f_##op;                                                   \
        tandra TANDRA_ALIGN16 ba[BLOCK], bb[BLOCK], bo[BLOCK];                               \
        size_t i, m;                                                                         \
        for (i = 0; i < n; i += m) {                                                         \
            const tandra *va, *vb;                                                           \
            tandra *vo;                                                                      \
            m = n - i < BLOCK ? n - i : BLOCK;                                               \
            va = (const tandra *)view_in(a, sa, sizeof(tandra), i, m, ba);                   \
            vb = (const tandra *)view_in(b, sb, sizeof(tandra), i, m, bb);                   \
            vo = (tandra *)view_out(out, so, sizeof(tandra), i, bo);                         \
            k(va, vb, vo, m);                                                                \
            flush_out(out, so, sizeof(tandra), i, m, vo);                                    \
        }                                                                                    \
    }
/* Each operation in the list gets two functions. The contiguous one hands its pointers straight to
   the kernel, with no alignment test. The strided one fetches the kernel once, so a level change
   cannot split a call, and decides copy or in place for each operand separately. For n = 300 its
   blocks are 128, 128 and 44 elements; for n = 0 the loop does not run. */
TANDRA_ARRAY_BINARY_OPS(DEFINE_BINARY)

#define DEFINE_BINARY_DOUBLE(op)                                                             \
    void tandra_array_##op##_double(const tandra *a, const double *b, tandra *out, size_t n) \
    {                                                                                        \
        kernels()->f_##op##_double(a, b, out, n);                                                \
    }                                                                                        \
    void tandra_array_##op##_double_strided(const void *a, ptrdiff_t sa, const void *b,      \
                                            ptrdiff_t sb, void *out, ptrdiff_t so, size_t n) \
    {                                                                                        \
        tandra_k_binary_double k = kernels()->f_##op##_double;                                   \
        tandra TANDRA_ALIGN16 ba[BLOCK], bo[BLOCK];                                          \
        double bb[BLOCK];                                                                    \
        size_t i, m;                                                                         \
        for (i = 0; i < n; i += m) {                                                         \
            const tandra *va;                                                                \
            const double *vb;                                                                \
            tandra *vo;                                                                      \
            m = n - i < BLOCK ? n - i : BLOCK;                                               \
            va = (const tandra *)view_in(a, sa, sizeof(tandra), i, m, ba);                   \
            vb = (const double *)view_in(b, sb, sizeof(double), i, m, bb);                   \
            vo = (tandra *)view_out(out, so, sizeof(tandra), i, bo);                         \
            k(va, vb, vo, m);                                                                \
            flush_out(out, so, sizeof(tandra), i, m, vo);                                    \
        }                                                                                    \
    }
TANDRA_ARRAY_BINARY_DOUBLE_OPS(DEFINE_BINARY_DOUBLE)

#define DEFINE_UNARY(op)                                                                     \
    void tandra_array_##op(const tandra *x, tandra *out, size_t n)                           \
    {                                                                                        \
        kernels()->f_##op(x, out, n);                                                            \
    }                                                                                        \
    void tandra_array_##op##_strided(const void *x, ptrdiff_t sx, void *out, ptrdiff_t so,   \
                                     size_t n)                                               \
    {                                                                                        \
        tandra_k_unary k = kernels()->f_##op;                                                    \
        tandra TANDRA_ALIGN16 bx[BLOCK], bo[BLOCK];                                          \
        size_t i, m;                                                                         \
        for (i = 0; i < n; i += m) {                                                         \
            const tandra *vx;                                                                \
            tandra *vo;                                                                      \
            m = n - i < BLOCK ? n - i : BLOCK;                                               \
            vx = (const tandra *)view_in(x, sx, sizeof(tandra), i, m, bx);                   \
            vo = (tandra *)view_out(out, so, sizeof(tandra), i, bo);                         \
            k(vx, vo, m);                                                                    \
            flush_out(out, so, sizeof(tandra), i, m, vo);                                    \
        }                                                                                    \
    }
TANDRA_ARRAY_UNARY_OPS(DEFINE_UNARY)

void tandra_array_rot(tandra *x, tandra *y, size_t n, tandra c, tandra s)
{
    /* Both arrays are passed as writable, and c and s apply to the whole call. Unlike the other
       array operations here, this one has no strided form. */
    kernels()->f_rot(x, y, n, c, s);
}

void tandra_array_sincos(const tandra *x, tandra *sin_out, tandra *cos_out, size_t n)
{
    kernels()->f_sincos(x, sin_out, cos_out, n);
}

/* The blockwise loop of the strided unary functions with a second output. Each output has its own
   stride and is separately written in place or through its buffer. */
void tandra_array_sincos_strided(const void *x, ptrdiff_t sx, void *sin_out, ptrdiff_t ss,
                                 void *cos_out, ptrdiff_t sc, size_t n)
{
    tandra_k_sincos k = kernels()->f_sincos;
    tandra TANDRA_ALIGN16 bx[BLOCK], bs[BLOCK], bc[BLOCK];
    size_t i, m;
    /* m is set in the body before the increment uses it, so i advances by the block just done and
       the last block may be short. */
    for (i = 0; i < n; i += m) {
        const tandra *vx;
        tandra *vs, *vc;
        m = n - i < BLOCK ? n - i : BLOCK;
        vx = (const tandra *)view_in(x, sx, sizeof(tandra), i, m, bx);
        vs = (tandra *)view_out(sin_out, ss, sizeof(tandra), i, bs);
        vc = (tandra *)view_out(cos_out, sc, sizeof(tandra), i, bc);
        k(vx, vs, vc, m);
        /* Buffered results are stored only after the kernel has returned, by which time it has
           finished reading the block of x. */
        flush_out(sin_out, ss, sizeof(tandra), i, m, vs);
        flush_out(cos_out, sc, sizeof(tandra), i, m, vc);
    }
}

/* Results are bytes, one per comparison. With an element size of 1 the alignment test in view_out
   holds for any address, so an output of stride 1 is written in place wherever it starts. */
#define DEFINE_COMPARE(op)                                                                   \
    void tandra_array_##op(const tandra *a, const tandra *b, unsigned char *out, size_t n)   \
    {                                                                                        \
        kernels()->f_##op(a, b, out, n);                                                         \
    }                                                                                        \
    void tandra_array_##op##_strided(const void *a, ptrdiff_t sa, const void *b,             \
                                     ptrdiff_t sb, unsigned char *out, ptrdiff_t so,         \
                                     size_t n)                                               \
    {                                                                                        \
        tandra_k_compare k = kernels()->f_##op;                                                  \
        tandra TANDRA_ALIGN16 ba[BLOCK], bb[BLOCK];                                          \
        unsigned char bo[BLOCK];                                                             \
        size_t i, m;                                                                         \
        for (i = 0; i < n; i += m) {                                                         \
            const tandra *va, *vb;                                                           \
            unsigned char *vo;                                                               \
            m = n - i < BLOCK ? n - i : BLOCK;                                               \
            va = (const tandra *)view_in(a, sa, sizeof(tandra), i, m, ba);                   \
            vb = (const tandra *)view_in(b, sb, sizeof(tandra), i, m, bb);                   \
            vo = (unsigned char *)view_out(out, so, 1, i, bo);                               \
            k(va, vb, vo, m);                                                                \
            flush_out(out, so, 1, i, m, vo);                                                 \
        }                                                                                    \
    }
TANDRA_ARRAY_COMPARE_OPS(DEFINE_COMPARE)

#define DEFINE_CLASSIFY(op)                                                                  \
    void tandra_array_##op(const tandra *x, unsigned char *out, size_t n)                    \
    {                                                                                        \
        kernels()->f_##op(x, out, n);                                                            \
    }                                                                                        \
    void tandra_array_##op##_strided(const void *x, ptrdiff_t sx, unsigned char *out,        \
                                     ptrdiff_t so, size_t n)                                 \
    {                                                                                        \
        tandra_k_classify k = kernels()->f_##op;                                                 \
        tandra TANDRA_ALIGN16 bx[BLOCK];                                                     \
        unsigned char bo[BLOCK];                                                             \
        size_t i, m;                                                                         \
        for (i = 0; i < n; i += m) {                                                         \
            const tandra *vx;                                                                \
            unsigned char *vo;                                                               \
            m = n - i < BLOCK ? n - i : BLOCK;                                               \
            vx = (const tandra *)view_in(x, sx, sizeof(tandra), i, m, bx);                   \
            vo = (unsigned char *)view_out(out, so, 1, i, bo);                               \
            k(vx, vo, m);                                                                    \
            flush_out(out, so, 1, i, m, vo);                                                 \
        }                                                                                    \
    }
TANDRA_ARRAY_CLASSIFY_OPS(DEFINE_CLASSIFY)

/* ---- reductions ------------------------------------------------------------------
 * The order of array_internal.h: the first eight elements (the products, for
 * dot and sumsq) seed the accumulators, the kernel folds whole blocks of
 * eight, then the fixed combination and the tail here. */

typedef enum { RED_SUM, RED_SUM_ACCURATE, RED_SUMSQ, RED_PROD, RED_MIN, RED_MAX } red_kind;

/* The combining operation of a reduction. */
static tandra red_op(red_kind kind, tandra r, tandra x)
{
    /* RED_SUMSQ shares the plain addition because red_elem has already squared x; squaring here as
       well would count it twice. The default case is RED_MAX. */
    switch (kind) {
    case RED_SUM:
    case RED_SUMSQ:
        return tandra_add(r, x);
    case RED_SUM_ACCURATE:
        return _tandra_add_accurate(r, x);
    case RED_PROD:
        return tandra_mul(r, x);
    case RED_MIN:
        return _tandra_min_step(r, x);
    default:
        return _tandra_max_step(r, x);
    }
}

/* Element i as the reduction sees it (its square for sumsq). */
static tandra red_elem(red_kind kind, const char *x, ptrdiff_t sx, size_t i)
{
    tandra v = _tandra_load(x + (ptrdiff_t)i * sx);
    /* Covers the seeds, the tail and short inputs only. The sumsq kernel receives the elements
       unsquared, so the squares of the main blocks are its own work. */
    return kind == RED_SUMSQ ? tandra_mul(v, v) : v;
}

/* The result for an empty input, called only when n is 0: 1 for a product, 0 for the sums, NaN for
   min and max, which have no element to return. */
static tandra red_identity(red_kind kind)
{
    switch (kind) {
    case RED_PROD:
        return tandra_from_double(1.0);
    case RED_MIN:
    case RED_MAX:
        return tandra_from_hi_lo(__builtin_nan(""), 0.0);
    default:
        return tandra_from_double(0.0);
    }
}

/* Folds the eight accumulators in a fixed tree. For a sum of exactly eight elements this gives
   ((x0 + x4) + (x2 + x6)) + ((x1 + x5) + (x3 + x7)). Rounding depends on the grouping, so
   rearranging these lines would change result bits. */
static tandra red_combine(red_kind kind, const tandra_red_state *st)
{
    tandra c0 = red_op(kind, st->acc[0], st->acc[4]);
    tandra c1 = red_op(kind, st->acc[1], st->acc[5]);
    tandra c2 = red_op(kind, st->acc[2], st->acc[6]);
    tandra c3 = red_op(kind, st->acc[3], st->acc[7]);
    return red_op(kind, red_op(kind, c0, c2), red_op(kind, c1, c3));
}

/* Looks up the kernel in the table current at the time of the call; reduce1 calls it once, so a
   reduction stays on one level throughout. */
static tandra_k_reduce1 red_kernel(red_kind kind)
{
    const tandra_kernels *k = kernels();
    switch (kind) {
    case RED_SUM:
        return k->f_sum;
    case RED_SUM_ACCURATE:
        return k->f_sum_accurate;
    case RED_SUMSQ:
        return k->f_sumsq;
    case RED_PROD:
        return k->f_prod;
    case RED_MIN:
        return k->f_min;
    default:
        return k->f_max;
    }
}

/* The reduction of one operand. The accumulators in st persist across kernel calls, so cutting the
   main part into buffered blocks or passing it in one piece folds the elements in the same order. */
static tandra reduce1(red_kind kind, const void *xv, ptrdiff_t sx, size_t n)
{
    const char *x = (const char *)xv;
    tandra_k_reduce1 k;
    tandra_red_state st;
    tandra TANDRA_ALIGN16 buf[BLOCK];
    tandra r;
    size_t i, m, nmain;
    int j, direct;
    if (n == 0)
        return red_identity(kind);
    /* Too few elements to seed all the accumulators, which red_combine reads without exception.
       The fold is plain left to right: for n = 3, (x0 op x1) op x2. */
    if (n < TANDRA_RED_LANES) {
        r = red_elem(kind, x, sx, 0);
        for (i = 1; i < n; ++i)
            r = red_op(kind, r, red_elem(kind, x, sx, i));
        return r;
    }
    k = red_kernel(kind);
    direct = is_direct(x, sx);
    /* The seeds are real elements, not the identity, so for min and max the NaN of red_identity
       never enters a non-empty reduction. */
    for (j = 0; j < TANDRA_RED_LANES; ++j)
        st.acc[j] = red_elem(kind, x, sx, (size_t)j);
    /* For n = 300, nmain is 296: elements 0 to 7 are seeds, the kernel takes 8 to 295 and the tail
       is 296 to 299. For n = 8 the kernel is not called at all. */
    nmain = n - n % TANDRA_RED_LANES;
    for (i = TANDRA_RED_LANES; i < nmain; i += m) {
        const tandra *v;
        /* The condition groups as (nmain - i < BLOCK || direct). A direct operand goes in one call
           of any length, since view_in then returns its address and leaves buf alone; otherwise m
           is capped at what buf holds. */
        m = nmain - i < BLOCK || direct ? nmain - i : BLOCK;
        v = (const tandra *)view_in(x, sx, sizeof(tandra), i, m, buf);
        /* The kernel counts in blocks of eight. The division is exact because i starts at 8, nmain
           is a multiple of 8 and so is BLOCK: for n = 300 the buffered calls get 16, 16 and 4
           blocks. */
        k(&st, v, m / TANDRA_RED_LANES);
    }
    r = red_combine(kind, &st);
    /* The tail joins the combined result one element at a time, after the tree; adding it to the
       accumulators instead would alter the rounding. */
    for (i = nmain; i < n; ++i)
        r = red_op(kind, r, red_elem(kind, x, sx, i));
    return r;
}

/* The same scheme as reduce1 on the products a[i] b[i], with two operands and two buffers. The
   accurate flag selects the kernel and the addition used for the combination and tail; products
   formed here use tandra_mul either way. */
static tandra reduce_dot(int accurate, const void *av, ptrdiff_t sa, const void *bv,
                         ptrdiff_t sb, size_t n)
{
    const char *a = (const char *)av, *b = (const char *)bv;
    red_kind kind = accurate ? RED_SUM_ACCURATE : RED_SUM;
    tandra_k_reduce2 k;
    tandra_red_state st;
    tandra TANDRA_ALIGN16 bufa[BLOCK], bufb[BLOCK];
    tandra r;
    size_t i, m, nmain;
    int j, direct;
    if (n == 0)
        return tandra_from_double(0.0);
/* The index cast keeps negative strides working and lets the macro take both the int j and the
   size_t i. */
#define PRODUCT(i) tandra_mul(_tandra_load(a + (ptrdiff_t)(i)*sa), _tandra_load(b + (ptrdiff_t)(i)*sb))
    if (n < TANDRA_RED_LANES) {
        r = PRODUCT(0);
        for (i = 1; i < n; ++i)
            r = red_op(kind, r, PRODUCT(i));
        return r;
    }
    k = accurate ? kernels()->f_dot_accurate : kernels()->f_dot;
    /* Both operands must be direct before a run may exceed BLOCK. If a is contiguous and b has
       stride 0, blocks stay at 128 or fewer: a is still read in place while b is copied into bufb. */
    direct = is_direct(a, sa) && is_direct(b, sb);
    for (j = 0; j < TANDRA_RED_LANES; ++j)
        st.acc[j] = PRODUCT(j);
    nmain = n - n % TANDRA_RED_LANES;
    for (i = TANDRA_RED_LANES; i < nmain; i += m) {
        const tandra *va, *vb;
        m = nmain - i < BLOCK || direct ? nmain - i : BLOCK;
        va = (const tandra *)view_in(a, sa, sizeof(tandra), i, m, bufa);
        vb = (const tandra *)view_in(b, sb, sizeof(tandra), i, m, bufb);
        /* Gets the factors, not their products, so the kernel multiplies as well as adds; only the
           seeds and the tail use PRODUCT. */
        k(&st, va, vb, m / TANDRA_RED_LANES);
    }
    r = red_combine(kind, &st);
    for (i = nmain; i < n; ++i)
        r = red_op(kind, r, PRODUCT(i));
#undef PRODUCT
    return r;
}

/* Both forms go through reduce1. The contiguous one just supplies the element size as its stride,
   so a misaligned pointer is still noticed and buffered, unlike in the contiguous elementwise
   functions. */
#define DEFINE_REDUCE1(name, kind)                                                           \
    tandra tandra_array_##name(const tandra *x, size_t n)                                    \
    {                                                                                        \
        return reduce1(kind, x, (ptrdiff_t)sizeof(tandra), n);                               \
    }                                                                                        \
    tandra tandra_array_##name##_strided(const void *x, ptrdiff_t sx, size_t n)              \
    {                                                                                        \
        return reduce1(kind, x, sx, n);                                                      \
    }
DEFINE_REDUCE1(sum, RED_SUM)
DEFINE_REDUCE1(sum_accurate, RED_SUM_ACCURATE)
DEFINE_REDUCE1(sumsq, RED_SUMSQ)
DEFINE_REDUCE1(prod, RED_PROD)
DEFINE_REDUCE1(min, RED_MIN)
DEFINE_REDUCE1(max, RED_MAX)

tandra tandra_array_dot(const tandra *a, const tandra *b, size_t n)
{
    /* The 0 selects plain addition; the two accurate forms below pass 1. Strides are in bytes,
       hence the element size here and not 1. */
    return reduce_dot(0, a, (ptrdiff_t)sizeof(tandra), b, (ptrdiff_t)sizeof(tandra), n);
}

tandra tandra_array_dot_strided(const void *a, ptrdiff_t sa, const void *b, ptrdiff_t sb,
                                size_t n)
{
    return reduce_dot(0, a, sa, b, sb, n);
}

tandra tandra_array_dot_accurate(const tandra *a, const tandra *b, size_t n)
{
    return reduce_dot(1, a, (ptrdiff_t)sizeof(tandra), b, (ptrdiff_t)sizeof(tandra), n);
}

tandra tandra_array_dot_accurate_strided(const void *a, ptrdiff_t sa, const void *b,
                                         ptrdiff_t sb, size_t n)
{
    return reduce_dot(1, a, sa, b, sb, n);
}

#include "tandra_fp_end.h"
