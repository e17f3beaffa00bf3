% SPDX-License-Identifier: BSD-3-Clause

% SPREAD_MUL_FULL  Multiply a table by a smaller one through a full map.  -*- texinfo -*-
% @deftypefn {} {@var{r} =} spread_mul_full (@var{big}, @var{small}, @var{map})
% Multiply a table by a smaller one through a full map.
%
% @var{big} is a real double array of N cells (a table, first variable
% fastest) and @var{small} a real double array over a subset of its
% variables, laid out as the map says: for maps from @code{build_fullmap},
% in the order its variables take in the big table, whatever order the
% small domain was listed in.  @var{map} is the int32 full map of the pair, as
% @code{build_fullmap} makes it: element c holds the 0-based cell of
% @var{small} that big cell c (counting from 0) projects onto.  The result
% @var{r} has the class and shape of @var{big}, with
% @code{@var{r}(c) = @var{big}(c) * @var{small}(double (@var{map}(c)) + 1)}.
% The map's shape does not matter here.  A map of one element multiplies
% every cell by the one small cell it names.  The inputs are never changed.
%
% @var{map} must be int32 (a double map is an error, not converted), with at
% least N elements (further ones are not read) or exactly one, each from 0
% to @code{numel (@var{small}) - 1}.
%
% Traps:
% @itemize
% @item
% A map with more elements than @var{big} has cells is accepted, and
% only its first N elements are read, with the warning @code{longMap}.  So
% the tables passed the wrong way round, @code{spread_mul_full (@var{msg},
% @var{T}, @var{map})} with the map made for @var{T}, give a result of
% @code{numel (@var{msg})} cells: @code{spread_mul_full ([10 100], 1:4,
% build_fullmap ([1 2], 2, [2 2]))} returns @code{[10 100]} and warns.  The
% big table comes first.
% @item
% A small table longer than the map needs is accepted; its cells that
% no map element names are not read: @code{spread_mul_full (1:4, [10 100
% 1000], build_fullmap ([1 2], 2, [2 2]))} returns @code{[10 20 300
% 400]}.
% @end itemize
%
% Errors (identifier @code{potable:spread_mul_full:@var{reason}}):
% @code{nargin}; @code{nargout} (more than one output); @code{notRealDouble}
% (@var{big} or @var{small}); @code{notInt32} (@var{map}); @code{mapLength}
% (fewer map elements than big cells); @code{mapRange} (a map value outside
% the small table).
%
% Warnings (identifier @code{potable:spread_mul_full:@var{reason}}, each at most once
% per call; the result is as without the warning, and
% @code{warning ("off", @var{id})} silences it): @code{extraInputs} (inputs after the third, ignored);
% @code{longMap} (more map elements than big cells).
%
% @example
% @group
% map = build_fullmap ([1 2], 2, [2 2]);   % a table over A, B onto B
% spread_mul_full ([1 2 3 4], [10 100], map)
%   @result{} ans =
%         10    20   300   400
% @end group
% @end example
%
% @seealso{build_fullmap, spread_div_full, collapse_full, spread_mul_pattern, spread_mul_split, factor_product}
% @end deftypefn

%!shared map
%! map = build_fullmap ([1 2 3], [1 3], [2 3 2]);

%!assert (spread_mul_full ([1 2 3 4], [10 100], int32 ([0 0 1 1])), [10 20 300 400])
%!assert (spread_mul_full (1:12, [1 10 100 1000], map), (1:12) .* [1 10 1 10 1 10 100 1000 100 1000 100 1000])
## the result keeps the big table's shape; the map's shape does not matter
%!assert (spread_mul_full (reshape (1:12, 2, 3, 2), 1:4, map(:).'), reshape ((1:12) .* [1 2 1 2 1 2 3 4 3 4 3 4], 2, 3, 2))
## one map element: every cell times the one small cell it names
%!assert (spread_mul_full ([1 2; 3 4], [5 6], int32 (1)), [6 12; 18 24])
## agrees with factor_product
%!test
%! big = struct ("domain", [1 2 3], "sizes", [2 3 2], "T", rand (1, 12));
%! small = struct ("domain", [1 3], "sizes", [2 2], "T", rand (1, 4));
%! assert (spread_mul_full (big.T, small.T, map), factor_product (big, small).T);

## lenient: maps and tables of another pair pass without an error, as the help says
%!test
%! warning ("off", "potable:spread_mul_full:longMap", "local");
%! assert (spread_mul_full ([10 100], 1:4, build_fullmap ([1 2], 2, [2 2])), [10 100]);
%!assert (spread_mul_full (1:4, [10 100 1000], build_fullmap ([1 2], 2, [2 2])), [10 20 300 400])

%!warning id=potable:spread_mul_full:longMap spread_mul_full ([10 100], 1:4, build_fullmap ([1 2], 2, [2 2]));
%!warning id=potable:spread_mul_full:extraInputs spread_mul_full (1:4, [10 100], build_fullmap ([1 2], 2, [2 2]), 7);
%!error id=potable:spread_mul_full:notInt32 spread_mul_full ([1 2 3 4], [10 100], [0 0 1 1])
%!error id=potable:spread_mul_full:mapLength spread_mul_full ([1 2 3 4], [10 100], int32 ([0 0 1]))
%!error <map value 2 at element 4 is beyond the small table's 2 cells> spread_mul_full ([1 2 3 4], [10 100], int32 ([0 0 1 2]))
%!error id=potable:spread_mul_full:mapRange spread_mul_full ([1 2 3 4], [10 100], int32 ([0 -1 1 1]))
%!error id=potable:spread_mul_full:notRealDouble spread_mul_full (single ([1 2 3 4]), [10 100], int32 ([0 0 1 1]))
%!error id=potable:spread_mul_full:nargin spread_mul_full ([1 2 3 4], [10 100])

%!demo
%! ## the joint over A (2), B (3), C (2) times a factor over A and C
%! map = build_fullmap ([1 2 3], [1 3], [2 3 2])
%! joint = spread_mul_full (ones (2, 3, 2), [1 2 3 4], map)
