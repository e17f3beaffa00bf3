% SPDX-License-Identifier: BSD-3-Clause

## -*- texinfo -*-
## @deftypefn {} {[@var{post}, @var{lnpe}, @var{mpe}, @var{lnp}, @var{J}] =} ref_joint (@var{net}, @var{evidence})
## Inference by enumeration: the product of every factor of @var{net} as one
## array over all its variables (in index order), the evidence multiplied
## in, then summed onto each variable.  @var{evidence} is one row of 1-based
## states (0 or NaN unobserved) or a cell of likelihood vectors (@code{[]}
## where none).  @var{post}@{i@} is a row, @var{lnpe} the log of the total,
## @var{mpe} the first assignment (column-major) of the largest cell and
## @var{lnp} its log.  For networks of up to a few million joint cells.
## @end deftypefn

function [post, lnpe, mpe, lnp, J] = ref_joint (net, evidence)
  n = numel (net.sizes);
  shape = ones (1, max (n, 2));
  J = ones ([net.sizes 1]);
  for f = 1:numel (net.factors)
    r = net.factors{f};
    [d, p] = sort (r.domain);
    T = reshape (r.T, [r.sizes 1]);
    if (numel (p) > 1)
      T = permute (T, p);
    endif
    s = shape;
    s(d) = r.sizes(p);
    J = J .* reshape (T, s);
  endfor
  for v = 1:n
    if (iscell (evidence))
      e = evidence{v};
      if (isempty (e))
        continue;
      endif
    elseif (evidence(v) > 0)
      e = zeros (net.sizes(v), 1);
      e(evidence(v)) = 1;
    else
      continue;
    endif
    s = shape;
    s(v) = net.sizes(v);
    J = J .* reshape (e, s);
  endfor
  pe = sum (J(:));
  lnpe = log (pe);
  post = cell (1, n);
  for v = 1:n
    m = J;
    for d = [1:v-1, v+1:n]
      m = sum (m, d);
    endfor
    post{v} = reshape (m, 1, []) / pe;
  endfor
  [pmax, at] = max (J(:));
  mpe = cell (1, max (n, 2));
  [mpe{:}] = ind2sub ([net.sizes 1], at);
  mpe = [mpe{1:n}];
  lnp = log (pmax);
endfunction
