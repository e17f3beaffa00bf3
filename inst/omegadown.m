% SPDX-License-Identifier: BSD-3-Clause

% OMEGADOWN  Lower branch W-1 of the Lambert W function, element by element.  -*- texinfo -*-
% @deftypefn {} {@var{w} =} omegadown (@var{x})
% Lower branch W-1 of the Lambert W function, element by element.
%
% @var{w} is the solution w <= -1 of w * exp (w) = x for each element of
% @var{x}, a real, full double array of any shape (empty included).  The
% result is a double array of the same size.  The domain is
% -1/e <= x <= 0: @code{omegadown (-1/e)} is exactly -1, and
% @code{omegadown (0)} (either sign) stands for the limit: -Inf in this
% Linux build, -1e100 in the Windows build.  Every other result is the
% correctly rounded value of the exact function at the double argument:
% the double nearest W-1(x), for subnormal arguments too.
%
% An element above 0, below -1/e, +Inf, -Inf or NaN gives NaN and one
% warning, in storage order, with the identifier
% @code{potable:omegadown:outOfRange} and the text "Argument to omegadown
% out of range: " followed by the value (12 significant digits).  Turned
% off, the warning costs nothing: its state is asked of Octave once per
% call.
%
% Errors: those of @code{omegaup}, with identifiers
% @code{potable:omegadown:@var{reason}}.
%
% @example
% @group
% omegadown ([-1/e -0.3 -0.1 0])
%   @result{} ans =
%         -1.0000   -1.7813   -3.5772      -Inf
% @end group
% @end example
%
% @seealso{omegadown_exparg, omegaup, omegaup_exparg}
% @end deftypefn

%!assert (omegadown (-1/e), -1)
%!assert (omegadown ([0 -0]), [-Inf -Inf])
%!assert (omegadown (-0.1), -3.577152063957297, 4 * eps)
## w * exp (w) = x across the range, shape kept
%!test
%! x = [-0.3678; -0.3; -0.02 - eps; -0.02; -1e-5; -1e-300];
%! w = omegadown (x);
%! assert (size (w), size (x));
%! assert (all (w <= -1));
%! assert (w .* exp (w), x, 4 * eps * (1 + abs (w)) .* abs (x));
%!assert (omegadown (-1e-305), -omegadown_exparg (-log (1e-305)))
%!warning <Argument to omegadown out of range: 0.5> omegadown (0.5);
%!test
%! warning ("off", "potable:omegadown:outOfRange", "local");
%! assert (omegadown ([-0.5 0.5 Inf -Inf NaN -0.1]), [NaN NaN NaN NaN NaN omegadown(-0.1)]);
## correctly rounded where the exact value lies near a midpoint between
## two doubles (these came out on the wrong side once)
%!assert (omegadown ([-0.3678327882194626 -0.3678142922311366 -0.3643866264297496]), [-1.016010986214434 -1.0189389301538423 -1.144560777448743])

%!error id=potable:omegadown:nargin omegadown ()
%!error id=potable:omegadown:nargout [a, b] = omegadown (-0.1);
%!error id=potable:omegadown:notRealDouble omegadown ({-0.1})

%!demo
%! ## both real branches meet at -1/e
%! x = linspace (-1/e, -0.01, 6);
%! [omegaup(x); omegadown(x)]
