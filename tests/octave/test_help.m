% SPDX-License-Identifier: BSD-3-Clause

## Every function of the build on the path answers help, test and demo.  A
## module's help is that of its help M-file beside it, whichever build
## serves it (an oct-file's docstring is made from that file; a MEX
## function's help is read from it); an M-file that is no module is a
## function of its own.

%!test
%! folder = fileparts (which ("spread_mul_full"));
%! files = dir (fullfile (folder, "*.m"));
%! ## Contents and potable hold the list of functions, not a function
%! names = setdiff (regexprep ({files.name}, '\.m$', ""), {"Contents", "potable"});
%! assert (numel (names) >= 20);
%! for i = 1:numel (names)
%!   name = names{i};
%!   [text, format] = get_help_text (name);
%!   [want, want_format] = get_help_text_from_file (fullfile (folder, [name ".m"]));
%!   assert (strcmp (text, want) && strcmp (format, want_format), "the help of %s", name);
%!   assert (! isempty (strfind (help (name), "See also")), "help %s", name);
%!   [n, nmax] = test (name, "quiet", stdout);
%!   assert (nmax > 0 && n == nmax, "test %s: %d of %d passed", name, n, nmax);
%!   assert (! isempty (test (name, "grabdemo")), "%s has no demo", name);
%! endfor
%! ## the modules themselves are the build's own
%! [~, ~, ext] = fileparts (which ("build_fullmap"));
%! assert (any (strcmp (ext, {".oct", ".mex"})));
