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
ELEM = read("omega/elementary.h")
TABLES = read("omega/elementary_tables.h")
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

    def exact(self):
        """The same, the operation error-free."""
        return self

    def div_by(self, lower):
        """self / d for |d| >= lower, d exact; one rounding."""
        m = self.m / lower
        return RE(m, self.e / lower + U * (m + self.e / lower))


def exact_mul(a, b):
    return RE(a.m * b.m, a.m * b.e + b.m * a.e + a.e * b.e)


def exact_add(a, b):
    return RE(a.m + b.m, a.e + b.e)


# ---- exp_dd -----------------------------------------------------------------------


def table_entry(j):
    """th of exp_dd: exp_scale[j]'s representation plus j << 48."""
    b = struct.unpack("<Q", struct.pack("<d", float(SCALE[j])))[0] + (j << 48)
    return mp.mpf(struct.unpack("<d", struct.pack("<Q", b))[0])


SCALE = array(TABLES, "exp_scale")
TAILS = array(TABLES, "exp_tail")


def exp_dd_bound(t_max):
    """The relative error of exp_dd's (hi + lo)·2^k against e^(s + t), for
    |s| <= 800 and |t| <= t_max."""
    ln2_16 = mp.log(2) / 16
    parts = [-constant(ELEM, n) for n in ("neg_ln2_16_hi", "neg_ln2_16_mid", "neg_ln2_16_rest")]
    kd_max = mp.ceil(800 / ln2_16)
    assert kd_max < 2 ** 15  # kd·hi and kd·mid exact (36 and 37 bits)
    r_max = ln2_16 / 2 * (1 + mp.mpf(2) ** -30)
    # r = s - kd·ln2/16 as rh + rl: the parts' sum against ln2/16, exact;
    # kd·rest rounded, t + that, rl + that, carried in rl's error
    split = kd_max * abs(sum(parts) - ln2_16)
    kr = kd_max * parts[2]
    rl = RE(U * r_max) + (RE(t_max) + RE(kr, U * kr))
    rh = RE(r_max)
    sq = RE(r_max ** 2)  # two_prod: sq + sqe = rh² exactly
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
    ul = RE(U * (r_max + r_max ** 2)) + (rl + ((RE(sqe / 2) + rl * rh) + cubic))
    table = max(abs(table_entry(j) * (1 + TAILS[j]) - mp.mpf(2) ** (mp.mpf(j) / 16)) / mp.mpf(2) ** (mp.mpf(j) / 16)
                for j in range(16))
    tail_max = max(abs(t) for t in TAILS)
    uh = RE(r_max + r_max ** 2 / 2 * 1.01)
    tail = RE(tail_max)
    vl = ul + (tail + tail * uh)
    dropped += tail_max * ul.m  # tail·ul
    th = RE(2)
    low = RE(U * 2 * uh.m) + th * vl          # pl + th·vl
    last = RE(U * (2 + 2 * uh.m)) + low       # l0 + that
    # absolute errors against th·e^r >= th·(1 - r_max)
    absolute = th.m * (taylor + dropped) + last.e
    eps = absolute / (th.m * (1 - r_max)) + split * 1.01 + table * 1.01
    return eps, {"Taylor tail": taylor, "roundings": last.e / th.m, "reduction": split, "table": table,
                 "left out": dropped}


