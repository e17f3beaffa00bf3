% SPDX-License-Identifier: BSD-3-Clause

% JTREE_COMPILE  placeholder.  -*- texinfo -*-
% @deftypefn {} {} jtree_compile ()
% placeholder
% @end deftypefn
