% SPDX-License-Identifier: BSD-3-Clause

## network_read in Octave: every row of real BIF files against the tables
## it makes (the rows parsed here with regexp and str2double), the copies
## in the other formats against the BIF by variable and parent names, and
## the errors a user meets, with the file, line and column.

%!function d = networks ()
%!  d = getenv ("POTABLE_NETWORKS");
%!  if (isempty (d) || ! exist (fullfile (d, "bif", "alarm.bif"), "file"))
%!    if (strcmp (getenv ("CI"), "true"))
%!      error ("no networks in '%s'", d);
%!    end
%!    d = "";
%!  end
%!endfunction

## The CPT of net's variable v over the parents named in order, the child
## first: T(:, j) for the j-th configuration of those parents, first fastest.
%!function T = cpt_over (net, v, order)
%!  f = net.factors{net.cpt(v)};
%!  [~, perm] = ismember (order, net.names(f.domain(2:end)));
%!  T = permute (reshape (f.T, [f.sizes 1 1]), [1, perm + 1, numel(f.domain)+1:numel(f.domain)+2]);
%!  T = reshape (T, f.sizes(1), []);
%!endfunction

%!test
%! d = networks ();
%! if (isempty (d)) return; end
%! for name = {"asia", "alarm", "child", "insurance", "hailfinder"}
%!   file = fullfile (d, "bif", [name{1} ".bif"]);
%!   net = network_read (file);
%!   txt = fileread (file);
%!   blocks = regexp (txt, 'probability\s*\(([^)]*)\)\s*\{([^}]*)\}', "tokens");
%!   assert (numel (blocks), numel (net.names));
%!   for b = 1:numel (blocks)
%!     head = strtrim (strsplit (blocks{b}{1}, "|"));
%!     v = find (strcmp (net.names, head{1}));
%!     parents = cell (1, 0);
%!     if (numel (head) > 1) parents = strtrim (strsplit (head{2}, ",")); end
%!     assert (net.names(net.parents{v}), parents);
%!     f = net.factors{net.cpt(v)};
%!     assert (f.domain, [v net.parents{v}]);
%!     T = reshape (f.T, net.sizes(v), []);
%!     body = blocks{b}{2};
%!     whole = regexp (body, '(?:^|\s)table\s([^;]*);', "tokens");
%!     if (! isempty (whole))
%!       assert (T(:)', str2double (strsplit (strtrim (whole{1}{1}), {",", " "}, "CollapseDelimiters", true)));
%!       continue;
%!     end
%!     rows = regexp (body, '\(([^)]*)\)([^;]*);', "tokens");
%!     assert (numel (rows), columns (T));
%!     for r = 1:numel (rows)
%!       states = strtrim (strsplit (rows{r}{1}, ","));
%!       col = 1; stride = 1;
%!       for j = 1:numel (parents)
%!         p = net.parents{v}(j);
%!         col += (find (strcmp (net.states{p}, states{j})) - 1) * stride;
%!         stride *= net.sizes(p);
%!       end
%!       assert (T(:, col)', str2double (strtrim (strsplit (rows{r}{2}, ","))));
%!     end
%!   end
%! end

%!test
%! d = networks ();
%! if (isempty (d)) return; end
%! bif = network_read (fullfile (d, "bif", "alarm.bif"));
%! for other = {"bif-old/alarm.bif", "net/alarm.net"}
%!   net = network_read (fullfile (d, "other", other{1}));
%!   assert (sort (net.names), sort (bif.names));
%!   for v = 1:numel (bif.names)
%!     w = find (strcmp (net.names, bif.names{v}));
%!     assert (net.states{w}, bif.states{v});
%!     order = bif.names(bif.parents{v});
%!     assert (sort (net.names(net.parents{w})), sort (order));
%!     assert (cpt_over (net, w, order), cpt_over (bif, v, order), 3.5e-5);
%!   end
%! end
%! x = network_read (fullfile (d, "other", "xmlbif", "alarm.bifxml"), "format", "xmlbif");
%! assert (numel (x.factors), 37);

%!test
%! d = networks ();
%! if (isempty (d)) return; end
%! u = network_read (fullfile (d, "other", "uai", "dog.uai"));
%! assert (u.names, {"v0", "v1", "v2", "v3", "v4"});
%! assert (u.cpt, 1:5);
%! assert (u.parents{1}, 5);           # light-on given family-out
%! assert (u.parents{3}, [5 2]);       # dog-out given family-out, bowel-problem
%! assert (u.factors{3}.T(:, 1, 1), [0.99; 0.01]);
%! assert (u.factors{3}.T(:, 1, 2), [0.97; 0.03]);
%! assert (u.factors{3}.T(:, 2, 1), [0.9; 0.1]);

## what a user meets: the file, the line and column, and what was expected
%!test
%! f = [tempname() ".net"];
%! fid = fopen (f, "w");
%! fprintf (fid, "net { }\nnode a { states = ( \"x\" \"y\" ); }\npotential ( a ) { data = ( 0.5 0.5 0.5 ); }\n");
%! fclose (fid);
%! try
%!   network_read (f);
%!   error ("no error");
%! catch err
%!   assert (err.identifier, "potable:network_read:tableLength");
%!   assert (! isempty (regexp (err.message, [regexptranslate("escape", f) ":3:19: .*3 values; expected 2"], "once")), err.message);
%! end_try_catch
%! delete (f);

%!test
%! f = [tempname() ".xml"];
%! fid = fopen (f, "w");
%! fprintf (fid, "<BIF><NETWORK>\n<VARIABLE><NAME>a</NAME><OUTCOME>x</OUTCOME></VARIABLE>\n");
%! fprintf (fid, "<VARIABLE><NAME>b</NAME><OUTCOME>x</OUTCOME></VARIABLE>\n");
%! fprintf (fid, "<DEFINITION><FOR>a</FOR><GIVEN>b</GIVEN><TABLE>1</TABLE></DEFINITION>\n");
%! fprintf (fid, "<DEFINITION><FOR>b</FOR><GIVEN>a</GIVEN><TABLE>1</TABLE></DEFINITION>\n</NETWORK></BIF>\n");
%! fclose (fid);
%! try
%!   network_read (f);
%!   error ("no error");
%! catch err
%!   assert (err.identifier, "potable:network_read:cycle");
%!   assert (! isempty (strfind (err.message, "'a' <- 'b' <- 'a'")), err.message);
%! end_try_catch
%! delete (f);

%!error id=potable:network_read:cannotRead network_read (tempdir (), "format", "bif")
