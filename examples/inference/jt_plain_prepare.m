% SPDX-License-Identifier: BSD-3-Clause

## -*- texinfo -*-
## @deftypefn {} {@var{pl} =} jt_plain_prepare (@var{net}, @var{jt})
## The one-time work for propagating in plain Octave: for every table pair
## the propagation meets, how to see the big table so that the small one
## broadcasts against it (see @code{jt_view}), and the clique tables before
## evidence.  A conditional table's domain may list its variables in any
## order: its table is first laid out in the sorted order
## (@code{jt_plain_sorted}).
## @end deftypefn

function pl = jt_plain_prepare (net, jt)
  nc = numel (jt.cliques);
  pl.jt = jt;
  pl.sizes = net.sizes;
  pl.up = cell (1, nc);
  pl.down = cell (1, nc);
  for c = jt.order(2:end)
    pl.up{c} = jt_view (jt.cliques{c}, jt.sep{c}, net.sizes);
    pl.down{c} = jt_view (jt.cliques{jt.parent(c)}, jt.sep{c}, net.sizes);
  endfor
  for v = 1:numel (net.sizes)
    pl.var{v} = jt_view (jt.cliques{jt.home(v)}, v, net.sizes);
  endfor

  pl.init = cell (1, nc);
  for c = 1:nc
    cl = jt.cliques{c};
    phi = ones (prod (net.sizes(cl)), 1);
    for k = find (jt.assign == c)
      p = jt_plain_sorted (net.cpts{k});
      view = jt_view (cl, p.domain, net.sizes);
      phi = reshape (reshape (phi, view.shape) .* reshape (p.T, view.sshape), [], 1);
    endfor
    pl.init{c} = phi;
  endfor
endfunction
