% SPDX-License-Identifier: BSD-3-Clause

% COORDS_TO_OFFSET  Linear indices of rows of subscripts into a table, as a column.  -*- texinfo -*-
% @deftypefn {} {@var{indices} =} coords_to_offset (@var{sizes}, @var{subs})
% Linear indices of rows of subscripts into a table, as a column.
%
% @var{sizes} is a real double array (any shape) of the n dimension sizes
% of a table, whole numbers of at least 1 whose product stays below 2^31;
% the first dimension varies fastest.  @var{subs} is a real double matrix
% with one row of 1-based subscripts per cell and at least n columns
% (further columns are not read); each subscript is a whole number from 1 to
% its dimension's size.  The result @var{indices} is a double column with
% the 1-based linear index of each row, as @code{sub2ind (@var{sizes},
% ...)} would give it.  An empty @var{subs} gives a 0-by-0 result; empty
% @var{sizes} with a non-empty @var{subs} give the single index 1.
%
% @code{offset_to_coords} is the inverse.
%
% Errors (identifier @code{potable:coords_to_offset:@var{reason}}):
% @code{nargin}; @code{nargout} (more than one output);
% @code{notRealDouble}; @code{badSize}; @code{tooManyCells};
% @code{tooFewColumns} (fewer columns than sizes); @code{badSubscript} (a
% subscript that is not whole or outside its dimension).  Inputs after the
% second are ignored, with the warning
% @code{potable:coords_to_offset:extraInputs}.
%
% @example
% @group
% coords_to_offset ([2 3 2], [1 1 1; 2 3 1; 2 2 2])
%   @result{} ans =
%          1
%          6
%         10
% @end group
% @end example
%
% @seealso{offset_to_coords, sub2ind, ind2sub}
% @end deftypefn

%!assert (coords_to_offset ([2 3 2], [1 1 1; 2 3 1; 2 2 2]), [1; 6; 10])
%!assert (coords_to_offset ([2 2 2], [2 1 2]), 6)
%!assert (coords_to_offset ([2 1 2], [1 1 1; 2 1 1; 1 1 2; 2 1 2]), [1; 2; 3; 4])
%!assert (coords_to_offset ([2 3], [2 3 99]), 6)
%!assert (coords_to_offset ([2 3], zeros (0, 2)), zeros (0, 0))
%!assert (coords_to_offset ([], [4 5; 6 7]), 1)
%!test
%! sz = [4 3 2];
%! [a, b, c] = ndgrid (1:4, 1:3, 1:2);
%! assert (coords_to_offset (sz, [a(:) b(:) c(:)]), sub2ind (sz, a(:), b(:), c(:)));

%!warning id=potable:coords_to_offset:extraInputs coords_to_offset ([2 3 2], [2 3 1], 2);
%!error id=potable:coords_to_offset:badSubscript coords_to_offset ([2 3 2], [1 4 1])
%!error <row 2, column 1 is not a whole number> coords_to_offset ([2 3 2], [1 1 1; 1.5 1 1])
%!error id=potable:coords_to_offset:tooFewColumns coords_to_offset ([2 3 2], [1 1])
%!error id=potable:coords_to_offset:badSize coords_to_offset ([2 -1], [1 1])
%!error id=potable:coords_to_offset:notRealDouble coords_to_offset ([2 3], single ([1 1]))

%!demo
%! ## the cells on the diagonal of a 3 x 3 x 3 table
%! coords_to_offset ([3 3 3], [1 1 1; 2 2 2; 3 3 3])
