// The SVG writer of the figures: ranges from the block's scale widened to hold every point,
// round-number ticks, markers or polylines by what the block shows, and escaped texts.
#include "view/svg_figure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

namespace granul {

namespace {

using F = FigureFrame;

// Draws one plot block as a complete SVG document, and supplies the number formats, ticks,
// escaping and legend rows that the chart writer uses too. figure_svg gathers the points of both
// functions into one pair of ranges, and the resulting Mapping places axes, frame and points
// alike. The parts are appended to one string in painting order, with the texts last. Sizes and
// margins come from FigureFrame and don't depend on the block.
struct Range {
  double lo = 0, hi = 1;
};

// The block's scale, widened to every point so none is lost; the points alone when the scale
// is missing or empty, and a unit around a single value.
Range axis_range(std::optional<double> lo, std::optional<double> hi,
                 const std::vector<double>& values) {
  // Inverted limits, so the first value replaces both and an untouched range can be told apart
  // below.
  Range r{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  // The scale counts only as a whole: one limit missing, or both equal or reversed, and the points
  // alone decide.
  if (lo && hi && *lo < *hi) r = {*lo, *hi};
  for (const double v : values) {
    // The current limit stands first on purpose: a NaN loses the comparison inside min and max,
    // and the first argument is kept.
    r.lo = std::min(r.lo, v);
    r.hi = std::max(r.hi, v);
  }
  // Neither a usable scale nor a value: 0 to 1 lets the empty axes still be drawn.
  if (!(r.lo <= r.hi)) return {0.0, 1.0};
  // Equal limits would make Mapping divide by zero. A single value of 50 gives 47.5 to 52.5, and 0
  // gives -1 to 1.
  if (r.lo == r.hi) {
    const double half = r.lo == 0.0 ? 1.0 : std::fabs(r.lo) * 0.05;
    return {r.lo - half, r.hi + half};
  }
  return r;
}

std::string num(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", v);
  return text;
}

// Five significant digits for the scale line, so 12345.678 reads 12346.
std::string short_num(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.5g", v);
  return text;
}

// Exact enough to map a pixel back to its value.
std::string exact_num(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.12g", v);
  return text;
}

// Relies on axis_range returning hi above lo. The y axis is turned over because SVG counts
// downwards: y.lo maps to 52 + 340 = 392 and y.hi to 52.
struct Mapping {
  Range x, y;
  double px(double v) const { return F::LEFT + (v - x.lo) / (x.hi - x.lo) * F::PLOT_WIDTH; }
  double py(double v) const {
    return F::TOP + F::PLOT_HEIGHT - (v - y.lo) / (y.hi - y.lo) * F::PLOT_HEIGHT;
  }
};

// How the two functions of a block look and what the legend calls them. legend2 is read only when
// the block has a second function.
struct Style {
  const char* legend1;
  const char* legend2;
  bool line1;  // function 1 drawn as a line
  bool line2;  // function 2 drawn as a line
};

Style style_of(const PlotBlock& b) {
  // There is no default label, so a compiler can warn when a new kind has no case here; Other
  // leaves the switch for the general answer below.
  switch (kind_of(b)) {
    case PlotKind::RawProfile:
      return {"scan, background removed", "", true, false};
    case PlotKind::UnfoldedProfile:
      return {"unfolded profile", "", true, false};
    case PlotKind::StokesCoefficients:
      return {"unfolded coefficients", "Stokes moduli", false, false};
    case PlotKind::BreadthCase:
    case PlotKind::CoefficientsAtL:
      return {"reflections", "least-squares line", false, true};
    case PlotKind::Strain:
      return {"rms strain", "", false, false};
    case PlotKind::Size:
      return {"A(L)", "initial-slope line", false, true};
    case PlotKind::Other:
      break;
  }
  // For other blocks, a second function of exactly two points is taken as a straight line given by
  // its ends; with more points or fewer it is drawn as markers.
  return {"function 1", "function 2", false, b.f2.size() == 2};
}

void axes(std::string& s, const Mapping& m) {
  const std::vector<double> xt = nice_ticks(m.x.lo, m.x.hi);
  const std::vector<double> yt = nice_ticks(m.y.lo, m.y.hi);
  // The step sets the decimals of the labels. With fewer than two ticks the whole range is used in
  // its place.
  const double xstep = xt.size() > 1 ? xt[1] - xt[0] : m.x.hi - m.x.lo;
  const double ystep = yt.size() > 1 ? yt[1] - yt[0] : m.y.hi - m.y.lo;
  const double bottom = F::TOP + F::PLOT_HEIGHT;
  s += "<g class=\"axes\">\n";
  for (const double t : xt) {
    const std::string x = num(m.px(t));
    s += "<line class=\"grid\" x1=\"" + x + "\" y1=\"" + num(F::TOP) + "\" x2=\"" + x + "\" y2=\"" +
         num(bottom) + "\"/>\n";
    s += "<line class=\"tick\" x1=\"" + x + "\" y1=\"" + num(bottom) + "\" x2=\"" + x + "\" y2=\"" +
         num(bottom + 6) + "\"/>\n";
    s += "<text class=\"xtick\" x=\"" + x + "\" y=\"" + num(bottom + 20) +
         "\" text-anchor=\"middle\">" + tick_label(t, xstep) + "</text>\n";
  }
  for (const double t : yt) {
    const std::string y = num(m.py(t));
    s += "<line class=\"grid\" x1=\"" + num(F::LEFT) + "\" y1=\"" + y + "\" x2=\"" +
         num(F::LEFT + F::PLOT_WIDTH) + "\" y2=\"" + y + "\"/>\n";
    s += "<line class=\"tick\" x1=\"" + num(F::LEFT - 6) + "\" y1=\"" + y + "\" x2=\"" +
         num(F::LEFT) + "\" y2=\"" + y + "\"/>\n";
    // The 4 pixels move the text's baseline down, so that the digits stand level with their grid
    // line.
    s += "<text class=\"ytick\" x=\"" + num(F::LEFT - 9) + "\" y=\"" + num(m.py(t) + 4) +
         "\" text-anchor=\"end\">" + tick_label(t, ystep) + "</text>\n";
  }
  s += "</g>\n";
}

// Gives the axis limits in twelve significant digits beside the rounded pixels, so a reader of the
// SVG can turn a position back into a value. It is written after the axes, so the border covers
// the ends of the grid lines.
void frame(std::string& s, const Mapping& m) {
  s += "<rect class=\"frame\" x=\"" + num(F::LEFT) + "\" y=\"" + num(F::TOP) + "\" width=\"" +
       num(F::PLOT_WIDTH) + "\" height=\"" + num(F::PLOT_HEIGHT) + "\" data-x0=\"" +
       exact_num(m.x.lo) + "\" data-x1=\"" + exact_num(m.x.hi) + "\" data-y0=\"" +
       exact_num(m.y.lo) + "\" data-y1=\"" + exact_num(m.y.hi) + "\"/>\n";
}

void function(std::string& s, const Mapping& m, const std::vector<PlotPoint>& points, int number,
              bool as_line) {
  std::string cls = "f";
  cls += std::to_string(number);  // appended: GCC 12 warns falsely on "f" + text
  // An empty function leaves no element behind, which lets figure_svg call this for both functions
  // without asking first.
  if (points.empty()) return;
  if (as_line) {
    s += "<polyline class=\"line " + cls + "\" points=\"";
    // The points are joined in their stored order, without sorting and without breaks.
    for (std::size_t i = 0; i < points.size(); ++i) {
      if (i > 0) s += ' ';
      s += num(m.px(points[i].x));
      s += ',';
      s += num(m.py(points[i].y));
    }
    s += "\"/>\n";
    return;
  }
  s += "<g class=\"markers " + cls + "\">\n";
  for (const PlotPoint& p : points) {
    s += "<circle class=\"marker " + cls + "\" cx=\"" + num(m.px(p.x)) + "\" cy=\"" +
         num(m.py(p.y)) + "\" r=\"3\"/>\n";
  }
  s += "</g>\n";
}

void legend_entry(std::string& s, double y, int number, bool as_line, const char* text) {
  std::string cls = "f";
  cls += std::to_string(number);  // appended: GCC 12 warns falsely on "f" + text
  // The row starts at x = 96 + 628 - 210 = 514, 8 pixels inside the box that legend draws from
  // 506.
  svg_legend_row(s, F::LEFT + F::PLOT_WIDTH - 210, y, cls, as_line, text);
}

void legend(std::string& s, const PlotBlock& b, const Style& st) {
  // The box grows by 18 pixels an entry: two entries make it 44 high, from y 60 to 104, with the
  // rows at 73 and 91. A change of row spacing has to be made in both places.
  const int entries = b.has_f2 ? 2 : 1;
  const double x = F::LEFT + F::PLOT_WIDTH - 218;
  s += "<g class=\"legend\">\n<rect class=\"legend-box\" x=\"" + num(x) + "\" y=\"" +
       num(F::TOP + 8) + "\" width=\"210\" height=\"" + num(8 + 18.0 * entries) + "\"/>\n";
  legend_entry(s, F::TOP + 21, 1, st.line1, st.legend1);
  if (b.has_f2) legend_entry(s, F::TOP + 39, 2, st.line2, st.legend2);
  s += "</g>\n";
}

void texts(std::string& s, const PlotBlock& b) {
  // Drops leading spaces, which would push a centred text off its middle. A text of nothing but
  // spaces becomes empty.
  const auto trim = [](const std::string& t) {
    const std::size_t first = t.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : t.substr(first);
  };
  s += "<text class=\"title\" x=\"" + num(F::WIDTH / 2) + "\" y=\"30\" text-anchor=\"middle\">" +
       escape_xml(trim(b.title)) + "</text>\n";
  s += "<text class=\"xlabel\" x=\"" + num(F::LEFT + F::PLOT_WIDTH / 2) + "\" y=\"" +
       num(F::TOP + F::PLOT_HEIGHT + 44) + "\" text-anchor=\"middle\">" + escape_xml(trim(b.xlab)) +
       "</text>\n";
  const double ymid = F::TOP + F::PLOT_HEIGHT / 2;
  s += "<text class=\"ylabel\" x=\"20\" y=\"" + num(ymid) +
       "\" text-anchor=\"middle\" transform=\"rotate(-90 20 " + num(ymid) + ")\">" +
       escape_xml(trim(b.ylab)) + "</text>\n";
  // A missing limit is shown as stars, so the line still names all four.
  const auto field = [](const std::optional<double>& v) {
    return v ? short_num(*v) : std::string("****");
  };
  // These are the block's own limits, not those of the axes. With XMAX at 10 and a point at 12 the
  // axis ends at 12 while this line says 10.
  s += "<text class=\"scale\" x=\"" + num(F::WIDTH - 12) + "\" y=\"" + num(F::HEIGHT - 10) +
       "\" text-anchor=\"end\">block " + std::to_string(b.number) + ", scale x " + field(b.XMIN) +
       " to " + field(b.XMAX) + ", y " + field(b.YMIN) + " to " + field(b.YMAX) + "</text>\n";
}

// The classes f1 and f2 here must match the names that function and legend_entry build from the
// function's number.
const char* const STYLE =
    "<style>text{font-family:sans-serif;font-size:12px;fill:#222}"
    ".title{font-size:15px;font-weight:bold}.scale{font-size:10px;fill:#666}"
    ".frame{fill:none;stroke:#333}.grid{stroke:#e4e4e4}.tick{stroke:#333}"
    ".legend-box{fill:#fff;fill-opacity:0.85;stroke:#bbb}"
    ".marker.f1,.legend-marker.f1{fill:#1f5fa8}.marker.f2,.legend-marker.f2"
    "{fill:none;stroke:#c2410c;stroke-width:1.5}"
    ".line,.legend-line{fill:none;stroke-width:1.6}.line.f1,.legend-line.f1{stroke:#1f5fa8}"
    ".line.f2,.legend-line.f2{stroke:#c2410c}.note{font-size:14px;fill:#a00}</style>\n";

}  // namespace

std::string pixel_text(double v) { return num(v); }

// `cls` goes into the attribute as it is, so the caller escapes it, while `text` is escaped here.
// The marker sits at x + 11, the middle of the 22 pixel line, so rows of both sorts line up and
// their texts start at the same x.
void svg_legend_row(std::string& s, double x, double y, const std::string& cls, bool as_line,
                    std::string_view text) {
  if (as_line) {
    s += "<line class=\"legend-line " + cls + "\" x1=\"" + num(x) + "\" y1=\"" + num(y) +
         "\" x2=\"" + num(x + 22) + "\" y2=\"" + num(y) + "\"/>\n";
  } else {
    s += "<circle class=\"legend-marker " + cls + "\" cx=\"" + num(x + 11) + "\" cy=\"" + num(y) +
         "\" r=\"3\"/>\n";
  }
  s += "<text class=\"legend-text\" x=\"" + num(x + 30) + "\" y=\"" + num(y + 4) + "\">" +
       escape_xml(text) + "</text>\n";
}
std::string exact_text(double v) { return exact_num(v); }

std::string escape_xml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The leading bits of the first byte give the length of the UTF-8 sequence: 0xC3 shifted right
    // by 5 is 6, so two bytes. A length of 0 marks a byte that can't start one, such as a stray
    // continuation byte.
    std::size_t length = c < 0x80         ? 1
                         : (c >> 5) == 6  ? 2
                         : (c >> 4) == 14 ? 3
                         : (c >> 3) == 30 ? 4
                                          : 0;
    // Checked before the loop reads ahead, so a sequence cut off at the end of the text is not
    // read past it.
    bool valid = length > 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    }
    if (!valid) {
      out += '?';
      // Steps over one byte only, so good text right after a bad byte survives: 0xC3 followed by
      // "A" gives "?A".
      ++i;
      continue;
    }
    if (length == 1) {
      switch (c) {
        case '&':
          out += "&amp;";
          break;
        case '<':
          out += "&lt;";
          break;
        case '>':
          out += "&gt;";
          break;
        case '"':
          out += "&quot;";
          break;
        case '\'':
          out += "&#39;";
          break;
        default:
          out += (c < 0x20 && c != '\t' && c != '\n') || c == 0x7F ? '?' : static_cast<char>(c);
      }
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
  return out;
}

// Picks a step of 1, 2, 5 or 10 times a power of ten and returns its multiples within the range.
// From 12 to 47 with target 6 the raw step is 35 / 5 = 7, which becomes 5, and the ticks run 15,
// 20 up to 45: seven of them, so the target is an aim and not a limit.
std::vector<double> nice_ticks(double lo, double hi, int target) {
  // Equal, reversed, NaN or infinite limits give no ticks; the callers must cope with an empty
  // list.
  if (!(hi > lo) || !std::isfinite(hi - lo)) return {};
  // Six ticks span five steps. The max keeps a target of 1 from dividing by zero.
  const double raw = (hi - lo) / std::max(target - 1, 1);
  // The round step nearest to the raw one on a log scale: 1, 2, 5 or 10 times a power of ten.
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  const double r = raw / power;
  // The bounds are the square roots of 2, 10 and 50, the midpoints on a log scale between 1 and 2,
  // 2 and 5, 5 and 10.
  const double step = power * (r < 1.4142 ? 1.0 : r < 3.1623 ? 2.0 : r < 7.0711 ? 5.0 : 10.0);
  std::vector<double> ticks;
  // Saves ticks that rounding puts a hair outside the range: 3 * 0.1 comes out slightly above 0.3
  // and would be lost at an upper limit of 0.3.
  const double tolerance = step * 1e-9;
  // Multiplies a whole number by the step rather than adding the step up, so rounding errors don't
  // pile up along the axis.
  for (double n = std::ceil((lo - tolerance) / step); n * step <= hi + tolerance; n += 1.0) {
    // A negative zero compares equal to 0.0 and is replaced by a plain one, so the label doesn't
    // read "-0".
    ticks.push_back(n * step == 0.0 ? 0.0 : n * step);
    if (ticks.size() > 100) break;
  }
  return ticks;
}

std::string tick_label(double value, double step) {
  char text[40];
  const double magnitude = std::max(std::fabs(value), std::fabs(step));
  // Long numbers and very fine steps go to three significant digits, so 2500000 reads 2.5e+06.
  if (magnitude >= 1e6 || (step > 0 && step < 1e-4)) {
    std::snprintf(text, sizeof text, "%.3g", value);
  } else {
    // A step of 0.05 has a logarithm near -1.3, floored to -2, so two decimals; a step of 20 needs
    // none. The 1e-9 is for steps found by subtraction: one just under 0.1 would otherwise floor
    // to -2 and gain a needless decimal.
    const int decimals =
        step > 0 ? std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9))) : 0;
    // A value under a millionth of the step is rounding left over from zero and is written as
    // plain zero.
    std::snprintf(text, sizeof text, "%.*f", decimals,
                  std::fabs(value) < step * 1e-6 ? 0.0 : value);
  }
  return text;
}

std::string figure_svg(const PlotBlock& b) {
  std::vector<double> xs, ys;
  for (const auto* f : {&b.f1, &b.f2}) {
    for (const PlotPoint& p : *f) {
      xs.push_back(p.x);
      ys.push_back(p.y);
    }
  }
  // Both functions share this mapping, so they can be compared in one plot.
  const Mapping m{axis_range(b.XMIN, b.XMAX, xs), axis_range(b.YMIN, b.YMAX, ys)};
  const Style st = style_of(b);
  std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"granul-plot\" data-kind=\"" +
                  std::string(kind_name(kind_of(b))) + "\" width=\"" + num(F::WIDTH) +
                  "\" height=\"" + num(F::HEIGHT) + "\" viewBox=\"0 0 " + num(F::WIDTH) + " " +
                  num(F::HEIGHT) + "\">\n";
  s += STYLE;
  s += "<rect class=\"background\" width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
  axes(s, m);
  frame(s, m);
  function(s, m, b.f1, 1, st.line1);
  function(s, m, b.f2, 2, st.line2);
  // With no points a note takes the middle of the plot and the legend is left out, as it would
  // name things that are not drawn.
  if (b.f1.empty() && b.f2.empty()) {
    s += "<text class=\"note\" x=\"" + num(F::LEFT + F::PLOT_WIDTH / 2) + "\" y=\"" +
         num(F::TOP + F::PLOT_HEIGHT / 2) +
         "\" text-anchor=\"middle\">This block holds no points.</text>\n";
  } else {
    legend(s, b, st);
  }
  texts(s, b);
  s += "</svg>\n";
  return s;
}

}  // namespace granul
