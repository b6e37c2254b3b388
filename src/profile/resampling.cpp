// Resampling a scan onto the grid uniform in 1/d around its centroid, and laying the resampled
// profile into a circular Fourier table with its centre at the origin.
#include "profile/resampling.h"

#include <algorithm>
#include <cmath>

namespace granul {

namespace {

// A scan position splits into its integer part (truncated toward zero) and the fraction left,
// which has the sign of the position. Positions that are not finite or lie beyond any table
// (an arcsine past 1, a zero step) are refused, so nothing outside the scan is read.
bool split_position(float x, int& whole, float& frac) {
  if (!(std::fabs(x) < static_cast<float>(MAXTAB))) return false;
  whole = static_cast<int>(x);
  frac = x - static_cast<float>(whole);
  return true;
}

// Scan position, in steps from icen, of the grid point at 1/d = s; false outside the arcsine.
bool scan_position(float s, float WAVLEN, float theta0, float DTHETA, int& whole, float& frac) {
  const float arg = WAVLEN * s * 0.5f;
  if (!(std::fabs(arg) <= 1.0f)) return false;
  const float theta = std::asin(arg);
  return split_position((theta - theta0) / DTHETA, whole, frac);
}

int checked_centre(RunState& rs, int icen, int n) {
  const int centre = std::clamp(icen, 1, std::max(n, 1));
  if (centre != icen) {
    report(rs,
           "1X 'WARNING - THE RESAMPLING OF (' A12 ') WOULD BE CENTRED ON POINT ' I5 "
           "', OUTSIDE POINTS 1 TO ' I5 ': IT IS CENTRED ON POINT ' I5 ' INSTEAD.'",
           {rs.EMERGC.LABELS(rs.IO.IREF, 1), icen, n, centre});
  }
  return centre;
}

}  // namespace

void SSCALE(RunState& rs, Table<float, 2048>& p, const Table<float, 2048>& y, int icen, int n) {
  const int N = rs.EMERG.NFFT;
  const int h = N / 2;
  float* pv = p.first(N);  // entry i at pv[i - 1]
  std::fill(pv, pv + N, 0.0f);
  icen = checked_centre(rs, icen, n);
  const float* yv = y.first(n);
  const float WAVLEN = rs.RECRD2.WAVLEN;
  const float DTHETA = rs.RAD.DTHETA;
  const float s0 = static_cast<float>(icen) * rs.SSCAL.SDEL + rs.SSCAL.SBEG;
  const float theta0 = std::asin(s0 * WAVLEN * 0.5f);
  const float grid_step = rs.SZDATA.SSPAN(rs.IO.IREF) / static_cast<float>(N);
  p(h) = y(icen);  // the scan value of one-based index icen itself
  for (int k = 1; k <= h - 1; ++k) {
    const float ds = grid_step * static_cast<float>(k);
    int whole = 0;
    float f = 0.0f;
    // Right flank: between points j and j + 1.
    if (scan_position(s0 + ds, WAVLEN, theta0, DTHETA, whole, f)) {
      const int j = icen + whole;
      if (j >= 1 && j < n) pv[h + k - 1] = yv[j - 1] + f * (yv[j] - yv[j - 1]);
    }
    // Left flank: f is negative, between points j - 1 and j.
    if (scan_position(s0 - ds, WAVLEN, theta0, DTHETA, whole, f)) {
      const int j = icen + whole;
      if (j > 1 && j <= n) pv[h - k - 1] = yv[j - 1] + f * (yv[j - 1] - yv[j - 2]);
    }
  }
}

// For k < N/2, c(k) = p(N/2 - 1 + k) from the centre rightwards and c(N + 1 - k) = p(N/2 - k)
// leftwards; the entries between stay zero.
template <int M>
void SHIFT(const Table<float, 2048>& p, Table<Complex, M>& c, int N) {
  Complex* cv = c.first(N);  // entry k at cv[k - 1]
  const int h = N / 2;
  if (h < 2) {
    std::fill(cv, cv + N, Complex{});
    return;
  }
  const float* pv = p.first(N - 2);                                      // entry i at pv[i - 1]
  for (int i = 0; i < h - 1; ++i) cv[i] = Complex{pv[h - 1 + i], 0.0f};  // c(1..h-1)
  std::fill(cv + h - 1, cv + N - h + 1, Complex{});                      // c(h..N-h+1)
  for (int i = N - h + 1; i < N; ++i) cv[i] = Complex{pv[i - (N - h) - 1], 0.0f};
}

template void SHIFT<2048>(const Table<float, 2048>&, Table<Complex, 2048>&, int);
template void SHIFT<2049>(const Table<float, 2048>&, Table<Complex, 2049>&, int);

}  // namespace granul
