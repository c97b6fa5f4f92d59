"""Draws the GEMM rates of one benchmark run as an SVG bar chart (pure Python, no dependency):
tandra_gemm per instruction-set level and thread count beside Eigen on tnd::float128, the QD
triple loop, xprec and NumPy's float64 product, in million terms per second on a logarithmic
axis (a term: one product a_ip b_pj and its addition to the sum).

    tandra_bench_linalg --benchmark_out=linalg.json --benchmark_out_format=json
    python bench/python/bench_gemm.py --json gemm_py.json
    python bench/plot_gemm.py linalg.json gemm_py.json -o docs/gemm_rates.svg [--title TEXT]

From linalg.json it takes the medians of the gemm512/* rows; from gemm_py.json (optional) the
xprec, tandra_numpy and float64 rows.
"""

import argparse
import json
import math
from xml.sax.saxutils import escape

LEVEL_NAMES = {"sse2": "SSE2", "avx2": "AVX2", "avx512": "AVX-512F"}
COLOURS = {"tandra": "#2b6cb0", "peer": "#9c9c9c", "float64": "#c05621"}


def cpp_rows(path):
    """(label, threads, M terms/s, kind) from the gemm512/* medians of a Google Benchmark run."""
    with open(path) as f:
        data = json.load(f)
    rows = []
    for b in data["benchmarks"]:
        if b.get("aggregate_name") != "median" or not b["name"].startswith("gemm512/"):
            continue
        _, impl, threads = b["name"].split("/")[:3]
        rate = b["terms"] / 1e6
        if impl in LEVEL_NAMES:
            rows.append((f"tandra_gemm {LEVEL_NAMES[impl]}", int(threads), rate, "tandra"))
        elif impl == "eigen_float128":
            rows.append(("Eigen on tnd::float128", int(threads), rate, "peer"))
        elif impl == "qd_triple_loop":
            rows.append(("QD dd_real triple loop", int(threads), rate, "peer"))
    return rows


def python_rows(path):
    with open(path) as f:
        data = json.load(f)
    rows = []
    for r in data:
        if not r.get("chart", True):  # the thinner products bench_gemm.py times beside
            continue
        kind = "float64" if r["name"].startswith("float64") else (
            "tandra" if r["name"].startswith("tandra") else "peer")
        rows.append((r["name"], int(r["threads"]), r["terms_per_second"] / 1e6, kind))
    return rows


def svg(rows, title):
    bar, gap, left, right, top = 18, 6, 360, 70, 64
    width = 900
    height = top + len(rows) * (bar + gap) + 50
    lo = 10 ** math.floor(math.log10(min(r[2] for r in rows) / 2))
    hi = 10 ** math.ceil(math.log10(max(r[2] for r in rows)))
    span = width - left - right

    def x(rate):
        return left + span * (math.log10(rate) - math.log10(lo)) / (math.log10(hi) - math.log10(lo))

    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
           f'font-family="sans-serif" font-size="12">',
           f'<rect width="{width}" height="{height}" fill="white"/>',
           f'<text x="{width / 2}" y="20" text-anchor="middle" font-size="14">{escape(title)}</text>']
    legend = [("tandra", "tandra"), ("peer", "double-double peers"), ("float64", "float64")]
    for k, (kind, text) in enumerate(legend):
        lx = left + k * 170
        out.append(f'<rect x="{lx}" y="32" width="12" height="12" fill="{COLOURS[kind]}"/>')
        out.append(f'<text x="{lx + 16}" y="42">{text}</text>')
    decade = lo
    while decade <= hi:
        xd = x(decade)
        out.append(f'<line x1="{xd:.1f}" y1="{top - 6}" x2="{xd:.1f}" y2="{height - 40}" '
                   f'stroke="#dddddd"/>')
        label = f"{decade:g}" if decade < 1e4 else f"{decade / 1e3:g} k"
        out.append(f'<text x="{xd:.1f}" y="{height - 26}" text-anchor="middle">{label}</text>')
        decade *= 10
    out.append(f'<text x="{left + span / 2}" y="{height - 8}" text-anchor="middle">'
               'million terms per second (log scale)</text>')
    for i, (label, threads, rate, kind) in enumerate(rows):
        y = top + i * (bar + gap)
        out.append(f'<text x="{left - 8}" y="{y + bar - 5}" text-anchor="end">'
                   f'{escape(label)}, {threads} thread{"s" if threads > 1 else ""}</text>')
        out.append(f'<rect x="{left}" y="{y}" width="{max(x(rate) - left, 1):.1f}" height="{bar}" '
                   f'fill="{COLOURS[kind]}"/>')
        out.append(f'<text x="{x(rate) + 4:.1f}" y="{y + bar - 5}">{rate:,.0f}</text>')
    out.append("</svg>")
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("linalg_json")
    parser.add_argument("python_json", nargs="?")
    parser.add_argument("-o", "--output", required=True)
    parser.add_argument("--title", default="n = 512 matrix product, one run")
    args = parser.parse_args()
    rows = cpp_rows(args.linalg_json)
    if args.python_json:
        rows += python_rows(args.python_json)
    rows.sort(key=lambda r: -r[2])
    with open(args.output, "w") as f:
        f.write(svg(rows, args.title))


if __name__ == "__main__":
    main()
