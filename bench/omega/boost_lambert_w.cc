// SPDX-License-Identifier: BSD-3-Clause
// Boost.Math's Lambert W as an Octave oct-file, for bench_host to time the
// modules against a compiled peer in the same Octave process.  Each form is
// the one bench_omega gives Boost, e^-a taken inside the loop:
//   boost_lambert_w (x, "omegaup")           lambert_w0 (x)
//   boost_lambert_w (a, "omegaup_exparg")    lambert_w0 (exp (-a))
//   boost_lambert_w (x, "omegadown")         lambert_wm1 (x)
//   boost_lambert_w (a, "omegadown_exparg")  -lambert_wm1 (-exp (-a))
#include <octave/oct.h>

#include <boost/math/special_functions/lambert_w.hpp>

#include <cmath>
#include <exception>
#include <string>

DEFUN_DLD (boost_lambert_w, args, ,
           "-*- texinfo -*-\n@deftypefn {} {@var{w} =} boost_lambert_w (@var{v}, @var{evaluator})\n"
           "Boost.Math's Lambert W in the form of the module @var{evaluator}, for benchmarks.\n@end deftypefn")
{
  if (args.length () != 2)
    print_usage ();
  const NDArray v = args(0).array_value ();
  const std::string form = args(1).string_value ();
  NDArray w (v.dims ());
  const double *pv = v.data ();
  double *pw = w.fortran_vec ();
  const octave_idx_type n = v.numel ();
  if (form != "omegaup" && form != "omegaup_exparg" && form != "omegadown" && form != "omegadown_exparg")
    error ("boost_lambert_w: unknown evaluator '%s'", form.c_str ());
  try
    {
      if (form == "omegaup")
        for (octave_idx_type i = 0; i < n; ++i) pw[i] = boost::math::lambert_w0 (pv[i]);
      else if (form == "omegaup_exparg")
        for (octave_idx_type i = 0; i < n; ++i) pw[i] = boost::math::lambert_w0 (std::exp (-pv[i]));
      else if (form == "omegadown")
        for (octave_idx_type i = 0; i < n; ++i) pw[i] = boost::math::lambert_wm1 (pv[i]);
      else
        for (octave_idx_type i = 0; i < n; ++i) pw[i] = -boost::math::lambert_wm1 (-std::exp (-pv[i]));
    }
  catch (const std::exception &e)   // Boost's domain errors
    {
      error ("boost_lambert_w: %s", e.what ());
    }
  return octave_value (w);
}
