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

## Much evidence: P(e) far below the smallest double stays exact in log
## form.  Three copies of pigs (441 variables each) side by side, each with
## the same 90 % of its variables observed, against three times pigs'
## elimination; and with every variable observed, against the tables read
## at that assignment.
%!test
%! if (have)
%!   pigs = network_read (fullfile (dir, "bif", "pigs.bif"));
%!   net = net_fixture ("parts", pigs, pigs, pigs);
%!   jt = jtree_compile (net);
%!   e = ref_sample (pigs, 1, 0.9, 5);
%!   [~, lnpe] = jtree_propagate (jt, [e e e]);
%!   wl = 3 * ref_eliminate (pigs, e, [], ref_eliminate (pigs));
%!   assert (wl < log (realmin));
%!   assert (abs (lnpe - wl) < 1e-12 * abs (wl), "log P(e) %.17g, elimination %.17g", lnpe, wl);
%!   x = [ref_sample(pigs, 1, 1, 6), ref_sample(pigs, 1, 1, 7), ref_sample(pigs, 1, 1, 8)];
%!   [~, lnpe] = jtree_propagate (jt, x);
%!   [mpe, lnp] = jtree_propagate (jt, x, "max");
%!   want = log_at (net, x);
%!   assert (want < log (realmin));
%!   assert (abs (lnpe - want) < 1e-12 * abs (want), "log P(x) %.17g, from the tables %.17g", lnpe, want);
%!   assert (mpe, x);
%!   assert (lnp, lnpe, 1e-12 * abs (want));
%! endif

## "best" is no larger than the README's best heuristic (its figures have
## three digits: no larger than the largest number they round from), on the
## networks below 10^6 cells; on the bigger ones "best" restarts its
## heuristics many ways, seconds of work, which bench_jtree measures.
%!test
%! if (have)
%!   text = fileread (fullfile (dir, "README.md"));
%!   part = text(strfind (text, "## Heuristics differ"):end);
%!   rows_ = regexp (part, '\n\| *([a-z0-9]+) *\| *[0-9]+ *\|[^|]*\|[^|]*\| *[a-z]+ *\| *([0-9.e+]+) *\|', "tokens");
%!   assert (numel (rows_) >= 20);
%!   misses = {};
%!   for r = 1:numel (rows_)
%!     [name, cells] = rows_{r}{:};
%!     cells = str2double (cells);
%!     if (cells >= 1e6)
%!       continue;
%!     endif
%!     limit = cells + 0.5 * 10 ^ (floor (log10 (cells)) - 2);
%!     net = network_read (fullfile (dir, "bif", [name ".bif"]));
%!     got = jtree_compile (net, "heuristic", "best").total_cells;
%!     if (! (got <= limit))
%!       misses{end + 1} = sprintf ("%s: %d cells, the README's best %s", name, got, rows_{r}{2});
%!     endif
%!   endfor
%!   assert (isempty (misses), "\"best\" larger than the README's on %s", strjoin (misses, "; "));
%! endif
