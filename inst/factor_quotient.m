% SPDX-License-Identifier: BSD-3-Clause

% FACTOR_QUOTIENT  Quotient of a potential by a potential over a subset of its variables.  -*- texinfo -*-
% @deftypefn {} {@var{r} =} factor_quotient (@var{big}, @var{small})
% Quotient of a potential by a potential over a subset of its variables.
%
% The arguments and the result are those of @code{factor_product}: potential
% structs with the fields @code{domain}, @code{sizes} and @code{T} (the
% first variable fastest), of which only element 1 is read.  @var{r} is a
% copy of @var{big} whose @code{T} holds every big cell divided by the
% cell of @var{small} that agrees with it on the small variables.  The
% inputs are never changed.
%
% A divisor cell of 0, -0 or NaN never divides: the big cells it meets keep
% their values, so a zero divisor makes no Inf and no NaN.  An infinite
% divisor divides as usual (a finite cell becomes 0).
%
% The traps of @code{factor_product} hold here too: the small table is laid
% out in the order its variables take in the big domain, whatever order
% @code{@var{small}.domain} lists them in; a one-cell small table divides
% every cell, and a small table with as many cells as the big one is paired
% by position, without looking at the domains.  @code{factor_divide} matches
% variables by identifier instead, in any order.
%
% Errors and warnings: those of @code{factor_product}, with identifiers
% @code{potable:factor_quotient:@var{reason}}: a small domain out of the big
% domain's order warns @code{smallOrder}, equal cell counts with domains
% that differ @code{domainMismatch}, a one-cell small record that gives a
% variable of the big record another size @code{oneCellMismatch}, a size
% that is not whole
% @code{notWholeSize}, a struct array @code{structArray}, inputs after the
% second @code{extraInputs}.
%
% @example
% @group
% pab = struct ("domain", [1 2], "sizes", [2 3], "T", 1:6);
% pa  = struct ("domain", 1, "sizes", 2, "T", [2 0]);
% r = factor_quotient (pab, pa);
% r.T
%   @result{} ans =
%         0.5000   2.0000   1.5000   4.0000   2.5000   6.0000
% @end group
% @end example
%
% @seealso{factor_product, spread_div_full}
% @end deftypefn

%!shared big
%! big = struct ("domain", [1 2 3], "sizes", [2 3 2], "T", 1:12);

## zero, -0 and NaN divisors leave their cells as they are
%!test
%! r = factor_quotient (big, struct ("domain", [1 3], "sizes", [2 2], "T", [2 0 4 8]));
%! assert (r.T, [1/2 2 3/2 4 5/2 6 7/4 8/8 9/4 10/8 11/4 12/8]);
%!test
%! r = factor_quotient (big, struct ("domain", 2, "sizes", 3, "T", [-0 NaN Inf]));
%! assert (r.T, [1 2 3 4 0 0 7 8 9 10 0 0]);
%!assert (factor_quotient (big, struct ("domain", [], "sizes", [], "T", 0)).T, 1:12)
%!assert (factor_quotient (big, struct ("domain", [], "sizes", [], "T", NaN)).T, 1:12)

## a quotient undoes a product where the divisor is not zero
%!test
%! warning ("off", "potable:factor_product:smallOrder", "local");
%! warning ("off", "potable:factor_quotient:smallOrder", "local");
%! s = struct ("domain", [3 2], "sizes", [2 3], "T", [1 2 3 4 5 6]);
%! assert (factor_quotient (factor_product (big, s), s).T, big.T, eps * 16);

%!warning id=potable:factor_quotient:smallOrder factor_quotient (big, struct ("domain", [3 1], "sizes", [2 2], "T", 1:4));
%!warning id=potable:factor_quotient:domainMismatch factor_quotient (big, struct ("domain", 9, "sizes", 12, "T", 1:12));
%!warning <factor_divide pairs them by variable identifier> factor_quotient (big, struct ("domain", 9, "sizes", 12, "T", 1:12));
%!warning <the small record's one cell divides every cell of the big record all the same \(factor_divide matches> factor_quotient (big, struct ("domain", [1 3], "sizes", [1 1], "T", 4));
%!warning id=potable:factor_quotient:notWholeSize factor_quotient (big, struct ("domain", 2, "sizes", 3.5, "T", 1:3));
%!warning id=potable:factor_quotient:structArray factor_quotient (big, [big big]);
%!warning id=potable:factor_quotient:extraInputs factor_quotient (big, big, big);
%!error id=potable:factor_quotient:notInDomain factor_quotient (big, struct ("domain", 7, "sizes", 2, "T", [1 2]))
%!error id=potable:factor_quotient:notRealDouble factor_quotient (big, struct ("domain", 2, "sizes", 3, "T", int8 ([1 2 3])))

%!demo
%! ## P(C | A) back from P(A, C) and P(A)
%! pac = struct ("domain", [1 3], "sizes", [2 2], "T", [0.36 0.18 0.04 0.42]);
%! pa  = struct ("domain", 1, "sizes", 2, "T", [0.4 0.6]);
%! cond = factor_quotient (pac, pa);
%! reshape (cond.T, 2, 2)
