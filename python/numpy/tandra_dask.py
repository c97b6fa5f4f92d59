"""Dask helpers for arrays of tandra_numpy's dtypes.

Elementwise ufuncs, ``map_blocks`` and Dask's own sum/mean/std/var/prod,
min/max/argmin/argmax, ``da.dot``, ``a @ b`` and ``tensordot`` work on Dask
arrays of ``Float128DType`` / ``Complex128DType`` as they are.  Dask's own
``cumsum`` and ``cumprod`` raise NumPy's ValueError: they call np.cumsum(chunk,
dtype=...) and ndarray.cumsum turns dtype= into a legacy type number, which no
user DType has.  The functions here build sums and products with the chunk
functions given explicitly, the running sums and products through the ufunc's
accumulate (which takes the dtype), and the compensated forms Dask lacks:

    sum(x)           sum of all elements: each chunk reduced by np.sum (the
                     array layer's fixed-order sum), the partial sums added
                     along Dask's reduction tree (split_every at a time)
    dot(a, b)        dot product of two vectors: each chunk pair by np.dot
                     (or tandra_numpy.dot_accurate), partials as in sum
    matmul(a, b)     matrix product: each output tile is np.matmul of a full
                     row block and a full column block, so every element is
                     the array layer's dot product over the whole shared axis
                     (the same bits as np.matmul on one machine)
    cumsum(x, axis)  running sum: Dask's cumulative scan with
    cumprod(x, axis) np.add.accumulate (np.multiply.accumulate) per chunk, in
                     index order, and each chunk's last running value carried
                     into the next chunk with one add (multiply); method=
                     "blelloch" as in Dask

sum and dot return 0-d Dask arrays.  Their association order across chunks
is Dask's tree, so the result depends on the chunking and split_every (not
on the scheduler or the machine): see the README for the error bound.
"""

import numpy as np
import dask.array as da

import tandra_numpy

__all__ = ["sum", "dot", "matmul", "cumsum", "cumprod"]


def _partial_sum(x, axis, keepdims):
    return np.add.reduce(x, axis=axis, keepdims=keepdims)


def _partial_sum_accurate(x, axis, keepdims):
    flat = np.ascontiguousarray(x).reshape(-1)
    s = np.array([tandra_numpy.sum_accurate(flat)], dtype=x.dtype)
    return s.reshape((1,) * x.ndim) if keepdims else s.reshape(())


def _tree_sum(x, split_every, accurate):
    part = _partial_sum_accurate if accurate else _partial_sum
    # keepdims, then a reshape with an explicit 0-d meta: Dask must never
    # reduce a meta array to 0-d itself (it would get a scalar, not an array).
    r = da.reduction(x, part, part, axis=None, keepdims=True, dtype=x.dtype,
                     split_every=split_every, meta=np.empty((0,) * x.ndim, dtype=x.dtype))
    return r.map_blocks(np.reshape, (), drop_axis=tuple(range(x.ndim)), dtype=x.dtype,
                        meta=np.empty((), dtype=x.dtype))


def sum(x, split_every=None, accurate=False):
    """Sum of all elements of a Dask array of Float128 or Complex128 (0-d result).

    accurate=True uses the compensated sum for each chunk and for each
    combining step (Float128 only)."""
    return _tree_sum(x, split_every, accurate)


def _chunk_dot(a, b, accurate):
    v = tandra_numpy.dot_accurate(a, b) if accurate else np.dot(a, b)
    return np.array([v], dtype=a.dtype)


def dot(a, b, split_every=None, accurate=False):
    """Dot product of two 1-D Dask arrays with the same chunks (0-d result)."""
    if a.ndim != 1 or b.ndim != 1:
        raise ValueError("dot: expected two vectors")
    b = b.rechunk(a.chunks)
    partials = da.map_blocks(_chunk_dot, a, b, accurate, dtype=a.dtype, chunks=((1,) * a.numblocks[0],),
                             meta=np.empty((0,), dtype=a.dtype))
    return _tree_sum(partials, split_every, accurate)


def matmul(a, b):
    """Matrix product of two 2-D Dask arrays, tile by tile over the output."""
    if a.ndim != 2 or b.ndim != 2:
        raise ValueError("matmul: expected two matrices")
    return da.blockwise(np.matmul, "ij", a, "ik", b, "kj", concatenate=True, dtype=a.dtype,
                        meta=np.empty((0, 0), dtype=a.dtype))


def cumsum(x, axis=None, method="sequential"):
    """Running sum of a Dask array of Float128 or Complex128 along axis (the
    flattened array for None), as Dask's ``x.cumsum`` computes it for NumPy's
    types: np.add.accumulate per chunk, then the carry of the previous chunks
    added to each element."""
    return da.reductions.cumreduction(np.add.accumulate, np.add, 0, x, axis, x.dtype,
                                      method=method, preop=np.add.reduce)


def cumprod(x, axis=None, method="sequential"):
    """Running product, as cumsum with multiply and the identity 1."""
    return da.reductions.cumreduction(np.multiply.accumulate, np.multiply, 1, x, axis, x.dtype,
                                      method=method, preop=np.multiply.reduce)
