% SPDX-License-Identifier: BSD-3-Clause

## A large batch of evidence cases spread over the machine's cores: the
## modules are single-threaded, and Octave's own way to use more cores is
## more processes.  Debian's octave-parallel runs a function over the
## elements of a cell in forked worker processes (parcellfun); each worker
## here propagates one chunk of cases in one call.
##
##   octave-cli --no-history --norc -q examples/inference/batch_parallel.m
##
## Needs octave-parallel (apt-get install octave-parallel) and the networks
## folder (POTABLE_NETWORKS, default ../shared/networks beside the source).
## Set name, ncases or nproc before running it to change the network
## (default hailfinder, 56 variables), the batch (default 10^5 cases) or the
## workers (default every core).  The posteriors travel back from the workers
## through pipes, so the gain grows with the work per case: on alarm
## (37 variables, 10^3 clique cells) it is small, on pathfinder or pigs
## (10^5 to 10^6 cells) near the number of cores.  Uses build/octave
## unless the modules are already on the path.

here = fileparts (mfilename ("fullpath"));
if (! exist ("jtree_propagate"))
  addpath (fullfile (here, "..", "..", "build", "octave"));
endif
pkg load parallel
if (! exist ("name", "var"))
  name = "hailfinder";
endif
if (! exist ("ncases", "var"))
  ncases = 1e5;
endif
if (! exist ("nproc", "var"))
  nproc = nproc ();
endif
networks = getenv ("POTABLE_NETWORKS");
if (isempty (networks))
  networks = fullfile (here, "..", "..", "..", "shared", "networks");
endif

net = network_read (fullfile (networks, "bif", [name ".bif"]));
jt = jtree_compile (net);

## cases: complete samples of the network with 10 % of the variables kept
x = network_sample (net, ncases, 1);
rand ("state", 1);
E = x .* (rand (size (x)) < 0.1);

## one call for the whole batch, on one core
tic;
[post, lnpe] = jtree_propagate (jt, E);
t_one = toc;

## the same batch in chunks, a few per worker so that they finish together;
## the workers are forked, so they share the compiled tree and the path
nchunks = min (ncases, 4 * nproc);
edges = round (linspace (0, ncases, nchunks + 1));
chunks = arrayfun (@(c) E(edges(c) + 1:edges(c + 1), :), 1:nchunks, "uniformoutput", false);
tic;
[P, L] = parcellfun (nproc, @(e) jtree_propagate (jt, e), chunks, "UniformOutput", false, "VerboseLevel", 0);
ppost = cell (1, numel (net.names));
for v = 1:numel (ppost)
  ppost{v} = cell2mat (cellfun (@(p) p{v}, P(:), "uniformoutput", false));
endfor
plnpe = vertcat (L{:});
t_par = toc;

printf ("%s, %d cases, evidence on 10 %% of the variables\n", name, ncases);
printf ("one call: %.3f s; %d chunks over %d workers: %.3f s (%.1f times faster)\n", ...
        t_one, nchunks, nproc, t_par, t_one / t_par);
same = isequal (ppost, post) && isequal (plnpe, lnpe);
printf ("the workers' posteriors and log P(e) are the one call's, bit for bit: %s\n", ...
        {"no", "yes"}{same + 1});
printf ("mean P(%s = %s | e) over the cases: %.4f\n", net.names{1}, net.states{1}{1}, mean (post{1}(:, 1)));
