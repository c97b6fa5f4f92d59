"""The n x n matrix product from Python: tandra_numpy.linalg.matmul on float128 arrays
(tandra_gemm on the library's pool), float128 `a @ b` (NumPy's matmul loop: one tandra_array_dot
per element), xprec's ddouble `a @ b`, and NumPy's float64 `a @ b` (OpenBLAS) on one and two
threads, the price of 32 digits.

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
    rows.append({"name": "tandra_numpy float128 @", "threads": 1,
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
        row["n"] = n
        row["terms_per_second"] = n ** 3 / row["seconds"]
        print(f"{row['name']:40s} threads {row['threads']}  {row['seconds'] * 1e3:10.2f} ms"
              f"  {row['terms_per_second'] / 1e6:10.1f} M terms/s")
    if args.json:
        with open(args.json, "w") as f:
            json.dump(rows, f, indent=1)


if __name__ == "__main__":
    main()
