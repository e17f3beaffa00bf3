% SPDX-License-Identifier: BSD-3-Clause

## -*- texinfo -*-
## @deftypefn  {} {} bench_host ()
## @deftypefnx {} {} bench_host ("quick")
## @deftypefnx {} {} bench_host ("omega")
## @deftypefnx {} {} bench_host ("records")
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
## adjacent ones merged by @code{reshape};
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
## The record functions (@code{factor_multiply}, @code{factor_divide},
## @code{factor_marginal} by sum, maximum and log-sum-exp,
## @code{factor_reduce}, @code{factor_reorder}, @code{factor_normalize},
## @code{factor_argmax}) have a table of their own, at 2^10, 2^16, 2^20 and
## 2^24 cells with five layouts each, against what a user writes: each
## table @code{permute}d into the result's order and @code{reshape}d onto
## its dimensions, then broadcast @code{.*} or @code{./} (the divisor's
## zeros made 1 first, which leaves those cells as they are); @code{sum},
## @code{max} or @code{max} + @code{log (sum (exp (x - max)))} over the
## dropped dimensions; @code{T(:, s, :, :)}; @code{permute};
## @code{T / sum (T)}; @code{max} and @code{ind2sub}.  Then each on
## 12-cell records against one call of @code{times (a, b)}.  Then
## @code{factor_multiply} and @code{factor_divide} with an operand whose
## variables are in another order than the result's, against the same call
## with that operand in the result's order (goal 1.1x), and, where that
## operand is as big as the result, against @code{factor_reorder} of it
## followed by the call in order.
##
## Then one propagation of the inference example's junction tree with every
## map kind, against plain Octave, in each build.  Last it prints the table
## of goals: per goal the worst ratio over every size and layout, for each
## build, and whether the oct-files meet it.  Then the inference engine's
## table (@code{bench_jtree}, the oct-files) on the repository's networks.
## Each goal table names the processor it was measured on (from
## @file{/proc/cpuinfo}, or @code{lscpu}).
##
## With @qcode{"quick"} it runs at small sizes in a few seconds and checks
## every result of both builds against its peer: a smoke run, its ratios
## mean nothing.  With @qcode{"omega"} it prints the Lambert W table alone,
## with @qcode{"records"} the record functions' tables and goals alone.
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
  if (strcmp (mode, "records"))
    record_goal_table (record_table (o, H, false));
    return;
  endif

  layouts = {[1 3], "(A, C)"; [1 2], "(A, B)"; [3 4], "(C, D)"; [2 4], "(B, D)"; 3, "C"};
  ## module, goal (oct-files), goal group
  goals = {"spread_mul_full", 1.25, 2; "spread_div_full", 1.25, 2; "collapse_full sum", 1.5, 4;
           "collapse_full max", 1.5, 4; "spread_mul_pattern", 1.05, 1; "spread_div_pattern", 1.05, 1;
           "collapse_pattern sum", 1.0, 3; "collapse_pattern max", 1.0, 3; "spread_mul_split", 1.05, 1;
           "spread_div_split", 1.05, 1; "collapse_split sum", 1.0, 3; "collapse_split max", 1.0, 3;
           "factor_product", 1.05, 1; "factor_quotient", 1.05, 1; "build_fullmap", 1.1, 5};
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
  records = record_table (o, H, quick);
  coords = coords_table (o, H);
  omega_table (o, quick);
  omega_boost_table (root, quick);
  tree = tree_table (o, H, root, quick);
  goal_table (goals, ratio, call, coords, tree, o);
  record_goal_table (records);
  bench_jtree (mode);       # the inference engine on the networks, its own goals
  bench_network_read (mode);  # network files against fileread and strsplit
  bench_network_build (mode);  # writing against fprintf, sampling against rand and look-ups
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
## interleaved within every trial.  The calls per timed loop come from a
## warm call, and a loop starts with two untimed calls: at 2^20 cells (8 MiB
## results, whose memory the C library gives back when the last is freed)
## a loop's first calls refault their results, and a contender whose first,
## cold call set it fewer calls per loop carried more of that: the first of
## two equal calls read 1.1-1.8x the second, either way round.  With turns,
## consecutive handles pair up (fs(1) with fs(2), fs(3) with fs(4), ...)
## and each pair goes the other way round in every other trial, so that
## neither of two calls compared owes its figure to following the other.
function best = race (fs, o, turns = false)
  first = zeros (size (fs));
  for k = 1:numel (fs)
    f = fs{k};
    tic; x = f (); first(k) = toc;
    if (first(k) < o.mintime)
      tic; x = f (); first(k) = min (first(k), toc);
    endif
    clear x;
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
    ks = 1:numel (fs);
    if (turns && mod (trial, 2) == 0)
      ks = reshape (flipud (reshape (ks, 2, [])), 1, []);
    endif
    for k = ks
      f = fs{k};
      if (reps(k) > 1)
        x = f ();  x = f ();   # the two results the loop then takes turns with
      endif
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
            "build_fullmap", "zeros (N, 1, \"int32\")", 1.1};
  printf ("\ngoals (worst module time / Octave time over 2^%s cells and five layouts)\n", ...
          strjoin (arrayfun (@num2str, o.log2n, "uniformoutput", false), ", 2^"));
  printf ("CPU: %s\n", cpu_model ());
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

## ---- the record functions --------------------------------------------------
##
## factor_multiply, factor_divide, factor_marginal (sum, max, logsumexp),
## factor_reduce, factor_reorder, factor_normalize and factor_argmax against
## the plain Octave a user writes for each, on records over A, B, C, D
## (table_sizes) at 2^10, 2^16, 2^20 and 2^24 cells, five layouts each; then
## each on 12-cell records against one call of times (a, b).  Both builds;
## every result is checked against its peer and between the builds.
## rt.ratio: cases by sizes by builds; rt.name, rt.layout: per case;
## rt.log2n; rt.small: the 12-cell ratios, functions by builds.
function rt = record_table (o, H, quick)
  if (quick)
    rt.log2n = [6 10];
  else
    rt.log2n = [10 16 20 24];
  endif
  fns = {"factor_multiply", "factor_divide", "factor_marginal", "factor_reduce", ...
         "factor_reorder", "factor_normalize", "factor_argmax"};
  rt.ratio = [];
  for i = 1:numel (rt.log2n)
    t0 = tic;
    cases = record_cases (table_sizes (rt.log2n(i)));
    ## all the trials at 2^24 too: a call there is some 30 ms, and a
    ## neighbour's burst of memory traffic is the same size
    trials = o;
    oct = cellfun (@(c) named_call (c.fn, c.x), cases, "uniformoutput", false);
    mex = cellfun (@(c) handle_call (H.mex.(c.fn), c.x), cases, "uniformoutput", false);
    peer = cellfun (@(c) c.peer, cases, "uniformoutput", false);
    for c = 1:numel (cases)
      a = oct{c} ();
      b = mex{c} ();
      what = sprintf ("%s %s at 2^%d", cases{c}.name, cases{c}.layout, rt.log2n(i));
      if (! isequal (record_bits (a), record_bits (b)))
        error ("bench_host: %s differs between the builds", what);
      endif
      record_check (a, peer{c} (), cases{c}.how, what);
      clear a b;
    endfor
    ## each case's three calls side by side in every trial: a module call
    ## timed after a run of peers (128 MiB results each at 2^24) took its
    ## huge pages from free memory the hypervisor had taken back, a cost
    ## that belongs to the order of the calls, not to either of them
    t = race ([oct(:), mex(:), peer(:)].', trials).';
    rt.ratio(:, i, :) = permute ([t(:, 1) ./ t(:, 3), t(:, 2) ./ t(:, 3)], [1 3 2]);
    if (i == 1)
      rt.name = cellfun (@(c) c.name, cases, "uniformoutput", false);
      rt.layout = cellfun (@(c) c.layout, cases, "uniformoutput", false);
    endif
    clear cases oct mex peer;
    printf ("records at 2^%d cells: %.0f s\n", rt.log2n(i), toc (t0));
    fflush (stdout);
  endfor
  rt.goal = 1.0 * ones (numel (rt.name), numel (rt.log2n));
  rt.goal(:, rt.log2n <= 16) = 1.25;

  printf ("\nrecord function time / Octave peer time, best of %d; A, B, C, D as above\n", o.trials);
  printf ("%-25s %-26s %-5s", "function", "layout", "build");
  printf (" %7s", arrayfun (@(b) sprintf ("2^%d", b), rt.log2n, "uniformoutput", false){:});
  printf (" %11s  %s\n", "goal", "verdict");
  kinds = {"oct", "mex"};
  for c = 1:numel (rt.name)
    for k = 1:2
      if (k == 1)
        printf ("%-25s %-26s %-5s", rt.name{c}, rt.layout{c}, kinds{k});
      else
        printf ("%-25s %-26s %-5s", "", "", kinds{k});
      endif
      printf (" %7.2f", rt.ratio(c, :, k));
      printf (" %4.2f/%4.2fx  %s\n", 1.25, 1.0, verdict (all (rt.ratio(c, :, k) <= rt.goal(c, :))));
    endfor
  endfor

  rt.small = record_call_table (o, H);
  rt.order = order_table (o, H, rt.log2n);
endfunction

## factor_multiply and factor_divide with an operand whose variables are in
## another order than the result's, against the same call in that order,
## at each size: rows the cases, columns the sizes, pages the builds.
## The goal, 1.1x, holds where the operand out of order is the smaller;
## where it is as big as the result the call is a transpose of it, and is
## measured against factor_reorder of that operand plus the sorted call.
function r = order_table (o, H, log2n)
  labels = {"(A, B, C, D) * (D, B)", "(A, B, C, D) * (C, A)", "(A, B, C, D) / (D, B)", ...
            "(A, B, C, D) / (D, C, A)", "2^n of 2 states * 2^(n/2) reversed", ...
            "(A, B, C, D) / (D, C, B, A)", "(D, B) * (A, B, C, D)"};
  small = [true true true true true false false];
  r.label = labels;
  r.small = small;
  r.ratio = NaN (numel (labels), numel (log2n), 2);
  for i = 1:numel (log2n)
    sizes = table_sizes (log2n(i));
    [A, B, C, D] = deal (1, 2, 3, 4);
    n = prod (sizes);
    full = rec ([A B C D], sizes, rand (n, 1) + 0.5);
    r2 = @(d) rec (d, sizes, rand (prod (sizes(d)), 1) + 0.5);
    two = 2 * ones (1, log2n(i));
    big2 = struct ("domain", 1:log2n(i), "sizes", two, "T", rand (n, 1) + 0.5);
    h = floor (log2n(i) / 2);
    rev2 = struct ("domain", h:-1:1, "sizes", two(1:h), "T", rand (2 ^ h, 1) + 0.5);
    fwd2 = factor_reorder (rev2, 1:h);
    ## each case: the function, the arguments of the call out of order,
    ## the same in the result's order, and which operand differs
    db = r2 ([D B]);  ca = r2 ([C A]);  dca = r2 ([D C A]);  dcba = r2 ([D C B A]);
    cases = {@factor_multiply, {full, db}, {full, factor_reorder(db, [B D])}, 2;
             @factor_multiply, {full, ca}, {full, factor_reorder(ca, [A C])}, 2;
             @factor_divide, {full, db}, {full, factor_reorder(db, [B D])}, 2;
             @factor_divide, {full, dca}, {full, factor_reorder(dca, [A C D])}, 2;
             @factor_multiply, {big2, rev2}, {big2, fwd2}, 2;
             @factor_divide, {full, dcba}, {full, factor_reorder(dcba, [A B C D])}, 2;
             @factor_multiply, {db, full}, {db, factor_reorder(full, [D B A C])}, 2};
    fs = cell (4, rows (cases));
    for c = 1:rows (cases)
      [f, x, y, k] = cases{c, :};
      g = H.mex.(func2str (f));
      fs(:, c) = {@() f(x{:}); @() f(y{:}); @() g(x{:}); @() g(y{:})};
      if (! small(c))
        ## against the operand reordered first, the reorder included
        fs{2, c} = reorder_then (f, x, k, y{k}.domain);
        fs{4, c} = reorder_then (g, x, k, y{k}.domain);
      endif
      got = fs{1, c} ();
      if (! isequal (record_bits (got), record_bits (f (y{:}))) || ! isequal (record_bits (got), record_bits (fs{3, c} ())))
        error ("bench_host: %s differs from the call in order at 2^%d", labels{c}, log2n(i));
      endif
    endfor
    t = race (fs, o, true);   # each call and its peer in order first in turn
    r.ratio(:, i, 1) = t(1, :) ./ t(2, :);
    r.ratio(:, i, 2) = t(3, :) ./ t(4, :);
  endfor
  printf ("\noperand order: time in another order / time in the result's order, best of %d\n", o.trials);
  printf ("%-38s %-5s", "call", "build");
  printf (" %7s", arrayfun (@(b) sprintf ("2^%d", b), log2n, "uniformoutput", false){:});
  printf (" %7s  %s\n", "goal", "verdict");
  kinds = {"oct", "mex"};
  for c = 1:numel (labels)
    for k = 1:2
      printf ("%-38s %-5s", ifelse_str (k == 1, labels{c}, ""), kinds{k});
      printf (" %7.2f", r.ratio(c, :, k));
      if (small(c))
        printf (" %6.2fx  %s\n", 1.1, verdict (all (r.ratio(c, :, k) <= 1.1)));
      else
        printf (" %7s  %s\n", "-", "(against factor_reorder, then the call)");
      endif
    endfor
  endfor
endfunction

## f on x with operand k first laid out in the order to, as a user could
## call it instead
function h = reorder_then (f, x, k, to)
  h = @() f_on (f, x, k, to);
endfunction

function c = f_on (f, x, k, to)
  x{k} = factor_reorder (x{k}, to);
  c = f (x{:});
endfunction

## The cases of one size: each a struct with fn (the module), x (its
## arguments), peer (the plain Octave, a handle), how (the comparison),
## name and layout (labels).
function cases = record_cases (sizes)
  [A, B, C, D] = deal (1, 2, 3, 4);
  letters = "ABCD";
  n = prod (sizes);
  full = rec ([A B C D], sizes, rand (n, 1) + 0.5);
  cases = {};
  add = @(cases, fn, x, peer, how, name, layout) [cases, {struct("fn", fn, "x", {x}, "peer", peer, ...
                                                   "how", how, "name", name, "layout", layout)}];
  label = @(d) ["(" strjoin(num2cell (letters(d)), ", ") ")"];

  ## b within a in a's order, in reverse, one variable; unions with one
  ## variable shared (b's two in reverse) and with none
  pairs = {[A B C D], [A C]; [A B C D], [D B]; [A B C D], C; [A B C], [D C]; [A B], [C D]};
  for p = 1:rows (pairs)
    a = rec (pairs{p, 1}, sizes, rand (prod (sizes(pairs{p, 1})), 1) + 0.5);
    b = rec (pairs{p, 2}, sizes, rand (prod (sizes(pairs{p, 2})), 1) + 0.5);
    cases = add (cases, "factor_multiply", {a, b}, union_peer (a, b, @times, false), "exact", ...
                 "factor_multiply", [label(pairs{p, 1}) " " label(pairs{p, 2})]);
  endfor
  ## divisors within a in a's order, in reverse, alone, the whole domain
  ## reversed, a leading block; an eighth of their cells zero
  for d = {[A C], [D B], C, [D C B A], [A B]}
    m = prod (sizes(d{1}));
    t = rand (m, 1) + 0.5;
    t(1:8:m) = 0;
    b = rec (d{1}, sizes, t);
    cases = add (cases, "factor_divide", {full, b}, union_peer (full, b, @rdivide, true), "exact", ...
                 "factor_divide", ["(A, B, C, D) " label(d{1})]);
  endfor
  ## the small domains of the map tables; kept in the record's order
  for how = {"sum", "max", "logsumexp"}
    for kept = {[A C], [A B], [C D], [B D], C}
      cases = add (cases, "factor_marginal", {full, kept{1}, how{1}}, marginal_peer (full, kept{1}, how{1}), ...
                   ifelse_str (strcmp (how{1}, "max"), "exact", "sum"), ["factor_marginal " how{1}], ...
                   ["onto " label(kept{1})]);
    endfor
  endfor
  ## a middle, the first (strided), the last (one block) variable; two
  ## variables, and two in reverse
  for v = {B, A, D, [A C], [D B]}
    s = max (1, floor (sizes(v{1}) / 2));
    cases = add (cases, "factor_reduce", {full, v{1}, s}, reduce_peer (full, v{1}, s), "exact", ...
                 "factor_reduce", ["at " label(v{1})]);
  endfor
  ## the reverse, a swap of the first two, the first moved last, the
  ## halves swapped, the middle two swapped
  for d = {[D C B A], [B A C D], [B C D A], [C D A B], [A C B D]}
    cases = add (cases, "factor_reorder", {full, d{1}}, reorder_peer (full, d{1}), "exact", ...
                 "factor_reorder", ["to " label(d{1})]);
  endfor
  ## the whole table is the work whatever the domain, so five tables
  ## instead: random; a quarter zeros; near underflow; over one variable;
  ## and (argmax) ties everywhere; the largest last; a NaN first; all
  ## negative
  t = full.T;  t(1:4:n) = 0;
  tables = {full, rec([A B C D], sizes, t), rec([A B C D], sizes, 1e-300 * full.T), ...
            rec(A, n, full.T), rec([D C B A], sizes, full.T)};
  labels = {"random", "a quarter zero", "times 1e-300", "one variable", "(D, C, B, A)"};
  for k = 1:5
    cases = add (cases, "factor_normalize", tables(k), @() normalize_peer (tables{k}), "sum", ...
                 "factor_normalize", labels{k});
  endfor
  last = full.T;  last(end) = 2;
  nan1 = full.T;  nan1(1) = NaN;
  tables = {full, rec([A B C D], sizes, ones (n, 1)), rec([A B C D], sizes, last), ...
            rec([A B C D], sizes, nan1), rec([A B C D], sizes, -full.T)};
  labels = {"random", "all equal", "largest last", "NaN first", "all negative"};
  for k = 1:5
    cases = add (cases, "factor_argmax", tables(k), @() argmax_peer (tables{k}), "argmax", ...
                 "factor_argmax", labels{k});
  endfor
endfunction

## a record over domain, sizes given per variable identifier
function r = rec (domain, sizes, T)
  r = struct ("domain", domain, "sizes", sizes(domain), "T", T);
endfunction

## The call of a module by name, as a user calls it (the oct-files), or
## through a handle (the MEX files, bound while their folder was first).
## The arguments are captured one by one: indexing a captured cell would
## add a microsecond or two to every call.
function f = named_call (fn, x)
  y = [x, {[], []}];
  [a, b, c] = y{1:3};
  switch (fn)
    case "factor_multiply",   f = @() factor_multiply (a, b);
    case "factor_divide",     f = @() factor_divide (a, b);
    case "factor_marginal",   f = @() factor_marginal (a, b, c);
    case "factor_reduce",     f = @() factor_reduce (a, b, c);
    case "factor_reorder",    f = @() factor_reorder (a, b);
    case "factor_normalize",  f = @() factor_normalize (a);
    case "factor_argmax",     f = @() factor_argmax (a);
  endswitch
endfunction

function f = handle_call (g, x)
  y = [x, {[], []}];
  [a, b, c] = y{1:3};
  switch (numel (x))
    case 1, f = @() g (a);
    case 2, f = @() g (a, b);
    case 3, f = @() g (a, b, c);
  endswitch
endfunction

## What a user writes for a product (or quotient) of two records: each
## table permuted into the result's variable order and reshaped onto the
## result's dimensions (adjacent ones merged where both tables agree on
## them), then broadcast.  The result: a's variables, then b's others.
## With zrule, the divisor's zero cells become 1 first, so those cells of
## a stay as they are.  The shapes are worked out once, as a user with
## fixed layouts would write them.
function f = union_peer (a, b, op, zrule)
  others = ! ismember (b.domain, a.domain);
  udom = [a.domain, b.domain(others)];
  usz = [a.sizes, b.sizes(others)];
  ina = ismember (udom, a.domain);
  inb = ismember (udom, b.domain);
  [~, order] = sort (arrayfun (@(v) find (udom == v), b.domain));   # b's variables in udom's order
  ## merge neighbouring dimensions of the same presence in a and b
  sa = [];  sb = [];  last = [-1 -1];
  for k = 1:numel (udom)
    kind = [ina(k), inb(k)];
    if (isequal (kind, last))
      sa(end) *= usz(k) ^ ina(k);
      sb(end) *= usz(k) ^ inb(k);
    else
      sa(end + 1) = usz(k) ^ ina(k);
      sb(end + 1) = usz(k) ^ inb(k);
      last = kind;
    endif
  endfor
  sa(end + 1:2) = 1;
  sb(end + 1:2) = 1;
  R = a;
  R.domain = udom;
  R.sizes = usz;
  bs = [b.sizes, 1, 1];
  if (isequal (order, 1:numel (order)))
    if (zrule)
      f = @() with_column (R, op (reshape (a.T, sa), reshape (nonzero (b.T), sb)));
    else
      f = @() with_column (R, op (reshape (a.T, sa), reshape (b.T, sb)));
    endif
  else
    order = [order, numel(order) + 1:2];
    if (zrule)
      f = @() with_column (R, op (reshape (a.T, sa), reshape (permute (reshape (nonzero (b.T), bs), order), sb)));
    else
      f = @() with_column (R, op (reshape (a.T, sa), reshape (permute (reshape (b.T, bs), order), sb)));
    endif
  endif
endfunction

function t = nonzero (t)
  t(t == 0) = 1;
endfunction

## sum, max or max + log (sum (exp (x - max))) over the dropped dimensions,
## adjacent ones merged, in the kept variables' record
function f = marginal_peer (r, kept, how)
  [shape, ~, d] = merged (r.sizes, kept);
  S = rec (kept, r.sizes, []);
  switch (how)
    case "sum"
      if (numel (d) == 1)
        f = @() with_column (S, sum (reshape (r.T, shape), d(1)));
      else
        f = @() with_column (S, sum (sum (reshape (r.T, shape), d(1)), d(2)));
      endif
    case "max"
      if (numel (d) == 1)
        f = @() with_column (S, max (reshape (r.T, shape), [], d(1)));
      else
        f = @() with_column (S, max (max (reshape (r.T, shape), [], d(1)), [], d(2)));
      endif
    case "logsumexp"
      f = @() with_column (S, logsumexp (reshape (r.T, shape), d));
  endswitch
endfunction

function m = logsumexp (x, d)
  m = x;
  for k = d
    m = max (m, [], k);
  endfor
  s = exp (x - m);
  for k = d
    s = sum (s, k);
  endfor
  m += log (s);
endfunction

## T(:, s, :, :)-style indexing of the table, the slice made a column
function f = reduce_peer (r, vars, states)
  idx = repmat ({":"}, 1, numel (r.domain));
  [~, at] = ismember (vars, r.domain);
  idx(at) = num2cell (states);
  keep = ! ismember (r.domain, vars);
  R = r;
  R.domain = r.domain(keep);
  R.sizes = r.sizes(keep);
  shape = r.sizes;
  f = @() with_column (R, reshape (r.T, shape)(idx{:}));
endfunction

## permute of the table seen with one dimension per variable
function f = reorder_peer (r, domain)
  [~, perm] = ismember (domain, r.domain);
  R = r;
  R.domain = domain;
  R.sizes = r.sizes(perm);
  shape = r.sizes;
  f = @() with_column (R, permute (reshape (r.T, shape), perm));
endfunction

## the table shaped by the record's sizes, as the record functions shape it
function R = with_column (R, T)
  R.T = reshape (T, [R.sizes 1 1]);
endfunction

function R = normalize_peer (R)
  R.T = reshape (R.T / sum (R.T), [R.sizes 1 1]);
endfunction

## [p, i] = max (T(:)) and ind2sub
function s = argmax_peer (r)
  [p, i] = max (r.T);
  c = cell (1, numel (r.sizes));
  [c{:}] = ind2sub (r.sizes, i);
  s = [c{:}];
endfunction

function b = record_bits (x)
  if (isstruct (x))
    b = {x.domain, x.sizes, typecast(x.T(:), "uint64")};
  else
    b = x;
  endif
endfunction

function record_check (got, want, how, what)
  switch (how)
    case "argmax"
      ok = isequal (got(:).', want(:).');
    case "exact"
      ok = isequal (got.domain, want.domain) && isequal (got.sizes, want.sizes) && isequal (got.T, want.T);
    case "sum"
      ## the summation orders differ: round-off only
      ok = isequal (got.domain, want.domain) && isequal (got.sizes, want.sizes) ...
           && max (abs (got.T - want.T) ./ abs (want.T)) <= 1e-12;
  endswitch
  if (! ok)
    error ("bench_host: %s differs from its Octave peer", what);
  endif
endfunction

## Each function on 12-cell records (a over A, B, C of 2, 3, 2 states; b
## over (C, A)) against one call of times (a, b) on two 12-cell columns:
## rows: functions, columns: builds.
function r = record_call_table (o, H)
  a = rec ([1 2 3], [2 3 2], rand (12, 1) + 0.5);
  b = rec ([3 1], [2 3 2], rand (4, 1) + 0.5);
  x = rand (12, 1);  y = rand (12, 1);
  cases = {"factor_multiply", {a, b}; "factor_divide", {a, b}; "factor_marginal", {a, [1 3], "sum"};
           "factor_marginal", {a, [1 3], "max"}; "factor_marginal", {a, [1 3], "logsumexp"};
           "factor_reduce", {a, 2, 2}; "factor_reorder", {a, [3 2 1]}; "factor_normalize", {a};
           "factor_argmax", {a}};
  labels = {"factor_multiply", "factor_divide", "factor_marginal sum", "factor_marginal max", ...
            "factor_marginal logsumexp", "factor_reduce", "factor_reorder", "factor_normalize", "factor_argmax"};
  oct = cellfun (@named_call, cases(:, 1), cases(:, 2), "uniformoutput", false);
  mex = cellfun (@(f, x) handle_call (H.mex.(f), x), cases(:, 1), cases(:, 2), "uniformoutput", false);
  peer = @() times (x, y);
  more = o;
  more.trials = 3 * o.trials;   # short calls among noisy neighbours
  t = race ([oct, mex, repmat({peer}, numel (oct), 1)], more);
  r = [t(:, 1) ./ t(:, 3), t(:, 2) ./ t(:, 3)];
  printf ("\n%-26s %10s %10s %14s %7s  %s\n", "12-cell records", "oct us", "mex us", "times (a, b) us", "goal", "verdict");
  for k = 1:numel (labels)
    printf ("%-26s %10.2f %10.2f %14.2f %6.2fx  %s (oct %.2f, mex %.2f)\n", labels{k}, 1e6 * t(k, :), 1.5, ...
            verdict (r(k, 1) <= 1.5), r(k, 1), r(k, 2));
  endfor
  r = struct ("name", {labels}, "ratio", r);
endfunction

## The record functions' goals, each as its worst ratio over every size and
## layout, for each build.
function record_goal_table (rt)
  printf ("\nrecord function goals (worst time / Octave time over five layouts at 2^%s cells)\n", ...
          strjoin (arrayfun (@num2str, rt.log2n, "uniformoutput", false), ", 2^"));
  printf ("CPU: %s\n", cpu_model ());
  printf ("%-28s %-34s %-10s %6s %6s %6s  %s\n", "function", "peer", "cells", "goal", "oct", "mex", "oct-files");
  peers = {"factor_multiply", "permute/reshape, broadcast .*";
           "factor_divide", "the same with ./, zeros as 1";
           "factor_marginal sum", "sum over dropped dimensions";
           "factor_marginal max", "max over dropped dimensions";
           "factor_marginal logsumexp", "max + log (sum (exp (x - max)))";
           "factor_reduce", "T(:, s, :, :), a column";
           "factor_reorder", "permute";
           "factor_normalize", "T / sum (T)";
           "factor_argmax", "[p, i] = max (T), ind2sub"};
  bands = {rt.log2n <= 16, 1.25; rt.log2n > 16, 1.0};
  for p = 1:rows (peers)
    c = strcmp (rt.name, peers{p, 1});
    for b = 1:rows (bands)
      if (! any (bands{b, 1}))
        continue;
      endif
      w = squeeze (max (max (rt.ratio(c, bands{b, 1}, :), [], 1), [], 2));
      cells = strjoin (arrayfun (@(n) sprintf ("2^%d", n), rt.log2n(bands{b, 1}), "uniformoutput", false), ", ");
      printf ("%-28s %-34s %-10s %6.2f %6.2f %6.2f  %s\n", ifelse_str (b == 1, peers{p, 1}, ""), ...
              ifelse_str (b == 1, peers{p, 2}, ""), cells, bands{b, 2}, w(1), w(2), met (w(1) <= bands{b, 2}));
    endfor
  endfor
  w = max (rt.small.ratio, [], 1);
  printf ("%-28s %-34s %-10s %6.2f %6.2f %6.2f  %s\n", "any of them", "times (a, b), 12 cells", "12", 1.5, ...
          w(1), w(2), met (w(1) <= 1.5));
  w = squeeze (max (max (rt.order.ratio(rt.order.small, :, :), [], 1), [], 2));
  cells = strjoin (arrayfun (@(n) sprintf ("2^%d", n), rt.log2n, "uniformoutput", false), ", ");
  printf ("%-28s %-34s %-10s %6.2f %6.2f %6.2f  %s\n", "operand order", "the same call in the result's order", ...
          cells, 1.1, w(1), w(2), met (w(1) <= 1.1));
endfunction

## The processor the figures were taken on, as /proc/cpuinfo (or lscpu)
## names it, with its family and model where the name alone is vague, and
## the count of logical CPUs: a ratio says where it was measured.
function s = cpu_model ()
  txt = "";
  if (exist ("/proc/cpuinfo", "file"))
    txt = fileread ("/proc/cpuinfo");
  endif
  field = @(name) regexp (txt, ['^' name '\s*:\s*(.*?)\s*$'], "tokens", "once", "lineanchors");
  model = field ("model name");
  if (isempty (model))
    [status, txt] = system ("lscpu 2>/dev/null");
    field = @(name) regexp (txt, ['^' name ':\s*(.*?)\s*$'], "tokens", "once", "lineanchors");
    model = field ("Model name");
    if (status != 0 || isempty (model))
      s = "unknown";
      return;
    endif
    family = field ("CPU family");  number = field ("Model");
  else
    family = field ("cpu family");  number = field ("model");
  endif
  s = model{1};
  if (! isempty (family) && ! isempty (number))
    s = sprintf ("%s (family %s, model %s)", s, family{1}, number{1});
  endif
  s = sprintf ("%s, %d logical CPUs", s, nproc ("all"));
endfunction
