% SPDX-License-Identifier: BSD-3-Clause

## -*- texinfo -*-
## @deftypefn  {} {@var{tb} =} jt_toolbox_prepare (@var{net}, @var{jt})
## @deftypefnx {} {@var{tb} =} jt_toolbox_prepare (@var{net}, @var{jt}, @var{kind})
## The one-time work for propagating through the toolbox: a map of
## @var{kind} (@qcode{"full"}, @qcode{"pattern"}, @qcode{"split"}; default
## @qcode{"pattern"}, the fastest in @file{inference_demo.m}) for every table
## pair the propagation meets (clique onto its separator, the parent clique
## onto the same separator, each variable's home clique onto the variable),
## and the clique tables before evidence, each the product of the
## conditional tables assigned to it (@code{factor_multiply}, which matches
## the variables by identifier, so a table's domain may list them in any
## order).  With @qcode{"records"} the spreads
## go through @code{factor_product} on potential records and the marginals
## through pattern maps.
## @end deftypefn

function tb = jt_toolbox_prepare (net, jt, kind = "pattern")
  switch (kind)
    case "full"
      build = @build_fullmap;
    case "split"
      build = @build_splitmap;
    case {"pattern", "records"}
      build = @build_patternmap;
    otherwise
      error ("jt_toolbox_prepare: unknown kind '%s'", kind);
  endswitch
  nc = numel (jt.cliques);
  tb.kind = kind;
  tb.jt = jt;
  tb.sizes = net.sizes;
  tb.up = cell (1, nc);      # clique c onto its separator
  tb.down = cell (1, nc);    # the parent of c onto the same separator
  for c = jt.order(2:end)
    tb.up{c} = build (jt.cliques{c}, jt.sep{c}, net.sizes);
    tb.down{c} = build (jt.cliques{jt.parent(c)}, jt.sep{c}, net.sizes);
  endfor
  for v = 1:numel (net.sizes)
    tb.var{v} = build (jt.cliques{jt.home(v)}, v, net.sizes);
  endfor

  tb.init = cell (1, nc);
  for c = 1:nc
    cl = jt.cliques{c};
    phi = struct ("domain", cl, "sizes", net.sizes(cl), "T", ones (prod (net.sizes(cl)), 1));
    for k = find (jt.assign == c)
      phi = factor_multiply (phi, net.cpts{k});
    endfor
    tb.init{c} = phi.T(:);
  endfor
endfunction
