% SPDX-License-Identifier: BSD-3-Clause

% COLLAPSE_SPLIT  Marginalise a table onto a smaller one through a split map, by sum or maximum.  -*- texinfo -*-
% @deftypefn {} {@var{s} =} collapse_split (@var{big}, @var{maxflag}, @var{map})
% Marginalise a table onto a smaller one through a split map, by sum or
% maximum.
%
% @var{big} is a real double table and @var{map} the split map of a pair, as
% @code{build_splitmap} makes it: a struct with the int32 fields
% @code{small} (the 0-based first big cell of each small cell's block) and
% @code{diff} (the offsets of a block's cells).  @var{maxflag} is a real
% numeric or logical scalar: 0 (or anything that truncates to 0) sums,
% anything else takes the maximum.  The result @var{s} is a new double
% column with one cell per entry of @code{small}, in that order.
%
% Traps:
% @itemize
% @item
% The maximum starts from -1e-20, not from 0 as in @code{collapse_full}
% and @code{collapse_pattern}: a block whose cells are all negative gives
% -1e-20 here and 0 there.  The three agree on every block holding a cell
% of at least 0.  For tables that may be negative, subtract the smallest
% cell first and add it back to the result.
% @item
% An empty @code{diff} gives 0 (sum) or -1e-20 (maximum) for every block,
% with the warning @code{unreached}.
% @item
% A split map made for a smaller table collapses only the cells of its
% blocks; the others are not read: @code{collapse_split (1:8, 0,
% build_splitmap ([1 2], 2, [2 2]))} returns @code{[3; 7]} and warns
% @code{unreached}.  Blocks that share cells count them in each, with the
% warning @code{overlap}.
% @end itemize
%
% Errors (identifier @code{potable:collapse_split:@var{reason}}):
% @code{nargin}; @code{nargout} (more than one output);
% @code{notRealDouble}; @code{badFlag}; @code{notStruct};
% @code{missingField}; @code{notInt32}; @code{mapRange}.
%
% Warnings (identifier @code{potable:collapse_split:@var{reason}}, each at most once
% per call; the result is as without the warning, and
% @code{warning ("off", @var{id})} silences it): @code{extraInputs} (inputs after the third, ignored);
% @code{structArray} (a split map of more than one element: the first is
% read); @code{unreached}; @code{overlap} (see above).
%
% @example
% @group
% collapse_split (1:12, 0, build_splitmap ([1 2 3], [1 3], [2 3 2]))
%   @result{} ans =
%          9
%         12
%         27
%         30
% @end group
% @end example
%
% @seealso{build_splitmap, spread_mul_split, collapse_full, collapse_pattern}
% @end deftypefn

%!shared B, A
%! B = struct ("small", int32 ([0 2]), "diff", int32 ([0 1]));
%! A = struct ("small", int32 ([0 1]), "diff", int32 ([0 2]));

%!assert (collapse_split ([1 2 3 4], 0, B), [3; 7])
%!assert (collapse_split ([1 2 3 4], 1, B), [2; 4])
%!assert (collapse_split ([1 2 3 4], 0, A), [4; 6])
## the maximum starts from -1e-20
%!assert (collapse_split (-[1 2 3 4], 1, B), [-1e-20; -1e-20])
%!assert (collapse_split ([0 -2 -3 -4], 1, B), [0; -1e-20])
%!test
%! warning ("off", "potable:collapse_split:unreached", "local");
%! assert (collapse_split ([1 2 3 4], 1, struct ("small", int32 ([0 1]), "diff", int32 ([]))), [-1e-20; -1e-20]);
%!test
%! warning ("off", "potable:collapse_split:unreached", "local");
%! assert (collapse_split ([1 2 3 4], 0, struct ("small", int32 ([]), "diff", int32 ([0 1]))), zeros (0, 1));
## bases need not ascend
%!assert (collapse_split ([1 2 3 4], 0, struct ("small", int32 ([2 0]), "diff", int32 ([0 1]))), [7; 3])
%!assert (collapse_split ([1 2 3 4], 0.9, B), [3; 7])
%!assert (collapse_split ([1 2 3 4], -1, B), [2; 4])

## lenient: maps and tables of another pair pass without an error, as the help says
%!test
%! warning ("off", "potable:collapse_split:unreached", "local");
%! assert (collapse_split (1:8, 0, build_splitmap ([1 2], 2, [2 2])), [3; 7]);

%!warning id=potable:collapse_split:unreached collapse_split (1:8, 0, build_splitmap ([1 2], 2, [2 2]));
%!warning id=potable:collapse_split:overlap collapse_split (1:4, 0, struct ("small", int32 ([0 1]), "diff", int32 ([0 1])));
%!warning id=potable:collapse_split:structArray collapse_split (1:4, 0, struct ("small", {int32([0 2]), 1}, "diff", {int32([0 1]), 2}));
%!warning id=potable:collapse_split:extraInputs collapse_split (1:4, 0, B, 1);
%!error id=potable:collapse_split:badFlag collapse_split (1:4, NaN, B)
%!error id=potable:collapse_split:notStruct collapse_split (1:4, 0, int32 ([0 1]))
%!error id=potable:collapse_split:mapRange collapse_split (1:3, 0, B)

%!demo
%! ## P(A, C) from a joint over A (2), B (3), C (2)
%! map = build_splitmap ([1 2 3], [1 3], [2 3 2]);
%! reshape (collapse_split (reshape (1:12, 2, 3, 2) / 78, 0, map), 2, 2)
