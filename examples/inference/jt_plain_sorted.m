% SPDX-License-Identifier: BSD-3-Clause

## -*- texinfo -*-
## @deftypefn {} {@var{p} =} jt_plain_sorted (@var{p})
## A potential with its domain sorted and its table laid out in that order
## (the first variable fastest), moved there in plain Octave by
## @code{permute}: the layout that @code{jt_view} expects of a table, so that
## the plain propagation and enumeration take conditional tables whose
## variables come in any order.
## @end deftypefn

function p = jt_plain_sorted (p)
  [domain, perm] = sort (p.domain);
  if (any (perm != 1:numel (perm)))
    sizes = p.sizes(perm);
    p.T = reshape (permute (reshape (p.T, [p.sizes, 1, 1]), [perm, numel(perm) + 1:2]), [], 1);
    p.domain = domain;
    p.sizes = sizes;
  endif
endfunction
