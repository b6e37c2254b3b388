// The whole-pattern fit on lines made by numerical convolution with known specimen breadths:
// the breadths come back, overlapping lines are separated, gaps are left out, and a line the
// instrument does not resolve is flagged.
#include "fit/pattern_fit.h"

#include <gtest/gtest.h>

#include <random>

#include "support/synthetic_specimen.h"

namespace granul {
namespace {

const Radiation CU{1.5405929, 1.5444140, 0.5};
const Radiation CU_KA1{1.5405929, 0, 0};
// Instrument FWHM about 0.07 degrees at 2-theta 60.
const WidthLaw LAW{0.004, -0.003, 0.0030, 0.045, 0.005, {0, 0, 0}};
const WidthLaw ASYMMETRIC{0.004, -0.003, 0.0030, 0.045, 0.005, {0.02, 0.25, -0.2}};  // -0.07 at 60
constexpr double BACKGROUND = 50;                                                    // counts

PatternFitSetup setup_for(const std::vector<SpecimenLine>& lines, double lo, double hi) {
  PatternFitSetup s;
  s.lo = lo;
  s.hi = hi;
  for (const SpecimenLine& l : lines) s.positions.push_back(l.position + 0.01);
  s.background_terms = 2;
  return s;
}

void expect_breadths(const PatternFit& fit, const std::vector<SpecimenLine>& truth, double rel) {
  ASSERT_TRUE(fit.converged) << fit.reason;
  ASSERT_EQ(fit.lines.size(), truth.size());
  for (std::size_t k = 0; k < truth.size(); ++k) {
    SCOPED_TRACE(k);
    const SpecimenLine& got = fit.lines[k].line;
    EXPECT_NEAR(got.cauchy, truth[k].cauchy, rel * truth[k].cauchy + 1e-6);
    EXPECT_NEAR(got.gauss, truth[k].gauss, rel * truth[k].gauss + 1e-6);
    EXPECT_NEAR(got.position, truth[k].position, 1e-4);
    EXPECT_NEAR(got.area, truth[k].area, 1e-3 * truth[k].area);
    EXPECT_TRUE(fit.lines[k].unresolved.empty()) << fit.lines[k].unresolved;
  }
}

// Specimen FWHM from half to five times the instrument's, Cauchy and Gauss parts mixed; on a
// doublet and on K-alpha1 alone, on a symmetric and an asymmetric instrument line. Noise-free,
// so within 1 %.
TEST(PatternFit, RecoversKnownBreadthsOfOneLine) {
  struct Case {
    WidthLaw law;
    Radiation r;
    SpecimenLine line;
  };
  for (const Case& c :
       {Case{LAW, CU, {60, 300, 0.03, 0.03}}, Case{LAW, CU, {60, 300, 0.08, 0.05}},
        Case{LAW, CU, {60, 300, 0.30, 0.25}}, Case{LAW, CU, {60, 300, 0.02, 0.15}},
        Case{LAW, CU_KA1, {60, 300, 0.08, 0.05}}, Case{ASYMMETRIC, CU, {60, 300, 0.03, 0.03}},
        Case{ASYMMETRIC, CU_KA1, {60, 300, 0.08, 0.05}}}) {
    SCOPED_TRACE(testing::Message() << c.line.cauchy << " " << c.line.gauss << " ratio "
                                    << c.r.ratio << " asymmetry " << c.law.A[0]);
    const InstrumentProfile inst{c.law, c.r};
    const MeasuredPattern p = test::specimen_pattern(inst, {c.line}, 57, 64, 0.01, BACKGROUND);
    const PatternFit fit = fit_pattern(p, inst, setup_for({c.line}, 57, 64));
    expect_breadths(fit, {c.line}, 0.01);
    EXPECT_LT(fit.rwp, 1e-4);
  }
}

// Two lines 0.25 degrees apart, each broader than that, with a gap in the scan beyond them.
TEST(PatternFit, SeparatesOverlappingLinesAndSkipsAGap) {
  const InstrumentProfile inst{LAW, CU};
  const std::vector<SpecimenLine> lines{{70, 300, 0.10, 0.08}, {70.25, 150, 0.12, 0.06}};
  MeasuredPattern p = test::specimen_pattern(inst, lines, 66, 75, 0.01, BACKGROUND);
  const std::size_t all = p.two_theta.size();
  for (std::size_t i = p.two_theta.size(); i-- > 0;) {
    if (p.two_theta[i] > 71.505 && p.two_theta[i] < 72.995) {
      p.two_theta.erase(p.two_theta.begin() + i);
      p.y.erase(p.y.begin() + i);
    }
  }
  const PatternFit fit = fit_pattern(p, inst, setup_for(lines, 66, 75));
  expect_breadths(fit, lines, 0.01);
  EXPECT_EQ(fit.two_theta.size(), all - 149);  // 71.51 .. 72.99
  EXPECT_EQ(fit.calculated.size(), fit.two_theta.size());
}

// Lines far apart over a wide range on a sloping background, which the Chebyshev terms must
// take up (a straight line is T_0 and T_1 exactly), on the asymmetric instrument line.
TEST(PatternFit, FitsAWideRangeOnASlopingBackground) {
  const InstrumentProfile inst{ASYMMETRIC, CU};
  const std::vector<SpecimenLine> lines{
      {35, 400, 0.05, 0.04}, {55, 300, 0.07, 0.05}, {78, 200, 0.10, 0.07}};
  MeasuredPattern p = test::specimen_pattern(inst, lines, 30, 82, 0.02, 0);
  for (std::size_t i = 0; i < p.y.size(); ++i) p.y[i] += 120 - 1.5 * (p.two_theta[i] - 30);
  PatternFitSetup s = setup_for(lines, 30, 82);
  s.background_terms = 3;
  const PatternFit fit = fit_pattern(p, inst, s);
  expect_breadths(fit, lines, 0.01);
  // On [30, 82] -> [-1, 1]: 120 - 1.5 (tt - 30) = 81 - 39 u.
  EXPECT_NEAR(fit.background[0], 81, 0.05);
  EXPECT_NEAR(fit.background[1], -39, 0.05);
  EXPECT_NEAR(fit.background[2], 0, 0.05);
}

// Poisson counts, peak about 6000: the breadths within 3 of their standard uncertainties
// (fixed seed), and those uncertainties a few per cent.
TEST(PatternFit, BreadthsOfACountedLineWithinTheirUncertainties) {
  const InstrumentProfile inst{LAW, CU};
  const SpecimenLine truth{60, 1500, 0.08, 0.05};
  MeasuredPattern p = test::specimen_pattern(inst, {truth}, 57, 64, 0.01, 200);
  std::mt19937 rng(7);
  for (double& y : p.y) y = std::poisson_distribution<int>(y)(rng);
  const PatternFit fit = fit_pattern(p, inst, setup_for({truth}, 57, 64));
  ASSERT_TRUE(fit.converged) << fit.reason;
  const FittedLine& got = fit.lines[0];
  EXPECT_NEAR(got.line.cauchy, truth.cauchy, 3 * got.su.cauchy);
  EXPECT_NEAR(got.line.gauss, truth.gauss, 3 * got.su.gauss);
  EXPECT_LT(got.su.cauchy, 0.1 * truth.cauchy);
  EXPECT_LT(got.su.gauss, 0.1 * truth.gauss);
  EXPECT_NEAR(fit.reduced_chi2, 1.0, 0.15);  // 700 points: sd of chi2/n about 0.05
  EXPECT_TRUE(got.unresolved.empty()) << got.unresolved;
}

// A line with no specimen broadening: its breadths say nothing, and the line says so.
TEST(PatternFit, FlagsALineTheInstrumentDoesNotResolve) {
  const InstrumentProfile inst{LAW, CU};
  const SpecimenLine sharp{60, 300, 0, 0};
  MeasuredPattern p = test::specimen_pattern(inst, {sharp}, 57, 64, 0.01, BACKGROUND);
  std::mt19937 rng(3);
  for (double& y : p.y) y = std::poisson_distribution<int>(y)(rng);
  const PatternFit fit = fit_pattern(p, inst, setup_for({sharp}, 57, 64));
  const FittedLine& f = fit.lines[0];
  EXPECT_FALSE(f.unresolved.empty()) << f.specimen_fwhm << " +- " << f.specimen_fwhm_su;
}

TEST(PatternFit, SaysWhyItDidNotConverge) {
  const InstrumentProfile inst{LAW, CU};
  const SpecimenLine l{60, 300, 0.08, 0.05};
  const MeasuredPattern p = test::specimen_pattern(inst, {l}, 57, 64, 0.01, BACKGROUND);
  PatternFitSetup s = setup_for({l}, 57, 64);
  s.max_iterations = 1;
  const PatternFit fit = fit_pattern(p, inst, s);
  EXPECT_FALSE(fit.converged);
  EXPECT_NE(fit.reason.find("iterations"), std::string::npos) << fit.reason;
}

TEST(PatternFit, RefusesARangeWithoutPoints) {
  const InstrumentProfile inst{LAW, CU};
  const MeasuredPattern p = test::specimen_pattern(inst, {{60, 300, 0.1, 0.1}}, 57, 64, 0.05, 50);
  EXPECT_THROW(fit_pattern(p, inst, setup_for({{80, 1, 0, 0}}, 79, 81)), std::invalid_argument);
}

}  // namespace
}  // namespace granul
