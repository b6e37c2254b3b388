// The variations of the fit, each warm-started from the main fit, and the ranges they give.
#include "fit/fit_variations.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <future>
#include <optional>
#include <stdexcept>

#include "formats/text.h"
#include "numeric/linear_fit.h"
#include "platform/interrupt.h"

namespace granul {

namespace {

// How far each end of the range moves in: this many measured FWHMs (instrument and specimen)
// of the line nearest that end, the reach of a line's visible tail.
constexpr double REACH_FWHMS = 3.0;

struct Varied {
  std::string name;
  InstrumentProfile instrument;
  PatternFitSetup setup;
  std::vector<Hkl> hkl;
  std::string not_made;  // why the variation cannot be made here; empty when it can
};

// T_0(u) .. T_(n-1)(u).
std::vector<double> chebyshev_terms(double u, std::size_t n) {
  std::vector<double> t(n);
  for (std::size_t k = 0; k < n; ++k) t[k] = k == 0 ? 1 : k == 1 ? u : 2 * u * t[k - 1] - t[k - 2];
  return t;
}

double chebyshev_sum(const std::vector<double>& c, double u) {
  const std::vector<double> t = chebyshev_terms(u, c.size());
  double sum = 0;
  for (std::size_t k = 0; k < c.size(); ++k) sum += c[k] * t[k];
  return sum;
}

// The main fit's background as `terms` Chebyshev coefficients on [lo, hi]: least squares
// through it at points spread over the new range.
std::vector<double> rebased_background(const SpecimenFit& m, double lo, double hi,
                                       std::size_t terms) {
  const std::size_t samples = 4 * terms + 8;
  std::vector<std::vector<double>> rows;
  std::vector<double> y;
  for (std::size_t i = 0; i < samples; ++i) {
    const double u = -std::cos(M_PI * (i + 0.5) / samples);  // Chebyshev nodes on [lo, hi]
    const double tt = 0.5 * (lo + hi) + 0.5 * (hi - lo) * u;
    y.push_back(chebyshev_sum(m.fit.background, (2 * tt - m.lo - m.hi) / (m.hi - m.lo)));
    rows.push_back(chebyshev_terms(u, terms));
  }
  std::vector<double> c = fit_linear(rows, y);
  if (c.empty()) c.assign(terms, 0.0);
  return c;
}

// The main fit's setup on [lo, hi] with `terms` background terms, started from its lines that
// lie inside.
Varied warm(const SpecimenFit& m, std::string name, double lo, double hi, std::size_t terms) {
  Varied v{std::move(name), {m.instrument.law, m.radiation}, m.setup, {}, ""};
  v.setup.lo = lo;
  v.setup.hi = hi;
  v.setup.background_terms = terms;
  v.setup.positions.clear();
  for (std::size_t k = 0; k < m.fit.lines.size(); ++k) {
    const SpecimenLine& l = m.fit.lines[k].line;
    if (l.position < lo || l.position > hi) continue;
    v.setup.positions.push_back(l.position);
    v.setup.start_lines.push_back(l);
    v.hkl.push_back(m.reflections[k].hkl);
  }
  v.setup.start_background = rebased_background(m, lo, hi, terms);
  return v;
}

double fwhm(const FittedLine& f) { return f.instrument_fwhm + f.specimen_fwhm; }

// The range with each end moved in by the reach of the line nearest it, but never closer to
// that line than one FWHM: every line keeps its centre and some of its near tail.
std::pair<double, double> narrowed(const SpecimenFit& m) {
  const auto by_position = [](const FittedLine& a, const FittedLine& b) {
    return a.line.position < b.line.position;
  };
  const FittedLine& first = *std::min_element(m.fit.lines.begin(), m.fit.lines.end(), by_position);
  const FittedLine& last = *std::max_element(m.fit.lines.begin(), m.fit.lines.end(), by_position);
  const double lo = std::min(m.lo + REACH_FWHMS * fwhm(first), first.line.position - fwhm(first));
  const double hi = std::max(m.hi - REACH_FWHMS * fwhm(last), last.line.position + fwhm(last));
  return {std::max(lo, m.lo), std::min(hi, m.hi)};
}

// The scatter of the standard's lines' own FWHMs about the width law's, relative, rms: how far
// the law may be off at any one angle. (The law's parameters have su of their own, but U, V
// and W are so correlated that moving each by its su gives widths far outside what the
// standard's lines allow.)
double law_scatter(const InstrumentModel& m) {
  double sum = 0;
  std::size_t n = 0;
  for (const ModelReflection& r : m.reflections) {
    if (!r.used()) continue;
    const double law = SplitPseudoVoigt(r.law).fwhm(), own = SplitPseudoVoigt(r.own).fwhm();
    if (!(law > 0)) continue;
    sum += (own / law - 1) * (own / law - 1);
    ++n;
  }
  return n >= 2 ? std::sqrt(sum / n) : 0;
}

// The instrument's Gaussian and Lorentzian FWHMs at every angle times `factor`.
WidthLaw scaled_law(WidthLaw law, double factor) {
  for (double* p : {&law.U, &law.V, &law.W}) *p *= factor * factor;
  for (double* p : {&law.X, &law.Y}) *p *= factor;
  return law;
}

std::string percent(double fraction) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2g %%", 100 * fraction);
  return text;
}

std::vector<Varied> variations_of(const SpecimenFit& m) {
  const std::size_t terms = m.setup.background_terms;
  std::vector<Varied> out;
  if (terms > 1)
    out.push_back(warm(m, "background order " + std::to_string(terms - 2), m.lo, m.hi, terms - 1));
  out.push_back(warm(m, "background order " + std::to_string(terms), m.lo, m.hi, terms + 1));
  const auto [lo, hi] = narrowed(m);
  out.push_back(
      warm(m, "range narrowed to " + number_text(lo) + " to " + number_text(hi), lo, hi, terms));
  const double scatter = law_scatter(m.instrument);
  for (const double sign : {-1.0, 1.0}) {
    Varied v = warm(m,
                    std::string("instrument widths ") + (sign < 0 ? "narrower" : "wider") + " by " +
                        percent(scatter),
                    m.lo, m.hi, terms);
    v.instrument.law = scaled_law(m.instrument.law, 1 + sign * scatter);
    if (!(scatter > 0))
      v.not_made =
          "the instrument model has too few lines of its own to say how far its widths "
          "scatter";
    out.push_back(std::move(v));
  }
  return out;
}

VariationOutcome outcome_of(const SpecimenFit& m, const Varied& v) {
  VariationOutcome out;
  out.name = v.name;
  if (!v.not_made.empty()) {
    out.reason = v.not_made;
    return out;
  }
  PatternFit f;
  try {
    f = fit_pattern(m.specimen, v.instrument, v.setup);
  } catch (const std::invalid_argument& e) {
    out.reason = e.what();
    return out;
  }
  check_interrupt();
  out.converged = f.converged;
  out.reason = f.reason;
  out.iterations = f.iterations;
  out.rwp = f.rwp;
  out.reduced_chi2 = f.reduced_chi2;
  if (f.converged) {
    const std::vector<AnalysedReflection> rs = analysed_reflections(f, v.hkl, m.radiation.ka1);
    out.figures = headline_figures(size_strain(rs, m.radiation.ka1));
  }
  return out;
}

void add(std::vector<HeadlineFigure>& out, const std::string& key,
         const std::optional<fit::Figure>& f) {
  if (f && std::isfinite(f->value)) out.push_back({key, f->value});
}

void add_double_voigt(std::vector<HeadlineFigure>& out, const std::string& key,
                      const DoubleVoigtSet& set) {
  if (!set.analysis.result) return;
  const fit::DoubleVoigt& dv = *set.analysis.result;
  add(out, key + ".D_V", dv.volume_size);
  add(out, key + ".D_A", dv.area_size);
  // The headline rms strain is the one at D_A / 2, the first of the list when there is D_A.
  if (dv.area_size && !set.strains.empty()) add(out, key + ".rms_strain", set.strains.front().rms);
}

void take(SystematicRange& r, const std::string& from, double v) {
  if (r.over == 0 || v < r.min) r.min = v, r.min_from = from;
  if (r.over == 0 || v > r.max) r.max = v, r.max_from = from;
  ++r.over;
}

}  // namespace

std::vector<HeadlineFigure> headline_figures(const SizeStrain& a) {
  std::vector<HeadlineFigure> out;
  for (std::size_t k = 0; k < a.williamson_hall.size(); ++k) {
    const auto& o = a.williamson_hall[k];
    if (!o.result) continue;
    const std::string key = std::string("williamson_hall.") + rule_name(WILLIAMSON_HALL_RULES[k]);
    add(out, key + ".size", o.result->size);
    add(out, key + ".strain", o.result->strain);
  }
  add_double_voigt(out, "double_voigt.all", a.all);
  for (const OrderPair& p : a.pairs) {
    add_double_voigt(out, "double_voigt.pairs." + p.name(), p.double_voigt);
    if (p.warren_averbach.result)
      add(out, "warren_averbach." + p.name() + ".effective_size",
          p.warren_averbach.result->effective_size);
  }
  if (const auto& l = a.lognormal.result) {
    add(out, "lognormal.mean_diameter", l->number_mean);
    add(out, "lognormal.area_mean", l->area_mean);
    add(out, "lognormal.volume_mean", l->volume_mean);
  }
  return out;
}

std::map<std::string, SystematicRange> systematic_ranges(
    const std::vector<HeadlineFigure>& main, const std::vector<VariationOutcome>& variations) {
  std::map<std::string, SystematicRange> out;
  if (variations.empty()) return out;
  for (const HeadlineFigure& f : main) {
    SystematicRange& r = out[f.key];
    for (const VariationOutcome& v : variations) {
      const auto it = std::find_if(v.figures.begin(), v.figures.end(),
                                   [&](const HeadlineFigure& g) { return g.key == f.key; });
      if (it == v.figures.end()) {
        r.without.push_back(v.name);
      } else {
        take(r, v.name, it->value);
      }
    }
  }
  return out;
}

std::vector<VariationOutcome> fit_variations(const SpecimenFit& main) {
  check_interrupt();
  const std::vector<Varied> varied = variations_of(main);
  // Each on a thread of its own: they share only the main fit, which none changes.
  std::vector<std::future<VariationOutcome>> running;
  for (const Varied& v : varied)
    running.push_back(std::async(std::launch::async, [&main, &v] { return outcome_of(main, v); }));
  for (auto& r : running) r.wait();
  std::vector<VariationOutcome> out;
  for (auto& r : running) out.push_back(r.get());  // rethrows an interruption
  return out;
}

}  // namespace granul
