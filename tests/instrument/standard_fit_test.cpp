// The fit of a standard on patterns made from a known law: the law comes back, and every
// reflection that cannot be used is left out with its reason; too few reflections and a law
// with a negative width are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "instrument/instrument_run.h"
#include "support/synthetic_standard.h"

namespace granul {
namespace {

const Radiation CU{1.5405929, 1.5444274, 0.5};
const WidthLaw LAW{0.004, -0.003, 0.0030, 0.045, 0.005, {0.02, 0.25, -0.2}};

using test::StandardLine;

// A continuous scan of the lines of the cell, made with LAW and Cu K-alpha1 and K-alpha2.

MeasuredPattern standard(const Cell& cell, const std::vector<StandardLine>& lines, double lo,
                         double hi) {
  return test::synthetic_standard(cell, lines, lo, hi, LAW, CU);
}

StandardSetup setup(const Cell& cell, std::vector<Hkl> hkl = {}) {
  StandardSetup s;
  s.radiation = CU;
  s.selection.cell = cell;
  s.selection.hkl = std::move(hkl);
  s.selection.window = 2.0;
  return s;
}

TEST(StandardFit, RecoversTheLawOfNoiseFreeLines) {
  const Cell cubic = make_cell({4.0});
  const MeasuredPattern p = standard(cubic,
                                     {{{1, 0, 0}, 60},
                                      {{1, 1, 0}, 100},
                                      {{1, 1, 1}, 40},
                                      {{2, 0, 0}, 30},
                                      {{2, 1, 0}, 50},
                                      {{2, 1, 1}, 45}},
                                     20, 60);
  StandardSetup s = setup(cubic);
  s.selection.max_two_theta = 60;
  const InstrumentModel m = fit_standard(p, s);
  ASSERT_EQ(m.reflections.size(), 6u);
  // The lines lie on the law's own family: the fit lands on it. A width law is judged by its
  // widths, which fix the parameters only together: check the widths across the range.
  for (double tt = 22; tt <= 58; tt += 4) {
    SCOPED_TRACE(tt);
    EXPECT_NEAR(gauss_fwhm_squared(m.law, tt), gauss_fwhm_squared(LAW, tt), 2e-6);
    EXPECT_NEAR(lorentz_fwhm(m.law, tt), lorentz_fwhm(LAW, tt), 2e-4);
    EXPECT_NEAR(asymmetry(m.law, tt), asymmetry(LAW, tt), 2e-3);
  }
  for (const ModelReflection& r : m.reflections) {
    SCOPED_TRACE(hkl_text(r.hkl));
    EXPECT_TRUE(r.used());
    EXPECT_NEAR(r.position, bragg_two_theta(cubic, r.hkl, CU.ka1), 1e-5);
    EXPECT_NEAR(r.model_fwhm, r.measured_fwhm, 1e-4 * r.measured_fwhm);
    EXPECT_NEAR(r.model_ib, r.measured_ib, 1e-4 * r.measured_ib);
    EXPECT_LT(r.rwp, 1e-4);
  }
  EXPECT_NEAR(m.range_lo, bragg_two_theta(cubic, {1, 0, 0}, CU.ka1), 1e-5);
}

TEST(StandardFit, LeftOutReflectionsCarryTheirReason) {
  const Cell cubic = make_cell({4.0});
  // 210 has no line at all; 220 (66 degrees) lies beyond the scan; 900 cannot be reached.
  const MeasuredPattern p = standard(
      cubic, {{{1, 0, 0}, 60}, {{1, 1, 0}, 100}, {{1, 1, 1}, 40}, {{2, 0, 0}, 30}}, 20, 60);
  const auto windows = standard_windows(
      p, CU,
      setup(cubic, {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {2, 0, 0}, {2, 1, 0}, {2, 2, 0}, {9, 0, 0}})
          .selection);
  std::map<std::string, std::string> reason;
  for (const StandardWindow& w : windows) reason[hkl_text(w.hkl)] = w.left_out;
  EXPECT_EQ(reason["100"], "");
  EXPECT_EQ(reason["200"], "");
  EXPECT_EQ(reason["210"].rfind("too weak", 0), 0u) << reason["210"];
  EXPECT_EQ(reason["220"].rfind("outside the scan", 0), 0u) << reason["220"];
  EXPECT_EQ(reason["900"], "its d is below half the wavelength");

  // Tetragonal a = 4, c = 4.03: 001 (22.04 degrees) lies inside the window of 100 (22.20).
  const Cell tetragonal = make_cell({4.0, 4.0, 4.03, 90, 90, 90});
  const MeasuredPattern q = standard(tetragonal, {{{1, 0, 0}, 60}, {{0, 0, 1}, 30}}, 20, 30);
  const auto w = standard_windows(q, CU, setup(tetragonal, {{1, 0, 0}}).selection);
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0].left_out.rfind("overlapped by 001 at 22.0", 0), 0u) << w[0].left_out;
}

TEST(StandardFit, FewerThanThreeUsableReflectionsAreRefused) {
  const Cell cubic = make_cell({4.0});
  const MeasuredPattern p = standard(cubic, {{{1, 0, 0}, 60}, {{1, 1, 0}, 100}}, 20, 40);
  try {
    fit_standard(p, setup(cubic, {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}}));
    FAIL() << "no refusal";
  } catch (const FitRefusal& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("only 2 reflections"), std::string::npos) << what;
    EXPECT_NE(what.find("111: too weak"), std::string::npos) << what;
  }
}

TEST(StandardFit, LawWithANegativeWidthInTheScanIsRefused) {
  // Gaussian FWHM^2 = 0.004 tan^2 - 0.01 tan + 0.004: negative between tan 0.5 and tan 2.
  const WidthLaw bad{0.004, -0.01, 0.004, 0.04, 0, {0, 0, 0}};
  EXPECT_NO_THROW(check_law(bad, 20, 50));  // tan 25 degrees = 0.466
  try {
    check_law(bad, 20, 150);
    FAIL() << "no refusal";
  } catch (const FitRefusal& e) {
    EXPECT_NE(std::string(e.what()).find("Gaussian FWHM^2 = U tan^2 + V tan + W is negative at "
                                         "2-theta 53.25"),
              std::string::npos)
        << e.what();
  }
  const WidthLaw folded{0, 0, 0.003, 0.04, 0, {0.5, 0.6, 0}};  // 1.1 at 2-theta 180
  EXPECT_THROW(check_law(folded, 20, 180), FitRefusal);
}

}  // namespace
}  // namespace granul
