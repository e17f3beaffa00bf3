% SPDX-License-Identifier: BSD-3-Clause

% JTREE_MARGINAL  placeholder.  -*- texinfo -*-
% @deftypefn {} {} jtree_marginal ()
% placeholder
% @end deftypefn
