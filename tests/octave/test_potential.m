% SPDX-License-Identifier: BSD-3-Clause

## factor_product and factor_quotient called by name in Octave, against a
## plain Octave reference built from each cell's coordinates.

%!function p = pot (domain, sizes, T)
%!  p = struct ("domain", domain, "sizes", sizes, "T", T);
%!endfunction

%!function c = fresh (p)
%!  ## a copy with storage of its own: plain assignment would share the data,
%!  ## and a module writing into its input would change both alike
%!  c = p;
%!  for f = fieldnames (p).'
%!    for e = 1:numel (p)
%!      v = p(e).(f{1});
%!      if (isnumeric (v))
%!        c(e).(f{1}) = v + zeros (size (v), class (v));
%!      endif
%!    endfor
%!  endfor
%!endfunction

%!function T = reference (big, small, divide)
%!  ## small cell of every big cell, from coordinates
%!  nb = numel (big.domain);
%!  subs = cell (1, max (nb, 1));
%!  [subs{:}] = ind2sub ([big.sizes(1:nb) 1], 1:numel (big.T));
%!  [~, order] = sort (arrayfun (@(v) find (big.domain == v), small.domain));
%!  sdom = small.domain(order);
%!  idx = ones (1, numel (big.T));
%!  stride = 1;
%!  for k = 1:numel (sdom)
%!    j = find (big.domain == sdom(k));
%!    idx += (subs{j} - 1) * stride;
%!    stride *= big.sizes(j);
%!  endfor
%!  s = small.T(:).'(idx);
%!  T = big.T(:).';
%!  if (divide)
%!    ok = (s != 0) & ! isnan (s);
%!    T(ok) = T(ok) ./ s(ok);
%!  else
%!    T = T .* s;
%!  endif
%!  T = reshape (T, size (big.T));
%!endfunction

## documented cases
%!test
%! big = pot ([1 2 3], [2 3 2], 1:12);
%! r = factor_product (big, pot ([1 3], [2 2], [2 3 5 7]));
%! assert (r.T, (1:12) .* [2 3 2 3 2 3 5 7 5 7 5 7]);
%! r = factor_product (big, pot ([3 1], [2 2], [2 3 5 7]));
%! assert (r.T, (1:12) .* [2 3 2 3 2 3 5 7 5 7 5 7]);
%! r = factor_product (big, pot (2, 3, [10 20 30]));
%! assert (r.T, (1:12) .* [10 10 20 20 30 30 10 10 20 20 30 30]);
%! r = factor_product (big, pot ([], [], 2));
%! assert (r.T, 2 * (1:12));

%!test
%! r = factor_quotient (pot ([1 2 3], [2 3 2], 1:12), pot ([1 3], [2 2], [2 0 4 8]));
%! assert (r.T, [0.5 2 1.5 4 2.5 6 1.75 1 2.25 1.25 2.75 1.5]);
%! r = factor_quotient (pot ([1 2], [2 2], [1 2 3 4]), pot ([], [], NaN));
%! assert (r.T, [1 2 3 4]);
%! r = factor_quotient (pot ([1 2], [2 2], [1 2 3 4]), pot ([], [], -0));
%! assert (r.T, [1 2 3 4]);

## other fields, struct elements and the inputs are left alone
%!test
%! big = struct ("domain", {[1 2], 5}, "sizes", {[2 2], 1}, "T", {[1 2; 3 4], 7}, "note", {"a", "b"});
%! small = pot (2, 2, [10 100]);
%! keep_big = fresh (big); keep_small = fresh (small);
%! r = factor_product (big, small);
%! assert (r(1).T, [10 200; 30 400]);
%! assert (r(2), big(2));
%! assert (r(1).note, "a");
%! assert (big, keep_big);
%! assert (small, keep_small);

## random potentials against the reference, both modules
%!test
%! rand ("seed", 7);
%! for trial = 1:150
%!   nb = randi (5);
%!   dom = randperm (9, nb);
%!   sz = randi (3, 1, nb);
%!   pick = dom(logical (randi ([0 1], 1, nb)));
%!   pick = pick(randperm (numel (pick)));
%!   ssz = arrayfun (@(v) sz(dom == v), pick);
%!   big = pot (dom, sz, randn ([1 prod(sz)]));
%!   small = pot (pick, ssz, round (randn ([1 prod(ssz)])));
%!   keep = fresh (big); keep_small = fresh (small);
%!   r = factor_product (big, small);
%!   assert (r.T, reference (big, small, false), 0);
%!   q = factor_quotient (big, small);
%!   assert (q.T, reference (big, small, true), 0);
%!   assert (big, keep);
%!   assert (small, keep_small);
%! endfor

## bad input is an error with its identifier, never a crash
%!error <needs 2 inputs> factor_product (struct ("domain", 1, "sizes", 2, "T", [1 2]))
%!error id=potable:factor_product:notStruct factor_product ([1 2], [3 4])
%!error id=potable:factor_quotient:missingField factor_quotient (struct ("domain", 1, "T", 1:2), struct ("domain", 1, "sizes", 2, "T", 1:2))
%!error id=potable:factor_product:notRealDouble factor_product (pot (1, 2, single ([1 2])), pot (1, 2, [1 2]))
%!error id=potable:factor_product:tableSize factor_product (pot ([1 2], [2 2], 1:4), pot (1, 2, 1:3))
%!error id=potable:factor_product:badSize factor_product (pot ([1 2], [2 NaN], 1:4), pot (1, 2, 1:2))
%!error id=potable:factor_product:tooManyCells factor_product (pot ([1 2 3], [65536 65536 2], 1:4), pot (1, 65536, 1:2))
%!error id=potable:factor_quotient:notInDomain factor_quotient (pot ([1 2], [2 3], 1:6), pot (4, 2, 1:2))
%!error id=potable:factor_quotient:repeatedId factor_quotient (pot ([1 2 1], [2 3 2], 1:12), pot (2, 3, 1:3))
%!error id=potable:factor_product:sizeMismatch factor_product (pot ([1 2], [2 3], 1:6), pot (2, 2, 1:2))

## Lenient records: the documented result, one warning, an error where
## warnings are errors.
%!test
%! J = struct ("domain", [1 2 3], "sizes", [2 3 2], "T", 1:12);
%! p = struct ("domain", [1 3], "sizes", [2 2], "T", [1 2 3 4]);
%! calls = {
%!   "factor_product",  {J, p, p},                                               "extraInputs",    (1:12) .* [1 2 1 2 1 2 3 4 3 4 3 4]
%!   "factor_product",  {J, setfield(p, "domain", [3 1])},                       "smallOrder",     (1:12) .* [1 2 1 2 1 2 3 4 3 4 3 4]
%!   "factor_quotient", {J, struct("domain", [3 2 1], "sizes", [2 3 2], "T", 1:12)}, "domainMismatch", ones(1, 12)
%!   "factor_product",  {setfield(J, "sizes", [2 3.5 2]), p},                    "notWholeSize",   (1:12) .* [1 2 1 2 1 2 3 4 3 4 3 4]
%!   "factor_quotient", {[J J], p},                                              "structArray",    (1:12) ./ [1 2 1 2 1 2 3 4 3 4 3 4]
%! };
%! for i = 1:rows (calls)
%!   [name, args, reason, want] = calls{i, :};
%!   r = warned_result (name, args, reason);
%!   assert (r(1).T, want, 1e-12);
%! endfor
