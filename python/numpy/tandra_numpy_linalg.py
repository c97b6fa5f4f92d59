"""tandra_numpy.linalg -- np.linalg's names and semantics for Float128 arrays, computed in
double-double by libtandra_ext's dense linear algebra (tandra_linalg.h).

    matmul(a, b)                      np.matmul on tandra_gemm
    solve(a, b)                       LU with partial pivoting (tandra_getrf, tandra_getrs)
    inv(a)                            solve(a, I)
    det(a), slogdet(a)                from the LU factors
    cholesky(a, upper=False)          tandra_potrf
    qr(a, mode='reduced')             Householder QR (tandra_geqrf, tandra_orgqr; complex too)
    lstsq(a, b, rcond=None)           least squares by QR (tandra_gels; complex too), the least-norm
                                      solution from svd for a rank-deficient matrix
    svd(a, full_matrices, compute_uv) one-sided Jacobi (tandra_gesvd, tandra_complex_gesvd)
    eigh(a, UPLO), eigvalsh(a, UPLO)  Jacobi (tandra_syev, Hermitian: tandra_complex_heev)
    norm(x, ord, axis, keepdims)      np.linalg.norm's vector and matrix norms
    cond(x, p), matrix_rank(A, tol), pinv(a, rcond)   from svd (cond for other p from inv)

Inputs are stacks of matrices (..., M, M) as in np.linalg, broadcast against each other; real
inputs of other dtypes are converted to Float128 (exactly for integers and doubles), and the
results are Float128 arrays.  solve, inv, det and slogdet also take Complex128 (and NumPy's
complex) arrays, through tandra_complex_getrf/getrs, and give Complex128 results; so do qr and
lstsq (tandra_complex_geqrf/ungqr/gels).  Errors are NumPy's: numpy.linalg.LinAlgError (a ValueError) for a
singular matrix, a failed Cholesky or a matrix that is not square, ValueError for shapes that do
not match.  A zero or NaN pivot counts as singular: solve and inv raise LinAlgError where
np.linalg's LAPACK would return NaN.

matmul's bits: each element is sum_k a_ik b_kj in increasing k from zero, one tandra_mul and one
tandra_add per term (tandra_gemm's contract; for Complex128 tandra_complex_mul and
tandra_complex_add, tandra_complex_gemm's), the same on every instruction-set level and thread
count.  np.matmul, @ and np.dot on Float128 and Complex128 arrays run on the same routines and
give the same bits.
"""

from collections import namedtuple

import numpy as np

import tandra_numpy as _tn

__all__ = ["matmul", "solve", "inv", "det", "slogdet", "cholesky", "qr", "lstsq", "svd", "eigh",
           "eigvalsh", "norm", "cond", "matrix_rank", "pinv", "SlogdetResult", "QRResult", "SVDResult",
           "EighResult"]

LinAlgError = np.linalg.LinAlgError
SlogdetResult = namedtuple("SlogdetResult", ["sign", "logabsdet"])
QRResult = namedtuple("QRResult", ["Q", "R"])
try:  # NumPy >= 2 names its result tuples; the same classes are returned here
    from numpy.linalg._linalg import EighResult, SVDResult
except ImportError:  # pragma: no cover
    SVDResult = namedtuple("SVDResult", ["U", "S", "Vh"])
    EighResult = namedtuple("EighResult", ["eigenvalues", "eigenvectors"])

_F = _tn.Float128DType()
_C = _tn.Complex128DType()
_ELEMENT = 16  # bytes of a Float128 element


def _asarray(a, complex_ok=False):
    """a as a Float128 array: Float128 arrays as they are, other real numbers converted.  With
    complex_ok, Complex128 arrays stay and NumPy's complex ones become Complex128."""
    a = np.asarray(a)
    if a.dtype == _F or (complex_ok and a.dtype == _C):
        return a
    if a.dtype.kind in "biuf":
        return a.astype(_F)
    if complex_ok and a.dtype.kind == "c":
        return a.astype(_C)
    raise TypeError(f"tandra_numpy.linalg: expected real numbers, got an array of {a.dtype}")


def _common(a, b):
    """a and b as one dtype: Complex128 when either is complex, else Float128."""
    a, b = _asarray(a, True), _asarray(b, True)
    if a.dtype == _C or b.dtype == _C:
        return a.astype(_C), b.astype(_C)
    return a, b


def _whole_elements(a):
    """a, or a copy of it when its strides or address are not whole elements (a view of a
    structured array), since tandra_linalg.h counts strides in elements."""
    if a.ctypes.data % 8 == 0 and all(s % _ELEMENT == 0 for s in a.strides):
        return a
    return a.copy()


def _stack_of_squares(a):
    if a.ndim < 2:
        raise LinAlgError(f"{a.ndim}-dimensional array given. Array must be at least two-dimensional")
    if a.shape[-1] != a.shape[-2]:
        raise LinAlgError("Last 2 dimensions of the array must be square")


def _identity(n, dtype=_F):
    eye = np.zeros((n, n), dtype=dtype)
    eye[np.arange(n), np.arange(n)] = 1
    return eye


def matmul(a, b):
    """np.matmul(a, b) for Float128 arrays on tandra_gemm (Complex128 on tandra_complex_gemm when
    either operand is complex): 1-D operands promoted as np.matmul does, stacks broadcast.  Other
    real dtypes are converted to Float128 first; then it is np.matmul itself, whose loop for these
    dtypes calls tandra_gemm per matrix.  Bits: see the module's text."""
    a, b = _common(a, b)
    if a.ndim == 0 or b.ndim == 0:
        raise ValueError("matmul: Input operand does not have enough dimensions")
    return np.matmul(a, b)


def _lu(a):
    """The LU factors of the square matrix a (a copy) and its pivots."""
    lu = a.copy()
    info, pivots = (_tn._cgetrf if lu.dtype == _C else _tn._getrf)(lu)
    return lu, pivots, info


def solve(a, b):
    """np.linalg.solve(a, b): x with a x = b, for a of shape (..., M, M) and b of shape (M,) or
    (..., M, K).  LinAlgError "Singular matrix" when a pivot is zero (or NaN)."""
    a, b = _common(a, b)
    _stack_of_squares(a)
    vector = b.ndim == 1
    if vector:
        b = b[:, np.newaxis]
    if b.shape[-2] != a.shape[-1]:
        raise ValueError(f"solve: b has {b.shape[-2]} rows, a is {a.shape[-1]} x {a.shape[-1]}")
    batch = np.broadcast_shapes(a.shape[:-2], b.shape[:-2])
    a = np.broadcast_to(a, batch + a.shape[-2:])
    x = np.broadcast_to(b, batch + b.shape[-2:]).copy()
    for index in np.ndindex(batch):
        lu, pivots, info = _lu(a[index])
        if info > 0:
            raise LinAlgError("Singular matrix")
        (_tn._cgetrs if lu.dtype == _C else _tn._getrs)(lu, pivots, x[index])
    return x[..., 0] if vector else x


def inv(a):
    """np.linalg.inv(a): the inverses of a stack of square matrices, solve(a, I)."""
    a = _asarray(a, True)
    _stack_of_squares(a)
    return solve(a, np.broadcast_to(_identity(a.shape[-1], a.dtype), a.shape))


def _det_parts(a):
    """Per matrix of the stack a: the sign of its row exchanges (+1 or -1) and the diagonal of
    U, as arrays of shapes a.shape[:-2] and a.shape[:-1]."""
    a = _asarray(a, True)
    _stack_of_squares(a)
    batch = a.shape[:-2]
    exchanges = np.empty(batch, dtype=np.int64)
    diagonal = np.empty(a.shape[:-1], dtype=a.dtype)
    for index in np.ndindex(batch):
        lu, pivots, _ = _lu(a[index])
        exchanges[index] = sum(p != i for i, p in enumerate(pivots))
        diagonal[index] = lu.diagonal()
    return np.where(exchanges % 2 == 0, 1, -1), diagonal


def det(a):
    """np.linalg.det(a): the product of U's diagonal in index order (tandra_array_prod's fixed
    order for more than seven elements), negated for an odd number of row exchanges.  A singular
    matrix gives 0 (not an error), as in NumPy."""
    sign, diagonal = _det_parts(a)
    product = np.prod(diagonal, axis=-1)
    return np.where(sign < 0, np.negative(product), product)[()]


def slogdet(a):
    """np.linalg.slogdet(a): (sign, logabsdet) with det = sign * exp(logabsdet); for a singular
    matrix sign 0 and logabsdet -inf, as in NumPy.  Float128, or for a complex matrix a
    Complex128 sign of modulus 1 (the product of u_ii / |u_ii|) and a Float128 logabsdet."""
    sign, diagonal = _det_parts(a)
    if diagonal.dtype == _C:
        modulus = np.abs(diagonal)
        one = np.ones((), dtype=_F)
        units = np.where(modulus == 0, np.zeros((), dtype=_C), diagonal / np.where(modulus == 0, one, modulus))
        signs = np.prod(units, axis=-1)
    else:
        signs = np.prod(np.sign(diagonal), axis=-1)
    signs = np.where(sign < 0, np.negative(signs), signs)
    logabsdet = np.sum(np.log(np.abs(diagonal)), axis=-1)
    return SlogdetResult(signs[()], logabsdet[()])


def cholesky(a, /, *, upper=False):
    """np.linalg.cholesky(a): L lower triangular with a = L L^T, read from a's lower triangle
    (upper=True: U = L^T read from the upper triangle, a = U^T U).  The other triangle of the
    result is zero.  LinAlgError "Matrix is not positive definite" when a leading minor is not."""
    a = _asarray(a)
    _stack_of_squares(a)
    n = a.shape[-1]
    factor = a.copy()
    for index in np.ndindex(a.shape[:-2]):
        m = factor[index]
        # the upper form is the lower form of the transposed view, as tandra_potrf documents
        if _tn._potrf(m.T if upper else m) > 0:
            raise LinAlgError("Matrix is not positive definite")
    keep = np.triu(np.ones((n, n), dtype=bool)) if upper else np.tril(np.ones((n, n), dtype=bool))
    return np.where(keep, factor, np.zeros((), dtype=_F))


# ---- eigenvalues and singular values -------------------------------------------------------

# tandra_gesvd's job codes
_SVD_VALUES, _SVD_THIN, _SVD_FULL = 0, 1, 2


def _stack_of_matrices(a):
    if a.ndim < 2:
        raise LinAlgError(f"{a.ndim}-dimensional array given. Array must be at least two-dimensional")


def _eigen(a, UPLO, vectors):
    a = _asarray(a, True)
    _stack_of_squares(a)
    if UPLO not in ("L", "U"):
        raise ValueError("UPLO argument must be 'L' or 'U'")
    a = _whole_elements(a)
    batch, n = a.shape[:-2], a.shape[-1]
    hermitian = a.dtype == _C
    w = np.empty(batch + (n,), dtype=_F)
    z = np.empty(a.shape, dtype=a.dtype) if vectors else None
    routine = _tn._cheev if hermitian else _tn._syev
    for index in np.ndindex(batch):
        if routine(a[index], UPLO == "L", w[index][:, np.newaxis],
                   z[index] if vectors else None) != 0:
            raise LinAlgError("Eigenvalues did not converge")
    return w, z


def eigh(a, UPLO="L"):
    """np.linalg.eigh(a, UPLO): EighResult(eigenvalues, eigenvectors) of a stack of symmetric
    (Float128) or Hermitian (Complex128) matrices, eigenvalues ascending (Float128 in both
    cases) and the orthonormal vectors as columns (a's dtype).  Only the lower (UPLO='L') or
    upper triangle is read, and of the diagonal only the real parts.  The signs (phases) of
    the vectors are the algorithm's (as in NumPy, they are not normalised).  LinAlgError when
    a matrix holds a NaN or an infinity or the iteration does not converge."""
    w, z = _eigen(a, UPLO, True)
    return EighResult(w, z)


def eigvalsh(a, UPLO="L"):
    """np.linalg.eigvalsh(a, UPLO): the eigenvalues of eigh, ascending, as Float128."""
    return _eigen(a, UPLO, False)[0]


def svd(a, full_matrices=True, compute_uv=True, hermitian=False):
    """np.linalg.svd(a, full_matrices, compute_uv, hermitian): SVDResult(U, S, Vh) with
    a = U diag(S) Vh, S descending (or S alone when compute_uv is False), for stacks of
    M x N matrices, Float128 or Complex128 (tandra_complex_gesvd; U and Vh are then
    Complex128, S Float128 as NumPy's real S).  full_matrices: U is M x M and Vh N x N, else
    M x K and K x N (K = min(M, N)).  hermitian is accepted and changes nothing (the general
    method serves a symmetric matrix as well).  LinAlgError "SVD did not converge" when a
    matrix holds a NaN or an infinity or the iteration does not converge, as np.linalg
    raises."""
    a = _asarray(a, True)
    _stack_of_matrices(a)
    a = _whole_elements(a)
    batch, (m, n) = a.shape[:-2], a.shape[-2:]
    k = min(m, n)
    s = np.empty(batch + (k,), dtype=_F)
    job = _SVD_VALUES if not compute_uv else _SVD_FULL if full_matrices else _SVD_THIN
    u = vt = None
    if compute_uv:
        u = np.empty(batch + (m, m if full_matrices else k), dtype=a.dtype)
        vt = np.empty(batch + (n if full_matrices else k, n), dtype=a.dtype)
    routine = _tn._cgesvd if a.dtype == _C else _tn._gesvd
    for index in np.ndindex(batch):
        info = routine(a[index], job, s[index][:, np.newaxis],
                       u[index] if compute_uv else None, vt[index] if compute_uv else None)
        if info != 0:
            raise LinAlgError("SVD did not converge")
    return SVDResult(u, s, vt) if compute_uv else s


# ---- norms and what is built on the singular values --------------------------------------

def _vector_norm(x, ord, axis, keepdims):
    ax = np.abs(x)
    if ord is None or ord == 2:
        return np.sqrt(np.sum(ax * ax, axis=axis, keepdims=keepdims))
    if isinstance(ord, str):
        raise ValueError(f"Invalid norm order '{ord}' for vectors")
    if ord == np.inf:
        return np.max(ax, axis=axis, keepdims=keepdims)
    if ord == -np.inf:
        return np.min(ax, axis=axis, keepdims=keepdims)
    if ord == 0:
        return np.sum(ax != 0, axis=axis, keepdims=keepdims).astype(_F)
    if ord == 1:
        return np.sum(ax, axis=axis, keepdims=keepdims)
    p = _asarray(ord)
    return np.power(np.sum(np.power(ax, p), axis=axis, keepdims=keepdims), np.divide(1, p))


def _matrix_norm(x, ord, row_axis, col_axis, keepdims):
    if ord in (2, -2, "nuc"):
        moved = np.moveaxis(x, (row_axis, col_axis), (-2, -1))
        values = svd(moved, compute_uv=False)
        result = (np.max(values, axis=-1) if ord == 2 else
                  np.min(values, axis=-1) if ord == -2 else np.sum(values, axis=-1))
    elif ord in (None, "fro", "f"):
        ax = np.abs(x)
        result = np.sqrt(np.sum(ax * ax, axis=(row_axis, col_axis)))
    elif ord in (1, -1, np.inf, -np.inf):
        # 1: the largest column sum (over rows), inf: the largest row sum
        summed, other = (row_axis, col_axis) if ord in (1, -1) else (col_axis, row_axis)
        sums = np.sum(np.abs(x), axis=summed)
        if other > summed:
            other -= 1
        result = np.max(sums, axis=other) if ord in (1, np.inf) else np.min(sums, axis=other)
    else:
        raise ValueError("Invalid norm order for matrices.")
    if keepdims:
        shape = list(x.shape)
        shape[row_axis] = shape[col_axis] = 1
        result = np.reshape(result, shape)
    return result


def norm(x, ord=None, axis=None, keepdims=False):
    """np.linalg.norm(x, ord, axis, keepdims) computed in double-double: the vector norms
    (ord None or 2: sqrt(sum x^2), inf, -inf, 0, 1, any other p as (sum |x|^p)^(1/p)) over one
    axis, the matrix norms (None/'fro', 'nuc', inf, -inf, 1, -1, 2, -2) over two; axis None
    is the whole array as a vector (for 1-D x, or ord None) or as a matrix (2-D x).  The sum of
    squares is not rescaled: it overflows for elements beyond about 1e154, as in NumPy's
    vector 2-norm.  Complex128 x: the norms of |x| (Float128), the 2-norms from the complex
    singular values."""
    x = _asarray(x, True)
    if axis is None:
        if ord is None:
            result = _vector_norm(x.ravel(), None, None, False)
            return np.reshape(result, (1,) * x.ndim) if keepdims else result
        if x.ndim == 1:
            axis = (0,)
        elif x.ndim == 2:
            axis = (0, 1)
        else:
            raise ValueError("Improper number of dimensions to norm.")
    elif not isinstance(axis, tuple):
        try:
            axis = (int(axis),)
        except TypeError:
            raise TypeError("'axis' must be None, an integer or a tuple of integers") from None
    axis = tuple(_normalize_axis(a, x.ndim) for a in axis)
    if len(axis) == 1:
        return _vector_norm(x, ord, axis, keepdims)
    if len(axis) == 2:
        if axis[0] == axis[1]:
            raise ValueError("Duplicate axes given.")
        return _matrix_norm(x, ord, axis[0], axis[1], keepdims)
    raise ValueError("Improper number of dimensions to norm.")


def _normalize_axis(a, ndim):
    if not -ndim <= a < ndim:
        raise np.exceptions.AxisError(a, ndim)
    return a % ndim


def cond(x, p=None):
    """np.linalg.cond(x, p): for p None, 2, -2 the ratio of the largest to the smallest singular
    value (inverted for -2), inf for a singular matrix; for the other norms ('fro', 'nuc', inf,
    -inf, 1, -1) norm(x, p) norm(inv(x), p), inf where x is singular.  Float128 or
    Complex128 x; the result is Float128."""
    x = _asarray(x, True)
    _stack_of_matrices(x)
    if p is None or p == 2 or p == -2:
        s = svd(x, compute_uv=False)
        large, small = s[..., 0], s[..., -1]
        with np.errstate(divide="ignore", invalid="ignore"):
            r = np.divide(large, small) if p != -2 else np.divide(small, large)
        return r[()]
    _stack_of_squares(x)
    batch = x.shape[:-2]
    r = np.empty(batch, dtype=_F)
    for index in np.ndindex(batch):
        try:
            r[index] = np.multiply(norm(x[index], p), norm(inv(x[index]), p))
        except LinAlgError:
            r[index] = np.inf
    return r[()]


def matrix_rank(A, tol=None, hermitian=False, *, rtol=None):
    """np.linalg.matrix_rank(A, tol, hermitian, rtol): the number of singular values above tol,
    by default max(M, N) eps S.max() with eps = 2^-104 (np.finfo of Float128), or
    rtol S.max().  Below two dimensions: 1 unless every element is zero.  hermitian changes
    nothing.  Float128 or Complex128 A."""
    A = _asarray(A, True)
    if A.ndim < 2:
        return int(not np.all(A == 0))
    s = svd(A, compute_uv=False)
    if tol is None:
        if rtol is None:
            rtol = max(A.shape[-2:]) * np.ldexp(1.0, -104)
        rtol = _asarray(rtol)
        tol = np.multiply(np.max(s, axis=-1, keepdims=True, initial=np.zeros((), dtype=_F)),
                          rtol[..., np.newaxis] if rtol.ndim else rtol)
    else:
        tol = _asarray(tol)
        tol = tol[..., np.newaxis] if tol.ndim else tol
    return np.count_nonzero(s > tol, axis=-1)


def pinv(a, rcond=None, hermitian=False, *, rtol=None):
    """np.linalg.pinv(a, rcond, hermitian, rtol): V diag(1/s) U^T (U^H for Complex128 a) over
    the singular values above rcond * max(s) (default max(M, N) eps, eps = 2^-104), for
    stacks; products by tandra_gemm (tandra_complex_gemm).  hermitian changes nothing."""
    a = _asarray(a, True)
    _stack_of_matrices(a)
    m, n = a.shape[-2:]
    if rcond is None:
        rcond = rtol if rtol is not None else max(m, n) * np.ldexp(1.0, -104)
    if a.size == 0:
        return np.zeros(a.shape[:-2] + (n, m), dtype=a.dtype)
    u, s, vt = svd(a, full_matrices=False)
    if a.dtype == _C:  # V and U^H
        u, vt = np.conj(u), np.conj(vt)
    rcond = _asarray(rcond)
    cutoff = np.multiply(rcond[..., np.newaxis] if rcond.ndim else rcond,
                         np.max(s, axis=-1, keepdims=True))
    large = s > cutoff
    inverse = np.where(large, np.divide(np.ones((), dtype=_F), np.where(large, s, 1)),
                       np.zeros((), dtype=_F))
    return matmul(np.swapaxes(vt, -1, -2), np.multiply(inverse[..., np.newaxis], np.swapaxes(u, -1, -2)))


def _tau(k, dtype=_F):
    return np.empty((1, k), dtype=dtype)


def _adjoint(x):
    """The conjugate transpose of each matrix of the stack x (the transpose for Float128)."""
    x = np.swapaxes(x, -1, -2)
    return np.conjugate(x) if x.dtype == _C else x


def qr(a, mode="reduced"):
    """np.linalg.qr(a, mode) for a stack (..., M, N), K = min(M, N), by Householder QR
    (tandra_geqrf, then tandra_orgqr for Q; for Complex128 tandra_complex_geqrf and
    tandra_complex_ungqr):
        'reduced'   QRResult(Q (..., M, K), R (..., K, N))
        'complete'  QRResult(Q (..., M, M), R (..., M, N))
        'r'         R (..., K, N)
    Q has orthonormal columns (Q^H Q = I) and R is upper triangular, zero below the diagonal;
    the signs of R's diagonal are those of the reflectors (beta = -sign(re a_jj) ||a_j||), as
    LAPACK's, and for a complex matrix the diagonal is real, as LAPACK's.  Real inputs give
    Float128 factors, complex ones (Complex128 or NumPy's) Complex128.  Bounds in
    tandra_linalg.h: ||A - Q R||_F <= 4 M N 2^-104 ||A||_F, ||Q^T Q - I||_F <= 4 M N 2^-104
    (8 M N for complex).  NumPy's 'raw' mode (LAPACK's own storage) is not offered."""
    if mode not in ("reduced", "complete", "r"):
        raise ValueError(f"Unrecognized mode '{mode}'" if mode != "raw"
                         else "qr: mode 'raw' is not supported by tandra_numpy.linalg")
    a = _asarray(a, True)
    if a.ndim < 2:
        raise LinAlgError(f"{a.ndim}-dimensional array given. Array must be at least two-dimensional")
    dtype = a.dtype
    geqrf, orgqr = (_tn._cgeqrf, _tn._cungqr) if dtype == _C else (_tn._geqrf, _tn._orgqr)
    m, n = a.shape[-2:]
    k = min(m, n)
    batch = a.shape[:-2]
    factors = a.copy()
    rows_r = m if mode == "complete" else k
    cols_q = m if mode == "complete" else k
    r = np.zeros(batch + (rows_r, n), dtype=dtype)
    q = None if mode == "r" else np.zeros(batch + (m, cols_q), dtype=dtype)
    upper = np.triu(np.ones((k, n), dtype=bool))
    for index in np.ndindex(batch):
        f = factors[index]
        tau = _tau(k, dtype)
        geqrf(f, tau)
        r[index][:k] = np.where(upper, f[:k], np.zeros((), dtype=dtype))
        if q is not None:
            qi = q[index]
            qi[:, :k] = f[:, :k]
            orgqr(qi, k, tau)
    return r if mode == "r" else QRResult(q, r)


# The hook for the singular values lstsq reports: a function of a 2-D array returning its
# singular values in decreasing order as a 1-D Float128 array, or None where this module has no
# singular value decomposition for the array's dtype (svd refusing it with TypeError: Complex128
# until the complex SVD exists).  tandra_dask.linalg.lstsq looks for it too.
def _lstsq_singular_values(a):
    try:
        return svd(a, compute_uv=False)
    except TypeError:
        if a.dtype == _C:
            return None
        raise


def _lstsq_rank(s, m, n, rcond):
    """The rank lstsq reports for an M x N matrix with singular values s (descending, or None
    where there are none: then min(M, N)): the number of s_i > rcond * s[0], with rcond None
    meaning 2^-104 max(M, N) (NumPy's default with Float128's eps) and a negative rcond 2^-104
    (LAPACK's gelsd).  M and N are those of the matrix the problem was posed for: a caller that
    takes s from a smaller factor of it (tandra_dask.linalg.lstsq, from R11) passes a's."""
    k = min(m, n)
    if s is None or k == 0:
        return k
    eps = np.ldexp(1.0, -104)
    if rcond is None:
        rcond = eps * max(m, n)
    elif rcond < 0:
        rcond = eps
    return int(np.count_nonzero(s > s[0] * _asarray(rcond)))


def _squared_column_norms(x):
    """sum_i |x_ij|^2 for each column j of the matrix x as Float128 (re^2 + im^2 for Complex128),
    each column summed by np.sum: lstsq's residuals from the rows of the transformed b that no
    choice of x reaches."""
    if x.dtype == _C:
        return np.sum(np.real(x) * np.real(x) + np.imag(x) * np.imag(x), axis=0)
    return np.sum(x * x, axis=0)


def _least_norm_from_svd(a, b, rank):
    """x = V diag(1/s_i, i < rank) U^H b: the least-norm minimiser of ||b - a x||_2 once the
    singular values from s_rank on count as zero (products by matmul)."""
    u, s, vh = svd(a, full_matrices=False)
    c = matmul(_adjoint(u[:, :rank]), b)
    c = np.divide(c, s[:rank, np.newaxis].astype(c.dtype))
    return matmul(_adjoint(vh[:rank]), c)


def lstsq(a, b, rcond=None):
    """np.linalg.lstsq(a, b, rcond) -> (x, residuals, rank, s): the x of least 2-norm among the
    minimisers of ||b - a x||_2, column by column, for a (M, N) and b (M,) or (M, K), Float128
    or (when either is complex) Complex128.
        rank       the number of singular values s_i > rcond * s[0]; rcond None: 2^-104 max(M, N)
                   (NumPy's default with Float128's eps), negative: 2^-104 (LAPACK's gelsd)
        x          rank = min(M, N): Householder QR (tandra_gels, tandra_complex_gels), for
                   M < N the least-norm solution through the QR of a^H; rank < min(M, N): from
                   the thin SVD, x = V diag(1/s_i, i < rank) U^H b
        residuals  the squared 2-norms of the columns of b - a x (Float128), as Q^H b's last
                   M - N rows give them: shape (K,) (or (1,) for a 1-D b) when rank = N < M,
                   else empty, as NumPy
        s          a's singular values (svd), Float128
    Until this module has a complex SVD, a Complex128 problem returns s None with rank min(M, N)
    from the QR, and a complex matrix whose R has a zero (or NaN) diagonal element raises
    LinAlgError.  Bound (full rank, M >= N, tandra_linalg.h): x is the exact solution for
    a + da, b + db with ||da||_F <= 8 M N 2^-104 ||a||_F and ||db||_2 <= 8 M N 2^-104 ||b||_2
    (16 M N for complex)."""
    a, b = _common(a, b)
    if a.ndim != 2:
        raise LinAlgError(f"{a.ndim}-dimensional array given. Array must be two-dimensional")
    vector = b.ndim == 1
    if vector:
        b = b[:, np.newaxis]
    if b.ndim != 2:
        raise LinAlgError(f"{b.ndim}-dimensional array given. Array must be one or two-dimensional")
    m, n = a.shape
    if b.shape[0] != m:
        raise LinAlgError("Incompatible dimensions")
    nrhs, k, dtype = b.shape[1], min(m, n), a.dtype
    s = _lstsq_singular_values(a) if k > 0 else np.zeros(0, dtype=_F)
    rank = _lstsq_rank(s, m, n, rcond)
    x = None
    if rank == k:
        work = np.zeros((max(m, n), nrhs), dtype=dtype)
        work[:m] = b
        if (_tn._cgels if dtype == _C else _tn._gels)(a.copy(), work) == 0:
            x = work[:n]
        elif s is None:
            raise LinAlgError("lstsq: the complex matrix is rank-deficient (R has a zero or NaN diagonal "
                              "element), which needs the complex SVD tandra_numpy.linalg lacks")
    # rank < min(M, N), or an exact zero on R's diagonal the singular values did not show
    if x is None:
        x = _least_norm_from_svd(a, b, rank)
    if rank == n and m > n:
        residuals = _squared_column_norms(b if n == 0 else work[n:])
    else:
        residuals = np.zeros(0, dtype=_F)
    if vector:
        x = x[:, 0]
    return x, residuals, rank, s


# ---- np.vdot on Complex128 ----------------------------------------------------------------
# NumPy's vdot conjugates the first operand itself for its own complex types only; for any other
# dtype it calls the dtype's dot function on the flattened operands, and that function cannot
# tell vdot from dot: np.vdot of Complex128 arrays would be their np.dot, without the conjugate.
# numpy.vdot is therefore wrapped (once, when this module is imported): a call whose operands
# meet in Complex128 conjugates the complex first operand before NumPy's vdot; every other call
# is NumPy's unchanged.

def _wrap_vdot(numpy_vdot):
    def vdot(a, b, /):
        if _C in (getattr(a, "dtype", None), getattr(b, "dtype", None)):
            a = np.asarray(a)
            if a.dtype == _C or a.dtype.kind == "c":
                a = np.conjugate(a)
        return numpy_vdot(a, b)

    vdot.__doc__ = numpy_vdot.__doc__
    vdot.__name__ = vdot.__qualname__ = "vdot"
    vdot.__module__ = "numpy"
    vdot._tandra_numpy_vdot = numpy_vdot  # NumPy's own
    return vdot


if not hasattr(np.vdot, "_tandra_numpy_vdot"):
    np.vdot = _wrap_vdot(np.vdot)
