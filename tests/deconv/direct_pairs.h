// Reflection pairs for the direct method as the pipeline hands them over: a reference line and
// the same line broadened, as background-corrected count rates with counting noise, and the
// scan geometry the resampling needs.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <sstream>

#include "control/run_state.h"

namespace granul::test {

struct PairShape {
  int N = 64;              // Fourier table length
  int NPTS = 50;           // scan points, fewer than N
  float ref_fwhm = 3.0f;   // full width at half maximum of the reference, scan steps
  float bro_fwhm = 8.0f;   // the same of the broadened line
  float peak = 10000.0f;   // peak counts above the background
  float shift = 0.0f;      // peak offset from the scan middle, scan steps
  std::uint32_t seed = 1;  // counting noise; 0 for none
};

// Pseudo-Voigt of unit height: half Lorentzian, half Gaussian of the same width.
inline double pseudo_voigt(double x, double fwhm) {
  const double u = 2.0 * x / fwhm;
  return 0.5 / (1.0 + u * u) + 0.5 * std::exp(-std::log(2.0) * u * u);
}

// A small deterministic generator of normal deviates (the same on every platform).
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : s_(seed) {}
  double normal() {
    const double u1 = (next() + 1.0) / 4294967297.0, u2 = next() / 4294967296.0;
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
  }

 private:
  double next() {
    s_ = s_ * 1664525u + 1013904223u;
    return static_cast<double>(s_);
  }
  std::uint32_t s_;
};

// Fills the run state with reflection 1 of a scan at 2-theta 38 degrees, CuKa1, 0.02-degree
// steps, counted for 1 s on a background of 100 counts that is then subtracted.
inline void load_pair(RunState& rs, const PairShape& s) {
  const float DEGRAD = 0.017453292f;
  rs.EMERG.NFFT = s.N;
  rs.EMERG.NHALF = s.N / 2;
  rs.IO.IREF = 1;
  rs.EMERGC.LABELS(1, 1) = "   1   1   1";
  rs.RECRD2.WAVLEN = 1.5406f;
  rs.RAD.THBEG = 19.0f * DEGRAD;
  rs.RAD.DTHETA = 0.01f * DEGRAD;
  rs.RAD.THEND = rs.RAD.THBEG + static_cast<float>(s.NPTS - 1) * rs.RAD.DTHETA;
  rs.SSCAL.SBEG = 2.0f * std::sin(rs.RAD.THBEG) / rs.RECRD2.WAVLEN;
  rs.SZDATA.SSPAN(1) = 2.0f * (std::sin(rs.RAD.THEND) - std::sin(rs.RAD.THBEG)) / rs.RECRD2.WAVLEN;
  rs.SSCAL.SDEL = rs.SZDATA.SSPAN(1) / static_cast<float>(s.NPTS - 1);
  rs.RECRD9.NPTS = s.NPTS;
  const double centre = 0.5 * (s.NPTS - 1) + s.shift;  // counted from 0
  Noise noise(s.seed);
  for (int i = 1; i <= s.NPTS; ++i) {
    const double x = (i - 1) - centre;
    double ref = s.peak * pseudo_voigt(x, s.ref_fwhm);
    double bro = s.peak * s.ref_fwhm / s.bro_fwhm * pseudo_voigt(x, s.bro_fwhm);
    if (s.seed != 0) {
      ref += std::sqrt(ref + 200.0) * noise.normal();  // peak and background, both counted
      bro += std::sqrt(bro + 200.0) * noise.normal();
    }
    rs.RECRD9.REFY(i) = static_cast<float>(ref);
    rs.RECRD9.BROY(i) = static_cast<float>(bro);
  }
  rs.CNTRD.ICENR = rs.CNTRD.ICENB = static_cast<int>(centre + 0.5);
  rs.IO.FWHMR = s.ref_fwhm * 0.02f * DEGRAD;
  rs.IO.FWHMB = s.bro_fwhm * 0.02f * DEGRAD;
}

// A run state with start values, the report in memory on unit 6 and the console on streams.
struct Session {
  std::istringstream in;
  std::ostringstream out;
  std::unique_ptr<RunState> rs = std::make_unique<RunState>(in, out);
  Session() {
    set_start_values(*rs);
    rs->IO.LUREP = 6;
    rs->units.open_memory(6, "R.GPN");
  }
};

}  // namespace granul::test
