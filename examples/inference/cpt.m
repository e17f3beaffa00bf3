% SPDX-License-Identifier: BSD-3-Clause

## -*- texinfo -*-
## @deftypefn {} {@var{p} =} cpt (@var{child}, @var{parents}, @var{sizes}, @var{P})
## The conditional probability table P(child | parents) as a potential.
## @var{P} has the child's states down its first dimension and one further
## dimension per parent, in the order @var{parents} lists them.  The
## potential's domain is sorted, and its table laid out in that order, the
## first variable fastest (@code{factor_reorder} moves the table there).
## The junction tree's functions take a table whose domain lists its
## variables in any order; sorted is the layout the tests read back.
## @end deftypefn

function p = cpt (child, parents, sizes, P)
  vars = [child, parents];
  p = factor_reorder (struct ("domain", vars, "sizes", sizes(vars), "T", P(:)), sort (vars));
endfunction
