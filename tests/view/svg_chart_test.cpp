// The chart writer: lines broken at gaps, error bars and labels where the values put them,
// every point inside the frame, the legend beside the plot, and texts escaped.
#include "view/svg_chart.h"

#include <gtest/gtest.h>

#include "view/chart_reading.h"

namespace granul {
namespace {

using test::chart_frame;

pugi::xml_node parsed(pugi::xml_document& doc, const std::string& svg) {
  EXPECT_TRUE(doc.load_string(svg.c_str())) << svg;
  return doc.child("svg");
}

TEST(SvgChart, BreaksALineAtGapsAndDrawsEveryPointWhereItsValueIs) {
  Chart c;
  ChartSeries s;
  s.style = "measured";
  s.gap = 3;  // a step of 8 is a gap, steps of 1 are not
  for (const double x : {0.0, 1.0, 2.0, 10.0, 11.0}) s.points.push_back({x, x * x, 0, ""});
  c.series.push_back(s);
  pugi::xml_document doc;
  const auto lines = test::polylines_of(parsed(doc, chart_svg(c)), "measured");
  ASSERT_EQ(lines.size(), 2u);
  ASSERT_EQ(lines[0].size(), 3u);
  ASSERT_EQ(lines[1].size(), 2u);
  // Pixels are written to 0.01 of a pixel: the values come back to that.
  const test::ChartFrame f = chart_frame(doc.child("svg"));
  const double dx = 0.01 * (f.x1 - f.x0) / f.w, dy = 0.01 * (f.y1 - f.y0) / f.h;
  EXPECT_NEAR(lines[1][1].first, 11, dx);
  EXPECT_NEAR(lines[1][1].second, 121, dy);
  EXPECT_NEAR(lines[0][0].second, 0, dy);
}

TEST(SvgChart, ErrorBarsSpanTheUncertaintyAndStayInsideTheFrame) {
  Chart c;
  ChartSeries s;
  s.style = "points";
  s.as_line = false;
  s.labels = true;
  s.points = {{1, 5, 2, "110"}, {2, 6, 0, "<b>"}};
  c.series.push_back(s);
  pugi::xml_document doc;
  const pugi::xml_node svg = parsed(doc, chart_svg(c));
  const test::ChartFrame f = chart_frame(svg);
  // The range holds the bar of the first point, 3 to 7, not only the values 5 and 6.
  EXPECT_LE(f.y0, 3);
  EXPECT_GE(f.y1, 7);
  // One bar and its two caps for the point with an su, none for the point without.
  const auto bars = svg.select_nodes(".//line[@class='errorbar points']");
  ASSERT_EQ(bars.size(), 3u);
  const pugi::xml_node bar = bars.first().node();
  EXPECT_NEAR(f.value_y(bar.attribute("y1").as_double()), 3, 0.01);
  EXPECT_NEAR(f.value_y(bar.attribute("y2").as_double()), 7, 0.01);
  const auto labels = svg.select_nodes(".//text[@class='point-label']");
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_STREQ(labels[1].node().text().get(), "<b>");  // escaped in the file, read back whole
}

TEST(SvgChart, TheLegendStandsBesideThePlot) {
  Chart c;
  c.title = "A & B";
  ChartSeries s;
  s.name = "calculated";
  s.style = "calculated";
  s.points = {{0, 0, 0, ""}, {1, 1, 0, ""}};
  c.series.push_back(s);
  c.marks.push_back({0.5, "median 55 \u00c5", "median"});
  pugi::xml_document doc;
  const pugi::xml_node svg = parsed(doc, chart_svg(c));
  const test::ChartFrame f = chart_frame(svg);
  const auto texts = svg.select_nodes(".//text[@class='legend-text']");
  ASSERT_EQ(texts.size(), 2u);
  for (const pugi::xpath_node& t : texts) EXPECT_GT(t.node().attribute("x").as_double(), f.x + f.w);
  EXPECT_STREQ(svg.select_node(".//text[@class='title']").node().text().get(), "A & B");
  // No legend of its own: nothing to its right but the margin.
  c.legend = false;
  pugi::xml_document bare;
  EXPECT_TRUE(parsed(bare, chart_svg(c)).select_nodes(".//text[@class='legend-text']").empty());
}

}  // namespace
}  // namespace granul
