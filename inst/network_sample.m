% SPDX-License-Identifier: BSD-3-Clause

% NETWORK_SAMPLE  Complete cases of a Bayesian network by forward sampling.  -*- texinfo -*-
% @deftypefn  {} {@var{x} =} network_sample (@var{net}, @var{n})
% @deftypefnx {} {@var{x} =} network_sample (@var{net}, @var{n}, @var{seed})
% Draw @var{n} complete cases of the Bayesian network @var{net} (as
% @code{network_read} and @code{network_create} make it), each variable
% after its parents from the column of its CPT that their states select.
%
% @var{x} is an @var{n}-by-@var{v} double array of 1-based state indices,
% one row per case and one column per variable, in the order of
% @code{@var{net}.names}.  A CPT column that does not sum to 1 is drawn
% from in proportion to its cells.
%
% @var{seed} (a whole number from 0 to 2^53, default 0) fixes the cases:
% the same seed gives the same cases on every platform and build, and row
% @var{r} does not depend on @var{n}, so the first rows of a larger sample
% are a smaller one.  The generator is the toolbox's own (SplitMix64 at a
% counter per case and variable), not @code{rand}, whose state is left
% alone.
%
% Errors (identifier @code{potable:network_sample:@var{reason}}):
% @code{notNetwork} (naming the field that is wrong), @code{badTable},
% @code{notBayes} (a Markov network), @code{badCount} (@var{n} or
% @var{seed} not a whole number in range), @code{tooLarge}, @code{cycle},
% @code{zeroColumn} (a case reached a CPT column of zeros),
% @code{outOfMemory}, @code{nargin}, @code{nargout}.
%
% @example
% @group
% net = network_create (@{"rain", "wet"@}, @{@{"no", "yes"@}, @{"dry", "wet"@}@}, ...
%                       @{[], "rain"@}, @{[0.8 0.2], [0.9 0.2; 0.1 0.8]@});
% x = network_sample (net, 1e5, 7);
% mean (x(:, 2) == 2)
%   @result{} ans = 0.2405  (about 0.8 * 0.1 + 0.2 * 0.8 = 0.24)
% @end group
% @end example
%
% @seealso{network_create, network_read, network_evidence}
% @end deftypefn

%!shared net
%! net = network_create ({"a", "b", "c"}, {{"lo", "hi"}, 3, {"x", "y"}}, {[], 1, [2 1]}, ...
%!                       {[0.3 0.7], [0.2 0.5; 0.3 0.25; 0.5 0.25], reshape([0.9 0.1 0.6 0.4 0.5 0.5 0.2 0.8 0.7 0.3 0.05 0.95], 2, 3, 2)});

## frequencies within 5 standard errors of the exact joint
%!test
%! n = 2e5;
%! x = network_sample (net, n, 1);
%! assert (size (x), [n 3]);
%! T1 = net.factors{1}.T; T2 = net.factors{2}.T; T3 = net.factors{3}.T;
%! [a, b, c] = ndgrid (1:2, 1:3, 1:2);
%! p = T1(a) .* T2(sub2ind ([3 2], b, a)) .* T3(sub2ind ([2 3 2], c, b, a));
%! got = accumarray ([x(:, 1), x(:, 2), x(:, 3)], 1, [2 3 2]) / n;
%! assert (all (abs (got(:) - p(:)) <= 5 * sqrt (p(:) .* (1 - p(:)) / n)));

## reproducible, prefix-stable, and apart from rand's state
%!test
%! s = rand ("state");
%! x = network_sample (net, 1000, 42);
%! assert (isequal (rand ("state"), s));
%! assert (isequal (network_sample (net, 1000, 42), x));
%! assert (isequal (network_sample (net, 10, 42), x(1:10, :)));
%! assert (! isequal (network_sample (net, 1000, 43), x));
%! assert (isequal (network_sample (net, 5), network_sample (net, 5, 0)));
%! assert (size (network_sample (net, 0, 1)), [0 3]);
%! assert (all (x(:) == fix (x(:))) && all (x(:) >= 1) && all (max (x) <= net.sizes));

## impossible states are never drawn
%!test
%! d = network_create ({"a", "b"}, {3, 2}, {[], 1}, {[0 1 0], [1 0 0; 0 1 1]});
%! x = network_sample (d, 500, 3);
%! assert (all (x(:, 1) == 2) && all (x(:, 2) == 2));

%!error <sums to 0> network_sample (setfield (net, "factors", {net.factors{1}, setfield(net.factors{2}, "T", [0 0; 0 0; 0 1]), net.factors{3}}), 100)
%!error id=potable:network_sample:notBayes network_sample (setfield (net, "kind", "markov"), 1)
%!error id=potable:network_sample:badCount network_sample (net, 1.5)
%!error id=potable:network_sample:badCount network_sample (net, -1)
%!error id=potable:network_sample:badCount network_sample (net, 3, -1)
%!error id=potable:network_sample:badCount network_sample (net, 3, "s")
%!error id=potable:network_sample:notNetwork network_sample (rmfield (net, "cpt"), 3)
%!error id=potable:network_sample:badTable network_sample (setfield (net, "factors", {setfield(net.factors{1}, "T", [NaN; 1]), net.factors{2}, net.factors{3}}), 3)
%!error id=potable:network_sample:nargin network_sample (net)

%!demo
%! ## the share of wet lawns in 10^5 sampled days
%! net = network_create ({"rain", "wet"}, {{"no", "yes"}, {"dry", "wet"}}, {[], "rain"}, ...
%!                       {[0.8 0.2], [0.9 0.2; 0.1 0.8]});
%! x = network_sample (net, 1e5, 7);
%! printf ("wet on %.4f of the days (exactly 0.24)\n", mean (x(:, 2) == 2));
