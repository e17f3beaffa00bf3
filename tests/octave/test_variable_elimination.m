% SPDX-License-Identifier: BSD-3-Clause

## The variable-elimination example on the chest clinic network: the
## toolbox's factor functions and the plain Octave version against
## enumeration of the joint table, whatever the elimination order.

%!shared net, cases
%! addpath (fullfile (fileparts (which ("test_variable_elimination")), "..", "..", "examples", "inference"));
%! net = asia_network ();
%! ## no evidence; a visitor to Asia with a positive x-ray and dyspnoea;
%! ## evidence on the logical node's parents; on the node itself; on all
%! ## but one variable
%! cases = [0 0 0 0 0 0 0 0; 1 0 0 0 0 0 1 1; 0 0 1 2 0 0 0 0; 0 0 0 0 0 2 1 0; 2 1 1 2 1 0 2 1];

## every hidden variable, in the default order and in the reverse one
%!test
%! for k = 1:rows (cases)
%!   [want, joint] = jt_brute_force (net, cases(k, :), false);
%!   pe = sum (joint(:));
%!   for v = find (! cases(k, :))
%!     hidden = find (! cases(k, :) & (1:8) != v);
%!     for order = {hidden, fliplr(hidden)}
%!       [post, z] = ve_posterior (net, v, cases(k, :), order{1});
%!       assert (post.domain, v);
%!       assert (post.T, want{v}, 1e-15);
%!       assert (z, pe, 1e-15 * pe);
%!       [post, z] = ve_plain_posterior (net, v, cases(k, :), order{1});
%!       assert (post.T, want{v}, 1e-15);
%!       assert (z, pe, 1e-15 * pe);
%!     endfor
%!   endfor
%! endfor

## a query of two variables: the joint posterior, in the record's order
%!test
%! e = cases(2, :);
%! [~, joint] = jt_brute_force (net, e, false);
%! want = joint;
%! for d = [1 2 5 6 7 8]
%!   want = sum (want, d);
%! endfor
%! want = reshape (want, 2, 2);        # tub, lung
%! post = ve_posterior (net, [4 3], e);
%! T = reshape (post.T, 2, 2);
%! if (isequal (post.domain, [4 3]))
%!   T = T.';
%! endif
%! assert (sort (post.domain), [3 4]);
%! assert (T, want / sum (want(:)), 1e-15);

## the example runs, checks itself and prints its timing
%!test
%! here = fileparts (which ("asia_network"));
%! out = evalc ('run (fullfile (here, "variable_elimination.m"))');
%! gap = str2double (regexp (out, "every hidden variable: (\\S+)", "tokens", "once"));
%! assert (gap < 1e-14);
%! assert (! isempty (regexp (out, "one query: toolbox \\d+ us, plain Octave \\d+ us", "once")));
