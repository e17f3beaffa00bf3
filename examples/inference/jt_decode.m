% SPDX-License-Identifier: BSD-3-Clause

## -*- texinfo -*-
## @deftypefn {} {[@var{states}, @var{p}] =} jt_decode (@var{tb}, @var{phi})
## The most probable explanation from the clique tables @var{phi} of a
## max-product propagation (the second output of
## @code{jt_toolbox_propagate}), by traceback: the root clique's most likely
## cells, then each clique in turn from the root outwards, fixed at the
## states its parent already chose for the variables they share, and its own
## most likely states taken for the rest.  @var{states}(v) is the state of
## variable v in a jointly most probable assignment, @var{p} the joint
## probability of that assignment with the evidence.
##
## After max-product propagation each clique table is the maximum of the
## joint over the other variables, so the best cell of a child clique given
## its separator's states extends the choice made so far to a best
## assignment of every variable seen yet, ties included.
## @end deftypefn

function [states, p] = jt_decode (tb, phi)
  jt = tb.jt;
  states = zeros (1, numel (tb.sizes));
  root = jt.order(1);
  [states(jt.cliques{root}), p] = factor_argmax (clique (tb, root, phi));
  for c = jt.order(2:end)
    s = jt.sep{c};
    r = factor_reduce (clique (tb, c, phi), s, states(s));
    states(r.domain) = factor_argmax (r);
  endfor
endfunction

function r = clique (tb, c, phi)
  d = tb.jt.cliques{c};
  r = struct ("domain", d, "sizes", tb.sizes(d), "T", phi{c});
endfunction
