% SPDX-License-Identifier: BSD-3-Clause

## The oct-file build and the MEX build give the same outcome, bit for bit,
## for a table of calls: valid calls (with -0, NaN payloads and infinities
## in the tables), wrong argument and output counts, and every kind of
## value Octave has in every argument position of every module, and in
## every field of the records and split maps.  An outcome is the result's
## class, shape and bits, the text the call prints (warnings included), and
## the error's identifier and message.  The suite runs in one process: the
## build on the path first, then the other one (POTABLE_OTHER_BUILD, else
## the sibling folder), each function looked up afresh.

%!function x = payload ()
%!  ## a quiet NaN with a payload of its own
%!  x = typecast (uint32 ([2748 2146959360]), "double");
%!endfunction

%!function v = hostile ()
%!  v = {
%!    "range", 1:4
%!    "descending range", 0:-1:-3
%!    "fractional range", 0:0.1:1
%!    "range from -0", -0:1:3
%!    "diagonal matrix", eye(2)
%!    "diagonal matrix of 1 element", eye(1)
%!    "permutation matrix", eye(3)([2 3 1], :)
%!    "lazy index", find([1 0 1 1])
%!    "logical", [true false true]
%!    "logical scalar", true
%!    "int8", int8([1 2])
%!    "uint32 scalar", uint32(3)
%!    "int32", int32([0 1])
%!    "int32 scalar", int32(0)
%!    "int64", int64(1)
%!    "single", single([1 2 3 4])
%!    "char", "abc"
%!    "sparse", sparse([1 0 2 0])
%!    "sparse logical", sparse([true false])
%!    "sparse complex", sparse([1i 0])
%!    "complex", [1+2i 3]
%!    "complex, zero imaginary part", complex(1, 0)
%!    "empty", []
%!    "empty row", zeros(1, 0)
%!    "empty 0x3", zeros(0, 3)
%!    "empty int32", int32([])
%!    "empty char", ""
%!    "empty cell", {}
%!    "cell", {1, 2}
%!    "struct", struct("a", 1)
%!    "struct array", struct("a", {1, 2})
%!    "empty struct", struct([])
%!    "function handle", @sin
%!    "anonymous function", @(x) x
%!    "object", containers.Map()
%!    "NaN", NaN
%!    "NaN payload", payload()
%!    "-0", -0
%!    "-Inf", -Inf
%!    "scalar", 2
%!    "3-d array", reshape(1:8, 2, 2, 2)
%!    "whole column", [1; 2; 3]
%!  };
%!endfunction

%!function c = valid_calls ()
%!  T = reshape ([1 -0 NaN 4 payload() -Inf 7 8 0 -10 11 12], [2 3 2]);
%!  S = [2 -0 NaN 0.5];
%!  B = struct ("domain", [1 2 3], "sizes", [2 3 2], "T", T, "note", "big");
%!  R = struct ("domain", [1 3], "sizes", [2 2], "T", S);
%!  full = reshape (int32 ([0 1 0 1 0 1 2 3 2 3 2 3]), 4, 3);
%!  pattern = int32 ([0 2 4]);
%!  split = struct ("small", int32 ([0 1 6 7]), "diff", int32 ([0 2 4]));
%!  net = struct ("kind", "bayes", "name", "n", "names", {{"a", "b"}}, "states", {{{"x", "y"}, {"u", "v", "w"}}}, ...
%!                "sizes", [2 3], "factors", {{struct("domain", 1, "sizes", 2, "T", [0.25; 0.75]), ...
%!                struct("domain", [2 1], "sizes", [3 2], "T", [0.5 0 0.5; 0 1 0].')}}, ...
%!                "parents", {{zeros(1, 0), 1}}, "cpt", [1 2]);
%!  c = {
%!    "factor_product",     {B, R}
%!    "factor_quotient",    {B, R}
%!    "factor_product",     {struct("domain", {[1 2 3], 4}, "sizes", {[2 3 2], 1}, "T", {T, 1}), R}
%!    "factor_multiply",    {B, struct("domain", [3 4], "sizes", [2 2], "T", S)}
%!    "factor_divide",      {B, struct("domain", [3 1], "sizes", [2 2], "T", S)}
%!    "factor_marginal",    {B, [3 1]}
%!    "factor_marginal",    {B, 2, 1}
%!    "factor_marginal",    {B, 2, "logsumexp"}
%!    "factor_marginal",    {struct("domain", {[1 2 3], 4}, "sizes", {[2 3 2], 1}, "T", {T, 1}), 2, "max"}
%!    "factor_reduce",      {B, [3 2], [2 1]}
%!    "factor_reorder",     {B, [2 3 1]}
%!    "factor_normalize",   {struct("domain", [1 3], "sizes", [2 2], "T", [2 -0 0.5 1])}
%!    "factor_argmax",      {B}
%!    "spread_mul_full",    {T, S, full}
%!    "spread_div_full",    {T, S, full}
%!    "collapse_full",      {T, 0, full}
%!    "collapse_full",      {T, 1, full}
%!    "spread_mul_pattern", {T, S, pattern}
%!    "spread_div_pattern", {T, S, pattern}
%!    "collapse_pattern",   {T, 0, pattern}
%!    "collapse_pattern",   {T, true, int32(0)}
%!    "spread_mul_split",   {T, S, split}
%!    "spread_div_split",   {T, S, split}
%!    "collapse_split",     {T, 0, split}
%!    "collapse_split",     {T, -1, split}
%!    "build_fullmap",      {[1 2 3], [1 3], [2 3 2]}
%!    "build_patternmap",   {[1 2 3], [1 3], [2 3 2]}
%!    "build_splitmap",     {[1 2 3], [1 3], [2 3 2]}
%!    "offset_to_coords",   {[2 3 2], [1 6 12]}
%!    "coords_to_offset",   {[2 3 2], [1 1 1; 2 3 2]}
%!    "omegaup",            {[-1 -1/e -0 0 1 NaN payload() Inf]}
%!    "omegadown",          {[-0.1 -1/e 0 -0 0.5 NaN]}
%!    "omegaup_exparg",     {[0 1 -1 NaN payload() -Inf]}
%!    "omegadown_exparg",   {[1 2 0.5 NaN]}
%!    "network_sample",     {net, 5, 3}
%!    "network_write",      {net, fullfile(tempdir(), "potable_test_hosts.uai")}
%!    "network_write",      {net, fullfile(tempdir(), "potable_test_hosts.bif")}
%!  };
%!endfunction

## Every call of the table: {label, name, args, nargout}.
%!function t = call_table ()
%!  t = {};
%!  v = hostile ();
%!  valid = valid_calls ();
%!  for c = 1:rows (valid)
%!    [name, args] = valid{c, :};
%!    label = sprintf ("%s, valid call %d", name, c);
%!    for nout = 0:2
%!      t(end+1, :) = {sprintf("%s, nargout %d", label, nout), name, args, nout};
%!    endfor
%!    t(end+1, :) = {[label ", no arguments"], name, {}, 1};
%!    t(end+1, :) = {[label ", one argument short"], name, args(1:end-1), 1};
%!    t(end+1, :) = {[label ", one argument more"], name, [args, {1}], 1};
%!    for p = 1:numel (args)
%!      for h = 1:rows (v)
%!        a = args;
%!        a{p} = v{h, 2};
%!        t(end+1, :) = {sprintf("%s, argument %d: %s", label, p, v{h, 1}), name, a, 1};
%!      endfor
%!      if (isstruct (args{p}))
%!        for f = fieldnames (args{p}).'
%!          for h = 1:rows (v)
%!            a = args;
%!            a{p}(1).(f{1}) = v{h, 2};
%!            t(end+1, :) = {sprintf("%s, argument %d, field %s: %s", label, p, f{1}, v{h, 1}), name, a, 1};
%!          endfor
%!          a = args;
%!          a{p} = rmfield (a{p}, f{1});
%!          t(end+1, :) = {sprintf("%s, argument %d without field %s", label, p, f{1}), name, a, 1};
%!        endfor
%!        a = args;
%!        a{p} = [args{p}, args{p}];
%!        t(end+1, :) = {sprintf("%s, argument %d as a struct array", label, p), name, a, 1};
%!      endif
%!    endfor
%!  endfor
%!endfunction

## A value as class, shape and bits.
%!function k = canon (x)
%!  if (isstruct (x))
%!    k = {"struct", size(x), fieldnames(x)};
%!    for e = 1:numel (x)
%!      k{end+1} = cellfun (@canon, struct2cell (x(e)), "uniformoutput", false);
%!    endfor
%!  elseif (iscell (x))
%!    k = {"cell", size(x), cellfun(@canon, x, "uniformoutput", false)};
%!  elseif (isfloat (x))
%!    y = full (x(:));
%!    kind = ifelse_ (isa (x, "single"), "uint32", "uint64");
%!    k = {class(x), size(x), issparse(x), typecast(real (y), kind), typecast(imag (y), kind)};
%!  elseif (isinteger (x) || islogical (x) || ischar (x))
%!    k = {class(x), size(x), issparse(x), double(full (x(:)))};
%!  else
%!    k = {class(x), size(x)};
%!  endif
%!endfunction

%!function r = ifelse_ (c, a, b)
%!  if (c)
%!    r = a;
%!  else
%!    r = b;
%!  endif
%!endfunction

%!function o = outcome (f, args, nout)
%!  o = {"", {}, "", ""};
%!  try
%!    switch (nout)
%!      case 0
%!        o{1} = evalc ("f (args{:});");
%!      case 1
%!        o{1} = evalc ("r = f (args{:});");
%!        o{2} = canon (r);
%!      otherwise
%!        o{1} = evalc ("[r, q] = f (args{:});");
%!    endswitch
%!  catch err
%!    o{3} = err.identifier;
%!    o{4} = err.message;
%!  end_try_catch
%!endfunction

%!function o = run_table (t, want_ext)
%!  names = unique (t(:, 2));
%!  clear (names{:});
%!  fcn = struct ();
%!  for i = 1:numel (names)
%!    fcn.(names{i}) = str2func (names{i});
%!    file = functions (fcn.(names{i})).file;
%!    assert (! isempty (regexp (file, ['\' want_ext '$'], "once")), "%s resolves to %s", names{i}, file);
%!  endfor
%!  o = cell (rows (t), 1);
%!  for c = 1:rows (t)
%!    o{c} = outcome (fcn.(t{c, 2}), t{c, 3}, t{c, 4});
%!  endfor
%!endfunction

%!function [here, other, here_ext, other_ext] = builds ()
%!  here = fileparts (which ("spread_mul_full"));
%!  other = getenv ("POTABLE_OTHER_BUILD");
%!  [~, ~, here_ext] = fileparts (which ("spread_mul_full"));
%!  if (isempty (other))
%!    other = fullfile (fileparts (here), ifelse_ (strcmp (here_ext, ".oct"), "octave-mex", "octave"));
%!  endif
%!  other_ext = ifelse_ (strcmp (here_ext, ".oct"), ".mex", ".oct");
%!endfunction

%!test
%! [here, other, here_ext, other_ext] = builds ();
%! t = call_table ();
%! warning ("on", "all", "local");
%! warning ("off", "backtrace", "local");  # the two passes run from different lines
%! a = run_table (t, here_ext);
%! rmpath (here);
%! addpath (other);
%! unwind_protect
%!   b = run_table (t, other_ext);
%! unwind_protect_cleanup
%!   rmpath (other);
%!   addpath (here);
%!   clear (t{:, 2});
%! end_unwind_protect
%! bad = {};
%! for c = 1:rows (t)
%!   if (! isequal (a{c}, b{c}))
%!     bad{end+1} = sprintf ("%s:\n  %s gives %s [%s] %s\n  %s gives %s [%s] %s", t{c, 1}, here_ext, ...
%!                           a{c}{1}, a{c}{3}, a{c}{4}, other_ext, b{c}{1}, b{c}{3}, b{c}{4});
%!   endif
%! endfor
%! assert (isempty (bad), "%d of %d calls differ:\n%s", numel (bad), rows (t), strjoin (bad(1:min (end, 10)), "\n"));
%! ## the table reaches every outcome: results, warnings and errors
%! assert (any (cellfun (@(o) ! isempty (o{2}), a)));
%! assert (any (cellfun (@(o) ! isempty (strfind (o{1}, "warning: omegaup: Argument to omegaup out of range")), a)));
%! assert (numel (unique (cellfun (@(o) o{3}, a, "uniformoutput", false))) > 20);
