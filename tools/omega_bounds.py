#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-3-Clause
"""Bounds the error of every Lambert W kernel's value before its last
rounding (omega/evaluators.h: polish, direct), kind by kind, and checks each
kind_beta of the code against it:

    python3 tools/omega_bounds.py [--measured FILE]

Exit status 1 where a kind_beta is below its bound.  FILE is the output of
`build/omega_hard bounds`, whose measured worst errors are shown beside.

The method, with u = 2^-53 the unit roundoff (|fl(a op b) - a op b| <= u·|a
op b| for normal results; two_sum, fast_two_sum, two_prod, a product by a
power of two and a Sterbenz difference exact):

- exp_dd's relative error eps_exp, from its reduction (the three parts of
  ln2/16 against ln2/16 itself), its Taylor tail, its table against 2^(j/16)
  and the rounding of each operation, carried by running error bounds (RE).

- The refined kinds, at each point v of a grid over the kind's range: u0 =
  w·(1 ± e), e the start's relative error (tools/omega_starts.py's formulas
  against mpmath, the larger at v and its grid neighbours, doubled, plus 2^-29
  for the start's own roundings and log_quick's 2e-10), carried exactly
  through the Halley steps in double (each then off by its own rounding,
  bounded crudely: it only enters the last step squared or times u).  Of the
  last step: its truncation |H(u0) - w| exactly (H Halley's map), the
  residual's error (exp_dd, the roundings of (ph - Xs) + pl and of u·e.lo),
  that of D and of the correction; the test's own roundings d ± B, and the
  bound B as the code forms it (|u|, or |Xs·g/D| near the branch point).
  What beta must be at v is that sum over B/beta; the kind's bound is the
  largest over the grid.  The grid stands for the range because every
  quantity is monotonic or nearly constant between its points, save the
  start's error, whence the neighbours and the factor 2.

- The direct kinds by the same running error bounds on their own formulas,
  over grids of their ranges, with the series' tails bounded by their next
  term.

Near -1/e q = 2e·(x + 1/e) carries an absolute error of about 2^-106 (the
double-double constants' products), which p = √q divides by 2p: beta·qh alone
cannot cover it for the doubles next to -1/e, and a `constexpr double
close_floor` in evaluators.h, added to up_close's and down_close's B, is
checked against the absolute term they need.

Only the start errors are measured (on grids, as omega_starts.py does), and
log_core's error (within about 1 ulp, elementary.h) is taken as 2 ulps.
(Debian python3-mpmath.)"""

import math
import os
import re
import struct
import sys

import mpmath as mp

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import omega_starts as st  # noqa: E402

mp.mp.dps = 60
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
U = mp.mpf(2) ** -53
LOG_ULPS = 2  # log_core's error, in ulps of its result (documented as about 1)


def read(path):
    with open(os.path.join(ROOT, path)) as f:
        return f.read()


def parse_double(text):
    text = text.strip()
    return float.fromhex(text) if "0x" in text else float(text)


def array(text, name):
    m = re.search(r"\b%s\[\d*\]\s*=\s*\{([^}]*)\}" % name, text)
    return [mp.mpf(parse_double(t)) for t in m.group(1).split(",") if t.strip()]


EVAL = read("omega/evaluators.h")
ELEM = read("numeric/elementary.h")
TABLES = read("numeric/elementary_tables.h")
SERIES = read("omega/series_tables.h")


def constant(text, name):
    return mp.mpf(parse_double(re.search(r"\b%s\s*=\s*([-+0-9a-fA-FxXp.]+)" % name, text).group(1)))


def kind_betas():
    """kind_beta of evaluators.h, by kind name, as the code has it."""
    body = re.search(r"kind_beta\[kinds\]\s*=\s*\{(.*?)\};", EVAL, re.S).group(1)
    betas = {}
    for line in body.splitlines():
        m = re.match(r"\s*([-+0-9a-fA-FxXp.]+),\s*//\s*(\w+)", line)
        if m:
            betas[m.group(2)] = mp.mpf(parse_double(m.group(1)))
    return betas


# ---- running error bounds -----------------------------------------------------


class RE:
    """A computed value: m bounds the exact value's magnitude, e the distance
    of the computed value from it."""

    def __init__(self, m, e=0):
        self.m, self.e = mp.mpf(m), mp.mpf(e)

    def __add__(self, o):
        o = o if isinstance(o, RE) else RE(abs(o))
        e = self.e + o.e
        return RE(self.m + o.m, e + U * (self.m + o.m + e))

    __radd__ = __add__
    __sub__ = __add__

    def __rsub__(self, o):
        return self + o

    def __mul__(self, o):
        o = o if isinstance(o, RE) else RE(abs(o))
        e = self.m * o.e + o.m * self.e + self.e * o.e
        return RE(self.m * o.m, e + U * (self.m * o.m + e))

    __rmul__ = __mul__




# ---- exp_dd -----------------------------------------------------------------------


def table_entry(j):
    """th of exp_dd: exp_dd_scale[j]'s representation plus j << 48."""
    b = struct.unpack("<Q", struct.pack("<d", float(SCALE[j])))[0] + (j << 48)
    return mp.mpf(struct.unpack("<d", struct.pack("<Q", b))[0])


# exp_dd's own table: th of 26 bits, the tail (below 2^-26) beside it
SCALE = array(TABLES, "exp_dd_scale")
TAILS = array(TABLES, "exp_dd_tail")


def exp_dd_bound(t_max):
    """The relative error of exp_dd's (hi + lo)·2^k against e^(s + t), for
    |s| <= 800 and |t| <= t_max."""
    ln2_16 = mp.log(2) / 16
    parts = [-constant(ELEM, n) for n in ("neg_ln2_16_hi", "neg_ln2_16_mid", "neg_ln2_16_rest")]
    kd_max = mp.ceil(800 / ln2_16)
    assert kd_max < 2 ** 15  # kd·hi and kd·mid exact (36 and 37 bits)
    # fast_two_sum(r1, kd·mid) exact where |r1| < |kd·mid|: r1 a multiple of
    # 2^-58 (|s| > 2^-6 wherever kd is not 0), kd·mid of 2^-80, their sum
    # below 2^-27 and so a double
    assert ln2_16 / 2 * (1 - 2 * U) > mp.mpf(2) ** -6
    assert all((p * 2 ** 80) % 1 == 0 for p in parts[:2])
    assert kd_max * parts[1] < mp.mpf(2) ** -28
    r_max = ln2_16 / 2 * (1 + mp.mpf(2) ** -30)
    # r = s - kd·ln2/16 as rh + rl: the parts' sum against ln2/16, exact
    # (fast_two_sum: see elementary.h); kd·rest rounded, t + that, rl + that,
    # carried in rl's error
    split = kd_max * abs(sum(parts) - ln2_16)
    kr = kd_max * parts[2]
    rl = RE(U * r_max) + (RE(t_max) + RE(kr, U * kr))
    rh = RE(r_max)
    sq = RE(r_max ** 2)  # two_square: sq + sqe = rh² exactly
    sqe = U * r_max ** 2
    sq2 = sq * sq
    c = [1 / mp.mpf(math.factorial(k)) for k in range(3, 9)]
    q = ((RE(c[0]) + rh * RE(c[1], U * c[1])) + sq * (RE(c[2], U * c[2]) + rh * RE(c[3], U * c[3]))) + \
        sq2 * (RE(c[4], U * c[4]) + rh * RE(c[5], U * c[5]))
    q.e += U * c[0]
    cubic = (sq * rh) * q
    # left out: sqe in the cube; rl·(e^rh - 1 - rh), the code taking rl·(1 + rh)
    dropped = sqe * r_max * q.m + rl.m * r_max ** 2 / 2 * 1.02
    taylor = r_max ** 9 / mp.factorial(9) * 1.01  # e^rh's terms from rh^9
    ul = (RE(U * (r_max + r_max ** 2)) + (rl + rl * rh)) + (RE(sqe / 2) + cubic)
    table = max(abs(table_entry(j) * (1 + TAILS[j]) - mp.mpf(2) ** (mp.mpf(j) / 16)) / mp.mpf(2) ** (mp.mpf(j) / 16)
                for j in range(16))
    tail_max = max(abs(t) for t in TAILS)
    uh = RE(r_max + r_max ** 2 / 2 * 1.01)
    tail = RE(tail_max)
    # th a multiple of 2^-25, uhh of 2^-27 (uh rounded by round_27): th·uhh
    # and h0 = th + th·uhh exact, multiples of 2^-52 in [0.97, 2); uhl =
    # uh - uhh exact, within 2^-28; the rest th·(uhl + tail·(1 + uh) +
    # ul·(1 + tail))
    th = RE(2)
    assert all((table_entry(j) * 2 ** 25) % 1 == 0 for j in range(16))
    assert constant(ELEM, "round_27") == mp.mpf(1.5) * 2 ** 25
    assert max(table_entry(j) for j in range(16)) * (1 + uh.m) < 2
    early = RE(mp.mpf(2) ** -28) + (tail + tail * uh)
    last = th * (early + (ul + tail * ul))
    # absolute errors against th·e^r >= th·(1 - r_max)
    absolute = th.m * (taylor + dropped) + last.e
    eps = absolute / (th.m * (1 - r_max)) + split * 1.01 + table * 1.01
    return eps, {"Taylor tail": taylor, "roundings": last.e / th.m, "reduction": split, "table": table,
                 "left out": dropped}




_EXP_CACHE = {}


def eps_exp(t_max):
    key = mp.nstr(t_max, 8)
    if key not in _EXP_CACHE:
        _EXP_CACHE[key] = exp_dd_bound(t_max)[0]
    return _EXP_CACHE[key]


# ---- the refined kinds -------------------------------------------------------------


def halley(u, s, c, X):
    return st.halley(u, s, c, X)


def last_step_need(w, s, c, X, e, near, apart=False):
    """What beta must be for a last step from any u0 within e of the root w
    of u·e^(su + c) = X; apart, the low part z of su + c kept out of exp_dd
    (shift_mode 2 in evaluators.h)."""
    worst = mp.mpf(0)
    for u0 in (w - e, w + e):
        E = mp.exp(s * u0 + c)
        F = u0 * E - X
        assert abs(F / X) < 0.5  # ph - Xs exact (Sterbenz)
        G, H = 1 + s * u0, 2 + s * u0
        D = E * G * G - s * H * F / 2
        delta = F * G / D
        e1 = abs(u0 - delta - w)  # the step's truncation, exact arithmetic
        # e^(su + c) as two_sum gives it: s·u + c split exactly, unless a
        # Sterbenz difference makes it one double
        sterbenz = c == 0 or (abs(c) / 2 <= abs(u0) <= 2 * abs(c) and (s * u0) * c < 0)
        zmax = 0 if sterbenz else U * abs(s * u0 + c) * 1.01
        ex = eps_exp(0 if apart else zmax)
        A = abs(u0 * E)
        df = A * (ex * (1 + 3 * U) + 3 * U * U * 1.01) + 2 * U * abs(F) * 1.01
        if apart:
            # u·e^s·z as ph·z beside u·e.lo: e^z - 1 - z, (pl + u·lo)·z and
            # exp_dd's error times z dropped, the product ph·z and the sum
            # of the two rounded (the sum with the rest is in 2U|F| above)
            df += A * (zmax ** 2 * mp.mpf("0.51") + 4 * U * zmax * 1.01 + ex * zmax)
        mu = ex + 5 * U * 1.01  # e.hi for E (lo dropped), g twice, two products
        dN = abs(H) / 2 * (df + 3 * U * abs(F)) * 1.01
        dD = (abs(E * G * G) * mu + dN) * (1 + U) + U * abs(D)
        rD = dD / abs(D)
        base = abs(G) / abs(D) * ((abs(F) + df) * (1 + U) / (1 - rD) - abs(F))
        dd = base + (abs(delta) + base) * 3 * U * 1.01
        unit = abs(X * G / D) * (1 - 4 * U - 1.01 * rD) if near else abs(u0)
        need = (e1 + dd + U * (abs(delta) + dd)) / (unit * (1 - U))
        worst = max(worst, need)
    return worst


def dx_near_start(a):
    odd, even = array(SERIES, "exparg_odd"), array(SERIES, "exparg_even")
    r = 2 * (a - 1)
    return 1 + mp.sqrt(r) * mp.polyval(odd[::-1], r) + r * mp.polyval(even[::-1], r)


def refined_kinds():
    """(kind, range, logarithmic grid, start, exact, (σ, c, X) of v, steps,
    near the branch point), the ranges the code's, from evaluators.h."""
    polish_from = constant(EVAL, "polish_from")
    close_end = 1 + mp.mpf(2) ** -13
    kinds = []
    for name, lo, hi, logarithmic, start, exact, eq, steps in st.REGIONS:
        kind = name.split()[0]
        if kind in ("up_near", "down_near"):
            lo = polish_from
        kinds.append((kind, lo, hi, logarithmic, start, exact, eq, steps))
    kinds.append(("dx_near", close_end, 1.0625, False, dx_near_start, st.WM1E, st.dx_eq, 0))
    near = {"up_near", "up_series", "down_near", "down_series", "dx_near", "dx_series"}
    return [k + (k[0] in near,) for k in kinds]


# the kinds whose last step keeps the low part out of exp_dd (shift_mode 2)
APART = set(re.findall(r"K == Kind::(\w+) \? 2", re.search(r"constexpr int shift_mode = [^;]*;", EVAL).group(0)))
ASYMPTOTIC = {"up_log", "ux_log", "down_big", "down_log", "down_log0", "dx_big", "dx_log", "dx_log0"}
# the start's error between grid points: the larger of its neighbours', times
# this (the errors are smooth in v, and the grid fine)
START_MARGIN = mp.mpf("1.25")


def refined_bound(kind, lo, hi, logarithmic, start, exact, eq, steps, near, n):
    points = [mp.mpf(float(v)) for v in st.grid(mp.mpf(lo), mp.mpf(hi), n, logarithmic)]
    if kind == "up_pade":
        points = [v for v in points if abs(v) >= 2 ** -14]  # the Taylor kind's
    ws = [exact(v) for v in points]
    errs = [abs(start(v) / w - 1) for v, w in zip(points, ws)]
    # between grid points the start's error lies below the larger of its
    # neighbours' where it is monotonic (margin 1.01, for the rounding of
    # the points to doubles); beside a local maximum of the grid's errors,
    # where it may peak between points, START_MARGIN
    n = len(errs)
    peak = [0 < j < n - 1 and errs[j] >= errs[j - 1] and errs[j] >= errs[j + 1] for j in range(n)]
    worst, at = mp.mpf(0), None
    for i, (v, w) in enumerate(zip(points, ws)):
        # the asymptotic starts' own errors are absolute (log_quick's 2e-10
        # in L2 and 1e-14·|L1| in L1), the others' relative (2e-10 in t = ln x
        # moves W0(e^t) by less than 2e-10 of itself)
        own = (mp.mpf(2) ** -30 / abs(w) + mp.mpf(2) ** -45) if kind in ASYMPTOTIC else mp.mpf(2) ** -29
        margin = START_MARGIN if any(peak[max(i - 2, 0):i + 3]) else mp.mpf("1.01")
        eps = margin * max(errs[max(i - 1, 0):i + 2]) + own
        s, c, X = eq(v)
        e = eps * abs(w)
        for _ in range(steps):
            # the double step: exact Halley from w ± e, then its own roundings
            # (residual within 2^-50.5 of X, the correction within 2^-49 of
            # itself, u - δ rounded), crudely
            g = abs(1 + s * w)
            e = max(abs(halley(w + e, s, c, X) - w), abs(halley(w - e, s, c, X) - w)) + \
                abs(w) * (mp.mpf(2) ** -50.5 / g + mp.mpf(2) ** -49 * eps + 2 * U)
        need = last_step_need(w, s, c, X, e, near, kind in APART)
        if need > worst:
            worst, at = need, v
    return worst, at


# ---- the direct kinds ----------------------------------------------------------------


def coefficients(name):
    return [RE(abs(c), U * abs(c)) for c in array(SERIES, name)]


def horner(cs, z):
    acc = cs[-1]
    for c in reversed(cs[:-1]):
        acc = c + z * acc
    return acc


def close_terms(odd):
    """The odd and even coefficients close_series sums, as the code has
    them."""
    name = "branch" if odd == "branch_odd" else "exparg"
    m = re.search(r"constexpr int %s_close_odd = (\d+), %s_close_even = (\d+);" % (name, name), EVAL)
    return int(m.group(1)), int(m.group(2))


def close_need(q, dq, odd, even, exact_series, base):
    """close_series at q (qh), its distance dq from the exact q: what beta
    must be, relative to qh."""
    p = mp.sqrt(q)
    qR = RE(q)
    n_odd, n_even = close_terms(odd)
    odd_rest = qR * horner(coefficients(odd)[1:n_odd], qR)
    rest = qR * horner(coefficients(even)[:n_even], qR) + (RE(U * p * 1.01) + RE(p) * odd_rest)
    yl = RE(U * (abs(base) + p))
    d = yl + rest
    # p: ph + pl against √qh (pl's three roundings, its dropped square), and
    # √qh against √q
    dp = mp.mpf("3.6") * U * U * p + dq / (2 * p) * 1.01
    o_max = 1 + odd_rest.m
    slope = mp.mpf("0.34") + mp.mpf("0.2") * p  # |d/dq| of q·E(q) ± p·(O(q) - 1)
    err = d.e + dp * o_max + (U * q + dq) * slope * 1.01 + U * p * odd_rest.m  # pl·(O - 1) left out
    # the series' tail: the terms past those summed (odd to p^(2·n_odd - 1),
    # even to p^(2·n_even))
    dropped = [k for k in range(1, len(exact_series)) if k > (2 * n_odd - 1 if k % 2 else 2 * n_even)]
    assert len(exact_series) > 20
    err += sum(abs(exact_series[k]) * p ** k for k in dropped) * mp.mpf("1.01")
    need = (err + U * (d.m + d.e)) / ((q - dq) * (1 - U) * (1 - U))
    return need


def up_close_dq(q):
    """The distance of qh + ql from 2e·(x + 1/e): dh = x + inv_e_hi exact, a
    multiple of 2^-54 below 2^-14 (40 bits at most), its products with the
    13-bit parts c1, c2 of 2e exact and their sum split exactly; then c3·dh,
    the constant two_e_hi·inv_e_lo as the code rounds it, and two sums
    rounded."""
    two_e_hi, two_e_lo = constant(EVAL, "two_e_hi"), constant(EVAL, "two_e_lo")
    c1, c2, c3 = (constant(EVAL, n) for n in ("two_e_c1", "two_e_c2", "two_e_c3"))
    inv_e_hi, inv_e_lo = constant(EVAL, "inv_e_hi"), constant(EVAL, "inv_e_lo")
    assert significant_bits(c1) <= 13 and significant_bits(c2) <= 13 and c1 + c2 + c3 - two_e_hi - two_e_lo < 2 ** -77
    reach = constant(EVAL, "polish_from") + inv_e_hi
    assert 0 < reach < 2 ** -14 and 0.25 <= abs(constant(EVAL, "branch_point")) < 0.5  # dh: 2^-54 steps
    d_inv = 1 / mp.e - inv_e_hi - inv_e_lo
    E = 2 * mp.e
    P1 = mp.mpf(float(two_e_hi) * float(inv_e_lo))  # the code's rounded product, a constant
    dh = q / E * mp.mpf("1.01")
    c3dh = abs(c3) * dh
    return (abs(E - c1 - c2 - c3) * dh + abs(E * (inv_e_lo + d_inv) - P1) + U * c3dh +
            U * (c3dh * (1 + U) + abs(P1)) + U * (U * E * dh * 1.01 + (c3dh + abs(P1)) * (1 + 2 * U)))


def significant_bits(v):
    m = abs(mp.mpf(v))
    bits = 0
    while m != int(m):
        m *= 2
    m = int(m)
    while m % 2 == 0:
        m //= 2
    return m.bit_length()


def first_above_branch():
    """The least double in up_close's range: the one above the double
    nearest -1/e (that one is -1's)."""
    return mp.mpf(math.nextafter(float(constant(EVAL, "branch_point")), 0))


def close_bound(kind, n):
    import omega_series
    polish_from = constant(EVAL, "polish_from")
    if kind == "dx_close":
        # r = 2(a - 1), exact: from 2^-52 (a the double above 1) to 2^-12
        m = re.search(r"exparg_close_end\s*=\s*1 \+ ([-+0-9a-fA-FxXp.]+);", EVAL)
        qs = st.grid(mp.mpf(2) ** -52, 2 * mp.mpf(parse_double(m.group(1))), n, True)
        series = omega_series.a_form()
        return max((close_need(q, 0, "exparg_odd", "exparg_even", series, 1), q) for q in qs)
    # q from the double above -1/e to polish_from
    x1 = first_above_branch()
    q1 = 2 * mp.e * (x1 + 1 / mp.e)
    qs = st.grid(q1, 2 * mp.e * (polish_from + 1 / mp.e), n, True)
    series = omega_series.x_form()
    return max((close_need(q, up_close_dq(q), "branch_odd", "branch_even", series, -1), q) for q in qs)


def close_floor(beta, n):
    """up_close, down_close: the absolute term B needs beside beta·qh, and
    the q below which beta·qh alone falls short."""
    polish_from = constant(EVAL, "polish_from")
    import omega_series
    series = omega_series.x_form()
    x1 = first_above_branch()
    qs = st.grid(2 * mp.e * (x1 + 1 / mp.e), 2 * mp.e * (polish_from + 1 / mp.e), n, True)
    floor, short = mp.mpf(0), mp.mpf(0)
    for q in qs:
        need = close_need(q, up_close_dq(q), "branch_odd", "branch_even", series, -1)
        if need > beta:
            short = max(short, q)
            floor = max(floor, (need - beta) * q)
    return floor, short


def taylor_bound(n):
    """up_taylor, relative to x², for 2^-54 <= |x| < 2^-14."""
    worst = (mp.mpf(0), None)
    for x in st.grid(mp.mpf(2) ** -54, mp.mpf(2) ** -14, n, True):
        y = RE(x)
        c = lambda v: RE(abs(v), U * abs(v))  # noqa: E731
        corr = y * (y * (RE(1) + y * (RE(1.5) + y * (c(mp.mpf(8) / 3) + y * c(mp.mpf(125) / 24)))))
        # the tail from x^6 is below 10.81·x^6 (its terms of one sign for x <
        # 0, alternating for x > 0), which beta covers; the test's own
        # roundings, B's two
        tail = mp.mpf("10.81") * x ** 6
        need = (corr.e + tail + U * (corr.m + corr.e)) / (x * x * (1 - 3 * U))
        worst = max(worst, (need, x))
    return worst


def ux_taylor_bound(n):
    """ux_taylor, relative to e.hi, for 10 <= a <= 708.3 (the slow path
    above)."""
    worst = (mp.mpf(0), None)
    ex = eps_exp(0)
    for a in st.grid(mp.mpf(10), constant(EVAL, "exparg_subnormal"), n, False):
        X = mp.exp(-a)
        dx = X * (ex + U) * 1.01  # x = e.hi·2^k, exact scaling (normal)
        x = RE(X * (1 + ex + U), dx)
        c = lambda v: RE(abs(v), U * abs(v))  # noqa: E731
        corr = x * (RE(1) + x * (RE(1.5) + x * (c(mp.mpf(8) / 3) + x * c(mp.mpf(125) / 24))))
        tail = mp.mpf("10.9") * X ** 5  # 6^5/6!·x^6 and beyond, relative to x (alternating, decreasing)
        hi = RE(1)
        d = hi * corr + RE(U * 1.01)  # e.hi·corr - e.lo, |lo| <= u·hi
        err = ex * 1.01 + d.e + tail + U * corr.m  # (hi + lo)·η, the products, lo·corr
        need = (err + U * (d.m + d.e)) / ((1 - U) * (1 - U))
        worst = max(worst, (need, a))
    return worst


def huge_bound(kind, n):
    """ux_huge, dx_huge: Newton on w ± ln w + a from the asymptotic start,
    relative to |L| = ln u."""
    if kind == "ux_huge":
        lo, hi, sign, exact = -mp.mpf(2) ** 60, -mp.mpf(2) ** 20, 1, st.W0E
    else:
        lo, hi, sign, exact = mp.mpf(2) ** 20, constant(EVAL, "down_exparg_identity"), -1, st.WM1E
    worst = (mp.mpf(0), None)
    for a in st.grid(lo, hi, n, True):
        a = mp.mpf(float(a))
        w = exact(a)
        # the start in double, (L1 - L2) + r·(...): each of its two sums
        # rounds by at most u·|u| and by at most what it adds to a double (L1,
        # then L1 - L2 rounded: the nearest double is no further than that
        # one); log_core's error in L2; the formula's own error (mpmath)
        L1 = -a
        start = st.asymptotic(L1, mp.log(abs(L1))) * (1 if sign > 0 else -1)
        L2 = mp.log(abs(L1))
        e0 = (abs(start - w) + min(U * abs(w) * 1.01, L2) + min(U * abs(w) * 1.01, 1.1 * L2 / abs(L1)) +
              LOG_ULPS * 2 * U * L2) * mp.mpf("1.01")
        for u0 in (w - e0, w + e0):
            assert abs(u0) / 2 <= abs(a) <= 2 * abs(u0)  # u ± a exact
            L = mp.log(u0)
            # Newton's step with the derivative 1 ± 1/u taken as 1: its
            # error is in e1, exactly
            phi = u0 + sign * L + sign * a
            delta = phi
            e1 = abs(u0 - delta - w)
            dL = LOG_ULPS * 2 * U * abs(L)
            dd = dL + U * (abs(phi) + dL)  # L's error, and the rounding of (u ± a) ± L
            need = (e1 + dd + U * (abs(delta) + dd)) / (abs(L) * (1 - 2 * LOG_ULPS * U) * (1 - U))
            worst = max(worst, (need, a))
    return worst


def bits(x):
    return struct.unpack("<Q", struct.pack("<d", x))[0]


def from_bits(b):
    return struct.unpack("<d", struct.pack("<Q", b & 0xFFFFFFFFFFFFFFFF))[0]


def split_f(v):
    """elementary.h's split: v rounded to 26 bits in its representation."""
    hi = from_bits((bits(v) + 0x4000000) & ~0x7ffffff)
    return hi, v - hi


def two_square_f(a):
    ah, al = split_f(a)
    p = a * a
    return p, ((ah * ah - p) + (ah + ah) * al) + al * al


def exp_dd_emulated(s, t):
    """exp_dd of elementary.h in Python's doubles (no fused multiply-add),
    operation for operation: hi, lo and k."""
    c = {n: float(constant(ELEM, n)) for n in ("inv_ln2_16", "neg_ln2_16_hi", "neg_ln2_16_mid", "neg_ln2_16_rest",
                                             "round_shift", "round_27")}
    kd = s * c["inv_ln2_16"] + c["round_shift"]
    ki = bits(kd)
    kd = kd - c["round_shift"]
    r1 = s + kd * c["neg_ln2_16_hi"]
    b = kd * c["neg_ln2_16_mid"]
    rh = r1 + b
    rl = b - (rh - r1)
    rl = rl + (t + kd * c["neg_ln2_16_rest"])
    sq, sqe = two_square_f(rh)
    sq2 = sq * sq
    q = ((1.0 / 6 + rh * (1.0 / 24)) + sq * (1.0 / 120 + rh * (1.0 / 720))) + sq2 * (1.0 / 5040 + rh * (1.0 / 40320))
    uh = rh + 0.5 * sq
    ul = 0.5 * sq - (uh - rh)
    ul = (ul + (rl + rl * rh)) + (0.5 * sqe + (sq * rh) * q)
    j = ki & 15
    th = float(table_entry(j))
    tail = float(TAILS[j])
    uhh = (uh + c["round_27"]) - c["round_27"]
    h0 = th + th * uhh
    early = (uh - uhh) + (tail + tail * uh)
    x = th * (early + (ul + tail * ul))
    hi = h0 + x
    lo = x - (hi - h0)
    n16 = (ki - bits(c["round_shift"])) & 0xFFFFFFFFFFFFFFFF
    if n16 >= 1 << 63:
        n16 -= 1 << 64
    return hi, lo, n16 >> 4


def exp_dd_check(count):
    """The emulated exp_dd against mpmath at random arguments, t = 0 and t
    up to u·|s|: the largest errors seen, each checked against its bound."""
    import random
    rng = random.Random(20261221)
    worst = [mp.mpf(0), mp.mpf(0)]
    for i in range(count):
        s = rng.uniform(-800, 800) if i % 2 else rng.uniform(-2, 2)
        shifted = i % 3 == 0
        t = s * 2.0 ** -53 * rng.uniform(-1, 1) if shifted else 0.0
        hi, lo, k = exp_dd_emulated(s, t)
        exact = mp.exp(mp.mpf(s) + mp.mpf(t)) / mp.mpf(2) ** k
        worst[shifted] = max(worst[shifted], abs((mp.mpf(hi) + mp.mpf(lo)) / exact - 1))
    assert worst[0] <= exp_dd_bound(0)[0] and worst[1] <= exp_dd_bound(U * 800)[0], worst
    return worst


def far_exact():
    """ux_far: for -a >= 2^60, ln(-a) (and the later terms) below a quarter
    of the spacing of the doubles beside -a, so -a is W0(e^-a) rounded, and
    the code's -a - ln(-a) rounds to it: true for every binade from 2^60."""
    return all(0.6932 * (e + 1) + 1 < mp.mpf(2) ** (e - 54) for e in range(60, 1024))


def measured(path):
    """The `needs beta` column of omega_hard bounds, by kind (the larger
    where a kind has two rows)."""
    got = {}
    if not path or not os.path.exists(path):
        return got
    with open(path) as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 4 and re.match(r"^[0-9.e+-]+$", parts[2]):
                try:
                    got[parts[0]] = max(got.get(parts[0], 0), float(parts[2]))
                except ValueError:
                    pass
    return got


def log2(v):
    return "2^%.2f" % float(mp.log(v, 2)) if v > 0 else "0"


def main():
    args = sys.argv[1:]
    path = args[args.index("--measured") + 1] if "--measured" in args else None
    n = 200
    betas = kind_betas()
    meas = measured(path)
    proven, where, notes = {}, {}, {}
    ex = exp_dd_bound(0)
    seen = exp_dd_check(20000)
    print("exp_dd: relative error within %s for t = 0 (%s), %s for |t| <= u·800; emulated at 20000 random "
          "arguments: %s and %s" % (log2(ex[0]), ", ".join("%s %s" % (k, log2(v)) for k, v in ex[1].items()),
                                    log2(exp_dd_bound(U * 800)[0]), log2(seen[0]), log2(seen[1])))
    for k in refined_kinds():
        proven[k[0]], where[k[0]] = refined_bound(*k, n=n)
    for kind in ("up_close", "down_close", "dx_close"):
        proven[kind], where[kind] = close_bound(kind, n)
    floor, short = close_floor(min(betas["up_close"], betas["down_close"]), n)
    if floor:
        notes["up_close"] = notes["down_close"] = (
            "beta·qh falls short below q = %s (q's absolute error over 2p): B needs + %s" %
            (mp.nstr(short, 3), log2(floor)))
    proven["up_taylor"], where["up_taylor"] = taylor_bound(n)
    proven["ux_taylor"], where["ux_taylor"] = ux_taylor_bound(n)
    for kind in ("ux_huge", "dx_huge"):
        proven[kind], where[kind] = huge_bound(kind, n)
        notes[kind] = "log_core taken within %d ulps" % LOG_ULPS
    exact_far = far_exact()
    # an absolute term of the close kinds' B, where the code has one
    m = re.search(r"constexpr double close_floor\s*=\s*([-+0-9a-fA-FxXp.]+);", EVAL)
    code_floor = mp.mpf(parse_double(m.group(1))) if m else None
    if code_floor is not None:
        print("close_floor in the code: %s, needed %s" % (log2(code_floor), log2(floor)))
    print("%-12s %12s %12s %12s  %-10s %s" % ("kind", "proven", "kind_beta", "measured", "status", "worst at / note"))
    bad = []
    for kind, beta in betas.items():
        if kind == "done":
            continue
        m = meas.get(kind)
        if kind == "ux_far":
            status = "OK" if exact_far and beta == 0 else "UNPROVEN"
            print("%-12s %12s %12s %12s  %-10s %s" % (kind, "exact", log2(beta), "-", status,
                                                      "ln(-a) below a quarter spacing from 2^60"))
            continue
        if kind not in proven:
            print("%-12s %12s %12s %12s  %-10s" % (kind, "-", log2(beta), "-", "UNPROVEN"))
            bad.append(kind)
            continue
        status = "OK" if beta >= proven[kind] else "TOO SMALL"
        if kind in ("up_close", "down_close") and code_floor is not None and code_floor >= floor:
            status = "OK"  # B = beta·qh + close_floor
        if status != "OK":
            bad.append(kind)
        print("%-12s %12s %12s %12s  %-10s %s%s" % (
            kind, log2(proven[kind]), log2(beta), log2(mp.mpf(m)) if m else "-", status,
            mp.nstr(where[kind], 6), ("  " + notes[kind]) if kind in notes else ""))
    print("relative to: |u/g| (the refined kinds near the branch point), |u| (the other refined kinds), "
          "q (up_close, down_close), r (dx_close), x² (up_taylor), e.hi (ux_taylor), ln w (ux_huge, dx_huge)")
    if bad:
        print("kind_beta below its bound: " + ", ".join(bad))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
