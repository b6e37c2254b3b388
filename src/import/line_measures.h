// The breadths of a line as measured on a window of points: background through the window's
// ends, height at the top, width at half of it, integral breadth. The same measure serves the
// measured windows of the standard and the model made at their angles, so they compare alike.
#pragma once

#include <cstddef>
#include <vector>

namespace granul {

struct LineMeasures {
  double height = 0;            // net, at the top
  double top = 0;               // degrees 2-theta of the top
  double fwhm = 0;              // degrees 2-theta; 0 when no half-maximum crossing is found
  double integral_breadth = 0;  // net area over the height, degrees 2-theta
  double centroid = 0;          // degrees 2-theta, of the net values
};

// The net values are the values less the straight line through the means of the first and the
// last points (a tenth of the window at each end, at least three). The height is the vertex of
// a parabola fitted to the points at the top where the net value stays above 80 % of the
// highest one (at least the highest and its two neighbours), which keeps counting noise out of
// the height; the half-maximum crossings are interpolated linearly, walking out from the top.
LineMeasures measure_line(const std::vector<double>& two_theta, const std::vector<double>& y);

// The top of a line of net values: the vertex of the parabola fitted to the points about `top`
// whose net values stay above 80 % of its own (at least it and its two neighbours), within
// points `first` to `last`; the point `top` itself where the parabola has no vertex among them.
struct LineTop {
  double height = 0;     // net
  double two_theta = 0;  // degrees
};
LineTop parabola_top(const std::vector<double>& two_theta, const std::vector<double>& net,
                     std::size_t top, std::size_t first, std::size_t last);

}  // namespace granul
