% SPDX-License-Identifier: BSD-3-Clause

## -*- texinfo -*-
## @deftypefn {} {@var{marg} =} jt_toolbox_propagate (@var{tb}, @var{evidence}, @var{maxprod})
## Hugin propagation through the toolbox's full-map kernels.  @var{evidence}
## holds one entry per variable: 0 where it is not observed, else its
## observed state.  With @var{maxprod} false the result is the posterior
## marginal of every variable; with it true the max-marginals (each scaled to
## sum to 1; their largest entries give the most probable explanation).
## @var{marg}@{v@} is a column over the states of variable v.
## @end deftypefn

function marg = jt_toolbox_propagate (tb, evidence, maxprod)
  jt = tb.jt;
  phi = tb.init;
  for v = find (evidence)
    e = zeros (tb.sizes(v), 1);
    e(evidence(v)) = 1;
    phi{jt.home(v)} = spread_mul_full (phi{jt.home(v)}, e, tb.var{v});
  endfor

  ## collect towards the root: each clique sends its marginal on the separator
  sep = cell (size (phi));
  for c = fliplr (jt.order(2:end))
    p = jt.parent(c);
    sep{c} = collapse_full (phi{c}, maxprod, tb.up{c});
    phi{p} = spread_mul_full (phi{p}, sep{c}, tb.down{c});
  endfor

  ## distribute from the root: each clique takes new separator / old
  for c = jt.order(2:end)
    p = jt.parent(c);
    new = collapse_full (phi{p}, maxprod, tb.down{c});
    ratio = new ./ sep{c};
    ratio(sep{c} == 0) = 0;             # 0/0: the clique's cells there are 0
    phi{c} = spread_mul_full (phi{c}, ratio, tb.up{c});
  endfor

  marg = cell (1, numel (tb.sizes));
  for v = 1:numel (tb.sizes)
    m = collapse_full (phi{jt.home(v)}, maxprod, tb.var{v});
    marg{v} = m / sum (m);
  endfor
endfunction
