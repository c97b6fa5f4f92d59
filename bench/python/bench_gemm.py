"""The n x n matrix product from Python: tandra_numpy.linalg.matmul on float128 arrays
(tandra_gemm on the library's pool), float128 `a @ b` (NumPy's matmul loop, tandra_gemm too),
xprec's ddouble `a @ b`, and NumPy's float64 `a @ b` (OpenBLAS) on one and two threads, the price
of 32 digits.  Then the thinner products NumPy hands the same loops: float128 `a @ v` (matrix by
vector), `np.dot(a, b)` (one dot function call per element) and `np.dot(x, y)` of two vectors of
n^2 elements (one dependent sum).

Each is timed as the median wall clock of a few repeats on the same matrix (doubles uniform in
[-1, 1), seed 2024).  The float64 rows run in child processes, since OpenBLAS reads its thread
count (OPENBLAS_NUM_THREADS) once, when it is loaded.  Rates are in terms per second, a term being
one product a_ip b_pj and its addition to the sum (n^3 per product), as in bench_linalg.cpp.

    python bench/python/bench_gemm.py [--n 512] [--repeats 3] [--json out.json]
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import time

import numpy as np


def median_time(function, repeats):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        function()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def matrices(n):
    rng = np.random.default_rng(2024)
    return rng.uniform(-1.0, 1.0, (n, n)), rng.uniform(-1.0, 1.0, (n, n))


def float64_child(n, repeats):
    """Runs in the child: the float64 product at OpenBLAS's thread count."""
    a, b = matrices(n)
    a @ b  # OpenBLAS starts its threads
    print(median_time(lambda: a @ b, repeats))


def float64_row(n, repeats, threads):
    env = dict(os.environ, OPENBLAS_NUM_THREADS=str(threads), OMP_NUM_THREADS=str(threads))
    out = subprocess.run(
        [sys.executable, __file__, "--child-float64", "--n", str(n), "--repeats", str(repeats)],
        env=env, capture_output=True, text=True, check=True)
    return {"name": "float64 (NumPy, OpenBLAS)", "threads": threads,
            "seconds": float(out.stdout.split()[-1])}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--n", type=int, default=512)
    parser.add_argument("--repeats", type=int, default=3)
    parser.add_argument("--json", help="write the rows here too")
    parser.add_argument("--child-float64", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    n, repeats = args.n, args.repeats
    if args.child_float64:
        float64_child(n, 10 * repeats)
        return

    import tandra_numpy as tn

    a, b = matrices(n)
    rows = []
    ta, tb = a.astype(tn.float128), b.astype(tn.float128)
    threads = len(os.sched_getaffinity(0))  # the pool's default
    rows.append({"name": "tandra_numpy.linalg.matmul", "threads": threads,
                 "seconds": median_time(lambda: tn.linalg.matmul(ta, tb), repeats)})
    rows.append({"name": "tandra_numpy float128 @", "threads": threads,
                 "seconds": median_time(lambda: ta @ tb, repeats)})
    try:
        import xprec

        xa, xb = a.astype(xprec.ddouble), b.astype(xprec.ddouble)
        rows.append({"name": "xprec ddouble", "threads": 1,
                     "seconds": median_time(lambda: xa @ xb, repeats)})
    except ImportError:
        pass
    for t in (1, 2):
        rows.append(float64_row(n, repeats, t))
    for row in rows:
        row["terms"] = n ** 3
    tv, tx = ta[:, 0].copy(), ta.reshape(-1).copy()
    # a @ v may use the pool; the dot function's products are single elements, on one thread
    for name, t, function, terms in (
            ("tandra_numpy float128 a @ v", threads, lambda: ta @ tv, n * n),
            ("tandra_numpy float128 np.dot(a, b)", 1, lambda: np.dot(ta, tb), n ** 3),
            ("tandra_numpy float128 np.dot(x, y), n^2", 1, lambda: np.dot(tx, tx), n * n)):
        rows.append({"name": name, "threads": t, "terms": terms, "chart": False,
                     "seconds": median_time(function, repeats)})
    for row in rows:
        row["n"] = n
        row["terms_per_second"] = row["terms"] / row["seconds"]
        print(f"{row['name']:40s} threads {row['threads']}  {row['seconds'] * 1e3:10.2f} ms"
              f"  {row['terms_per_second'] / 1e6:10.1f} M terms/s")
    if args.json:
        with open(args.json, "w") as f:
            json.dump(rows, f, indent=1)


if __name__ == "__main__":
    main()
