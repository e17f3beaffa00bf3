% SPDX-License-Identifier: BSD-3-Clause

## -*- texinfo -*-
## @deftypefn {} {@var{marg} =} jt_plain_propagate (@var{pl}, @var{evidence}, @var{maxprod})
## The same Hugin propagation as @code{jt_toolbox_propagate}, step for step,
## in plain vectorised Octave: reductions with @code{sum} or @code{max} over
## the merged dimensions, products by broadcasting.
## @end deftypefn

function marg = jt_plain_propagate (pl, evidence, maxprod)
  jt = pl.jt;
  phi = pl.init;
  for v = find (evidence)
    e = zeros (pl.sizes(v), 1);
    e(evidence(v)) = 1;
    phi{jt.home(v)} = absorb (phi{jt.home(v)}, e, pl.var{v});
  endfor

  sep = cell (size (phi));
  for c = fliplr (jt.order(2:end))
    p = jt.parent(c);
    sep{c} = marginal (phi{c}, maxprod, pl.up{c});
    phi{p} = absorb (phi{p}, sep{c}, pl.down{c});
  endfor

  for c = jt.order(2:end)
    p = jt.parent(c);
    new = marginal (phi{p}, maxprod, pl.down{c});
    ratio = new ./ sep{c};
    ratio(sep{c} == 0) = 0;
    phi{c} = absorb (phi{c}, ratio, pl.up{c});
  endfor

  marg = cell (1, numel (pl.sizes));
  for v = 1:numel (pl.sizes)
    m = marginal (phi{jt.home(v)}, maxprod, pl.var{v});
    marg{v} = m / sum (m);
  endfor
endfunction

function m = marginal (phi, maxprod, view)
  m = reshape (phi, view.shape);
  for d = view.dims
    if (maxprod)
      m = max (m, [], d);
    else
      m = sum (m, d);
    endif
  endfor
  m = m(:);
endfunction

function phi = absorb (phi, m, view)
  phi = reshape (reshape (phi, view.shape) .* reshape (m, view.sshape), [], 1);
endfunction
