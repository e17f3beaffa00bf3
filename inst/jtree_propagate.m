% SPDX-License-Identifier: BSD-3-Clause

% JTREE_PROPAGATE  placeholder.  -*- texinfo -*-
% @deftypefn {} {} jtree_propagate ()
% placeholder
% @end deftypefn
