% SPDX-License-Identifier: BSD-3-Clause

## -*- texinfo -*-
## @deftypefn  {} {[@var{post}, @var{pe}] =} ve_posterior (@var{net}, @var{query}, @var{evidence})
## @deftypefnx {} {[@var{post}, @var{pe}] =} ve_posterior (@var{net}, @var{query}, @var{evidence}, @var{order})
## P(@var{query} | evidence) by variable elimination with the toolbox's
## factor functions.  @var{evidence} holds one entry per variable, 0 where
## it is not observed, else its observed state.  The hidden variables (all
## but the query and the observed ones) are summed out in @var{order}
## (default: by identifier).  @var{post} is a potential record over the
## query variables, @var{pe} the probability of the evidence.
## @end deftypefn

function [post, pe] = ve_posterior (net, query, evidence, order)
  if (nargin < 4)
    hidden = ! evidence;
    hidden(query) = false;
    order = find (hidden);
  endif

  ## the factors: the conditional tables, evidence entered
  phi = net.cpts(:).';
  for k = 1:numel (phi)
    e = phi{k}.domain(evidence(phi{k}.domain) > 0);
    if (! isempty (e))
      phi{k} = factor_reduce (phi{k}, e, evidence(e));
    endif
  endfor

  ## eliminate each hidden variable: the product of the factors that
  ## mention it, summed over it, replaces them
  for z = order
    has = false (size (phi));
    for k = 1:numel (phi)
      has(k) = any (phi{k}.domain == z);
    endfor
    psi = product (phi(has));
    phi = [phi(! has), {factor_marginal(psi, psi.domain(psi.domain != z))}];
  endfor

  ## what is left mentions the query alone; its total is P(evidence)
  [post, pe] = factor_normalize (product (phi));
endfunction

function psi = product (factors)
  psi = factors{1};
  for k = 2:numel (factors)
    psi = factor_multiply (psi, factors{k});
  endfor
endfunction
