% SPDX-License-Identifier: BSD-3-Clause

## -*- texinfo -*-
## @deftypefn {} {@var{net} =} synthetic_network ()
## A random 36-variable network whose junction tree has eight cliques, the
## largest of 2^22 cells.  It is grown one clique at a time: each clique
## takes a few variables of an earlier one (its separator) and adds new
## variables, each of which depends on every variable of its clique that
## came before it.  The moral graph is then exactly the union of the
## cliques, so triangulation finds them again.  Conditional tables are
## random and strictly positive; the same network on every call.
## @end deftypefn

function net = synthetic_network ()
  ## earlier clique, separator size, states of the new variables
  grow = {
    0, 0, [4 4 4 4 4 4 4 4]       # 2^16 cells
    1, 4, [4 4 4 4 4 4 4]         # 2^22
    2, 5, [4 4 4 4]               # 2^18
    2, 6, [4 4 4]                 # 2^18
    1, 3, [3 3 3 3]               # 5184
    3, 4, [2 2 2]                 # 2048
    4, 5, [4 4 4]                 # 2^16
    2, 8, [2 2 2 2]               # 2^20
  };
  state = rand ("state");
  rand ("state", 36);
  sizes = [];
  members = {};
  net.cpts = {};
  for k = 1:rows (grow)
    [from, nsep, states] = grow{k, :};
    if (from)
      pick = randperm (numel (members{from}), nsep);
      clique = sort (members{from}(pick));
    else
      clique = [];
    endif
    for s = states
      v = numel (sizes) + 1;
      sizes(v) = s;
      P = rand ([s, sizes(clique), 1]) + 0.05;
      net.cpts{end + 1, 1} = struct ("v", v, "parents", clique, "P", P ./ sum (P, 1));
      clique(end + 1) = v;
    endfor
    members{k} = clique;
  endfor
  rand ("state", state);
  net.sizes = sizes;
  net.names = arrayfun (@(v) sprintf ("X%d", v), 1:numel (sizes), "uniformoutput", false);
  net.cpts = cellfun (@(c) cpt (c.v, c.parents, sizes, c.P), net.cpts, "uniformoutput", false);
endfunction
