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

and, in the namespace tandra_dask.linalg, least squares on tall matrices split into row blocks:

    linalg.tsqr(a, compute_q=True, split_every=8)
                     Q R of a tall Dask array (M, N) chunked by rows: each row block's R
                     (tandra_numpy.linalg.qr), then the R factors stacked split_every at a
                     time and factored again along a tree up to one R; Q, when asked for,
                     is each block's Q times the tree's factors on the way down
    linalg.lstsq(a, b, rcond=None, split_every=8)
                     np.linalg.lstsq's least-norm solution, rank and singular values
                     (rank-deficient a too), all lazy, from tsqr's R of [a b]

sum and dot return 0-d Dask arrays.  Their association order across chunks
is Dask's tree, so the result depends on the chunking and split_every (not
on the scheduler or the machine): see the README for the error bound.
"""

import builtins
import sys
import types

import numpy as np
import dask
import dask.array as da

import tandra_numpy

__all__ = ["sum", "dot", "matmul", "cumsum", "cumprod", "linalg"]

_F = tandra_numpy.Float128DType()
_la = tandra_numpy.linalg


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


# ---- linalg: tall-and-skinny QR and least squares ----------------------------------------

def _qr_node(r_parts, compute_q):
    """One node of the tree: the stacked R factors of the children (or one row block) factored
    again; (R, Q) with Q None unless asked for."""
    stacked = r_parts[0] if len(r_parts) == 1 else np.concatenate(r_parts, axis=0)
    if compute_q:
        q, r = tandra_numpy.linalg.qr(stacked)
        return r, q
    return tandra_numpy.linalg.qr(stacked, mode="r"), None


def _leaf(block, compute_q):
    return _qr_node([np.asarray(block)], compute_q)


def _combine(children, compute_q):
    return _qr_node([c[0] for c in children], compute_q)


def _first(pair):
    return pair[0]


def _q_slice(node, rows, scale):
    """The rows [rows) of a node's Q times the factor handed down from above (None at the
    root): the factor the node hands to one child."""
    q = node[1][rows[0]:rows[1]]
    return q if scale is None else tandra_numpy.linalg.matmul(q, scale)


def _leaf_q(node, scale):
    q = node[1]
    return q if scale is None else tandra_numpy.linalg.matmul(q, scale)


def _tsqr_tree(a, compute_q, split_every):
    """The tree as delayed nodes: levels[0] the row blocks', levels[-1] the root; each node a
    delayed (R, Q), with its R's row count known from the chunk sizes."""
    if a.ndim != 2:
        raise ValueError("tsqr: expected a 2-D Dask array")
    if split_every < 2:
        raise ValueError("tsqr: split_every must be at least 2")
    n = a.shape[1]
    if a.numblocks[1] != 1:
        a = a.rechunk({1: -1})
    if any(np.isnan(c) for c in a.chunks[0]):
        raise ValueError("tsqr: the row chunk sizes must be known")
    blocks = a.to_delayed()[:, 0]
    level = [(dask.delayed(_leaf)(b, compute_q), min(int(r), n)) for b, r in zip(blocks, a.chunks[0])]
    levels = [level]
    while len(level) > 1:
        groups = [level[i:i + split_every] for i in range(0, len(level), split_every)]
        level = [(dask.delayed(_combine)([node for node, _ in g], compute_q), min(builtins.sum(k for _, k in g), n))
                 for g in groups]
        levels.append(level)
    return a, levels


def tsqr(a, compute_q=True, split_every=8):
    """Q, R (or R alone with compute_q=False) of a tall Dask array a (M, N) of Float128, chunked
    by rows (columns are gathered into one chunk).  R is min(M, N) x N, upper triangular; Q is
    M x min(M, N) with orthonormal columns, chunked as a's rows.  The R factors of the row blocks
    (tandra_numpy.linalg.qr) are stacked split_every at a time and factored again, level by
    level, up to one R: the bits depend on the chunking and split_every, not on the scheduler or
    the machine.  Each step is a Householder QR with the bounds of tandra_linalg.h, so
    ||A - Q R||_F and ||Q^T Q - I||_F grow with the tree's depth by a few times 2^-104 M N."""
    a, levels = _tsqr_tree(a, compute_q, split_every)
    n = a.shape[1]
    root, k = levels[-1][0]
    r = da.from_delayed(dask.delayed(_first)(root), shape=(k, n), dtype=a.dtype,
                        meta=np.empty((0, 0), dtype=a.dtype))
    if not compute_q:
        return r
    # down the tree: each node hands each child the rows of its Q that belong to that child,
    # times what it was handed itself
    scales = {id(root): None}
    for depth in range(len(levels) - 1, 0, -1):
        children = levels[depth - 1]
        for g, (node, _) in enumerate(levels[depth]):
            group = children[g * split_every:(g + 1) * split_every]
            offset = 0
            for child, kc in group:
                scales[id(child)] = dask.delayed(_q_slice)(node, (offset, offset + kc), scales[id(node)])
                offset += kc
    parts = [da.from_delayed(dask.delayed(_leaf_q)(node, scales[id(node)]), shape=(int(rows), k),
                             dtype=a.dtype, meta=np.empty((0, 0), dtype=a.dtype))
             for (node, _), rows in zip(levels[0], a.chunks[0])]
    return da.concatenate(parts, axis=0), r


def _lstsq_finish(r_aug, m, n, rcond, vector):
    """(x, residuals, rank, s) of min ||a x - b|| from the R of [a b] (a M x N): with K = min(M, N),
    R11 = R[:K, :N], R12 = R[:K, N:], R22 = R[N:, N:], a = Q R11 and Q^H b = [R12; R22; 0], so a's
    singular values are R11's and the least-norm minimiser is R11^+ R12.  The rank and the cut
    are tandra_numpy.linalg.lstsq's rule with a's M and N; rank = N: R11 x = R12 by
    tandra_numpy.linalg.solve (no pivot moves on a triangular matrix: the triangular solve), and
    the residuals are R22's squared column norms when M > N; rank < N: x from R11's thin SVD over
    the singular values kept, residuals empty."""
    k = min(m, n)
    r11, r12 = r_aug[:k, :n], r_aug[:k, n:]
    s = _la._lstsq_singular_values(r11) if k > 0 else np.zeros(0, dtype=_F)
    rank = _la._lstsq_rank(s, m, n, rcond)
    x = None
    if rank == n:
        try:
            x = _la.solve(r11, r12)
        except np.linalg.LinAlgError:  # an exact zero on R11's diagonal the singular values did not show
            pass
    if x is None:
        x = _la._least_norm_from_svd(r11, r12, rank)
    residuals = _la._squared_column_norms(r_aug[n:, n:]) if rank == n and m > n else np.zeros(0, dtype=_F)
    if vector:
        x = x[:, 0]
    return x, residuals, np.array(rank, dtype=np.intp), s


def lstsq(a, b, rcond=None, *, split_every=8):
    """np.linalg.lstsq(a, b, rcond) for a Dask array a (M, N) chunked by rows and b (M,) or (M, K):
    (x, residuals, rank, s), all lazy, with tandra_numpy.linalg.lstsq's semantics.  tsqr's R of
    [a b] (no Q is formed) is the only thing computed across the row blocks; the rest runs on one
    worker on the small pieces of R (see _lstsq_finish): a's singular values are R11's, the rank
    counts those above rcond * s[0] (rcond None: 2^-104 max(M, N); negative: 2^-104), and x is the
    least-norm solution R11^+ R12.
        x          (N,) or (N, K), Float128 (Complex128 when a or b is complex); for rank = N by
                   the triangular solve R11 x = R12, else from R11's thin SVD
        residuals  Float128, of unknown length until computed (shape (nan,)): the squared 2-norms
                   of the columns of b - a x, from R22, when rank = N < M (K of them, 1 for a 1-D
                   b), else empty, as NumPy's; residuals.compute_chunk_sizes() learns it
        rank       a 0-d Dask array of np.intp (int(rank) computes it)
        s          (min(M, N),) Float128: R11's singular values, descending
    The four share one task: dask.compute(x, residuals, rank, s) runs tsqr once.  Computed from
    tsqr's R, their bits depend on the chunking and split_every (for rank < N, x and s are
    tandra_numpy.linalg.lstsq(R11, R12, rcond) with rcond made explicit for a's shape); against
    an in-memory lstsq(a, b) they agree to the rounding of the two factorisations: s within a few
    times 2^-104 M N s[0], x and the residuals within as much relative times s[0] / s[rank-1].
    A NaN or an infinity in a raises LinAlgError at compute time (R11's SVD), as a's SVD does in
    memory; in b it gives NaN in x and the residuals, as in memory."""
    if a.ndim != 2 or b.ndim not in (1, 2) or b.shape[0] != a.shape[0]:
        raise ValueError("lstsq: expected a (M, N) and b (M,) or (M, K)")
    m, n = a.shape
    dtype = _la._common(np.empty(0, dtype=a.dtype), np.empty(0, dtype=b.dtype))[0].dtype
    vector = b.ndim == 1
    b2 = b[:, None] if vector else b
    aug = da.concatenate([a.astype(dtype), b2.rechunk({0: a.chunks[0]}).astype(dtype)], axis=1)
    r_aug = tsqr(aug, compute_q=False, split_every=split_every)
    solved = dask.delayed(_lstsq_finish, nout=4)(r_aug, m, n, rcond, vector)
    x = da.from_delayed(solved[0], shape=(n,) if vector else (n, b2.shape[1]), dtype=dtype,
                        meta=np.empty((0,) * b.ndim, dtype=dtype))
    residuals = da.from_delayed(solved[1], shape=(np.nan,), dtype=_F, meta=np.empty((0,), dtype=_F))
    rank = da.from_delayed(solved[2], shape=(), dtype=np.intp, meta=np.empty((), dtype=np.intp))
    s = da.from_delayed(solved[3], shape=(min(m, n),), dtype=_F, meta=np.empty((0,), dtype=_F))
    return x, residuals, rank, s


linalg = types.ModuleType("tandra_dask.linalg", "tsqr and lstsq on Dask arrays of Float128 (see tandra_dask).")
linalg.tsqr = tsqr
linalg.lstsq = lstsq
linalg.__all__ = ["tsqr", "lstsq"]
sys.modules["tandra_dask.linalg"] = linalg

