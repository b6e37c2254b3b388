// The size-strain analysis of fitted lines: a pattern made with known size and strain breadths
// (in reciprocal units, turned into degrees here apart from the program's conversions) gives
// them back per line, and as D_A, D_V and the rms strain of the double-Voigt analysis.
#include "fit/fit_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "support/synthetic_specimen.h"

namespace granul {
namespace {

constexpr double PI = std::numbers::pi;
const Radiation CU{1.5405929, 1.5444140, 0.5};
const WidthLaw LAW{0.004, -0.003, 0.0030, 0.045, 0.005, {0, 0, 0}};
constexpr double A = 4.15678;  // cubic cell, angstrom

// The specimen: area-weighted size D_A = 1 / (2 beta_SC) of 150 angstrom, a Gauss size part,
// no Cauchy strain and a Gauss strain beta_DG = 2 e with e = 0.001.
constexpr double BETA_SC = 1.0 / 300, BETA_SG = 1.0 / 800, BETA_DG = 0.002;

struct Truth {
  Hkl hkl;
  double s, cauchy, gauss;  // 1/angstrom
  SpecimenLine line;        // degrees 2-theta
};

Truth truth_of(const Hkl& hkl) {
  const double s = std::sqrt(double(hkl.h * hkl.h + hkl.k * hkl.k + hkl.l * hkl.l)) / A;
  const double theta = std::asin(s * CU.ka1 / 2);
  const double cauchy = BETA_SC, gauss = std::sqrt(BETA_SG * BETA_SG + BETA_DG * BETA_DG * s * s);
  // beta_s = beta[rad] cos(theta) / lambda.
  const double to_degrees = CU.ka1 / std::cos(theta) * 180 / PI;
  return {
      hkl, s, cauchy, gauss, {2 * theta * 180 / PI, 300, cauchy * to_degrees, gauss * to_degrees}};
}

// The Voigt integral breadth (Langford 1978) from the error function itself.
double voigt_breadth(double c, double g) {
  const double k = c / (std::sqrt(PI) * g);
  return g * std::exp(-k * k) / std::erfc(k);
}

TEST(FitAnalysis, KnownSizeAndStrainComeBack) {
  const InstrumentProfile inst{LAW, CU};
  std::vector<Truth> truth;
  std::vector<SpecimenLine> lines;
  std::vector<Hkl> hkl;
  for (const Hkl& h : std::vector<Hkl>{
           {1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {2, 0, 0}, {2, 1, 0}, {2, 1, 1}, {2, 2, 0}}) {
    truth.push_back(truth_of(h));
    lines.push_back(truth.back().line);
    hkl.push_back(h);
  }
  // Windows 2.4 degrees wide around each line, with gaps between them.
  MeasuredPattern p;
  for (const SpecimenLine& l : lines) {
    const MeasuredPattern w =
        test::specimen_pattern(inst, lines, l.position - 1.2, l.position + 1.2, 0.01, 50);
    p.two_theta.insert(p.two_theta.end(), w.two_theta.begin(), w.two_theta.end());
    p.y.insert(p.y.end(), w.y.begin(), w.y.end());
  }
  p.counts = true;
  PatternFitSetup setup;
  setup.lo = p.two_theta.front();
  setup.hi = p.two_theta.back();
  for (const SpecimenLine& l : lines) setup.positions.push_back(l.position + 0.01);
  setup.background_terms = 2;
  const PatternFit fit = fit_pattern(p, inst, setup);
  ASSERT_TRUE(fit.converged) << fit.reason;

  const auto reflections = analysed_reflections(fit, hkl, CU.ka1);
  ASSERT_EQ(reflections.size(), truth.size());
  for (std::size_t k = 0; k < truth.size(); ++k) {
    SCOPED_TRACE(hkl_text(truth[k].hkl));
    const AnalysedReflection& r = reflections[k];
    EXPECT_TRUE(r.used()) << r.unresolved;
    EXPECT_NEAR(r.s.value, truth[k].s, 1e-5 * truth[k].s);
    EXPECT_NEAR(r.reciprocal.cauchy.value, truth[k].cauchy, 0.01 * truth[k].cauchy);
    EXPECT_NEAR(r.reciprocal.gauss.value, truth[k].gauss, 0.01 * truth[k].gauss);
    const double voigt = voigt_breadth(truth[k].cauchy, truth[k].gauss);
    EXPECT_NEAR(r.reciprocal.integral_breadth.value, voigt, 0.01 * voigt);
  }

  const SizeStrain a = size_strain(reflections, CU.ka1);
  ASSERT_TRUE(a.all.analysis.result) << a.all.analysis.refused;
  const fit::DoubleVoigt& dv = *a.all.analysis.result;
  ASSERT_TRUE(dv.area_size && dv.volume_size);
  EXPECT_NEAR(dv.area_size->value, 150, 0.02 * 150);
  const double d_v = 1 / voigt_breadth(BETA_SC, BETA_SG);
  EXPECT_NEAR(dv.volume_size->value, d_v, 0.03 * d_v);
  // No Cauchy strain: the rms strain is beta_DG / sqrt(2 pi) at every L.
  const double rms = BETA_DG / std::sqrt(2 * PI);
  ASSERT_FALSE(a.all.strains.empty());
  EXPECT_NEAR(a.all.strains.front().length, dv.area_size->value / 2, 1e-9);
  for (const fit::StrainAtLength& s : a.all.strains) EXPECT_NEAR(s.rms.value, rms, 0.03 * rms);
  // The order pairs 100/200 and 110/220, each with its Warren-Averbach effective size, which
  // for these Voigts is D_A.
  ASSERT_EQ(a.pairs.size(), 2u);
  for (const OrderPair& pair : a.pairs) {
    SCOPED_TRACE(pair.first);
    ASSERT_TRUE(pair.warren_averbach.result && pair.warren_averbach.result->effective_size);
    EXPECT_NEAR(pair.warren_averbach.result->effective_size->value, 150, 0.03 * 150);
  }
  ASSERT_TRUE(a.lognormal.result) << a.lognormal.refused;
  for (const auto& wh : a.williamson_hall) EXPECT_TRUE(wh.result) << wh.refused;
}

}  // namespace
}  // namespace granul
