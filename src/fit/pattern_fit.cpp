// The whole-pattern fit: parameters, starting values, model and Jacobian, and the verdict on
// each line.
#include "fit/pattern_fit.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "fit/voigt.h"
#include "formats/text.h"
#include "instrument/least_squares_fit.h"
#include "instrument/standard_windows.h"

namespace granul {

namespace {

// Per line: position, area, and the square roots of the specimen's Cauchy and Gauss breadths,
// which keep the breadths non-negative and let either reach zero.
constexpr std::size_t LINE_PARAMETERS = 4;
constexpr double RESOLVED =
    0.1;  // specimen FWHM below this fraction of the instrument's: unresolved
constexpr double SIGNIFICANT = 3.0;  // a specimen FWHM within this many su of zero: unresolved

struct Points {
  std::vector<double> tt, y, weight, u;  // u: 2-theta mapped onto [-1, 1]
};

Points points_in(const MeasuredPattern& p, double lo, double hi) {
  const std::vector<double> w = pattern_weights(p);
  Points out;
  for (std::size_t i = 0; i < p.two_theta.size(); ++i) {
    if (p.two_theta[i] < lo || p.two_theta[i] > hi) continue;
    out.tt.push_back(p.two_theta[i]);
    out.y.push_back(p.y[i]);
    out.weight.push_back(w[i]);
    out.u.push_back((2 * p.two_theta[i] - lo - hi) / (hi - lo));
  }
  return out;
}

void chebyshev(double u, std::size_t n, double* t) {
  for (std::size_t k = 0; k < n; ++k) t[k] = k == 0 ? 1 : k == 1 ? u : 2 * u * t[k - 1] - t[k - 2];
}

SpecimenLine line_of(const std::vector<double>& x, std::size_t k) {
  const double* q = &x[LINE_PARAMETERS * k];
  return {q[0], q[1], q[2] * q[2], q[3] * q[3]};
}

// The model alone for a trial step, or with its Jacobian, line by line, each kept for the
// parameters it was made at: the solver asks for the Jacobian at the point whose residuals it
// has just had, and for the residuals alone at steps it may not take.
struct Model {
  const Points& pts;
  const InstrumentProfile& instrument;
  std::size_t lines, terms;
  std::vector<double> values_at, values;  // the model and the parameters it was made at
  std::vector<double> at, jacobian;       // the Jacobian and the parameters it was made at

  std::size_t parameters() const { return LINE_PARAMETERS * lines + terms; }

  // The background's values, and its columns of the Jacobian when there is one.
  void add_background(const std::vector<double>& x, double* rows) {
    const std::size_t np = parameters(), bg = LINE_PARAMETERS * lines;
    std::vector<double> t(terms);
    for (std::size_t i = 0; i < pts.tt.size(); ++i) {
      double* row = rows ? rows + i * np + bg : t.data();
      chebyshev(pts.u[i], terms, row);
      for (std::size_t j = 0; j < terms; ++j) values[i] += x[bg + j] * row[j];
    }
  }

  void make_values(const std::vector<double>& x) {
    if (!values.empty() && x == values_at) return;
    values.assign(pts.tt.size(), 0);
    add_background(x, nullptr);
    for (std::size_t k = 0; k < lines; ++k) {
      const SpecimenLineProfile line(instrument, line_of(x, k), false);
      for (std::size_t i = 0; i < pts.tt.size(); ++i) values[i] += line.value(pts.tt[i]);
    }
    values_at = x;
  }

  void make(const std::vector<double>& x) {
    if (!jacobian.empty() && x == at) return;
    const std::size_t np = parameters(), n = pts.tt.size();
    values.assign(n, 0);
    jacobian.assign(n * np, 0);
    add_background(x, jacobian.data());
    for (std::size_t k = 0; k < lines; ++k) {
      const SpecimenLineProfile line(instrument, line_of(x, k));
      const double* q = &x[LINE_PARAMETERS * k];
      for (std::size_t i = 0; i < n; ++i) {
        const LineGradient g = line.gradient(pts.tt[i]);
        values[i] += g.value;
        double* row = &jacobian[i * np + LINE_PARAMETERS * k];
        row[0] = g.d_position;
        row[1] = g.d_area;
        row[2] = 2 * q[2] * g.d_cauchy;  // d beta / d sqrt(beta) = 2 sqrt(beta)
        row[3] = 2 * q[3] * g.d_gauss;
      }
    }
    at = values_at = x;
  }

  // The background reaches every point, and so do the lines' tails: the normal matrix is
  // taken whole. (One that leaves out the products of lines far apart needs twice the
  // iterations on the bundled example, and an iteration costs more than the whole matrix.)
  JacobianBands bands() const {
    JacobianBands b;
    b.shared_begin = LINE_PARAMETERS * lines;
    b.shared_end = parameters();
    b.first.assign(pts.tt.size(), 0);
    b.last.assign(pts.tt.size(), LINE_PARAMETERS * lines);
    return b;
  }
};

// A warm start's parameters. A breadth of zero would hold its square root, and so its
// derivative, at zero: it starts a little above.
std::vector<double> warm_start(const PatternFitSetup& s) {
  std::vector<double> x;
  for (const SpecimenLine& l : s.start_lines)
    x.insert(x.end(), {l.position, l.area, std::sqrt(std::max(l.cauchy, 1e-8)),
                       std::sqrt(std::max(l.gauss, 1e-8))});
  x.insert(x.end(), s.start_background.begin(), s.start_background.end());
  return x;
}

// Starting values: a flat background at the low tenth of the counts; per line the net height
// at its position, the width where the net counts fall to half of it, the area of a line of
// that height and width, and the specimen's share of the width split between its two parts.
std::vector<double> start_of(const Points& pts, const InstrumentProfile& instrument,
                             const PatternFitSetup& s) {
  if (!s.start_lines.empty()) return warm_start(s);
  std::vector<double> sorted = pts.y;
  std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 10, sorted.end());
  const double floor = sorted[sorted.size() / 10];
  std::vector<double> x;
  for (double pos : s.positions) {
    const std::size_t top = std::lower_bound(pts.tt.begin(), pts.tt.end(), pos) - pts.tt.begin();
    const std::size_t at = std::min(top, pts.tt.size() - 1);
    const double height = std::max(pts.y[at] - floor, 1.0);
    std::size_t a = at, b = at;
    while (a > 0 && pts.y[a] - floor > 0.5 * height) --a;
    while (b + 1 < pts.tt.size() && pts.y[b] - floor > 0.5 * height) ++b;
    const double measured = std::max(pts.tt[b] - pts.tt[a], 1e-3);
    const double inst = SpecimenLineProfile(instrument, {pos, 1, 0, 0}).instrument_fwhm();
    const double excess = std::max(measured - inst, 0.3 * inst);
    const double area = height * measured * 1.2 / (1 + instrument.radiation.ratio);
    x.insert(x.end(), {pos, area, std::sqrt(0.5 * excess * std::numbers::pi / 2),
                       std::sqrt(0.5 * excess * 1.0645)});
  }
  x.push_back(floor);
  x.resize(x.size() + s.background_terms - 1, 0.0);
  return x;
}

// The specimen FWHM and its uncertainty from the breadths' (correlations left out), and why the
// line cannot be trusted, if it cannot.
void judge(FittedLine& f) {
  const SpecimenLine& l = f.line;
  f.specimen_fwhm = voigt_fwhm(l.cauchy, l.gauss);
  const double dc = 1e-6 * std::max(f.specimen_fwhm, 1e-6);
  const double by_c = (voigt_fwhm(l.cauchy + dc, l.gauss) - f.specimen_fwhm) / dc;
  const double by_g = (voigt_fwhm(l.cauchy, l.gauss + dc) - f.specimen_fwhm) / dc;
  f.specimen_fwhm_su = std::hypot(by_c * f.su.cauchy, by_g * f.su.gauss);
  if (f.specimen_fwhm < RESOLVED * f.instrument_fwhm) {
    f.unresolved = "its specimen FWHM " + number_text(f.specimen_fwhm) + " is below " +
                   number_text(RESOLVED) + " of the instrument's " +
                   number_text(f.instrument_fwhm) + " degrees: the instrument does not resolve it";
  } else if (!(SIGNIFICANT * f.specimen_fwhm_su < f.specimen_fwhm)) {
    f.unresolved = "its specimen FWHM " + number_text(f.specimen_fwhm) + " is within " +
                   number_text(SIGNIFICANT) + " uncertainties (" + number_text(f.specimen_fwhm_su) +
                   ") of none: the data do not resolve it";
  }
}

FittedLine line_result(const LeastSquaresResult& fit, const InstrumentProfile& instrument,
                       std::size_t k) {
  FittedLine f;
  f.line = line_of(fit.x, k);
  const double* q = &fit.x[LINE_PARAMETERS * k];
  const double* sq = &fit.sigma[LINE_PARAMETERS * k];
  f.su = {sq[0], sq[1], 2 * std::abs(q[2]) * sq[2], 2 * std::abs(q[3]) * sq[3]};
  f.instrument_fwhm = SpecimenLineProfile(instrument, f.line).instrument_fwhm();
  judge(f);
  return f;
}

}  // namespace

PatternFit fit_pattern(const MeasuredPattern& pattern, const InstrumentProfile& instrument,
                       const PatternFitSetup& setup) {
  if (!(setup.hi > setup.lo) || setup.positions.empty() || setup.background_terms == 0)
    throw std::invalid_argument("a fit needs a range, at least one line and a background term");
  if (!setup.start_lines.empty() && (setup.start_lines.size() != setup.positions.size() ||
                                     setup.start_background.size() != setup.background_terms))
    throw std::invalid_argument("a warm start needs one line per position and every term");
  const Points pts = points_in(pattern, setup.lo, setup.hi);
  if (pts.tt.empty()) throw std::invalid_argument("no measured point in the fitted range");
  Model model{pts, instrument, setup.positions.size(), setup.background_terms, {}, {}, {}, {}};

  LeastSquaresProblem p;
  p.points = pts.tt.size();
  p.start = start_of(pts, instrument, setup);
  p.weights = pts.weight;
  p.max_iterations = setup.max_iterations;
  p.normal_equations = true;  // a hundred parameters on thousands of points
  p.residuals = [&](const std::vector<double>& x, std::vector<double>& r) {
    model.make_values(x);
    for (std::size_t i = 0; i < r.size(); ++i) r[i] = model.values[i] - pts.y[i];
  };
  p.jacobian = [&](const std::vector<double>& x, std::vector<double>& j) {
    model.make(x);
    j = model.jacobian;
  };
  const JacobianBands bands = model.bands();
  p.bands = [&](const std::vector<double>&, JacobianBands& b) { b = bands; };
  const LeastSquaresResult fit = fit_least_squares(p);

  PatternFit out;
  out.converged = fit.converged;
  out.reason = fit.reason;
  out.iterations = fit.iterations;
  out.parameters = model.parameters();
  out.chi2 = fit.chi2;
  out.reduced_chi2 = fit.reduced_chi2;
  out.two_theta = pts.tt;
  out.measured = pts.y;
  model.make_values(fit.x);
  out.calculated = model.values;
  double num = 0, den = 0;
  for (std::size_t i = 0; i < pts.y.size(); ++i) {
    const double d = pts.y[i] - out.calculated[i];
    num += pts.weight[i] * d * d;
    den += pts.weight[i] * pts.y[i] * pts.y[i];
  }
  out.rwp = den > 0 ? std::sqrt(num / den) : 0;
  for (std::size_t k = 0; k < model.lines; ++k)
    out.lines.push_back(line_result(fit, instrument, k));
  const std::size_t bg = LINE_PARAMETERS * model.lines;
  out.background.assign(fit.x.begin() + bg, fit.x.end());
  out.background_su.assign(fit.sigma.begin() + bg, fit.sigma.end());
  return out;
}

}  // namespace granul
