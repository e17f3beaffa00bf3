% SPDX-License-Identifier: BSD-3-Clause

## build_fullmap called by name in Octave: the documented maps, random
## domains against a map worked out from ind2sub, and every rejected input
## by its identifier.

%!function m = reference (big, small, sizes)
%!  s = sizes(big);
%!  n = prod (s);
%!  subs = cell (1, max (numel (s), 1));
%!  [subs{:}] = ind2sub ([s 1], 1:n);
%!  m = zeros (1, n);
%!  stride = 1;
%!  for i = 1:numel (s)
%!    if (any (small == big(i)))
%!      m += (subs{i} - 1) * stride;
%!      stride *= s(i);
%!    endif
%!  endfor
%!  m = int32 (reshape (m, stride, n / stride));
%!endfunction

%!assert (build_fullmap ([1 2 3], [1 3], [2 3 2]), int32 ([0 0 2; 1 1 3; 0 2 2; 1 3 3]))
%!assert (build_fullmap ([1 2 3], [3 1], [2 3 2]), int32 ([0 0 2; 1 1 3; 0 2 2; 1 3 3]))
%!assert (build_fullmap ([1 2 3], 2, [2 3 2]), int32 (reshape ([0 0 1 1 2 2 0 0 1 1 2 2], 3, 4)))
%!assert (build_fullmap ([1 2 3], [], [2 3 2]), int32 (zeros (1, 12)))
%!assert (build_fullmap ([1 2 3], [3 2 1], [2 3 2]), int32 ((0:11).'))
%!assert (build_fullmap ([2 5], 5, [9 3 9 9 2]), int32 (reshape ([0 0 0 1 1 1], 2, 3)))
%!assert (build_fullmap ([], [], []), int32 (0))
%!assert (build_fullmap ([1 2 3], [1 3], [2 1 3]), int32 ((0:5).'))
%!assert (build_fullmap ([1; 2], 2, [2.9 3.5]), int32 (reshape ([0 0 1 1 2 2], 3, 2)))
%!assert (class (build_fullmap ([1 2], 1, [2 2])), "int32")

## random domains, any order, against the reference
%!test
%! rand ("seed", 5);
%! for trial = 1:200
%!   nb = randi ([0 5]);
%!   big = randperm (9, nb);
%!   sizes = randi (4, 1, 9);
%!   small = big(logical (randi ([0 1], 1, nb)));
%!   small = small(randperm (numel (small)));
%!   keep = {big + 0, small + 0, sizes + 0};
%!   assert (build_fullmap (big, small, sizes), reference (big, small, sizes));
%!   assert ({big, small, sizes}, keep);
%! endfor

## bad input is an error with its identifier, never a crash
%!error <needs 3 inputs> build_fullmap ([1 2], 1)
%!error id=potable:build_fullmap:notRealDouble build_fullmap (int32 ([1 2]), 1, [2 2])
%!error id=potable:build_fullmap:notRealDouble build_fullmap ([1 2], single (1), [2 2])
%!error id=potable:build_fullmap:notRealDouble build_fullmap ([1 2], 1, sparse ([2 2]))
%!error id=potable:build_fullmap:notRealDouble build_fullmap ({1, 2}, 1, [2 2])
%!error id=potable:build_fullmap:badId build_fullmap ([1 2.5], 1, [2 2 2])
%!error id=potable:build_fullmap:badId build_fullmap ([0 1], 1, [2 2])
%!error id=potable:build_fullmap:badId build_fullmap ([1 NaN], 1, [2 2])
%!error id=potable:build_fullmap:badId build_fullmap ([1 Inf], 1, [2 2])
%!error id=potable:build_fullmap:badId build_fullmap ([1 3], 1, [2 2])
%!error id=potable:build_fullmap:badId build_fullmap ([1 2], -1, [2 2])
%!error id=potable:build_fullmap:notInDomain build_fullmap ([1 2], 3, [2 2 2])
%!error <variable 3 of the small domain \(element 2\) is not in the big domain> build_fullmap ([1 2], [1 3], [2 2 2])
%!error id=potable:build_fullmap:repeatedId build_fullmap ([1 2 1], 1, [2 2])
%!error id=potable:build_fullmap:repeatedId build_fullmap ([1 2], [2 2], [2 2])
%!error id=potable:build_fullmap:badSize build_fullmap ([1 2], 1, [2 0])
%!error id=potable:build_fullmap:badSize build_fullmap ([1 2], 1, [2 0.5])
%!error id=potable:build_fullmap:badSize build_fullmap ([1 2], 1, [-2 2])
%!error id=potable:build_fullmap:badSize build_fullmap ([1 2], 1, [NaN 2])
%!error id=potable:build_fullmap:tooManyCells build_fullmap ([1 2 3], 1, [65536 32768 1])
%!error id=potable:build_fullmap:tooManyCells build_fullmap (1, 1, Inf)
