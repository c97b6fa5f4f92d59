"""tandra_numpy.linalg -- np.linalg's names and semantics for Float128 arrays, computed in
double-double by libtandra_ext's dense linear algebra (tandra_linalg.h).

    matmul(a, b)                      np.matmul on tandra_gemm
    solve(a, b)                       LU with partial pivoting (tandra_getrf, tandra_getrs)
    inv(a)                            solve(a, I)
    det(a), slogdet(a)                from the LU factors
    cholesky(a, upper=False)          tandra_potrf
    qr(a, mode='reduced')             Householder QR (tandra_geqrf, tandra_orgqr)
    lstsq(a, b, rcond=None)           least squares by QR (tandra_gels), full rank only

Inputs are stacks of matrices (..., M, M) as in np.linalg, broadcast against each other; real
inputs of other dtypes are converted to Float128 (exactly for integers and doubles), and the
results are Float128 arrays.  solve, inv, det and slogdet also take Complex128 (and NumPy's
complex) arrays, through tandra_complex_getrf/getrs, and give Complex128 results.  Errors are NumPy's: numpy.linalg.LinAlgError (a ValueError) for a
singular matrix, a failed Cholesky or a matrix that is not square, ValueError for shapes that do
not match.  A zero or NaN pivot counts as singular: solve and inv raise LinAlgError where
np.linalg's LAPACK would return NaN.

matmul's bits: each element is sum_k a_ik b_kj in increasing k from zero, one tandra_mul and one
tandra_add per term (tandra_gemm's contract; for Complex128 tandra_complex_mul and
tandra_complex_add, tandra_complex_gemm's), the same on every instruction-set level and thread
count.  np.matmul, @ and np.dot on Float128 arrays keep their own order (the array
layer's eight-accumulator dot product over k), so for k >= 8 their last bits may differ from
this function's.
"""

from collections import namedtuple

import numpy as np

import tandra_numpy as _tn

__all__ = ["matmul", "solve", "inv", "det", "slogdet", "cholesky", "qr", "lstsq", "SlogdetResult", "QRResult"]

LinAlgError = np.linalg.LinAlgError
SlogdetResult = namedtuple("SlogdetResult", ["sign", "logabsdet"])
QRResult = namedtuple("QRResult", ["Q", "R"])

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
    either operand is complex): 1-D operands promoted as np.matmul does, stacks broadcast.  Bits:
    see the module's text."""
    a, b = _common(a, b)
    if a.ndim == 0 or b.ndim == 0:
        raise ValueError("matmul: Input operand does not have enough dimensions")
    row, column = a.ndim == 1, b.ndim == 1
    if row:
        a = a[np.newaxis, :]
    if column:
        b = b[:, np.newaxis]
    if a.shape[-1] != b.shape[-2]:
        raise ValueError(f"matmul: the shared dimension differs ({a.shape[-1]} and {b.shape[-2]})")
    batch = np.broadcast_shapes(a.shape[:-2], b.shape[:-2])
    a = _whole_elements(np.broadcast_to(a, batch + a.shape[-2:]))
    b = _whole_elements(np.broadcast_to(b, batch + b.shape[-2:]))
    out = np.empty(batch + (a.shape[-2], b.shape[-1]), dtype=a.dtype)
    gemm = _tn._cgemm if a.dtype == _C else _tn._gemm
    for index in np.ndindex(batch):
        gemm(a[index], b[index], out[index])
    if row:
        out = out[..., 0, :]
    if column:
        out = out[..., 0]
    return out[()] if out.ndim == 0 else out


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


def _tau(k):
    return np.empty((1, k), dtype=_F)


def qr(a, mode="reduced"):
    """np.linalg.qr(a, mode) for a stack (..., M, N), K = min(M, N), by Householder QR
    (tandra_geqrf, then tandra_orgqr for Q):
        'reduced'   QRResult(Q (..., M, K), R (..., K, N))
        'complete'  QRResult(Q (..., M, M), R (..., M, N))
        'r'         R (..., K, N)
    Q has orthonormal columns and R is upper triangular, zero below the diagonal; the signs of
    R's diagonal are those of the reflectors (beta = -sign(a_jj) ||a_j||), as LAPACK's.  Bounds
    in tandra_linalg.h: ||A - Q R||_F <= 4 M N 2^-104 ||A||_F, ||Q^T Q - I||_F <= 4 M N
    2^-104.  NumPy's 'raw' mode (LAPACK's own storage) is not offered."""
    if mode not in ("reduced", "complete", "r"):
        raise ValueError(f"Unrecognized mode '{mode}'" if mode != "raw"
                         else "qr: mode 'raw' is not supported by tandra_numpy.linalg")
    a = _asarray(a)
    if a.ndim < 2:
        raise LinAlgError(f"{a.ndim}-dimensional array given. Array must be at least two-dimensional")
    m, n = a.shape[-2:]
    k = min(m, n)
    batch = a.shape[:-2]
    factors = a.copy()
    rows_r = m if mode == "complete" else k
    cols_q = m if mode == "complete" else k
    r = np.zeros(batch + (rows_r, n), dtype=_F)
    q = None if mode == "r" else np.zeros(batch + (m, cols_q), dtype=_F)
    upper = np.triu(np.ones((k, n), dtype=bool))
    for index in np.ndindex(batch):
        f = factors[index]
        tau = _tau(k)
        _tn._geqrf(f, tau)
        r[index][:k] = np.where(upper, f[:k], np.zeros((), dtype=_F))
        if q is not None:
            qi = q[index]
            qi[:, :k] = f[:, :k]
            _tn._orgqr(qi, k, tau)
    return r if mode == "r" else QRResult(q, r)


# The hook for the singular values lstsq reports: a function of a 2-D Float128 array returning
# its singular values in decreasing order as a 1-D Float128 array, or None while this module has
# no singular value decomposition.  It looks for svd(a, compute_uv=False) in this module.
def _lstsq_singular_values(a):
    svd = globals().get("svd")
    if svd is None:
        return None
    return svd(a, compute_uv=False)


def lstsq(a, b, rcond=None):
    """np.linalg.lstsq(a, b, rcond) -> (x, residuals, rank, s) for a (M, N) of full rank, by
    Householder QR (tandra_gels): for M >= N x minimises ||b - a x||_2 column by column, for
    M < N x is the solution of least norm.  b is (M,) or (M, K).
        residuals  the squared 2-norms of the columns of b - a x, as Q^T b's last M - N rows
                   give them: shape (K,) (or (1,) for a 1-D b) when M > N, else empty
        rank       min(M, N)
        s          a's singular values, when this module has an SVD (the hook
                   _lstsq_singular_values); None otherwise
    Rank-deficient matrices are not solved: LinAlgError when R has a zero (or NaN) diagonal
    element, and, when the singular values are known, when one of them is at most
    rcond * s[0] (rcond None: 2^-104 max(M, N)).  NumPy returns the least-norm solution there.
    Bound (M >= N, tandra_linalg.h): x is the exact solution for a + da, b + db with
    ||da||_F <= 8 M N 2^-104 ||a||_F and ||db||_2 <= 8 M N 2^-104 ||b||_2."""
    a, b = _asarray(a), _asarray(b)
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
    nrhs = b.shape[1]
    s = _lstsq_singular_values(a) if min(m, n) > 0 else np.zeros(0, dtype=_F)
    if s is not None and min(m, n) > 0:
        cutoff = np.ldexp(1.0, -104) * max(m, n) if rcond is None else rcond
        if np.any(s <= s[0] * _asarray(cutoff)):
            raise LinAlgError("lstsq: the matrix is rank-deficient; tandra_numpy.linalg.lstsq "
                              "solves full-rank problems only")
    work = np.zeros((max(m, n), nrhs), dtype=_F)
    work[:m] = b
    info = _tn._gels(a.copy(), work)
    if info > 0:
        raise LinAlgError("lstsq: the matrix is rank-deficient (R has a zero diagonal element); "
                          "tandra_numpy.linalg.lstsq solves full-rank problems only")
    x = work[:n]
    if m > n:
        tail = b if n == 0 else work[n:]
        residuals = np.sum(tail * tail, axis=0)
    else:
        residuals = np.zeros(0, dtype=_F)
    if vector:
        x = x[:, 0]
    return x, residuals, min(m, n), s
