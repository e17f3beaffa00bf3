% SPDX-License-Identifier: BSD-3-Clause

% FACTOR_MULTIPLY  Product of two potentials over the union of their domains.  -*- texinfo -*-
% @deftypefn {} {@var{c} =} factor_multiply (@var{a}, @var{b})
% @deftypefnx {} {@var{c} =} factor_multiply (@var{a}, @var{b}, "log")
% Product of two potentials over the union of their domains.
%
% @var{a} and @var{b} are potential records: 1-by-1 structs with the fields
% @code{domain} (variable identifiers, positive whole numbers, each once),
% @code{sizes} (one whole state count of at least 1 for each variable) and
% @code{T} (the table of @code{prod (sizes)} real doubles, the first
% variable of @code{domain} fastest).  Variables are matched by identifier
% alone: the two domains may share any variables, in any orders, or none.
%
% The result @var{c} is a copy of @var{a} (its other fields included) over
% the union of the domains: @code{@var{c}.domain} lists @var{a}'s variables
% in @var{a}'s order, then @var{b}'s other variables in @var{b}'s order,
% @code{@var{c}.sizes} follows it, and each cell of @code{@var{c}.T} is the
% product of the cells of @var{a} and @var{b} that agree with it.
% @code{@var{c}.T} is shaped by @code{@var{c}.sizes}, as
% @code{reshape (T, [sizes 1])} shapes it: @code{@var{c}.T(i, j, k)} is the
% cell where the variables take states @var{i}, @var{j} and @var{k}.  The
% inputs are never changed.
%
% With @qcode{"log"}, @var{a} and @var{b} hold logarithms of potentials and
% each cell of @var{c} is the sum of the two cells, the product in log
% space, over the same union (max-product and sum-product in log space).
%
% A one-variable @var{b} whose table is a likelihood over that variable's
% states (soft evidence) weights @var{a} by it: the product is the call
% that enters such evidence into a table.
%
% The order in which @var{b} lists its variables costs little time: a
% @var{b} much smaller than the result is first laid out in the result's
% order.  Where the result's order is not that of its biggest record (a
% small @var{a} first, or a @var{b} as big as the result in another
% order), the call moves that record's cells into the result's order as
% it goes, which costs about what @code{factor_reorder} of it costs.
%
% Traps:
% @itemize
% @item
% @code{@var{c}.domain} and @code{@var{c}.sizes} are rows and
% @code{@var{c}.T} is shaped by the sizes (a column for one variable),
% whatever shapes the inputs had.
% @item
% Unlike @code{factor_product}, no cell count is a shortcut: a @var{b} of
% one cell over a variable that @var{a} lacks adds that variable to the
% result.  With @var{b}'s variables all in @var{a}, in @var{a}'s order,
% the result is @code{factor_product (@var{a}, @var{b})} with its table
% shaped by the sizes.
% @end itemize
%
% Errors (identifier @code{potable:factor_multiply:@var{reason}}):
% @code{nargin}, @code{nargout}; @code{badOption} (a third argument other
% than @qcode{"log"}); @code{notStruct} (not a 1-by-1 struct),
% @code{missingField}, @code{notRealDouble}; @code{badId} (an identifier
% not a positive whole number up to 2^53, where doubles still tell every
% whole number apart), @code{badSize} (a size not a whole number
% of at least 1, or not one per variable), @code{tableSize} (@code{T} does
% not hold @code{prod (sizes)} cells), @code{repeatedId},
% @code{sizeMismatch} (a shared variable with different sizes),
% @code{tooManyCells} (more than 2^31 - 1 cells).
%
% @example
% @group
% pa  = struct ("domain", 1, "sizes", 2, "T", [0.3 0.7]);
% pba = struct ("domain", [2 1], "sizes", [2 2], "T", [0.9 0.1 0.2 0.8]);
% pab = factor_multiply (pa, pba);
% pab.domain, pab.T
%   @result{} ans =
%         1   2
%   @result{} ans =
%         0.2700   0.0300
%         0.1400   0.5600
% @end group
% @end example
%
% @example
% @group
% ## soft evidence on variable 2: a likelihood over its two states
% post = factor_normalize (factor_multiply (pab, struct ("domain", 2, "sizes", 2, "T", [0.2 1])));
% post.T
%   @result{} ans =
%         0.0804   0.0446
%         0.0417   0.8333
% @end group
% @end example
%
% @seealso{factor_divide, factor_product, factor_marginal, factor_reorder}
% @end deftypefn

%!shared pa, pab
%! pa = struct ("domain", 1, "sizes", 2, "T", [0.3 0.7], "note", "kept");
%! pab = struct ("domain", [1 2], "sizes", [2 3], "T", 1:6);

## against broadcasting in plain Octave, for overlaps of every kind
%!test
%! a = struct ("domain", [4 2], "sizes", [2 3], "T", rand (1, 6));
%! b = struct ("domain", [3 2], "sizes", [2 3], "T", rand (1, 6));
%! c = factor_multiply (a, b);
%! assert (c.domain, [4 2 3]);
%! assert (c.sizes, [2 3 2]);
%! want = reshape (a.T, 2, 3) .* reshape (permute (reshape (b.T, 2, 3), [3 2 1]), 1, 3, 2);
%! assert (c.T, want);
%!test
%! a = struct ("domain", 5, "sizes", 2, "T", [2 3]);
%! b = struct ("domain", 7, "sizes", 3, "T", [5 7 11]);
%! c = factor_multiply (a, b);
%! assert ([c.domain; c.sizes], [5 7; 2 3]);
%! assert (c.T, [10 14 22; 15 21 33]);
%!test
%! c = factor_multiply (pab, struct ("domain", [2 1], "sizes", [3 2], "T", [1 2 3 4 5 6]));
%! assert (c.T, reshape ((1:6) .* [1 4 2 5 3 6], 2, 3));
%! assert (factor_multiply (pab, pa).T, reshape (factor_product (pab, pa).T, 2, 3));

## the shape of the table: one variable a column, none a scalar, trailing
## one-state variables dropped as reshape drops them
%!test
%! one = struct ("domain", [], "sizes", [], "T", 3);
%! assert (size (factor_multiply (pa, one).T), [2 1]);
%! assert (size (factor_multiply (one, one).T), [1 1]);
%! c = factor_multiply (pab, struct ("domain", [4 5], "sizes", [1 2], "T", [1 1]));
%! assert ([size(c.T) c.sizes], [2 3 1 2 2 3 1 2]);
%! assert (size (factor_multiply (pab, struct ("domain", 4, "sizes", 1, "T", 1)).T), [2 3]);

## in log space, the sum over the union, against the product's log
%!test
%! a = struct ("domain", [3 1], "sizes", [2 2], "T", log ([0.1 0.2 0.3 0.4]));
%! b = struct ("domain", [2 3], "sizes", [3 2], "T", log (1:6));
%! l = factor_multiply (a, b, "log");
%! p = factor_multiply (struct ("domain", [3 1], "sizes", [2 2], "T", [0.1 0.2 0.3 0.4]), ...
%!                      struct ("domain", [2 3], "sizes", [3 2], "T", 1:6));
%! assert ([l.domain; l.sizes], [p.domain; p.sizes]);
%! assert (l.T, log (p.T), 4 * eps);
%! ## -Inf (a zero) stays -Inf, whatever it meets but +Inf and NaN
%! z = factor_multiply (struct ("domain", 1, "sizes", 3, "T", [-Inf -Inf 0]), ...
%!                      struct ("domain", 1, "sizes", 3, "T", [2 Inf NaN]), "log");
%! assert (z.T, [-Inf; NaN; NaN]);

## soft evidence: a likelihood over one variable's states
%!test
%! pab = struct ("domain", [1 2], "sizes", [2 2], "T", [0.27 0.14 0.03 0.56]);
%! c = factor_multiply (pab, struct ("domain", 2, "sizes", 2, "T", [0.2 1]));
%! assert (c.T, [0.27 0.03; 0.14 0.56] .* [0.2 1]);

## the other fields come from the first record
%!assert (factor_multiply (pa, pab).note, "kept")
%!assert (factor_multiply (pa, struct ("domain", [], "sizes", [], "T", 2)).T, [0.6; 1.4])

%!error id=potable:factor_multiply:nargin factor_multiply (pa)
%!error id=potable:factor_multiply:nargin factor_multiply (pa, pa, "log", 1)
%!error <the option must be "log", got "lg"> factor_multiply (pa, pa, "lg")
%!error <the option must be "log", got "log\\0"> factor_multiply (pa, pa, "log\0")
%!error <the option must be the text "log", got a 1x1 double> factor_multiply (pa, pa, 1)
%!error id=potable:factor_multiply:badId factor_multiply (pa, struct ("domain", 2^53 + 2, "sizes", 2, "T", [1 2]))
%!error id=potable:factor_multiply:nargout [a, b] = factor_multiply (pa, pa)
%!error <the second record's domain is 1.5; expected a positive whole identifier> factor_multiply (pa, struct ("domain", 1.5, "sizes", 2, "T", [1 2]))
%!error <entry 1 of the second record's domain is 0> factor_multiply (pa, struct ("domain", 0, "sizes", 2, "T", [1 2]))
%!error <variable 1 has 3 states in the second record but 2 in the first record> factor_multiply (pa, struct ("domain", 1, "sizes", 3, "T", [1 2 3]))
%!error <the first record's domain lists variable 1 twice \(entries 1 and 2\)> factor_multiply (struct ("domain", [1 1], "sizes", [2 2], "T", 1:4), pa)
%!error <size 2.5 of the first record \(entry 1\) is not a whole state count> factor_multiply (struct ("domain", 1, "sizes", 2.5, "T", 1:2), pa)
%!error <the first record lists 2 variables but 1 size> factor_multiply (struct ("domain", [1 2], "sizes", 2, "T", 1:2), pa)
%!error <the second record's T has 3 cells but its sizes give 2> factor_multiply (pa, struct ("domain", 1, "sizes", 2, "T", 1:3))
%!error <the first record must be a 1x1 struct, got a 1x2 struct> factor_multiply ([pa pa], pa)
%!error id=potable:factor_multiply:missingField factor_multiply (pa, struct ("domain", 1, "sizes", 2))
%!error id=potable:factor_multiply:notRealDouble factor_multiply (pa, struct ("domain", 1, "sizes", 2, "T", single ([1 2])))

%!demo
%! ## P(A, B) from P(A) and P(B | A), the conditional stored with B first
%! pa = struct ("domain", 1, "sizes", 2, "T", [0.3 0.7]);
%! pb_a = struct ("domain", [2 1], "sizes", [2 2], "T", [0.9 0.1 0.2 0.8]);
%! pab = factor_multiply (pa, pb_a);
%! pab.T
