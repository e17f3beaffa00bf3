#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-3-Clause
"""Writes omega/series_tables.h: the coefficients of the two branch-point
series of the Lambert W evaluators, exact rationals rounded to the nearest
double.

    python3 tools/omega_series.py > omega/series_tables.h

x-form: with t = W(x) + 1 and (t - 1)·e^t = e·x, the equation reads
g(t) = (t - 1)·e^t + 1 = Σ_{k>=2} (k-1)/k!·t^k = e·x + 1, and with
p = √(2(e·x + 1)) (positive on the upper branch, negative on the lower)
p = t·√(2g(t)/t²).  Reverting that series gives t = Σ_{k>=1} μ_k·p^k,
μ_1 = 1, μ_2 = -1/3, μ_3 = 11/72, ...; it converges for |p| < √2.  The
evaluators take it to p^12, which leaves a tail below 1e-9 for
|p| <= 0.312 (x below -0.35), where the last step follows.

a-form: with s = -W-1(-e^-a) - 1 and δ = a - 1, the equation
w - ln w = a reads s - ln(1 + s) = δ, and with u = √(2δ),
u = s·√(2(s - ln(1 + s))/s²).  Reverting gives s = Σ_{k>=1} b_k·u^k,
b_1 = 1, b_2 = 1/3, b_3 = 1/36, ...; it converges for |u| < √(4π), as W's
other branch points lie at δ = 2πik.  The evaluator takes it to u^16,
which leaves a tail below 1e-19 for u <= 0.354 (a below 1.0625).

Each series is split into its odd and even powers, each a polynomial in
p² (u²) for Horner's rule.

Start of W0 on [-0.2, 0.5]: the [6/6] Padé approximant of W0's Taylor
series at 0, Σ (-n)^(n-1)/n!·x^n, within 1e-8; the last step takes it
from there.

Start of W0 from 0.5 to 1e17: W0(e^t) as polynomials in t = ln x (t = -a
for W0(e^-a)) on [ln 0.5, ln 3], [ln 3, ln 1000], [ln 1000, ln 1e6] and
[ln 1e6, ln 1e17], each in s = (t - c)·k within [-1, 1], from mpmath's
Chebyshev fit: within 5e-8 with 8 to 10 coefficients, where the asymptotic
expansion leaves up to 2e-2 and a Halley step more (3 to 1e6).  W0(e^t) is
analytic in t but for the branch points at t = -1 ± iπ, away from every
range, so short polynomials suffice.

Start of both branches on [-0.35, -0.2], where the branch-point series to
p^24 would leave 1e-5 and need a Halley step more: polynomials in
t = (s - c)·k, s = √(2(e·x + 1)) = |p|, t within [-1, 1] there, from
mpmath's Chebyshev fit (python3-mpmath) with c and k as the code rounds
them; within 1e-10 of W0 with 10 coefficients, of W-1 with 14."""

import math
from fractions import Fraction

N = 26  # terms kept while reverting: more than either series uses


def mul(a, b):
    r = [Fraction(0)] * N
    for i, x in enumerate(a):
        if x:
            for j in range(N - i):
                r[i + j] += x * b[j]
    return r


def compose(a, b):
    """a(b(t)) for b[0] = 0."""
    r = [Fraction(0)] * N
    power = [Fraction(1)] + [Fraction(0)] * (N - 1)
    for k in range(N):
        if k:
            power = mul(power, b)
        if a[k]:
            r = [r[i] + a[k] * power[i] for i in range(N)]
    return r


def sqrt_series(h):
    """The series whose square is h, h[0] = 1."""
    r = [Fraction(1)] + [Fraction(0)] * (N - 1)
    for k in range(1, N):
        r[k] = (h[k] - sum(r[i] * r[k - i] for i in range(1, k))) / 2
    return r


def revert(phi):
    """t(p) with phi(t(p)) = p, for phi = t + O(t²)."""
    t = [Fraction(0), Fraction(1)] + [Fraction(0)] * (N - 2)
    for k in range(2, N):
        t[k] -= compose(phi, t)[k]
    return t


def x_form():
    # 2g(t)/t² = Σ_{k>=0} 2(k+1)/(k+2)!·t^k
    h = [Fraction(2 * (k + 1), math.factorial(k + 2)) for k in range(N)]
    return revert([Fraction(0)] + sqrt_series(h)[:N - 1])


def a_form():
    # 2(s - ln(1 + s))/s² = Σ_{k>=0} 2(-1)^k/(k+2)·s^k
    h = [Fraction(2 * (-1) ** k, k + 2) for k in range(N)]
    return revert([Fraction(0)] + sqrt_series(h)[:N - 1])


def taylor_w0(n):
    return [Fraction(0)] + [Fraction((-k) ** (k - 1), math.factorial(k)) for k in range(1, n + 1)]


def pade(c, L, M):
    """Numerator and denominator (q_0 = 1) of the [L/M] Padé approximant of
    the series c, exactly."""
    A = [[c[k - j] if k >= j else Fraction(0) for j in range(1, M + 1)] for k in range(L + 1, L + M + 1)]
    b = [-c[k] for k in range(L + 1, L + M + 1)]
    for i in range(M):
        pivot = next(r for r in range(i, M) if A[r][i] != 0)
        A[i], A[pivot], b[i], b[pivot] = A[pivot], A[i], b[pivot], b[i]
        for r in range(M):
            if r != i and A[r][i] != 0:
                f = A[r][i] / A[i][i]
                A[r] = [A[r][k] - f * A[i][k] for k in range(M)]
                b[r] -= f * b[i]
    q = [Fraction(1)] + [b[i] / A[i][i] for i in range(M)]
    p = [sum(q[j] * c[k - j] for j in range(min(k, M) + 1)) for k in range(L + 1)]
    return p, q


def checked_fit(w, ends, n, bound):
    """The ascending double coefficients of mpmath's n-term Chebyshev fit to
    w on ends, checked at 2001 points to lie within bound (relative)."""
    import mpmath as mp
    coeffs = [float(v) for v in reversed(mp.chebyfit(w, ends, n))]
    worst = 0
    for i in range(2001):
        t = ends[0] + (ends[1] - ends[0]) * i / 2000
        value = mp.mpf(0)
        for v in reversed(coeffs):
            value = value * t + v
        worst = max(worst, abs(value / w(t) - 1))
    assert worst < bound, (ends, n, worst)
    return coeffs


def branch_fits():
    """c, k and the ascending coefficients of the fits to W0 and W-1 in t."""
    import mpmath as mp
    mp.mp.dps = 40
    e = mp.e
    lo, hi = (mp.sqrt(2 * (e * mp.mpf(x) + 1)) for x in (-0.35, -0.2))
    c, k = float((lo + hi) / 2), float(2 / (hi - lo))
    ends = [(v - c) * k for v in (lo, hi)]
    fits = []
    for branch, n in ((0, 10), (-1, 14)):
        def w(t):
            s = c + t / k
            return mp.lambertw((s * s / 2 - 1) / e, branch).real
        fits.append(checked_fit(w, ends, n, 1e-10))
    return c, k, fits


# W0(e^t) on t in [ln 0.5, ln 3], [ln 3, ln 1000], [ln 1000, ln 1e6] and
# [ln 1e6, ln 1e17], the coefficients of each fit and the bound it is
# checked against
W0_EXP_FITS = ((0.5, 3, 8, 1e-8), (3, 1000, 10, 5e-8), (1000, 1e6, 8, 2e-8), (1e6, 1e17, 10, 4e-8))


def w0_exp_fits():
    """For each range of W0_EXP_FITS: c, k and the ascending coefficients of
    the fit to W0(e^t) in s = (t - c)·k, s within [-1, 1]."""
    import mpmath as mp
    mp.mp.dps = 40
    fits = []
    for lo_x, hi_x, n, bound in W0_EXP_FITS:
        lo, hi = mp.log(lo_x), mp.log(hi_x)
        c, k = float((lo + hi) / 2), float(2 / (hi - lo))
        ends = [(v - c) * k for v in (lo, hi)]

        def w(s):
            return mp.lambertw(mp.exp(c + s / k)).real
        fits.append((c, k, checked_fit(w, ends, n, bound), bound))
    return fits


def table(name, comment, values):
    print("// " + comment)
    print("inline constexpr double %s[%d] = {" % (name, len(values)))
    for i in range(0, len(values), 3):
        print("    " + ", ".join(float.hex(float(v)) for v in values[i:i + 3]) + ",")
    print("};")
    print()


def main():
    mu, b = x_form(), a_form()
    assert mu[1:4] == [1, Fraction(-1, 3), Fraction(11, 72)] and mu[4] == Fraction(-43, 540)
    assert b[1:4] == [1, Fraction(1, 3), Fraction(1, 36)]
    print("// SPDX-License-Identifier: BSD-3-Clause")
    print("// Generated by tools/omega_series.py; do not edit.")
    print("#ifndef POTABLE_OMEGA_SERIES_TABLES_H")
    print("#define POTABLE_OMEGA_SERIES_TABLES_H")
    print()
    print("namespace potable {")
    print("namespace omega {")
    print()
    table("branch_odd", "W(x) + 1 = p·Σ branch_odd[j]·q^j + q·Σ branch_even[j]·q^j, q = p² = 2(e·x + 1): "
          "mu_1, mu_3, ..., mu_11", mu[1:12:2])
    table("branch_even", "mu_2, mu_4, ..., mu_12", mu[2:13:2])
    table("exparg_odd", "-W-1(-e^-a) - 1 = u·Σ exparg_odd[j]·r^j + r·Σ exparg_even[j]·r^j, r = u² = 2(a - 1): "
          "b_1, b_3, ..., b_15", b[1:16:2])
    table("exparg_even", "b_2, b_4, ..., b_16", b[2:17:2])
    num, den = pade(taylor_w0(12), 6, 6)
    assert num[0] == 0 and num[1] == 1
    table("pade_num", "W0(x) ~ x·Σ pade_num[j]·x^j / Σ pade_den[j]·x^j, j = 0..5 and 0..6", num[1:])
    table("pade_den", "pade_den[0] = 1", den)
    c, k, (up, down) = branch_fits()
    print("// x in [-0.35, -0.2]: t = (√(2(e·x + 1)) - fit_centre)·fit_scale, within [-1, 1]")
    print("inline constexpr double fit_centre = %s;" % float.hex(c))
    print("inline constexpr double fit_scale = %s;" % float.hex(k))
    print()
    table("fit_up", "W0(x) ~ Σ fit_up[j]·t^j, within 1e-10", up)
    table("fit_down", "W-1(x) ~ Σ fit_down[j]·t^j, within 1e-10", down)
    fits = w0_exp_fits()
    print("// W0(e^t) ~ Σ w0_exp_fit<i>[j]·s^j, s = (t - w0_exp_centre[i])·w0_exp_scale[i] within [-1, 1],")
    print("// for t in [ln 0.5, ln 3], [ln 3, ln 1000], [ln 1000, ln 1e6], [ln 1e6, ln 1e17]")
    print("inline constexpr double w0_exp_centre[%d] = {%s};" % (len(fits), ", ".join(float.hex(f[0]) for f in fits)))
    print("inline constexpr double w0_exp_scale[%d] = {%s};" % (len(fits), ", ".join(float.hex(f[1]) for f in fits)))
    print()
    for i, (c, k, coeffs, bound) in enumerate(fits):
        table("w0_exp_fit%d" % i, "within %g" % bound, coeffs)
    print("}  // namespace omega")
    print("}  // namespace potable")
    print()
    print("#endif")


if __name__ == "__main__":
    main()
