% SPDX-License-Identifier: BSD-3-Clause

% FACTOR_PRODUCT  Product of a potential and a potential over a subset of its variables.  -*- texinfo -*-
% @deftypefn {} {@var{r} =} factor_product (@var{big}, @var{small})
% Product of a potential and a potential over a subset of its variables.
%
% A potential is a struct with the fields @code{domain} (the variable
% identifiers, any real doubles, compared exactly), @code{sizes} (their state
% counts, whole numbers of at least 1, in the order of @code{domain}) and
% @code{T} (the table of @code{prod (sizes)} real doubles, the first
% variable of @code{domain} varying fastest, as @code{reshape} and
% @code{ind2sub} count).  Only element 1 of a struct array is read; other
% fields are carried through.
%
% The result @var{r} is a copy of @var{big} (the same class, shape, fields
% and elements) whose @code{T} holds every big cell multiplied by the cell of
% @var{small} that agrees with it on the small variables.  The inputs are
% never changed.
%
% Traps:
% @itemize
% @item
% The small table is laid out in the order its variables take in
% @code{@var{big}.domain}, whatever order @code{@var{small}.domain} lists
% them in.  A small record with domain @code{[3 1]} is read as if its domain
% were @code{[1 3]}, with the warning @code{smallOrder}: store its table
% with variable 1 fastest (@code{factor_reorder} lays it out so), or the
% product is wrong; @code{factor_multiply} matches variables by identifier
% in any order.  @code{@var{small}.sizes} follow
% @code{@var{small}.domain} and must agree with the big record's sizes.
% @item
% The case is chosen from the two cell counts alone, before the domains are
% looked at: a small @code{T} of one cell multiplies every big cell, and a
% small @code{T} with as many cells as the big one is paired cell by cell in
% storage order, even when its domain is not a subset of the big domain; a
% small domain that differs from the big one there (other than by
% variables of one state) gives the warning @code{domainMismatch}, and a
% one-cell small record whose domain gives a variable of the big record
% another size than the big record does (variable 2 of size 1 where the
% big record has 3 states) the warning @code{oneCellMismatch}.
% @code{factor_multiply} pairs cells by variable identifier instead, and
% refuses such records.
% @item
% Sizes are truncated toward zero: a size of 2.5 counts as 2, with the
% warning @code{notWholeSize}.  A struct array is read at its first
% element, with the warning @code{structArray}.
% @end itemize
%
% Errors (identifier @code{potable:factor_product:@var{reason}}):
% @code{nargin}, @code{nargout}, @code{notStruct}, @code{missingField},
% @code{notRealDouble} for missing or malformed records; in the general case
% also @code{notInDomain} (a small variable not in the big domain; when the
% small table has more cells than the big one the message adds that the
% records may be swapped: the big record comes first),
% @code{repeatedId}, @code{badSize}, @code{sizeMismatch}, @code{tableSize}
% (@code{T} does not hold @code{prod (sizes)} cells) and @code{tooManyCells}
% (more than 2^31 - 1 cells).
%
% Warnings (identifier @code{potable:factor_product:@var{reason}}, each at most once
% per call; the result is as without the warning, and
% @code{warning ("off", @var{id})} silences it): @code{extraInputs} (inputs after the second,
% ignored); @code{structArray}; @code{notWholeSize}; @code{domainMismatch};
% @code{oneCellMismatch}; @code{smallOrder} (see above).
%
% @example
% @group
% pab = struct ("domain", [1 2], "sizes", [2 3], "T", 1:6);
% pa  = struct ("domain", 1, "sizes", 2, "T", [10 100]);
% r = factor_product (pab, pa);
% r.T
%   @result{} ans =
%         10   200    30   400    50   600
% @end group
% @end example
%
% A joint from conditional tables: start from a record of ones over every
% variable and multiply each table in.  Here P(A, B, C) = P(A) P(B | A)
% P(C | B) with two states each, every table laid out in the joint's
% variable order (the conditioned variable's states fastest where it comes
% first):
%
% @example
% @group
% joint = struct ("domain", [1 2 3], "sizes", [2 2 2], "T", ones (1, 8));
% joint = factor_product (joint, struct ("domain", 1, "sizes", 2, "T", [0.3 0.7]));
% joint = factor_product (joint, struct ("domain", [1 2], "sizes", [2 2], "T", [0.9 0.2 0.1 0.8]));
% joint = factor_product (joint, struct ("domain", [2 3], "sizes", [2 2], "T", [0.6 0.1 0.4 0.9]));
% sum (joint.T)
%   @result{} ans = 1
% factor_marginal (joint, 3).T       % P(C)
%   @result{} ans =
%         0.3050
%         0.6950
% @end group
% @end example
%
% @seealso{factor_quotient, factor_marginal, spread_mul_full, build_fullmap}
% @end deftypefn

%!shared pabc
%! pabc = struct ("domain", [1 2 3], "sizes", [2 3 2], "T", 1:12, "note", "kept");

%!test
%! r = factor_product (pabc, struct ("domain", [1 3], "sizes", [2 2], "T", [2 3 5 7]));
%! assert (r.T, (1:12) .* [2 3 2 3 2 3 5 7 5 7 5 7]);
%! assert (r.note, "kept");
%! assert (r.domain, [1 2 3]);

## the small table follows the big domain's order, whatever its own domain says
%!test
%! warning ("off", "potable:factor_product:smallOrder", "local");
%! a = factor_product (pabc, struct ("domain", [3 1], "sizes", [2 2], "T", [2 3 5 7]));
%! b = factor_product (pabc, struct ("domain", [1 3], "sizes", [2 2], "T", [2 3 5 7]));
%! assert (a.T, b.T);

## one small cell, and as many cells as the big table: domains not consulted
%!assert (factor_product (pabc, struct ("domain", [], "sizes", [], "T", 2)).T, 2 * (1:12))
%!test
%! warning ("off", "potable:factor_product:domainMismatch", "local");
%! assert (factor_product (pabc, struct ("domain", 9, "sizes", 12, "T", 12:-1:1)).T, (1:12) .* (12:-1:1));

## the help's joint from conditional tables
%!test
%! joint = struct ("domain", [1 2 3], "sizes", [2 2 2], "T", ones (1, 8));
%! joint = factor_product (joint, struct ("domain", 1, "sizes", 2, "T", [0.3 0.7]));
%! joint = factor_product (joint, struct ("domain", [1 2], "sizes", [2 2], "T", [0.9 0.2 0.1 0.8]));
%! joint = factor_product (joint, struct ("domain", [2 3], "sizes", [2 2], "T", [0.6 0.1 0.4 0.9]));
%! assert (joint.T, [0.27 0.14 0.03 0.56 0.27 0.14 0.03 0.56] .* [0.6 0.6 0.1 0.1 0.4 0.4 0.9 0.9], eps);
%! assert (factor_marginal (joint, 3).T, [0.305; 0.695], 4 * eps);

%!warning id=potable:factor_product:smallOrder factor_product (pabc, struct ("domain", [3 1], "sizes", [2 2], "T", 1:4));
%!warning <factor_reorder puts it in that order; factor_multiply matches variables by identifier> factor_product (pabc, struct ("domain", [3 1], "sizes", [2 2], "T", 1:4));
%!warning <\(factor_multiply pairs them by variable identifier\)> factor_product (pabc, struct ("domain", [3 2 1], "sizes", [2 3 2], "T", 1:12));
%!warning <variable 2 has size 1 in the small record but 3 in the big record; the small record's one cell multiplies every cell> factor_product (pabc, struct ("domain", 2, "sizes", 1, "T", 5));
%!warning id=potable:factor_product:domainMismatch factor_product (pabc, struct ("domain", [3 2 1], "sizes", [2 3 2], "T", 1:12));
%!warning id=potable:factor_product:notWholeSize factor_product (pabc, struct ("domain", [1 3], "sizes", [2.5 2], "T", 1:4));
%!warning id=potable:factor_product:structArray factor_product ([pabc pabc], struct ("domain", 1, "sizes", 2, "T", [1 2]));
%!warning id=potable:factor_product:extraInputs factor_product (pabc, struct ("domain", 1, "sizes", 2, "T", [1 2]), 3);
## as many cells and the same variables of more than one state: no warning
%!test
%! warning ("error", "potable:factor_product:domainMismatch", "local");
%! r = factor_product (pabc, struct ("domain", [1 5 2 3], "sizes", [2 1 3 2], "T", 1:12));
%! assert (r.T, (1:12) .^ 2);
%!error id=potable:factor_product:notInDomain factor_product (pabc, struct ("domain", 4, "sizes", 2, "T", [1 2]))
%!error id=potable:factor_product:sizeMismatch factor_product (pabc, struct ("domain", 2, "sizes", 2, "T", [1 2]))
%!error id=potable:factor_product:tableSize factor_product (pabc, struct ("domain", 2, "sizes", 3, "T", [1 2]))
%!error id=potable:factor_product:missingField factor_product (pabc, struct ("domain", 2, "sizes", 3))
%!error id=potable:factor_product:nargin factor_product (pabc)
## a small record larger than the big one: the message names the likely swap
%!error <variable 2 of the small record \(entry 2\) is not in the big record's domain; the records may be swapped: the small record has 12 cells, the big record 2 cells> factor_product (struct ("domain", 1, "sizes", 2, "T", [1 2]), pabc)
%!error <is not in the big record's domain$> factor_product (pabc, struct ("domain", 4, "sizes", 2, "T", [1 2]))

%!demo
%! ## P(A, B, C) from P(A, B) and P(C | A)
%! pab = struct ("domain", [1 2], "sizes", [2 3], "T", [0.10 0.20 0.05 0.25 0.15 0.25]);
%! pca = struct ("domain", [1 3], "sizes", [2 2], "T", [0.9 0.3 0.1 0.7]);
%! joint = struct ("domain", [1 2 3], "sizes", [2 3 2], "T", ones (1, 12));
%! joint = factor_product (factor_product (joint, pab), pca);
%! reshape (joint.T, 2, 3, 2)
%! sum (joint.T)
