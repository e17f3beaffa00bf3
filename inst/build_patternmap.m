% SPDX-License-Identifier: BSD-3-Clause

% BUILD_PATTERNMAP  Pattern map (the offsets of one block) of a table onto a smaller one.  -*- texinfo -*-
% @deftypefn {} {@var{map} =} build_patternmap (@var{bigdomain}, @var{smalldomain}, @var{sizes})
% Pattern map (the offsets of one block) of a table onto a smaller one.
%
% The arguments are those of @code{build_fullmap}, with the same checks:
% @var{bigdomain} and @var{smalldomain} list variable identifiers (whole
% numbers from 1 to @code{numel (@var{sizes})}, none repeated, the small
% ones a subset of the big ones), and @code{@var{sizes}(v)} is the state
% count of variable v, indexed by identifier.
%
% The result @var{map} is a 1-by-K int32 row, K = N/M (the big table's
% cells per small cell): the 0-based numbers, ascending, of the big cells
% whose coordinate is 0 on every small variable, that is, the block of
% small cell 0 as offsets from its first cell.  It serves
% @code{spread_mul_pattern}, @code{spread_div_pattern} and
% @code{collapse_pattern}, which find the other blocks themselves.  It
% costs 4 bytes per block cell, against 4 per big cell for a full map.
%
% A pattern map only serves a small table laid out in the order its
% variables take in @var{bigdomain}: the kernels pair the blocks with small
% cells in big-cell order.  So @var{smalldomain} must list its variables in
% that same relative order; any other order is an error (@code{smallOrder})
% rather than a map that would pair cells wrongly.  Use
% @code{build_fullmap} or @code{build_splitmap}, which take the small
% domain in any order, or list it in the big domain's order.
%
% Errors (identifier @code{potable:build_patternmap:@var{reason}}): those of
% @code{build_fullmap} (@code{nargin}, @code{nargout}, @code{notRealDouble},
% @code{badId}, @code{repeatedId}, @code{notInDomain}, @code{badSize},
% @code{tooManyCells}) and @code{smallOrder}.
%
% Warnings: those of @code{build_fullmap} (a state count that is not whole,
% truncated, @code{notWholeSize}; inputs after the third, @code{extraInputs}),
% with identifiers @code{potable:build_patternmap:@var{reason}}.
%
% @example
% @group
% map = build_patternmap ([1 2 3], [1 3], [2 3 2])
%   @result{} map =
%         0  2  4
% @end group
% @end example
%
% @seealso{build_fullmap, build_splitmap, spread_mul_pattern, spread_div_pattern, collapse_pattern}
% @end deftypefn

%!assert (build_patternmap ([1 2 3], [1 3], [2 3 2]), int32 ([0 2 4]))
%!assert (build_patternmap ([1 2], 2, [2 2]), int32 ([0 1]))
%!assert (build_patternmap ([1 2], 1, [2 2]), int32 ([0 2]))
%!assert (build_patternmap ([1 2 3], [], [2 3 2]), int32 (0:11))
%!assert (build_patternmap ([1 2 3], [1 2 3], [2 3 2]), int32 (0))
%!assert (build_patternmap ([], [], []), int32 (0))
%!assert (build_patternmap ([2 5], 5, [9 3 9 9 2]), int32 ([0 1 2]))
%!assert (class (build_patternmap ([1 2], 1, [2 2])), "int32")
## the map is the block of small cell 0 in the full map
%!test
%! full = build_fullmap ([4 1 3 2], [1 2], [2 3 2 4]);
%! assert (build_patternmap ([4 1 3 2], [1 2], [2 3 2 4]), int32 (find (full(:) == 0).' - 1));

## the small domain must follow the big domain's order
%!error id=potable:build_patternmap:smallOrder build_patternmap ([1 2 3], [3 1], [2 3 2])
%!error <lists variable 3 .* before variable 1> build_patternmap ([1 2 3], [3 1], [2 3 2])
%!assert (build_patternmap ([3 2 1], [3 1], [2 3 2]), int32 ([0 2 4]))

%!warning id=potable:build_patternmap:notWholeSize build_patternmap ([1 2 3], [1 3], [2 3.5 2]);
%!warning id=potable:build_patternmap:extraInputs build_patternmap ([1 2 3], [1 3], [2 3 2], 1);
%!error id=potable:build_patternmap:nargin build_patternmap ([1 2], 1)
%!error id=potable:build_patternmap:nargout [a, b] = build_patternmap ([1 2], 1, [2 2]);
%!error id=potable:build_patternmap:notRealDouble build_patternmap ([1 2], int32 (1), [2 2])
%!error id=potable:build_patternmap:badId build_patternmap ([1 3], 1, [2 2])
%!error id=potable:build_patternmap:notInDomain build_patternmap ([1 2], 3, [2 2 2])
%!error id=potable:build_patternmap:repeatedId build_patternmap ([1 2 1], 1, [2 2])
%!error id=potable:build_patternmap:badSize build_patternmap ([1 2], 1, [2 0])
%!error id=potable:build_patternmap:tooManyCells build_patternmap ([1 2 3], 1, [65536 32768 1])

%!demo
%! ## one map for every table over A (2), B (3), C (2) and its factor over A, C
%! map = build_patternmap ([1 2 3], [1 3], [2 3 2])
%! joint = reshape (1:12, 2, 3, 2);
%! pac = collapse_pattern (joint, 0, map)
%! isequal (pac, collapse_full (joint, 0, build_fullmap ([1 2 3], [1 3], [2 3 2])))
