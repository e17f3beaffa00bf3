% SPDX-License-Identifier: BSD-3-Clause

% FACTOR_DIVIDE  Quotient of a potential by a potential over some of its variables, in any order.  -*- texinfo -*-
% @deftypefn {} {@var{c} =} factor_divide (@var{a}, @var{b})
% @deftypefnx {} {@var{c} =} factor_divide (@var{a}, @var{b}, "log")
% Quotient of a potential by a potential over some of its variables, in any order.
%
% @var{a} and @var{b} are potential records as @code{factor_multiply}
% takes them (1-by-1 structs, positive whole identifiers, whole sizes);
% every variable of @var{b} is one of @var{a}'s, and @var{b} may list them
% in any order, its table laid out in its own order.  Variables are
% matched by identifier alone.
%
% The result @var{c} is a copy of @var{a} whose @code{T} holds every cell
% of @var{a} divided by the cell of @var{b} that agrees with it, shaped by
% @code{@var{a}.sizes} as @code{factor_multiply} shapes its tables
% (@code{reshape (T, [sizes 1])}), with @code{domain} and @code{sizes} as
% rows.  A divisor cell of 0, -0 or NaN never divides: the cells it meets
% keep their values, so a zero divisor makes no Inf and no NaN.  An
% infinite divisor divides as usual.  The inputs are never changed.
%
% With @qcode{"log"}, @var{a} and @var{b} hold logarithms and each cell of
% @var{c} is the difference of the two cells, with the same rule in log
% form: a divisor cell of -Inf (the log of 0) or NaN leaves the cells it
% meets as they are, and a divisor of +Inf subtracts as usual.
%
% Traps:
% @itemize
% @item
% The zero rule makes 0/0 stay 0, as a junction tree needs, but also
% leaves a cell unchanged where the divisor is 0 and the cell is not: a
% divisor that is 0 where @var{a} is not is a sign of a mistake upstream.
% @end itemize
%
% Errors (identifier @code{potable:factor_divide:@var{reason}}): those of
% @code{factor_multiply} (@code{badId} for an identifier that is not a
% positive whole number up to 2^53, @code{tooManyCells} where a record's
% sizes give more than 2^31 - 1 cells), and @code{notInDomain} (a variable
% of @var{b} that @var{a} lacks).
%
% @example
% @group
% pab = struct ("domain", [1 2], "sizes", [2 3], "T", 1:6);
% pb  = struct ("domain", 2, "sizes", 3, "T", [2 0 4]);
% c = factor_divide (pab, pb);
% c.T
%   @result{} ans =
%         0.5000   3.0000   1.2500
%         1.0000   4.0000   1.5000
% @end group
% @end example
%
% @seealso{factor_multiply, factor_quotient, factor_marginal}
% @end deftypefn

%!shared pabc
%! pabc = struct ("domain", [1 2 3], "sizes", [2 3 2], "T", 1:12, "note", "kept");

## a divisor in another order, with the zero rule
%!test
%! b = struct ("domain", [3 1], "sizes", [2 2], "T", [2 4 0 NaN]);
%! c = factor_divide (pabc, b);
%! d = reshape (b.T, 2, 2).';          # over (1, 3)
%! want = reshape (pabc.T, 2, 3, 2) ./ reshape (d, 2, 1, 2);
%! keep = reshape (d == 0 | isnan (d), 2, 1, 2) & true (2, 3, 2);
%! T = reshape (pabc.T, 2, 3, 2);
%! want(keep) = T(keep);
%! assert (c.T, want);
%! assert (c.note, "kept");
%!test
%! b = struct ("domain", [], "sizes", [], "T", -0);
%! assert (factor_divide (pabc, b).T, reshape (pabc.T, 2, 3, 2));
%! b = struct ("domain", [2 1], "sizes", [3 2], "T", [1 2 3 4 5 6]);
%! assert (factor_divide (factor_multiply (pabc, b), b).T, reshape (pabc.T, 2, 3, 2), 16 * eps);
%! ## a column domain comes back a row
%! c = factor_divide (struct ("domain", [1; 2], "sizes", [2; 3], "T", 1:6), b);
%! assert ({c.domain, c.sizes, size(c.T)}, {[1 2], [2 3], [2 3]});

## in log space, the difference, -Inf and NaN divisors leaving their cells
%!test
%! a = struct ("domain", [1 2], "sizes", [2 2], "T", [0 -1 -Inf 2]);
%! b = struct ("domain", 2, "sizes", 2, "T", [-Inf 0.5]);
%! assert (factor_divide (a, b, "log").T, [0 -Inf - 0.5; -1 1.5]);
%! b = struct ("domain", [2 1], "sizes", [2 2], "T", [NaN Inf 1 -Inf]);
%! assert (factor_divide (a, b, "log").T, [0 -Inf; -2 2]);
%! p = struct ("domain", [1 2], "sizes", [2 2], "T", [0.1 0.2 0.3 0.4]);
%! q = struct ("domain", 1, "sizes", 2, "T", [0.5 0.25]);
%! l = factor_divide (setfield (p, "T", log (p.T)), setfield (q, "T", log (q.T)), "log");
%! assert (l.T, log (factor_divide (p, q).T), 4 * eps);

%!error id=potable:factor_divide:notInDomain factor_divide (pabc, struct ("domain", 4, "sizes", 2, "T", [1 2]))
%!error <variable 4 of the second record's domain \(entry 1\) is not in the first record's domain> factor_divide (pabc, struct ("domain", 4, "sizes", 2, "T", [1 2]))
%!error id=potable:factor_divide:sizeMismatch factor_divide (pabc, struct ("domain", 2, "sizes", 2, "T", [1 2]))
%!error id=potable:factor_divide:repeatedId factor_divide (pabc, struct ("domain", [2 2], "sizes", [3 3], "T", 1:9))
%!error id=potable:factor_divide:nargin factor_divide (pabc)
%!error id=potable:factor_divide:badOption factor_divide (pabc, pabc, "sum")
%!error id=potable:factor_divide:nargout [a, b] = factor_divide (pabc, pabc)

%!demo
%! ## a clique potential divided by its separator's, stored in another order
%! clique = struct ("domain", [1 2], "sizes", [2 2], "T", [0.27 0.14 0.03 0.56]);
%! sep = struct ("domain", 2, "sizes", 2, "T", [0.41 0.59]);
%! c = factor_divide (clique, sep);
%! c.T
