// Window planning and cutting: measured ranges, overlaps, the common grid and interpolation.
#include "import/windows.h"

#include <algorithm>
#include <cmath>

#include "formats/text.h"
#include "import/segments.h"

namespace granul {

namespace {

// Cuts matching pieces out of two patterns. The planned windows are sorted by 2-theta, marked
// where they overlap, held against the measured runs of both patterns, given a uniform grid from
// the reference's step, and then both patterns are sampled on that grid. Each stage adds to the
// same Window, and a window that drops out stays in the result with its problems and no values.
// Apart from this, a peak's half-maximum width is read straight from the points of one measured
// run.
constexpr double GRID_DECIMALS = 1e4;  // the pattern file holds angles to four decimals
constexpr double MATCH = 0.01;         // of a step: a measured point this close is on the grid

double round4(double x) { return std::round(x * GRID_DECIMALS) / GRID_DECIMALS; }

std::string range_text(double lo, double hi) {
  return number_text(lo) + " to " + number_text(hi) + " degrees";
}

// The measured range of the run holding the centre, or an empty range.
struct Range {
  double lo = 0, hi = -1;
  const Segment* segment = nullptr;
};

// The tolerance is 0, so a centre inside a gap belongs to no run and gives the default Range with
// a null segment. The pointer points into `runs`, which must outlive the Range.
Range run_around(const MeasuredPattern& p, const std::vector<Segment>& runs, double centre) {
  const Segment* s = segment_holding(runs, p.two_theta, centre, 0.0);
  if (!s) return {};
  return {p.two_theta[s->first], p.two_theta[s->last], s};
}

// The local step near the centre: the median interval of the run within the window.
double local_step(const MeasuredPattern& p, const Segment& s, double lo, double hi) {
  std::vector<double> steps;
  for (std::size_t i = s.first; i < s.last; ++i) {
    // An interval counts as soon as it touches the window, so those cut by its edges are included.
    if (p.two_theta[i + 1] >= lo && p.two_theta[i] <= hi)
      steps.push_back(p.two_theta[i + 1] - p.two_theta[i]);
  }
  // With no interval in the window the first one of the run stands in. For a run of one point
  // std::min keeps the index inside it, and the step becomes 0.
  if (steps.empty())
    steps.push_back(p.two_theta[std::min(s.last, s.first + 1)] - p.two_theta[s.first]);
  return median(steps);
}

// The values of the pattern at x: a measured point within MATCH steps, or the straight line
// between the two around it (always inside one measured run here).
void value_at(const MeasuredPattern& p, double x, double step, WindowValues& out) {
  const auto& tt = p.two_theta;
  // The binary search needs ascending angles; j is the first point at or above x, so the nearest
  // point is j or j - 1.
  const auto above = std::lower_bound(tt.begin(), tt.end(), x);
  std::size_t j = static_cast<std::size_t>(above - tt.begin());
  // For j = 0 the j - 1 wraps round to a huge index, which the size test in the loop rejects, as
  // it does j when x lies past the last point.
  for (std::size_t c : {j, j - 1}) {
    if (c < tt.size() && std::fabs(tt[c] - x) <= MATCH * step) {
      out.y.push_back(p.y[c]);
      if (!p.sigma.empty()) out.sigma.push_back(p.sigma[c]);
      return;
    }
  }
  // Keeps both j - 1 and j valid at the ends of the pattern, which needs two points or more.
  j = std::clamp<std::size_t>(j, 1, tt.size() - 1);
  // The clamp holds the end value instead of extrapolating. Between 20.00 and 20.02 an x of 20.005
  // gives f = 0.25, so counts of 100 and 140 give 110.
  const double f = std::clamp((x - tt[j - 1]) / (tt[j] - tt[j - 1]), 0.0, 1.0);
  out.y.push_back(p.y[j - 1] + f * (p.y[j] - p.y[j - 1]));
  if (!p.sigma.empty()) out.sigma.push_back(p.sigma[j - 1] + f * (p.sigma[j] - p.sigma[j - 1]));
  ++out.interpolated;
}

// Needs the windows sorted by centre, since each is compared with the next one only. Windows that
// just touch do not overlap; 36 to 39 and 38.5 to 41 do, and both get the problem.
void overlaps(std::vector<Window>& w) {
  for (std::size_t i = 0; i + 1 < w.size(); ++i) {
    if (w[i + 1].plan.lo < w[i].plan.hi) {
      const std::string a = hkl_text(w[i].plan.reflection.hkl),
                        b = hkl_text(w[i + 1].plan.reflection.hkl);
      w[i].problems.push_back("overlaps the window of " + b);
      w[i + 1].problems.push_back("overlaps the window of " + a);
    }
  }
}

// Clips the window to what both patterns measured around its centre; false when nothing is left.
bool fit_to_measured(Window& w, const Range& r, const Range& b, bool clip) {
  const double centre = w.plan.reflection.two_theta;
  if (!r.segment || !b.segment) {
    w.problems.push_back(std::string("its centre ") + number_text(centre) +
                         " lies outside the measured range of the " +
                         (!r.segment ? "reference" : "broadened") + " pattern");
    return false;
  }
  const double lo = std::max(r.lo, b.lo), hi = std::min(r.hi, b.hi);
  w.room = hi - lo;
  if (w.plan.lo < lo || w.plan.hi > hi) {
    w.problems.push_back("runs past the measured range (" + range_text(lo, hi) + ")");
    if (clip) {
      w.plan.lo = std::max(w.plan.lo, lo);
      w.plan.hi = std::min(w.plan.hi, hi);
    }
  }
  return true;
}

void make_grid(Window& w, const MeasuredPattern& ref, const Segment& s) {
  const double centre = w.plan.reflection.two_theta;
  w.step = round4(local_step(ref, s, w.plan.lo, w.plan.hi));
  // A step under 0.00005 has been rounded to 0 and would be divided by below. Returning here
  // leaves the window with 0 points.
  if (w.step < 1.0 / GRID_DECIMALS) {
    w.problems.push_back("its step is below 0.0001 degrees, which a pattern file cannot hold");
    return;
  }
  // The grid runs through the measured point nearest the centre.
  const auto& tt = ref.two_theta;
  std::size_t anchor = s.first;
  for (std::size_t i = s.first; i <= s.last; ++i) {
    if (std::fabs(tt[i] - centre) < std::fabs(tt[anchor] - centre)) anchor = i;
  }
  // The tolerance keeps an edge point that rounding puts just outside. With the anchor at 38, a
  // window from 37 to 39 and a step of 0.02, both quotients come to 50.01, giving 50 points on
  // each side, 101 in all, and a start of 37.
  const double a = round4(tt[anchor]), tol = MATCH * w.step;
  const long below = static_cast<long>(std::floor((a - w.plan.lo + tol) / w.step));
  const long above = static_cast<long>(std::floor((w.plan.hi - a + tol) / w.step));
  w.start = round4(a - double(below) * w.step);
  w.points = static_cast<int>(below + above + 1);
}

// Appends to `out`, which must be empty at the start so that its values line up with the grid.
void fill(Window& w, const MeasuredPattern& p, WindowValues& out, const char* which) {
  for (int i = 0; i < w.points; ++i) value_at(p, w.two_theta(i), w.step, out);
  if (out.interpolated > 0) {
    w.notes.push_back(
        std::string(which) + ": " + std::to_string(out.interpolated) + " of " +
        std::to_string(w.points) + " points resampled by linear interpolation onto a step of " +
        number_text(w.step) + " over " + range_text(w.two_theta(0), w.two_theta(w.points - 1)));
  }
}

}  // namespace

std::vector<Window> cut_windows(const std::vector<WindowPlan>& plans, const MeasuredPattern& ref,
                                const MeasuredPattern& bro, const WindowOptions& options) {
  std::vector<Window> out;
  for (const WindowPlan& p : plans) out.push_back({p, 0, 0, 0, {}, {}, {}, {}});
  // The order matters to overlaps(), and it is also the order of the result.
  std::sort(out.begin(), out.end(), [](const Window& a, const Window& b) {
    return a.plan.reflection.two_theta < b.plan.reflection.two_theta;
  });
  overlaps(out);
  const auto ref_runs = measured_segments(ref.two_theta),
             bro_runs = measured_segments(bro.two_theta);
  for (Window& w : out) {
    const Range r = run_around(ref, ref_runs, w.plan.reflection.two_theta);
    const Range b = run_around(bro, bro_runs, w.plan.reflection.two_theta);
    // A centre that either pattern did not measure ends the window even with `keep`, because there
    // is no run to cut from.
    if (!fit_to_measured(w, r, b, options.keep)) continue;
    if (!w.problems.empty() && !options.keep) continue;
    // The grid comes from the reference alone; the broadened pattern is then sampled at the same
    // angles, so the two can be compared point by point.
    make_grid(w, ref, *r.segment);
    if (w.points < 2) continue;
    fill(w, ref, w.reference, "reference");
    fill(w, bro, w.broadened, "broadened");
  }
  return out;
}

}  // namespace granul
