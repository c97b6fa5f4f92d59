"""NumPy dtypes of double-double and quad precision, side by side.

Nanoseconds per element (median of repeats) for tandra_numpy's Float128DType,
xprec's ddouble, numpy-quaddtype's QuadPrecDType, NumPy float64 and a Python
loop over tandra.Float128, on 10,000 and 1,000,000 values.  Writes a JSON
table (--json) and a chart (--chart); prints a Markdown table.

    python bench/python/bench_numpy.py [--quick] [--json out.json] [--chart out.png]
"""

import argparse
import json
import time

import numpy as np

import tandra
import tandra_numpy as tn

PEERS = {}
try:
    import xprec

    PEERS["xprec"] = np.dtype(xprec.ddouble)
except ImportError:
    pass
try:
    from numpy_quaddtype import QuadPrecDType

    PEERS["quaddtype"] = QuadPrecDType()
except ImportError:
    pass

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


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--quick", action="store_true")
    ap.add_argument("--json")
    ap.add_argument("--chart")
    args = ap.parse_args()
    sizes = [1000] if args.quick else [10_000, 1_000_000]
    rng = np.random.default_rng(1)
    table = {}
    for n in sizes:
        base = rng.uniform(0.5, 2.0, n)
        other = rng.uniform(0.5, 2.0, n)
        arrays = {"tandra": (base.astype(tn.Float128DType()), other.astype(tn.Float128DType())),
                  "float64": (base, other)}
        for name, dt in PEERS.items():
            arrays[name] = (base.astype(dt), other.astype(dt))
        repeat = 3 if args.quick else (15 if n <= 10_000 else 5)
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
    libs = ["tandra", "xprec", "quaddtype", "float64", "python loop"]
    for n, rows in table.items():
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
        import matplotlib

        matplotlib.use("Agg")
        import matplotlib.pyplot as plt

        fig, axes = plt.subplots(1, len(table), figsize=(7 * len(table), 4.5))
        axes = np.atleast_1d(axes)
        for ax, (n, rows) in zip(axes, table.items()):
            shown = [lib for lib in libs if lib in rows and lib != "python loop"]
            width = 0.8 / len(shown)
            for k, lib in enumerate(shown):
                vals = [rows[lib].get(op, np.nan) for op in OPS]
                ax.bar(np.arange(len(OPS)) + k * width, vals, width, label=lib)
            ax.set_xticks(np.arange(len(OPS)) + 0.4 - width / 2, list(OPS))
            ax.set_yscale("log")
            ax.set_ylabel("ns per element (log)")
            ax.set_title(f"{int(n):,} values")
            ax.legend()
        fig.tight_layout()
        fig.savefig(args.chart, dpi=90)


if __name__ == "__main__":
    main()
