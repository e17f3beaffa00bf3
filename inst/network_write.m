% SPDX-License-Identifier: BSD-3-Clause

% NETWORK_WRITE  Write a network as a BIF or UAI file.  -*- texinfo -*-
% @deftypefn  {} {} network_write (@var{net}, @var{file})
% @deftypefnx {} {} network_write (@var{net}, @var{file}, "format", @var{fmt})
% @deftypefnx {} {@var{bytes} =} network_write (@dots{})
% Write the network @var{net} (as @code{network_read} and
% @code{network_create} make it) to @var{file}, created or replaced;
% @var{bytes} is the length of the file written.
%
% The format comes from the file's extension, @file{.bif} or @file{.uai}
% (in any case), or from @var{fmt}, @code{"bif"} or @code{"uai"}:
%
% @table @asis
% @item BIF
% A @code{network} block, a @code{variable} block per variable with its
% states, and a @code{probability} block per CPT: @code{table} for a
% variable without parents, else one row per configuration of its parents
% (the first parent fastest), labelled with their states.  Only a Bayesian
% network has this form, and every name must be one BIF word (no white
% space, none of @code{@{@}()[],;|"'}, no comment opener).  An empty
% network name is written as @code{unknown}.
% @item UAI
% @code{BAYES} for a Bayesian network (each CPT's scope its parents in
% order, then the child; the child fastest in its table, then the last
% parent), @code{MARKOV} for a Markov network (each factor's scope its
% domain reversed, so that the last variable of a scope is the fastest).
% UAI has no names: reading the file back names the variables @code{v0},
% @code{v1}, @dots{} and their states @code{s0}, @code{s1}, @dots{}.
% @end table
%
% Every number is written with the fewest digits that read back to the
% very same double (so @code{network_read} gives every table bit for bit),
% the same text on every platform.
%
% Errors (identifier @code{potable:network_write:@var{reason}}):
% @code{notNetwork} (naming the field that is wrong), @code{badTable} (a
% negative, NaN or infinite cell, naming the factor and cell),
% @code{badName}, @code{markovBif}, @code{badFormat}, @code{badOption},
% @code{badFile}, @code{openFailed}, @code{writeFailed}, @code{nargin},
% @code{nargout}.  Nothing is written when @var{net} is refused.
%
% @example
% @group
% net = network_create (@{"rain", "wet"@}, @{@{"no", "yes"@}, @{"dry", "wet"@}@}, ...
%                       @{[], "rain"@}, @{[0.8 0.2], [0.9 0.2; 0.1 0.8]@});
% network_write (net, "rain.bif");
% type rain.bif
%   @print{} network unknown @{
%   @print{} @}
%   @print{} variable rain @{
%   @dots{}
%   @print{} probability ( wet | rain ) @{
%   @print{}   (no) 0.9, 0.1;
%   @print{}   (yes) 0.2, 0.8;
%   @print{} @}
% @end group
% @end example
%
% @seealso{network_read, network_create, network_sample, network_dot}
% @end deftypefn

%!shared net, f
%! net = network_create ({"rain", "sprinkler", "wet"}, {{"no", "yes"}, {"off", "on"}, {"dry", "wet"}}, ...
%!                       {[], "rain", {"sprinkler", "rain"}}, ...
%!                       {[0.8 0.2], [0.6 0.99; 0.4 0.01], reshape([1 0 0.1 0.9 0.2 0.8 0.01 0.99], 2, 2, 2)}, ...
%!                       "name", "garden");
%! f = [tempname() ".bif"];

## the BIF text of a small network, rows with the first parent fastest
%!test
%! unwind_protect
%!   bytes = network_write (net, f);
%!   want = ["network garden {\n}\n" ...
%!           "variable rain {\n  type discrete [ 2 ] { no, yes };\n}\n" ...
%!           "variable sprinkler {\n  type discrete [ 2 ] { off, on };\n}\n" ...
%!           "variable wet {\n  type discrete [ 2 ] { dry, wet };\n}\n" ...
%!           "probability ( rain ) {\n  table 0.8, 0.2;\n}\n" ...
%!           "probability ( sprinkler | rain ) {\n  (no) 0.6, 0.4;\n  (yes) 0.99, 0.01;\n}\n" ...
%!           "probability ( wet | sprinkler, rain ) {\n  (off, no) 1, 0;\n  (on, no) 0.1, 0.9;\n" ...
%!           "  (off, yes) 0.2, 0.8;\n  (on, yes) 0.01, 0.99;\n}\n"];
%!   assert (fileread (f), sprintf (want));
%!   assert (bytes, numel (sprintf (want)));
%! unwind_protect_cleanup
%!   unlink (f);
%! end_unwind_protect

## UAI: a CPT's scope is its parents then the child, the last parent fastest
%!test
%! g = [tempname() ".UAI"];
%! unwind_protect
%!   network_write (net, g);
%!   want = ["BAYES\n3\n2 2 2\n3\n1 0\n2 0 1\n3 1 0 2\n" ...
%!           "\n2\n 0.8 0.2\n\n4\n 0.6 0.4 0.99 0.01\n\n8\n 1 0 0.2 0.8 0.1 0.9 0.01 0.99\n"];
%!   assert (fileread (g), sprintf (want));
%! unwind_protect_cleanup
%!   unlink (g);
%! end_unwind_protect

## a Markov network's factors with their scopes reversed, tables as they are
%!test
%! m = struct ("kind", "markov", "name", "", "names", {{"a", "b"}}, "states", {{{"s0", "s1"}, {"s0", "s1", "s2"}}}, ...
%!             "sizes", [2 3], "factors", {{struct("domain", [1 2], "sizes", [2 3], "T", reshape(1:6, 2, 3))}}, ...
%!             "parents", {{zeros(1, 0), zeros(1, 0)}}, "cpt", [0 0]);
%! g = tempname ();
%! unwind_protect
%!   network_write (m, g, "format", "uai");
%!   assert (fileread (g), sprintf ("MARKOV\n2\n2 3\n1\n2 1 0\n\n6\n 1 2 3 4 5 6\n"));
%! unwind_protect_cleanup
%!   unlink (g);
%! end_unwind_protect
%! fail ("network_write (m, [g '.bif'])", "no BIF form");

## numbers in their shortest form that reads back to the same double
%!test
%! v = [0.1, 1/3, 2^-1074, realmax, realmin, 1e-300, 0.5 - eps/4];
%! warning ("off", "potable:network_create:notNormalized", "local");
%! n2 = network_create ({"x"}, {numel(v)}, {[]}, {v}, "name", "n");
%! unwind_protect
%!   network_write (n2, f);
%!   t = fileread (f);
%!   row = regexp (t, 'table ([^;]*);', "tokens"){1}{1};
%!   assert (str2double (strsplit (row, ", ")), v);
%!   assert (row, "0.1, 0.3333333333333333, 5e-324, 1.7976931348623157e+308, 2.2250738585072014e-308, 1e-300, 0.49999999999999994");
%! unwind_protect_cleanup
%!   unlink (f);
%! end_unwind_protect

## refused values, each naming what is wrong, and nothing written
%!test
%! bad = net; bad.sizes(2) = 3;
%! fail ("network_write (bad, f)", "as 'sizes' says");
%! bad = net; bad.factors{3}.T(5) = NaN;
%! fail ("network_write (bad, f)", "the table of factor 3 holds NaN at cell 5");
%! bad = net; bad.factors{2}.T(1) = -0.5;
%! fail ("network_write (bad, f)", "factor 2 holds -0.5 at cell 1");
%! bad = net; bad.parents{3} = [1 2];
%! fail ("network_write (bad, f)", "the CPT of variable 3, must be over");
%! bad = net; bad = rmfield (bad, "states");
%! fail ("network_write (bad, f)", "no field 'states'");
%! bad = net; bad.names{2} = "two words";
%! fail ("network_write (bad, f)", "the name of variable 2 cannot be written as a BIF word");
%! bad = net; bad.states{1}{2} = "a,b";
%! fail ("network_write (bad, f)", "state 2 of variable 1");
%! bad = net; bad.kind = "dag";
%! fail ("network_write (bad, f)", "field 'kind'");
%! bad = net; bad.factors{2}.domain = [2 4];
%! fail ("network_write (bad, f)", "the domain of factor 2 holds 4");
%! bad = net; bad.factors{1}.sizes = 3;
%! fail ("network_write (bad, f)", "the sizes of factor 1");
%! assert (! exist (f, "file"));
%!error id=potable:network_write:notNetwork network_write (1, "x.bif")
%!error id=potable:network_write:notNetwork network_write (struct ("kind", {"bayes", "bayes"}), "x.bif")
%!error <cannot tell the format of 'x.txt'> network_write (net, "x.txt")
%!error id=potable:network_write:badFormat network_write (net, "x.bif", "format", "xml")
%!error id=potable:network_write:badOption network_write (net, "x.bif", "form", "bif")
%!error id=potable:network_write:badFile network_write (net, "")
%!error id=potable:network_write:openFailed network_write (net, fullfile (tempname (), "no", "such.bif"))
%!error id=potable:network_write:nargin network_write (net)

%!demo
%! ## the chest-clinic network's first two variables, in both formats
%! net = network_create ({"asia", "tub"}, {{"yes", "no"}, {"yes", "no"}}, {[], "asia"}, ...
%!                       {[0.01 0.99], [0.05 0.01; 0.95 0.99]});
%! f = [tempname() ".bif"];
%! network_write (net, f);
%! type (f);
%! network_write (net, [f ".uai"]);
%! type ([f ".uai"]);
%! unlink (f); unlink ([f ".uai"]);
