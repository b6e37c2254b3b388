// Resampling a scan onto the grid uniform in 1/d around its centroid, and laying the resampled
// profile into a circular Fourier table with its centre at the origin.
#include "profile/resampling.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "fourier/lanes.h"

namespace granul {

namespace {

constexpr int FLANK = MAXTAB / 2;  // the h - 1 grid points either side of the centre, padded
static_assert(FLANK % 4 == 0);

// One flank of the grid, worked through in passes so that the loops around the arcsine carry
// no range checks and keep their constants in registers: entry k - 1 is grid point k steps out.
struct Flank {
  alignas(16) float value[FLANK];  // the arcsine's argument, then theta, then the position
  alignas(16) float frac[FLANK];   // fraction of a step past `whole`, with its sign
  alignas(16) int whole[FLANK];    // whole steps from the centre, truncated toward zero
};

// Arguments WAVLEN * s / 2 of the arcsine at s = s0 + k * step (right) and s0 - k * step (left).
void arcsine_arguments(float s0, float step, float WAVLEN, int lanes, Flank& right, Flank& left) {
  const Float4 first_k = {1.0f, 2.0f, 3.0f, 4.0f};
  for (int i = 0; i < lanes; i += 4) {
    const Float4 k = first_k + static_cast<float>(i);  // exact: k stays far below 2^24
    const Float4 ds = step * k;
    store4(right.value + i, WAVLEN * (s0 + ds) * 0.5f);
    store4(left.value + i, WAVLEN * (s0 - ds) * 0.5f);
  }
}

// theta = asin(argument) for the first m entries; NaN past 1 in size and in the padding. Kept
// out of line, so that the loop around the call holds nothing a call could clobber; the size
// test reads the argument's bits without the sign (the same order as the floats' for every
// value, NaN above all), so no float constant need be reloaded after each call.
[[gnu::noinline]] void arcsines(int m, int lanes, Flank& flank) {
  constexpr std::uint32_t ONE = std::bit_cast<std::uint32_t>(1.0f);
  constexpr std::uint32_t SIZE_BITS = 0x7fffffffu;
  float* const end = flank.value + m;
  for (float* v = flank.value; v != end; ++v) {
    const bool within = (std::bit_cast<std::uint32_t>(*v) & SIZE_BITS) <= ONE;
    *v = within ? std::asin(*v) : NAN;
  }
  std::fill(end, flank.value + lanes, NAN);
}

// Scan positions (theta - theta0) / DTHETA split into whole steps and the fraction left.
// Positions that are not finite or lie beyond any table (NaN from the arcsine, a zero step)
// become a whole count that no scan point has, so nothing outside the scan is read.
void split_positions(float theta0, float DTHETA, int lanes, Flank& flank) {
  const Float4 outside = {-2.0f * MAXTAB, -2.0f * MAXTAB, -2.0f * MAXTAB, -2.0f * MAXTAB};
  for (int i = 0; i < lanes; i += 4) {
    Float4 x = (load4(flank.value + i) - theta0) / DTHETA;
    const Float4 size = x < 0.0f ? -x : x;
    x = size < static_cast<float>(MAXTAB) ? x : outside;
    const Int4 whole = __builtin_convertvector(x, Int4);
    store4(flank.frac + i, x - __builtin_convertvector(whole, Float4));
    std::memcpy(flank.whole + i, &whole, sizeof whole);
  }
}

// Right flank: grid point k lies between scan points j and j + 1.
void interpolate_right(const Flank& flank, int m, int icen, int n, const float* yv, float* out) {
  for (int i = 0; i < m; ++i) {
    const int j = icen + flank.whole[i];
    if (j >= 1 && j < n) out[i] = yv[j - 1] + flank.frac[i] * (yv[j] - yv[j - 1]);
  }
}

// Left flank: the fraction is negative, grid point k lies between scan points j - 1 and j;
// it is written k entries left of the centre.
void interpolate_left(const Flank& flank, int m, int icen, int n, const float* yv, float* centre) {
  for (int i = 0; i < m; ++i) {
    const int j = icen + flank.whole[i];
    if (j > 1 && j <= n) centre[-1 - i] = yv[j - 1] + flank.frac[i] * (yv[j - 1] - yv[j - 2]);
  }
}

int checked_centre(const ResamplingContext& cx, int icen, int n) {
  const int centre = std::clamp(icen, 1, std::max(n, 1));
  if (centre != icen) {
    warn(cx.out, "resampling_centre_outside",
         "1X 'WARNING - THE RESAMPLING OF (' A12 ') WOULD BE CENTRED ON POINT ' I5 "
         "', OUTSIDE POINTS 1 TO ' I5 ': IT IS CENTRED ON POINT ' I5 ' INSTEAD.'",
         {cx.EMERGC.LABELS(cx.IO.IREF, 1), icen, n, centre});
  }
  return centre;
}

}  // namespace

void SSCALE(const ResamplingContext& cx, Table<float, 2048>& p, const Table<float, 2048>& y,
            int icen, int n) {
  const int N = cx.EMERG.NFFT;
  const int h = N / 2;
  float* pv = p.first(N);  // entry i at pv[i - 1]
  std::fill(pv, pv + N, 0.0f);
  icen = checked_centre(cx, icen, n);
  const float* yv = y.first(n);
  const float WAVLEN = cx.RECRD2.WAVLEN;
  const float DTHETA = cx.RAD.DTHETA;
  const float s0 = static_cast<float>(icen) * cx.SSCAL.SDEL + cx.SSCAL.SBEG;
  const float theta0 = std::asin(s0 * WAVLEN * 0.5f);
  const float grid_step = cx.SZDATA.SSPAN(cx.IO.IREF) / static_cast<float>(N);
  p(h) = y(icen);  // the scan value of one-based index icen itself
  const int m = std::max(h - 1, 0);
  const int lanes = (m + 3) / 4 * 4;
  Flank right;
  Flank left;
  arcsine_arguments(s0, grid_step, WAVLEN, lanes, right, left);
  arcsines(m, lanes, right);
  arcsines(m, lanes, left);
  split_positions(theta0, DTHETA, lanes, right);
  split_positions(theta0, DTHETA, lanes, left);
  interpolate_right(right, m, icen, n, yv, pv + h);
  interpolate_left(left, m, icen, n, yv, pv + h - 1);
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
