% SPDX-License-Identifier: BSD-3-Clause

## Variable elimination on the "chest clinic" network with potable's factor
## functions (ve_posterior), next to the same algorithm in plain Octave
## (ve_plain_posterior):
##
##   octave-cli --no-history --norc -q examples/inference/variable_elimination.m
##
## To find P(X | e): enter the evidence into every conditional table
## (factor_reduce); for each hidden variable in turn, multiply the tables
## that mention it (factor_multiply) and sum it out (factor_marginal); the
## product of what is left, normalised (factor_normalize), is P(X | e) and
## its total P(e).  Checked against enumeration of the joint table.  Uses
## build/octave unless the modules are already on the path.

here = fileparts (mfilename ("fullpath"));
addpath (here);
if (! exist ("factor_multiply"))
  addpath (fullfile (here, "..", "..", "build", "octave"));
endif

net = asia_network ();
yes = 1;  no = 2;
evidence = zeros (1, 8);
evidence([1 7 8]) = yes;
hidden = find (! evidence);
printf ("chest clinic, evidence: asia = yes, xray = yes, dysp = yes\n");
printf ("%-8s %10s\n", "", "P(yes | e)");
for v = hidden
  [post, pe] = ve_posterior (net, v, evidence);
  printf ("%-8s %10.4f\n", net.names{v}, post.T(yes));
endfor
printf ("P(e) = %.4g\n", pe);
## a query of two variables: the record comes in the order the products
## left it, factor_reorder puts it in the order asked for
post = factor_reorder (ve_posterior (net, [3 4], evidence), [3 4]);
P = reshape (post.T, post.sizes);
printf ("P(tub, lung | e)   lung = yes   lung = no\n");
printf ("  tub = yes %12.4f %11.4f\n  tub = no  %12.4f %11.4f\n", P.');

## every hidden variable of several evidence sets: the toolbox, plain
## Octave and enumeration agree, P(e) included
cases = [0 0 0 0 0 0 0 0; 1 0 0 0 0 0 1 1; 0 2 0 0 0 0 1 0; 0 0 1 2 0 0 0 0; 2 1 0 0 1 0 2 1];
worst = 0;
for k = 1:rows (cases)
  [want, joint] = jt_brute_force (net, cases(k, :), false);
  pe = sum (joint(:));
  for v = find (! cases(k, :))
    [a, pa] = ve_posterior (net, v, cases(k, :));
    [b, pb] = ve_plain_posterior (net, v, cases(k, :));
    worst = max ([worst; abs(a.T - want{v}); abs(b.T - want{v}); abs([pa; pb] - pe) / pe]);
  endfor
endfor
printf ("largest difference from enumeration over %d evidence sets, every hidden variable: %.1e\n", rows (cases), worst);

## one query P(X | e) for each hidden X in turn; best of 5 runs, interleaved
best = [Inf Inf];
for trial = 1:5
  tic;
  for v = hidden
    a = ve_posterior (net, v, evidence);
  endfor
  best(1) = min (best(1), toc / numel (hidden));
  tic;
  for v = hidden
    b = ve_plain_posterior (net, v, evidence);
  endfor
  best(2) = min (best(2), toc / numel (hidden));
endfor
printf ("one query: toolbox %.0f us, plain Octave %.0f us (ratio %.2f)\n", 1e6 * best, best(1) / best(2));
