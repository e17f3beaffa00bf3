% SPDX-License-Identifier: BSD-3-Clause

## The host-side build script: every module built with Octave's own mex
## command, exporting only the gateway and the version string.

%!test
%! root = fileparts (fileparts (fileparts (which ("run_suite"))));
%! out = tempname ();
%! unwind_protect
%!   ## in an Octave of its own, to read what the compiler prints as well:
%!   ## nothing but the closing line
%!   octave = fullfile (OCTAVE_HOME (), "bin", "octave-cli");
%!   [status, log] = system (sprintf ("'%s' --no-history --no-gui --norc --quiet --eval \"addpath ('%s'); build_potable ('%s')\" 2>&1 </dev/null", octave, root, out));
%!   assert (status == 0, "build_potable failed:\n%s", log);
%!   ## every module of the build's own list
%!   list = strsplit (strtrim (fileread (fullfile (fileparts (getenv ("POTABLE_BUILD")), "potable_modules.txt"))), "\n");
%!   lines = strsplit (strtrim (log), "\n");
%!   assert (isequal (lines, {sprintf("built %d modules into %s", numel (list), out)}),
%!           "build_potable printed more than its closing line:\n%s", log);
%!   built = dir (fullfile (out, "*.mex"));
%!   assert (numel (built), numel (list));
%!   for k = 1:numel (built)
%!     [status, syms] = system (sprintf ("readelf --dyn-syms --wide '%s' | awk '$7 != \"UND\" && $7 != \"ABS\" && $7 != \"Ndx\" && ($5 == \"GLOBAL\" || $5 == \"WEAK\") {print $8}' | sort | tr '\\n' ' '", fullfile (out, built(k).name)));
%!     assert (status, 0);
%!     assert (strtrim (syms), "mexFunction@@MEX mexVersion@@MEX", built(k).name);
%!   endfor
%!   ## the Lambert W modules are built with -fno-math-errno, as by CMake:
%!   ## without it their square roots keep a call to the C library's sqrt
%!   for name = {"omegaup", "omegaup_exparg", "omegadown", "omegadown_exparg"}
%!     [status, syms] = system (sprintf ("readelf --dyn-syms --wide '%s' | awk '$7 == \"UND\" {print $8}'", fullfile (out, [name{1} ".mex"])));
%!     assert (status, 0);
%!     assert (isempty (regexp (syms, '^sqrt\>', "lineanchors")), "%s calls sqrt:\n%s", name{1}, syms);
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
