% SPDX-License-Identifier: BSD-3-Clause

% COLLAPSE_FULL  Marginalise a table onto a smaller one through a full map, by sum or maximum.  -*- texinfo -*-
% @deftypefn {} {@var{s} =} collapse_full (@var{big}, @var{maxflag}, @var{map})
% Marginalise a table onto a smaller one through a full map, by sum or
% maximum.
%
% @var{big} is a real double table and @var{map} its int32 full map onto a
% small table of M cells, exactly as @code{build_fullmap} returns it: M rows
% by N/M columns, element c holding the 0-based small cell of big cell c.
% @var{maxflag} is a real numeric or logical scalar: 0 (or anything that
% truncates to 0, such as 0.9) sums, anything else (1, -1, true) takes the
% maximum.  The result @var{s} is a new M-by-1 double column: @var{s}(k) is
% the sum, or the maximum, of the big cells whose map element is k - 1.
% Big cells beyond @code{numel (@var{map})} are not read.
%
% Traps:
% @itemize
% @item
% The maximum starts from 0, the value the new column holds: a block whose
% cells are all negative (log-space tables, say) gives 0, not its largest
% cell.  @code{collapse_pattern} does the same; @code{collapse_split}
% starts from -1e-20 instead, so the map kinds disagree on such blocks.
% For such tables subtract the smallest cell first, so that no cell is
% negative, and add it back to the result:
% @code{collapse_full (T - min (T(:)), 1, map) + min (T(:))}.
% @item
% The length of @var{s} is the map's row count, not the largest map value.
% A flattened map @code{@var{map}(:)} has N rows and gives N cells (the
% marginal padded with zeros), with the warning @code{emptyRows};
% @code{@var{map}(:).'} has one row, so every map value above 0 is out of
% range (error @code{mapRange}).  Keep the shape @code{build_fullmap}
% returns, or restore it with @code{reshape (@var{map}, M, [])}.
% @item
% A NaN big cell makes its sum NaN.  In the maximum a NaN cell is taken
% when met, and the next cell of the block replaces it whatever its value.
% @item
% A big table with more cells than the map has elements (a map made for
% a smaller table) is accepted, and only its first @code{numel (@var{map})}
% cells are collapsed, with the warning @code{unreached}:
% @code{collapse_full (1:8, 0, build_fullmap ([1 2], 2, [2 2]))} returns
% @code{[3; 7]} and warns.  A map longer than the table is an
% error (@code{mapLength}).
% @end itemize
%
% Errors (identifier @code{potable:collapse_full:@var{reason}}):
% @code{nargin}; @code{nargout} (more than one output); @code{notRealDouble}
% (@var{big}); @code{badFlag} (not a real scalar, or NaN); @code{notInt32};
% @code{mapLength} (more map elements than big cells); @code{mapRange} (a
% map value below 0 or not below the map's row count).
%
% Warnings (identifier @code{potable:collapse_full:@var{reason}}, each at most once
% per call; the result is as without the warning, and
% @code{warning ("off", @var{id})} silences it): @code{extraInputs} (inputs after the third, ignored);
% @code{unreached} (more big cells than map elements: the cells past the
% map are left out); @code{emptyRows} (the largest map value is below the
% map's last row, so the result's cells past it are 0: a flattened map).
%
% @example
% @group
% map = build_fullmap ([1 2 3], [1 3], [2 3 2]);   % A, B, C onto A, C
% collapse_full (1:12, 0, map)
%   @result{} ans =
%          9
%         12
%         27
%         30
% @end group
% @end example
%
% @seealso{build_fullmap, spread_mul_full, collapse_pattern, collapse_split}
% @end deftypefn

%!shared map
%! map = build_fullmap ([1 2 3], [1 3], [2 3 2]);

%!assert (collapse_full ([1 2 3 4], 0, int32 ([0 0; 1 1])), [4; 6])
%!assert (collapse_full ([1 2 3 4], 0, int32 ([0 1; 0 1])), [3; 7])
%!assert (collapse_full ([1 2 3 4], 1, int32 ([0 1; 0 1])), [2; 4])
%!assert (collapse_full (1:12, true, map), [5; 6; 11; 12])
## flag truncation: 0.9 and -0.5 sum; -1 and 2 take the maximum
%!assert (collapse_full ([1 2 3 4], 0.9, int32 ([0 1; 0 1])), [3; 7])
%!assert (collapse_full ([1 2 3 4], -0.5, int32 ([0 1; 0 1])), [3; 7])
%!assert (collapse_full ([1 2 3 4], -1, int32 ([0 1; 0 1])), [2; 4])
## the maximum starts from 0
%!assert (collapse_full (-[1 2 3 4], 1, int32 ([0 1; 0 1])), [0; 0])
## the result's length is the map's row count; rows past the largest value warn
%!test
%! warning ("off", "potable:collapse_full:emptyRows", "local");
%! assert (collapse_full (1:12, 0, map(:)), [9; 12; 27; 30; zeros(8, 1)]);
%!assert (collapse_full (1:12, 0, reshape (map(:), 4, [])), [9; 12; 27; 30])
%!warning id=potable:collapse_full:emptyRows collapse_full (1:12, 0, map(:));
%!warning id=potable:collapse_full:emptyRows collapse_full (1:4, 1, int32 ([1; 0; 1; 0]));
## lenient: maps and tables of another pair pass without an error, as the help says
%!test
%! warning ("off", "potable:collapse_full:unreached", "local");
%! assert (collapse_full (1:8, 0, build_fullmap ([1 2], 2, [2 2])), [3; 7]);

%!error <beyond the map's rows> collapse_full (1:12, 0, map(:).')
## the marginal of a potential agrees with summing the reshaped table
%!test
%! T = rand (2, 3, 2);
%! assert (collapse_full (T, 0, map), reshape (sum (T, 2), 4, 1), 1e-15);
%! assert (collapse_full (T, 1, map), reshape (max (T, [], 2), 4, 1));

%!warning id=potable:collapse_full:unreached collapse_full (1:8, 0, build_fullmap ([1 2], 2, [2 2]));
%!warning id=potable:collapse_full:extraInputs collapse_full (1:4, 0, int32 ([0 0; 1 1]), 1);
%!error id=potable:collapse_full:badFlag collapse_full (1:4, NaN, int32 ([0 0 1 1]))
%!error id=potable:collapse_full:badFlag collapse_full (1:4, [0 1], int32 ([0 0 1 1]))
%!error id=potable:collapse_full:notInt32 collapse_full (1:4, 0, [0 0; 1 1])
%!error id=potable:collapse_full:mapLength collapse_full (1:3, 0, int32 ([0 0; 1 1]))
%!error id=potable:collapse_full:mapRange collapse_full (1:4, 0, int32 ([0 -1; 1 1]))

%!demo
%! ## P(A, C) and max over B, from a joint over A (2), B (3), C (2)
%! map = build_fullmap ([1 2 3], [1 3], [2 3 2]);
%! joint = reshape (1:12, 2, 3, 2) / 78;
%! pac = reshape (collapse_full (joint, 0, map), 2, 2)
%! mac = reshape (collapse_full (joint, 1, map), 2, 2)
