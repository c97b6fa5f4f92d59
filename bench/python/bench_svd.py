"""The singular value decomposition of one n x n matrix (values and vectors): tandra_gesvd
through tandra_numpy.linalg.svd against xprec.linalg.svd, and NumPy's float64 svd for scale.

Times are medians of repeats (wall clock; tandra_gesvd's rotations run on one thread, its
few products on the pool).  Accuracy:
the relative error of each singular value against mpmath at 40 digits (the matrix's elements
are doubles, so every library sees the same matrix exactly).  The mpmath reference takes
minutes at n = 200; --reference FILE caches it.

    python bench/python/bench_svd.py [--n 200] [--repeats 5] [--reference ref.txt]
"""

import argparse
import os
import statistics
import time

import mpmath
import numpy as np

import tandra_numpy as tn


def timed(function, repeats):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        result = function()
        times.append(time.perf_counter() - start)
    return statistics.median(times), result


def reference(a, path):
    """Singular values of a, descending, from mpmath at 40 digits (cached in path)."""
    if path and os.path.exists(path):
        with open(path) as f:
            return [mpmath.mpf(line) for line in f if line.strip()]
    with mpmath.workdps(40):
        values = mpmath.svd_r(mpmath.matrix(a.tolist()), compute_uv=False)
        values = sorted((values[i] for i in range(len(values))), reverse=True)
        if path:
            with open(path, "w") as f:
                f.writelines(mpmath.nstr(v, 40) + "\n" for v in values)
    return values


def relative_errors(values, want):
    with mpmath.workdps(40):
        out = []
        for v, w in zip(values, want):
            out.append(float(abs(mpmath.mpf(v) - w) / w))
        return out


def words(x):
    """A double-double scalar of either library as an mpmath number (hi + lo exactly)."""
    hi = float(x)
    lo = float(x - type(x)(hi)) if hasattr(x, "__sub__") else 0.0
    return mpmath.mpf(hi) + mpmath.mpf(lo)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--n", type=int, default=200)
    parser.add_argument("--repeats", type=int, default=5)
    parser.add_argument("--xprec-repeats", type=int, default=3)
    parser.add_argument("--reference", default=None)
    args = parser.parse_args()
    mpmath.mp.dps = 40

    a = np.random.default_rng(2024).uniform(-1.0, 1.0, (args.n, args.n))
    F = tn.Float128DType()
    rows = []

    t_tandra, (u, s, vh) = timed(lambda: tn.linalg.svd(a.astype(F)), args.repeats)
    rows.append(("tandra_gesvd (tandra_numpy.linalg.svd)", t_tandra, [words(v) for v in s]))
    try:
        import xprec
        import xprec.linalg

        ax = a.astype(xprec.ddouble)
        t_xprec, (_, sx, _) = timed(lambda: xprec.linalg.svd(ax), args.xprec_repeats)
        rows.append(("xprec.linalg.svd", t_xprec, [words(v) for v in sx]))
    except ImportError:
        t_xprec = None
    t_f64, (_, s64, _) = timed(lambda: np.linalg.svd(a), args.repeats)
    rows.append(("numpy float64 (LAPACK)", t_f64, [mpmath.mpf(float(v)) for v in s64]))

    want = reference(a, args.reference)
    print(f"n = {args.n}, load average {os.getloadavg()[0]:.1f}")
    print("| method | median time (s) | max rel. error | median rel. error |")
    print("|---|---:|---:|---:|")
    errors = {}
    for name, t, values in rows:
        errors[name] = relative_errors(values, want)
        print(f"| {name} | {t:.3f} | {max(errors[name]):.2e} | "
              f"{statistics.median(errors[name]):.2e} |")
    if t_xprec is not None:
        ours, theirs = errors[rows[0][0]], errors[rows[1][0]]
        print(f"xprec / tandra time ratio: {t_xprec / t_tandra:.1f}")
        print(f"values where tandra's relative error <= xprec's: "
              f"{sum(o <= x for o, x in zip(ours, theirs))} of {len(ours)}")


if __name__ == "__main__":
    main()
