// SSCALE and SHIFT: the profile resampled on the grid uniform in 1/d around its centre, with
// both flanks interpolated and cut where the scan ends, and laid into the circular table.
#include "profile/resampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "control/run_state.h"
#include "support/run_state_fixture.h"

namespace granul {
namespace {

constexpr int NPTS = 21;
constexpr int N = 32;  // grid points; h = 16

// A scan of 21 points from 40.00 to 40.40 degrees two-theta, step 0.02, copper wavelength.
// The profile is y(I) = I * I, so an interpolation between the wrong pair of points shows.
std::unique_ptr<RunState> scan_state() {
  auto rs = test::state_with_report();
  rs->IO.IREF = 1;
  rs->EMERGC.LABELS(1, 1) = "   1   1   1";
  rs->EMERG.NFFT = N;
  const double rad = M_PI / 180.0;
  const double lambda = 1.5406;
  rs->RECRD2.WAVLEN = static_cast<float>(lambda);
  rs->SSCAL.SBEG = static_cast<float>(2.0 * std::sin(20.0 * rad) / lambda);
  rs->SZDATA.SSPAN(1) =
      static_cast<float>(2.0 * (std::sin(20.2 * rad) - std::sin(20.0 * rad)) / lambda);
  rs->SSCAL.SDEL = rs->SZDATA.SSPAN(1) / (NPTS - 1);
  rs->RAD.DTHETA = static_cast<float>(0.01 * rad);
  for (int I = 1; I <= NPTS; ++I) rs->RECRD9.REFY(I) = static_cast<float>(I * I);
  return rs;
}

// Scan position, in steps from icen, of the grid point k steps from the centre (k < 0: left),
// worked in double from the same inputs.
double position(const RunState& rs, int icen, int k) {
  const double lambda = rs.RECRD2.WAVLEN;
  const double s0 = icen * static_cast<double>(rs.SSCAL.SDEL) + rs.SSCAL.SBEG;
  const double ds = static_cast<double>(rs.SZDATA.SSPAN(1)) / N * k;
  const double theta0 = std::asin(s0 * lambda / 2);
  return (std::asin((s0 + ds) * lambda / 2) - theta0) / rs.RAD.DTHETA;
}

TEST(Sscale, BothFlanksInterpolatedAndCutWhereTheScanEnds) {
  // Right flank: j = icen + floor(x) between points j and j + 1, only while j < n.
  // Left flank: j = icen + trunc(x) between j - 1 and j, only while j > 1.
  // With y = I^2: right y(j) + f (2j + 1), left y(j) + f (2j - 1) with f = x - trunc(x) <= 0.
  for (int icen : {4, 10, 14}) {
    SCOPED_TRACE("icen = " + std::to_string(icen));
    auto rs = scan_state();
    rs->RECRD9.REFS.fill(-5.0f);  // stale values must go
    SSCALE(ResamplingContext::of(*rs), rs->RECRD9.REFS, rs->RECRD9.REFY, icen, NPTS);
    const Table<float, 2048>& p = rs->RECRD9.REFS;
    EXPECT_EQ(p(16), static_cast<float>(icen * icen));  // the centre takes y(icen) itself
    EXPECT_EQ(p(N), 0.0f);
    int right = 0, left = 0;  // grid points sampled on each flank
    for (int k = 1; k <= 15; ++k) {
      const double xr = position(*rs, icen, k);
      const int jr = icen + static_cast<int>(std::trunc(xr));
      const double fr = xr - std::trunc(xr);
      const double want_r = jr < NPTS ? double(jr) * jr + fr * (2 * jr + 1) : 0.0;
      EXPECT_NEAR(p(16 + k), want_r, 0.05) << "right k = " << k;
      const double xl = position(*rs, icen, -k);
      const int jl = icen + static_cast<int>(std::trunc(xl));
      const double fl = xl - std::trunc(xl);
      const double want_l = jl > 1 ? double(jl) * jl + fl * (2 * jl - 1) : 0.0;
      EXPECT_NEAR(p(16 - k), want_l, 0.05) << "left k = " << k;
      right += jr < NPTS;
      left += jl > 1;
    }
    if (icen == 14) {
      EXPECT_LT(right, 15);  // the right flank runs past the last point
    }
    if (icen == 4) {
      EXPECT_LT(left, 15);  // the left flank runs past the second point
    }
    EXPECT_TRUE(rs->units.lines(6).empty());
  }
}

TEST(Sscale, CentreBeforeTheFirstPointIsMovedToIt) {
  // A centroid within half a step of the first point gives icen = 0, which would address y(0).
  auto rs = scan_state();
  SSCALE(ResamplingContext::of(*rs), rs->RECRD9.REFS, rs->RECRD9.REFY, 0, NPTS);
  EXPECT_EQ(rs->RECRD9.REFS(16), 1.0f);  // y(1)
  ASSERT_EQ(rs->units.lines(6).size(), 1u);
  EXPECT_EQ(rs->units.lines(6)[0],
            " WARNING - THE RESAMPLING OF (   1   1   1) WOULD BE CENTRED ON POINT     0, "
            "OUTSIDE POINTS 1 TO    21: IT IS CENTRED ON POINT     1 INSTEAD.");
}

TEST(Sscale, GridBeyondTheArcsineStaysZero) {
  // 1/d so close to 2/lambda that the right flank's arcsine argument passes 1: those grid
  // points stay 0 and nothing undefined reaches the profile.
  auto rs = scan_state();
  rs->SZDATA.SSPAN(1) = 0.1f;
  rs->SSCAL.SBEG = 2.0f * 0.9999f / rs->RECRD2.WAVLEN - 10.0f * rs->SSCAL.SDEL;
  SSCALE(ResamplingContext::of(*rs), rs->RECRD9.REFS, rs->RECRD9.REFY, 10, NPTS);
  for (int i = 1; i <= N; ++i) EXPECT_TRUE(std::isfinite(rs->RECRD9.REFS(i))) << i;
  EXPECT_EQ(rs->RECRD9.REFS(31), 0.0f);
}

TEST(Shift, ShortTableMapping) {
  // N = 8: p(4) to the origin c(1), p(5), p(6) to c(2), c(3); p(3), p(2), p(1) to c(8), c(7),
  // c(6); c(4) and c(5) zero; p(7) and p(8) dropped. Same for the 2049-entry table. An odd
  // length keeps the same rule (c(k) = p(N/2 - 1 + k), c(N + 1 - k) = p(N/2 - k), k < N/2),
  // and a table of two has no flank at all.
  struct Case {
    int N;
    std::vector<float> want;
  };
  const std::vector<Case> cases{
      {8, {40, 50, 60, 0, 0, 10, 20, 30}}, {7, {30, 40, 0, 0, 0, 10, 20}}, {2, {0, 0}}};
  Table<float, 2048> p;
  for (int i = 1; i <= 8; ++i) p(i) = 10.0f * i;
  for (const Case& t : cases) {
    SCOPED_TRACE("N = " + std::to_string(t.N));
    auto c = std::make_unique<Table<Complex, 2048>>(Complex{3.0f, 3.0f});
    auto s = std::make_unique<Table<Complex, 2049>>(Complex{3.0f, 3.0f});
    SHIFT(p, *c, t.N);
    SHIFT(p, *s, t.N);
    for (int k = 1; k <= t.N; ++k) {
      EXPECT_EQ((*c)(k), (Complex{t.want[k - 1], 0.0f})) << "entry " << k;
      EXPECT_EQ((*s)(k), (Complex{t.want[k - 1], 0.0f})) << "entry " << k;
    }
    EXPECT_EQ((*c)(t.N + 1), (Complex{3.0f, 3.0f}));  // beyond N untouched
  }
}

}  // namespace
}  // namespace granul
