% SPDX-License-Identifier: BSD-3-Clause

% FACTOR_NORMALIZE  A potential divided by the sum of its table, and the sum.  -*- texinfo -*-
% @deftypefn {} {@var{s} =} factor_normalize (@var{r})
% @deftypefnx {} {[@var{s}, @var{z}] =} factor_normalize (@var{r})
% @deftypefnx {} {[@var{s}, @var{z}] =} factor_normalize (@var{r}, "log")
% A potential divided by the sum of its table, and the sum.
%
% @var{r} is a potential record as @code{factor_multiply} takes it.
% @var{z} is the sum of @code{@var{r}.T}, its cells added in storage order,
% and @var{s} a copy of @var{r} whose @code{T} is @code{@var{r}.T / @var{z}},
% shaped by @code{@var{r}.sizes} as @code{reshape (T, [sizes 1])} shapes it
% (@code{domain} and @code{sizes} as rows).  After entering evidence and
% multiplying the potentials, @var{z} is the probability of the evidence.
% The input is never changed.
%
% With @qcode{"log"}, @code{@var{r}.T} holds logarithms: @var{z} is its
% log-sum-exp, as @code{factor_marginal (@var{r}, [], "logsumexp")} takes
% it (the same bits), and @code{@var{s}.T} is @code{@var{r}.T - @var{z}},
% the logarithm of the normalised table; @var{z} is then the log of the
% probability of the evidence.
%
% Traps:
% @itemize
% @item
% A sum of 0 (evidence of probability zero) or a sum that is not finite (a
% table holding Inf or NaN, or overflowing) is an error, not a table of NaN;
% with @qcode{"log"}, a table of -Inf alone (@code{zeroSum}) or one holding
% +Inf or NaN (@code{nonFiniteSum}).
% @item
% Tables of negative values are divided by their sum as well: the result
% then need not lie between 0 and 1.
% @end itemize
%
% Errors (identifier @code{potable:factor_normalize:@var{reason}}): those of
% the record as @code{factor_multiply} reads it (@code{badId} for an
% identifier that is not a positive whole number up to 2^53,
% @code{tooManyCells} where its sizes give more than 2^31 - 1 cells),
% @code{repeatedId}; @code{zeroSum} and @code{nonFiniteSum};
% @code{badOption} (a second argument other than @qcode{"log"}).
%
% @example
% @group
% [s, z] = factor_normalize (struct ("domain", 1, "sizes", 4, "T", [1 2 3 4]))
%   @result{} s =
%         scalar structure containing the fields:
%           domain = 1
%           sizes = 4
%           T =
%              0.1000
%              0.2000
%              0.3000
%              0.4000
%
%   @result{} z = 10
% @end group
% @end example
%
% @seealso{factor_reduce, factor_marginal, factor_argmax}
% @end deftypefn

%!test
%! r = struct ("domain", [2 1], "sizes", [2 3], "T", reshape (1:6, 2, 3), "note", "kept");
%! [s, z] = factor_normalize (r);
%! assert (z, 21);
%! assert (s.T, reshape (1:6, 2, 3) / 21);
%! assert (s.note, "kept");
%! assert (s.domain, [2 1]);
%!assert (factor_normalize (struct ("domain", [], "sizes", [], "T", -4)).T, 1)
%!assert (size (factor_normalize (struct ("domain", [1 2], "sizes", [3 1], "T", 1:3)).T), [3 1])

## in log space: less the log-sum-exp, which is the marginal's onto nothing
%!test
%! r = struct ("domain", [2 1], "sizes", [2 3], "T", log ([1 2 3 4 5 6]), "note", "kept");
%! [s, z] = factor_normalize (r, "log");
%! assert (z, factor_marginal (r, [], "logsumexp").T);
%! assert (z, log (21), 4 * eps);
%! assert (s.T, reshape (r.T, 2, 3) - z);
%! assert (s.note, "kept");
%! [s, z] = factor_normalize (struct ("domain", 1, "sizes", 3, "T", [-Inf -1000 -1000]), "log");
%! assert ([s.T; z], [-Inf; -log(2); -log(2); -1000 + log(2)], 1e-12);
%!error <the record's T is -Inf in every cell> factor_normalize (struct ("domain", 1, "sizes", 2, "T", [-Inf -Inf]), "log")
%!error <the record's T has a log-sum-exp of Inf> factor_normalize (struct ("domain", 1, "sizes", 2, "T", [1 Inf]), "log")
%!error <the record's T has a log-sum-exp of NaN> factor_normalize (struct ("domain", 1, "sizes", 2, "T", [1 NaN]), "log")
%!error <the option must be "log", got "sum"> factor_normalize (struct ("domain", 1, "sizes", 2, "T", [1 2]), "sum")

%!error <the record's T sums to 0> factor_normalize (struct ("domain", 1, "sizes", 2, "T", [1 -1]))
%!error id=potable:factor_normalize:zeroSum factor_normalize (struct ("domain", 1, "sizes", 2, "T", [0 0]))
%!error id=potable:factor_normalize:nonFiniteSum factor_normalize (struct ("domain", 1, "sizes", 2, "T", [1 Inf]))
%!error <the record's T sums to NaN> factor_normalize (struct ("domain", 1, "sizes", 2, "T", [1 NaN]))
%!error id=potable:factor_normalize:nargout [a, b, c] = factor_normalize (struct ("domain", 1, "sizes", 2, "T", [1 2]))
%!error id=potable:factor_normalize:nargin factor_normalize ()
%!error id=potable:factor_normalize:repeatedId factor_normalize (struct ("domain", [1 1], "sizes", [2 2], "T", 1:4))

%!demo
%! ## the probability of the evidence B = 2 and P(A | B = 2)
%! pab = struct ("domain", [1 2], "sizes", [2 2], "T", [0.27 0.14 0.03 0.56]);
%! [pa_b2, p_evidence] = factor_normalize (factor_reduce (pab, 2, 2))
