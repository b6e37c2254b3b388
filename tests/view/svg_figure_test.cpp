// The figure writer: round-number ticks, escaped texts, and figures that parse as XML even for
// an empty block or texts full of markup.
#include "view/svg_figure.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

namespace granul {
namespace {

TEST(SvgFigure, TicksAtRoundNumbers) {
  struct Case {
    double lo, hi;
    std::vector<double> ticks;
  };
  // Steps 1, 2 or 5 times a power of ten, the one nearest (on a log scale) to (hi - lo)/5.
  const std::vector<Case> cases = {
      {0.0, 1.0, {0.0, 0.2, 0.4, 0.6, 0.8, 1.0}},
      {20.211, 22.511, {20.5, 21.0, 21.5, 22.0, 22.5}},
      {-10.0, 2669.8, {0, 500, 1000, 1500, 2000, 2500}},  // 536 rounds to 500
      {0.0, 0.01, {0.0, 0.002, 0.004, 0.006, 0.008, 0.01}},
      {-0.2, 1.0, {-0.2, 0.0, 0.2, 0.4, 0.6, 0.8, 1.0}},  // 0.24 rounds to 0.2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lo) + " to " + std::to_string(c.hi));
    const std::vector<double> t = nice_ticks(c.lo, c.hi);
    ASSERT_EQ(t.size(), c.ticks.size());
    for (std::size_t i = 0; i < t.size(); ++i) EXPECT_NEAR(t[i], c.ticks[i], 1e-12);
  }
  EXPECT_TRUE(nice_ticks(1.0, 1.0).empty());
  EXPECT_EQ(tick_label(0.4, 0.2), "0.4");
  EXPECT_EQ(tick_label(2000, 1000), "2000");
  EXPECT_EQ(tick_label(0.004, 0.002), "0.004");
  EXPECT_EQ(tick_label(-1e-17, 0.2), "0.0");  // no "-0.0" from rounding
}

TEST(SvgFigure, EscapesMarkupAndBadBytes) {
  EXPECT_EQ(escape_xml("a<b>&\"c'"), "a&lt;b&gt;&amp;&quot;c&#39;");
  EXPECT_EQ(escape_xml("\xe5\x01x"), "??x");      // a Latin-1 byte, a control character
  EXPECT_EQ(escape_xml("\xc3\xa5"), "\xc3\xa5");  // UTF-8 stays
}

TEST(SvgFigure, EmptyBlockWithMarkupInItsTextsIsWellFormed) {
  PlotBlock b;
  b.number = 7;
  b.title = " <script>alert(1)</script> & ]]>";
  b.xlab = " L < 10 \"A\"";
  b.ylab = " \xff";
  b.XMIN = 0.0;
  b.XMAX = 0.0;  // an empty range
  const std::string svg = figure_svg(b);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(svg.c_str())) << svg;
  EXPECT_STREQ(doc.select_node("//text[@class='title']").node().child_value(),
               "<script>alert(1)</script> & ]]>");
  EXPECT_STREQ(doc.select_node("//text[@class='note']").node().child_value(),
               "This block holds no points.");
  EXPECT_TRUE(doc.select_nodes("//circle[@class]").empty());
  EXPECT_EQ(svg.find("<script"), std::string::npos);
}

TEST(SvgFigure, PointsOutsideTheScaleWidenTheAxes) {
  PlotBlock b;
  b.title = " FROM PLTFCO";
  b.XMIN = 0.0;
  b.XMAX = 24.0;
  b.YMIN = 0.0;
  b.YMAX = 1.0;
  b.f1 = {{0, 1.0}, {30, 0.5}};
  b.has_f2 = true;
  b.f2 = {{0, 1.0}, {1, -0.25}};
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(figure_svg(b).c_str()));
  const pugi::xml_node frame = doc.select_node("//rect[@class='frame']").node();
  EXPECT_DOUBLE_EQ(frame.attribute("data-x1").as_double(), 30.0);
  EXPECT_DOUBLE_EQ(frame.attribute("data-y0").as_double(), -0.25);
  EXPECT_DOUBLE_EQ(frame.attribute("data-y1").as_double(), 1.0);
  // Both functions of the Stokes plot are sets of points: four markers.
  EXPECT_EQ(doc.select_nodes("//circle[starts-with(@class,'marker')]").size(), 4u);
}

}  // namespace
}  // namespace granul
