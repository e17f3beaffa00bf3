% SPDX-License-Identifier: BSD-3-Clause

% SPREAD_MUL_PATTERN  Multiply a table by a smaller one through a pattern map.  -*- texinfo -*-
% @deftypefn {} {@var{r} =} spread_mul_pattern (@var{big}, @var{small}, @var{map})
% Multiply a table by a smaller one through a pattern map.
%
% @var{big} is a real double table of N cells (first variable fastest) and
% @var{small} a real double table of M cells over a subset of its variables,
% laid out in the order those variables take in the big table.  @var{map} is
% the pattern map of the pair, as @code{build_patternmap} makes it: an int32
% array (any shape) of the K = N/M 0-based offsets, in ascending order, of
% the big cells of one block (those that agree with small cell 0 on every
% small variable) from the block's first cell.  The blocks are found by a
% walk: block k starts at the lowest big cell that no earlier block reached,
% and is paired with small cell k.  The result @var{r} has the class and
% shape of @var{big}, each cell multiplied by the small cell of its block.
% The inputs are never changed.
%
% Special maps: one element (any value) pairs big cell i with small cell i;
% as many elements as big cells makes one block, multiplied by
% @code{@var{small}(1)}; more elements than big cells leaves the table as it
% is.  When N is not a multiple of K the last N - K*floor(N/K) cells are
% left as they are.
%
% Traps:
% @itemize
% @item
% The walk pairs blocks with small cells in big-cell order, which is right
% only for a small table laid out in the order its variables take in the
% big table.  @code{build_patternmap} refuses other orders.
% @item
% A map that is not the block of a valid pair can overlap itself (such as
% @code{[0 2 6]} for a 2-by-3-by-2 table, or @code{[0 0 2]} with an offset
% repeated): the walk would reach some cells twice, and the call fails
% with @code{overlap}.  Build maps with @code{build_patternmap}.
% @item
% A map as long as the table (a full map passed as a pattern map, say) is
% taken as a single block against the first small cell, with the warning
% @code{singleBlock} unless the small table has one cell and the map
% runs from 0 to N-1: @code{spread_mul_pattern (1:12, [2 3 4 5],
% build_fullmap ([1 2 3], [1 3], [2 3 2]))} returns @code{2 * (1:12)} and
% warns.
% @item
% A small table longer than the walk needs (floor(N/K) cells) is
% accepted; its further cells are not read.
% @item
% A map made for a smaller table tiles the whole big table: the walk
% pairs floor(N/K) blocks with as many small cells (fewer is the error
% @code{smallLength}): @code{spread_mul_pattern (1:8, [10 100 1000 10000],
% build_patternmap ([1 2], 2, [2 2]))} returns @code{[10 20 300 400 5000
% 6000 70000 80000]}.  When N is not a multiple of K the last cells are
% left as they are, with the warning @code{unreached}.  With the tables
% passed the wrong way round, @code{spread_mul_pattern ([10 100], 1:4,
% int32 ([0 1]))} (the map of the 4-cell table) is one block and returns
% @code{[10 100]}, warning @code{singleBlock} for the small table's four
% cells.
% @end itemize
%
% Errors (identifier @code{potable:spread_mul_pattern:@var{reason}}):
% @code{nargin}; @code{nargout} (more than one output);
% @code{notRealDouble}; @code{notInt32}; @code{emptyMap}; @code{mapRange} (a
% negative offset, or one beyond the big table); @code{walkRange} (a block
% would reach past the table's end or finds no cell to start from);
% @code{smallLength} (fewer small cells than blocks); @code{overlap} (the
% blocks the walk finds share cells).
%
% Warnings (identifier @code{potable:spread_mul_pattern:@var{reason}}, each at most once
% per call; the result is as without the warning, and
% @code{warning ("off", @var{id})} silences it): @code{extraInputs} (inputs after the third, ignored);
% @code{singleBlock} (see above); @code{unreached} (cells that no block
% reaches, left as they are).
%
% @example
% @group
% map = build_patternmap ([1 2], 1, [2 2])    % a table over A, B onto A
%   @result{} map =
%         0  2
% spread_mul_pattern ([1 2 3 4], [10 100], map)
%   @result{} ans =
%         10   200    30   400
% @end group
% @end example
%
% @seealso{build_patternmap, spread_div_pattern, collapse_pattern, spread_mul_full, spread_mul_split}
% @end deftypefn

%!assert (spread_mul_pattern ([1 2 3 4], [10 100], int32 ([0 1])), [10 20 300 400])
%!assert (spread_mul_pattern ([1 2 3 4], [10 100], int32 ([0 2])), [10 200 30 400])
## over X (2), Y (3), Z (2) onto X, Z: blocks start at 0, 1, 6 and 7
%!assert (spread_mul_pattern (1:12, [1 10 100 1000], int32 ([0 2 4])), (1:12) .* [1 10 1 10 1 10 100 1000 100 1000 100 1000])
## shortcuts: one element, one block, no block
%!assert (spread_mul_pattern ([1 2; 3 4], [1 2 3 4], int32 (7)), [1 6; 6 16])
%!test
%! warning ("off", "potable:spread_mul_pattern:singleBlock", "local");
%! assert (spread_mul_pattern ([1 2 3 4], [5 6], int32 ([0 1 2 3])), [5 10 15 20]);
%!test
%! warning ("off", "potable:spread_mul_pattern:unreached", "local");
%! assert (spread_mul_pattern ([1 2 3 4], 5, int32 (0:4)), [1 2 3 4]);
## a fifth cell outside every block is left alone
%!test
%! warning ("off", "potable:spread_mul_pattern:unreached", "local");
%! assert (spread_mul_pattern (1:5, [10 100], int32 ([0 1])), [10 20 300 400 5]);

## lenient: maps and tables of another pair pass without an error, as the help says
%!assert (spread_mul_pattern (1:8, [10 100 1000 10000], build_patternmap ([1 2], 2, [2 2])), [10 20 300 400 5000 6000 70000 80000])
%!test
%! warning ("off", "potable:spread_mul_pattern:singleBlock", "local");
%! assert (spread_mul_pattern ([10 100], 1:4, int32 ([0 1])), [10 100]);
%!assert (spread_mul_pattern (1:4, [10 100 1000], int32 ([0 1])), [10 20 300 400])

%!assert (spread_mul_pattern ([1 2 3 4], 5, int32 (0:3)), 5 * [1 2 3 4])
%!warning id=potable:spread_mul_pattern:singleBlock spread_mul_pattern (1:12, [2 3 4 5], build_fullmap ([1 2 3], [1 3], [2 3 2]));
%!warning id=potable:spread_mul_pattern:unreached spread_mul_pattern (1:5, [10 100], int32 ([0 1]));
%!warning id=potable:spread_mul_pattern:extraInputs spread_mul_pattern (1:4, [10 100], int32 ([0 1]), 1);
%!error id=potable:spread_mul_pattern:overlap spread_mul_pattern (1:12, 1:4, int32 ([0 2 6]))
%!error id=potable:spread_mul_pattern:overlap spread_mul_pattern (1:12, 1:4, int32 ([0 0 2]))
%!error id=potable:spread_mul_pattern:emptyMap spread_mul_pattern (1:4, [1 2], int32 ([]))
%!error id=potable:spread_mul_pattern:notInt32 spread_mul_pattern (1:4, [1 2], [0 1])
%!error id=potable:spread_mul_pattern:mapRange spread_mul_pattern (1:4, [1 2], int32 ([0 -1]))
%!error id=potable:spread_mul_pattern:walkRange spread_mul_pattern (1:4, [1 2], int32 ([0 3]))
%!error id=potable:spread_mul_pattern:walkRange spread_mul_pattern (1:6, [1 2 3], int32 ([1 2]))
%!error id=potable:spread_mul_pattern:smallLength spread_mul_pattern (1:4, 1, int32 ([0 2]))

%!demo
%! ## a table over A (2), B (3), C (2) times a factor over A and C
%! map = build_patternmap ([1 2 3], [1 3], [2 3 2])
%! spread_mul_pattern (ones (2, 3, 2), [1 2 3 4], map)
