#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-3-Clause
"""Writes the reference values of the Lambert W modules' accuracy test,
computed with mpmath at 60 significant digits:

    python3 tools/omega_reference.py > tests/omega/data/omega_reference.txt

For each of the four evaluators, a few hundred doubles in every region of its
algorithm (the thresholds and both sides of each hand-over among them, the
branch point's neighbours, subnormals, the largest doubles), each with its
exact value as the sum of two doubles hi + lo.  One line per argument:

    evaluator region argument hi lo

all three numbers as C99 hexadecimal floats, exact.  The arguments are drawn
from fixed seeds, so the file is reproducible; those near the branch point
that came with its own evaluation path (x below -0.35, a below 1.0625) have
a generator of their own, and so have those added with the kernels' regions
(the ends of each, and more random arguments in each), so that the others
stay as they were.

Each evaluator's last region, "hard", holds arguments whose exact value lies
nearest a midpoint between two doubles: those found by tools/omega_hard.cpp
(tests/omega/data/omega_hard.txt), those that came out on the wrong side
once, and, for omegaup, the tiny x where x² is close to half an ulp of x
(W0(x) = x - x² + 3/2x³ sits a cube's width from a midpoint there)."""

import math
import random
import sys

import mpmath

mpmath.mp.dps = 60

MAX = sys.float_info.max
TINY = 5e-324
BRANCH = -0.36787944117144233  # the double nearest -1/e (below it)
INV_E = 1 / mpmath.e

rng = random.Random(20240605)
near_rng = random.Random(20261220)
# the arguments added with the kernels' own regions: their ends, and more
# random arguments in each region
end_rng = random.Random(16)
LN2, LN3, LN5, LN50, LN1000 = math.log(2), math.log(3), math.log(5), math.log(50), math.log(1000)
BRANCH_END = -0.35  # omegaup, omegadown: below it the branch-point path
EXPARG_BRANCH_END = 1.0625  # omegadown_exparg: below it the branch-point path


def up(x, n=1):
    for _ in range(n):
        x = math.nextafter(x, math.inf)
    return x


def down(x, n=1):
    for _ in range(n):
        x = math.nextafter(x, -math.inf)
    return x


def around(x, n=3):
    """x and its n neighbours on each side."""
    return [down(x, k) for k in range(n, 0, -1)] + [x] + [up(x, k) for k in range(1, n + 1)]


def log_uniform(lo, hi, n, gen=rng):
    """n doubles between positive lo and hi, uniform in the logarithm."""
    a, b = math.log(lo), math.log(hi)
    return [math.exp(a + (b - a) * gen.random()) for _ in range(n)]


def uniform(lo, hi, n, gen=rng):
    return [lo + (hi - lo) * gen.random() for _ in range(n)]


# ---- exact values ------------------------------------------------------------


def w0(x):
    return mpmath.lambertw(mpmath.mpf(x), 0).real


def wm1(x):
    return mpmath.lambertw(mpmath.mpf(x), -1).real


def newton(f, df, w):
    """Newton's method to the working precision."""
    for _ in range(200):
        step = f(w) / df(w)
        w -= step
        if abs(step) <= abs(w) * mpmath.mpf(10) ** (5 - mpmath.mp.dps):
            return w
    raise ArithmeticError("no convergence")


def w0_exparg(a):
    """W0(e^-a): the root of w + ln w + a = 0."""
    a = mpmath.mpf(a)
    if abs(a) <= 700:
        return mpmath.lambertw(mpmath.exp(-a), 0).real
    if a > 0:  # W0(z) = z - z^2 + 3z^3/2 - ... for tiny z
        z = mpmath.exp(-a)
        return z - z * z
    return newton(lambda w: w + mpmath.log(w) + a, lambda w: 1 + 1 / w, -a - mpmath.log(-a))


def wm1_exparg(a):
    """-W-1(-e^-a): the root w >= 1 of w - ln w - a = 0."""
    a = mpmath.mpf(a)
    if a <= 700:
        return -mpmath.lambertw(-mpmath.exp(-a), -1).real
    return newton(lambda w: w - mpmath.log(w) - a, lambda w: 1 - 1 / w, a + mpmath.log(a))


# ---- arguments by region -----------------------------------------------------


def by_distance(args, distance, end):
    """The arguments of the branch-point path in regions by their distance
    from it, up to the path's end."""
    edges = [0, 1e-12, 1e-6, 1e-3, end]
    names = ["branch<1e-12", "branch<1e-6", "branch<1e-3", "branch<%.3g" % end]
    return [(names[k], [x for x in args if edges[k] <= distance(x) < edges[k + 1]]) for k in range(4)]


def near_branch(start):
    """Distances from the branch point, 1e-15 to 1e-2, and the neighbourhood
    of the path's end on both sides, offset from start."""
    d = log_uniform(1e-15, 1e-2, 160, near_rng)
    return [start(t) for t in d]


def from_branch(x):
    return float(mpmath.mpf(x) + INV_E)


def branch_end_args():
    """Both sides of the end of omegaup's and omegadown's branch-point path."""
    return around(BRANCH_END, 3) + uniform(-0.36, -0.34, 60, near_rng)


def split_at_branch_end(branch, series):
    """The series region's arguments below the branch-point path's end join
    that path."""
    moved = [x for x in series if x < BRANCH_END]
    return branch + moved, [x for x in series if x >= BRANCH_END]


def omegaup_args():
    d = log_uniform(1e-17, 1e-3, 240)
    branch = [up(BRANCH, k) for k in range(1, 9)] + [float(mpmath.mpf(BRANCH) + t) for t in d]
    series = uniform(-0.367, 0.0, 200) + [-1e-3, -1e-10, -1e-300, -2.2250738585072014e-308, -1e-310, -TINY]
    series += around(-0.0001, 2)
    series += near_branch(lambda t: float(mpmath.mpf(BRANCH) + t)) + branch_end_args()
    branch, series = split_at_branch_end(branch, series)
    small = log_uniform(1e-300, 1.0, 150) + log_uniform(1e-3, 1.0, 100)
    small += [TINY, 1e-310, 2.2250738585072014e-308, 1e-20, 0.5, down(1.0, 1), down(1.0, 5)]
    e40 = math.exp(40)
    big = [math.exp(40 * rng.random()) for _ in range(250)] + [up(1.0, k) for k in (1, 2, 10, 1000)]
    big += [1 + 1e-12, 1 + 1e-6, 1.01, math.e, 10.0] + around(e40, 3)[:4]
    huge = around(e40, 3)[4:] + [math.exp(40 + 669.7 * rng.random()) for _ in range(150)]
    huge += [1e300, MAX, down(MAX, 1), 1e200]
    series += around(-0.2) + around(-2.0 ** -14) + uniform(-0.35, 0.0, 100, end_rng)
    series += [-math.exp(math.log(1e-300) + (math.log(0.35) - math.log(1e-300)) * end_rng.random()) for _ in range(60)]
    small += around(2.0 ** -14) + around(0.5) + log_uniform(2.0 ** -14, 1.0, 100, end_rng)
    big += around(3.0) + around(1000.0) + log_uniform(1.0, math.exp(40), 100, end_rng)
    big += around(1e6) + around(1e17)
    huge += log_uniform(math.exp(40), MAX, 100, end_rng)
    return by_distance(branch, from_branch, from_branch(BRANCH_END)) + [("series", series), ("small", small),
                                                                         ("big", big), ("huge", huge)], w0


def omegaup_exparg_args():
    exp_region = around(37.0, 2)[2:] + uniform(37, 745, 120) + [700.0, 744.0, 745.0, 746.0, 1000.0, 1e10, MAX]
    mid = around(37.0, 2)[:2] + uniform(-3, 37, 250) + around(-3.0, 2)[3:]
    mid += [1e-300, -1e-300, 1e-16, -1e-16, 1e-8, -1e-8, 0.5, -1.0, 1.0]
    newton = [-3.0, down(-3.0, 1), down(-3.0, 2), -3.5, -10.0, -1000.0]
    newton += [-10 ** (math.log10(3) + (154 - math.log10(3)) * rng.random()) for _ in range(200)]
    far = [-10 ** (154.1 + 154.1 * rng.random()) for _ in range(60)] + [-1.3e154, -1.4e154, -1e300, -MAX]
    exp_region += around(745.2) + [up(745.13, k) for k in range(-2, 3)] + uniform(37, 745, 60, end_rng)
    mid += around(10.0) + around(LN2) + around(-LN3) + uniform(-3, 37, 100, end_rng)
    newton += around(-LN1000) + around(-2.0 ** 20) + around(-2.0 ** 60)
    newton += around(-math.log(1e6)) + around(-math.log(1e17))
    newton += [-math.exp(math.log(3) + (math.log(1.3e154) - math.log(3)) * end_rng.random()) for _ in range(100)]
    return [("exp", exp_region), ("mid", mid), ("newton", newton), ("far", far)], w0_exparg


def omegadown_args():
    d = log_uniform(1e-17, 1e-3, 240)
    branch = [up(BRANCH, k) for k in range(1, 9)] + [float(mpmath.mpf(BRANCH) + t) for t in d]
    series = uniform(-0.367, -0.02, 250) + around(-0.02, 3)[:3]
    e700 = float(mpmath.exp(-700))
    log_region = [-0.02] + around(-0.02, 3)[4:] + [-math.exp(math.log(0.02) + (-700 - math.log(0.02)) * rng.random()) for _ in range(300)]
    log_region += [-1e-10, -1e-100, -1e-300] + around(-e700, 3)[:4]
    tiny = around(-e700, 3)[4:] + [-math.exp(-700 - 44.4 * rng.random()) for _ in range(80)]
    tiny += [-1e-305, -2.2250738585072014e-308, -1e-310, -1e-320, -TINY, -2 * TINY]
    series += near_branch(lambda t: float(mpmath.mpf(BRANCH) + t)) + branch_end_args()
    series += around(-0.2) + uniform(-0.35, -0.02, 100, end_rng)
    log_region += [-math.exp(math.log(0.02) + (-700 - math.log(0.02)) * end_rng.random()) for _ in range(100)]
    tiny += [-math.exp(-700 - 44.4 * end_rng.random()) for _ in range(40)]
    branch, series = split_at_branch_end(branch, series)
    return by_distance(branch, from_branch, from_branch(BRANCH_END)) + [("series", series), ("log", log_region),
                                                                         ("tiny", tiny)], wm1


def omegadown_exparg_args():
    d = log_uniform(1e-16, 1e-3, 200)
    branch = [up(1.0, k) for k in range(1, 9)] + [1 + t for t in d]
    mid = uniform(1.001, 20, 250) + [2.0, 10.0, down(20.0, 1), down(20.0, 2)]
    newton = [20.0, up(20.0, 1), 700.0, 6e17, down(6e17, 1)] + [10 ** (math.log10(20) + (math.log10(6e17) - math.log10(20)) * rng.random()) for _ in range(300)]
    identity = [up(6e17, 1), 7e17, 1e18, 1e100, 1e300, MAX] + [10 ** (17.8 + 290 * rng.random()) for _ in range(30)]
    mid += near_branch(lambda t: 1 + t) + around(EXPARG_BRANCH_END, 3) + uniform(1.05, 1.075, 60, near_rng)
    mid += around(LN5) + around(LN50) + uniform(1.0625, 20, 100, end_rng)
    newton += around(2.0 ** 20) + log_uniform(20, 6e17, 100, end_rng)
    branch += [a for a in mid if a < EXPARG_BRANCH_END]
    mid = [a for a in mid if a >= EXPARG_BRANCH_END]
    return by_distance(branch, lambda a: a - 1, EXPARG_BRANCH_END - 1) + [("mid", mid), ("newton", newton),
                                                                          ("identity", identity)], wm1_exparg


HARD_FILE = __file__.rsplit("/tools/", 1)[0] + "/tests/omega/data/omega_hard.txt"

# came out on the wrong side of a midpoint once
ONCE_MISROUNDED = {
    "omegaup": [-0.3677484661802942, -0.3677591013541093],
    "omegadown": [-0.3678327882194626, -0.3678142922311366, -0.3643866264297496],
}


def taylor_hard():
    """x in [2^-54, 2^-51) with x² nearest (k + 1/2)·ulp(x), both signs."""
    out = []
    for e in (-54, -53, -52):
        ulp = mpmath.mpf(2) ** (e - 52)
        lo, hi = mpmath.mpf(2) ** e, mpmath.mpf(2) ** (e + 1)
        k = 0
        while True:
            x = mpmath.sqrt((k + mpmath.mpf(1) / 2) * ulp)
            k += 1
            if x < lo:
                continue
            if x >= hi:
                break
            for y in around(float(x), 2):
                out += [y, -y]
    return out


def hard_args(name):
    args = list(ONCE_MISROUNDED.get(name, []))
    with open(HARD_FILE) as f:
        for line in f:
            fields = line.split()
            if line.startswith("#") or len(fields) < 3 or fields[0] != name:
                continue
            args.append(float.fromhex(fields[2]))
    if name == "omegaup":
        args += taylor_hard()
    return args


def hexf(x):
    return float.hex(float(x))


def main():
    out = sys.stdout
    out.write("# Lambert W reference values from tools/omega_reference.py (mpmath %s, %d digits)\n"
              % (mpmath.__version__, mpmath.mp.dps))
    out.write("# evaluator region argument hi lo: the exact value is hi + lo\n")
    for name, make in (("omegaup", omegaup_args), ("omegaup_exparg", omegaup_exparg_args),
                       ("omegadown", omegadown_args), ("omegadown_exparg", omegadown_exparg_args)):
        regions, exact = make()
        for region, args in regions + [("hard", hard_args(name))]:
            seen = set()
            for x in args:
                # the double nearest -1/e lies below it, outside both branches
                if x in seen or not math.isfinite(x) or (name in ("omegaup", "omegadown") and mpmath.mpf(x) <= -INV_E):
                    continue
                seen.add(x)
                v = exact(x)
                hi = float(v)
                lo = float(v - mpmath.mpf(hi))
                out.write("%s %s %s %s %s\n" % (name, region, hexf(x), hexf(hi), hexf(lo)))


if __name__ == "__main__":
    main()
