% SPDX-License-Identifier: BSD-3-Clause

## The inference examples run and agree with their checks: the chest-clinic
## walk-through on the engine (against enumeration, and the engine beside
## the plain-Octave tree), and a small batch spread over two workers with
## octave-parallel, bit for bit the one call's.

%!shared here
%! here = fullfile (fileparts (which ("test_jtree_examples")), "..", "..", "examples", "inference");

%!test
%! out = evalc ('run (fullfile (here, "inference_demo.m"))');
%! d = str2double (regexp (out, "enumeration over 5 cases[^:]*: ([0-9.e+-]+)", "tokens", "once"){1});
%! assert (d < 1e-12, out);
%! d = str2double (regexp (out, "posteriors differ by ([0-9.e+-]+)", "tokens", "once"){1});
%! assert (d < 1e-12, out);
%! assert (! isempty (regexp (out, "dysp +1.0000 +yes", "once")), out);
%! assert (! isempty (strfind (out, "NaN]")), out);

%!test
%! if (isempty (pkg ("list", "parallel")))
%!   assert (! strcmp (getenv ("CI"), "true"), "octave-parallel is not installed");
%!   printf ("octave-parallel is not installed: the parallel example is not run\n");
%! else
%!   ncases = 300;
%!   nproc = 2;
%!   name = "alarm";
%!   out = evalc ('run (fullfile (here, "batch_parallel.m"))');
%!   assert (! isempty (strfind (out, "alarm, 300 cases")), out);
%!   assert (! isempty (strfind (out, "bit for bit: yes")), out);
%! endif
