% SPDX-License-Identifier: BSD-3-Clause

% bench_network_build: network_write and network_sample beside the Octave
% code a user would write instead, as ratios in one process (the fastest of
% several rounds of each, taken in turn).
%
%   octave-cli --no-history --norc -q --eval "addpath build/octave; addpath bench/octave; bench_network_build"
%
% - writing BIF and UAI, against fprintf of the same numbers (every table
%   cell) with %.17g into a file, for every repository network (goal
%   <= 1.0x);
% - 10^5 cases of alarm by forward sampling, against one rand (1e5, 37)
%   and the table look-ups in vectorised Octave (goal <= 1.0x).
% bench_network_build ("quick") times one small network once, as a smoke run.
function ratios = bench_network_build (mode)
  if (nargin < 1)
    mode = "full";
  end
  quick = strcmp (mode, "quick");
  folder = networks_folder ();
  if (quick)
    files = {"alarm"};
    rounds = 1;
  else
    files = {"asia", "cancer", "earthquake", "survey", "sachs", "child", "alarm", "insurance", "win95pts", ...
             "hailfinder", "hepar2", "andes", "pigs", "munin1", "water", "link", "munin2", "munin3", "munin", ...
             "munin4", "pathfinder", "barley", "mildew", "diabetes"};
    rounds = 7;
  end
  tmp = tempname ();
  printf ("%-11s %9s %9s %9s %9s %9s   (ms; goal <= 1.0x)\n", "network", "fprintf", "BIF", "ratio", "UAI", "ratio");
  worst = 0;
  for i = 1:numel (files)
    net = network_read (fullfile (folder, "bif", [files{i} ".bif"]));
    cells = cell2mat (cellfun (@(f) f.T(:), net.factors(:), "uniformoutput", false));
    t = inf (1, 3);
    for r = 1:rounds
      tic; fid = fopen ([tmp ".txt"], "w"); fprintf (fid, "%.17g ", cells); fclose (fid); t(1) = min (t(1), toc);
      tic; network_write (net, [tmp ".bif"]); t(2) = min (t(2), toc);
      tic; network_write (net, [tmp ".uai"]); t(3) = min (t(3), toc);
    end
    printf ("%-11s %9.2f %9.2f %8.2fx %9.2f %8.2fx\n", files{i}, 1e3 * t(1), 1e3 * t(2), t(2) / t(1), 1e3 * t(3),
            t(3) / t(1));
    worst = max ([worst, t(2) / t(1), t(3) / t(1)]);
  end
  for e = {".txt", ".bif", ".uai"}
    if (exist ([tmp e{1}], "file"))
      unlink ([tmp e{1}]);
    end
  end
  printf ("worst write ratio %.2fx (goal <= 1.0x)\n\n", worst);
  ratios.write = worst;

  ## forward sampling of alarm
  net = network_read (fullfile (folder, "bif", "alarm.bif"));
  n = 1e5;
  if (quick)
    n = 1e3;
  end
  order = topological (net);
  t = inf (1, 2);
  for r = 1:rounds
    tic; x = network_sample (net, n, r); t(1) = min (t(1), toc);
    tic; y = sample_in_octave (net, n, order); t(2) = min (t(2), toc);
  end
  printf ("alarm, %g cases: network_sample %.2f ms, rand and vectorised look-ups %.2f ms: %.2fx (goal <= 1.0x)\n", n,
          1e3 * t(1), 1e3 * t(2), t(1) / t(2));
  ratios.sample = t(1) / t(2);
end

function order = topological (net)
  n = numel (net.names);
  order = zeros (1, 0);
  placed = false (1, n);
  while (numel (order) < n)
    for v = find (! placed)
      if (all (placed(net.parents{v})))
        order(end + 1) = v;
        placed(v) = true;
      end
    end
  end
end

% The Octave a user would write: one rand for every draw, then per
% variable its CPT's column by its parents' states and the state by
% comparing the uniform with the column's cumulative sums.
function x = sample_in_octave (net, n, order)
  nv = numel (net.names);
  u = rand (n, nv);
  x = zeros (n, nv);
  for v = order
    p = net.parents{v};
    k = net.sizes(v);
    C = cumsum (reshape (net.factors{net.cpt(v)}.T, k, []), 1);
    col = ones (n, 1);
    stride = 1;
    for j = 1:numel (p)
      col += (x(:, p(j)) - 1) * stride;
      stride *= net.sizes(p(j));
    end
    x(:, v) = 1 + sum (u(:, v) >= C(1:k - 1, col).', 2);
  end
end
