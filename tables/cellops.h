// SPDX-License-Identifier: BSD-3-Clause
// The cell operations that every walk is templated on: each rule is
// written once here and used by the potential modules and all map kernels.
#ifndef POTABLE_CELLOPS_H
#define POTABLE_CELLOPS_H

namespace potable {

// A divisor that compares equal to zero (either sign) or is NaN never
// divides, so no infinity or NaN comes from a zero divisor.
inline bool divides(double d) { return d == d && d != 0.0; }

struct Multiply {
  double operator()(double big, double small) const { return small * big; }
};

struct Divide {
  double operator()(double big, double divisor) const {
    return divides(divisor) ? big / divisor : big;
  }
};

// The same two rules for tables of logarithms: a product is a sum, and a
// divisor of -Inf (the log of zero) or NaN never divides.  A +Inf divisor
// divides, as Inf does in the linear rule: a finite cell becomes -Inf.
inline bool log_divides(double d) { return d == d && d != -__builtin_inf(); }

struct LogMultiply {
  double operator()(double big, double small) const { return small + big; }
};

struct LogDivide {
  double operator()(double big, double divisor) const {
    return log_divides(divisor) ? big - divisor : big;
  }
};

// Marginalisation: acc takes the next cell.
struct Sum {
  double operator()(double acc, double cell) const { return cell + acc; }
};

// acc keeps its value only when acc >= cell; a NaN on either side fails the
// test, so the cell is taken.
struct Max {
  double operator()(double acc, double cell) const { return acc >= cell ? acc : cell; }
};

// The same rule with acc > cell: one maxsd instead of a compare-and-blend
// chain.  The two tests disagree only when acc == cell, and equal doubles
// have equal bits except +0 and -0; so, step after step, both accumulators
// hold equal values (or both NaN) and differ at most in the sign of a zero.
// A -0 can only come from a -0 cell, which is what max_results_stand looks
// for before a result is trusted.
struct MaxFast {
  double operator()(double acc, double cell) const { return acc > cell ? acc : cell; }
};

}  // namespace potable

#endif
