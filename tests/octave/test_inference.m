% SPDX-License-Identifier: BSD-3-Clause

## The inference example on the chest clinic network: Hugin propagation
## through the toolbox and in plain Octave against enumeration of the joint
## table, sum- and max-product.  The logical node "either" puts zeros in
## the clique tables, so separators hold zeros and the 0/0 rule is used.

%!shared net, tbs, pl
%! addpath (fullfile (fileparts (which ("test_inference")), "..", "..", "examples", "inference"));
%! net = asia_network ();
%! jt = jt_compile (net);
%! ## every map kind the example offers, and its default
%! tbs = cellfun (@(k) jt_toolbox_prepare (net, jt, k), {"full", "pattern", "split", "records"}, "uniformoutput", false);
%! tbs{end+1} = jt_toolbox_prepare (net, jt);
%! pl = jt_plain_prepare (net, jt);

%!test
%! ## rows: no evidence; a visitor to Asia with a positive x-ray and
%! ## dyspnoea; evidence on the logical node's parents, then on the node
%! ## itself; evidence on most variables
%! cases = [0 0 0 0 0 0 0 0; 1 0 0 0 0 0 1 1; 0 0 1 2 0 0 0 0; 0 0 0 0 0 2 1 0; 2 1 0 1 1 0 2 1];
%! for k = 1:rows (cases)
%!   for maxprod = [false true]
%!     want = vertcat (jt_brute_force (net, cases(k, :), maxprod){:});
%!     for t = 1:numel (tbs)
%!       assert (vertcat (jt_toolbox_propagate (tbs{t}, cases(k, :), maxprod){:}), want, 1e-14);
%!     endfor
%!     assert (vertcat (jt_plain_propagate (pl, cases(k, :), maxprod){:}), want, 1e-14);
%!   endfor
%! endfor

## brute force is itself right: P(either) from the tables by hand
%!test
%! m = jt_brute_force (net, zeros (1, 8), false);
%! ptub = 0.01 * 0.05 + 0.99 * 0.01;
%! plung = 0.5 * 0.1 + 0.5 * 0.01;
%! assert (m{6}(1), 1 - (1 - ptub) * (1 - plung), 1e-15);
