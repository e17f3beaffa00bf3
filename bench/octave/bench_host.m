% SPDX-License-Identifier: BSD-3-Clause

## -*- texinfo -*-
## @deftypefn  {} {} bench_host ()
## @deftypefnx {} {} bench_host ("quick")
## Time every table module as a user sees it in Octave, against the Octave
## code the user would write instead, and print the ratio (module time over
## the Octave time) beside its goal.
##
## The tables are over four variables A, B, C, D of equal state counts, at
## 2^16, 2^20 and 2^24 cells, with small tables over (A, C), (A, B), (C, D),
## (B, D) and B alone.  Each figure is the best of several timed runs, the
## module and its Octave peer interleaved in the same process.  The peers:
##
## @itemize
## @item spreads, @code{factor_product}, @code{factor_quotient}: broadcast
## @code{.*} or @code{./} after @code{reshape} (the divisor has no zeros, so
## the zero-divisor rule changes nothing and plain @code{./} is the peer);
## @item collapses: @code{sum} or @code{max} over the dropped dimensions,
## adjacent ones merged by @code{reshape}; for @code{factor_marginal} the
## same inside the kept variables' record;
## @item @code{build_fullmap}: @code{zeros (N, 1, "int32")};
## @item @code{offset_to_coords}, @code{coords_to_offset} at 10^6 indices:
## @code{ind2sub}, @code{sub2ind};
## @item the Lambert W modules: the time per element of their own C++
## benchmark (@file{build/bench/bench_omega}, its "spread" sets of 2^15
## arguments; Octave gets arguments drawn the same way, 2^15 of them).  The
## call path (checks, result creation, the hand-back to Octave) is the
## share of the Octave time that the C++ loop does not spend:
## 1 - (C++ ns per element) / (Octave ns per element).
## @end itemize
##
## With @qcode{"quick"} it runs at small sizes in a few seconds and checks
## every result against its peer: a smoke run, its ratios mean nothing.
##
## @example
## octave-cli --no-history --norc -q --eval "addpath bench/octave; bench_host"
## @end example
## Uses @file{build/octave} unless the modules are already on the path.
## @end deftypefn

function bench_host (mode = "full")
  if (! exist ("spread_mul_full"))
    addpath (fullfile (fileparts (mfilename ("fullpath")), "..", "..", "build", "octave"));
  endif
  quick = strcmp (mode, "quick");
  if (quick)
    o.log2n = [8 12];  o.trials = 2;  o.mintime = 1e-3;  o.ncoords = 1e3;
  else
    o.log2n = [16 20 24];  o.trials = 5;  o.mintime = 0.01;  o.ncoords = 1e6;
  endif
  rand ("state", 7);

  layouts = {[1 3], "(A, C)"; [1 2], "(A, B)"; [3 4], "(C, D)"; [2 4], "(B, D)"; 2, "B"};
  goals = {"spread_mul_full", 1.3; "spread_div_full", 1.3; "collapse_full sum", 1.0; "collapse_full max", 1.0;
           "spread_mul_pattern", 1.1; "spread_div_pattern", 1.1; "collapse_pattern sum", 1.0;
           "collapse_pattern max", 1.0; "spread_mul_split", 1.1; "spread_div_split", 1.1;
           "collapse_split sum", 1.0; "collapse_split max", 1.0; "factor_product", 1.1;
           "factor_quotient", 1.1; "factor_marginal sum", 1.5; "factor_marginal max", 1.5;
           "build_fullmap", 1.25};
  ratio = NaN (rows (goals), rows (layouts), numel (o.log2n));
  for i = 1:numel (o.log2n)
    t0 = tic;
    for l = 1:rows (layouts)
      ratio(:, l, i) = table_ratios (o, o.log2n(i), layouts{l, 1}, goals(:, 1));
    endfor
    printf ("2^%d cells: %.0f s\n", o.log2n(i), toc (t0));
    fflush (stdout);
  endfor

  printf ("\nmodule time / Octave peer time, best of %d, four variables of equal states\n", o.trials);
  printf ("%-22s %-7s", "module", "small");
  printf (" %8s", arrayfun (@(b) sprintf ("2^%d", b), o.log2n, "uniformoutput", false){:});
  printf (" %7s  %s\n", "goal", "verdict");
  for g = 1:rows (goals)
    for l = 1:rows (layouts)
      r = squeeze (ratio(g, l, :)).';
      printf ("%-22s %-7s", goals{g, 1}, layouts{l, 2});
      printf (" %8.2f", r);
      printf (" %6.2fx  %s\n", goals{g, 2}, verdict (all (r <= goals{g, 2})));
    endfor
  endfor

  coords_table (o);
  omega_table (o, quick);
  if (quick)
    printf ("quick run: sizes too small for the ratios to mean anything\n");
  endif
endfunction

## Ratios of every module to its peer for one table size and small domain.
function r = table_ratios (o, log2n, kept, names)
  nv = 4;
  s = 2 ^ (log2n / nv);
  sizes = s * ones (1, nv);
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

  ## each row: module call, peer, how to compare their results
  cases = {
    @() spread_mul_full(big, small, fullmap),      mul, "exact"
    @() spread_div_full(big, small, fullmap),      dvd, "exact"
    @() collapse_full(big, 0, fullmap),            add, "sum"
    @() collapse_full(big, 1, fullmap),            top, "exact"
    @() spread_mul_pattern(big, small, pattern),   mul, "exact"
    @() spread_div_pattern(big, small, pattern),   dvd, "exact"
    @() collapse_pattern(big, 0, pattern),         add, "sum"
    @() collapse_pattern(big, 1, pattern),         top, "exact"
    @() spread_mul_split(big, small, split),       mul, "exact"
    @() spread_div_split(big, small, split),       dvd, "exact"
    @() collapse_split(big, 0, split),             add, "sum"
    @() collapse_split(big, 1, split),             top, "exact"
    @() factor_product(B, S),                      prod_peer, "record"
    @() factor_quotient(B, S),                     quot_peer, "record"
    @() factor_marginal(B, kept),                  sum_peer, "record sum"
    @() factor_marginal(B, kept, 1),               max_peer, "record"
    @() build_fullmap(1:nv, kept, sizes),          @() zeros (n, 1, "int32"), "none"
  };
  assert (rows (cases), numel (names));
  for c = 1:rows (cases)
    check (cases{c, 1} (), cases{c, 2} (), cases{c, 3}, names{c}, kept);
  endfor
  t = race (cases(:, 1:2), o);
  r = t(:, 1) ./ t(:, 2);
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
## random indices into the four-variable tables.
function coords_table (o)
  printf ("\n%-17s %-18s", "module", sprintf ("%d indices", o.ncoords));
  printf (" %8s", arrayfun (@(b) sprintf ("2^%d", b), o.log2n, "uniformoutput", false){:});
  printf (" %7s  %s\n", "goal", "verdict");
  r = NaN (2, numel (o.log2n));
  for i = 1:numel (o.log2n)
    sizes = 2 ^ (o.log2n(i) / 4) * ones (1, 4);
    idx = randi (prod (sizes), o.ncoords, 1);
    subs = offset_to_coords (sizes, idx);
    cols = num2cell (subs, 1);
    c = cell (1, 4);
    [c{:}] = ind2sub (sizes, idx);
    assert ([c{:}], subs);
    assert (coords_to_offset (sizes, subs), sub2ind (sizes, cols{:}));
    t = race ({@() offset_to_coords(sizes, idx), @() ind2sub_all(sizes, idx);
               @() coords_to_offset(sizes, subs), @() sub2ind(sizes, cols{:})}, o);
    r(:, i) = t(:, 1) ./ t(:, 2);
  endfor
  names = {"offset_to_coords", "vs ind2sub"; "coords_to_offset", "vs sub2ind"};
  for k = 1:2
    printf ("%-17s %-18s", names{k, :});
    printf (" %8.2f", r(k, :));
    printf (" %6.2fx  %s\n", 0.5, verdict (all (r(k, :) <= 0.5)));
  endfor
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
  cpp = NaN (rows (regions), 1);
  if (run_cpp)
    cpp = cpp_ns_per_element (bin, regions(:, 1));
  endif
  n = 2 ^ 15;          # bench_omega's set size
  more = o;
  more.trials = 3 * o.trials;    # a short call among noisy neighbours
  printf ("\n%-17s %12s %12s %10s %7s  %s\n", "module", "Octave ns/el", "C++ ns/el", "call path", "goal", "verdict");
  for k = 1:rows (regions)
    parts = regions{k, 2};
    x = [];
    for p = 1:numel (parts)
      x = [x; parts{p}(rand (floor (n / numel (parts)), 1))];
    endfor
    x = x(randperm (numel (x)));
    f = str2func (regions{k, 1});
    t(k) = race ({@() f(x)}, more) / numel (x) * 1e9;
  endfor
  if (run_cpp)   # the C++ loop again after the Octave calls: the faster of its two runs
    cpp = min (cpp, cpp_ns_per_element (bin, regions(:, 1)));
  endif
  for k = 1:rows (regions)
    share = 1 - cpp(k) / t(k);
    printf ("%-17s %12.1f %12.1f %9.1f%% %6.0f%%  %s\n", regions{k, 1}, t(k), cpp(k), 100 * share, 5, ...
            ifelse_str (isnan (share), "-", verdict (share < 0.05)));
  endfor
  if (all (isnan (cpp)))
    printf ("(no C++ figures: build/bench/bench_omega is run only in the full run, when built)\n");
  endif
endfunction

## ns per element of bench_omega's own evaluators on their "spread" sets,
## the fastest of its repetitions; NaN where it gives none.
function ns = cpp_ns_per_element (bin, names)
  ns = NaN (numel (names), 1);
  json = [tempname() ".json"];
  status = system (sprintf ("'%s' --benchmark_filter='^ours/omega[a-z_]*/spread/' --benchmark_out='%s' --benchmark_out_format=json > /dev/null 2>&1", bin, json));
  if (status != 0)
    return;
  endif
  runs = jsondecode (fileread (json)).benchmarks;
  delete (json);
  for k = 1:numel (runs)
    if (iscell (runs)) b = runs{k}; else b = runs(k); endif
    if (isfield (b, "aggregate_name") && strcmp (b.aggregate_name, "min"))
      name = regexp (b.run_name, '^ours/([a-z_]+)/spread', "tokens", "once");
      ns(strcmp (names, name{1})) = b.real_time * unit_ns (b.time_unit) / b.elements;
    endif
  endfor
endfunction

function s = ifelse_str (c, a, b)
  if (c) s = a; else s = b; endif
endfunction

function f = unit_ns (u)
  f = struct ("ns", 1, "us", 1e3, "ms", 1e6, "s", 1e9).(u);
endfunction
