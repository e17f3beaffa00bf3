% SPDX-License-Identifier: BSD-3-Clause

## Index maps: prepare the map for a pair of variable lists once, then
## multiply, divide and marginalise tables through it.  Assumes build/octave
## is on the path (scripts/demo.sh sets it).

printf ("== build_fullmap and the index-map kernels\n");
## The network of the main demo: P(A, B) and P(C | A), with A (variable 1)
## of 2 states, B (2) of 3 and C (3) of 2, the first variable fastest.
sizes = [2 3 2];
pab = [0.10 0.20 0.05 0.25 0.15 0.25];
pca = [0.9 0.3 0.1 0.7];

## One full map per small table: for each cell of the joint table over
## (A, B, C), the offset of the matching cell of the small table.
map_ab = build_fullmap ([1 2 3], [1 2], sizes);
map_ac = build_fullmap ([1 2 3], [1 3], sizes);
map_c = build_fullmap ([1 2 3], 3, sizes);
printf ("full map onto (A, C), %dx%d int32:\n", rows (map_ac), columns (map_ac));
disp (map_ac);

## The joint through the maps, and the same through factor_product.
joint = spread_mul_full (spread_mul_full (ones (1, 12), pab, map_ab), pca, map_ac);
rec = factor_product (factor_product (struct ("domain", [1 2 3], "sizes", sizes, "T", ones (1, 12)), ...
                                      struct ("domain", [1 2], "sizes", [2 3], "T", pab)), ...
                      struct ("domain", [1 3], "sizes", [2 2], "T", pca));
printf ("joint through spread_mul_full equals factor_product's: %d\n", isequal (joint, rec.T));

## The marginal P(C): a sum over the joint's cells of each C state.
pc = collapse_full (joint, 0, map_c);
printf ("P(C) through collapse_full:        [%s]\n", sprintf (" %.4f", pc));
printf ("P(C) from factor_product's joint:  [%s]\n", sprintf (" %.4f", sum (reshape (rec.T, 6, 2))));
printf ("max-marginal of C (flag 1):        [%s]\n", sprintf (" %.4f", collapse_full (joint, 1, map_c)));

## Pattern and split maps: the offsets of one block (here the cells with
## C = 0), and for the split map also where each block starts.
pattern = int32 (find (map_c == 0).' - 1);
split = struct ("small", int32 ([0 6]), "diff", pattern);
printf ("pattern map [%s ], split map bases [%s ]\n", sprintf (" %d", pattern), sprintf (" %d", split.small));
printf ("P(C) through collapse_pattern:     [%s]\n", sprintf (" %.4f", collapse_pattern (joint, 0, pattern)));
printf ("P(C) through collapse_split:       [%s]\n", sprintf (" %.4f", collapse_split (joint, 0, split)));

## Division leaves cells with a zero divisor alone: P(A, B, C) / P(A, B)
## gives back P(C | A) on every B.
back = spread_div_full (joint, pab, map_ab);
printf ("P(A, B, C) / P(A, B) == P(C | A) spread out: %d\n", max (abs (back - pca(double (map_ac(:)).' + 1))) < 1e-15);

## A map that points outside the small table is an error, never a stray read.
try
  spread_mul_full (joint, pab, map_ac * 2);
catch err
  printf ("bad map: %s\n  %s\n", err.identifier, err.message);
end_try_catch
