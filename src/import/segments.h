// The measured runs of a pattern: a scan of separate windows has gaps between its runs.
#pragma once

#include <cstddef>
#include <vector>

namespace granul {

struct Segment {
  std::size_t first = 0, last = 0;  // indices of the first and last point of the run
};

// Runs of points with no gap: an interval wider than GAP_FACTOR times the median of the
// intervals around it ends a run.
std::vector<Segment> measured_segments(const std::vector<double>& two_theta);

// The run holding x (first <= x <= last, within `tolerance`), or nullptr.
const Segment* segment_holding(const std::vector<Segment>& segments,
                               const std::vector<double>& two_theta, double x, double tolerance);

// The median of the values (a copy is sorted).
double median(std::vector<double> values);

}  // namespace granul
