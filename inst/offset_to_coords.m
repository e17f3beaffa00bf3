% SPDX-License-Identifier: BSD-3-Clause

% OFFSET_TO_COORDS  Subscripts of linear indices into a table, one row per index.  -*- texinfo -*-
% @deftypefn {} {@var{subs} =} offset_to_coords (@var{sizes}, @var{indices})
% Subscripts of linear indices into a table, one row per index.
%
% @var{sizes} is a real double array (any shape) of the n dimension sizes
% of a table, whole numbers of at least 1 whose product N stays below 2^31;
% the first dimension varies fastest.  @var{indices} is a real double array
% (any shape) of 1-based linear indices, whole numbers from 1 to N.  The
% result @var{subs} is a k-by-n double matrix, k = @code{numel
% (@var{indices})}: row j holds the 1-based subscripts of the j-th index in
% storage order, as the outputs of @code{ind2sub (@var{sizes}, ...)} would
% side by side.  With no sizes (an empty @var{sizes}) the result is
% @var{indices} itself, unchecked.
%
% Scratch memory does not grow with N: a few indices into a very large
% table are answered at once.  @code{coords_to_offset} is the inverse.
%
% Errors (identifier @code{potable:offset_to_coords:@var{reason}}):
% @code{nargin}; @code{nargout} (more than one output);
% @code{notRealDouble}; @code{badSize} (a size that is not a whole number of
% at least 1); @code{tooManyCells} (N of 2^31 or more); @code{badIndex} (an
% index that is not whole or outside 1 to N).  Inputs after the second are
% ignored, with the warning @code{potable:offset_to_coords:extraInputs}.
%
% @example
% @group
% offset_to_coords ([2 3 2], [1 6 12])
%   @result{} ans =
%         1   1   1
%         2   3   1
%         2   3   2
% @end group
% @end example
%
% @seealso{coords_to_offset, ind2sub, sub2ind}
% @end deftypefn

%!assert (offset_to_coords ([2 3 2], [1 6 12]), [1 1 1; 2 3 1; 2 3 2])
%!assert (offset_to_coords ([2 3 2], 6), [2 3 1])
%!assert (offset_to_coords ([2 2 2], 6), [2 1 2])
## a matrix of indices is read in storage order
%!assert (offset_to_coords ([2 1 2], [1 2; 3 4]), [1 1 1; 1 1 2; 2 1 1; 2 1 2])
%!assert (offset_to_coords ([2 3 2], zeros (1, 0)), zeros (0, 3))
%!assert (offset_to_coords ([], int8 ([7 8])), int8 ([7 8]))
## against ind2sub, and back through coords_to_offset
%!test
%! sz = [3 1 4 2];
%! ix = randperm (prod (sz));
%! [a, b, c, d] = ind2sub (sz, ix(:));
%! assert (offset_to_coords (sz, ix), [a b c d]);
%! assert (coords_to_offset (sz, offset_to_coords (sz, ix)), ix(:));
## a few indices into the largest table
%!assert (offset_to_coords ([2^31-1 1], [2^31-1 5]), [2^31-1 1; 5 1])

%!warning id=potable:offset_to_coords:extraInputs offset_to_coords ([2 3 2], 6, 2);
%!error id=potable:offset_to_coords:badIndex offset_to_coords ([2 3 2], 13)
%!error id=potable:offset_to_coords:badIndex offset_to_coords ([2 3 2], [1 0])
%!error <is not a whole number> offset_to_coords ([2 3 2], 1.5)
%!error id=potable:offset_to_coords:badSize offset_to_coords ([2 0], 1)
%!error id=potable:offset_to_coords:tooManyCells offset_to_coords ([2^16 2^16], 1)
%!error id=potable:offset_to_coords:notRealDouble offset_to_coords ([2 3], int32 (1))

%!demo
%! ## where the largest cell of a 2 x 3 x 2 table lies
%! T = reshape ([5 1 7 3 9 2 8 4 6 0 2 1], 2, 3, 2);
%! [~, at] = max (T(:));
%! offset_to_coords (size (T), at)
