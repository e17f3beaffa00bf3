% SPDX-License-Identifier: BSD-3-Clause

## The Lambert W modules in GNU Octave: messages, warnings and values as
## Octave shows them.

## argument checks, in the order they are made
%!error <takes 1 input argument> omegaup ()
%!error <takes 1 input argument> omegaup (1, 2)
%!error <takes 1 input argument> [a, b] = omegadown (1, 2)
%!error <outputs one result> [a, b] = omegaup_exparg (1)
%!error <1st arg must be a real non-sparse matrix> omegaup (single (1))
%!error <1st arg must be a real non-sparse matrix> omegaup_exparg (int32 (1))
%!error <1st arg must be a real non-sparse matrix> omegadown (true)
%!error <1st arg must be a real non-sparse matrix> omegadown_exparg ("2")
%!error <1st arg must be a real non-sparse matrix> omegaup ({1})
%!error <1st arg must be a real non-sparse matrix> omegaup (struct ("x", 1))
%!error <1st arg must be a real non-sparse matrix> omegadown (sparse (-0.1))
%!error <1st arg must be a real non-sparse matrix> omegadown_exparg (complex (2, 0))

%!test
%! for m = {"omegaup", "omegaup_exparg", "omegadown", "omegadown_exparg"}
%!   for bad = {single(2), uint8(2), int64(2), true, "x", {2}, struct(), sparse(2), 2i}
%!     try
%!       feval (m{1}, bad{1});
%!       error ("no error from %s", m{1});
%!     catch err
%!       assert (err.message, [m{1} ": 1st arg must be a real non-sparse matrix."]);
%!       assert (err.identifier, ["potable:" m{1} ":notRealDouble"]);
%!     end_try_catch
%!   endfor
%! endfor

## shapes
%!assert (size (omegaup (zeros (0, 3))), [0 3])
%!assert (size (omegadown_exparg (zeros (3, 0, 2))), [3 0 2])
%!assert (size (omegaup_exparg (ones (2, 3, 4))), [2 3 4])
%!test
%! x = reshape (linspace (-0.35, -0.01, 24), 2, 3, 4);
%! w = omegadown (x);
%! assert (size (w), [2 3 4]);
%! assert (w(2, 3, 4), omegadown (x(2, 3, 4)));
%! assert (w .* exp (w), x, -1e-14);
%!test
%! omegaup (2);            # no output requested: the result still lands in ans
%! assert (ans, omegaup (2));

## warnings: one per out-of-range element, in storage order, NaN in its place
## (the regexp keeps the warnings that evalc captured and drops the
## backtraces Octave adds to them inside test blocks)
%!test
%! lastwarn ("");
%! w = omegaup (-0.5);
%! assert (isnan (w));
%! [msg, id] = lastwarn ();
%! assert (msg, "omegaup: Argument to omegaup out of range: -0.5");
%! assert (id, "potable:omegaup:outOfRange");
%!test
%! out = evalc ("w = omegadown ([0.5, -0.1, -Inf, 0, NaN, 1e20]);");
%! assert (regexp (out, 'warning: \w+: Argument to [^\n]*', "match"),
%!         {"warning: omegadown: Argument to omegadown out of range: 0.5", ...
%!          "warning: omegadown: Argument to omegadown out of range: -inf", ...
%!          "warning: omegadown: Argument to omegadown out of range: nan", ...
%!          "warning: omegadown: Argument to omegadown out of range: 1e+20"});
%! assert (isnan (w), logical ([1 0 1 0 1 1]));
%! assert (w(4), -Inf);
%!test
%! out = evalc ("w = omegadown_exparg ([2, 0.5, 1, -Inf]);");
%! assert (regexp (out, 'warning: \w+: Argument to [^\n]*', "match"),
%!         {"warning: omegadown_exparg: Argument to omegadown_exparg out of range: 0.5", ...
%!          "warning: omegadown_exparg: Argument to omegadown_exparg out of range: -inf"});
%! assert (w(3), 1);
%!test
%! # every real argument is in range: NaN and -Inf give NaN without a warning
%! out = evalc ("w = omegaup_exparg ([NaN, -Inf, 0]);");
%! assert (out, "");
%! assert (w, [NaN, NaN, 0.5671432904097838]);
%!test
%! x = exp (linspace (-700, 700, 1000));
%! x([1 200 999]) = [-1 -2 -3];
%! out = evalc ("w = omegaup (x);");
%! assert (regexp (out, 'warning: \w+: Argument to [^\n]*', "match"),
%!         {"warning: omegaup: Argument to omegaup out of range: -1", ...
%!          "warning: omegaup: Argument to omegaup out of range: -2", ...
%!          "warning: omegaup: Argument to omegaup out of range: -3"});
%! assert (find (isnan (w)), [1 200 999]);

## values
%!assert (omegaup (0), 0)
%!assert (omegaup (-0.36787944117144233), -1)
%!assert (omegaup (1), 0.5671432904097838)
%!assert (omegaup ([-0.1, exp(1), 10, 1e300, realmax]),
%!        [-0.11183255915896297, 1, 1.7455280027406994, 684.2472086297608, 703.2270331047702], -4 * eps)
%!assert (isnan (omegaup (Inf)))
%!assert (omegaup_exparg ([0, -1, 1, -3, -1000, 1000]),
%!        [0.5671432904097838, 1, 0.2784645427610738, 2.207940031569323, 993.0991694723891, 0], -4 * eps)
%!assert (omegaup_exparg (-1e300), 1e300, -eps)
%!assert (omegadown (0), -Inf)
%!assert (omegadown (-0), -Inf)
%!assert (omegadown (-0.36787944117144233), -1)
%!assert (omegadown ([-0.3, -0.1, -0.02, -1e-300, -1e-305, -realmin*eps]),
%!        [-1.7813370234216277, -3.577152063957297, -5.6423179749764945, -697.3227762954601, ...
%!         -708.8521002646615, -751.0615595398791], -4 * eps)
%!assert (omegadown_exparg ([1, 2, 20, 700]), [1, 3.1461932206205825, 23.141633302801036, 706.5604087026486], -4 * eps)
%!assert (omegadown_exparg ([7e17, Inf]), [7e17, Inf])
%!test
%! # each is the inverse of its equation across its domain
%! x = [-0.3, -0.01, 0.5, 3, 1e5, 1e20];
%! w = omegaup (x);
%! assert (w .* exp (w), x, -1e-13);
%! a = [-50, -3, 0, 5, 30, 36.9];
%! w = omegaup_exparg (a);
%! assert (w + log (w), -a, 1e-13);
%! a = [1.5, 10, 25, 1e5];
%! w = omegadown_exparg (a);
%! assert (w - log (w), a, -1e-13);
