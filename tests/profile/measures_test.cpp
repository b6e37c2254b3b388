// Centroids and breadths: the nearest-integer centroid, the half-maximum interpolation, the
// breadth table's REF and BRO lines, the unfolded-profile measures, and the profiles that
// cannot be measured soundly.
#include "profile/measures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "control/run_state.h"
#include "support/run_state_fixture.h"

namespace granul {
namespace {

const std::string LABEL = "   1   1   1";
constexpr float GFWHM = 2.354820f;

std::unique_ptr<RunState> measured_state(const std::vector<float>& ref,
                                         const std::vector<float>& bro) {
  auto rs = test::state_with_report();
  rs->IO.IREF = 1;
  rs->EMERGC.LABELS(1, 1) = LABEL;
  rs->CINPT.TTLREF = "REFTTL";
  rs->CINPT.TTLBRD = "BROTTL";
  rs->RECRD9.NPTS = static_cast<int>(ref.size());
  rs->RECRD7.TTBEG = 20.0f;
  rs->RECRD7.DELTT = 0.5f;
  rs->RECRD7.TTEND = 20.0f + 0.5f * static_cast<float>(ref.size() - 1);
  rs->SSCAL.SBEG = 0.5f;
  rs->SSCAL.SDEL = 0.01f;
  for (std::size_t i = 0; i < ref.size(); ++i) {
    rs->RECRD9.REFY(static_cast<int>(i) + 1) = ref[i];
    rs->RECRD9.BROY(static_cast<int>(i) + 1) = bro[i];
  }
  return rs;
}

Table<float, 2048> table_of(const std::vector<float>& v) {
  Table<float, 2048> t;
  for (std::size_t i = 0; i < v.size(); ++i) t(static_cast<int>(i) + 1) = v[i];
  return t;
}

TEST(Peakhm, HalfMaximumInterpolatedOnBothSides) {
  struct Case {
    const char* name;
    std::vector<float> y;
    int ip;
    float width;
    bool interpolated = true;
  };
  // Widths by hand, h = height / 2, n = 5 (four steps):
  const Case cases[] = {
      // 2 met exactly at points 2 and 4: wl = wr = 1.
      {"triangle", {0, 2, 4, 2, 0}, 3, 2.0f / 4},
      // left: 1 - (2 - 1)/(4 - 1) = 2/3; right: 2 - (2 - 1)/(3 - 1) = 1.5.
      {"interpolated", {0, 1, 4, 3, 1}, 3, (2.0f / 3 + 1.5f) / 4},
      // never below 2 on the left: wl = ip - 1 = 2; right: 1 - 2/4 = 0.5.
      {"no left crossing", {4, 3, 4, 0, 0}, 3, 2.5f / 4},
      // never below 2 on the right: wr = n - ip = 2; left: 1 - 2/4.
      {"no right crossing", {0, 0, 4, 3, 4}, 3, 2.5f / 4},
      // height 0, h = 0: left 2 - (0 + 2)/(1 + 2) = 4/3, right the same.
      {"zero at the centre", {-2, 1, 0, 1, -2}, 3, (8.0f / 3) / 4},
      // height -0.5, h = -0.25: left 2 - 0.75/3 = 1.75; right 2 - 0.75/2 = 1.625.
      {"slightly negative at the centre", {-1, 2, -0.5f, 1, -1}, 3, 3.375f / 4},
      // h = 0 met at once on both sides by a value equal to the centre's: whole steps, 1 + 1.
      {"zero at the centre and its neighbours", {0, 0, 0, 0, 0}, 3, 2.0f / 4, false},
      // a profile of zeros measured at its first point: no left side, one whole step right.
      {"profile of zeros at its first point", {0, 0, 0, 0, 0}, 1, 1.0f / 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Table<float, 2048> y = table_of(c.y);
    float width = -1;
    EXPECT_EQ(PEAKHM(y(c.ip), 5, c.ip, y, width), c.interpolated);
    EXPECT_NEAR(width, c.width, 1e-6);
  }
}

TEST(Centrd, NearestIntegerCentroid) {
  struct Case {
    const char* name;
    std::vector<float> y;
    int icen;
  };
  const Case cases[] = {
      // symmetric about index 5: centroid 4.0, ICENR 4 (centre index 5).
      {"symmetric about point 5", {0, 0, 1, 3, 5, 3, 1, 0, 0}, 4},
      // equal weights at positions 6 and 7: 6.5 rounds up to 7.
      {"half rounds up", {0, 0, 0, 0, 0, 0, 1, 1, 0}, 7},
      // 0.51 at 6 and 0.49 at 7, area 1: centroid 6.49 gives 6.
      {"just below the half", {0, 0, 0, 0, 0, 0, 0.51f, 0.49f, 0}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto rs = measured_state(c.y, c.y);
    CENTRD(MeasureContext::of(*rs));
    EXPECT_EQ(rs->CNTRD.ICENR, c.icen);
    EXPECT_EQ(rs->CNTRD.ICENB, c.icen);
    EXPECT_EQ(rs->CNTRD.XCENR, rs->IO.CENR);
  }
}

TEST(Centrd, BreadthTableAndStoredMeasures) {
  // Five points, step 0.5 degrees from 20.0 to 22.0 (span 2 degrees).
  // Reference 0 2 4 2 0: area 8 (x 0.5 = 4.00), centroid 2 (21.00 degrees), height 4,
  //   INT-BRED 4/4 = 1 degree, FWHM 0.5 of the span = 1 degree,
  //   SEC-MOM sqrt(4/8) * 2.35482 / 4 of the span = 0.8326 degrees.
  // Broadened 0 .3 .4 .3 0: area 1 (0.50), centroid 2, height 0.4 floored to 1: INT-BRED 0.5;
  //   half height 0.2: wl = wr = 2 - 0.2/0.3, FWHM (8/3)/4 = 2/3 of the span = 1.333 degrees;
  //   SEC-MOM sqrt(0.6) * 2.35482 / 4 * 2 = 0.9120 degrees.
  auto rs = measured_state({0, 2, 4, 2, 0}, {0, 0.3f, 0.4f, 0.3f, 0});
  CENTRD(MeasureContext::of(*rs));
  const std::vector<std::string> want{
      "",
      "                  CENTROID FOR REFTTL/BROTTL BREADTHS ARE IN DEGREES TWO THETA",
      "    REFLECTION    2THETA REL AREA INT-BRED    FWHM SPAN/SUM INTB*COS FWHM*COS SP/SM*CS  "
      "SEC-MOM NCOEF   DAMP  POWER",
      " " + LABEL + " REF  21.00     4.00   1.000    1.000" + std::string(39, ' ') + " 0.833",
      " " + LABEL + " BRO  21.00     0.50   0.500    1.333" + std::string(39, ' ') + " 0.912",
  };
  EXPECT_EQ(rs->units.lines(6), want);
  const float rad = 0.017453292f;
  const RecordIO& io = rs->IO;
  EXPECT_FLOAT_EQ(io.AREAR, 4.0f);
  EXPECT_FLOAT_EQ(io.BINTR, 1.0f * rad);
  EXPECT_FLOAT_EQ(io.FWHMR, 0.5f * 2.0f * rad);
  EXPECT_FLOAT_EQ(io.SMOMR, std::sqrt(0.5f) * GFWHM / 4.0f * 2.0f * rad);
  EXPECT_FLOAT_EQ(io.FWHMB, 2.0f / 3.0f * 2.0f * rad);
  const RecordEMERG& em = rs->EMERG;
  EXPECT_FLOAT_EQ(em.FWREF(1), io.FWHMR);
  EXPECT_FLOAT_EQ(em.SCENR(1), 2.0f * 0.01f + 0.5f);  // centroid * SDEL + SBEG
  EXPECT_FLOAT_EQ(em.S2REF(1), 0.52f * 0.52f);
  EXPECT_FLOAT_EQ(em.SCENB(1), 0.52f);
  EXPECT_NEAR(em.RFWHM(1), (2.0 / 3 - 0.5) / 0.5, 1e-6);
}

TEST(Centrd, WarningsOnlyWhereAMeasureIsUndefined) {
  const std::string zero_area =
      " WARNING - THE BROADENED PROFILE OF (   1   1   1) HAS NO POSITIVE AREA: ITS CENTROID "
      "AND BREADTHS ARE NOT MEANINGFUL.";
  const std::string no_interpolation =
      " WARNING - THE HALF WIDTH OF THE BROADENED PROFILE OF (   1   1   1) COULD NOT BE "
      "INTERPOLATED: ITS FULL WIDTH AT HALF MAXIMUM COUNTS WHOLE STEPS.";
  // A broadened profile of zeros: centroid 0, centre index 1, no left side and one whole step
  // on the right (1/4 of the 2-degree span); both warnings, every value finite.
  auto zeros = measured_state({0, 2, 4, 2, 0}, {0, 0, 0, 0, 0});
  CENTRD(MeasureContext::of(*zeros));
  const std::vector<std::string>& lines = zeros->units.lines(6);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[5], zero_area);
  EXPECT_EQ(lines[6], no_interpolation);
  EXPECT_EQ(zeros->CNTRD.ICENB, 0);
  EXPECT_EQ(zeros->IO.SMOMB, 0.0f);  // 0/0: no second moment
  EXPECT_FLOAT_EQ(zeros->IO.FWHMB, 0.25f * 2.0f * 0.017453292f);
  // Two peaks with the centroid (position 2) in the empty valley between them: height 0,
  // h = 0 met at the first points, wl = wr = 2 - 0/4 = 2: FWHM the whole 2-degree span, and
  // no warning.
  auto valley = measured_state({0, 4, 0, 4, 0}, {0, 2, 4, 2, 0});
  CENTRD(MeasureContext::of(*valley));
  EXPECT_EQ(valley->units.lines(6).size(), 5u);
  EXPECT_FLOAT_EQ(valley->IO.FWHMR, 1.0f * 2.0f * 0.017453292f);
  EXPECT_NEAR(valley->EMERG.RFWHM(1), (0.5 - 1.0) / 1.0, 1e-6);
}

// An unfolded profile of N = 8 in REFY: 2 4 2 at elements 4, 5, 6 (positions 3, 4, 5).
std::unique_ptr<RunState> unfolded_state(const std::vector<float>& u) {
  auto rs = measured_state({0}, {0});
  rs->EMERG.NFFT = 8;
  rs->SZDATA.SSPAN(1) = 0.08f;
  rs->RECRD2.WAVLEN = 1.5406f;
  rs->EMERG.NPTSR(1) = 7;
  rs->EMERG.DTHR(1) = 0.001f;
  rs->FOUR.NSTOK = 3;
  rs->FOUR.FCOEF(1) = 1.0f;
  rs->FOUR.FCOEF(2) = 0.5f;
  rs->FOUR.FCOEF(3) = 0.25f;
  rs->FOUR.FCOEF(4) = 9.0f;  // beyond NSTOK: not summed
  for (std::size_t i = 0; i < u.size(); ++i) rs->RECRD9.REFY(static_cast<int>(i) + 1) = u[i];
  return rs;
}

TEST(Peakas, UnfoldedProfileMeasures) {
  // area 8, centroid (2*3 + 4*4 + 2*5)/8 = 4, ip 5, height 4; g = 7 * 0.001 * 2 = 0.014.
  // SCEN = 4 * 0.08/8 + 0.5 = 0.54; sin theta = 0.54 * 1.5406/2; CTHL = cos theta / 1.5406.
  // SMOMU = sqrt(4/8) * 2.35482 / 7 * g; BINTU = 8/(7*4) * g; FWHMU: half height 2 met at
  // elements 4 and 6, 2/7 * g; SPSMU = 0.5/(0.5 + 0.5 + 0.25) * g.
  auto rs = unfolded_state({0, 0, 0, 2, 4, 2, 0, 0});
  float area = 0;
  int ip = 0;
  PEAKAS(MeasureContext::of(*rs), area, ip);
  EXPECT_FLOAT_EQ(area, 8.0f);
  EXPECT_EQ(ip, 5);
  const RecordIO& io = rs->IO;
  EXPECT_FLOAT_EQ(rs->CNTRD.XCENU, 4.0f);
  EXPECT_FLOAT_EQ(io.SCEN, 0.54f);
  EXPECT_FLOAT_EQ(io.STHL, 0.27f);
  EXPECT_NEAR(io.CTHL, 0.5902778, 1e-6);
  EXPECT_NEAR(io.SMOMU, 0.0033302184, 1e-8);
  EXPECT_NEAR(io.BINTU, 0.004, 1e-8);
  EXPECT_NEAR(io.FWHMU, 0.004, 1e-8);
  EXPECT_NEAR(io.SPSMU, 0.0056, 1e-8);
  EXPECT_TRUE(rs->units.lines(6).empty());
}

TEST(Peakas, CentroidOutsideTheTableTakesTheNearestEnd) {
  // -1 at position 0 and 2 at position 7: area 1, centroid 14, beyond the 8 elements.
  auto rs = unfolded_state({-1, 0, 0, 0, 0, 0, 0, 2});
  float area = 0;
  int ip = 0;
  PEAKAS(MeasureContext::of(*rs), area, ip);
  EXPECT_EQ(ip, 8);
  ASSERT_EQ(rs->units.lines(6).size(), 1u);
  EXPECT_EQ(rs->units.lines(6)[0],
            " WARNING - THE CENTROID OF THE UNFOLDED PROFILE OF (   1   1   1) LIES OUTSIDE ITS "
            "TABLE: POINT    8 IS TAKEN AS ITS CENTRE.");
  EXPECT_TRUE(std::isfinite(rs->IO.FWHMU));
  EXPECT_TRUE(std::isfinite(rs->IO.SMOMU));
}

}  // namespace
}  // namespace granul
