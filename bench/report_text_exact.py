"""Markdown section on the exact decimal text from bench_text_exact's JSON
output (medians of its repetitions) and its --shortest-stats text; appended
to docs/benchmarks.md by scripts/bench.sh."""

import json
import sys


def main(bench_json, stats_txt):
    with open(bench_json) as f:
        data = json.load(f)
    ns = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name", "median") != "median":
            continue
        name = b.get("run_name", b["name"])
        ns[name] = 1e9 / b["items_per_second"]
    load = data.get("context", {}).get("load_avg", [])
    L = ["", "## Exact decimal text (libtandra_ext)", "",
         "Nanoseconds per conversion of 1024 random pairs of magnitude 1e−20 to 1e20, medians of the "
         "repetitions of `bench_text_exact` (load average " + ", ".join(f"{x:.2f}" for x in load) + "). "
         "Writers: 32 significant digits (the specified writer cuts them; the exact one rounds to nearest; "
         "MPFR `mpfr_get_str` at 106 bits; `quadmath_snprintf(\"%.31Qe\")`) and the shortest round-trip text. "
         "Readers: the 32-digit exact texts of the same values (`mpfr_strtofr` at 106 bits, `strtoflt128`).",
         "", "| conversion | ns | / MPFR |", "|---|---:|---:|"]
    mpfr = {"write": ns.get("write 32 digits/mpfr_get_str"), "read": ns.get("read 32 digits/mpfr_strtofr")}
    for name, t in ns.items():
        ref = mpfr["read" if name.startswith("read") else "write"]
        L.append(f"| {name} | {t:,.0f} | {t / ref:.2f} |" if ref else f"| {name} | {t:,.0f} | |")
    L += ["", "Targets: the exact writer and the correctly rounded reader within 2× MPFR's time, the shortest "
          "writer within 3×.", ""]
    if stats_txt:
        counts, head, largest = {}, "", ""
        with open(stats_txt) as f:
            for line in f:
                parts = line.split()
                if line.startswith("pairs:"):
                    head = line.strip()
                elif line.startswith("largest:"):
                    largest = line.split(":")[1].strip()
                elif len(parts) == 2 and parts[0].isdigit():
                    counts[int(parts[0])] = int(parts[1])
        total = sum(counts.values()) or 1
        buckets = [("up to 30", 0, 30), ("31", 31, 31), ("32", 32, 32), ("33", 33, 33), ("34", 34, 34),
                   ("35 to 40", 35, 40), ("41 to 100", 41, 100), ("101 to 300", 101, 300), ("above 300", 301, 10**6)]
        L += ["Significant digits of the shortest texts (`bench_text_exact --shortest-stats`; " + head +
              "; one pair in eight has a zero low word and one in eight a low word far below the high "
              "word's last bit):", "", "| digits | share |", "|---|---:|"]
        for label, a, b in buckets:
            k = sum(v for d, v in counts.items() if a <= d <= b)
            L.append(f"| {label} | {100.0 * k / total:.2f}% |")
        L += ["", f"Largest in the sample: {largest}; the largest possible is 639, for (DBL_MAX, 2^−1074).", ""]
    print("\n".join(L))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else None)
