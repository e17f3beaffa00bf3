% SPDX-License-Identifier: BSD-3-Clause

% OMEGAUP  Principal branch W0 of the Lambert W function, element by element.  -*- texinfo -*-
% @deftypefn {} {@var{w} =} omegaup (@var{x})
% Principal branch W0 of the Lambert W function, element by element.
%
% @var{w} is the solution w >= -1 of w * exp (w) = x for each element of
% @var{x}, a real, full double array of any shape (empty included).  The
% result is a double array of the same size.  The domain is x >= -1/e:
% @code{omegaup (-1/e)} is exactly -1, @code{omegaup (0)} is 0,
% @code{omegaup (1)} the omega constant 0.5671432904097838.  Every
% argument up to the largest double is taken, and every result is the
% correctly rounded value of the exact function at the double argument:
% the double nearest W0(x) (@code{omegaup (realmax)} is
% 703.2270331047702).  Use @code{omegaup_exparg} for arguments beyond
% the range of doubles, given by their logarithm: W0(e^1000) is
% @code{omegaup_exparg (-1000)}; for an argument inside the range,
% @code{omegaup} is the more accurate, since @code{-log (@var{x})} is
% already rounded.
%
% An element below -1/e, -Inf or NaN gives NaN and one warning, in storage
% order, with the identifier @code{potable:omegaup:outOfRange} and the
% text "Argument to omegaup out of range: " followed by the value (12
% significant digits).  +Inf gives NaN without a warning.  Turned off
% (@code{warning ("off", "potable:omegaup:outOfRange")}), the warning
% costs nothing: its state is asked of Octave once per call.
%
% Errors (identifier @code{potable:omegaup:@var{reason}}): @code{nargin}
% "takes 1 input argument."; @code{nargout} "outputs one result.";
% @code{notRealDouble} "1st arg must be a real non-sparse matrix." (single,
% integer, logical, char, cell, struct, sparse or complex arguments).
%
% @example
% @group
% omegaup ([-1/e 0 1 10])
%   @result{} ans =
%         -1.0000        0   0.5671   1.7455
% @end group
% @end example
%
% @seealso{omegaup_exparg, omegadown, omegadown_exparg}
% @end deftypefn

%!assert (omegaup ([-1/e 0 -0 1]), [-1 0 0 0.5671432904097838])
%!assert (omegaup (e), 1, eps)
%!assert (omegaup (zeros (0, 3)), zeros (0, 3))
## w * exp (w) = x across the range, shape kept
%!test
%! x = reshape ([-0.3678 -0.2 -1e-3 1e-10 0.5 2 10 1e5 1e15], 3, 1, 3);
%! w = omegaup (x);
%! assert (size (w), size (x));
%! assert (w .* exp (w), x, 4 * eps * (1 + abs (w)) .* abs (x));
%!assert (omegaup (1e300), 684.2472086297608, 1e-12)
%!assert (omegaup (realmax), 703.2270331047702, 1e-12)
## above e^40 omegaup agrees with omegaup_exparg of the argument's logarithm
## (which is rounded, so to an ulp or so)
%!test
%! x = [exp(40)*(1 + eps) logspace(18, 308, 200) realmax];
%! assert (omegaup (x), omegaup_exparg (-log (x)), -2 * eps);
## outside the domain: NaN and one warning per element
%!warning <Argument to omegaup out of range: -0.5> omegaup (-0.5);
%!warning id=potable:omegaup:outOfRange omegaup (-Inf);
%!test
%! warning ("off", "potable:omegaup:outOfRange", "local");
%! lastwarn ("");
%! assert (omegaup ([1 -1 NaN Inf]), [0.5671432904097838 NaN NaN NaN]);
%! assert (lastwarn (), "");
%!test
%! warning ("error", "potable:omegaup:outOfRange", "local");
%! fail ("omegaup ([1 -1])", "out of range: -1");
## correctly rounded where the exact value lies near a midpoint between
## two doubles (these came out on the wrong side once)
%!assert (omegaup ([-0.3677484661802942 -0.3677591013541093]), [-0.9735501505215496 -0.9746375359544893])

%!error id=potable:omegaup:nargin omegaup ()
%!error <takes 1 input argument.> omegaup (1, 2)
%!error <outputs one result.> [a, b] = omegaup (1);
%!error id=potable:omegaup:notRealDouble omegaup (single (1))
%!error <1st arg must be a real non-sparse matrix.> omegaup (1i)
%!error <1st arg must be a real non-sparse matrix.> omegaup (sparse (1))

%!demo
%! ## W0 solves w * exp (w) = x
%! x = [-1/e -0.2 0 1 10 100];
%! w = omegaup (x)
%! w .* exp (w) - x
