% SPDX-License-Identifier: BSD-3-Clause

## The nine index-map modules called by name in Octave: the documented
## cases, random pairs of domains against plain Octave (indexing and
## accumarray), and every rejected input by its identifier.

%!function c = fresh (x)
%!  ## a copy with storage of its own, so a module writing into its input
%!  ## could not change both alike (assigning an element unshares the data)
%!  c = x;
%!  if (isstruct (x))
%!    for f = fieldnames (x).'
%!      c.(f{1}) = fresh (x.(f{1}));
%!    endfor
%!  elseif (numel (x) > 0)
%!    c(1) = x(1);
%!  endif
%!endfunction

%!function s = splitmap (base, diff)
%!  s = struct ("small", int32 (base), "diff", int32 (diff));
%!endfunction

%!function r = divide_ref (big, d)
%!  ok = d != 0 & ! isnan (d);
%!  r = big;
%!  r(ok) = big(ok) ./ d(ok);
%!endfunction

## full maps
%!assert (spread_mul_full ([1 2 3 4], [10 100], int32 ([0 0; 1 1])), [10 200 30 400])
%!assert (spread_mul_full ([1 2 3 4], [10 100], int32 ([0 0 1 1])), [10 20 300 400])
%!assert (spread_div_full ([1 2 3 4], [2 0], int32 ([0 0 1 1])), [0.5 1 3 4])
%!assert (spread_div_full ([1 2 3 4], [0 4], int32 ([0 1 0 1])), [1 0.5 3 1])
%!assert (collapse_full ([1 2 3 4], 0, int32 ([0 1; 0 1])), [3; 7])
%!assert (collapse_full ([1 2 3 4], 1, int32 ([0 1; 0 1])), [2; 4])
%!assert (collapse_full ([-1 -2 -3 -4], 1, int32 ([0 1; 0 1])), [0; 0])
%!assert (collapse_full ([1 2 3 4], 0, int32 ([0; 0; 1; 1])), [3; 7; 0; 0])
%!assert (collapse_full ([1 2 3 4], 0.9, int32 ([0 1; 0 1])), [3; 7])
%!assert (collapse_full ([1 2 3 4], -1, int32 ([0 1; 0 1])), [2; 4])
%!assert (collapse_full ([1 2 3 4], true, int32 ([0 1; 0 1])), [2; 4])
%!assert (collapse_full ([1 2 3 4], int8 (0), int32 ([0 1; 0 1])), [3; 7])
%!assert (spread_mul_full ([1 2; 3 4], [10 100], int32 (1)), [100 200; 300 400])
%!assert (spread_div_full ([1 2 3 4], [5 0], int32 (1)), [1 2 3 4])
%!assert (spread_div_full ([1 2 3 4], [NaN -0 0 2], int32 ([0 1 2 3])), [1 2 3 2])
%!assert (spread_mul_full ([1 2 3 4], [NaN 2], int32 ([0 1 0 1])), [NaN 4 NaN 8])
%!assert (size (spread_mul_full (zeros (0, 3), [], int32 ([]))), [0 3])
%!assert (size (collapse_full ([], 0, int32 ([]))), [0 1])
%!assert (collapse_full ([], 1, int32 (zeros (3, 0))), [0; 0; 0])

## pattern maps
%!assert (spread_mul_pattern ([1 2 3 4], [10 100], int32 ([0 1])), [10 20 300 400])
%!assert (spread_mul_pattern ([1 2 3 4], [10 100], int32 ([0 2])), [10 200 30 400])
%!assert (spread_div_pattern ([1 2 3 4], [0 4], int32 ([0 2])), [1 0.5 3 1])
%!assert (collapse_pattern ([1 2 3 4], 0, int32 ([0 1])), [3; 7])
%!assert (collapse_pattern ([1 2 3 4], 1, int32 ([0 2])), [3; 4])
%!assert (spread_mul_pattern (ones (1, 12), [2 3 5 7], int32 ([0 2 4])), [2 3 2 3 2 3 5 7 5 7 5 7])
%!assert (collapse_pattern (1:12, 0, int32 ([0 2 4])), [9; 12; 27; 30])
%!assert (spread_mul_pattern ([1 2 3 4], [1 2 3 4], int32 (5)), [1 4 9 16])
%!assert (collapse_pattern ([1 2; 3 4], 1, int32 (5)), [1 2; 3 4])
%!assert (spread_div_pattern ([1 2 3 4], 0, int32 ([0 1 2 3])), [1 2 3 4])
%!assert (collapse_pattern ([1 2 3 4], 1, int32 ([0 1 2 3])), 4)
%!assert (collapse_pattern ([-1 -2 -3 -4], 1, int32 ([0 1])), [0; 0])
%!assert (spread_mul_pattern (1:5, [10 100], int32 ([0 1])), [10 20 300 400 5])
%!assert (collapse_pattern (1:5, 0, int32 ([0 1])), [3; 7])

## split maps
%!assert (spread_mul_split ([1 2 3 4], [10 100], splitmap ([0 2], [0 1])), [10 20 300 400])
%!assert (spread_div_split ([1 2 3 4], [0 4], splitmap ([0 1], [0 2])), [1 0.5 3 1])
%!assert (collapse_split ([1 2 3 4], 0, splitmap ([0 2], [0 1])), [3; 7])
%!assert (collapse_split ([1 2 3 4], 1, splitmap ([0 2], [0 1])), [2; 4])
%!assert (collapse_split ([-1 -2 -3 -4], 1, splitmap ([0 2], [0 1])), [-1e-20; -1e-20])
%!assert (collapse_split ([0 -2 -3 -4], 1, splitmap ([0 2], [0 1])), [0; -1e-20])
%!assert (spread_mul_split ([1 2 3 4], [10 100], splitmap ([0 2], [])), [1 2 3 4])
%!assert (collapse_split ([1 2 3 4], 1, splitmap ([0 2], [])), [-1e-20; -1e-20])
%!assert (size (collapse_split ([1 2 3 4], 0, splitmap ([], [0 1]))), [0 1])
%!assert (collapse_split ([1 2 3 4], 0, splitmap ([2 0], [0 1])), [7; 3])
%!assert (spread_mul_split ([1 2 3 4], [2 3], splitmap ([0 1], [0 1])), [2 12 9 4])
%!assert (collapse_split ([1 2 3 4], 0, struct ("small", {int32([0 2]), int32(9)}, "diff", {int32([0 1]), int32(9)})), [3; 7])

## random pairs of domains: the three maps agree with plain Octave
%!test
%! rand ("seed", 11); randn ("seed", 11);
%! for trial = 1:120
%!   nb = randi ([0 4]);
%!   dom = randperm (8, nb);
%!   sizes = randi (4, 1, 8);
%!   sdom = dom(logical (randi ([0 1], 1, nb)));
%!   sdom = sdom(randperm (numel (sdom)));
%!   full = build_fullmap (dom, sdom, sizes);
%!   [M, L] = size (full);
%!   N = M * L;
%!   idx = double (full(:)).' + 1;
%!   pattern = int32 (find (idx == 1) - 1);
%!   base = arrayfun (@(s) find (idx == s, 1) - 1, 1:M);
%!   split = splitmap (base, pattern);
%!   big = randi ([-8 8], 1, N) / 4;
%!   small = randi ([-2 2], 1, M) / 2;
%!   keep = {fresh(big), fresh(small), fresh(full), fresh(pattern), fresh(split)};
%!   want_mul = big .* small(idx);
%!   want_div = divide_ref (big, small(idx));
%!   want_sum = accumarray (idx.', big.', [M 1]);
%!   want_max = max (accumarray (idx.', big.', [M 1], @max), 0);
%!   assert (spread_mul_full (big, small, full), want_mul);
%!   assert (spread_div_full (big, small, full), want_div);
%!   assert (collapse_full (big, 0, full), want_sum);
%!   assert (collapse_full (big, 1, full), want_max);
%!   assert (spread_mul_pattern (big, small, pattern), want_mul);
%!   assert (spread_div_pattern (big, small, pattern), want_div);
%!   if (numel (pattern) > 1)  # with one cell per block the marginal is the table
%!     assert (collapse_pattern (big, 0, pattern), want_sum);
%!     assert (collapse_pattern (big, 1, pattern), want_max);
%!   endif
%!   assert (spread_mul_split (big, small, split), want_mul);
%!   assert (spread_div_split (big, small, split), want_div);
%!   assert (collapse_split (big, 0, split), want_sum);
%!   assert (collapse_split (big, 1, split), max (accumarray (idx.', big.', [M 1], @max), -1e-20));
%!   assert ({big, small, full, pattern, split}, keep);
%! endfor

## bad input is an error with its identifier, never a crash
%!error <needs 3 inputs> spread_mul_full ([1 2], [1 2])
%!error id=potable:collapse_split:nargin collapse_split ()
%!error id=potable:spread_mul_full:notRealDouble spread_mul_full (single ([1 2]), [1 2], int32 ([0 1]))
%!error id=potable:spread_div_full:notRealDouble spread_div_full ([1 2], [1+2i 2], int32 ([0 1]))
%!error id=potable:spread_mul_full:notRealDouble spread_mul_full (sparse ([1 2]), [1 2], int32 ([0 1]))
%!error id=potable:spread_mul_full:notInt32 spread_mul_full ([1 2], [1 2], [0 1])
%!error id=potable:spread_div_full:notInt32 spread_div_full ([1 2], [1 2], uint32 ([0 1]))
%!error id=potable:spread_mul_full:mapRange spread_mul_full ([1 2 3 4], [1 2], int32 ([0 0 2 1]))
%!error <map value -1 at element 2 is negative> spread_div_full ([1 2 3 4], [1 2], int32 ([0 -1 1 1]))
%!error id=potable:spread_mul_full:mapRange spread_mul_full (ones (1, 3000), [1 2], int32 ([ones(1, 2999) 2]))
%!error id=potable:spread_mul_full:mapRange spread_mul_full ([1 2 3 4], [1 2], int32 (2))
%!error id=potable:spread_mul_full:mapLength spread_mul_full ([1 2 3 4], [1 2], int32 ([0 0 1]))
%!error id=potable:collapse_full:mapRange collapse_full ([1 2 3 4], 0, int32 ([0 0; 2 1]))
%!error id=potable:collapse_full:mapRange collapse_full ([1 2 3 4], 1, int32 ([0 -1; 1 1]))
%!error id=potable:collapse_full:mapLength collapse_full ([1 2 3 4], 0, int32 ([0; 0; 0; 0; 0]))
%!error id=potable:collapse_full:badFlag collapse_full ([1 2 3 4], NaN, int32 ([0 0 1 1]))
%!error id=potable:collapse_full:badFlag collapse_full ([1 2 3 4], "1", int32 ([0 0 1 1]))
%!error id=potable:collapse_full:badFlag collapse_full ([1 2 3 4], [0 1], int32 ([0 0 1 1]))
%!error id=potable:collapse_full:badFlag collapse_full ([1 2 3 4], [], int32 ([0 0 1 1]))
%!error id=potable:collapse_full:badFlag collapse_full ([1 2 3 4], 1i, int32 ([0 0 1 1]))
%!error id=potable:collapse_full:badFlag collapse_full ([1 2 3 4], {0}, int32 ([0 0 1 1]))
%!error id=potable:spread_mul_pattern:emptyMap spread_mul_pattern ([1 2 3 4], [1 2], int32 ([]))
%!error id=potable:collapse_pattern:emptyMap collapse_pattern ([1 2 3 4], 0, int32 (zeros (1, 0)))
%!error id=potable:spread_div_pattern:notInt32 spread_div_pattern ([1 2 3 4], [1 2], [0 1])
%!error id=potable:spread_mul_pattern:mapRange spread_mul_pattern ([1 2 3 4], [1 2], int32 ([0 -1]))
%!error id=potable:collapse_pattern:mapRange collapse_pattern ([1 2 3 4], 0, int32 ([0 4]))
%!error id=potable:spread_mul_pattern:walkRange spread_mul_pattern (ones (1, 10), 1:5, int32 ([0 3]))
%!error id=potable:collapse_pattern:walkRange collapse_pattern (ones (1, 6), 1, int32 ([1 2]))
%!error id=potable:spread_div_pattern:smallLength spread_div_pattern ([1 2 3 4], 1, int32 ([0 1]))
%!error id=potable:spread_mul_pattern:smallLength spread_mul_pattern ([1 2 3 4], [1 2 3], int32 (0))
%!error id=potable:collapse_pattern:badFlag collapse_pattern ([1 2 3 4], NaN, int32 ([0 1]))
%!error id=potable:spread_mul_split:notStruct spread_mul_split ([1 2 3 4], [1 2], int32 ([0 1]))
%!error id=potable:spread_mul_split:notStruct spread_mul_split ([1 2 3 4], [1 2], struct ("small", {}, "diff", {}))
%!error id=potable:spread_div_split:missingField spread_div_split ([1 2 3 4], [1 2], struct ("small", int32 ([0 2])))
%!error id=potable:collapse_split:missingField collapse_split ([1 2 3 4], 0, struct ("diff", int32 ([0 1])))
%!error id=potable:collapse_split:notInt32 collapse_split ([1 2 3 4], 0, struct ("small", [0 2], "diff", int32 ([0 1])))
%!error id=potable:spread_mul_split:notInt32 spread_mul_split ([1 2 3 4], [1 2], struct ("small", int32 ([0 2]), "diff", int64 ([0 1])))
%!error id=potable:spread_mul_split:mapRange spread_mul_split ([1 2 3 4], [1 2], splitmap ([0 3], [0 1]))
%!error id=potable:spread_div_split:mapRange spread_div_split ([1 2 3 4], [1 2], splitmap ([-1 2], [0 1]))
%!error id=potable:collapse_split:mapRange collapse_split ([1 2 3 4], 1, splitmap ([0 2], [0 -1]))
%!error id=potable:collapse_split:mapRange collapse_split ([1 2 3 4], 1, splitmap ([intmax("int32") 0], [0 1]))
%!error id=potable:spread_mul_split:smallLength spread_mul_split ([1 2 3 4], 1, splitmap ([0 2], [0 1]))
%!error id=potable:collapse_split:badFlag collapse_split ([1 2 3 4], "x", splitmap ([0 2], [0 1]))
%!error id=potable:collapse_split:notRealDouble collapse_split (int32 ([1 2 3 4]), 0, splitmap ([0 2], [0 1]))

## A new user's mistaken calls (T over [2 3 2], maps keeping variables 1
## and 3): each gives its result with one warning, which a caller can turn
## off by its identifier or turn into an error; that error leaves nothing
## behind, and the next call is as before.
%!test
%! T = 1:12;  S = [2 3 4 5];
%! fm = build_fullmap ([1 2 3], [1 3], [2 3 2]);
%! pm = build_patternmap ([1 2 3], [1 3], [2 3 2]);
%! sm = build_splitmap ([1 2 3], [1 3], [2 3 2]);
%! calls = {
%!   "spread_mul_full",    {T, S, fm, 7},       "extraInputs", T .* S(double (fm(:).') + 1)
%!   "collapse_split",     {T, 0, sm, 1},       "extraInputs", [9; 12; 27; 30]
%!   "spread_mul_pattern", {T, S, fm},          "singleBlock", 2 * T
%!   "collapse_pattern",   {T, 0, fm},          "singleBlock", 78
%!   "spread_mul_full",    {S, T, fm},          "longMap",     [2 6 4 10]
%!   "collapse_full",      {1:24, 0, fm},       "unreached",   [9; 12; 27; 30]
%!   "collapse_split",     {1:24, 0, sm},       "unreached",   [9; 12; 27; 30]
%!   "spread_mul_split",   {1:24, S, sm},       "unreached",   [T .* S(double (fm(:).') + 1), 13:24]
%!   "collapse_pattern",   {1:13, 0, pm},       "unreached",   [9; 12; 27; 30]
%!   "collapse_split",     {T, 0, [sm sm]},     "structArray", [9; 12; 27; 30]
%!   "spread_div_split",   {T, S, splitmap([0 1 6 6], [0 2 4])}, "overlap", T ./ [2 3 2 3 2 3 1 1 1 1 1 1] ./ [1 1 1 1 1 1 4 1 4 1 4 1] ./ [1 1 1 1 1 1 5 1 5 1 5 1]
%! };
%! for i = 1:rows (calls)
%!   [name, args, reason, want] = calls{i, :};
%!   assert (warned_result (name, args, reason), want, 1e-12);
%! endfor
%! ## a call as meant is silent
%! lastwarn ("");
%! assert (collapse_full (T, 0, fm), [9; 12; 27; 30]);
%! assert (collapse_pattern (T, 0, pm), [9; 12; 27; 30]);
%! assert (lastwarn (), "");

## overlapping pattern blocks would count cells twice: an error
%!error id=potable:collapse_pattern:overlap collapse_pattern (1:12, 0, int32 ([0 0 2]))
%!error id=potable:collapse_pattern:overlap collapse_pattern (1:12, 0, int32 ([0 2 6]))
%!error id=potable:spread_div_pattern:overlap spread_div_pattern (1:12, 1:4, int32 ([0 2 6]))
