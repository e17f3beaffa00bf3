% SPDX-License-Identifier: BSD-3-Clause

## The three index-map kinds side by side as a user calls them in Octave:
## nanoseconds per big cell of each kernel and builder (best of 5), the
## Octave code a user would write instead, and the map's bytes per big cell.
##   octave-cli --no-history -q bench/tablemap/bench_map_kinds.m
## Expects the modules on the path (build/octave, or pkg load potable).

function t = best_ns (f, cells)
  ## best of 5 runs, each long enough to time
  reps = 1;
  tic; f (); once = toc;
  reps = max (1, ceil (0.02 / max (once, 1e-6)));
  t = Inf;
  for run = 1:5
    tic;
    for r = 1:reps
      f ();
    endfor
    t = min (t, toc / reps);
  endfor
  t = t / cells * 1e9;
endfunction

here = fileparts (mfilename ("fullpath"));
if (isempty (which ("build_patternmap")))
  addpath (fullfile (here, "..", "..", "build", "octave"));
endif

states = 4 * ones (1, 10);           # 4^10 = 2^20 cells
big_domain = 1:10;
pairs = {"fast half (1:5)", 1:5; "slow half (6:10)", 6:10; "every other", 1:2:9; "three of ten", [2 5 9]};
rand ("seed", 1);
big = rand (1, prod (states));
n = numel (big);

printf ("%d big cells; ns per big cell, best of 5; map bytes per big cell\n\n", n);
printf ("%-18s %-8s %8s %8s %8s %8s %8s %8s\n", "small table", "map", "bytes", "build", "mul", "div", "sum", "max");
for p = 1:rows (pairs)
  small_domain = pairs{p, 2};
  full = build_fullmap (big_domain, small_domain, states);
  pattern = build_patternmap (big_domain, small_domain, states);
  split = build_splitmap (big_domain, small_domain, states);
  m = rows (full);
  small = rand (1, m) + 0.5;
  ## (no spaces before parentheses inside the cell: they would split entries)
  bytes_full = 4 * numel (full);
  bytes_pattern = 4 * numel (pattern);
  bytes_split = 4 * (numel (split.small) + numel (split.diff));
  kinds = {"full", full, bytes_full, @() build_fullmap(big_domain, small_domain, states), ...
           @spread_mul_full, @spread_div_full, @collapse_full;
           "pattern", pattern, bytes_pattern, @() build_patternmap(big_domain, small_domain, states), ...
           @spread_mul_pattern, @spread_div_pattern, @collapse_pattern;
           "split", split, bytes_split, @() build_splitmap(big_domain, small_domain, states), ...
           @spread_mul_split, @spread_div_split, @collapse_split};
  for k = 1:rows (kinds)
    [name, map, bytes, build, mul, dv, col] = kinds{k, :};
    printf ("%-18s %-8s %8.3g %8.2f %8.2f %8.2f %8.2f %8.2f\n", pairs{p, 1}, name, bytes / n, ...
            best_ns (build, n), best_ns (@() mul (big, small, map), n), best_ns (@() dv (big, small, map), n), ...
            best_ns (@() col (big, 0, map), n), best_ns (@() col (big, 1, map), n));
  endfor
  ## what a user would write instead, with the map as a double index
  idx = double (full(:)) + 1;
  printf ("%-18s %-8s %8d %8s %8.2f %8.2f %8.2f %8.2f\n", pairs{p, 1}, "octave", 8, "", ...
          best_ns (@() big .* small(idx), n), best_ns (@() big ./ small(idx), n), ...
          best_ns (@() accumarray (idx, big(:), [m 1]), n), best_ns (@() accumarray (idx, big(:), [m 1], @max), n));
endfor
