"""Writes the array layer's section of docs/benchmarks.md (between the
markers below) and its chart from the JSON output of tandra_bench_array
(Google Benchmark, with or without repetitions: medians are used).  Called by
scripts/bench.sh; the rest of the page is report.py's."""

import argparse
import json
import os

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

BEGIN = "<!-- array section: written by bench/report_array.py -->"
END = "<!-- end of the array section -->"

LEVELS = ["sse2", "avx2", "avx512"]
LEVEL_TITLES = {"sse2": "SSE2", "avx2": "AVX2", "avx512": "AVX-512F"}
IMPLS = ["qd", "scalar", "double"] + LEVELS
IMPL_TITLES = {"qd": "QD loop", "scalar": "tandra scalar loop", "double": "double loop"}
IMPL_TITLES.update(LEVEL_TITLES)
OPS = ["add", "sub", "mul", "div", "sqrt", "exp", "log", "pow", "sin", "cos", "atan", "sum", "dot"]
# the logarithm family's kernels
LOG_FAMILY = ["log1p", "log2", "log10", "asinh", "acosh", "atanh"]
OPS += LOG_FAMILY
# expm1, exp2, cbrt, hypot, fmod (QD's loops: the nearest formulas)
OPS += ["expm1", "exp2", "cbrt", "hypot", "fmod"]
SIZES = [1000, 1000000]

# The speed targets: (operation, level, size, reference, factor) -- the
# level's time must be at most the reference's divided by factor, or for
# "stream" at most factor times the memory stream's time.
TARGETS = (
    [(op, "avx2", 1000, "qd", 2.0) for op in ("add", "sub", "mul")]
    + [(op, "avx512", 1000, "qd", 3.5) for op in ("add", "sub", "mul")]
    + [(op, lvl, 1000000, "stream", 1.3) for op in ("add", "sub", "mul") for lvl in ("avx2", "avx512")]
    + [(op, "avx2", 1000, "qd", 2.0) for op in ("div", "sqrt")]
    + [(op, "avx2", 1000, "scalar", 3.0) for op in ("exp", "log", "sin", "cos", "atan", "pow")]
    + [(op, "avx512", 1000, "scalar", 5.0) for op in ("exp", "log", "sin", "cos", "atan", "pow")]
    + [(op, lvl, 1000000, "qd", 3.0) for op in ("dot", "sum") for lvl in ("avx2", "avx512")]
    + [(op, "avx2", 1000, "scalar", 4.0) for op in ("expm1", "exp2", "cbrt", "hypot", "fmod")]
)
TARGETS += [(op, "avx2", 1000, "scalar", 4.0) for op in LOG_FAMILY]


def medians(path):
    with open(path) as f:
        data = json.load(f)
    med = {}
    for b in data["benchmarks"]:
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        op, impl, n = b["run_name"].split("/")
        med[(op, impl, int(n))] = 1e9 / b["items_per_second"]
    return data["context"], med


def fmt(x):
    if x is None:
        return "–"
    if x >= 100:
        return f"{x:,.0f}"
    if x >= 10:
        return f"{x:.1f}"
    return f"{x:.2f}"


def chart(med, png):
    ops = [op for op in OPS if (op, "qd", 1000) in med]
    levels = [lvl for lvl in LEVELS if any((op, lvl, 1000) in med for op in ops)]
    colors = {"sse2": "#9ecae1", "avx2": "#3182bd", "avx512": "#08519c"}
    fig, axes = plt.subplots(1, 2, figsize=(11, 0.35 * len(ops) * len(levels) / 2 + 2), sharey=True)
    height = 0.8 / len(levels)
    for ax, n in zip(axes, SIZES):
        for j, lvl in enumerate(levels):
            ys = [i + (j - (len(levels) - 1) / 2) * height for i in range(len(ops))]
            vals = [med[(op, "qd", n)] / med[(op, lvl, n)] if (op, lvl, n) in med and (op, "qd", n) in med
                    else float("nan") for op in ops]
            ax.barh(ys, vals, height=height, color=colors[lvl], label=LEVEL_TITLES[lvl])
        ax.axvline(1.0, color="black", linewidth=1)
        ax.set_xscale("log")
        ax.set_yticks(range(len(ops)))
        ax.set_yticklabels(ops)
        ax.invert_yaxis()
        ax.set_title(f"{n:,} values")
        ax.set_xlabel("speed-up over the QD dd_real loop (log scale)")
        ax.grid(axis="x", which="both", alpha=0.3)
    axes[0].legend(loc="lower right", fontsize=8)
    fig.suptitle("Array layer: speed-up over QD per operation and instruction-set level (medians, same run)")
    fig.tight_layout()
    fig.savefig(png, dpi=110)
    plt.close(fig)


def section(ctx, med, png_name, load):
    out = [BEGIN, "", "## Arrays: nanoseconds per element", ""]
    out.append(
        "The array layer (`tandra_array.h`) at each instruction-set level this machine has, beside a loop over "
        "QD's `dd_real`, a loop over the scalar tandra function and a double loop, in one run of "
        "`tandra_bench_array` (medians; every array result has the scalar function's bits). "
        f"Machine load before the run: {load}. `memory/stream` is out[k] = a[k] + b[k] over the same 48 "
        "bytes per element as a binary operation on pairs (two inputs read, one output written), "
        "`memory/copy` a `memcpy` of the pairs.")
    out.append("")
    for n in SIZES:
        out.append(f"### {n:,} values ({'in cache' if n == 1000 else 'in memory'})")
        out.append("")
        impls = [i for i in IMPLS if any((op, i, n) in med for op in OPS)]
        out.append("| operation | " + " | ".join(IMPL_TITLES[i] for i in impls) + " | best level / QD |")
        out.append("|---|" + "---:|" * (len(impls) + 1))
        for op in OPS:
            if (op, "qd", n) not in med:
                continue
            best = min((med[(op, lvl, n)] for lvl in LEVELS if (op, lvl, n) in med), default=None)
            speed = f"{med[(op, 'qd', n)] / best:.1f}× faster" if best else "–"
            out.append(f"| {op} | " + " | ".join(fmt(med.get((op, i, n))) for i in impls) + f" | {speed} |")
        mem = [f"{k} {fmt(med[('memory', k, n)])} ns" for k in ("stream", "copy") if ("memory", k, n) in med]
        out.append("")
        out.append(f"Memory reference per element: {', '.join(mem)}.")
        out.append("")
    out.append(f"![Array layer: speed-up over QD]({png_name})")
    out.append("")
    out.append("### Targets")
    out.append("")
    out.append("| operation | level | values | against | target | measured | met |")
    out.append("|---|---|---:|---|---:|---:|---|")
    for op, lvl, n, ref, factor in TARGETS:
        t = med.get((op, lvl, n))
        if ref == "stream":
            r = med.get(("memory", "stream", n))
            measured = None if t is None or r is None else t / r
            target = f"≤ {factor}× stream time"
            met = measured is not None and measured <= factor
            shown = "–" if measured is None else f"{measured:.2f}× stream time"
        else:
            r = med.get((op, ref, n))
            measured = None if t is None or r is None else r / t
            target = f"≥ {factor}× faster"
            met = measured is not None and measured >= factor
            shown = "–" if measured is None else f"{measured:.1f}× faster"
        out.append(f"| {op} | {LEVEL_TITLES[lvl]} | {n:,} | {IMPL_TITLES.get(ref, ref)} | {target} | {shown} | "
                   f"{'yes' if met else '**no**'} |")
    out.append("")
    out.append(END)
    return "\n".join(out) + "\n"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--json", required=True)
    ap.add_argument("--page", required=True, help="the Markdown page whose array section is replaced")
    ap.add_argument("--png", required=True)
    ap.add_argument("--load", default="unknown")
    args = ap.parse_args()
    ctx, med = medians(args.json)
    chart(med, args.png)
    text = section(ctx, med, os.path.basename(args.png), args.load)
    page = open(args.page).read() if os.path.exists(args.page) else ""
    if BEGIN in page and END in page:
        head, rest = page.split(BEGIN, 1)
        tail = rest.split(END, 1)[1].lstrip("\n")
        page = head + text + ("\n" + tail if tail else "")
    else:
        page = page.rstrip("\n") + "\n\n" + text
    with open(args.page, "w") as f:
        f.write(page)


if __name__ == "__main__":
    main()
