% SPDX-License-Identifier: BSD-3-Clause

% JTREE_MARGINAL  Joint posterior of a set of variables given evidence, as a record.  -*- texinfo -*-
% @deftypefn {} {@var{p} =} jtree_marginal (@var{jt}, @var{evidence}, @var{vars})
% Joint posterior of a set of variables given evidence, as a record.
%
% @var{jt} is a compiled tree from @code{jtree_compile}, @var{evidence} one
% case as @code{jtree_propagate} takes it (a 1-by-n row of states, 0 or NaN
% where unobserved, @code{[]} for none, or a 1-by-n cell of state names and
% likelihoods), and @var{vars} the variables: indices into
% @code{@var{jt}.names}, a name, or a cell of names, each once, in any
% order.
%
% The result @var{p} is a potential record: @code{domain} lists the
% variables' indices in the order @var{vars} gives them, @code{sizes} their
% state counts, and @code{T} their joint posterior P(vars | evidence),
% shaped @code{reshape (T, [sizes 1])} (a column for one variable, the
% first variable fastest), summing to 1.  After one propagation the
% marginal is taken from the smallest clique holding every variable; when
% no clique does, the calibrated cliques of the smallest subtree that
% joins the variables' cliques are multiplied, divided by their
% separators, and every other variable is summed out on the way to the
% subtree's top (variables in different parts of a forest are
% independent: their parts' marginals are multiplied).  Such a table can
% be as large as the product of the variables' state counts.  As in
% @code{jtree_propagate}, the work tables are kept for the next call up to
% an eighth of the physical memory (@code{clear jtree_marginal} gives
% them back).
%
% Errors (identifier @code{potable:jtree_marginal:@var{reason}}): those of
% @code{jtree_propagate} for the tree and the evidence (@code{badTree},
% @code{badEvidence}, also for more than one case, @code{badState},
% @code{unknownState}, @code{badLikelihood}, @code{impossibleEvidence});
% @code{unknownVariable} (an index out of range or a name the network
% does not have); @code{badVars} (none, or one listed twice);
% @code{tooManyCells}; @code{nargin}; @code{nargout}.
%
% @example
% @group
% p = jtree_marginal (jt, [0 0 0 2], @{"sprinkler", "rain"@});
% p.T                        # P(sprinkler, rain | wet)
% @end group
% @end example
%
% @seealso{jtree_propagate, jtree_compile, factor_marginal}
% @end deftypefn

%!shared net, jt, J
%! ## cloudy, sprinkler, rain, wet grass; wet's table over (rain, wet, sprinkler)
%! f{1} = struct ("domain", 1, "sizes", 2, "T", [0.5; 0.5]);
%! f{2} = struct ("domain", [2 1], "sizes", [2 2], "T", [0.5 0.5; 0.9 0.1]');
%! f{3} = struct ("domain", [3 1], "sizes", [2 2], "T", [0.8 0.2; 0.2 0.8]');
%! W = zeros (2, 2, 2); W(:, 2, 1) = [0 0.9]; W(:, 2, 2) = [0.9 0.99]; W(:, 1, :) = 1 - W(:, 2, :);
%! f{4} = struct ("domain", [3 4 2], "sizes", [2 2 2], "T", W);
%! yn = {"no", "yes"};
%! net = struct ("kind", "bayes", "name", "sprinkler", "names", {{"cloudy", "sprinkler", "rain", "wet"}}, ...
%!               "states", {{yn, yn, yn, yn}}, "sizes", [2 2 2 2], "factors", {f}, ...
%!               "parents", {{[], 1, 1, [2 3]}}, "cpt", 1:4);
%! jt = jtree_compile (net);
%! ## the joint J(c, s, r, w) by enumeration
%! J = zeros (2, 2, 2, 2);
%! for c = 1:2, for s = 1:2, for r = 1:2, for w = 1:2
%!   J(c, s, r, w) = f{1}.T(c) * f{2}.T(s, c) * f{3}.T(r, c) * W(r, w, s);
%! end, end, end, end

## in one clique or across the tree, in the caller's order, by index or name
%!test
%! E = [2 0 0 2];
%! K = J; K(1, :, :, :) = 0; K(:, :, :, 1) = 0; K = K / sum (K(:));
%! for q = {[2 3], [3 2], [4 1], [1 4 2], 3, [4 3 2 1]}
%!   v = q{1};
%!   p = jtree_marginal (jt, E, v);
%!   m = K; for d = setdiff (1:4, v), m = sum (m, d); end
%!   m = permute (m, [v setdiff(1:4, v)]);
%!   assert (p.domain, v);
%!   assert (p.sizes, 2 * ones (1, numel (v)));
%!   assert (size (p.T), [2 * ones(1, numel (v)) ones(1, numel (v) == 1)]);
%!   assert (p.T(:), m(:), 1e-15);
%! end
%! assert (jtree_marginal (jt, E, {"wet", "cloudy"}), jtree_marginal (jt, E, [4 1]));
%! assert (jtree_marginal (jt, E, "rain").T, jtree_propagate (jt, E){3}(:));
%! assert (jtree_marginal (jt, {"yes", [], [], "yes"}, [2 3]), jtree_marginal (jt, E, [2 3]));

%!error id=potable:jtree_marginal:impossibleEvidence jtree_marginal (jt, [0 1 1 2], 1)
%!error id=potable:jtree_marginal:unknownVariable jtree_marginal (jt, [], 5)
%!error id=potable:jtree_marginal:unknownVariable jtree_marginal (jt, [], {"rain", "snow"})
%!error id=potable:jtree_marginal:badVars jtree_marginal (jt, [], [2 2])
%!error id=potable:jtree_marginal:badVars jtree_marginal (jt, [], [])
%!error id=potable:jtree_marginal:badEvidence jtree_marginal (jt, [0 0 0 1; 0 0 0 2], 1)
%!error id=potable:jtree_marginal:badState jtree_marginal (jt, [0 0 0 3], 1)
%!error id=potable:jtree_marginal:badTree jtree_marginal (net, [], 1)
%!error id=potable:jtree_marginal:nargin jtree_marginal (jt, [])

%!demo
%! f{1} = struct ("domain", 1, "sizes", 2, "T", [0.5; 0.5]);
%! f{2} = struct ("domain", [2 1], "sizes", [2 2], "T", [0.5 0.5; 0.9 0.1]');
%! f{3} = struct ("domain", [3 1], "sizes", [2 2], "T", [0.8 0.2; 0.2 0.8]');
%! W = zeros (2, 2, 2); W(:, 2, 1) = [0 0.9]; W(:, 2, 2) = [0.9 0.99]; W(:, 1, :) = 1 - W(:, 2, :);
%! f{4} = struct ("domain", [3 4 2], "sizes", [2 2 2], "T", W);
%! yn = {"no", "yes"};
%! net = struct ("kind", "bayes", "name", "sprinkler", "names", {{"cloudy", "sprinkler", "rain", "wet"}}, ...
%!               "states", {{yn, yn, yn, yn}}, "sizes", [2 2 2 2], "factors", {f}, ...
%!               "parents", {{[], 1, 1, [2 3]}}, "cpt", 1:4);
%! jt = jtree_compile (net);
%! ## the grass is wet: the sprinkler and the rain explain each other away
%! p = jtree_marginal (jt, {[], [], [], "yes"}, {"sprinkler", "rain"});
%! disp ("P(sprinkler, rain | wet), rows sprinkler no/yes, columns rain no/yes:");
%! disp (p.T);
