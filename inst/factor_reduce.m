% SPDX-License-Identifier: BSD-3-Clause

% FACTOR_REDUCE  Slice of a potential at observed states of some of its variables.  -*- texinfo -*-
% @deftypefn {} {@var{s} =} factor_reduce (@var{r}, @var{vars}, @var{states})
% Slice of a potential at observed states of some of its variables.
%
% @var{r} is a potential record as @code{factor_multiply} takes it.
% @var{vars} lists variables of @var{r}, each once, in any order, and
% @var{states} their observed states, one for each, counted from 1 (whole
% numbers from 1 to the variable's size).  This is how evidence enters a
% potential.
%
% The result @var{s} is a copy of @var{r} (its other fields included)
% without the variables of @var{vars}: @code{@var{s}.domain} lists the others
% in @var{r}'s order, @code{@var{s}.sizes} follows it, and the column
% @code{@var{s}.T} holds the cells of @var{r} at the observed states.  Empty
% @var{vars} and @var{states} give @var{r} over its own domain.  The input is
% never changed.
%
% Traps:
% @itemize
% @item
% States count from 1, as subscripts do, not from 0.
% @item
% The observed variables leave the domain: to keep them, with the cells of
% the other states at 0, multiply by an indicator record instead.
% @end itemize
%
% Errors (identifier @code{potable:factor_reduce:@var{reason}}): those of
% the record as @code{factor_multiply} reads it; @code{badId},
% @code{notRealDouble}, @code{repeatedId} or @code{notInDomain} for
% @var{vars}; @code{stateCount} (not one state per variable);
% @code{badState} (a state not a whole number from 1 to the variable's size).
%
% @example
% @group
% pab = struct ("domain", [1 2], "sizes", [2 3], "T", 1:6);
% s = factor_reduce (pab, 2, 3);
% s.domain, s.T.'
%   @result{} ans = 1
%   @result{} ans =
%         5   6
% @end group
% @end example
%
% @seealso{factor_multiply, factor_marginal, factor_normalize}
% @end deftypefn

%!shared pabc
%! pabc = struct ("domain", [1 2 3], "sizes", [2 3 2], "T", 1:12, "note", "kept");

## against indexing the reshaped table
%!test
%! T = reshape (pabc.T, 2, 3, 2);
%! cases = {2, 3, [1 3], T(:, 3, :);
%!          [3 1], [2 1], 2, T(1, :, 2);
%!          [1 2 3], [2 2 1], zeros(1, 0), T(2, 2, 1);
%!          [], [], [1 2 3], T};
%! for i = 1:rows (cases)
%!   s = factor_reduce (pabc, cases{i, 1}, cases{i, 2});
%!   assert (s.domain, cases{i, 3});
%!   assert (s.T, cases{i, 4}(:));
%!   assert (s.note, "kept");
%! end
%!assert (factor_reduce (pabc, [3; 2], [2; 1]).sizes, 2)

%!error id=potable:factor_reduce:nargin factor_reduce (pabc, 1)
%!error <variable 4 of vars \(entry 1\) is not in the record's domain> factor_reduce (pabc, 4, 1)
%!error <vars lists variable 2 twice \(entries 1 and 2\)> factor_reduce (pabc, [2 2], [1 1])
%!error <states has 1 entry but vars lists 2 variables> factor_reduce (pabc, [1 2], 1)
%!error <state 4 \(entry 1 of states\) is beyond the 3 states of variable 2> factor_reduce (pabc, 2, 4)
%!error <state 0 \(entry 1 of states\) is not a whole state number of at least 1> factor_reduce (pabc, 2, 0)
%!error id=potable:factor_reduce:badState factor_reduce (pabc, 2, 1.5)
%!error id=potable:factor_reduce:badId factor_reduce (pabc, -1, 1)

%!demo
%! ## P(A | B = 2) from P(A, B): the slice, then normalised
%! pab = struct ("domain", [1 2], "sizes", [2 2], "T", [0.27 0.14 0.03 0.56]);
%! pa_b2 = factor_normalize (factor_reduce (pab, 2, 2));
%! pa_b2.T
