% SPDX-License-Identifier: BSD-3-Clause

## -*- texinfo -*-
## @deftypefn {} {@var{net} =} asia_network ()
## The "chest clinic" network of Lauritzen and Spiegelhalter (1988): eight
## two-state variables, state 1 "yes" and state 2 "no".  @var{net} holds
## @code{names}, @code{sizes} (states per variable) and @code{cpts}, one
## potential per variable (see @code{cpt}).
## @end deftypefn

function net = asia_network ()
  net.names = {"asia", "smoke", "tub", "lung", "bronc", "either", "xray", "dysp"};
  [asia, smoke, tub, lung, bronc, either, xray, dysp] = deal (1, 2, 3, 4, 5, 6, 7, 8);
  net.sizes = 2 * ones (1, 8);
  yes = @(p) [p(:).'; 1 - p(:).'];      # P(yes), P(no) for each parent state
  pyes = @(p, varargin) reshape (yes (p), [2, varargin{:}]);
  net.cpts = {
    cpt(asia,   [],            net.sizes, yes (0.01))
    cpt(smoke,  [],            net.sizes, yes (0.5))
    cpt(tub,    asia,          net.sizes, yes ([0.05 0.01]))
    cpt(lung,   smoke,         net.sizes, yes ([0.1 0.01]))
    cpt(bronc,  smoke,         net.sizes, yes ([0.6 0.3]))
    cpt(either, [tub lung],    net.sizes, pyes ([1 1 1 0], 2, 2))     # tub or lung
    cpt(xray,   either,        net.sizes, yes ([0.98 0.05]))
    cpt(dysp,   [bronc either], net.sizes, pyes ([0.9 0.7 0.8 0.1], 2, 2))  # bronc fastest
  };
endfunction
