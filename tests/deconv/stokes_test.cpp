// STOKDO with the Stokes method: the table-length note, the ratios and their running limit, the
// complex division, and the coefficient listing.
#include "deconv/stokes.h"
#include "control/run_state.h"
#include "support/run_state_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace granul {
namespace {

const std::string LABEL = "   1   1   1";

// A pair of N = 16 (M = 8) whose reference coefficients are 0.9 and whose broadened ones are
// 0.9 exp(-0.15 h^2): every ratio is exp(-0.15 h^2), an exact damping model with DAMP = 0.15
// and EXPON = 2, so the fits take no step and write nothing. RFWHM is large: no noise region.
std::unique_ptr<RunState> pair_state(int N = 16) {
  auto rs = test::state_with_report();
  rs->IO.IREF = 1;
  rs->IO.ISTOKS = 1;
  rs->EMERGC.LABELS(1, 1) = LABEL;
  rs->EMERG.NFFT = N;
  rs->EMERG.NHALF = N / 2;
  rs->EMERG.RFWHM(1) = 1e5f;
  rs->FOUR.NSTOK = N;
  rs->FOUR.FREF(1) = rs->FOUR.FBRO(1) = Complex{1.0f, 0.0f};
  for (int h = 1; h <= N / 2; ++h) {
    const float b = 0.9f * std::exp(-0.15f * static_cast<float>(h * h));
    rs->FOUR.FREF(h + 1) = rs->FOUR.FREF(N + 1 - h) = Complex{0.9f, 0.0f};
    rs->FOUR.FBRO(h + 1) = rs->FOUR.FBRO(N + 1 - h) = Complex{b, 0.0f};
  }
  return rs;
}

float ratio(int h) { return std::exp(-0.15f * static_cast<float>(h * h)); }

TEST(Stokdo, RunningLimitOfTheRatios) {
  // NCOEF = NLIM + 3 (method signal 1, no noise stop); STKMAG shows the ratios before limiting,
  // zero from the first failing harmonic on.
  struct Case {
    const char* name;
    std::function<void(RunState&)> change;
    int NLIM;
    int first_zero;  // first harmonic whose ratio is zero (9: none within M = 8)
  };
  const std::vector<Case> cases = {
      {"every harmonic usable", [](RunState&) {}, 8, 9},
      {"NSTOK below the half length", [](RunState& rs) { rs.FOUR.NSTOK = 5; }, 5, 9},
      {"dip to 1e-6 at harmonic 4, usable again above",
       [](RunState& rs) { rs.FOUR.FREF(5).re = 1e-6f; }, 4, 4},
      {"mirror of harmonic 3 negative", [](RunState& rs) { rs.FOUR.FREF(16 + 1 - 3).re = -0.2f; },
       3, 3},
      {"failure at harmonic M itself", [](RunState& rs) { rs.FOUR.FREF(9).re = 0.0f; }, 8, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto rs = pair_state();
    c.change(*rs);
    STOKDO(DeconvContext::of(*rs));
    EXPECT_TRUE(rs->units.lines(6).empty());
    EXPECT_EQ(rs->EMERG.NCOEF(1), c.NLIM + 3);
    for (int h = 1; h <= 8 && h + 1 <= c.NLIM + 3; ++h) {
      const float want = h < c.first_zero ? ratio(h) : 0.0f;
      EXPECT_FLOAT_EQ(rs->EMERG.STKMAG(h + 1), want) << "harmonic " << h;
    }
    EXPECT_NEAR(rs->RECRD9.REFY(9), 1.0f, 1e-6);  // the unfolded profile, unit at its origin
  }
}

TEST(Stokdo, FirstHarmonicUnusableIsIllBehaved) {
  auto rs = pair_state();
  rs->FOUR.FREF(2).re = 1e-6f;  // not above 1e-6: L = 1 and STOKES(2) = 0
  STOKDO(DeconvContext::of(*rs));
  EXPECT_EQ(rs->units.lines(6),
            (std::vector<std::string>{" ****WARNING**** STOKES COEFFICIENTS ARE ILL BEHAVED",
                                      " THE BROADENING IS VERY VERY LARGE."}));
  EXPECT_EQ(rs->EMERG.NCOEF(1), 4);
  EXPECT_EQ(rs->EMERG.STKMAG(2), 0.0f);
}

TEST(Stokdo, ComplexRatiosOnBothHalves) {
  // (0.4 + 0.2i) / (0.8 + 0.6i) = (0.4 + 0.2i)(0.8 - 0.6i) = 0.44 - 0.08i (|b| = 1), and
  // (0.4 + 0.2i) / (0.6 + 0.8i) = (0.4 + 0.2i)(0.6 - 0.8i) = 0.40 - 0.20i; the mirrors hold the
  // conjugates. Signal 1 keeps elements up to the limit, so FCOEF holds the real parts.
  auto rs = pair_state();
  RecordFOUR& f = rs->FOUR;
  f.FREF(2) = {0.8f, 0.6f};
  f.FREF(16) = {0.8f, -0.6f};
  f.FBRO(2) = {0.4f, 0.2f};
  f.FBRO(16) = {0.4f, -0.2f};
  f.FREF(3) = {0.6f, 0.8f};
  f.FREF(15) = {0.6f, -0.8f};
  f.FBRO(3) = {0.4f, 0.2f};
  f.FBRO(15) = {0.4f, -0.2f};
  STOKDO(DeconvContext::of(*rs));
  EXPECT_FLOAT_EQ(f.FCOEF(2), 0.44f);
  EXPECT_FLOAT_EQ(f.FCOEF(3), 0.40f);
  EXPECT_FLOAT_EQ(rs->EMERG.STKMAG(2), std::sqrt(0.44f * 0.44f + 0.08f * 0.08f));
  EXPECT_FLOAT_EQ(rs->EMERG.STKMAG(3), std::sqrt(0.40f * 0.40f + 0.20f * 0.20f));
}

TEST(Stokdo, NumberOfCoefficientsLoweredToTheTableLength) {
  auto rs = pair_state(64);
  rs->FOUR.NSTOK = 120;
  STOKDO(DeconvContext::of(*rs));
  const std::vector<std::string> note = {"", " THE NUMBER OF STOKES COEFFICIENTS HAS BEEN SET",
                                         " TO  64 TO BE CONSISTANT WITH THE FOURIER TABLE LENGTH."};
  const std::vector<std::string>& lines = rs->units.lines(6);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3), note);
  EXPECT_EQ(rs->FOUR.NSTOK, 64);
  const std::size_t after_first = lines.size();
  STOKDO(DeconvContext::of(*rs));  // the next pair: NSTOK stays 64 and the note is not repeated
  EXPECT_EQ(rs->FOUR.NSTOK, 64);
  for (std::size_t i = after_first; i < lines.size(); ++i) EXPECT_NE(lines[i], note[1]);
}

TEST(Stokdo, ListingOfSevenCoefficients) {
  // The dip at harmonic 4 gives NLIM = 4 and NCOEF = 7: four rows, the last one showing
  // elements 4 and 8. With signal 1 the kept coefficients are 1, r1, r2, r3, then 0.75, 0.5
  // and 0.25 of r3, and FCOEF(8) = 0.
  auto rs = pair_state();
  rs->FOUR.FREF(5).re = 1e-6f;
  rs->IO.LSTOKE = 1;
  STOKDO(DeconvContext::of(*rs));
  const std::vector<std::string>& lines = rs->units.lines(6);
  ASSERT_EQ(lines.size(), 5u + 4u + 3u + 4u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5),
            (std::vector<std::string>{"", " STOKES CORRECTED COEFFICIENTS FOR    1   1   1",
                                      " REFERENCE AND BROADENED REFLECTION PAIR.", "",
                                      "       N  STOKES(N) REAL   STOKES(N) IMAG..."}));
  // The table now holds the back-transform, unit at the origin.
  EXPECT_EQ(lines[5].substr(0, 46), "       1   1.00000       0.00000             5");
  for (int i = 1; i <= 4; ++i) {
    const std::string& row = lines[static_cast<std::size_t>(4 + i)];
    ASSERT_EQ(row.size(), 1u + 7 + 10 + 14 + 14 + 10 + 14);
    EXPECT_EQ(std::stoi(row.substr(1, 7)), i);
    EXPECT_EQ(std::stoi(row.substr(32, 14)), 4 + i);
  }
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 9, lines.begin() + 12),
            (std::vector<std::string>{"", "    7 FCOEF(N) TRUNCATED AND LIMITED, REAL COEFFICIENTS",
                                      "       N    FCOEF(N)"}));
  EXPECT_EQ(lines[12].substr(0, 7), " 1 1 5 ");
  EXPECT_EQ(lines[15].substr(0, 3), " 4 ");
  EXPECT_EQ(lines[15].substr(lines[15].size() - 4), " 8 0");
  EXPECT_FLOAT_EQ(rs->FOUR.FCOEF(7), 0.25f * ratio(3));
}

}  // namespace
}  // namespace granul
