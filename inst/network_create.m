% SPDX-License-Identifier: BSD-3-Clause

% NETWORK_CREATE  A Bayesian network built in code from names, states, parents and CPTs.  -*- texinfo -*-
% @deftypefn  {} {@var{net} =} network_create (@var{names}, @var{states}, @var{parents}, @var{cpts})
% @deftypefnx {} {@var{net} =} network_create (@dots{}, "name", @var{title})
% A Bayesian network built in code, as @code{network_read} returns one.
%
% @var{names} is a cellstr of the @var{n} variables' names (unique, non-empty).
% @code{@var{states}@{i@}} is a cellstr of variable @var{i}'s state names,
% or a positive count @var{k}, which names the states @code{"s0"} to
% @code{"s@var{k-1}"}.  @code{@var{parents}@{i@}} lists the parents of
% variable @var{i}, by index into @var{names} or by name (a cellstr, or one
% name as a char row); @code{[]} or @code{@{@}} for none.
%
% @code{@var{cpts}@{i@}} is the conditional table of variable @var{i}, either
%
% @itemize
% @item a numeric array with the child first and then the parents in the
% order of @code{@var{parents}@{i@}}: @code{size (@var{T})} is
% @code{[k(i), k(parents@{i@})]} (trailing singleton sizes may be left out,
% and a vector of the right length stands for a variable without parents);
% or
% @item a record @code{struct ("domain", @var{d}, "T", @var{T})} whose
% @var{d} names variable @var{i} and each of its parents once, in any order,
% by index or by name (a field @code{sizes}, when present, must agree);
% its table, laid out over @var{d} with the first variable fastest, is
% reordered into the child-first layout.
% @end itemize
%
% @var{net} is the network value: a plain struct with the fields
% @code{kind} (@code{"bayes"}), @code{name} (@var{title}, default
% @code{""}), @code{names}, @code{states}, @code{sizes}, @code{factors} (one
% record per variable, over @code{[i, parents@{i@}]}, the child fastest),
% @code{parents} (rows of indices) and @code{cpt} (@code{1:n}); see
% @code{network_read}.
%
% Errors (identifier @code{potable:network_create:@var{reason}}):
% @code{nargin}, @code{badNames}, @code{duplicateName}, @code{badStates},
% @code{duplicateState}, @code{badParents}, @code{unknownVariable},
% @code{duplicateParent}, @code{cycle}, @code{badCpt}, @code{badDomain},
% @code{tableSize}, @code{badProbability} (negative, NaN or infinite), each
% naming the variable.  A column of a CPT that does not sum to 1 within
% 1e-6 is kept as given, with the warning
% @code{potable:network_create:notNormalized} naming the variable.
%
% @example
% @group
% net = network_create (@{"rain", "wet"@}, @{@{"no", "yes"@}, @{"dry", "wet"@}@}, ...
%                       @{[], "rain"@}, @{[0.8 0.2], [0.9 0.1; 0.2 0.8]@});
% net.factors@{2@}.domain
%   @result{} ans =
%         2   1
% @end group
% @end example
%
% @seealso{network_read, network_write, network_sample, network_evidence, network_dot}
% @end deftypefn

function net = network_create (names, states, parents, cpts, varargin)
  if (nargin < 4)
    error ("potable:network_create:nargin", "network_create: takes names, states, parents and cpts, got %d inputs", nargin);
  end
  title = "";
  if (mod (numel (varargin), 2) != 0)
    error ("potable:network_create:nargin", "network_create: options come in pairs (\"name\", TITLE)");
  end
  for k = 1:2:numel (varargin)
    if (! (ischar (varargin{k}) && strcmpi (varargin{k}, "name")))
      error ("potable:network_create:badOption", "network_create: unknown option; the one option is \"name\"");
    end
    title = varargin{k + 1};
    if (! (ischar (title) && (isrow (title) || isempty (title))))
      error ("potable:network_create:badOption", "network_create: the name must be a char row");
    end
    title = reshape (title, 1, []);
  end

  ## names
  if (! iscellstr (names) || ! isvector (names) && ! isempty (names))
    error ("potable:network_create:badNames", "network_create: the names must be a cellstr vector");
  end
  n = numel (names);
  names = reshape (names, 1, n);
  for i = 1:n
    if (isempty (names{i}) || ! isrow (names{i}))
      error ("potable:network_create:badNames", "network_create: name %d must be a non-empty char row", i);
    end
  end
  [u, first] = unique (names, "first");
  if (numel (u) < n)
    dup = setdiff (1:n, first)(1);
    error ("potable:network_create:duplicateName", "network_create: the name '%s' is given twice (variables %d and %d)",
           names{dup}, find (strcmp (names, names{dup}), 1), dup);
  end

  ## states
  check_list (states, n, "states");
  check_list (parents, n, "parents");
  check_list (cpts, n, "cpts");
  st = cell (1, n);
  sizes = zeros (1, n);
  for i = 1:n
    s = states{i};
    if (isnumeric (s) && isscalar (s) && isreal (s) && s >= 1 && s == fix (s) && s < 2^31)
      s = arrayfun (@(j) sprintf ("s%d", j), 0:double (s) - 1, "uniformoutput", false);
    elseif (! (iscellstr (s) && isvector (s)) || any (cellfun (@(t) isempty (t) || ! isrow (t), s)))
      error ("potable:network_create:badStates",
             "network_create: the states of '%s' must be a cellstr of non-empty names or a positive count", names{i});
    end
    s = reshape (s, 1, []);
    [u, first] = unique (s, "first");
    if (numel (u) < numel (s))
      error ("potable:network_create:duplicateState", "network_create: variable '%s' has the state '%s' twice",
             names{i}, s{setdiff (1:numel (s), first)(1)});
    end
    st{i} = s;
    sizes(i) = numel (s);
  end

  ## parents
  pa = cell (1, n);
  for i = 1:n
    p = variables_of (parents{i}, names, sprintf ("a parent of '%s'", names{i}), "badParents");
    if (any (p == i))
      error ("potable:network_create:cycle", "network_create: '%s' is its own parent", names{i});
    end
    [u, first] = unique (p, "first");
    if (numel (u) < numel (p))
      error ("potable:network_create:duplicateParent", "network_create: '%s' lists the parent '%s' twice",
             names{i}, names{p(setdiff (1:numel (p), first)(1))});
    end
    pa{i} = p;
  end
  check_acyclic (pa, names);

  ## tables
  factors = cell (1, n);
  for i = 1:n
    dom = [i, pa{i}];
    want = sizes(dom);
    c = cpts{i};
    if (isstruct (c))
      T = record_table (c, dom, want, names, sizes);
    elseif ((isnumeric (c) || islogical (c)) && ! issparse (c))
      if (! isreal (c))
        error ("potable:network_create:badCpt", "network_create: the CPT of '%s' is complex", names{i});
      end
      T = double (c);
      sz = size (T);
      if (numel (dom) == 1 && isvector (T))
        ok = numel (T) == want;
      else
        sz(end + 1:numel (want)) = 1;
        ok = numel (sz) == numel (want) && all (sz == want) ...
             || numel (sz) > numel (want) && all (sz(1:numel (want)) == want) && all (sz(numel (want) + 1:end) == 1);
      end
      if (! ok)
        error ("potable:network_create:tableSize",
               "network_create: the CPT of '%s' is %s; expected %s (the child, then its parents in order)",
               names{i}, dims_text (size (T)), dims_text (want));
      end
    else
      error ("potable:network_create:badCpt",
             "network_create: the CPT of '%s' must be a numeric array or a record, got a %s", names{i}, class (c));
    end
    bad = find (! (T(:) >= 0 & T(:) < Inf), 1);
    if (! isempty (bad))
      error ("potable:network_create:badProbability", "network_create: the CPT of '%s' holds %s at cell %d",
             names{i}, num2str (T(bad)), bad);
    end
    colsum = sum (reshape (T, sizes(i), []), 1);
    off = find (abs (colsum - 1) > 1e-6, 1);
    if (! isempty (off))
      warning ("potable:network_create:notNormalized",
               "network_create: column %d of the CPT of '%s' sums to %.17g, not 1", off, names{i}, colsum(off));
    end
    factors{i} = struct ("domain", dom, "sizes", want, "T", reshape (T, [want 1]));
  end

  net = struct ();
  net.kind = "bayes";
  net.name = title;
  net.names = names;
  net.states = st;
  net.sizes = sizes;
  net.factors = factors;
  net.parents = pa;
  net.cpt = 1:n;
end

function check_list (c, n, what)
  if (! iscell (c) || numel (c) != n || ! isvector (c) && n > 0)
    error ("potable:network_create:badArgument", "network_create: the %s must be a cell of %d entries, one per name",
           what, n);
  end
end

## The indices of a list of variables given by index or by name.
function p = variables_of (v, names, what, reason)
  n = numel (names);
  if (ischar (v) && (isrow (v) || isempty (v)))
    if (isempty (v))
      v = {};
    else
      v = {v};
    end
  end
  if (iscell (v))
    if (! iscellstr (v))
      error (["potable:network_create:" reason], "network_create: %s must be a name or an index", what);
    end
    p = zeros (1, numel (v));
    for k = 1:numel (v)
      j = find (strcmp (names, v{k}), 1);
      if (isempty (j))
        error ("potable:network_create:unknownVariable", "network_create: %s, '%s', is not a variable's name",
               what, v{k});
      end
      p(k) = j;
    end
  elseif (isnumeric (v) && isreal (v) && (isvector (v) || isempty (v)))
    p = reshape (double (v), 1, []);
    bad = find (! (p >= 1 & p <= n & p == fix (p)), 1);
    if (! isempty (bad))
      error ("potable:network_create:unknownVariable", "network_create: %s, %s, is not an index from 1 to %d",
             what, num2str (p(bad)), n);
    end
  else
    error (["potable:network_create:" reason], "network_create: %s must be given by index or by name, got a %s",
           what, class (v));
  end
end

## Parents before children, or the error naming a variable on a cycle.
function check_acyclic (pa, names)
  n = numel (pa);
  indeg = cellfun (@numel, pa);
  children = cell (1, n);
  for i = 1:n
    for p = pa{i}
      children{p}(end + 1) = i;
    end
  end
  ready = find (indeg == 0);
  done = 0;
  while (! isempty (ready))
    v = ready(end);
    ready(end) = [];
    done += 1;
    for c = children{v}
      indeg(c) -= 1;
      if (indeg(c) == 0)
        ready(end + 1) = c;
      end
    end
  end
  if (done < n)
    ## walk up from a variable left over until one repeats: that one is on a cycle
    v = find (indeg > 0, 1);
    seen = false (1, n);
    while (! seen(v))
      seen(v) = true;
      v = pa{v}(find (indeg(pa{v}) > 0, 1));
    end
    error ("potable:network_create:cycle", "network_create: the parents form a cycle through '%s'", names{v});
  end
end

## The table of a record over dom's variables, laid out child first.
function T = record_table (c, dom, want, names, sizes)
  child = names{dom(1)};
  if (numel (c) != 1 || ! isfield (c, "domain") || ! isfield (c, "T"))
    error ("potable:network_create:badCpt", "network_create: the CPT record of '%s' must be a 1x1 struct with fields domain and T",
           child);
  end
  d = variables_of (c.domain, names, sprintf ("a variable of the CPT record of '%s'", child), "badDomain");
  if (numel (d) != numel (dom) || ! isempty (setxor (d, dom)))
    error ("potable:network_create:badDomain",
           "network_create: the CPT record of '%s' must be over '%s' and its parents, each once", child, child);
  end
  rs = sizes(d);
  if (isfield (c, "sizes") && ! (isnumeric (c.sizes) && numel (c.sizes) == numel (rs) && all (c.sizes(:).' == rs)))
    error ("potable:network_create:tableSize", "network_create: the sizes of the CPT record of '%s' are not its variables' state counts",
           child);
  end
  T = c.T;
  if (! (isnumeric (T) || islogical (T)) || ! isreal (T) || issparse (T))
    error ("potable:network_create:badCpt", "network_create: the table of the CPT record of '%s' must be real numbers", child);
  end
  if (numel (T) != prod (rs))
    error ("potable:network_create:tableSize", "network_create: the CPT record of '%s' has %d cells; expected %d",
           child, numel (T), prod (rs));
  end
  [~, order] = ismember (dom, d);
  T = reshape (permute (reshape (double (T), [rs 1 1]), [order, numel(order) + 1:max(2, numel (order))]), [want 1]);
end

function t = dims_text (d)
  t = strjoin (arrayfun (@num2str, d, "uniformoutput", false), "x");
end

%!shared rain
%! rain = network_create ({"rain", "sprinkler", "wet"}, {{"no", "yes"}, 2, {"dry", "wet"}}, ...
%!                        {[], "rain", {"rain", "sprinkler"}}, ...
%!                        {[0.8 0.2], [0.6 0.99; 0.4 0.01], reshape([1 0 0.1 0.9 0.2 0.8 0.01 0.99], 2, 2, 2)});

## the value's layout
%!test
%! assert (fieldnames (rain), {"kind"; "name"; "names"; "states"; "sizes"; "factors"; "parents"; "cpt"});
%! assert (rain.kind, "bayes");
%! assert (rain.states{2}, {"s0", "s1"});
%! assert (rain.sizes, [2 2 2]);
%! assert (rain.parents, {zeros(1, 0), 1, [1 2]});
%! assert (rain.cpt, 1:3);
%! assert (rain.factors{3}.domain, [3 1 2]);
%! assert (rain.factors{3}.sizes, [2 2 2]);
%! assert (size (rain.factors{1}.T), [2 1]);
%! assert (rain.factors{3}.T(:, 2, 1), [0.1; 0.9]);
%! assert (size (rain.factors{2}.T), [2 2]);

## a record in any order gives the same table as the child-first array
%!test
%! T = rand (3, 2, 4);
%! T ./= sum (T, 1);
%! a = network_create ({"a", "b", "c"}, {2, 4, 3}, {[], [], [1 2]}, {[0.5 0.5], ones(4, 1) / 4, T});
%! r = struct ("domain", {{"b", "c", "a"}}, "T", permute (T, [3 1 2]));
%! b = network_create ({"a", "b", "c"}, {2, 4, 3}, {[], [], {"a", "b"}}, {[0.5 0.5], ones(4, 1) / 4, r});
%! assert (isequal (a, b));
%! r = struct ("domain", [2 3 1], "sizes", [4 3 2], "T", permute (T, [3 1 2])(:));
%! c = network_create ({"a", "b", "c"}, {2, 4, 3}, {[], [], {"a", "b"}}, {[0.5 0.5], ones(4, 1) / 4, r});
%! assert (isequal (a, c));

## a network with no variables, and a title
%!assert (network_create ({}, {}, {}, {}).names, cell (1, 0))
%!assert (network_create ({"x"}, {1}, {[]}, {1}, "name", "one").name, "one")

## bad values, each naming the culprit
%!error <the name 'a' is given twice> network_create ({"a", "a"}, {2, 2}, {[], []}, {[1 0], [1 0]})
%!error id=potable:network_create:badNames network_create ({"a", ""}, {2, 2}, {[], []}, {[1 0], [1 0]})
%!error <'b' has the state 'x' twice> network_create ({"a", "b"}, {2, {"x", "x"}}, {[], []}, {[1 0], [1 0]})
%!error <the states of 'a'> network_create ({"a"}, {0}, {[]}, {1})
%!error <a parent of 'b', 'z', is not a variable's name> network_create ({"a", "b"}, {2, 2}, {[], "z"}, {[1 0], eye(2)})
%!error <a parent of 'b', 3, is not an index> network_create ({"a", "b"}, {2, 2}, {[], 3}, {[1 0], eye(2)})
%!error <'b' lists the parent 'a' twice> network_create ({"a", "b"}, {2, 2}, {[], [1 1]}, {[1 0], ones(2, 2, 2)})
%!error <cycle through> network_create ({"a", "b", "c"}, {2, 2, 2}, {3, 1, 2}, {eye(2), eye(2), eye(2)})
%!error id=potable:network_create:cycle network_create ({"a"}, {2}, {1}, {eye(2)})
%!error <the CPT of 'b' is 2x3; expected 2x2> network_create ({"a", "b"}, {2, 2}, {[], 1}, {[1 0], ones(2, 3) / 2})
%!error <the CPT of 'a' is 1x3> network_create ({"a"}, {2}, {[]}, {[1 0 0]})
%!error <the CPT of 'a' holds -0.1 at cell 2> network_create ({"a"}, {2}, {[]}, {[1.1 -0.1]})
%!error <the CPT of 'a' holds NaN at cell 1> network_create ({"a"}, {2}, {[]}, {[NaN 1]})
%!error <the CPT record of 'b' must be over 'b' and its parents> network_create ({"a", "b"}, {2, 2}, {[], 1}, {[1 0], struct("domain", 2, "T", [1 0])})
%!error <the CPT record of 'b' has 3 cells; expected 4> network_create ({"a", "b"}, {2, 2}, {[], 1}, {[1 0], struct("domain", [1 2], "T", [1 0 0])})
%!error id=potable:network_create:badArgument network_create ({"a", "b"}, {2, 2}, {[]}, {[1 0], [1 0]})
%!error id=potable:network_create:badCpt network_create ({"a"}, {2}, {[]}, {"ab"})
%!error id=potable:network_create:nargin network_create ({"a"}, {2}, {[]})
%!warning <column 2 of the CPT of 'b' sums to 1.1> network_create ({"a", "b"}, {2, 2}, {[], 1}, {[1 0], [1 0.6; 0 0.5]});
%!test
%! ## within 1e-6 is quiet
%! warning ("error", "potable:network_create:notNormalized", "local");
%! network_create ({"a"}, {2}, {[]}, {[0.3 0.7 + 5e-7]});

%!demo
%! ## the chest-clinic network's first two variables, by hand
%! net = network_create ({"asia", "tub"}, {{"yes", "no"}, {"yes", "no"}}, {[], "asia"}, ...
%!                       {[0.01 0.99], [0.05 0.01; 0.95 0.99]});
%! net.factors{2}
