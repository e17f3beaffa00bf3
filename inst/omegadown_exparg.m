% SPDX-License-Identifier: BSD-3-Clause

% OMEGADOWN_EXPARG  Negated lower branch of the Lambert W function at -exp(-a), element by element.  -*- texinfo -*-
% @deftypefn {} {@var{w} =} omegadown_exparg (@var{a})
% Negated lower branch of the Lambert W function at -exp(-a), element by
% element.
%
% @var{w} is -W-1(-exp (-a)) for each element of @var{a}, a real, full
% double array of any shape; the result, a double array of the same size,
% is at least 1.  The domain is a >= 1: @code{omegadown_exparg (1)} is
% exactly 1, large a stands for an argument of W-1 closer to 0 than the
% smallest double, and a above 6e17 (+Inf included) is returned as it is.
% Every result is the correctly rounded value of the exact function at the
% exponential of the double argument: the double nearest -W-1(-exp (-a)),
% exp (-a) taken exactly, not rounded first.
%
% An element below 1, -Inf or NaN gives NaN and one warning, in storage
% order, with the identifier @code{potable:omegadown_exparg:outOfRange} and
% the text "Argument to omegadown_exparg out of range: " followed by the
% value (12 significant digits).  Turned off, the warning costs nothing:
% its state is asked of Octave once per call.
%
% Errors: those of @code{omegaup}, with identifiers
% @code{potable:omegadown_exparg:@var{reason}}.
%
% @example
% @group
% omegadown_exparg ([1 2 20 700])
%   @result{} ans =
%           1.0000     3.1462    23.1416   706.5604
% @end group
% @end example
%
% @seealso{omegadown, omegaup_exparg, omegaup}
% @end deftypefn

%!assert (omegadown_exparg (1), 1)
%!assert (omegadown_exparg ([7e17 Inf]), [7e17 Inf])
## agrees with omegadown where both reach, and solves w - log (w) = a beyond
%!test
%! a = [1.5 2 10 19.9 20 100 700];
%! assert (omegadown_exparg (a), -omegadown (-exp (-a)), 8 * eps * omegadown_exparg (a));
%! a = [20 1e3 1e10 6e17];
%! w = omegadown_exparg (a);
%! assert (w - log (w), a, 4 * eps * a);
%!warning <Argument to omegadown_exparg out of range: 0.5> omegadown_exparg (0.5);
%!test
%! warning ("off", "potable:omegadown_exparg:outOfRange", "local");
%! assert (omegadown_exparg ([0.5 -Inf NaN 1]), [NaN NaN NaN 1]);

%!error id=potable:omegadown_exparg:nargin omegadown_exparg ()
%!error id=potable:omegadown_exparg:notRealDouble omegadown_exparg (true)

%!demo
%! ## W-1 at -exp(-1000), far closer to 0 than any double
%! -omegadown_exparg (1000)
