% SPDX-License-Identifier: BSD-3-Clause

function run_suite (name)
  % Runs the %! blocks of one suite file and exits non-zero on any failure,
  % so each suite is one test for ctest.
  [n, nmax] = test (name, "quiet", stdout);
  printf ("%s: %d of %d passed\n", name, n, nmax);
  if (nmax == 0 || n < nmax)
    exit (1);
  end
end
