// A chart drawn as SVG from series of points: lines, markers with error bars and labels, and
// vertical marks, on axes with round-number ticks and texts that name quantity and unit. The
// legend stands beside the plot, never over the data.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace granul {

struct ChartPoint {
  double x = 0, y = 0;
  double su = 0;      // of y: drawn as an error bar when positive
  std::string label;  // written beside the marker, when the series shows labels
};

struct ChartSeries {
  std::string name;   // in the legend
  std::string style;  // the CSS class of its lines or markers ("measured", "fitted", ...)
  bool as_line = true;
  std::vector<ChartPoint> points;
  // A line breaks where neighbouring points lie further apart in x than this (gaps in a scan);
  // 0: it never breaks.
  double gap = 0;
  bool labels = false;
};

// A series of that name, style and kind, without its points yet.
ChartSeries series(const std::string& name, const std::string& style, bool as_line);

// A vertical line across the plot at x, named in the legend.
struct ChartMark {
  double x = 0;
  std::string name;
  std::string style;
};

struct Chart {
  std::string title, x_label, y_label;
  std::string kind;  // the svg's data-kind, for the page's and the tests' use
  double width = 760, height = 420;
  bool legend = true;  // false: the page shows one legend for a group of small charts
  std::vector<ChartSeries> series;
  std::vector<ChartMark> marks;
  std::optional<double> x_lo, x_hi, y_lo, y_hi;  // the range held at least, beside the points
};

// A chart of the data-kind `kind` with its title and axis labels, the rest as a Chart starts.
Chart titled_chart(std::string kind, std::string title, std::string x_label, std::string y_label);

std::string chart_svg(const Chart& chart);

// A legend alone, for a group of charts that show the same series and marks without one.
std::string chart_legend_svg(const std::vector<ChartSeries>& series,
                             const std::vector<ChartMark>& marks);

}  // namespace granul
