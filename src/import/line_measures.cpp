// Measures of one line on a window of points.
#include "import/line_measures.h"

#include <algorithm>
#include <cmath>

#include "numeric/linear_fit.h"

namespace granul {

namespace {

constexpr double TOP_FRACTION = 0.8;  // of the highest net value: the points the parabola takes

// Subtracts a straight line through the mean points of the two end groups. Each group has a tenth
// of the points but at least three: 8 points give 3, 50 give 5. The caller ensures enough points.
std::vector<double> net_values(const std::vector<double>& tt, const std::vector<double>& y) {
  const std::size_t n = tt.size(), ends = std::max<std::size_t>(3, n / 10);
  double lo = 0, hi = 0, x_lo = 0, x_hi = 0;
  for (std::size_t i = 0; i < ends; ++i) {
    lo += y[i] / double(ends), x_lo += tt[i] / double(ends);
    hi += y[n - 1 - i] / double(ends), x_hi += tt[n - 1 - i] / double(ends);
  }
  std::vector<double> net(n);
  for (std::size_t i = 0; i < n; ++i)
    net[i] = y[i] - (lo + (hi - lo) * (tt[i] - x_lo) / (x_hi - x_lo));
  return net;
}

}  // namespace

LineTop parabola_top(const std::vector<double>& tt, const std::vector<double>& net, std::size_t top,
                     std::size_t first, std::size_t last) {
  // The neighbours of the top are taken whatever their height, so a sharp line still gives three
  // points for the fit, except at the edge of the range.
  std::size_t a = std::max(first, top > 0 ? top - 1 : 0), b = std::min(last, top + 1);
  while (a > first && net[a - 1] >= TOP_FRACTION * net[top]) --a;
  while (b < last && net[b + 1] >= TOP_FRACTION * net[top]) ++b;
  std::vector<std::vector<double>> rows;
  std::vector<double> v;
  for (std::size_t i = a; i <= b; ++i) {
    // Measuring from the top keeps the squares small, which keeps the fit well conditioned.
    const double x = tt[i] - tt[top];
    rows.push_back({1.0, x, x * x});
    v.push_back(net[i]);
  }
  const LineTop point{net[top], tt[top]};
  const auto c = fit_linear(rows, v);
  // The highest point itself is the answer when the fit fails, does not open downwards, or has its
  // vertex outside the fitted points.
  if (c.size() != 3 || !(c[2] < 0)) return point;
  const double x = -c[1] / (2 * c[2]);
  if (x < tt[a] - tt[top] || x > tt[b] - tt[top]) return point;
  return {c[0] + (c[1] + c[2] * x) * x, tt[top] + x};
}

// Early returns leave the remaining measures at their defaults; a line that does not fall to half
// height on both sides gets all but the FWHM.
LineMeasures measure_line(const std::vector<double>& tt, const std::vector<double>& y) {
  LineMeasures m;
  const std::size_t n = tt.size();
  if (n < 8 || y.size() != n) return m;
  const std::vector<double> net = net_values(tt, y);
  const std::size_t top = std::max_element(net.begin(), net.end()) - net.begin();
  if (!(net[top] > 0)) return m;
  const LineTop t = parabola_top(tt, net, top, 0, n - 1);
  m.height = t.height;
  m.top = t.two_theta;
  double area = 0, moment = 0;
  for (std::size_t i = 1; i < n; ++i) {
    const double d = tt[i] - tt[i - 1], mid = 0.5 * (net[i] + net[i - 1]);
    area += mid * d;
    moment += mid * d * 0.5 * (tt[i] + tt[i - 1]);
  }
  m.integral_breadth = area / m.height;
  m.centroid = area != 0 ? moment / area : 0;
  const double half = 0.5 * m.height;
  std::size_t l = top, r = top;
  while (l > 0 && net[l] > half) --l;
  while (r + 1 < n && net[r] > half) ++r;
  if (net[l] > half || net[r] > half) return m;
  // Interpolates linearly between a point at or below half height and its inner neighbour: for a
  // half of 50, values 40 at 39.90 and 60 at 39.92 cross at 39.91.
  const auto cross = [&](std::size_t out, std::size_t in) {
    return tt[out] + (half - net[out]) / (net[in] - net[out]) * (tt[in] - tt[out]);
  };
  m.fwhm = cross(r, r - 1) - cross(l, l + 1);
  return m;
}

}  // namespace granul
