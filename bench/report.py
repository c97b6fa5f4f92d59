"""Writes docs/benchmarks.md and its chart from the outputs of tandra_bench
(Google Benchmark JSON with repetitions), tandra_accuracy and
bench/python/bench_python.py.  Called by scripts/bench.sh."""

import argparse
import json
import os
import platform
import subprocess

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

LIBS = ["tandra", "qd", "mpfr", "float128", "double"]
LIB_TITLES = {
    "tandra": "tandra",
    "qd": "QD dd_real",
    "mpfr": "MPFR 106 bits",
    "float128": "__float128",
    "double": "double",
}
CORE = ["add_latency", "add_throughput", "mul_latency", "mul_throughput", "div_latency", "div_throughput"]
FUNCS = ["sqrt", "exp", "log", "pow", "sin", "cos", "tan", "atan", "asin", "sinh"]
ELEMENTARY = [f for f in FUNCS if f != "sqrt"]
TEXT = ["to_string", "from_string"]
ROWS = CORE + FUNCS + TEXT
ROW_TITLES = {r: r.replace("_latency", " (latency)").replace("_throughput", " (throughput)") for r in CORE}
ROW_TITLES.update({"to_string": "to_string, 32 digits", "from_string": "from_string, 32 digits"})

PY_LIBS = ["tandra", "gmpy2", "mpmath", "float"]
PY_TITLES = {"tandra": "tandra Float128", "gmpy2": "gmpy2 mpfr, 106 bits", "mpmath": "mpmath, 32 digits",
             "float": "float"}
PY_OPS = {"add": "a + b", "mul": "a * b", "div": "a / b", "exp": "exp(a)", "sin": "sin(a)", "str": "str(a)"}


def cpp_medians(path):
    with open(path) as f:
        data = json.load(f)
    med = {}
    for b in data["benchmarks"]:
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        op, lib = b["run_name"].split("/")
        med[(op, lib)] = 1e9 / b["items_per_second"]
    return data["context"], med


def fmt_ns(x):
    if x is None:
        return "–"
    if x >= 100:
        return f"{x:,.0f}"
    if x >= 10:
        return f"{x:.1f}"
    return f"{x:.2f}"


def fmt_ratio(x):
    return "–" if x is None else f"{x:.2f}"


def fmt_err(x):
    if x is None:
        return "∞ (NaN or overflow)"
    if x == 0:
        return "0"
    if x >= 1e5:
        return f"{x:.1e}"
    if x >= 100:
        return f"{x:,.0f}"
    return f"{x:.3g}"


def dpkg_version(pkg):
    try:
        return subprocess.run(["dpkg-query", "-W", "-f=${Version}", pkg], capture_output=True, text=True,
                              check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return "unknown"


def cpu_model():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown"


# The functions beyond the classic set, each with the classic function(s) it
# resembles most: its time should stay within 2x theirs.
MORE = [("log1p", ["log"]), ("expm1", ["exp"]), ("log2", ["log"]), ("log10", ["log"]), ("exp2", ["exp"]),
        ("cbrt", ["sqrt", "log"]), ("hypot", ["complex_abs"]), ("asinh", ["log"]), ("acosh", ["log"]),
        ("atanh", ["log"])]


def more_section(med, acc_more, load=None):
    """Markdown lines: ns/op of the functions beyond the classic set beside the
    peers, their ratios to the classic functions they resemble, and their
    accuracy (with __float128's)."""
    L = []
    w = L.append
    w("## log1p, expm1, log2, log10, exp2, cbrt, hypot, asinh, acosh, atanh")
    w("")
    if load is not None:
        w(f"From a run of `tandra_bench` and `tandra_accuracy --more` on the machine above, load average {load}.")
        w("")
    w("Nanoseconds per operation (medians, same run as the classic functions they are compared with). "
      "Arguments: log1p (−0.5, 2), expm1 and exp2 (−20, 20), log2 and log10 (0.01, 100), cbrt (0, 100), "
      "asinh (−5, 5), acosh (1, 10), atanh (−0.99, 0.99), hypot both arguments (−100, 100), compared with "
      "tandra's complex magnitude `tandra_complex_abs` on the same pairs. QD's column is "
      "empty where dd_real lacks the function (its cbrt is `nroot(x, 3)`).")
    w("")
    w("| function | tandra | QD dd_real | MPFR 106 bits | __float128 | double | tandra / classic | "
      "__float128 / tandra |")
    w("|---|---:|---:|---:|---:|---:|---:|---:|")
    for name, like in MORE:
        t = med.get((name, "tandra"))
        base = sum(med.get((b, "tandra")) or 0.0 for b in like)
        ratio = ""
        if t and base:
            r = t / base
            ratio = f"{r:.2f} ({' + '.join(like)})" + ("" if r <= 2 else " **(> 2)**")
        fq = ""
        if t and med.get((name, "float128")):
            f = med[(name, "float128")] / t
            fq = f"{f:.1f}" + ("" if f > 1 else " **(< 1)**")
        w(f"| {name} | " + " | ".join(fmt_ns(med.get((name, l))) for l in ["tandra", "qd", "mpfr", "float128",
                                                                             "double"]) + f" | {ratio} | {fq} |")
    w("")
    w("Targets: each at most 2× the time of the classic function it resembles, and faster than `__float128`.")
    w("")
    if acc_more:
        w("Accuracy against MPFR at 256 bits, in units of 2^−106, as above; arguments spread over each "
          "function's domain and dense at its hard points. `__float128` results are rounded to a pair before "
          "the comparison (its own precision is 113 bits, so about 0.5 units is its floor here; its large errors "
          "near −1 and 1 come from rounding the argument to 113 bits where the function is ill-conditioned).")
        w("")
        w("| function | arguments | count | tandra max | tandra median | QD max | QD median | __float128 max | "
          "__float128 median |")
        w("|---|---|---:|---:|---:|---:|---:|---:|---:|")
        for a in acc_more:
            qd = (fmt_err(a["qd_max"]), fmt_err(a["qd_median"])) if "qd_max" in a else ("–", "–")
            w(f"| {a['function']} | {a['range']} | {a['count']} | {fmt_err(a['tandra_max'])} | "
              f"{fmt_err(a['tandra_median'])} | {qd[0]} | {qd[1]} | {fmt_err(a['f128_max'])} | "
              f"{fmt_err(a['f128_median'])} |")
        w("")
        w("Target: at most 4 units for every function (log2 and log10 of exact powers of their base exact).")
        w("")
    return L


def chart(med, png):
    rows = [r for r in ROWS if (r, "qd") in med]
    libs = ["tandra", "mpfr", "float128", "double"]
    colors = {"tandra": "#1f77b4", "mpfr": "#d62728", "float128": "#ff7f0e", "double": "#7f7f7f"}
    fig, ax = plt.subplots(figsize=(9, 0.42 * len(rows) * len(libs) / 2 + 1.5))
    height = 0.8 / len(libs)
    for j, lib in enumerate(libs):
        ys = [i + (j - (len(libs) - 1) / 2) * height for i in range(len(rows))]
        vals = [med.get((r, lib), float("nan")) / med[(r, "qd")] for r in rows]
        # matplotlib drops legend labels that begin with an underscore
        label = "GCC __float128" if lib == "float128" else LIB_TITLES[lib]
        ax.barh(ys, vals, height=height, color=colors[lib], label=label)
    ax.axvline(1.0, color="black", linewidth=1)
    ax.set_xscale("log")
    ax.set_yticks(range(len(rows)))
    ax.set_yticklabels([ROW_TITLES.get(r, r) for r in rows])
    ax.invert_yaxis()
    ax.set_xlabel("time relative to QD dd_real (log scale; < 1 is faster than QD)")
    ax.set_title("Median time per operation relative to QD's dd_real, same run")
    ax.legend(loc="lower right", fontsize=8)
    ax.grid(axis="x", which="both", alpha=0.3)
    fig.tight_layout()
    fig.savefig(png, dpi=110)
    plt.close(fig)


NP_LIBS = ["tandra", "xprec", "quaddtype", "float64", "float64, same bytes", "python loop"]
NP_OPS = ["add", "mul", "div", "sqrt", "exp", "log", "sin", "sum", "dot"]
NP_TRANSCENDENTAL = {"exp", "log", "sin"}


def numpy_section(t, png):
    """The NumPy dtype tables (bench/python/bench_numpy.py's JSON) with the targets checked."""
    L = []
    w = L.append
    w("## NumPy dtypes: nanoseconds per element")
    w("")
    w("`bench/python/bench_numpy.py`: median of 15 repeats on 10,000 values and 5 on 1,000,000 (uniform "
      "operands in [0.5, 2)); tandra_numpy's `Float128DType` beside xprec's `ddouble`, numpy-quaddtype's "
      "`QuadPrecDType` (binary128), NumPy float64 and a Python loop over `tandra.Float128`. \"float64, same "
      "bytes\" is the float64 operation over twice as many doubles (the bytes a Float128 add reads and "
      f"writes). Load average during the run: {t.get('load', '?')}.")
    w("")
    for n, title in (("10000", "10,000 values (in cache)"), ("1000000", "1,000,000 values")):
        rows = t.get(n)
        if rows is None:
            continue
        libs = [lib for lib in NP_LIBS if lib in rows]
        w(f"{title}:")
        w("")
        w("| op | " + " | ".join(libs) + " | best peer / tandra | target |")
        w("|---|" + "---:|" * (len(libs) + 2))
        for op in NP_OPS:
            cells = [fmt_ns(rows[lib][op]) if op in rows[lib] else "" for lib in libs]
            peers = [rows[p][op] for p in ("xprec", "quaddtype") if op in rows.get(p, {})]
            ratio = min(peers) / rows["tandra"][op] if peers else None
            if n == "10000":
                need = 3.0 if op in NP_TRANSCENDENTAL else 1.5
                if op in ("sum", "dot"):
                    ratio, need = rows["xprec"][op] / rows["tandra"][op], 3.0
            else:
                need = 3.0 if op in NP_TRANSCENDENTAL else None
            target = ""
            if need is not None and ratio is not None:
                target = f"≥ {need:g}: " + ("met" if ratio >= need else "**missed**")
            if n == "1000000" and op == "add" and "float64, same bytes" in rows:
                r = rows["tandra"]["add"] / rows["float64, same bytes"]["add"]
                target = f"≤ 1.2× float64 same bytes: {r:.2f} " + ("met" if r <= 1.2 else "**missed**")
            w(f"| {op} | " + " | ".join(cells) + f" | {'' if ratio is None else f'{ratio:.1f}'} | {target} |")
        if n == "10000" and "python loop" in rows:
            r = rows["python loop"]["add"] / rows["tandra"]["add"]
            w("")
            w(f"add against the Python loop: {r:,.0f}× (target ≥ 100×).")
        w("")
    w(f"![NumPy dtypes, ns per element]({png})")
    w("")
    return L


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cpp", required=True)
    ap.add_argument("--accuracy", required=True)
    ap.add_argument("--python", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--png", required=True)
    ap.add_argument("--repetitions", default="?")
    ap.add_argument("--numpy", help="bench_numpy.py's JSON table (optional)")
    ap.add_argument("--numpy-png", default="benchmarks_numpy.png")
    ap.add_argument("--accuracy-more", help="tandra_accuracy --more output")
    ap.add_argument("--section-only", action="store_true",
                    help="print only the section of the functions beyond the classic set")
    args = ap.parse_args()

    acc_more = None
    if args.accuracy_more:
        with open(args.accuracy_more) as f:
            acc_more = json.load(f)
    if args.section_only:
        context, med = cpp_medians(args.cpp)
        load = ", ".join(f"{x:.2f}" for x in context.get("load_avg", []))
        print("\n".join(more_section(med, acc_more, load)))
        return

    context, med = cpp_medians(args.cpp)
    with open(args.accuracy) as f:
        acc = json.load(f)
    with open(args.python) as f:
        py = json.load(f)
    chart(med, args.png)

    L = []
    w = L.append
    w("# Benchmarks and accuracy")
    w("")
    w("Generated by `scripts/bench.sh` (do not edit by hand). Every number below comes from one run of that "
      "script on the machine described here; the ratios compare timings taken in the same run.")
    w("")
    w("## Machine and peers")
    w("")
    w(f"- CPU: {cpu_model()} ({context.get('num_cpus', '?')} logical CPUs, "
      f"{context.get('mhz_per_cpu', '?')} MHz reported), load average at start "
      f"{', '.join(f'{x:.2f}' for x in context.get('load_avg', []))}")
    w(f"- Compiler: {context.get('compiler', '?')}, flags `{context.get('bench_flags', '?')} -ffp-contract=off` "
      "for the benchmarks and tandra's text library (QD's Debian build is -O2 without FMA too)")
    w(f"- QD (libqd-dev) {dpkg_version('libqd-dev')}; MPFR {context.get('mpfr_version', '?')} with GMP "
      f"{context.get('gmp_version', '?')}; libquadmath {dpkg_version('libquadmath0')}; "
      f"Google Benchmark {dpkg_version('libbenchmark-dev')}")
    pv = py["versions"]
    w(f"- Python: {py['python']}; gmpy2 {pv['gmpy2']} ({pv['mpfr (gmpy2)']}); mpmath {pv['mpmath']} "
      f"(backend {pv['mpmath backend']})")
    w("")
    w("## C and C++: nanoseconds per operation")
    w("")
    w(f"Medians of {args.repetitions} repetitions (Google Benchmark, repetitions interleaved at random). "
      "*Latency*: a dependent chain x = x op c; *throughput* and the functions: 1024 independent operands "
      "from an array. tandra is its function layer (`tandra_add`, `tandra_exp`, …); MPFR variables are "
      "initialised once and reused (no allocation in the timed loops). Arguments: sqrt (0, 100), exp (−20, 20), "
      "log (0.01, 100), pow base (0.1, 10) and exponent (−10, 10), sin and cos (−10, 10), tan (−1.5, 1.5), "
      "atan (−5, 5), asin (−1, 1), sinh (−5, 5); the text of values of magnitude 1e−20 to 1e20. "
      "to_string writes 32 significant digits (MPFR: `mpfr_get_str`, digits only; `__float128`: "
      "`quadmath_snprintf(\"%.31Qe\")`; double: 17 digits with `snprintf`); from_string reads 32-digit texts "
      "(`mpfr_set_str`, `strtoflt128`, `strtod`).")
    w("")
    w("| operation | " + " | ".join(LIB_TITLES[l] for l in LIBS) + " |")
    w("|---|" + "---:|" * len(LIBS))
    for r in ROWS:
        w(f"| {ROW_TITLES.get(r, r)} | " + " | ".join(fmt_ns(med.get((r, l))) for l in LIBS) + " |")
    w("")
    w("### Ratios to QD's dd_real (time / QD's time; below 1 is faster)")
    w("")
    w("Targets: tandra ≤ 1.00 everywhere; for the elementary functions `__float128` at least 3× and "
      "MPFR at least 5× tandra's time.")
    w("")
    w("| operation | tandra | MPFR | __float128 | double | tandra ≤ QD | __float128 / tandra | MPFR / tandra |")
    w("|---|---:|---:|---:|---:|:---:|---:|---:|")
    for r in ROWS:
        q = med.get((r, "qd"))
        t = med.get((r, "tandra"))
        ratios = [None if med.get((r, l)) is None or not q else med[(r, l)] / q
                  for l in ["tandra", "mpfr", "float128", "double"]]
        ok = "yes" if t is not None and q and t <= q else "**no**"
        if r in ELEMENTARY:
            f_t = med[(r, "float128")] / t
            m_t = med[(r, "mpfr")] / t
            f_s = f"{f_t:.1f}" + ("" if f_t >= 3 else " **(< 3)**")
            m_s = f"{m_t:.1f}" + ("" if m_t >= 5 else " **(< 5)**")
        else:
            f_s = m_s = ""
        w(f"| {ROW_TITLES.get(r, r)} | " + " | ".join(fmt_ratio(x) for x in ratios) + f" | {ok} | {f_s} | {m_s} |")
    w("")
    w(f"![Time relative to QD]({os.path.basename(args.png)})")
    w("")
    w("## Python: nanoseconds per operation")
    w("")
    w(f"timeit, median of {py['repeat']} repetitions of about 0.2 s each, the loop's own cost included "
      "(the same for every library). Operands: two 32-digit numbers, rounded to each format.")
    w("")
    w("| operation | " + " | ".join(PY_TITLES[l] for l in PY_LIBS) + " | tandra / gmpy2 addition | "
      "mpmath / tandra |")
    w("|---|" + "---:|" * (len(PY_LIBS) + 2))
    res = py["results"]
    gadd = res["add"]["gmpy2"]
    for op, stmt in PY_OPS.items():
        row = res[op]
        extra = ["", ""]
        if op in ("add", "mul", "div"):
            r1 = row["tandra"] / gadd
            r2 = row["mpmath"] / row["tandra"]
            extra = [f"{r1:.2f}" + ("" if r1 <= 3 else " **(> 3)**"), f"{r2:.1f}" + ("" if r2 >= 3 else " **(< 3)**")]
        else:
            extra = ["", f"{row['mpmath'] / row['tandra']:.1f}"]
        w(f"| `{stmt}` | " + " | ".join(fmt_ns(row[l]) for l in PY_LIBS) + " | " + " | ".join(extra) + " |")
    w("")
    w("Targets: the binary operators within 3× the time of gmpy2's `mpfr` addition, and at least 3× faster than "
      "mpmath.")
    w("")
    if args.numpy:
        with open(args.numpy) as f:
            L.extend(numpy_section(json.load(f), os.path.basename(args.numpy_png)))
    w("## Accuracy against MPFR at 256 bits")
    w("")
    w("Relative error |result − f(x)| / |f(x)| in units of 2^−106 (≈ 1.2e−32), with f(x) correctly rounded to "
      "256 bits at the exact double-double argument hi + lo; the same random arguments (hi uniform in the "
      "range unless log-uniform is stated, lo random within half an ulp of hi) for tandra and QD.")
    w("")
    w("| function | arguments | count | tandra max | tandra median | QD max | QD median |")
    w("|---|---|---:|---:|---:|---:|---:|")
    for a in acc:
        w(f"| {a['function']} | {a['range']} | {a['count']} | {fmt_err(a['tandra_max'])} | "
          f"{fmt_err(a['tandra_median'])} | {fmt_err(a['qd_max'])} | {fmt_err(a['qd_median'])} |")
    w("")
    if any((name, "tandra") in med for name, _ in MORE):
        L.extend(more_section(med, acc_more))
    notes_path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "notes.md")
    if os.path.exists(notes_path):
        with open(notes_path) as f:
            w(f.read().rstrip())
        w("")
    with open(args.out, "w") as f:
        f.write("\n".join(L))


if __name__ == "__main__":
    main()
