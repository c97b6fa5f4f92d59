/* tandra_linalg.h -- dense linear algebra on double-double matrices, in
 * libtandra_ext (CMake target tandra::ext).  C11.
 *
 * Matrices.  A matrix is a pointer to its (0, 0) element, its sizes, and a
 * row stride and a column stride counted in elements (not bytes): element
 * (i, j) of A is a[i*rsa + j*csa].  Row-major storage with leading dimension
 * ld is (rs, cs) = (ld, 1), column-major is (1, ld), and the transpose of a
 * matrix is the same pointer with the two strides exchanged: there are no
 * transpose flags.  Strides may be negative or, for an input, zero.  An
 * output's distinct (i, j) must be distinct elements.  Elements need no
 * alignment beyond that of double.
 *
 * Arithmetic.  Every operation is tandra_add, tandra_sub, tandra_mul or
 * tandra_div (and tandra_sqrt for the Cholesky factor) in an order fixed by
 * the sizes alone: the bits of every result are the same at every
 * instruction-set level (tandra_array_set_level), block size and thread
 * count.  Error bounds below use u2 = 2^-104 (twice the unit roundoff of the
 * double-double product, 2 * 2^-106) and hold while no intermediate
 * overflows or falls into the subnormal range.
 *
 * Threads.  The routines run on the library's own pool of worker threads
 * (pthreads), started on first use.  Any number of user threads may call
 * any routine at once; a call that finds the pool busy runs on its own
 * thread (the bits do not change). */
#ifndef TANDRA_LINALG_H
#define TANDRA_LINALG_H

#include <stddef.h>

#include "tandra.h"
#include "tandra_array.h" /* TANDRA_EXT_API, the instruction-set levels */
#include "tandra_complex.h"

#include "tandra_fp_begin.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- threads ------------------------------------------------------------- */

/* Sets the number of threads a call may use (the caller's own included).
 * n < 1 restores the default: the number of CPUs the process may run on
 * (its affinity mask).  Returns the number now in effect. */
TANDRA_EXT_API int tandra_linalg_set_threads(int n);
/* The number of threads a call may use. */
TANDRA_EXT_API int tandra_linalg_threads(void);

/* ---- status codes -------------------------------------------------------- */
enum {
    TANDRA_LINALG_OK = 0,
    /* scratch memory could not be allocated (tandra_gemm then writes
     * nothing; a solve or factorization stops where it was) */
    TANDRA_LINALG_ENOMEM = -1,
    /* an argument is invalid (an unknown side/uplo/diag code) */
    TANDRA_LINALG_EINVAL = -2
};
/* The factorizations return 0, a negative code above, or the 1-based index
 * of the first zero (or NaN) pivot / the first leading minor that is not
 * positive definite, as LAPACK's info. */

/* ---- product ---------------------------------------------------------------
 * C <- alpha A B + beta C, A m x k, B k x n, C m x n.
 *
 * Bits.  Element (i, j) is the value of this loop, operation for operation:
 *     s = (0.0, 0.0);
 *     for (p = 0; p < k; ++p)
 *         s = tandra_add(s, tandra_mul(a[i][p], b[p][j]));
 *     r = alpha is (1.0, 0.0) ? s : tandra_mul(alpha, s);
 *     c[i][j] = beta is zero ? r
 *             : beta is (1.0, 0.0) ? tandra_add(r, c[i][j])
 *             : tandra_add(r, tandra_mul(beta, c[i][j]));
 * "beta is zero": both words are zeros (of either sign); C is then not
 * read, so NaN or uninitialised memory in C is ignored.  alpha is zero
 * (both words zeros): A and B are not read and s is taken as zero, so
 * c = beta C as above (with r = tandra_mul(alpha, 0)).  k = 0 gives s = 0.
 * The kernels vectorise across elements of C and never across p.
 *
 * Error.  |s - sum_p a_ip b_pj| <= (k + 1) u2 sum_p |a_ip b_pj|.
 *
 * Aliasing.  C may overlap A or B (in place updates such as C <- C C): the
 * result is that of reading A and B before C is written (the overlapping
 * operand is copied first).  Returns 0, or TANDRA_LINALG_ENOMEM (C not
 * written) when scratch memory is exhausted. */
TANDRA_EXT_API int tandra_gemm(size_t m, size_t n, size_t k, tandra alpha, const tandra *a,
                               ptrdiff_t rsa, ptrdiff_t csa, const tandra *b, ptrdiff_t rsb,
                               ptrdiff_t csb, tandra beta, tandra *c, ptrdiff_t rsc,
                               ptrdiff_t csc);

/* y <- alpha A x + beta y, A m x n, x of n elements (stride incx), y of m
 * (stride incy).  Bits: tandra_gemm with B = x as an n x 1 matrix, so
 * y_i = sum_j tandra_mul(a_ij, x_j) in increasing j from zero, then alpha
 * and beta as there; the same error bound with k = n.  y may overlap A or x
 * as C may in tandra_gemm. */
TANDRA_EXT_API int tandra_gemv(size_t m, size_t n, tandra alpha, const tandra *a, ptrdiff_t rsa,
                               ptrdiff_t csa, const tandra *x, ptrdiff_t incx, tandra beta,
                               tandra *y, ptrdiff_t incy);

/* ---- triangular solve ------------------------------------------------------ */
enum { TANDRA_LEFT = 0, TANDRA_RIGHT = 1 };
enum { TANDRA_LOWER = 0, TANDRA_UPPER = 1 };
enum { TANDRA_NONUNIT = 0, TANDRA_UNIT = 1 };

/* Solves op(A) X = alpha B (side TANDRA_LEFT, A m x m) or X A = alpha B
 * (TANDRA_RIGHT, A n x n) for X, B m x n, overwriting B.  A is triangular:
 * only its lower (TANDRA_LOWER) or upper triangle is read, and with
 * TANDRA_UNIT not its diagonal either (taken as ones).  For A^T pass A's
 * strides exchanged and the other triangle.
 *
 * Order.  B is first scaled, b <- tandra_mul(alpha, b), unless alpha is
 * (1, 0).  Then each x_i is the substitution's, bit for bit:
 *     s = b_i;
 *     for each k before i in the substitution's order (k = 0 .. i-1 for
 *     a lower A, k = m-1 down to i+1 for an upper one):
 *         s = tandra_add(s, tandra_mul(tandra_neg(a_ik), x_k));
 *     x_i = unit ? s : tandra_div(s, a_ii);
 * whatever the blocking: the triangle is halved recursively down to blocks
 * of 16, solved by substitution, and the rest of B is updated by the
 * product's update form, whose sums start from B's elements, so every
 * element takes its terms in the order above.  The right side X A = B is
 * solved as A^T X^T = B^T.  A zero diagonal element gives infinities or
 * NaN, as the division does.
 *
 * Error.  The computed X satisfies (A + dA) x = alpha b column by column with
 * |dA| <= (n + 2) u2 |A| (n the order of A): normwise backward error below
 * (n + 2) u2. */
TANDRA_EXT_API int tandra_trsm(int side, int uplo, int diag, size_t m, size_t n, tandra alpha,
                               const tandra *a, ptrdiff_t rsa, ptrdiff_t csa, tandra *b,
                               ptrdiff_t rsb, ptrdiff_t csb);

/* ---- symmetric rank-k update ---------------------------------------------
 * C <- alpha A A^T + beta C on one triangle of the n x n C (A n x k); the
 * other triangle is neither read nor written.  Bits: element (i, j) of the
 * lower triangle (i >= j) is tandra_gemm's loop with b_pj = a_jp, that is
 * s = sum_p tandra_mul(a_ip, a_jp) from zero, then alpha and beta as there.
 * The upper triangle is the lower triangle of C^T: its element (i, j),
 * i <= j, sums tandra_mul(a_jp, a_ip).  C may overlap A (A is read first).
 * Returns 0, TANDRA_LINALG_EINVAL (unknown uplo) or TANDRA_LINALG_ENOMEM.
 * Error as tandra_gemm's. */
TANDRA_EXT_API int tandra_syrk(int uplo, size_t n, size_t k, tandra alpha, const tandra *a,
                               ptrdiff_t rsa, ptrdiff_t csa, tandra beta, tandra *c,
                               ptrdiff_t rsc, ptrdiff_t csc);

/* ---- LU factorization with partial pivoting ---------------------------------
 * P A = L U for A m x n, overwritten by L (unit lower, below the diagonal)
 * and U (on and above it).  ipiv has min(m, n) entries, 0-based: at step i
 * rows i and ipiv[i] were exchanged (in the whole of A).
 *
 * Bits: those of the unblocked algorithm, column by column: column j's
 * pivot is the first element of largest magnitude (tandra_abs, tandra_gt)
 * on or below the diagonal, a NaN counting as larger than any number; rows
 * j and the pivot's are exchanged; the multipliers are l_ij = a_ij / u_jj
 * (tandra_div); every later column gets a_ik <- tandra_add(a_ik,
 * tandra_mul(tandra_neg(l_ij), u_jk)).  So each element is a_ij plus its
 * terms -l_ik u_kj in increasing k, one tandra_mul and one tandra_add per
 * term.  The computation is recursive (the left half of the columns, then
 * the right half by tandra_trsm's substitution and the product's update,
 * down to panels of 8 columns), which changes the speed, not the bits.
 *
 * Returns 0, TANDRA_LINALG_ENOMEM, or i > 0 when u_ii (1-based i) is the first
 * zero or NaN pivot; the factorization is still completed (a zero pivot's
 * column is not divided).
 *
 * Error.  |P A - L U| <= (n + 3) u2 |L| |U| elementwise; with the growth
 * factor rho = max|u_ij| / max|a_ij| the normwise backward error
 * ||P A - L U||_max / ||A||_max is below (n + 3) n rho u2. */
TANDRA_EXT_API int tandra_getrf(size_t m, size_t n, tandra *a, ptrdiff_t rsa, ptrdiff_t csa,
                                size_t *ipiv);

/* Solves A X = B for X (B n x nrhs, overwritten) from tandra_getrf's factors
 * of the n x n matrix A: B's rows are exchanged as ipiv says, then
 * L Y = B and U X = Y by tandra_trsm.  Error: the computed X satisfies
 * (A + dA) X = B with ||dA||_max <= (3n + 5) n rho u2 ||A||_max per column.
 * Returns 0 or TANDRA_LINALG_ENOMEM. */
TANDRA_EXT_API int tandra_getrs(size_t n, size_t nrhs, const tandra *a, ptrdiff_t rsa,
                                ptrdiff_t csa, const size_t *ipiv, tandra *b, ptrdiff_t rsb,
                                ptrdiff_t csb);

/* ---- Cholesky -------------------------------------------------------------
 * A = L L^T for a symmetric positive definite n x n A, of which only the
 * lower triangle is read; L overwrites it (the strict upper triangle is not
 * touched).  For the upper form A = U^T U pass A's strides exchanged: the
 * upper triangle is then read and receives U.
 *
 * Bits: those of the unblocked algorithm, column by column:
 * l_jj = tandra_sqrt(a_jj + sum_k -l_jk l_jk), then l_ij = (a_ij + sum_k
 * -l_jk l_ik) / l_jj (tandra_div) for i > j, each sum formed from a_ij term
 * by term in increasing k as tandra_add(s, tandra_mul(tandra_neg(l_jk),
 * l_ik)).  The computation is recursive (the leading half, the panel below
 * by tandra_trsm's substitution, the trailing lower triangle by the
 * product's update form, down to blocks of 16), which changes the speed,
 * not the bits.
 *
 * Returns 0, TANDRA_LINALG_ENOMEM, or j > 0 (1-based) when the j-th leading
 * minor is not positive definite (the pivot a_jj - sum is zero, negative or
 * NaN); columns from j on are then left partly updated, as LAPACK does.
 *
 * Error.  |A - L L^T| <= (n + 3) u2 |L| |L^T|, hence a normwise backward
 * error ||A - L L^T||_max / ||A||_max below (n + 3) n u2. */
TANDRA_EXT_API int tandra_potrf(size_t n, tandra *a, ptrdiff_t rsa, ptrdiff_t csa);

/* Solves A X = B (B n x nrhs, overwritten) from tandra_potrf's L:
 * L Y = B, L^T X = Y by tandra_trsm.  Error: (A + dA) X = B with
 * ||dA||_max <= (3n + 5) n u2 ||A||_max per column.  Returns 0 or
 * TANDRA_LINALG_ENOMEM. */
TANDRA_EXT_API int tandra_potrs(size_t n, size_t nrhs, const tandra *a, ptrdiff_t rsa,
                                ptrdiff_t csa, tandra *b, ptrdiff_t rsb, ptrdiff_t csb);


/* ---- symmetric eigenvalues and singular values (Jacobi) ----------------------
 * Both routines read A and leave it alone; they take scratch memory of
 * about 4n^2 + (6T + 39) n (syev) or 4mn + 12n^2 + (6T + 40) max(m, n)
 * (gesvd, m >= n) elements, T the thread count; the larger buffers stay
 * with the calling thread for its next call (freed when it exits).  syev's
 * rotations run on the calling thread, one after the other, their product
 * on the vectors Z applied a few thousand rotations at a time by blocks of
 * rows on the pool, each element through the same operations as one
 * rotation at a time; gesvd's run in rounds of disjoint pairs on the pool.
 * With the few products by tandra_gemm, the bits depend on the matrix
 * alone, not on the level or the thread count.
 *
 * Status: 0; TANDRA_LINALG_ENOMEM or TANDRA_LINALG_EINVAL (nothing
 * written); or a positive count when the iteration did not converge: the
 * number of rotations the last allowed sweep still made (the outputs are
 * then written, less accurate than stated).  A NaN or an infinity in the
 * matrix gives the status min(m, n) (n for syev) with every output NaN.
 * The bounds hold while the matrix's nonzero elements span less than
 * about 2^900 (the routines scale it by a power of two, exactly). */

/* Eigenvalues w[0] <= ... <= w[n-1] of the symmetric n x n A, of which only
 * the lower (TANDRA_LOWER) or upper triangle is read, and, when z is not
 * NULL, the orthonormal eigenvectors as the columns of the n x n Z
 * (A z_j = w_j z_j).  The sign of each vector is the algorithm's.
 *
 * Algorithm: cyclic Jacobi (row-cyclic pairs, rotations through the smaller
 * angle, a pair skipped while |a_pq| <= n u2 sqrt(|a_pp a_qq|)).  The sweeps
 * start in double: Jacobi on the high words gives an orthogonal Q to about
 * 2^-53, made orthogonal in double-double by its polar factor to second
 * order, Q (I + E/2 + 3E^2/8) with E = I - Q^T Q (two Newton-Schulz steps
 * where ||E||_F > 2^-36); then B = Q^T A Q (tandra_gemm) and the
 * double-double sweeps on B, at most 60;
 * values sorted ascending, ties in diagonal order.
 *
 * Error (||.||_F the Frobenius norm):
 *   ||A - Z diag(w) Z^T||_F <= 4 n u2 ||A||_F,   ||Z^T Z - I||_max <= 4 n u2;
 * every eigenvalue has |w_j - lambda_j| <= 4 n u2 ||A||_F. */
TANDRA_EXT_API int tandra_syev(int uplo, size_t n, const tandra *a, ptrdiff_t rsa, ptrdiff_t csa,
                               tandra *w, tandra *z, ptrdiff_t rsz, ptrdiff_t csz);

/* What tandra_gesvd computes: the singular values only; with U m x k and
 * V^T k x n (k = min(m, n)); with U m x m and V^T n x n. */
enum { TANDRA_SVD_VALUES = 0, TANDRA_SVD_THIN = 1, TANDRA_SVD_FULL = 2 };

/* A = U diag(s) V^T for the m x n A: s[0] >= ... >= s[k-1] >= 0
 * (k = min(m, n) elements, contiguous), and for TANDRA_SVD_THIN/FULL the
 * orthonormal columns of U and rows of V^T (u and vt are not read
 * otherwise, and may be NULL).  Columns of U for a singular value below
 * 2^-400 ||A||_max (zero in any sense of this arithmetic), and
 * the last m - k of a full U, are an orthonormal completion (unit vectors
 * orthogonalised twice); likewise the rows of a full V^T.
 *
 * Algorithm: one-sided (Hestenes) Jacobi on the columns of A, or of A^T
 * when m < n, from a refined start.  In double: Householder bidiagonalisation
 * of A's high words and the implicit-shift QR iteration give right vectors Vd
 * to about 2^-53.  Then two steps
 * of refinement by products: W = A Vd (tandra_gemm), S = W^T W,
 * R = I - Vd^T Vd (tandra_syrk), l_i = S_ii / (1 - R_ii),
 * E_ij = (S_ij + l_j R_ij) / (l_j - l_i), E_ii = R_ii / 2, and V <- V (I + E),
 * W <- W (I + E); the second step with E in double.  Where its corrections
 * are all below 2^-60 the columns of W are orthogonal to second order and
 * no sweep is needed; otherwise (close singular values, or a start too far
 * from orthogonal for the refinement, which then starts from Jacobi in
 * double on A with the rotations made orthogonal in double-double) pairs of
 * columns of W are rotated in double-double (round-robin rounds of disjoint
 * pairs, on the linear-algebra threads; tandra_array_rot, or for an angle
 * below 2^-56 the products of high words) until each pair is orthogonal to
 * m u2 relatively (m the longer side), at most 60 sweeps.  s_j = |w_j|,
 * u_j = w_j / s_j, A V = W.  200 x 200, values and vectors: 0.07 s on one
 * AVX2 core (docs/benchmarks.md).
 *
 * Error (m >= n; for m < n exchange m and n):
 *   ||A - U diag(s) V^T||_F <= 4 n u2 ||A||_F,
 *   ||U^T U - I||_max, ||V^T V - I||_max <= 4 m u2;
 * every singular value has |s_j - sigma_j| <= 4 n u2 ||A||_F.  Graded
 * matrices (A = B D, D diagonal) keep their small singular values to high
 * relative accuracy: a 6 x 5 with columns spanning 2^-80 is tested within
 * 4 n kappa(B') u2 of each value (B' = B with unit columns), where the
 * normwise bound leaves the smallest with no digit.  That is measured, not
 * proven: W = A Vd of the start mixes columns. */
TANDRA_EXT_API int tandra_gesvd(int job, size_t m, size_t n, const tandra *a, ptrdiff_t rsa,
                                ptrdiff_t csa, tandra *s, tandra *u, ptrdiff_t rsu, ptrdiff_t csu,
                                tandra *vt, ptrdiff_t rsvt, ptrdiff_t csvt);

/* ---- Householder QR ---------------------------------------------------------
 * The orthogonal factor is kept as LAPACK keeps it: Q = H_0 H_1 ... H_{k-1},
 * H_j = I - tau_j v_j v_j^T, v_j zero above row j, one at row j, and its
 * elements below row j stored in A's column j below the diagonal.
 *
 * Norms below: ||.||_F Frobenius, ||.||_2 the vector 2-norm; Q-hat is the
 * Q tandra_orgqr forms from the computed reflectors. */
enum { TANDRA_NOTRANS = 0, TANDRA_TRANS = 1 };

/* A = Q R for A m x n (any m, n), k = min(m, n) reflectors: R overwrites A
 * on and above the diagonal (k x n), the reflectors below it, tau has k
 * entries.
 *
 * Algorithm: panels of 32 columns (one panel when n <= 32).  In a panel,
 * column j's reflector sends (a_jj .. a_{m-1,j}) to (beta, 0 ..):
 * beta = -sign(a_jj) ||a_j||_2 (the 2-norm scaled by the power of two of the
 * largest high word, summed in increasing row), v_i = a_ij / (a_jj - beta)
 * (tandra_div), tau = (beta - a_jj) / beta; when the column below the
 * diagonal is zero tau = 0 (H = I, a_jj kept, whatever its sign).  It is
 * applied to the panel's later columns as w = a_jk + sum_i v_i a_ik (increasing
 * i), a_ik <- a_ik - v_i (tau w).  After a panel the rest of A gets
 * (I - V T V^T)^T by three tandra_gemm calls (T the panel's triangular
 * factor, its column c being -tau_c T G[0:c, c] with G = V^T V).
 *
 * Returns 0 or TANDRA_LINALG_ENOMEM (A partly factored).  A zero, NaN or
 * rank-deficient A is not an error: R then has zeros or NaN.
 *
 * Error.  ||A - Q-hat R||_F <= 4 m n u2 ||A||_F (the standard bound for
 * Householder QR, gamma(c m n) with c = 4 here); Q-hat orthogonal to
 * ||Q-hat^T Q-hat - I||_F <= 4 m n u2. */
TANDRA_EXT_API int tandra_geqrf(size_t m, size_t n, tandra *a, ptrdiff_t rsa, ptrdiff_t csa,
                                tandra *tau);

/* Forms the m x n Q-hat (m >= n >= k) from k reflectors of tandra_geqrf in
 * A's first k columns, overwriting A: the first n columns of H_0 ... H_{k-1}
 * (columns k .. n-1 of A are replaced by the identity's before the
 * reflectors act on them).  Blocks of 32 reflectors last to first, each
 * applied by tandra_gemm as in tandra_geqrf.  Returns 0,
 * TANDRA_LINALG_EINVAL (n > m or k > n; A untouched) or
 * TANDRA_LINALG_ENOMEM.  Error: as tandra_geqrf's (orthogonality of
 * Q-hat, and each column within 4 m n u2 of the exact Q's). */
TANDRA_EXT_API int tandra_orgqr(size_t m, size_t n, size_t k, tandra *a, ptrdiff_t rsa,
                                ptrdiff_t csa, const tandra *tau);

/* C <- op(Q) C (side TANDRA_LEFT, Q m x m) or C op(Q) (TANDRA_RIGHT, Q
 * n x n) for C m x n, op(Q) = Q (TANDRA_NOTRANS) or Q^T (TANDRA_TRANS), Q
 * the product of the k reflectors of tandra_geqrf held in A (m x k on the
 * left, n x k on the right; only below its diagonal is read, with tau).
 * The reflectors go in blocks of 32 (in the order the product needs), each
 * as (I - V T V^T) or its transpose by tandra_gemm.  Returns 0,
 * TANDRA_LINALG_EINVAL (an unknown code, or k larger than Q's order; C
 * untouched) or TANDRA_LINALG_ENOMEM.  Error: the result is op(Q) C + dC with
 * ||dC||_F <= 4 q k u2 ||C||_F (q Q's order) for the exact orthogonal Q of
 * the stored reflectors. */
TANDRA_EXT_API int tandra_ormqr(int side, int trans, size_t m, size_t n, size_t k,
                                const tandra *a, ptrdiff_t rsa, ptrdiff_t csa, const tandra *tau,
                                tandra *c, ptrdiff_t rsc, ptrdiff_t csc);

/* Least squares for A m x n of full rank, B max(m, n) x nrhs (both
 * overwritten):
 *   m >= n: x minimises ||A x - b||_2 per column.  A = Q R (tandra_geqrf),
 *           B <- Q^T B (tandra_ormqr), then R x = B[0:n] (tandra_trsm): x is
 *           in B's first n rows, and rows n .. m-1 hold Q^T b's remainder,
 *           whose squared 2-norm is the residual sum of squares.
 *   m < n:  x is the least-norm solution of A x = b.  A^T = Q R (A's strides
 *           exchanged), R^T y = b[0:m] (tandra_trsm), x = Q (y, 0): x in
 *           B's n rows.
 * min(m, n) = 0 gives x = 0.  Returns 0, TANDRA_LINALG_ENOMEM, or i > 0
 * (1-based) when R's i-th diagonal element is zero or NaN: A is not of
 * full rank (exactly, in double-double); B is then untouched.  A nearly
 * rank-deficient A is not detected: use the singular values.
 *
 * Error (m >= n).  x is the exact solution of the least-squares problem for
 * A + dA and b + db with ||dA||_F <= 8 m n u2 ||A||_F and
 * ||db||_2 <= 8 m n u2 ||b||_2 (the standard result for Householder least
 * squares, constant 8 here). */
TANDRA_EXT_API int tandra_gels(size_t m, size_t n, size_t nrhs, tandra *a, ptrdiff_t rsa,
                               ptrdiff_t csa, tandra *b, ptrdiff_t rsb, ptrdiff_t csb);

/* ---- complex matrices ---------------------------------------------------------
 * Elements are tandra_complex (the real part's pair, then the imaginary
 * part's), strides counted in tandra_complex elements; the operations are
 * the function layer's tandra_complex_add, _sub, _mul and _div.  "zero":
 * every word of both parts zero (of either sign); "one": the real part
 * exactly (1, 0) and the imaginary part zero. */

/* C <- alpha A B + beta C, as tandra_gemm, element (i, j) being this loop:
 *     s = 0;
 *     for (p = 0; p < k; ++p)
 *         s = tandra_complex_add(s, tandra_complex_mul(a[i][p], b[p][j]));
 *     r = alpha is one ? s : tandra_complex_mul(alpha, s);
 *     c[i][j] = beta is zero ? r
 *             : beta is one ? tandra_complex_add(r, c[i][j])
 *             : tandra_complex_add(r, tandra_complex_mul(beta, c[i][j]));
 * alpha zero: A and B not read, s = 0; beta zero: C not read.  The same
 * bits at every level and thread count (a vector kernel across elements of
 * C, threads over blocks of C, as tandra_gemm).  Aliasing as tandra_gemm:
 * an operand C overlaps is copied first.  Returns 0 or TANDRA_LINALG_ENOMEM (C not written).
 * Error: each part of s is within (k + 2) u2 sum_p (|re a_ip| + |im a_ip|)
 * (|re b_pj| + |im b_pj|) of the exact sum. */
TANDRA_EXT_API int tandra_complex_gemm(size_t m, size_t n, size_t k, tandra_complex alpha,
                                       const tandra_complex *a, ptrdiff_t rsa, ptrdiff_t csa,
                                       const tandra_complex *b, ptrdiff_t rsb, ptrdiff_t csb,
                                       tandra_complex beta, tandra_complex *c, ptrdiff_t rsc,
                                       ptrdiff_t csc);

/* P A = L U for complex A m x n, as tandra_getrf (ipiv 0-based, the same
 * layout).
 *
 * Bits: those of the unblocked complex algorithm, column by column: column
 * j's pivot is the first element of largest |re| + |im| (tandra_abs,
 * tandra_add, tandra_gt) on or below the diagonal, a NaN part counting as
 * larger than any number; rows j and the pivot's are exchanged; l_ij =
 * tandra_complex_div(a_ij, u_jj); every later column gets a_ik <-
 * tandra_complex_add(a_ik, tandra_complex_mul(-l_ij, u_jk)), -l being both
 * parts negated.  So each element is a_ij plus its terms (-l_ik) u_kj in
 * increasing k.  The computation is tandra_getrf's recursion with the
 * complex product's update form (down to panels of 4 columns and
 * triangles of 4 rows), which changes the speed, not the bits: the same
 * at every level and thread count.
 *
 * Returns 0, TANDRA_LINALG_ENOMEM, or i > 0 when u_ii (1-based i) is the
 * first pivot that is zero (every word of both parts) or has a NaN part;
 * the factorization is still completed (a zero pivot's column is not
 * divided).
 *
 * Error: |P A - L U| <= 2 (n + 3) u2 |L| |U| elementwise (|.| taken as
 * |re| + |im|); with rho = max|u_ij| / max|a_ij| the normwise backward
 * error ||P A - L U||_max / ||A||_max is below 2 (n + 3) n rho u2. */
TANDRA_EXT_API int tandra_complex_getrf(size_t m, size_t n, tandra_complex *a, ptrdiff_t rsa,
                                        ptrdiff_t csa, size_t *ipiv);

/* A X = B from tandra_complex_getrf's factors of the n x n A (B n x nrhs,
 * overwritten): B's rows exchanged as ipiv says, then L Y = B (unit lower)
 * and U X = Y.  Bits: those of the substitutions column by column, y_i
 * known, then b_r <- tandra_complex_add(b_r, tandra_complex_mul(-l_ri,
 * y_i)) below it; x_i = tandra_complex_div(y_i, u_ii), then the rows above
 * likewise, in the backward order (recursive halves on the product's update
 * form, the same bits at every level and thread count).  Error:
 * (A + dA) x = b with |dA| <= 2 (3n + 5) u2 |L| |U| per column.  Returns 0
 * or TANDRA_LINALG_ENOMEM. */
TANDRA_EXT_API int tandra_complex_getrs(size_t n, size_t nrhs, const tandra_complex *a,
                                        ptrdiff_t rsa, ptrdiff_t csa, const size_t *ipiv,
                                        tandra_complex *b, ptrdiff_t rsb, ptrdiff_t csb);

/* ---- complex Householder QR ---------------------------------------------------
 * LAPACK's complex reflectors: Q = H_0 H_1 ... H_{k-1},
 * H_j = I - tau_j v_j v_j^H (tau_j complex, v^H the conjugate transpose),
 * v_j zero above row j, one at row j, its elements below row j stored in A's
 * column j below the diagonal.  H_j^H sends column j to a real beta, so R's
 * diagonal is real (except where tau = 0, below).  The algorithms are the
 * real QR's (tandra_geqrf and what follows it) with complex operations and
 * conjugates where the formulas have them: panels of 32 columns, reflectors
 * in scalar operations inside a panel, then the block form
 * I - V T V^H applied by three tandra_complex_gemm calls.  Bits: the same
 * at every level and thread count.  Norms: ||.||_F Frobenius (over both
 * parts), Q-hat the Q tandra_complex_ungqr forms from the computed
 * reflectors.  The constants of the bounds are twice the real QR's: each
 * complex operation is a few real ones. */
enum { TANDRA_CONJTRANS = 2 };

/* A = Q R for complex A m x n (any m, n), k = min(m, n) reflectors: R
 * overwrites A on and above the diagonal, the reflectors below it, tau has
 * k entries.  Column j's reflector, for alpha = a_jj and the column below
 * it: beta = -sign(re alpha) ||(a_jj .. a_{m-1,j})||_2 (the 2-norm over
 * both parts, scaled as the real QR's), tau = ((beta - re alpha) / beta,
 * -im alpha / beta), v_i = a_ij / (alpha - beta) (tandra_complex_div);
 * when the column below the diagonal is zero and im alpha is zero, tau = 0
 * (H = I, a_jj kept).  It is applied to the panel's later columns as
 * w = a_jk + sum_i conj(v_i) a_ik (increasing i), a_ik <- a_ik - v_i
 * (conj(tau) w).  Returns 0 or TANDRA_LINALG_ENOMEM (A partly factored);
 * zero, NaN or rank-deficient A is not an error.
 *
 * Error.  ||A - Q-hat R||_F <= 8 m n u2 ||A||_F and
 * ||Q-hat^H Q-hat - I||_F <= 8 m n u2. */
TANDRA_EXT_API int tandra_complex_geqrf(size_t m, size_t n, tandra_complex *a, ptrdiff_t rsa,
                                        ptrdiff_t csa, tandra_complex *tau);

/* Forms the m x n Q-hat (m >= n >= k) from k reflectors of
 * tandra_complex_geqrf in A's first k columns, overwriting A, as
 * tandra_orgqr does.  Returns 0, TANDRA_LINALG_EINVAL (n > m or k > n; A
 * untouched) or TANDRA_LINALG_ENOMEM.  Error: as tandra_complex_geqrf's. */
TANDRA_EXT_API int tandra_complex_ungqr(size_t m, size_t n, size_t k, tandra_complex *a,
                                        ptrdiff_t rsa, ptrdiff_t csa, const tandra_complex *tau);

/* C <- op(Q) C (side TANDRA_LEFT, Q m x m) or C op(Q) (TANDRA_RIGHT, Q
 * n x n) for complex C m x n, op(Q) = Q (TANDRA_NOTRANS) or Q^H
 * (TANDRA_CONJTRANS), Q the product of the k reflectors of
 * tandra_complex_geqrf held in A (m x k on the left, n x k on the right;
 * only below its diagonal is read, with tau).  Blocks of 32 reflectors in
 * the order the product needs, each (I - V T V^H) or (I - V T^H V^H) by
 * tandra_complex_gemm.  Returns 0, TANDRA_LINALG_EINVAL (an unknown code,
 * TANDRA_TRANS included, or k larger than Q's order; C untouched) or
 * TANDRA_LINALG_ENOMEM.  Error: op(Q) C + dC with
 * ||dC||_F <= 8 q k u2 ||C||_F (q Q's order), Q the exact unitary matrix of
 * the stored reflectors. */
TANDRA_EXT_API int tandra_complex_unmqr(int side, int trans, size_t m, size_t n, size_t k,
                                        const tandra_complex *a, ptrdiff_t rsa, ptrdiff_t csa,
                                        const tandra_complex *tau, tandra_complex *c,
                                        ptrdiff_t rsc, ptrdiff_t csc);

/* Least squares for complex A m x n of full rank, B max(m, n) x nrhs (both
 * overwritten), as tandra_gels:
 *   m >= n: x minimises ||A x - b||_2 per column: A = Q R, B <- Q^H B, then
 *           R x = B[0:n] by substitution (x_i = b_i / r_ii by
 *           tandra_complex_div, then the rows above updated): x in B's first
 *           n rows, Q^H b's remainder (its squared 2-norm the residual sum of
 *           squares) in rows n .. m-1.
 *   m < n:  x is the least-norm solution of A x = b: A is conjugated in
 *           place and factored with its strides exchanged, A^H = Q R; then
 *           R^H y = b[0:m] by substitution and x = Q (y, 0) in B's n rows.
 * min(m, n) = 0 gives x = 0.  Returns 0, TANDRA_LINALG_ENOMEM, or i > 0
 * (1-based) when R's i-th diagonal element is zero or NaN (B untouched).
 * A nearly rank-deficient A is not detected: use the singular values.
 *
 * Error (m >= n).  x is the exact least-squares solution for A + dA and
 * b + db with ||dA||_F <= 16 m n u2 ||A||_F, ||db||_2 <= 16 m n u2 ||b||_2. */
TANDRA_EXT_API int tandra_complex_gels(size_t m, size_t n, size_t nrhs, tandra_complex *a,
                                       ptrdiff_t rsa, ptrdiff_t csa, tandra_complex *b,
                                       ptrdiff_t rsb, ptrdiff_t csb);

/* ---- complex Hermitian eigenvalues and singular values (Jacobi) ---------------
 * The methods of tandra_syev and tandra_gesvd with complex rotations: a
 * Hermitian 2 x 2 [[a, g], [conj g, b]] is made real by the phase
 * e = conj(g) / |g| on its second index, then diagonalised by the real
 * rotation (c, s, t) of [[a, |g|], [|g|, b]]; on columns x, y this is
 * (x, y) <- (c x - s e y, s x + c e y).  The double-double sweeps take the
 * pairs in round-robin order: a sweep is N - 1 rounds (N = n rounded up to
 * even) of disjoint pairs, round r pairing N - 1 with r and (r + k) mod
 * (N - 1) with (r - k) mod (N - 1), k = 1 .. N/2 - 1 (a pair holding n is
 * dropped); the rotations of a round run on the pool at once, each on its
 * own columns, and what each computes depends on the matrix only: the bits
 * are the same at every level and thread count.  The sweeps start in
 * double as the real ones do: Jacobi on the high words with complex
 * rotations in binary64 gives a unitary Q to about 2^-53, made unitary in
 * double-double by two Newton-Schulz steps Q <- Q (3I - Q^H Q) / 2, and the
 * matrix is carried over (Q^H A Q, A Q) by tandra_complex_gemm; two or
 * three double-double sweeps finish.
 *
 * Both read A and leave it alone; status, NaN and infinity, the scaling and
 * the range of the bounds as for the real routines above.  Scratch memory:
 * about 8n^2 + 20 T n complex elements (heev) or 2mn + 5n^2 + 16 T max(m, n)
 * (gesvd), T the thread count. */

/* Eigenvalues w[0] <= ... <= w[n-1] (real) of the Hermitian n x n A, of
 * which only the lower (TANDRA_LOWER) or upper triangle is read, and of its
 * diagonal only the real parts; when z is not NULL, the orthonormal
 * eigenvectors as the columns of the n x n unitary Z (A z_j = w_j z_j; each
 * vector's phase is the algorithm's).
 *
 * Algorithm: the start in double (row-cyclic pairs there, on the calling
 * thread), then two-sided Jacobi on the full Hermitian copy B: in a round,
 * C = B J and Z <- Z J by columns, then D = C^H J = J^H B J by columns,
 * of which the lower triangle is kept and the upper made its conjugate, the
 * pair's 2 x 2 block set to (b_pp - t |b_pq|, 0; 0, b_qq + t |b_pq|).  A
 * pair is skipped while |b_pq| <= n u2 sqrt(|b_pp b_qq|) (or below 2^-200
 * of the scaled matrix); at most 60 sweeps; values sorted ascending, ties in
 * diagonal order.
 *
 * Error:
 *   ||A - Z diag(w) Z^H||_F <= 8 n u2 ||A||_F,   ||Z^H Z - I||_max <= 8 n u2;
 * every eigenvalue has |w_j - lambda_j| <= 8 n u2 ||A||_F. */
TANDRA_EXT_API int tandra_complex_heev(int uplo, size_t n, const tandra_complex *a,
                                       ptrdiff_t rsa, ptrdiff_t csa, tandra *w,
                                       tandra_complex *z, ptrdiff_t rsz, ptrdiff_t csz);

/* A = U diag(s) V^H for the complex m x n A: s[0] >= ... >= s[k-1] >= 0 real
 * (k = min(m, n), contiguous), and for TANDRA_SVD_THIN/FULL (tandra_gesvd's
 * codes) the orthonormal columns of U (m x k or m x m) and rows of V^H (k x n
 * or n x n); u and vt are not read otherwise and may be NULL.  Completions
 * as tandra_gesvd's (unit vectors orthogonalised twice).
 *
 * Algorithm: one-sided Jacobi on the columns of W = A Q (Q from the start
 * in double), or of A^H Q when m < n: alpha = |w_p|^2, beta = |w_q|^2, g = w_p^H w_q, the pair rotated while
 * |g| > m u2 sqrt(alpha beta) (and above 2^-900), at most 60 sweeps;
 * s_j = |w_j|, u_j = w_j / s_j, V the product of the rotations.
 *
 * Error (m >= n; for m < n exchange m and n):
 *   ||A - U diag(s) V^H||_F <= 8 n u2 ||A||_F,
 *   ||U^H U - I||_max, ||V^H V - I||_max <= 8 m u2;
 * every singular value has |s_j - sigma_j| <= 8 n u2 ||A||_F. */
TANDRA_EXT_API int tandra_complex_gesvd(int job, size_t m, size_t n, const tandra_complex *a,
                                        ptrdiff_t rsa, ptrdiff_t csa, tandra *s,
                                        tandra_complex *u, ptrdiff_t rsu, ptrdiff_t csu,
                                        tandra_complex *vt, ptrdiff_t rsvt, ptrdiff_t csvt);

#ifdef __cplusplus
}
#endif

#include "tandra_fp_end.h"

#endif /* TANDRA_LINALG_H */
