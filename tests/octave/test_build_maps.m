% SPDX-License-Identifier: BSD-3-Clause

## The three builders called by name in Octave on random pairs of domains:
## each map is its definition worked out from ind2sub, and spreads and
## collapses through the full, pattern and split maps of one pair agree.

%!function [big, small, sizes] = random_pair ()
%!  nb = randi ([0 5]);
%!  big = randperm (9, nb);
%!  sizes = randi ([-1 4], 1, 9);
%!  sizes(big) = randi (4, 1, nb);
%!  small = big(logical (randi ([0 1], 1, nb)));   # in the big domain's order
%!endfunction

%!test
%! rand ("seed", 11);
%! randn ("seed", 11);
%! for trial = 1:300
%!   [big, small, sizes] = random_pair ();
%!   full = build_fullmap (big, small, sizes);
%!   pattern = build_patternmap (big, small, sizes);
%!   split = build_splitmap (big, small, sizes);
%!   [m, k] = size (full);
%!   ## the definitions: block of small cell 0, first cell of every block
%!   assert (pattern, int32 (find (full(:) == 0).' - 1));
%!   [~, first] = unique (double (full(:)), "first");
%!   assert (split.small, int32 (first.' - 1));
%!   assert (split.diff, pattern);
%!   ## the kernels through the three maps
%!   T = randn (1, m * k);
%!   T(rand (size (T)) < 0.1) = 0;
%!   S = randn (1, m);
%!   S(rand (size (S)) < 0.2) = 0;
%!   want = T .* S(double (full(:)).' + 1);
%!   assert (spread_mul_full (T, S, full), want);
%!   assert (spread_mul_pattern (T, S, pattern), want);
%!   assert (spread_mul_split (T, S, split), want);
%!   q = spread_div_full (T, S, full);
%!   assert (spread_div_pattern (T, S, pattern), q);
%!   assert (spread_div_split (T, S, split), q);
%!   s = collapse_full (T, 0, full);
%!   assert (s, accumarray (double (full(:)) + 1, T(:), [m 1]), 1e-12);
%!   assert (collapse_split (T, 0, split), s);
%!   if (k > 1)
%!     assert (collapse_pattern (T, 0, pattern), s);
%!   endif
%!   ## the maxima agree where a block holds a cell of at least 0
%!   top = collapse_full (T, 1, full);
%!   assert (top, max (accumarray (double (full(:)) + 1, T(:), [m 1], @max), 0));
%!   if (k > 1)
%!     assert (collapse_pattern (T, 1, pattern), top);
%!   endif
%!   seen = top > 0 | accumarray (double (full(:)) + 1, T(:) == 0, [m 1], @any);
%!   ssplit = collapse_split (T, 1, split);
%!   assert (ssplit(seen), top(seen));
%!   assert (all (ssplit(! seen) < 0));
%! endfor

## the small domain in another order: full and split maps as if sorted, no pattern map
%!test
%! full = build_fullmap ([1 2 3 4], [4 2], [2 3 2 2]);
%! assert (full, build_fullmap ([1 2 3 4], [2 4], [2 3 2 2]));
%! assert (build_splitmap ([1 2 3 4], [4 2], [2 3 2 2]), build_splitmap ([1 2 3 4], [2 4], [2 3 2 2]));
%! assert (build_patternmap ([1 2 3 4], [2 4], [2 3 2 2]), int32 ([0 1 6 7]));
%!error id=potable:build_patternmap:smallOrder build_patternmap ([1 2 3 4], [4 2], [2 3 2 2])

## the builders check alike, with their own identifiers
%!test
%! bad = {{[1 2], 1}, {[1 2.5], 1, [2 2 2]}, {[1 2], 3, [2 2 2]}, {[1 1], 1, [2 2]}, {[1 2], 1, [2 0]}, ...
%!        {[1 2 3], 1, [65536 32768 1]}, {int8(1), 1, 2}};
%! reasons = {"nargin", "badId", "notInDomain", "repeatedId", "badSize", "tooManyCells", "notRealDouble"};
%! for b = 1:numel (bad)
%!   for f = {"build_fullmap", "build_patternmap", "build_splitmap"}
%!     try
%!       feval (f{1}, bad{b}{:});
%!       error ("no error");
%!     catch err
%!       assert (err.identifier, ["potable:" f{1} ":" reasons{b}]);
%!     end_try_catch
%!   endfor
%! endfor

## a size that is not whole is truncated with one warning, whichever builder
%!test
%! for name = {"build_fullmap", "build_patternmap", "build_splitmap"}
%!   assert (warned_result (name{1}, {[1 2 3], [1 3], [2 3.5 2.5]}, "notWholeSize"), feval (name{1}, [1 2 3], [1 3], [2 3 2]));
%! endfor
