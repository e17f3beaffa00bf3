% SPDX-License-Identifier: BSD-3-Clause

## -*- texinfo -*-
## @deftypefn {} {@var{folder} =} networks_folder ()
## The folder of the repository's network files that the benchmarks read:
## @env{POTABLE_NETWORKS}, else @file{../shared/networks} beside the source.
## @end deftypefn
function folder = networks_folder ()
  folder = getenv ("POTABLE_NETWORKS");
  if (isempty (folder))
    folder = fullfile (fileparts (mfilename ("fullpath")), "..", "..", "..", "shared", "networks");
  endif
endfunction
