#!/usr/bin/env python3
"""Writes the polynomial and node tables of the special functions (erf, erfc,
tgamma, lgamma) as C arrays between the block markers of
include/tandra_special.h (see tools/generated_block.py).

Each family is a list of pieces; piece i approximates f(c_i + s) for s in
[lo_i, hi_i] by a polynomial sum a_k s^k fitted at Chebyshev nodes at 400
bits (mpmath.chebyfit), with the degree raised until the fit is within
2^-113 of f relative to the smallest |f| on the piece.  Coefficients are
stored as pairs (hi = RN(a), lo = RN(a - hi)), ascending; the leading
`n_pair` of them are evaluated in pair arithmetic and the rest, whose terms
stay below 2^-60 of f, in doubles.

Usage: .venv/bin/python tools/gen_special.py [HEADER]   (default include/tandra_special.h)
"""
import os
import sys

import mpmath as mp

import generated_block

TOOL = "tools/gen_special.py"
HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "include", "tandra_special.h")

mp.mp.prec = 400
FIT_TARGET = mp.mpf(2) ** -113
DOUBLE_TAIL = mp.mpf(2) ** -60


def pair(v):
    hi = float(v)
    lo = float(v - mp.mpf(hi))
    return hi, lo


def hexd(d):
    return float.hex(d) if d != 0.0 else "0x0.0p+0"


def erf_small(t):  # erf(sqrt t)/sqrt t, t = x^2
    return 2 / mp.sqrt(mp.pi) * mp.hyp1f1(mp.mpf(1) / 2, mp.mpf(3) / 2, -t)


def erfc_scaled(x):  # F(x) = e^(x^2) erfc(x)
    return mp.exp(x * x) * mp.erfc(x)


def erfc_asym(t):  # x F(x) as a function of t = 1/x^2
    if t == 0:
        return 1 / mp.sqrt(mp.pi)
    x = 1 / mp.sqrt(t)
    return x * erfc_scaled(x)


def gamma_core(x):  # T(x) = (1/Gamma(x) - 1) / ((x - 1)(x - 2)), entire
    if x == 1 or x == 2:
        with mp.workprec(1200):
            x = mp.mpf(x) + mp.mpf(10) ** -110
            return +((mp.rgamma(x) - 1) / ((x - 1) * (x - 2)))
    return (mp.rgamma(x) - 1) / ((x - 1) * (x - 2))


def stirling_mu(t):  # x mu(x), mu = lgamma(x) - ((x - 1/2) ln x - x + ln(2 pi)/2), t = 1/x^2
    if t == 0:
        return mp.mpf(1) / 12
    x = 1 / mp.sqrt(t)
    return x * (mp.loggamma(x) - ((x - mp.mpf(1) / 2) * mp.log(x) - x + mp.log(2 * mp.pi) / 2))


# name, function of the argument, pieces (centre, s_lo, s_hi)
FAMILIES = [
    ("erf_small", erf_small, [(0, 0, mp.mpf(1) / 4)]),
    ("erfc_mid", erfc_scaled,
     [(mp.mpf(c), -mp.mpf(w), mp.mpf(w)) for c, w in
      [(0.75, 0.25), (1.25, 0.25), (1.75, 0.25), (2.25, 0.25), (2.75, 0.25),
       (3.5, 0.5), (4.5, 0.5), (5.5, 0.5), (7, 1), (9, 1), (11, 1)]]),
    ("erfc_tail", erfc_asym, [(0, 0, mp.mpf(1) / 144)]),
    ("gamma_core", gamma_core, [(1, -mp.mpf(1) / 2, mp.mpf(1) / 2), (2, -mp.mpf(1) / 2, mp.mpf(1) / 2)]),
    ("rgamma", mp.rgamma, [(k, -mp.mpf(1) / 2, mp.mpf(1) / 2) for k in range(3, 14)]),
    ("stirling", stirling_mu, [(0, 0, 1 / mp.mpf(13.5) ** 2)]),
]


def fit(f, c, lo, hi):
    g = lambda s: f(c + s)
    probe = [lo + (hi - lo) * mp.mpf(k) / 16 for k in range(17)]
    smallest = min(abs(g(s)) for s in probe)
    for n in range(4, 64):
        coefs, err = mp.chebyfit(g, [lo, hi], n, error=True)
        if err / smallest < FIT_TARGET:
            break
    else:
        raise SystemExit("no fit for centre %s" % c)
    coefs = coefs[::-1]  # ascending
    reach = max(abs(lo), abs(hi))
    n_pair = len(coefs)
    while n_pair > 1 and abs(coefs[n_pair - 1]) * reach ** (n_pair - 1) < DOUBLE_TAIL * smallest:
        n_pair -= 1
    return coefs, n_pair, err / smallest


def family_text(name, f, pieces):
    out = []
    rows, descr = [], []
    for c, lo, hi in pieces:
        coefs, n_pair, rel = fit(f, c, lo, hi)
        descr.append((c, len(rows), len(coefs), n_pair, rel))
        rows.extend(pair(a) for a in coefs)
    out.append("static const double _tandra_%s_coefs[%d][2] TANDRA_ALIGN16 = {" % (name, len(rows)))
    for hi, lo in rows:
        out.append("    {%s, %s}," % (hexd(hi), hexd(lo)))
    out.append("};")
    out.append("static const struct _tandra_poly_piece _tandra_%s_pieces[%d] = {" % (name, len(descr)))
    for c, first, n, n_pair, rel in descr:
        out.append("    {%s, %d, %d, %d}, /* fit within 2^%.1f */" % (hexd(float(c)), first, n, n_pair,
                                                                     float(mp.log(rel, 2))))
    out.append("};")
    return out


def node_text():
    out = ["/* Gamma(n) = (n-1)! and ln n - 1 for n = 14 ... 171, row n - 14. */"]
    out.append("static const double _tandra_gamma_nodes[158][2][2] TANDRA_ALIGN16 = {")
    for n in range(14, 172):
        g = pair(mp.factorial(n - 1))
        l = pair(mp.log(n) - 1)
        out.append("    {{%s, %s}, {%s, %s}}," % (hexd(g[0]), hexd(g[1]), hexd(l[0]), hexd(l[1])))
    out.append("};")
    out.append("/* The third word of ln n - 1, RN(ln n - 1 - hi - lo), row n - 14: the product")
    out.append(" * h (ln n - 1) in tgamma is formed from all three (its size, up to 2, makes")
    out.append(" * a pair's 2^-107 relative error count in the result). */")
    out.append("static const double _tandra_gamma_log_third[158] = {")
    for n in range(14, 172):
        v = mp.log(n) - 1
        hi, lo = pair(v)
        out.append("    %s," % hexd(float(v - mp.mpf(hi) - mp.mpf(lo))))
    out.append("};")
    return out


def text():
    out = []
    for name, f, pieces in FAMILIES:
        out.extend(family_text(name, f, pieces))
    out.extend(node_text())
    return "\n".join(out) + "\n"


if __name__ == "__main__":
    generated_block.main(TOOL, HEADER, text, sys.argv)
