% SPDX-License-Identifier: BSD-3-Clause

% SPREAD_MUL_SPLIT  Multiply a table by a smaller one through a split map.  -*- texinfo -*-
% @deftypefn {} {@var{r} =} spread_mul_split (@var{big}, @var{small}, @var{map})
% Multiply a table by a smaller one through a split map.
%
% @var{big} is a real double table of N cells (first variable fastest) and
% @var{small} a real double table of M cells over a subset of its variables,
% laid out in the order those variables take in the big table.  @var{map} is
% the split map of the pair, as @code{build_splitmap} makes it: a struct
% (only element 1 is read) with two int32 fields of any shape,
% @code{small}, the 0-based big cell at which the block of each small cell
% begins (M entries, in small-cell order), and @code{diff}, the 0-based
% offsets of a block's cells from its first cell (N/M entries, the same for
% every block).  Big cell @code{small(s) + diff(d)} belongs to small cell s.
% The result @var{r} has the class and shape of @var{big}, each cell that a
% block names multiplied by that block's small cell; cells that no block
% names keep their values, and a cell named by two blocks is multiplied by
% both.  The inputs are never changed.
%
% As every block's start is listed, a split map needs no walk and no
% scratch memory, and its blocks may come in any order.
%
% Traps:
% @itemize
% @item
% A split map made for a smaller table leaves the big cells beyond its
% blocks as they are: @code{spread_mul_split (1:8, [10 100],
% build_splitmap ([1 2], 2, [2 2]))} returns @code{[10 20 300 400 5 6 7
% 8]}, with the warning @code{unreached}.
% @item
% Blocks that share cells apply every one of their small cells to them,
% with the warning @code{overlap}: @code{spread_mul_split (1:4, [10 100],
% struct ("small", int32 ([0 0]), "diff", int32 ([0 1])))} returns
% @code{[1000 2000 3 4]}, cells 1 and 2 multiplied by both.
% @item
% A small table with more cells than @code{small} has entries is
% accepted; its further cells are not read.
% @end itemize
%
% Errors (identifier @code{potable:spread_mul_split:@var{reason}}):
% @code{nargin}; @code{nargout} (more than one output);
% @code{notRealDouble}; @code{notStruct}; @code{missingField};
% @code{notInt32} (a field of another class); @code{mapRange} (a base plus
% an offset outside the big table); @code{smallLength} (fewer small cells
% than bases).
%
% Warnings (identifier @code{potable:spread_mul_split:@var{reason}}, each at most once
% per call; the result is as without the warning, and
% @code{warning ("off", @var{id})} silences it): @code{extraInputs} (inputs after the third, ignored);
% @code{structArray} (a split map of more than one element: the first is
% read); @code{unreached}; @code{overlap} (see above).
%
% @example
% @group
% map = build_splitmap ([1 2], 2, [2 2])      % a table over A, B onto B
%   @result{} map =
%         scalar structure containing the fields:
%           small =
%             0  2
%           diff =
%             0  1
% spread_mul_split ([1 2 3 4], [10 100], map)
%   @result{} ans =
%         10    20   300   400
% @end group
% @end example
%
% @seealso{build_splitmap, spread_div_split, collapse_split, spread_mul_full, spread_mul_pattern}
% @end deftypefn

%!function m = split (small, diff)
%!  m = struct ("small", int32 (small), "diff", int32 (diff));
%!endfunction

%!assert (spread_mul_split ([1 2 3 4], [10 100], split ([0 2], [0 1])), [10 20 300 400])
%!assert (spread_mul_split ([1 2 3 4], [10 100], split ([0 1], [0 2])), [10 200 30 400])
## bases in any order; cells no block names are left alone
%!assert (spread_mul_split ([1 2 3 4], [10 100], split ([2 0], [0 1])), [100 200 30 40])
%!test
%! warning ("off", "potable:spread_mul_split:overlap", "local");
%! assert (spread_mul_split ([1 2 3 4], [10 100], split ([0 0], [0 1])), [1000 2000 3 4]);
%!test
%! warning ("off", "potable:spread_mul_split:unreached", "local");
%! assert (spread_mul_split ([1 2; 3 4], [10 100], split ([], [0 1])), [1 2; 3 4]);
## only the first element of a struct array
%!test
%! warning ("off", "potable:spread_mul_split:structArray", "local");
%! assert (spread_mul_split ([1 2 3 4], [10 100], struct ("small", {int32([0 2]), 1}, "diff", {int32([0 1]), 2})), [10 20 300 400]);

## lenient: maps and tables of another pair pass without an error, as the help says
%!test
%! warning ("off", "potable:spread_mul_split:unreached", "local");
%! assert (spread_mul_split (1:8, [10 100], build_splitmap ([1 2], 2, [2 2])), [10 20 300 400 5 6 7 8]);
%!assert (spread_mul_split (1:4, [10 100 1000], build_splitmap ([1 2], 2, [2 2])), [10 20 300 400])

%!warning id=potable:spread_mul_split:unreached spread_mul_split (1:8, [10 100], build_splitmap ([1 2], 2, [2 2]));
%!warning id=potable:spread_mul_split:overlap spread_mul_split (1:4, [10 100], split ([0 0], [0 1]));
%!warning id=potable:spread_mul_split:structArray spread_mul_split (1:4, [10 100], [split([0 2], [0 1]), split([0 2], [0 1])]);
%!warning id=potable:spread_mul_split:extraInputs spread_mul_split (1:4, [10 100], split ([0 2], [0 1]), 1);
%!error id=potable:spread_mul_split:mapRange spread_mul_split (1:4, [1 2], split ([0 3], [0 1]))
%!error id=potable:spread_mul_split:mapRange spread_mul_split (1:4, [1 2], split ([0 2], [-1 0]))
%!error id=potable:spread_mul_split:notInt32 spread_mul_split (1:4, [1 2], struct ("small", [0 2], "diff", int32 ([0 1])))
%!error id=potable:spread_mul_split:missingField spread_mul_split (1:4, [1 2], struct ("small", int32 ([0 2])))
%!error id=potable:spread_mul_split:notStruct spread_mul_split (1:4, [1 2], int32 ([0 2]))
%!error id=potable:spread_mul_split:smallLength spread_mul_split (1:4, 1, split ([0 2], [0 1]))

%!demo
%! ## a table over A (2), B (3), C (2) times a factor over A and C
%! map = build_splitmap ([1 2 3], [1 3], [2 3 2])
%! spread_mul_split (ones (2, 3, 2), [1 2 3 4], map)
