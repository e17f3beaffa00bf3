% SPDX-License-Identifier: BSD-3-Clause

% SPREAD_DIV_FULL  Divide a table by a smaller one through a full map.  -*- texinfo -*-
% @deftypefn {} {@var{r} =} spread_div_full (@var{big}, @var{small}, @var{map})
% Divide a table by a smaller one through a full map.
%
% The arguments are those of @code{spread_mul_full}: @var{big} a real
% double table of N cells, @var{small} a real double table over a subset of
% its variables, @var{map} the int32 full map of the pair (0-based small
% cells, at least N elements, or one).  The result @var{r} has the class and
% shape of @var{big}, each cell divided by the small cell its map element
% names.
%
% A divisor of 0, -0 or NaN never divides: the cells it meets keep their
% values, so a zero divisor makes no Inf and no NaN.  Every cell is tested
% against its own divisor.
%
% Traps:
% @itemize
% @item
% As in @code{spread_mul_full}, a map longer than @var{big} is read
% only up to its N-th element, with the warning @code{longMap}, so tables
% passed the wrong way round give a result of the first argument's cells
% (@code{spread_div_full ([10 100], 1:4, build_fullmap ([1 2], 2, [2 2]))}
% returns @code{[10 100]}), and small cells that no map element names are
% not read.
% @end itemize
%
% Errors and warnings: those of @code{spread_mul_full}, with identifiers
% @code{potable:spread_div_full:@var{reason}}.
%
% @example
% @group
% spread_div_full ([1 2 3 4], [0 4], build_fullmap ([1 2], 1, [2 2]))
%   @result{} ans =
%         1.0000   0.5000   3.0000   1.0000
% @end group
% @end example
%
% @seealso{build_fullmap, spread_mul_full, collapse_full, spread_div_pattern, spread_div_split, factor_quotient}
% @end deftypefn

%!assert (spread_div_full ([1 2 3 4], [2 0], int32 ([0 0 1 1])), [0.5 1 3 4])
%!assert (spread_div_full ([1 2 3 4], [0 4], int32 ([0 1 0 1])), [1 0.5 3 1])
%!assert (spread_div_full ([1 2 3 4], [NaN -0], int32 ([0 0 1 1])), [1 2 3 4])
%!assert (spread_div_full ([1 2 3 4], [5 0], int32 (1)), [1 2 3 4])
%!assert (spread_div_full ([1 2 3 4], [Inf 2], int32 ([0 0 1 1])), [0 0 1.5 2])
## agrees with factor_quotient, zero divisors included
%!test
%! map = build_fullmap ([1 2 3], [2 3], [2 3 2]);
%! big = struct ("domain", [1 2 3], "sizes", [2 3 2], "T", rand (1, 12));
%! small = struct ("domain", [2 3], "sizes", [3 2], "T", [1 0 3 NaN 5 6]);
%! assert (spread_div_full (big.T, small.T, map), factor_quotient (big, small).T);

## lenient: maps and tables of another pair pass without an error, as the help says
%!test
%! warning ("off", "potable:spread_div_full:longMap", "local");
%! assert (spread_div_full ([10 100], 1:4, build_fullmap ([1 2], 2, [2 2])), [10 100]);

%!warning id=potable:spread_div_full:longMap spread_div_full ([10 100], 1:4, build_fullmap ([1 2], 2, [2 2]));
%!warning id=potable:spread_div_full:extraInputs spread_div_full (1:4, [10 100], build_fullmap ([1 2], 2, [2 2]), 7);
%!error id=potable:spread_div_full:notInt32 spread_div_full ([1 2 3 4], [2 0], [0 0 1 1])
%!error id=potable:spread_div_full:mapLength spread_div_full ([1 2 3 4], [2 0], int32 ([0 0]))
%!error id=potable:spread_div_full:mapRange spread_div_full ([1 2 3 4], [2 0], int32 ([0 0 1 5]))

%!demo
%! ## a joint over A and B divided by its marginal over B: P(A | B)
%! map = build_fullmap ([1 2], 2, [2 2]);
%! joint = [0.1 0.3 0.2 0.4];
%! reshape (spread_div_full (joint, collapse_full (joint, 0, map), map), 2, 2)
