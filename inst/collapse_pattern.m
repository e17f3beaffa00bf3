% SPDX-License-Identifier: BSD-3-Clause

% COLLAPSE_PATTERN  Marginalise a table onto a smaller one through a pattern map, by sum or maximum.  -*- texinfo -*-
% @deftypefn {} {@var{s} =} collapse_pattern (@var{big}, @var{maxflag}, @var{map})
% Marginalise a table onto a smaller one through a pattern map, by sum or
% maximum.
%
% @var{big} is a real double table of N cells and @var{map} the int32
% pattern map of a pair, as @code{build_patternmap} makes it (the K
% ascending offsets of one block; see @code{spread_mul_pattern} for the walk
% that finds the blocks).  @var{maxflag} is a real numeric or logical
% scalar: 0 (or anything that truncates to 0) sums, anything else takes the
% maximum.  The result @var{s} is a new double column of floor(N/K) cells,
% one per block, in the small table's order.
%
% Traps:
% @itemize
% @item
% The maximum starts from 0: a block whose cells are all negative gives 0.
% @code{collapse_full} does the same, @code{collapse_split} starts from
% -1e-20.  For tables that may be negative, subtract the smallest cell
% first and add it back to the result.
% @item
% A one-element map returns @var{big} itself, in its own shape and not as a
% column, for either flag (every block is one cell).  A map as long as the
% table returns the 1-by-1 sum or maximum of all cells, with the warning
% @code{singleBlock} unless the map runs from 0 to N-1: a full map passed
% as a pattern map, @code{collapse_pattern (1:12, 0, build_fullmap ([1 2
% 3], [1 3], [2 3 2]))}, returns 78 and warns.  A longer map returns a
% 0-by-1 column and warns @code{unreached}.
% @item
% A map whose blocks overlap (@code{[0 2 6]} for a 2-by-3-by-2 table) or
% that repeats an offset (@code{[0 0 2]}) would count cells twice, and
% the call fails with @code{overlap}; build maps with
% @code{build_patternmap}.
% @item
% A map made for a smaller table returns more cells, one per block of the
% whole big table: @code{collapse_pattern (1:8, 0, build_patternmap ([1 2],
% 2, [2 2]))} returns @code{[3; 7; 11; 15]}, and when N is not a multiple
% of K the last cells are not read, with the warning @code{unreached}
% (@code{collapse_pattern (1:7, 0, int32 ([0 1]))} returns @code{[3; 7;
% 11]}).  With the tables passed the wrong way
% round, @code{collapse_pattern ([10 100], 0, int32 ([0 1]))} is one block
% and returns @code{110}.
% @end itemize
%
% Errors (identifier @code{potable:collapse_pattern:@var{reason}}):
% @code{nargin}; @code{nargout} (more than one output);
% @code{notRealDouble}; @code{badFlag}; @code{notInt32}; @code{emptyMap};
% @code{mapRange}; @code{walkRange}; @code{overlap} (see
% @code{spread_mul_pattern}).
%
% Warnings (identifier @code{potable:collapse_pattern:@var{reason}}, each at most once
% per call; the result is as without the warning, and
% @code{warning ("off", @var{id})} silences it): @code{extraInputs} (inputs after the third, ignored);
% @code{singleBlock}; @code{unreached} (see above).
%
% @example
% @group
% collapse_pattern (1:12, 0, build_patternmap ([1 2 3], [1 3], [2 3 2]))
%   @result{} ans =
%          9
%         12
%         27
%         30
% @end group
% @end example
%
% @seealso{build_patternmap, spread_mul_pattern, collapse_full, collapse_split}
% @end deftypefn

%!assert (collapse_pattern ([1 2 3 4], 0, int32 ([0 1])), [3; 7])
%!assert (collapse_pattern ([1 2 3 4], 1, int32 ([0 1])), [2; 4])
%!assert (collapse_pattern ([1 2 3 4], 0, int32 ([0 2])), [4; 6])
%!assert (collapse_pattern ([1 2 3 4], 1, int32 ([0 2])), [3; 4])
%!assert (collapse_pattern (-[1 2 3 4], 1, int32 ([0 2])), [0; 0])
%!assert (collapse_pattern (1:12, 0, int32 ([0 2 4])), [9; 12; 27; 30])
## shortcuts: the table itself, one cell, no cell
%!assert (collapse_pattern ([1 2; 3 4], 1, int32 (5)), [1 2; 3 4])
%!assert (collapse_pattern ([1 2 3 4], 0, int32 (0:3)), 10)
%!assert (collapse_pattern ([1 2 3 4], 1, int32 (0:3)), 4)
%!test
%! warning ("off", "potable:collapse_pattern:unreached", "local");
%! assert (collapse_pattern ([1 2 3 4], 0, int32 (0:4)), zeros (0, 1));
%!test
%! warning ("off", "potable:collapse_pattern:unreached", "local");
%! assert (collapse_pattern (1:5, 0, int32 ([0 1])), [3; 7]);

## lenient: maps and tables of another pair pass without an error, as the help says
%!assert (collapse_pattern (1:8, 0, build_patternmap ([1 2], 2, [2 2])), [3; 7; 11; 15])
%!test
%! warning ("off", "potable:collapse_pattern:unreached", "local");
%! assert (collapse_pattern (1:7, 0, int32 ([0 1])), [3; 7; 11]);
%!assert (collapse_pattern ([10 100], 0, int32 ([0 1])), 110)

%!warning id=potable:collapse_pattern:singleBlock collapse_pattern (1:12, 0, build_fullmap ([1 2 3], [1 3], [2 3 2]));
%!warning id=potable:collapse_pattern:unreached collapse_pattern (1:7, 0, int32 ([0 1]));
%!warning id=potable:collapse_pattern:extraInputs collapse_pattern (1:4, 0, int32 ([0 1]), 1);
%!error id=potable:collapse_pattern:overlap collapse_pattern (1:12, 0, int32 ([0 0 2]))
%!error id=potable:collapse_pattern:overlap collapse_pattern (1:12, 0, int32 ([0 2 6]))
%!error id=potable:collapse_pattern:badFlag collapse_pattern (1:4, "x", int32 ([0 1]))
%!error id=potable:collapse_pattern:emptyMap collapse_pattern (1:4, 0, int32 ([]))
%!error id=potable:collapse_pattern:mapRange collapse_pattern (1:4, 0, int32 ([0 9]))
%!error id=potable:collapse_pattern:walkRange collapse_pattern (1:6, 0, int32 ([0 4]))

%!demo
%! ## max-marginal of a log-space table: the maximum starts from 0, so
%! ## shift the table to non-negative cells first
%! map = build_patternmap ([1 2], 1, [2 2]);
%! logT = log ([0.1 0.3 0.2 0.4]);
%! collapse_pattern (logT, 1, map)                      % all zeros
%! lo = min (logT);
%! collapse_pattern (logT - lo, 1, map) + lo            % log ([0.2; 0.4])
