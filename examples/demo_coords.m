% SPDX-License-Identifier: BSD-3-Clause

## offset_to_coords and coords_to_offset: linear cell numbers of a table and
## the subscripts of those cells, both counting from 1, the first dimension
## varying fastest.  Assumes build/octave is on the path.

printf ("== offset_to_coords: cells 1, 6 and 12 of a 2 x 3 x 2 table, one row each\n");
sizes = [2 3 2];
subs = offset_to_coords (sizes, [1 6 12]);
disp (subs);

printf ("== coords_to_offset: and back, as a column\n");
disp (coords_to_offset (sizes, subs));

printf ("the same as Octave's ind2sub and sub2ind: ");
[a, b, c] = ind2sub (sizes, [1 6 12]);
printf ("%d\n", isequal (subs, [a' b' c']) && isequal (coords_to_offset (sizes, subs), sub2ind (sizes, a, b, c)'));

printf ("two cells of a table with 46341 x 46339 cells, worked out directly:\n");
disp (offset_to_coords ([46341 46339], [2147395599 46342]));

printf ("a bad index is refused, naming it:\n");
try
  offset_to_coords (sizes, [3 13]);
catch err
  printf ("  %s\n  %s\n", err.identifier, err.message);
end_try_catch
