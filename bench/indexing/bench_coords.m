% SPDX-License-Identifier: BSD-3-Clause

## offset_to_coords and coords_to_offset against Octave's ind2sub and
## sub2ind on the same inputs: k = 1, 10^3 and 10^6 random indices into
## tables of 2^8 to 2^30 cells of three kinds (general: sizes of 16 and one
## remainder; two-state: all 2; mixed: 2s with a 1 between them).  Each time
## is the best over five timed loops of at least 0.05 s each.
##   octave-cli --no-history --norc -q bench/indexing/bench_coords.m
## Uses build/octave unless the modules are already on the path.

if (! exist ("offset_to_coords"))
  here = fileparts (mfilename ("fullpath"));
  addpath (fullfile (here, "..", "..", "build", "octave"));
endif

function sz = table_shape (log2cells, kind)
  switch (kind)
    case "general"
      sz = 16 * ones (1, floor (log2cells / 4));
      if (mod (log2cells, 4))
        sz(end + 1) = 2 ^ mod (log2cells, 4);
      endif
    case "two-state"
      sz = 2 * ones (1, log2cells);
    case "mixed"
      sz = [];
      for b = 0:log2cells - 1
        sz(end + 1) = 2;
        if (mod (b, 2) == 0)
          sz(end + 1) = 1;  # a 1 after every other 2
        endif
      endfor
  endswitch
endfunction

rand ("state", 1);
printf ("%-9s %5s %8s | %12s %12s %7s | %12s %12s %7s\n", "kind", "log2N", "k", ...
        "o2c s", "ind2sub s", "ratio", "c2o s", "sub2ind s", "ratio");
for kind = {"general", "two-state", "mixed"}
  for k = [1 1e3 1e6]
    for log2cells = [8 12 16 20 24 28 30]
      sz = table_shape (log2cells, kind{1});
      n = numel (sz);
      idx = randi (prod (sz), 1, k);
      subs = offset_to_coords (sz, idx);
      cols = num2cell (subs, 1);
      c = cell (1, n);
      [c{:}] = ind2sub (sz, idx(:));
      assert ([c{:}], subs);
      assert (coords_to_offset (sz, subs), sub2ind (sz, cols{:}));

      ## each timed loop calls the function directly, in the same way on both
      ## sides; reps makes a loop last at least 0.05 s
      tic; s = offset_to_coords (sz, idx); reps = ceil (0.05 / max (toc, 1e-7));
      t_o2c = Inf;
      for trial = 1:5
        tic; for r = 1:reps, s = offset_to_coords (sz, idx); endfor; t_o2c = min (t_o2c, toc / reps);
      endfor
      tic; [c{:}] = ind2sub (sz, idx); reps = ceil (0.05 / max (toc, 1e-7));
      t_ind = Inf;
      for trial = 1:5
        tic; for r = 1:reps, [c{:}] = ind2sub (sz, idx); endfor; t_ind = min (t_ind, toc / reps);
      endfor
      tic; x = coords_to_offset (sz, subs); reps = ceil (0.05 / max (toc, 1e-7));
      t_c2o = Inf;
      for trial = 1:5
        tic; for r = 1:reps, x = coords_to_offset (sz, subs); endfor; t_c2o = min (t_c2o, toc / reps);
      endfor
      tic; x = sub2ind (sz, cols{:}); reps = ceil (0.05 / max (toc, 1e-7));
      t_sub = Inf;
      for trial = 1:5
        tic; for r = 1:reps, x = sub2ind (sz, cols{:}); endfor; t_sub = min (t_sub, toc / reps);
      endfor
      printf ("%-9s %5d %8d | %12.3g %12.3g %7.2f | %12.3g %12.3g %7.2f\n", kind{1}, log2cells, k, ...
              t_o2c, t_ind, t_ind / t_o2c, t_c2o, t_sub, t_sub / t_c2o);
      fflush (stdout);
      clear s c x subs cols;
    endfor
  endfor
endfor
printf ("ratio: the built-in's time over the module's (above 1: the module is faster)\n");
