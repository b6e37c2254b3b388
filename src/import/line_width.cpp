// The FWHM of a measured line: its top, the background under it, the half-maximum crossings,
// and the reasons to refuse.
#include "import/line_width.h"

#include <algorithm>
#include <cmath>

#include "formats/text.h"
#include "import/line_measures.h"
#include "import/segments.h"

namespace granul {

namespace {

constexpr double PEAK_REACH = 0.5;   // degrees: how far the top may lie from the Bragg angle
constexpr double FIRST_REACH = 1.5;  // degrees each side of the top where the background is sought
constexpr double REACH_FWHMS = 4.0;  // the reach grows to this many FWHMs of the line found
constexpr double MAX_REACH = 10.0;   // degrees
constexpr int PASSES = 3;
constexpr std::size_t SMOOTH = 2;  // points each side of the running mean
constexpr double SCATTERS = 5.0;   // the line must stand out of this many point-to-point scatters
constexpr double RISE = 0.1;       // of the height: a rise this large is a second line
// The median |difference| of neighbouring points with independent Gaussian noise, in sigmas:
// 0.6745 sqrt(2).
constexpr double MEDIAN_STEP_SIGMAS = 0.9539;

std::string degrees(double v) { return number_text(std::round(v * 1e4) / 1e4) + " degrees"; }

// The points within the reach of the top, inside its measured run.
struct Reach {
  std::size_t lo = 0, hi = 0;
};

// What the measure works on: the pattern, the run and the point of the top.
struct Line {
  const MeasuredPattern& p;
  Segment run;
  std::size_t top = 0;
};

Reach reach_of(const Line& l, double reach) {
  const auto& tt = l.p.two_theta;
  Reach r{l.top, l.top};
  while (r.lo > l.run.first && tt[r.lo - 1] >= tt[l.top] - reach) --r.lo;
  while (r.hi < l.run.last && tt[r.hi + 1] <= tt[l.top] + reach) ++r.hi;
  return r;
}

// The running mean at i over SMOOTH points each side, within the reach.
double smoothed(const std::vector<double>& v, std::size_t i, Reach r) {
  const std::size_t a = std::max(r.lo, i >= SMOOTH ? i - SMOOTH : 0),
                    b = std::min(r.hi, i + SMOOTH);
  double sum = 0;
  for (std::size_t j = a; j <= b; ++j) sum += v[j];
  return sum / double(b - a + 1);
}

// The point of the lowest running mean between `from` and `to`, both included.
std::size_t lowest(const std::vector<double>& y, std::size_t from, std::size_t to, Reach r) {
  std::size_t at = from;
  for (std::size_t i = std::min(from, to); i <= std::max(from, to); ++i) {
    if (smoothed(y, i, r) < smoothed(y, at, r)) at = i;
  }
  return at;
}

// The noise of one point, from the median difference of neighbours (robust to the line).
double point_scatter(const std::vector<double>& y, Reach r) {
  std::vector<double> steps;
  for (std::size_t i = r.lo; i < r.hi; ++i) steps.push_back(std::fabs(y[i + 1] - y[i]));
  return steps.empty() ? 0.0 : median(steps) / MEDIAN_STEP_SIGMAS;
}

// The highest point within PEAK_REACH of the centre; "" or why it is no line's top.
std::string find_top(Line& l, double centre) {
  const auto& tt = l.p.two_theta;
  const auto& y = l.p.y;
  std::size_t first = l.run.last + 1, last = l.run.first;
  for (std::size_t i = l.run.first; i <= l.run.last; ++i) {
    if (std::fabs(tt[i] - centre) > PEAK_REACH) continue;
    first = std::min(first, i), last = i;
    if (first == i || y[i] > y[l.top]) l.top = i;
  }
  if (first > last) return "no point measured within 0.5 degrees of " + degrees(centre);
  const bool rises_below = l.top == first && first > l.run.first && y[first - 1] > y[first];
  const bool rises_above = l.top == last && last < l.run.last && y[last + 1] > y[last];
  if (!rises_below && !rises_above) return "";
  return "the intensity still rises " + std::string(rises_below ? "below " : "above ") +
         degrees(tt[l.top]) + ": no line has its top within 0.5 degrees of " + degrees(centre);
}

struct Net {
  std::vector<double> y;  // the values less the background (inside the reach)
  double height = 0;      // at the top
  double scatter = 0;     // of one point
};

// Net values over the straight background through the lowest running means on either side.
Net net_values(const Line& l, Reach r) {
  const auto& tt = l.p.two_theta;
  const std::size_t a = lowest(l.p.y, l.top, r.lo, r), b = lowest(l.p.y, l.top, r.hi, r);
  const double ya = smoothed(l.p.y, a, r), yb = smoothed(l.p.y, b, r);
  Net n{l.p.y, 0, point_scatter(l.p.y, r)};
  for (std::size_t i = r.lo; i <= r.hi; ++i) {
    const double f = b > a ? (tt[i] - tt[a]) / (tt[b] - tt[a]) : 0.0;
    n.y[i] -= ya + (yb - ya) * f;
  }
  // The parabola through the top keeps counting noise out of the height.
  n.height = parabola_top(tt, n.y, l.top, r.lo, r.hi).height;
  return n;
}

// The half-maximum crossing on one side (direction -1 or +1), or why there is none.
std::string crossing(const Line& l, const Net& n, Reach r, int direction, double& at) {
  const auto& tt = l.p.two_theta;
  const double half = 0.5 * n.height, rise = std::max(RISE * n.height, SCATTERS * n.scatter);
  const std::size_t end = direction < 0 ? r.lo : r.hi;
  const char* side = direction < 0 ? "low" : "high";
  double valley = n.height;
  std::size_t i = l.top;
  while (i != end && n.y[i] > half) {
    i = direction < 0 ? i - 1 : i + 1;
    const double s = smoothed(n.y, i, r);
    valley = std::min(valley, s);
    if (s > valley + rise)
      return std::string("a second line (K-alpha2 or a neighbouring reflection) rises at ") +
             degrees(tt[i]) + " on the " + side + "-angle side before the line falls to half " +
             "its height";
  }
  if (n.y[i] > half)
    return std::string("the line does not fall to half its height on the ") + side +
           "-angle side before " + degrees(tt[end]);
  const std::size_t in = direction < 0 ? i + 1 : i - 1;
  at = tt[i] + (half - n.y[i]) / (n.y[in] - n.y[i]) * (tt[in] - tt[i]);
  return "";
}

LineWidth width_within(const Line& l, double reach) {
  const Reach r = reach_of(l, reach);
  const Net n = net_values(l, r);
  LineWidth w{0, l.p.two_theta[l.top], ""};
  if (!(n.height > SCATTERS * n.scatter) || !(n.height > 0)) {
    w.refusal = "no line stands out of the background (net height " + number_text(n.height) +
                " against a scatter of " + number_text(n.scatter) + " between neighbouring points)";
    return w;
  }
  double lo = 0, hi = 0;
  w.refusal = crossing(l, n, r, -1, lo);
  if (w.refusal.empty()) w.refusal = crossing(l, n, r, +1, hi);
  if (w.refusal.empty()) w.fwhm = hi - lo;
  return w;
}

}  // namespace

LineWidth line_width(const MeasuredPattern& p, double centre) {
  const auto runs = measured_segments(p.two_theta);
  const Segment* s = segment_holding(runs, p.two_theta, centre, 0.0);
  if (!s) return {0, 0, "no measured run holds " + degrees(centre)};
  Line l{p, *s, s->first};
  if (std::string why = find_top(l, centre); !why.empty()) return {0, 0, why};
  double reach = FIRST_REACH;
  LineWidth w;
  // A wide line needs a wider reach before its background is found.
  for (int pass = 0; pass < PASSES; ++pass) {
    w = width_within(l, reach);
    const double wanted = std::min(MAX_REACH, REACH_FWHMS * w.fwhm);
    if (!w.refusal.empty() || wanted <= reach) break;
    reach = wanted;
  }
  return w;
}

bool spans_too_few(double width, const LineWidth& broadened) {
  return broadened.refusal.empty() && width / broadened.fwhm < FEWEST_FWHMS;
}

std::string span_line(double width, const LineWidth& broadened) {
  if (!broadened.refusal.empty()) return "broadened FWHM not measured: " + broadened.refusal;
  const double spans = width / broadened.fwhm;
  const std::string what = number_text(std::round(spans * 10) / 10) + " broadened FWHMs (FWHM " +
                           degrees(broadened.fwhm) + ")";
  if (!spans_too_few(width, broadened)) return "spans " + what;
  return "warning: spans only " + what + ", fewer than 5";
}

bool WindowSpans::add(double width, const LineWidth& broadened, double room) {
  ++written;
  if (broadened.refusal.empty()) widest_fwhm = std::max(widest_fwhm, broadened.fwhm);
  const bool few = spans_too_few(width, broadened);
  narrow += few;
  narrow_cramped += few && room > 0 && room < FEWEST_FWHMS * broadened.fwhm;
  return few;
}

double WindowSpans::tail_keeping_window() const {
  // Rounded up in tenths, with a margin that keeps 5 x 0.52 = 2.6 from becoming 2.7.
  return std::ceil(FEWEST_FWHMS * widest_fwhm * 10 - 1e-9) / 10;
}

std::vector<std::string> narrow_windows_warning(const WindowSpans& s) {
  if (s.narrow == 0) return {};
  const std::string which =
      s.narrow == s.written
          ? (s.written == 1 ? "the window spans" : "every window spans")
          : std::to_string(s.narrow) + " of the " + std::to_string(s.written) + " windows span";
  std::vector<std::string> lines = {
      "warning: " + which + " fewer than 5 broadened FWHMs: the tails of the line beyond",
      "  the window are cut off and its end points, taken as background, still hold tail",
      "  intensity, so the breadths come out too small and the sizes too large. Windows of",
      "  --window " + number_text(s.tail_keeping_window()) +
          " (5 times the widest broadened FWHM, " + degrees(s.widest_fwhm) +
          "), or --window-fwhm 5,",
      "  keep the tails"};
  // Where the scan itself was measured in a range too narrow for the line, no window helps.
  if (s.narrow_cramped == 0) return lines;
  lines.back() =
      "  keep the tails, where the scan reaches: " +
      (s.narrow_cramped == s.narrow ? std::string("these windows lie")
                                    : std::to_string(s.narrow_cramped) + " of them lie") +
      " in measured ranges";
  lines.push_back("  narrower than 5 FWHMs of their lines, which no --window widens (granul fit,");
  lines.push_back("  on the whole pattern, cuts no tails)");
  return lines;
}

}  // namespace granul
