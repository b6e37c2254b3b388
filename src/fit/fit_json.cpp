// NAME.fit.json: the fit, every reflection, every analysis and the curves, at fixed places.
#include <cmath>
#include <nlohmann/json.hpp>
#include <numbers>

#include "fit/fit_outputs.h"
#include "fit/fit_schema.h"

namespace granul {

namespace {

using json = nlohmann::ordered_json;
using fit::Figure;

// Builds the JSON text of one FitResults. fit_json assembles the document from small converters,
// each turning one structure into a JSON value, and the analysis converters also take a key prefix
// under which they look up each headline figure's range over the variations. What is absent,
// refused or not finite becomes null where its key is written. Keys come out in the order they are
// first inserted, as the document type is ordered, so the sequence of assignments sets the layout.
// Nothing is shared between the converters but the read-only results.
json number(double v) { return std::isfinite(v) ? json(v) : json(nullptr); }

json figure(const Figure& f) { return {{"value", number(f.value)}, {"su", number(f.su)}}; }

// An absent figure becomes null, not an object with null members, and ranged relies on this to
// tell the two apart.
template <class T>
json figure(const std::optional<T>& f) {
  return f ? figure(*f) : json(nullptr);
}

// With `over` at zero no variation gave the figure, so the ends and the names of their variations
// carry no meaning and are written as null. The count 0 and the list of variations without the
// figure are still written.
json systematic(const SystematicRange& s) {
  const auto end = [&](double v) { return s.over ? number(v) : json(nullptr); };
  const auto from = [&](const std::string& f) { return s.over ? json(f) : json(nullptr); };
  return {{"min", end(s.min)},
          {"max", end(s.max)},
          {"min_variation", from(s.min_from)},
          {"max_variation", from(s.max_from)},
          {"variations", s.over},
          {"without", s.without}};
}

// The figure written at `key`, with its range over the variations beside value and su.
json ranged(json j, const FitResults& r, const std::string& key) {
  // A null figure takes no "systematic" member: is_object() fails for it, and indexing by key
  // would turn the null into an object that holds a range but no value. A key that is not in the
  // results' map leaves the figure as it was, without an error, so the keys built here must match
  // those of the headline figures.
  if (const SystematicRange* s = r.range_of(key); s && j.is_object())
    j["systematic"] = systematic(*s);
  return j;
}

// An empty reason means not refused and is written as null, so a reader tests for null and not for
// an empty string.
json refused(const std::string& reason) { return reason.empty() ? json(nullptr) : json(reason); }

json breadths(const SpecimenBreadths& b) {
  return {{"cauchy", figure(b.cauchy)},
          {"gauss", figure(b.gauss)},
          {"integral_breadth", figure(b.integral_breadth)},
          {"fwhm", figure(b.fwhm)}};
}

// A braced list becomes a JSON object only when each element is a pair that starts with a string.
// The three indices are therefore written as an array, such as [1, 1, 1], while the outer list
// becomes an object.
json reflection(const AnalysedReflection& r) {
  return {{"label", r.label},
          {"hkl", {r.hkl.h, r.hkl.k, r.hkl.l}},
          {"position", figure(r.position)},
          {"area", figure(r.area)},
          {"s", figure(r.s)},
          {"instrument_fwhm", number(r.instrument_fwhm)},
          {"specimen", breadths(r.degrees)},
          {"specimen_reciprocal", breadths(r.reciprocal)},
          {"used", r.used()},
          {"unresolved", refused(r.unresolved)}};
}

json line(const fit::WeightedLine& l) {
  return {{"intercept", figure(l.intercept_figure())},
          {"slope", figure(l.slope_figure())},
          {"covariance", number(l.covariance)},
          {"chi_square", number(l.chi_square)},
          {"points", l.points}};
}

// The object is first filled with nulls and empty lists, so a refused rule shows the same keys as
// one that gave figures. Later assignments replace the values and keep the keys in their places.
json williamson_hall(const Outcome<fit::WilliamsonHall>& o, const FitResults& r,
                     const std::string& key) {
  json j = {{"refused", refused(o.refused)},
            {"size", nullptr},
            {"strain", nullptr},
            {"line", nullptr},
            {"flags", json::array()}};
  if (!o.result) return j;
  j["size"] = ranged(figure(o.result->size), r, key + ".size");
  j["strain"] = ranged(figure(o.result->strain), r, key + ".strain");
  j["line"] = line(o.result->line);
  j["flags"] = o.result->flags;
  return j;
}

// Writes the length beside value and su in one flat object, so ranged can add "systematic" to it
// just as it does to a figure.
json strain(const fit::StrainAtLength& s) {
  return {{"length", number(s.length)}, {"value", number(s.rms.value)}, {"su", number(s.rms.su)}};
}

// A refused set keeps its members, the reason and the null headline figures. The Cauchy and Gauss
// parts, their lines and the flags are added only after a result, so a reader must allow for their
// absence.
json double_voigt(const DoubleVoigtSet& set, const FitResults& r, const std::string& key) {
  json j = {{"reflections", set.members},
            {"refused", refused(set.analysis.refused)},
            {"D_V", nullptr},
            {"D_A", nullptr},
            {"rms_strain", nullptr},
            {"rms_strain_at", json::array()}};
  if (!set.analysis.result) return j;
  const fit::DoubleVoigt& dv = *set.analysis.result;
  j["D_V"] = ranged(figure(dv.volume_size), r, key + ".D_V");
  j["D_A"] = ranged(figure(dv.area_size), r, key + ".D_A");
  // The rms strain at L = D_A / 2 is the headline one; the first of the list when there is D_A.
  if (dv.area_size && !set.strains.empty())
    j["rms_strain"] = ranged(strain(set.strains.front()), r, key + ".rms_strain");
  // The list keeps the order of set.strains and is not sorted by length: with D_A at 120 angstrom
  // it runs 60, 50, 100. The headline strain is thus written twice, here without its range.
  for (const fit::StrainAtLength& s : set.strains) j["rms_strain_at"].push_back(strain(s));
  j["size_cauchy"] = figure(dv.size_cauchy);
  j["strain_cauchy"] = figure(dv.strain_cauchy);
  j["size_gauss"] = figure(dv.size_gauss);
  j["strain_gauss"] = figure(dv.strain_gauss);
  j["cauchy_line"] = line(dv.cauchy_line);
  j["gauss_line"] = line(dv.gauss_line);
  j["flags"] = dv.flags;
  return j;
}

// The points are written without ranges; only the effective size is looked up among the headline
// figures, under a key such as "warren_averbach.111/222.effective_size".
json warren_averbach(const Outcome<fit::WarrenAverbach>& o, const FitResults& r,
                     const std::string& key) {
  json j = {{"refused", refused(o.refused)},
            {"effective_size", nullptr},
            {"points", json::array()},
            {"flags", json::array()}};
  if (!o.result) return j;
  j["effective_size"] = ranged(figure(o.result->effective_size), r, key + ".effective_size");
  for (const fit::WarrenAverbachPoint& p : o.result->points) {
    j["points"].push_back({{"length", number(p.length)},
                           {"size_coefficient", figure(p.size_coefficient)},
                           {"mean_square_strain", figure(p.mean_square_strain)},
                           {"rms_strain", figure(p.rms_strain)}});
  }
  j["flags"] = o.result->flags;
  return j;
}

// The A(L) curves of an order pair for the page: each order's analytic coefficient
// A(L) = exp(-2 L beta_C - pi L^2 beta_G^2) and the size coefficient A_S(L) of the analysis,
// from L = 0 (where every coefficient is 1) to three effective sizes.
json coefficient_curves(const Outcome<fit::WarrenAverbach>& o, const AnalysedReflection& first,
                        const AnalysedReflection& second) {
  constexpr int STEPS = 60;
  // The effective size sets the scale of the curve. When it is missing or not positive, a fixed
  // 1000 angstrom is used, since three times such a value would give no usable length. o.result is
  // read without a test, so the caller must have checked it.
  const bool sized = o.result->effective_size && o.result->effective_size->value > 0;
  const double longest = sized ? 3 * o.result->effective_size->value : 1000.0;
  std::vector<double> lengths;
  // With an effective size of 100 angstrom the longest length is 300 and the loop gives 5, 10, ...
  // 300. It starts at 1 because the slope -2 pi^2 L^2 <eps^2> vanishes at L = 0 and gives no
  // strain there; the coefficient at zero is put in by hand below.
  for (int i = 1; i <= STEPS; ++i) lengths.push_back(longest * i / STEPS);
  const auto order = [&](const AnalysedReflection& r) {
    json a = json::array({1.0});
    const double c = r.reciprocal.cauchy.value, g = r.reciprocal.gauss.value;
    for (const double l : lengths)
      a.push_back(number(std::exp(-2 * l * c - std::numbers::pi * l * l * g * g)));
    return a;
  };
  json size = json::array({1.0});
  // The stored analysis holds points only at its own few lengths, so the relation is evaluated
  // again on the finer grid, from the same reciprocal breadths and s.
  const auto again =
      fit::warren_averbach({{first.s.value, first.reciprocal.cauchy, first.reciprocal.gauss},
                            {second.s.value, second.reciprocal.cauchy, second.reciprocal.gauss}},
                           lengths);
  const auto* wa = std::get_if<fit::WarrenAverbach>(&again);
  if (!wa) return nullptr;  // the same orders were analysed once already: not to be expected
  for (const fit::WarrenAverbachPoint& p : wa->points)
    size.push_back(number(p.size_coefficient.value));
  lengths.insert(lengths.begin(), 0.0);
  return {
      {"length", lengths}, {"size_coefficient", size}, {"orders", {order(first), order(second)}}};
}

// Returns the first reflection with this label, or null. The pointer leads into `rs`, so it holds
// only while that vector is unchanged.
const AnalysedReflection* labelled(const std::vector<AnalysedReflection>& rs,
                                   const std::string& label) {
  for (const AnalysedReflection& r : rs)
    if (r.label == label) return &r;
  return nullptr;
}

// After a refusal only the reason and a null mean_diameter are written; the median, the width and
// the other means are left out altogether. The keys use the fixed prefix "lognormal." as there is
// one such analysis in a run.
json lognormal(const Outcome<fit::LognormalSpheres>& o, const FitResults& r) {
  json j = {{"refused", refused(o.refused)}, {"mean_diameter", nullptr}};
  if (!o.result) return j;
  const fit::LognormalSpheres& l = *o.result;
  j["mean_diameter"] = ranged(figure(l.number_mean), r, "lognormal.mean_diameter");
  j["median"] = figure(l.median);
  j["width"] = figure(l.width);
  j["area_mean"] = ranged(figure(l.area_mean), r, "lognormal.area_mean");
  j["volume_mean"] = ranged(figure(l.volume_mean), r, "lognormal.volume_mean");
  return j;
}

// A Chebyshev background of order n has n + 1 terms, the constant being one of them, so seven
// terms are written as order 6.
json fit_part(const SpecimenFit& s) {
  const PatternFit& f = s.fit;
  return {{"range", {s.lo, s.hi}},
          {"background_order", s.setup.background_terms - 1},
          {"background", f.background},
          {"points", f.two_theta.size()},
          {"parameters", f.parameters},
          {"iterations", f.iterations},
          {"rwp", number(f.rwp)},
          {"chi_square", number(f.chi2)},
          {"reduced_chi_square", number(f.reduced_chi2)}};
}

json instrument_part(const SpecimenFit& s) {
  const WidthLaw& l = s.instrument.law;
  return {{"from", s.instrument_from},
          {"standard", s.instrument.file},
          {"law", {{"U", l.U}, {"V", l.V}, {"W", l.W}, {"X", l.X}, {"Y", l.Y}, {"A", l.A}}}};
}

// Figures of a re-fit that did not converge are written as null whatever the structure holds, so
// they cannot be taken for results. The reason is the reverse: it is dropped when the re-fit
// converged.
json variations(const std::vector<VariationOutcome>& vs) {
  json out = json::array();
  for (const VariationOutcome& v : vs) {
    out.push_back({{"name", v.name},
                   {"converged", v.converged},
                   {"reason", refused(v.converged ? "" : v.reason)},
                   {"iterations", v.iterations},
                   {"rwp", v.converged ? number(v.rwp) : json(nullptr)},
                   {"reduced_chi_square", v.converged ? number(v.reduced_chi2) : json(nullptr)}});
  }
  return out;
}

// The difference is measured minus calculated, so it is positive where the model lies too low. The
// loop runs over the measured points and needs at least as many calculated ones.
json curves(const PatternFit& f) {
  json d = json::array();
  for (std::size_t i = 0; i < f.measured.size(); ++i) d.push_back(f.measured[i] - f.calculated[i]);
  return {{"two_theta", f.two_theta},
          {"measured", f.measured},
          {"calculated", f.calculated},
          {"difference", d}};
}

}  // namespace

const char* fit_results_schema_text() { return FIT_RESULTS_SCHEMA; }

std::string fit_json(const FitResults& r) {
  const SpecimenFit& s = r.run;
  json j;
  j["program"] = "granul fit";
  j["specimen"] = {
      {"file", s.specimen.source}, {"format", s.specimen.format}, {"title", s.specimen.title}};
  j["instrument"] = instrument_part(s);
  j["radiation"] = {{"ka1", s.radiation.ka1},
                    {"ka2", s.radiation.ka2},
                    {"ratio", s.radiation.ratio},
                    {"from", s.radiation_from}};
  j["fit"] = fit_part(s);
  j["reflections"] = json::array();
  for (const AnalysedReflection& a : r.reflections) j["reflections"].push_back(reflection(a));
  j["williamson_hall"] = json::object();
  // k indexes both the outcomes and WILLIAMSON_HALL_RULES, so the two must keep the same order and
  // the outcomes may not outnumber the rules.
  for (std::size_t k = 0; k < r.analysis.williamson_hall.size(); ++k) {
    j["williamson_hall"][rule_name(WILLIAMSON_HALL_RULES[k])] =
        williamson_hall(r.analysis.williamson_hall[k], r,
                        std::string("williamson_hall.") + rule_name(WILLIAMSON_HALL_RULES[k]));
  }
  json pairs = json::array();
  for (const OrderPair& p : r.analysis.pairs) {
    // The pair's name becomes part of the key, giving for example
    // "double_voigt.pairs.111/222.D_V". The same name is used in the report, so both find the same
    // range.
    json one = double_voigt(p.double_voigt, r, "double_voigt.pairs." + p.name());
    one["orders"] = {p.first, p.second};
    one["warren_averbach"] = warren_averbach(p.warren_averbach, r, "warren_averbach." + p.name());
    const AnalysedReflection* first = labelled(r.reflections, p.first);
    const AnalysedReflection* second = labelled(r.reflections, p.second);
    // This test guards coefficient_curves, which reads the result and both reflections unchecked.
    // When it fails, or the curve comes back null, the "curve" key is left out and not written as
    // null.
    if (p.warren_averbach.result && first && second)
      if (json curve = coefficient_curves(p.warren_averbach, *first, *second); !curve.is_null())
        one["warren_averbach"]["curve"] = std::move(curve);
    pairs.push_back(one);
  }
  j["double_voigt"] = {{"all", double_voigt(r.analysis.all, r, "double_voigt.all")},
                       {"pairs", pairs}};
  j["lognormal"] = lognormal(r.analysis.lognormal, r);
  j["variations"] = variations(r.variations);
  j["notes"] = s.notes;
  // Only the run's own warnings go here. A reflection left out of the analyses is told by its
  // "used" and "unresolved" members, whereas the report adds a warning line for it.
  j["warnings"] = s.warnings;
  j["curves"] = curves(s.fit);
  // The argument 1 indents each level by one space. dump throws on a string that is not valid
  // UTF-8, and a number that is not finite comes out as null even where number() was not applied,
  // as in the curves.
  return j.dump(1) + "\n";
}

}  // namespace granul
