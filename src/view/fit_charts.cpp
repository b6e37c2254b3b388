// Each chart of the fit's page from the places of NAME.fit.json that its schema fixes.
#include "view/fit_charts.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "fit/weighted_line.h"

namespace granul {

using json = nlohmann::ordered_json;

namespace {

// Turns the parsed results of a whole-pattern fit into Chart values, which hold points, axis
// limits, labels and marks but no SVG. The small readers map null or missing numbers to NaN, and
// the chart builders either pass that NaN on as a point or test for it before they compute with
// it. The full pattern and the panel of one line share one routine that cuts the curves to a
// window, so both draw the same three series. Keys read with plain brackets must exist, because a
// const lookup of an absent key is undefined in nlohmann::json; optional keys go through member()
// or a contains() test.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
const char* const TWO_THETA = "2\u03b8 (degrees)";
const char* const INTENSITY = "intensity (counts)";

// The labels of panels: indices in parentheses, a label given in place of indices as it is.
std::string reflection_title(const json& r) {
  const json& hkl = r["hkl"];
  // A reflection with indices 0 0 0 counts as unindexed, since no real reflection has them; its
  // label is then shown without parentheses.
  const bool indexed = hkl[0] != 0 || hkl[1] != 0 || hkl[2] != 0;
  const std::string label = r["label"].get<std::string>();
  return indexed ? "(" + label + ")" : label;
}

ChartPoint point(double x, double y) { return {x, y, 0, ""}; }

// The step a scan's gaps are told by: five times the median step between measured points.
double gap_of(const json& two_theta) {
  std::vector<double> steps;
  for (std::size_t i = 1; i < two_theta.size(); ++i)
    steps.push_back(two_theta[i].get<double>() - two_theta[i - 1].get<double>());
  // Fewer than two points give no step, and the median below would index an empty vector.
  if (steps.empty()) return 0;
  // Only the middle element has to be in place, so a partial sort is enough. Steps of 0.02, 0.02
  // and 0.5 have the median 0.02 and give a gap of 0.1, so one wide jump in the scan does not
  // raise the threshold that should reveal it.
  std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
  return 5 * steps[steps.size() / 2];
}

// The three curves between lo and hi (all of them when lo > hi is not asked).
std::vector<ChartSeries> curves_between(const json& results, double lo, double hi) {
  std::vector<ChartSeries> series = line_panel_series();
  const json& c = results["curves"];
  const json& x = c["two_theta"];
  // Taken from the whole scan and not from the window, so a narrow panel breaks its curves at the
  // same distance as the full pattern.
  const double gap = gap_of(x);
  // The keys pair by index with line_panel_series(): a series added or moved there needs the same
  // change here.
  const char* keys[] = {"measured", "calculated", "difference"};
  for (std::size_t k = 0; k < series.size(); ++k) {
    series[k].gap = gap;
    const json& y = c[keys[k]];
    // Stops at the shorter array, so curves of unequal length are cut and not read past their end.
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
      const double at = x[i].get<double>();
      if (at >= lo && at <= hi) series[k].points.push_back(point(at, y[i].get<double>()));
    }
  }
  return series;
}

// Where a rule puts a reflection: x and y with the su of y.
ChartPoint rule_point(const std::string& rule, const json& r) {
  const json& b = r["specimen_reciprocal"]["integral_breadth"];
  const double s = figure_value(r["s"]);
  const fit::Figure breadth{figure_value(b), figure_su(b)};
  if (rule == "gauss") {
    // The Gauss rule is linear in the squares, so the breadth is squared together with its su to
    // keep the error bar in the units of the axis.
    const fit::Figure square = fit::squared(breadth);
    return {s * s, square.value, square.su, r["label"].get<std::string>()};
  }
  // The Cauchy rule plots against s, the Cauchy-Gauss rule against s squared; both leave the
  // breadth as it is.
  return {rule == "cauchy" ? s : s * s, breadth.value, breadth.su, r["label"].get<std::string>()};
}

struct RuleAxes {
  const char* title;
  const char* x;
  const char* y;
};

// The axes must name the same quantities that rule_point() computes for the rule. In both, a name
// other than "cauchy" and "gauss" is taken as the Cauchy-Gauss rule.
RuleAxes rule_axes(const std::string& rule) {
  if (rule == "cauchy")
    return {"Williamson-Hall, Cauchy rule: \u03b2 = 1/D + 2e s",
            "s = 2 sin \u03b8 / \u03bb (1/\u00c5)", "integral breadth \u03b2 (1/\u00c5)"};
  if (rule == "gauss")
    return {"Williamson-Hall, Gauss rule: \u03b2\u00b2 = 1/D\u00b2 + (2e s)\u00b2",
            "s\u00b2 (1/\u00c5\u00b2)", "\u03b2\u00b2 (1/\u00c5\u00b2)"};
  return {"Williamson-Hall, Cauchy-Gauss rule: \u03b2 = 1/D + \u03bb e s\u00b2",
          "s\u00b2 (1/\u00c5\u00b2)", "integral breadth \u03b2 (1/\u00c5)"};
}

}  // namespace

const json& member(const json& object, const char* key) {
  // Being static, the null outlives the call, so the returned reference stays valid for an absent
  // key as well.
  static const json NONE;  // read only: shared by every run
  const auto found = object.find(key);
  return found == object.end() ? NONE : *found;
}

double number_or_nan(const json& v) { return v.is_number() ? v.get<double>() : NaN; }
double figure_value(const json& f) {
  // The null default makes an object without "value" end as NaN, the same as a figure that is null
  // itself.
  return f.is_object() ? number_or_nan(f.value("value", json())) : NaN;
}
double figure_su(const json& f) {
  return f.is_object() ? number_or_nan(f.value("su", json())) : NaN;
}

// Used for the curves and again for the legend that the page sets above its panels, so the two
// cannot drift apart.
std::vector<ChartSeries> line_panel_series() {
  return {series("measured", "measured", true), series("calculated", "calculated", true),
          series("measured \u2212 calculated", "difference", true)};
}

std::vector<ChartMark> line_panel_marks(double position) {
  return {{position, "fitted position", "position"}};
}

Chart pattern_chart(const json& results) {
  Chart c;
  c.kind = "fit-pattern";
  c.title = "Whole-pattern fit";
  c.x_label = TWO_THETA;
  c.y_label = INTENSITY;
  c.width = 1060;
  c.height = 460;
  // Infinite limits let every finite angle through the window test.
  c.series = curves_between(results, -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::infinity());
  return c;
}

Chart line_panel(const json& results, std::size_t index) {
  const json& r = results["reflections"][index];
  const double at = figure_value(r["position"]);
  // NaN when either width is null, which the next step turns into a fixed half width of 1 degree.
  // Widths of 0.05 and 0.10 give 3 * 0.15 = 0.45 degrees either side; 0.01 and 0.02 would give
  // 0.09 and are raised to 0.2.
  const double breadth = number_or_nan(r["instrument_fwhm"]) + figure_value(r["specimen"]["fwhm"]);
  // Three breadths either side hold the tails that the fit models; never less than 0.2 degrees.
  const double half = std::isfinite(breadth) ? std::max(3 * breadth, 0.2) : 1.0;
  Chart c;
  c.kind = "fit-line";
  c.title = reflection_title(r);
  c.x_label = TWO_THETA;
  c.y_label = INTENSITY;
  c.width = 340;
  c.height = 250;
  c.legend = false;
  c.series = curves_between(results, at - half, at + half);
  c.marks = line_panel_marks(at);
  if (c.series.front().points.empty()) {  // the axis still says where the line would be
    c.x_lo = at - half;
    c.x_hi = at + half;
  }
  return c;
}

Chart williamson_hall_chart(const json& results, const std::string& rule) {
  const RuleAxes axes = rule_axes(rule);
  Chart c = titled_chart("williamson-hall", axes.title, axes.x, axes.y);
  ChartSeries points = series("reflections, \u00b1 su", "points", false);
  points.labels = true;
  double widest = 0;
  for (const json& r : results["reflections"]) {
    // Unused reflections are left out of the points and so do not stretch the x range either.
    if (!r["used"].get<bool>()) continue;
    points.points.push_back(rule_point(rule, r));
    // With this order of arguments std::max keeps the old value when the new x is NaN.
    widest = std::max(widest, points.points.back().x);
  }
  c.series.push_back(points);
  const json& line = results["williamson_hall"][rule]["line"];
  if (line.is_object()) {
    const double b = figure_value(line["intercept"]), m = figure_value(line["slope"]);
    ChartSeries fitted = series("weighted least-squares line", "fitted", true);
    // From s = 0, where the intercept gives the size.
    for (int i = 0; i <= 20; ++i) {
      // In the rule's own axes the fit is straight, so intercept plus slope times x holds for each
      // rule. It runs 5 % past the outermost point: a widest x of 0.4 gives 21 points from 0 to
      // 0.42.
      const double x = widest * 1.05 * i / 20;
      fitted.points.push_back(point(x, b + m * x));
    }
    c.series.push_back(fitted);
  }
  c.x_lo = 0;
  c.y_lo = 0;
  return c;
}

Chart coefficient_chart(const json& pair) {
  const json& wa = pair["warren_averbach"];
  const std::string first = pair["orders"][0], second = pair["orders"][1];
  Chart c;
  c.kind = "warren-averbach";
  c.title = "Fourier coefficients of " + first + " and " + second;
  c.x_label = "column length L (\u00c5)";
  c.y_label = "Fourier coefficient A(L) (dimensionless)";
  c.y_lo = 0;
  c.y_hi = 1;
  // A pair without a curve returns here with its title and its axes from 0 to 1 set, but no
  // series.
  if (!wa.contains("curve")) return c;
  const json& curve = wa["curve"];
  ChartSeries a1 = series("A(L) of " + first, "first", true);
  ChartSeries a2 = series("A(L) of " + second, "second", true);
  ChartSeries size = series("size coefficient A_S(L)", "size", true);
  const json& lengths = curve["length"];
  // The shortest of the four arrays sets the count, as each step reads all of them at the same
  // index. A null coefficient becomes NaN and keeps its place, so the later lengths stay aligned.
  const std::size_t n = std::min({lengths.size(), curve["size_coefficient"].size(),
                                  curve["orders"][0].size(), curve["orders"][1].size()});
  for (std::size_t i = 0; i < n; ++i) {
    const double l = lengths[i].get<double>();
    a1.points.push_back(point(l, number_or_nan(curve["orders"][0][i])));
    a2.points.push_back(point(l, number_or_nan(curve["orders"][1][i])));
    size.points.push_back(point(l, number_or_nan(curve["size_coefficient"][i])));
  }
  ChartSeries at = series("A_S(L) of the analysis, \u00b1 su", "points", false);
  for (const json& p : wa["points"]) {
    at.points.push_back({number_or_nan(p["length"]), figure_value(p["size_coefficient"]),
                         figure_su(p["size_coefficient"]), ""});
  }
  c.series = {a1, a2, size, at};
  return c;
}

Chart lognormal_chart(const json& lognormal) {
  Chart c;
  c.kind = "size-distribution";
  c.title = "Lognormal distribution of sphere diameters";
  c.x_label = "diameter D (\u00c5)";
  c.y_label = "number density f(D) (1/\u00c5)";
  c.x_lo = 0;
  c.y_lo = 0;
  const double m = figure_value(member(lognormal, "median"));
  const double w = figure_value(member(lognormal, "width"));
  // Written as negations so that NaN, which fails every comparison, is refused along with zero and
  // negative values; the logarithm and the divisions below need both above zero.
  if (!(m > 0) || !(w > 0)) return c;
  // f(D) = exp(-(ln D - ln m)^2 / (2 w^2)) / (D w sqrt(2 pi)), out to where the volume-weighted
  // mean lies well inside.
  const double widest =
      std::max(2.0 * figure_value(member(lognormal, "volume_mean")), m * std::exp(3 * w));
  ChartSeries f = series("number-weighted density", "distribution", true);
  // Starts at 1 because the density divides by d and takes its logarithm. For a median of 100, a
  // width of 0.3 and a volume mean of 137, the range ends at 274, as twice the mean exceeds 100 *
  // exp(0.9) = 246.
  for (int i = 1; i <= 240; ++i) {
    const double d = widest * i / 240;
    const double z = std::log(d / m) / w;
    f.points.push_back(point(d, std::exp(-z * z / 2) / (d * w * std::sqrt(2 * std::numbers::pi))));
  }
  c.series.push_back(f);
  // A mean that is null or absent gets no mark. The label rounds to whole units, so 136.6 reads
  // 137, while the mark itself stays at the exact diameter.
  const auto mark = [&](const char* key, const char* name, const char* style) {
    const double d = figure_value(member(lognormal, key));
    if (std::isfinite(d))
      c.marks.push_back(
          {d, name + std::string(" ") + std::to_string(int(std::lround(d))) + " \u00c5", style});
  };
  mark("median", "median", "median");
  mark("mean_diameter", "number mean <D>", "number");
  mark("area_mean", "area mean <D\u00b3>/<D\u00b2>", "area");
  mark("volume_mean", "volume mean <D\u2074>/<D\u00b3>", "volume");
  return c;
}

}  // namespace granul
