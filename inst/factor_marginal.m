% SPDX-License-Identifier: BSD-3-Clause

% FACTOR_MARGINAL  Marginal of a potential onto a subset of its variables, by sum or maximum.  -*- texinfo -*-
% @deftypefn  {} {@var{m} =} factor_marginal (@var{rec}, @var{domain})
% @deftypefnx {} {@var{m} =} factor_marginal (@var{rec}, @var{domain}, @var{maxflag})
% Marginal of a potential onto a subset of its variables, by sum or maximum.
%
% @var{rec} is a potential record, as @code{factor_product} takes it: a
% struct with @code{domain} (variable identifiers, any real doubles,
% compared exactly), @code{sizes} (their state counts, truncated toward
% zero, in the order of @code{domain}) and @code{T} (the table of
% @code{prod (sizes)} real doubles, the first variable fastest).  Only
% element 1 of a struct array is read.  @var{domain} lists the variables to
% keep, each one of @code{@var{rec}.domain}, once; it may be empty.
% @var{maxflag} (default 0) is a real numeric or logical scalar, truncated:
% 0 sums the other variables out, anything else takes the maximum over
% them.
%
% The result @var{m} is a copy of @var{rec} (its other fields included)
% over the kept variables: @code{@var{m}.domain} lists them in the order
% they take in @code{@var{rec}.domain}, whatever order @var{domain} gives,
% @code{@var{m}.sizes} follows it, and @code{@var{m}.T} is a column of
% @code{prod (@var{m}.sizes)} cells laid out in that order.  This is the
% layout every two-table function reads a small table in, so @var{m} can be
% passed straight back as the small record of @code{factor_product} or
% @code{factor_quotient} with @var{rec}, and @code{@var{m}.T} to the map
% kernels with a map of the pair.  An empty @var{domain} gives the 1-by-1
% total (or maximum) over a record with an empty domain.  The input is never
% changed.
%
% The work is done by @code{build_splitmap} and @code{collapse_split}, so
% the sum adds each block's cells in storage order.  Unlike the collapses,
% the maximum of a block whose cells are all negative is its largest cell
% (the collapses start from 0 or -1e-20); those blocks are taken in plain
% Octave.  Checking the arguments and building the map cost a fixed
% quarter of a millisecond or so in Octave's interpreter: to marginalise
% many tables of the same pair of domains, build the split map once and
% call @code{collapse_split} (or any collapse) with it.
%
% Traps:
% @itemize
% @item
% @code{@var{m}.T} is laid out in @code{@var{rec}}'s variable order: to get
% a table over another order, reshape it to @code{@var{m}.sizes} and
% @code{permute} it.
% @item
% @code{@var{m}.T} is a column whatever the shape of @code{@var{rec}.T}.
% @end itemize
%
% Errors (identifier @code{potable:factor_marginal:@var{reason}}):
% @code{nargin}; @code{notStruct};
% @code{missingField}; @code{notRealDouble} (a field of @var{rec} or
% @var{domain} not a real full double array); @code{badSize} (a state count
% below 1 or beyond the 32-bit range, or fewer sizes than variables);
% @code{tableSize} (@code{T} does not hold @code{prod (sizes)} cells);
% @code{repeatedId} (a variable listed twice in either domain);
% @code{notInDomain} (a kept variable not in the record's domain);
% @code{badFlag} (@var{maxflag} not a real scalar, or NaN).
%
% @example
% @group
% pab = struct ("domain", [1 2], "sizes", [2 3], "T", 1:6);
% pb = factor_marginal (pab, 2)
%   @result{} pb =
%         scalar structure containing the fields:
%           domain = 2
%           sizes = 3
%           T =
%              3
%              7
%             11
% @end group
% @end example
%
% @seealso{factor_product, factor_quotient, build_splitmap, collapse_split}
% @end deftypefn

function m = factor_marginal (rec, domain, maxflag)
  % Plain MATLAB-compatible code: the function runs in either host.  The
  % checks of the usual call are a few builtin calls; finding which
  % argument failed is left to the error paths.
  if (nargin < 2 || nargin > 3)
    error ('potable:factor_marginal:nargin', 'factor_marginal: takes 2 or 3 input arguments (rec, domain, maxflag)');
  end
  if (nargin < 3)
    maxflag = 0;
  end
  if (~ (isstruct (rec) && ~ isempty (rec) && isfield (rec, 'domain') && isfield (rec, 'sizes') && isfield (rec, 'T')))
    bad_record (rec);
  end
  m = rec(1);
  ids = m.domain;
  T = m.T;
  if (~ (isa (ids, 'double') && isa (m.sizes, 'double') && isa (T, 'double') && isa (domain, 'double') ...
         && isreal (ids) && isreal (m.sizes) && isreal (T) && isreal (domain) ...
         && ~ issparse (ids) && ~ issparse (m.sizes) && ~ issparse (T) && ~ issparse (domain)))
    not_plain ({ids, m.sizes, T, domain}, {'the record''s domain', 'the record''s sizes', 'the record''s T', 'the domain'});
  end
  if (~ (isscalar (maxflag) && (isnumeric (maxflag) || islogical (maxflag)) && isreal (maxflag)))
    error ('potable:factor_marginal:badFlag', ...
           'factor_marginal: the max flag must be a real numeric or logical scalar, got a %s', described (maxflag));
  end
  if (isnan (maxflag))
    error ('potable:factor_marginal:badFlag', ...
           'factor_marginal: the max flag is NaN; expected 0 for the sum or 1 for the maximum');
  end

  n = numel (ids);
  if (numel (m.sizes) < n)
    error ('potable:factor_marginal:badSize', 'factor_marginal: the record lists %s but only %s', ...
           counted (n, 'variable'), counted (numel (m.sizes), 'size'));
  end
  sizes = reshape (fix (m.sizes(1:n)), 1, n);   % state counts, truncated toward zero
  if (~ all (sizes >= 1 & sizes <= 2147483647))
    bad_size (m.sizes, sizes);
  end
  if (numel (T) ~= prod (sizes))
    error ('potable:factor_marginal:tableSize', 'factor_marginal: the record''s T has %s but its sizes give %d', ...
           counted (numel (T), 'cell'), prod (sizes));
  end
  if (n > 1 && any (diff (sort (ids(:))) == 0))
    repeated (ids, 'the record''s domain');
  end
  if (numel (domain) > 1 && any (diff (sort (domain(:))) == 0))
    repeated (domain, 'the domain');
  end
  at = zeros (1, numel (domain));
  for k = 1:numel (domain)
    j = find (ids == domain(k), 1);
    if (isempty (j))
      error ('potable:factor_marginal:notInDomain', ...
             'factor_marginal: variable %s of the domain (entry %d) is not in the record''s domain', ...
             num2str (domain(k)), k);
    end
    at(k) = j;
  end

  % The builders take identifiers 1 .. n with sizes by identifier: the
  % record's positions are such identifiers, and sorting the kept ones
  % lays the marginal out in the record's order.
  keep = sort (at);
  map = build_splitmap (1:n, keep, sizes);
  R = collapse_split (T, maxflag, map);
  if (fix (maxflag) ~= 0)
    % The kernel's maximum starts from -1e-20, so exactly the blocks whose
    % cells all lie below it come out as -1e-20: take their largest cell.
    low = find (R == -1e-20);
    if (~ isempty (low))
      starts = double (map.small(low));
      cells = bsxfun (@plus, starts(:), double (reshape (map.diff, 1, []))) + 1;
      R(low) = max (T(cells), [], 2);
    end
  end
  m.domain = m.domain(keep);
  m.sizes = m.sizes(keep);
  m.T = R;
end

function bad_record (rec)
  if (~ isstruct (rec) || isempty (rec))
    error ('potable:factor_marginal:notStruct', 'factor_marginal: the record must be a non-empty struct, got a %s', ...
           described (rec));
  end
  fields = {'domain', 'sizes', 'T'};
  missing = fields(~ isfield (rec, fields));
  error ('potable:factor_marginal:missingField', 'factor_marginal: the record has no field ''%s''', missing{1});
end

function not_plain (values, names)
  for i = 1:numel (values)
    x = values{i};
    if (~ (isa (x, 'double') && isreal (x) && ~ issparse (x)))
      error ('potable:factor_marginal:notRealDouble', ...
             'factor_marginal: %s must be a real full double array, got a %s', names{i}, described (x));
    end
  end
end

function bad_size (given, sizes)
  i = find (~ (sizes >= 1 & sizes <= 2147483647), 1);
  if (~ (sizes(i) >= 1))
    error ('potable:factor_marginal:badSize', ...
           'factor_marginal: size %s of the record (entry %d) is not a state count of at least 1', ...
           num2str (given(i)), i);
  end
  error ('potable:factor_marginal:badSize', ...
         'factor_marginal: size %s of the record (entry %d) is beyond the 32-bit range of a state count', ...
         num2str (given(i)), i);
end

function repeated (ids, what)
  for k = 2:numel (ids)
    j = find (ids(1:k-1) == ids(k), 1);
    if (~ isempty (j))
      error ('potable:factor_marginal:repeatedId', ...
             'factor_marginal: %s lists variable %s twice (entries %d and %d)', what, num2str (ids(k)), j, k);
    end
  end
end

function s = counted (n, noun)
  s = sprintf ('%d %s', n, noun);
  if (n ~= 1)
    s = [s 's'];
  end
end

function s = described (x)
  dims = sprintf ('%dx', size (x));
  s = sprintf ('%s %s', dims(1:end-1), class (x));
end

%!shared pabc
%! pabc = struct ("domain", [1 2 3], "sizes", [2 3 2], "T", 1:12, "note", "kept");

## against sums and maxima over the dropped dimensions of the reshaped table
%!test
%! T = reshape (pabc.T, 2, 3, 2);
%! cases = {[1 3], [1 3], sum(T, 2)(:);
%!          [3 1], [1 3], sum(T, 2)(:);
%!          2,     2,     sum(sum (T, 1), 3)(:);
%!          [2 3], [2 3], sum(T, 1)(:);
%!          [],    zeros(1, 0), sum(T(:));
%!          [3 2 1], [1 2 3], T(:)};
%! for i = 1:rows (cases)
%!   m = factor_marginal (pabc, cases{i, 1});
%!   assert (m.domain, cases{i, 2});
%!   assert (m.sizes, pabc.sizes(ismember (pabc.domain, cases{i, 2})));
%!   assert (m.T, cases{i, 3});
%!   assert (m.note, "kept");
%! end
%!test
%! T = reshape (pabc.T, 2, 3, 2);
%! assert (factor_marginal (pabc, [1 3], 1).T, max (T, [], 2)(:));
%! assert (factor_marginal (pabc, 2, true).T, max (max (T, [], 1), [], 3)(:));

## the marginal is the small record factor_product pairs with the big one
%!test
%! p = struct ("domain", [7 -2 0.5], "sizes", [2 3 2], "T", rand (1, 12));
%! m = factor_marginal (p, [0.5 7]);
%! assert (m.domain, [7 0.5]);
%! assert (factor_product (p, m).T, p.T .* m.T([1 2 1 2 1 2 3 4 3 4 3 4]).', eps);

## the maximum of an all-negative block is its largest cell, not the kernel's start
%!test
%! logT = log ([0.1 0.3 0.2 0.4 0.6 2]);
%! p = struct ("domain", [1 2], "sizes", [2 3], "T", logT);
%! assert (factor_marginal (p, 2, 1).T, max (reshape (logT, 2, 3), [], 1).');
%! assert (factor_marginal (p, 1, 1).T, max (reshape (logT, 2, 3), [], 2));
%! assert (factor_marginal (p, [], 1).T, log (2));
%! ## blocks just below 0, at the kernel's start value and mixed
%! q = struct ("domain", [1 2], "sizes", [2 4], "T", [-1e-30 -2 -1e-20 -3 -5 0 -4 1e-300]);
%! assert (factor_marginal (q, 2, 1).T, [-1e-30; -1e-20; 0; 1e-300]);

## a record over no variable, sizes truncated, element 1 of a struct array
%!assert (factor_marginal (struct ("domain", [], "sizes", [], "T", 5), []).T, 5)
%!assert (factor_marginal (struct ("domain", [1 2], "sizes", [2.5 2], "T", 1:4), 2).T, [3; 7])
%!assert (factor_marginal ([pabc, pabc], 3).T, [21; 57])

%!error <takes 2 or 3 input arguments> factor_marginal (pabc)
%!error id=potable:factor_marginal:notStruct factor_marginal (1:4, 1)
%!error id=potable:factor_marginal:missingField factor_marginal (struct ("domain", 1, "sizes", 2), 1)
%!error id=potable:factor_marginal:notRealDouble factor_marginal (pabc, int32 (1))
%!error id=potable:factor_marginal:notRealDouble factor_marginal (struct ("domain", 1, "sizes", 2, "T", single ([1 2])), 1)
%!error <size 0.5 of the record \(entry 2\) is not a state count> factor_marginal (struct ("domain", [1 2], "sizes", [2 0.5], "T", 1:2), 1)
%!error <the record lists 2 variables but only 1 size> factor_marginal (struct ("domain", [1 2], "sizes", 2, "T", 1:2), 1)
%!error <the record's T has 5 cells but its sizes give 12> factor_marginal (struct ("domain", [1 2 3], "sizes", [2 3 2], "T", 1:5), 1)
%!error <the record's domain lists variable 1 twice \(entries 1 and 3\)> factor_marginal (struct ("domain", [1 2 1], "sizes", [2 3 2], "T", 1:12), 1)
%!error <the domain lists variable 3 twice \(entries 1 and 2\)> factor_marginal (pabc, [3 3])
%!error <variable 4 of the domain \(entry 2\) is not in the record's domain> factor_marginal (pabc, [1 4])
%!error id=potable:factor_marginal:badFlag factor_marginal (pabc, 1, NaN)
%!error id=potable:factor_marginal:badFlag factor_marginal (pabc, 1, "max")

%!demo
%! ## P(A, B, C) built from P(A), P(B | A) and P(C | B), then the
%! ## marginal P(C) and the max-marginal over A and C
%! joint = struct ("domain", [1 2 3], "sizes", [2 2 2], "T", ones (1, 8));
%! joint = factor_product (joint, struct ("domain", 1, "sizes", 2, "T", [0.3 0.7]));
%! joint = factor_product (joint, struct ("domain", [1 2], "sizes", [2 2], "T", [0.9 0.2 0.1 0.8]));
%! joint = factor_product (joint, struct ("domain", [2 3], "sizes", [2 2], "T", [0.6 0.1 0.4 0.9]));
%! pc = factor_marginal (joint, 3)
%! best_ac = factor_marginal (joint, [3 1], 1)
