% SPDX-License-Identifier: BSD-3-Clause

% potable: discrete potentials, index-map table kernels, index conversion and Lambert W
%
% Potentials (structs with fields domain, sizes, T)
%   factor_product     - Product of a potential and a potential over a subset of its variables.
%   factor_quotient    - Quotient of a potential by a potential over a subset of its variables.
%
% Potentials matched by identifier (any variables, any orders)
%   factor_multiply    - Product of two potentials over the union of their domains.
%   factor_divide      - Quotient of a potential by a potential over some of its variables, in any order.
%   factor_marginal    - Marginal of a potential onto a subset of its variables, by sum, maximum or log-sum-exp.
%   factor_reduce      - Slice of a potential at observed states of some of its variables.
%   factor_reorder     - The same potential over its variables in a given order.
%   factor_normalize   - A potential divided by the sum of its table, and the sum.
%   factor_argmax      - The most likely assignment of a potential's variables, and its value.
%
% Index maps
%   build_fullmap      - Full index map of a table onto a smaller table over a subset of its variables.
%   build_patternmap   - Pattern map (the offsets of one block) of a table onto a smaller one.
%   build_splitmap     - Split map (block starts and offsets) of a table onto a smaller one.
%
% Table kernels through a full map
%   spread_mul_full    - Multiply a table by a smaller one through a full map.
%   spread_div_full    - Divide a table by a smaller one through a full map.
%   collapse_full      - Marginalise a table onto a smaller one through a full map, by sum or maximum.
%
% Table kernels through a pattern map
%   spread_mul_pattern - Multiply a table by a smaller one through a pattern map.
%   spread_div_pattern - Divide a table by a smaller one through a pattern map.
%   collapse_pattern   - Marginalise a table onto a smaller one through a pattern map, by sum or maximum.
%
% Table kernels through a split map
%   spread_mul_split   - Multiply a table by a smaller one through a split map.
%   spread_div_split   - Divide a table by a smaller one through a split map.
%   collapse_split     - Marginalise a table onto a smaller one through a split map, by sum or maximum.
%
% Linear indices and subscripts
%   offset_to_coords   - Subscripts of linear indices into a table, one row per index.
%   coords_to_offset   - Linear indices of rows of subscripts into a table, as a column.
%
% Lambert W
%   omegaup            - Principal branch W0 of the Lambert W function, element by element.
%   omegaup_exparg     - Principal branch of the Lambert W function at exp(-a), element by element.
%   omegadown          - Lower branch W-1 of the Lambert W function, element by element.
%   omegadown_exparg   - Negated lower branch of the Lambert W function at -exp(-a), element by element.
%
% Networks
%   network_read       - A network read from a BIF, XMLBIF, Hugin NET or UAI file.
%
% Exact inference (junction tree)
%   jtree_compile      - Compile a network into a junction tree with its prior clique tables.
%   jtree_propagate    - Posteriors and log P(evidence), or the most probable explanation, in one call.
%   jtree_marginal     - Joint posterior of a set of variables given evidence, as a record.
%
% Networks
%   network_create     - A Bayesian network built in code from names, states, parents and CPTs.
%   network_write      - Write a network as a BIF or UAI file.
%   network_sample     - Complete cases of a Bayesian network by forward sampling.
%   network_evidence   - Evidence rows of 1-based states from name/state pairs or a UAI evidence file.
%   network_dot        - Draw a network or a compiled junction tree as Graphviz DOT, PNG or SVG.
