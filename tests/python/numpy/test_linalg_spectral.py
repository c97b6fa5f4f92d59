"""tandra_numpy.linalg's spectral functions: svd, eigh, eigvalsh against mpmath at 60 digits,
norm (every ord, axis, keepdims) against exact sums, cond, matrix_rank and pinv; result types,
stacked inputs and NumPy's errors."""

from fractions import Fraction
from math import lcm

import mpmath
import numpy as np
import pytest

from npyutil import C128, F128, tn

la = tn.linalg
U2 = 2.0**-104


@pytest.fixture(autouse=True)
def sixty_digits():
    """mpmath at 60 digits in these tests only."""
    with mpmath.workdps(60):
        yield


def exact(v):
    return Fraction(*v.as_integer_ratio())


def mp_of(v):
    f = exact(v)
    return mpmath.mpf(f.numerator) / f.denominator


def scaled_hilbert(n):
    """lcm(1 .. 2n-1) / (i + j + 1): integers, exact in Float128."""
    scale = lcm(*range(1, 2 * n))
    return np.array([[scale // (i + j + 1) for j in range(n)] for i in range(n)], dtype=np.int64)


# small integer matrices: square, tall, wide, rank-deficient (rank 2)
INTEGER_CASES = {
    "hilbert 6": scaled_hilbert(6),
    "tall 5x3": np.array([[3, -1, 4], [1, -5, 9], [2, 6, -5], [3, 5, 8], [-9, 7, 9]]),
    "wide 3x5": np.array([[2, 7, 1, 8, 2], [8, -1, 8, 2, 8], [-4, 5, 9, 0, 4]]),
    "rank 2": np.array([[1, 2, 3, 4], [2, 4, 6, 8], [1, 0, 1, 0], [3, 4, 7, 8]]),
}


def mp_singular_values(a):
    return sorted(mpmath.svd_r(mpmath.matrix(a.tolist()), compute_uv=False), reverse=True)


def frobenius(a):
    return float(np.sqrt(np.sum(np.asarray(a, dtype=np.float64) ** 2)))


@pytest.mark.parametrize("name", INTEGER_CASES)
def test_svd_values_and_factors(name):
    a = INTEGER_CASES[name]
    m, n = a.shape
    k = min(m, n)
    want = mp_singular_values(a)
    bound = 4 * k * U2 * frobenius(a)  # tandra_gesvd's normwise bound
    s = la.svd(a.astype(F128), compute_uv=False)
    assert s.dtype == F128 and s.shape == (k,)
    assert all(abs(mp_of(s[i]) - want[i]) <= bound for i in range(k))
    for full in (True, False):
        result = la.svd(a, full_matrices=full)
        assert isinstance(result, np.linalg._linalg.SVDResult)
        u, s2, vh = result
        assert u.shape == (m, m if full else k) and vh.shape == (n if full else k, n)
        assert np.all(s2 == s)  # the same bits with and without vectors
        recon = la.matmul(u[:, :k] * s2, vh[:k])
        assert float(np.max(np.abs(recon - a.astype(F128)))) <= bound
        for q in (la.matmul(u.T, u), la.matmul(vh, vh.T)):
            assert float(np.max(np.abs(q - np.eye(q.shape[0]).astype(F128)))) <= 4 * max(m, n) * U2


def test_svd_stacks_empty_and_errors(rng=np.random.default_rng(24)):
    a = rng.uniform(-1, 1, (2, 3, 4, 3)).astype(F128)
    u, s, vh = la.svd(a)
    assert u.shape == (2, 3, 4, 4) and s.shape == (2, 3, 3) and vh.shape == (2, 3, 3, 3)
    assert np.all(s[1, 2] == la.svd(a[1, 2], compute_uv=False))
    u, s, vh = la.svd(np.zeros((3, 0), dtype=F128))
    assert s.shape == (0,) and np.all(u == np.eye(3).astype(F128)) and vh.shape == (0, 0)
    with pytest.raises(la.LinAlgError, match="two-dimensional"):
        la.svd(np.ones(3, dtype=F128))
    bad = np.ones((3, 3), dtype=F128)
    bad[1, 1] = np.nan
    with pytest.raises(np.linalg.LinAlgError, match="SVD did not converge"):
        la.svd(bad)


def test_eigh_and_eigvalsh_against_mpmath():
    a = scaled_hilbert(5)
    want = sorted(mpmath.eigsy(mpmath.matrix(a.tolist()), eigvals_only=True))
    bound = 4 * 5 * U2 * frobenius(a)
    for uplo in ("L", "U"):
        # the triangle not read holds garbage
        b = a.astype(F128)
        garbage = np.tril(np.full((5, 5), 1e9), -1)
        b = b + (garbage.T if uplo == "L" else garbage).astype(F128)
        result = la.eigh(b, UPLO=uplo)
        assert isinstance(result, np.linalg._linalg.EighResult)
        w, z = result
        assert all(abs(mp_of(w[i]) - want[i]) <= bound for i in range(5))
        assert np.all(la.eigvalsh(b, UPLO=uplo) == w)
        residual = la.matmul(a.astype(F128), z) - z * w
        assert float(np.max(np.abs(residual))) <= bound
    stack = np.stack([a, 2 * a]).astype(F128)
    assert la.eigvalsh(stack).shape == (2, 5)
    with pytest.raises(ValueError, match="UPLO"):
        la.eigh(a, UPLO="X")
    with pytest.raises(la.LinAlgError, match="square"):
        la.eigvalsh(np.ones((2, 3), dtype=F128))
    with pytest.raises(la.LinAlgError, match="Eigenvalues did not converge"):
        la.eigh(np.full((2, 2), np.inf).astype(F128))


# ---- norm ----------------------------------------------------------------------------------

def exact_vector_norm(v, ord):
    v = [abs(Fraction(int(x))) for x in v]
    if ord in (None, 2):
        return mpmath.sqrt(sum(x * x for x in v))
    table = {np.inf: max, -np.inf: min, 0: lambda xs: sum(1 for x in xs if x), 1: sum}
    if ord in table:
        return mpmath.mpf(table[ord](v))
    return mpmath.power(sum(mpmath.mpf(x) ** ord for x in v), mpmath.mpf(1) / ord)


def exact_matrix_norm(a, ord):
    if ord in (None, "fro"):
        return mpmath.sqrt(sum(Fraction(int(x)) ** 2 for x in a.ravel()))
    if ord in (1, -1, np.inf, -np.inf):
        sums = np.abs(a).sum(axis=0 if ord in (1, -1) else 1)
        return mpmath.mpf(int(max(sums) if ord in (1, np.inf) else min(sums)))
    s = mp_singular_values(a)
    return {2: s[0], -2: s[-1], "nuc": sum(s)}[ord]


@pytest.mark.parametrize("ord", [None, 2, np.inf, -np.inf, 0, 1, 3, 0.5])
def test_vector_norms(ord):
    v = np.array([3, -4, 12, 0, 7, -1])
    got = la.norm(v.astype(F128), ord)
    want = exact_vector_norm(v, ord)
    assert abs(mp_of(got) - want) <= 1e-30 * want


@pytest.mark.parametrize("ord", [None, "fro", "nuc", np.inf, -np.inf, 1, -1, 2, -2])
def test_matrix_norms(ord):
    a = INTEGER_CASES["tall 5x3"]
    got = la.norm(a.astype(F128), ord)
    assert got.dtype == F128
    assert abs(mp_of(got) / exact_matrix_norm(a, ord) - 1) < 1e-29


def test_norm_axes_keepdims_and_errors():
    x = np.arange(24, dtype=np.float64).reshape(2, 3, 4) - 11
    xf = x.astype(F128)
    cases = [(None, None), (None, 1), (1, -1), (np.inf, (0,)), (None, (2, 0)), ("fro", (0, 2)),
             (1, (1, 2)), (-np.inf, (2, 1)), (2, (0, 1)), ("nuc", (1, 2))]
    for ord, axis in cases:
        for keepdims in (False, True):
            want = np.linalg.norm(x, ord, axis, keepdims)
            got = la.norm(xf, ord, axis, keepdims)
            assert np.shape(got) == np.shape(want), (ord, axis, keepdims)
            np.testing.assert_allclose(np.asarray(got, dtype=np.float64), want, rtol=1e-14)
    assert float(la.norm(x[0].astype(F128), 2)) == pytest.approx(np.linalg.norm(x[0], 2), rel=1e-14)
    with pytest.raises(ValueError, match="Invalid norm order 'fro' for vectors"):
        la.norm(xf[0, 0], "fro")
    with pytest.raises(ValueError, match="Invalid norm order for matrices"):
        la.norm(xf[0], 3)
    with pytest.raises(ValueError, match="Improper number of dimensions"):
        la.norm(xf, 2)
    with pytest.raises(ValueError, match="Duplicate axes"):
        la.norm(xf, axis=(1, 1))


# ---- cond, matrix_rank, pinv ---------------------------------------------------------------

def test_cond():
    a = scaled_hilbert(6)
    s = mp_singular_values(a)
    assert abs(mp_of(la.cond(a.astype(F128))) / (s[0] / s[-1]) - 1) < 1e-25
    assert abs(mp_of(la.cond(a.astype(F128), -2)) / (s[-1] / s[0]) - 1) < 1e-25
    b = INTEGER_CASES["rank 2"].astype(F128)
    assert float(la.cond(b, 1)) == np.inf
    assert float(la.cond(b)) > 1e25  # the zero singular values are a few u2 ||B||
    c = np.array([[2, 1], [1, 3]])
    # ||C||_1 ||C^-1||_1 = 4 * 4/5
    assert exact(la.cond(c.astype(F128), 1)) == pytest.approx(Fraction(16, 5), rel=1e-30)
    assert la.cond(np.stack([c, c]).astype(F128), np.inf).shape == (2,)


def test_matrix_rank():
    near = np.array([[1, 1], [1, 1]], dtype=F128)
    near[1, 1] = np.add(near[1, 1], np.ldexp(np.ones((), dtype=F128), -60))
    # float64 cannot hold 1 + 2^-60: NumPy sees rank 1, double-double rank 2
    assert la.matrix_rank(near) == 2
    assert la.matrix_rank(INTEGER_CASES["rank 2"]) == 2
    assert la.matrix_rank(INTEGER_CASES["wide 3x5"]) == 3
    assert la.matrix_rank(near, tol=1e-10) == 1
    assert la.matrix_rank(np.zeros(3, dtype=F128)) == 0 and la.matrix_rank(np.ones(3)) == 1
    assert np.all(la.matrix_rank(np.stack([near, np.zeros((2, 2), dtype=F128)])) == [2, 0])


def exact_inverse(m):
    """Gauss-Jordan over the rationals (a regular matrix)."""
    n = len(m)
    work = [list(row) + [Fraction(int(i == j)) for j in range(n)] for i, row in enumerate(m)]
    for c in range(n):
        p = next(r for r in range(c, n) if work[r][c] != 0)
        work[c], work[p] = work[p], work[c]
        work[c] = [v / work[c][c] for v in work[c]]
        for r in range(n):
            if r != c:
                work[r] = [v - work[r][c] * w for v, w in zip(work[r], work[c])]
    return [row[n:] for row in work]


def test_pinv():
    a = INTEGER_CASES["tall 5x3"]
    # full column rank: pinv = (A^T A)^-1 A^T over the rationals
    at = [[Fraction(int(a[i, j])) for i in range(5)] for j in range(3)]
    ata_inv = exact_inverse([[sum(x * y for x, y in zip(at[i], at[j])) for j in range(3)]
                             for i in range(3)])
    want = [[sum(ata_inv[i][k] * at[k][j] for k in range(3)) for j in range(5)] for i in range(3)]
    got = la.pinv(a.astype(F128))
    assert got.shape == (3, 5)
    assert max(abs(exact(got[i, j]) - want[i][j]) for i in range(3) for j in range(5)) < 1e-30
    rank2 = INTEGER_CASES["rank 2"].astype(F128)
    p = la.pinv(rank2)
    # Moore-Penrose: A P A = A
    assert float(np.max(np.abs(la.matmul(la.matmul(rank2, p), rank2) - rank2))) < 1e-28
    assert la.pinv(np.zeros((2, 0, 3), dtype=F128)).shape == (2, 3, 0)


# ---- Complex128 -----------------------------------------------------------------------------

# small Gaussian-integer matrices (exact in Complex128): square, tall, wide, rank one
COMPLEX_CASES = {
    "square 4": np.array([[2 + 1j, -1, 3j, 1 - 2j], [1j, 4, -2 + 1j, 0], [3, 1 + 1j, -1, 2j],
                          [-1 - 1j, 2, 1, 5 - 1j]]),
    "tall 5x3": np.array([[1 + 2j, -3, 1j], [2, 1 - 1j, 4], [-1j, 2 + 2j, -1], [3, 0, 1 + 1j],
                          [1, -2j, 2]]),
    "wide 3x5": np.array([[1j, 2, -1 + 1j, 3, 0], [4 - 1j, 1, 2j, -2, 1], [1, 1 + 3j, 0, 1j, -1]]),
    "rank 1": np.outer([1 + 1j, 2, -1j, 3], [2, 1 - 1j, 1j]),
}


def mp_complex(a):
    return mpmath.matrix([[mpmath.mpc(complex(x)) for x in row] for row in a.tolist()])


def complex_frobenius(a):
    return float(np.sqrt(np.sum(np.abs(np.asarray(a, dtype=np.complex128)) ** 2)))


def unitarity_error(q):
    """max |Q^H Q - I| (Float128 arithmetic, as a float)."""
    g = la.matmul(np.conj(q).T, q)
    return float(np.max(np.abs(g - np.eye(q.shape[1]).astype(C128))))


@pytest.mark.parametrize("name", COMPLEX_CASES)
def test_complex_svd_values_and_factors(name):
    a = COMPLEX_CASES[name]
    m, n = a.shape
    k = min(m, n)
    want = sorted(mpmath.svd_c(mp_complex(a), compute_uv=False), reverse=True)
    bound = 8 * k * U2 * complex_frobenius(a)  # tandra_complex_gesvd's normwise bound
    s = la.svd(a.astype(C128), compute_uv=False)
    assert s.dtype == F128 and s.shape == (k,)
    assert all(abs(mp_of(s[i]) - want[i]) <= bound for i in range(k))
    for full in (True, False):
        result = la.svd(a, full_matrices=full)  # NumPy's complex converted
        assert isinstance(result, np.linalg._linalg.SVDResult)
        u, s2, vh = result
        assert u.dtype == C128 and s2.dtype == F128 and vh.dtype == C128
        assert u.shape == (m, m if full else k) and vh.shape == (n if full else k, n)
        assert np.all(s2 == s)  # the same bits with and without vectors
        recon = la.matmul(u[:, :k] * s2, vh[:k])
        assert float(np.max(np.abs(recon - a.astype(C128)))) <= bound
        assert unitarity_error(u) <= 8 * max(m, n) * U2
        assert unitarity_error(np.conj(vh).T) <= 8 * max(m, n) * U2


def test_complex_eigh_and_eigvalsh_against_mpmath():
    b = np.array([[4, 1 - 2j, 3j, -1], [0, -2, 2 + 1j, 1j], [0, 0, 5, 1 - 1j], [0, 0, 0, 1]])
    a = np.triu(b, 1) + np.conj(np.triu(b, 1)).T + np.diag(np.diag(b))  # Hermitian
    want = sorted(mpmath.eighe(mp_complex(a), eigvals_only=True))
    bound = 8 * 4 * U2 * complex_frobenius(a)
    for uplo in ("L", "U"):
        # the triangle not read holds garbage, the diagonal an imaginary part (ignored)
        garbage = np.tril(np.full((4, 4), 1e9 + 1e9j), -1) + np.diag([7j] * 4)
        c = (a + (garbage.T if uplo == "L" else garbage)).astype(C128)
        result = la.eigh(c, UPLO=uplo)
        assert isinstance(result, np.linalg._linalg.EighResult)
        w, z = result
        assert w.dtype == F128 and z.dtype == C128
        assert all(abs(mp_of(w[i]) - want[i]) <= bound for i in range(4))
        assert np.all(la.eigvalsh(c, UPLO=uplo) == w)
        residual = la.matmul(a.astype(C128), z) - z * w
        assert float(np.max(np.abs(residual))) <= bound
        assert unitarity_error(z) <= 8 * 4 * U2
    assert la.eigvalsh(np.stack([a, 2 * a]).astype(C128)).shape == (2, 4)
    bad = a.astype(C128)
    bad[2, 0] = complex(1, np.nan)
    with pytest.raises(la.LinAlgError, match="Eigenvalues did not converge"):
        la.eigh(bad)
    with pytest.raises(la.LinAlgError, match="SVD did not converge"):
        la.svd(bad)


def test_complex_cond_matrix_rank_and_pinv():
    a = COMPLEX_CASES["square 4"]
    s = sorted(mpmath.svd_c(mp_complex(a), compute_uv=False), reverse=True)
    assert abs(mp_of(la.cond(a.astype(C128))) / (s[0] / s[-1]) - 1) < 1e-28
    assert la.cond(a.astype(C128), 1).dtype == F128
    rank1 = COMPLEX_CASES["rank 1"].astype(C128)
    assert la.matrix_rank(rank1) == 1 and la.matrix_rank(a.astype(C128)) == 4
    for m in (rank1, COMPLEX_CASES["wide 3x5"].astype(C128)):
        p = la.pinv(m)
        assert p.dtype == C128 and p.shape == m.shape[::-1]
        # Moore-Penrose: A P A = A, P A P = P, A P and P A Hermitian
        assert float(np.max(np.abs(la.matmul(la.matmul(m, p), m) - m))) < 1e-28
        assert float(np.max(np.abs(la.matmul(la.matmul(p, m), p) - p))) < 1e-28
        ap = la.matmul(m, p)
        assert float(np.max(np.abs(ap - np.conj(ap).T))) < 1e-28
    assert la.pinv(np.zeros((0, 3), dtype=C128)).dtype == C128
