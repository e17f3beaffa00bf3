% SPDX-License-Identifier: BSD-3-Clause

## -*- texinfo -*-
## @deftypefn  {} {@var{marg} =} jt_toolbox_propagate (@var{tb}, @var{evidence}, @var{maxprod})
## @deftypefnx {} {[@var{marg}, @var{phi}] =} jt_toolbox_propagate (@dots{})
## Hugin propagation through the toolbox's kernels of the map kind that
## @var{tb} was prepared with (@code{jt_toolbox_prepare}).  @var{evidence}
## holds one entry per variable: 0 where it is not observed, else its
## observed state.  With @var{maxprod} false the result is the posterior
## marginal of every variable; with it true the max-marginals (each scaled to
## sum to 1; their largest entries give the most probable explanation).
## @var{marg}@{v@} is a column over the states of variable v.
## @var{phi}@{c@} is the table of clique c after propagation: the joint
## table with the evidence in, summed (or maximised) onto the clique, not
## scaled (see @code{jt_decode}).
## @end deftypefn

function [marg, phi] = jt_toolbox_propagate (tb, evidence, maxprod)
  jt = tb.jt;
  switch (tb.kind)
    case "full"
      spread = @spread_mul_full;  collapse = @collapse_full;
    case "split"
      spread = @spread_mul_split;  collapse = @collapse_split;
    case "pattern"
      spread = @spread_mul_pattern;  collapse = @collapse_pattern;
    case "records"
      spread = @(T, S, map, big, small) factor_product (record (tb, big, T), record (tb, small, S)).T;
      collapse = @collapse_pattern;
  endswitch
  if (! strcmp (tb.kind, "records"))
    spread = @(T, S, map, big, small) spread (T, S, map);
  endif
  phi = tb.init;
  for v = find (evidence)
    e = zeros (tb.sizes(v), 1);
    e(evidence(v)) = 1;
    h = jt.home(v);
    phi{h} = spread (phi{h}, e, tb.var{v}, jt.cliques{h}, v);
  endfor

  sep = cell (size (phi));
  for c = fliplr (jt.order(2:end))
    p = jt.parent(c);
    sep{c} = collapse (phi{c}, maxprod, tb.up{c});
    phi{p} = spread (phi{p}, sep{c}, tb.down{c}, jt.cliques{p}, jt.sep{c});
  endfor

  for c = jt.order(2:end)
    p = jt.parent(c);
    new = collapse (phi{p}, maxprod, tb.down{c});
    ratio = new ./ sep{c};
    ratio(sep{c} == 0) = 0;             # 0/0: the clique's cells there are 0
    phi{c} = spread (phi{c}, ratio, tb.up{c}, jt.cliques{c}, jt.sep{c});
  endfor

  marg = cell (1, numel (tb.sizes));
  for v = 1:numel (tb.sizes)
    m = collapse (phi{jt.home(v)}, maxprod, tb.var{v});
    marg{v} = m / sum (m);
  endfor
endfunction

function r = record (tb, domain, T)
  r = struct ("domain", domain, "sizes", tb.sizes(domain), "T", T);
endfunction
