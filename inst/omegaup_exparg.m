% SPDX-License-Identifier: BSD-3-Clause

% OMEGAUP_EXPARG  Principal branch of the Lambert W function at exp(-a), element by element.  -*- texinfo -*-
% @deftypefn {} {@var{w} =} omegaup_exparg (@var{a})
% Principal branch of the Lambert W function at exp(-a), element by element.
%
% @var{w} is W0(exp (-a)) for each element of @var{a}, a real, full double
% array of any shape; the result is a double array of the same size.  Every
% real a is in the domain, so arguments far beyond the largest double
% (very negative a) and far below the smallest (large a) are reached:
% @code{omegaup_exparg (-1000)} is about 993, @code{omegaup_exparg (1000)}
% is 0.  @code{omegaup_exparg (0)} is the omega constant.  Every result
% is the correctly rounded value of the exact function at the exponential
% of the double argument: the double nearest W0(exp (-a)), exp (-a) taken
% exactly, not rounded first (subnormal and zero results included).  NaN
% and -Inf give NaN, without a warning.
%
% Errors: those of @code{omegaup}, with identifiers
% @code{potable:omegaup_exparg:@var{reason}}.
%
% @example
% @group
% omegaup_exparg ([0 -1 1 -1000])
%   @result{} ans =
%         0.5671     1.0000     0.2785   993.0992
% @end group
% @end example
%
% @seealso{omegaup, omegadown_exparg, omegadown}
% @end deftypefn

%!assert (omegaup_exparg ([0 -0 -1]), [0.5671432904097838 0.5671432904097838 1])
%!assert (omegaup_exparg (37), exp (-37), eps (exp (-37)))
%!assert (omegaup_exparg (1000), 0)
## agrees with omegaup where both reach, and solves w + log (w) = -a beyond
%!test
%! a = [-30 -3 -2.9 -0.5 0.5 5 36.9];
%! assert (omegaup_exparg (a), omegaup (exp (-a)), 4 * eps * omegaup (exp (-a)));
%! a = [-1e300 -1e10 -1000 -3];
%! w = omegaup_exparg (a);
%! assert (w + log (w), -a, 4 * eps * abs (a));
%!test
%! warning ("error", "potable:omegaup_exparg:outOfRange", "local");
%! assert (omegaup_exparg ([NaN -Inf]), [NaN NaN]);

%!error id=potable:omegaup_exparg:nargin omegaup_exparg (1, 2)
%!error id=potable:omegaup_exparg:notRealDouble omegaup_exparg (int32 (1))

%!demo
%! ## W0 of numbers beyond the range of doubles: exp (1000) and exp (1e6)
%! omegaup_exparg ([-1000 -1e6])
