#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-3-Clause
"""Measures the starts of the Lambert W kernels (omega/evaluators.h) and what
their fixed refinement leaves, region by region, with mpmath at 50 digits:

    python3 tools/omega_starts.py

For every region that refines a start: the largest relative error of the
start formula over a grid of the region (its ends included), and the largest
error, in ulps of the result, after the region's Halley steps in exact
arithmetic and after the last one.  The step counts of the kernels are the
smallest whose last error stays far below an ulp (below 0.01 ulp here), so
that what is left is the rounding of the last step's residual, which the
double-double residual holds to about 2^-66.  (Debian python3-mpmath.)"""

import math
import os
import sys

import mpmath as mp

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import omega_series  # noqa: E402

mp.mp.dps = 50

E = mp.e
INV_E = 1 / E


def series_coefficients():
    """mu_1..mu_24 of W + 1 = Σ mu_k p^k, p = ±√(2(e·x + 1)), by reverting
    the series numerically (as tools/omega_series.py does exactly)."""
    n = 26
    # p(t) = t·√(2g(t)/t²), 2g(t)/t² = Σ 2(k+1)/(k+2)!·t^k
    h = [mp.mpf(2 * (k + 1)) / mp.factorial(k + 2) for k in range(n)]
    r = [mp.mpf(1)] + [mp.mpf(0)] * (n - 1)
    for k in range(1, n):
        r[k] = (h[k] - sum(r[i] * r[k - i] for i in range(1, k))) / 2
    phi = [mp.mpf(0)] + r[:n - 1]
    t = [mp.mpf(0), mp.mpf(1)] + [mp.mpf(0)] * (n - 2)
    for k in range(2, n):
        comp = [mp.mpf(0)] * n
        power = [mp.mpf(1)] + [mp.mpf(0)] * (n - 1)
        for j in range(n):
            if j:
                power = [sum(power[i] * t[m - i] for i in range(m + 1)) for m in range(n)]
            comp = [comp[i] + phi[j] * power[i] for i in range(n)]
        t[k] -= comp[k]
    return t[1:25]


MU = series_coefficients()


def branch(x, sign):
    """The series to p^12, as the kernels take it up to -0.35."""
    p = sign * mp.sqrt(2 * (E * x + 1))
    return -1 + sum(c * p ** (k + 1) for k, c in enumerate(MU[:12]))


FIT_CENTRE, FIT_SCALE, (FIT_UP, FIT_DOWN) = omega_series.branch_fits()


def branch_fit(x, sign):
    """The kernels' fits on [-0.35, -0.2], with their double coefficients."""
    t = (mp.sqrt(2 * (E * x + 1)) - FIT_CENTRE) * FIT_SCALE
    return mp.polyval((FIT_UP if sign > 0 else FIT_DOWN)[::-1], t)


PADE_NUM, PADE_DEN = (lambda pq: ([float(v) for v in pq[0][1:]], [float(v) for v in pq[1]]))(
    omega_series.pade(omega_series.taylor_w0(12), 6, 6))


def pade(x):
    """The kernels' Padé start, with their double coefficients."""
    return x * mp.polyval(PADE_NUM[::-1], x) / mp.polyval(PADE_DEN[::-1], x)


W0_EXP_FITS = omega_series.w0_exp_fits()
W0_EXP_RANGES = [(lo, hi) for lo, hi, _, _ in omega_series.W0_EXP_FITS]


def w0_exp_fit(i, t):
    """The kernels' fits to W0(e^t), with their double coefficients."""
    c, k, coeffs, _ = W0_EXP_FITS[i]
    return mp.polyval(coeffs[::-1], (t - c) * k)


def asymptotic(L1, L2):
    return (L1 - L2 + L2 / L1 + L2 * (L2 - 2) / (2 * L1 ** 2) + L2 * (6 - 9 * L2 + 2 * L2 ** 2) / (6 * L1 ** 3)
            + L2 * (-12 + 36 * L2 - 22 * L2 ** 2 + 3 * L2 ** 3) / (12 * L1 ** 4))


def halley(u, s, c, X):
    E_ = mp.exp(s * u + c)
    f = u * E_ - X
    g = 1 + s * u
    return u - f * g / (E_ * g * g - s * (2 + s * u) * f / 2)


def grid(lo, hi, n, logarithmic):
    if logarithmic:
        a, b = mp.log(abs(lo)), mp.log(abs(hi))
        sign = 1 if lo > 0 else -1
        return [sign * mp.exp(a + (b - a) * k / (n - 1)) for k in range(n)]
    return [lo + (hi - lo) * mp.mpf(k) / (n - 1) for k in range(n)]


# kind, argument range, logarithmic grid, start(v), exact result(v),
# equation (σ, c, X) of v, Halley steps before the last
W0 = lambda x: mp.lambertw(x, 0).real
WM1 = lambda x: mp.lambertw(x, -1).real
W0E = lambda a: mp.lambertw(mp.exp(-a), 0).real
WM1E = lambda a: -mp.lambertw(-mp.exp(-a), -1).real
up_eq = lambda v: (1, 0, v)
ux_eq = lambda v: (1, v, 1)
dx_eq = lambda v: (-1, v, 1)
REGIONS = [
    ("up_near (from 1e-9 above -1/e)", -INV_E + mp.mpf("1e-9"), -0.35, False, lambda v: branch(v, 1), W0, up_eq, 0),
    ("up_series", -0.35, -0.2, False, lambda v: branch_fit(v, 1), W0, up_eq, 0),
    ("up_pade", -0.2, 0.5, False, pade, W0, up_eq, 0),
] + [("up_fit%d" % i, lo, hi, True, lambda v, i=i: w0_exp_fit(i, mp.log(v)), W0, up_eq, 0)
     for i, (lo, hi) in enumerate(W0_EXP_RANGES)] + [
    ("up_log", 1e17, 1e308, True, lambda v: asymptotic(mp.log(v), mp.log(mp.log(v))), W0, up_eq, 0),
    ("ux_pade", math.log(2), 10, False, lambda v: pade(mp.exp(-v)), W0E, ux_eq, 0),
] + [("ux_fit%d" % i, -math.log(hi), -math.log(lo), False, lambda v, i=i: w0_exp_fit(i, -v), W0E, ux_eq, 0)
     for i, (lo, hi) in enumerate(W0_EXP_RANGES)] + [
    ("ux_log", -2.0 ** 20, -math.log(1e17), True, lambda v: asymptotic(-v, mp.log(-v)), W0E, ux_eq, 0),
    ("down_near (from 1e-9 above -1/e)", -INV_E + mp.mpf("1e-9"), -0.35, False, lambda v: branch(v, -1), WM1, up_eq,
     0),
    ("down_series", -0.35, -0.2, False, lambda v: branch_fit(v, -1), WM1, up_eq, 0),
    ("down_big", -0.2, -0.02, True, lambda v: asymptotic(mp.log(-v), mp.log(-mp.log(-v))), WM1, up_eq, 1),
    ("down_log", -0.02, -1e-6, True, lambda v: asymptotic(mp.log(-v), mp.log(-mp.log(-v))), WM1, up_eq, 1),
    ("down_log0", -1e-6, -1e-320, True, lambda v: asymptotic(mp.log(-v), mp.log(-mp.log(-v))), WM1, up_eq, 0),
    ("dx_series", 1.0625, math.log(5), False, lambda v: -branch_fit(-mp.exp(-v), -1), WM1E, dx_eq, 0),
    ("dx_big", math.log(5), math.log(50), False, lambda v: -asymptotic(-v, mp.log(v)), WM1E, dx_eq, 1),
    ("dx_log", math.log(50), math.log(1e6), True, lambda v: -asymptotic(-v, mp.log(v)), WM1E, dx_eq, 1),
    ("dx_log0", math.log(1e6), 2.0 ** 20, True, lambda v: -asymptotic(-v, mp.log(v)), WM1E, dx_eq, 0),
]


def main():
    print("%-34s %12s %14s %14s" % ("region", "start error", "after steps", "after last"))
    for name, lo, hi, logarithmic, start, exact, eq, steps in REGIONS:
        worst_start = worst_steps = worst_last = mp.mpf(0)
        for v in grid(mp.mpf(lo), mp.mpf(hi), 120, logarithmic):
            w = exact(v)
            ulp = abs(w) * mp.mpf(2) ** -52
            u = start(v)
            worst_start = max(worst_start, abs(u / w - 1))
            s, c, X = eq(v)
            for _ in range(steps):
                u = halley(u, s, c, X)
            worst_steps = max(worst_steps, abs(u - w) / ulp)
            u = halley(u, s, c, X)
            worst_last = max(worst_last, abs(u - w) / ulp)
        print("%-34s %12s %11s ulp %11s ulp" % (name, mp.nstr(worst_start, 3), mp.nstr(worst_steps, 3),
                                                mp.nstr(worst_last, 3)))


if __name__ == "__main__":
    main()
