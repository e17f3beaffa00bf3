% SPDX-License-Identifier: BSD-3-Clause

% SPREAD_DIV_PATTERN  Divide a table by a smaller one through a pattern map.  -*- texinfo -*-
% @deftypefn {} {@var{r} =} spread_div_pattern (@var{big}, @var{small}, @var{map})
% Divide a table by a smaller one through a pattern map.
%
% The arguments, the walk that finds the blocks, the special maps and the
% traps are those of @code{spread_mul_pattern}: @var{big} a real double
% table, @var{small} a real double table laid out in the big table's
% variable order, @var{map} the int32 offsets of one block, as
% @code{build_patternmap} makes them.  The result @var{r} has the class and
% shape of @var{big}, each cell divided by the small cell of its block.
%
% A divisor of 0, -0 or NaN never divides: the cells it meets keep their
% values, so a zero divisor makes no Inf and no NaN.
%
% Traps:
% @itemize
% @item
% As in @code{spread_mul_pattern}, further small cells are not read and a
% map made for a smaller table tiles the whole big table:
% @code{spread_div_pattern (1:8, [10 100 1000 10000], build_patternmap ([1
% 2], 2, [2 2]))} returns @code{[0.1 0.2 0.03 0.04 0.005 0.006 0.0007
% 0.0008]}; blocks that overlap fail (@code{overlap}), and a single block
% beside more than one small cell, or cells that no block reaches, warn
% (@code{singleBlock}, @code{unreached}).
% @end itemize
%
% Errors and warnings: those of @code{spread_mul_pattern}, with identifiers
% @code{potable:spread_div_pattern:@var{reason}}.
%
% @example
% @group
% spread_div_pattern ([1 2 3 4], [0 4], build_patternmap ([1 2], 1, [2 2]))
%   @result{} ans =
%         1.0000   0.5000   3.0000   1.0000
% @end group
% @end example
%
% @seealso{build_patternmap, spread_mul_pattern, collapse_pattern, spread_div_full, spread_div_split}
% @end deftypefn

%!assert (spread_div_pattern ([1 2 3 4], [0 4], int32 ([0 2])), [1 0.5 3 1])
%!assert (spread_div_pattern ([1 2 3 4], [2 NaN], int32 ([0 1])), [0.5 1 3 4])
%!test
%! warning ("off", "potable:spread_div_pattern:singleBlock", "local");
%! assert (spread_div_pattern ([1 2 3 4], [0 5], int32 ([0 1 2 3])), [1 2 3 4]);
%!assert (spread_div_pattern ([1 2 3 4], [2 0 -0 4], int32 (0)), [0.5 2 3 1])
%!test
%! big = rand (2, 3, 2);
%! small = [1 0 3 4];
%! assert (spread_div_pattern (big, small, int32 ([0 2 4])), spread_div_full (big, small, build_fullmap ([1 2 3], [1 3], [2 3 2])));

## lenient: maps and tables of another pair pass without an error, as the help says
%!assert (spread_div_pattern (1:8, [10 100 1000 10000], build_patternmap ([1 2], 2, [2 2])), [0.1 0.2 0.03 0.04 0.005 0.006 0.0007 0.0008], eps)

%!warning id=potable:spread_div_pattern:singleBlock spread_div_pattern (1:12, [2 3 4 5], build_fullmap ([1 2 3], [1 3], [2 3 2]));
%!warning id=potable:spread_div_pattern:unreached spread_div_pattern (1:5, [10 100], int32 ([0 1]));
%!error id=potable:spread_div_pattern:overlap spread_div_pattern (1:12, 1:4, int32 ([0 2 6]))
%!error id=potable:spread_div_pattern:emptyMap spread_div_pattern (1:4, [1 2], int32 (zeros (1, 0)))
%!error id=potable:spread_div_pattern:walkRange spread_div_pattern (1:4, [1 2], int32 ([0 3]))

%!demo
%! ## a joint over A and B divided by its marginal over A: P(B | A)
%! map = build_patternmap ([1 2], 1, [2 2]);
%! joint = [0.1 0.3 0.2 0.4];
%! reshape (spread_div_pattern (joint, collapse_pattern (joint, 0, map), map), 2, 2)
