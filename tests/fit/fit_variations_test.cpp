// The systematic range of each headline figure over the variations: its ends and which
// variation gave each, and every variation that gave no figure named, never dropped. And the
// variations themselves on a pattern made with known size and strain.
#include "fit/fit_variations.h"

#include <gtest/gtest.h>

#include "fit/voigt_relations.h"
#include "support/synthetic_specimen.h"

namespace granul {
namespace {

VariationOutcome gave(const std::string& name, std::vector<HeadlineFigure> figures) {
  VariationOutcome v;
  v.name = name;
  v.converged = true;
  v.figures = std::move(figures);
  return v;
}

TEST(SystematicRanges, EndsWhoGaveThemAndWhoGaveNone) {
  VariationOutcome failed;
  failed.name = "background order 4";
  failed.reason = "no convergence in 200 iterations";
  const std::vector<VariationOutcome> variations{
      gave("background order 2", {{"D_V", 240}, {"D_A", 120}}), failed,
      gave("range narrowed", {{"D_V", 251}}),  // its rule gave no D_A
      gave("wider instrument", {{"D_V", 238}, {"D_A", 131}})};
  const auto ranges = systematic_ranges({{"D_V", 244.6}, {"D_A", 125}}, variations);
  ASSERT_EQ(ranges.size(), 2u);
  struct Case {
    const char* key;
    double min, max;
    const char *min_from, *max_from;
    std::size_t over;
    std::vector<std::string> without;
  };
  for (const Case& c : {
           Case{"D_V", 238, 251, "wider instrument", "range narrowed", 3, {"background order 4"}},
           Case{"D_A",
                120,
                131,
                "background order 2",
                "wider instrument",
                2,
                {"background order 4", "range narrowed"}},
       }) {
    SCOPED_TRACE(c.key);
    const SystematicRange& r = ranges.at(c.key);
    EXPECT_EQ(r.min, c.min);
    EXPECT_EQ(r.max, c.max);
    EXPECT_EQ(r.min_from, c.min_from);
    EXPECT_EQ(r.max_from, c.max_from);
    EXPECT_EQ(r.over, c.over);
    EXPECT_EQ(r.without, c.without);
  }
  // No variations made: no ranges at all, rather than empty ones.
  EXPECT_TRUE(systematic_ranges({{"D_V", 244.6}}, {}).empty());
}

const Radiation CU_KA1{1.5405929, 0, 0};
const WidthLaw LAW{0.004, -0.003, 0.0030, 0.045, 0.005, {0, 0, 0}};  // FWHM ~0.07 degrees
constexpr double SIZE = 800, STRAIN = 0.002;                         // angstrom; e

// Four lines of columns SIZE long (Cauchy, 1/SIZE in s, so D_A = 1 / (2 beta_SC) = SIZE / 2) and
// strain STRAIN (Gauss, 2 e s) on a sloping background, fitted with a background of order 2; the
// standard's own lines 4 % narrower and wider than its law, so its widths scatter by 4 %.
SpecimenFit main_fit() {
  SpecimenFit m;
  m.instrument.law = LAW;
  for (const double scale : {0.96, 1.04}) {
    ModelReflection r;
    r.law = widths_at(LAW, 40);
    r.own = {r.law.gauss * scale, r.law.lorentz * scale, 0};
    m.instrument.reflections.push_back(r);
  }
  m.radiation = CU_KA1;
  m.lo = 27;
  m.hi = 78;
  const Hkl hkl[] = {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {2, 0, 0}};
  std::vector<SpecimenLine> lines;
  for (std::size_t k = 0; k < 4; ++k) {
    const double tt = 30 + 15 * k, s = fit::reciprocal_position(tt, CU_KA1.ka1);
    const double per_degree = fit::breadth_to_reciprocal(1, tt, CU_KA1.ka1);
    lines.push_back({tt, 300, 1 / SIZE / per_degree, 2 * STRAIN * s / per_degree});
    m.reflections.push_back({hkl[k], hkl_text(hkl[k]), tt});
    m.setup.positions.push_back(tt + 0.01);
  }
  const InstrumentProfile inst{LAW, CU_KA1};
  m.specimen = test::specimen_pattern(inst, lines, m.lo, m.hi, 0.02, 0);
  for (std::size_t i = 0; i < m.specimen.y.size(); ++i)
    m.specimen.y[i] += 80 - 0.5 * (m.specimen.two_theta[i] - m.lo);
  m.setup.lo = m.lo;
  m.setup.hi = m.hi;
  m.setup.background_terms = 3;
  m.fit = fit_pattern(m.specimen, inst, m.setup);
  return m;
}

double figure(const std::vector<HeadlineFigure>& fs, const std::string& key) {
  for (const HeadlineFigure& f : fs)
    if (f.key == key) return f.value;
  ADD_FAILURE() << "no " << key;
  return 0;
}

TEST(FitVariations, ReFitFromTheMainFitAndMoveTheSizesAsTheyShould) {
  const SpecimenFit m = main_fit();
  ASSERT_TRUE(m.fit.converged) << m.fit.reason;
  const std::vector<VariationOutcome> vs = fit_variations(m);
  ASSERT_EQ(vs.size(), 5u);
  std::vector<double> d_a;
  for (const VariationOutcome& v : vs) {
    SCOPED_TRACE(v.name);
    ASSERT_TRUE(v.converged) << v.reason;
    // Started at the answer, a re-fit needs only a few steps.
    EXPECT_LT(v.iterations, m.fit.iterations);
    d_a.push_back(figure(v.figures, "double_voigt.all.D_A"));
  }
  EXPECT_EQ(vs[0].name, "background order 1");
  EXPECT_EQ(vs[1].name, "background order 3");
  EXPECT_EQ(vs[2].name.rfind("range narrowed to ", 0), 0u);
  EXPECT_EQ(vs[3].name, "instrument widths narrower by 4 %");
  EXPECT_EQ(vs[4].name, "instrument widths wider by 4 %");
  // A straight background is exact at orders 1 to 3, and the lines are whole in the narrowed
  // range: each gives the true size.
  for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(d_a[k] / (SIZE / 2), 1, 0.01) << vs[k].name;
  // A narrower instrument line leaves more breadth to the specimen: a smaller size; a wider,
  // a larger one. The instrument's Cauchy breadth (pi/2 its Lorentzian FWHM, X tan + Y / cos)
  // is 0.027 to 0.063 degrees from 30 to 75 degrees, the specimen's 0.11 to 0.14: 4 % of the
  // one is 1 to 2 % of the other, and so of D_A.
  EXPECT_GT(1 - d_a[3] / (SIZE / 2), 0.005);
  EXPECT_LT(1 - d_a[3] / (SIZE / 2), 0.03);
  EXPECT_GT(d_a[4] / (SIZE / 2) - 1, 0.005);
  EXPECT_LT(d_a[4] / (SIZE / 2) - 1, 0.03);
}

}  // namespace
}  // namespace granul
