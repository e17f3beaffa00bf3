% SPDX-License-Identifier: BSD-3-Clause

## -*- texinfo -*-
## @deftypefn  {} {@var{marg} =} jt_brute_force (@var{net}, @var{evidence}, @var{maxprod})
## @deftypefnx {} {[@var{marg}, @var{joint}] =} jt_brute_force (@dots{})
## The marginals that @code{jt_toolbox_propagate} gives, by enumeration: the
## whole joint table, evidence multiplied in, then summed (or maximised)
## onto each variable.  @var{joint} is that joint table with the evidence
## in, one dimension per variable.  For small networks only.
## @end deftypefn

function [marg, joint] = jt_brute_force (net, evidence, maxprod)
  n = numel (net.sizes);
  vars = 1:n;
  joint = ones ([net.sizes, 1]);
  for k = 1:numel (net.cpts)
    p = jt_plain_sorted (net.cpts{k});
    view = jt_view (vars, p.domain, net.sizes);
    joint = reshape (joint, view.shape) .* reshape (p.T, view.sshape);
  endfor
  joint = reshape (joint, [net.sizes, 1]);
  for v = find (evidence)
    e = zeros ([ones(1, v - 1), net.sizes(v), 1]);
    e(evidence(v)) = 1;
    joint = joint .* e;
  endfor
  for v = 1:n
    m = joint;
    for d = setdiff (vars, v)
      if (maxprod)
        m = max (m, [], d);
      else
        m = sum (m, d);
      endif
    endfor
    marg{v} = m(:) / sum (m(:));
  endfor
endfunction
