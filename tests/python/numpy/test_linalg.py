"""tandra_numpy.linalg: matmul on tandra_gemm (bits of the scalar loop), solve, inv, det,
slogdet and cholesky against exact rationals, stacked inputs and NumPy's errors."""

from fractions import Fraction
from math import lcm

import numpy as np
import pytest

import tandra
from npyutil import F128, as_tandra, normal_pairs, pairs, tn

la = tn.linalg


def exact(v):
    """A float128 scalar (or a tandra.Float128) as an exact rational."""
    return Fraction(*v.as_integer_ratio())


def exact_inverse(m):
    """Gauss-Jordan over the rationals."""
    n = len(m)
    work = [list(row) + [Fraction(int(i == j)) for j in range(n)] for i, row in enumerate(m)]
    for c in range(n):
        p = next(r for r in range(c, n) if work[r][c] != 0)
        work[c], work[p] = work[p], work[c]
        pivot = work[c][c]
        work[c] = [v / pivot for v in work[c]]
        for r in range(n):
            if r != c and work[r][c] != 0:
                f = work[r][c]
                work[r] = [v - f * w for v, w in zip(work[r], work[c])]
    return [row[n:] for row in work]


def exact_det(m):
    m = [list(row) for row in m]
    n, d = len(m), Fraction(1)
    for c in range(n):
        p = next((r for r in range(c, n) if m[r][c] != 0), None)
        if p is None:
            return Fraction(0)
        if p != c:
            m[c], m[p], d = m[p], m[c], -d
        d *= m[c][c]
        for r in range(c + 1, n):
            f = m[r][c] / m[c][c]
            m[r] = [v - f * w for v, w in zip(m[r], m[c])]
    return d


def scaled_hilbert(n):
    """lcm(1 .. 2n-1) / (i + j + 1): the Hilbert matrix times an integer that makes every
    element an integer below 2^53, so the matrix is exact in float64 and in Float128."""
    scale = lcm(*range(1, 2 * n))
    return [[Fraction(scale, i + j + 1) for j in range(n)] for i in range(n)]


def max_rel_error(x, want):
    """max |x_ij - want_ij| / max |want_ij| for a Float128 matrix and a matrix of rationals."""
    n, m = x.shape
    err = max(abs(exact(x[i, j]) - want[i][j]) for i in range(n) for j in range(m))
    return err / max(abs(w) for row in want for w in row)


@pytest.fixture
def rng():
    return np.random.default_rng(24)


def random_f128(rng, shape):
    return normal_pairs(rng.uniform(-1, 1, shape), rng)


# ---- matmul ----------------------------------------------------------------------------

def scalar_product(a, b):
    """sum_k a_ik b_kj in increasing k from zero with the scalar module's + and *: the loop
    tandra_gemm's bits are specified by."""
    ta = [as_tandra(row) for row in a]
    tb = [as_tandra(row) for row in b]
    out = []
    for i in range(a.shape[0]):
        row = []
        for j in range(b.shape[1]):
            s = tandra.Float128(0)
            for p in range(a.shape[1]):
                s = s + ta[i][p] * tb[p][j]
            row.append(s.extract())
        out.append(row)
    return np.array(out, dtype=np.float64).reshape(a.shape[0], b.shape[1], 2).view(np.uint64)


@pytest.mark.parametrize("m,k,n", [(1, 1, 1), (3, 7, 5), (5, 9, 4), (8, 17, 6), (13, 3, 11), (2, 0, 3)])
def test_matmul_bits_of_the_scalar_loop(rng, m, k, n):
    a, b = random_f128(rng, (m, k)), random_f128(rng, (k, n))
    want = scalar_product(a, b)
    # C order, the transposes' views and reversed/sliced views give the same bits
    np.testing.assert_array_equal(pairs(la.matmul(a, b)), want)
    np.testing.assert_array_equal(pairs(la.matmul(np.asfortranarray(a), b.T.copy().T)), want)
    big = np.zeros((2 * m + 1, 3 * k + 1), dtype=F128)
    big[::-2, ::3][:m, :k] = a
    np.testing.assert_array_equal(pairs(la.matmul(big[::-2, ::3][:m, :k], b)), want)


def test_matmul_shapes_and_broadcasting(rng):
    a, b = random_f128(rng, (2, 1, 3, 4)), random_f128(rng, (5, 4, 2))
    c = la.matmul(a, b)
    assert c.dtype == F128 and c.shape == (2, 5, 3, 2)
    np.testing.assert_array_equal(pairs(c[1, 3]), pairs(la.matmul(a[1, 0], b[3])))
    v = random_f128(rng, 4)
    assert la.matmul(a[0, 0], v).shape == (3,)
    assert la.matmul(v, b).shape == (5, 2)
    s = la.matmul(v, v)
    assert isinstance(s, tn.float128)
    np.testing.assert_array_equal(pairs(np.array([s], dtype=F128))[0],
                                  scalar_product(v[np.newaxis], v[:, np.newaxis])[0, 0])
    # other real dtypes are converted; the result is Float128
    assert la.matmul(np.eye(2), [[1, 2], [3, 4]]).dtype == F128
    with pytest.raises(ValueError):
        la.matmul(a, a)
    with pytest.raises(ValueError):
        la.matmul(v, tn.float128(1))


# ---- np.matmul, @ and np.dot: tandra_gemm's bits ----------------------------------------

def loop_product(a, b):
    """The loop of tandra_gemm's contract with the scalar module's + and * (complex when
    either operand is), from zero, as a 2-D array of the operands' result dtype."""
    dtype = C128 if C128 in (a.dtype, b.dtype) else F128
    zero = tandra.Complex128(0) if dtype == C128 else tandra.Float128(0)
    ta, tb = [as_tandra(row) for row in a], [as_tandra(row) for row in b]
    out = np.empty((a.shape[0], b.shape[1]), dtype=dtype)
    for i in range(a.shape[0]):
        for j in range(b.shape[1]):
            s = zero
            for p in range(a.shape[1]):
                s = s + ta[i][p] * tb[p][j]
            out[i, j] = s
    return out


def bits(x):
    """Every word of a Float128 or Complex128 array (or scalar) as uint64 bit patterns."""
    return np.ascontiguousarray(np.asarray(x, dtype=x.dtype)).view(np.uint64)


def odd_strided(x):
    """x as the field of a structured array: byte strides that are not whole elements."""
    rec = np.zeros(x.shape, dtype=[("pad", "i1"), ("v", x.dtype)])
    rec["v"] = x
    assert x.size == 0 or rec["v"].strides[-1] % 16 != 0
    return rec["v"]


def numpy_products(a, b):
    """a @ b, np.matmul and np.dot (2-D operands), and the same with the operands
    Fortran-ordered, as reversed strided views, and at byte strides of a structured field."""
    big_a = np.zeros((2 * a.shape[0] + 1, 3 * a.shape[1] + 1), dtype=a.dtype)
    view_a = big_a[::-2, ::3][:a.shape[0], :a.shape[1]]
    view_a[...] = a
    return {"@": a @ b, "matmul": np.matmul(a, b), "dot": np.dot(a, b),
            "fortran": np.asfortranarray(a) @ np.asfortranarray(b), "transposed": a @ b.T.copy().T,
            "views": view_a @ np.flipud(np.flipud(b).copy()), "odd strides": odd_strided(a) @ odd_strided(b),
            "dot odd strides": np.dot(odd_strided(a), b)}


@pytest.mark.parametrize("m,k,n", [(1, 1, 1), (4, 7, 3), (5, 9, 4), (9, 33, 10), (2, 0, 3)])
def test_np_matmul_and_dot_have_the_loop_bits(rng, m, k, n):
    # k >= 8 is where the array layer's eight-accumulator dot product would differ
    a, b = random_f128(rng, (m, k)), random_f128(rng, (k, n))
    want = bits(loop_product(a, b))
    for name, got in numpy_products(a, b).items():
        assert got.dtype == F128 and got.shape == (m, n), name
        np.testing.assert_array_equal(bits(got), want, err_msg=name)
    np.testing.assert_array_equal(bits(la.matmul(a, b)), want)


def test_np_matmul_complex_has_the_loop_bits(rng):
    a, b = random_c128(rng, (4, 11)), random_c128(rng, (11, 3))
    want = bits(loop_product(a, b))
    for name, got in numpy_products(a, b).items():
        assert got.dtype == C128, name
        np.testing.assert_array_equal(bits(got), want, err_msg=name)
    real = random_f128(rng, (11, 2))
    np.testing.assert_array_equal(bits(a @ real), bits(loop_product(a, real.astype(C128))))
    v = random_c128(rng, 11)
    np.testing.assert_array_equal(bits(v @ b), bits(loop_product(v[np.newaxis], b)[0]))
    np.testing.assert_array_equal(bits(np.dot(v, v)), bits(loop_product(v[np.newaxis], v[:, np.newaxis])[0]))


def test_np_vdot_conjugates_complex128(rng):
    # NumPy's vdot hands a user dtype's dot function the operands unconjugated
    a, b = random_c128(rng, (3, 4)), random_c128(rng, 12)
    want = bits(np.array([np.dot(np.conjugate(a).ravel(), b)]))
    np.testing.assert_array_equal(bits(np.array([np.vdot(a, b)])), want)
    z, w = np.array([1 + 2j, 3 - 1j]), np.array([2 - 1j, 1j])
    for x, y in ((z.astype(C128), w.astype(C128)), (z, w.astype(C128)), (z.astype(C128), w)):
        assert complex(np.vdot(x, y)) == np.vdot(z, w) == -1 - 2j
    assert np.vdot(np.arange(3.0), np.arange(3.0)) == 5.0  # other dtypes: NumPy's own


def test_np_matmul_vectors_as_numpy_defines_them(rng):
    a, v, w = random_f128(rng, (6, 12)), random_f128(rng, 12), random_f128(rng, 6)
    col, row = loop_product(a, v[:, np.newaxis])[:, 0], loop_product(w[np.newaxis], a)[0]
    inner = loop_product(v[np.newaxis], v[:, np.newaxis])[0]
    for got, want, shape in ((a @ v, col, (6,)), (np.dot(a, v), col, (6,)), (w @ a, row, (12,)),
                             (np.dot(w, a), row, (12,)), (np.inner(a, v), col, (6,))):
        assert got.shape == shape
        np.testing.assert_array_equal(bits(got), bits(want))
    for got in (v @ v, np.dot(v, v), np.matmul(v, v), np.inner(v, v), np.vdot(v, v)):
        assert isinstance(got, tn.float128)
        np.testing.assert_array_equal(bits(np.array([got])), bits(inner))


def test_np_matmul_stacks_broadcast_and_out(rng):
    a, b = random_f128(rng, (2, 1, 3, 9)), random_f128(rng, (5, 9, 2))
    c = a @ b
    assert c.shape == (2, 5, 3, 2)
    for i in range(2):
        for j in range(5):
            np.testing.assert_array_equal(bits(c[i, j]), bits(loop_product(a[i, 0], b[j])))
    # out=: a fresh array, a strided view of a larger one, the odd strides of a field
    out = np.empty((2, 5, 3, 2), dtype=F128)
    assert np.matmul(a, b, out=out) is out
    np.testing.assert_array_equal(bits(out), bits(c))
    big = np.zeros((2, 5, 6, 2), dtype=F128)
    np.matmul(a, b, out=big[:, :, ::2])
    np.testing.assert_array_equal(bits(big[:, :, ::2]), bits(c))
    assert not np.any(big[:, :, 1::2])
    field = odd_strided(np.zeros((2, 5, 3, 2), dtype=F128))
    np.matmul(a, b, out=field)
    np.testing.assert_array_equal(bits(field), bits(c))
    # out= the input itself: read before written
    s = random_f128(rng, (4, 4))
    want = bits(loop_product(s, s))
    np.matmul(s, s, out=s)
    np.testing.assert_array_equal(bits(s), want)


def test_np_matmul_empty_dimensions():
    e = np.ones((2, 0), dtype=F128) @ np.ones((0, 3), dtype=F128)
    assert e.shape == (2, 3)
    np.testing.assert_array_equal(bits(e), np.zeros((2, 6), dtype=np.uint64))  # +0, not -0
    assert (np.ones((0, 3), dtype=F128) @ np.ones((3, 2), dtype=F128)).shape == (0, 2)
    assert (np.ones((3, 0, 4), dtype=F128) @ np.ones((4, 5), dtype=F128)).shape == (3, 0, 5)
    assert (np.ones((0, 2, 4), dtype=C128) @ np.ones((4, 5), dtype=C128)).shape == (0, 2, 5)
    z = np.dot(np.ones(0, dtype=C128), np.ones(0, dtype=C128))
    np.testing.assert_array_equal(bits(np.array([z])), np.zeros(4, dtype=np.uint64))


# ---- solve, inv, det, slogdet ----------------------------------------------------------

def test_hilbert_solve_far_beyond_float64():
    n = 10
    h = scaled_hilbert(n)
    x_true = [Fraction((-1) ** i * (i + 1)) for i in range(n)]
    b = [sum(h[i][j] * x_true[j] for j in range(n)) for i in range(n)]  # integers, exact
    h128 = np.array([[int(v) for v in row] for row in h], dtype=np.float64).astype(F128)
    b128 = np.array([str(int(v)) for v in b], dtype=F128)
    x = la.solve(h128, b128)
    assert x.dtype == F128 and x.shape == (n,)
    err = max(abs(exact(x[i]) - x_true[i]) for i in range(n)) / n
    # cond(H10) is about 1.6e13: float64 loses about 4 digits of 16, Float128 keeps 17 of 32
    x64 = np.linalg.solve(np.array(h, dtype=np.float64), np.array(b, dtype=np.float64))
    err64 = max(abs(Fraction(float(x64[i])) - x_true[i]) for i in range(n)) / n
    assert err < 1e-16 and err64 > 1e-8


def test_inv_and_det_of_hilbert_against_rationals():
    n = 6
    h = scaled_hilbert(n)
    h128 = np.array([[int(v) for v in row] for row in h], dtype=np.float64).astype(F128)
    # cond(H6) is about 1.5e7: relative errors about 1e7 * 2^-104
    assert max_rel_error(la.inv(h128), exact_inverse(h)) < 1e-22
    d = la.det(h128)
    assert isinstance(d, tn.float128)
    assert abs(exact(d) / exact_det(h) - 1) < 1e-22
    sign, logdet = la.slogdet(h128)
    assert sign == 1 and abs(float(logdet) - float(np.log(float(exact_det(h))))) < 1e-12


@pytest.mark.parametrize("seed", range(3))
def test_det_sign_and_stacks(seed):
    rng = np.random.default_rng(seed)
    m = rng.integers(-9, 10, (4, 5, 5)).astype(np.float64)
    d = la.det(m.astype(F128))
    s, logd = la.slogdet(m.astype(F128))
    assert d.shape == (4,) and s.shape == (4,) and logd.shape == (4,)
    for i in range(4):
        want = exact_det([[Fraction(int(v)) for v in row] for row in m[i]])
        assert abs(exact(d[i]) - want) <= abs(want) * 1e-28
        assert float(s[i]) == np.sign(float(want))


def test_solve_stacks_and_broadcasting(rng):
    a = random_f128(rng, (3, 4, 4)) + np.eye(4).astype(F128) * 4
    b = random_f128(rng, (4, 2))
    x = la.solve(a, b)  # b broadcast against the stack
    assert x.shape == (3, 4, 2) and x.dtype == F128
    for i in range(3):
        r = la.matmul(a[i], x[i]) - b
        assert float(np.max(np.abs(r))) < 1e-29
    assert la.solve(a, b[:, 0]).shape == (3, 4)
    ai = la.inv(a)
    assert ai.shape == a.shape
    assert float(np.max(np.abs(la.matmul(ai, a) - np.eye(4).astype(F128)))) < 1e-29
    assert la.solve(np.zeros((0, 0)), np.zeros(0)).shape == (0,)


# ---- cholesky ---------------------------------------------------------------------------

def test_cholesky_of_spd_matrix(rng):
    g = random_f128(rng, (6, 6))
    a = la.matmul(g, g.T) + np.eye(6).astype(F128)
    low = la.cholesky(a)
    assert low.dtype == F128
    assert all(exact(low[i, j]) == 0 for i in range(6) for j in range(i + 1, 6))
    assert float(np.max(np.abs(la.matmul(low, low.T) - a))) < 1e-28
    up = la.cholesky(a, upper=True)
    np.testing.assert_array_equal(pairs(up), pairs(low.T))
    # only the lower triangle is read
    junk = a.copy()
    junk[np.triu_indices(6, 1)] = np.nan
    np.testing.assert_array_equal(pairs(la.cholesky(junk)), pairs(low))
    stack = la.cholesky(np.stack([a, a * 4]))
    assert stack.shape == (2, 6, 6)
    np.testing.assert_array_equal(pairs(stack[1]), pairs(low * 2))


# ---- errors -----------------------------------------------------------------------------

SINGULAR = [[1.0, 2.0], [2.0, 4.0]]


@pytest.mark.parametrize("call,arg,message", [
    (la.solve, (SINGULAR, [1.0, 1.0]), "Singular matrix"),
    (la.inv, (SINGULAR,), "Singular matrix"),
    (la.inv, ([[1.0, np.nan], [0.0, 1.0]],), "Singular matrix"),
    (la.inv, (np.stack([np.eye(2), SINGULAR]),), "Singular matrix"),
    (la.cholesky, ([[1.0, 2.0], [2.0, 1.0]],), "not positive definite"),
    (la.cholesky, ([[0.0]],), "not positive definite"),
    (la.inv, (np.ones((2, 3)),), "must be square"),
    (la.det, (np.ones(3),), "at least two-dimensional"),
])
def test_linalg_errors(call, arg, message):
    with pytest.raises(np.linalg.LinAlgError, match=message):
        call(*[np.asarray(x, dtype=np.float64).astype(F128) for x in arg])


def test_shape_errors_and_singular_determinants():
    with pytest.raises(ValueError):
        la.solve(np.eye(3).astype(F128), np.ones(2).astype(F128))
    with pytest.raises(TypeError):
        la.solve(np.array([["a", "b"], ["c", "d"]]), np.ones(2))
    s = np.asarray(SINGULAR).astype(F128)
    assert exact(la.det(s)) == 0
    sign, logdet = la.slogdet(s)
    assert float(sign) == 0 and float(logdet) == -np.inf


@pytest.mark.parametrize("call", [np.linalg.solve, np.linalg.inv, np.linalg.det, np.linalg.svd,
                                  np.linalg.eigh, np.linalg.qr, lambda a: np.linalg.norm(a, 2)])
@pytest.mark.parametrize("dtype", [F128, tn.Complex128DType()])
def test_numpy_linalg_refuses_rather_than_computing_in_float64(call, dtype):
    """NumPy's own LAPACK routines must not compute these arrays in float64."""
    a = np.array([[2, 1], [1, 3]], dtype=dtype)
    with pytest.raises(TypeError, match="unsupported in linalg"):
        call(a, a) if call is np.linalg.solve else call(a)


def test_import_as_submodule():
    import importlib
    assert importlib.import_module("tandra_numpy.linalg") is la


# ---- qr and lstsq ---------------------------------------------------------------------

def mp_matrix(x):
    """A 2-D Float128 array as an mpmath matrix, exactly (the working precision set by the
    caller holds the pairs)."""
    import mpmath

    return mpmath.matrix([[mpmath.mpf(exact(x[i, j]).numerator) / exact(x[i, j]).denominator
                           for j in range(x.shape[1])] for i in range(x.shape[0])])


def mp_max(m):
    return max(abs(m[i, j]) for i in range(m.rows) for j in range(m.cols))


@pytest.mark.parametrize("shape", [(5, 3), (4, 4), (3, 6), (1, 1), (40, 35)])
def test_qr_against_mpmath(rng, shape):
    """Q R = A and Q^T Q = I to about 2^-104 relative, R upper triangular with |diag R| that of
    mpmath's own QR at 250 bits; 'complete' and 'r' agree with 'reduced' bit for bit."""
    mpmath = pytest.importorskip("mpmath")
    m, n = shape
    k = min(m, n)
    a = random_f128(rng, shape)
    q, r = la.qr(a)
    assert q.dtype == F128 and r.dtype == F128
    assert q.shape == (m, k) and r.shape == (k, n)
    assert np.all(np.tril(r.astype(np.float64), -1) == 0)
    with mpmath.workprec(250):
        ma, mq, mr = mp_matrix(a), mp_matrix(q), mp_matrix(r)
        assert mp_max(mq * mr - ma) / mp_max(ma) < 1e-30
        assert mp_max(mq.T * mq - mpmath.eye(k)) < 1e-30
        if m >= n:
            _, ref_r = mpmath.qr(ma)
            for i in range(k):
                assert abs(abs(mr[i, i]) - abs(ref_r[i, i])) <= 1e-30 * mp_max(ma)
    qc, rc = la.qr(a, mode="complete")
    assert qc.shape == (m, m) and rc.shape == (m, n)
    assert np.array_equal(pairs(rc[:k]), pairs(r)) and np.all(rc[k:].astype(np.float64) == 0)
    assert np.array_equal(pairs(qc[:, :k]), pairs(q))
    with mpmath.workprec(250):
        mqc = mp_matrix(qc)
        assert mp_max(mqc.T * mqc - mpmath.eye(m)) < 1e-30
    assert np.array_equal(pairs(la.qr(a, mode="r")), pairs(r))


def test_qr_stacks_views_and_errors(rng):
    a = random_f128(rng, (2, 3, 7, 4))
    q, r = la.qr(a)
    assert q.shape == (2, 3, 7, 4) and r.shape == (2, 3, 4, 4)
    q1, r1 = la.qr(a[1, 2])
    assert np.array_equal(pairs(q[1, 2]), pairs(q1)) and np.array_equal(pairs(r[1, 2]), pairs(r1))
    # a transposed, reversed view factors as its copy does
    view = a[0, 0].T[:, ::-1]
    assert np.array_equal(pairs(la.qr(view).R), pairs(la.qr(view.copy()).R))
    # float64 input is converted exactly; empty matrices give empty factors
    assert la.qr(np.eye(3)).Q.dtype == F128
    q0, r0 = la.qr(np.zeros((0, 3), dtype=F128))
    assert q0.shape == (0, 0) and r0.shape == (0, 3)
    with pytest.raises(ValueError, match="Unrecognized mode"):
        la.qr(a, mode="economic")
    with pytest.raises(ValueError, match="raw"):
        la.qr(a, mode="raw")
    with pytest.raises(np.linalg.LinAlgError):
        la.qr(np.ones(3, dtype=F128))


def exact_least_squares(a, b):
    """The least-squares solution (m >= n) or the least-norm solution (m < n) of a x = b, over
    the rationals: x = (A^T A)^-1 A^T b or A^T (A A^T)^-1 b."""
    m, n = len(a), len(a[0])
    at = [[a[i][j] for i in range(m)] for j in range(n)]

    def mul(x, y):
        return [[sum(x[i][p] * y[p][j] for p in range(len(y))) for j in range(len(y[0]))]
                for i in range(len(x))]

    if m >= n:
        return mul(exact_inverse(mul(at, a)), mul(at, b))
    return mul(at, mul(exact_inverse(mul(a, at)), b))


@pytest.mark.parametrize("shape, nrhs", [((7, 4), 2), ((7, 4), None), ((5, 5), 1), ((3, 6), 2)])
def test_lstsq_against_exact_rationals(rng, shape, nrhs):
    """x to about 2^-104 relative of the exact solution, NumPy's return shapes, residuals the
    squared norms of b - a x."""
    m, n = shape
    a = random_f128(rng, shape)
    b = random_f128(rng, (m,) if nrhs is None else (m, nrhs))
    x, residuals, rank, s = la.lstsq(a, b)
    assert x.dtype == F128 and x.shape == ((n,) if nrhs is None else (n, nrhs))
    assert rank == min(m, n)
    assert s is None or s.shape == (min(m, n),)
    b2 = b[:, np.newaxis] if nrhs is None else b
    x2 = x[:, np.newaxis] if nrhs is None else x
    ea = [[exact(a[i, j]) for j in range(n)] for i in range(m)]
    eb = [[exact(b2[i, j]) for j in range(b2.shape[1])] for i in range(m)]
    want = exact_least_squares(ea, eb)
    assert max_rel_error(x2, want) < 1e-30
    if m > n:
        assert residuals.shape == (b2.shape[1],)
        for j in range(b2.shape[1]):
            r = [eb[i][j] - sum(ea[i][p] * want[p][j] for p in range(n)) for i in range(m)]
            exact_rss = sum(v * v for v in r)
            assert abs(exact(residuals[j]) - exact_rss) <= 1e-28 * exact_rss
    else:
        assert residuals.shape == (0,)


def test_lstsq_beyond_float64_and_errors():
    """A 12 x 6 Vandermonde problem with a consistent right-hand side (condition 2.4e5):
    float64's lstsq is off by 9e-11, Float128's below 1e-20."""
    t = np.arange(12, dtype=np.float64) / 4 + 1
    a = np.vander(t, 6, increasing=True)  # exact in float64
    want = np.array([1.0, -2.0, 3.0, -4.0, 5.0, -6.0])
    b = (a.astype(F128) @ want.astype(F128))
    x = la.lstsq(a, b)[0]
    assert np.max(np.abs((x - want.astype(F128)).astype(np.float64))) < 1e-20
    with pytest.raises(np.linalg.LinAlgError, match="Incompatible dimensions"):
        la.lstsq(np.ones((3, 2)), np.ones(4))
    with pytest.raises(np.linalg.LinAlgError, match="two-dimensional"):
        la.lstsq(np.ones((2, 3, 2)), np.ones(3))
    # no columns: x empty, the residual is b's own squared norm, as NumPy gives
    x, residuals, rank, _ = la.lstsq(np.zeros((3, 0)), np.ones(3))
    assert x.shape == (0,) and rank == 0 and float(residuals[0]) == 3.0


# ---- Complex128: solve, inv, det, slogdet ------------------------------------------------

C128 = tn.Complex128DType()


def random_c128(rng, shape):
    """re + i im with both parts pairs in normal form (the product by 1j is exact)."""
    return random_f128(rng, shape).astype(C128) + random_f128(rng, shape).astype(C128) * 1j


def mp_complex(z):
    """A 2-D Complex128 array as an mpmath matrix of its exact values (at the caller's
    precision, 300 bits here, which holds the pairs)."""
    import mpmath

    w = np.ascontiguousarray(z).view(np.float64).reshape(z.shape + (4,))
    return mpmath.matrix([[mpmath.mpc(mpmath.mpf(e[0]) + mpmath.mpf(e[1]), mpmath.mpf(e[2]) + mpmath.mpf(e[3]))
                           for e in row] for row in w])


def test_complex_solve_inv_det_against_mpmath(rng):
    mpmath = pytest.importorskip("mpmath")
    n = 6
    a = random_c128(rng, (n, n))
    b = random_c128(rng, (n, 2))
    x = la.solve(a, b)
    assert x.dtype == C128 and x.shape == (n, 2)
    with mpmath.workprec(300):
        ma, mb = mp_complex(a), mp_complex(b)
        mx = mp_complex(x)
        for j in range(2):
            want = mpmath.lu_solve(ma, mb.column(j))
            assert mp_max(mx.column(j) - want) / mp_max(want) < 1e-29
        want_inv = mpmath.inverse(ma)
        assert mp_max(mp_complex(la.inv(a)) - want_inv) / mp_max(want_inv) < 1e-29
        want_det = mpmath.det(ma)
        got = mp_complex(la.det(a).reshape(1, 1))[0, 0]
        assert abs(got - want_det) / abs(want_det) < 1e-29
        sign, logabsdet = la.slogdet(a)
        assert sign.dtype == C128 and logabsdet.dtype == F128
        msign = mp_complex(np.asarray(sign).reshape(1, 1))[0, 0]
        assert abs(msign * mpmath.exp(mpmath.mpf(exact(logabsdet).numerator) / exact(logabsdet).denominator)
                   - want_det) / abs(want_det) < 1e-29


def test_complex_stacks_mixing_and_singular(rng):
    a = random_c128(rng, (3, 4, 4))
    b = random_f128(rng, (4,))  # a real right-hand side is promoted
    x = la.solve(a, b)
    assert x.dtype == C128 and x.shape == (3, 4)
    x1 = la.solve(a[1], b.astype(C128))
    assert np.array_equal(np.ascontiguousarray(x[1]).view(np.float64), np.ascontiguousarray(x1).view(np.float64))
    # NumPy's complex128 input is converted
    assert la.inv(np.array([[2j]])).dtype == C128
    singular = np.array([[1 + 1j, 2 + 2j], [1j, 2j]])
    with pytest.raises(np.linalg.LinAlgError, match="Singular matrix"):
        la.solve(singular, np.ones(2))
    assert complex(la.det(singular)) == 0
    sign, logabsdet = la.slogdet(singular)
    assert complex(sign) == 0 and float(logabsdet) == -np.inf


def test_complex_matmul_bits_of_the_scalar_loop(rng):
    """tandra_complex_gemm's loop with the scalar module's complex + and *, on C order, a
    transposed view and a real operand promoted."""
    a, b = random_c128(rng, (5, 7)), random_c128(rng, (7, 3))
    ta, tb = [as_tandra(row) for row in a], [as_tandra(row) for row in b]
    want = np.empty((5, 3), dtype=C128)
    for i in range(5):
        for j in range(3):
            s = tandra.Complex128(0)
            for p in range(7):
                s = s + ta[i][p] * tb[p][j]
            want[i, j] = s
    words = lambda x: np.ascontiguousarray(x).view(np.uint64)  # noqa: E731
    np.testing.assert_array_equal(words(la.matmul(a, b)), words(want))
    np.testing.assert_array_equal(words(la.matmul(np.asfortranarray(a), b.T.copy().T)), words(want))
    real = random_f128(rng, (7, 2))
    assert la.matmul(a, real).dtype == C128


# ---- Complex128 qr and lstsq; rank-deficient lstsq ----------------------------------------

def words(x):
    return np.ascontiguousarray(x).view(np.uint64)


@pytest.mark.parametrize("shape", [(5, 3), (4, 4), (3, 6), (1, 1), (36, 34)])
def test_complex_qr_against_mpmath(rng, shape):
    """Q R = A and Q^H Q = I to about 2^-104 relative at 300 bits, R upper triangular with a
    real diagonal (LAPACK's reflectors); 'complete' and 'r' agree with 'reduced' bit for bit."""
    mpmath = pytest.importorskip("mpmath")
    m, n = shape
    k = min(m, n)
    a = random_c128(rng, shape)
    q, r = la.qr(a)
    assert q.dtype == C128 and r.dtype == C128
    assert q.shape == (m, k) and r.shape == (k, n)
    assert np.all(words(np.tril(r, -1)) == 0)
    assert np.all(words(np.imag(np.diagonal(r))) == 0)
    with mpmath.workprec(300):
        ma, mq, mr = mp_complex(a), mp_complex(q), mp_complex(r)
        assert mp_max(mq * mr - ma) / mp_max(ma) < 1e-30
        assert mp_max(mq.H * mq - mpmath.eye(k)) < 1e-30
    qc, rc = la.qr(a, mode="complete")
    assert qc.shape == (m, m) and rc.shape == (m, n)
    np.testing.assert_array_equal(words(rc[:k]), words(r))
    np.testing.assert_array_equal(words(qc[:, :k]), words(q))
    assert np.all(words(rc[k:]) == 0)
    with mpmath.workprec(300):
        mqc = mp_complex(qc)
        assert mp_max(mqc.H * mqc - mpmath.eye(m)) < 1e-30
    np.testing.assert_array_equal(words(la.qr(a, mode="r")), words(r))


def test_complex_qr_stacks_and_conversion(rng):
    a = random_c128(rng, (2, 6, 4))
    q, r = la.qr(a)
    q1, r1 = la.qr(a[1])
    np.testing.assert_array_equal(words(q[1]), words(q1))
    np.testing.assert_array_equal(words(r[1]), words(r1))
    # NumPy's complex input is converted, a real one stays real
    assert la.qr(np.array([[1 + 2j, 3], [4j, 5]])).R.dtype == C128
    assert la.qr(np.eye(2)).R.dtype == F128


def mp_least_squares(ma, mb):
    """The least-squares (M >= N) or least-norm (M < N) solution of a full-rank complex
    system, by the normal equations at the caller's precision."""
    import mpmath

    if ma.rows >= ma.cols:
        return mpmath.lu_solve(ma.H * ma, ma.H * mb)
    return ma.H * mpmath.lu_solve(ma * ma.H, mb)


@pytest.mark.parametrize("shape, nrhs", [((7, 4), 2), ((7, 4), None), ((5, 5), 1), ((3, 6), 2)])
def test_complex_lstsq_against_mpmath(rng, shape, nrhs):
    """x to about 2^-104 relative of the exact solution at 300 bits, NumPy's shapes, Float128
    residuals |b - a x|^2 summed."""
    mpmath = pytest.importorskip("mpmath")
    m, n = shape
    a = random_c128(rng, shape)
    b = random_c128(rng, (m,) if nrhs is None else (m, nrhs))
    x, residuals, rank, s = la.lstsq(a, b)
    assert x.dtype == C128 and x.shape == ((n,) if nrhs is None else (n, nrhs))
    assert rank == min(m, n)
    assert residuals.dtype == F128
    assert residuals.shape == (((1 if nrhs is None else nrhs),) if m > n else (0,))
    assert s is None or (s.dtype == F128 and s.shape == (min(m, n),))
    b2 = b[:, np.newaxis] if nrhs is None else b
    x2 = x[:, np.newaxis] if nrhs is None else x
    with mpmath.workprec(300):
        ma, mb, mx = mp_complex(a), mp_complex(b2), mp_complex(x2)
        for j in range(b2.shape[1]):
            want = mp_least_squares(ma, mb.column(j))
            assert mp_max(mx.column(j) - want) / mp_max(want) < 1e-30
            if m > n:
                rss = sum(abs(v) ** 2 for v in (mb.column(j) - ma * want))
                got = mpmath.mpf(exact(residuals[j]).numerator) / exact(residuals[j]).denominator
                assert abs(got - rss) <= 1e-28 * rss
    # a real matrix with a complex right-hand side is solved in Complex128
    assert la.lstsq(random_f128(rng, (4, 2)), random_c128(rng, (4,)))[0].dtype == C128


def exact_pinv_solution(c, f, b):
    """x = F^T (F F^T)^-1 (C^T C)^-1 C^T b, the least-norm least-squares solution for
    A = C F with C (M x r) and F (r x N) of full rank r, over the rationals."""
    def mul(x, y):
        return [[sum(x[i][p] * y[p][j] for p in range(len(y))) for j in range(len(y[0]))]
                for i in range(len(x))]

    def t(x):
        return [list(col) for col in zip(*x)]

    return mul(t(f), mul(exact_inverse(mul(f, t(f))), mul(exact_inverse(mul(t(c), c)), mul(t(c), b))))


@pytest.mark.parametrize("m, n, r", [(6, 4, 2), (3, 5, 2), (4, 4, 3), (5, 3, 1)])
def test_lstsq_rank_deficient_against_rationals(rng, m, n, r):
    """A = C F of rank r < min(M, N) (small integers, exact in Float128): x is the least-norm
    solution to about 2^-104, rank r, residuals empty, s with min(M, N) - r values at the
    roundoff level, as np.linalg.lstsq returns them."""
    c = rng.integers(-4, 5, (m, r))
    f = rng.integers(-4, 5, (r, n))
    while np.linalg.matrix_rank(c) < r or np.linalg.matrix_rank(f) < r:
        c, f = rng.integers(-4, 5, (m, r)), rng.integers(-4, 5, (r, n))
    a = (c @ f).astype(np.float64)
    b = random_f128(rng, (m, 2))
    x, residuals, rank, s = la.lstsq(a, b)
    assert x.dtype == F128 and x.shape == (n, 2)
    assert rank == r and residuals.shape == (0,) and s.shape == (min(m, n),)
    assert float(s[r]) <= 1e-28 * float(s[0])
    want = exact_pinv_solution([[Fraction(int(v)) for v in row] for row in c],
                               [[Fraction(int(v)) for v in row] for row in f],
                               [[exact(b[i, j]) for j in range(2)] for i in range(m)])
    assert max_rel_error(x, want) < 1e-29
    # a 1-D right-hand side gives a 1-D x and still no residuals
    x1, residuals1, _, _ = la.lstsq(a, b[:, 0])
    assert x1.shape == (n,) and residuals1.shape == (0,)
    assert max_rel_error(x1[:, np.newaxis], [row[:1] for row in want]) < 1e-29


def test_lstsq_rank_follows_rcond():
    """Singular values 1 and 1e-20: full rank for the default rcond (2^-104 max(M, N), far
    below float64's eps, where NumPy's float64 lstsq says rank 1) and for a negative rcond
    (2^-104); rank 1 with rcond = 1e-10, the small direction then dropped."""
    a = np.array([[1.0, 0.0], [0.0, 1e-20], [0.0, 0.0]])
    b = np.array([1.0, 1.0, 1.0])
    for rcond in (None, -1):
        x, residuals, rank, _ = la.lstsq(a, b, rcond=rcond)
        assert rank == 2 and float(residuals[0]) == 1.0
        inverse = 1 / Fraction(1e-20)  # of the double nearest 1e-20
        assert float(x[0]) == 1.0 and abs(exact(x[1]) - inverse) <= inverse * Fraction(1e-31)
    x, residuals, rank, s = la.lstsq(a, b, rcond=1e-10)
    assert rank == 1 and residuals.shape == (0,)
    assert float(x[0]) == 1.0 and float(x[1]) == 0.0
    # the least-norm solution of one equation in two unknowns: x1 + x2 = mean(b)
    x, _, rank, _ = la.lstsq(np.ones((3, 2)), np.arange(3.0))
    assert rank == 1 and np.all(x.astype(np.float64) == 0.5)
    # a zero matrix has rank 0 and the solution 0, as in NumPy
    x, residuals, rank, s = la.lstsq(np.zeros((3, 2)), np.ones(3))
    assert rank == 0 and residuals.shape == (0,) and np.all(words(x) == 0) and np.all(words(s) == 0)


def has_complex_svd():
    try:
        la.svd(np.eye(2).astype(C128), compute_uv=False)
    except TypeError:
        return False
    return True


def test_complex_lstsq_rank_deficient(rng):
    """A = C F of rank 2 with Gaussian-integer factors: the least-norm solution against mpmath
    once tandra_numpy.linalg has a complex svd; until then an exactly rank-deficient complex
    matrix raises LinAlgError naming the missing SVD."""
    mpmath = pytest.importorskip("mpmath")
    if not has_complex_svd():
        with pytest.raises(np.linalg.LinAlgError, match="complex SVD"):
            la.lstsq(np.array([[1j, 0], [2, 0], [3, 0]]), np.ones(3))
        pytest.skip("tandra_numpy.linalg has no complex svd yet")
    c = rng.integers(-3, 4, (5, 2)) + 1j * rng.integers(-3, 4, (5, 2))
    f = rng.integers(-3, 4, (2, 4)) + 1j * rng.integers(-3, 4, (2, 4))
    a = c @ f  # exact: small Gaussian integers
    b = random_c128(rng, (5, 1))
    x, residuals, rank, s = la.lstsq(a, b)
    assert x.dtype == C128 and rank == 2 and residuals.shape == (0,) and s.dtype == F128
    with mpmath.workprec(300):
        mc, mf, mb = mpmath.matrix(c.tolist()), mpmath.matrix(f.tolist()), mp_complex(b)
        want = mf.H * mpmath.lu_solve(mf * mf.H, mpmath.lu_solve(mc.H * mc, mc.H * mb))
        assert mp_max(mp_complex(x) - want) / mp_max(want) < 1e-27
