% SPDX-License-Identifier: BSD-3-Clause

## -*- texinfo -*-
## @deftypefn  {} {@var{order} =} ref_eliminate (@var{net})
## @deftypefnx {} {[@var{lnpe}, @var{post}] =} ref_eliminate (@var{net}, @var{evidence}, @var{vars}, @var{order})
## @deftypefnx {} {@var{lnp} =} ref_eliminate (@var{net}, @var{evidence}, [], @var{order}, "max")
## Variable elimination over a network's factors in plain Octave, for
## networks too large to enumerate.  With one argument, a greedy
## elimination order (the variable whose neighbours' product is smallest
## first) over the factors' graph.  Otherwise @var{lnpe} is the log of the
## total of the factors' product with @var{evidence} in (a row of 1-based
## states, 0 or NaN unobserved, or a cell of likelihoods), and
## @var{post}@{k@} the posterior row of @code{@var{vars}(k)}, each by its
## own elimination of every other variable in @var{order}.  Each
## intermediate table is divided by its largest cell and that scale kept
## as a logarithm, so nothing underflows however small P(e) is.  With
## @qcode{"max"} the variables are maximised out instead: @var{lnp} is the
## log of the product's largest cell, P(MPE, e).
## @end deftypefn

function [lnpe, post] = ref_eliminate (net, evidence, vars = [], order = [], how = "sum")
  fs = cellfun (@sorted, net.factors, "uniformoutput", false);
  if (nargin == 1)
    lnpe = greedy (fs, net.sizes);
    return;
  endif
  n = numel (net.sizes);
  for v = 1:n
    if (iscell (evidence))
      e = evidence{v};
    elseif (evidence(v) > 0)
      e = zeros (net.sizes(v), 1);
      e(evidence(v)) = 1;
    else
      e = [];
    endif
    if (! isempty (e))
      fs{end + 1} = struct ("domain", v, "sizes", net.sizes(v), "T", e(:));
    endif
  endfor
  maxout = strcmp (how, "max");
  [lnpe, ~] = eliminate (fs, order, net.sizes, maxout);
  post = cell (1, numel (vars));
  for k = 1:numel (vars)
    [~, t] = eliminate (fs, order(order != vars(k)), net.sizes, false);
    post{k} = reshape (t, 1, []) / sum (t);
  endfor
endfunction

## A record with its domain sorted and its table an array over it.
function r = sorted (r)
  [d, p] = sort (r.domain);
  T = reshape (r.T, [r.sizes 1]);
  if (numel (p) > 1)
    T = permute (T, p);
  endif
  r = struct ("domain", d, "sizes", r.sizes(p), "T", reshape (T, [r.sizes(p) 1]));
endfunction

function c = product (a, b, sizes)
  u = union (a.domain, b.domain);
  sa = ones (1, max (numel (u), 2));
  sb = sa;
  sa(ismember (u, a.domain)) = a.sizes;
  sb(ismember (u, b.domain)) = b.sizes;
  c = struct ("domain", u, "sizes", sizes(u), "T", reshape (a.T, sa) .* reshape (b.T, sb));
endfunction

## Eliminates the variables of order from the factors fs; what is left is
## multiplied into one table t, and lnz is the log of its total with the
## scales taken out on the way.
function [lnz, t] = eliminate (fs, order, sizes, maxout)
  lnz = 0;
  for v = order
    has = cellfun (@(r) any (r.domain == v), fs);
    if (! any (has))
      continue;
    endif
    idx = find (has);
    c = fs{idx(1)};
    for j = idx(2:end)
      [c, s] = scaled (product (c, fs{j}, sizes));
      lnz += s;
    endfor
    dim = find (c.domain == v);
    if (maxout)
      T = max (reshape (c.T, [c.sizes 1]), [], dim);
    else
      T = sum (reshape (c.T, [c.sizes 1]), dim);
    endif
    keep = [1:dim-1, dim+1:numel(c.domain)];
    c = struct ("domain", c.domain(keep), "sizes", c.sizes(keep), "T", reshape (T, [c.sizes(keep) 1 1]));
    [c, s] = scaled (c);
    lnz += s;
    fs = [fs(! has), {c}];
  endfor
  c = struct ("domain", zeros (1, 0), "sizes", zeros (1, 0), "T", 1);
  for j = 1:numel (fs)
    c = product (c, fs{j}, sizes);
    [c, s] = scaled (c);
    lnz += s;
  endfor
  t = c.T(:);
  if (maxout)
    lnz += log (max (t));
  else
    lnz += log (sum (t));
  endif
endfunction

function [c, s] = scaled (c)
  m = max (c.T(:));
  if (m > 0)
    c.T = c.T / m;
    s = log (m);
  else
    s = -Inf;
  endif
endfunction

function order = greedy (fs, sizes)
  n = numel (sizes);
  adj = false (n);
  for k = 1:numel (fs)
    adj(fs{k}.domain, fs{k}.domain) = true;
  endfor
  left = true (1, n);
  order = zeros (1, n);
  for step = 1:n
    best = Inf;
    for v = find (left)
      w = prod (sizes(adj(v, :) & left));
      if (w < best)
        best = w;
        pick = v;
      endif
    endfor
    nb = adj(pick, :) & left;
    adj(nb, nb) = true;
    left(pick) = false;
    order(step) = pick;
  endfor
endfunction
