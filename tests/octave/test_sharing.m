% SPDX-License-Identifier: BSD-3-Clause

## Inputs whose data Octave shares with other variables stay unchanged.
## Octave copies lazily: after B2 = B, or a field assigned from a variable,
## both names point at one block of data.  A module that made its result by
## duplicating a record before reading its fields could get a copy that
## still shares the caller's table, and writing the result would then change
## the caller's record, its copies and the variable the table came from.
## Each case calls a module on such inputs and compares every one of them
## with a snapshot that has storage of its own.

%!function c = fresh (x)
%!  ## a copy with storage of its own (assigning an element unshares it)
%!  c = x;
%!  if (isstruct (x))
%!    for e = 1:numel (x)
%!      for f = fieldnames (x).'
%!        c(e).(f{1}) = fresh (x(e).(f{1}));
%!      endfor
%!    endfor
%!  elseif (numel (x) > 0)
%!    c(1) = x(1);
%!  endif
%!endfunction

%!function check_unchanged (vars, keep, label)
%!  names = fieldnames (vars);
%!  for k = 1:numel (names)
%!    assert (isequal (vars.(names{k}), keep.(names{k})), "%s changed %s", label, names{k});
%!  endfor
%!endfunction

## Shared variables for a big table over (1, 2, 3) with sizes [2 3 2] and a
## small one over (1, 3): the tables come from other variables, the records
## have copies, and one record is a field of another struct.
%!function v = shared_inputs ()
%!  v.T0 = reshape (1:12, [2 3 2]) / 7;
%!  v.S0 = [2 0.5 4 8];
%!  v.B = struct ("domain", [1 2 3], "sizes", [2 3 2], "T", v.T0, "note", "big");
%!  v.B2 = v.B;
%!  v.S = struct ("domain", [1 3], "sizes", [2 2], "T", v.S0);
%!  v.S2 = v.S;
%!  v.holder = struct ("rec", v.B, "tab", v.T0);
%!  v.arr = struct ("domain", {[1 2 3], 9}, "sizes", {[2 3 2], 1}, "T", {v.T0, v.S0});
%!  v.map = build_fullmap ([1 2 3], [1 3], [2 3 2]);
%!  v.pattern = int32 ([0 2 4]);
%!  v.split = struct ("small", int32 ([0 1 6 7]), "diff", v.pattern);
%!  v.split2 = v.split;
%!endfunction

%!function want = spread_ref (T, small, divide)
%!  s = small(reshape ([1 2 1 2 1 2 3 4 3 4 3 4], size (T)));
%!  if (divide)
%!    want = T ./ s;
%!  else
%!    want = T .* s;
%!  endif
%!endfunction

## factor_product and factor_quotient on records that share their fields
%!test
%! v = shared_inputs ();
%! keep = fresh (v);
%! calls = {
%!   "factor_product (B, S)",          @() factor_product (v.B, v.S),          false
%!   "factor_quotient (B, S)",         @() factor_quotient (v.B, v.S),         true
%!   "factor_product (B2, S2)",        @() factor_product (v.B2, v.S2),        false
%!   "factor_quotient (holder.rec, S)", @() factor_quotient (v.holder.rec, v.S), true
%!   "factor_product (arr, S)",        @() factor_product (v.arr, v.S),        false
%! };
%! for c = 1:rows (calls)
%!   r = calls{c, 2} ();
%!   assert (r(1).T, spread_ref (keep.T0, keep.S0, calls{c, 3}), 1e-15);
%!   check_unchanged (v, keep, calls{c, 1});
%! endfor

## one table as both operands: the big one and the small one
%!test
%! v = shared_inputs ();
%! keep = fresh (v);
%! r = factor_product (v.B, v.B2);
%! assert (r.T, keep.T0 .^ 2);
%! r = factor_quotient (v.B, v.B);
%! assert (r.T, ones (2, 3, 2));
%! assert (spread_mul_full (v.T0, v.B.T, int32 (0:11)), keep.T0 .^ 2);
%! assert (spread_div_pattern (v.B2.T, v.T0, int32 (0)), ones (2, 3, 2));
%! assert (spread_mul_split (v.T0, v.holder.tab, struct ("small", int32 (0:11), "diff", int32 (0))), keep.T0 .^ 2);
%! check_unchanged (v, keep, "a table by itself");

## the spreads and collapses on tables shared with records and variables
%!test
%! v = shared_inputs ();
%! keep = fresh (v);
%! calls = {
%!   "spread_mul_full",    @() spread_mul_full (v.T0, v.S0, v.map),            false
%!   "spread_div_full",    @() spread_div_full (v.B.T, v.S.T, v.map),          true
%!   "spread_mul_pattern", @() spread_mul_pattern (v.holder.tab, v.S0, v.pattern), false
%!   "spread_div_pattern", @() spread_div_pattern (v.B2.T, v.S2.T, v.pattern), true
%!   "spread_mul_split",   @() spread_mul_split (v.holder.rec.T, v.S0, v.split), false
%!   "spread_div_split",   @() spread_div_split (v.arr(1).T, v.S.T, v.split2), true
%! };
%! for c = 1:rows (calls)
%!   assert (calls{c, 2} (), spread_ref (keep.T0, keep.S0, calls{c, 3}), 1e-15);
%!   check_unchanged (v, keep, calls{c, 1});
%! endfor
%! want = [sum(keep.T0(:, :, 1), 2); sum(keep.T0(:, :, 2), 2)];
%! assert (collapse_full (v.B.T, 0, v.map), want, 1e-15);
%! assert (collapse_pattern (v.T0, 0, v.pattern), want, 1e-15);
%! assert (collapse_split (v.holder.tab, 0, v.split), want, 1e-15);
%! check_unchanged (v, keep, "the collapses");

## the same at a size where a result may come from the host rather than be
## created by the module
%!test
%! n = 2 ^ 18;
%! T0 = rand (n, 1) + 0.5;
%! B = struct ("domain", [1 2], "sizes", [n / 4, 4], "T", T0);
%! B2 = B;
%! S = struct ("domain", 2, "sizes", 4, "T", [1 2 4 8]);
%! S2 = S;
%! keep = fresh (struct ("T0", T0, "B", B, "B2", B2, "S", S, "S2", S2));
%! map = build_fullmap ([1 2], 2, [n / 4, 4]);
%! want = T0 .* kron ([1; 2; 4; 8], ones (n / 4, 1));
%! r = factor_product (B, S);
%! assert (r.T, want);
%! r = factor_quotient (B2, S2);
%! assert (r.T, T0 ./ kron ([1; 2; 4; 8], ones (n / 4, 1)));
%! assert (spread_mul_full (B.T, S.T, map), want);
%! assert (spread_mul_pattern (T0, S2.T, int32 (0:n / 4 - 1)), want);
%! assert (spread_mul_split (B2.T, S.T, struct ("small", int32 ((0:3) * n / 4), "diff", int32 (0:n / 4 - 1))), want);
%! check_unchanged (struct ("T0", T0, "B", B, "B2", B2, "S", S, "S2", S2), keep, "a large call");

## writing into a result leaves the inputs alone, also where the result
## carries fields of its input through
%!test
%! v = shared_inputs ();
%! keep = fresh (v);
%! r = factor_product (v.B, v.S);
%! r.T(1) = -1;  r.domain(1) = 99;  r.sizes(end) = 0;  r.note(1) = "X";
%! q = factor_quotient (v.arr, v.S);
%! q(1).T(end) = -1;  q(2).T(1) = -1;  q(2).domain = [];
%! x = spread_mul_full (v.T0, ones (4, 1), v.map);
%! x(1) = -1;
%! y = spread_div_split (v.B.T, ones (4, 1), v.split);
%! y(end) = -1;
%! check_unchanged (v, keep, "writing a result");
