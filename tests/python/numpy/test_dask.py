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
    }


def graphs(x, y):
    dx, dy = da.from_array(x, chunks=CHUNK), da.from_array(y, chunks=CHUNK)
    dm = da.from_array(x[:1600].reshape(40, 40), chunks=(10, 20))
    n = dx.numblocks[0]  # one aggregation step, as chunked_numpy
    return {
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
    }


def check(results, want):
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


# Dask's own sum, mean, std, var, prod, cumsum, dot, @ and tensordot pass the result dtype to
# NumPy (np.sum(chunk, dtype=...)), and NumPy refuses an instance of a user DType there: they
# raise NumPy's error (never a wrong value).  The reductions work with dtype=Float128DType (the
# class); for dot, @ and tensordot tandra_dask's dot and matmul are the way.
DASK_NEEDS_DTYPE_ARGUMENT = {
    "sum": lambda d, m: d.sum(), "mean": lambda d, m: d.mean(), "std": lambda d, m: d.std(),
    "var": lambda d, m: d.var(), "prod": lambda d, m: d.prod(), "dot": lambda d, m: da.dot(d, d),
    "cumsum": lambda d, m: d.cumsum(axis=0), "matmul": lambda d, m: m @ m, "tensordot": lambda d, m: da.tensordot(m, m, axes=1),
}


@pytest.mark.parametrize("name", list(DASK_NEEDS_DTYPE_ARGUMENT))
def test_dask_reductions_numpy_refuses(name, vectors):
    x, _ = vectors
    dx = da.from_array(x, chunks=CHUNK)
    dm = da.from_array(x[:1600].reshape(40, 40), chunks=(10, 20))
    with pytest.raises((TypeError, ValueError, IndexError)):
        DASK_NEEDS_DTYPE_ARGUMENT[name](dx, dm).compute(scheduler="threads")


def test_dask_moments_with_the_dtype_class():
    x = np.array([str(k / 8) for k in range(-500, 500)], dtype=F128)  # exact eighths
    dx = da.from_array(x, chunks=CHUNK // 2)
    mean, n = sum(range(-500, 500)) / 8 / 1000, 1000
    var = sum((k / 8 - mean) ** 2 for k in range(-500, 500)) / n
    got = dask.compute(dx.var(dtype=tn.Float128DType), dx.std(dtype=tn.Float128DType, ddof=1),
                       scheduler="threads")
    assert type(got[0]) is tn.float128 and float(got[0]) == var
    assert abs(float(got[1]) ** 2 - var * n / (n - 1)) <= 1e-12 * var
