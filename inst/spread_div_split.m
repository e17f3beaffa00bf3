% SPDX-License-Identifier: BSD-3-Clause

% SPREAD_DIV_SPLIT  Divide a table by a smaller one through a split map.  -*- texinfo -*-
% @deftypefn {} {@var{r} =} spread_div_split (@var{big}, @var{small}, @var{map})
% Divide a table by a smaller one through a split map.
%
% The arguments are those of @code{spread_mul_split}: @var{big} a real
% double table, @var{small} a real double table laid out in the big
% table's variable order, @var{map} a struct with the int32 fields
% @code{small} (each block's first big cell, 0-based) and @code{diff} (the
% offsets of a block's cells), as @code{build_splitmap} makes it.  The
% result @var{r} has the class and shape of @var{big}, each cell that a
% block names divided by that block's small cell.
%
% A divisor of 0, -0 or NaN never divides: the cells it meets keep their
% values, so a zero divisor makes no Inf and no NaN.
%
% Traps:
% @itemize
% @item
% As in @code{spread_mul_split}, a split map made for a smaller table
% leaves the cells beyond its blocks as they are (@code{spread_div_split
% (1:8, [10 100], build_splitmap ([1 2], 2, [2 2]))} returns @code{[0.1 0.2
% 0.03 0.04 5 6 7 8]}) with the warning @code{unreached}, blocks that
% share cells divide them by each of their small cells with the warning
% @code{overlap}, and further small cells are not read.
% @end itemize
%
% Errors and warnings: those of @code{spread_mul_split}, with identifiers
% @code{potable:spread_div_split:@var{reason}}.
%
% @example
% @group
% spread_div_split ([1 2 3 4], [0 4], build_splitmap ([1 2], 1, [2 2]))
%   @result{} ans =
%         1.0000   0.5000   3.0000   1.0000
% @end group
% @end example
%
% @seealso{build_splitmap, spread_mul_split, collapse_split, spread_div_full, spread_div_pattern}
% @end deftypefn

%!assert (spread_div_split ([1 2 3 4], [0 4], struct ("small", int32 ([0 1]), "diff", int32 ([0 2]))), [1 0.5 3 1])
%!assert (spread_div_split ([1 2 3 4], [NaN 2], struct ("small", int32 ([0 2]), "diff", int32 ([0 1]))), [1 2 1.5 2])
%!test
%! warning ("off", "potable:spread_div_split:unreached", "local");
%! assert (spread_div_split ([1 2 3 4], [-0 2], struct ("small", int32 ([0 2]), "diff", int32 ([]))), [1 2 3 4]);
%!test
%! big = rand (2, 3, 2);
%! small = [1 0 NaN 4];
%! assert (spread_div_split (big, small, struct ("small", int32 ([0 1 6 7]), "diff", int32 ([0 2 4]))), ...
%!         spread_div_full (big, small, build_fullmap ([1 2 3], [1 3], [2 3 2])));

## lenient: maps and tables of another pair pass without an error, as the help says
%!test
%! warning ("off", "potable:spread_div_split:unreached", "local");
%! assert (spread_div_split (1:8, [10 100], build_splitmap ([1 2], 2, [2 2])), [0.1 0.2 0.03 0.04 5 6 7 8], eps);

%!warning id=potable:spread_div_split:unreached spread_div_split (1:8, [10 100], build_splitmap ([1 2], 2, [2 2]));
%!warning id=potable:spread_div_split:overlap spread_div_split (1:4, [10 100], struct ("small", int32 ([0 1]), "diff", int32 ([0 1])));
%!error id=potable:spread_div_split:mapRange spread_div_split (1:4, [1 2], struct ("small", int32 ([0 3]), "diff", int32 ([0 1])))
%!error id=potable:spread_div_split:missingField spread_div_split (1:4, [1 2], struct ("diff", int32 ([0 1])))

%!demo
%! ## a joint over A and B divided by its marginal over B: P(A | B)
%! map = build_splitmap ([1 2], 2, [2 2]);
%! joint = [0.1 0.3 0.2 0.4];
%! reshape (spread_div_split (joint, collapse_split (joint, 0, map), map), 2, 2)
