% SPDX-License-Identifier: BSD-3-Clause

## -*- texinfo -*-
## @deftypefn  {} {[@var{post}, @var{pe}] =} ve_plain_posterior (@var{net}, @var{query}, @var{evidence})
## @deftypefnx {} {[@var{post}, @var{pe}] =} ve_plain_posterior (@var{net}, @var{query}, @var{evidence}, @var{order})
## The variable elimination of @code{ve_posterior}, step for step, with
## each factor operation written in plain Octave: indexing for evidence,
## @code{permute} and @code{reshape} onto the union then broadcast @code{.*}
## for products, @code{sum} over the dropped dimension for marginals.
## @end deftypefn

function [post, pe] = ve_plain_posterior (net, query, evidence, order)
  if (nargin < 4)
    hidden = ! evidence;
    hidden(query) = false;
    order = find (hidden);
  endif

  phi = net.cpts(:).';
  for k = 1:numel (phi)
    e = phi{k}.domain(evidence(phi{k}.domain) > 0);
    if (! isempty (e))
      phi{k} = reduce (phi{k}, e, evidence(e));
    endif
  endfor

  for z = order
    has = false (size (phi));
    for k = 1:numel (phi)
      has(k) = any (phi{k}.domain == z);
    endfor
    psi = product (phi(has));
    phi = [phi(! has), {sum_out(psi, z)}];
  endfor

  post = product (phi);
  pe = sum (post.T);
  post.T = post.T / pe;
endfunction

function psi = product (factors)
  psi = factors{1};
  for k = 2:numel (factors)
    psi = multiply (psi, factors{k});
  endfor
endfunction

## the slice at the observed states; those variables leave the domain
function r = reduce (r, vars, states)
  [~, at] = max (vars(:) == r.domain(:).', [], 2);
  idx = repmat ({":"}, 1, numel (r.domain));
  idx(at) = num2cell (states);
  T = reshape (r.T, [r.sizes, 1]);
  keep = true (size (r.domain));
  keep(at) = false;
  r.T = reshape (T(idx{:}), [], 1);
  r.domain = r.domain(keep);
  r.sizes = r.sizes(keep);
endfunction

## a's variables, then b's others; both tables seen over that union
function c = multiply (a, b)
  others = ! any (b.domain(:) == a.domain(:).', 2).';
  c = a;
  c.domain = [a.domain, b.domain(others)];
  c.sizes = [a.sizes, b.sizes(others)];
  c.T = reshape (on_union (a, c.domain) .* on_union (b, c.domain), [], 1);
endfunction

## r's table as an array with one dimension per variable of dom (of size
## 1 where r lacks the variable)
function X = on_union (r, dom)
  perm = zeros (size (dom));
  extra = numel (r.domain);
  for k = 1:numel (dom)
    at = find (r.domain == dom(k));
    if (isempty (at))
      extra += 1;
      at = extra;
    endif
    perm(k) = at;
  endfor
  X = permute (reshape (r.T, [r.sizes, 1, 1]), [perm, numel(perm) + 1:2]);
endfunction

function r = sum_out (r, z)
  d = find (r.domain == z);
  T = sum (reshape (r.T, [r.sizes, 1, 1]), d);
  r.T = T(:);
  r.domain(d) = [];
  r.sizes(d) = [];
endfunction
