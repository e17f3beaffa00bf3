% SPDX-License-Identifier: BSD-3-Clause

## Results made by Octave itself (big ones) and by the module (small ones)
## hold the same bits as plain Octave computes, on both sides of the size
## at which the modules switch, and a user's own zeros is never run.

%!function r = bits (x)
%!  ## exact comparison: -0 and NaN payloads count
%!  if (isinteger (x))
%!    r = x(:);
%!  else
%!    r = typecast (x(:), "uint64");
%!  endif
%!endfunction

%!function check (got, want)
%!  assert (class (got), class (want));
%!  assert (size (got), size (want));
%!  assert (isequal (bits (got), bits (want)));
%!endfunction

%!function r = divide_ref (big, d)
%!  ok = d != 0 & ! isnan (d);
%!  r = big;
%!  r(ok) = big(ok) ./ d(ok);
%!endfunction

%!function t = table_of (n, seed)
%!  ## whole numbers (sums exact in any order), zeros of both signs, a NaN
%!  rand ("state", seed);
%!  t = round (8 * rand (1, n)) - 4;
%!  t(7:11:end) = -0;
%!  t(5:97:end) = NaN;
%!endfunction

## 2^10 cells: created by the module; 2^18 and 2^19 cells (2 and 4 MiB):
## made by Octave
%!test
%! for lg = [10 18 19]
%!   sz = [2 2^(lg - 3) 4];
%!   big = table_of (prod (sz), lg);
%!   small = table_of (2 * 4, lg + 1);
%!   small([2 5]) = [0 -0];
%!   map = build_fullmap ([1 2 3], [1 3], sz);
%!   check (map, int32 (reshape (mod (0:prod (sz) - 1, 2) + 2 * floor ((0:prod (sz) - 1) / (prod (sz) / 4)), 8, [])));
%!   ref = small(double (map(:)') + 1);
%!   check (spread_mul_full (big, small, map), ref .* big);
%!   check (spread_div_full (big, small, map), divide_ref (big, ref));
%!   pattern = int32 (find (map(:) == 0)' - 1);
%!   check (spread_mul_pattern (big, small, pattern), ref .* big);
%!   check (spread_div_pattern (big, small, pattern), divide_ref (big, ref));
%!   [~, first] = unique (double (map(:)), "first");
%!   split = struct ("small", int32 (first' - 1), "diff", pattern);
%!   check (spread_mul_split (big, small, split), ref .* big);
%!   check (spread_div_split (big, small, split), divide_ref (big, ref));
%!   ## the record keeps its other fields and elements
%!   rec = struct ("domain", {[1 2 3], 7}, "sizes", {sz, 2}, "T", {big, 1}, "note", {"big", "second"});
%!   srec = struct ("domain", [1 3], "sizes", [2 4], "T", small);
%!   got = factor_product (rec, srec);
%!   check (got(1).T, ref .* big);
%!   assert (size (got), size (rec));
%!   assert (fieldnames (got), fieldnames (rec));
%!   assert (got(2), rec(2));
%!   assert ({got(1).domain, got(1).sizes, got(1).note}, {rec(1).domain, rec(1).sizes, rec(1).note});
%!   got = factor_quotient (rec, srec);
%!   check (got(1).T, divide_ref (big, ref));
%! endfor

## Collapses onto 2^9 and 2^18 cells; both rules start from the zeros the
## result holds.
%!test
%! for lg = [10 19]
%!   sz = [2 2^(lg - 1)];
%!   big = table_of (prod (sz), lg);
%!   big(isnan (big)) = 3;
%!   big(big == 0) = 0;
%!   map = build_fullmap ([1 2], 2, sz);
%!   want_sum = sum (reshape (big, sz), 1)';
%!   want_max = max (max (reshape (big, sz), [], 1)', 0);
%!   check (collapse_full (big, 0, map), want_sum);
%!   check (collapse_full (big, 1, map), want_max);
%!   check (collapse_pattern (big, 0, int32 ([0 1])), want_sum);
%!   check (collapse_pattern (big, 1, int32 ([0 1])), want_max);
%!   split = struct ("small", int32 (0:2:prod (sz) - 1), "diff", int32 ([0 1]));
%!   check (collapse_split (big, 0, split), want_sum);
%!   check (collapse_split (big, 1, split), max (max (reshape (big, sz), [], 1)', -1e-20));
%!   ## one cell per block: the marginal is the table itself
%!   check (collapse_pattern (reshape (big, sz), 1, int32 (0)), reshape (big, sz));
%! endfor

## Subscripts and linear indices: 2^10 and 2^18 indices
%!test
%! for k = [2^10 2^18]
%!   sz = [3 5 7 2];
%!   rand ("state", k);
%!   idx = floor (rand (1, k) * prod (sz)) + 1;
%!   c = cell (1, 4);
%!   [c{:}] = ind2sub (sz, idx(:));
%!   got = offset_to_coords (sz, idx);
%!   check (got, [c{:}]);
%!   check (coords_to_offset (sz, got), sub2ind (sz, c{:}));
%! endfor

## Lambert W: 2^10 and 2^18 elements in the argument's own N-d shape, each
## element as the module gives it alone; out-of-range elements are NaN.
%!test
%! warning ("off", "all", "local");
%! for lg = [10 18]
%!   rand ("state", lg);
%!   x = reshape (4 * rand (1, 2^lg) - 1, 2, 2^(lg - 2), 2);
%!   x(3:101:end) = -1;
%!   a = 1 + 3 * abs (x);
%!   for f = {@omegaup, @omegadown, @omegaup_exparg, @omegadown_exparg}
%!     arg = x;
%!     if (any (strcmp (func2str (f{1}), {"omegaup_exparg", "omegadown_exparg"})))
%!       arg = a;
%!     endif
%!     got = f{1} (arg);
%!     want = arrayfun (f{1}, arg);
%!     check (got, want);
%!   endfor
%! endfor

## A user's own zeros (or one that fails) is never what makes a result.
%!test
%! d = tempname ();
%! mkdir (d);
%! fid = fopen (fullfile (d, "zeros.m"), "w");
%! fputs (fid, "function z = zeros (varargin)\n  error ('test:userZeros', 'the user''s zeros ran');\nend\n");
%! fclose (fid);
%! addpath (d);
%! unwind_protect
%!   big = table_of (2^18, 3);
%!   map = build_fullmap ([1 2], 2, [2 2^17]);
%!   check (spread_mul_full (big, [2 3 5 7], int32 (2)), big * 5);
%!   check (collapse_full (big, 0, map), sum (reshape (big, 2, []), 1)');
%!   check (size (offset_to_coords ([4 2^16], 1:2^18)), [2^18 2]);
%! unwind_protect_cleanup
%!   rmpath (d);
%!   delete (fullfile (d, "zeros.m"));
%!   rmdir (d);
%! end_unwind_protect

## A map value found bad while the kernel runs drops a result the host made.
%!error <beyond the small table> spread_mul_full (ones (1, 2^18), [1 2], int32 ([zeros(1, 2^18 - 1) 5]))
%!error <is negative> collapse_full (ones (1, 2^18), 0, int32 ([zeros(2^17, 1); 2^17 * ones(2^17 - 1, 1); -1]))
%!test
%! for r = 1:20
%!   try
%!     spread_div_full (ones (1, 2^18), [1 2], int32 ([zeros(1, 2^18 - 1) 2]));
%!   catch err
%!     assert (err.identifier, "potable:spread_div_full:mapRange");
%!   end_try_catch
%! endfor
%! assert (spread_div_full (ones (1, 2^18), [1 2], int32 (ones (1, 2^18))), 0.5 * ones (1, 2^18));

## A call that fails after it made its result, or a full copy of a range
## argument, leaves nothing behind: 40 such calls of 8 MiB each would hold
## some 640 MiB.
%!test
%! rss = @() str2double (regexp (fileread ("/proc/self/status"), 'VmRSS:\s*(\d+)', "tokens", "once"){1}) * 1024;
%! n = 2^20;
%! bad = int32 ([zeros(1, n - 1) 5]);
%! big = rand (1, n);
%! calls = {@() spread_mul_full(big, [1 2], bad), @() spread_mul_full(1:n, [1 2], bad), ...
%!          @() factor_product (struct ("domain", [1 2], "sizes", [n / 2, 2], "T", big), ...
%!                              struct ("domain", 2, "sizes", 3, "T", [1 2 3]))};
%! for warm = 1:2
%!   before = rss ();
%!   for r = 1:40
%!     for c = 1:numel (calls)
%!       try
%!         calls{c} ();
%!         error ("the call did not fail");
%!       catch err
%!         assert (strncmp (err.identifier, "potable:", 8), err.message);
%!       end_try_catch
%!     endfor
%!   endfor
%! endfor
%! assert (rss () - before < 64 * 2^20);
