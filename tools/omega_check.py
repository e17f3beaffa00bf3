#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-3-Clause
"""Checks that the Lambert W results are correctly rounded, against mpmath:

    g++ -O2 -std=c++17 -ffp-contract=off -Wno-psabi -I. -Ihost tools/omega_hard.cpp -o build/omega_hard
    mkdir -p build/omega_check && build/omega_hard sample 1000000 build/omega_check SEED
    python3 tools/omega_check.py build/omega_check/*.bin

Each file holds pairs (argument, result) of one kind's range, fresh random
arguments evaluated by the modules' element loop.  A result r is the
correctly rounded value of the monotonic W exactly when the function that W
inverts takes values on both sides of the argument at the two midpoints
next to r: for omegaup and omegadown, w·e^w - x; for omegaup_exparg,
w + ln w + a; for omegadown_exparg, w - ln w - a (no exact W of a double
argument is a midpoint, as W is transcendental there).  Two evaluations at
200 bits per result, no value of W needed.  Prints the misrounded count per
file and every misrounded argument; exits 1 if there is any."""

import math
import multiprocessing
import os
import struct
import sys

import mpmath

mpmath.mp.prec = 200


def midpoints(r):
    lo = (mpmath.mpf(r) + mpmath.mpf(math.nextafter(r, -math.inf))) / 2
    hi = (mpmath.mpf(r) + mpmath.mpf(math.nextafter(r, math.inf))) / 2
    return lo, hi


def residual(evaluator, w, v):
    if evaluator in ("omegaup", "omegadown"):
        return w * mpmath.exp(w) - v
    if evaluator == "omegaup_exparg":
        return w + mpmath.log(w) + v
    return w - mpmath.log(w) - v


def rounded(evaluator, v, r):
    if not math.isfinite(r):
        return False
    if evaluator == "omegaup_exparg" and r == 0:
        # the exact value is below half the smallest subnormal
        return residual(evaluator, mpmath.mpf(2) ** -1075, v) > 0
    lo, hi = midpoints(r)
    if evaluator == "omegaup_exparg" and r == 5e-324:
        lo = mpmath.mpf(2) ** -1075
    a, b = residual(evaluator, lo, v), residual(evaluator, hi, v)
    return a * b < 0


def check(path):
    evaluator = os.path.basename(path).split(".")[0]
    with open(path, "rb") as f:
        data = f.read()
    bad = []
    count = len(data) // 16
    for i in range(count):
        v, r = struct.unpack_from("<dd", data, 16 * i)
        if not rounded(evaluator, v, r):
            bad.append((v, r))
    return path, count, bad


def main():
    paths = sys.argv[1:]
    if not paths:
        sys.stderr.write(__doc__)
        return 2
    total = 0
    with multiprocessing.Pool(int(os.environ.get("OMEGA_CHECK_JOBS", "8"))) as pool:
        for path, count, bad in pool.imap_unordered(check, paths):
            print("%-44s %8d results %6d misrounded" % (os.path.basename(path), count, len(bad)), flush=True)
            for v, r in bad[:20]:
                print("    %s at %r gives %r" % (os.path.basename(path).split(".")[0], v, r))
            total += len(bad)
    print("misrounded in all: %d" % total)
    return 1 if total else 0


if __name__ == "__main__":
    sys.exit(main())
