% SPDX-License-Identifier: BSD-3-Clause

## The host-side build script: every module built with Octave's own mex
## command, exporting only the gateway and the version string.

%!test
%! root = fileparts (fileparts (fileparts (which ("run_suite"))));
%! out = tempname ();
%! unwind_protect
%!   addpath (root);
%!   build_potable (out);
%!   built = dir (fullfile (out, "*.mex"));
%!   assert (numel (built), 27);
%!   for k = 1:numel (built)
%!     [status, syms] = system (sprintf ("readelf --dyn-syms --wide '%s' | awk '$7 != \"UND\" && $7 != \"ABS\" && $7 != \"Ndx\" && ($5 == \"GLOBAL\" || $5 == \"WEAK\") {print $8}' | sort | tr '\\n' ' '", fullfile (out, built(k).name)));
%!     assert (status, 0);
%!     assert (strtrim (syms), "mexFunction@@MEX mexVersion@@MEX", built(k).name);
%!   endfor
%!   ## the freshly built modules work from their own folder, with their help
%!   addpath (out);
%!   r = factor_product (struct ("domain", 1, "sizes", 2, "T", [1 2]), struct ("domain", [], "sizes", [], "T", 3));
%!   assert (r.T, [3 6]);
%!   for k = 1:numel (built)
%!     [~, name] = fileparts (built(k).name);
%!     assert (strfind (help (name), "See also"));
%!   endfor
%! unwind_protect_cleanup
%!   rmpath (out);
%!   confirm_recursive_rmdir (false, "local");
%!   if (exist (out, "dir"))
%!     rmdir (out, "s");
%!   endif
%! end_unwind_protect
