% SPDX-License-Identifier: BSD-3-Clause

## Networks built, written, sampled and drawn, against the repository's
## files: network_create makes the value network_read makes, writing and
## reading back gives it again, and sampled frequencies meet the exact
## marginals.

%!function folder = networks ()
%!  folder = getenv ("POTABLE_NETWORKS");
%!  if (isempty (folder))
%!    folder = fullfile (getenv ("POTABLE_SOURCE_DIR"), "..", "shared", "networks");
%!  end
%!endfunction

%!function net = asia_by_hand ()
%!  names = {"asia", "tub", "smoke", "lung", "bronc", "either", "xray", "dysp"};
%!  net = network_create (names, repmat ({{"yes", "no"}}, 1, 8), ...
%!    {[], "asia", [], "smoke", "smoke", {"lung", "tub"}, "either", {"bronc", "either"}}, ...
%!    {[0.01 0.99], [0.05 0.01; 0.95 0.99], [0.5 0.5], [0.1 0.01; 0.9 0.99], [0.6 0.3; 0.4 0.7], ...
%!     reshape([1 0 1 0 1 0 0 1], 2, 2, 2), [0.98 0.05; 0.02 0.95], reshape([0.9 0.1 0.7 0.3 0.8 0.2 0.1 0.9], 2, 2, 2)}, ...
%!    "name", "unknown");
%!endfunction

## network_create lays a network out as network_read does
%!test
%! assert (isequal (asia_by_hand (), network_read (fullfile (networks (), "bif", "asia.bif"))));

## read (write (net)) is net, bit for bit, through BIF; through UAI the same
## tables under UAI's names
%!test
%! f = tempname ();
%! unwind_protect
%!   for name = {"asia", "alarm", "hailfinder"}
%!     net = network_read (fullfile (networks (), "bif", [name{1} ".bif"]));
%!     network_write (net, [f ".bif"]);
%!     assert (isequal (network_read ([f ".bif"]), net), name{1});
%!     network_write (net, [f ".uai"]);
%!     u = network_read ([f ".uai"]);
%!     assert (u.names, arrayfun (@(i) sprintf ("v%d", i), 0:numel (net.names) - 1, "uniformoutput", false));
%!     assert (isequal (u.factors, net.factors) && isequal (u.parents, net.parents) && isequal (u.cpt, net.cpt), name{1});
%!   end
%! unwind_protect_cleanup
%!   unlink ([f ".bif"]); unlink ([f ".uai"]);
%! end_unwind_protect

## a Markov network through UAI, its factors in any variable order
%!test
%! m = struct ("kind", "markov", "name", "", "names", {{"v0", "v1", "v2"}}, ...
%!             "states", {{{"s0", "s1"}, {"s0", "s1", "s2"}, {"s0", "s1"}}}, "sizes", [2 3 2], ...
%!             "factors", {{struct("domain", [3 1 2], "sizes", [2 2 3], "T", reshape(rand(12, 1), [2 2 3])), ...
%!                          struct("domain", 2, "sizes", 3, "T", [0.5; 0; 2])}}, ...
%!             "parents", {{zeros(1, 0), zeros(1, 0), zeros(1, 0)}}, "cpt", [0 0 0]);
%! f = [tempname() ".uai"];
%! unwind_protect
%!   network_write (m, f);
%!   assert (isequal (network_read (f), m));
%! unwind_protect_cleanup
%!   unlink (f);
%! end_unwind_protect

## forward sampling of the chest clinic: frequencies within 5 standard
## errors of the exact marginals, from the joint over all 256 states
%!test
%! net = network_read (fullfile (networks (), "bif", "asia.bif"));
%! s = dec2bin (0:255, 8) - "0" + 1;   # every state, one row each
%! p = ones (256, 1);
%! for v = 1:8
%!   d = net.factors{net.cpt(v)}.domain;
%!   T = net.factors{net.cpt(v)}.T;
%!   idx = 1 + (s(:, d) - 1) * cumprod ([1, net.sizes(d(1:end-1))]).';
%!   p .*= T(idx);
%! end
%! n = 1e5;
%! x = network_sample (net, n, 2027);
%! for v = 1:8
%!   exact = sum (p(s(:, v) == 1));
%!   assert (abs (mean (x(:, v) == 1) - exact) <= 5 * sqrt (exact * (1 - exact) / n), net.names{v});
%! end
%! ## and whole cases: the most likely configuration's share
%! [pmax, k] = max (p);
%! assert (abs (mean (all (x == s(k, :), 2)) - pmax) <= 5 * sqrt (pmax * (1 - pmax) / n));

## the same cases in every build (the C++ targets check the same stream)
%!test
%! net = network_read (fullfile (networks (), "bif", "alarm.bif"));
%! x = network_sample (net, 1000, 7);
%! assert (sum (x(:) .* (1:numel (x)).'), 1385978839);

## evidence from a UAI evidence file for a network read from UAI
%!test
%! net = network_read (fullfile (networks (), "other", "uai", "asia.uai"));
%! f = tempname ();
%! unwind_protect
%!   fid = fopen (f, "w"); fputs (fid, "2 3 0 7 1\n"); fclose (fid);
%!   e = network_evidence (net, f);
%!   assert (e, [0 0 0 1 0 0 0 2]);
%!   assert (network_evidence (net, {"v3", "s0", "v7", "s1"}), e);
%! unwind_protect_cleanup
%!   unlink (f);
%! end_unwind_protect

## the benchmark script runs
%!test
%! addpath (fullfile (fileparts (which ("test_network_build")), "..", "..", "bench", "octave"));
%! r = evalc ("bench_network_build ('quick');");
%! assert (! isempty (strfind (r, "worst write ratio")));
