// The double-Voigt and the analytic Warren-Averbach analyses.
#include "fit/size_strain_relations.h"

#include <cmath>
#include <numbers>

#include "fit/voigt_relations.h"
#include "formats/text.h"

namespace granul::fit {

namespace {

// Turns Cauchy and Gauss breadths of reflections into crystallite sizes and strains by fitting
// weighted straight lines against s^2, where the intercept is the size part and the slope the
// strain part. double_voigt fits one line to the Cauchy breadths and one to the squared Gauss
// breadths, and the two strain functions then evaluate its result at a column length.
// warren_averbach instead fits one line of log coefficients for each column length, plus one for
// the initial slope. Unusable input comes back as a Refusal, while an unphysical result leaves its
// optional field unset and adds a flag.
constexpr double PI = std::numbers::pi;
// A part that is truly none (a pure Cauchy size, a strain without Cauchy part) comes out below
// zero about half the time: below zero by less than this many uncertainties, it is taken as none.
constexpr double WITHIN_NOISE = 2.0;

// Returns an empty string when nothing is wrong, otherwise names the first offender, counted from
// 1. It has to run before any squaring, which would hide the sign of a negative Gauss breadth.
std::string breadth_problem(const std::vector<ReflectionBreadths>& reflections,
                            const std::string& what) {
  for (size_t i = 0; i < reflections.size(); ++i)
    if (reflections[i].cauchy.value < 0.0 || reflections[i].gauss.value < 0.0)
      return what + " " + std::to_string(i + 1) + ": a breadth is below zero";
  return "";
}

// beta_C against s^2 and beta_G^2 against s^2.
std::vector<LinePoint> cauchy_points(const std::vector<ReflectionBreadths>& reflections) {
  std::vector<LinePoint> points;
  for (const ReflectionBreadths& r : reflections)
    points.push_back({r.s * r.s, r.cauchy.value, r.cauchy.su});
  return points;
}

// Gauss breadths add in squares, so it is beta_G^2, not beta_G, that is linear in s^2; the
// uncertainty passed on is that of the square.
std::vector<LinePoint> gauss_points(const std::vector<ReflectionBreadths>& reflections) {
  std::vector<LinePoint> points;
  for (const ReflectionBreadths& r : reflections) {
    Figure square = squared(r.gauss);
    points.push_back({r.s * r.s, square.value, square.su});
  }
  return points;
}

// With su 0.6 a value of -1 lies inside the limit of 1.2 and becomes 0; with su 0.4 the limit is
// 0.8 and it stays negative for the caller to flag.
void zero_within_noise(Figure& f, const std::string& what, const std::string& unit,
                       std::vector<std::string>& flags) {
  if (!(f.value < 0.0) || -f.value > WITHIN_NOISE * f.su) return;
  // The text is made before the value is overwritten, so the flag shows the fitted number.
  flags.push_back(what + " = " + figure_text(f) + unit + " is below zero by less than " +
                  number_text(WITHIN_NOISE) + " uncertainties: taken as zero");
  // The su is kept, so a zeroed part still adds its uncertainty to whatever is derived from it.
  f.value = 0.0;
}

// Changes only the figures, not the fitted lines, which keep their raw slopes and intercepts. The
// Cauchy size intercept gets no such allowance: area_size and volume_size judge it as fitted.
void take_square_roots(DoubleVoigt& a) {
  zero_within_noise(a.size_gauss_squared, "Gauss size intercept beta_SG^2", " 1/A^2", a.flags);
  zero_within_noise(a.strain_gauss_squared, "Gauss strain slope beta_DG^2", "", a.flags);
  zero_within_noise(a.strain_cauchy, "Cauchy strain slope beta_DC", " A", a.flags);
  if (a.size_gauss_squared.value >= 0.0)
    a.size_gauss = square_root(a.size_gauss_squared);
  else
    a.flags.push_back("Gauss size intercept beta_SG^2 = " + figure_text(a.size_gauss_squared) +
                      " 1/A^2 is below zero: no Gauss size breadth and no volume-weighted size");
  if (a.strain_gauss_squared.value >= 0.0)
    a.strain_gauss = square_root(a.strain_gauss_squared);
  else
    a.flags.push_back("Gauss strain slope beta_DG^2 = " + figure_text(a.strain_gauss_squared) +
                      " is below zero: no strain");
  if (a.strain_cauchy.value < 0.0)
    a.flags.push_back("Cauchy strain slope beta_DC = " + figure_text(a.strain_cauchy) +
                      " A is below zero: no strain");
}

void area_size(DoubleVoigt& a) {
  double b = a.size_cauchy.value;
  if (b > 0.0) {
    // D_A = 1 / (2 beta_SC), its su by the derivative: 0.005 with su 0.0005 1/A gives 100 A with
    // su 10 A.
    a.area_size = Figure{1.0 / (2.0 * b), a.size_cauchy.su / (2.0 * b * b)};
    return;
  }
  a.flags.push_back("Cauchy size intercept beta_SC = " + figure_text(a.size_cauchy) +
                    " 1/A is not positive: no area-weighted size" +
                    (b < 0.0 ? " and no volume-weighted size" : ""));
}

// D_V = 1 / beta_S; beta_SC and beta_SG^2 come from separate lines, so they are uncorrelated.
void volume_size(DoubleVoigt& a) {
  // Returns without a flag because area_size and take_square_roots have already recorded both of
  // these cases.
  if (a.size_cauchy.value < 0.0 || !a.size_gauss) return;
  double bc = a.size_cauchy.value, bg = a.size_gauss->value;
  if (bc == 0.0 && bg == 0.0) {
    a.flags.push_back("both size breadths are zero: the sizes are beyond what the lines resolve");
    return;
  }
  double beta = voigt_integral_breadth(bc, bg);
  VoigtBreadthGradient g = voigt_integral_breadth_gradient(bc, bg);
  double var_c = a.size_cauchy.su * a.size_cauchy.su;
  // The variance is that of beta_SG^2, so it goes with the gradient by the square; going through
  // beta_SG would mean dividing by it, and it may be zero.
  double var_g2 = a.size_gauss_squared.su * a.size_gauss_squared.su;
  double su_beta =
      std::sqrt(g.d_cauchy * g.d_cauchy * var_c + g.d_gauss_squared * g.d_gauss_squared * var_g2);
  a.volume_size = Figure{1.0 / beta, su_beta / (beta * beta)};
  // Both sizes depend on beta_SC, so they are correlated: the covariance is the product of their
  // two derivatives by it, both negative, times its variance. The Gauss part does not enter D_A
  // and adds nothing.
  if (bc > 0.0)
    a.area_volume_covariance = (1.0 / (2.0 * bc * bc)) * (g.d_cauchy / (beta * beta)) * var_c;
}

}  // namespace

Refusable<DoubleVoigt> double_voigt(const std::vector<ReflectionBreadths>& reflections) {
  if (std::string problem = breadth_problem(reflections, "reflection"); !problem.empty())
    return Refusal{problem};
  Refusable<WeightedLine> cauchy = fit_weighted_line(cauchy_points(reflections), 2, "reflections");
  if (auto* refusal = std::get_if<Refusal>(&cauchy)) return *refusal;
  Refusable<WeightedLine> gauss = fit_weighted_line(gauss_points(reflections), 2, "reflections");
  if (auto* refusal = std::get_if<Refusal>(&gauss)) return *refusal;
  DoubleVoigt a;
  a.cauchy_line = std::get<WeightedLine>(cauchy);
  a.gauss_line = std::get<WeightedLine>(gauss);
  a.size_cauchy = a.cauchy_line.intercept_figure();
  a.strain_cauchy = a.cauchy_line.slope_figure();
  a.size_gauss_squared = a.gauss_line.intercept_figure();
  a.strain_gauss_squared = a.gauss_line.slope_figure();
  // This must come before volume_size, which needs size_gauss and the zeroed intercept.
  take_square_roots(a);
  area_size(a);
  volume_size(a);
  return a;
}

namespace {

// Tested after the noise rule, so a slope taken as zero still counts as defined.
bool strain_defined(const DoubleVoigt& a) {
  return a.strain_cauchy.value >= 0.0 && a.strain_gauss_squared.value >= 0.0;
}

StrainAtLength strain_of(double length, double mean_square, double variance) {
  Figure msq{mean_square, std::sqrt(variance)};
  return {length, msq, square_root(msq)};
}

}  // namespace

std::optional<StrainAtLength> strain_at_length(const DoubleVoigt& a, double length) {
  if (!strain_defined(a) || !(length > 0.0)) return std::nullopt;
  // With beta_DG^2 = 2e-5, beta_DC = 1e-3 A and L = 100 A this is 3.18e-6 + 1.01e-6 = 4.20e-6, an
  // rms strain of about 0.00205.
  double msq =
      a.strain_gauss_squared.value / (2.0 * PI) + a.strain_cauchy.value / (PI * PI * length);
  // The two slopes come from separate fits, so their variances add without a covariance.
  double var = a.gauss_line.var_slope / (4.0 * PI * PI) +
               a.cauchy_line.var_slope / (PI * PI * PI * PI * length * length);
  return strain_of(length, msq, var);
}

// With L = 1 / (4 beta_SC): <eps^2> = beta_DG^2 / (2 pi) + 4 beta_SC beta_DC / pi^2, so the
// Cauchy term carries the covariance of intercept and slope of the Cauchy line.
std::optional<StrainAtLength> strain_at_half_area_size(const DoubleVoigt& a) {
  if (!strain_defined(a) || !a.area_size) return std::nullopt;
  const WeightedLine& c = a.cauchy_line;
  double factor = 4.0 / (PI * PI);
  const double slope = a.strain_cauchy.value;  // the line's, or zero where taken as zero
  double msq = a.strain_gauss_squared.value / (2.0 * PI) + factor * c.intercept * slope;
  double d_intercept = factor * slope, d_slope = factor * c.intercept;
  double var = a.gauss_line.var_slope / (4.0 * PI * PI) +
               d_intercept * d_intercept * c.var_intercept + d_slope * d_slope * c.var_slope +
               2.0 * d_intercept * d_slope * c.covariance;
  // Half the area-weighted size is 1 / (4 beta_SC), the L already put into msq.
  return strain_of(a.area_size->value / 2.0, msq, var);
}

namespace {

// ln A(L) of each order against s^2; var(ln A) = (2 L su_C)^2 + (pi L^2)^2 var(beta_G^2).
std::vector<LinePoint> log_coefficient_points(const std::vector<ReflectionBreadths>& orders,
                                              double length) {
  std::vector<LinePoint> points;
  for (const ReflectionBreadths& r : orders) {
    Figure gauss2 = squared(r.gauss);
    // For L = 100 A, beta_C = 0.001 and beta_G = 0.002 1/A this is -0.2 - 0.126 = -0.326.
    double y = -2.0 * length * r.cauchy.value - PI * length * length * gauss2.value;
    double su_c = 2.0 * length * r.cauchy.su, su_g = PI * length * length * gauss2.su;
    points.push_back({r.s * r.s, y, std::sqrt(su_c * su_c + su_g * su_g)});
  }
  return points;
}

WarrenAverbachPoint warren_averbach_point(const WeightedLine& line, double length,
                                          std::vector<std::string>& flags) {
  WarrenAverbachPoint p;
  p.length = length;
  double a_s = std::exp(line.intercept);
  p.size_coefficient = {a_s, a_s * std::sqrt(line.var_intercept)};
  // The slope of ln A against s^2 is -2 pi^2 L^2 <eps^2>. At L = 100 A a slope of -0.2 gives a
  // mean square of 1.01e-6. The scale is negative, hence the minus sign that makes the su
  // positive.
  double scale = -1.0 / (2.0 * PI * PI * length * length);
  p.mean_square_strain = {scale * line.slope, -scale * std::sqrt(line.var_slope)};
  std::string at = "at L = " + number_text(length) + " A: ";
  // A positive intercept gives a coefficient above 1; it is flagged but kept in the point.
  if (a_s > 1.0)
    flags.push_back(at + "size coefficient A_S = " + figure_text(p.size_coefficient) + " above 1");
  if (p.mean_square_strain.value >= 0.0)
    p.rms_strain = square_root(p.mean_square_strain);
  else
    flags.push_back(at + "mean-square strain " + figure_text(p.mean_square_strain) +
                    " below zero: no rms strain");
  return p;
}

// Each order's A(L) starts with the slope -2 beta_C; their line against s^2 has the intercept
// -1 / D_eff. Its fit also checks the orders for the lines at every L (count, su, distinct s).
Refusable<WeightedLine> initial_slope_line(const std::vector<ReflectionBreadths>& orders) {
  std::vector<LinePoint> points;
  // Fitted with the sign turned, as +2 beta_C, so a usable intercept is positive and
  // effective_size can invert it directly.
  for (const ReflectionBreadths& r : orders)
    points.push_back({r.s * r.s, 2.0 * r.cauchy.value, 2.0 * r.cauchy.su});
  return fit_weighted_line(points, 2, "orders");
}

void effective_size(const WeightedLine& line, WarrenAverbach& wa) {
  if (line.intercept > 0.0) {
    wa.effective_size = Figure{1.0 / line.intercept,
                               std::sqrt(line.var_intercept) / (line.intercept * line.intercept)};
    return;
  }
  wa.flags.push_back("initial slope of A_S(L) " + figure_text(line.intercept_figure()) +
                     " 1/A is not negative: no effective size");
}

}  // namespace

Refusable<WarrenAverbach> warren_averbach(const std::vector<ReflectionBreadths>& orders,
                                          const std::vector<double>& lengths) {
  if (std::string problem = breadth_problem(orders, "order"); !problem.empty())
    return Refusal{problem};
  // Every length is checked before the first fit, since each point later divides by L^2. An empty
  // list passes and still yields the effective size.
  for (double length : lengths)
    if (!(length > 0.0))
      return Refusal{"column length " + number_text(length) + " A is not positive"};
  Refusable<WeightedLine> initial = initial_slope_line(orders);
  if (auto* refusal = std::get_if<Refusal>(&initial)) return *refusal;
  WarrenAverbach wa;
  for (double length : lengths) {
    // su_C > 0 (checked above) keeps every point's su positive, so this line cannot refuse.
    auto line = std::get<WeightedLine>(
        fit_weighted_line(log_coefficient_points(orders, length), 2, "orders"));
    wa.points.push_back(warren_averbach_point(line, length, wa.flags));
  }
  effective_size(std::get<WeightedLine>(initial), wa);
  return wa;
}

}  // namespace granul::fit
