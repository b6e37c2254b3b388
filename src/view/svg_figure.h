// One plot-data block drawn as an SVG figure: axes with ticks at round numbers, the block's
// title and axis texts, every point of its functions, a legend and the block's scale.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "view/plot_data.h"

namespace granul {

// Text made safe for XML and HTML: markup characters escaped, bytes that are not UTF-8 and
// control characters other than tab and newline written as "?".
std::string escape_xml(std::string_view text);

// Ticks at round numbers (1, 2 or 5 times a power of ten) from lo to hi, about `target` of them.
std::vector<double> nice_ticks(double lo, double hi, int target = 6);
// A tick value written with as many decimals as its step needs.
std::string tick_label(double value, double step);

// A pixel coordinate as every figure writes it, to a hundredth of a pixel.
std::string pixel_text(double v);
// A value exact enough to map a pixel back to it.
std::string exact_text(double v);

// One legend row at (x, y): a short line (or a marker) of the CSS class `cls`, then the text.
void svg_legend_row(std::string& s, double x, double y, const std::string& cls, bool as_line,
                    std::string_view text);

// The drawing area of every figure, in SVG pixels.
struct FigureFrame {
  static constexpr double WIDTH = 760, HEIGHT = 470;
  static constexpr double LEFT = 96, TOP = 52, PLOT_WIDTH = 628, PLOT_HEIGHT = 340;
};

std::string figure_svg(const PlotBlock& block);

}  // namespace granul
