% SPDX-License-Identifier: BSD-3-Clause

## -*- texinfo -*-
## @deftypefn {} {@var{view} =} jt_view (@var{big}, @var{small}, @var{sizes})
## How plain Octave sees a table over the sorted variables @var{big} against
## one over the sorted subset @var{small}: @code{shape}, the big table's
## dimensions with neighbouring variables of the same kind (in @var{small}
## or not) merged into one; @code{sshape}, the small table's shape against
## it (1 where a dimension is summed out); @code{dims}, the dimensions of
## @code{shape} to sum or maximise over.  Merging keeps every reduction
## and every broadcast to as few dimensions as the layout allows.
## @end deftypefn

function view = jt_view (big, small, sizes)
  kept = ismember (big, small);
  shape = [];  sshape = [];  dims = [];
  for i = 1:numel (big)
    s = sizes(big(i));
    if (i > 1 && kept(i) == kept(i - 1))
      shape(end) *= s;
      sshape(end) *= s ^ kept(i);
    else
      shape(end + 1) = s;
      sshape(end + 1) = s ^ kept(i);
      if (! kept(i))
        dims(end + 1) = numel (shape);
      endif
    endif
  endfor
  shape(end + 1:2) = 1;
  sshape(end + 1:2) = 1;
  view = struct ("shape", shape, "sshape", sshape, "dims", dims);
endfunction
