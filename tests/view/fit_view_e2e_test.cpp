// `granul view` on a whole-pattern fit: granul fit runs on the bundled example (the lines from
// 100 to 220) and the page of the fit is checked against the results file it came from: the
// panels and their labels, the curves drawn where the fit's values put them, the figures
// against relations worked apart, and the refusals of view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <numbers>

#include "fit/fit_outputs.h"
#include "instrument/json_schema.h"
#include "support/file_bytes.h"
#include "support/tool_run.h"
#include "view/chart_reading.h"
#include "view/view_support.h"

namespace granul::test {
namespace {

using json = nlohmann::json;

const fs::path SOURCE(GRANUL_SOURCE_DIR);
const char* const NAME = "LAB6NC";

std::vector<std::string> fit_arguments(const std::string& name) {
  return {"fit",
          "--standard",
          (SOURCE / "examples" / "data" / "nist_srm660c_lab6_cuka.cif").string(),
          "--standard-cell",
          "4.15678",
          "--standard-space-group",
          "Pm-3m",
          "--specimen",
          (SOURCE / "examples" / "LAB6NC.xye").string(),
          "--cell",
          "4.15678",
          "--space-group",
          "Pm-3m",
          "--range",
          "19",
          "66",
          "--as",
          name};
}

// The charts of a page by kind, each parsed on its own.
struct Charts {
  std::vector<std::unique_ptr<pugi::xml_document>> docs;
  std::map<std::string, std::vector<pugi::xml_node>> of_kind;
};

Charts charts_of(const std::string& html) {
  Charts c;
  for (const std::string& svg : svgs_of(html)) {
    c.docs.push_back(std::make_unique<pugi::xml_document>());
    EXPECT_TRUE(c.docs.back()->load_string(svg.c_str())) << svg.substr(0, 200);
    const pugi::xml_node root = c.docs.back()->child("svg");
    c.of_kind[root.attribute("data-kind").value()].push_back(root);
  }
  return c;
}

std::string text_of(const pugi::xml_node& svg, const char* cls) {
  return svg.select_node((".//text[@class='" + std::string(cls) + "']").c_str())
      .node()
      .text()
      .get();
}

// The size of a value of one pixel's hundredth, in x and y: the resolution of the drawing.
std::pair<double, double> resolution(const pugi::xml_node& svg) {
  const ChartFrame f = chart_frame(svg);
  return {0.01 * (f.x1 - f.x0) / f.w, 0.01 * (f.y1 - f.y0) / f.h};
}

class FitView : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new RunFolder;
    const RunResult fit = run_tool(dir_->path(), fit_arguments(NAME));
    ASSERT_EQ(fit.status, 0) << fit.errors;
    view_ = run_tool(dir_->path(), {"view", NAME, "--svg", "figures"});
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    ASSERT_EQ(view_.status, 0) << view_.errors;
    results_ = json::parse(bytes_of(*dir_ / (std::string(NAME) + ".fit.json")));
    html_ = file_text(*dir_ / (std::string(NAME) + ".fit.html"));
    charts_ = charts_of(html_);
  }
  static RunFolder* dir_;
  static RunResult view_;
  json results_;
  std::string html_;
  Charts charts_;
};
RunFolder* FitView::dir_ = nullptr;
RunResult FitView::view_;

TEST_F(FitView, ThePageHoldsAPanelPerLineAndEveryFigureWithLabelledAxes) {
  EXPECT_EQ(view_.console.at(0), "granul view: wrote LAB6NC.fit.html");
  EXPECT_FALSE(dir_->exists("LAB6NC.html"));  // the classic page's name stays free
  const json& reflections = results_["reflections"];
  ASSERT_EQ(reflections.size(), 7u);  // 100 110 111 200 210 211 220 between 19 and 66 degrees
  const std::map<std::string, std::size_t> expected = {
      {"fit-pattern", 1},     {"fit-line", 7},          {"williamson-hall", 3},
      {"warren-averbach", 2}, {"size-distribution", 1}, {"legend", 1}};
  for (const auto& [kind, count] : expected) EXPECT_EQ(charts_.of_kind[kind].size(), count) << kind;
  const auto& panels = charts_.of_kind["fit-line"];
  for (std::size_t i = 0; i < panels.size(); ++i) {
    std::string title = "(";  // built in steps: GCC 12 warns falsely on "(" + text
    title += reflections[i]["label"].get<std::string>();
    EXPECT_EQ(text_of(panels[i], "title"), title + ")");
    EXPECT_EQ(text_of(panels[i], "xlabel"), "2\u03b8 (degrees)");
  }
  // Every axis names its quantity and, in parentheses, its unit; legends stand right of the plot.
  for (const auto& [kind, charts] : charts_.of_kind) {
    if (kind == "legend") continue;
    for (const pugi::xml_node& svg : charts) {
      for (const char* axis : {"xlabel", "ylabel"}) {
        const std::string label = text_of(svg, axis);
        EXPECT_NE(label.find(" ("), std::string::npos) << kind << " " << axis << ": " << label;
        EXPECT_EQ(label.back(), ')') << kind << " " << axis << ": " << label;
      }
      const ChartFrame f = chart_frame(svg);
      for (const pugi::xpath_node& t : svg.select_nodes(".//text[@class='legend-text']"))
        EXPECT_GT(t.node().attribute("x").as_double(), f.x + f.w) << kind;
    }
  }
  // --svg: the same figures as files of their own, the legend of the panels aside.
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(*dir_ / "figures")) {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_file(entry.path().c_str())) << entry.path();
    ++files;
  }
  EXPECT_EQ(files, charts_.docs.size() - 1);
  EXPECT_TRUE(dir_->exists("figures/LAB6NC-fit-001-pattern.svg"));
}

TEST_F(FitView, TheCurvesAreTheFitsOwnOverTheWholeRangeAndPerLine) {
  const json& c = results_["curves"];
  const pugi::xml_node pattern = charts_.of_kind["fit-pattern"].at(0);
  const auto [dx, dy] = resolution(pattern);
  for (const char* style : {"measured", "calculated", "difference"}) {
    SCOPED_TRACE(style);
    const auto lines = polylines_of(pattern, style);
    // The example's scan is a window around each line with gaps between: one piece per window.
    EXPECT_EQ(lines.size(), 7u);
    std::size_t i = 0;
    for (const Vertices& line : lines) {
      for (const auto& [x, y] : line) {
        ASSERT_LT(i, c["two_theta"].size());
        EXPECT_NEAR(x, c["two_theta"][i].get<double>(), dx);
        EXPECT_NEAR(y, c[style][i].get<double>(), dy);
        ++i;
      }
    }
    EXPECT_EQ(i, c["two_theta"].size());
  }
  // The difference is measured less calculated.
  for (std::size_t i = 0; i < c["two_theta"].size(); i += 97) {
    EXPECT_NEAR(c["difference"][i].get<double>(),
                c["measured"][i].get<double>() - c["calculated"][i].get<double>(), 1e-9);
  }
  // The panel of 110 holds its line's top: the calculated curve peaks within a step of the
  // fitted position.
  const pugi::xml_node panel = charts_.of_kind["fit-line"].at(1);
  const Vertices calculated = polylines_of(panel, "calculated").at(0);
  const auto top = std::max_element(calculated.begin(), calculated.end(),
                                    [](auto& a, auto& b) { return a.second < b.second; });
  const double position = results_["reflections"][1]["position"]["value"];
  EXPECT_NEAR(top->first, position, 0.011);
  // And marks where it is.
  const pugi::xml_node mark = panel.select_node(".//line[@class='mark position']").node();
  EXPECT_NEAR(chart_frame(panel).value_x(mark.attribute("x1").as_double()), position,
              resolution(panel).first);
}

TEST_F(FitView, WilliamsonHallPointsCarryTheirUncertaintiesAndTheFittedLine) {
  struct Rule {
    const char* name;
    bool squared;  // x is s^2 (else s)
    bool gauss;    // y is beta^2, su^2(beta^2) = 4 beta^2 su^2 + 2 su^4 (else beta, su)
  };
  const std::vector<Rule> rules = {
      {"cauchy", false, false}, {"gauss", true, true}, {"cauchy_gauss", true, false}};
  const auto& charts = charts_.of_kind["williamson-hall"];
  for (std::size_t k = 0; k < rules.size(); ++k) {
    const Rule& rule = rules[k];
    SCOPED_TRACE(rule.name);
    const pugi::xml_node svg = charts.at(k);
    const auto [dx, dy] = resolution(svg);
    const Vertices at = markers_of(svg, "points");
    const auto bars = svg.select_nodes(".//line[@class='errorbar points']");
    const auto labels = svg.select_nodes(".//text[@class='point-label']");
    const json& reflections = results_["reflections"];
    ASSERT_EQ(at.size(), reflections.size());  // all seven are used
    ASSERT_EQ(bars.size(), 3 * at.size());     // a bar and two caps each
    const ChartFrame f = chart_frame(svg);
    for (std::size_t i = 0; i < at.size(); ++i) {
      const json& r = reflections[i];
      const double s = r["s"]["value"], b = r["specimen_reciprocal"]["integral_breadth"]["value"];
      const double su = r["specimen_reciprocal"]["integral_breadth"]["su"];
      EXPECT_NEAR(at[i].first, rule.squared ? s * s : s, dx);
      EXPECT_NEAR(at[i].second, rule.gauss ? b * b : b, dy);
      const double su_y = rule.gauss ? std::sqrt(4 * b * b * su * su + 2 * std::pow(su, 4)) : su;
      const pugi::xml_node bar = bars[3 * i].node();
      EXPECT_NEAR(
          f.value_y(bar.attribute("y1").as_double()) - f.value_y(bar.attribute("y2").as_double()),
          -2 * su_y, 2 * dy);
      EXPECT_EQ(labels[i].node().text().get(), r["label"].get<std::string>());
    }
    // The line starts at s = 0 on the intercept and climbs by its slope.
    const json& line = results_["williamson_hall"][rule.name]["line"];
    const Vertices fitted = polylines_of(svg, "fitted").at(0);
    EXPECT_NEAR(fitted.front().first, 0, dx);
    EXPECT_NEAR(fitted.front().second, line["intercept"]["value"].get<double>(), dy);
    const double rise = (fitted.back().second - fitted.front().second) /
                        (fitted.back().first - fitted.front().first);
    EXPECT_NEAR(rise / line["slope"]["value"].get<double>(), 1, 1e-3);
  }
}

TEST_F(FitView, TheCoefficientCurvesFollowTheSizeTermsOfTheirPair) {
  const auto& charts = charts_.of_kind["warren-averbach"];
  const json& pairs = results_["double_voigt"]["pairs"];
  ASSERT_EQ(pairs.size(), charts.size());
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    const json& pair = pairs[k];
    SCOPED_TRACE(pair["orders"].dump());
    const json& curve = pair["warren_averbach"]["curve"];
    // Two orders: ln A = -2 L beta_C - pi L^2 beta_G^2 is linear in s^2 through both, so its
    // intercept A_S(L) = exp(-2 L beta_SC - pi L^2 beta_SG^2) with the pair's double-Voigt
    // size terms.
    const double c = pair["size_cauchy"]["value"], g = pair["size_gauss"]["value"];
    const json& lengths = curve["length"];
    ASSERT_GT(lengths.size(), 10u);
    EXPECT_EQ(lengths[0].get<double>(), 0.0);
    for (std::size_t i = 0; i < lengths.size(); ++i) {
      const double l = lengths[i];
      EXPECT_NEAR(curve["size_coefficient"][i].get<double>(),
                  std::exp(-2 * l * c - std::numbers::pi * l * l * g * g), 1e-9)
          << "L " << l;
    }
    for (const json& order : curve["orders"]) EXPECT_EQ(order[0].get<double>(), 1.0);
    // The initial slope of A_S is -1 / D_eff.
    const double l1 = lengths[1], d_eff = pair["warren_averbach"]["effective_size"]["value"];
    EXPECT_NEAR((1 - curve["size_coefficient"][1].get<double>()) / l1 * d_eff, 1, 0.05);
    // Drawn: the curve as it is, and the analysis's points at their lengths.
    const auto [dx, dy] = resolution(charts[k]);
    const Vertices drawn = polylines_of(charts[k], "size").at(0);
    ASSERT_EQ(drawn.size(), lengths.size());
    for (std::size_t i = 0; i < drawn.size(); i += 7)
      EXPECT_NEAR(drawn[i].second, curve["size_coefficient"][i].get<double>(), dy);
    const Vertices points = markers_of(charts[k], "points");
    ASSERT_EQ(points.size(), pair["warren_averbach"]["points"].size());
    for (std::size_t i = 0; i < points.size(); ++i)
      EXPECT_NEAR(points[i].first, pair["warren_averbach"]["points"][i]["length"].get<double>(),
                  dx);
  }
  EXPECT_TRUE(validate_json(json::parse(fit_results_schema_text()), results_).empty());
}

TEST_F(FitView, TheSizeDistributionIsANormalisedLognormalWithItsMeansMarked) {
  const json& ln = results_["lognormal"];
  const pugi::xml_node svg = charts_.of_kind["size-distribution"].at(0);
  const auto [dx, dy] = resolution(svg);
  const ChartFrame f = chart_frame(svg);
  const auto marks = svg.select_nodes(".//line[starts-with(@class,'mark ')]");
  ASSERT_EQ(marks.size(), 4u);
  const char* keys[] = {"median", "mean_diameter", "area_mean", "volume_mean"};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(f.value_x(marks[i].node().attribute("x1").as_double()),
                ln[keys[i]]["value"].get<double>(), dx)
        << keys[i];
  }
  const Vertices density = polylines_of(svg, "distribution").at(0);
  double area = 0;
  for (std::size_t i = 1; i < density.size(); ++i)
    area +=
        (density[i].first - density[i - 1].first) * (density[i].second + density[i - 1].second) / 2;
  EXPECT_NEAR(area, 1, 0.02);
  // A lognormal's mode is m exp(-sigma^2).
  const double m = ln["median"]["value"], w = ln["width"]["value"];
  const auto top = std::max_element(density.begin(), density.end(),
                                    [](auto& a, auto& b) { return a.second < b.second; });
  const double step = density[1].first - density[0].first;
  EXPECT_NEAR(top->first, m * std::exp(-w * w), step);
}

// The cell of the headline table's row that starts with `head`, read as "value ± su".
std::pair<double, double> headline_cell(const std::string& html, const std::string& head) {
  const std::size_t row = html.find("<tr><th>" + head);
  EXPECT_NE(row, std::string::npos) << head;
  const std::size_t cell = html.find("<td class=\"n\">", row);
  double v = NAN, su = NAN;
  EXPECT_EQ(std::sscanf(html.c_str() + cell + 14, "%lf &#177; %lf", &v, &su), 2) << head;
  return {v, su};
}

TEST_F(FitView, TheHeadlineFiguresStandWithTheirUncertainties) {
  const json& all = results_["double_voigt"]["all"];
  for (const auto& [head, figure] : std::vector<std::pair<std::string, json>>{
           {"D<sub>V</sub>", all["D_V"]},
           {"D<sub>A</sub>", all["D_A"]},
           {"lognormal spheres", results_["lognormal"]["mean_diameter"]}}) {
    SCOPED_TRACE(head);
    const auto [v, su] = headline_cell(html_, head);
    // Rounded to the second significant digit of the su: within half a unit of it.
    const double unit = std::pow(10, std::floor(std::log10(figure["su"].get<double>())) - 1);
    EXPECT_NEAR(v, figure["value"].get<double>(), unit / 2 + 1e-12);
    EXPECT_NEAR(su, figure["su"].get<double>(), unit / 2 + 1e-12);
    // The range over the variations follows, as the JSON gives it.
    const json& range = figure["systematic"];
    const std::size_t row = html_.find("<tr><th>" + head), end = html_.find("</tr>", row);
    double lo = NAN, hi = NAN;
    long over = 0;
    const std::size_t at = html_.find("(", html_.find("&#177;", row));
    ASSERT_LT(at, end) << "no range in the row";
    ASSERT_EQ(std::sscanf(html_.c_str() + at, "(%lf to %lf over %ld variation", &lo, &hi, &over), 3);
    EXPECT_NEAR(lo, range["min"].get<double>(), 5e-5 * std::abs(lo));
    EXPECT_NEAR(hi, range["max"].get<double>(), 5e-5 * std::abs(hi));
    EXPECT_EQ(over, range["variations"].get<long>());
  }
  // One row of breadths per reflection.
  for (const json& r : results_["reflections"])
    EXPECT_NE(html_.find("<tr><td>" + r["label"].get<std::string>() + "</td>"), std::string::npos);
}

// A folder holding the fit's results as `text`, and the view run on it with `extra` options.
RunResult view_of(const RunFolder& f, const std::string& text, std::vector<std::string> extra) {
  std::ofstream(f / "LAB6NC.fit.json", std::ios::binary) << text;
  std::vector<std::string> args = {"view", NAME};
  args.insert(args.end(), extra.begin(), extra.end());
  return run_tool(f.path(), args);
}

TEST_F(FitView, RefusesWhatItCannotShowAndWritesNothing) {
  json no_curves = results_;
  no_curves.erase("curves");
  json bad_figure = results_;
  bad_figure["double_voigt"]["all"]["D_V"] = "250";
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> extra;
    std::string says;
  };
  const std::vector<Case> cases = {
      {"a key the schema requires", no_curves.dump(), {}, "LAB6NC.fit.json: does not follow"},
      {"a figure of the wrong type", bad_figure.dump(), {}, "/double_voigt/all/D_V"},
      {"no JSON at all", "D_V 250\n", {}, "LAB6NC.fit.json: not a fit's results file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunFolder f;
    const RunResult r = view_of(f, c.text, c.extra);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.errors.find(c.says), std::string::npos) << r.errors;
    EXPECT_FALSE(f.exists("LAB6NC.fit.html"));
  }
  // --fit where there is no fit.
  RunFolder empty;
  const RunResult none = run_tool(empty.path(), {"view", NAME, "--fit"});
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.errors.find("cannot open LAB6NC.fit.json"), std::string::npos) << none.errors;
  // A page that is there already, unless --force.
  RunFolder again;
  ASSERT_EQ(view_of(again, results_.dump(), {}).status, 0);
  std::ofstream(again / "LAB6NC.fit.html") << "mine";
  const RunResult kept = view_of(again, results_.dump(), {});
  EXPECT_EQ(kept.status, 1);  // refused, as every tool refuses an existing output
  EXPECT_NE(kept.errors.find("LAB6NC.fit.html exists: give --force to overwrite it"),
            std::string::npos)
      << kept.errors;
  EXPECT_EQ(file_text(again / "LAB6NC.fit.html"), "mine");
  EXPECT_EQ(view_of(again, results_.dump(), {"--force"}).status, 0);
  EXPECT_NE(file_text(again / "LAB6NC.fit.html"), "mine");
}

TEST_F(FitView, TextsOfTheFileAreEscapedAndThePageFetchesNothing) {
  json hostile = results_;
  hostile["specimen"]["title"] = "<script>alert(1)</script>";
  hostile["warnings"] = {"a & b <img onerror=x>"};
  RunFolder f;
  ASSERT_EQ(view_of(f, hostile.dump(), {}).status, 0);
  const std::string html = file_text(f / "LAB6NC.fit.html");
  EXPECT_EQ(html.find("<script>alert"), std::string::npos);
  EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(html.find("a &amp; b &lt;img onerror=x&gt;"), std::string::npos);
  expect_fetches_nothing(html);
}

TEST_F(FitView, BesideAClassicRunOfTheSameNameTheFitIsShownOnlyWhenAsked) {
  const auto classic = classic_example_run();
  const fs::path& dir = classic->path();
  fs::copy_file(*dir_ / "LAB6NC.fit.json", dir / (std::string(EXAMPLE_NAME) + ".fit.json"));
  ASSERT_EQ(run_tool(dir, {"view", EXAMPLE_NAME}).status, 0);
  EXPECT_TRUE(fs::exists(dir / "LAB6LAB6NC.html"));
  EXPECT_FALSE(fs::exists(dir / "LAB6LAB6NC.fit.html"));
  const std::string classic_page = file_text(dir / "LAB6LAB6NC.html");
  const RunResult fit = run_tool(dir, {"view", EXAMPLE_NAME, "--fit"});
  ASSERT_EQ(fit.status, 0) << fit.errors;
  EXPECT_NE(file_text(dir / "LAB6LAB6NC.fit.html").find("<h1>GRANUL fit LAB6LAB6NC</h1>"),
            std::string::npos);
  EXPECT_EQ(file_text(dir / "LAB6LAB6NC.html"), classic_page);
}

}  // namespace
}  // namespace granul::test
