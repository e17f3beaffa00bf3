% SPDX-License-Identifier: BSD-3-Clause

## offset_to_coords and coords_to_offset called by name in Octave, against
## Octave's own ind2sub and sub2ind.

%!function s = subscripts (sz, idx)
%!  ## ind2sub's answer laid out as offset_to_coords gives it
%!  c = cell (1, numel (sz));
%!  [c{:}] = ind2sub (sz(:).', idx(:));
%!  s = [c{:}];
%!endfunction

%!function sz = random_shape (kind)
%!  n = randi (7);
%!  switch (kind)
%!    case 1, sz = randi (6, 1, n);
%!    case 2, sz = 2 * ones (1, n);
%!    case 3, sz = randi (2, 1, n);
%!  endswitch
%!  while (prod (sz) > 5000)
%!    sz(randi (n)) = 1;
%!  endwhile
%!endfunction

## documented cases
%!assert (offset_to_coords ([2 3 2], [1 6 12]), [1 1 1; 2 3 1; 2 3 2])
%!assert (offset_to_coords ([2 3 2], 6), [2 3 1])
%!assert (offset_to_coords ([2 2 2], 6), [2 1 2])
%!assert (offset_to_coords ([2 1 2], 1:4), [1 1 1; 2 1 1; 1 1 2; 2 1 2])
%!assert (offset_to_coords ([4 5 3], 1), [1 1 1])
%!assert (offset_to_coords ([4 5 3], 60), [4 5 3])
%!assert (offset_to_coords ([2 3], [1 3; 2 6]), [1 1; 2 1; 1 2; 2 3])
%!assert (offset_to_coords ([2 3; 2 1], [2 7]), [2 1 1 1; 1 2 2 1])
%!assert (size (offset_to_coords ([2 3 2], [])), [0 3])
%!assert (size (offset_to_coords ([2 3 2], zeros (1, 0))), [0 3])
%!assert (coords_to_offset ([2 3 2], [1 1 1; 2 3 1; 2 2 2]), [1; 6; 10])
%!assert (coords_to_offset ([2 2 2], [2 1 2]), 6)
%!assert (coords_to_offset ([2 1 2], [1 1 1; 2 1 1; 1 1 2; 2 1 2]), [1; 2; 3; 4])
%!assert (coords_to_offset ([2 3], [2 3 NaN -4; 1 1 0 2.5]), [6; 1])
%!assert (size (coords_to_offset ([2 3 2], zeros (0, 3))), [0 0])
%!assert (size (coords_to_offset ([2 3 2], zeros (0, 1))), [0 0])
%!assert (size (coords_to_offset ([], [])), [0 0])
%!assert (coords_to_offset ([], [5 7; 9 0; 1 1]), 1)

## with no sizes the indices come back as they were given
%!test
%! for x = {[0 -3; NaN 2.5], "text", {1, "a"}, int8([1 2 3]), struct("a", 1), zeros(0, 3)}
%!   assert (offset_to_coords ([], x{1}), x{1});
%! endfor
%! assert (offset_to_coords (zeros (1, 0), 7), 7);

## against ind2sub and sub2ind
%!test
%! rand ("state", 42);
%! for trial = 1:120
%!   sz = random_shape (mod (trial, 3) + 1);
%!   k = [1 2 40 3000](mod (trial, 4) + 1);
%!   idx = randi (prod (sz), 1, k);
%!   s = offset_to_coords (sz, idx);
%!   assert (s, subscripts (sz, idx));
%!   c = num2cell (s, 1);
%!   assert (coords_to_offset (sz, s), sub2ind ([sz 1], c{:})(:));
%!   assert (coords_to_offset (sz, s), idx(:));
%! endfor

## every cell of a few tables, both ways
%!test
%! for sz = {[3 4 5], [2 2 2 2 2], [2 1 1 2], 7, [1 1 1]}
%!   n = prod (sz{1});
%!   s = offset_to_coords (sz{1}, 1:n);
%!   assert (s, subscripts (sz{1}, 1:n));
%!   assert (coords_to_offset (sz{1}, s), (1:n)');
%! endfor

## few indices into the largest tables come back at once
%!test
%! assert (offset_to_coords (2147483647, [1 2147483647]), [1; 2147483647]);
%! s = offset_to_coords ([46341 46339], [2147395599 46342]);
%! assert (s, [46341 46339; 1 2]);
%! assert (coords_to_offset ([46341 46339], s), [2147395599; 46342]);

## rejected input
%!error id=potable:offset_to_coords:nargin offset_to_coords ([2 3])
%!error id=potable:coords_to_offset:nargin coords_to_offset ()
%!error id=potable:offset_to_coords:notRealDouble offset_to_coords (int32 ([2 3]), 1)
%!error id=potable:offset_to_coords:notRealDouble offset_to_coords ([2 3], single (1))
%!error id=potable:offset_to_coords:notRealDouble offset_to_coords ([2 3], true)
%!error id=potable:offset_to_coords:notRealDouble offset_to_coords ([2 3], [1 2i])
%!error id=potable:offset_to_coords:notRealDouble offset_to_coords (sparse ([2 3]), 1)
%!error id=potable:coords_to_offset:notRealDouble coords_to_offset ("ab", [1 1])
%!error id=potable:coords_to_offset:notRealDouble coords_to_offset ([2 3], int8 ([1 1]))
%!error <size 0 of dimension 2> offset_to_coords ([2 0], 1)
%!error <size 2.5 of dimension 2 is not a whole number> offset_to_coords ([2 2.5], 1)
%!error id=potable:offset_to_coords:badSize offset_to_coords (NaN, 1)
%!error id=potable:offset_to_coords:badSize offset_to_coords (-Inf, 1)
%!error id=potable:coords_to_offset:badSize coords_to_offset ([2 Inf], [1 1])
%!error id=potable:coords_to_offset:badSize coords_to_offset (-1, [])
%!error id=potable:offset_to_coords:tooManyCells offset_to_coords ([65536 32768], 1)
%!error id=potable:coords_to_offset:tooManyCells coords_to_offset (2^31, 1)
%!error <index 7 at element 3 is outside 1 to 6> offset_to_coords ([2 3], [1 2 7])
%!error <index 2.5 at element 1 is not a whole number> offset_to_coords ([2 3], 2.5)
%!error id=potable:offset_to_coords:badIndex offset_to_coords ([2 3], 0)
%!error id=potable:offset_to_coords:badIndex offset_to_coords ([2 3], [1 NaN])
%!error id=potable:offset_to_coords:badIndex offset_to_coords ([2 3], -Inf)
%!error <2 columns but the sizes give 3> coords_to_offset ([2 3 2], [1 1])
%!error <subscript 4 at row 2, column 2 is outside 1 to 3> coords_to_offset ([2 3], [1 1; 2 4])
%!error <subscript 1.5 at row 1, column 1 is not a whole number> coords_to_offset ([2 3], [1.5 1])
%!error id=potable:coords_to_offset:badSubscript coords_to_offset ([2 3], [0 1])
%!error id=potable:coords_to_offset:badSubscript coords_to_offset ([2 1], [1 NaN])

## inputs past the second are ignored, with a warning
%!warning id=potable:offset_to_coords:extraInputs offset_to_coords ([2 3 2], 6, 1);
%!warning id=potable:coords_to_offset:extraInputs coords_to_offset ([2 3 2], [2 3 1], 1);
