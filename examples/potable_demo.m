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
disp (reshape (joint.T, 2, 3, 2));
printf ("total mass %.4f\n\n", sum (joint.T));

printf ("== factor_quotient: P(A, B, C) / P(A, B) gives back P(C | A) on every B\n");
back = factor_quotient (joint, pab);
disp (reshape (back.T, 2, 3, 2));
printf ("a zero divisor leaves cells alone: ");
q = factor_quotient (struct ("domain", 1, "sizes", 2, "T", [4 6]), ...
                     struct ("domain", 1, "sizes", 2, "T", [2 0]));
disp (q.T);

here = fileparts (mfilename ("fullpath"));
for part = {"demo_tablemap", "demo_coords", "demo_omega"}
  if (exist (fullfile (here, [part{1} ".m"]), "file"))
    printf ("\n");
    feval (part{1});
  endif
endfor
