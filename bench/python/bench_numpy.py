"""NumPy dtypes of double-double and quad precision, side by side.

Nanoseconds per element (median of repeats) for tandra_numpy's Float128DType,
xprec's ddouble, numpy-quaddtype's QuadPrecDType, NumPy float64 and a Python
loop over tandra.Float128, on 10,000 and 1,000,000 values.  Writes a JSON
table (--json) and a chart (--chart); prints a Markdown table.

    python bench/python/bench_numpy.py [--quick] [--json out.json] [--chart out.png]

--complex instead times the Complex128 ufuncs on 10,000 values (ns per
element, median of 15), for comparing builds:

    python bench/python/bench_numpy.py --complex [--json out.json]
"""

import argparse
import json
import subprocess
import sys
import time

import numpy as np

import tandra
import tandra_numpy as tn



def peers():
    """The peer dtypes that are installed.  (Imported only to benchmark: xprec's
    registration upsets matplotlib, so the chart is drawn in a process without it.)"""
    found = {}
    try:
        import xprec

        found["xprec"] = np.dtype(xprec.ddouble)
    except ImportError:
        pass
    try:
        from numpy_quaddtype import QuadPrecDType

        found["quaddtype"] = QuadPrecDType()
    except ImportError:
        pass
    return found


OPS = {
    "add": lambda a, b: np.add(a, b),
    "mul": lambda a, b: np.multiply(a, b),
    "div": lambda a, b: np.divide(a, b),
    "sqrt": lambda a, b: np.sqrt(a),
    "exp": lambda a, b: np.exp(a),
    "log": lambda a, b: np.log(a),
    "sin": lambda a, b: np.sin(a),
    "sum": lambda a, b: np.sum(a),
    "dot": lambda a, b: np.dot(a, b),
}


def median_ns(fn, n, repeat):
    times = []
    for _ in range(repeat):
        t0 = time.perf_counter_ns()
        fn()
        times.append(time.perf_counter_ns() - t0)
    return float(np.median(times)) / n


def python_loop(op, xs, ys):
    if op == "add":
        return lambda: [a + b for a, b in zip(xs, ys)]
    if op == "sum":
        def s():
            acc = tandra.Float128(0.0)
            for a in xs:
                acc = acc + a
            return acc
        return s
    if op == "exp":
        return lambda: [tandra.exp(a) for a in xs]
    return None


COMPLEX_OPS = {
    "add": lambda a, b: np.add(a, b),
    "mul": lambda a, b: np.multiply(a, b),
    "div": lambda a, b: np.divide(a, b),
    "abs": lambda a, b: np.abs(a),
    "exp": lambda a, b: np.exp(a),
    "log": lambda a, b: np.log(a),
    "sqrt": lambda a, b: np.sqrt(a),
    "sin": lambda a, b: np.sin(a),
    "cos": lambda a, b: np.cos(a),
    "tan": lambda a, b: np.tan(a),
    "sinh": lambda a, b: np.sinh(a),
    "cosh": lambda a, b: np.cosh(a),
    "tanh": lambda a, b: np.tanh(a),
    "power": lambda a, b: np.power(a, b),
}


def complex_table(n=10_000, repeat=15):
    """ns per element of the Complex128 ufuncs, parts uniform in [-2, 2]."""
    rng = np.random.default_rng(2)
    c = tn.Complex128DType()
    a = (rng.uniform(-2, 2, n) + 1j * rng.uniform(-2, 2, n)).astype(c)
    b = (rng.uniform(-2, 2, n) + 1j * rng.uniform(-2, 2, n)).astype(c)
    table = {"load": " ".join(open("/proc/loadavg").read().split()[:3]), "n": n}
    for op, f in COMPLEX_OPS.items():
        table[op] = median_ns(lambda: f(a, b), n, repeat)
    print(f"Complex128, {n:,} values, ns per element (load {table['load']})\n")
    print("| op | ns |\n|---|---:|")
    for op in COMPLEX_OPS:
        print(f"| {op} | {table[op]:.1f} |")
    return table


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--quick", action="store_true")
    ap.add_argument("--complex", action="store_true")
    ap.add_argument("--json")
    ap.add_argument("--chart")
    ap.add_argument("--plot", help="draw --chart from this JSON table and exit")
    args = ap.parse_args()
    if args.plot:
        with open(args.plot) as fh:
            plot(json.load(fh), args.chart)
        return
    if args.complex:
        table = complex_table()
        if args.json:
            with open(args.json, "w") as fh:
                json.dump(table, fh, indent=1)
        return
    PEERS = peers()
    sizes = [1000] if args.quick else [10_000, 1_000_000]
    rng = np.random.default_rng(1)
    table = {"load": " ".join(open("/proc/loadavg").read().split()[:3])}
    for n in sizes:
        base = rng.uniform(0.5, 2.0, n)
        other = rng.uniform(0.5, 2.0, n)
        arrays = {"tandra": (base.astype(tn.Float128DType()), other.astype(tn.Float128DType())),
                  "float64": (base, other)}
        for name, dt in PEERS.items():
            arrays[name] = (base.astype(dt), other.astype(dt))
        repeat = 3 if args.quick else (15 if n <= 10_000 else 5)
        # float64 over the same bytes as a Float128 operation (two doubles per element).
        wide = (rng.uniform(0.5, 2.0, 2 * n), rng.uniform(0.5, 2.0, 2 * n))
        for op in ("add", "mul"):
            f = OPS[op]
            table.setdefault(str(n), {}).setdefault("float64, same bytes", {})[op] = median_ns(
                lambda: f(*wide), n, repeat)
        for lib, (a, b) in arrays.items():
            for op, f in OPS.items():
                try:
                    f(a, b)
                except Exception:
                    continue  # the peer lacks this operation
                table.setdefault(str(n), {}).setdefault(lib, {})[op] = median_ns(lambda: f(a, b), n, repeat)
        if n <= 10_000:
            xs = [tandra.Float128(float(v)) for v in base]
            ys = [tandra.Float128(float(v)) for v in other]
            for op in ("add", "sum", "exp"):
                table[str(n)].setdefault("python loop", {})[op] = median_ns(python_loop(op, xs, ys), n, 3)
    libs = LIBS
    for n, rows in table.items():
        if n == "load":
            continue
        print(f"\n{int(n):,} values, ns per element\n")
        print("| op | " + " | ".join(lib for lib in libs if lib in rows) + " |")
        print("|---|" + "---|" * sum(lib in rows for lib in libs))
        for op in OPS:
            cells = [f"{rows[lib][op]:.2f}" if op in rows.get(lib, {}) else "-" for lib in libs if lib in rows]
            print(f"| {op} | " + " | ".join(cells) + " |")
    if args.json:
        with open(args.json, "w") as fh:
            json.dump(table, fh, indent=1)
    if args.chart:
        if not args.json:
            raise SystemExit("--chart needs --json")
        subprocess.run([sys.executable, __file__, "--plot", args.json, "--chart", args.chart], check=True)


LIBS = ["tandra", "xprec", "quaddtype", "float64", "float64, same bytes", "python loop"]


def plot(table, path):
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    sizes = {n: rows for n, rows in table.items() if n != "load"}
    fig, axes = plt.subplots(1, len(sizes), figsize=(7 * len(sizes), 4.5))
    axes = np.atleast_1d(axes)
    for ax, (n, rows) in zip(axes, sizes.items()):
        shown = [lib for lib in LIBS if lib in rows and lib not in ("python loop", "float64, same bytes")]
        width = 0.8 / len(shown)
        for k, lib in enumerate(shown):
            vals = [rows[lib].get(op, np.nan) for op in OPS]
            ax.bar(np.arange(len(OPS)) + k * width, vals, width, label=lib)
        ax.set_xticks(np.arange(len(OPS)) + 0.4 - width / 2, list(OPS))
        ax.set_yscale("log")
        ax.set_ylabel("ns per element (log scale)")
        ax.set_title(f"NumPy dtypes, {int(n):,} values")
        ax.legend()
    fig.tight_layout()
    fig.savefig(path, dpi=90)


if __name__ == "__main__":
    main()
