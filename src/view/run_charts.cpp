// Each chart of a classic run's page from its plot-data blocks and its results.
#include "view/run_charts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "view/fit_charts.h"

namespace granul {

using json = nlohmann::ordered_json;

namespace {

// Builds chart descriptions from three sources: reflection profiles for the small panels,
// plot-data blocks for the breadth and fixed-length charts, and the results JSON for the subset
// charts. Blocks are chosen by kind and title text, and spread figures are found under text keys
// put together from labels, so the wording on both sides must agree exactly. The block charts hold
// fitted lines back and append them after the point series, and their tests on the series gathered
// so far depend on that. Absent numbers mostly travel as NaN and are filtered by comparisons that
// NaN fails.
const char* const TWO_THETA = "2\u03b8 (degrees)";
const char* const DIMENSIONLESS = " (dimensionless)";
constexpr std::size_t PANEL_VERTICES = 400;  // about three for two pixels of a small panel
// A panel spans this many FWHM of the broadened profile either side of its centroid (or the
// whole scan, where that is narrower): the tails, and background enough to judge its removal.
constexpr double PANEL_HALF_WIDTHS = 6;

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? ""
                                    : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// At most `most` points: the lowest and the highest of each run of neighbours, in order, so a
// line looks as it would with every point and the highest point is kept where it is.
std::vector<ChartPoint> thinned(const std::vector<ChartPoint>& points, std::size_t most) {
  // With 1000 points and a limit of 400 there are 200 runs of 5 points, and each gives at most
  // two, so the limit holds. A limit below 2 leaves no runs and gives an empty line.
  if (points.size() <= most) return points;
  const std::size_t buckets = most / 2;
  std::vector<ChartPoint> out;
  for (std::size_t b = 0; b < buckets; ++b) {
    // Multiplying before dividing spreads the remainder and leaves no gaps: 7 points in 3 runs
    // split as 0-2, 2-4 and 4-7, upper ends excluded.
    const std::size_t from = points.size() * b / buckets, to = points.size() * (b + 1) / buckets;
    if (from >= to) continue;
    // On ties this returns the first lowest and the last highest, so a flat run keeps both its
    // ends.
    const auto [lo, hi] = std::minmax_element(
        points.begin() + static_cast<long>(from), points.begin() + static_cast<long>(to),
        [](const ChartPoint& a, const ChartPoint& c) { return a.y < c.y; });
    // Whichever extreme stands earlier goes out first, so the points stay in their original order;
    // a run of one point is written once.
    out.push_back(lo < hi ? *lo : *hi);
    if (lo != hi) out.push_back(lo < hi ? *hi : *lo);
  }
  return out;
}

// Ties together the wordings of one breadth measure: the case title, the legend and the spread
// table. The first and last are compared as exact text, so a changed word silently loses the
// series or its error bars.
struct Measure {
  const char* printed;  // as the case title prints it
  const char* name;     // in the legend
  const char* style;
  const char* spread;  // the spread's figure of the breadth
};
const Measure MEASURES[] = {
    {"SPANOSUM", "span/sum breadth", "points", "span over sum breadth (deg)"},
    {"SEC MOM", "second-moment breadth", "second", "second-moment breadth (deg)"},
    {"FWHM", "FWHM", "first", "full width at half max (deg)"},
};

struct RuleTexts {
  const char* title;
  const char* x;
  const char* y;
  bool squared;  // the ordinate is the square of the breadth
};

// Any rule other than GAUSS and CAUCHY gets the Cauchy-Gauss texts. There the abscissa is squared
// but the ordinate is not, so its error bars are not doubled.
RuleTexts rule_texts(const std::string& rule) {
  if (rule == "GAUSS")
    return {"Williamson-Hall, Gauss rule: squares of breadths add",
            "(sin \u03b8 / \u03bb)\u00b2 (1/\u00c5\u00b2)",
            "(\u03b2 cos \u03b8 / \u03bb)\u00b2 (1/\u00c5\u00b2)", true};
  if (rule == "CAUCHY")
    return {"Williamson-Hall, Cauchy rule: breadths add", "sin \u03b8 / \u03bb (1/\u00c5)",
            "\u03b2 cos \u03b8 / \u03bb (1/\u00c5)", false};
  return {"Williamson-Hall, Cauchy-Gauss rule", "(sin \u03b8 / \u03bb)\u00b2 (1/\u00c5\u00b2)",
          "\u03b2 cos \u03b8 / \u03bb (1/\u00c5)", false};
}

// The measure and the rule of a case title such as " SPANOSUM .. CAUCHY-GAUSS".
bool case_of(const PlotBlock& b, std::string& measure, std::string& rule) {
  // In " SPANOSUM .. CAUCHY-GAUSS" the separator is found at 9, and the rule starts 4 characters
  // later, at 13. When the result is false, neither output has been touched.
  const std::size_t dots = b.title.find(" .. ");
  if (kind_of(b) != PlotKind::BreadthCase || dots == std::string::npos) return false;
  measure = trimmed(b.title.substr(0, dots));
  rule = trimmed(b.title.substr(dots + 4));
  return true;
}

// The error bar of a case's point from the spread of its breadth: the ordinate is the breadth
// times cos(theta)/lambda, so its relative error is the breadth's (twice that when squared).
double ordinate_su(double y, const std::string& label, const Measure& m, bool squared,
                   const std::map<std::string, SpreadFigure>& spread) {
  // The key takes the label as printed, not its hkl_text form: "1 1 1" gives "1 1 1 full width at
  // half max (deg)".
  const auto found = spread.find(trimmed(label) + " " + m.spread);
  // Written as negated comparisons so that NaN is refused along with zero and negative figures; 0
  // then stands for no error bar.
  if (found == spread.end() || !(found->second.measured > 0) || !(found->second.sd > 0)) return 0;
  // For y = 0.02, a breadth of 0.4 and a deviation of 0.02, the relative error is 0.05 and the bar
  // 0.001, or 0.002 when squared.
  return std::fabs(y) * (squared ? 2 : 1) * found->second.sd / found->second.measured;
}

std::vector<ChartPoint> points_of(const std::vector<PlotPoint>& points) {
  std::vector<ChartPoint> out;
  for (const PlotPoint& p : points) out.push_back({p.x, p.y, 0, ""});
  return out;
}

// Labels go to points by position, so both lists must run in the same order of reflections; the
// surplus of the longer one is ignored.
void label_points(ChartSeries& s, const std::vector<std::string>& labels) {
  s.labels = true;
  for (std::size_t j = 0; j < s.points.size() && j < labels.size(); ++j)
    s.points[j].label = hkl_text(labels[j]);
}

// Gives NaN past the end or for a value that is not an array, so tables of unequal length can be
// walked with one index.
double at(const json& array, std::size_t i) {
  return array.is_array() && i < array.size() ? number_or_nan(array[i]) : std::nan("");
}

}  // namespace

// These must equal the part of a case title after the dots, since breadth_rule_chart compares the
// two exactly.
const char* const BREADTH_RULES[3] = {"CAUCHY", "GAUSS", "CAUCHY-GAUSS"};

std::string breadth_measure_name(const std::string& printed) {
  for (const Measure& m : MEASURES)
    if (printed == m.printed) return m.name;
  return printed;
}

// Without a spread section the map is empty, and the charts then come out without error bars or
// spread points. If a figure name occurs twice, the later entry wins.
std::map<std::string, SpreadFigure> spread_figures(const json& results) {
  std::map<std::string, SpreadFigure> out;
  if (!results.is_object() || !results.contains("spread")) return out;
  for (const json& f : member(results["spread"], "figures")) {
    // The values are assigned by position, so their order must follow the fields of SpreadFigure.
    out[f.value("figure", "")] = {number_or_nan(member(f, "measured")),
                                  number_or_nan(member(f, "mean")),
                                  number_or_nan(member(f, "std_dev")),
                                  number_or_nan(member(f, "p16")), number_or_nan(member(f, "p84"))};
  }
  return out;
}

// "1 1 1" becomes "111", while "10 0 2" and "-1 1 1" keep their spaces, because run together their
// indices could not be told apart. Reading stops at the first thing that is not an integer; if
// none was read, the trimmed label is returned.
std::string hkl_text(const std::string& label) {
  std::istringstream in(label);
  std::vector<int> indices;
  for (int i; in >> i;) indices.push_back(i);
  const bool digits =
      std::all_of(indices.begin(), indices.end(), [](int i) { return i >= 0 && i <= 9; });
  std::string text;
  for (const int i : indices) {
    if (!digits && !text.empty()) text += ' ';
    text += std::to_string(i);
  }
  return text.empty() ? trimmed(label) : text;
}

// profile_panel fills these series by index, so a change of order here must be made there too.
std::vector<ChartSeries> profile_panel_series() {
  return {series("reference", "reference", true), series("broadened", "broadened", true),
          series("unfolded (specimen)", "unfolded", true)};
}

// The points between lo and hi.
std::vector<ChartPoint> within(const std::vector<ChartPoint>& points, double lo, double hi) {
  std::vector<ChartPoint> out;
  for (const ChartPoint& p : points)
    if (p.x >= lo && p.x <= hi) out.push_back(p);
  return out;
}

Chart profile_panel(const ReflectionProfiles& r, const PairBreadths& pair) {
  // Infinite limits let the whole scan through when the broadened breadth is absent, not positive
  // or not finite.
  double lo = -HUGE_VAL, hi = HUGE_VAL;
  if (pair.broadened && pair.broadened->fwhm > 0 && std::isfinite(pair.broadened->two_theta)) {
    // A centroid at 40 degrees with a FWHM of 0.5 gives a panel from 37 to 43.
    lo = pair.broadened->two_theta - PANEL_HALF_WIDTHS * pair.broadened->fwhm;
    hi = pair.broadened->two_theta + PANEL_HALF_WIDTHS * pair.broadened->fwhm;
  }
  Chart c;
  c.kind = "profiles";
  c.title = "(" + hkl_text(r.label) + ")";
  c.x_label = TWO_THETA;
  c.y_label = std::string("relative intensity") + DIMENSIONLESS;
  c.width = 340;
  c.height = 250;
  c.legend = false;
  c.series = profile_panel_series();
  // Cropping comes before thinning, so the vertex allowance is spent on the part that is shown and
  // not on the cut tails.
  c.series[0].points = thinned(within(r.reference, lo, hi), PANEL_VERTICES);
  c.series[1].points = thinned(within(r.broadened, lo, hi), PANEL_VERTICES);
  c.series[2].points = thinned(within(r.unfolded, lo, hi), PANEL_VERTICES);
  return c;
}

std::vector<ChartSeries> coefficient_panel_series() {
  // The moduli first, so that the coefficients are drawn over them where the two agree.
  return {series("moduli of the Stokes coefficients", "second", true),
          series("unfolded Fourier coefficients", "first", true)};
}

Chart coefficient_panel(const ReflectionProfiles& r) {
  Chart c;
  c.kind = "stokes";
  c.title = "(" + hkl_text(r.label) + ") Fourier coefficients";
  c.x_label = std::string("harmonic number n") + DIMENSIONLESS;
  c.y_label = std::string("coefficient") + DIMENSIONLESS;
  c.width = 340;
  c.height = 200;
  c.legend = false;
  c.series = coefficient_panel_series();
  // Index 0 is the moduli and 1 the coefficients, as coefficient_panel_series orders them.
  c.series[0].points = r.stokes;
  c.series[1].points = r.coefficients;
  c.x_lo = 0;
  return c;
}

Chart breadth_rule_chart(const std::vector<PlotBlock>& blocks, const std::string& rule,
                         const std::vector<std::string>& labels,
                         const std::map<std::string, SpreadFigure>& spread) {
  const RuleTexts texts = rule_texts(rule);
  Chart c = titled_chart("williamson-hall", texts.title, texts.x, texts.y);
  c.x_lo = 0;
  c.y_lo = 0;
  std::vector<ChartSeries> lines;
  // Going through the measures on the outside fixes the order of the series whatever the order of
  // the blocks.
  for (const Measure& m : MEASURES) {
    for (const PlotBlock& b : blocks) {
      std::string measure, of_rule;
      if (!case_of(b, measure, of_rule) || of_rule != rule || measure != m.printed) continue;
      ChartSeries points = series(m.name, m.style, false);
      points.points = points_of(b.f1);
      for (std::size_t j = 0; j < points.points.size() && j < labels.size(); ++j) {
        ChartPoint& p = points.points[j];
        // Uses the raw label, as the spread keys do; label_points later puts the hkl_text form on
        // the point itself.
        p.su = ordinate_su(p.y, labels[j], m, texts.squared, spread);
      }
      // True for the first matching case alone, because the fitted lines wait in their own list
      // and do not count here.
      if (c.series.empty()) label_points(points, labels);  // one set of labels is enough
      c.series.push_back(points);
      ChartSeries line = series(std::string(m.name) + ", fitted line", m.style, true);
      line.points = points_of(b.f2);
      lines.push_back(line);
    }
  }
  c.series.insert(c.series.end(), lines.begin(), lines.end());
  return c;
}

Chart coefficients_at_lengths_chart(const std::vector<PlotBlock>& blocks,
                                    const std::vector<std::string>& labels) {
  Chart c;
  c.kind = "coefficients-at-length";
  c.title = "Fourier coefficients of all reflections at three column lengths";
  c.x_label = "(1/d)\u00b2 (1/\u00c5\u00b2)";
  c.y_label = std::string("Fourier coefficient A(L)") + DIMENSIONLESS;
  c.x_lo = 0;
  const char* const styles[] = {"points", "second", "first"};
  std::vector<ChartSeries> lines;
  for (const PlotBlock& b : blocks) {
    if (kind_of(b) != PlotKind::CoefficientsAtL) continue;
    // 'FCOEF AT "L" =    50.00A.': the length in columns 17-23.
    const std::string length = b.title.size() >= 23 ? trimmed(b.title.substr(16, 7)) : "?";
    // The count covers point series alone, so a block's points and line share a style; a fourth
    // block starts again with the first.
    const char* style = styles[c.series.size() % 3];
    ChartSeries points = series("L = " + length + " \u00c5", style, false);
    points.points = points_of(b.f1);
    if (c.series.empty()) label_points(points, labels);
    c.series.push_back(points);
    ChartSeries line = series("L = " + length + " \u00c5, least-squares line", style, true);
    line.points = points_of(b.f2);
    lines.push_back(line);
  }
  c.series.insert(c.series.end(), lines.begin(), lines.end());
  return c;
}

// Gives text such as "subset 2: 111, 200", with "?" where the number is missing. A member that is
// not a string makes the conversion throw.
std::string subset_name(const json& subset) {
  std::string members;
  for (const json& m : member(subset, "members"))
    members += (members.empty() ? "" : ", ") + hkl_text(m.get<std::string>());
  const json& n = member(subset, "subset");
  return "subset " + (n.is_number() ? std::to_string(n.get<int>()) : std::string("?")) + ": " +
         members;
}

Chart size_coefficient_chart(const json& subset) {
  Chart c = titled_chart("size-coefficients", "Warren-Averbach, " + subset_name(subset),
                         "column length L (\u00c5)",
                         std::string("size coefficient A(L)") + DIMENSIONLESS);
  c.x_lo = 0;
  c.y_lo = 0;
  const json& lengths = member(subset, "L");
  const json& a = member(subset, "A");
  ChartSeries curve = series("A(L)", "first", true);
  ChartSeries used = series("points of the initial-slope fit", "points", false);
  const json& from = member(subset, "fit_from");
  const json& to = member(subset, "fit_to");
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    const ChartPoint p{at(lengths, i), at(a, i), 0, ""};
    curve.points.push_back(p);
    // Both ends of the fit range are included: from 2 to 4 takes indices 1, 2 and 3. Without both
    // limits no point is marked as used.
    const long n = static_cast<long>(i) + 1;  // the report counts the curve's points from 1
    if (from.is_number() && to.is_number() && n >= from.get<long>() && n <= to.get<long>())
      used.points.push_back(p);
  }
  c.series = {curve, used};
  const double slope = number_or_nan(member(subset, "slope"));
  const double intercept = number_or_nan(member(subset, "intercept"));
  const double size = number_or_nan(member(subset, "effective_size"));
  // A slope that is zero or positive would give no crossing with the axis at a positive length for
  // a positive intercept. With intercept 1 and slope -0.005 the line ends at 200 Å.
  if (std::isfinite(slope) && std::isfinite(intercept) && slope < 0) {
    ChartSeries line = series("initial-slope line", "fitted", true);
    line.points = {{0, intercept, 0, ""}, {-intercept / slope, 0, 0, ""}};
    c.series.push_back(line);
  }
  // The mark is placed at the size stored in the results, not at the crossing worked out above,
  // and appears even when the line is left out.
  if (std::isfinite(size)) {
    char text[64];
    std::snprintf(text, sizeof text, "effective size %.1f \u00c5", size);
    c.marks.push_back({size, text, "median"});
  }
  return c;
}

Chart strain_chart(const json& subset, const std::map<std::string, SpreadFigure>& spread) {
  Chart c = titled_chart("strain", "rms strain, " + subset_name(subset), "column length L (\u00c5)",
                         std::string("rms strain <\u03b5\u00b2(L)>^\u00bd") + DIMENSIONLESS);
  c.x_lo = 0;
  c.y_lo = 0;
  const json& lengths = member(subset, "L");
  const json& a = member(subset, "A");
  const json& strain = member(subset, "strain");
  ChartSeries curve = series("rms strain where A(L) > 0.1", "second", true);
  double last = 0;  // the longest length shown
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    // The negated test also stops at a NaN or missing A(L). Since it ends the loop, a later rise
    // of A(L) does not resume the curve.
    if (!(at(a, i) > MEANINGFUL_A)) break;  // beyond, A(L) is too small to divide by
    const double e = at(strain, i);
    // A zero, negative or NaN strain leaves out its point, yet the length still counts towards the
    // range shown.
    if (e > 0) curve.points.push_back({at(lengths, i), e, 0, ""});
    last = at(lengths, i);
  }
  c.series.push_back(curve);
  ChartSeries spread_points = series("strain from granul spread, \u00b1 sd", "second", false);
  const json& n = member(subset, "subset");
  // Must match the start of the spread table's figure names, as in "subset 1 strain at L = 50 A";
  // subset_name would not do, as it adds the members.
  const std::string key = "subset " + (n.is_number() ? std::to_string(n.get<int>()) : "?");
  for (const int length : {50, 100, 200}) {
    const auto found = spread.find(key + " strain at L = " + std::to_string(length) + " A");
    // Spread points beyond the range of the curve are dropped: if it ends at 150 Å, 50 and 100 can
    // appear but 200 cannot.
    if (found == spread.end() || length > last || !std::isfinite(found->second.measured)) continue;
    // An unknown deviation becomes 0, so the point is kept without an error bar.
    spread_points.points.push_back({double(length), found->second.measured,
                                    std::isfinite(found->second.sd) ? found->second.sd : 0, ""});
  }
  if (!spread_points.points.empty()) c.series.push_back(spread_points);
  return c;
}

}  // namespace granul
