// Rachinger K-alpha2 stripping on each measured run of a pattern.
#include "import/ka2.h"

#include <cmath>

#include "import/segments.h"

namespace granul {

namespace {

constexpr double RADIANS = 3.14159265358979323846 / 180.0;  // per degree

void strip_segment(MeasuredPattern& p, const Segment& s, double ka1, double ka2, double ratio) {
  const std::vector<double>& tt = p.two_theta;
  std::vector<double> i1(s.last - s.first + 1);
  std::size_t below = s.first;  // last point at or before 2t', moves forward with 2t
  for (std::size_t i = s.first; i <= s.last; ++i) {
    const double shifted = 2.0 * std::asin(std::sin(0.5 * tt[i] * RADIANS) * ka1 / ka2) / RADIANS;
    if (shifted < tt[s.first]) {
      i1[i - s.first] = p.y[i] / (1.0 + ratio);
      continue;
    }
    while (below + 1 < i && tt[below + 1] <= shifted) ++below;
    const double t0 = tt[below], t1 = tt[below + 1];
    const double f = (shifted - t0) / (t1 - t0);
    // The point above 2t' may be the current one only when the step is wider than the shift.
    const double y1 = below + 1 < i ? i1[below + 1 - s.first] : i1[below - s.first];
    const double at_shift = i1[below - s.first] + f * (y1 - i1[below - s.first]);
    i1[i - s.first] = p.y[i] - ratio * at_shift;
  }
  for (std::size_t i = s.first; i <= s.last; ++i) p.y[i] = i1[i - s.first];
}

}  // namespace

void strip_ka2(MeasuredPattern& p, double ka1, double ka2, double ratio) {
  for (const Segment& s : measured_segments(p.two_theta)) strip_segment(p, s, ka1, ka2, ratio);
}

}  // namespace granul
