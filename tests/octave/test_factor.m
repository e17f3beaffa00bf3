% SPDX-License-Identifier: BSD-3-Clause

## The record-level functions that match variables by identifier, called by
## name in Octave: against the plain Octave a user writes (permute, reshape,
## broadcasting, indexing, sum and max), the inputs unchanged, and every
## check's error identifier.

%!function p = pot (domain, sizes, T)
%!  p = struct ("domain", domain, "sizes", sizes, "T", T);
%!endfunction

## A table shaped as the record functions shape their results' tables.
%!function T = by_sizes (T, sizes)
%!  T = reshape (T, [sizes 1 1]);
%!endfunction

## A random record over ids with sizes by identifier.
%!function p = random_pot (ids, size_of)
%!  sizes = size_of(ids);
%!  p = pot (ids, sizes, randn (1, prod (sizes)));
%!endfunction

## The cells of p for each cell of a table over the variables of over
## (p's among them), from coordinates, shaped as that table.
%!function A = aligned (p, over, size_of)
%!  sizes = size_of(over);
%!  subs = cell (1, numel (over));
%!  [subs{:}] = ind2sub ([sizes 1], 1:prod (sizes));
%!  idx = ones (1, prod (sizes));
%!  stride = 1;
%!  for j = 1:numel (p.domain)
%!    idx += (subs{over == p.domain(j)} - 1) * stride;
%!    stride *= p.sizes(j);
%!  end
%!  A = reshape (p.T(idx), [sizes 1 1]);
%!endfunction

%!test
%! rand ("seed", 7); randn ("seed", 7);
%! for trial = 1:150
%!   size_of = randi (3, 1, 9);
%!   ids = randperm (9, randi ([1 5]));
%!   pick = randi (3, size (ids));
%!   da = ids(pick != 2); db = ids(pick != 1);
%!   a = random_pot (da(randperm (numel (da))), size_of);
%!   b = random_pot (db(randperm (numel (db))), size_of);
%!   a0 = a; b0 = b;
%!   c = factor_multiply (a, b);
%!   assert (c.domain, [a.domain setdiff(b.domain, a.domain, "stable")]);
%!   assert (c.sizes, size_of(c.domain));
%!   want = aligned (a, c.domain, size_of) .* aligned (b, c.domain, size_of);
%!   assert (c.T, by_sizes (want, c.sizes));
%!   assert (isequal (a, a0) && isequal (b, b0));
%!   ## the quotient by b's variables that a holds
%!   s = random_pot (intersect (a.domain, b.domain)(randperm (numel (intersect (a.domain, b.domain)))), size_of);
%!   s.T(rand (size (s.T)) < 0.3) = 0;
%!   q = factor_divide (a, s);
%!   D = aligned (s, a.domain, size_of) .* ones ([a.sizes 1 1]);
%!   A = reshape (a.T, [a.sizes 1 1]);
%!   W = A ./ D;
%!   W(D == 0) = A(D == 0);
%!   assert (q.T, by_sizes (W, a.sizes));
%! end

%!test
%! rand ("seed", 8); randn ("seed", 8);
%! for trial = 1:150
%!   size_of = randi (3, 1, 9);
%!   r = random_pot (randperm (9, randi ([1 5])), size_of);
%!   n = numel (r.domain);
%!   A = reshape (r.T, [r.sizes 1 1]);
%!   ## reorder: permute
%!   order = randperm (n);
%!   s = factor_reorder (r, r.domain(order));
%!   assert (s.T, by_sizes (permute (A, [order (n + 1):(n + 2)]), s.sizes));
%!   ## reduce: indexing
%!   fixed = find (rand (1, n) < 0.5);
%!   states = arrayfun (@(j) randi (r.sizes(j)), fixed);
%!   idx = repmat ({':'}, 1, n);
%!   idx(fixed) = num2cell (states);
%!   s = factor_reduce (r, r.domain(fixed), states);
%!   assert (s.domain, r.domain(setdiff (1:n, fixed)));
%!   assert (s.T, by_sizes (A(idx{:}), s.sizes));
%!   ## marginal: sum, max and log-sum-exp over the dropped dimensions
%!   drop = find (rand (1, n) < 0.5);
%!   keep = setdiff (1:n, drop);
%!   S = A; M = A;
%!   for d = drop
%!     S = sum (S, d);
%!     M = max (M, [], d);
%!   end
%!   E = exp (A - M);
%!   for d = drop
%!     E = sum (E, d);
%!   end
%!   L = M + log (E);
%!   dom = r.domain(keep(randperm (numel (keep))));
%!   kept = r.sizes(sort (keep));
%!   assert (factor_marginal (r, dom).T, by_sizes (S, kept), 1e-12);
%!   assert (factor_marginal (r, dom, "max").T, by_sizes (M, kept));
%!   assert (factor_marginal (r, dom, "logsumexp").T, by_sizes (L, kept), 1e-12);
%!   ## normalize and argmax
%!   [s, z] = factor_normalize (r);
%!   assert (z, sum (r.T), 1e-12);
%!   assert (s.T, by_sizes (r.T / z, r.sizes), eps);
%!   [states, p] = factor_argmax (r);
%!   [q, i] = max (r.T(:));
%!   sub = cell (1, n);
%!   [sub{:}] = ind2sub ([r.sizes 1], i);
%!   assert ([states p], [sub{:} q]);
%! end

## a slice whose cells lie one after another in the table may share them
## with it (the oct-files do): writing either afterwards leaves the other
## as it was, for a table of its own, one that is a slice itself, a range,
## and a row
%!test
%! X = reshape ((1:120) / 7, 60, 2);
%! tables = {X(:, 1), X(:, 2), 1:60, X(:, 2).'};
%! for k = 1:numel (tables)
%!   r = struct ("domain", [1 2 3], "sizes", [3 4 5], "T", tables{k});
%!   T0 = r.T(:);
%!   s = factor_reduce (r, 3, 2);
%!   w = factor_reduce (r, [3 2], [5 1]);
%!   a = factor_reduce (r, [], []);
%!   assert ({s.domain, s.T, w.domain, w.T, a.T}, {[1 2], reshape(T0(13:24), 3, 4), 1, T0(49:51), reshape(T0, 3, 4, 5)});
%!   s.T(1) = -1;  w.T(end) = -2;  a.T(60) = -3;
%!   assert (r.T(:), T0);
%!   r.T(14) = -4;  r.T(60) = -5;
%!   assert ({s.T(2), w.T(1), a.T(14), a.T(60)}, {T0(14), T0(49), T0(14), -3});
%!   assert ([s.T(1), w.T(end)], [-1 -2]);
%! end
%! assert (X, reshape ((1:120) / 7, 60, 2));

## the other fields of the first record reach every result
%!test
%! r = struct ("domain", [2 1], "sizes", [2 3], "T", 1:6, "note", {"kept"});
%! o = struct ("domain", 3, "sizes", 2, "T", [1 2], "note", "other");
%! results = {factor_multiply(r, o), factor_divide(r, r), factor_marginal(r, 1), factor_reduce(r, 1, 2), ...
%!            factor_reorder(r, [1 2]), factor_normalize(r)};
%! for i = 1:numel (results)
%!   assert (results{i}.note, "kept");
%!   assert (fieldnames (results{i}), fieldnames (r));
%! end

## every check, one bad argument at a time
%!test
%! good = struct ("domain", [1 2], "sizes", [2 3], "T", 1:6);
%! bad = {"notStruct", 5; "notStruct", [good good]; "missingField", rmfield(good, "T");
%!        "notRealDouble", setfield(good, "sizes", int32 ([2 3])); "notRealDouble", setfield(good, "T", sparse (1:6));
%!        "badId", setfield(good, "domain", [0 1]); "badId", setfield(good, "domain", [1 2.5]);
%!        "badId", setfield(good, "domain", [1 -3]); "badId", setfield(good, "domain", [NaN 1]);
%!        "badSize", setfield(good, "sizes", [2 3 1]); "badSize", setfield(good, "sizes", [2 3.5]);
%!        "badSize", setfield(good, "sizes", [0 3]); "tableSize", setfield(good, "T", 1:5);
%!        "repeatedId", struct("domain", [2 2], "sizes", [2 3], "T", 1:6);
%!        "tooManyCells", struct("domain", [1 2], "sizes", [65536 65536], "T", 1)};
%! calls = {@(r) factor_multiply (r, good), @(r) factor_multiply (good, r), @(r) factor_divide (r, good), ...
%!          @(r) factor_reduce (r, 1, 1), @(r) factor_reorder (r, [2 1]), @(r) factor_normalize (r), ...
%!          @(r) factor_argmax (r)};
%! names = {"factor_multiply", "factor_multiply", "factor_divide", "factor_reduce", "factor_reorder", ...
%!          "factor_normalize", "factor_argmax"};
%! for c = 1:numel (calls)
%!   for b = 1:rows (bad)
%!     id = "";
%!     try
%!       calls{c} (bad{b, 2});
%!     catch err
%!       id = err.identifier;
%!     end
%!     assert (id, ["potable:" names{c} ":" bad{b, 1}], sprintf ("%s, case %d", func2str (calls{c}), b));
%!   end
%! end

## the lists and states of each function
%!test
%! r = struct ("domain", [1 2 3], "sizes", [2 3 2], "T", 1:12);
%! cases = {"factor_divide", {r, struct("domain", [2 4], "sizes", [3 2], "T", 1:6)}, "notInDomain";
%!          "factor_divide", {r, struct("domain", 2, "sizes", 2, "T", 1:2)}, "sizeMismatch";
%!          "factor_multiply", {r, struct("domain", 2, "sizes", 2, "T", 1:2)}, "sizeMismatch";
%!          "factor_reduce", {r, [1 1], [1 1]}, "repeatedId";
%!          "factor_reduce", {r, 4, 1}, "notInDomain";
%!          "factor_reduce", {r, 1, [1 1]}, "stateCount";
%!          "factor_reduce", {r, 2, 4}, "badState";
%!          "factor_reduce", {r, 2, -1}, "badState";
%!          "factor_reduce", {r, 2, NaN}, "badState";
%!          "factor_reduce", {r, 2, int8(1)}, "notRealDouble";
%!          "factor_reduce", {r, 1.5, 1}, "badId";
%!          "factor_reorder", {r, [1 2]}, "missingVariable";
%!          "factor_reorder", {r, [1 2 3 3]}, "repeatedId";
%!          "factor_reorder", {r, [1 2 4]}, "notInDomain";
%!          "factor_reorder", {r, {1 2 3}}, "notRealDouble";
%!          "factor_marginal", {r, 4}, "notInDomain";
%!          "factor_marginal", {r, [1 1]}, "repeatedId";
%!          "factor_marginal", {r, 1, "mean"}, "badFlag";
%!          "factor_marginal", {r, 1, [0 1]}, "badFlag";
%!          "factor_marginal", {r, 1, {}}, "badFlag";
%!          "factor_normalize", {pot(1, 2, [1 -1])}, "zeroSum";
%!          "factor_normalize", {pot(1, 2, [-Inf 1])}, "nonFiniteSum";
%!          "factor_normalize", {pot(1, 2, [1e308 1e308])}, "nonFiniteSum";
%!          "factor_multiply", {r}, "nargin";
%!          "factor_reduce", {r, 1, 1, "skip", 1}, "nargin";
%!          "factor_reduce", {r, 1, 1, 1}, "badOption";
%!          "factor_reduce", {r, 1, 1, "skip "}, "badOption";
%!          "factor_multiply", {r, r, "log", 1}, "nargin";
%!          "factor_multiply", {r, r, "Log"}, "badOption";
%!          "factor_divide", {r, r, "log\0"}, "badOption";
%!          "factor_normalize", {r, true}, "badOption";
%!          "factor_normalize", {pot(1, 2, [-Inf -Inf]), "log"}, "zeroSum";
%!          "factor_normalize", {pot(1, 2, [Inf 1]), "log"}, "nonFiniteSum";
%!          "factor_normalize", {pot(1, 2, [NaN 1]), "log"}, "nonFiniteSum";
%!          "factor_marginal", {r, 1, "sum\0"}, "badFlag";
%!          "factor_marginal", {r, 1, "max\0imum"}, "badFlag";
%!          "factor_normalize", {}, "nargin"};
%! for c = 1:rows (cases)
%!   id = "";
%!   try
%!     feval (cases{c, 1}, cases{c, 2}{:});
%!   catch err
%!     id = err.identifier;
%!   end
%!   assert (id, ["potable:" cases{c, 1} ":" cases{c, 3}], sprintf ("case %d", c));
%! end

## too many outputs, before any argument is read
%!error id=potable:factor_multiply:nargout [a, b] = factor_multiply (1, 2)
%!error id=potable:factor_reorder:nargout [a, b] = factor_reorder (1, 2)
%!error id=potable:factor_argmax:nargout [a, b, c] = factor_argmax (1)
%!error id=potable:factor_normalize:nargout [a, b, c] = factor_normalize (1)

## a message names the argument, what it got and what was expected
%!error <factor_reduce: state 3 \(entry 2 of states\) is beyond the 2 states of variable 3> factor_reduce (struct ("domain", [1 2 3], "sizes", [2 3 2], "T", 1:12), [1 3], [1 3])
%!error <factor_reorder: the domain does not list variable 3 of the record's domain \(entry 3\)> factor_reorder (struct ("domain", [1 2 3], "sizes", [2 3 2], "T", 1:12), [2 1])
%!error <factor_multiply: the second record's sizes give more than 2147483647 cells> factor_multiply (struct ("domain", 1, "sizes", 2, "T", [1 2]), struct ("domain", [2 3], "sizes", [65536 65536], "T", 1))
%!error <factor_multiply: the union of the domains gives more than 2147483647 cells> factor_multiply (struct ("domain", 1, "sizes", 65536, "T", zeros (1, 65536)), struct ("domain", 2, "sizes", 65536, "T", zeros (1, 65536)))


## factor_product and factor_quotient with a one-cell small record: its cell
## multiplies (divides) every cell whatever its domain says; a domain that
## gives a variable of the big record another size warns, once, and a
## domain that agrees, names other variables or is empty does not
%!test
%! J = pot ([1 2 3], [2 3 2], 1:12);
%! cases = {"factor_product",  pot(2, 1, 5),           "oneCellMismatch", 5 * (1:12);
%!          "factor_quotient", pot([3 2], [2 2], 4),   "oneCellMismatch", (1:12) / 4;
%!          "factor_product",  pot([9 1], [2 2.5], 2), "oneCellMismatch", 2 * (1:12);
%!          "factor_product",  pot(2, 3, 5),           "",                5 * (1:12);
%!          "factor_quotient", pot([7 1], [4 2], 2),   "",                (1:12) / 2;
%!          "factor_product",  pot([], [], 3),         "",                3 * (1:12)};
%! for c = 1:rows (cases)
%!   [name, small, reason, want] = cases{c, :};
%!   if (isempty (reason))
%!     warning ("error", ["potable:" name ":oneCellMismatch"], "local");
%!     assert ({c, feval(name, J, small).T}, {c, want});
%!   else
%!     assert ({c, warned_result(name, {J, small}, reason).T}, {c, want});
%!   end
%! end

## the by-identifier functions named where the positional ones pair by
## position or read a small table in the big record's order
%!warning <factor_divide matches variables by identifier> factor_quotient (pot ([1 2 3], [2 3 2], 1:12), pot ([3 1], [2 2], 1:4));
%!warning <factor_multiply pairs them by variable identifier> factor_product (pot ([1 2], [2 3], 1:6), pot (2, 6, 1:6));

## the shape of every record function's table is that of reshape (T,
## [sizes 1]), and its domain and sizes rows, whatever shapes the inputs
## have: over three variables, two, one, none, and with one-state
## variables in the middle and last
%!test
%! r = pot ([1; 2; 3; 4], [2; 1; 3; 1], (1:6).');
%! o = pot (5, 2, [1 2]);
%! calls = {@() factor_multiply(r, o), [2 1 3 1 2];  @() factor_divide(r, pot(3, 3, 1:3)), [2 1 3 1];
%!          @() factor_marginal(r, [3 1]), [2 3];   @() factor_reduce(r, 3, 2), [2 1 1];
%!          @() factor_reorder(r, [3 4 2 1]), [3 1 1 2]; @() factor_normalize(r), [2 1 3 1];
%!          @() factor_marginal(r, 3), 3;           @() factor_reduce(r, [1 3], [1 1]), [1 1];
%!          @() factor_marginal(r, []), zeros(1, 0); @() factor_multiply(r, o, "log"), [2 1 3 1 2];
%!          @() factor_reduce(r, [9 1], [1 2], "skip"), [1 3 1]; @() factor_normalize(r, "log"), [2 1 3 1]};
%! for c = 1:rows (calls)
%!   s = calls{c, 1} ();
%!   assert ({c, s.sizes, size(s.T)}, {c, calls{c, 2}, size(reshape (s.T, [s.sizes 1 1]))});
%!   assert (size (s.domain), [1 numel(s.sizes)]);
%! end

## in log space the product, quotient and normalisation are those of the
## linear tables, as logarithms, over random overlaps and orders
%!test
%! rand ("seed", 9);
%! for trial = 1:60
%!   size_of = randi (3, 1, 7);
%!   ids = randperm (7, randi ([1 5]));
%!   pick = randi (3, size (ids));
%!   da = ids(pick != 2); db = ids(pick != 1);
%!   a = random_pot (da(randperm (numel (da))), size_of);
%!   a.T = rand (size (a.T)) + 0.1;
%!   b = random_pot (db(randperm (numel (db))), size_of);
%!   b.T = rand (size (b.T)) + 0.1;
%!   la = setfield (a, "T", log (a.T));  lb = setfield (b, "T", log (b.T));
%!   assert (factor_multiply (la, lb, "log").T, log (factor_multiply (a, b).T), 1e-13);
%!   s = intersect (da, db);
%!   d = random_pot (s(randperm (numel (s))), size_of);
%!   d.T = rand (size (d.T)) + 0.1;
%!   assert (factor_divide (la, setfield (d, "T", log (d.T)), "log").T, log (factor_divide (a, d).T), 1e-13);
%!   [n, z] = factor_normalize (la, "log");
%!   assert ([n.T(:); z], [log(factor_normalize (a).T(:)); log(sum (a.T))], 1e-13);
%! end
