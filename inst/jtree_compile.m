% SPDX-License-Identifier: BSD-3-Clause

% JTREE_COMPILE  Compile a network into a junction tree with its prior clique tables.  -*- texinfo -*-
% @deftypefn  {} {@var{jt} =} jtree_compile (@var{net})
% @deftypefnx {} {@var{jt} =} jtree_compile (@var{net}, @var{name}, @var{value}, @dots{})
% Compile a network into a junction tree with its prior clique tables.
%
% @var{net} is a network value (a 1-by-1 struct with fields @code{kind},
% @qcode{"bayes"} or @qcode{"markov"}, @code{names}, @code{states},
% @code{sizes} and @code{factors}, as the network readers and
% @code{network_create} make it).  Each factor is a potential record whose
% @code{domain} lists variable indices into @code{names} in any order, its
% table laid out over that order.
%
% The compiler moralises the network (every factor's variables are joined,
% which for a Bayesian network marries each variable's parents),
% eliminates the variables greedily by a heuristic, keeps the maximal
% cliques of that triangulation, joins them by a maximum spanning tree on
% the number of variables their separators share (a network in several
% parts gives a forest, one root per part, each rooted at its largest
% clique), assigns each factor to the smallest clique holding its
% variables and multiplies the prior table of every clique.  Evidence is
% entered afterwards by @code{jtree_propagate}, so changing or retracting
% it never needs a new compile.
%
% Options:
% @table @asis
% @item @qcode{"heuristic"}
% @qcode{"minfill"} (the default: fewest edges added, ties to the smaller
% clique, then the lower index), @qcode{"wminfill"} (the added edges
% weighted by the product of their ends' state counts),
% @qcode{"minweight"} (the smallest clique, in cells), @qcode{"minsize"}
% (fewest neighbours), or @qcode{"best"}: each of these in turn, keeping
% the smallest total of clique cells (the first of them on a tie); where
% that total reaches 10^6 cells, each heuristic again with its ties broken
% 128 other fixed ways (a second or so on networks of a thousand
% variables, and often a much smaller tree), so the result is the same on
% every run and machine.
% @item @qcode{"order"}
% an elimination order: every variable index once.
% @item @qcode{"budget"}
% the bytes the tree and one propagation may hold (default: half the
% physical memory, at most 1 GiB in a 32-bit process).  A tree that needs
% more is refused before any table is made.
% @end table
%
% The result @var{jt} is a plain struct (it saves and loads) with fields
% @code{names}, @code{states}, @code{sizes} (the network's),
% @code{cliques} (a 1-by-c cell of sorted variable index rows),
% @code{parent} (1-by-c, each clique's neighbour towards its root, 0 for a
% root; every parent comes before its children), @code{treewidth} (the
% largest clique's variables less one), @code{total_cells} (of all clique
% tables), @code{largest_clique} (its cells), @code{bytes} (what the
% compiled value's tables, cliques and parents hold), @code{heuristic} (the
% one that made the tree, @qcode{"order"} for a given order), and a private
% field, @code{prior} (the clique tables).  @code{jtree_propagate} and
% @code{jtree_marginal} read the tree from @code{sizes}, @code{cliques},
% @code{parent} and @code{prior}, each checked against the others on every
% call: a value whose parts disagree is refused, never read out of bounds.
%
% Errors (identifier @code{potable:jtree_compile:@var{reason}}):
% @code{badNetwork} (not a network value, or its names, states and sizes
% disagree); @code{badSize}; @code{badDomain} (a factor over a variable
% beyond the network's); @code{sizeMismatch} (a factor's size of a variable
% other than the network's); @code{repeatedId}; @code{tableSize};
% @code{badTable} (a negative, NaN or infinite cell); @code{badOption};
% @code{badHeuristic}; @code{badOrder}; @code{badBudget}; @code{budget}
% (the tree needs more than the budget: the message gives both);
% @code{tooManyCells} (a clique beyond 2^31 - 1 cells); @code{nargin};
% @code{nargout}.
%
% @example
% @group
% f1 = struct ("domain", 1, "sizes", 2, "T", [0.3; 0.7]);
% f2 = struct ("domain", [2 1], "sizes", [2 2], "T", [0.9 0.1; 0.2 0.8]);
% net = struct ("kind", "bayes", "name", "", "names", @{@{"a", "b"@}@}, ...
%               "states", @{@{@{"y", "n"@}, @{"y", "n"@}@}@}, "sizes", [2 2], ...
%               "factors", @{@{f1, f2@}@}, "parents", @{@{[], 1@}@}, "cpt", [1 2]);
% jt = jtree_compile (net);
% jt.cliques
%   @result{} @{ [1,1] = 1 2 @}
% @end group
% @end example
%
% @seealso{jtree_propagate, jtree_marginal}
% @end deftypefn

%!shared net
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

## the tree: maximal cliques covering every factor, parents before children
%!test
%! jt = jtree_compile (net);
%! assert (sort (cellfun (@(c) mat2str (c), jt.cliques, "UniformOutput", false)), {"[1 2 3]", "[2 3 4]"});
%! assert (jt.parent, [0 1]);
%! assert ([jt.treewidth jt.total_cells jt.largest_clique], [2 16 8]);
%! assert (jt.heuristic, "minfill");
%! assert (jt.names, net.names);
%! assert (jt.bytes >= 8 * 16);

## every heuristic and a given order give the same posteriors
%!test
%! ref = jtree_propagate (jtree_compile (net), [0 0 0 2]);
%! for h = {"minfill", "wminfill", "minweight", "minsize", "best"}
%!   jt = jtree_compile (net, "heuristic", h{1});
%!   assert (any (strcmp (jt.heuristic, {"minfill", "wminfill", "minweight", "minsize"})));
%!   p = jtree_propagate (jt, [0 0 0 2]);
%!   assert (cell2mat (p), cell2mat (ref), 1e-15);
%! end
%! jt = jtree_compile (net, "order", [4 3 2 1]);
%! assert (jt.heuristic, "order");
%! assert (cell2mat (jtree_propagate (jt, [0 0 0 2])), cell2mat (ref), 1e-15);

## a network in two parts is a forest
%!test
%! g = net; g.names{5} = "coin"; g.states{5} = {"h", "t"}; g.sizes(5) = 2;
%! g.factors{5} = struct ("domain", 5, "sizes", 2, "T", [0.4; 0.6]);
%! g.parents{5} = []; g.cpt(5) = 5;
%! jt = jtree_compile (g);
%! assert (sum (jt.parent == 0), 2);
%! p = jtree_propagate (jt, [0 0 0 2 0]);
%! assert (p{5}, [0.4 0.6], 1e-15);

## the budget
%!error id=potable:jtree_compile:budget jtree_compile (net, "budget", 100)
%!error <needs 384 bytes.*budget is 100 bytes> jtree_compile (net, "budget", 100)
%!test
%! jt = jtree_compile (net, "budget", 1e6);
%! assert (jt.total_cells, 16);

## checks
%!error id=potable:jtree_compile:badNetwork jtree_compile (1)
%!error id=potable:jtree_compile:badNetwork jtree_compile (rmfield (net, "factors"))
%!error id=potable:jtree_compile:badNetwork jtree_compile (setfield (net, "kind", "other"))
%!test
%! bad = net; bad.factors{2}.domain = [2 9];
%! try, jtree_compile (bad); error ("no error"); catch e, assert (e.identifier, "potable:jtree_compile:badDomain"); end
%! bad = net; bad.factors{2}.sizes = [4 1];
%! try, jtree_compile (bad); error ("no error"); catch e, assert (e.identifier, "potable:jtree_compile:sizeMismatch"); end
%! bad = net; bad.factors{2}.T(3) = -0.5;
%! try, jtree_compile (bad); error ("no error"); catch e, assert (e.identifier, "potable:jtree_compile:badTable"); end
%! bad = net; bad.factors{2}.domain = [2 2];
%! try, jtree_compile (bad); error ("no error"); catch e, assert (e.identifier, "potable:jtree_compile:repeatedId"); end
%!error id=potable:jtree_compile:badHeuristic jtree_compile (net, "heuristic", "fastest")
%!error id=potable:jtree_compile:badOrder jtree_compile (net, "order", [1 2 3])
%!error id=potable:jtree_compile:badOrder jtree_compile (net, "order", [1 2 2 4])
%!error id=potable:jtree_compile:badBudget jtree_compile (net, "budget", -1)
%!error id=potable:jtree_compile:badOption jtree_compile (net, "heuristic")
%!error id=potable:jtree_compile:badOption jtree_compile (net, "speed", 1)
%!error id=potable:jtree_compile:nargin jtree_compile ()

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
%! jt = jtree_compile (net, "heuristic", "best");
%! for k = 1:numel (jt.cliques)
%!   printf ("clique %d: %s (parent %d)\n", k, strjoin (jt.names(jt.cliques{k}), ", "), jt.parent(k));
%! end
%! printf ("treewidth %d, %d cells, %d bytes, by %s\n", jt.treewidth, jt.total_cells, jt.bytes, jt.heuristic);
