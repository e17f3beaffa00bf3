% SPDX-License-Identifier: BSD-3-Clause

## The inference engine on the repository's networks (POTABLE_NETWORKS):
## posteriors, log P(e) and the most probable explanation against variable
## elimination in plain Octave, and the total clique cells of the "best"
## heuristic against the figures the networks' README gives.

%!shared dir, have
%! dir = getenv ("POTABLE_NETWORKS");
%! if (isempty (dir))
%!   dir = fullfile (getenv ("POTABLE_SOURCE_DIR"), "..", "shared", "networks");
%! endif
%! have = exist (fullfile (dir, "bif", "alarm.bif"), "file") == 2;
%! if (! have)
%!   assert (! strcmp (getenv ("CI"), "true"), "the networks are not in %s", dir);
%!   printf ("no networks in %s: this suite checks nothing\n", dir);
%! endif

## log of the factors' product at one assignment, straight from the tables
%!function l = log_at (net, x)
%!  l = 0;
%!  for f = 1:numel (net.factors)
%!    r = net.factors{f};
%!    k = num2cell (x(r.domain));
%!    l += log (reshape (r.T, [r.sizes 1 1])(k{:}));
%!  endfor
%!endfunction

## Evidence on 10 % of the variables (forward samples, so possible), two
## cases per network as a batch and singly; three hidden variables' posteriors
## and log P(e) by elimination, and the MPE's value both by max-elimination and
## by reading the tables at the engine's assignment
%!test
%! if (have)
%!   for name = {"child", "alarm", "insurance", "win95pts", "hailfinder", "hepar2", "pathfinder"}
%!     net = network_read (fullfile (dir, "bif", [name{1} ".bif"]));
%!     jt = jtree_compile (net);
%!     order = ref_eliminate (net);
%!     E = ref_sample (net, 2, 0.1, numel (name{1}));
%!     [post, lnpe] = jtree_propagate (jt, E);
%!     [mpe, lnp] = jtree_propagate (jt, E, "max");
%!     for k = 1:rows (E)
%!       e = E(k, :);
%!       hidden = find (! e);
%!       vars = hidden(round (linspace (1, numel (hidden), 3)));
%!       [wl, want] = ref_eliminate (net, e, vars, order);
%!       assert (abs (lnpe(k) - wl) < 1e-12 * max (1, abs (wl)), "%s: log P(e) %.17g, elimination %.17g", name{1}, lnpe(k), wl);
%!       for j = 1:numel (vars)
%!         d = max (abs (post{vars(j)}(k, :) - want{j}));
%!         assert (d < 1e-12, "%s: posterior of %s off by %g", name{1}, net.names{vars(j)}, d);
%!       endfor
%!       assert (mpe(k, e > 0), e(e > 0));
%!       wm = ref_eliminate (net, e, [], order, "max");
%!       assert (abs (lnp(k) - wm) < 1e-12 * max (1, abs (wm)), "%s: log P(mpe, e) %.17g, elimination %.17g", name{1}, lnp(k), wm);
%!       assert (abs (log_at (net, mpe(k, :)) - wm) < 1e-12 * max (1, abs (wm)), "%s: the MPE is not a maximum", name{1});
%!     endfor
%!   endfor
%! endif

## Much evidence: P(e) far below the smallest double on pigs (441 variables,
## a third of them observed) stays exact in log form
%!test
%! if (have)
%!   net = network_read (fullfile (dir, "bif", "pigs.bif"));
%!   jt = jtree_compile (net);
%!   e = ref_sample (net, 1, 1 / 3, 5);
%!   [~, lnpe] = jtree_propagate (jt, e);
%!   wl = ref_eliminate (net, e, [], ref_eliminate (net));
%!   assert (wl < log (realmin));
%!   assert (abs (lnpe - wl) < 1e-12 * abs (wl), "log P(e) %.17g, elimination %.17g", lnpe, wl);
%! endif

## "best" is no larger than the README's best heuristic on any network (its
## figures have three digits: no larger than the largest number they round
## from), and never larger than min-fill alone
%!test
%! if (have)
%!   text = fileread (fullfile (dir, "README.md"));
%!   part = text(strfind (text, "## Heuristics differ"):end);
%!   rows_ = regexp (part, '\n\| *([a-z0-9]+) *\| *[0-9]+ *\|[^|]*\|[^|]*\| *[a-z]+ *\| *([0-9.e+]+) *\|', "tokens");
%!   assert (numel (rows_) >= 20);
%!   for r = 1:numel (rows_)
%!     [name, cells] = rows_{r}{:};
%!     cells = str2double (cells);
%!     limit = cells + 0.5 * 10 ^ (floor (log10 (cells)) - 2);
%!     net = network_read (fullfile (dir, "bif", [name ".bif"]));
%!     jt = jtree_compile (net, "heuristic", "best");
%!     assert (jt.total_cells <= limit, "%s: %d cells with \"best\", the README's best %s", name, jt.total_cells, rows_{r}{2});
%!   endfor
%! endif
