// The chart writer: ranges from every point (error bars included), ticks, series, marks and a
// legend in a column of its own to the right of the plot.
#include "view/svg_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "view/svg_figure.h"

namespace granul {

namespace {

// Turns a Chart into one SVG string, or a legend alone for a group of charts. layout_of first
// settles the plot rectangle and the value ranges, and the writers after it place things through
// that same Layout, so lines, marks and ticks agree. They append to one shared string, which makes
// the order of calls in chart_svg the order of painting: grid and frame at the bottom, marks above
// them, series over both, then legend and texts. Style names are escaped here, while legend names
// are left to svg_legend_row, which escapes them itself.
constexpr double TOP = 40, BOTTOM = 52, LEGEND_WIDTH = 230, ROW = 18;

std::string num(double v) { return pixel_text(v); }

// Starts inverted, lo at plus infinity and hi at minus infinity, so the first held value sets both
// ends and a span that held nothing is known by lo > hi.
struct Span {
  double lo = std::numeric_limits<double>::infinity();
  double hi = -std::numeric_limits<double>::infinity();
  void hold(double v) {
    // A NaN or an infinity would spoil the range for the other points, so it is passed over.
    if (!std::isfinite(v)) return;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  // A little room around the points, none when there are none, a unit around a single value.
  Span padded(double share) const {
    // Nothing was held. The range 0 to 1 keeps the divisor in px and py away from zero.
    if (!(lo <= hi)) return {0.0, 1.0};
    if (lo == hi) {
      // A single value of 20 gives 19 to 21. Zero has no size to take a share of, so it gets -1 to
      // 1.
      const double half = lo == 0.0 ? 1.0 : std::fabs(lo) * 0.05;
      return {lo - half, hi + half};
    }
    // With a share of 0.05, the range 0 to 100 becomes -5 to 105.
    const double room = (hi - lo) * share;
    return {lo - room, hi + room};
  }
};

// Maps values to pixels. Both spans come out of padded, so hi differs from lo and the divisions
// hold. SVG counts y downwards, which is why py subtracts from the bottom edge: y.lo lands on top
// + height and y.hi on top.
struct Layout {
  double left, top, width, height;  // of the plot
  Span x, y;
  double px(double v) const { return left + (v - x.lo) / (x.hi - x.lo) * width; }
  double py(double v) const { return top + height - (v - y.lo) / (y.hi - y.lo) * height; }
};

Layout layout_of(const Chart& c) {
  Span x, y;
  for (const ChartSeries& s : c.series) {
    for (const ChartPoint& p : s.points) {
      x.hold(p.x);
      // Both ends of the error bar count, so a bar is not cut off by the frame; with su 0 the
      // value itself is held twice.
      y.hold(p.y - p.su);
      y.hold(p.y + p.su);
    }
  }
  // Marks run over the full height of the plot, so they widen x and leave y alone.
  for (const ChartMark& m : c.marks) x.hold(m.x);
  // The limits asked for can widen the range but not crop it: x_hi = 10 with a point at 12 still
  // reaches 12. One may be set without the other.
  for (const auto& v : {c.x_lo, c.x_hi})
    if (v) x.hold(*v);
  for (const auto& v : {c.y_lo, c.y_hi})
    if (v) y.hold(*v);
  const double left = c.width < 500 ? 62 : 88;
  const double right = c.legend ? LEGEND_WIDTH + 12 : 14;
  // The values follow the order of Layout's fields. A default chart of 760 by 420 with its legend
  // gets a plot of 760 - 88 - 242 = 430 by 420 - 40 - 52 = 328 pixels.
  return {left,           TOP,           c.width - left - right, c.height - TOP - BOTTOM,
          x.padded(0.02), y.padded(0.05)};
}

void axes(std::string& s, const Layout& l) {
  // Small plots aim for fewer ticks, so that neighbouring labels don't run into each other.
  const std::vector<double> xt = nice_ticks(l.x.lo, l.x.hi, l.width < 300 ? 4 : 6);
  const std::vector<double> yt = nice_ticks(l.y.lo, l.y.hi, l.height < 200 ? 4 : 6);
  // tick_label takes its number of decimals from the step. With fewer than two ticks there is none
  // to measure, and the whole range stands in.
  const double xstep = xt.size() > 1 ? xt[1] - xt[0] : l.x.hi - l.x.lo;
  const double ystep = yt.size() > 1 ? yt[1] - yt[0] : l.y.hi - l.y.lo;
  const double bottom = l.top + l.height;
  s += "<g class=\"axes\">\n";
  for (const double t : xt) {
    const std::string x = num(l.px(t));
    s += "<line class=\"grid\" x1=\"" + x + "\" y1=\"" + num(l.top) + "\" x2=\"" + x + "\" y2=\"" +
         num(bottom) + "\"/>\n<text class=\"xtick\" x=\"" + x + "\" y=\"" + num(bottom + 16) +
         "\" text-anchor=\"middle\">" + tick_label(t, xstep) + "</text>\n";
  }
  for (const double t : yt) {
    const std::string y = num(l.py(t));
    s += "<line class=\"grid\" x1=\"" + num(l.left) + "\" y1=\"" + y + "\" x2=\"" +
         num(l.left + l.width) + "\" y2=\"" + y + "\"/>\n<text class=\"ytick\" x=\"" +
         num(l.left - 6) + "\" y=\"" + num(l.py(t) + 4) + "\" text-anchor=\"end\">" +
         tick_label(t, ystep) + "</text>\n";
  }
  // The data attributes carry the padded limits, not those of the points, because they belong to
  // the frame's edges: a value is x0 + (pixel - left) / width * (x1 - x0).
  s += "</g>\n<rect class=\"frame\" x=\"" + num(l.left) + "\" y=\"" + num(l.top) + "\" width=\"" +
       num(l.width) + "\" height=\"" + num(l.height) + "\" data-x0=\"" + exact_text(l.x.lo) +
       "\" data-x1=\"" + exact_text(l.x.hi) + "\" data-y0=\"" + exact_text(l.y.lo) +
       "\" data-y1=\"" + exact_text(l.y.hi) + "\"/>\n";
}

// Writes one polyline per unbroken run of points. The opening tag is kept as a string because a
// break closes the current element and starts another with the same class.
void polylines(std::string& s, const Layout& l, const ChartSeries& series) {
  const std::string open = "<polyline class=\"line " + escape_xml(series.style) + "\" points=\"";
  bool started = false;
  for (std::size_t i = 0; i < series.points.size(); ++i) {
    const ChartPoint& p = series.points[i];
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
    // `started` implies an earlier point, so i - 1 is in range. The difference is signed, so
    // breaks are found in points sorted by rising x. With a gap of 0.05, the x values 1.00, 1.02,
    // 1.20 give one line of two points and a new one at 1.20.
    const bool broken = started && series.gap > 0 && p.x - series.points[i - 1].x > series.gap;
    if (broken) s += "\"/>\n";
    if (!started || broken)
      s += open;
    else
      s += ' ';
    s += num(l.px(p.x)) + ',' + num(l.py(p.y));
    started = true;
  }
  // A series with no finite point opened nothing, so there is nothing to close.
  if (started) s += "\"/>\n";
}

void markers(std::string& s, const Layout& l, const ChartSeries& series) {
  const std::string style = escape_xml(series.style);
  s += "<g class=\"markers " + style + "\">\n";
  bool below = false;  // labels of neighbours alternate above and below their markers
  for (const ChartPoint& p : series.points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
    const std::string x = num(l.px(p.x));
    // Also false for a NaN, which then draws no bar.
    if (p.su > 0) {
      const std::string lo = num(l.py(p.y - p.su)), hi = num(l.py(p.y + p.su));
      s += "<line class=\"errorbar " + style + "\" x1=\"" + x + "\" y1=\"" + lo + "\" x2=\"" + x +
           "\" y2=\"" + hi + "\"/>\n";
      // The end caps, 6 pixels wide and centred on the bar.
      for (const std::string& end : {lo, hi}) {
        s += "<line class=\"errorbar " + style + "\" x1=\"" + num(l.px(p.x) - 3) + "\" y1=\"" +
             end + "\" x2=\"" + num(l.px(p.x) + 3) + "\" y2=\"" + end + "\"/>\n";
      }
    }
    s += "<circle class=\"marker " + style + "\" cx=\"" + x + "\" cy=\"" + num(l.py(p.y)) +
         "\" r=\"3\"/>\n";
    if (series.labels && !p.label.empty()) {
      s += "<text class=\"point-label\" x=\"" + num(l.px(p.x) + 5) + "\" y=\"" +
           num(l.py(p.y) + (below ? 14 : -6)) + "\">" + escape_xml(p.label) + "</text>\n";
      // Switched only after a label was written, so points without one don't disturb the
      // alternation.
      below = !below;
    }
  }
  s += "</g>\n";
}

void marks(std::string& s, const Layout& l, const std::vector<ChartMark>& ms) {
  for (const ChartMark& m : ms) {
    const std::string x = num(l.px(m.x));
    s += "<line class=\"mark " + escape_xml(m.style) + "\" x1=\"" + x + "\" y1=\"" + num(l.top) +
         "\" x2=\"" + x + "\" y2=\"" + num(l.top + l.height) + "\"/>\n";
  }
}

// Takes y by value and moves it down one ROW per entry, series first and marks after them, in the
// order they are stored.
void legend(std::string& s, double x, double y, const std::vector<ChartSeries>& series,
            const std::vector<ChartMark>& ms) {
  s += "<g class=\"legend\">\n";
  for (const ChartSeries& c : series) {
    // svg_legend_row writes the class as it is but escapes the text. Escaping c.name here as well
    // would show "&amp;" to the reader.
    svg_legend_row(s, x, y, escape_xml(c.style), c.as_line, c.name);
    y += ROW;
  }
  for (const ChartMark& m : ms) {
    svg_legend_row(s, x, y, "mark " + escape_xml(m.style), true, m.name);
    y += ROW;
  }
  s += "</g>\n";
}

void texts(std::string& s, const Chart& c, const Layout& l) {
  s += "<text class=\"title\" x=\"" + num(l.left + l.width / 2) + "\" y=\"24\" " +
       "text-anchor=\"middle\">" + escape_xml(c.title) + "</text>\n";
  s += "<text class=\"xlabel\" x=\"" + num(l.left + l.width / 2) + "\" y=\"" +
       num(l.top + l.height + 38) + "\" text-anchor=\"middle\">" + escape_xml(c.x_label) +
       "</text>\n";
  // The rotation turns about the text's own anchor, so the label stays centred on the plot's
  // height while it reads upwards.
  const double ymid = l.top + l.height / 2, yx = c.width < 500 ? 14 : 20;
  s += "<text class=\"ylabel\" x=\"" + num(yx) + "\" y=\"" + num(ymid) +
       "\" text-anchor=\"middle\" transform=\"rotate(-90 " + num(yx) + " " + num(ymid) + ")\">" +
       escape_xml(c.y_label) + "</text>\n";
}

// Colours by series style; lines never filled, markers filled in the colour of their style.
const char* const STYLE =
    "<style>text{font-family:sans-serif;font-size:12px;fill:#222}"
    ".title{font-size:14px;font-weight:bold}.point-label{font-size:10px;fill:#444}"
    ".frame{fill:none;stroke:#333}.grid{stroke:#e8e8e8}"
    ".measured{stroke:#1f5fa8}.calculated{stroke:#c2410c}.difference{stroke:#6b7280}"
    ".fitted{stroke:#c2410c}.points{stroke:#1f5fa8;fill:#1f5fa8}.first{stroke:#15803d}"
    ".second{stroke:#7c3aed}.size{stroke:#c2410c}.distribution{stroke:#1f5fa8}"
    ".number{stroke:#15803d}.area{stroke:#c2410c}.volume{stroke:#7c3aed}.median{stroke:#6b7280}"
    ".position{stroke:#9ca3af}"
    ".reference{stroke:#1f5fa8}.broadened{stroke:#c2410c}.unfolded{stroke:#15803d}"
    "circle.first{fill:#15803d}circle.second{fill:#7c3aed}circle.fitted{fill:#c2410c}"
    "polyline.line,line.legend-line,line.mark{fill:none;stroke-width:1.3}"
    "polyline.size,polyline.distribution,line.legend-line{stroke-width:2}"
    "line.mark{stroke-dasharray:5 3;stroke-width:1.4}line.errorbar{stroke-width:1}</style>\n";

// Leaves the svg element open: the caller appends its content and then "</svg>". The background
// rectangle comes first so that what follows is painted over it.
std::string svg_open(const std::string& kind, double width, double height) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"granul-chart\" data-kind=\"" +
         escape_xml(kind) + "\" width=\"" + num(width) + "\" height=\"" + num(height) +
         "\" viewBox=\"0 0 " + num(width) + " " + num(height) + "\">\n" + STYLE +
         "<rect class=\"background\" width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
}

}  // namespace

Chart titled_chart(std::string kind, std::string title, std::string x_label, std::string y_label) {
  Chart c;
  c.kind = std::move(kind);
  c.title = std::move(title);
  c.x_label = std::move(x_label);
  c.y_label = std::move(y_label);
  return c;
}

std::string chart_svg(const Chart& c) {
  const Layout l = layout_of(c);
  std::string s = svg_open(c.kind, c.width, c.height);
  axes(s, l);
  marks(s, l, c.marks);
  for (const ChartSeries& series : c.series) {
    if (series.as_line)
      polylines(s, l, series);
    else
      markers(s, l, series);
  }
  // The column starts 16 pixels right of the frame, inside the LEGEND_WIDTH + 12 that layout_of
  // set aside.
  if (c.legend) legend(s, l.left + l.width + 16, l.top + 10, c.series, c.marks);
  texts(s, c, l);
  s += "</svg>\n";
  return s;
}

std::string chart_legend_svg(const std::vector<ChartSeries>& series,
                             const std::vector<ChartMark>& marks) {
  // Three series and one mark give 12 + 18 * 4 = 84 pixels; the rows start at y 14, so the last
  // one sits at 68.
  const double height = 12 + ROW * static_cast<double>(series.size() + marks.size());
  std::string s = svg_open("legend", LEGEND_WIDTH + 20, height);
  legend(s, 8, 14, series, marks);
  s += "</svg>\n";
  return s;
}

ChartSeries series(const std::string& name, const std::string& style, bool as_line) {
  ChartSeries s;
  s.name = name;
  s.style = style;
  s.as_line = as_line;
  return s;
}

}  // namespace granul
