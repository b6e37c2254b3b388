// The charts of a classic run's page from synthetic profiles and subsets of known values.
#include "view/run_charts.h"

#include <gtest/gtest.h>

#include <cmath>

#include "view/chart_reading.h"

namespace granul {
namespace {

using json = nlohmann::ordered_json;

pugi::xml_node parsed(pugi::xml_document& doc, const Chart& chart) {
  EXPECT_TRUE(doc.load_string(chart_svg(chart).c_str()));
  return doc.child("svg");
}

TEST(RunCharts, HklTexts) {
  const std::pair<const char*, const char*> cases[] = {{"   1   1   0", "110"},
                                                       {"   2   2   2", "222"},
                                                       {"   1   1  10", "1 1 10"},
                                                       {"  -1   0   2", "-1 0 2"},
                                                       {"  PEAK A    ", "PEAK A"}};
  for (const auto& [label, text] : cases) EXPECT_EQ(hkl_text(label), text) << label;
}

// 2001 points 0.01 degrees apart about 40 degrees, a Gaussian of FWHM 0.2 whose highest point
// stands one point off the middle: the panel keeps six FWHM either side (40 +- 1.2 degrees),
// draws at most 400 of its points and keeps the highest where it is.
TEST(RunCharts, AProfilePanelSpansSixBroadenedFwhmAndKeepsTheHighestPoint) {
  ReflectionProfiles r;
  r.label = "   1   1   1";
  for (int j = 0; j <= 2000; ++j) {
    const double x = 30 + 0.01 * j, u = (x - 40.01) / 0.2;
    r.broadened.push_back({x, std::exp(-4 * std::log(2.0) * u * u), 0, ""});
  }
  PairBreadths pair;
  pair.broadened = ProfileRow{40.0, 1, 0.21, 0.2, 0.3};
  pugi::xml_document doc;
  const pugi::xml_node svg = parsed(doc, profile_panel(r, pair));
  const auto lines = test::polylines_of(svg, "broadened");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_LE(lines[0].size(), 400u);
  EXPECT_GT(lines[0].size(), 200u);
  EXPECT_NEAR(lines[0].front().first, 38.8, 0.011);
  EXPECT_NEAR(lines[0].back().first, 41.2, 0.011);
  const auto top = std::max_element(lines[0].begin(), lines[0].end(),
                                    [](auto& a, auto& b) { return a.second < b.second; });
  EXPECT_NEAR(top->first, 40.01, 1e-3);
  EXPECT_NEAR(top->second, 1.0, 1e-3);
  EXPECT_EQ(std::string(svg.select_node("//text[@class='title']").node().child_value()), "(111)");
}

json subset_of(const std::vector<double>& a, const std::vector<double>& strain) {
  json s = {{"subset", 2},        {"members", {"   1   1   0", "   2   2   0"}},
            {"L", json::array()}, {"A", a},
            {"strain", strain},   {"slope", -0.005},
            {"intercept", 1.0},   {"effective_size", 200.0},
            {"fit_from", 2},      {"fit_to", 3}};
  for (std::size_t i = 0; i < a.size(); ++i) s["L"].push_back(10.0 * static_cast<double>(i));
  return s;
}

// A(L) falls to 0.1 at L = 60: the strain is drawn from L = 10 (at L = 0 it is 0) to 50 only,
// and of the spread's strains those at 50 angstroms; 100 and 200 lie where A(L) means nothing.
TEST(RunCharts, TheStrainStopsWhereALFallsToATenth) {
  const json subset = subset_of({1.0, 0.9, 0.7, 0.5, 0.3, 0.15, 0.1, 0.3, 0.05},
                                {0.0, 1e-3, 2e-3, 3e-3, 4e-3, 5e-3, 6e-3, 7e-3, 8e-3});
  const std::map<std::string, SpreadFigure> spread = {
      {"subset 2 strain at L = 50 A", {5e-3, 5e-3, 4e-4, 0, 0}},
      {"subset 2 strain at L = 100 A", {9e-3, 9e-3, 4e-4, 0, 0}}};
  pugi::xml_document doc;
  const pugi::xml_node svg = parsed(doc, strain_chart(subset, spread));
  const auto lines = test::polylines_of(svg, "second");
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_EQ(lines[0].size(), 5u);
  // Pixels to a hundredth: a hundredth of an angstrom, a millionth of the strain.
  EXPECT_NEAR(lines[0].front().first, 10, 0.01);
  EXPECT_NEAR(lines[0].back().first, 50, 0.01);
  EXPECT_NEAR(lines[0].back().second, 5e-3, 1e-6);
  const test::Vertices points = test::markers_of(svg, "second");
  ASSERT_EQ(points.size(), 1u);
  EXPECT_NEAR(points[0].first, 50, 0.01);
  EXPECT_NE(svg.select_node("//line[@class='errorbar second']"), nullptr);
  EXPECT_EQ(std::string(svg.select_node("//text[@class='title']").node().child_value()),
            "rms strain, subset 2: 110, 220");
}

// The line from A(0) = 1 with slope -0.005 per angstrom meets A = 0 at 200 angstroms, where
// the effective size is marked; the fit's points are the second and third of the curve.
TEST(RunCharts, SizeCoefficientsShowTheInitialSlopeAndTheEffectiveSize) {
  const json subset = subset_of({1.0, 0.95, 0.9, 0.85}, {0, 0, 0, 0});
  pugi::xml_document doc;
  const pugi::xml_node svg = parsed(doc, size_coefficient_chart(subset));
  const test::ChartFrame fr = test::chart_frame(svg);
  const auto line = test::polylines_of(svg, "fitted");
  ASSERT_EQ(line.size(), 1u);
  ASSERT_EQ(line[0].size(), 2u);
  EXPECT_NEAR(line[0][0].second, 1.0, 1e-3);
  EXPECT_NEAR(line[0][1].first, 200, 0.05);
  EXPECT_NEAR(line[0][1].second, 0, 1e-3);
  const test::Vertices fit = test::markers_of(svg, "points");
  ASSERT_EQ(fit.size(), 2u);
  EXPECT_NEAR(fit[0].first, 10, 0.05);
  EXPECT_NEAR(fit[1].first, 20, 0.05);
  const pugi::xml_node mark = svg.select_node("//line[@class='mark median']").node();
  EXPECT_NEAR(fr.value_x(mark.attribute("x1").as_double()), 200, 0.05);
}

}  // namespace
}  // namespace granul
