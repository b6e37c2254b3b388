// The fits of the standard: each reflection alone, then all of them under one width law.
#include "instrument/standard_fit.h"

#include <algorithm>
#include <cmath>

#include "formats/text.h"
#include "instrument/least_squares_fit.h"
#include "numeric/linear_fit.h"

namespace granul {

namespace {

// Fits a standard's reflections in two stages of weighted least squares. fit_own fits each window
// alone with free widths, law_from_own turns those widths into a starting width law by linear
// fits, and fit_instrument refines that law together with each line's position, area and
// background. The joint parameter vector holds the eight law values first and then four per
// window, and own fits are matched to windows by index, so both lists must keep the same order.
// check_law tests a law over a range of angles and refuses it by throwing FitRefusal.
constexpr std::size_t LAW_PARAMETERS = 8;   // U V W X Y A0 A1 A2
constexpr std::size_t LINE_PARAMETERS = 4;  // position, area, b0, b1
constexpr double STEP = 1e-5;               // finite-difference step, of a parameter's scale
constexpr double POSITION_STEP = 1e-5;      // degrees
// Lower bounds on the size used for the finite-difference step, so that a parameter at zero still
// gets a usable one: U = 0 is stepped by 1e-5 * 1e-4 = 1e-9. The order is that of the law's
// parameters.
constexpr double LAW_SCALE[LAW_PARAMETERS] = {1e-4, 1e-4, 1e-4, 1e-3, 1e-3, 1e-2, 1e-2, 1e-2};
constexpr double MIN_AREA_SIGMAS = 10.0;  // an area less sure than this is too weak to use
constexpr double CHECK_STEP = 0.25;       // degrees 2-theta between the angles a law is checked at

double centre_of(const StandardWindow& w) {
  return 0.5 * (w.two_theta.front() + w.two_theta.back());
}

// Overwrites `out` with one value per grid point and does not accumulate. The background slope
// turns about f.centre, so b0 is the background's height at the window's middle.
void add_values(const LineFit& f, const Radiation& r, const std::vector<double>& tt, double* out) {
  const SplitPseudoVoigt line(f.widths);
  const double tt2 = r.ratio > 0 ? ka2_position(r, f.position) : f.position;
  for (std::size_t i = 0; i < tt.size(); ++i) {
    out[i] = f.area * doublet_value(line, r.ratio, f.position, tt2, tt[i]) + f.b0 +
             f.b1 * (tt[i] - f.centre);
  }
}

// Starting values of one window: a background line through its ends, the highest net point,
// the net area and the width at half of it.
LineFit first_guess(const StandardWindow& w, const Radiation& r) {
  const auto& tt = w.two_theta;
  // Averaging a tenth of the points at each end, but at least three, steadies the background: 100
  // points give 10 per end, 20 points give 3. The window must hold three points or more for this
  // indexing.
  const std::size_t n = tt.size(), ends = std::max<std::size_t>(3, n / 10);
  double lo = 0, hi = 0;
  for (std::size_t i = 0; i < ends; ++i)
    lo += w.y[i] / double(ends), hi += w.y[n - 1 - i] / double(ends);
  LineFit f;
  f.centre = centre_of(w);
  f.b0 = 0.5 * (lo + hi);
  f.b1 = (hi - lo) / (tt[n - 1] - tt[0]);
  std::vector<double> net(n);
  double area = 0;
  for (std::size_t i = 0; i < n; ++i) net[i] = w.y[i] - f.b0 - f.b1 * (tt[i] - f.centre);
  for (std::size_t i = 1; i < n; ++i) area += 0.5 * (net[i] + net[i - 1]) * (tt[i] - tt[i - 1]);
  const std::size_t top = std::max_element(net.begin(), net.end()) - net.begin();
  // Walks outward from the top until a point is at or below half height or the window ends. The
  // width is then held to at least three grid steps, so a single high point on a 0.02 degree grid
  // starts at 0.06.
  std::size_t a = top, b = top;
  while (a > 0 && net[a] > 0.5 * net[top]) --a;
  while (b + 1 < n && net[b] > 0.5 * net[top]) ++b;
  const double fwhm = std::max(tt[b] - tt[a], 3 * (tt[1] - tt[0]));
  f.position = tt[top];
  // The net area covers both lines of the doublet, while the fitted area is that of K-alpha1
  // alone: a net area of 3 with ratio 0.5 starts at 2.
  f.area = std::max(area, 0.0) / (1 + r.ratio);
  // Both widths start above zero, and SplitPseudoVoigt combines these two shares into about 0.93
  // of the measured width.
  f.widths = {0.7 * fwhm, 0.4 * fwhm, 0};
  return f;
}

// `from` is the index in `res` of the window's first point, 0 when the residuals are of this
// window alone. The result is a fraction, not a percentage, and 0 when the weighted intensities
// sum to zero.
double rwp_of(const std::vector<double>& res, const StandardWindow& w, std::size_t from) {
  double num = 0, den = 0;
  for (std::size_t i = 0; i < w.y.size(); ++i) {
    num += w.weight[i] * res[from + i] * res[from + i];
    den += w.weight[i] * w.y[i] * w.y[i];
  }
  return den > 0 ? std::sqrt(num / den) : 0;
}

// The joint problem: the law's parameters first, then four per window.
class JointModel {
 public:
  JointModel(const std::vector<StandardWindow>& w, const Radiation& r) : w_(w), r_(r) {
    for (const StandardWindow& x : w) {
      // Windows lie end to end in the joint vectors: windows of 50 and 60 points get rows 0 and
      // 50, and points_ ends at 110.
      row_.push_back(points_);
      points_ += x.y.size();
      centre_.push_back(centre_of(x));
    }
  }
  std::size_t points() const { return points_; }
  std::size_t row(std::size_t k) const { return row_[k]; }

  static WidthLaw law_of(const std::vector<double>& x) {
    return {x[0], x[1], x[2], x[3], x[4], {x[5], x[6], x[7]}};
  }
  LineFit line_of(const std::vector<double>& x, const WidthLaw& law, std::size_t k) const {
    const double* p = &x[LAW_PARAMETERS + LINE_PARAMETERS * k];
    // The widths are taken at the fitted position, so moving a line also changes its shape.
    return {p[0], p[1], p[2], p[3], centre_[k], widths_at(law, p[0])};
  }
  void values(const std::vector<double>& x, double* out) const {
    const WidthLaw law = law_of(x);
    for (std::size_t k = 0; k < w_.size(); ++k)
      add_values(line_of(x, law, k), r_, w_[k].two_theta, out + row_[k]);
  }
  void residuals(const std::vector<double>& x, std::vector<double>& f) const {
    values(x, f.data());
    for (std::size_t k = 0; k < w_.size(); ++k) {
      for (std::size_t i = 0; i < w_[k].y.size(); ++i) f[row_[k] + i] -= w_[k].y[i];
    }
  }
  void jacobian(const std::vector<double>& x, std::vector<double>& J) const;
  // The law reaches every window, a line's own parameters only its own.
  JacobianBands bands() const {
    JacobianBands b;
    b.shared_end = LAW_PARAMETERS;
    for (std::size_t k = 0; k < w_.size(); ++k) {
      // resize fills only the newly added rows, so each window's points get that window's column
      // range. The end is exclusive: for k = 1 the range is columns 12 to 16, which means 12, 13,
      // 14 and 15.
      b.first.resize(row_[k] + w_[k].y.size(), LAW_PARAMETERS + LINE_PARAMETERS * k);
      b.last.resize(b.first.size(), LAW_PARAMETERS + LINE_PARAMETERS * (k + 1));
    }
    return b;
  }

 private:
  void law_columns(const std::vector<double>& x, std::vector<double>& J) const;
  void line_columns(const std::vector<double>& x, std::size_t k, std::vector<double>& J) const;

  // Held by reference, so the windows must outlive the model and keep their sizes.
  const std::vector<StandardWindow>& w_;
  Radiation r_;
  std::vector<std::size_t> row_;
  std::vector<double> centre_;
  std::size_t points_ = 0;
};

// Central differences for the law's parameters, which reach every window.
void JointModel::law_columns(const std::vector<double>& x, std::vector<double>& J) const {
  const std::size_t p = x.size();
  std::vector<double> up(points_), down(points_);
  for (std::size_t j = 0; j < LAW_PARAMETERS; ++j) {
    const double h = STEP * std::max(std::fabs(x[j]), LAW_SCALE[j]);
    std::vector<double> xp = x, xm = x;
    xp[j] += h;
    xm[j] -= h;
    values(xp, up.data());
    values(xm, down.data());
    for (std::size_t i = 0; i < points_; ++i) J[i * p + j] = (up[i] - down[i]) / (2 * h);
  }
}

// A line's own parameters reach only its window: the area and background exactly, the
// position by central differences.
void JointModel::line_columns(const std::vector<double>& x, std::size_t k,
                              std::vector<double>& J) const {
  const std::size_t p = x.size(), col = LAW_PARAMETERS + LINE_PARAMETERS * k;
  const WidthLaw law = law_of(x);
  const auto& tt = w_[k].two_theta;
  const std::size_t n = tt.size();
  LineFit f = line_of(x, law, k);
  std::vector<double> up(n), down(n);
  for (double* out : {up.data(), down.data()}) {
    LineFit g = f;
    g.position += out == up.data() ? POSITION_STEP : -POSITION_STEP;
    // The widths must follow the shifted position, or the derivative would miss the part that
    // comes through the law.
    g.widths = widths_at(law, g.position);
    add_values(g, r_, tt, out);
  }
  // The model is linear in area, b0 and b1, so a line of area 1 without background is itself the
  // area's derivative.
  f.area = 1, f.b0 = 0, f.b1 = 0;
  std::vector<double> unit(n);
  add_values(f, r_, tt, unit.data());
  for (std::size_t i = 0; i < n; ++i) {
    double* row = &J[(row_[k] + i) * p + col];
    row[0] = (up[i] - down[i]) / (2 * POSITION_STEP);
    row[1] = unit[i];
    row[2] = 1;
    row[3] = tt[i] - centre_[k];
  }
}

void JointModel::jacobian(const std::vector<double>& x, std::vector<double>& J) const {
  // The columns of other windows' lines are never written below, so they have to be cleared here.
  std::fill(J.begin(), J.end(), 0.0);
  law_columns(x, J);
  for (std::size_t k = 0; k < w_.size(); ++k) line_columns(x, k, J);
}

std::vector<double> starting_point(const WidthLaw& law, const std::vector<OwnFit>& own) {
  std::vector<double> x = {law.U, law.V, law.W, law.X, law.Y, law.A[0], law.A[1], law.A[2]};
  for (const OwnFit& o : own) {
    // This order must match JointModel::line_of. The backgrounds carry over unchanged because both
    // fits measure the slope from centre_of the same window.
    for (double v : {o.line.position, o.line.area, o.line.b0, o.line.b1}) x.push_back(v);
  }
  return x;
}

ReflectionFit reflection_result(const StandardWindow& w, const OwnFit& own, const LineFit& line,
                                const LeastSquaresResult& fit, std::size_t k,
                                const std::vector<double>& res, std::size_t from) {
  ReflectionFit out;
  out.hkl = w.hkl;
  out.bragg1 = w.bragg1;
  out.line = line;
  out.own = own.line.widths;
  out.sigma_position = fit.sigma[LAW_PARAMETERS + LINE_PARAMETERS * k];
  out.sigma_area = fit.sigma[LAW_PARAMETERS + LINE_PARAMETERS * k + 1];
  out.lo = w.two_theta.front();
  out.hi = w.two_theta.back();
  out.points = w.y.size();
  out.rwp = rwp_of(res, w, from);
  double chi2 = 0;
  for (std::size_t i = 0; i < w.y.size(); ++i) chi2 += w.weight[i] * res[from + i] * res[from + i];
  // Only the line's four parameters are subtracted, not the shared law's, so 54 points divide by
  // 50. The window must have more than four points, since the difference is unsigned.
  out.reduced_chi2 = chi2 / double(w.y.size() - LINE_PARAMETERS);
  return out;
}

}  // namespace

std::vector<double> line_values(const LineFit& line, const Radiation& r,
                                const std::vector<double>& two_theta) {
  std::vector<double> out(two_theta.size());
  add_values(line, r, two_theta, out.data());
  return out;
}

OwnFit fit_own(const StandardWindow& w, const Radiation& r) {
  const LineFit guess = first_guess(w, r);
  LeastSquaresProblem p;
  p.points = w.y.size();
  p.weights = w.weight;
  p.start = {guess.position,     guess.area,           guess.b0,         guess.b1,
             guess.widths.gauss, guess.widths.lorentz, guess.widths.asym};
  const auto line_of = [&](const std::vector<double>& x) {
    // The solver may move widths and asymmetry freely; folding the sign and clamping here keeps
    // the line valid. The final result passes through the same mapping, so the widths reported are
    // those that were fitted.
    return LineFit{x[0],         x[1],
                   x[2],         x[3],
                   guess.centre, {std::fabs(x[4]), std::fabs(x[5]), std::clamp(x[6], -0.9, 0.9)}};
  };
  p.residuals = [&](const std::vector<double>& x, std::vector<double>& f) {
    add_values(line_of(x), r, w.two_theta, f.data());
    for (std::size_t i = 0; i < f.size(); ++i) f[i] -= w.y[i];
  };
  const LeastSquaresResult fit = fit_least_squares(p);
  OwnFit out{line_of(fit.x), fit.sigma.empty() ? 0 : fit.sigma[1], ""};
  if (!fit.converged) {
    out.failed = "its own fit does not converge (" + fit.reason + ")";
  } else if (!(out.line.area > MIN_AREA_SIGMAS * out.sigma_area)) {
    // The negated comparison also catches an area or uncertainty that is not a number. An area of
    // 50 with uncertainty 6 fails, as it does not exceed 60.
    out.failed = "too weak: its fitted area " + number_text(out.line.area) + " is not " +
                 number_text(MIN_AREA_SIGMAS) + " times its uncertainty " +
                 number_text(out.sigma_area);
  }
  return out;
}

WidthLaw law_from_own(const std::vector<OwnFit>& own) {
  std::vector<std::vector<double>> gauss, lorentz, asym;
  std::vector<double> g2, l, a;
  constexpr double RAD = 0.017453292519943295;
  for (const OwnFit& o : own) {
    const double th = 0.5 * o.line.position * RAD, t = std::tan(th);
    const double u = (o.line.position - 90.0) / 90.0;
    // The law is linear in U, V and W only for the squared Gaussian width, hence the squares in
    // g2. The asymmetry uses the same variable as asymmetry(), 0.5 at 135 degrees, so its
    // coefficients need no conversion.
    gauss.push_back({t * t, t, 1.0});
    lorentz.push_back({t, 1.0 / std::cos(th)});
    asym.push_back({1.0, u, u * u});
    g2.push_back(o.line.widths.gauss * o.line.widths.gauss);
    l.push_back(o.line.widths.lorentz);
    a.push_back(o.line.widths.asym);
  }
  const auto G = fit_linear(gauss, g2), L = fit_linear(lorentz, l), A = fit_linear(asym, a);
  if (G.empty() || L.empty() || A.empty())
    throw FitRefusal("the reflections' own widths do not determine a width law");
  return {G[0], G[1], G[2], L[0], L[1], {A[0], A[1], A[2]}};
}

InstrumentFit fit_instrument(const std::vector<StandardWindow>& windows,
                             const std::vector<OwnFit>& own, const Radiation& r,
                             const WidthLaw& start) {
  const JointModel model(windows, r);
  LeastSquaresProblem p;
  p.points = model.points();
  for (const StandardWindow& w : windows)
    p.weights.insert(p.weights.end(), w.weight.begin(), w.weight.end());
  p.start = starting_point(start, own);
  p.residuals = [&](const std::vector<double>& x, std::vector<double>& f) {
    model.residuals(x, f);
  };
  p.jacobian = [&](const std::vector<double>& x, std::vector<double>& J) { model.jacobian(x, J); };
  // Which columns a point depends on is fixed by the window layout and not by the parameter
  // values, so the bands are built once and copied on request.
  const JacobianBands bands = model.bands();
  p.bands = [&](const std::vector<double>&, JacobianBands& b) { b = bands; };
  p.max_iterations = 500;
  const LeastSquaresResult fit = fit_least_squares(p);
  if (!fit.converged) throw FitRefusal("the joint fit of the standard failed: " + fit.reason);
  InstrumentFit out;
  out.law = JointModel::law_of(fit.x);
  // The uncertainties share the parameters' layout, so the first eight are read as a WidthLaw too.
  out.sigma = JointModel::law_of(fit.sigma);
  out.iterations = fit.iterations;
  out.points = p.points;
  out.parameters = p.start.size();
  out.chi2 = fit.chi2;
  out.reduced_chi2 = fit.reduced_chi2;
  std::vector<double> res(p.points);
  // Residuals are evaluated again at the solution, because each reflection's own rwp and
  // chi-square need its stretch of them.
  model.residuals(fit.x, res);
  for (std::size_t k = 0; k < windows.size(); ++k) {
    out.reflections.push_back(reflection_result(
        windows[k], own[k], model.line_of(fit.x, out.law, k), fit, k, res, model.row(k)));
  }
  return out;
}

void check_law(const WidthLaw& law, double lo, double hi) {
  // Both ends are tested, and rounding up keeps the spacing within CHECK_STEP: 20 to 30.1 degrees
  // takes 41 steps. At least one step avoids dividing by zero when lo equals hi.
  const int steps = std::max(1, static_cast<int>(std::ceil((hi - lo) / CHECK_STEP)));
  for (int i = 0; i <= steps; ++i) {
    const double tt = lo + (hi - lo) * i / steps;
    const std::string at = " at 2-theta " + number_text(std::round(tt * 100) / 100) + " degrees";
    // widths_at would turn a negative square into width 0 without notice, so the raw value is
    // tested here.
    if (gauss_fwhm_squared(law, tt) < 0)
      throw FitRefusal("the Gaussian FWHM^2 = U tan^2 + V tan + W is negative" + at + " (U " +
                       number_text(law.U) + ", V " + number_text(law.V) + ", W " +
                       number_text(law.W) + ")");
    if (lorentz_fwhm(law, tt) < 0)
      throw FitRefusal("the Lorentzian FWHM = X tan + Y / cos is negative" + at + " (X " +
                       number_text(law.X) + ", Y " + number_text(law.Y) + ")");
    if (std::fabs(asymmetry(law, tt)) >= 1)
      throw FitRefusal("the asymmetry reaches " + number_text(asymmetry(law, tt)) + at +
                       ", where a half of the line has no width left");
  }
}

}  // namespace granul
