% SPDX-License-Identifier: BSD-3-Clause

## -*- texinfo -*-
## @deftypefn  {} {} bench_host ()
## @deftypefnx {} {} bench_host ("quick")
## @deftypefnx {} {} bench_host ("omega")
## Time every table module as a user sees it in Octave, in both Octave
## builds side by side (the oct-files of @file{build/octave} and the MEX
## files of @file{build/octave-mex}), against the Octave code the user would
## write instead, and print the ratios (module time over the Octave time)
## beside their goals.
##
## The tables are over four variables A, B, C, D of equal state counts (at
## 2^22 cells A and C have 64 states, B and D 32), at 2^16, 2^20, 2^22 and
## 2^24 cells, with small tables over (A, C), (A, B),
## (C, D), (B, D) and C alone.  Each figure is the best of several timed
## runs, the two builds and the Octave peer interleaved in the same process:
## the MEX functions are reached through handles made while their folder
## was first on the path, the oct-files by name.  The peers:
##
## @itemize
## @item spreads, @code{factor_product}, @code{factor_quotient}: broadcast
## @code{.*} or @code{./} after @code{reshape} (the divisor has no zeros, so
## the zero-divisor rule changes nothing and plain @code{./} is the peer);
## @item collapses: @code{sum} or @code{max} over the dropped dimensions,
## adjacent ones merged by @code{reshape}; for @code{factor_marginal} the
## same inside the kept variables' record;
## @item @code{build_fullmap}: @code{zeros (N, 1, "int32")};
## @item a call on 1-cell tables: a scalar @code{.*};
## @item @code{offset_to_coords}, @code{coords_to_offset} at 10^6 indices:
## @code{ind2sub}, @code{sub2ind};
## @item the Lambert W modules (oct-files): the time per element of their
## own C++ benchmark (@file{build/bench/bench_omega --paired}, the fastest
## of its passes over the "spread" sets of 2^15 arguments; Octave gets
## arguments drawn the same way, 2^15 of them, its fastest call; six
## rounds of the two in turn).
## The call path (checks, result creation, the hand-back to Octave) is the
## share of the Octave time that the C++ loop does not spend:
## 1 - (C++ ns per element) / (Octave ns per element);
## @item the Lambert W modules against Boost.Math's, built as the oct-file
## @file{build/bench/octave/boost_lambert_w} (with Boost.Math and Google
## Benchmark), on every argument set of @file{bench_omega} that Boost takes.
## @end itemize
##
## Then one propagation of the inference example's junction tree with every
## map kind, against plain Octave, in each build.  Last it prints the table
## of goals: per goal the worst ratio over every size and layout, for each
## build, and whether the oct-files meet it.
##
## With @qcode{"quick"} it runs at small sizes in a few seconds and checks
## every result of both builds against its peer: a smoke run, its ratios
## mean nothing.  With @qcode{"omega"} it prints the Lambert W table alone.
##
## @example
## octave-cli --no-history --norc -q --eval "addpath bench/octave; bench_host"
## @end example
## @end deftypefn

function bench_host (mode = "full")
  root = fullfile (fileparts (mfilename ("fullpath")), "..", "..");
  H = builds (fullfile (root, "build"));
  quick = strcmp (mode, "quick");
  if (quick)
    o.log2n = [8 12];  o.trials = 2;  o.mintime = 1e-3;  o.ncoords = 1e3;
  else
    o.log2n = [16 20 22 24];  o.trials = 5;  o.mintime = 0.01;  o.ncoords = 1e6;
  endif
  rand ("state", 7);
  if (strcmp (mode, "omega"))
    omega_table (o, false);
    omega_boost_table (root, false);
    return;
  endif

  layouts = {[1 3], "(A, C)"; [1 2], "(A, B)"; [3 4], "(C, D)"; [2 4], "(B, D)"; 3, "C"};
  ## module, goal (oct-files), goal group
  goals = {"spread_mul_full", 1.25, 2; "spread_div_full", 1.25, 2; "collapse_full sum", 1.5, 4;
           "collapse_full max", 1.5, 4; "spread_mul_pattern", 1.05, 1; "spread_div_pattern", 1.05, 1;
           "collapse_pattern sum", 1.0, 3; "collapse_pattern max", 1.0, 3; "spread_mul_split", 1.05, 1;
           "spread_div_split", 1.05, 1; "collapse_split sum", 1.0, 3; "collapse_split max", 1.0, 3;
           "factor_product", 1.05, 1; "factor_quotient", 1.05, 1; "build_fullmap", 1.1, 5;
           "factor_marginal sum", 1.5, 6; "factor_marginal max", 1.5, 6};
  ratio = NaN (rows (goals), rows (layouts), numel (o.log2n), 2);
  for i = 1:numel (o.log2n)
    t0 = tic;
    trials = o;
    if (o.log2n(i) >= 24)
      trials.trials = max (2, o.trials - 2);   # long calls vary little; keeps the run short
    endif
    for l = 1:rows (layouts)
      ratio(:, l, i, :) = table_ratios (trials, H, o.log2n(i), layouts{l, 1}, goals(:, 1));
    endfor
    printf ("2^%d cells: %.0f s\n", o.log2n(i), toc (t0));
    fflush (stdout);
  endfor

  printf ("\nmodule time / Octave peer time, best of %d, four variables of equal states\n", o.trials);
  printf ("%-22s %-7s %-5s", "module", "small", "build");
  printf (" %7s", arrayfun (@(b) sprintf ("2^%d", b), o.log2n, "uniformoutput", false){:});
  printf (" %7s  %s\n", "goal", "verdict");
  kinds = {"oct", "mex"};
  for g = 1:rows (goals)
    for l = 1:rows (layouts)
      for k = 1:2
        r = squeeze (ratio(g, l, :, k)).';
        if (k == 1)
          printf ("%-22s %-7s %-5s", goals{g, 1}, layouts{l, 2}, kinds{k});
        else
          printf ("%-22s %-7s %-5s", "", "", kinds{k});
        endif
        printf (" %7.2f", r);
        printf (" %6.2fx  %s\n", goals{g, 2}, verdict (all (r <= goals{g, 2})));
      endfor
    endfor
  endfor

  call = call_table (o, H);
  coords = coords_table (o, H);
  omega_table (o, quick);
  omega_boost_table (root, quick);
  tree = tree_table (o, H, root, quick);
  goal_table (goals, ratio, call, coords, tree, o);
  if (quick)
    printf ("quick run: sizes too small for the ratios to mean anything\n");
  endif
endfunction

## Handles of the MEX build's modules (bound while build/octave-mex was
## first on the path) and the oct-files left on the path, by name.
function H = builds (build)
  names = strsplit (strtrim (fileread (fullfile (build, "potable_modules.txt"))), "\n");
  names = cellfun (@strtok, names, "uniformoutput", false);
  octdir = fullfile (build, "octave");
  mexdir = fullfile (build, "octave-mex");
  addpath (mexdir);
  H.mex = bound (names, ".mex");
  rmpath (mexdir);
  addpath (octdir);
  H.oct = bound (names, ".oct");
  H.names = names;
  H.dir.oct = octdir;
  H.dir.mex = mexdir;
endfunction

## Handles of the modules as the path now finds them, each checked to be a
## file of that kind.
function h = bound (names, ext)
  clear (names{:});
  h = struct ();
  for i = 1:numel (names)
    h.(names{i}) = str2func (names{i});
    file = functions (h.(names{i})).file;
    if (! strcmp (file(end-3:end), ext))
      error ("bench_host: %s resolves to %s, not a %s file", names{i}, file, ext);
    endif
  endfor
endfunction

## Ratios of every module to its peer for one table size and small domain:
## one column per build (oct, mex).
function r = table_ratios (o, H, log2n, kept, names)
  nv = 4;
  sizes = table_sizes (log2n);
  n = prod (sizes);
  kept = sort (kept);
  m = prod (sizes(kept));
  dropped = setdiff (1:nv, kept);

  big = rand (n, 1) + 0.5;
  small = rand (m, 1) + 0.5;        # no zero divisors: plain ./ is the peer
  [shape, sshape, sumdims] = merged (sizes, kept);

  fullmap = build_fullmap (1:nv, kept, sizes);
  pattern = offsets (sizes, dropped);
  split = struct ("small", offsets (sizes, kept), "diff", pattern);
  B = struct ("domain", 1:nv, "sizes", sizes, "T", big);
  S = struct ("domain", kept, "sizes", sizes(kept), "T", small);

  mul = @() reshape (big, shape) .* reshape (small, sshape);
  dvd = @() reshape (big, shape) ./ reshape (small, sshape);
  if (numel (sumdims) == 1)
    add = @() sum (reshape (big, shape), sumdims(1));
    top = @() max (reshape (big, shape), [], sumdims(1));
  else
    add = @() sum (sum (reshape (big, shape), sumdims(1)), sumdims(2));
    top = @() max (max (reshape (big, shape), [], sumdims(1)), [], sumdims(2));
  endif
  ## what a user writes for a potential: replace the table of a copy
  prod_peer = @() with_table (B, reshape (B.T, shape) .* reshape (S.T, sshape));
  quot_peer = @() with_table (B, reshape (B.T, shape) ./ reshape (S.T, sshape));
  ## and for a marginal: the kept variables' record around sum or max
  sum_peer = @() setfield (S, "T", add ()(:));
  max_peer = @() setfield (S, "T", top ()(:));

  ## each row: the call of one build's module, peer, how to compare results
  calls = @(M) {
    @() M.spread_mul_full(big, small, fullmap),      mul, "exact"
    @() M.spread_div_full(big, small, fullmap),      dvd, "exact"
    @() M.collapse_full(big, 0, fullmap),            add, "sum"
    @() M.collapse_full(big, 1, fullmap),            top, "exact"
    @() M.spread_mul_pattern(big, small, pattern),   mul, "exact"
    @() M.spread_div_pattern(big, small, pattern),   dvd, "exact"
    @() M.collapse_pattern(big, 0, pattern),         add, "sum"
    @() M.collapse_pattern(big, 1, pattern),         top, "exact"
    @() M.spread_mul_split(big, small, split),       mul, "exact"
    @() M.spread_div_split(big, small, split),       dvd, "exact"
    @() M.collapse_split(big, 0, split),             add, "sum"
    @() M.collapse_split(big, 1, split),             top, "exact"
    @() M.factor_product(B, S),                      prod_peer, "record"
    @() M.factor_quotient(B, S),                     quot_peer, "record"
    @() M.build_fullmap(1:nv, kept, sizes),          @() zeros (n, 1, "int32"), "none"
    @() factor_marginal(B, kept),                    sum_peer, "record sum"
    @() factor_marginal(B, kept, 1),                 max_peer, "record"
  };
  oct = calls (H.oct);
  mex = calls (H.mex);
  ## the oct-files called by name, as a user calls them
  oct(:, 1) = {
    @() spread_mul_full(big, small, fullmap)
    @() spread_div_full(big, small, fullmap)
    @() collapse_full(big, 0, fullmap)
    @() collapse_full(big, 1, fullmap)
    @() spread_mul_pattern(big, small, pattern)
    @() spread_div_pattern(big, small, pattern)
    @() collapse_pattern(big, 0, pattern)
    @() collapse_pattern(big, 1, pattern)
    @() spread_mul_split(big, small, split)
    @() spread_div_split(big, small, split)
    @() collapse_split(big, 0, split)
    @() collapse_split(big, 1, split)
    @() factor_product(B, S)
    @() factor_quotient(B, S)
    @() build_fullmap(1:nv, kept, sizes)
    @() factor_marginal(B, kept)
    @() factor_marginal(B, kept, 1)
  };
  assert (rows (oct), numel (names));
  for c = 1:rows (oct)
    a = oct{c, 1} ();
    b = mex{c, 1} ();
    if (! isequal (typecast_all (a), typecast_all (b)))
      error ("bench_host: %s onto [%s] differs between the builds", names{c}, num2str (kept));
    endif
    check (a, oct{c, 2} (), oct{c, 3}, names{c}, kept);
    clear a b;
  endfor
  t = race ([oct(:, 1), mex(:, 1), oct(:, 2)], o);
  r = [t(:, 1) ./ t(:, 3), t(:, 2) ./ t(:, 3)];
endfunction

## State counts of four variables for 2^log2n cells: equal where 4 divides
## log2n, else A and C (and B) have twice the states of the others.
function sizes = table_sizes (log2n)
  sizes = 2 .^ (floor (log2n / 4) + (mod (log2n, 4) > [0 2 1 3]));
endfunction

## The bits of a result (a record's table), for comparing the builds.
function b = typecast_all (x)
  if (isstruct (x))
    x = x.T;
  endif
  if (isfloat (x))
    b = typecast (x(:), "uint64");
  else
    b = x(:);
  endif
endfunction

## R = B; R.T = ... as a user writes it (setfield costs some 20 us more)
function R = with_table (B, T)
  R = B;
  R.T = reshape (T, size (B.T));
endfunction

## The table's shape with adjacent dimensions of the same kind (kept or
## dropped) merged, the small table's shape against it, and the dropped
## dimensions of the merged shape.
function [shape, sshape, sumdims] = merged (sizes, kept)
  iskept = ismember (1:numel (sizes), kept);
  shape = [];  sshape = [];  sumdims = [];  last = -1;
  for d = 1:numel (sizes)
    if (iskept(d) == last)
      shape(end) *= sizes(d);
    else
      shape(end + 1) = sizes(d);
      sshape(end + 1) = 1;
      if (! iskept(d))
        sumdims(end + 1) = numel (shape);
      endif
      last = iskept(d);
    endif
    if (iskept(d))
      sshape(end) = shape(end);
    endif
  endfor
  shape(end + 1:2) = 1;
  sshape(end + 1:2) = 1;
endfunction

## 0-based big-cell offsets of the cells whose coordinates are 0 outside
## dims, listed with the first of dims fastest: over the dropped variables
## the offsets of one block (the pattern map and the split map's diff), over
## the kept ones where each block starts (the split map's small).
function off = offsets (sizes, dims)
  stride = cumprod ([1 sizes(1:end-1)]);
  off = 0;
  for d = sort (dims)
    off = off(:) + (0:sizes(d) - 1) * stride(d);
  endfor
  off = int32 (off(:).');
endfunction

function check (got, want, how, name, kept)
  switch (how)
    case "none"
      return;
    case "record"
      got = got.T;  want = want.T;
    case {"sum", "record sum"}
      if (strcmp (how, "record sum"))
        got = got.T;  want = want.T;
      endif
      ## the summation orders differ: round-off only
      err = max (abs (got(:) - want(:)) ./ abs (want(:)));
      if (err > 1e-12)
        error ("bench_host: %s onto [%s] is %g off Octave's sum", name, num2str (kept), err);
      endif
      return;
  endswitch
  if (! isequal (got(:), want(:)))
    error ("bench_host: %s onto [%s] differs from its Octave peer", name, num2str (kept));
  endif
endfunction

## Best time per call of each function in fs (rows of handles), all of them
## interleaved within every trial.
function best = race (fs, o)
  first = zeros (size (fs));
  for k = 1:numel (fs)
    f = fs{k};
    tic; x = f (); first(k) = toc; clear x;
  endfor
  reps = ceil (o.mintime ./ max (first, 1e-7));   # calls per timed loop
  if (all (reps(:) == 1))   # calls long enough to time alone: that was trial 1
    best = first;
    trials = 2:o.trials;
  else
    best = Inf (size (fs));
    trials = 1:o.trials;
  endif
  for trial = trials
    for k = 1:numel (fs)
      f = fs{k};
      tic;
      for r = 1:reps(k)
        x = f ();
      endfor
      best(k) = min (best(k), toc / reps(k));
      clear x;
    endfor
  endfor
endfunction

function v = verdict (ok)
  if (ok)
    v = "PASS";
  else
    v = "MISS";
  endif
endfunction

## offset_to_coords and coords_to_offset against ind2sub and sub2ind on
## random indices into the four-variable tables; rows: the two modules,
## columns: sizes, pages: builds.
function r = coords_table (o, H)
  printf ("\n%-17s %-18s %-5s", "module", sprintf ("%d indices", o.ncoords), "build");
  printf (" %7s", arrayfun (@(b) sprintf ("2^%d", b), o.log2n, "uniformoutput", false){:});
  printf (" %7s  %s\n", "goal", "verdict");
  r = NaN (2, numel (o.log2n), 2);
  for i = 1:numel (o.log2n)
    sizes = table_sizes (o.log2n(i));
    idx = randi (prod (sizes), o.ncoords, 1);
    subs = offset_to_coords (sizes, idx);
    cols = num2cell (subs, 1);
    c = cell (1, 4);
    [c{:}] = ind2sub (sizes, idx);
    assert ([c{:}], subs);
    assert (coords_to_offset (sizes, subs), sub2ind (sizes, cols{:}));
    assert (H.mex.offset_to_coords (sizes, idx), subs);
    t = race ({@() offset_to_coords(sizes, idx), @() H.mex.offset_to_coords(sizes, idx), @() ind2sub_all(sizes, idx);
               @() coords_to_offset(sizes, subs), @() H.mex.coords_to_offset(sizes, subs), @() sub2ind(sizes, cols{:})}, o);
    r(:, i, 1) = t(:, 1) ./ t(:, 3);
    r(:, i, 2) = t(:, 2) ./ t(:, 3);
  endfor
  names = {"offset_to_coords", "vs ind2sub", 0.5; "coords_to_offset", "vs sub2ind", 0.7};
  kinds = {"oct", "mex"};
  for k = 1:2
    for b = 1:2
      printf ("%-17s %-18s %-5s", ifelse_str (b == 1, names{k, 1}, ""), ifelse_str (b == 1, names{k, 2}, ""), kinds{b});
      printf (" %7.2f", r(k, :, b));
      printf (" %6.2fx  %s\n", names{k, 3}, verdict (all (r(k, :, b) <= names{k, 3})));
    endfor
  endfor
endfunction

## A call on 1-cell tables against a scalar .*: rows: modules, columns:
## builds.
function r = call_table (o, H)
  a = 0.5;  b = 3;  m = int32 (0);
  split = struct ("small", int32 (0), "diff", int32 (0));
  A = struct ("domain", 1, "sizes", 1, "T", a);
  Bs = struct ("domain", 1, "sizes", 1, "T", b);
  names = {"spread_mul_full", "spread_mul_pattern", "spread_mul_split", "collapse_full", "factor_product"};
  calls = @(M) {@() M.spread_mul_full(a, b, m); @() M.spread_mul_pattern(a, b, m); @() M.spread_mul_split(a, b, split);
                @() M.collapse_full(a, 0, m); @() M.factor_product(A, Bs)};
  oct = {@() spread_mul_full(a, b, m); @() spread_mul_pattern(a, b, m); @() spread_mul_split(a, b, split);
         @() collapse_full(a, 0, m); @() factor_product(A, Bs)};
  mex = calls (H.mex);
  ## the host's own cost of a call by name: Octave's builtin for .*
  oct{end+1, 1} = @() times(a, b);
  mex{end+1, 1} = @() times(a, b);
  peer = @() a .* b;
  more = o;
  more.trials = 3 * o.trials;   # short calls among noisy neighbours
  t = race ([oct, mex, repmat({peer}, numel (oct), 1)], more);
  r = [t(:, 1) ./ t(:, 3), t(:, 2) ./ t(:, 3)];
  printf ("\n%-22s %10s %10s %10s %7s  %s\n", "1-cell call", "oct us", "mex us", "a .* b us", "goal", "verdict");
  for k = 1:numel (names)
    printf ("%-22s %10.2f %10.2f %10.2f %6.2fx  %s (oct %.2f, mex %.2f)\n", names{k}, 1e6 * t(k, :), 1.5, ...
            verdict (r(k, 1) <= 1.5), r(k, 1), r(k, 2));
  endfor
  printf ("%-22s %10.2f %21.2f %7s  %.2f: Octave's own builtin called by name\n", "times (a, b)", 1e6 * t(end, 1), ...
          1e6 * t(end, 3), "", r(end, 1));
  r = r(1:end-1, :);
endfunction

## One junction-tree propagation (the inference example's 36-variable
## network, sum-product, four queries) with every map kind of each build,
## over that of plain vectorised Octave; rows: kinds, columns: builds.
## Each build is put first on the path in turn, its modules looked up
## afresh, as the example calls them by name.
function r = tree_table (o, H, root, quick)
  addpath (fullfile (root, "examples", "inference"));
  if (quick)
    net = asia_network ();
  else
    net = synthetic_network ();
  endif
  jt = jt_compile (net);
  pl = jt_plain_prepare (net, jt);
  rand ("state", 9);
  queries = jt_random_queries (net, 4, 6);
  kinds = {"full", "pattern", "split", "records"};
  kinds_of = {"oct", "mex"};
  r = NaN (numel (kinds), 2);
  for b = 1:2
    addpath (H.dir.(kinds_of{b}));   # first on the path
    clear (H.names{:});
    unwind_protect
      [~, ~, ext] = fileparts (which ("spread_mul_full"));
      if (! strcmp (ext, ["." kinds_of{b}]))
        error ("bench_host: the %s pass resolves spread_mul_full to a %s file", kinds_of{b}, ext);
      endif
      fs = cell (numel (kinds) + 1, 1);
      for k = 1:numel (kinds)
        tb = jt_toolbox_prepare (net, jt, kinds{k});
        fs{k} = @() propagate_all (@jt_toolbox_propagate, tb, queries);
      endfor
      fs{end} = @() propagate_all (@jt_plain_propagate, pl, queries);
      more = o;
      more.trials = 3;
      t = race (fs, more);
      r(:, b) = t(1:end-1) / t(end);
    unwind_protect_cleanup
      if (b == 2)
        rmpath (H.dir.mex);
      endif
      clear (H.names{:});
    end_unwind_protect
  endfor
  printf ("\n%-40s %6s %6s\n", "junction tree, one propagation / plain", "oct", "mex");
  for k = 1:numel (kinds)
    printf ("%-40s %6.2f %6.2f\n", kinds{k}, r(k, :));
  endfor
endfunction

function x = propagate_all (f, tb, queries)
  for q = 1:rows (queries)
    x = f (tb, queries(q, :), false);
  endfor
endfunction

## The goals, each as its worst ratio over every size and layout.
function goal_table (goals, ratio, call, coords, tree, o)
  groups = {"pattern and split spreads, factor_product, factor_quotient", "broadcast", 1.05
            "full-map spreads", "broadcast", 1.25
            "pattern and split collapses (sum, max)", "sum / max", 1.0
            "full-map collapses", "sum / max", 1.5
            "build_fullmap", "zeros (N, 1, \"int32\")", 1.1
            "factor_marginal (M-code; goal our own)", "sum / max in a record", 1.5};
  printf ("\ngoals (worst module time / Octave time over 2^%s cells and five layouts)\n", ...
          strjoin (arrayfun (@num2str, o.log2n, "uniformoutput", false), ", 2^"));
  printf ("%-58s %-22s %6s %6s %6s  %s\n", "module", "peer", "goal", "oct", "mex", "oct-files");
  for g = 1:rows (groups)
    rows_g = [goals{:, 3}] == g;
    w = squeeze (max (max (max (ratio(rows_g, :, :, :), [], 1), [], 2), [], 3));
    printf ("%-58s %-22s %6.2f %6.2f %6.2f  %s\n", groups{g, :}, w(1), w(2), met (w(1) <= groups{g, 3}));
  endfor
  w = squeeze (max (coords, [], 2));
  printf ("%-58s %-22s %6.2f %6.2f %6.2f  %s\n", sprintf ("offset_to_coords, %d indices", o.ncoords), "ind2sub", 0.5, ...
          w(1, 1), w(1, 2), met (w(1, 1) <= 0.5));
  printf ("%-58s %-22s %6.2f %6.2f %6.2f  %s\n", sprintf ("coords_to_offset, %d indices", o.ncoords), "sub2ind", 0.7, ...
          w(2, 1), w(2, 2), met (w(2, 1) <= 0.7));
  w = max (call, [], 1);
  printf ("%-58s %-22s %6.2f %6.2f %6.2f  %s\n", "a call on 1-cell tables", "scalar .*", 1.5, w(1), w(2), ...
          met (w(1) <= 1.5));
  printf ("%-58s %-22s %6.2f %6.2f %6.2f  %s\n", "junction tree (36 variables; quick: 8): best kind", "plain Octave", 0.67, ...
          min (tree(:, 1)), min (tree(:, 2)), met (min (tree(:, 1)) <= 0.67));
  printf ("%-58s %-22s %6.2f %6.2f %6.2f  %s\n", "junction tree (36 variables; quick: 8): full maps", "plain Octave", 1.0, ...
          tree(1, 1), tree(1, 2), met (tree(1, 1) <= 1.0));
endfunction

function v = met (ok)
  if (ok)
    v = "met";
  else
    v = "missed";
  endif
endfunction

## ind2sub with every subscript asked for, as a user needing all of them calls it
function c = ind2sub_all (sizes, idx)
  c = cell (1, numel (sizes));
  [c{:}] = ind2sub (sizes, idx);
endfunction

## The Lambert W modules: time per element in Octave against the time per
## element of the same evaluator in bench_omega, on arguments drawn the way
## its "spread" sets are (an equal share of every region of the algorithm).
## The call path (argument checks, result creation, the hand-back to
## Octave) is the share of the Octave time that the C++ loop does not spend.
function omega_table (o, quick)
  regions = {
    "omegaup", {@(u) -exp(-1) * (1 - u), @(u) exp(log(1e-300) * (1 - u)), @(u) exp(40 * u), @(u) exp(40 + 669.78 * u)}
    "omegaup_exparg", {@(u) 37 + 663 * u, @(u) -3 + 40 * u, @(u) -3 - 697 * u}
    "omegadown", {@(u) -exp(-1) + (-0.02 + exp(-1)) * u, @(u) -exp(log(0.02) + (-700 - log(0.02)) * u), ...
                  @(u) -exp(-700 + (log(realmin) + 700) * u)}
    "omegadown_exparg", {@(u) 1 + 19 * u, @(u) 20 + 680 * u}
  };
  bin = fullfile (fileparts (mfilename ("fullpath")), "..", "..", "build", "bench", "bench_omega");
  run_cpp = ! quick && exist (bin, "file");
  n = 2 ^ 15;          # bench_omega's set size
  xs = cell (rows (regions), 1);
  for k = 1:rows (regions)
    parts = regions{k, 2};
    x = [];
    for p = 1:numel (parts)
      x = [x; parts{p}(rand (floor (n / numel (parts)), 1))];
    endfor
    xs{k} = x(randperm (numel (x)));
  endfor
  # The machine's speed drifts over seconds: rounds of the C++ loop's
  # passes and the Octave calls in turn, the fastest of each.  Both are
  # single passes (a call takes a fraction of a millisecond).
  more = o;
  more.mintime = 1e-9;
  more.trials = 40;
  rounds = 6;
  if (quick)
    more.trials = 3;
    rounds = 1;
  endif
  cpp = NaN (rows (regions), 1);
  t = Inf (rows (regions), 1);
  for r = 1:rounds
    if (run_cpp)
      cpp = min (cpp, cpp_ns_per_element (bin, regions(:, 1)));
    endif
    for k = 1:rows (regions)
      f = str2func (regions{k, 1});
      x = xs{k};
      t(k) = min (t(k), race ({@() f(x)}, more) / numel (x) * 1e9);
    endfor
  endfor
  printf ("\n%-17s %12s %12s %10s %7s  %s\n", "module", "Octave ns/el", "C++ ns/el", "call path", "goal", "verdict");
  for k = 1:rows (regions)
    share = 1 - cpp(k) / t(k);
    printf ("%-17s %12.1f %12.1f %9.1f%% %6.0f%%  %s\n", regions{k, 1}, t(k), cpp(k), 100 * share, 5, ...
            ifelse_str (isnan (share), "-", verdict (share < 0.05)));
  endfor
  if (all (isnan (cpp)))
    printf ("(no C++ figures: build/bench/bench_omega is run only in the full run, when built)\n");
  endif
endfunction

## The Lambert W modules against Boost.Math in the same process: the
## oct-file build/bench/octave/boost_lambert_w (Boost's functions in the
## modules' forms, e^-a taken in its loop as bench_omega does) on every set
## of bench_omega that Boost takes, drawn the same way, 2^15 arguments; the
## fastest of 100 calls of each, in turn.  Goal: ours <= Boost.
function omega_boost_table (root, quick)
  oct = fullfile (root, "build", "bench", "octave");
  if (! exist (fullfile (oct, "boost_lambert_w.oct"), "file"))
    printf ("\n(no Boost comparison: build/bench/octave/boost_lambert_w.oct comes with the benchmarks, given Boost.Math)\n");
    return;
  endif
  addpath (oct);
  bp = -0.36787944117144233;  span = -0.35 - bp;
  lu = @(lo, hi, u) exp (lo + (hi - lo) * u);
  near = @(u) bp + span * u;
  nearlog = @(u) bp + lu (log (1e-16), log (span), u);
  sets = {
    "omegaup", "branch", @(u) bp * (1 - u)
    "omegaup", "small", @(u) lu (log (1e-300), 0, u)
    "omegaup", "big", @(u) lu (0, 40, u)
    "omegaup", "huge", @(u) lu (40, 709.78, u)
    "omegaup", "near", near
    "omegaup", "nearlog", nearlog
    "omegaup_exparg", "exp", @(u) 37 + 663 * u
    "omegaup_exparg", "mid", @(u) -3 + 40 * u
    "omegaup_exparg", "newton", @(u) -3 - 697 * u
    "omegadown", "series", @(u) bp + (-0.02 - bp) * u
    "omegadown", "log", @(u) -lu (log (0.02), -700, u)
    "omegadown", "tiny", @(u) -lu (-700, log (realmin), u)
    "omegadown", "near", near
    "omegadown", "nearlog", nearlog
    "omegadown_exparg", "mid", @(u) 1 + 19 * u
    "omegadown_exparg", "newton", @(u) 20 + 680 * u
    "omegadown_exparg", "near", @(u) 1 + 0.0625 * u
    "omegadown_exparg", "nearlog", @(u) 1 + lu (log (1e-16), log (0.0625), u)
  };
  n = 2 ^ 15;
  calls = 100;
  if (quick)
    n = 2 ^ 10;
    calls = 3;
  endif
  printf ("\n%-26s %10s %10s %7s %6s  %s\n", "Lambert W set", "ours ns", "Boost ns", "ratio", "goal", "verdict");
  for k = 1:rows (sets)
    x = sets{k, 3} (rand (n, 1));
    f = str2func (sets{k, 1});
    name = sets{k, 1};
    ours = boost = Inf;
    for c = 1:calls
      tic; y = f (x); ours = min (ours, toc);
      tic; z = boost_lambert_w (x, name); boost = min (boost, toc);
    endfor
    printf ("%-26s %10.2f %10.2f %7.2f %6.2f  %s\n", [name "/" sets{k, 2}], ours / n * 1e9, boost / n * 1e9, ...
            ours / boost, 1, verdict (ours <= boost));
  endfor
  rmpath (oct);
endfunction

## ns per element of bench_omega's own evaluators on their "spread" sets at
## the machine's lanes, the fastest of its paired passes (--paired: Boost's
## ns per element, then ours); NaN where it gives none.
function ns = cpp_ns_per_element (bin, names)
  ns = NaN (numel (names), 1);
  [status, out] = system (sprintf ("'%s' --paired='^omega[a-z_]*/spread$' 2>/dev/null", bin));
  if (status != 0)
    return;
  endif
  for line = strsplit (out, "\n")
    t = regexp (line{1}, '^([a-z_]+)/spread\s+([0-9.]+)\s+([0-9.]+)', "tokens", "once");
    if (! isempty (t))
      ns(strcmp (names, t{1})) = str2double (t{3});
    endif
  endfor
endfunction

function s = ifelse_str (c, a, b)
  if (c) s = a; else s = b; endif
endfunction

