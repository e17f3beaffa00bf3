% SPDX-License-Identifier: BSD-3-Clause

% bench_network_read: network_read beside reading the same bytes with
% fileread and splitting them on white space with strsplit, as ratios in
% one process (the fastest of several rounds of each, taken in turn).
%
%   octave-cli --no-history --norc -q --eval "addpath build/octave; addpath bench/octave; bench_network_read"
%
% - every BIF file of the repository of 100 kB and more (goal <= 1.5x);
% - the same networks written here as UAI (BAYES, every value with %.17g),
%   as the repository has no UAI files that large (goal <= 1.5x).
% bench_network_read ("quick") reads one network once, as a smoke run.
function ratios = bench_network_read (mode)
  if (nargin < 1)
    mode = "full";
  end
  quick = strcmp (mode, "quick");
  folder = networks_folder ();
  d = dir (fullfile (folder, "bif", "*.bif"));
  files = {d([d.bytes] >= 100e3).name};
  [~, order] = sort ([d([d.bytes] >= 100e3).bytes]);
  files = files(order);
  rounds = 5;
  if (quick)
    files = {"pigs.bif"};
    rounds = 1;
  end
  tmp = [tempname() ".uai"];
  printf ("%-11s %8s | %9s %9s %8s | %8s %9s %9s %8s   (ms; goal <= 1.5x)\n", "network", "BIF kB", "split", ...
          "read", "ratio", "UAI kB", "split", "read", "ratio");
  worst = [0 0];
  for i = 1:numel (files)
    bif = fullfile (folder, "bif", files{i});
    net = network_read (bif);
    write_uai (net, tmp);
    t = inf (1, 4);
    ## each result is cleared before the next timing, so that no call pays
    ## for releasing the one before
    for r = 1:rounds
      tic; s = strsplit (fileread (bif)); t(1) = min (t(1), toc); clear s;
      tic; n = network_read (bif); t(2) = min (t(2), toc); clear n;
      tic; s = strsplit (fileread (tmp)); t(3) = min (t(3), toc); clear s;
      tic; n = network_read (tmp); t(4) = min (t(4), toc); clear n;
    end
    u = dir (tmp);
    printf ("%-11s %8.0f | %9.2f %9.2f %7.2fx | %8.0f %9.2f %9.2f %7.2fx\n", files{i}(1:end-4), ...
            dir (bif).bytes / 1e3, 1e3 * t(1), 1e3 * t(2), t(2) / t(1), u.bytes / 1e3, 1e3 * t(3), ...
            1e3 * t(4), t(4) / t(3));
    worst = max (worst, [t(2) / t(1), t(4) / t(3)]);
  end
  unlink (tmp);
  printf ("worst read ratio: BIF %.2fx, UAI %.2fx (goal <= 1.5x)%s\n\n", worst, ...
          ifelse_text (quick, "; a quick run: one small file, the ratios mean little", ""));
  ratios = struct ("bif", worst(1), "uai", worst(2));
end

function s = ifelse_text (c, a, b)
  if (c)
    s = a;
  else
    s = b;
  end
end

% The network as a UAI BAYES file: each CPT's scope is its parents, the last
% first, then the child, so that its table (the last variable of the scope
% fastest) is T(:) as the record holds it.
function write_uai (net, file)
  n = numel (net.names);
  fid = fopen (file, "w");
  fprintf (fid, "BAYES\n%d\n%s\n%d\n", n, sprintf ("%d ", net.sizes), n);
  for v = 1:n
    scope = [fliplr(net.parents{v}) v] - 1;
    fprintf (fid, "%d %s\n", numel (scope), sprintf ("%d ", scope));
  end
  for v = 1:n
    T = net.factors{net.cpt(v)}.T;
    fprintf (fid, "\n%d\n", numel (T));
    fprintf (fid, "%.17g ", T(:));
  end
  fclose (fid);
end
