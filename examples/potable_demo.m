% SPDX-License-Identifier: BSD-3-Clause

## A short tour of potable on a small network, run by scripts/demo.sh.
## The modules are plain functions once build/octave is on the path.

printf ("potable demo (GNU Octave %s)\n\n", OCTAVE_VERSION);

## A potential is a struct: variable identifiers, their state counts, and a
## table over them with the first variable varying fastest.
## P(A, B) over A (2 states) and B (3 states), and P(C | A) over A and C.
pab = struct ("domain", [1 2], "sizes", [2 3], "T", [0.10 0.20 0.05 0.25 0.15 0.25]);
pca = struct ("domain", [1 3], "sizes", [2 2], "T", [0.9 0.3 0.1 0.7]);
joint = struct ("domain", [1 2 3], "sizes", [2 3 2], "T", ones (1, 12));

printf ("== factor_product: the joint P(A, B, C) = P(A, B) * P(C | A)\n");
joint = factor_product (joint, pab);
joint = factor_product (joint, pca);
## Octave shows every page of a 3-D array as ans(:,:,k): print each C page
## under its own name instead.
P = reshape (joint.T, 2, 3, 2);
for c = 1:2
  printf ("P(A, B, C = %d), A down, B across:\n", c);
  disp (P(:, :, c));
endfor
printf ("total mass %.4f\n\n", sum (joint.T));

printf ("== factor_quotient: P(A, B, C) / P(A, B) gives back P(C | A) on every B\n");
back = factor_quotient (joint, pab);
Q = reshape (back.T, 2, 3, 2);
for c = 1:2
  printf ("P(C = %d | A), A down, B across:\n", c);
  disp (Q(:, :, c));
endfor
printf ("a zero divisor leaves cells alone: ");
q = factor_quotient (struct ("domain", 1, "sizes", 2, "T", [4 6]), ...
                     struct ("domain", 1, "sizes", 2, "T", [2 0]));
disp (q.T);

printf ("\n== factor_marginal: P(C) and the max-marginal of C from the joint\n");
pc = factor_marginal (joint, 3);
printf ("P(C) over domain %d: [%s]\n", pc.domain, sprintf (" %.4f", pc.T));
mc = factor_marginal (joint, 3, 1);
printf ("max over A and B of P(A, B, C): [%s]\n", sprintf (" %.4f", mc.T));

here = fileparts (mfilename ("fullpath"));
for part = {"demo_tablemap", "demo_coords", "demo_omega"}
  if (exist (fullfile (here, [part{1} ".m"]), "file"))
    printf ("\n");
    feval (part{1});
  endif
endfor

## Networks as values, and exact inference on them with the engine.
demo_files = {fullfile(here, "network_demo.m"), fullfile(here, "inference", "inference_demo.m")};
for demo_k = 1:numel (demo_files)   # the scripts run here and may reuse any other name
  printf ("\n== %s\n", strrep (demo_files{demo_k}, [here filesep], ""));
  run (demo_files{demo_k});
endfor
