"""Dask arrays of the dtypes: the threaded scheduler and a two-process
LocalCluster on loopback give the bits of the same chunked computation done
in NumPy."""

import numpy as np
import pytest

from npyutil import C128, F128, normal_pairs, tn

dask = pytest.importorskip("dask")
da = pytest.importorskip("dask.array")
td = pytest.importorskip("tandra_dask")

CHUNK = 500


@pytest.fixture(scope="module")
def vectors():
    rng = np.random.default_rng(5)
    return normal_pairs(rng.uniform(-1, 1, 4000), rng), normal_pairs(rng.uniform(-1, 1, 4000), rng)


def chunked_numpy(x, y):
    """What the Dask graph computes, in NumPy: per-chunk results, then one aggregation."""
    parts = [slice(i, i + CHUNK) for i in range(0, len(x), CHUNK)]
    sums = np.array([np.sum(x[p]) for p in parts], dtype=F128)
    dots = np.array([np.dot(x[p], y[p]) for p in parts], dtype=F128)
    acc = np.array([tn.dot_accurate(x[p], y[p]) for p in parts], dtype=F128)
    m = x[:1600].reshape(40, 40)
    return {
        "max": np.max([np.max(x[p]) for p in parts]),
        "min": np.min(np.array([np.min(x[p]) for p in parts])),
        "argmax": np.argmax(x),
        "argmin": np.argmin(x),
        "dask_sum": np.sum(sums),
        "dask_mean": np.sum(sums) / len(x),
        "dask_complex_sum": np.sum(np.array([np.sum(x[p].astype(C128)) for p in parts])),
        "exp": np.exp(x) * y + 1.5,
        "sin_blocks": np.sin(x),
        "sum": np.sum(sums),
        "dot": np.sum(dots),
        "dot_accurate": tn.sum_accurate(acc),
        "matmul": m @ m.T,
        "complex": np.sin(x.astype(C128)),
        "dask_dot": np.sum(dots),
        "dask_tensordot": np.sum(dots),
        "dask_prod": np.prod(np.array([np.prod(x[p] + 1) for p in parts])),
        # Dask's @ on (10, 20) by (20, 10) blocks: per block pair a matmul, summed over the shared axis.
        "dask_matmul": np.sum(np.stack([m[:, k:k + 20] @ m.T[k:k + 20] for k in (0, 20)]), axis=0),
    }


def graphs(x, y):
    dx, dy = da.from_array(x, chunks=CHUNK), da.from_array(y, chunks=CHUNK)
    dm = da.from_array(x[:1600].reshape(40, 40), chunks=(10, 20))
    n = dx.numblocks[0]  # one aggregation step, as chunked_numpy
    out = {
        "max": dx.max(split_every=n),
        "min": dx.min(split_every=n),
        "argmax": dx.argmax(split_every=n),
        "argmin": dx.argmin(split_every=n),
        # Given as the DType class, NumPy takes the result dtype Dask passes to np.sum.
        "dask_sum": dx.sum(dtype=tn.Float128DType, split_every=n),
        "dask_mean": dx.mean(dtype=tn.Float128DType, split_every=n),
        "dask_complex_sum": dx.astype(C128).sum(dtype=tn.Complex128DType, split_every=n),
        "exp": da.exp(dx) * dy + 1.5,
        "sin_blocks": dx.map_blocks(np.sin, dtype=F128),
        "sum": td.sum(dx, split_every=n),
        "dot": td.dot(dx, dy, split_every=n),
        "dot_accurate": td.dot(dx, dy, split_every=n, accurate=True),
        "matmul": td.matmul(dm, dm.T),
        "complex": da.sin(dx.astype(C128)),
        # Dask's own reductions, dtype taken from the array (the dtype instance reaches np.sum).
        "dask_sum_plain": dx.sum(split_every=n),
        "dask_mean_plain": dx.mean(split_every=n),
        "dask_prod": (dx + 1).prod(split_every=n),
        "dask_matmul": dm @ dm.T,
        "dask_tensordot2": da.tensordot(dm, dm.T, axes=1),
    }
    with dask.config.set(split_every=n):  # da.dot takes no split_every: one aggregation step here too
        out["dask_dot"] = da.dot(dx, dy)
        out["dask_tensordot"] = da.tensordot(dx, dy, axes=1)
    return out


def check(results, want):
    want = dict(want, dask_sum_plain=want["dask_sum"], dask_mean_plain=want["dask_mean"],
                dask_tensordot2=want["dask_matmul"])
    for key, w in want.items():
        got, w = np.asarray(results[key]), np.asarray(w)
        assert got.dtype == w.dtype and got.shape == w.shape, key
        np.testing.assert_array_equal(np.ascontiguousarray(got).view(np.uint8),
                                      np.ascontiguousarray(w).view(np.uint8), err_msg=key)


def test_threaded(vectors):
    x, y = vectors
    results = dask.compute(graphs(x, y), scheduler="threads")[0]
    check(results, chunked_numpy(x, y))


def test_distributed_local_cluster(vectors):
    distributed = pytest.importorskip("distributed")
    x, y = vectors
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                                  dashboard_address=None, worker_dashboard_address=None) as cluster, \
            distributed.Client(cluster, timeout=30) as client:
        results = client.compute(graphs(x, y), sync=True)
    check(results, chunked_numpy(x, y))


# Dask's cumsum and cumprod pass the result dtype to np.cumsum per chunk; ndarray.cumsum
# converts it to a type number (NumPy's PyArray_CumSum takes an int), which names no user
# DType: NumPy raises ValueError "Invalid data-type for array" (never a wrong value).
@pytest.mark.parametrize("name", ["cumsum", "cumprod"])
def test_dask_cumulative_numpy_refuses(name, vectors):
    dx = da.from_array(vectors[0], chunks=CHUNK)
    with pytest.raises(ValueError):
        getattr(dx, name)(axis=0).compute(scheduler="threads")


def raw(a):
    """The bytes of an array, for bit-for-bit comparisons of either dtype."""
    return np.ascontiguousarray(a).view(np.uint8)


def chunked_cumulative(x, ufunc, chunk):
    """Dask's sequential scan in NumPy: ufunc.accumulate per chunk; the carry (the previous
    chunks' last running values, combined in order) applied to each later chunk."""
    parts = [ufunc.accumulate(x[i:i + chunk], axis=0) for i in range(0, len(x), chunk)]
    out, carry = [parts[0]], None
    for prev, part in zip(parts, parts[1:]):
        carry = prev[-1:] if carry is None else ufunc(carry, prev[-1:])
        out.append(ufunc(carry, part))
    return np.concatenate(out)


# tandra_dask's cumsum/cumprod: Dask's scan with the ufunc's accumulate, bit for bit the
# chunked NumPy computation, on both dtypes, along either axis of a matrix.
@pytest.mark.parametrize("name,ufunc", [("cumsum", np.add), ("cumprod", np.multiply)])
def test_tandra_dask_cumulative(name, ufunc, vectors):
    x = vectors[0][:1200] + 1.0
    z = x.astype(C128)
    tn.imag(z)[...] = vectors[1][:1200]
    for v in (x, z):
        got = getattr(td, name)(da.from_array(v, chunks=CHUNK)).compute(scheduler="threads")
        want = chunked_cumulative(v, ufunc, CHUNK)
        assert got.dtype == v.dtype
        np.testing.assert_array_equal(raw(got), raw(want))
    m = x.reshape(40, 30)
    got = getattr(td, name)(da.from_array(m, chunks=(7, 30)), axis=0).compute(scheduler="threads")
    np.testing.assert_array_equal(raw(got), raw(chunked_cumulative(m, ufunc, 7)))
    got = getattr(td, name)(da.from_array(m, chunks=(40, 8)), axis=1).compute(scheduler="threads")
    want = chunked_cumulative(np.ascontiguousarray(m.T), ufunc, 8).T
    np.testing.assert_array_equal(raw(got), raw(want))
    # Dask's Blelloch scan associates along a tree: the same values to rounding.
    got = getattr(td, name)(da.from_array(x, chunks=CHUNK // 5), method="blelloch").compute()
    want = chunked_cumulative(x, ufunc, CHUNK)
    assert got.dtype == F128 and np.all(np.abs(got - want) <= 1e-29 * np.abs(want))


def test_dask_moments():
    x = np.array([str(k / 8) for k in range(-500, 500)], dtype=F128)  # exact eighths
    dx = da.from_array(x, chunks=CHUNK // 2)
    mean, n = sum(range(-500, 500)) / 8 / 1000, 1000
    var = sum((k / 8 - mean) ** 2 for k in range(-500, 500)) / n
    for kw in ({}, {"dtype": tn.Float128DType}):
        got = dask.compute(dx.var(**kw), dx.std(ddof=1, **kw), scheduler="threads")
        assert type(got[0]) is tn.float128 and float(got[0]) == var
        assert abs(float(got[1]) ** 2 - var * n / (n - 1)) <= 1e-12 * var
    # Complex128: Dask's moments of |z - mean| (a Float128 result); var(z) = var(re) + var(im).
    z = x.astype(C128)
    tn.imag(z)[...] = x[::-1] * 3
    dz = da.from_array(z, chunks=CHUNK // 2)
    got = dask.compute(dz.var(), dz.std(ddof=1), scheduler="threads")
    assert type(got[0]) is tn.float128 and abs(got[0] - 10 * var) <= 1e-30 * var
    assert abs(got[1] ** 2 - tn.float128(10 * var) * n / (n - 1)) <= 1e-30 * var


# ---- tandra_dask.linalg: tsqr and lstsq ---------------------------------------------------

la = tn.linalg


def tree_numpy(a, rows, n, split_every):
    """tsqr's tree in NumPy: (Q, R) of each row block, the stacked R factors factored again
    split_every at a time, and Q formed on the way down."""
    blocks = [a[i:i + r] for i, r in zip(np.cumsum([0] + rows[:-1]), rows)]
    levels = [[la.qr(b) for b in blocks]]
    while len(levels[-1]) > 1:
        nodes = levels[-1]
        levels.append([la.qr(np.concatenate([r for _, r in nodes[i:i + split_every]]))
                       for i in range(0, len(nodes), split_every)])
    scales = [None]
    for depth in range(len(levels) - 1, 0, -1):
        down = []
        for g, (q, _) in enumerate(levels[depth]):
            offset = 0
            for _, r in levels[depth - 1][g * split_every:(g + 1) * split_every]:
                part = q[offset:offset + r.shape[0]]
                down.append(part if scales[g] is None else la.matmul(part, scales[g]))
                offset += r.shape[0]
        scales = down
    qs = [q if s is None else la.matmul(q, s) for (q, _), s in zip(levels[0], scales)]
    return np.concatenate(qs), levels[-1][0][1]


def same_bits(x, y):
    np.testing.assert_array_equal(np.ascontiguousarray(x).view(np.uint8), np.ascontiguousarray(y).view(np.uint8))


def tall_problem():
    rng = np.random.default_rng(24)
    a = normal_pairs(rng.uniform(-1, 1, (203, 5)), rng)
    b = normal_pairs(rng.uniform(-1, 1, (203, 2)), rng)
    # the last chunk has fewer rows (3) than a has columns
    return a, b, (40, 40, 40, 40, 40, 3)


def deficient_cases():
    """(name, a, b, rcond, rank) on tall_problem's matrix: a repeated column, a zero column, an
    outer product (rank 1, a 1-D b), a column within 1e-12 of another kept by the default rcond
    and cut by rcond = 1e-9, one within 3e-30 (s_5 / s_1 = 1.5e-30, between 2^-104 N and the
    default 2^-104 M: cut, and kept by a negative rcond, 2^-104), a wide a (M < N), and complex
    ones (a repeated column; a real a of full rank with a complex b, whose residuals are |.|^2)."""
    a, b, _ = tall_problem()
    repeated = a[:, [0, 1, 2, 3, 1]]
    zero = a.copy()
    zero[:, 2] = 0
    near = np.concatenate([a[:, :4], a[:, :1] + a[:, 4:5] * 1e-12], axis=1)
    nearer = np.concatenate([a[:, :4], a[:, :1] + a[:, 4:5] * 3e-30], axis=1)
    complex_b = b.astype(C128)
    tn.imag(complex_b)[...] = b[::-1]
    return [("repeated column", repeated, b, None, 4),
            ("zero column", zero, b, None, 4),
            ("rank 1", la.matmul(a[:, :1], a[:5, 1:2].T), b[:, 0], None, 1),
            ("near, rcond default", near, b, None, 5),
            ("near, rcond 1e-9", near, b, 1e-9, 4),
            ("nearer, rcond default", nearer, b, None, 4),
            ("nearer, rcond negative", nearer, b, -1.0, 5),
            ("wide", a[:3], b[:3], None, 3),
            ("complex repeated column", repeated.astype(C128) * (1 + 2j), complex_b, None, 4),
            ("real a, complex b", a, complex_b, None, 5)]


def linalg_graphs(a, b, chunks):
    da_a = da.from_array(a, chunks=(chunks, 5))
    da_b = da.from_array(b, chunks=(chunks, 2))
    return {"tsqr3": td.linalg.tsqr(da_a, split_every=3),
            "tsqr2_r": td.linalg.tsqr(da_a, compute_q=False, split_every=2),
            "lstsq": td.linalg.lstsq(da_a, da_b),
            "lstsq_vector": td.linalg.lstsq(da_a, da_b[:, 0], split_every=2)[:2],
            "deficient": [td.linalg.lstsq(da.from_array(ca, chunks=(row_chunks(len(ca)),) + ca.shape[1:]),
                                          da.from_array(cb, chunks=(row_chunks(len(cb)),) + cb.shape[1:]), rcond)
                          for _, ca, cb, rcond, _ in deficient_cases()]}


def row_chunks(m):
    """tall_problem's row blocks of 40, the last one cut short."""
    return tuple(min(40, m - i) for i in range(0, m, 40))


def lstsq_from_tree(a, b, rcond):
    """tandra_dask.linalg.lstsq's operations in NumPy for a tall a: the tree's R of [a b] (one
    level, split_every 8), then rank = N: x = solve(R11, R12) and residuals = sum(|R22|^2);
    rank < N: tandra_numpy.linalg.lstsq(R11, R12) with the default rcond made explicit for a's
    M x N (on a square R11 of rank < N it runs the thin SVD of R11 itself).  (x, residuals, s)."""
    (m, n), b2 = a.shape, b.reshape(len(b), -1)
    dtype = C128 if C128 in (a.dtype, b.dtype) else F128
    aug = np.concatenate([a.astype(dtype), b2.astype(dtype)], axis=1)
    r = tree_numpy(aug, list(row_chunks(m)), n + b2.shape[1], 8)[1]
    x, residuals, rank, s = la.lstsq(r[:n, :n], r[:n, n:], max(m, n) * 2.0**-104 if rcond is None else rcond)
    if rank == n:
        r22 = r[n:, n:]
        square = (np.real(r22) * np.real(r22) + np.imag(r22) * np.imag(r22)) if dtype == C128 else r22 * r22
        x, residuals = la.solve(r[:n, :n], r[:n, n:]), np.sum(square, axis=0)
    return x.reshape((n,) + b.shape[1:]), residuals, s


def check_deficient(out):
    """Each case against tandra_numpy.linalg.lstsq(a, b, rcond) in memory: the same rank and
    residual shape, s within 2^-104 M N s[0], x within 2^-104 M N (s[0] / s[rank-1]) max |x| and
    the residuals within as much relative (the factorisations' bound, a's SVD or QR there, tsqr then
    R11's SVD or solve here, times the conditioning of what is kept); and, for tall a, the
    bits of the same operations on the tree's R (lstsq_from_tree)."""
    for (name, a, b, rcond, rank), got in zip(deficient_cases(), out):
        x, residuals, got_rank, s = got
        want = la.lstsq(a, b, rcond)
        m, n = a.shape
        bound = 2.0**-104 * m * n
        kappa = float(want[3][0] / want[3][rank - 1])
        assert int(got_rank) == want[2] == rank, name
        assert x.shape == want[0].shape and x.dtype == want[0].dtype, name
        assert residuals.shape == want[1].shape and residuals.dtype == s.dtype == F128, name
        x_error, x_size = (np.max(np.abs(v).astype(np.float64)) for v in (x - want[0], want[0]))
        assert x_error <= bound * kappa * x_size, name
        assert np.max(np.abs(s - want[3]).astype(np.float64)) <= bound * float(want[3][0]), name
        residual_error = np.abs(residuals - want[1]).astype(np.float64)
        assert np.all(residual_error <= bound * kappa * want[1].astype(np.float64)), name
        if m >= n:
            for g, w in zip((x, residuals, s), lstsq_from_tree(a, b, rcond)):
                same_bits(g, w)


def check_linalg(out, a, b, chunks):
    q, r = out["tsqr3"]
    want_q, want_r = tree_numpy(a, list(chunks), 5, 3)
    same_bits(q, want_q)
    same_bits(r, want_r)
    same_bits(out["tsqr2_r"], tree_numpy(a, list(chunks), 5, 2)[1])
    # Q R = A, Q orthonormal, |R| that of one QR of the whole matrix (the signs may differ)
    assert np.max(np.abs((la.matmul(q, r) - a).astype(np.float64))) < 1e-30
    assert np.max(np.abs((la.matmul(q.T, q) - np.eye(5)).astype(np.float64))) < 1e-30
    assert np.max(np.abs((np.abs(r) - np.abs(la.qr(a, mode="r"))).astype(np.float64))) < 1e-30
    x, residuals, rank, s = out["lstsq"]
    want_x, want_res, _, want_s = la.lstsq(a, b)
    assert x.shape == (5, 2) and residuals.shape == (2,) and rank.shape == () and int(rank) == 5
    assert np.max(np.abs((x - want_x).astype(np.float64))) < 1e-30
    assert np.max(np.abs((residuals - want_res).astype(np.float64) / want_res.astype(np.float64))) < 1e-29
    assert np.max(np.abs((s - want_s).astype(np.float64))) < 1e-29
    # full rank: R11 x = R12 and R22's column norms, the bits of the same steps on the tree's R
    for g, w in zip((x, residuals, s), lstsq_from_tree(a, b, None)):
        same_bits(g, w)
    xv, rv = out["lstsq_vector"]
    assert xv.shape == (5,) and rv.shape == (1,)
    assert np.max(np.abs((xv - want_x[:, 0]).astype(np.float64))) < 1e-30
    check_deficient(out["deficient"])


def test_linalg_threaded():
    a, b, chunks = tall_problem()
    check_linalg(dask.compute(linalg_graphs(a, b, chunks), scheduler="threads")[0], a, b, chunks)


def test_linalg_local_cluster():
    distributed = pytest.importorskip("distributed")
    a, b, chunks = tall_problem()
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                                  dashboard_address=None, worker_dashboard_address=None) as cluster, \
            distributed.Client(cluster, timeout=30) as client:
        out = client.compute(linalg_graphs(a, b, chunks), sync=True)
    check_linalg(out, a, b, chunks)


def test_linalg_lazy_results_and_errors():
    a = da.from_array(np.zeros((6, 2)).astype(F128), chunks=(3, 2))
    x, residuals, rank, s = td.linalg.lstsq(a, da.ones(6, chunks=3))
    # rank and the residuals' length depend on the data: a 0-d array and a length Dask learns on compute
    assert rank.shape == () and np.isnan(residuals.shape[0]) and s.shape == (2,) and x.shape == (2,)
    x, residuals, rank, s = dask.compute(x, residuals, rank, s, scheduler="threads")
    # a zero matrix: rank 0 and the solution 0, as NumPy's
    assert int(rank) == 0 and residuals.shape == (0,)
    assert np.all(x.astype(np.float64) == 0) and np.all(s.astype(np.float64) == 0)
    with pytest.raises(ValueError, match="expected a"):
        td.linalg.lstsq(a, da.ones(5, chunks=3))
    with pytest.raises(ValueError, match="split_every"):
        td.linalg.tsqr(a, split_every=1)
    # a NaN in a reaches R11: the SVD's LinAlgError at compute time, as in memory
    bad = da.from_array(np.array([[1.0, np.nan], [0.0, 1.0], [1.0, 1.0]]).astype(F128), chunks=(2, 2))
    with pytest.raises(np.linalg.LinAlgError):
        td.linalg.lstsq(bad, da.ones(3, chunks=2))[0].compute(scheduler="threads")
    import tandra_dask.linalg as tdl  # importable as a module name too
    assert tdl.tsqr is td.linalg.tsqr
