% SPDX-License-Identifier: BSD-3-Clause

% FACTOR_ARGMAX  The most likely assignment of a potential's variables, and its value.  -*- texinfo -*-
% @deftypefn {} {@var{states} =} factor_argmax (@var{r})
% @deftypefnx {} {[@var{states}, @var{p}] =} factor_argmax (@var{r})
% The most likely assignment of a potential's variables, and its value.
%
% @var{r} is a potential record as @code{factor_multiply} takes it.
% @var{states} is a row of the states (counted from 1) of the variables of
% @code{@var{r}.domain}, in that order, at the cell of @code{@var{r}.T} that
% holds the largest value, and @var{p} is that value.  Of equal maxima the
% first in storage order wins, and NaN cells are passed over unless every
% cell is NaN (then the first cell), as @code{max} takes them: @var{states}
% is @code{ind2sub (@var{r}.sizes, i)} for @code{[@var{p}, i] = max
% (@var{r}.T(:))}.  The input is never changed.
%
% After max-product propagation the most likely explanation is found by
% traceback: @code{factor_argmax} of the root clique, then each child
% clique reduced (@code{factor_reduce}) to the states already chosen.
%
% Errors (identifier @code{potable:factor_argmax:@var{reason}}): those of
% the record as @code{factor_multiply} reads it (@code{badId} for an
% identifier that is not a positive whole number up to 2^53,
% @code{tooManyCells} where its sizes give more than 2^31 - 1 cells),
% @code{repeatedId}; @code{nargout} for more than two outputs.
%
% @example
% @group
% [states, p] = factor_argmax (struct ("domain", [4 7], "sizes", [2 3], "T", [1 5 2 9 3 9]))
%   @result{} states =
%         2   2
%   @result{} p = 9
% @end group
% @end example
%
% @seealso{factor_reduce, factor_marginal, factor_normalize}
% @end deftypefn

## against max and ind2sub, ties and NaN included
%!test
%! tables = {[1 5 2 9 3 9], [NaN 2 NaN 2 1 0], [NaN NaN NaN NaN NaN NaN], -[6 5 4 3 2 1], [-Inf -Inf -Inf -Inf -Inf -Inf]};
%! for i = 1:numel (tables)
%!   r = struct ("domain", [4 7], "sizes", [2 3], "T", tables{i});
%!   [states, p] = factor_argmax (r);
%!   [q, k] = max (r.T(:));
%!   [s1, s2] = ind2sub ([2 3], k);
%!   assert (states, [s1 s2]);
%!   assert (p, q);
%! end
%!test
%! [states, p] = factor_argmax (struct ("domain", [], "sizes", [], "T", 3));
%! assert (size (states), [1 0]);
%! assert (p, 3);

%!error id=potable:factor_argmax:nargout [a, b, c] = factor_argmax (struct ("domain", 1, "sizes", 2, "T", [1 2]))
%!error id=potable:factor_argmax:badSize factor_argmax (struct ("domain", 1, "sizes", 0, "T", []))
%!error id=potable:factor_argmax:notStruct factor_argmax ({})

%!demo
%! ## the most likely joint state of two binary variables
%! pab = struct ("domain", [1 2], "sizes", [2 2], "T", [0.27 0.14 0.03 0.56]);
%! [states, p] = factor_argmax (pab)
