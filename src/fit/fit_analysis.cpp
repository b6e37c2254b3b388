// The fitted breadths in reciprocal units and the size-strain analyses of them.
#include "fit/fit_analysis.h"

#include <cmath>

#include "fit/voigt_relations.h"
#include "import/writers.h"

namespace granul {

namespace {

using fit::Figure;

constexpr std::size_t FEWEST_FOR_ALL = 3;  // a line through two points has nothing to check it

// The Voigt integral breadth with its su from those of the two parts (the fit gives no
// covariance of them, so it is left out).
Figure voigt_breadth(const Figure& c, const Figure& g) {
  // Both parts must come in the same unit, since the breadth comes out in that unit too. The su is
  // first order: each part's su times the slope of the breadth in that part, the two added in
  // quadrature.
  const double b = fit::voigt_integral_breadth(c.value, g.value);
  const auto d = fit::voigt_integral_breadth_gradient(c.value, g.value);
  // The second slope is taken with respect to the square of the Gauss breadth, so the su of g is
  // first turned into that of g squared, 2 g su(g): g = 0.2 with su 0.01 gives 0.004.
  return {b, std::hypot(d.d_cauchy * c.su, d.d_gauss_squared * 2 * g.value * g.su)};
}

// The su is multiplied by k as it stands, so k must not be negative.
Figure scaled(const Figure& f, double k) { return {f.value * k, f.su * k}; }

AnalysedReflection analysed(const FittedLine& f, const Hkl& hkl, double wavelength) {
  AnalysedReflection r;
  r.hkl = hkl;
  r.label = hkl_text(hkl);
  const SpecimenLine& l = f.line;
  r.position = {l.position, f.su.position};
  r.area = {l.area, f.su.area};
  // ds / d(2-theta) = cos(theta) / lambda per radian: the factor that turns a breadth into s.
  const double k = fit::breadth_to_reciprocal(1.0, l.position, wavelength);
  // The same k carries the su of the position into s, because a small shift in two-theta scales
  // just as a breadth does.
  r.s = {fit::reciprocal_position(l.position, wavelength), k * f.su.position};
  r.instrument_fwhm = f.instrument_fwhm;
  r.degrees.cauchy = {l.cauchy, f.su.cauchy};
  r.degrees.gauss = {l.gauss, f.su.gauss};
  // Reads the two breadths set just above, so it has to follow them; the reciprocal set below in
  // turn needs all four.
  r.degrees.integral_breadth = voigt_breadth(r.degrees.cauchy, r.degrees.gauss);
  r.degrees.fwhm = {f.specimen_fwhm, f.specimen_fwhm_su};
  r.reciprocal = {scaled(r.degrees.cauchy, k), scaled(r.degrees.gauss, k),
                  scaled(r.degrees.integral_breadth, k), scaled(r.degrees.fwhm, k)};
  r.unresolved = f.unresolved;
  return r;
}

// Turns the variant into a result with an empty reason, or no result with the reason for the
// refusal.
template <class Result>
Outcome<Result> outcome_of(fit::Refusable<Result>&& r) {
  if (auto* refusal = std::get_if<fit::Refusal>(&r)) return {std::nullopt, refusal->reason};
  return {std::get<Result>(std::move(r)), ""};
}

std::vector<fit::ReflectionBreadths> breadths_of(const std::vector<const AnalysedReflection*>& rs) {
  std::vector<fit::ReflectionBreadths> out;
  for (const AnalysedReflection* r : rs)
    out.push_back({r->s.value, r->reciprocal.cauchy, r->reciprocal.gauss});
  return out;
}

// The members are listed before the count is checked, so a refused set still names its
// reflections. Two reflections with fewest = 3 give "2 usable reflections; it needs 3".
DoubleVoigtSet double_voigt_set(const std::vector<const AnalysedReflection*>& rs,
                                std::size_t fewest) {
  DoubleVoigtSet set;
  for (const AnalysedReflection* r : rs) set.members.push_back(r->label);
  if (rs.size() < fewest) {
    set.analysis.refused =
        std::to_string(rs.size()) + " usable reflections; it needs " + std::to_string(fewest);
    return set;
  }
  set.analysis = outcome_of(fit::double_voigt(breadths_of(rs)));
  if (!set.analysis.result) return set;
  // A strain that cannot be had is left out, not stored as a blank, so an entry's place in the
  // list does not tell which length it belongs to.
  if (auto half = fit::strain_at_half_area_size(*set.analysis.result)) set.strains.push_back(*half);
  for (const double length : STRAIN_LENGTHS) {
    if (auto at = fit::strain_at_length(*set.analysis.result, length)) set.strains.push_back(*at);
  }
  return set;
}

std::vector<OrderPair> order_pair_analyses(const std::vector<const AnalysedReflection*>& used) {
  std::vector<Hkl> hkl;
  // Kept in step with `used`: the indices from order_pairs serve for both lists.
  for (const AnalysedReflection* r : used) hkl.push_back(r->hkl);
  std::vector<OrderPair> out;
  for (const auto& [i, j] : order_pairs(hkl)) {
    OrderPair p;
    p.first = used[i]->label;
    p.second = used[j]->label;
    const std::vector<const AnalysedReflection*> both{used[i], used[j]};
    // A pair is accepted with two reflections, below the count asked of the whole set.
    p.double_voigt = double_voigt_set(both, 2);
    p.warren_averbach =
        outcome_of(fit::warren_averbach(breadths_of(both), {std::begin(WARREN_AVERBACH_LENGTHS),
                                                            std::end(WARREN_AVERBACH_LENGTHS)}));
    out.push_back(std::move(p));
  }
  return out;
}

Outcome<fit::LognormalSpheres> lognormal_of(const DoubleVoigtSet& all) {
  if (!all.analysis.result) return {std::nullopt, "no double-Voigt analysis of all reflections"};
  const fit::DoubleVoigt& dv = *all.analysis.result;
  // Both sizes are needed; their covariance goes along because they come from one analysis and are
  // not independent.
  if (!dv.area_size || !dv.volume_size)
    return {std::nullopt, "the double-Voigt analysis of all reflections gives no D_A and D_V"};
  return outcome_of(
      fit::lognormal_spheres(*dv.area_size, *dv.volume_size, dv.area_volume_covariance));
}

}  // namespace

const char* rule_name(fit::WilliamsonHallRule rule) {
  switch (rule) {
    case fit::WilliamsonHallRule::cauchy:
      return "cauchy";
    case fit::WilliamsonHallRule::gauss:
      return "gauss";
    case fit::WilliamsonHallRule::cauchy_gauss:
      return "cauchy_gauss";
  }
  return "";
}

std::vector<AnalysedReflection> analysed_reflections(const PatternFit& fit,
                                                     const std::vector<Hkl>& hkl,
                                                     double wavelength) {
  std::vector<AnalysedReflection> out;
  // Lines and indices are matched by position: a list of hkl shorter than the lines makes at()
  // throw, and surplus entries are ignored.
  for (std::size_t k = 0; k < fit.lines.size(); ++k)
    out.push_back(analysed(fit.lines[k], hkl.at(k), wavelength));
  return out;
}

SizeStrain size_strain(const std::vector<AnalysedReflection>& reflections, double wavelength) {
  // Holds pointers into `reflections`, which must stay unchanged while the analyses run.
  std::vector<const AnalysedReflection*> used;
  std::vector<fit::BreadthAtPosition> at;
  for (const AnalysedReflection& r : reflections) {
    if (!r.used()) continue;
    used.push_back(&r);
    at.push_back({r.s.value, r.reciprocal.integral_breadth});
  }
  SizeStrain out;
  for (const auto rule : WILLIAMSON_HALL_RULES)
    out.williamson_hall.push_back(outcome_of(fit::williamson_hall(rule, at, wavelength)));
  out.all = double_voigt_set(used, FEWEST_FOR_ALL);
  out.pairs = order_pair_analyses(used);
  // Reads the sizes in out.all, so it must come after that analysis.
  out.lognormal = lognormal_of(out.all);
  return out;
}

}  // namespace granul
