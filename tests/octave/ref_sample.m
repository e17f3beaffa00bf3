% SPDX-License-Identifier: BSD-3-Clause

## -*- texinfo -*-
## @deftypefn {} {@var{e} =} ref_sample (@var{net}, @var{k}, @var{frac}, @var{seed})
## @var{k} evidence rows of a Bayesian network: each row a forward sample
## (parents before children, from the CPTs) of which a random share
## @var{frac} of the variables is kept as observed, the rest 0.  Evidence
## drawn this way always has a positive probability.
## @end deftypefn

function e = ref_sample (net, k, frac, seed)
  s = rand ("state");
  rand ("state", seed);
  n = numel (net.sizes);
  order = topological (net.parents);
  e = zeros (k, n);
  for c = 1:k
    x = zeros (1, n);
    for v = order
      r = net.factors{net.cpt(v)};
      ## the child's column at the parents' states, wherever the record puts them
      sub = num2cell (x(r.domain));
      sub{r.domain == v} = ':';
      T = reshape (r.T, [r.sizes 1]);
      p = reshape (T(sub{:}), 1, []);
      x(v) = find (rand () * sum (p) < cumsum (p), 1);
    endfor
    seen = randperm (n, max (1, round (frac * n)));
    e(c, seen) = x(seen);
  endfor
  rand ("state", s);
endfunction

function order = topological (parents)
  n = numel (parents);
  done = false (1, n);
  order = zeros (1, 0);
  while (numel (order) < n)
    for v = find (! done)
      if (all (done(parents{v})))
        done(v) = true;
        order(end + 1) = v;
      endif
    endfor
  endwhile
endfunction
