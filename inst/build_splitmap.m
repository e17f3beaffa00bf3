% SPDX-License-Identifier: BSD-3-Clause

% BUILD_SPLITMAP  Split map (block starts and offsets) of a table onto a smaller one.  -*- texinfo -*-
% @deftypefn {} {@var{map} =} build_splitmap (@var{bigdomain}, @var{smalldomain}, @var{sizes})
% Split map (block starts and offsets) of a table onto a smaller one.
%
% The arguments are those of @code{build_fullmap}, with the same checks:
% @var{bigdomain} and @var{smalldomain} list variable identifiers (whole
% numbers from 1 to @code{numel (@var{sizes})}, none repeated, the small
% ones a subset of the big ones), and @code{@var{sizes}(v)} is the state
% count of variable v, indexed by identifier.  As for @code{build_fullmap},
% the small table is laid out in the order its variables take in
% @var{bigdomain}; the order of @var{smalldomain} does not matter.
%
% The result @var{map} is a 1-by-1 struct with two int32 rows:
% @code{small}, 1-by-M, the 0-based number of the first big cell of each
% small cell's block, in small-cell order; and @code{diff}, 1-by-K with
% K = N/M, the 0-based offsets of a block's cells from its first cell,
% ascending (the pattern map of the pair).  Big cell
% @code{small(s) + diff(d)} belongs to small cell s.  It serves
% @code{spread_mul_split}, @code{spread_div_split} and
% @code{collapse_split}, and costs 4 bytes per small cell and per block
% cell.
%
% Errors (identifier @code{potable:build_splitmap:@var{reason}}): those of
% @code{build_fullmap}.  Warnings: those of @code{build_fullmap} too (a
% state count that is not whole, truncated, @code{notWholeSize}; inputs after
% the third, @code{extraInputs}).
%
% @example
% @group
% map = build_splitmap ([1 2 3], [1 3], [2 3 2])
%   @result{} map =
%         scalar structure containing the fields:
%           small =
%             0  1  6  7
%           diff =
%             0  2  4
% @end group
% @end example
%
% @seealso{build_fullmap, build_patternmap, spread_mul_split, spread_div_split, collapse_split}
% @end deftypefn

%!function check (big, small, sizes, bases, diff)
%!  map = build_splitmap (big, small, sizes);
%!  assert (fieldnames (map), {"small"; "diff"});
%!  assert (map.small, int32 (bases));
%!  assert (map.diff, int32 (diff));
%!endfunction

%!test check ([1 2 3], [1 3], [2 3 2], [0 1 6 7], [0 2 4])
%!test check ([1 2 3], [3 1], [2 3 2], [0 1 6 7], [0 2 4])
%!test check ([1 2], 2, [2 2], [0 2], [0 1])
%!test check ([1 2], 1, [2 2], [0 1], [0 2])
%!test check ([1 2 3], [], [2 3 2], 0, 0:11)
%!test check ([1 2 3], [2 3 1], [2 3 2], 0:11, 0)
%!test check ([], [], [], 0, 0)
%!test check ([2 5], 5, [9 3 9 9 2], [0 3], [0 1 2])
## every big cell in exactly one block, in the full map's small cell
%!test
%! full = build_fullmap ([4 1 3 2], [2 4], [2 3 2 4]);
%! map = build_splitmap ([4 1 3 2], [2 4], [2 3 2 4]);
%! cells = double (map.small(:)) + double (map.diff);
%! assert (sort (cells(:)).', 0:numel (full) - 1);
%! assert (double (full(cells + 1)), repmat ((0:rows (full) - 1).', 1, numel (map.diff)));

%!warning id=potable:build_splitmap:notWholeSize build_splitmap ([1 2 3], [1 3], [2 3.5 2]);
%!warning id=potable:build_splitmap:extraInputs build_splitmap ([1 2 3], [1 3], [2 3 2], 1);
%!error id=potable:build_splitmap:nargin build_splitmap ([1 2], 1)
%!error id=potable:build_splitmap:nargout [a, b] = build_splitmap ([1 2], 1, [2 2]);
%!error id=potable:build_splitmap:notRealDouble build_splitmap ([1 2], 1, single ([2 2]))
%!error id=potable:build_splitmap:badId build_splitmap ([0 1], 1, [2 2])
%!error id=potable:build_splitmap:notInDomain build_splitmap ([1 2], 3, [2 2 2])
%!error id=potable:build_splitmap:repeatedId build_splitmap ([1 2], [2 2], [2 2])
%!error id=potable:build_splitmap:badSize build_splitmap ([1 2], 1, [2 NaN])
%!error id=potable:build_splitmap:tooManyCells build_splitmap (1, 1, Inf)

%!demo
%! ## the max-marginal over B of a table over A (2), B (3), C (2)
%! map = build_splitmap ([1 2 3], [1 3], [2 3 2])
%! joint = reshape (1:12, 2, 3, 2);
%! collapse_split (joint, 1, map)
