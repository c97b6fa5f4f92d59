#!/usr/bin/env python3
"""Writes the power-of-ten tables of include/tandra_consts.h, between the
block markers there (see tools/generated_block.py).

Row k of _tandra_pow10_pos_table is the double-double nearest to 10^k and
row k of _tandra_pow10_neg_table the one nearest to 10^-k, k = 0..308:
hi = RN(v), lo = RN(v - hi), computed with exact rationals.  Python's
float(Fraction) is correctly rounded, subnormals included.

Usage: python3 tools/gen_pow10.py [HEADER]   (default include/tandra_consts.h)
"""
import math
import os
import sys
from fractions import Fraction

import generated_block

TOOL = "tools/gen_pow10.py"
HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "include", "tandra_consts.h")

N = 309


def dd_nearest(v):
    hi = float(v)
    lo = float(v - Fraction(hi))
    if hi + lo != hi:
        # only near the subnormals (10^-307): the remainder rounds up to half
        # an ulp of hi; one subnormal step toward zero keeps the normal form
        lo = math.nextafter(lo, 0.0)
    assert hi + lo == hi
    return hi, lo


def literal(d):
    if d == 0.0:
        return "0.0"
    return d.hex()


def table(name, sign, what):
    rows = []
    rows.append("/* %s: row k is the double-double nearest to %s (hi, lo). */" % (name, what))
    rows.append("static const double %s[%d][2] TANDRA_ALIGN16 = {" % (name, N))
    for k in range(N):
        v = Fraction(10) ** (sign * k)
        hi, lo = dd_nearest(v)
        rows.append("    {%s, %s}, /* 1e%d */" % (literal(hi), literal(lo), sign * k))
    rows.append("};")
    return "\n".join(rows)


def text():
    return table("_tandra_pow10_pos_table", 1, "10^k") + "\n\n" + table("_tandra_pow10_neg_table", -1, "10^-k")


if __name__ == "__main__":
    generated_block.main(TOOL, HEADER, text, sys.argv)
