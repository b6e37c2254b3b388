// Measured runs of a pattern and the median used for steps and times.
#include "import/segments.h"

#include <algorithm>

namespace granul {

namespace {

constexpr double GAP_FACTOR = 3.0;     // an interval this many local steps wide is a gap
constexpr std::size_t NEIGHBOURS = 5;  // intervals on each side that make the local step

}  // namespace

double median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  const auto mid = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), mid, values.end());
  if (values.size() % 2 == 1) return *mid;
  return 0.5 * (*mid + *std::max_element(values.begin(), mid));
}

std::vector<Segment> measured_segments(const std::vector<double>& tt) {
  std::vector<Segment> out;
  if (tt.empty()) return out;
  const std::size_t n = tt.size();
  std::vector<double> step(n > 1 ? n - 1 : 0);
  for (std::size_t i = 0; i + 1 < n; ++i) step[i] = tt[i + 1] - tt[i];
  out.push_back({0, 0});
  for (std::size_t i = 0; i < step.size(); ++i) {
    std::vector<double> around;
    for (std::size_t j = i > NEIGHBOURS ? i - NEIGHBOURS : 0;
         j < std::min(step.size(), i + NEIGHBOURS + 1); ++j) {
      if (j != i) around.push_back(step[j]);
    }
    const bool gap = !around.empty() && step[i] > GAP_FACTOR * median(around);
    if (gap)
      out.push_back({i + 1, i + 1});
    else
      out.back().last = i + 1;
  }
  return out;
}

const Segment* segment_holding(const std::vector<Segment>& segments, const std::vector<double>& tt,
                               double x, double tolerance) {
  for (const Segment& s : segments) {
    if (tt[s.first] - tolerance <= x && x <= tt[s.last] + tolerance) return &s;
  }
  return nullptr;
}

}  // namespace granul
