% SPDX-License-Identifier: BSD-3-Clause

function queries = jt_random_queries (net, count, observed)
  % Evidence for count queries, one per row: observed variables drawn at
  % random, each set to a random state; 0 where a variable is unobserved.
  % The caller seeds rand.
  queries = zeros (count, numel (net.sizes));
  for q = 1:count
    seen = randperm (numel (net.sizes), observed);
    queries(q, seen) = arrayfun (@(v) randi (net.sizes(v)), seen);
  end
end
