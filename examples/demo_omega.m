% SPDX-License-Identifier: BSD-3-Clause

## demo_omega: the two real branches of the Lambert W function, the inverse
## of w*exp(w), element by element (assumes build/octave is on the path).

printf ("W0 and W-1 at a few arguments, and the check w*exp(w):\n");
x = [-0.3, -0.1, -0.01];
up = omegaup (x);
down = omegadown (x);
printf ("  %8s %22s %22s %12s %12s\n", "x", "omegaup(x)", "omegadown(x)", "up*e^up", "down*e^down");
for k = 1:numel (x)
  printf ("  %8.3g %22.17g %22.17g %12.6g %12.6g\n", x(k), up(k), down(k),
          up(k) * exp (up(k)), down(k) * exp (down(k)));
endfor

printf ("\nSpecial points: omegaup(1) = %.16g (the omega constant), omegaup(-1/e) = %g, omegadown(0) = %g\n",
        omegaup (1), omegaup (-0.36787944117144233), omegadown (0));

printf ("\nArguments beyond the doubles, through an exponential:\n");
printf ("  omegaup_exparg(-1e6) = W0(e^1e6)       = %.17g\n", omegaup_exparg (-1e6));
printf ("  omegadown_exparg(1e6) = -W-1(-e^-1e6)  = %.17g\n", omegadown_exparg (1e6));

printf ("\nAny shape; an argument outside the domain warns and gives NaN:\n");
w = omegaup ([1 2; -1 10])
