% SPDX-License-Identifier: BSD-3-Clause

% FACTOR_REORDER  The same potential over its variables in a given order.  -*- texinfo -*-
% @deftypefn {} {@var{s} =} factor_reorder (@var{r}, @var{domain})
% The same potential over its variables in a given order.
%
% @var{r} is a potential record as @code{factor_multiply} takes it, and
% @var{domain} lists every variable of @var{r} once, in the order wanted.
% The result @var{s} is a copy of @var{r} (its other fields included) with
% @code{@var{s}.domain} equal to @var{domain} (as a row),
% @code{@var{s}.sizes} following it, and @code{@var{s}.T} laid out in that
% order, the first variable fastest, and shaped by @code{@var{s}.sizes}
% (@code{reshape (T, [sizes 1])}): the @code{permute} of the table.  The
% input is never changed.
%
% This lays a table out as the functions that read it by position expect:
% the small record of @code{factor_product} and @code{factor_quotient} in
% the big domain's order, or a table for the map kernels.
%
% Errors (identifier @code{potable:factor_reorder:@var{reason}}): those of
% the record as @code{factor_multiply} reads it (@code{badId} for an
% identifier that is not a positive whole number up to 2^53,
% @code{tooManyCells} where its sizes give more than 2^31 - 1 cells); @code{badId},
% @code{notRealDouble}, @code{repeatedId} or @code{notInDomain} for
% @var{domain}; @code{missingVariable} (a variable of @var{r} that
% @var{domain} leaves out).
%
% @example
% @group
% pab = struct ("domain", [1 2], "sizes", [2 3], "T", 1:6);
% s = factor_reorder (pab, [2 1]);
% s.sizes, s.T
%   @result{} ans =
%         3   2
%   @result{} ans =
%         1   2
%         3   4
%         5   6
% @end group
% @end example
%
% @seealso{factor_multiply, factor_product, factor_marginal}
% @end deftypefn

%!shared pabc
%! pabc = struct ("domain", [1 2 3], "sizes", [2 3 2], "T", 1:12, "note", "kept");

## against permute, for every order
%!test
%! T = reshape (pabc.T, 2, 3, 2);
%! orders = perms (1:3);
%! for i = 1:rows (orders)
%!   s = factor_reorder (pabc, orders(i, :));
%!   assert (s.domain, orders(i, :));
%!   assert (s.sizes, pabc.sizes(orders(i, :)));
%!   assert (s.T, permute (T, orders(i, :)));
%!   assert (s.note, "kept");
%! end
%!assert (factor_reorder (pabc, [3; 1; 2]).domain, [3 1 2])
%!assert (factor_reorder (struct ("domain", [], "sizes", [], "T", 7), []).T, 7)

%!error <the domain does not list variable 2 of the record's domain \(entry 2\)> factor_reorder (pabc, [3 1])
%!error <variable 4 of the domain \(entry 3\) is not in the record's domain> factor_reorder (pabc, [3 1 4])
%!error <the domain lists variable 1 twice> factor_reorder (pabc, [1 2 3 1])
%!error id=potable:factor_reorder:badId factor_reorder (pabc, [1 2 NaN])
%!error id=potable:factor_reorder:nargin factor_reorder (pabc)

%!demo
%! ## a conditional table P(B | A) written with A fastest, laid out with B fastest
%! pb_a = struct ("domain", [1 2], "sizes", [2 2], "T", [0.9 0.2 0.1 0.8]);
%! s = factor_reorder (pb_a, [2 1]);
%! s.T
