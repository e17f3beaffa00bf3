% SPDX-License-Identifier: BSD-3-Clause

% BUILD_FULLMAP  Full index map of a table onto a smaller table over a subset of its variables.  -*- texinfo -*-
% @deftypefn {} {@var{map} =} build_fullmap (@var{bigdomain}, @var{smalldomain}, @var{sizes})
% Full index map of a table onto a smaller table over a subset of its
% variables.
%
% @var{bigdomain} lists the identifiers of the big table's variables in the
% order of its dimensions (the first varies fastest), @var{smalldomain} the
% identifiers of the small table's variables, a subset of them.  Both are
% real double arrays of any shape, with whole identifiers from 1 to
% @code{numel (@var{sizes})} and none repeated.  @var{sizes} is a real double
% array indexed by identifier: @code{@var{sizes}(v)} is the number of states
% of variable v (a whole number of at least 1; entries of variables not in
% @var{bigdomain} are not read).
%
% The result @var{map} is an int32 matrix of M rows and N/M columns, where N
% and M are the cell counts of the big and the small table: element c
% (counting from 0, in storage order) holds the 0-based small cell that big
% cell c projects onto.  The shape carries meaning: @code{collapse_full}
% takes the length of its result from the row count.  An empty
% @var{smalldomain} gives a 1-by-N row of zeros.  The map serves
% @code{spread_mul_full}, @code{spread_div_full} and @code{collapse_full}.
%
% Traps:
% @itemize
% @item
% @var{sizes} is indexed by identifier, not by position in a domain: a
% record's @code{sizes}, which follow its @code{domain}, must be spread out
% first, @code{sz(rec.domain) = rec.sizes}.  So
% @code{build_fullmap ([2 1], 1, [3 2])} is the map of a table whose
% variable 2 has 2 states and variable 1 has 3: a 3-by-2 map.
% @item
% The small table is laid out in the order its variables take in
% @var{bigdomain}; the order of @var{smalldomain} does not matter:
% @code{[3 1]} and @code{[1 3]} give the same map.
% @item
% Keep the map's shape: a flattened @code{@var{map}(:)} makes
% @code{collapse_full} return N cells, and @code{@var{map}(:).'} makes it
% fail.
% @item
% State counts are truncated toward zero: a size of 2.5 counts as 2, with
% the warning @code{notWholeSize} (only the big domain's variables' sizes
% are read).
% @end itemize
%
% Errors (identifier @code{potable:build_fullmap:@var{reason}}):
% @code{nargin}; @code{nargout} (more than one output);
% @code{notRealDouble}; @code{badId} (an identifier that is not a whole
% number from 1 to @code{numel (@var{sizes})}; for one beyond the end the
% message adds that sizes are indexed by variable identifier, the usual
% cause being sizes given in domain order); @code{repeatedId};
% @code{notInDomain} (a small variable missing from the big domain);
% @code{badSize} (a state count below 1); @code{tooManyCells} (more than
% 2^31 - 1 big cells).
%
% Warnings (identifier @code{potable:build_fullmap:@var{reason}}, each at most once
% per call; the result is as without the warning, and
% @code{warning ("off", @var{id})} silences it): @code{extraInputs} (inputs after the third,
% ignored); @code{notWholeSize} (see above).
%
% @example
% @group
% map = build_fullmap ([1 2 3], [1 3], [2 3 2])
%   @result{} map =
%         0  0  2
%         1  1  3
%         0  2  2
%         1  3  3
% @end group
% @end example
%
% @seealso{build_patternmap, build_splitmap, collapse_full, spread_mul_full, spread_div_full}
% @end deftypefn

%!assert (build_fullmap ([1 2 3], [1 3], [2 3 2]), int32 ([0 0 2; 1 1 3; 0 2 2; 1 3 3]))
%!assert (build_fullmap ([1 2 3], [3 1], [2 3 2]), int32 ([0 0 2; 1 1 3; 0 2 2; 1 3 3]))
%!assert (build_fullmap ([1 2 3], 2, [2 3 2]), int32 (reshape ([0 0 1 1 2 2 0 0 1 1 2 2], 3, 4)))
%!assert (build_fullmap ([1 2 3], [], [2 3 2]), int32 (zeros (1, 12)))
%!assert (build_fullmap ([1 2 3], [3 2 1], [2 3 2]), int32 ((0:11).'))
%!assert (build_fullmap ([], [], []), int32 (0))
## sizes are indexed by identifier
%!assert (build_fullmap ([2 5], 5, [9 3 9 9 2]), int32 (reshape ([0 0 0 1 1 1], 2, 3)))
%!assert (build_fullmap ([2 1], 1, [3 2]), int32 (reshape ([0 0 1 1 2 2], 3, 2)))
## the map reproduces the projection that ind2sub gives
%!test
%! [a, b, c] = ind2sub ([2 3 2], 1:12);
%! map = build_fullmap ([1 2 3], [1 3], [2 3 2]);
%! assert (double (map(:).'), (a - 1) + 2 * (c - 1));

%!test
%! warning ("off", "potable:build_fullmap:notWholeSize", "local");
%! assert (build_fullmap ([1 2 3], [1 3], [2 3.5 2]), build_fullmap ([1 2 3], [1 3], [2 3 2]));
%!warning id=potable:build_fullmap:notWholeSize build_fullmap ([1 2 3], [1 3], [2 3.5 2]);
%!warning id=potable:build_fullmap:extraInputs build_fullmap ([1 2 3], [1 3], [2 3 2], 1);
%!error id=potable:build_fullmap:nargin build_fullmap ([1 2], 1)
%!error id=potable:build_fullmap:notRealDouble build_fullmap (int32 ([1 2]), 1, [2 2])
%!error id=potable:build_fullmap:badId build_fullmap ([1 2.5], 1, [2 2 2])
%!error id=potable:build_fullmap:badId build_fullmap ([1 3], 1, [2 2])
## sizes given in domain order: the message says how sizes are indexed
%!error <identifier 3 of the big domain \(element 1\) is not a whole number from 1 to 2, the length of the sizes vector; sizes are indexed by variable identifier: sizes\(v\) is the state count of variable v> build_fullmap ([3 4], 3, [2 2])
%!error <the length of the sizes vector$> build_fullmap ([1 2.5], 1, [2 2 2])
%!error id=potable:build_fullmap:notInDomain build_fullmap ([1 2], 3, [2 2 2])
%!error id=potable:build_fullmap:repeatedId build_fullmap ([1 2 1], 1, [2 2])
%!error id=potable:build_fullmap:badSize build_fullmap ([1 2], 1, [2 0])
%!error id=potable:build_fullmap:tooManyCells build_fullmap ([1 2 3], 1, [65536 32768 1])

%!demo
%! ## a joint over A (2 states), B (3), C (2), marginalised onto A and C
%! map = build_fullmap ([1 2 3], [1 3], [2 3 2])
%! joint = reshape (1:12, 2, 3, 2);
%! pac = collapse_full (joint, 0, map)
%! ## the same map multiplies the joint by a factor over A and C
%! spread_mul_full (joint, pac, map)
%! ## from potential records: spread the record's sizes out by identifier
%! big = struct ("domain", [4 2], "sizes", [3 2], "T", 1:6);
%! small = struct ("domain", 2, "sizes", 2, "T", [10 100]);
%! sz = zeros (1, max (big.domain));
%! sz(big.domain) = big.sizes;
%! map = build_fullmap (big.domain, small.domain, sz)
%! isequal (spread_mul_full (big.T, small.T, map), factor_product (big, small).T)
