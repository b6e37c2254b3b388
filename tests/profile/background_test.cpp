// BKGRD: the background line through both scan ends, subtracted with nothing left below zero,
// the optional listings, and the refusal of background points the fit cannot take.
#include "profile/background.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/errors.h"
#include "platform/units.h"

namespace granul {
namespace {

const std::string LABEL = "   1   1   1";

// Just the records the background reads and writes, and a report in memory: no run state.
struct PairRecords {
  RecordIO IO;
  RecordRECRD9 RECRD9;
  RecordRECRD7 RECRD7;
  RecordCRCRD7 CRCRD7;
  Units units;
  RunResults results;
  ReportSink out{units, IO.LUREP, results};
};

std::unique_ptr<PairRecords> pair_state(const std::vector<float>& ref,
                                        const std::vector<float>& bro, int NBKG, float DELTT) {
  auto rs = std::make_unique<PairRecords>();
  rs->IO.LUREP = 6;
  rs->units.open_memory(6, "R.GPN");
  rs->RECRD9.NPTS = static_cast<int>(ref.size());
  rs->RECRD7.NBKG = NBKG;
  rs->RECRD7.DELTT = DELTT;
  rs->CRCRD7.HKLLAB = LABEL;
  rs->RECRD9.REFV.fill(1.0f);
  rs->RECRD9.BROV.fill(1.0f);
  for (std::size_t i = 0; i < ref.size(); ++i) {
    rs->RECRD9.REFY(static_cast<int>(i) + 1) = ref[i];
    rs->RECRD9.BROY(static_cast<int>(i) + 1) = bro[i];
  }
  return rs;
}

std::vector<float> values(const Table<float, 2048>& t, int n) {
  std::vector<float> v;
  for (int i = 1; i <= n; ++i) v.push_back(t(i));
  return v;
}

TEST(Bkgrd, ConstantBackgroundAndAPointBelowIt) {
  // Ends all 5.0: the line is y = 5 (slope 0, intercept 5), so the reference top 105 keeps 100
  // and its ends become 0; the broadened point 3, below the line, becomes exactly 0.
  auto rs = pair_state({5, 5, 5, 25, 65, 105, 65, 25, 5, 5, 5},
                       {5, 5, 5, 3, 15, 45, 15, 5, 5, 5, 5}, 2, 0.5f);
  BKGRD(BackgroundContext::of(*rs));
  EXPECT_EQ(values(rs->RECRD9.REFY, 11),
            (std::vector<float>{0, 0, 0, 20, 60, 100, 60, 20, 0, 0, 0}));
  EXPECT_EQ(values(rs->RECRD9.BROY, 11), (std::vector<float>{0, 0, 0, 0, 10, 40, 10, 0, 0, 0, 0}));
  EXPECT_EQ(rs->RECRD9.REFV(4), 1.0f);      // variances stay
  EXPECT_TRUE(rs->units.lines(6).empty());  // no listing without LVOLUM
}

TEST(Bkgrd, SlopingBackgroundIsTakenFromEveryPoint) {
  // 11 points, step 0.5: x = (I - 1) * 0.5 - 2.5. The three end points at each side lie on
  // y = 2 + 0.5 x (unequal variances change nothing for points on a line); every point loses
  // its own value of the line, so the ends become 0 and the bump is left alone.
  const std::vector<float> bump{0, 0, 0, 10, 30, 50, 30, 10, 0, 0, 0};
  std::vector<float> ref;
  for (int I = 1; I <= 11; ++I) ref.push_back(2.0f + 0.5f * ((I - 1) * 0.5f - 2.5f) + bump[I - 1]);
  auto rs = pair_state(ref, ref, 3, 0.5f);
  rs->RECRD9.REFV(1) = 4.0f;
  rs->RECRD9.REFV(11) = 0.25f;
  BKGRD(BackgroundContext::of(*rs));
  for (int I = 1; I <= 11; ++I) {
    EXPECT_NEAR(rs->RECRD9.REFY(I), bump[I - 1], 1e-5) << "reference point " << I;
    EXPECT_NEAR(rs->RECRD9.BROY(I), bump[I - 1], 1e-5) << "broadened point " << I;
  }
}

TEST(Bkgrd, AbscissaeAreMeasuredFromTheMiddlePoint) {
  // Step 0.02, two background points per side, ends 0 20 ... 20 0 (unit variances). The origin
  // XMID = (NPTS / 2) * DELTT only shows in the slope-intercept covariance -s2 Sx / D:
  //  101 points: XMID = 50 * 0.02 = 1.0, x = -1, -0.98, 0.98, 1: Sx = 0, no caution.
  //  100 points: XMID = 1.0 too, x = -1, -0.98, 0.96, 0.98: Sx = -0.04, Sxx = 3.8424,
  //    D = 15.368; slope 0, intercept 10, residuals +-10, s2 = 400 / 2; covariance
  //    200 * 0.04 / 15.368 = 0.52, above 0.25: the caution, once for each profile.
  for (int NPTS : {101, 100}) {
    SCOPED_TRACE(std::to_string(NPTS) + " points");
    std::vector<float> y(static_cast<std::size_t>(NPTS), 0.0f);
    y[1] = 20.0f;
    y[static_cast<std::size_t>(NPTS) - 2] = 20.0f;
    auto rs = pair_state(y, y, 2, 0.02f);
    BKGRD(BackgroundContext::of(*rs));
    EXPECT_NEAR(rs->RECRD9.REFY(2), 10.0f, 1e-4);  // the line y = 10 is taken off
    const std::vector<std::string>& lines = rs->units.lines(6);
    if (NPTS == 101) {
      EXPECT_TRUE(lines.empty());
    } else {
      const std::string caution =
          " CAUTION - THE SLOPE AND INTERCEPT OF A LEAST-SQUARES LINE ARE HIGHLY CORRELATED.";
      EXPECT_EQ(lines, (std::vector<std::string>{"", caution, "", caution}));
    }
  }
}

TEST(Bkgrd, VoluminousListingOfBothProfiles) {
  // 14 points: twelve values to a line, so each listing has a second line of two values; the
  // background under the last point is 5 (E12.5: " 0.50000E+01").
  const std::vector<float> ref{5, 5, 5, 5, 25, 65, 105, 65, 25, 5, 5, 5, 5, 5};
  auto rs = pair_state(ref, ref, 3, 0.5f);
  rs->IO.LVOLUM = 1;
  BKGRD(BackgroundContext::of(*rs));
  const std::string zeros4 = "     0.000     0.000     0.000     0.000";
  const std::string data1 = " " + zeros4 + "    20.000    60.000   100.000    60.000    20.000" +
                            "     0.000     0.000     0.000";
  const std::string data2 = "      0.000     0.000";
  const std::vector<std::string> want{
      "",
      "",
      " RAW REFERENCE DATA CORRECTED FOR BACKGROUND OF  0.50000E+01 ON    14 MEASUREMENTS OF "
      "(   1   1   1)....",
      data1,
      data2,
      "",
      "",
      " RAW BROADENED DATA CORRECTED FOR BACKGROUND OF  0.50000E+01 ON    14 MEASUREMENTS OF "
      "(   1   1   1)....",
      data1,
      data2};
  EXPECT_EQ(rs->units.lines(6), want);
}

TEST(Bkgrd, BackgroundPointsTheFitCannotTakeStopTheRun) {
  struct Case {
    const char* name;
    int NBKG, NPTS;
    bool refused;
  };
  const Case cases[] = {
      {"more than 50 per side", 51, 200, true},
      {"more than half the scan", 3, 5, true},
      {"none", 0, 10, true},
      {"50 per side, the whole scan", 50, 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<float> flat(static_cast<std::size_t>(c.NPTS), 7.0f);
    auto rs = pair_state(flat, flat, c.NBKG, 0.02f);
    if (!c.refused) {
      EXPECT_NO_THROW(BKGRD(BackgroundContext::of(*rs)));
      EXPECT_EQ(rs->RECRD9.REFY(1), 0.0f);
      continue;
    }
    try {
      BKGRD(BackgroundContext::of(*rs));
      ADD_FAILURE() << "no stop";
    } catch (const Stop& s) {
      EXPECT_EQ(s.text, " IMPOSSIBLE NUMBER OF BACKGROUND POINTS ");
    }
    EXPECT_EQ(rs->RECRD9.REFY(1), 7.0f);  // nothing corrected
    ASSERT_EQ(rs->units.lines(6).size(), 2u);
    char count[16];
    std::snprintf(count, sizeof count, "%5d", c.NBKG);
    char points[16];
    std::snprintf(points, sizeof points, "%5d", c.NPTS);
    EXPECT_EQ(rs->units.lines(6)[1],
              std::string(" ") + count +
                  " BACKGROUND POINTS ON EACH SIDE OF PEAK CANNOT BE FITTED: 1 TO 50 ARE "
                  "ALLOWED, AND AT MOST HALF OF THE " +
                  points + " POINTS OF REFLECTION (   1   1   1).");
  }
}

}  // namespace
}  // namespace granul
