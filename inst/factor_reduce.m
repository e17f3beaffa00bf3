% SPDX-License-Identifier: BSD-3-Clause

% FACTOR_REDUCE  Slice of a potential at observed states of some of its variables.  -*- texinfo -*-
% @deftypefn {} {@var{s} =} factor_reduce (@var{r}, @var{vars}, @var{states})
% @deftypefnx {} {@var{s} =} factor_reduce (@var{r}, @var{vars}, @var{states}, "skip")
% Slice of a potential at observed states of some of its variables.
%
% @var{r} is a potential record as @code{factor_multiply} takes it.
% @var{vars} lists variables of @var{r}, each once, in any order, and
% @var{states} their observed states, one for each, counted from 1 (whole
% numbers from 1 to the variable's size).  This is how evidence enters a
% potential.  With @qcode{"skip"}, @var{vars} may also list variables that
% @var{r} lacks, which are passed over (their states are still checked to
% be whole numbers of at least 1): the same evidence enters every table of
% a model with one call a table.
%
% The result @var{s} is a copy of @var{r} (its other fields included)
% without the variables of @var{vars}: @code{@var{s}.domain} lists the others
% in @var{r}'s order, @code{@var{s}.sizes} follows it (both rows), and
% @code{@var{s}.T} holds the cells of @var{r} at the observed states,
% shaped by @code{@var{s}.sizes} as @code{reshape (T, [sizes 1])} shapes it
% (a column for one variable, a scalar for none).  Empty @var{vars} and
% @var{states} give @var{r} over its own domain.  The input is never
% changed.
%
% Traps:
% @itemize
% @item
% States count from 1, as subscripts do, not from 0.
% @item
% The observed variables leave the domain: to keep them, with the cells of
% the other states at 0, multiply by an indicator record instead
% (@code{factor_multiply}); a likelihood record over the variable enters
% soft evidence the same way.
% @item
% Without @qcode{"skip"}, a variable that @var{r} lacks is an error
% (@code{notInDomain}).
% @end itemize
%
% Errors (identifier @code{potable:factor_reduce:@var{reason}}): those of
% the record as @code{factor_multiply} reads it (@code{badId} for an
% identifier that is not a positive whole number up to 2^53,
% @code{tooManyCells} where its sizes give more than 2^31 - 1 cells);
% @code{badId}, @code{notRealDouble}, @code{repeatedId} or
% @code{notInDomain} for @var{vars}; @code{stateCount} (not one state per
% variable); @code{badState} (a state not a whole number from 1 to the
% variable's size); @code{badOption} (a fourth argument other than
% @qcode{"skip"}).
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
% @example
% @group
% ## the evidence C = 2 entered into every table of a model
% model = @{pab, struct("domain", [2 3], "sizes", [3 2], "T", 1:6)@};
% for i = 1:numel (model)
%   model@{i@} = factor_reduce (model@{i@}, 3, 2, "skip");
% end
% model@{2@}.T.'
%   @result{} ans =
%         4   5   6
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
%!   assert (s.T, reshape (cases{i, 4}, [s.sizes 1 1]));
%!   assert (s.note, "kept");
%! end

## with "skip", variables the record lacks are passed over, wherever they
## stand and however many; the others as without it
%!test
%! T = reshape (pabc.T, 2, 3, 2);
%! cases = {[5 2], [1 3], T(:, 3, :);
%!          [3 9 1], [2 4 1], T(1, :, 2);
%!          [7 8], [1 1], T;
%!          [], [], T};
%! for i = 1:rows (cases)
%!   s = factor_reduce (pabc, cases{i, 1}, cases{i, 2}, "skip");
%!   assert (s.domain, pabc.domain(! ismember (pabc.domain, cases{i, 1})));
%!   assert (s.T, reshape (cases{i, 3}, [s.sizes 1 1]));
%! end
%!error id=potable:factor_reduce:notInDomain factor_reduce (pabc, [5 2], [1 3])
%!error <vars lists variable 5 twice> factor_reduce (pabc, [5 5], [1 1], "skip")
%!error <state 4 \(entry 1 of states\) is beyond the 3 states of variable 2> factor_reduce (pabc, [2 5], [4 9], "skip")
%!error id=potable:factor_reduce:badState factor_reduce (pabc, [5 2], [0.5 1], "skip")
%!error <the option must be "skip", got "skipped"> factor_reduce (pabc, 2, 1, "skipped")
%!error <beyond the 1 state of variable 4> factor_reduce (struct ("domain", [1 4], "sizes", [2 1], "T", 1:2), 4, 2)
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
%! ## the same evidence in every table of the model, whether it holds B or not
%! model = {pab, struct("domain", 1, "sizes", 2, "T", [0.3 0.7])};
%! model = cellfun (@(r) factor_reduce (r, 2, 2, "skip"), model, "uniformoutput", false)
