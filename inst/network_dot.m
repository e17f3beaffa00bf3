% SPDX-License-Identifier: BSD-3-Clause

% NETWORK_DOT  Draw a network or a compiled junction tree as Graphviz DOT, PNG or SVG.  -*- texinfo -*-
% @deftypefn  {} {} network_dot (@var{net}, @var{file})
% @deftypefnx {} {} network_dot (@var{jt}, @var{file})
% @deftypefnx {} {@var{text} =} network_dot (@dots{})
% Draw a network or a compiled junction tree with Graphviz.
%
% For a network @var{net} (as @code{network_read} and @code{network_create}
% make it) the drawing has a node per variable, named, and for a Bayesian
% network an arc from each parent to its child; a Markov network's nodes
% are joined by a line wherever two variables share a factor.
%
% For a compiled junction tree @var{jt} (a struct with fields
% @code{cliques}, @code{parent}, @code{names} and @code{sizes}, as
% @code{jtree_compile} makes it) each clique is a box labelled by its
% variables' names and its cells (the product of their state counts), and
% each clique is joined to its @code{parent} by a line labelled with the
% variables they share; several roots give a forest.
%
% @var{file} ending in @file{.png} or @file{.svg} is rendered with
% Graphviz's @command{dot} (Debian's package @code{graphviz}); where it is
% not installed the DOT text goes to @file{@var{file}.dot} instead, with the
% warning @code{potable:network_dot:noGraphviz}.  Any other name receives
% the DOT text itself.  With an output and no @var{file}, the DOT text is
% returned instead of written.
%
% Errors (identifier @code{potable:network_dot:@var{reason}}):
% @code{nargin}, @code{notNetwork} (neither a network nor a tree, or a
% field that is wrong), @code{badFile}, @code{renderFailed}.
%
% @example
% @group
% net = network_create (@{"rain", "wet"@}, @{@{"no", "yes"@}, @{"dry", "wet"@}@}, ...
%                       @{[], "rain"@}, @{[0.8 0.2], [0.9 0.2; 0.1 0.8]@});
% disp (network_dot (net))
%   @print{} digraph "network" @{
%   @print{}   node [shape=ellipse, fontname="Helvetica"];
%   @print{}   v1 [label="rain"];
%   @print{}   v2 [label="wet"];
%   @print{}   v1 -> v2;
%   @print{} @}
% @end group
% @end example
%
% @seealso{network_create, network_read, jtree_compile}
% @end deftypefn

function text = network_dot (net, file)
  if (nargin < 1 || nargin > 2 || (nargin == 1 && nargout == 0))
    error ("potable:network_dot:nargin", "network_dot: takes a network or a tree and a file name (or returns the text)");
  end
  if (! (isstruct (net) && isscalar (net)))
    error ("potable:network_dot:notNetwork", "network_dot: the first input must be a network or a junction tree (a 1x1 struct), got a %s",
           class (net));
  end
  if (isfield (net, "cliques") && isfield (net, "parent"))
    dot = tree_dot (net);
  elseif (isfield (net, "factors") && isfield (net, "names"))
    dot = network_text (net);
  else
    error ("potable:network_dot:notNetwork",
           "network_dot: the first input must be a network (fields names, factors, ...) or a junction tree (fields cliques, parent, names, sizes)");
  end
  if (nargin < 2)
    text = dot;
    return;
  end
  if (! (ischar (file) && isrow (file)))
    error ("potable:network_dot:badFile", "network_dot: the file must be a non-empty char row");
  end
  [~, ~, ext] = fileparts (file);
  fmt = lower (ext(2:end));
  if (any (strcmp (fmt, {"png", "svg"})))
    if (have_dot ())
      src = [tempname() ".dot"];
      put (src, dot);
      [status, out] = system (sprintf ("dot -T%s -o %s %s", fmt, shell_quote (file), shell_quote (src)));
      unlink (src);
      if (status != 0)
        error ("potable:network_dot:renderFailed", "network_dot: dot could not render '%s': %s", file, strtrim (out));
      end
    else
      put ([file ".dot"], dot);
      warning ("potable:network_dot:noGraphviz",
               "network_dot: Graphviz's dot is not installed (Debian: apt-get install graphviz); the DOT text is in '%s.dot'",
               file);
    end
  else
    put (file, dot);
  end
  if (nargout > 0)
    text = dot;
  end
end

function dot = network_text (net)
  names = field_of (net, "names");
  if (! iscellstr (names))
    error ("potable:network_dot:notNetwork", "network_dot: the network's field 'names' must be a cellstr");
  end
  n = numel (names);
  title = "network";
  if (isfield (net, "name") && ischar (net.name) && ! isempty (net.name))
    title = net.name;
  end
  markov = isfield (net, "kind") && strcmp (net.kind, "markov");
  lines = cell (1, n + 4);
  if (markov)
    lines{1} = sprintf ("graph %s {", quoted (title));
  else
    lines{1} = sprintf ("digraph %s {", quoted (title));
  end
  lines{2} = "  node [shape=ellipse, fontname=\"Helvetica\"];";
  for i = 1:n
    lines{2 + i} = sprintf ("  v%d [label=%s];", i, quoted (names{i}));
  end
  if (markov)
    ## an edge for each pair of variables that share a factor, once
    pairs = zeros (0, 2);
    factors = field_of (net, "factors");
    for f = 1:numel (factors)
      d = unique (factors{f}.domain(:).');
      [a, b] = ndgrid (d, d);
      keep = a < b;
      pairs = [pairs; a(keep), b(keep)];
    end
    pairs = unique (pairs, "rows");
    edges = arrayfun (@(k) sprintf ("  v%d -- v%d;", pairs(k, 1), pairs(k, 2)), 1:rows (pairs), "uniformoutput", false);
  else
    parents = field_of (net, "parents");
    if (! iscell (parents) || numel (parents) != n)
      error ("potable:network_dot:notNetwork", "network_dot: the network's field 'parents' must be a cell of %d index rows", n);
    end
    edges = {};
    for i = 1:n
      p = parents{i};
      if (! (isnumeric (p) && all (p(:) >= 1 & p(:) <= n & p(:) == fix (p(:)))))
        error ("potable:network_dot:notNetwork", "network_dot: parents{%d} must hold variables' indices from 1 to %d", i, n);
      end
      edges = [edges, arrayfun(@(q) sprintf ("  v%d -> v%d;", q, i), p(:).', "uniformoutput", false)];
    end
  end
  dot = strjoin ([lines(1:n + 2), edges, {"}", ""}], "\n");
end

function dot = tree_dot (jt)
  names = field_of (jt, "names");
  sizes = field_of (jt, "sizes");
  cliques = jt.cliques;
  parent = jt.parent;
  c = numel (cliques);
  if (! iscellstr (names) || ! isnumeric (sizes) || numel (sizes) != numel (names))
    error ("potable:network_dot:notNetwork", "network_dot: the tree's fields 'names' and 'sizes' must name and size its variables");
  end
  if (! iscell (cliques) || ! isnumeric (parent) || numel (parent) != c)
    error ("potable:network_dot:notNetwork", "network_dot: the tree's 'cliques' must be a cell and 'parent' a row of as many indices");
  end
  lines = {"graph \"junction tree\" {", "  node [shape=box, fontname=\"Helvetica\"];", ...
           "  edge [fontname=\"Helvetica\", fontsize=10];"};
  for k = 1:c
    v = cliques{k};
    if (! (isnumeric (v) && all (v(:) >= 1 & v(:) <= numel (names) & v(:) == fix (v(:)))))
      error ("potable:network_dot:notNetwork", "network_dot: clique %d must hold variables' indices from 1 to %d", k, numel (names));
    end
    cells = prod (sizes(v));
    label = sprintf ("%s\\n%s", strjoin (names(v), ", "), cells_text (cells));
    lines{end + 1} = sprintf ("  c%d [label=\"%s\"];", k, escape (label, false));
  end
  for k = 1:c
    p = parent(k);
    if (! (p == 0 || p >= 1 && p <= c && p == fix (p) && p != k))
      error ("potable:network_dot:notNetwork", "network_dot: parent(%d) is %s; expected 0 (a root) or another clique's index", k,
             num2str (p));
    end
    if (p > 0)
      sep = intersect (cliques{k}, cliques{p});
      lines{end + 1} = sprintf ("  c%d -- c%d [label=%s];", p, k, quoted (strjoin (names(sep), ", ")));
    end
  end
  dot = strjoin ([lines, {"}", ""}], "\n");
end

function t = cells_text (cells)
  if (cells == 1)
    t = "1 cell";
  elseif (cells < 1e6)
    t = sprintf ("%d cells", cells);
  else
    t = sprintf ("%.3g cells", cells);
  end
end

function v = field_of (s, name)
  if (! isfield (s, name))
    error ("potable:network_dot:notNetwork", "network_dot: the value has no field '%s'", name);
  end
  v = s.(name);
end

function q = quoted (s)
  q = ["\"" escape(s, true) "\""];
end

## DOT's quoted strings: backslashes and quotes escaped (a label's own \n kept)
function s = escape (s, all)
  if (all)
    s = strrep (s, "\\", "\\\\");
  end
  s = strrep (s, "\"", "\\\"");
end

function put (file, text)
  [fid, msg] = fopen (file, "w");
  if (fid < 0)
    error ("potable:network_dot:badFile", "network_dot: cannot open '%s' for writing: %s", file, msg);
  end
  fputs (fid, text);
  fclose (fid);
end

function yes = have_dot ()
  if (ispc ())
    [status, ~] = system ("where dot");
  else
    [status, ~] = system ("command -v dot");
  end
  yes = status == 0;
end

function q = shell_quote (s)
  if (ispc ())
    q = ["\"" s "\""];
  else
    q = ["'" strrep(s, "'", "'\\''") "'"];
  end
end

%!shared net, jt
%! net = network_create ({"a", "b\"q", "c"}, {2, 2, 3}, {[], 1, [1 2]}, {[0.5 0.5], eye(2), ones(3, 2, 2) / 3}, "name", "abc");
%! jt = struct ("names", {{"a", "b\"q", "c"}}, "states", {{}}, "sizes", [2 2 3], ...
%!              "cliques", {{[1 2], [1 2 3], 3}}, "parent", [2 0 2]);

## a network: a node per variable, an arc per parent, names quoted
%!test
%! t = network_dot (net);
%! assert (strsplit (t, "\n"), {"digraph \"abc\" {", "  node [shape=ellipse, fontname=\"Helvetica\"];", ...
%!   "  v1 [label=\"a\"];", "  v2 [label=\"b\\\"q\"];", "  v3 [label=\"c\"];", ...
%!   "  v1 -> v2;", "  v1 -> v3;", "  v2 -> v3;", "}", ""});

## a Markov network: one line per pair that shares a factor
%!test
%! m = struct ("kind", "markov", "name", "", "names", {{"x", "y", "z"}}, ...
%!             "factors", {{struct("domain", [3 1 2]), struct("domain", [2 1])}});
%! t = network_dot (m);
%! assert (regexp (t, 'v\d -- v\d', "match"), {"v1 -- v2", "v1 -- v3", "v2 -- v3"});
%! assert (strncmp (t, "graph", 5));

## a tree: cliques labelled by names and cells, separators on the lines
%!test
%! t = network_dot (jt);
%! assert (! isempty (strfind (t, "c1 [label=\"a, b\\\"q\\n4 cells\"];")));
%! assert (! isempty (strfind (t, "c2 [label=\"a, b\\\"q, c\\n12 cells\"];")));
%! assert (! isempty (strfind (t, "c3 [label=\"c\\n3 cells\"];")));
%! assert (! isempty (strfind (t, "  c2 -- c1 [label=\"a, b\\\"q\"];\n  c2 -- c3 [label=\"c\"];\n}")));

## written to a file, and rendered as PNG and SVG by Graphviz
%!test
%! f = tempname ();
%! unwind_protect
%!   network_dot (net, [f ".dot"]);
%!   assert (fileread ([f ".dot"]), network_dot (net));
%!   network_dot (jt, [f ".png"]);
%!   fid = fopen ([f ".png"]); magic = fread (fid, 8).'; fclose (fid);
%!   assert (magic, [137 80 78 71 13 10 26 10]);
%!   network_dot (net, [f ".svg"]);
%!   assert (! isempty (strfind (fileread ([f ".svg"]), "<svg")));
%! unwind_protect_cleanup
%!   for e = {".dot", ".png", ".svg"}
%!     if (exist ([f e{1}], "file")) unlink ([f e{1}]); end
%!   end
%! end_unwind_protect

%!error id=potable:network_dot:notNetwork network_dot (struct ("a", 1), "x.dot")
%!error id=potable:network_dot:notNetwork network_dot (setfield (jt, "parent", [2 0 4]), "x.dot")
%!error <parents\{2\} must hold> network_dot (setfield (net, "parents", {[], 5, []}), "x.dot")
%!error id=potable:network_dot:notNetwork network_dot (3, "x.dot")
%!error id=potable:network_dot:badFile network_dot (net, 3)
%!error id=potable:network_dot:nargin network_dot (net)

%!demo
%! ## the chest-clinic network (Lauritzen and Spiegelhalter's "asia")
%! names = {"asia", "tub", "smoke", "lung", "bronc", "either", "xray", "dysp"};
%! yn = {"yes", "no"};
%! net = network_create (names, repmat ({yn}, 1, 8), ...
%!   {[], "asia", [], "smoke", "smoke", {"lung", "tub"}, "either", {"bronc", "either"}}, ...
%!   {[0.01 0.99], [0.05 0.01; 0.95 0.99], [0.5 0.5], [0.1 0.01; 0.9 0.99], [0.6 0.3; 0.4 0.7], ...
%!    reshape([1 0 1 0 1 0 0 1], 2, 2, 2), [0.98 0.05; 0.02 0.95], reshape([0.9 0.1 0.7 0.3 0.8 0.2 0.1 0.9], 2, 2, 2)}, ...
%!   "name", "asia");
%! png = [tempname() ".png"];
%! network_dot (net, png);
%! printf ("the network is drawn in %s\n", png);
%! if (exist ("jtree_compile"))
%!   network_dot (jtree_compile (net), [png(1:end-4) "_tree.png"]);
%!   printf ("its junction tree in %s\n", [png(1:end-4) "_tree.png"]);
%! end
%! disp (network_dot (net));
