% SPDX-License-Identifier: BSD-3-Clause

## Networks as values: the chest-clinic network (Lauritzen and
## Spiegelhalter's "asia") built in code, written as BIF and UAI and read
## back, sampled, turned into evidence and drawn.  Run it with build/octave
## (or the installed package) on the path:
##
##   octave-cli --no-history -q --eval "addpath (canonicalize_file_name ('build/octave')); run examples/network_demo.m"

names = {"asia", "tub", "smoke", "lung", "bronc", "either", "xray", "dysp"};
yn = {"yes", "no"};
## each CPT with the child first, then its parents in the order listed
net = network_create (names, repmat ({yn}, 1, 8), ...
  {[], "asia", [], "smoke", "smoke", {"lung", "tub"}, "either", {"bronc", "either"}}, ...
  {[0.01 0.99], [0.05 0.01; 0.95 0.99], [0.5 0.5], [0.1 0.01; 0.9 0.99], [0.6 0.3; 0.4 0.7], ...
   reshape([1 0 1 0 1 0 0 1], 2, 2, 2), [0.98 0.05; 0.02 0.95], reshape([0.9 0.1 0.7 0.3 0.8 0.2 0.1 0.9], 2, 2, 2)}, ...
  "name", "asia");
printf ("%d variables, %d arcs, %d table cells\n", numel (net.names), numel ([net.parents{:}]),
        sum (cellfun (@(f) numel (f.T), net.factors)));

## write it both ways; reading the BIF back gives the same value
folder = tempname ();
mkdir (folder);
bif = fullfile (folder, "asia.bif");
printf ("BIF: %d bytes, UAI: %d bytes\n", network_write (net, bif), network_write (net, fullfile (folder, "asia.uai")));
if (exist ("network_read"))
  printf ("read back as the same network: %d\n", isequal (network_read (bif), net));
end

## 10^5 patients by forward sampling: the share with dyspnoea, and among
## the smokers
x = network_sample (net, 1e5, 1);
dysp = x(:, 8) == 1;
smoker = x(:, 3) == 1;
printf ("dyspnoea in %.3f of the cases, %.3f of the smokers\n", mean (dysp), mean (dysp(smoker)));

## evidence as the inference functions take it
e = network_evidence (net, {"xray", "yes", "smoke", "no"});
printf ("evidence row: %s\n", mat2str (e));

## the picture, and the junction tree's where the engine is built
png = fullfile (folder, "asia.png");
network_dot (net, png);
printf ("network drawn in %s\n", png);
if (exist ("jtree_compile"))
  network_dot (jtree_compile (net), fullfile (folder, "asia_tree.png"));
  printf ("junction tree drawn in %s\n", fullfile (folder, "asia_tree.png"));
end
