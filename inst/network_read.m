% SPDX-License-Identifier: BSD-3-Clause

% NETWORK_READ  A network read from a BIF, XMLBIF, Hugin NET or UAI file.  -*- texinfo -*-
% @deftypefn {} {@var{net} =} network_read (@var{file})
% @deftypefnx {} {@var{net} =} network_read (@var{file}, "format", @var{fmt})
% A network read from a BIF, XMLBIF, Hugin NET or UAI file.
%
% The format comes from the file name's extension (in any case):
% @file{.bif}; @file{.xmlbif}, @file{.bifxml} or @file{.xml}; @file{.net};
% @file{.uai}; or from the option @code{"format"}, one of @code{"bif"},
% @code{"xmlbif"}, @code{"net"} and @code{"uai"}.  The file is read and
% parsed in compiled code; nothing is returned unless the whole network is
% sound.
%
% @strong{The network value.}  Every reader returns, and the other network
% functions and the inference engine take, a plain 1x1 struct (no handles:
% it saves and loads with @code{save} and @code{load}) with these fields, in
% this order:
% @table @code
% @item kind
% @code{"bayes"} for a Bayesian network (every variable has a CPT), or
% @code{"markov"} for a UAI MARKOV network (factors only).
% @item name
% The network's name as the file gives it, @code{""} when none.
% @item names
% A 1-by-n cellstr of the variables' names, unique, as in the file.
% @item states
% A 1-by-n cell; @code{states@{i@}} is a 1-by-k(i) cellstr of variable i's
% state names, in the file's order.
% @item sizes
% A 1-by-n double row of the state counts, @code{numel (states@{i@})}.
% @item factors
% A 1-by-m cell of potential records, each a 1x1 struct with @code{domain}
% (a 1-by-d double row of variable indices into @code{names}), @code{sizes}
% (their state counts) and @code{T}, the table, column-major over
% @code{domain} (its first variable fastest), shaped @code{reshape (T,
% [sizes 1])}: a column for one variable, an N-D array for more.  These are
% the records that @code{factor_multiply} and its family take.
% @item parents
% A 1-by-n cell of 1-by-p double rows, the parents of each variable in the
% order the file lists them; for @code{"markov"} every entry is a 1-by-0 row.
% @item cpt
% A 1-by-n double row: @code{factors@{cpt(i)@}} is variable i's CPT.  The
% readers make factor i the CPT of variable i (@code{cpt = 1:n}).  A CPT's
% domain is @code{[i, parents@{i@}]}, the child first, so each column
% @code{T(:, j)} of @code{reshape (T, sizes(i), [])} is a distribution over
% the child (it sums to 1).  For @code{"markov"}, @code{cpt} is a row of zeros.
% @end table
%
% @strong{The formats.}
% @itemize
% @item
% BIF: @code{network}, @code{variable} and @code{probability} blocks, with
% rows @code{(parent states) values;}, a whole @code{table} (the child
% slowest, the last parent fastest) or a @code{default} row for the parent
% states not listed.  Both dialects read: comments (@code{//}, @code{/* */}),
% @code{property} lines, quoted names, values with or without commas.
% @item
% XMLBIF 0.3: @code{VARIABLE} (@code{NAME}, @code{OUTCOME}s) and
% @code{DEFINITION} (@code{FOR}, @code{GIVEN}s, @code{TABLE}, the parents'
% states in lexicographic order, the child fastest).
% @item
% Hugin NET: @code{node} and @code{potential} blocks, the data with the
% first parent slowest and the child fastest; other attributes are skipped.
% @item
% UAI (BAYES or MARKOV): its variables have no names and are named
% @code{"v0"}, @code{"v1"}, @dots{} by their 0-based UAI index, their states
% @code{"s0"}, @code{"s1"}, @dots{} (valid BIF names, so a network written
% to BIF and read back keeps them).  A MARKOV factor's domain is its scope
% reversed (UAI lists the last variable of a scope fastest), so its table
% is the file's as it stands; a BAYES factor is the CPT of its scope's last
% variable, whose parents are the others in the file's order, and its table
% is reordered to the child first.  The evidence file (@file{.evid}) is
% read by @code{network_evidence}.
% @end itemize
% Numbers are read correctly rounded in any locale: a value written with
% @code{%.17g} reads back to the same double.
%
% Errors (identifier @code{potable:network_read:@var{reason}}) name the
% file, the line and column of the fault, and what was expected there:
% @code{syntax}, @code{unknownVariable}, @code{unknownState},
% @code{duplicateName} (a variable, a state, or a table's variable twice),
% @code{duplicateCpt}, @code{duplicateEntry} (a row twice),
% @code{stateCount} (a BIF count unlike its list), @code{tableLength},
% @code{missingCpt}, @code{cycle} (it names the variables around it),
% @code{badProbability} (negative, NaN or infinite), @code{unsupported} (a
% decision, utility or continuous node), @code{tooLarge}; and
% @code{cannotRead}, @code{badFormat}, @code{badOption}, @code{badFile} for
% the call itself.  A CPT column that does not sum to 1 within 1e-6 gives
% the warning @code{potable:network_read:notNormalized}, naming the
% variables, and is kept as written.  Variables are declared before the
% tables that use them.
%
% @example
% @group
% net = network_read ("asia.bif");
% net.names@{net.parents@{6@}@}
%   @result{} ans = lung
%   @result{} ans = tub
% squeeze (net.factors@{6@}.T(1, :, :))   # P(either = yes | lung, tub)
% @end group
% @end example
%
% @seealso{network_write, network_create, network_evidence, network_sample, factor_multiply}
% @end deftypefn

%!shared asia, sum_is_1_1
%! asia = [tempname() ".bif"];
%! fid = fopen (asia, "w");
%! fprintf (fid, "network asia {\n}\n// a comment\n");
%! fprintf (fid, "variable smoke {\n  type discrete [ 2 ] { yes, no };\n}\n");
%! fprintf (fid, "variable lung {\n  type discrete [ 2 ] { yes, no };\n  property note = x;\n}\n");
%! fprintf (fid, "variable bronc {\n  type discrete [ 2 ] { yes, no };\n}\n");
%! fprintf (fid, "variable dysp {\n  type discrete [ 2 ] { yes, no };\n}\n");
%! fprintf (fid, "probability ( smoke ) {\n  table 0.5, 0.5;\n}\n");
%! fprintf (fid, "probability ( lung | smoke ) {\n  (yes) 0.1, 0.9;\n  (no) 0.01, 0.99;\n}\n");
%! fprintf (fid, "probability ( bronc | smoke ) {\n  (yes) 0.6, 0.4;\n  (no) 0.3, 0.7;\n}\n");
%! fprintf (fid, "probability ( dysp | lung, bronc ) {\n  (yes, yes) 0.9, 0.1;\n  (no, yes) 0.8, 0.2;\n");
%! fprintf (fid, "  (yes, no) 0.7, 0.3;\n  (no, no) 0.1, 0.9;\n}\n");
%! fclose (fid);
%! sum_is_1_1 = [tempname() ".bif"];
%! fid = fopen (sum_is_1_1, "w");
%! fprintf (fid, "variable a { type discrete [ 2 ] { x, y }; }\nprobability ( a ) { table 0.5, 0.6; }\n");
%! fclose (fid);

%!test
%! net = network_read (asia);
%! assert (fieldnames (net)', {"kind", "name", "names", "states", "sizes", "factors", "parents", "cpt"});
%! assert (net.kind, "bayes");
%! assert (net.name, "asia");
%! assert (net.names, {"smoke", "lung", "bronc", "dysp"});
%! assert (net.states{4}, {"yes", "no"});
%! assert (net.sizes, [2 2 2 2]);
%! assert (net.parents, {zeros(1, 0), 1, 1, [2 3]});
%! assert (net.cpt, 1:4);
%! f = net.factors{4};
%! assert (f.domain, [4 2 3]);
%! assert (f.sizes, [2 2 2]);
%! assert (size (f.T), [2 2 2]);
%! assert (f.T(1, :, :), reshape ([0.9 0.8 0.7 0.1], 1, 2, 2));
%! assert (size (net.factors{1}.T), [2 1]);
%! assert (sum (reshape (f.T, 2, [])), ones (1, 4), 1e-12);

%!test
%! net = network_read (asia, "format", "BIF");
%! s = tempname (); save ("-binary", s, "net"); back = load (s); delete (s);
%! assert (back.net, net);

%!test
%! uai = [tempname() ".uai"];
%! fid = fopen (uai, "w");
%! fprintf (fid, "MARKOV\n2\n2 3\n2\n2 0 1\n1 1\n6\n1 2 3 4 5 6\n3\n0.5 0.25 0.25\n");
%! fclose (fid);
%! net = network_read (uai);
%! delete (uai);
%! assert (net.kind, "markov");
%! assert (net.names, {"v0", "v1"});
%! assert (net.states{2}, {"s0", "s1", "s2"});
%! assert (net.cpt, [0 0]);
%! assert (net.parents, {zeros(1, 0), zeros(1, 0)});
%! assert (net.factors{1}.domain, [2 1]);
%! assert (net.factors{1}.T, [1 4; 2 5; 3 6]);

%!test
%! warning ("off", "potable:network_read:notNormalized", "local");
%! net = network_read (sum_is_1_1);
%! assert (net.factors{1}.T, [0.5; 0.6]);
%!warning <'a' has a CPT column that does not sum to 1> network_read (sum_is_1_1);
%!warning id=potable:network_read:notNormalized network_read (sum_is_1_1);

%!error <asia_is_missing.bif: cannot open the file> network_read ("asia_is_missing.bif")
%!error id=potable:network_read:badFormat network_read ("network.txt")
%!error id=potable:network_read:badFormat network_read ("network.bif", "format", "dsl")
%!error id=potable:network_read:badOption network_read ("network.bif", "format")
%!error id=potable:network_read:badFile network_read (42)
%!error id=potable:network_read:nargin network_read ()
%!error id=potable:network_read:nargout [a, b] = network_read ("network.bif")
%!test
%! f = [tempname() ".bif"];
%! fid = fopen (f, "w");
%! fprintf (fid, "variable a { type discrete [ 2 ] { x, y }; }\nprobability ( a | b ) { }\n");
%! fclose (fid);
%! try
%!   network_read (f);
%!   error ("no error");
%! catch err
%!   assert (err.identifier, "potable:network_read:unknownVariable");
%!   assert (! isempty (strfind (err.message, ":2:19: unknown variable 'b'")));
%! end_try_catch
%! delete (f);

%!demo
%! ## the chest clinic, written here as BIF, read, and one CPT shown
%! f = [tempname() ".bif"];
%! fid = fopen (f, "w");
%! fprintf (fid, "variable smoke { type discrete [ 2 ] { yes, no }; }\n");
%! fprintf (fid, "variable lung { type discrete [ 2 ] { yes, no }; }\n");
%! fprintf (fid, "probability ( smoke ) { table 0.5, 0.5; }\n");
%! fprintf (fid, "probability ( lung | smoke ) { (yes) 0.1, 0.9; (no) 0.01, 0.99; }\n");
%! fclose (fid);
%! net = network_read (f)
%! lung = net.factors{net.cpt(2)}   # P(lung | smoke): a column per state of smoke
%! delete (f);
