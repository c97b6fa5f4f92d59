#!/usr/bin/env python3
"""Writes the seed corpora under tests/fuzz/corpus/<target>/: the edge cases
of the reader, the writer, the core arithmetic and the elementary functions,
in the input layouts the fuzz targets read.  Run again after changing a
layout; the files are small and checked in."""

import hashlib
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
MAX = 1.7976931348623157e308
SPECIAL = [0.0, -0.0, 1.0, -1.0, 0.1, 0.5, 2.0, 3.0, 10.0, 1e-4, 1e-5, 1e15, 1e20, 1e22, 1e23, 1e300,
           1e-300, 5e-324, 2.2250738585072014e-308, MAX, -MAX, math.inf, -math.inf, math.nan,
           math.pi / 2, math.pi, 710.0, -746.0, 9e18, 2.0**53, 2.0**63, 1e305, 6.7e299, 0.9999999999999999]
LOS = [0.0, -0.0, 1e-17, -1e-17, 5e-324, math.nan]


def d(x):
    return struct.pack('<d', x)


def save(target, data):
    folder = os.path.join(HERE, 'corpus', target)
    os.makedirs(folder, exist_ok=True)
    name = hashlib.sha1(data).hexdigest()[:16]
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


def from_string():
    texts = ['0.1', '0.3', '3.14159265358979323846264338327950288', '  +12.5e-1xyz', '.5', '5.', '1.5e10',
             '', 'abc', '-', '.', 'e5', '-0', '-0.0', 'nan', 'NaN', '-nan', 'inf', 'INFINITY', '-Infinity',
             '1e', '1e+', '1e-', '1e23', '100000000000000000000000', '1e400', '1e1000000000', '1e-400',
             '1e-320', '\v5', '\t\r\n 7', '1.7976931348623157e308', '4.9406564584124654e-324',
             '0.' + '0' * 40 + '1', '9' * 40, '1' * 31 + '.' + '1' * 31 + 'e-290', '1e99999', '1e-99999',
             '123456789012345678901234567890123456789e-20', '-1.0000000000000000000000000000000e+300',
             '0.9999999999999999451532714542095e+20']
    for t in texts:
        save('fuzz_from_string', t.encode())


def to_string():
    for i, hi in enumerate(SPECIAL):
        lo = 1e-17 * abs(hi) if math.isfinite(hi) else 0.0
        for digits, size in ((32, 128), (32, 10 + i % 30), (1, 128), (60, 68), (-7, 128), (100, 0)):
            save('fuzz_to_string', bytes([1]) + d(hi) + d(lo) + struct.pack('<i', digits) +
                 struct.pack('<Q', size))
    save('fuzz_to_string', bytes([2]) + d(1.0) + d(0.0) + struct.pack('<i', 32) + struct.pack('<Q', 64))


def arith():
    pairs = [(a, b) for a in SPECIAL for b in (0.0, 1.0, -1.0, 3.0, 1e-300, MAX, math.inf, math.nan,
                                                 1e-309, -1e-10)]
    for a, b in pairs:
        save('fuzz_arith', bytes([3]) + d(a) + d(0.0) + d(b) + d(0.0))
    save('fuzz_arith', bytes([0]) + d(1.0) + d(1.0) + d(0.0) + d(-1e-300))
    save('fuzz_arith', bytes([0]) + d(math.inf) + d(math.nan) + d(1.0) + d(math.nan))
    save('fuzz_arith', bytes([3]) + d(0.3333333333333333) + d(1.850371707708594e-17) + d(3.0) + d(0.0))


FN_COUNT = 30
TWO_ARG = {2, 10, 15}  # pow, fmod, atan2


def math_fns():
    args = [0.0, -0.0, 0.5, -0.5, 1.0, -1.0, 2.5, 1e-5, 9.99e-5, 1e-300, 20.0, 39.0, 700.0, 709.782712893384,
            -745.2, 1e6, 9e18, 1.0000000000000002e19, 2.0**60, 1e300, math.inf, -math.inf, math.nan,
            math.pi / 2, math.pi, 3.0, -8.0, 1.0 / 3.0]
    for fn in range(FN_COUNT):
        for i, a in enumerate(args if fn < 18 else args[::3]):
            b = args[(i * 7 + 3) % len(args)] if fn in TWO_ARG else 0.0
            if fn >= 18:  # complex: two complex operands
                save('fuzz_math', bytes([fn, 15]) + d(a) + d(0.0) + d(b or 1.0) + d(0.0) + d(2.0) + d(0.0) +
                     d(-a) + d(0.0))
            else:
                save('fuzz_math', bytes([fn, 3]) + d(a) + d(0.0) + d(b) + d(0.0))
    save('fuzz_math', bytes([2, 0]) + d(0.0) + d(0.0) + d(math.nan) + d(0.0))      # pow(0, NaN)
    save('fuzz_math', bytes([2, 0]) + d(math.nan) + d(0.0) + d(0.0) + d(0.0))      # pow(NaN, 0)
    save('fuzz_math', bytes([3, 0]) + struct.pack('<Q', 0xfff8000000000123) + d(5.0))  # sinh(NaN payload)
    save('fuzz_math', bytes([16, 0]) + d(1.0) + d(1e-300) + d(0.0) + d(0.0))        # asin just above 1


def from_string_exact():
    # control byte, then the text; odd control bytes put a long run of
    # zeros (bit 1 clear) or nines in the middle
    texts = ['0.1', '0.7', '1e23', '-0', '1e400', '-1e-400', '4.9406564584124654e-324', '2.4703282292062328e-324',
             '2.4703282292062327e-324', '1.7976931348623157e308', '1.797693134862315807937289714053e308',
             '1e', '1e+', '.5', '5.', 'nanx', '-Infinity', 'infin', '.', '-.e1', '1_0', '0x10',
             '3.14159265358979323846264338327950288419716939937510582097494459',
             '1.00000000000000000000000000000000123e0', '0.' + '0' * 320 + '2470328229206232720882',
             '1' * 60 + 'e-350', '9' * 60 + 'e250', '1.5e99999999999999999999999']
    for t in texts:
        save('fuzz_from_string_exact', b'\x00' + t.encode())
    for control, t in [(0x05, '1.1'), (0x07, '0.1e5'), (0xfd, '1.01'), (0x41, '0.5e-300')]:
        save('fuzz_from_string_exact', bytes([control]) + t.encode())


def to_string_exact():
    # hi, lo, digits (16 bits), mode, buffer size (16 bits)
    pairs = [(1.0, 0.0), (0.1, -5.551115123125783e-18), (0.1, 0.0), (math.pi, 1.2246467991473532e-16),
             (1.0, 2.0**-200), (MAX, 2.0**970 - 2.0**917), (2.0**-1022, 0.0), (2.0**-1020, 5e-324),
             (5e-324, 0.0), (-0.0, -0.0), (2.0**1023, 5e-324), (1.0, -2.0**-54), (MAX, MAX), (1.0, -1.0),
             (math.nan, 0.0), (-math.inf, 0.0), (1.0, math.inf)]
    for hi, lo in pairs:
        for digits, mode, size in [(32, 0, 64), (1, 0, 8), (800, 1, 2000), (1500, 0, 100), (0, 1, 0), (40, 0, 5)]:
            save('fuzz_to_string_exact', d(hi) + d(lo) + struct.pack('<hBH', digits, mode, size))


def complex_gemm():
    # level, threads, m, n, k, layout, alpha, beta, flags, then one byte per part
    for level in range(3):
        save('fuzz_complex_gemm', bytes([level, 1, 13, 18, 10, 0, 0, 0, 1]))
        save('fuzz_complex_gemm', bytes([level, 2, 9, 17, 7, 0b100111, 200, 200, 0]) + bytes(range(1, 18)) * 3)
    save('fuzz_complex_gemm', bytes([1, 3, 5, 8, 3, 0b1011011, 4, 5, 1, 9, 0, 0, 0, 0, 0, 0, 0, 25, 0, 40]))
    save('fuzz_complex_gemm', bytes([1, 1, 6, 6, 4, 0b010110, 2, 1, 1]) + bytes([1, 2] * 30))  # signed zeros


def linalg():
    # op, m, n, k, three layouts, alpha, beta, alias, seed (8 bytes), then pokes: matrix,
    # element (2 bytes), value (a special's index, or 0xff and a raw pair)
    def case(op, m, n, k, layouts, alpha, beta, alias, seed, pokes=b''):
        save('fuzz_linalg', bytes([op, m, n, k, *layouts, alpha, beta, alias]) + struct.pack('<Q', seed) + pokes)
    for i, (m, n, k) in enumerate([(0, 3, 2), (1, 1, 1), (3, 5, 0), (4, 4, 4), (7, 3, 9), (20, 20, 20),
                                   (13, 1, 17), (1, 19, 2), (6, 6, 6)]):
        dist = i % 4
        case(dist << 1, m, n, k, (i % 8, (i + 3) % 8, (i + 5) % 7 + 8 * (i % 4)), 2 + i % 5, (i * 7) % 26,
             i % 3, 1000 + i)
        case(1 | dist << 1, m, n, k, ((i * 3) % 7 + 8 * (i % 3), 0, 0), 0, 0, 0, 2000 + i)
    # alpha and beta: zero (C's NaN garbage ignored), -0, one, (1, -0), (1, 2^-60), NaN, infinity
    for sel in (0, 1, 2, 4, 5, 11, 9, 30):
        case(0, 5, 4, 3, (1, 2, 3), sel, (sel + 3) % 26, 0, 77)
    # special elements poked into A, B, C: above the split guard, overflow, NaN, infinities
    for v in (9, 11, 12, 14, 15, 16, 17, 19, 21, 23):
        case(0, 6, 5, 4, (0, 1, 2), 3, 2, 0, 5 + v, bytes([0, v, 0, v, 1, 2 * v, 0, v, 2, v, 0, 12]))
        case(1, 6, 6, 0, (4, 0, 0), 0, 0, 0, 5 + v, bytes([0, v, 0, v, 0, 7, 0, v]))
    case(8, 3, 3, 3, (0, 0, 0), 2, 2, 0, 9, bytes([0, 4, 0, 0xff]) + d(1.0) + d(1.0) +
         bytes([1, 1, 0, 0xff]) + d(math.inf) + d(math.nan))
    # C as A and as B, with an infinity in C: the sums that meet it take the scalar loop, which
    # reads the operand after other elements of C are written unless it was copied first
    for alias in (1, 2):
        case(0, 6, 7, 6, (0, 3, 6), 3, 2, alias, 40, bytes([2, 5, 0, 9, 2, 30, 0, 11]))
    # singular matrices: zeros and ones, small integers; a zero column
    for seed in range(4):
        case(1 | 2 << 1, 5, 5, 0, (seed, 0, 0), 0, 0, 0, seed)
        case(1 | 1 << 1, 4, 7, 0, (seed + 8, 0, 0), 0, 0, 0, seed, bytes([0, 1, 0, 0, 0, 8, 0, 0, 0, 15, 0, 0]))


if __name__ == '__main__':
    from_string()
    to_string()
    arith()
    math_fns()
    from_string_exact()
    to_string_exact()
    complex_gemm()
    linalg()
