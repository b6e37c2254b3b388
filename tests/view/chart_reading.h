// A chart's SVG read back: the frame that maps values to pixels (its data-x0.. attributes), and
// the vertices of its polylines, so a test can say which values were drawn where.
#pragma once

#include <cstdio>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace granul::test {

struct ChartFrame {
  double x, y, w, h, x0, x1, y0, y1;
  double value_x(double px) const { return x0 + (px - x) / w * (x1 - x0); }
  double value_y(double py) const { return y0 + (y + h - py) / h * (y1 - y0); }
};

inline ChartFrame chart_frame(const pugi::xml_node& svg) {
  const pugi::xml_node r = svg.select_node(".//rect[@class='frame']").node();
  return {r.attribute("x").as_double(),       r.attribute("y").as_double(),
          r.attribute("width").as_double(),   r.attribute("height").as_double(),
          r.attribute("data-x0").as_double(), r.attribute("data-x1").as_double(),
          r.attribute("data-y0").as_double(), r.attribute("data-y1").as_double()};
}

using Vertices = std::vector<std::pair<double, double>>;

// The values at the vertices of each polyline of one style, in drawing order.
inline std::vector<Vertices> polylines_of(const pugi::xml_node& svg, const std::string& style) {
  const ChartFrame f = chart_frame(svg);
  std::vector<Vertices> lines;
  for (const pugi::xpath_node& n :
       svg.select_nodes((".//polyline[@class='line " + style + "']").c_str())) {
    lines.emplace_back();
    std::istringstream points(n.node().attribute("points").value());
    for (std::string pair; points >> pair;) {
      double x = 0, y = 0;
      if (std::sscanf(pair.c_str(), "%lf,%lf", &x, &y) == 2)
        lines.back().push_back({f.value_x(x), f.value_y(y)});
    }
  }
  return lines;
}

// The values at the centres of the markers of one style.
inline Vertices markers_of(const pugi::xml_node& svg, const std::string& style) {
  const ChartFrame f = chart_frame(svg);
  Vertices at;
  for (const pugi::xpath_node& n :
       svg.select_nodes((".//circle[@class='marker " + style + "']").c_str())) {
    at.push_back({f.value_x(n.node().attribute("cx").as_double()),
                  f.value_y(n.node().attribute("cy").as_double())});
  }
  return at;
}

}  // namespace granul::test
