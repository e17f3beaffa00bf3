% SPDX-License-Identifier: BSD-3-Clause

% FACTOR_MARGINAL  Marginal of a potential onto a subset of its variables, by sum, maximum or log-sum-exp.  -*- texinfo -*-
% @deftypefn  {} {@var{m} =} factor_marginal (@var{rec}, @var{domain})
% @deftypefnx {} {@var{m} =} factor_marginal (@var{rec}, @var{domain}, @var{maxflag})
% @deftypefnx {} {@var{m} =} factor_marginal (@var{rec}, @var{domain}, @var{how})
% Marginal of a potential onto a subset of its variables, by sum, maximum or log-sum-exp.
%
% @var{rec} is a potential record as @code{factor_multiply} takes it: a
% 1-by-1 struct with @code{domain} (variable identifiers, positive whole
% numbers up to 2^53, each once), @code{sizes} (their whole state counts,
% in the order of @code{domain}) and @code{T} (the table of
% @code{prod (sizes)} real doubles, the first variable fastest).  @var{domain} lists the variables to
% keep, each one of @code{@var{rec}.domain}, once; it may be empty.
% @var{maxflag} (default 0) is a real numeric or logical scalar, truncated:
% 0 sums the other variables out, anything else takes the maximum over
% them (starting from -Inf, so the maximum of a block of negative cells is
% its largest cell).  @var{how} names the operation instead: @qcode{"sum"},
% @qcode{"max"} or @qcode{"logsumexp"}, the last for tables of logarithms:
% each block gives @code{m + log (sum (exp (x - m)))} with @code{m} its
% maximum, which neither underflows nor overflows.
%
% The result @var{m} is a copy of @var{rec} (its other fields included)
% over the kept variables: @code{@var{m}.domain} lists them in the order
% they take in @code{@var{rec}.domain}, whatever order @var{domain} gives,
% @code{@var{m}.sizes} follows it (both rows, whatever shape
% @code{@var{rec}}'s have), and @code{@var{m}.T} holds
% @code{prod (@var{m}.sizes)} cells laid out in that order, shaped by
% @code{@var{m}.sizes} as @code{reshape (T, [sizes 1])} shapes it (a
% column for one variable).  This is the
% layout every two-table function reads a small table in, so @var{m} can be
% passed straight back as the small record of @code{factor_product} or
% @code{factor_quotient} with @var{rec}, and @code{@var{m}.T} to the map
% kernels with a map of the pair.  An empty @var{domain} gives the 1-by-1
% total (or maximum) over a record with an empty domain.  The input is never
% changed.
%
% The sum adds each block's cells in storage order, from 0.  A block of
% -Inf cells has the log-sum-exp -Inf (the logarithm of a sum of zeros), a
% block holding +Inf has +Inf, and a block holding NaN has NaN.  A NaN
% cell makes its sum NaN; in the maximum a NaN cell is taken when met, and
% the next cell of the block replaces it whatever its value, so the
% maximum over @code{[NaN 2]} is 2 but over @code{[2 NaN]} NaN.
%
% Traps:
% @itemize
% @item
% @code{@var{m}.T} is laid out in @code{@var{rec}}'s variable order: to get
% a table over another order, pass @var{m} to @code{factor_reorder}.
% @item
% Unlike @code{factor_product}, which reads element 1 of a struct array
% and truncates sizes, this function refuses a struct array, a size that
% is not whole and an identifier that is not a positive whole number up
% to 2^53, as every record-level function does.
% @item
% The shape of @code{@var{m}.T} comes from @code{@var{m}.sizes}, whatever
% the shape of @code{@var{rec}.T}.
% @end itemize
%
% Errors (identifier @code{potable:factor_marginal:@var{reason}}):
% @code{nargin}; @code{notStruct};
% @code{missingField}; @code{notRealDouble} (a field of @var{rec} or
% @var{domain} not a real full double array); @code{badId} (an identifier
% that is not a positive whole number up to 2^53, where doubles still tell
% every whole number apart); @code{badSize} (a state count that is not
% whole, below 1 or beyond the 32-bit range, or not one size per
% variable); @code{tooManyCells} (the record's sizes give more than
% 2^31 - 1 cells);
% @code{tableSize} (@code{T} does not hold @code{prod (sizes)} cells);
% @code{repeatedId} (a variable listed twice in either domain);
% @code{notInDomain} (a kept variable not in the record's domain);
% @code{badFlag} (@var{maxflag} not a real scalar, or NaN, or @var{how}
% not one of the three names, whole); @code{nargout}.
%
% @example
% @group
% pab = struct ("domain", [1 2], "sizes", [2 3], "T", 1:6);
% pb = factor_marginal (pab, 2)
%   @result{} pb =
%         scalar structure containing the fields:
%           domain = 2
%           sizes = 3
%           T =
%              3
%              7
%             11
% @end group
% @end example
%
% @seealso{factor_product, factor_multiply, factor_reduce, factor_normalize, collapse_split}
% @end deftypefn

%!shared pabc
%! pabc = struct ("domain", [1 2 3], "sizes", [2 3 2], "T", 1:12, "note", "kept");

## against sums and maxima over the dropped dimensions of the reshaped table
%!test
%! T = reshape (pabc.T, 2, 3, 2);
%! cases = {[1 3], [1 3], squeeze(sum (T, 2));
%!          [3 1], [1 3], squeeze(sum (T, 2));
%!          2,     2,     sum(sum (T, 1), 3)(:);
%!          [2 3], [2 3], squeeze(sum (T, 1));
%!          [],    zeros(1, 0), sum(T(:));
%!          [3 2 1], [1 2 3], T};
%! for i = 1:rows (cases)
%!   m = factor_marginal (pabc, cases{i, 1});
%!   assert (m.domain, cases{i, 2});
%!   assert (m.sizes, pabc.sizes(ismember (pabc.domain, cases{i, 2})));
%!   assert (m.T, cases{i, 3});
%!   assert (m.note, "kept");
%! end
%!test
%! T = reshape (pabc.T, 2, 3, 2);
%! assert (factor_marginal (pabc, [1 3], 1).T, squeeze (max (T, [], 2)));
%! assert (factor_marginal (pabc, 2, true).T, max (max (T, [], 1), [], 3)(:));

## the names of the operations, and log-sum-exp against the plain formula
%!test
%! T = reshape (pabc.T, 2, 3, 2);
%! assert (factor_marginal (pabc, [1 3], "sum").T, factor_marginal (pabc, [1 3], 0).T);
%! assert (factor_marginal (pabc, [1 3], "max").T, factor_marginal (pabc, [1 3], 1).T);
%! L = log (T / 100);
%! p = struct ("domain", [1 2 3], "sizes", [2 3 2], "T", L(:));
%! m = max (L, [], 2);
%! assert (factor_marginal (p, [1 3], "logsumexp").T, squeeze (m + log (sum (exp (L - m), 2))), 4 * eps);
%! assert (factor_marginal (p, [], "logsumexp").T, log (sum (T(:)) / 100), 4 * eps);
%!test
%! p = struct ("domain", [1 2], "sizes", [2 3], "T", [-Inf -Inf -Inf 1 NaN -Inf]);
%! assert (factor_marginal (p, 2, "logsumexp").T, [-Inf; 1; NaN]);
%! p.T = [-1000 -1000 Inf 5 -Inf -Inf];
%! assert (factor_marginal (p, 2, "logsumexp").T, [-1000 + log(2); Inf; -Inf]);

## the marginal is the small record factor_product pairs with the big one
%!test
%! p = struct ("domain", [7 2 5], "sizes", [2 3 2], "T", rand (1, 12));
%! m = factor_marginal (p, [5 7]);
%! assert (m.domain, [7 5]);
%! assert (factor_product (p, m).T, p.T .* m.T([1 2 1 2 1 2 3 4 3 4 3 4]), eps);

## the maximum of an all-negative block is its largest cell, not the kernel's start
%!test
%! logT = log ([0.1 0.3 0.2 0.4 0.6 2]);
%! p = struct ("domain", [1 2], "sizes", [2 3], "T", logT);
%! assert (factor_marginal (p, 2, 1).T, max (reshape (logT, 2, 3), [], 1).');
%! assert (factor_marginal (p, 1, 1).T, max (reshape (logT, 2, 3), [], 2));
%! assert (factor_marginal (p, [], 1).T, log (2));
%! ## blocks just below 0, at the kernel's start value and mixed
%! q = struct ("domain", [1 2], "sizes", [2 4], "T", [-1e-30 -2 -1e-20 -3 -5 0 -4 1e-300]);
%! assert (factor_marginal (q, 2, 1).T, [-1e-30; -1e-20; 0; 1e-300]);

## a record over no variable; sizes that are not whole, identifiers that
## are not positive whole numbers and struct arrays are refused, not read
## as they come
%!assert (factor_marginal (struct ("domain", [], "sizes", [], "T", 5), []).T, 5)
%!error id=potable:factor_marginal:badSize factor_marginal (struct ("domain", [1 2], "sizes", [2.5 2], "T", 1:4), 2)
%!error id=potable:factor_marginal:badId factor_marginal (struct ("domain", [1 -2], "sizes", [2 2], "T", 1:4), 1)
%!error id=potable:factor_marginal:badId factor_marginal (pabc, 0.5)
%!error id=potable:factor_marginal:notStruct factor_marginal ([pabc, pabc], 3)

%!error <takes 2 or 3 input arguments> factor_marginal (pabc)
%!error id=potable:factor_marginal:notStruct factor_marginal (1:4, 1)
%!error id=potable:factor_marginal:missingField factor_marginal (struct ("domain", 1, "sizes", 2), 1)
%!error id=potable:factor_marginal:notRealDouble factor_marginal (pabc, int32 (1))
%!error id=potable:factor_marginal:notRealDouble factor_marginal (struct ("domain", 1, "sizes", 2, "T", single ([1 2])), 1)
%!error <size 0.5 of the record \(entry 2\) is not a whole state count> factor_marginal (struct ("domain", [1 2], "sizes", [2 0.5], "T", 1:2), 1)
%!error <the record lists 2 variables but 1 size> factor_marginal (struct ("domain", [1 2], "sizes", 2, "T", 1:2), 1)
%!error <the record's T has 5 cells but its sizes give 12> factor_marginal (struct ("domain", [1 2 3], "sizes", [2 3 2], "T", 1:5), 1)
%!error <the record's domain lists variable 1 twice \(entries 1 and 3\)> factor_marginal (struct ("domain", [1 2 1], "sizes", [2 3 2], "T", 1:12), 1)
%!error <the domain lists variable 3 twice \(entries 1 and 2\)> factor_marginal (pabc, [3 3])
%!error <variable 4 of the domain \(entry 2\) is not in the record's domain> factor_marginal (pabc, [1 4])
%!error id=potable:factor_marginal:badFlag factor_marginal (pabc, 1, NaN)
%!error id=potable:factor_marginal:badFlag factor_marginal (pabc, 1, "maximum")
%!error <got "sum\\0"> factor_marginal (pabc, [1 3], "sum\0")
%!error <got "max\\0imum"> factor_marginal (pabc, [1 3], "max\0imum")
%!error <got "\\0max"> factor_marginal (pabc, [1 3], "\0max")
%!error id=potable:factor_marginal:tooManyCells factor_marginal (struct ("domain", [1 2], "sizes", [65536 65536], "T", 1), 1)
%!error id=potable:factor_marginal:badId factor_marginal (struct ("domain", 2^53 + 2, "sizes", 2, "T", 1:2), [])

## a NaN is replaced by the next cell of its block in the maximum
%!test
%! p = struct ("domain", [1 2], "sizes", [2 2], "T", [NaN 2 2 NaN]);
%! assert (factor_marginal (p, 2, "max").T, [2; NaN]);

## domain and sizes come back rows, whatever shape the record's have
%!test
%! p = struct ("domain", [1; 2], "sizes", [2; 3], "T", (1:6).');
%! m = factor_marginal (p, [1 2]);
%! assert ({m.domain, m.sizes, m.T}, {[1 2], [2 3], reshape(1:6, 2, 3)});
%! assert (factor_marginal (p, 2).domain, 2);
%!error <how must be "sum", "max", "logsumexp" or a numeric flag, got "Sum"> factor_marginal (pabc, 1, "Sum")
%!error id=potable:factor_marginal:nargout [a, b] = factor_marginal (pabc, 1)
%!error <takes 2 or 3 input arguments> factor_marginal (pabc, 1, 0, 0)

%!demo
%! ## P(A, B, C) built from P(A), P(B | A) and P(C | B), then the
%! ## marginal P(C) and the max-marginal over A and C
%! joint = struct ("domain", [1 2 3], "sizes", [2 2 2], "T", ones (1, 8));
%! joint = factor_product (joint, struct ("domain", 1, "sizes", 2, "T", [0.3 0.7]));
%! joint = factor_product (joint, struct ("domain", [1 2], "sizes", [2 2], "T", [0.9 0.2 0.1 0.8]));
%! joint = factor_product (joint, struct ("domain", [2 3], "sizes", [2 2], "T", [0.6 0.1 0.4 0.9]));
%! pc = factor_marginal (joint, 3)
%! best_ac = factor_marginal (joint, [3 1], 1)
