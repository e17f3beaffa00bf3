% SPDX-License-Identifier: BSD-3-Clause

% FACTOR_NORMALIZE  A potential divided by the sum of its table, and the sum.  -*- texinfo -*-
% @deftypefn {} {@var{s} =} factor_normalize (@var{r})
% @deftypefnx {} {[@var{s}, @var{z}] =} factor_normalize (@var{r})
% A potential divided by the sum of its table, and the sum.
%
% @var{r} is a potential record as @code{factor_multiply} takes it.
% @var{z} is the sum of @code{@var{r}.T}, its cells added in storage order,
% and @var{s} a copy of @var{r} whose @code{T} (of the same shape) is
% @code{@var{r}.T / @var{z}}.  After entering evidence and multiplying the
% potentials, @var{z} is the probability of the evidence.  The input is
% never changed.
%
% Traps:
% @itemize
% @item
% A sum of 0 (evidence of probability zero) or a sum that is not finite (a
% table holding Inf or NaN, or overflowing) is an error, not a table of NaN.
% @item
% Tables of negative values are divided by their sum as well: the result
% then need not lie between 0 and 1.
% @end itemize
%
% Errors (identifier @code{potable:factor_normalize:@var{reason}}): those of
% the record as @code{factor_multiply} reads it, @code{repeatedId};
% @code{zeroSum} and @code{nonFiniteSum}.
%
% @example
% @group
% [s, z] = factor_normalize (struct ("domain", 1, "sizes", 4, "T", [1 2 3 4]))
%   @result{} s =
%         scalar structure containing the fields:
%           domain = 1
%           sizes = 4
%           T =
%              0.1000   0.2000   0.3000   0.4000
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
