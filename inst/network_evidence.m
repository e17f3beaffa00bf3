% SPDX-License-Identifier: BSD-3-Clause

% NETWORK_EVIDENCE  Evidence rows of 1-based states from name/state pairs or a UAI evidence file.  -*- texinfo -*-
% @deftypefn  {} {@var{e} =} network_evidence (@var{net}, @var{pairs})
% @deftypefnx {} {@var{e} =} network_evidence (@var{net}, @var{file})
% Evidence on the variables of a network, as the inference functions take it.
%
% @var{net} is a network value (@code{network_read}, @code{network_create});
% only its @code{names} and @code{states} are read.  @var{e} is a 1-by-@var{n}
% row of 1-based state indices, 0 where a variable is unobserved.
%
% @var{pairs} is a cell of @code{@{@var{variable}, @var{state}@}} pairs: a
% 1-by-2@var{k} cell of consecutive pairs or a @var{k}-by-2 cell, one pair
% a row.  A variable is given by name or by 1-based index, a state by name
% or by 1-based index.  @code{@{@}} observes nothing.
%
% @var{file} names a UAI evidence file: whitespace-separated integers
% @code{@var{N} @var{var} @var{state} @dots{}} (@var{N} pairs, variables and
% states 0-based).  The older form, a count of samples followed by that many
% such lists, gives one row per sample.  When a file reads both ways, the
% first form is taken.
%
% Errors (identifier @code{potable:network_evidence:@var{reason}}):
% @code{nargin}, @code{badNetwork}, @code{badPairs}, @code{unknownVariable},
% @code{unknownState}, @code{repeatedVariable} (a variable observed twice in
% one case), @code{fileNotFound}, @code{badFile}; each names the culprit.
%
% @example
% @group
% net = network_create (@{"rain", "wet"@}, @{@{"no", "yes"@}, @{"dry", "wet"@}@}, ...
%                       @{[], "rain"@}, @{[0.8 0.2], [0.9 0.2; 0.1 0.8]@});
% network_evidence (net, @{"wet", "wet"@})
%   @result{} ans =
%         0   2
% @end group
% @end example
%
% @seealso{network_read, network_create, network_sample}
% @end deftypefn

function e = network_evidence (net, what)
  if (nargin != 2)
    error ("potable:network_evidence:nargin", "network_evidence: takes a network and the evidence, got %d inputs", nargin);
  end
  if (! (isstruct (net) && isscalar (net) && isfield (net, "names") && isfield (net, "states")
         && iscellstr (net.names) && iscell (net.states) && numel (net.states) == numel (net.names)))
    error ("potable:network_evidence:badNetwork",
           "network_evidence: the network must be a struct with fields names (a cellstr) and states (a cell, one per name)");
  end
  n = numel (net.names);
  if (iscell (what))
    e = from_pairs (net, what);
  elseif (ischar (what) && (isrow (what)))
    e = from_file (net, what);
  else
    error ("potable:network_evidence:badPairs",
           "network_evidence: the evidence must be a cell of {variable, state} pairs or a file name, got a %s", class (what));
  end
end

function e = from_pairs (net, c)
  n = numel (net.names);
  e = zeros (1, n);
  if (isempty (c))
    return;
  end
  if (columns (c) == 2)
    c = c.';
  elseif (! isvector (c) || mod (numel (c), 2) != 0)
    error ("potable:network_evidence:badPairs",
           "network_evidence: the pairs must be a 1-by-2k cell or a k-by-2 cell of {variable, state}, got a %dx%d cell",
           rows (c), columns (c));
  end
  for k = 1:numel (c) / 2
    v = c{2 * k - 1};
    s = c{2 * k};
    if (ischar (v) && isrow (v))
      i = find (strcmp (net.names, v), 1);
      if (isempty (i))
        error ("potable:network_evidence:unknownVariable", "network_evidence: pair %d names the variable '%s', which the network does not have", k, v);
      end
    elseif (isnumeric (v) && isscalar (v) && isreal (v) && v >= 1 && v <= n && v == fix (v))
      i = double (v);
    elseif (isnumeric (v) && isscalar (v) && isreal (v))
      error ("potable:network_evidence:unknownVariable", "network_evidence: pair %d names variable %s; expected an index from 1 to %d",
             k, num2str (v), n);
    else
      error ("potable:network_evidence:badPairs", "network_evidence: pair %d must name its variable by a name or an index", k);
    end
    st = net.states{i};
    if (ischar (s) && isrow (s))
      j = find (strcmp (st, s), 1);
      if (isempty (j))
        error ("potable:network_evidence:unknownState", "network_evidence: '%s' is not a state of '%s' (its states: %s)",
               s, net.names{i}, strjoin (st, ", "));
      end
    elseif (isnumeric (s) && isscalar (s) && isreal (s) && s >= 1 && s <= numel (st) && s == fix (s))
      j = double (s);
    elseif (isnumeric (s) && isscalar (s) && isreal (s))
      error ("potable:network_evidence:unknownState", "network_evidence: state %s of '%s' is not an index from 1 to %d",
             num2str (s), net.names{i}, numel (st));
    else
      error ("potable:network_evidence:badPairs", "network_evidence: pair %d must give its state by a name or an index", k);
    end
    if (e(i) != 0 && e(i) != j)
      error ("potable:network_evidence:repeatedVariable", "network_evidence: '%s' is observed twice, in states %d and %d",
             net.names{i}, e(i), j);
    end
    e(i) = j;
  end
end

function e = from_file (net, file)
  [fid, msg] = fopen (file, "r");
  if (fid < 0)
    error ("potable:network_evidence:fileNotFound", "network_evidence: cannot open '%s': %s", file, msg);
  end
  text = fread (fid, Inf, "char=>char").';
  fclose (fid);
  tok = strsplit (strtrim (text), {" ", "\t", "\n", "\r"}, "CollapseDelimiters", true);
  tok = tok(! cellfun (@isempty, tok));
  t = str2double (tok);
  bad = find (! (t >= 0 & t == fix (t)), 1);
  if (! isempty (bad))
    error ("potable:network_evidence:badFile", "network_evidence: '%s': item %d, '%s', is not a non-negative integer",
           file, bad, tok{bad});
  end
  if (isempty (t))
    error ("potable:network_evidence:badFile", "network_evidence: '%s' is empty; expected the number of observed variables", file);
  end
  n = numel (net.names);
  if (numel (t) == 1 + 2 * t(1))
    lists = {t(2:end)};
  else
    ## the older form: samples, each a count and its pairs
    lists = {};
    at = 2;
    for s = 1:t(1)
      if (at > numel (t) || at + 2 * t(at) > numel (t))
        error ("potable:network_evidence:badFile",
               "network_evidence: '%s' ends early: expected %d pairs, or a sample count and that many lists of pairs",
               file, t(1));
      end
      lists{end + 1} = t(at + 1:at + 2 * t(at));
      at += 1 + 2 * t(at);
    end
    if (at <= numel (t))
      error ("potable:network_evidence:badFile", "network_evidence: '%s' has %d items after its last sample", file,
             numel (t) - at + 1);
    end
  end
  e = zeros (numel (lists), n);
  for r = 1:numel (lists)
    p = lists{r};
    for k = 1:2:numel (p)
      v = p(k) + 1;
      if (v > n)
        error ("potable:network_evidence:unknownVariable", "network_evidence: '%s' observes variable %d (0-based); the network has %d",
               file, p(k), n);
      end
      s = p(k + 1) + 1;
      if (s > numel (net.states{v}))
        error ("potable:network_evidence:unknownState", "network_evidence: '%s' gives state %d (0-based) of '%s', which has %d",
               file, p(k + 1), net.names{v}, numel (net.states{v}));
      end
      if (e(r, v) != 0 && e(r, v) != s)
        error ("potable:network_evidence:repeatedVariable", "network_evidence: '%s' observes '%s' twice", file, net.names{v});
      end
      e(r, v) = s;
    end
  end
end

%!shared net
%! net = network_create ({"a", "b", "c"}, {{"lo", "hi"}, 3, {"x", "y"}}, {[], 1, [1 2]}, ...
%!                       {[0.5 0.5], ones(3, 2) / 3, ones(2, 2, 3) / 2});

## pairs by name and by index, in either layout
%!assert (network_evidence (net, {}), [0 0 0])
%!assert (network_evidence (net, {"c", "y", "a", 1}), [1 0 2])
%!assert (network_evidence (net, {"b", "s2"; 1, "hi"}), [2 3 0])
%!assert (network_evidence (net, {3, 2}), [0 0 2])
%!assert (network_evidence (net, {"a", "hi", "a", 2}), [2 0 0])

## UAI evidence files: the current form and the older one with samples
%!test
%! f = tempname ();
%! unwind_protect
%!   cases = {"2 0 1 2 0", [2 0 1];
%!            "0", [0 0 0];
%!            "2\n 1 2 0\n 2 1 2 0 1\n", [0 0 1; 2 3 0];
%!            "1\n0\n", [0 0 0]};
%!   for k = 1:rows (cases)
%!     fid = fopen (f, "w"); fputs (fid, cases{k, 1}); fclose (fid);
%!     assert (isequal (network_evidence (net, f), cases{k, 2}), "case %d", k);
%!   end
%!   bad = {"1 3 0", "unknownVariable";
%!          "1 2 2", "unknownState";
%!          "2 0 1 0 0", "repeatedVariable";
%!          "1 0 x", "badFile";
%!          "3 1 1 0 0", "badFile";
%!          "", "badFile"};
%!   for k = 1:rows (bad)
%!     fid = fopen (f, "w"); fputs (fid, bad{k, 1}); fclose (fid);
%!     try
%!       network_evidence (net, f);
%!       error ("no error for case %d", k);
%!     catch err
%!       assert (strcmp (err.identifier, ["potable:network_evidence:" bad{k, 2}]), "case %d: %s", k, err.message);
%!     end
%!   end
%! unwind_protect_cleanup
%!   unlink (f);
%! end_unwind_protect

%!error <pair 1 names the variable 'z'> network_evidence (net, {"z", 1})
%!error <'mid' is not a state of 'a' \(its states: lo, hi\)> network_evidence (net, {"a", "mid"})
%!error <state 4 of 'b' is not an index from 1 to 3> network_evidence (net, {"b", 4})
%!error <pair 1 names variable 0> network_evidence (net, {0, 1})
%!error <'a' is observed twice> network_evidence (net, {"a", 1, "a", 2})
%!error id=potable:network_evidence:badPairs network_evidence (net, {"a", 1, "b"})
%!error id=potable:network_evidence:badPairs network_evidence (net, 3)
%!error id=potable:network_evidence:fileNotFound network_evidence (net, tempname ())
%!error id=potable:network_evidence:badNetwork network_evidence (struct ("names", 1), {})
%!error id=potable:network_evidence:nargin network_evidence (net)

%!demo
%! net = network_create ({"rain", "wet"}, {{"no", "yes"}, {"dry", "wet"}}, {[], "rain"}, ...
%!                       {[0.8 0.2], [0.9 0.2; 0.1 0.8]});
%! e = network_evidence (net, {"wet", "wet"})
