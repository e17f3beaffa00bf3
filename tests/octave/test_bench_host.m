% SPDX-License-Identifier: BSD-3-Clause

## The host benchmark's smoke run: every module against its Octave peer at
## small sizes, results compared, so the script cannot fall out of step with
## the modules.  No timing is judged here.

%!test
%! addpath (fullfile (fileparts (which ("test_bench_host")), "..", "..", "bench", "octave"));
%! out = evalc ('bench_host ("quick")');
%! assert (! isempty (strfind (out, "collapse_split max")));
%! ## the goal tables say where they were measured
%! assert (! isempty (regexp (out, "goals \\(worst[^\\n]*\\nCPU: \\S", "once")));
%! assert (! isempty (strfind (out, "coords_to_offset")));
%! assert (! isempty (strfind (out, "omegadown_exparg")));
%! assert (! isempty (strfind (out, "worst read ratio")));
%! ## every record function, checked against its peer, and its goals
%! assert (! isempty (regexp (out, "factor_argmax +NaN first", "once")));
%! assert (! isempty (strfind (out, "factor_marginal logsumexp")));
%! assert (! isempty (regexp (out, "any of them +times \\(a, b\\), 12 cells", "once")));
%! ## the record products and quotients with an operand out of order,
%! ## each checked against the same call in order
%! assert (! isempty (regexp (out, "\\(D, B\\) \\* \\(A, B, C, D\\) +oct", "once")));
%! assert (! isempty (regexp (out, "operand order +the same call in the result's order", "once")));
%! ## the inference engine against the plain-Octave tree, and its goals
%! assert (! isempty (regexp (out, "alarm +[0-9.e+]+ +[0-9.]+", "once")));
%! assert (! isempty (strfind (out, "inference engine goals")));
